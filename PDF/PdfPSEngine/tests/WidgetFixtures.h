// Widget and note fixtures (make_widget_fixtures.py), regenerated through
// the appearance generators and judged by independent renderers.
#ifndef VK_PDF_WIDGET_FIXTURES_H
#define VK_PDF_WIDGET_FIXTURES_H

#include <string>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
}

namespace widget_fixtures {

struct RegeneratedItem {
  std::string name;  // field T, or the note's Name
  int page = 0;      // 1-based
  float rect[4] = {0, 0, 0, 0};
};

// Makes (once per build tree) a fixture of make_widget_fixtures.py; empty
// when the script failed.
std::string WidgetFixture(const std::string& kind);
// Regenerates every widget and note of in, drops NeedAppearances, saves
// out; the saved items with their final Rect. False when the library failed.
bool RegenerateFile(fz_context* ctx, const std::string& in, const std::string& out,
                    std::vector<RegeneratedItem>* items);
const RegeneratedItem* FindItem(const std::vector<RegeneratedItem>& items, const std::string& name);
// First line of the judge script's output ("" on failure).
std::string Judge(const std::string& args);
// qpdf --check of a file: "" when clean, else its messages.
std::string QpdfProblems(const std::string& pdf);
// pdftotext of an area (PDF user space) with white space removed.
std::string AreaText(const std::string& pdf, const RegeneratedItem& item);

}  // namespace widget_fixtures

#endif
