// Regenerating all widget appearances of a 200-field LibreOffice form, and
// laying out and storing 1,000 single-line rich (and plain) text fields, through our
// generators, against MuPDF 1.21 updating the same widgets with its own
// generator (mutool run), each timed inside its child from the first page
// load to the last widget: time at most 2x for each.
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "../BenchChild.h"
#include "../BenchTiming.h"
#include "PdfAdaptations.h"
#include "PdfWidgetAppearance.h"

namespace pdf_widgets_bench {

constexpr int kRounds = 5;

void RegenerateWidget(fz_context* ctx, pdf_document* doc, pdf_annot* w) {
  pdf_obj* obj = pdf_annot_obj(ctx, w);
  pdf_obj* ft = widget_inherited_value(ctx, doc, obj, PDF_NAME(FT));
  const int ff = pdf_to_int(ctx, widget_inherited_value(ctx, doc, obj, PDF_NAME(Ff)));
  if (pdf_name_eq(ctx, ft, PDF_NAME(Tx))) {
    update_text_appearance(ctx, doc, w, nullptr);
  } else if (pdf_name_eq(ctx, ft, PDF_NAME(Ch))) {
    if (ff & PDF_CH_FIELD_IS_COMBO)
      update_combobox_appearance(ctx, doc, w);
    else
      update_listbox_appearance(ctx, doc, w);
  } else if (pdf_name_eq(ctx, ft, PDF_NAME(Btn)) && (ff & PDF_BTN_FIELD_IS_PUSHBUTTON)) {
    update_pushbutton_appearance(ctx, doc, obj);
  }
}

// Child: every widget once; prints the milliseconds and the count.
int RegenerateAll(const char* file) {
  int status = 0;
  fz_context* ctx = v_pdf_new_context(FZ_STORE_DEFAULT, &status);
  if (!ctx) return 3;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  int count = 0;
  double ms = -1;
  fz_var(doc);
  fz_var(page);
  fz_try(ctx) {
    doc = pdf_open_document(ctx, file);
    const auto started = vkbench::Clock::now();
    const int pages = pdf_count_pages(ctx, doc);
    for (int i = 0; i < pages; ++i) {
      page = pdf_load_page(ctx, doc, i);
      for (pdf_annot* w = pdf_first_widget(ctx, page); w; w = pdf_next_widget(ctx, w)) {
        RegenerateWidget(ctx, doc, w);
        ++count;
      }
      fz_drop_page(ctx, &page->super);
      page = nullptr;
    }
    ms = vkbench::Seconds(started) * 1000;
  }
  fz_always(ctx) {
    if (page) fz_drop_page(ctx, &page->super);
    pdf_drop_document(ctx, doc);
  }
  fz_catch(ctx) ms = -1;
  v_pdf_drop_context(ctx);
  if (ms < 0) return 3;
  printf("%.3f %d\n", ms, count);
  return 0;
}

}  // namespace pdf_widgets_bench

namespace pdf_widgets_bench {

struct BenchForm {
  const char* name;
  const char* command;  // makes the form; the path follows
  int widgets;
};

// One form side by side with mutool run: true when the goal holds.
bool CompareOnForm(const std::string& exe, const BenchForm& form) {
  const std::string file = std::string(VK_PDF_WIDGET_BENCH_DIR) + "/" + form.name + ".pdf";
  if (system((std::string(form.command) + " '" + file + "' >/dev/null 2>&1").c_str()) != 0) {
    fprintf(stderr, "the form %s could not be made\n", form.name);
    return false;
  }
  double ours = 1e9, theirs = 1e9;
  int counts[2] = {0, 0};
  auto timed = [&](const std::string& command, int* count) {
    const vkbench::TimedChild run = vkbench::RunTimedChild(command);
    *count = run.count;
    return run.ms;
  };
  const bool ran = vkbench::BestOfPairs(
      kRounds, [&] { return timed("'" + exe + "' --regenerate '" + file + "'", &counts[0]); },
      [&] { return timed("mutool run '" VK_PDF_WIDGET_BENCH_ANCHOR "' '" + file + "'", &counts[1]); }, &ours, &theirs);
  if (!ran) {
    fprintf(stderr, "a run failed on %s\n", form.name);
    return false;
  }
  // MuPDF's clock is whole milliseconds: never below one.
  const double ratio = ours / std::max(theirs, 1.0);
  printf("%s: %d widgets: generators %.1f ms, mutool run %.1f ms (%d), ratio %.3f (goal <= 2)\n", form.name,
         counts[0], ours, theirs, counts[1], ratio);
  return ratio <= 2.0 && counts[0] == form.widgets && counts[1] == form.widgets;
}

}  // namespace pdf_widgets_bench

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--regenerate") == 0) return pdf_widgets_bench::RegenerateAll(argv[2]);
  const std::string exe = vkbench::SelfExecutable();
  if (exe.empty()) return 1;
  const pdf_widgets_bench::BenchForm forms[] = {
      {"form200", "/usr/bin/python3 '" VK_PDF_WIDGET_BENCH_FIXTURES "' lo200", 200},
      {"rich1000", "/usr/bin/python3 '" VK_PDF_WIDGET_BENCH_RICH_FIXTURES "'", 1000},
      {"plain1000", "/usr/bin/python3 '" VK_PDF_WIDGET_BENCH_RICH_FIXTURES "' --plain", 1000},
  };
  bool ok = true;
  for (const auto& form : forms) ok = pdf_widgets_bench::CompareOnForm(exe, form) && ok;
  return ok ? 0 : 1;
}
