// Painters of the drawing objects of an XLS sheet: charts through the shared
// chart drawing, form controls (check boxes, option buttons, buttons, combo
// boxes and the drop-down arrows of sheet lists) and pictures with their
// effects. They only read the loaded workbook, so pages may paint at once.
#ifndef VK_XLS_VIWER_OBJECTS_H
#define VK_XLS_VIWER_OBJECTS_H

#include <cstdint>

#include "vkfil.h"

struct XlsWorkbook;
struct XlsSheet;
struct XlsShape;
struct ChartSpace;
struct ChartRect;
struct ChartDrawContext;
namespace vkdrw {
class Engine;
class Pen;
class Brush;
}  // namespace vkdrw

// Page rectangle in page pixels.
struct XlsObjectRect {
  double x, y, width, height;
};

// The pen and brush of one object, disposed on every way out.
struct XlsObjectTools {
  vkdrw::Engine* engine;
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  explicit XlsObjectTools(vkdrw::Engine* e) : engine(e) {}
  ~XlsObjectTools();
  XlsObjectTools(const XlsObjectTools&) = delete;
  XlsObjectTools& operator=(const XlsObjectTools&) = delete;
};

// A check box (11) or option button (12): state 0 off, 1 on, 2 mixed.
struct XlsCheckData {
  int16_t objectType;
  int16_t state;
  uint32_t look3d;
};

// A combo box; kinds 1 and 3 are the drop-down arrows of sheet lists and filters.
struct XlsListData {
  int32_t look3d;
  uint8_t kind;
};

// A picture of the sheet's drawing.
struct XlsPictureShape {
  double x, y, width, height;
  uint8_t shapeFlags;      // 0x40 flipped horizontally, 0x80 vertically
  uint16_t propertyFlags;  // bit 0 brightness given, bit 1 contrast given
  uint32_t blipFlags;      // 0x00040004 grey, 0x00020002 black and white
  uint32_t blipIndex;      // 1-based into the picture store
  int32_t contrast;        // 0x10000 neutral
  int32_t brightness;      // -0x8000 to 0x8000
};

// The chart draw context of a sheet's charts: scale, resolution, the
// workbook's measuring engine and the palette its theme selects.
void XlsView_ChartContext(const XlsWorkbook* workbook, double scale, ChartDrawContext* context);
// Draws a loaded chart in the rectangle on a copy of the model. 1 when the
// rectangle is empty; -13 for a missing argument, -1 out of memory, the
// status callback's or the drawing's failure, -149 an exception.
int XlsView_DrawChart(const XlsWorkbook* workbook, vkdrw::Engine* engine, const ChartSpace* chart,
                      const XlsObjectRect* rect, double scale);

// Controls. The check-box painter returns where its label starts.
int XlsView_DrawCheckControl(const XlsWorkbook* workbook, LoadFromMemoryFunction load, vkdrw::Engine* engine,
                             vkdrw::Pen* pen, vkdrw::Brush* brush, const XlsCheckData* check,
                             const XlsObjectRect* rect, double labelPoint[2]);
int XlsView_DrawButton(vkdrw::Engine* engine, const XlsObjectRect* rect);
int XlsView_DrawComboBox(const XlsSheet* sheet, vkdrw::Engine* engine, const XlsListData* list,
                         const XlsObjectRect* rect);
int XlsView_DrawDropDownArrow(vkdrw::Engine* engine, const XlsObjectRect* rect);
// The built-in picture of a check control (PNG bytes drawn for 384 dpi);
// null for an unknown type, state or look.
const uint8_t* XlsView_CheckPicture(const XlsCheckData* check, uint32_t* size);
// Pixels of a 384-dpi picture dimension at the page's resolution.
int32_t XlsView_ScaleControlPicture(int32_t pixels, int32_t resolution);

// The picture of a shape: its rectangle, flips and blip properties.
void XlsView_PictureShapeOf(const XlsShape* shape, const XlsObjectRect* rect, XlsPictureShape* picture);
// Draws a picture of the workbook's picture store; always 1 (a picture
// that cannot be loaded or processed is left out).
int XlsView_DrawPicture(const XlsWorkbook* workbook, LoadFromMemoryFunction load, vkdrw::Engine* engine,
                        const XlsPictureShape* picture);
// The values handed to the bitmap's contrast and brightness step (-1000 to
// 1000; contrast 0x10000 is neutral).
int32_t XlsView_PictureContrast(int32_t contrast);
int32_t XlsView_PictureBrightness(int32_t brightness);

// A shape's client anchor in sheet pixels: 1, or 0 (empty rectangle) for a
// shape without anchor or a sheet without geometry; -13 null argument.
int XlsView_ShapeRect(const XlsSheet* sheet, const XlsShape* shape, XlsObjectRect* rect);
// A text box's text laid out and drawn clipped to the rectangle (in one
// font when fontOverride is given).
struct XlsTextBox;
struct DrawFontDesc;
int XlsView_DrawTextBox(const XlsWorkbook* workbook, double scale, vkdrw::Engine* engine, const XlsTextBox* text,
                        const XlsObjectRect* rect, const DrawFontDesc* fontOverride = nullptr);
// The painter of a shape's object (chart, button, picture, check box,
// option button, combo box) in the rectangle, then its text; other shapes
// draw only their text.
int XlsView_DrawShapeObject(const XlsWorkbook* workbook, const XlsSheet* sheet, vkdrw::Engine* engine,
                            LoadFromMemoryFunction load, const XlsShape* shape, const XlsObjectRect* rect);

#endif
