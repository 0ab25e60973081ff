// Form controls of an XLS sheet: check boxes and option buttons from the
// built-in pictures, push buttons, combo boxes and the drop-down arrows of
// sheet lists and filters.
#include <cstring>

#include "Common/XlsViwerObjects.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkstatus.h"

#include "XlsControlPictures.inc"

namespace xls_viwer_controls_detail {

constexpr uint32_t kControlFace = 0xFFF0F0F0u;
constexpr uint32_t kButtonEdge = 0xFFA0A0A0u;
constexpr uint32_t kFlatEdge = 0xFFDBDBDBu;
constexpr uint32_t kSunkenEdge = 0xFFACACACu;
constexpr double kHairline = 0.1;

using ControlTools = XlsObjectTools;

// Accepts zero sizes but refuses a null pointer, negative sizes and NaN, which fails both
// comparisons.
bool ValidRect(const XlsObjectRect* r) { return r && r->width >= 0 && r->height >= 0; }

}  // namespace xls_viwer_controls_detail

int32_t XlsView_ScaleControlPicture(int32_t pixels, int32_t resolution) {
  // Rounds to the nearest pixel: 52 picture pixels at resolution 96 give 13, and at 384 the size
  // stays 52. The product is formed in double, so large values do not overflow an int.
  return static_cast<int32_t>(static_cast<double>(resolution) * pixels / 384 + 0.5);
}

const uint8_t* XlsView_CheckPicture(const XlsCheckData* check, uint32_t* size) {
  struct Entry {
    const uint8_t* data;
    uint32_t size;
  };
  static const Entry kChecks[2][3] = {
      {{kXlsCheckClearFlat, sizeof kXlsCheckClearFlat}, {kXlsCheckSetFlat, sizeof kXlsCheckSetFlat},
       {kXlsCheckMixedFlat, sizeof kXlsCheckMixedFlat}},
      {{kXlsCheckClear3d, sizeof kXlsCheckClear3d}, {kXlsCheckSet3d, sizeof kXlsCheckSet3d},
       {kXlsCheckMixed3d, sizeof kXlsCheckMixed3d}}};
  static const Entry kOptions[2][2] = {
      {{kXlsOptionOffFlat, sizeof kXlsOptionOffFlat}, {kXlsOptionOnFlat, sizeof kXlsOptionOnFlat}},
      {{kXlsOptionOff3d, sizeof kXlsOptionOff3d}, {kXlsOptionOn3d, sizeof kXlsOptionOn3d}}};
  // Cleared first, so every path that returns null also reports a size of 0.
  if (size) *size = 0;
  if (!check) return nullptr;
  const int look = check->look3d ? 1 : 0;
  const Entry* entry = nullptr;
  // Rows are chosen by the look, columns by the state. A check box has three states and an option
  // button two, so state 2 finds a picture for type 11 but null for type 12.
  if (check->objectType == 11 && check->state >= 0 && check->state <= 2) entry = &kChecks[look][check->state];
  if (check->objectType == 12 && check->state >= 0 && check->state <= 1) entry = &kOptions[look][check->state];
  if (!entry) return nullptr;
  if (size) *size = entry->size;
  return entry->data;
}

int XlsView_DrawCheckControl(const XlsWorkbook* workbook, LoadFromMemoryFunction load, vkdrw::Engine* engine,
                             vkdrw::Pen* pen, vkdrw::Brush* brush, const XlsCheckData* check,
                             const XlsObjectRect* rect, double labelPoint[2]) {
  if (!workbook || !engine || !check || !xls_viwer_controls_detail::ValidRect(rect) || !labelPoint)
    return VK_ERR_INVALID_PARAMETER;
  // Set before anything can fail, so the caller has a usable label position even when no picture
  // is drawn.
  labelPoint[0] = rect->x;
  labelPoint[1] = rect->y;
  uint32_t size = 0;
  const uint8_t* png = XlsView_CheckPicture(check, &size);
  // An unknown type or state draws nothing and is no error. The loader is only demanded once there
  // is a picture to load.
  if (!png) return VK_SUCCESS;
  if (!load) return VK_ERR_INVALID_PARAMETER;
  BITMAPHANDLE bitmap;
  // The flags are tested at the end on every path, so they must be zero if the loader leaves the
  // handle untouched.
  std::memset(&bitmap, 0, sizeof bitmap);
  int status = load(png, &bitmap, VK_BITMAPHANDLE_SIZE, 0, 1, size, nullptr, nullptr);
  if (status == VK_SUCCESS) {
    const int32_t width = XlsView_ScaleControlPicture(bitmap.Width, workbook->resolution);
    const int32_t height = XlsView_ScaleControlPicture(bitmap.Height, workbook->resolution);
    // At a low resolution a small picture can round to nothing: 1 pixel at 96 gives 0.75, cut to
    // 0. Such a size is refused before the resize.
    status = width > 0 && height > 0 ? V_SizeBitmap(&bitmap, width, height, 4) : VK_ERR_INVALID_PARAMETER;
    if (status == VK_SUCCESS) {
      // The control's own fill and frame go first, since they would cover the picture otherwise.
      status = DrawObjs_Rectangle(engine, pen, brush, rect->x, rect->y, rect->width, rect->height);
      // The halving is an integer division. A picture 13 wide starts 6 to the right of the anchor,
      // and the label starts 1.25 * 13 further, 22.25 from the anchor's left edge.
      const double left = rect->x + width / 2;
      const double top = rect->y + (rect->height - height) * 0.5;
      labelPoint[0] = left + 1.25 * width;
      labelPoint[1] = top;
      if (status == VK_SUCCESS)
        status = DrawObjs_DrawBitmapRect(engine, &bitmap, left, top, width, height, 0, 0, bitmap.Width,
                                         bitmap.Height);
    }
  }
  // The handle owns its pixels only when this flag is set. Testing it here covers success as well
  // as a failed resize or drawing.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  return status;
}

// Releases pen and brush at scope end, so the painters can return early without cleaning up.
XlsObjectTools::~XlsObjectTools() {
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
}

int XlsView_DrawButton(vkdrw::Engine* engine, const XlsObjectRect* rect) {
  namespace d = xls_viwer_controls_detail;
  // Draws only the face and its border; the caption is added afterwards by the object pass.
  if (!engine || !d::ValidRect(rect)) return VK_ERR_INVALID_PARAMETER;
  d::ControlTools tools(engine);
  DrawObjs_MakePen(engine, d::kButtonEdge, 0, &tools.pen, nullptr, d::kHairline);
  DrawObjs_MakeBrush(engine, d::kControlFace, 0, 0, &tools.brush);
  return DrawObjs_Rectangle(engine, tools.pen, tools.brush, rect->x, rect->y, rect->width, rect->height);
}

int XlsView_DrawDropDownArrow(vkdrw::Engine* engine, const XlsObjectRect* rect) {
  namespace d = xls_viwer_controls_detail;
  if (!engine || !d::ValidRect(rect)) return VK_ERR_INVALID_PARAMETER;
  const double x = rect->x, y = rect->y, w = rect->width, h = rect->height;
  int status;
  {
    // The inner scope releases the frame's pen and brush before the arrow's brush is made; only
    // the status outlives it.
    d::ControlTools tools(engine);
    DrawObjs_MakePen(engine, d::kFlatEdge, 0, &tools.pen, nullptr, d::kHairline);
    DrawObjs_MakeBrush(engine, d::kControlFace, 0, 0, &tools.brush);
    status = DrawObjs_Rectangle(engine, tools.pen, tools.brush, x, y, w, h);
  }
  if (status != VK_SUCCESS) return status;
  d::ControlTools arrow(engine);
  DrawObjs_MakeBrush(engine, 0xFF000000u, 0, 0, &arrow.brush);
  // A triangle pointing down in the middle of the box: in a 16 by 16 box at the origin its corners
  // are (4, 6), (12, 6) and (8, 10).
  const vkdrw::PointD points[3] = {{x + 0.25 * w, y + 0.375 * h}, {x + 0.75 * w, y + 0.375 * h},
                                   {x + 0.5 * w, y + 0.625 * h}};
  return DrawObjs_Polygon(engine, nullptr, arrow.brush, points, 3, 1);
}

int XlsView_DrawComboBox(const XlsSheet* sheet, vkdrw::Engine* engine, const XlsListData* list,
                         const XlsObjectRect* rect) {
  namespace d = xls_viwer_controls_detail;
  if (!sheet || !engine || !list || !d::ValidRect(rect)) return VK_ERR_INVALID_PARAMETER;
  const double x = rect->x, y = rect->y, w = rect->width, h = rect->height;
  if (list->kind == 1 || list->kind == 3) {
    // The arrow of a sheet list or filter: a row-high square at the cell's bottom right.
    const double r = sheet->geometry && sheet->geometry->defaultRowPixels > 0 ? sheet->geometry->defaultRowPixels
                                                                              : sheet->defaultRowHeight / 15.0;
    // With rows of 20 pixels, a cell of 100 by 40 at the origin gets its arrow square at (80, 20).
    // Without a row height in the geometry, a defaultRowHeight of 300 gives the same 20.
    const XlsObjectRect square{x + w - r, y + h - r, r, r};
    return XlsView_DrawDropDownArrow(engine, &square);
  }
  int status;
  {
    d::ControlTools tools(engine);
    DrawObjs_MakeBrush(engine, 0xFFFFFFFFu, 0, 0, &tools.brush);
    // The flat look has its border on all four sides. The 3D look leaves the pen unset here and
    // gets its edge as a separate line below.
    if (!list->look3d) DrawObjs_MakePen(engine, d::kFlatEdge, 0, &tools.pen, nullptr, d::kHairline);
    status = DrawObjs_Rectangle(engine, tools.pen, tools.brush, x, y, w, h);
  }
  if (status == VK_SUCCESS && list->look3d) {
    d::ControlTools edge(engine);
    DrawObjs_MakePen(engine, d::kSunkenEdge, 0, &edge.pen, nullptr, d::kHairline);
    // Runs from the bottom left over the top left to the top right, so only the left and top sides
    // are lined.
    const vkdrw::PointD points[3] = {{x, y + h}, {x, y}, {x + w, y}};
    status = DrawObjs_Polyline(engine, edge.pen, points, 3);
  }
  if (status != VK_SUCCESS) return status;
  // The arrow box is as wide as the control is high: a box of 100 by 20 has it from 80 to 100. It
  // is drawn last, over the field and its edge.
  const XlsObjectRect square{x + w - h, y, h, h};
  return XlsView_DrawDropDownArrow(engine, &square);
}
