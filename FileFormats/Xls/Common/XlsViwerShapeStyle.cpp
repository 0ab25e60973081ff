// An OfficeArt shape's anchor and properties turned into the flat style the
// shape pass draws from, and its rotation and flips as a matrix.
#include "Common/XlsViwerShapeStyle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <strings.h>

#include "Common/XlsViwer.h"
#include "RECORDS.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace xls_viwer_shape_style_detail {

// Ties a pattern's name to one of six hatch numbers; names that differ in weight or spacing share
// a number, as the three horizontal ones share 0.
struct HatchName {
  const char* name;
  int32_t pattern;
};
constexpr HatchName kHatchNames[] = {
    {"Dark Horizontal", 0},         {"Narrow Horizontal", 0},        {"Light Horizontal", 0},
    {"Dark Vertical", 1},           {"Narrow Vertical", 1},          {"Light Vertical", 1},
    {"Light Upward Diagonal", 2},   {"Dashed Upward Diagonal", 2},   {"Dark Upward Diagonal", 2},
    {"Upward Diagonal", 2},         {"Wide Upward Diagonal", 2},     {"Light Downward Diagonal", 3},
    {"Dashed Downward Diagonal", 3}, {"Dark Downward Diagonal", 3},  {"Downward Diagonal", 3},
    {"Wide Downward Diagonal", 3},  {"Large Grid", 4},               {"Small Grid", 4},
    {"Dotted Grid", 4},             {"Dotted Diamond", 5},           {"Solid Diamond", 5},
    {"Outlined Diamond", 5},
};
// Indexed by the dash property's value from 0 to 10, so a value of 6 gives style 1. The reader
// checks the range before it looks here.
constexpr int32_t kDashStyles[11] = {0, 1, 2, 3, 4, 2, 1, 1, 3, 3, 4};

// Cells past the geometry's last column or row are default-sized.
double ShapeColumnStart(const XlsSheetGeometry& g, uint32_t c) {
  if (static_cast<int64_t>(c) < g.columnCount) return g.columns[c].x;
  // With 10 measured columns, a total width of 640 and a default of 64, column 12 starts at 640 +
  // 2 * 64 = 768.
  return g.totalWidth + (static_cast<double>(c) - g.columnCount) * g.defaultColumnPixels;
}
double ShapeColumnWidth(const XlsSheetGeometry& g, uint32_t c) {
  return static_cast<int64_t>(c) < g.columnCount ? g.columns[c].width : g.defaultColumnPixels;
}
double ShapeRowStart(const XlsSheetGeometry& g, uint32_t r) {
  // Compared as a signed 64-bit number, so a row count of zero or less sends all rows to the
  // default size without touching the array.
  if (static_cast<int64_t>(r) < g.rowCount) return g.rows[r].y;
  return g.totalHeight + (static_cast<double>(r) - g.rowCount) * g.defaultRowPixels;
}
double ShapeRowHeight(const XlsSheetGeometry& g, uint32_t r) {
  return static_cast<int64_t>(r) < g.rowCount ? g.rows[r].height : g.defaultRowPixels;
}

// A null array is accepted when its count is zero or less, since the four helpers above index it
// only below the count.
bool UsableGeometry(const XlsSheetGeometry* g) {
  return g && (g->columnCount <= 0 || g->columns) && (g->rowCount <= 0 || g->rows);
}

// The UTF-16 text of a complex property (value bytes, at most its data).
int PropertyText(const BiffShapeProperty& p, std::string* out) {
  out->clear();
  // The value of a complex property is its length in bytes, so less than 2 holds no character and
  // the text stays empty.
  if (!p.complex || !p.data || p.value < 2) return VK_SUCCESS;
  const size_t units = static_cast<size_t>(p.value) / 2;
  std::vector<uint16_t> text(units);
  // Copied into a vector because the property bytes need not be aligned for 16-bit reads. The text
  // then ends at the first zero unit or at the end of the data.
  std::memcpy(text.data(), p.data, units * 2);
  size_t length = 0;
  while (length < units && text[length]) ++length;
  if (!length) return VK_SUCCESS;
  char* utf8 = nullptr;
  const int status = XlsUtf16ToUtf8(&utf8, text.data(), length);
  // Only a negative status counts as failure here, and the callers test for the same.
  if (status < 0) return status;
  if (utf8) {
    out->assign(utf8);
    // The converted text is this function's to release once the string holds its copy.
    V_LocalFree(utf8, __LINE__, __FILE__);
  }
  return VK_SUCCESS;
}

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// Bytes are joined lowest first, and widened to unsigned before the shift so that a high top byte
// does not overflow a signed int.
int32_t ReadI32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace xls_viwer_shape_style_detail

// The anchor holds four pairs of cell index and offset: left column, top row, right column, bottom
// row. Column offsets are 1/1024 of the cell and row offsets 1/256, so offset 512 in a column at
// 100 with width 64 gives 132. Unusable geometry or a null anchor returns 0 with a zeroed
// rectangle.
int XlsView_CellAnchorRect(const XlsSheetGeometry* g, const uint16_t a[8], int capRight, double out[4]) {
  namespace d = xls_viwer_shape_style_detail;
  out[0] = out[1] = out[2] = out[3] = 0;
  if (!d::UsableGeometry(g) || !a) return 0;
  // With capRight the right edge cannot pass the end of its own column, whatever offset is stored.
  const double farX = capRight ? std::min<uint16_t>(a[5], 1024) : a[5];
  out[0] = d::ShapeColumnStart(*g, a[0]) + d::ShapeColumnWidth(*g, a[0]) * a[1] / 1024;
  out[1] = d::ShapeRowStart(*g, a[2]) + d::ShapeRowHeight(*g, a[2]) * a[3] / 256;
  // The last two results are width and height, so the start worked out above is subtracted.
  out[2] = d::ShapeColumnStart(*g, a[4]) + d::ShapeColumnWidth(*g, a[4]) * farX / 1024 - out[0];
  out[3] = d::ShapeRowStart(*g, a[6]) + d::ShapeRowHeight(*g, a[6]) * a[7] / 256 - out[1];
  return 1;
}

// The tests run in order. Bit 0x08000000 takes the low 16 bits as a palette index, or gives 0
// without a palette. With the top bit set, indexes 5 and 17 are white and the others opaque black.
// A plain value is made opaque: 0x000000FF becomes 0xFF0000FF.
uint32_t XlsView_ShapeColour(const XlsWorkbook* workbook, uint32_t v) {
  if (v & 0x08000000u) return workbook && workbook->globals ? workbook->globals->GetPaletteColour(v & 0xFFFF) : 0;
  if (v == 0x10000011u) return 0xFFFFFFFFu;
  if (v & 0x80000000u) return (v & 0xFFFF) == 5 || (v & 0xFFFF) == 17 ? 0xFFFFFFFFu : 0xFF000000u;
  return 0xFF000000u | (v & 0xFFFFFFu);
}

// Case is ignored. A null or unknown name gives -1, which the style reader takes as no hatch.
int32_t XlsView_HatchOfName(const char* name) {
  if (!name) return -1;
  for (const auto& h : xls_viwer_shape_style_detail::kHatchNames)
    if (strcasecmp(h.name, name) == 0) return h.pattern;
  return -1;
}

// Reads a six-byte head, with the element count at 0 and the element size at 4, then the points as
// x, y, x, y in one flat vector. Data too short for the head gives an empty list and success.
int XlsView_DecodeVertices(const uint8_t* array, uint32_t size, std::vector<double>* vertices) {
  namespace d = xls_viwer_shape_style_detail;
  if (!vertices) return VK_ERR_INVALID_PARAMETER;
  vertices->clear();
  if (!array || size < 6) return VK_SUCCESS;
  const uint16_t elements = d::ReadU16(array);
  const uint16_t cb = d::ReadU16(array + 4);
  // 0xFFF0 (and 4) are pairs of 16-bit values, anything else of 32-bit ones.
  const uint32_t bytes = cb == 0xFFF0 || cb == 4 ? 4 : 8;
  // The data bounds the count the head claims.
  const uint32_t count = std::min<uint32_t>(elements, (size - 6) / bytes);
  // The count is already bounded by the data here: a head that claims 100 four-byte points in 46
  // bytes gets (46 - 6) / 4 = 10.
  try {
    vertices->resize(static_cast<size_t>(count) * 2);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  const uint8_t* p = array + 6;
  for (uint32_t i = 0; i < count; ++i, p += bytes) {
    if (bytes == 4) {
      (*vertices)[2 * i] = d::ReadU16(p);
      (*vertices)[2 * i + 1] = d::ReadU16(p + 2);
    } else {
      (*vertices)[2 * i] = d::ReadI32(p);
      (*vertices)[2 * i + 1] = d::ReadI32(p + 4);
    }
  }
  return VK_SUCCESS;
}

int XlsView_DecodeSegments(XlsShapeStyle* style, const uint8_t* array, uint32_t size) {
  namespace d = xls_viwer_shape_style_detail;
  if (!style) return VK_ERR_INVALID_PARAMETER;
  style->segments.clear();
  if (!array || size < 6) return VK_SUCCESS;
  const uint16_t elements = d::ReadU16(array);
  const uint16_t cb = d::ReadU16(array + 4);
  // A size from 2 to 8 is used as the step between entries, and anything else counts as 2. Two
  // bytes are read per entry, so the minimum of 2 keeps the reads within the data.
  const uint32_t bytes = cb >= 2 && cb <= 8 ? cb : 2;
  const uint32_t count = std::min<uint32_t>(elements, (size - 6) / bytes);
  try {
    style->segments.resize(count);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  const uint8_t* p = array + 6;
  for (uint32_t i = 0; i < count; ++i, p += bytes) {
    const uint16_t entry = d::ReadU16(p);
    XlsShapeSegment& s = style->segments[i];
    // The top three bits are the type and the other 13 a count: 0x6001 is type 3, count 1. Type 5
    // splits those 13 into an escape code and an 8-bit count: 0xA201 is escape 2, count 1.
    s.type = static_cast<uint8_t>(entry >> 13);
    if (s.type == 5) {
      s.escape = static_cast<uint8_t>((entry >> 8) & 0x1F);
      s.count = static_cast<uint16_t>(entry & 0xFF);
    } else {
      s.escape = 0;
      s.count = static_cast<uint16_t>(entry & 0x1FFF);
    }
  }
  return VK_SUCCESS;
}

// Places the shape first, then walks its properties, then settles fill and line, which depend on
// several properties together. The style's group field is both input and output: it holds the
// parent's coordinates on entry, and a group leaves its own there for its children.
int XlsView_ReadShapeStyle(XlsShapeStyle* style, const XlsWorkbook* workbook, const XlsShape* shape) {
  namespace d = xls_viwer_shape_style_detail;
  if (!style || !workbook || !shape) return VK_ERR_INVALID_PARAMETER;
  try {
    // Saved across the reset, because a child shape needs its parent's coordinates for its
    // position.
    const XlsShapeGroupCoords group = style->group;
    *style = XlsShapeStyle();
    style->group = group;
    const XlsSheet* sheet = XlsView_CurrentSheet(workbook);
    const XlsSheetGeometry* g = sheet ? sheet->geometry : nullptr;
    if (shape->hasClientAnchor) {
      double r[4];
      XlsView_CellAnchorRect(g, shape->clientAnchor + 1, 1, r);  // after the flags word
      style->x = r[0], style->y = r[1], style->width = r[2], style->height = r[3];
    } else {
      const int32_t* c = shape->childAnchor;
      const XlsShapeGroupCoords& gc = style->group;
      // Goes from the group's units to sheet pixels: with an origin of 1000, a scale of 0.1 and an
      // anchor of 50, a child at 1500 lands on 500 * 0.1 + 50 = 100.
      style->x = std::fabs(static_cast<double>(c[0]) - gc.originX) * gc.scaleX + gc.anchorX;
      style->y = std::fabs(static_cast<double>(c[1]) - gc.originY) * gc.scaleY + gc.anchorY;
      style->width = std::fabs(static_cast<double>(c[2]) - c[0]) * gc.scaleX;
      style->height = std::fabs(static_cast<double>(c[3]) - c[1]) * gc.scaleY;
    }
    // Runs after the group's own placement, which still needed the parent's values, and before the
    // property loop, so a box swapped for rotation does not change the scales. A group rectangle
    // of zero extent gets scale 1 instead of a division by zero.
    if (shape->isGroup) {
      const int32_t* r = shape->groupRect;
      const double w = std::fabs(static_cast<double>(r[2]) - r[0]), h = std::fabs(static_cast<double>(r[3]) - r[1]);
      XlsShapeGroupCoords& gc = style->group;
      gc.originX = r[0];
      gc.originY = r[1];
      gc.anchorX = style->x;
      gc.anchorY = style->y;
      gc.scaleX = w > 0 ? style->width / w : 1;
      gc.scaleY = h > 0 ? style->height / h : 1;
    }
    style->shapeFlags = shape->shapeFlags;

    const double dpi = workbook->resolution > 0 ? workbook->resolution : 96;
    const double scale = workbook->layoutMode == 2 && sheet && sheet->printScale > 0 ? sheet->printScale : 1.0;
    bool patternFill = false, fillColour = false, lineSeen = false;
    uint32_t fillBooleans = 0, lineBooleans = 0;
    std::string name;
    for (int32_t i = 0; shape->properties && i < shape->propertyCount; ++i) {
      const BiffShapeProperty& p = shape->properties[i];
      const uint32_t v = static_cast<uint32_t>(p.value);
      const uint16_t id = p.id & 0x3FFF;
      switch (id) {
        case 0: case 1: case 2: case 3: style->transform[id] = p.value; break;
        case 4: {
          const double r = BiffFixedToDouble(p.value);
          style->rotation = r;
          const double m = std::fabs(r);
          // For a turn nearer to a quarter than to none or a half, the box is swapped about its
          // own centre. A box at 0, 0 of 100 by 40 turned by 90 has half = -30 and becomes 30, -30
          // of 40 by 100; the centre stays at 50, 20.
          if (r != 0 && ((m > 45 && m < 135) || (m > 225 && m < 315))) {
            const double half = (style->height - style->width) / 2;
            style->x -= half;
            style->y += half;
            std::swap(style->width, style->height);
          }
          break;
        }
        case 192:
          // The text is taken only for a shape whose text box exists but holds no text of its own.
          if (shape->textBox && !shape->textBox->text && p.complex) {
            const int status = d::PropertyText(p, &style->wordArtText);
            if (status < 0) return status;
          }
          break;
        case 260: style->pictureIndex = v; break;
        case 264: style->contrast = p.value; style->pictureFlags |= 2; break;
        case 265: style->brightness = p.value; style->pictureFlags |= 1; break;
        case 319: style->pictureBooleans = v; break;
        case 320: style->geoLeft = p.value; break;
        case 321: style->geoTop = p.value; break;
        case 322: style->geoRight = p.value; break;
        case 323: style->geoBottom = p.value; break;
        case 325:
        case 326:
          // The length must cover the six-byte head; testing it while still signed also keeps a
          // negative value from becoming a huge size.
          if (p.complex && p.data && p.value >= 6) {
            const int status = id == 325 ? XlsView_DecodeVertices(p.data, v, &style->vertices)
                                         : XlsView_DecodeSegments(style, p.data, v);
            if (status != VK_SUCCESS) return status;
          }
          break;
        case 327: case 328: case 329: case 330: case 331: case 332: case 333: case 334:
          style->adjust[id - 327] = p.value;
          break;
        case 337:
          style->connectionSites = 1;
          // Stores the property's position in the shape's list, not its data, so it is valid only
          // with that same list.
          style->connectionEntry = i;
          break;
        // Properties 390 and 391 take effect only after a value of 1 has been seen here, so the
        // result depends on the list's order.
        case 384:
          if (v == 1)
            patternFill = true;
          else
            style->fillKind = 0;
          break;
        case 385:
          style->fillColour = XlsView_ShapeColour(workbook, v);
          fillColour = true;
          break;
        case 387: style->fillBackColour = XlsView_ShapeColour(workbook, v); break;
        case 390:
          if (patternFill) style->fillPicture = p.value;
          break;
        case 391:
          if (patternFill && p.complex) {
            const int status = d::PropertyText(p, &name);
            if (status < 0) return status;
            const int32_t hatch = XlsView_HatchOfName(name.c_str());
            // A pattern with a known name becomes fill kind 2 with its hatch; an unknown name
            // gives kind 1.
            style->fillKind = hatch >= 0 ? 2 : 1;
            if (hatch >= 0) style->hatch = hatch;
          }
          break;
        case 447:
          fillBooleans = v;
          fillColour = true;
          break;
        case 448:
          style->lineColour = XlsView_ShapeColour(workbook, v);
          lineSeen = true;
          break;
        case 459: {
          // Line widths are stored at 914400 units per inch: 9525 at 96 dpi and scale 1 is 1
          // pixel, and the added 0.5 rounds it. Too large a result is held at the int32_t maximum.
          const double w = static_cast<double>(v) * dpi * scale / 914400 + 0.5;
          style->lineWidth = style->strokeWidth = w < 2147483647.0 ? static_cast<int32_t>(w) : 2147483647;
          break;
        }
        case 462: style->dashStyle = v <= 10 ? d::kDashStyles[v] : 5; break;
        case 511:
          lineBooleans = v;
          lineSeen = true;
          break;
        default: break;
      }
    }
    // Waits for the end of the loop because the colour and the flags may come in either order.
    // Kind 1 needs bit 20 set and bit 4 clear; without bit 20 the shape stays at kind 0. A pattern
    // fill keeps the kind chosen above.
    if (!patternFill && fillColour)
      style->fillKind = (fillBooleans & (1u << 20)) && !(fillBooleans & (1u << 4)) ? 1 : 0;
    // When bit 19 is set, bit 3 decides the line: style 0 if set, 5 if clear, in place of what
    // property 462 gave.
    if (lineSeen && (lineBooleans & (1u << 19))) style->dashStyle = (lineBooleans & (1u << 3)) ? 0 : 5;
    return VK_SUCCESS;
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

void XlsView_ApplyShapeTransform(const XlsShapeStyle* style, VK_MATRIX* matrix) {
  if (!style || !matrix) return;
  // The flips and the turn share the box's centre, so it stays in place: a point at the left edge
  // goes to the right edge when mirrored.
  const double cx = style->x + style->width / 2, cy = style->y + style->height / 2;
  // Built on its own, then put before the matrix: the shape turns in sheet
  // space, then the matrix (a group's, the page's) carries it.
  VK_MATRIX own;
  V_Matrix_Identity(&own);
  // Each step here acts after the ones before it: a point is flipped in
  // its box first and then turned, as the rotation is stored.
  if (style->shapeFlags & 0x80) V_Matrix_ScaleAt(&own, 1, -1, cx, cy);
  if (style->shapeFlags & 0x40) V_Matrix_ScaleAt(&own, -1, 1, cx, cy);
  // An angle that is not finite is skipped, as it would spoil the whole matrix and with it
  // whatever is drawn through it.
  if (style->rotation != 0 && std::isfinite(style->rotation)) V_Matrix_RotateAt(&own, style->rotation, cx, cy);
  V_Matrix_Prepend(matrix, &own);
}
