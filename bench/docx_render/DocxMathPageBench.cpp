// A page of 50 display equations (fractions, scripts, radicals, n-ary
// operators, 5 x 5 matrices) from the math fixture script: its OMML parsed
// into zones, measured and drawn at 150 dpi on a page bitmap, against
// LibreOffice converting the same page to PDF (20 copies in one call, less
// its start-up: a call converting one copy), per page. Goal: ours at most a
// quarter of LibreOffice's. Exits 1 when the goal is missed.
#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchTiming.h"
#include "OfficePdfAnchor.h"
#include "DocxMath.h"
#include "OMML/DrawOMML.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace docx_math_page_bench {

constexpr int kCopies = 20;
constexpr double kGoal = 0.25;

// Every display zone of the page laid out down a Letter page at 150 dpi.
bool RenderPage(const pugi::xml_document& xml, vkdrw::Engine* measure, int* zones) {
  BITMAPHANDLE page{};
  if (V_CreateBitmap(&page, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 1275, 1650, 24, VK_ORDER_BGR,
                     nullptr, VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return false;
  V_FillBitmap(&page, 0xffffff);
  vkdrw::Engine* engine = nullptr;
  bool ok = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &engine, &page) == 1;
  double y = 150;
  *zones = 0;
  for (pugi::xml_node para : xml.document_element().children("m:oMathPara")) {
    pugi::xml_node oMath = para.child("m:oMath");
    OmmlParser parser;
    OmmlMathProps_Init(&parser);
    OmmlZone zone;
    std::memset(&zone, 0, sizeof zone);
    if (!ok || Omml_ParseZone(&parser, oMath.internal_object(), &zone) != 1) {
      ok = false;
      break;
    }
    zone.dpi = zone.outputDpi = 150;
    zone.pictureLoader = V_LoadBitmapMemoryA;
    zone.measureEngine = measure;
    ok = Omml_MeasureZone(measure, &zone) == 1 &&
         Omml_DrawZone(engine, &zone, 150 + (975 - zone.width) / 2, y) == 1;
    y += zone.height;
    ++*zones;
    Omml_ReleaseZone(&zone);
  }
  V_Drw_Destroy(engine);
  V_FreeBitmap(&page);
  return ok;
}

}  // namespace docx_math_page_bench

int main() {
  using namespace docx_math_page_bench;
  char pattern[] = "/tmp/bench_docx_math_page_XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = pattern;
  if (vkbench::RunShell("/usr/bin/python3 " VK_FIXTURE_SCRIPTS "/make_docx_math_fixtures.py " + dir) != 0) {
    std::fprintf(stderr, "the math fixture script failed\n");
    return 1;
  }
  std::ifstream in(dir + "/seeds/page50.xml");
  std::stringstream text;
  text << in.rdbuf();
  pugi::xml_document xml;
  if (!xml.load_string(text.str().c_str())) return 1;

  const double theirs = vkbench::SofficePerDocumentSeconds(dir, dir + "/math_page50.docx", ".docx", kCopies);

  vkdrw::Engine* measure = nullptr;
  V_Drw_Create(V_Drw_GetDefaultEngine(), &measure);
  bool ok = measure != nullptr;
  int zones = 0;
  const double ours = vkbench::Best(3, [&] { ok = RenderPage(xml, measure, &zones) && ok; });
  V_Drw_Destroy(measure);
  vkbench::RunShell("rm -rf " + dir);
  if (!ok || zones != 50) {
    std::fprintf(stderr, "docx_math_page: the page did not lay out (%d zones)\n", zones);
    return 1;
  }
  const double ratio = theirs > 0 ? ours / theirs : 0;
  std::printf("docx_math_page: ours %.4f s per page of %d equations, LibreOffice %.4f s, ratio %.3f (goal %.2f)\n",
              ours, zones, theirs, ratio, kGoal);
  return theirs > 0 && ratio <= kGoal ? 0 : 1;
}
