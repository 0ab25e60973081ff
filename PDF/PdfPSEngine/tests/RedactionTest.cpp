// Content filtering and redaction, judged by pdftotext, mutool draw,
// pdfimages, pikepdf and qpdf over LibreOffice and pikepdf fixtures
// (make_redact_fixtures.py).
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "PdfContentFilter.h"
#include "PdfFixtures.h"
#include "VkFixtureCache.h"

namespace redaction_test {

using pdf_fixtures::ScopedContext;

// Makes the fixtures on the first call and hands back the same folder afterwards. The name stays
// empty when the script variable is unset or the script fails, and SetUp turns that into a test
// failure.
const std::string& RedactDir() {
  static std::string dir;
  static std::once_flag once;
  std::call_once(once, [] {
    const char* script = getenv("VK_PDF_REDACT_FIXTURE_SCRIPT");
    if (!script) return;
    // Independent tools alone make these: one run serves both trees.
    const std::string words = std::filesystem::path(script).parent_path().string() + "/redact_words.py";
    // Both scripts are passed as sources of the shared folder, so an edit to the word list counts
    // as much as an edit to the main script.
    const std::string out = pdf_fixtures::SharedFixtureDir({script, words}, "redact");
    // The script's output and errors go to a log beside the folder, and dir is set only on
    // success, so a half-made folder is never handed to a test.
    if (vk_fixture_cache::MakeOnceByCommand(
            out, "made", "/usr/bin/python3 '" + std::string(script) + "' '" + out + "' >'" + out + ".log' 2>&1"))
      dir = out;
  });
  return dir;
}
std::string In(const std::string& name) { return RedactDir() + "/" + name; }
// Names are not made unique here: two tests, or two passes of a loop, that use the same name write
// to the same scratch file.
std::string Out(const std::string& name) { return pdf_fixtures::ScratchDir() + "/" + name; }


// Runs the judging script and turns its "key value" lines into a map. Callers look keys up with
// [], so a key the script did not print reads as an empty string and fails the comparison with "1"
// or "0". VK_TEST_SOURCE_DIR has to be set, as a std::string cannot be built from a null pointer.
std::map<std::string, std::string> JudgeRedaction(const std::string& file, const std::string& plan,
                                                  const std::string& table = "") {
  const std::string judge = std::string(getenv("VK_TEST_SOURCE_DIR")) + "/judge_redaction.py";
  std::istringstream lines(pdf_fixtures::CommandText("/usr/bin/python3 '" + judge + "' '" + file + "' '" + plan + "' " +
                                         (table.empty() ? "" : "'" + table + "'") + " 2>&1"));
  std::map<std::string, std::string> kv;
  // The whole output, error text included through 2>&1, is kept under "raw" so that a failing test
  // can show what the judge said.
  kv["raw"] = lines.str();
  std::string line;
  while (std::getline(lines, line)) {
    const size_t sp = line.find(' ');
    // The split is at the first space: "links_ok 1" becomes kv["links_ok"] = "1", and a value may
    // itself hold spaces. A line without a space, such as a blank one, is found only in "raw".
    if (sp != std::string::npos) kv[line.substr(0, sp)] = line.substr(sp + 1);
  }
  return kv;
}

// An opened fixture with its first page loaded.
struct RedactDoc {
  // Borrowed: the context must outlive this object. In the tests it belongs to the fixture class,
  // which is destroyed after the locals of the test body.
  fz_context* ctx;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  // number counts from 0. An error while opening or loading is swallowed and leaves page null,
  // which is why the tests assert on page before they do anything else.
  RedactDoc(fz_context* c, const std::string& path, int number = 0) : ctx(c) {
    fz_try(ctx) {
      doc = pdf_open_document(ctx, path.c_str());
      page = pdf_load_page(ctx, doc, number);
    }
    fz_catch(ctx) {}
  }
  ~RedactDoc() {
    // The page goes before the document it belongs to. The null check is needed because
    // &page->super may not be formed from a null page.
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  bool Save(const std::string& path) {
    bool ok = true;
    pdf_write_options opts = pdf_default_write_options;
    fz_try(ctx) pdf_save_document(ctx, doc, path.c_str(), &opts);
    fz_catch(ctx) ok = false;
    return ok;
  }
  // 1, 0, or -1 when it raised.
  int Redact(const VRedactOptions* options) {
    // MuPDF reports errors by a long jump out of fz_try, so the failure value is set again in the
    // catch instead of relying on what the local held before the jump.
    int r = -1;
    fz_try(ctx) r = redact_filter_page_contents(ctx, doc, page, options);
    fz_catch(ctx) r = -1;
    return r;
  }
};

// Writes one line per recorded picture for the judging script: picture number, then x0 y0 x1 y1 of
// its first rectangle. It returns void because ASSERT_GE needs that, and a failed assert leaves
// only this function, so the calling test carries on.
void WriteTable(const VRedactImageTable& t, const std::string& path) {
  std::ofstream f(path);
  for (int i = 0; i < t.count; ++i) {
    const VRedactImageEntry& e = t.entries[i];
    ASSERT_GE(e.rect_count, 1);
    f << e.image_num << " " << e.rects[0].x0 << " " << e.rects[0].y0 << " " << e.rects[0].x1 << " "
      << e.rects[0].y1;
    // A picture with mask rectangles gets five more numbers on the same line, so a line holds
    // either five or ten.
    if (e.mask_rects)
      f << " " << e.mask_num << " " << e.mask_rects[0].x0 << " " << e.mask_rects[0].y0 << " " << e.mask_rects[0].x1
        << " " << e.mask_rects[0].y1;
    f << "\n";
  }
}

class RedactionTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test goes looking for
  // fixtures in an empty path.
  void SetUp() override { ASSERT_FALSE(RedactDir().empty()) << "redaction fixtures not made"; }
  ScopedContext sc;
};

// One run over a fixture and what the judge should say afterwards. images and black are strings
// because they are compared with the judge's text output as it stands.
struct JudgedCase {
  const char* fixture;
  int no_boxes, keep_images;
  const char* images;  // pdfimages count afterwards
  const char* black;
  // Also decides whether a table file is passed to the judge: with 0 none is, and table_ok is then
  // not looked at.
  int table_entries;
};

TEST_F(RedactionTest, AreasHideWordsBoxesPicturesAndLinksAsJudged) {
  const JudgedCase cases[] = {
      {"redact-rect", 0, 0, "2", "1", 1},  // picture under a Rect stays, listed
      {"redact-quad", 0, 0, "1", "1", 0},  // picture under a quad is gone
      {"redact-quad", 1, 1, "2", "0", 0},  // no boxes, no image work
      {"redact-rect", 1, 1, "2", "0", 0},
  };
  for (const JudgedCase& c : cases) {
    SCOPED_TRACE(std::string(c.fixture) + (c.no_boxes ? " options" : ""));
    RedactDoc d(sc.ctx, In(std::string(c.fixture) + ".pdf"));
    ASSERT_NE(d.page, nullptr);
    VRedactImageTable table;
    ASSERT_EQ(redact_image_table_init(&table, 50), 1);
    VRedactOptions options;
    options.no_boxes = c.no_boxes;
    options.keep_images = c.keep_images;
    // The table is passed in every case, so the rows that expect 0 entries show that nothing is
    // listed even though a table was there to take it.
    options.table = &table;
    EXPECT_EQ(d.Redact(&options), 1);
    EXPECT_EQ(table.count, c.table_entries);
    // The option is part of the name, so the two runs over one fixture stay apart:
    // redact-quad0.pdf and redact-quad1.pdf.
    const std::string out = Out(std::string(c.fixture) + std::to_string(c.no_boxes) + ".pdf");
    const std::string tableFile = out + ".table";
    // The entries have to reach the file before the release on the next line gives them up.
    WriteTable(table, tableFile);
    redact_image_table_release(&table);
    ASSERT_TRUE(d.Save(out));
    auto kv = JudgeRedaction(out, In(std::string(c.fixture) + ".plan"), c.table_entries ? tableFile : "");
    // Adds the judge's full output to any failure below, since a bare "0" against "1" would not
    // tell which word or box was wrong.
    SCOPED_TRACE(kv["raw"]);
    EXPECT_EQ(kv["hidden_ok"], "1");
    EXPECT_EQ(kv["kept_ok"], "1");
    EXPECT_EQ(kv["black_ok"], c.black);
    EXPECT_EQ(kv["images"], c.images);
    EXPECT_EQ(kv["links_ok"], "1");
    EXPECT_EQ(kv["redacts"], "0");
    EXPECT_EQ(kv["qpdf_ok"], "1");
    if (c.table_entries) EXPECT_EQ(kv["table_ok"], "1");
  }
}

TEST_F(RedactionTest, TableListsUprightFlippedTurnedAndMaskedPictures) {
  RedactDoc d(sc.ctx, In("images.pdf"));
  ASSERT_NE(d.page, nullptr);
  VRedactImageTable table;
  ASSERT_EQ(redact_image_table_init(&table, 50), 1);
  // A page number unlike the real one (the fixture's first page is loaded), so finding 7 in an
  // entry shows it was taken from the table and not from the document.
  table.current_page = 7;
  VRedactOptions options;
  options.table = &table;
  EXPECT_EQ(d.Redact(&options), 1);
  ASSERT_EQ(table.count, 4);
  int masked = 0;
  for (int i = 0; i < table.count; ++i) {
    const VRedactImageEntry& e = table.entries[i];
    EXPECT_EQ(e.page_count, 1);
    EXPECT_EQ(e.pages[0], 7);
    // The slot after the single recorded page must read -1, in step with a page_count of 1.
    EXPECT_EQ(e.pages[1], -1);
    EXPECT_EQ(e.compression, 381);
    // Summed over the four entries, so the check after the loop wants exactly one picture with a
    // mask, whichever position it was listed in.
    masked += e.has_mask;
  }
  EXPECT_EQ(masked, 1);
  const std::string out = Out("images-redacted.pdf");
  WriteTable(table, out + ".table");
  redact_image_table_release(&table);
  ASSERT_TRUE(d.Save(out));
  auto kv = JudgeRedaction(out, In("images.plan"), out + ".table");
  SCOPED_TRACE(kv["raw"]);
  EXPECT_EQ(kv["table_ok"], "1");
  EXPECT_EQ(kv["images"], "5");  // four pictures and the soft mask
  EXPECT_EQ(kv["qpdf_ok"], "1");
}

// A table that cannot grow frees what it recorded: those pixels would stay
// readable, so the page fails rather than report success.
TEST_F(RedactionTest, TableThatCannotGrowFailsThePage) {
  RedactDoc d(sc.ctx, In("images.pdf"));
  ASSERT_NE(d.page, nullptr);
  VRedactImageTable table;
  ASSERT_EQ(redact_image_table_init(&table, 0), 1);
  VRedactOptions options;
  options.table = &table;
  // The call takes no table, so the setting is not tied to this one. It is put back to 0 straight
  // after the failing pass, before the second Redact below could meet it.
  v_redact_fail_table_growth_after(3);
  EXPECT_EQ(d.Redact(&options), -1);
  v_redact_fail_table_growth_after(0);
  // The failed table is told apart from an empty one by its state: both have a count of 0, but
  // only -1 says that recording was given up.
  EXPECT_EQ(table.state, -1);
  EXPECT_EQ(table.entries, nullptr);
  EXPECT_EQ(table.count, 0);
  // Recording stopped: a later page drops its pictures under Rect areas.
  EXPECT_EQ(d.Redact(&options), 1);
  // The second pass works on the same page. Its result of 1 also shows that the failed pass left
  // the Redact annotations in place, because a page without them answers 0.
  const std::string out = Out("images-stopped.pdf");
  ASSERT_TRUE(d.Save(out));
  auto kv = JudgeRedaction(out, In("images.plan"));
  EXPECT_EQ(kv["images"], "0") << kv["raw"];
}

TEST_F(RedactionTest, PagesWithoutRedactAnnotationsAreLeftAlone) {
  RedactDoc d(sc.ctx, In("filter.pdf"));
  ASSERT_NE(d.page, nullptr);
  // Null options are accepted, and 0 means there was nothing to do, as against 1 for a redacted
  // page and -1 for an error.
  EXPECT_EQ(d.Redact(nullptr), 0);
  // Filtering joins an array of content streams into a single stream, so a Contents that is still
  // an array proves the page was not rewritten.
  EXPECT_TRUE(pdf_is_array(sc.ctx, pdf_dict_get(sc.ctx, d.page->obj, PDF_NAME(Contents))));
}

// Glyph boxes as the filter sees them, on the page.
struct GlyphProbe {
  std::vector<fz_rect> boxes;
  std::vector<fz_point> origins;
};
// A text callback that only records. The box arrives in glyph space and trm carries it to the
// page; trm.e and trm.f are where the glyph's origin lands. Both vectors grow together, so one
// index names the same glyph in each.
int ProbeGlyph(fz_context*, void* opaque, int*, int, fz_matrix trm, fz_matrix, fz_rect bbox) {
  auto* p = static_cast<GlyphProbe*>(opaque);
  p->boxes.push_back(fz_transform_rect(bbox, trm));
  p->origins.push_back(fz_make_point(trm.e, trm.f));
  return 0;
}

// Builds a 300 by 300 page showing one H at size 40 with its origin at (100, 100). redact is the
// source text of a dictionary whose entries go into a Redact annotation, or null for none. The
// caller owns the document and drops it.
pdf_document* OneGlyphDoc(fz_context* ctx, const char* redact) {
  pdf_document* doc = pdf_create_document(ctx);
  pdf_obj* res = pdf_new_dict(ctx, doc, 1);
  fz_font* helvetica = fz_new_base14_font(ctx, "Helvetica");
  pdf_obj* font = pdf_add_simple_font(ctx, doc, helvetica, PDF_SIMPLE_ENCODING_LATIN);
  fz_drop_font(ctx, helvetica);
  // The _drop form takes over the reference to font, so it is not dropped again at the end.
  pdf_dict_puts_drop(ctx, pdf_dict_put_dict(ctx, res, PDF_NAME(Font), 1), "F1", font);
  // The buffer borrows the string literal, which lives as long as the program. The length is given
  // by hand and has to follow any change to the operators.
  fz_buffer* content = fz_new_buffer_from_shared_data(ctx, (const unsigned char*)"BT /F1 40 Tf 100 100 Td (H) Tj ET",
                                                      34);
  pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 300, 300), 0, res, content);
  if (redact) {
    pdf_obj* annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 1);
    pdf_obj* a = pdf_add_object_drop(ctx, doc, pdf_new_dict(ctx, doc, 3));
    pdf_dict_put(ctx, a, PDF_NAME(Subtype), PDF_NAME(Redact));
    pdf_obj* parsed = pdf_fixtures::ParsePdfObject(ctx, doc, redact);
    // The annotation takes its own reference to each value, so the parsed dictionary can be
    // dropped after the loop. Subtype is already set, so the text needs only Rect and, for quads,
    // QuadPoints.
    for (int i = 0; i < pdf_dict_len(ctx, parsed); ++i)
      pdf_dict_put(ctx, a, pdf_dict_get_key(ctx, parsed, i), pdf_dict_get_val(ctx, parsed, i));
    pdf_drop_obj(ctx, parsed);
    pdf_array_push_drop(ctx, annots, a);
  }
  pdf_insert_page(ctx, doc, -1, page);
  pdf_drop_obj(ctx, page);
  pdf_drop_obj(ctx, res);
  fz_drop_buffer(ctx, content);
  return doc;
}

// Runs the content filter with the recording callback and returns what it saw. The filter rewrites
// the page in the open document, so the callers drop the document afterwards and do not compare
// its content.
GlyphProbe ProbePage(fz_context* ctx, pdf_document* doc) {
  GlyphProbe probe;
  pdf_page* page = pdf_load_page(ctx, doc, 0);
  VContentFilterOptions o;
  o.opaque = &probe;
  o.text_filter = ProbeGlyph;
  o.sanitize = 1;
  content_filter_page(ctx, doc, page, &o);
  fz_drop_page(ctx, &page->super);
  return probe;
}

TEST_F(RedactionTest, GlyphsGoByHalfTheirBoxAndQuadsByTheOrigin) {
  fz_context* ctx = sc.ctx;
  pdf_document* probeDoc = OneGlyphDoc(ctx, nullptr);
  const GlyphProbe probe = ProbePage(ctx, probeDoc);
  pdf_drop_document(ctx, probeDoc);
  ASSERT_EQ(probe.boxes.size(), 1u);
  // Box and origin are plain copies, so they stay usable after the probe document is gone.
  // Measuring them first keeps the cases free of fixed font metrics.
  const fz_rect b = probe.boxes[0];
  const fz_point o = probe.origins[0];
  char text[256];
  struct GlyphCase {
    double fraction;  // of the box width covered by a Rect; < 0: a quad
    double quad_x0;   // quad left edge relative to the origin
    size_t left;
  } cases[] = {{0.4, 0, 1}, {0.6, 0, 0}, {-1, 0.5, 1}, {-1, -0.5, 0}};
  for (const GlyphCase& c : cases) {
    SCOPED_TRACE(c.fraction);
    if (c.fraction >= 0) {
      // The area overshoots the box by 1 above and below, so the covered share depends on width
      // alone: 0.4 covers 40 % and the glyph stays, 0.6 covers 60 % and it goes.
      snprintf(text, sizeof text, "<< /Rect [%g %g %g %g] >>", b.x0, b.y0 - 1, b.x0 + c.fraction * (b.x1 - b.x0),
               b.y1 + 1);
    } else {
      // The quad reaches 5 past the box at the right and top and 5 below the origin, so only its
      // left edge decides. Starting 0.5 right of the origin it covers nearly the whole H yet
      // leaves it; starting 0.5 left of it, it takes the glyph away.
      const double x0 = o.x + c.quad_x0, x1 = b.x1 + 5, y0 = o.y - 5, y1 = b.y1 + 5;
      snprintf(text, sizeof text, "<< /Rect [%g %g %g %g] /QuadPoints [%g %g %g %g %g %g %g %g] >>", x0, y0, x1, y1,
               x0, y1, x1, y1, x0, y0, x1, y0);
    }
    // Each case needs a new document, because redaction changes the content and removes the
    // annotation.
    pdf_document* doc = OneGlyphDoc(ctx, text);
    pdf_page* page = pdf_load_page(ctx, doc, 0);
    EXPECT_EQ(redact_filter_page_contents(ctx, doc, page, nullptr), 1);
    // MuPDF gives length 0 for a missing array as well, so this holds whether Annots was emptied
    // or removed.
    EXPECT_EQ(pdf_array_len(ctx, pdf_dict_get(ctx, page->obj, PDF_NAME(Annots))), 0);
    fz_drop_page(ctx, &page->super);
    EXPECT_EQ(ProbePage(ctx, doc).boxes.size(), c.left);
    pdf_drop_document(ctx, doc);
  }
}

TEST_F(RedactionTest, HostilePagesEndBoundedAndClean) {
  {
    // Forms 10^4 deep: refused before the walk, nothing changed.
    RedactDoc d(sc.ctx, In("deep-forms.pdf"));
    ASSERT_NE(d.page, nullptr);
    // The entry is compared by pointer after the refusal: a rewritten page would hold another
    // object here.
    pdf_obj* before = pdf_dict_get(sc.ctx, d.page->obj, PDF_NAME(Contents));
    EXPECT_EQ(d.Redact(nullptr), -1);
    EXPECT_EQ(pdf_dict_get(sc.ctx, d.page->obj, PDF_NAME(Contents)), before);
  }
  // 10^5 Redact annotations, QuadPoints of 7 numbers, singular matrices.
  RedactDoc d(sc.ctx, In("many-redacts.pdf"));
  ASSERT_NE(d.page, nullptr);
  VRedactImageTable table;
  ASSERT_EQ(redact_image_table_init(&table, 50), 1);
  VRedactOptions options;
  options.table = &table;
  EXPECT_EQ(d.Redact(&options), 1);
  redact_image_table_release(&table);
  EXPECT_EQ(pdf_array_len(sc.ctx, pdf_dict_get(sc.ctx, d.page->obj, PDF_NAME(Annots))), 0);
  const std::string out = Out("many-redacts.pdf");
  ASSERT_TRUE(d.Save(out));
  // Guards against the opposite mistake: with so many areas, some malformed, text outside them
  // must still be readable in the saved file.
  EXPECT_NE(pdf_fixtures::CommandText("pdftotext -q '" + out + "' -").find("kept words"), std::string::npos);
  EXPECT_EQ(pdf_fixtures::RunCommand("qpdf --check '" + out + "' >/dev/null 2>&1"), 0);
}

// Re-serialised (and sanitized without callbacks) pages draw the same
// pixels as the original in mutool draw.
namespace redaction_test_detail {

// Pages 1..count drawn grey at 36 dpi by mutool, one run for all of them
// (page by page when the run fails, as a damaged page can stop it); the
// bytes of each page's picture, empty where it could not be drawn.
std::vector<std::vector<uint8_t>> DrawPages(const std::string& input, int count, const std::string& stem) {
  // Every entry starts empty, which is also how a page that could not be drawn is reported.
  std::vector<std::vector<uint8_t>> pages(count);
  // mutool puts the page number in place of %d, giving the same names that the loop below builds
  // with to_string.
  const std::string pattern = stem + "%d.pgm";
  const bool together = pdf_fixtures::RunCommand("mutool draw -q -r 36 -c gray -o '" + pattern + "' '" + input +
                                                 "' 1-" + std::to_string(count) + " >/dev/null 2>&1") == 0;
  for (int p = 1; p <= count; ++p) {
    const std::string one = stem + std::to_string(p) + ".pgm";
    if (together || pdf_fixtures::MutoolDraw(input, p, "-r 36 -c gray", one)) pages[p - 1] = pdf_fixtures::ReadFileBytes(one);
    // Removed whether or not it was read. The stem is used again for the next file, and a picture
    // left over from an earlier one could otherwise pass for a page that failed to draw.
    remove(one.c_str());
  }
  return pages;
}

// DrawPages of an input file, kept under the test temp folder by a hash of
// the file's bytes: mutool's pictures of a file we do not change depend on
// nothing of ours, so both build trees draw each file once.
std::vector<std::vector<uint8_t>> DrawOriginalPages(const std::string& input, int count) {
  const std::string dir = pdf_fixtures::SharedFixtureDir({input}, "redact-drawn");
  // The count is part of each name, so sets of different length in one folder do not mix: three
  // pages give 3-1.pgm to 3-3.pgm and 3-done.
  const std::string stem = dir + "/" + std::to_string(count) + "-";
  std::vector<std::vector<uint8_t>> pages(count);
  // The marker is written after all pictures, so its presence means the set is complete. A page
  // mutool could not draw was stored as an empty file and reads back as empty, just as from a new
  // run.
  if (std::filesystem::exists(stem + "done")) {
    for (int p = 1; p <= count; ++p) pages[p - 1] = pdf_fixtures::ReadFileBytes(stem + std::to_string(p) + ".pgm");
    return pages;
  }
  pages = DrawPages(input, count, Out("orig"));
  // Errors while storing are collected here and ignored: the pictures are already in memory, and a
  // failed store only means drawing them again next time.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  // Written aside and renamed, so a test program beside this one reads whole files.
  const std::string aside = "." + std::to_string(getpid());
  auto keep = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(name + aside, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::filesystem::rename(name + aside, name, ec);
  };
  for (int p = 1; p <= count; ++p) keep(stem + std::to_string(p) + ".pgm", pages[p - 1]);
  // Has to stay last, since a reader takes this file as proof that the pictures above are there.
  keep(stem + "done", {});
  return pages;
}

}  // namespace redaction_test_detail

TEST_F(RedactionTest, FilteredPagesRenderAsTheOriginal) {
  std::vector<std::string> files = {In("filter.pdf"), In("text.pdf"), In("images.pdf")};
  const std::string& others = pdf_fixtures::FixtureDir();
  if (!others.empty())
    for (const auto& e : std::filesystem::directory_iterator(others))
      if (e.path().extension() == ".pdf") files.push_back(e.path().string());
  // Files that cannot be opened or filtered are skipped, so this count keeps the test from passing
  // with next to nothing compared.
  int compared = 0;
  for (const std::string& file : files) {
    std::vector<std::vector<uint8_t>> originals;  // drawn once for both passes
    for (int sanitize = 0; sanitize < 2; ++sanitize) {
      SCOPED_TRACE(file + (sanitize ? " sanitized" : ""));
      fz_context* ctx = sc.ctx;
      pdf_document* doc = nullptr;
      int pages = 0;
      bool filtered = true;
      fz_try(ctx) {
        doc = pdf_open_document(ctx, file.c_str());
        // At most the first three pages of each file are filtered and drawn, which bounds the time
        // spent on long documents.
        pages = fz_mini(pdf_count_pages(ctx, doc), 3);
        for (int i = 0; i < pages; ++i) {
          pdf_page* page = pdf_load_page(ctx, doc, i);
          VContentFilterOptions o;
          o.sanitize = sanitize;
          o.recurse = 1;
          fz_try(ctx) content_filter_page(ctx, doc, page, &o);
          // The inner try exists for this drop: the page is released on success and on error
          // alike, and the error then goes on to the outer catch, which skips the file.
          fz_always(ctx) fz_drop_page(ctx, &page->super);
          fz_catch(ctx) fz_rethrow(ctx);
        }
      }
      fz_catch(ctx) filtered = false;
      const std::string out = Out("filtered.pdf");
      if (filtered) {
        pdf_write_options opts = pdf_default_write_options;
        fz_try(ctx) pdf_save_document(ctx, doc, out.c_str(), &opts);
        fz_catch(ctx) filtered = false;
      }
      pdf_drop_document(ctx, doc);
      // Files the library cannot open or walk (the hostile fixtures) are
      // not this test's concern; those are covered above.
      if (!filtered || pages == 0) continue;
      // Warnings (3) are the damaged originals' own; errors (2) are not.
      const int qpdf = pdf_fixtures::RunCommand("qpdf --check '" + out + "' >/dev/null 2>&1");
      EXPECT_TRUE(qpdf == 0 || qpdf == 3) << qpdf;
      // Drawn only once a filtered copy has been saved, so nothing is spent on files that are
      // skipped.
      if (originals.empty()) originals = redaction_test_detail::DrawOriginalPages(file, pages);
      const std::vector<std::vector<uint8_t>> drawn = redaction_test_detail::DrawPages(out, pages, Out("filtered"));
      for (int p = 1; p <= pages; ++p) {
        // A page mutool cannot draw even in the original gives nothing to compare with.
        if (originals[p - 1].empty()) continue;
        ASSERT_FALSE(drawn[p - 1].empty())
            << pdf_fixtures::CommandText("mutool draw -r 36 -o /dev/null '" + out + "' " + std::to_string(p) + " 2>&1");
        // Whole picture files are compared byte for byte, so one grey level of difference in one
        // pixel fails the page.
        EXPECT_EQ(originals[p - 1], drawn[p - 1]) << "page " << p;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 10);
}

TEST_F(RedactionTest, ContentArraysJoinAndFormCyclesAreWalkedOnce) {
  fz_context* ctx = sc.ctx;
  RedactDoc d(ctx, In("filter.pdf"));
  ASSERT_NE(d.page, nullptr);
  pdf_obj* oldRes = pdf_page_resources(ctx, d.page);
  VContentFilterOptions plain;
  // Default options, with no callbacks and no sanitizing, so what changes here comes from
  // re-serialising alone.
  content_filter_page(ctx, d.doc, d.page, &plain);
  pdf_obj* contents = pdf_dict_get(ctx, d.page->obj, PDF_NAME(Contents));
  ASSERT_TRUE(pdf_is_stream(ctx, contents));
  fz_buffer* buf = pdf_load_stream(ctx, contents);
  const std::string ops(reinterpret_cast<const char*>(buf->data), buf->len);
  fz_drop_buffer(ctx, buf);
  // The two words come from different parts of the Contents array; their order shows that the
  // parts were joined in sequence.
  EXPECT_LT(ops.find("(one)"), ops.find("(two)"));
  EXPECT_NE(ops.find(" re"), std::string::npos);
  // Without sanitize the Resources stay the same dictionary.
  EXPECT_EQ(pdf_page_resources(ctx, d.page), oldRes);
  // Self-drawing forms and a Type3 glyph drawing a form showing it: the
  // walk ends and leaves nothing marked.
  for (int n : {1, 2}) {
    pdf_page* page = pdf_load_page(ctx, d.doc, n);
    VContentFilterOptions o;
    o.sanitize = 1;
    o.recurse = 1;
    content_filter_page(ctx, d.doc, page, &o);
    pdf_obj* xobjects = pdf_dict_get(ctx, pdf_page_resources(ctx, page), PDF_NAME(XObject));
    for (int i = 0; i < pdf_dict_len(ctx, xobjects); ++i) {
      pdf_obj* x = pdf_dict_get_val(ctx, xobjects, i);
      // pdf_mark_obj answers 0 only for an object that was not yet marked, and it sets the mark
      // while asking. The unmark that follows undoes the question itself.
      EXPECT_EQ(pdf_mark_obj(ctx, x), 0);
      pdf_unmark_obj(ctx, x);
    }
    fz_drop_page(ctx, &page->super);
  }
  const std::string out = Out("filter-walked.pdf");
  ASSERT_TRUE(d.Save(out));
  EXPECT_EQ(pdf_fixtures::RunCommand("qpdf --check '" + out + "' >/dev/null 2>&1"), 0);
  EXPECT_NE(pdf_fixtures::CommandText("pdftotext -q -f 1 -l 1 '" + out + "' -").find("two"), std::string::npos);
}

}  // namespace redaction_test

namespace redaction_test {

// Instanced forms: a filtered copy is a new object; a form already being
// visited answers itself, so a form drawing itself ends.
TEST_F(RedactionTest, FormCopiesAreNewObjectsAndVisitedFormsAnswerThemselves) {
  fz_context* ctx = sc.ctx;
  RedactDoc d(ctx, In("filter.pdf"), 1);
  ASSERT_NE(d.page, nullptr);
  pdf_obj* res = pdf_page_resources(ctx, d.page);
  pdf_obj* form = pdf_dict_getp(ctx, res, "XObject/S");
  ASSERT_TRUE(pdf_is_stream(ctx, form));
  VContentFilterOptions o;
  o.sanitize = 1;
  // Returns a reference the test owns, both for a new copy and, further down, when the form itself
  // comes back, so each result is dropped.
  pdf_obj* copy = content_filter_form_copy(ctx, form, res, &o, fz_identity);
  EXPECT_NE(pdf_to_num(ctx, copy), pdf_to_num(ctx, form));
  fz_buffer* buf = pdf_load_stream(ctx, copy);
  EXPECT_NE(std::string(reinterpret_cast<const char*>(buf->data), buf->len).find(" re"), std::string::npos);
  fz_drop_buffer(ctx, buf);
  pdf_drop_obj(ctx, copy);
  // Besides checking for a leftover mark, this call leaves the form marked. That is the state of a
  // form being visited, and it is what makes the next call return the form instead of a copy.
  EXPECT_EQ(pdf_mark_obj(ctx, form), 0);  // the copy left no mark
  pdf_obj* same = content_filter_form_copy(ctx, form, res, &o, fz_identity);
  EXPECT_EQ(pdf_to_num(ctx, same), pdf_to_num(ctx, form));
  pdf_drop_obj(ctx, same);
  // Clears the mark set above. It comes after the second call, which depends on the form still
  // being marked.
  pdf_unmark_obj(ctx, form);
}

}  // namespace redaction_test
