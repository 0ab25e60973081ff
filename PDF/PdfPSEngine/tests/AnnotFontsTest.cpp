/*
 * Checks how fonts marked for annotations are written into a PDF, cut down to the glyphs they
 * showed, and measured. Most tests follow one order: mark the loaded font, add it to a document as
 * a Type0 font, note the glyphs used, then call v_subset_font, which is steered by a bit flag and
 * a glyph-list entry kept in the font's dictionaries. Results are read back from the objects in
 * memory and, for saved files, through outside PDF and font tools. Further tests cover substitute
 * fonts sent through the PDF output device, built-in Type 1 programs whose advances are filled in
 * one go, and how long a mark keeps a font alive.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "PdfAnnotFonts.h"
#include "PdfFixtures.h"
#include "vkstatus.h"

namespace annot_fonts_test {

const char kAnnotFontFile[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kAnnotText[] = "Annot Hi";

// An absent key also reads as 0 here, because pdf_to_int gives 0 for null. HasFlag is what tells
// an absent key from a stored 0.
int FlagOf(fz_context* ctx, pdf_obj* obj) { return pdf_to_int(ctx, pdf_dict_gets(ctx, obj, "VWriteAnnotFlagKey")); }
bool HasFlag(fz_context* ctx, pdf_obj* obj) { return pdf_dict_gets(ctx, obj, "VWriteAnnotFlagKey") != nullptr; }

// Owns a document, a font and the Type0 made from it, and releases them together. The lookups
// below return borrowed objects, so callers must not drop them.
struct AnnotFontDoc {
  fz_context* ctx;
  pdf_document* doc = nullptr;
  fz_font* font = nullptr;
  pdf_obj* type0 = nullptr;
  // An exception is swallowed, which leaves type0 null. That is why the tests assert on type0
  // before they use anything else in the struct.
  explicit AnnotFontDoc(fz_context* c, bool mark) : ctx(c) {
    fz_try(ctx) {
      doc = pdf_create_document(ctx);
      font = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
      // The mark has to come before the font is added: the flag keys are written while the Type0
      // is built, and an unmarked font gets none.
      if (mark) v_pdf_mark_annot_font(ctx, font);
      type0 = v_pdf_add_cid_font(ctx, doc, font);
    }
    fz_catch(ctx) {}
  }
  // The three lookups form a chain, Type0 to descendant to descriptor to font program. mupdf's
  // getters return null for a null object, so a broken link ends in null rather than a crash.
  pdf_obj* Descendant() { return pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0); }
  pdf_obj* Descriptor() { return pdf_dict_get(ctx, Descendant(), PDF_NAME(FontDescriptor)); }
  // FontFile2 is the descriptor's entry for TrueType programs, which is what the test font is.
  pdf_obj* File() { return pdf_dict_get(ctx, Descriptor(), PDF_NAME(FontFile2)); }
  // One page showing the text in the font, the glyphs noted as used.
  void AddPage() {
    std::string hex;
    for (const char* p = kAnnotText; *p; ++p) {
      const int gid = fz_encode_character(ctx, font, *p);
      // The subsetter works from the glyphs noted here and not from page contents, so a glyph that
      // is drawn but not noted could lose its outline.
      v_pdf_annot_font_use_glyph(ctx, font, uint16_t(gid));
      char four[8];
      // The content string holds glyph ids as two-byte codes, four hex digits apiece: glyph 36
      // becomes 0024. Ids fit 16 bits, so four digits and the terminator fit the buffer.
      snprintf(four, sizeof four, "%04X", gid);
      hex += four;
    }
    const std::string content = "BT /F1 24 Tf 72 720 Td <" + hex + "> Tj ET";
    fz_buffer* contents = fz_new_buffer_from_copied_data(ctx, (const unsigned char*)content.data(), content.size());
    pdf_obj* resources = pdf_new_dict(ctx, doc, 1);
    pdf_obj* fonts = pdf_dict_put_dict(ctx, resources, PDF_NAME(Font), 1);
    // The dictionary takes its own reference, so type0 still belongs to the struct and is dropped
    // by the destructor.
    pdf_dict_puts(ctx, fonts, "F1", type0);
    pdf_obj* page = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 612, 792), 0, resources, contents);
    // Position -1 appends the page. The drops that follow give up local references, as the
    // document now holds the page.
    pdf_insert_page(ctx, doc, -1, page);
    pdf_drop_obj(ctx, page);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
  }
  void Save(const std::string& path) {
    pdf_write_options opts = pdf_default_write_options;
    // Level 1 leaves unreachable objects out of the file but does not renumber the rest, so the
    // same document can be changed and saved again after this.
    opts.do_garbage = 1;
    pdf_save_document(ctx, doc, path.c_str(), &opts);
  }
  ~AnnotFontDoc() {
    // The annotation records tied to this document go first, while the pointer is still valid. The
    // mupdf drops after it accept null, which covers members the constructor did not reach.
    v_pdf_forget_annot_document(ctx, doc);
    pdf_drop_obj(ctx, type0);
    fz_drop_font(ctx, font);
    pdf_drop_document(ctx, doc);
  }
};

// Runs a shell command and returns its standard output. Calls share one scratch file, which is
// read before returning, so a later call may overwrite it. A non-zero exit gives the text FAILED
// instead of the output.
std::string CommandOutput(const std::string& command) {
  const std::string out = pdf_fixtures::ScratchDir() + "/annot_font_cmd.txt";
  if (pdf_fixtures::RunCommand(command + " >'" + out + "' 2>/dev/null") != 0) return "FAILED";
  const std::vector<uint8_t> bytes = pdf_fixtures::ReadFileBytes(out);
  return std::string(bytes.begin(), bytes.end());
}

TEST(AnnotFonts, MarkedFontIsWrittenWholeWithFlagsThree) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotFontDoc d(ctx, true);
  ASSERT_NE(nullptr, d.type0);
  // 3 is bits 1 and 2 together. Later tests show what becomes of them: subsetting clears bit 2 in
  // all four objects and adds bit 4 on the Type0, so 3 turns into 5 there and into 1 elsewhere.
  EXPECT_EQ(3, FlagOf(ctx, d.type0));
  EXPECT_EQ(3, FlagOf(ctx, d.Descendant()));
  EXPECT_EQ(3, FlagOf(ctx, d.Descriptor()));
  EXPECT_EQ(3, FlagOf(ctx, d.File()));
  // The list entry exists as soon as the font is added, before a glyph has been noted.
  EXPECT_NE(nullptr, pdf_dict_gets(ctx, d.type0, "VUsedGlyphListKey"));
  EXPECT_EQ(1, v_pdf_is_annot_font(ctx, d.font));
}

TEST(AnnotFonts, UnmarkedFontCarriesNoKeysAndHasNothingToSubset) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotFontDoc d(ctx, false);
  ASSERT_NE(nullptr, d.type0);
  EXPECT_FALSE(HasFlag(ctx, d.type0));
  EXPECT_FALSE(HasFlag(ctx, d.File()));
  EXPECT_EQ(VK_ERR_NULL_POINTER, v_subset_font(ctx, d.doc, d.type0));
  // Bit 4 says the font has been processed, so the call succeeds at once even though there is no
  // glyph list to work from.
  pdf_dict_puts_drop(ctx, d.type0, "VWriteAnnotFlagKey", pdf_new_int(ctx, 4));
  EXPECT_EQ(VK_SUCCESS, v_subset_font(ctx, d.doc, d.type0));
  // A marker without our association is no list, and never an address.
  pdf_dict_puts_drop(ctx, d.type0, "VUsedGlyphListKey", pdf_new_int(ctx, 0x7fffffff));
  // Bit 4 must be gone for this check, or the call would return success before it looked for the
  // list. With 3 it goes on to the number stored above and refuses it.
  pdf_dict_puts_drop(ctx, d.type0, "VWriteAnnotFlagKey", pdf_new_int(ctx, 3));
  EXPECT_EQ(VK_ERR_NULL_POINTER, v_subset_font(ctx, d.doc, d.type0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, v_subset_font(ctx, nullptr, d.type0));
}

TEST(AnnotFonts, PendingFlagClearing) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  // Clearing takes away bit 2 and leaves the other bits alone: 3 becomes 1 and 6 becomes 4. For 2
  // nothing remains, and the key is removed rather than stored as 0. Values without bit 2, such as
  // 1 and 5, stay as they are.
  struct {
    int before;
    int after;  // -1: key removed
  } cases[] = {{2, -1}, {3, 1}, {6, 4}, {1, 1}, {5, 5}};
  for (const auto& c : cases) {
    pdf_obj* dict = pdf_new_dict(ctx, doc, 1);
    pdf_dict_puts_drop(ctx, dict, "VWriteAnnotFlagKey", pdf_new_int(ctx, c.before));
    pdf_clear_annot_font_pending(ctx, dict);
    // FlagOf would read 0 for a removed key, so removal needs HasFlag.
    if (c.after < 0)
      EXPECT_FALSE(HasFlag(ctx, dict)) << c.before;
    else
      EXPECT_EQ(c.after, FlagOf(ctx, dict)) << c.before;
    pdf_drop_obj(ctx, dict);
  }
  pdf_drop_document(ctx, doc);
}

TEST(AnnotFonts, SubsetKeepsUsedGlyphsTagsNameAndRebuildsToUnicode) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const std::string whole = pdf_fixtures::ScratchDir() + "/annot_font_whole.pdf";
  const std::string cut = pdf_fixtures::ScratchDir() + "/annot_font_subset.pdf";
  AnnotFontDoc d(ctx, true);
  ASSERT_NE(nullptr, d.type0);
  d.AddPage();
  // The reference file must be saved now, since v_subset_font changes the open document in place.
  d.Save(whole);
  // Length1 is the size of the font program before stream compression, so the later comparison
  // measures the program and not how well it packs.
  const size_t wholeLength = pdf_to_int(ctx, pdf_dict_get(ctx, d.File(), PDF_NAME(Length1)));

  ASSERT_EQ(VK_SUCCESS, v_subset_font(ctx, d.doc, d.type0));
  EXPECT_EQ(5, FlagOf(ctx, d.type0));
  EXPECT_EQ(1, FlagOf(ctx, d.Descendant()));
  EXPECT_EQ(1, FlagOf(ctx, d.Descriptor()));
  EXPECT_EQ(1, FlagOf(ctx, d.File()));
  EXPECT_EQ(nullptr, pdf_dict_gets(ctx, d.type0, "VUsedGlyphListKey"));
  const std::string name = pdf_to_name(ctx, pdf_dict_get(ctx, d.type0, PDF_NAME(BaseFont)));
  // A subset name is six capital letters, a plus sign and the old name, so it has at least eight
  // characters. Asserting this keeps the indexing below inside the string.
  ASSERT_GT(name.size(), 7u);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(name[i] >= 'A' && name[i] <= 'Z') << name;
  EXPECT_EQ('+', name[6]);
  // The tagged name has to be the same in the Type0, the descendant and the descriptor, because
  // PDF readers match a font by these entries.
  EXPECT_EQ(name, pdf_to_name(ctx, pdf_dict_get(ctx, d.Descendant(), PDF_NAME(BaseFont))));
  EXPECT_EQ(name, pdf_to_name(ctx, pdf_dict_get(ctx, d.Descriptor(), PDF_NAME(FontName))));
  EXPECT_LT(size_t(pdf_to_int(ctx, pdf_dict_get(ctx, d.File(), PDF_NAME(Length1)))), wholeLength);
  // Done once: a second call finds bit 4.
  EXPECT_EQ(VK_SUCCESS, v_subset_font(ctx, d.doc, d.type0));
  d.Save(cut);

  const std::string fonts = CommandOutput("pdffonts '" + cut + "'");
  EXPECT_NE(std::string::npos, fonts.find(name)) << fonts;
  EXPECT_NE(std::string::npos, fonts.find("yes yes yes")) << fonts;  // embedded, subset, ToUnicode
  // qpdf exits with a non-zero status for warnings as well as errors, so either one turns the
  // output into FAILED.
  EXPECT_NE("FAILED", CommandOutput("qpdf --check '" + cut + "'"));
  EXPECT_EQ(CommandOutput("pdftotext '" + whole + "' -"), CommandOutput("pdftotext '" + cut + "' -"));
  // Two failed or two empty extractions would also compare equal above. Finding the real words
  // here rules that out.
  EXPECT_NE(std::string::npos, CommandOutput("pdftotext '" + cut + "' -").find(kAnnotText));

  // fontTools: exactly the used glyphs plus .notdef keep outlines.
  const std::string extract = pdf_fixtures::ScratchDir() + "/annot_font_subset.ttf";
  // Loading the stream undoes its compression, so the bytes written out are a plain TrueType file
  // that fontTools can open.
  fz_buffer* data = pdf_load_stream(ctx, d.File());
  unsigned char* bytes = nullptr;
  // The storage pointer belongs to the buffer, which is why the buffer is dropped after the write.
  const size_t length = fz_buffer_storage(ctx, data, &bytes);
  FILE* out = fopen(extract.c_str(), "wb");
  ASSERT_NE(nullptr, out);
  fwrite(bytes, 1, length, out);
  fclose(out);
  fz_drop_buffer(ctx, data);
  // The script prints the index of glyphs whose contour count is not 0. A composite glyph has -1
  // there, so a test for more than 0 would skip it. Subsetting must keep glyph ids in place for
  // these indexes to match the ids on the page.
  const std::string glyphs = CommandOutput(
      "/usr/bin/python3 -c 'import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
      "g = f[\"glyf\"]; order = f.getGlyphOrder()\n"
      "print(\" \".join(str(i) for i, n in enumerate(order) if g[n].numberOfContours != 0))' '" +
      extract + "'");
  // Starts with glyph 0, the .notdef glyph. The space is left out below, as it has no outline to
  // keep.
  std::vector<int> want{0};
  for (const char* p = kAnnotText; *p; ++p)
    if (*p != ' ') want.push_back(fz_encode_character(ctx, d.font, *p));
  // The script lists ids in rising order and once apiece, so the expected list must do the same.
  // The text has two n's: seven letters give six ids, seven with .notdef.
  std::sort(want.begin(), want.end());
  want.erase(std::unique(want.begin(), want.end()), want.end());
  std::ostringstream expect;
  for (size_t i = 0; i < want.size(); ++i) expect << (i ? " " : "") << want[i];
  EXPECT_EQ(expect.str() + "\n", glyphs);

  // The page looks the same.
  pdf_fixtures::NetpbmImage a, b;
  const std::string pa = pdf_fixtures::ScratchDir() + "/annot_font_whole.pgm";
  const std::string pb = pdf_fixtures::ScratchDir() + "/annot_font_subset.pgm";
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(whole, 1, "-r 72 -c gray", pa));
  ASSERT_TRUE(pdf_fixtures::MutoolDraw(cut, 1, "-r 72 -c gray", pb));
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(pa, &a));
  ASSERT_TRUE(pdf_fixtures::ReadNetpbm(pb, &b));
  // Samples are compared exactly, since removing unused glyphs should not move a single pixel of
  // those that remain.
  EXPECT_EQ(a.samples, b.samples);
}

TEST(AnnotFonts, SubstituteFlagIsRestoredAfterWriting) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  fz_font* font = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
  // The file is loaded as a normal font and then flagged as a substitute by hand. The program must
  // be embedded in spite of the flag, and the flag must read 1 again afterwards.
  fz_font_flags(font)->ft_substitute = 1;
  pdf_obj* type0 = v_pdf_add_cid_font(ctx, doc, font);
  EXPECT_EQ(1u, fz_font_flags(font)->ft_substitute);
  pdf_obj* descriptor =
      pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0),
                   PDF_NAME(FontDescriptor));
  EXPECT_NE(nullptr, pdf_dict_get(ctx, descriptor, PDF_NAME(FontFile2)));  // embedded, not a stand-in
  pdf_drop_obj(ctx, type0);
  fz_drop_font(ctx, font);
  pdf_drop_document(ctx, doc);
}

// Runs a line of text in the font through the PDF output device into a
// page's resources; the font's descriptor from them (null: none).
pdf_obj* WriteTextPage(fz_context* ctx, pdf_document* doc, fz_font* font, bool embedSubstitutes) {
  fz_display_list* list = nullptr;
  fz_device* dev = nullptr;
  fz_text* text = nullptr;
  pdf_obj* resources = nullptr;
  fz_buffer* contents = nullptr;
  pdf_obj* descriptor = nullptr;
  // These locals are assigned inside fz_try and read in fz_always. mupdf's exceptions use longjmp,
  // so without fz_var the cleanup could see stale values. The descriptor needs none, because the
  // catch sets it again.
  fz_var(list);
  fz_var(dev);
  fz_var(text);
  fz_var(resources);
  fz_var(contents);
  fz_try(ctx) {
    const fz_rect box = fz_make_rect(0, 0, 300, 100);
    list = fz_new_display_list(ctx, box);
    dev = fz_new_list_device(ctx, list);
    text = fz_new_text(ctx);
    fz_show_string(ctx, text, font, fz_scale(20, 20), kAnnotText, 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
    const float black = 0;
    fz_fill_text(ctx, dev, text, fz_translate(10, 50), fz_device_gray(ctx), &black, 1, fz_default_color_params);
    fz_close_device(ctx, dev);
    fz_drop_device(ctx, dev);
    // Cleared before the next call: if pdf_page_write throws, the cleanup would otherwise drop the
    // list device a second time.
    dev = nullptr;
    // The display list is replayed into this second device, which fills resources and contents.
    // Both belong to this function and are dropped below.
    dev = pdf_page_write(ctx, doc, box, &resources, &contents);
    if (embedSubstitutes)
      v_pdf_run_list_embedding_substitutes(ctx, list, dev, fz_identity);
    else
      fz_run_display_list(ctx, list, dev, fz_identity, fz_infinite_rect, nullptr);
    fz_close_device(ctx, dev);
    pdf_obj* fonts = pdf_dict_get(ctx, resources, PDF_NAME(Font));
    pdf_obj* type0 = pdf_dict_get_val(ctx, fonts, 0);
    descriptor = pdf_dict_get(ctx, pdf_array_get(ctx, pdf_dict_get(ctx, type0, PDF_NAME(DescendantFonts)), 0),
                              PDF_NAME(FontDescriptor));
    // A simple font holds its descriptor itself, without a descendant, so this covers a font that
    // was not written as a Type0.
    if (!descriptor) descriptor = pdf_dict_get(ctx, type0, PDF_NAME(FontDescriptor));
    // The resources are dropped in the cleanup, so the descriptor needs a reference of its own.
    // The caller receives that reference and has to drop it.
    pdf_keep_obj(ctx, descriptor);
  }
  fz_always(ctx) {
    fz_drop_device(ctx, dev);
    fz_drop_text(ctx, text);
    fz_drop_display_list(ctx, list);
    pdf_drop_obj(ctx, resources);
    fz_drop_buffer(ctx, contents);
  }
  fz_catch(ctx) descriptor = nullptr;
  return descriptor;
}

TEST(AnnotFonts, OutputDeviceEmbedsSubstituteFontsAndRestoresTheFlag) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  fz_font* font = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
  fz_font_flags(font)->ft_substitute = 1;
  pdf_obj* plain = WriteTextPage(ctx, doc, font, false);
  EXPECT_EQ(nullptr, pdf_dict_get(ctx, plain, PDF_NAME(FontFile2)));  // the library's stand-in
  pdf_drop_obj(ctx, plain);
  // A fresh document is used because mupdf finds fonts already added to a document by their
  // digest, and the first run's font without a program would be reused.
  pdf_document* doc2 = pdf_create_document(ctx);
  pdf_obj* ours = WriteTextPage(ctx, doc2, font, true);
  ASSERT_NE(nullptr, ours);
  EXPECT_NE(nullptr, pdf_dict_get(ctx, ours, PDF_NAME(FontFile2)));
  EXPECT_EQ(1u, fz_font_flags(font)->ft_substitute);
  pdf_drop_obj(ctx, ours);
  fz_drop_font(ctx, font);
  pdf_drop_document(ctx, doc2);
  pdf_drop_document(ctx, doc);
}

// A program the subsetter refuses stays whole, yet the font counts as
// processed; a Type0 value of 2 ends at 4.
// Two loaded fonts of one program become one Type0 (the library finds it by
// the program's digest): its subset keeps the glyphs either font showed.
TEST(AnnotFonts, OneType0OfTwoFontsKeepsTheGlyphsOfBoth) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotFontDoc d(ctx, true);
  ASSERT_NE(nullptr, d.type0);
  fz_font* other = nullptr;
  pdf_obj* again = nullptr;
  fz_font* cut = nullptr;
  fz_buffer* data = nullptr;
  const int first = fz_encode_character(ctx, d.font, 'Q');
  const int second = fz_encode_character(ctx, d.font, 'W');
  const int unused = fz_encode_character(ctx, d.font, 'Z');
  // The starting values are the opposite of what is expected at the end, so an exception before
  // the loop makes the checks fail instead of passing unnoticed.
  bool kept[3] = {false, false, true};
  fz_var(other);
  fz_var(again);
  fz_var(cut);
  fz_var(data);
  fz_try(ctx) {
    other = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
    v_pdf_mark_annot_font(ctx, other);
    // One glyph is noted before the second font joins the Type0 and the other after it, so the
    // subset has to gather notes made at both times.
    v_pdf_annot_font_use_glyph(ctx, d.font, uint16_t(first));
    again = v_pdf_add_cid_font(ctx, d.doc, other);
    v_pdf_annot_font_use_glyph(ctx, other, uint16_t(second));
    // Equal object numbers show that adding the second font gave back the existing Type0.
    EXPECT_EQ(pdf_to_num(ctx, d.type0), pdf_to_num(ctx, again));
    EXPECT_EQ(VK_SUCCESS, v_subset_font(ctx, d.doc, d.type0));
    data = pdf_load_stream(ctx, d.File());
    cut = fz_new_font_from_buffer(ctx, nullptr, data, 0, 1);
    const int gids[3] = {first, second, unused};
    auto* face = static_cast<FT_Face>(fz_font_ft_face(ctx, cut));
    // A dropped glyph keeps its id and loads without error, but has no points, so the error code
    // alone would not tell. FT_LOAD_NO_SCALE lets the glyph load without a size being set on the
    // face.
    for (int i = 0; i < 3; ++i)
      kept[i] = !FT_Load_Glyph(face, FT_UInt(gids[i]), FT_LOAD_NO_SCALE) && face->glyph->outline.n_points > 0;
  }
  fz_always(ctx) {
    fz_drop_font(ctx, cut);
    fz_drop_buffer(ctx, data);
    pdf_drop_obj(ctx, again);
    fz_drop_font(ctx, other);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  EXPECT_TRUE(kept[0]);
  EXPECT_TRUE(kept[1]);
  EXPECT_FALSE(kept[2]);
}

TEST(AnnotFonts, SubsetterFailureKeepsTheWholeFontAndMarksItProcessed) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotFontDoc d(ctx, true);
  ASSERT_NE(nullptr, d.type0);
  // Notes a glyph so that the list is not empty when the subsetter is given the bad program.
  v_pdf_annot_font_use_glyph(ctx, d.font, 36);
  const char junk[] = "not a font program at all, just bytes";
  fz_buffer* bad = fz_new_buffer_from_copied_data(ctx, (const unsigned char*)junk, sizeof junk);
  // The final 0 says the bytes are not compressed. The stream takes its own reference, so the
  // local buffer can be dropped right after.
  pdf_update_stream(ctx, d.doc, d.File(), bad, 0);
  fz_drop_buffer(ctx, bad);
  const std::string before = pdf_to_name(ctx, pdf_dict_get(ctx, d.type0, PDF_NAME(BaseFont)));
  // Starts from bit 2 alone. Clearing it and adding bit 4 gives 4, where a Type0 that started at 3
  // would end at 5.
  pdf_dict_puts_drop(ctx, d.type0, "VWriteAnnotFlagKey", pdf_new_int(ctx, 2));
  const int rc = v_subset_font(ctx, d.doc, d.type0);
  EXPECT_NE(VK_SUCCESS, rc);
  EXPECT_NE(0, rc);
  EXPECT_EQ(4, FlagOf(ctx, d.type0));
  EXPECT_EQ(nullptr, pdf_dict_gets(ctx, d.type0, "VUsedGlyphListKey"));
  EXPECT_EQ(before, pdf_to_name(ctx, pdf_dict_get(ctx, d.type0, PDF_NAME(BaseFont))));
  fz_buffer* kept = pdf_load_stream(ctx, d.File());
  // The size includes the string's terminating zero, as it did when the buffer was made. Passing
  // null asks for the length without the data.
  EXPECT_EQ(sizeof junk, fz_buffer_storage(ctx, kept, nullptr));
  fz_drop_buffer(ctx, kept);
  EXPECT_EQ(VK_SUCCESS, v_subset_font(ctx, d.doc, d.type0));  // never again
}

// The hostile case: a list of 65,535 ids, most past the font's glyphs.
TEST(AnnotFonts, HugeGlyphListStaysBounded) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  AnnotFontDoc d(ctx, true);
  ASSERT_NE(nullptr, d.type0);
  // Ids are noted from 65534 down to 0, so the list has to cope with its worst order as well as
  // its size.
  for (uint32_t g = 0; g < 65535; ++g) v_pdf_annot_font_use_glyph(ctx, d.font, uint16_t(65534 - g));
  const int rc = v_subset_font(ctx, d.doc, d.type0);
  // Success and failure are both accepted. What has to hold either way is the end state: 3 has
  // become 5 and the list entry is gone.
  EXPECT_TRUE(rc == VK_SUCCESS || rc < 0) << rc;
  EXPECT_EQ(5, FlagOf(ctx, d.type0));
  EXPECT_EQ(nullptr, pdf_dict_gets(ctx, d.type0, "VUsedGlyphListKey"));
}

const char* const kBuiltinFonts[] = {
    "Courier",   "Courier-Oblique", "Courier-Bold", "Courier-BoldOblique", "Helvetica",   "Helvetica-Oblique",
    "Helvetica-Bold", "Helvetica-BoldOblique", "Times-Roman", "Times-Italic", "Times-Bold", "Times-BoldItalic",
    "Symbol",    "ZapfDingbats"};

// Every glyph's advance read from the charstrings equals FreeType's, which
// the library computes (and caches) one glyph load at a time.
TEST(AnnotFonts, BuiltinAdvancesReadAtOnceEqualFreeType) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  int glyphs = 0;
  for (const char* name : kBuiltinFonts) {
    SCOPED_TRACE(name);
    int len = 0;
    const unsigned char* data = fz_lookup_base14_font(ctx, name, &len);
    ASSERT_NE(nullptr, data);
    // Two fonts are made from the same data: one is left untouched as the reference and the other
    // has its advances filled in advance.
    fz_font* library = fz_new_font_from_memory(ctx, name, data, len, 0, 1);
    fz_font* filled = fz_new_font_from_memory(ctx, name, data, len, 0, 1);
    // The result is 1 when the advances were filled and 0 when the font was left as it was.
    EXPECT_EQ(1, v_pdf_fill_builtin_advances(ctx, filled));
    EXPECT_NE(nullptr, filled->advance_cache);
    // Already filled: left alone.
    EXPECT_EQ(0, v_pdf_fill_builtin_advances(ctx, filled));
    int mismatches = 0;
    for (int gid = 0; gid < library->glyph_count; ++gid)
      if (fz_advance_glyph(ctx, library, gid, 0) != fz_advance_glyph(ctx, filled, gid, 0)) ++mismatches;
    EXPECT_EQ(0, mismatches);
    glyphs += library->glyph_count;
    fz_drop_font(ctx, filled);
    fz_drop_font(ctx, library);
  }
  // Guards against loops that compared nothing: 3000 glyphs over fourteen fonts is about 214
  // apiece.
  EXPECT_GT(glyphs, 3000);
}

// The same through the PDF font loader, which gives the font a width table
// of the dictionary's widths.
TEST(AnnotFonts, BuiltinAdvancesOfLoadedSimpleFontsEqualTheLibrarys) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  for (const char* name : kBuiltinFonts) {
    SCOPED_TRACE(name);
    pdf_font_desc* loaded[2] = {nullptr, nullptr};
    for (pdf_font_desc*& desc : loaded) {
      // Both loads get a new dictionary of their own, because mupdf caches loaded fonts by
      // dictionary and would return the same font twice.
      pdf_obj* dict = pdf_add_new_dict(ctx, doc, 4);
      pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
      pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
      pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), name);
      pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
      desc = pdf_load_font(ctx, doc, nullptr, dict);
      pdf_drop_obj(ctx, dict);
    }
    // If both descriptors shared one font, filling it would change the reference too and the
    // comparison would prove nothing.
    ASSERT_NE(loaded[0]->font, loaded[1]->font);
    EXPECT_EQ(1, v_pdf_fill_builtin_advances(ctx, loaded[1]->font));
    int mismatches = 0;
    for (int gid = 0; gid < loaded[0]->font->glyph_count; ++gid)
      if (fz_advance_glyph(ctx, loaded[0]->font, gid, 0) != fz_advance_glyph(ctx, loaded[1]->font, gid, 0)) ++mismatches;
    EXPECT_EQ(0, mismatches);
    pdf_drop_font(ctx, loaded[1]);
    pdf_drop_font(ctx, loaded[0]);
  }
  pdf_drop_document(ctx, doc);
}

// Spans of one Type 1 face, in one text and in the next text of the same
// appearance, share one built-in copy, with their glyphs found by name.
TEST(AnnotFonts, Type1SpansOfOneFaceShareOneCopy) {
  const char kItalic[] = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1";
  if (access(kItalic, R_OK) != 0) GTEST_SKIP() << "no URW Type 1 fonts installed";
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  fz_font* face = fz_new_font_from_file(ctx, nullptr, kItalic, 0, 0);
  ASSERT_EQ(VK_SUCCESS, v_pdf_mark_annot_font(ctx, face));
  // Two sizes make two spans; the second text is another line.
  auto show = [&](fz_text* text, const char* letters, float size, float y) {
    float x = 72;
    for (const char* p = letters; *p; ++p) {
      const int gid = fz_encode_character(ctx, face, *p);
      // The translation is applied before the scale, so the position is divided by the size first:
      // at x 72 and size 14, 72 / 14 * 14 is 72 again.
      fz_show_glyph(ctx, text, face, fz_pre_translate(fz_scale(size, size), x / size, y / size), gid, *p, 0, 0,
                    FZ_BIDI_LTR, FZ_LANG_UNSET);
      x += size / 2;
    }
  };
  fz_text* first = fz_new_text(ctx);
  // mupdf starts a new span when the scale changes, so sizes 14 and 20 give this text two spans.
  // With the one span of the second text that makes the three expected below.
  show(first, "Metz", 14, 700);
  show(first, "Oslo", 20, 700);
  fz_text* second = fz_new_text(ctx);
  show(second, "three", 14, 680);
  // The same object is passed to both calls. It remembers the copy made for a face, which is how
  // the second text gets the font chosen for the first.
  auto* copies = new AnnotType1Copies(ctx);
  v_pdf_replace_type1_text_fonts(ctx, first, copies);
  v_pdf_replace_type1_text_fonts(ctx, second, copies);
  ASSERT_NE(first->head, first->tail);
  std::vector<fz_font*> fonts;
  for (fz_text* text : {first, second})
    for (fz_text_span* span = text->head; span; span = span->next) fonts.push_back(span->font);
  ASSERT_EQ(fonts.size(), 3u);
  EXPECT_NE(fonts[0], face);
  EXPECT_NE(nullptr, v_pdf_builtin_program(ctx, fonts[0]));
  EXPECT_EQ(fonts[1], fonts[0]);
  EXPECT_EQ(fonts[2], fonts[0]);
  EXPECT_EQ(copies->entries.size(), 1u);
  EXPECT_EQ(1, v_pdf_is_annot_font(ctx, fonts[0]));
  // Each glyph is the copy's glyph of the same name.
  const char* shown[] = {"Metz", "Oslo", "three"};
  // k counts spans across both texts and so stays in step with the words in shown.
  size_t k = 0;
  for (fz_text* text : {first, second})
    for (fz_text_span* span = text->head; span; span = span->next, ++k)
      for (int i = 0; i < span->len; ++i)
        EXPECT_EQ(span->items[i].gid, fz_encode_character(ctx, span->font, shown[k][i])) << shown[k] << " " << i;
  delete copies;
  fz_drop_text(ctx, second);
  fz_drop_text(ctx, first);
  fz_drop_font(ctx, face);
}

TEST(AnnotFonts, MarkingABuiltinFontFillsItsAdvancesAndOnlyThen) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  int len = 0;
  const unsigned char* data = fz_lookup_base14_font(ctx, "Helvetica", &len);
  fz_font* marked = fz_new_font_from_memory(ctx, "Helvetica", data, len, 0, 1);
  ASSERT_EQ(VK_SUCCESS, v_pdf_mark_annot_font(ctx, marked));
  EXPECT_NE(nullptr, marked->advance_cache);
  // A copy of the program is not the built-in one: the library measures it.
  fz_buffer* copy = fz_new_buffer_from_copied_data(ctx, data, size_t(len));
  fz_font* copied = fz_new_font_from_buffer(ctx, "Helvetica", copy, 0, 1);
  EXPECT_EQ(0, v_pdf_fill_builtin_advances(ctx, copied));
  fz_font* ttf = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
  ASSERT_EQ(VK_SUCCESS, v_pdf_mark_annot_font(ctx, ttf));
  // Marking succeeds for a TrueType font too, but leaves its advance cache alone.
  EXPECT_EQ(nullptr, ttf->advance_cache);
  EXPECT_EQ(0, v_pdf_fill_builtin_advances(ctx, nullptr));
  // Only the library's own data counts as its built-in program.
  EXPECT_EQ(data, v_pdf_builtin_program(ctx, marked));
  EXPECT_EQ(nullptr, v_pdf_builtin_program(ctx, copied));
  EXPECT_EQ(nullptr, v_pdf_builtin_program(ctx, ttf));
  EXPECT_EQ(nullptr, v_pdf_builtin_program(ctx, nullptr));
  fz_drop_font(ctx, ttf);
  fz_drop_font(ctx, copied);
  fz_drop_buffer(ctx, copy);
  fz_drop_font(ctx, marked);
}

// Damaged programs: cut short, bytes changed, too small a capacity.
TEST(AnnotFonts, CffWidthsOfDamagedProgramsStayInBounds) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  int len = 0;
  const unsigned char* data = fz_lookup_base14_font(ctx, "Times-Roman", &len);
  ASSERT_NE(nullptr, data);
  // A CFF program counts its glyphs in 16 bits, so 70000 entries are enough even for a damaged
  // count.
  std::vector<float> widths(70000);
  const int count = cff_advance_widths(data, size_t(len), widths.data(), int(widths.size()));
  ASSERT_GT(count, 200);
  // With room for one glyph too few the call refuses outright instead of returning part of the
  // widths.
  EXPECT_EQ(-1, cff_advance_widths(data, size_t(len), widths.data(), count - 1));
  EXPECT_EQ(-1, cff_advance_widths(nullptr, 10, widths.data(), count));
  // Three bytes are fewer than the four of a CFF header.
  EXPECT_EQ(-1, cff_advance_widths(data, 3, widths.data(), count));
  int refused = 0;
  // Cuts the program at about 300 evenly spaced lengths, starting with none. For 30000 bytes the
  // step is 100. The copy has exactly the cut length, so a read past its end leaves the
  // allocation.
  for (int cut = 0; cut < len; cut += std::max(1, len / 300)) {
    std::vector<uint8_t> part(data, data + cut);
    const int got = cff_advance_widths(part.data(), part.size(), widths.data(), int(widths.size()));
    EXPECT_LE(got, count);
    refused += got < 0;
  }
  EXPECT_GT(refused, 250);
  std::vector<uint8_t> changed(data, data + len);
  // A fixed seed makes the same damage on each run, so a failing round can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 400; ++round) {
    // Starts again from the intact program, so a round has at most eight changed bytes and damage
    // does not build up.
    std::vector<uint8_t> bytes = changed;
    for (int k = 0; k < 8; ++k) {
      seed = seed * 1103515245u + 12345u;
      bytes[(seed >> 8) % bytes.size()] = uint8_t(seed >> 24);
    }
    const int got = cff_advance_widths(bytes.data(), bytes.size(), widths.data(), int(widths.size()));
    // A changed glyph count may exceed the real one, so the limit here is the capacity and not
    // count. A refusal, -1, passes too.
    EXPECT_LE(got, int(widths.size()));
  }
}

// A mark keeps its font alive only while someone else holds the font or a
// document's Type0 still waits for its subset: a long-lived context marking
// a fresh font per document must not keep every program it ever loaded.
TEST(AnnotFonts, MarksOfFontsNoOneHoldsAreDroppedAtTheNextMark) {
  pdf_fixtures::ScopedContext sc;
  fz_context* ctx = sc.ctx;
  // The reference count of this buffer is the probe: a font loaded from it holds a reference, so
  // the count shows whether that font is still alive.
  fz_buffer* program = fz_read_file(ctx, kAnnotFontFile);
  // Marking a new font is what makes the table look for marks to drop. These fonts are loaded from
  // the file and not from program, so they do not disturb its count.
  auto markNew = [&] {
    fz_font* f = fz_new_font_from_file(ctx, nullptr, kAnnotFontFile, 0, 1);
    EXPECT_EQ(VK_SUCCESS, v_pdf_mark_annot_font(ctx, f));
    fz_drop_font(ctx, f);  // the table alone holds it now
  };
  // Held by the caller: kept.
  fz_font* held = fz_new_font_from_buffer(ctx, nullptr, program, 0, 1);
  ASSERT_EQ(VK_SUCCESS, v_pdf_mark_annot_font(ctx, held));
  markNew();
  EXPECT_EQ(1, v_pdf_is_annot_font(ctx, held));
  // Held by no one, but linked to a live document's Type0: kept.
  pdf_document* doc = pdf_create_document(ctx);
  pdf_obj* type0 = v_pdf_add_cid_font(ctx, doc, held);
  // Taken while the font and the document are both alive, so it includes whatever they hold on the
  // buffer. It must not fall when the caller lets go of the font.
  const int withFont = program->refs;
  fz_drop_font(ctx, held);
  markNew();
  EXPECT_EQ(withFont, program->refs) << "a linked font lost its mark";
  // The document dropped (its links go with it): the next mark lets the
  // font go.
  pdf_drop_obj(ctx, type0);
  pdf_drop_document(ctx, doc);
  markNew();
  // 1 is the test's own reference, so neither the font nor the document holds the program any
  // more.
  EXPECT_EQ(1, program->refs) << "an unheld, unlinked font kept its mark";
  fz_drop_buffer(ctx, program);
}

}  // namespace annot_fonts_test
