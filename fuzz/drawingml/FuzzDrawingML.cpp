// DrawingML graphics from outside: the bytes are one graphic's data element
// (shape, picture, group or canvas), read with a theme and a colour
// mapping and drawn into a small bitmap through a host that has one
// picture and measures every text box. Every record must be released.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <pugixml.hpp>

#include "OfficeDrawingML.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"

namespace {

const char kFuzzTheme[] =
    "<a:themeElements><a:clrScheme><a:dk1><a:srgbClr val='000000'/></a:dk1><a:lt1><a:srgbClr val='FFFFFF'/></a:lt1>"
    "<a:accent1><a:srgbClr val='2060C0'/></a:accent1></a:clrScheme><a:fmtScheme><a:fillStyleLst>"
    "<a:solidFill><a:schemeClr val='phClr'/></a:solidFill><a:gradFill><a:gsLst><a:gs pos='0'><a:schemeClr val='phClr'/>"
    "</a:gs><a:gs pos='100000'><a:srgbClr val='FFFFFF'/></a:gs></a:gsLst></a:gradFill></a:fillStyleLst>"
    "<a:lnStyleLst><a:ln w='12700'><a:solidFill><a:schemeClr val='phClr'/></a:solidFill></a:ln></a:lnStyleLst>"
    "<a:effectStyleLst><a:effectStyle><a:effectLst><a:glow rad='1'/></a:effectLst></a:effectStyle></a:effectStyleLst>"
    "<a:bgFillStyleLst><a:solidFill><a:schemeClr val='phClr'/></a:solidFill></a:bgFillStyleLst></a:fmtScheme>"
    "</a:themeElements>";
const char kFuzzMapping[] = "<w:clrSchemeMapping w:bg1='dark1' w:t1='light1' w:accent1='accent2'/>";

class FuzzHost : public OfficeDmlHost {
 public:
  int32_t LoadPicture(const char* id, BITMAPHANDLE* bitmap, int32_t, int32_t) override {
    if (id == nullptr || id[0] == 0 || id[0] == 'x') return 1;  // no picture of that id
    const int32_t status = V_CreateBitmap(bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 8, 6,
                                          24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr, 0);
    if (status != 1) return status;
    bitmap->XResolution = bitmap->YResolution = id[0] == 'z' ? 0 : 96;
    V_FillBitmap2(bitmap, 0x3366CC);
    return 1;
  }
  int32_t MeasureTextBox(pugi::xml_node, double, double* height) override {
    *height = 12;
    return 1;
  }
  int32_t DrawTextBox(pugi::xml_node, uint32_t, double, double, double, double) override { return 1; }
};

struct FuzzCanvas {
  BITMAPHANDLE h{};
  vkdrw::Engine* engine = nullptr;
  FuzzCanvas() {
    if (V_CreateBitmap(&h, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, 64, 48, 24, VK_ORDER_BGR, nullptr,
                       VK_VIEW_TOPLEFT, nullptr, 0) != 1 ||
        V_Drw_FromBitmap(1, &engine, &h) != 1)
      engine = nullptr;
  }
  ~FuzzCanvas() {
    if (engine) V_Drw_Destroy(engine);
    V_FreeBitmap(&h);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzCanvas canvas;
  static pugi::xml_document theme, mapping;
  static const bool loaded = theme.load_string(kFuzzTheme) && mapping.load_string(kFuzzMapping);
  if (!canvas.engine || !loaded || size > 1024 * 1024) return 0;
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  const int64_t before = V_ResourceCount(5);
  FuzzHost host;
  OfficeDmlGraphic graphic{};
  std::strcpy(graphic.shapePrefix, "wps");
  std::strcpy(graphic.groupPrefix, "wpg");
  std::strcpy(graphic.canvasPrefix, "wpc");
  std::strcpy(graphic.contentPrefix, "w");
  graphic.colorMapping = mapping.first_child();
  graphic.layoutDpi = 96;
  graphic.deviceDpi = 96;
  graphic.engine = canvas.engine;
  graphic.host = &host;
  if (OfficeDrawingML_ReadGraphic(&graphic, doc.first_child(), theme.first_child()) == 1) {
    OfficeDrawingML_DrawGraphic(&graphic, OfficeDmlBounds{2, 3, 50, 40});
    graphic.measureOnly = 1;
    OfficeDrawingML_DrawGraphic(&graphic, OfficeDmlBounds{-1e6, 0.5, 1e6, 0});
  }
  OfficeDrawingML_FreeGraphic(&graphic);
  canvas.engine->ResetTransform();
  canvas.engine->ResetClip();
  if (V_ResourceCount(5) != before) std::abort();  // a record outlived its graphic
  return 0;
}
