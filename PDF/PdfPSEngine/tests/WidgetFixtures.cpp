/*
 * Builds PDF fixtures with a Python script, redraws their form widgets and text notes through the
 * appearance generators, and examines the saved results with outside tools. Regenerated drives the
 * chain: WidgetFixture supplies the input path, RegenerateFile rewrites it and records the items,
 * and the cached result gives tests a file and rectangles. The judge, qpdf and text helpers then
 * run shell commands on that file, so what they check comes from other programs than the
 * generators. AnnotScene is the in-memory alternative, for a single annotation given as dictionary
 * text. Failures mostly surface as empty strings or gtest failures, not as exceptions.
 */
#include "WidgetFixtures.h"

#include <gtest/gtest.h>
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "PdfFixtures.h"
#include "PdfWidgetAppearance.h"

namespace widget_fixtures {

namespace {

// A variable that is set but empty counts as unset, so the fallback applies to both.
std::string WidgetEnv(const char* name, const std::string& fallback) {
  const char* v = getenv(name);
  return v && *v ? v : fallback;
}

std::string WidgetSourceDir() { return WidgetEnv("VK_TEST_SOURCE_DIR", "."); }

// Returns -1 when the path cannot be examined; WidgetFixture uses only that sign, as an existence
// test.
double WidgetFixtureMtime(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? double(st.st_mtime) : -1;
}

// Picks the generator by field type. Check boxes, radio buttons and signature fields match no
// branch and keep the appearance they came with, as do notes whose Subtype is not Text.
void RegenerateWidgetOrNote(fz_context* ctx, pdf_document* doc, pdf_annot* annot, bool widget) {
  pdf_obj* obj = pdf_annot_obj(ctx, annot);
  if (!widget) {
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, obj, PDF_NAME(Subtype)), PDF_NAME(Text)))
      build_text_icon_appearance(ctx, doc, annot);
    return;
  }
  // FT and Ff may sit on a parent field instead of the widget itself, so both are looked up
  // through the inheriting helper.
  pdf_obj* ft = widget_inherited_value(ctx, doc, obj, PDF_NAME(FT));
  const int ff = pdf_to_int(ctx, widget_inherited_value(ctx, doc, obj, PDF_NAME(Ff)));
  if (pdf_name_eq(ctx, ft, PDF_NAME(Tx))) {
    update_text_appearance(ctx, doc, annot, nullptr);
  } else if (pdf_name_eq(ctx, ft, PDF_NAME(Ch))) {
    if (ff & PDF_CH_FIELD_IS_COMBO)
      update_combobox_appearance(ctx, doc, annot);
    else
      update_listbox_appearance(ctx, doc, annot);
  } else if (pdf_name_eq(ctx, ft, PDF_NAME(Btn)) && (ff & PDF_BTN_FIELD_IS_PUSHBUTTON)) {
    update_pushbutton_appearance(ctx, doc, obj);
  }
}

}  // namespace

std::string WidgetFixture(const std::string& kind) {
  const std::string dir = WidgetEnv("VK_PDF_WIDGET_FIXTURE_DIR", "/tmp/vk_widget_fixtures");
  const std::string script = WidgetSourceDir() + "/make_widget_fixtures.py";
  const std::string out = dir + "/" + kind + ".pdf";
  // Written beside and renamed whole: the file is its own stamp, and one cut
  // short (a timed-out run) would otherwise be taken as made.
  const std::string part = out + ".part";
  // The lock makes parallel test processes take turns: the one that waited finds a non-empty file
  // newer than the script and skips the work. Editing the script makes the PDF older than it,
  // which forces a new run. mkdir comes first because the lock and log files live in the same
  // folder.
  const std::string cmd = "mkdir -p '" + dir + "' && flock '" + out + ".lock' sh -c \"[ -s '" + out + "' ] && [ '" +
                          out + "' -nt '" + script + "' ] || { /usr/bin/python3 '" + script + "' " + kind + " '" + part +
                          "' && mv -f '" + part + "' '" + out + "'; }\" >'" + out + ".log' 2>&1";
  if (pdf_fixtures::RunCommand(cmd) != 0 || WidgetFixtureMtime(out) < 0) return "";
  return out;
}

bool RegenerateFile(fz_context* ctx, const std::string& in, const std::string& out,
                    std::vector<RegeneratedItem>* items) {
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  bool ok = false;
  // MuPDF reports errors by longjmp; without fz_var, values assigned inside the try could be lost
  // by the time the cleanup reads them.
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, in.c_str());
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
      page = pdf_load_page(ctx, doc, i);
      // MuPDF keeps widgets and other annotations in separate lists, hence two passes per page:
      // widgets first, then notes.
      for (int pass = 0; pass < 2; ++pass) {
        const bool widget = pass == 0;
        for (pdf_annot* a = widget ? pdf_first_widget(ctx, page) : pdf_first_annot(ctx, page); a;
             a = widget ? pdf_next_widget(ctx, a) : pdf_next_annot(ctx, a)) {
          // The inner try confines a failure to one item; otherwise the first raising generator
          // would abandon the whole file.
          fz_try(ctx) RegenerateWidgetOrNote(ctx, doc, a, widget);
          fz_catch(ctx) {}  // the raising generators: the item keeps its old appearance
          pdf_obj* obj = pdf_annot_obj(ctx, a);
          RegeneratedItem item;
          pdf_obj* t = widget ? pdf_dict_get(ctx, obj, PDF_NAME(T)) : pdf_dict_get(ctx, obj, PDF_NAME(Name));
          item.name = widget ? pdf_to_text_string(ctx, t) : pdf_to_name(ctx, t);
          item.page = i + 1;
          // Read after the generator has run, so a Rect it changed is recorded in its final form.
          const fz_rect r = pdf_dict_get_rect(ctx, obj, PDF_NAME(Rect));
          item.rect[0] = r.x0;
          item.rect[1] = r.y0;
          item.rect[2] = r.x1;
          item.rect[3] = r.y1;
          if (items) items->push_back(item);
        }
      }
      fz_drop_page(ctx, &page->super);
      // Cleared so that an error in a later page load or in the save does not make the cleanup
      // drop this page a second time.
      page = nullptr;
    }
    pdf_obj* form = pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/AcroForm");
    // With this flag left in, a viewer may build its own appearances, and the judges would not be
    // seeing the generated ones.
    if (pdf_is_dict(ctx, form)) pdf_dict_dels(ctx, form, "NeedAppearances");
    pdf_save_document(ctx, doc, out.c_str(), nullptr);
    ok = true;
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
  return ok;
}

const RegeneratedFixture& Regenerated(const std::string& kind) {
  static std::map<std::string, RegeneratedFixture> runs;
  auto it = runs.find(kind);
  if (it != runs.end()) return it->second;
  // The entry is created before the work starts, so a failed run is remembered too and not
  // retried. References handed out stay valid, since inserting into a std::map does not move its
  // elements.
  RegeneratedFixture& run = runs[kind];
  const std::string in = WidgetFixture(kind);
  if (in.empty()) return run;
  pdf_fixtures::ScopedContext sc;
  const std::string out = pdf_fixtures::ScratchDir() + "/regenerated_" + kind + ".pdf";
  if (RegenerateFile(sc.ctx, in, out, &run.items)) run.saved = out;
  return run;
}

// The pointer refers into the caller's vector and lasts only as long as that does; among equal
// names the first wins.
const RegeneratedItem* FindItem(const std::vector<RegeneratedItem>& items, const std::string& name) {
  for (const RegeneratedItem& item : items)
    if (item.name == name) return &item;
  return nullptr;
}

std::vector<std::string> JudgeLines(const std::string& args, size_t count) {
  const std::string cmd = "/usr/bin/python3 '" + WidgetSourceDir() + "/judge_widget_render.py' " + args + " 2>/dev/null";
  std::vector<std::string> lines;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char line[4096];
    while (lines.size() < count && fgets(line, sizeof line, p)) {
      std::string one = line;
      while (!one.empty() && (one.back() == '\n' || one.back() == '\r')) one.pop_back();
      lines.push_back(one);
    }
    pclose(p);
  }
  // Pads a short or failed run with empty strings, so callers can index up to count, as Judge does
  // with [0].
  lines.resize(count);
  return lines;
}

std::string Judge(const std::string& args) { return JudgeLines(args, 1)[0]; }

std::string JudgeArea(const std::string& mode, const std::string& pdf, const RegeneratedItem& item,
                      const std::string& extra) {
  char area[160];
  // For page 2 and rect 10 20 110 40 this gives " 2 10 20 110 40 "; the trailing space separates
  // the area from extra.
  snprintf(area, sizeof area, " %d %g %g %g %g ", item.page, item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
  return Judge(mode + " '" + pdf + "'" + area + extra);
}

std::vector<std::string> JudgeAreas(const std::string& mode, const std::string& pdf,
                                    const std::vector<RegeneratedItem>& items) {
  std::string args = mode + " '" + pdf + "'";
  for (const RegeneratedItem& item : items) {
    char area[160];
    snprintf(area, sizeof area, " %d %g %g %g %g", item.page, item.rect[0], item.rect[1], item.rect[2], item.rect[3]);
    args += area;
  }
  // Results match items by position: line i belongs to items[i].
  return JudgeLines(args, items.size());
}

std::vector<float> JudgeNumbers(const std::string& text) {
  std::vector<float> v;
  const char* p = text.c_str();
  char* end = nullptr;
  // strtof leaves end at p when it finds no number, which ends the loop: "12 3.5 x 7" yields 12
  // and 3.5, and the 7 is not reached.
  for (float f = strtof(p, &end); end != p; f = strtof(p, &end)) {
    v.push_back(f);
    p = end;
  }
  return v;
}

AnnotScene::AnnotScene(fz_context* c, const char* dict) : ctx(c) {
  fz_try(ctx) {
    doc = pdf_create_document(ctx);
    pdf_obj* helv = pdf_add_new_dict(ctx, doc, 4);
    pdf_dict_put(ctx, helv, PDF_NAME(Type), PDF_NAME(Font));
    pdf_dict_put(ctx, helv, PDF_NAME(Subtype), PDF_NAME(Type1));
    pdf_dict_put_name(ctx, helv, PDF_NAME(BaseFont), "Helvetica");
    pdf_dict_put(ctx, helv, PDF_NAME(Encoding), PDF_NAME(WinAnsiEncoding));
    pdf_obj* form = pdf_get_or_create_acroform(ctx, doc);
    pdf_obj* fonts = pdf_dict_put_dict(ctx, pdf_dict_put_dict(ctx, form, PDF_NAME(DR), 1), PDF_NAME(Font), 1);
    pdf_dict_puts(ctx, fonts, "Helv", helv);
    // The fonts dictionary holds its own reference, so the local one is released here.
    pdf_drop_obj(ctx, helv);
    pdf_obj* pageObj = pdf_add_page(ctx, doc, fz_make_rect(0, 0, 300, 300), 0, nullptr, nullptr);
    pdf_insert_page(ctx, doc, -1, pageObj);
    pdf_drop_obj(ctx, pageObj);
    pdf_obj* parsed = pdf_fixtures::ParsePdfObject(ctx, doc, dict);
    if (!parsed) fz_throw(ctx, FZ_ERROR_GENERIC, "the dictionary does not parse");
    pdf_obj* ref = pdf_add_object(ctx, doc, parsed);
    pdf_drop_obj(ctx, parsed);
    pdf_obj* po = pdf_lookup_page_obj(ctx, doc, 0);
    pdf_dict_put(ctx, ref, PDF_NAME(P), po);
    // The annotation must be in Annots before the page is loaded below, because loading is what
    // builds the widget and annotation lists.
    pdf_array_push(ctx, pdf_dict_put_array(ctx, po, PDF_NAME(Annots), 1), ref);
    if (pdf_name_eq(ctx, pdf_dict_get(ctx, ref, PDF_NAME(Subtype)), PDF_NAME(Widget)))
      pdf_array_push(ctx, pdf_dict_get(ctx, form, PDF_NAME(Fields)), ref);
    pdf_drop_obj(ctx, ref);
    page = pdf_load_page(ctx, doc, 0);
    annot = pdf_first_widget(ctx, page);
    if (!annot) annot = pdf_first_annot(ctx, page);
  }
  // The failure is recorded but the constructor still returns, leaving page and annot null if they
  // were not reached.
  fz_catch(ctx) ADD_FAILURE() << fz_caught_message(ctx);
}

AnnotScene::~AnnotScene() {
  // The page goes before the document it belongs to.
  if (page) fz_drop_page(ctx, &page->super);
  pdf_drop_document(ctx, doc);
}

pdf_obj* AnnotScene::Obj() const { return pdf_annot_obj(ctx, annot); }

std::string AnnotScene::Normal() const {
  std::string text;
  fz_buffer* buf = nullptr;
  fz_var(buf);
  fz_try(ctx) {
    // A missing stream raises an error, which the empty catch below turns into an empty result.
    buf = pdf_load_stream(ctx, pdf_dict_getp(ctx, Obj(), "AP/N"));
    unsigned char* data = nullptr;
    const size_t len = fz_buffer_storage(ctx, buf, &data);
    text.assign(reinterpret_cast<char*>(data), len);
  }
  fz_always(ctx) fz_drop_buffer(ctx, buf);
  fz_catch(ctx) {}
  return text;
}

std::string QpdfProblems(const std::string& pdf) {
  std::string text;
  // Stays -1 if the command cannot be started, so that case is reported as a failure. Any non-zero
  // exit counts, including the one qpdf uses for warnings alone.
  int rc = -1;
  if (FILE* p = popen(("qpdf --check '" + pdf + "' 2>&1").c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    rc = pclose(p);
  }
  return rc == 0 ? "" : (text.empty() ? "qpdf failed" : text);
}

std::string AreaText(const std::string& pdf, const RegeneratedItem& item) {
  // Page height from pdfinfo: pdftotext's area is top-down. Asked once per
  // file and page (files are regenerated once per process).
  static std::map<std::pair<std::string, int>, double> heights;
  const auto known = heights.find({pdf, item.page});
  double ph = 0;
  if (known != heights.end()) {
    ph = known->second;
  } else {
    std::string height;
    const std::string info = "pdfinfo -f " + std::to_string(item.page) + " -l " + std::to_string(item.page) + " '" +
                             pdf + "' 2>/dev/null | sed -n 's/^Page.*size: *[0-9.]* x \\([0-9.]*\\).*/\\1/p'";
    if (FILE* p = popen(info.c_str(), "r")) {
      char line[64] = {0};
      if (fgets(line, sizeof line, p)) height = line;
      pclose(p);
    }
    ph = atof(height.c_str());
    // Only an answered query is cached; after a failed one the next call asks pdfinfo again.
    if (!height.empty()) heights[{pdf, item.page}] = ph;
  }
  char area[160];
  // Flips the y axis: with page height 300 and rect 10 20 110 40 the area is x 10, y 260, W 101, H
  // 21. The added 1 makes up for fractions cut off by the int conversions.
  snprintf(area, sizeof area, "-x %d -y %d -W %d -H %d", int(item.rect[0]), int(ph - item.rect[3]),
           int(item.rect[2] - item.rect[0] + 1), int(item.rect[3] - item.rect[1] + 1));
  const std::string cmd = "pdftotext -f " + std::to_string(item.page) + " -l " + std::to_string(item.page) + " " +
                          area + " '" + pdf + "' - 2>/dev/null";
  std::string text;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    pclose(p);
  }
  std::string packed;
  // Removing white space lets tests compare text without depending on how pdftotext breaks and
  // spaces it.
  for (char c : text)
    if (c != ' ' && c != '\n' && c != '\f' && c != '\t' && c != '\r') packed += c;
  return packed;
}

}  // namespace widget_fixtures
