// Widget and note fixtures (make_widget_fixtures.py), regenerated through
// the appearance generators and judged by independent renderers.
#ifndef VK_PDF_WIDGET_FIXTURES_H
#define VK_PDF_WIDGET_FIXTURES_H

#include <string>
#include <vector>

extern "C" {
typedef struct fz_context fz_context;
typedef struct pdf_document pdf_document;
typedef struct pdf_obj pdf_obj;
typedef struct pdf_page pdf_page;
typedef struct pdf_annot pdf_annot;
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
// A fixture regenerated once per process into the scratch folder; saved
// is empty when that failed.
struct RegeneratedFixture {
  std::string saved;
  std::vector<RegeneratedItem> items;
};
const RegeneratedFixture& Regenerated(const std::string& kind);
const RegeneratedItem* FindItem(const std::vector<RegeneratedItem>& items, const std::string& name);
// The first count lines of the judge script's output ("" where missing).
std::vector<std::string> JudgeLines(const std::string& args, size_t count);
// First line of the judge script's output ("" on failure).
std::string Judge(const std::string& args);
// The judge over an item's area: "MODE 'pdf' page x0 y0 x1 y1 extra".
std::string JudgeArea(const std::string& mode, const std::string& pdf, const RegeneratedItem& item,
                      const std::string& extra = "");
// One judge run over many areas: a line per area ("" where it failed).
std::vector<std::string> JudgeAreas(const std::string& mode, const std::string& pdf,
                                    const std::vector<RegeneratedItem>& items);
std::vector<float> JudgeNumbers(const std::string& text);
// A one-page document (AcroForm DR with Helv) holding one annotation parsed
// from text; a widget also becomes a field.
struct AnnotScene {
  fz_context* ctx;
  pdf_document* doc = nullptr;
  pdf_page* page = nullptr;
  pdf_annot* annot = nullptr;
  AnnotScene(fz_context* c, const char* dict);
  ~AnnotScene();
  pdf_obj* Obj() const;
  // The bytes of AP/N ("" when there is none).
  std::string Normal() const;
  AnnotScene(const AnnotScene&) = delete;
  AnnotScene& operator=(const AnnotScene&) = delete;
};
// qpdf --check of a file: "" when clean, else its messages.
std::string QpdfProblems(const std::string& pdf);
// pdftotext of an area (PDF user space) with white space removed.
std::string AreaText(const std::string& pdf, const RegeneratedItem& item);

}  // namespace widget_fixtures

#endif
