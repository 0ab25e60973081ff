// Font resolution for appearances: the attempt chain, created dictionaries
// read back with pikepdf, fallback glyphs and the DA-driven widget info.
#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>
#include <thread>
#include <vector>

#include "PdfAppearanceFonts.h"
#include "PdfFixtures.h"

namespace appearance_fonts_test {

using pdf_fixtures::ScopedContext;

// Builds small form documents in memory and checks how appearance fonts are looked up, created,
// measured and used to lay out text. FontFormDoc provides the form with its font resources; a test
// puts a name into a VFontSelection, resolves it with create_font_or_arial and releases the
// selection while the document still exists. Attempts records the names tried on the way, and
// CreateAndRead returns the widths written to a new dictionary beside those its font loads with.
// CombWidget carries a field from its dictionary to the content stream of its text. Widths are
// remembered across documents and contexts, so several tests repeat a creation and compare the
// results.
const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Writes an attempt as name and style, for example "Helv,Bold/2". The user pointer must be the
// vector set along with the hook.
void RecordAttempt(void* user, const char* key, int style) {
  static_cast<std::vector<std::string>*>(user)->push_back(std::string(key) + "/" + std::to_string(style));
}

// Owns the document, while dr is borrowed from it. The context has to outlive this object, so
// tests declare it after their ScopedContext.
struct FontFormDoc {
  fz_context* ctx;
  pdf_document* doc = nullptr;
  pdf_obj* dr = nullptr;
  explicit FontFormDoc(fz_context* c) : ctx(c) {
    fz_font* dejavu = nullptr;
    fz_font* helv = nullptr;
    fz_font* times = nullptr;
    fz_var(dejavu);
    fz_var(helv);
    fz_var(times);
    fz_try(ctx) {
      doc = pdf_create_document(ctx);
      pdf_obj* root = pdf_dict_get(ctx, pdf_trailer(ctx, doc), PDF_NAME(Root));
      pdf_obj* form = pdf_dict_put_dict(ctx, root, PDF_NAME(AcroForm), 2);
      dr = pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 1);
      pdf_obj* fonts = pdf_dict_put_dict(ctx, dr, PDF_NAME(Font), 3);
      // The font is assigned inside the call so that fz_always can drop it even if adding it to
      // the document throws. The new font object itself is handed over to the dictionary.
      pdf_dict_puts_drop(ctx, fonts, "Helv", pdf_add_simple_font(ctx, doc, helv = fz_new_base14_font(ctx, "Helvetica"), PDF_SIMPLE_ENCODING_LATIN));
      pdf_dict_puts_drop(ctx, fonts, "TiRo", pdf_add_simple_font(ctx, doc, times = fz_new_base14_font(ctx, "Times-Roman"), PDF_SIMPLE_ENCODING_LATIN));
      dejavu = fz_new_font_from_file(ctx, nullptr, kDejaVuSans, 0, 0);
      // Added as a CID font, which gives the form one font that reaches beyond a one-byte
      // encoding.
      pdf_dict_puts_drop(ctx, fonts, "DejaVu", pdf_add_cid_font(ctx, doc, dejavu));
    }
    fz_always(ctx) {
      fz_drop_font(ctx, dejavu);
      fz_drop_font(ctx, helv);
      fz_drop_font(ctx, times);
    }
    // A constructor cannot use the fatal assertions, so a failed setup is recorded here and the
    // test goes on.
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  }
  ~FontFormDoc() { pdf_drop_document(ctx, doc); }
  // Looks the dictionary up by path on each call, so entries created since the last call are seen.
  // The result is borrowed.
  pdf_obj* FormFonts() { return pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm/DR/Font"); }
};

// The attempts made for a name; "!" ends the list when resolution failed.
std::vector<std::string> Attempts(fz_context* ctx, FontFormDoc& f, const char* name, int style,
                                  std::string* resolved) {
  std::vector<std::string> attempts;
  v_set_appearance_font_attempt_hook(RecordAttempt, &attempts);
  VFontSelection sel;
  // The selection owns this name, so it is allocated from the context that appearance_font_release
  // frees it with.
  sel.da.font_name = fz_strdup(ctx, name);
  fz_try(ctx) create_font_or_arial(ctx, f.doc, f.dr, &sel, style, nullptr);
  fz_catch(ctx) attempts.push_back("!");
  // The hook points at a local vector, so it has to be cleared before returning. This is reached
  // after a failure too, since fz_catch ends the error.
  v_set_appearance_font_attempt_hook(nullptr, nullptr);
  // Resolving may replace the name, and the release below frees it, so it is copied in between.
  if (resolved) *resolved = sel.da.font_name ? sel.da.font_name : "";
  if (attempts.empty() || attempts.back() != "!") EXPECT_NE(nullptr, sel.font);
  appearance_font_release(ctx, &sel);
  return attempts;
}

// Gives an empty string when the command cannot be started. Only standard output is read; callers
// add 2>&1 to see error messages as well.
std::string PipeOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(AppearanceFonts, AttemptChains) {
  struct {
    const char* name;
    // Style 1 is italic, 2 is bold and 3 is both, as the last row shows: each attempt gives up
    // part of the style until the plain name is left.
    int style;
    std::vector<std::string> first;  // the attempts that must open the chain
    const char* resolved;           // null: any
  } const cases[] = {
      {"Helv", 0, {"Helv/0"}, "Helv"},
      {"DejaVu", 0, {"DejaVu/0"}, "DejaVu"},
      {"Times New Roman,Bold", 0, {"TimesNewRoman/0"}, "Times New Roman"},
      {"'Segoe UI'", 0, {"SegoeUI/0"}, nullptr},
      {"serif", 0, {"TimesNewRoman/0"}, "serif"},
      {"NoSuchFace,Bold", 0, {"NoSuchFace/0", "Bold/0", "NoSuchFace,Bold/0"}, nullptr},
      {"Helv", 3, {"Helv,BoldItalic/3", "Helv,Bold/2", "Helv,Italic/1", "Helv/0"}, "Helv"},
  };
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string resolved;
    const std::vector<std::string> got = Attempts(ctx, f, c.name, c.style, &resolved);
    // Without this check, taking the first attempts below could run past the end of the list.
    ASSERT_GE(got.size(), c.first.size());
    EXPECT_EQ(c.first, std::vector<std::string>(got.begin(), got.begin() + c.first.size()));
    EXPECT_NE("!", got.back());
    if (c.resolved) EXPECT_EQ(c.resolved, resolved);
  }
  // An absent face that nothing stands in for ends at Arial.
  std::string resolved;
  const auto chain = Attempts(ctx, f, "NoSuchFace,Bold", 0, &resolved);
  // Whether another face stands in depends on the fonts installed, so the end of the chain is
  // checked only when Arial was the result.
  if (resolved == "Arial") EXPECT_EQ("Arial/0", chain.back());
}

TEST(AppearanceFonts, CreatedDictionariesReadBackWithPikepdf) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  VFontSelection sel;
  sel.da.font_name = fz_strdup(ctx, "'Times New Roman'");
  fz_try(ctx) create_font_or_arial(ctx, f.doc, f.dr, &sel, 0, nullptr);
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  ASSERT_NE(nullptr, sel.font);
  // The created dictionary belongs to the document, so it can still be looked up and saved after
  // the selection is released.
  appearance_font_release(ctx, &sel);
  // The key under which the font was added is the name without its quotes and spaces.
  pdf_obj* created = pdf_dict_gets(ctx, f.FormFonts(), "TimesNewRoman");
  ASSERT_NE(nullptr, created);
  const std::string path = pdf_fixtures::ScratchDir() + "/appearance_fonts.pdf";
  fz_try(ctx) pdf_save_document(ctx, f.doc, path.c_str(), nullptr);
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  const std::string script =
      "import pikepdf,sys\n"
      "p=pikepdf.open(sys.argv[1])\n"
      "v=p.Root.AcroForm.DR.Font.TimesNewRoman\n"
      "print(v.Type, v.BaseFont, v.Encoding, int(v.VWriteAnnotFlagKey))\n";
  // The script goes to the shell in single quotes, so it must not contain any itself.
  const std::string out = PipeOutput("/usr/bin/python3 -c '" + script + "' '" + path + "' 2>&1");
  // The BaseFont is the face's PostScript name, or the name with its space.
  EXPECT_NE(std::string::npos, out.find("/Font ")) << out;
  EXPECT_NE(std::string::npos, out.find(" /WinAnsiEncoding 3")) << out;
  EXPECT_EQ(std::string::npos, out.find("/TimesNewRoman ")) << out;
  EXPECT_EQ(0, pdf_fixtures::RunCommand("qpdf --check '" + path + "' >/dev/null 2>&1"));
}

// The widths the library measures for a dictionary without Widths.
std::vector<int> MeasuredWidths(fz_context* ctx, const char* baseFont) {
  std::vector<int> widths;
  pdf_document* doc = nullptr;
  pdf_obj* dict = nullptr;
  pdf_font_desc* font = nullptr;
  fz_var(doc);
  fz_var(dict);
  fz_var(font);
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    dict = pdf_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, dict, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, dict, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, dict, PDF_NAME(BaseFont), baseFont);
    pdf_dict_put(ctx, dict, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    font = pdf_load_font(ctx, doc, nullptr, dict);
    // Asks for all 256 one-byte codes, the same range as FirstChar 0 to LastChar 255 in a created
    // dictionary.
    for (int i = 0; i < 256; ++i) widths.push_back(pdf_lookup_hmtx(ctx, font, i).w);
  }
  fz_always(ctx) {
    pdf_drop_font(ctx, font);
    pdf_drop_obj(ctx, dict);
    pdf_drop_document(ctx, doc);
  }
  // A failure leaves the list short; the tests check for 256 entries before they rely on it.
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  return widths;
}

struct CreatedWidths {
  std::vector<int> written;  // FirstChar 0 to LastChar 255
  std::vector<int> loaded;   // the loaded font's own
  int objects = 0;           // objects the creation added
};

// Each call makes a new document, so what can carry over from an earlier call is kept in the
// context or in the remembered widths, not in the form.
CreatedWidths CreateAndRead(fz_context* ctx, const char* name, int style) {
  CreatedWidths out;
  FontFormDoc f(ctx);
  VFontSelection sel;
  sel.da.font_name = fz_strdup(ctx, name);
  // Counted after the form is built, so the difference covers only what the creation adds.
  const int before = pdf_xref_len(ctx, f.doc);
  fz_try(ctx) {
    create_font_or_arial(ctx, f.doc, f.dr, &sel, style, nullptr);
    out.objects = pdf_xref_len(ctx, f.doc) - before;
    pdf_obj* fonts = f.FormFonts();
    pdf_obj* dict = nullptr;
    // Takes the first font entry that has a Widths array, so the fonts FontFormDoc adds must have
    // none at that level.
    for (int i = 0; i < pdf_dict_len(ctx, fonts) && !dict; ++i)
      if (pdf_dict_get(ctx, pdf_dict_get_val(ctx, fonts, i), PDF_NAME(Widths)))
        dict = pdf_dict_get_val(ctx, fonts, i);
    // With another code range the written list stays empty and the comparison in the test fails.
    if (dict && pdf_dict_get_int(ctx, dict, PDF_NAME(FirstChar)) == 0 &&
        pdf_dict_get_int(ctx, dict, PDF_NAME(LastChar)) == 255) {
      pdf_obj* widths = pdf_dict_get(ctx, dict, PDF_NAME(Widths));
      for (int i = 0; i < pdf_array_len(ctx, widths); ++i) out.written.push_back(pdf_array_get_int(ctx, widths, i));
    }
    for (int i = 0; sel.font && i < 256; ++i) out.loaded.push_back(pdf_lookup_hmtx(ctx, sel.font, i).w);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  appearance_font_release(ctx, &sel);
  return out;
}

// A created built-in dictionary carries the widths the library would
// measure without them, the same in the first document (measured) and in
// later ones (remembered), and its font loads with those widths.
TEST(AppearanceFonts, CreatedBuiltinDictionariesCarryTheMeasuredWidths) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  const struct {
    const char* name;
    int style;
    const char* baseFont;  // what the dictionary is measured as
  } cases[] = {
      {"Courier", 0, "Courier"},
      {"Helvetica", 2, "Helvetica-Bold"},
      {"Times-Italic", 0, "Times-Italic"},
      {"ZapfDingbats", 0, "ZapfDingbats"},
  };
  for (const auto& c : cases) {
    const std::vector<int> reference = MeasuredWidths(ctx, c.baseFont);
    ASSERT_EQ(256u, reference.size()) << c.name;
    // Two documents in a row: the second may use widths remembered from the first, and must end
    // with the same numbers and the same count of new objects.
    const CreatedWidths first = CreateAndRead(ctx, c.name, c.style);
    const CreatedWidths later = CreateAndRead(ctx, c.name, c.style);
    EXPECT_EQ(reference, first.written) << c.name;
    EXPECT_EQ(reference, first.loaded) << c.name;
    EXPECT_EQ(reference, later.written) << c.name;
    EXPECT_EQ(reference, later.loaded) << c.name;
    EXPECT_EQ(first.objects, later.objects) << c.name;
  }
  // In another context the remembered widths still match the program.
  ScopedContext other;
  const CreatedWidths again = CreateAndRead(other.ctx, "Courier", 0);
  EXPECT_EQ(MeasuredWidths(other.ctx, "Courier"), again.written);
  // A context of the library's own, without the engine's system fonts.
  fz_context* plain = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(nullptr, plain);
  // Arial can load a different program in each of the two contexts, so every run is compared with
  // its own loaded widths. Only the number of objects has to agree between them.
  for (const char* name : {"Arial", "Courier"}) {
    const CreatedWidths mine = CreateAndRead(plain, name, 0);
    const CreatedWidths engine = CreateAndRead(ctx, name, 0);
    EXPECT_EQ(engine.objects, mine.objects) << name;
    EXPECT_EQ(mine.loaded, mine.written) << name;
    EXPECT_EQ(engine.loaded, engine.written) << name;
  }
  fz_drop_context(plain);
}

// A font lookup that answers for one built-in name with another program
// (the library's Times): widths remembered for the name no longer fit.
fz_font* TimesUnderCourierName(fz_context* ctx, const char* name, int, int, int) {
  // Null means no answer, which leaves every other name to the library's own lookup.
  if (std::string(name) != "Courier-Oblique") return nullptr;
  int length = 0;
  const unsigned char* data = fz_lookup_base14_font(ctx, "Times-Roman", &length);
  // The font refers to this data without copying it, which works because the built-in font data
  // lasts as long as the process.
  return data ? fz_new_font_from_memory(ctx, name, data, length, 0, 1) : nullptr;
}

// The remembered widths are only taken for the program they were measured
// on: another program under the name is measured afresh (its first
// dictionary left unreferenced), and the library's program afterwards gets
// its own widths back.
TEST(AppearanceFonts, CreatedWidthsFollowTheProgramTheNameLoads) {
  ScopedContext sc;
  const CreatedWidths library = CreateAndRead(sc.ctx, "Courier-Oblique", 0);
  ASSERT_EQ(256u, library.written.size());
  EXPECT_EQ(library.loaded, library.written);
  fz_context* other = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
  ASSERT_NE(nullptr, other);
  // Only this context gets the lookup; the ScopedContext keeps loading the library's Courier under
  // the same name.
  fz_install_load_system_font_funcs(other, TimesUnderCourierName, nullptr, nullptr);
  const CreatedWidths times = CreateAndRead(other, "Courier-Oblique", 0);
  fz_drop_context(other);
  ASSERT_EQ(256u, times.written.size());
  EXPECT_EQ(times.loaded, times.written);
  EXPECT_NE(library.written, times.written);  // Courier's widths are all one
  // The extra object is the first dictionary, written with widths that did not fit the program and
  // then replaced.
  EXPECT_EQ(library.objects + 1, times.objects);
  const CreatedWidths again = CreateAndRead(sc.ctx, "Courier-Oblique", 0);
  EXPECT_EQ(library.written, again.written);
  EXPECT_EQ(again.loaded, again.written);
  // The widths remembered last were those of Times, so this run also has to measure again and
  // leaves one more object than the first run did.
  EXPECT_EQ(library.objects + 1, again.objects);
}

// Contexts on several threads create the same dictionaries at once: the
// remembered widths are shared, and every thread writes the measured ones.
TEST(AppearanceFonts, CreatedWidthsAreTheSameOnManyThreads) {
  std::vector<int> reference;
  {
    // The reference is measured on the main thread, and its context is gone before the threads
    // start.
    ScopedContext sc;
    reference = MeasuredWidths(sc.ctx, "Times-Bold");
  }
  ASSERT_EQ(256u, reference.size());
  constexpr int kThreads = 4;
  // The slots exist before any thread starts and each thread writes only its own, so no lock is
  // needed here.
  std::vector<std::vector<int>> written(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&written, t] {
      // A context may not be used by several threads at once, so each thread makes its own. If
      // that fails the slot stays empty and the comparison after the joins reports it.
      ScopedContext sc;
      if (sc.ctx) written[size_t(t)] = CreateAndRead(sc.ctx, "Times-Bold", 0).written;
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(reference, written[size_t(t)]) << t;
}

TEST(AppearanceFonts, FallbackGlyphs) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  VAppearanceFontList list;
  // The list needs the document and its resources, as the fallback looks for a glyph in the form's
  // own fonts.
  list.doc = f.doc;
  list.dr = f.dr;
  VFontSelection sel;
  sel.da.font_name = fz_strdup(ctx, "Helv");
  fz_try(ctx) {
    create_font_or_arial(ctx, f.doc, f.dr, &sel, 0, &list);
    pdf_font_desc* current = sel.font;
    // The last argument goes in as the font in use and comes out as the font that has the glyph.
    // Helvetica has an A, so it stays the same.
    EXPECT_NE(0, find_glyph_with_fallback(ctx, 'A', &list, 0, 0, 0, &current));
    EXPECT_EQ(sel.font, current);
    // Private use, surrogates and non-characters never fall back.
    for (int c : {0xE000, 0xD800, 0xFFFE, 0x1FFFF, 0x110000}) {
      // Set again for each code, because a call may change it.
      current = sel.font;
      EXPECT_EQ(0, find_glyph_with_fallback(ctx, c, &list, 0, 0, 0, &current)) << c;
    }
    // Cyrillic: Helvetica's table lacks it, the Type0 DejaVu of the form has it.
    current = sel.font;
    EXPECT_NE(0, find_glyph_with_fallback(ctx, 0x0416, &list, 0, 0, 0, &current));
    EXPECT_NE(sel.font, current);
    bool flagged = false;
    // The font that took over must be marked for writing to the resources; it is enough that one
    // entry in the list carries the flag.
    for (int i = 0; i < list.count; ++i) flagged |= (list.entries[i].decoration & kVFontWriteToResources) != 0;
    EXPECT_TRUE(flagged);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  appearance_font_release(ctx, &sel);
  appearance_font_list_clear(ctx, &list);
}

TEST(AppearanceFonts, NamesAndEncoding) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  char* name = fz_strdup(ctx, "'Segoe UI'");
  char* styled = name;
  // On return 1, styled points to a new string while the original stays with the caller, so each
  // is freed separately.
  ASSERT_EQ(1, font_name_append_style(ctx, &styled, 3));
  EXPECT_STREQ("Segoe UI,BoldItalic", styled);
  fz_free(ctx, styled);
  styled = name;
  // With no style to add, the pointer is left as it was and there is nothing more to free.
  EXPECT_EQ(0, font_name_append_style(ctx, &styled, 0));
  EXPECT_EQ(name, styled);
  fz_free(ctx, name);
  // Only the first family of the list counts, and it is compared without quotes and spaces.
  EXPECT_EQ(0, font_name_compare("'Segoe UI', sans-serif", "SegoeUI"));
  EXPECT_NE(0, font_name_compare("Arial", "Helvetica"));
  FontFormDoc f(ctx);
  pdf_font_desc* helv = nullptr;
  fz_try(ctx) {
    helv = pdf_load_font(ctx, f.doc, f.dr, pdf_dict_gets(ctx, f.FormFonts(), "Helv"));
    // The literal is split before the b because a hex escape would take it as one more digit.
    char* encoded = utf8_to_font_encoding(ctx, "a\xC3\xA9\xE4\xB8\xAD" "b", helv);
    // "é" is one WinAnsi byte; the CJK character is not in the table.
    EXPECT_STREQ("a\xE9" "b", encoded);
    fz_free(ctx, encoded);
  }
  fz_always(ctx) pdf_drop_font(ctx, helv);
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
}

TEST(AppearanceFonts, TextWidgetInfo) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  struct {
    const char* widget;
    // In Ff, 16777216 is the comb flag and 4096 the multiline flag, and 16781312 is their sum.
    // Comb is reported only with a MaxLen and without multiline, so the second and third rows
    // expect 0. A size of 9.7 is cut to 9, and the fourth row inherits DA and Ff from its parent.
    int ok, size, multiline, comb, maxLen;
  } const cases[] = {
      {"<< /DA (/Helv,Bold 9.7 Tf 0 0 1 rg) /Ff 16777216 /MaxLen 5 >>", 1, 9, 0, 1, 5},
      {"<< /DA (/Helv 0 Tf) /Ff 16781312 /MaxLen 5 >>", 1, 0, 1, 0, 5},
      {"<< /DA (/TiRo 12 Tf) /Ff 16777216 >>", 1, 12, 0, 0, 0},
      {"<< /Parent << /DA (/Helv 8 Tf) /Ff 4096 >> >>", 1, 8, 1, 0, 0},
      {"<< /DA (0 g) >>", 0, 0, 0, 0, 0},
      {"<< >>", 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.widget);
    pdf_obj* widget = nullptr;
    VTextWidgetInfo info;
    int ok = 0;
    fz_try(ctx) {
      pdf_lexbuf lb;
      pdf_lexbuf_init(ctx, &lb, PDF_LEXBUF_SMALL);
      fz_stream* in = fz_open_memory(ctx, (const unsigned char*)c.widget, strlen(c.widget));
      widget = pdf_parse_stm_obj(ctx, f.doc, in, &lb);
      fz_drop_stream(ctx, in);
      pdf_lexbuf_fin(ctx, &lb);
      get_text_widget_info(ctx, f.doc, widget, &info);
      ok = 1;
    }
    // A missing font name is the only error accepted here. It leaves ok at 0, which the check
    // below compares with the row.
    fz_catch(ctx) EXPECT_STREQ("No font name in default appearance", fz_caught_message(ctx));
    EXPECT_EQ(c.ok, ok);
    if (ok) {
      EXPECT_EQ(c.size, info.font.da.font_size);
      EXPECT_EQ(c.multiline, info.multiline);
      EXPECT_EQ(c.comb, info.comb);
      EXPECT_EQ(c.maxLen, info.max_len);
      EXPECT_NE(nullptr, info.font.font);
      // The style suffix must have been taken off the name. Only the first row has one.
      EXPECT_STRNE("Helv,Bold", info.font.da.font_name);
    }
    // Runs after a failure as well, so info has to be releasable even when get_text_widget_info
    // threw.
    text_widget_info_release(ctx, &info);
    pdf_drop_obj(ctx, widget);
  }
}

// A Helv widget of the form with the given MaxLen (none when absent).
struct CombWidget {
  fz_context* ctx;
  pdf_obj* widget = nullptr;
  VTextWidgetInfo info;
  CombWidget(fz_context* c, FontFormDoc& f, const char* da, int maxLen, bool border) : ctx(c) {
    fz_try(ctx) {
      widget = pdf_new_dict(ctx, f.doc, 4);
      pdf_dict_put_text_string(ctx, widget, PDF_NAME(DA), da);
      pdf_dict_put_int(ctx, widget, PDF_NAME(Ff), PDF_TX_FIELD_IS_COMB);
      pdf_dict_put_int(ctx, widget, PDF_NAME(MaxLen), maxLen);
      // The BC array stays empty: its presence is what marks the widget as having a border, and
      // the divider test relies on it.
      if (border) pdf_dict_put_array(ctx, pdf_dict_put_dict(ctx, widget, PDF_NAME(MK), 1), PDF_NAME(BC), 1);
      get_text_widget_info(ctx, f.doc, widget, &info);
    }
    fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  }
  ~CombWidget() {
    // The info is released before the widget and both before the document, so the FontFormDoc must
    // be declared ahead of this object.
    text_widget_info_release(ctx, &info);
    pdf_drop_obj(ctx, widget);
  }
  std::string Buffer(const std::string& text, float border, fz_rect bbox, fz_rect textRect) {
    // Remains the result when the library throws, as the catch below is silent; a test has to look
    // at the text to notice a failure.
    std::string out = "ERROR";
    fz_buffer* buf = nullptr;
    fz_try(ctx) {
      // The length is passed along with the pointer, so the text is not cut off at a zero byte.
      buf = create_text_buffer(ctx, widget, bbox, &info, text.data(), border, text.size(), textRect);
      unsigned char* data = nullptr;
      const size_t len = fz_buffer_storage(ctx, buf, &data);
      out.assign(reinterpret_cast<char*>(data), len);
    }
    fz_always(ctx) fz_drop_buffer(ctx, buf);
    fz_catch(ctx) {}
    return out;
  }
};

// Counts without overlaps by stepping over each match. The searched text must not be empty, or the
// position would never move on.
size_t CountOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

TEST(AppearanceCombText, OneCodePerCellWithDividers) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  const fz_rect box = fz_make_rect(0, 0, 100, 20);
  {
    CombWidget w(ctx, f, "/Helv 10 Tf 0 g", 5, true);
    // Eight letters against a MaxLen of 5: five are shown, F to H are left out, and four dividers
    // separate the five cells.
    const std::string out = w.Buffer("ABCDEFGH", 1, box, fz_make_rect(1, 1, 99, 19));
    EXPECT_EQ(0u, out.find("/Tx BMC\nq\n1 1 98 18 re\nW\nn\n")) << out;
    // x = i * (100 - 2) / 5 + 1.
    EXPECT_NE(std::string::npos, out.find("20.6 1 m 20.6 19 l s\n")) << out;
    EXPECT_EQ(4u, CountOf(out, " l s\n"));
    EXPECT_EQ(5u, CountOf(out, " Tj\n"));
    // The step between letters is the cell width, 100 / 5 = 20.
    EXPECT_NE(std::string::npos, out.find("20 0 Td\n(E) Tj\n")) << out;
    EXPECT_EQ(std::string::npos, out.find("(F)"));
    EXPECT_NE(std::string::npos, out.find("BT\n/Helv 10 Tf 0 g\n")) << out;
    // Both sides carry the same offset of 3, so this says that the 9-byte trailer begins 9 bytes
    // before the end and nothing follows it.
    EXPECT_EQ(out.size() - 12, out.rfind("ET\nQ\nEMC\n") - 3);
  }
  {
    CombWidget w(ctx, f, "/Helv 10 Tf 0 g", 5, true);
    const std::string out = w.Buffer("AB", 0, box, box);
    // A border width of 0 draws no dividers, even though the widget has a border entry.
    EXPECT_EQ(0u, CountOf(out, " l s\n"));
    EXPECT_EQ(2u, CountOf(out, " Tj\n"));
  }
}

TEST(AppearanceCombText, AutomaticSizeFromTheLineHeight) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  CombWidget w(ctx, f, "/Helv 0 Tf 0 g", 4, false);
  // Set after the widget was read and before the buffer is built: with a font size of 0, the size
  // comes from the box height, 18 / 1.2 = 15.
  w.info.font.line_height = 1.2f;
  const std::string out = w.Buffer("AB", 0, fz_make_rect(0, 0, 80, 18), fz_make_rect(0, 0, 80, 18));
  // The chosen size is also written back into the widget info, not just into the stream.
  EXPECT_EQ(15, w.info.font.da.font_size);
  EXPECT_NE(std::string::npos, out.find("/Helv 15 Tf")) << out;
}

TEST(AppearanceCombText, HostileMaxLenStaysFinite) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  const std::string longText(1000000, 'x');
  for (int maxLen : {0, -1, 2147483647}) {
    SCOPED_TRACE(maxLen);
    CombWidget w(ctx, f, "/Helv 10 Tf 0 g", maxLen, true);
    // A million characters go with the largest MaxLen, while 0 and -1 get two letters.
    const std::string out = w.Buffer(maxLen > 0 ? longText : "AB", 1, fz_make_rect(0, 0, 100, 20),
                                     fz_make_rect(1, 1, 99, 19));
    ASSERT_NE("ERROR", out);
    EXPECT_EQ(std::string::npos, out.find("inf"));
    EXPECT_EQ(std::string::npos, out.find("nan"));
    // No more dividers than the box is points wide.
    EXPECT_LE(CountOf(out, " l s\n"), 100u);
    // Without a usable MaxLen there are no cells, and the text is written in one piece from the
    // start.
    if (maxLen <= 0) EXPECT_NE(std::string::npos, out.find("0 0 Td\n(AB) Tj\n")) << out;
  }
  // Zero-size boxes and automatic size give finite operands.
  CombWidget w(ctx, f, "/Helv 0 Tf 0 g", 3, true);
  // A box without width or height must not lead to a division that writes inf or nan into the
  // content.
  const std::string out = w.Buffer("ABC", 1, fz_make_rect(0, 0, 0, 0), fz_make_rect(0, 0, 0, 0));
  EXPECT_EQ(std::string::npos, out.find("inf"));
  EXPECT_EQ(std::string::npos, out.find("nan"));
}

TEST(AppearanceCombText, CodesFromUtf8AndUtf16) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  struct {
    // The rows with a zero byte give their length explicitly, since the literal would otherwise
    // end there. A byte order mark selects UTF-16 in either byte order and is not part of the
    // result. A cut-off UTF-8 sequence and a character beyond 16 bits each become a single U+FFFD.
    std::string bytes;
    std::vector<uint16_t> codes;
  } const cases[] = {
      {"a\xC3\xA9", {'a', 0xE9}},
      {std::string("\xFE\xFF\x00\x41\x4E\x2D", 6), {'A', 0x4E2D}},
      {std::string("\xFF\xFE\x41\x00", 4), {'A'}},
      {"\xC3", {0xFFFD}},
      {"\xF0\x9F\x98\x80", {0xFFFD}},
  };
  for (const auto& c : cases) {
    int count = -1;
    uint16_t* codes = text_to_codes(ctx, c.bytes.data(), c.bytes.size(), &count);
    ASSERT_NE(nullptr, codes);
    EXPECT_EQ(c.codes, std::vector<uint16_t>(codes, codes + count));
    // The count leaves out the terminating zero, which must still be there.
    EXPECT_EQ(0, codes[count]);
    fz_free(ctx, codes);
  }
}

TEST(AppearanceCombText, SplitterWordsAndBreaks) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  FontFormDoc f(ctx);
  CombWidget w(ctx, f, "/Helv 10 Tf 0 g", 1, false);
  // Plays the caller's part: the splitter returns true for each word placed on the current line
  // and false when a new line is needed.
  auto run = [&](const char* text, float width) {
    int count = 0;
    uint16_t* codes = text_to_codes(ctx, text, strlen(text), &count);
    VTextSplitter sp;
    sp.font = &w.info.font;
    sp.text = codes;
    sp.field_width = sp.unscaled_width = width;
    sp.field_height = 100;
    sp.font_size = 10;
    sp.line_height = 10;
    // Lines as the words placed on them.
    std::vector<std::string> lines(1);
    // The guard ends the loop after 1000 steps, so a splitter that never finishes gives a failed
    // comparison and not a hang.
    for (int guard = 0; !sp.done && guard < 1000; ++guard) {
      if (text_splitter_next(ctx, &sp)) {
        for (int i = sp.word_start; i < sp.word_end; ++i) lines.back() += char(codes[i]);
      } else {
        lines.emplace_back();
        // Starting a new line is up to the caller, who sets the line's end back to 0 so that the
        // next word is measured from the left edge.
        sp.line_end_x = 0;
      }
    }
    fz_free(ctx, codes);
    return lines;
  };
  // Helvetica: "W" is 9.44 wide at size 10.
  EXPECT_EQ((std::vector<std::string>{"WWW", "WW"}), run("WWWWW", 30));
  // The long word takes 37.76 and fits into 40 only on a line of its own, so it moves down whole
  // and the space stays behind on the first line.
  EXPECT_EQ((std::vector<std::string>{"ab ", "WWWW"}), run("ab WWWW", 40));
  // The \r\n pair is one break and the \n after it another, which leaves one empty line between
  // the words.
  EXPECT_EQ((std::vector<std::string>{"ab", "", "cd"}), run("ab\r\n\ncd", 100));
  float size = 0;
  pdf_font_desc* font = w.info.font.font;
  // No text at all: a null pointer with length 0 must give size 0 and an empty box.
  const fz_rect empty = measure_text_scaled(ctx, &size, font, 1, 1, nullptr, 0, fz_make_rect(0, 0, 50, 50));
  EXPECT_EQ(0, size);
  EXPECT_EQ(0, empty.x1);
}

}  // namespace appearance_fonts_test
