// Field instructions computed on the page (PAGE, NUMPAGES, DATE, IF, COMPARE,
// formulas, nested fields, SYMBOL) and the picture data read from the file.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfLayout.h"
#include "RtfMemory.h"
#include "RtfPictures.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {

// Without a status pointer the call must succeed, and a failure names the instruction. Tests that
// expect another outcome pass status and judge it themselves.
std::string Compute(const char* instruction, const RtfSection* section = nullptr, int32_t page = 1,
                    int32_t count = 1, int* status = nullptr) {
  char buffer[kRtfFieldResultBytes] = {};
  const int s = RtfFields_ComputeResult(instruction, buffer, sizeof buffer, section, page, count);
  if (status) *status = s;
  else EXPECT_EQ(s, VK_SUCCESS) << instruction;
  return buffer;
}

TEST(RtfFieldCompute, KindsAndSupport) {
  // A kind must match in case and as a whole word: a space, a closing brace or the end may follow
  // it, but PAGEREF is not PAGE. RtfFields_IsSupported is looser and takes "page" as well.
  EXPECT_EQ(RtfFields_IsFieldKind("PAGE \\* MERGEFORMAT", "PAGE"), 1);
  EXPECT_EQ(RtfFields_IsFieldKind("PAGE}", "PAGE"), 1);
  EXPECT_EQ(RtfFields_IsFieldKind("page", "PAGE"), 0);
  EXPECT_EQ(RtfFields_IsFieldKind("PAGEREF x", "PAGE"), 0);
  EXPECT_EQ(RtfFields_IsFieldKindChecked(nullptr, "PAGE"), 0);
  EXPECT_EQ(RtfFields_IsFieldKindChecked("PAGE", nullptr), 0);
  struct Case {
    const char* instruction;
    int supported;
  } cases[] = {{"DATE", 1},     {"page", 1},         {"NUMPAGES", 1}, {"IF 1 = 1 a b", 1}, {"COMPARE 1 = 1", 1},
               {"SYMBOL 183", 1}, {"HYPERLINK \"x\"", 1}, {"FORMTEXT", 1}, {"FORMCHECKBOX", 1}, {"FORMDROPDOWN", 1},
               {" = 2+3", 1},   {"SUM=(1)", 1},      {"TOC \\o", 0},  {"REF bm", 0},       {"MERGEFIELD x", 0}};
  for (const Case& c : cases) EXPECT_EQ(RtfFields_IsSupported(c.instruction), c.supported) << c.instruction;
}

TEST(RtfFieldCompute, PageNumbersInTheirFormats) {
  RtfSection section{};
  EXPECT_EQ(Compute("PAGE", &section, 3, 9), "3");
  // The closing brace has to be tolerated because text from RtfFields_SubstituteNested still
  // carries it.
  EXPECT_EQ(Compute("PAGE}", &section, 3, 9), "3");
  EXPECT_EQ(Compute("PAGE \\* ROMAN", &section, 3, 9), "III");
  EXPECT_EQ(Compute("PAGE \\* roman", &section, 3, 9), "iii");
  EXPECT_EQ(Compute("PAGE \\* ROMAN}", &section, 3, 9), "III");
  EXPECT_EQ(Compute("PAGE \\* Arabic", &section, 3, 9), "3");
  EXPECT_EQ(Compute("NUMPAGES", &section, 3, 9), "9");
  EXPECT_EQ(Compute("NUMPAGES \\* ROMAN", &section, 3, 14), "XIV");
  // Format 3 gives capital letters and 4 small ones. After z the letter is doubled, so page 28 =
  // 26 + 2 is "bb".
  section.props.pageNumberFormat = 3;
  EXPECT_EQ(Compute("PAGE", &section, 3, 9), "C");
  section.props.pageNumberFormat = 4;
  EXPECT_EQ(Compute("PAGE", &section, 28, 30), "bb");
  // A \* switch in the instruction wins over the section's own format.
  EXPECT_EQ(Compute("PAGE \\* ROMAN", &section, 4, 9), "IV");
  // A restarting section counts from its first page and \pgnstarts.
  RtfSectionLayout layout{};
  layout.firstPage = 5;
  section.layout = &layout;
  section.props.pageNumberFormat = 0;
  section.props.pageNumberRestart = 1;
  section.props.pageNumberStart = 10;
  // Two pages after the section's first one: 7 - 5 + 10 = 12. The page count below is not affected
  // by the restart.
  EXPECT_EQ(Compute("PAGE", &section, 7, 9), "12");
  EXPECT_EQ(Compute("NUMPAGES", &section, 7, 9), "9");
  EXPECT_EQ(RtfFields_PageShown(nullptr, 4), 4);
}

// Uses local time, as the expected field results do. Formats must give fewer than 128 characters.
std::string Strftime(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char out[128] = {};
  std::strftime(out, sizeof out, format, &local);
  return out;
}

TEST(RtfFieldCompute, DatePictures) {
  // Both sides read the clock within the same second but for a midnight
  // crossing, which a retry absorbs.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const std::string before = Strftime("%Y-%m-%d");
    const std::string got = Compute("DATE \\@ \"yyyy-MM-dd\"");
    if (got == Strftime("%Y-%m-%d") || attempt == 1) {
      EXPECT_EQ(got, before);
      break;
    }
  }
  // Without a \@ picture the date has this fixed form, and a \* switch does not change it.
  EXPECT_EQ(Compute("DATE"), Strftime("%m/%d/%Y"));
  EXPECT_EQ(Compute("DATE \\* MERGEFORMAT"), Strftime("%m/%d/%Y"));
  const std::string meridian = Compute("DATE \\@ \"h:mm am/pm\"");
  ASSERT_GE(meridian.size(), 2u);
  const std::string mark = meridian.substr(meridian.size() - 2);
  EXPECT_TRUE(mark == "AM" || mark == "PM") << meridian;
  // A single h still gives two digits on the 12-hour clock, so nine o'clock is "09:". The mark is
  // in capitals although the picture writes am/pm small.
  EXPECT_EQ(meridian.substr(0, meridian.size() - 2), Strftime("%I:%M "));
  // A picture of 300 letters or holding '%' stays within the buffer.
  const std::string letters = "DATE \\@ \"" + std::string(300, 'y') + "\"";
  EXPECT_LT(Compute(letters.c_str()).size(), static_cast<size_t>(kRtfFieldResultBytes));
  // strftime turns %n into a line break, so a percent sign from the document must not reach it as
  // a conversion.
  EXPECT_EQ(Compute("DATE \\@ \"%n\"").find('\n'), std::string::npos);
}

TEST(RtfFieldCompute, IfAndCompareTables) {
  // Numbers accept the six comparisons. For quoted text IF answers = and <> and gives an empty
  // result for >, whereas COMPARE gives "0" for > and "1" for >=. An unknown operator gives an
  // empty result in both, not an error.
  struct Case {
    const char* instruction;
    const char* result;
  } cases[] = {
      {"IF 5 > 3 \"yes\" \"no\"", "yes"},
      {"IF 2 > 3 \"yes\" \"no\"", "no"},
      {"IF 3 >= 3 \"yes\" \"no\"", "yes"},
      {"IF 3 <= 2 \"yes\" \"no\"", "no"},
      {"IF 2 < 3 yes no", "yes"},
      {"IF 2 = 2 \"same\" \"other\"", "same"},
      {"IF 2 <> 2 \"same\" \"other\"", "other"},
      {"IF \"a\" = \"a\" \"same\" \"other\"", "same"},
      {"IF \"a\" <> \"b\" \"differ\" \"equal\"", "differ"},
      {"IF \"b\" > \"a\" \"yes\" \"no\"", ""},
      {"IF 1 ~ 1 \"yes\" \"no\"", ""},
      {"IF", ""},
      {"COMPARE 2 = 2", "1"},
      {"COMPARE 2 = 3", "0"},
      {"COMPARE 2 <> 3", "1"},
      {"COMPARE 4 > 3", "1"},
      {"COMPARE 4 < 3", "0"},
      {"COMPARE 3 >= 3", "1"},
      {"COMPARE 3 <= 2", "0"},
      {"COMPARE \"x\" = \"x\"", "1"},
      {"COMPARE \"x\" > \"a\"", "0"},
      {"COMPARE \"x\" >= \"a\"", "1"},
      {"COMPARE 1 ! 1", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Compute(c.instruction), c.result) << c.instruction;
  // Operands of 1000 bytes are cut, not overrun.
  const std::string wide = "IF " + std::string(1000, '7') + " = " + std::string(1000, '7') + " \"" +
                           std::string(1000, 'y') + "\" \"n\"";
  // The result is cut one byte short of the buffer, which leaves room for the terminator.
  EXPECT_EQ(Compute(wide.c_str()), std::string(kRtfFieldResultBytes - 1, 'y'));
}

TEST(RtfFieldCompute, ReadOperand) {
  const char text[] = "  {inner} \"quoted text\" plain}rest";
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  // Moves on with every read, so the calls take one operand after another.
  int32_t at = 0;
  char out[8];
  ASSERT_EQ(RtfFields_ReadOperand(text, &at, length, out, sizeof out, 0), VK_SUCCESS);
  EXPECT_STREQ(out, "inner");
  RtfFields_ReadOperand(text, &at, length, out, sizeof out, 0);
  // Seven characters and the terminator fill the 8 bytes. The position still moves past the whole
  // quoted text, otherwise the next read would not find "plain".
  EXPECT_STREQ(out, "quoted ");  // cut to the buffer
  RtfFields_ReadOperand(text, &at, length, out, sizeof out, 1);
  // A plain word ends at the closing brace as well as at a space.
  EXPECT_STREQ(out, "plain");
  // Position 9 is the space before the quote. With the last argument 1 the quote is an ordinary
  // character, so the word runs to the next space and keeps it.
  at = 9;
  RtfFields_ReadOperand(text, &at, length, out, sizeof out, 1);
  EXPECT_STREQ(out, "\"quoted");
}

TEST(RtfFieldCompute, Formulas) {
  // Whole results are written without decimals, and the \# picture does not change the 5. Braces
  // left by nested fields are ignored, and a comparison gives 1 when it holds.
  struct Case {
    const char* instruction;
    const char* result;
  } cases[] = {{"= 2+3", "5"},      {"= 1/4", "0.25"},   {"=2*3", "6"},
               {"= 5 \\# \"0.00\"", "5"}, {"= 10^12", "1000000000000"}, {"= {2}+{3}", "5"},
               {"= 3 > 2", "1"}};
  for (const Case& c : cases) EXPECT_EQ(Compute(c.instruction), c.result) << c.instruction;
  int status = 0;
  // A formula without value shows the stored result.
  Compute("=", nullptr, 1, 1, &status);
  // Status 2 is not an error: it tells the caller to keep the result stored in the file.
  EXPECT_EQ(status, 2);
  const std::string huge = "= " + std::string(100000, '1');
  Compute(huge.c_str(), nullptr, 1, 1, &status);
  EXPECT_EQ(status, 2);
  Compute("= 1e308 * 10", nullptr, 1, 1, &status);
  // The value is too large for a double. Only a defined return is asked for here, not a certain
  // one.
  EXPECT_TRUE(status == VK_SUCCESS || status == 2 || status < 0);
  char* text = nullptr;
  // An empty formula succeeds without producing text, so callers have to check the pointer as well
  // as the status.
  EXPECT_EQ(RtfFields_EvaluateFormula("", &text), VK_SUCCESS);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(RtfFields_EvaluateFormula("1+1", nullptr), VK_ERR_INVALID_PARAMETER);
}

// Searches only the first paragraph, and gives nullptr when it holds no field. The pointer belongs
// to the document.
const RtfFieldInst* FirstField(const RtfDocument* document) {
  const RtfParagraph* p = document->body->items[0].paragraph;
  for (int32_t i = 0; i < p->runCount; ++i)
    if (p->runs[i].kind == kRtfRunFieldStart) return static_cast<const RtfFieldInst*>(p->runs[i].field);
  return nullptr;
}

TEST(RtfFieldCompute, NestedFieldsAreReplacedFirst) {
  rtf_test::Parsed parsed = rtf_test::Parse(
      "{\\rtf1{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst PAGE}{\\fldrslt 9}} = 1 \"first\" \"other\"}"
      "{\\fldrslt x}}\\par"
      "{\\field{\\*\\fldinst IF {\\field{\\*\\fldinst REF mark}{\\fldrslt kept}} = \"kept\" \"stored\" \"no\"}"
      "{\\fldrslt x}}}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfFieldInst* field = FirstField(parsed.document);
  ASSERT_NE(field, nullptr);
  for (int32_t page : {1, 2}) {
    // The text goes in by address and may come back as another block, so it is taken from the
    // RtfMem allocator and whatever pointer returns is freed there.
    char* text = static_cast<char*>(RtfMem_Alloc(field->length + 1, __LINE__));
    std::memcpy(text, field->instruction, field->length);
    ASSERT_EQ(RtfFields_SubstituteNested(nullptr, page, 3, field, &text), VK_SUCCESS);
    // The nested PAGE is computed for the page at hand; its stored result 9 is not used. The
    // braces around the value remain, and the operand reader takes them off.
    EXPECT_EQ(std::string(text), page == 1 ? "{IF {1} = 1 \"first\" \"other\"}" : "{IF {2} = 1 \"first\" \"other\"}");
    // Skips the outer opening brace, so the instruction starts with IF. On page 2 the comparison 2
    // = 1 fails and gives "other".
    EXPECT_EQ(Compute(text + 1, nullptr, page), page == 1 ? "first" : "other");
    RtfMem_Free(text, __LINE__);
  }
  // A nested field this reader does not compute gives its stored result.
  const RtfParagraph* second = parsed.document->body->items[1].paragraph;
  const RtfFieldInst* ref = nullptr;
  for (int32_t i = 0; i < second->runCount; ++i)
    if (second->runs[i].kind == kRtfRunFieldStart) ref = static_cast<const RtfFieldInst*>(second->runs[i].field);
  ASSERT_NE(ref, nullptr);
  char* text = static_cast<char*>(RtfMem_Alloc(ref->length + 1, __LINE__));
  std::memcpy(text, ref->instruction, ref->length);
  ASSERT_EQ(RtfFields_SubstituteNested(nullptr, 1, 1, ref, &text), VK_SUCCESS);
  EXPECT_EQ(std::string(text), "{IF {kept} = \"kept\" \"stored\" \"no\"}");
  RtfMem_Free(text, __LINE__);
}

TEST(RtfFieldCompute, DeepNestingStaysBounded) {
  std::string rtf = "{\\rtf1 ";
  // Opens 30 IF fields inside each other with a PAGE field at the centre; the second loop closes
  // them again. Success is required, but not how deep the replacement goes.
  for (int i = 0; i < 30; ++i) rtf += "{\\field{\\*\\fldinst IF ";
  rtf += "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}";
  for (int i = 0; i < 30; ++i) rtf += " = 1 \"a\" \"b\"}{\\fldrslt r}}";
  rtf += "}";
  rtf_test::Parsed parsed = rtf_test::Parse(rtf);
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  const RtfFieldInst* field = FirstField(parsed.document);
  ASSERT_NE(field, nullptr);
  char* text = static_cast<char*>(RtfMem_Alloc(field->length + 1, __LINE__));
  std::memcpy(text, field->instruction, field->length);
  EXPECT_EQ(RtfFields_SubstituteNested(nullptr, 1, 1, field, &text), VK_SUCCESS);
  EXPECT_EQ(text[0], '{');
  RtfMem_Free(text, __LINE__);
}

TEST(RtfFieldCompute, SymbolInstructions) {
  // A font name counts only in quotes: without them the font keeps its old value, and the \s 12
  // after it is not read either. Codes keep their low 16 bits, so 65537 gives 65537 - 65536 = 1,
  // and a code that is no number gives 0.
  struct Case {
    const char* instruction;
    int32_t code;
    const char* font;
    int32_t size;
  } cases[] = {{"SYMBOL 183 \\f \"Symbol\" \\s 12", 183, "Symbol", 12},
               {"SYMBOL 183 \\f Symbol \\s 12", 183, "Webdings", 0},
               {"SYMBOL 74 \\f \"Wingdings\"", 74, "Wingdings", 0},
               {"SYMBOL 65535", 65535, "Webdings", 0},
               {"SYMBOL 65537", 1, "Webdings", 0},
               {"SYMBOL x", 0, "Webdings", 0}};
  for (const Case& c : cases) {
    int32_t code = -1, size = 0;
    // Filled beforehand to show that the parser leaves the font alone when the instruction names
    // none.
    char font[128] = "Webdings";
    ASSERT_EQ(RtfFields_ParseSymbol(c.instruction, static_cast<int32_t>(std::strlen(c.instruction)), &code, font,
                                    &size),
              VK_SUCCESS);
    EXPECT_EQ(code, c.code) << c.instruction;
    EXPECT_STREQ(font, c.font) << c.instruction;
    EXPECT_EQ(size, c.size) << c.instruction;
  }
  int32_t code = 0, size = 0;
  char font[32] = {};
  EXPECT_EQ(RtfFields_ParseSymbol("PAGE", 4, &code, font, &size), VK_ERR_FORMAT);
  EXPECT_EQ(RtfFields_ParseSymbolChecked("SYMBOL 1", 8, nullptr, font, &size), 0);
  const std::string longName = "SYMBOL 65 \\f \"" + std::string(200, 'F') + "\"";
  EXPECT_EQ(RtfFields_ParseSymbolChecked(longName.c_str(), static_cast<int32_t>(longName.size()), &code, font, &size),
            VK_SUCCESS);
  // A name is cut to 31 characters and a terminator, so a caller's font buffer needs 32 bytes.
  EXPECT_EQ(std::strlen(font), 31u);
}

// --- picture data ---

TEST(RtfPictureData, Signatures) {
  // The format is taken from the first bytes of the data, not from the RTF keyword. JFIF and Exif
  // files give the same number, while metafiles and data too short to judge give 0.
  struct Case {
    std::vector<uint8_t> bytes;
    int format;
  } cases[] = {{{'G', 'I', 'F', '8', '9', 'a'}, 2},
               {{'G', 'I', 'F', '8', '7', 'a'}, 2},
               {{'B', 'M', 0, 0}, 6},
               {{0x89, 'P', 'N', 'G'}, 75},
               {{0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, 10},
               {{0xFF, 0xD8, 0xFF, 0xE1, 0, 16, 'E', 'x', 'i', 'f'}, 10},
               {{0xD7, 0xCD, 0xC6, 0x9A}, 0},  // a metafile
               {{1, 0, 0, 0, 0x20, 'E', 'M', 'F'}, 0},
               {{'G', 'I'}, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(RtfDrawing_DetectPictureFormat(c.bytes.data(), static_cast<int64_t>(c.bytes.size())), c.format);
  EXPECT_EQ(RtfDrawing_DetectPictureFormat(nullptr, 10), 0);
}

// Builds a bitmap header with only the fields the offset depends on, low byte first, and 64 zero
// bytes after it. The 12-byte header keeps its bit count at 10 and has no compression or colour
// count; the longer ones keep these at 14, 16 and 32.
std::vector<uint8_t> Dib(uint32_t headerSize, uint16_t bits, uint32_t compression, uint32_t used) {
  std::vector<uint8_t> dib(headerSize + 64, 0);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(0, headerSize);
  if (headerSize == 12) {
    dib[10] = static_cast<uint8_t>(bits);
  } else {
    dib[14] = static_cast<uint8_t>(bits);
    put32(16, compression);
    put32(32, used);
  }
  return dib;
}

TEST(RtfPictureData, BmpHeaderOffsets) {
  // The pixels follow the file header, the bitmap header and the palette. 8 bits without a count
  // mean 256 colours of 4 bytes, 1024, but only 3 bytes each, 768, after a 12-byte header.
  // Compression 3 adds three masks of 4 bytes to a 40-byte header; a 124-byte header already
  // contains them.
  struct Case {
    uint32_t headerSize;
    uint16_t bits;
    uint32_t compression, used, offset;
  } cases[] = {{40, 8, 0, 0, 14 + 40 + 1024}, {40, 24, 0, 0, 54},         {40, 8, 0, 16, 14 + 40 + 64},
               {40, 1, 0, 0, 14 + 40 + 8},    {40, 16, 3, 0, 14 + 40 + 12}, {40, 32, 3, 0, 66},
               {12, 8, 0, 0, 14 + 12 + 768},  {124, 32, 3, 0, 14 + 124},   {40, 24, 0, 2, 14 + 40 + 8}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> dib = Dib(c.headerSize, c.bits, c.compression, c.used);
    uint8_t header[14];
    // The stated length is 4096 more than the vector holds, so that a full palette lies inside it.
    // Only the header itself may be read through this pointer.
    ASSERT_EQ(RtfDrawing_MakeBmpFileHeader(header, dib.data(), static_cast<int64_t>(dib.size() + 4096)), 1);
    EXPECT_EQ(header[0], 'B');
    EXPECT_EQ(header[1], 'M');
    const uint32_t offset = header[10] | header[11] << 8 | header[12] << 16 | static_cast<uint32_t>(header[13]) << 24;
    EXPECT_EQ(offset, c.offset) << c.headerSize << " " << c.bits << " " << c.used;
    const uint32_t size = header[2] | header[3] << 8 | header[4] << 16 | static_cast<uint32_t>(header[5]) << 24;
    EXPECT_EQ(size, dib.size() + 4096 + 14);
  }
  // A palette count from the file never points past the file.
  const std::vector<uint8_t> hostile = Dib(40, 8, 0, 0xFFFFFFFFu);
  uint8_t header[14];
  RtfDrawing_MakeBmpFileHeader(header, hostile.data(), static_cast<int64_t>(hostile.size()));
  const uint32_t offset = header[10] | header[11] << 8 | header[12] << 16 | static_cast<uint32_t>(header[13]) << 24;
  // The offset is held at the end of the data, so a reader finds no pixels instead of reading
  // beyond it.
  EXPECT_EQ(offset, hostile.size() + 14);
}

// The first picture of the body, read from the file it was parsed from.
struct ReadResult {
  int status = 0;
  std::vector<uint8_t> bytes;
};

// A parsed picture holds only the position and length of its data, so the handle stays open after
// the parse and the same one is used for reading. The picture belongs to the document, which is
// freed last.
ReadResult ReadFirstPicture(const std::string& rtf) {
  ReadResult result;
  rtf_test::MemoryFile file(rtf);
  VKRHANDLE handle = file.Open();
  RtfDocument* document = RtfDocument_New();
  document->infoOnly = 0;
  EXPECT_EQ(RtfParser_ParseFile(handle, document), VK_SUCCESS);
  RtfPicture* picture = nullptr;
  for (int32_t i = 0; i < document->body->itemCount && !picture; ++i) {
    const RtfParagraph* p = document->body->items[i].paragraph;
    // Body items such as tables have no paragraph, so p is tested before its runs are counted.
    for (int32_t r = 0; p && r < p->runCount && !picture; ++r) {
      const auto* object = static_cast<const RtfDrawingObject*>(p->runs[r].object);
      if (p->runs[r].kind == kRtfRunObject && object && object->picture) picture = object->picture;
    }
  }
  EXPECT_NE(picture, nullptr);
  if (picture) {
    uint8_t* data = nullptr;
    int64_t length = 0;
    result.status = RtfDrawing_ReadPictureData(handle, picture, &data, &length);
    if (data) result.bytes.assign(data, data + length);
    RtfMem_Free(data, __LINE__);
    EXPECT_EQ(RtfDrawing_ReadPictureDataChecked(handle, picture, nullptr, &length), 0);
  }
  RtfDocument_Free(document);
  V_RedirectedClose(handle);
  return result;
}

TEST(RtfPictureData, HexadecimalAndRawData) {
  // Capital and small digits may be mixed, and line breaks may stand between them.
  ReadResult hex = ReadFirstPicture("{\\rtf1{\\pict\\pngblip\\picwgoal100\\pichgoal100 4a\r\n4B\n00ff}}");
  EXPECT_EQ(hex.status, VK_SUCCESS);
  EXPECT_EQ(hex.bytes, (std::vector<uint8_t>{0x4A, 0x4B, 0x00, 0xFF}));
  // A window boundary inside the data.
  std::string digits;
  for (int i = 0; i < 5000; ++i) digits += "a5";
  ReadResult wide = ReadFirstPicture("{\\rtf1{\\pict\\pngblip " + digits + "}}");
  EXPECT_EQ(wide.status, VK_SUCCESS);
  EXPECT_EQ(wide.bytes, std::vector<uint8_t>(5000, 0xA5));
  // The four raw bytes contain braces and a backslash, and are read by count. The explicit length
  // 4 keeps the string exact whatever the bytes are.
  ReadResult raw = ReadFirstPicture(std::string("{\\rtf1{\\pict\\pngblip\\bin4 ") + std::string("\x01}{\\", 4) + "}}");
  EXPECT_EQ(raw.status, VK_SUCCESS);
  EXPECT_EQ(raw.bytes, (std::vector<uint8_t>{0x01, '}', '{', '\\'}));
  // A DIB gets its file header.
  std::string dib;
  const std::vector<uint8_t> header = Dib(40, 24, 0, 0);
  static const char kDigits[] = "0123456789abcdef";
  for (uint8_t b : header) {
    dib += kDigits[b >> 4];
    dib += kDigits[b & 15];
  }
  ReadResult bitmap = ReadFirstPicture("{\\rtf1{\\pict\\dibitmap0\\picw1\\pich1 " + dib + "}}");
  ASSERT_EQ(bitmap.status, VK_SUCCESS);
  ASSERT_EQ(bitmap.bytes.size(), header.size() + 14);
  EXPECT_EQ(bitmap.bytes[0], 'B');
  // 24-bit pixels need no palette, so they start at 14 + 40 = 54.
  EXPECT_EQ(bitmap.bytes[10], 54);
  EXPECT_EQ(RtfDrawing_DetectPictureFormat(bitmap.bytes.data(), static_cast<int64_t>(bitmap.bytes.size())), 6);
}

TEST(RtfPictureData, LengthsBeyondTheFileAreRefused) {
  // \bin counts beyond the file end the parse; a hand-made record beyond it
  // reads nothing.
  rtf_test::MemoryFile file("{\\rtf1 0123456789}");
  VKRHANDLE handle = file.Open();
  RtfPicture picture{};
  picture.dataOffset = 8;
  picture.dataLength = 2000000000;
  picture.binary = 1;
  uint8_t* data = nullptr;
  int64_t length = 0;
  EXPECT_EQ(RtfDrawing_ReadPictureData(handle, &picture, &data, &length), VK_ERR_FILE_READ);
  // A refused read must leave no buffer behind, since the caller would have to free it.
  EXPECT_EQ(data, nullptr);
  picture.binary = 0;
  EXPECT_EQ(RtfDrawing_ReadPictureData(handle, &picture, &data, &length), VK_ERR_FILE_READ);
  // 8 + 10 = 18 is exactly the size of the file, so this range is still accepted. The length
  // counts hexadecimal digits, which makes five bytes.
  picture.dataLength = 10;
  EXPECT_EQ(RtfDrawing_ReadPictureData(handle, &picture, &data, &length), VK_SUCCESS);
  EXPECT_EQ(length, 5);
  RtfMem_Free(data, __LINE__);
  picture.dataOffset = -1;
  EXPECT_EQ(RtfDrawing_ReadPictureData(handle, &picture, &data, &length), VK_ERR_FILE_READ);
  EXPECT_EQ(RtfDrawing_ReadPictureData(handle, nullptr, &data, &length), VK_ERR_INVALID_PARAMETER);
  V_RedirectedClose(handle);
}

}  // namespace
