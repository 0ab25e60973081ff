// A VML path text with formula results, sizes, coordsize and coordorigin
// into the path interpreter on a scratch page, and a style text into the
// style reader. Input lines: "w h cw ch ox oy", formula results, the path,
// the style.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "DocxScratchPage.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace docx_vml_path_fuzz {

std::string LineOf(std::istringstream& in) {
  std::string line;
  std::getline(in, line);
  return line;
}

}  // namespace docx_vml_path_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace docx_vml_path_fuzz;
  if (size > (1 << 16)) return 0;
  static DocxScratchPage* page = new DocxScratchPage(128, 128);
  if (!page->engine || !page->document) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::istringstream sizes(LineOf(in));
  double v[6] = {};
  for (double& d : v) sizes >> d;
  std::istringstream results(LineOf(in));
  DocxVmlFormula formulas[16] = {};
  int32_t count = 0;
  for (double r; count < 16 && results >> r;) formulas[count++].result = r;
  const std::string path = LineOf(in);
  const std::string style = LineOf(in);
  DocxVmlShapeProps props;
  DocxVmlShapeProps::Init(&props);
  DocxVml_ParseStyle(page->document, nullptr, style.c_str(), nullptr, &props, 0, nullptr);
  props.zIndex = 0;
  props.position = 2;
  props.width = v[0];
  props.height = v[1];
  DocxVmlLineFill lineFill{};
  lineFill.stroked = lineFill.filled = 1;
  lineFill.penWidth = 1;
  lineFill.penColor = 0xFF000000u;
  lineFill.fillColor = 0xFF0000FFu;
  lineFill.startArrow = 1;
  lineFill.endArrow = 2;
  DocxVmlPathRecord record{path.c_str(), v[2] != 0, v[2], v[3], count};
  DocxFlowContext flow{};
  flow.drawObjectsNow = 1;
  double extent[2] = {};
  DocxVml_DrawPath(page->document, &record, nullptr, extent, &props, &lineFill, v[2], v[3], v[4], v[5], &flow, 1,
                   formulas, nullptr, 0);
  return 0;
}
