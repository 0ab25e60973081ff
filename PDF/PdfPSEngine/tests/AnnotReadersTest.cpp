// Annotation property readers and the run-style scanners on dictionaries
// written here.
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstring>
#include <string>

#include "PdfAnnotReaders.h"
#include "vkkrn_memory.h"

namespace annot_readers_test {

// Pointer fields of the packed records are read by value (their addresses
// need not be aligned for a reference).
#define VK_FIELD(x) static_cast<const void*>(x)

// A document to parse annotation dictionaries into.
class AnnotDictTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx_ = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    ASSERT_NE(nullptr, ctx_);
    doc_ = pdf_create_document(ctx_);
    // The baseline is taken after the context and document exist, so TearDown compares only what
    // the readers under test allocate and release.
    blocks_ = V_GetMemoryBlockCount();
  }
  // Objects go first, then the document, then the context, because each drop call still needs the
  // context. The closing count makes every test in the fixture a leak check: a buffer handed out
  // by a reader must be freed before the test ends.
  void TearDown() override {
    for (pdf_obj* obj : objects_) pdf_drop_obj(ctx_, obj);
    pdf_drop_document(ctx_, doc_);
    fz_drop_context(ctx_);
    EXPECT_EQ(blocks_, V_GetMemoryBlockCount());
  }
  // Parses literal dictionary text, which must begin with "<<" because two characters are skipped
  // unconditionally. The fixture owns the result, so callers may pass it straight to a reader and
  // must not drop it. Text that fails to parse gives null.
  pdf_obj* Dict(const std::string& text) {
    pdf_obj* obj = nullptr;
    fz_stream* stm = nullptr;
    pdf_lexbuf buf;
    pdf_lexbuf_init(ctx_, &buf, PDF_LEXBUF_SMALL);
    fz_try(ctx_) {
      // The parser starts behind the opening "<<".
      stm = fz_open_memory(ctx_, reinterpret_cast<const unsigned char*>(text.data()) + 2, text.size() - 2);
      obj = pdf_parse_dict(ctx_, doc_, stm, &buf);
    }
    // Runs whether the parse succeeds or throws, so stream and buffer are released on both paths.
    fz_always(ctx_) {
      fz_drop_stream(ctx_, stm);
      pdf_lexbuf_fin(ctx_, &buf);
    }
    fz_catch(ctx_) { obj = nullptr; }
    if (obj) objects_.push_back(obj);
    return obj;
  }
  fz_context* ctx_ = nullptr;
  pdf_document* doc_ = nullptr;
  std::vector<pdf_obj*> objects_;
  int64_t blocks_ = 0;
};

// One row: the dictionary, the kind passed to the reader, and the expected border. The count and
// the first dash are separate expectations because an array can exist while the count is 0.
struct BorderCase {
  const char* dict;
  int kind;
  int style;
  double width;
  int dashCount;
  double firstDash;  // -1: no dash array
};

class BorderStyleTest : public AnnotDictTest, public ::testing::WithParamInterface<BorderCase> {};

TEST_P(BorderStyleTest, ReadsStyleWidthAndDashes) {
  const BorderCase& c = GetParam();
  pdf_obj* annot = Dict(c.dict);
  ASSERT_NE(nullptr, annot);
  PdfEngineBorderStyle border = {};
  int status = 0;
  // The kind changes the outcome for identical input: "/Border [0 0 0]" gives style 1 and width 0
  // for kind 3, but style 0 and width 0.01 for kind 2.
  pdfannot::read_border_style(ctx_, annot, &border, &status, c.kind);
  EXPECT_EQ(1, status);
  EXPECT_EQ(c.style, border.style);
  EXPECT_DOUBLE_EQ(c.width, border.width);
  EXPECT_EQ(c.dashCount, border.dashCount);
  double* dashes = border.dashes;
  if (c.firstDash < 0) {
    EXPECT_EQ(nullptr, dashes);
  } else {
    // Stops the test here on a null array, before the next line reads its first element.
    ASSERT_NE(nullptr, dashes);
    EXPECT_DOUBLE_EQ(c.firstDash, dashes[0]);
  }
  // Also reached with null in the rows without a dash array.
  V_LocalFree(dashes, VK_SRC);
}

// Rows worth knowing before changing the reader: "/D []" reports count 0 and "/D [4]" count 1,
// both with first dash 3, while "/D [4 2 1]" reports 3 and 4. A dash array inside /Border sets
// style 2 but yields no dashes. A two-entry /Border falls back to width 1. Zero width with /S /D
// becomes 0.01 with style 2 for kind 7, but stays 0 with style 1 for kind 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, BorderStyleTest,
    ::testing::Values(BorderCase{"<< /Border [0 0 0] /C [1 0 0] >>", 3, 1, 0, 0, -1},
                      BorderCase{"<< /Border [0 0 0] /C [1 0 0] >>", 2, 0, 0.01, 0, -1},
                      BorderCase{"<< /Border [0 0 2 [3]] /C [0 0 0] >>", 3, 2, 2, 0, -1},
                      BorderCase{"<< /Border [0 0] /C [0 0 0] >>", 3, 1, 1, 0, -1},
                      BorderCase{"<< /BS << /S /D /D [] >> /C [0 0 0] >>", 3, 2, 1, 0, 3},
                      BorderCase{"<< /BS << /S /D /D [4] >> /C [0 0 0] >>", 3, 2, 1, 1, 3},
                      BorderCase{"<< /BS << /S /D /D [4 2 1] >> /C [0 0 0] >>", 3, 2, 1, 3, 4},
                      BorderCase{"<< /BS << /S /S >> >>", 3, 1, 1, 0, -1},
                      BorderCase{"<< /BS << /S /S >> >>", 2, 0, 1, 0, -1},
                      BorderCase{"<< /BS << /W 0 /S /D >> /C [0 0 0] >>", 7, 2, 0.01, 0, -1},
                      BorderCase{"<< /BS << /W 0 /S /D >> /C [0 0 0] >>", 4, 1, 0, 0, -1},
                      BorderCase{"<< /BS << /W 3 /S /B >> /C [0 0 0] >>", 1, 3, 3, 0, -1},
                      BorderCase{"<< /BS << /S /U >> /C [0 0 0] >>", 1, 5, 1, 0, -1},
                      BorderCase{"<< >>", 6, 1, 1, 0, -1}));

TEST_F(AnnotDictTest, ColoursAreTruncatedBytesWithRedLow) {
  uint32_t colour = 0xDEAD;
  int status = 0;
  pdfannot::read_annot_color(ctx_, Dict("<< /C [1 0.5 0.25] >>"), &colour, &status);
  EXPECT_EQ(1, status);
  // The components times 255 are 255, 127.5 and 63.75. Dropping the fractions leaves FF, 7F and
  // 3F, and red sits in the lowest byte.
  EXPECT_EQ(0x3F7FFFu, colour);
  // A value no reading would produce here, so an untouched output can be told from a written one.
  colour = 7;
  pdfannot::read_annot_color(ctx_, Dict("<< /C [1 0] >>"), &colour, &status);
  EXPECT_EQ(7u, colour);  // too short: untouched
  pdfannot::read_annot_color(ctx_, Dict("<< >>"), &colour, &status);
  // Status 2 reports that no colour entry was found, as opposed to 1 for one that was read.
  EXPECT_EQ(2, status);
  // With no /C present, /Color is accepted in its place; full blue lands in the high byte.
  pdfannot::read_annot_color(ctx_, Dict("<< /Color [0 0 1] >>"), &colour, &status);
  EXPECT_EQ(0xFF0000u, colour);
  // Out-of-range numbers are clamped, not wrapped.
  pdfannot::read_annot_color(ctx_, Dict("<< /C [7 -3 300] >>"), &colour, &status);
  // 7 and 300 are held to 1, giving FF, and -3 is held to 0.
  EXPECT_EQ(0xFF00FFu, colour);
}

// Kind 0 is a plain /IC colour, kind 1 covers both an empty and an absent /IC, and kind 2 is a
// pattern, whose colour is 0 when /PatternColor is missing.
TEST_F(AnnotDictTest, InteriorColourKinds) {
  struct {
    const char* dict;
    int kind;
    uint32_t colour;
  } cases[] = {{"<< /IC [0 1 0] >>", 0, 0x00FF00}, {"<< /IC [] >>", 1, 0},
               {"<< /Pattern 1 /PatternColor [0 0 1] >>", 2, 0xFF0000}, {"<< /Pattern 1 >>", 2, 0},
               {"<< >>", 1, 0}};
  for (const auto& c : cases) {
    PdfEngineInteriorColor interior = {};
    int status = 0;
    pdfannot::read_interior_color(ctx_, Dict(c.dict), &interior, &status);
    EXPECT_EQ(c.kind, interior.kind) << c.dict;
    EXPECT_EQ(c.colour, interior.color) << c.dict;
  }
}

TEST_F(AnnotDictTest, BorderEffectAndLineEndings) {
  // Starting values differ from all expected results, so the first checks prove that both outputs
  // were written.
  int32_t cloudy = 5, intensity = 9;
  pdfannot::read_border_effect(ctx_, Dict("<< /BE << /S /C /I 2 >> >>"), &cloudy, &intensity);
  EXPECT_EQ(1, cloudy);
  EXPECT_EQ(2, intensity);
  pdfannot::read_border_effect(ctx_, Dict("<< /BE << /S /S >> >>"), &cloudy, &intensity);
  EXPECT_EQ(0, cloudy);
  pdfannot::read_border_effect(ctx_, Dict("<< /BE << /S (C) >> >>"), &cloudy, &intensity);
  EXPECT_EQ(0, cloudy);  // not a name: nothing changes
  char *start = nullptr, *end = nullptr;
  pdfannot::read_line_endings(ctx_, Dict("<< /LE [/OpenArrow /Diamond] >>"), &start, &end);
  EXPECT_STREQ("OpenArrow", start);
  EXPECT_STREQ("Diamond", end);
  pdfannot::free_kernel_text(&start);
  pdfannot::free_kernel_text(&end);
  pdfannot::read_line_endings(ctx_, Dict("<< /LE /Circle >>"), &start, &end);
  EXPECT_STREQ("Circle", start);
  // A single name instead of an array describes the start only.
  EXPECT_EQ(nullptr, end);
  pdfannot::free_kernel_text(&start);
  pdfannot::read_line_endings(ctx_, Dict("<< /LE [/Circle] >>"), &start, &end);
  // An array of one entry is not treated like a single name: neither end is set.
  EXPECT_EQ(nullptr, start);
  pdfannot::read_line_endings(ctx_, Dict("<< /LE [1 /Slash] >>"), &start, &end);
  EXPECT_STREQ("", start);  // not a name: an empty text
  EXPECT_STREQ("Slash", end);
  pdfannot::free_kernel_text(&start);
  pdfannot::free_kernel_text(&end);
}

TEST_F(AnnotDictTest, PointArraysKeepStrokesAndOddLengths) {
  int32_t count = 0;
  PdfEnginePoint* points = nullptr;
  int32_t* flags = nullptr;
  int status = 0;
  // Three points come out in one flat array: (1,2), (3,4), (5,6). The flag 1 at index 1 marks the
  // last point of the first stroke, where the next one begins; the end of the final stroke carries
  // 0.
  pdfannot::read_point_arrays(ctx_, Dict("<< /InkList [[1 2 3 4] [5 6]] >>"), "InkList", &count, &points, &flags,
                              &status, nullptr);
  ASSERT_EQ(1, status);
  ASSERT_EQ(3, count);
  EXPECT_EQ(0, flags[0]);
  EXPECT_EQ(1, flags[1]);
  EXPECT_EQ(0, flags[2]);
  EXPECT_DOUBLE_EQ(5, points[2].x);
  EXPECT_DOUBLE_EQ(6, points[2].y);
  V_LocalFree(points, VK_SRC);
  V_LocalFree(flags, VK_SRC);
  points = nullptr;
  // Three numbers make two points, the missing y being 0. Null for the flags is accepted when the
  // caller has no use for stroke breaks.
  pdfannot::read_point_arrays(ctx_, Dict("<< /QuadPoints [1 2 3] >>"), "QuadPoints", &count, &points, nullptr,
                              &status, nullptr);
  ASSERT_EQ(2, count);
  EXPECT_DOUBLE_EQ(3, points[1].x);
  EXPECT_DOUBLE_EQ(0, points[1].y);
  V_LocalFree(points, VK_SRC);
  // A page turned a quarter: points move with it.
  const pdfannot::AnnotMatrix turn = {0, -1, 1, 0, 0, 612};
  points = nullptr;
  pdfannot::read_point_arrays(ctx_, Dict("<< /Vertices [100 200] >>"), "Vertices", &count, &points, nullptr,
                              &status, &turn);
  ASSERT_EQ(1, count);
  // With the matrix applied, x' = 0*100 + 1*200 + 0 = 200 and y' = -1*100 + 0*200 + 612 = 512.
  EXPECT_DOUBLE_EQ(200, points[0].x);
  EXPECT_DOUBLE_EQ(512, points[0].y);
  V_LocalFree(points, VK_SRC);
}

// One hundred thousand strokes of one point each. No time is measured; work that grew with the
// square of the stroke count would show only as a very long run.
TEST_F(AnnotDictTest, ManyShortStrokesAreReadInLinearTime) {
  std::string text = "<< /InkList [";
  for (int i = 0; i < 100000; ++i) text += "[1 2]";
  text += "] >>";
  pdf_obj* annot = Dict(text);
  ASSERT_NE(nullptr, annot);
  int32_t count = 0;
  PdfEnginePoint* points = nullptr;
  int32_t* flags = nullptr;
  int status = 0;
  pdfannot::read_point_arrays(ctx_, annot, "InkList", &count, &points, &flags, &status, nullptr);
  EXPECT_EQ(1, status);
  EXPECT_EQ(100000, count);
  V_LocalFree(points, VK_SRC);
  V_LocalFree(flags, VK_SRC);
}

TEST_F(AnnotDictTest, RectangleDifferencesFollowCornerOrderAndPageTurns) {
  double rect[4] = {0, 0, 100, 50};
  // The rectangle is shrunk in place: left 0+1, bottom 0+2, right 100-3, top 50-4.
  pdfannot::apply_annot_rd(ctx_, Dict("<< /Rect [0 0 100 50] /RD [1 2 3 4] >>"), rect, nullptr);
  EXPECT_DOUBLE_EQ(1, rect[0]);
  EXPECT_DOUBLE_EQ(2, rect[1]);
  EXPECT_DOUBLE_EQ(97, rect[2]);
  EXPECT_DOUBLE_EQ(46, rect[3]);
  double swapped[4] = {0, 0, 100, 50};
  // The caller's rectangle is already in ascending order, but /Rect names the upper right corner
  // first. The first pair of differences belongs to that corner, so 100-1 = 99 and 50-2 = 48, and
  // the second pair moves the other corner to 3 and 4.
  pdfannot::apply_annot_rd(ctx_, Dict("<< /Rect [100 50 0 0] /RD [1 2 3 4] >>"), swapped, nullptr);
  EXPECT_DOUBLE_EQ(3, swapped[0]);
  EXPECT_DOUBLE_EQ(4, swapped[1]);
  EXPECT_DOUBLE_EQ(99, swapped[2]);
  EXPECT_DOUBLE_EQ(48, swapped[3]);
  // Turned a quarter (x' = y, y' = 612 - x): horizontal differences become vertical.
  const pdfannot::AnnotMatrix turn = {0, -1, 1, 0, 0, 612};
  double turned[4] = {0, 512, 50, 612};
  // The left difference 1 now lowers the upper y, 612-1 = 611, and the right difference 3 raises
  // the lower y, 512+3 = 515. The vertical ones act on x: 0+2 = 2 and 50-4 = 46.
  pdfannot::apply_annot_rd(ctx_, Dict("<< /Rect [0 0 100 50] /RD [1 2 3 4] >>"), turned, &turn);
  EXPECT_DOUBLE_EQ(2, turned[0]);
  EXPECT_DOUBLE_EQ(46, turned[2]);
  EXPECT_DOUBLE_EQ(515, turned[1]);
  EXPECT_DOUBLE_EQ(611, turned[3]);
}

TEST_F(AnnotDictTest, SquareWithoutColourHasNoBorder) {
  PdfEngineSquareAnnotInfo info = {};
  int status = 0;
  pdfannot::read_square_annot_properties(ctx_, Dict("<< /BS << /S /S /W 2 >> /BE << /S /C /I 1 >> >>"), &info,
                                         &status);
  // The reader fills in the size itself, as the record is passed zeroed. The literal makes a
  // change of the record's layout fail here.
  EXPECT_EQ(88u, info.structSize);
  // /BS asks for a solid line of width 2, yet without /C the style is 1. The cloudy effect is
  // still reported.
  EXPECT_EQ(1, info.border.style);
  EXPECT_EQ(1, info.cloudy);
  EXPECT_EQ(1, info.interior.kind);
}

TEST_F(AnnotDictTest, CircleCentreAndRadiiAfterDifferences) {
  PdfEngineCircleAnnotInfo info = {};
  int status = 0;
  // The differences are taken off first: 10..110 becomes 15..105 and 20..80 becomes 25..75. Centre
  // and radii follow from that smaller box, so the radii are 45 and 25 and not 50 and 30.
  pdfannot::read_circle_annot_properties(ctx_, Dict("<< /Rect [10 20 110 80] /RD [5 5 5 5] /C [0 0 1] >>"), &info,
                                         &status, nullptr);
  EXPECT_DOUBLE_EQ(60, info.centerX);
  EXPECT_DOUBLE_EQ(50, info.centerY);
  EXPECT_DOUBLE_EQ(45, info.radiusX);
  EXPECT_DOUBLE_EQ(25, info.radiusY);
  EXPECT_EQ(0, info.border.style);
}

TEST_F(AnnotDictTest, TypewriterFreeTextIsNeverCloudyNorBordered) {
  PdfEngineFreeTextInfo info = {};
  int status = 0;
  const double rect[4] = {0, 0, 200, 100};
  double opacity = 0;
  // The dictionary does ask for a cloudy effect; the typewriter intent in /IT overrides it. Font
  // name and size come from /DA, opacity from /CA, and the missing /C sets backgroundAbsent.
  pdfannot::read_free_text_properties(
      ctx_, doc_, Dict("<< /IT /FreeTextTypeWriter /BE << /S /C /I 2 >> /DA (/Helv 9 Tf 0 g) /CA 0.25 >>"), &info,
      nullptr, 0, 0, &status, nullptr, &opacity, rect);
  EXPECT_EQ(0, info.cloudy);
  EXPECT_EQ(1, info.border.style);
  EXPECT_DOUBLE_EQ(9, info.fontSize);
  EXPECT_STREQ("Helv", info.familyName);
  EXPECT_EQ(1, info.backgroundAbsent);
  EXPECT_DOUBLE_EQ(0.25, opacity);
  pdfannot::release_free_text_info_buffers(&info);
}

TEST_F(AnnotDictTest, FreeTextCalloutRotationAndRichText) {
  PdfEngineFreeTextInfo info = {};
  int status = 0;
  const double rect[4] = {0, 0, 200, 100};
  pdfannot::read_free_text_properties(
      ctx_, doc_,
      Dict("<< /IT /FreeTextCallout /CL [1 2 3 4 5 6] /Rotate 90 /Q 2 /C [1 1 0] /BS << /W 2 /S /B >> "
           "/LE /OpenArrow /RC (<body><p>x</p></body>) >>"),
      &info, nullptr, 90, 0, &status, nullptr, nullptr, rect);
  EXPECT_EQ(3, info.calloutCount);
  // A copy of the pointer, valid only until the release call below.
  const PdfEnginePoint* callout = info.callout;
  ASSERT_NE(nullptr, callout);
  EXPECT_DOUBLE_EQ(5, callout[2].x);
  EXPECT_EQ(0, info.rotation);  // 90 minus the page's 90
  EXPECT_EQ(2, info.quadding);
  EXPECT_EQ(0x00FFFFu, info.backgroundColor);
  EXPECT_EQ(0, info.border.style);  // beveled with a width draws solid
  EXPECT_STREQ("OpenArrow", info.startLineEnding);
  EXPECT_STREQ("<body><p>x</p></body>", info.richText);
  // Releasing also sets the pointers in the record to null, which the next two checks rely on.
  pdfannot::release_free_text_info_buffers(&info);
  EXPECT_EQ(nullptr, VK_FIELD(info.callout));
  EXPECT_EQ(nullptr, VK_FIELD(info.richText));
  PdfEngineFreeTextInfo plain = {};
  pdfannot::read_free_text_properties(ctx_, doc_, Dict("<< /Q 1 >>"), &plain, nullptr, 0, 0, &status, nullptr,
                                      nullptr, rect);
  EXPECT_STREQ("Arial", plain.familyName);  // no style anywhere
  EXPECT_DOUBLE_EQ(12, plain.fontSize);
  EXPECT_EQ(1, plain.quadding);
}

// Expected entries are positions in kStampDefinitionTable, so inserting or reordering table rows
// breaks these numbers. "#23" in a PDF name stands for "#", so that row looks up "#Approved". The
// value may also be a string. A bare "SB" finds nothing, while "SB" plus an unlisted word fills
// the caller's spare.
TEST_F(AnnotDictTest, StampTableAndSbNames) {
  struct {
    const char* dict;
    int entry;  // -1 none, -2 the spare
  } cases[] = {{"<< /Name /Rejected >>", 19},       {"<< /Name /SBRejected >>", 30}, {"<< /Name /Approved >>", 0},
               {"<< /Name /#23Approved >>", 40},    {"<< /Name (SHSignHere) >>", 28}, {"<< /Name /SB >>", -1},
               {"<< /Name /SBMadeUpWord >>", -2},   {"<< /Name /Unknown >>", -1},     {"<< >>", -1}};
  for (const auto& c : cases) {
    pdfannot::StampDefinition spare = {};
    const pdfannot::StampDefinition* found = pdfannot::find_stamp_definition(ctx_, Dict(c.dict), &spare);
    if (c.entry == -1) {
      EXPECT_EQ(nullptr, found) << c.dict;
    } else if (c.entry == -2) {
      ASSERT_EQ(&spare, found) << c.dict;
      // The spare is named without its "SB" prefix and borrows the stroke and fill colours of
      // entry 1.
      EXPECT_STREQ("MadeUpWord", spare.name);
      EXPECT_EQ(4, spare.style);
      EXPECT_EQ(nullptr, spare.alternateName);
      EXPECT_EQ(0, memcmp(spare.stroke, pdfannot::kStampDefinitionTable[1].stroke, 3));
      EXPECT_EQ(0, memcmp(spare.fill, pdfannot::kStampDefinitionTable[1].fill, 3));
      // The name in the spare is allocated from the context and belongs to the caller, unlike
      // names in table entries, which are not freed here.
      fz_free(ctx_, const_cast<char*>(spare.name));
    } else {
      EXPECT_EQ(&pdfannot::kStampDefinitionTable[c.entry], found) << c.dict;
    }
  }
  const pdfannot::StampDefinition& signHere = pdfannot::kStampDefinitionTable[28];
  EXPECT_EQ(0x8C, signHere.stroke[0]);
  EXPECT_EQ(0x05, signHere.stroke[2]);
  EXPECT_EQ(0x63, signHere.fill[2]);
}

// 0 serves for both an unknown name and a missing one. String values match as names do.
TEST_F(AnnotDictTest, TextNoteIcons) {
  struct {
    const char* dict;
    int icon;
  } cases[] = {{"<< /Name /Comment >>", 1}, {"<< /Name /crosshairs >>", 25}, {"<< /Name (Help) >>", 3},
               {"<< /Name /LeftPointer >>", 21}, {"<< /Name /Nothing >>", 0}, {"<< >>", 0}};
  for (const auto& c : cases) EXPECT_EQ(c.icon, pdfannot::text_annot_icon_index(ctx_, Dict(c.dict))) << c.dict;
}

// Run styles from the scanners.
class RunStyleTest : public AnnotDictTest {
 protected:
  // Starts from a zeroed record, so fields the text does not mention read as 0 in the tests. The
  // text must yield a style, or the found check fails.
  PdfEngineRunStyle Da(const char* text) {
    PdfEngineRunStyle style = {};
    int found = 0;
    pdfannot::parse_default_appearance(ctx_, text, &style, &found);
    EXPECT_EQ(1, found) << text;
    return style;
  }
  static PdfEngineRunStyle Css(const char* text) {
    PdfEngineRunStyle style = {};
    pdfannot::parse_rich_text_style(text, &style);
    return style;
  }
};

TEST_F(RunStyleTest, DefaultAppearanceFontSizeAndColour) {
  PdfEngineRunStyle s = Da("/Helv 12 Tf 1 0 0 rg");
  EXPECT_STREQ("Helv", s.fullName);
  EXPECT_STREQ("Helv", s.familyName);
  EXPECT_DOUBLE_EQ(12, s.fontSize);
  EXPECT_EQ(0x0000FFu, s.color);
  EXPECT_EQ(3, s.componentCount);
  // The part after the comma becomes the bold and italic flags and is cut from the family, while
  // the full name keeps it. One gray component is spread over all three bytes: 0.5 gives 7F in
  // each.
  s = Da("/Arial,BoldItalic 10 Tf 0.5 g");
  EXPECT_STREQ("Arial", s.familyName);
  EXPECT_STREQ("Arial,BoldItalic", s.fullName);
  EXPECT_EQ(1, s.bold);
  EXPECT_EQ(1, s.italic);
  EXPECT_EQ(0x7F7F7Fu, s.color);
  EXPECT_EQ(1, s.componentCount);
  s = Da("q 1 0 0 rg Q /Helv 9 Tf 0 0 1 rg");
  EXPECT_EQ(0xFF0000u, s.color);
  // The colour set between q and Q is undone by Q, so none remains at the end and the component
  // count returns to 0.
  s = Da("q 0 0 1 rg Q /Helv 9 Tf");
  EXPECT_EQ(0u, s.color);
  EXPECT_EQ(0, s.componentCount);
  s = Da("/Helv 8 Tf 0 0 0 1 k");
  EXPECT_EQ(4, s.componentCount);
  // Only a dark red byte is required, since the exact result of converting CMYK black is left
  // open.
  EXPECT_LT(s.color & 0xFF, 64u);
}

TEST_F(RunStyleTest, ALaterFontNameReplacesTheWholeFamily) {
  PdfEngineRunStyle s = {};
  int found = 0;
  // The same record is used twice, the longer name first, so characters left over from it would
  // show up behind "Ab".
  pdfannot::parse_default_appearance(ctx_, "/AVeryLongFamilyName 12 Tf", &s, &found);
  pdfannot::parse_default_appearance(ctx_, "/Ab-Bold 10 Tf", &s, &found);
  EXPECT_STREQ("Ab", s.familyName);
  EXPECT_EQ(1, s.bold);
  EXPECT_DOUBLE_EQ(10, s.fontSize);
}

TEST_F(RunStyleTest, CssDeclarations) {
  EXPECT_EQ(Css("color:#FF8000").color, Css("color:rgb(255,128,0)").color);
  // Red FF goes to the low byte, 80 to the middle and 00 to the top.
  EXPECT_EQ(0x0080FFu, Css("color:#FF8000").color);
  PdfEngineRunStyle s = Css("font: bold italic 12pt 'Times New Roman'");
  EXPECT_EQ(1, s.bold);
  EXPECT_EQ(1, s.italic);
  EXPECT_DOUBLE_EQ(12, s.fontSize);
  EXPECT_STREQ("Times New Roman", s.familyName);
  s = Css("font-size:9pt; font-family: 'Courier New'; font-weight:bold; text-decoration: line-through; "
          "text-align:right; line-height:13pt");
  EXPECT_DOUBLE_EQ(9, s.fontSize);
  EXPECT_STREQ("Courier New", s.familyName);
  EXPECT_EQ(1, s.bold);
  EXPECT_EQ(1, s.lineThrough);
  EXPECT_EQ(2, s.alignment);
  // The spacing is what the line height adds to the font size: 13 - 9 = 4.
  EXPECT_DOUBLE_EQ(4, s.extraLineSpacing);
  EXPECT_EQ(4, Css("text-decoration:double word").decoration);
  EXPECT_EQ(1, Css("font-style:italic").italic);
  // The size may also follow the family in the shorthand, and a style suffix after a comma is not
  // kept in the family name.
  s = Css("font: Helvetica,Bold 10pt");
  EXPECT_STREQ("Helvetica", s.familyName);
  EXPECT_DOUBLE_EQ(10, s.fontSize);
}

TEST_F(RunStyleTest, ShorthandFamilyOfHundredCharactersKeepsItsTerminator) {
  const std::string family(120, 'F');
  PdfEngineRunStyle s;
  // Filling the record with 'x' leaves no zero bytes, so the names end properly only if the parser
  // writes the terminator itself. Of 120 characters 99 are kept.
  memset(&s, 'x', sizeof s);
  s.fontSize = 0;
  pdfannot::parse_font_shorthand(family.c_str(), &s);
  EXPECT_EQ(99u, strlen(s.fullName));
  EXPECT_EQ(99u, strlen(s.familyName));
}

TEST_F(RunStyleTest, RichTextTakesTheFirstParagraphWithText) {
  PdfEngineRunStyle style = {};
  int found = 0;
  uint32_t daColour = 0;
  pdf_obj* annot = Dict(
      "<< /DA (/Helv 9 Tf 0 0 1 rg) /RC (<?xml version=\"1.0\"?><body><p></p><p style=\"font-size:20pt\">words</p>"
      "</body>) >>");
  // The empty first paragraph is passed over, and the 20pt of the second wins over the 9 in /DA.
  // The /DA colour is still returned separately.
  pdfannot::read_free_text_style(ctx_, doc_, annot, &style, &found, &daColour);
  EXPECT_EQ(1, found);
  EXPECT_DOUBLE_EQ(20, style.fontSize);
  EXPECT_EQ(0xFF0000u, daColour);
  char* plain = pdfannot::rich_text_plain_text(ctx_, annot);
  EXPECT_STREQ("words", plain);
  pdfannot::free_kernel_text(&plain);
  // Rich text that is not XML leaves the style and gives no text.
  pdf_obj* broken = Dict("<< /RC (<body><p>unclosed) >>");
  PdfEngineRunStyle untouched = {};
  // The colour output is optional and may be null.
  pdfannot::read_free_text_style(ctx_, doc_, broken, &untouched, &found, nullptr);
  EXPECT_DOUBLE_EQ(0, untouched.fontSize);
}

// Each unit repeats to at least 1,048,576 characters: operators without operands, balanced and
// never closed saves, and names no operator consumes. The parsers have to come through with names
// that still end within 100 bytes.
TEST_F(RunStyleTest, MegabyteStringsOfOperatorsLeaveBoundedNames) {
  for (const char* unit : {"Tf ", "q Q ", "rg ", "q ", "/N "}) {
    std::string text;
    while (text.size() < (1u << 20)) text += unit;
    PdfEngineRunStyle s = {};
    int found = 0;
    pdfannot::parse_default_appearance(ctx_, text.c_str(), &s, &found);
    EXPECT_LT(strlen(s.fullName), 100u);
    // The same text goes through the CSS scanner too, on the record the first parser has already
    // filled.
    pdfannot::parse_rich_text_style(text.c_str(), &s);
  }
  // Here declarations lack values and every parenthesis stays open, so the scanner must cope
  // without finding a closing one.
  std::string css;
  while (css.size() < (1u << 20)) css += "font font-size color:(";
  PdfEngineRunStyle s = {};
  pdfannot::parse_rich_text_style(css.c_str(), &s);
  EXPECT_LT(strlen(s.familyName), 100u);
}

}  // namespace annot_readers_test
