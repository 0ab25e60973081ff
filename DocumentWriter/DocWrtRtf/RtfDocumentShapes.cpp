// Shapes and pictures of the RTF document: one {\shp} group each, its
// properties inside the shape instance group that readers look for.
#include <algorithm>
#include <climits>
#include <cstring>

#include "RtfDocumentWriter.h"
#include "vkfil.h"
#include "vkkrn.h"

// Opens two groups, the shape and its instance, and leaves them open for the properties. Each call
// must be matched by one ShapeEnd, or the braces of the rest of the document no longer balance.
void RtfDocumentWriter::ShapeStart(int left, int top, int right, int bottom) {
  body_.Append("{\\shp{\\*\\shpinst\\shpleft").AppendInt(left).Append("\\shptop").AppendInt(top);
  body_.Append("\\shpright").AppendInt(right).Append("\\shpbottom").AppendInt(bottom);
  body_.Append("\\shpfhdr0\\shpwr3\\shpfblwtxt1");
}

void RtfDocumentWriter::Property(const char* name, long value) {
  body_.Append("{\\sp{\\sn ").Append(name).Append("}{\\sv ").AppendInt(value).Append("}}");
}

// Pen style 5 draws no outline, so the line is switched off and colour and width are left out.
void RtfDocumentWriter::PenProperties(const LOGPEN& pen) {
  if (pen.lopnStyle == 5) {
    Property("fLine", 0);
    return;
  }
  Property("lineColor", static_cast<long>(pen.lopnColor & 0xFFFFFF));
  Property("lineWidth", pen.lopnWidth.x);
  // Styles 0 to 3 are passed on with the same number. Anything else falls back to 0, a solid line.
  Property("lineDashing", pen.lopnStyle < 4 ? static_cast<long>(pen.lopnStyle) : 0);
}

// Brush style 1 is hollow. It gets opacity 0 and also fFilled 0, which turns the fill off
// altogether.
void RtfDocumentWriter::BrushProperties(const LOGBRUSH& brush) {
  Property("fillColor", static_cast<long>(brush.lbColor & 0xFFFFFF));
  Property("fillOpacity", brush.lbStyle == 1 ? 0 : static_cast<long>(fillOpacity));
  if (brush.lbStyle == 1) Property("fFilled", 0);
}

// Closes both groups of ShapeStart. The appends before it aren't checked one by one, so a buffer
// that ran out of memory is noticed here. Past kSpillBytes the text is flushed, always between
// whole shapes, and a failed flush becomes the shape's result.
int RtfDocumentWriter::ShapeEnd() {
  body_.Append("}}");
  if (!body_.Valid()) return VK_ERR_NO_MEMORY;
  return body_.Length() > kSpillBytes ? Flush() : VK_SUCCESS;
}

int RtfDocumentWriter::Line(int x1, int y1, int x2, int y2, const LOGPEN& pen) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  ShapeStart(x1, y1, x2, y2);
  Property("shapeType", 20);
  Property("fBehindDocument", 1);
  PenProperties(pen);
  return ShapeEnd();
}

int RtfDocumentWriter::Rectangle(int x1, int y1, int x2, int y2, const LOGPEN& pen, const LOGBRUSH& brush) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  ShapeStart(x1, y1, x2, y2);
  Property("shapeType", 1);
  Property("fBehindDocument", 1);
  PenProperties(pen);
  BrushProperties(brush);
  return ShapeEnd();
}

int RtfDocumentWriter::Ellipse(int x, int y, int rx, int ry, const LOGPEN& pen, const LOGBRUSH& brush) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // Centre and radii become a box: centre (100, 80) with radii 30 and 20 gives 70, 60, 130, 100.
  ShapeStart(x - rx, y - ry, x + rx, y + ry);
  Property("shapeType", 3);
  Property("fBehindDocument", 1);
  PenProperties(pen);
  BrushProperties(brush);
  return ShapeEnd();
}

namespace {

struct Box {
  // Starting from the opposite extremes lets the first point replace all four values. With no
  // points the box would stay inverted, so callers make sure there are some.
  int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};

Box Bounds(const VK_POINT* points, int count) {
  Box b;
  for (int i = 0; i < count; ++i) {
    b.left = std::min(b.left, static_cast<int>(points[i].x));
    b.top = std::min(b.top, static_cast<int>(points[i].y));
    b.right = std::max(b.right, static_cast<int>(points[i].x));
    b.bottom = std::max(b.bottom, static_cast<int>(points[i].y));
  }
  return b;
}

}  // namespace

int RtfDocumentWriter::Freeform(const VK_POINT* points, int count, const LOGPEN& pen) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  // Fewer than two points draw nothing and count as success, so a caller needn't filter such
  // paths.
  if (!points || count < 2) return VK_SUCCESS;
  if (count == 2) return Line(points[0].x, points[0].y, points[1].x, points[1].y, pen);
  Box b = Bounds(points, count);
  ShapeStart(b.left, b.top, b.right, b.bottom);
  Property("shapeType", 0);
  Property("shapePath", 0);
  Property("fBehindDocument", 1);
  // The shape's inner coordinate space equals its box on the page, so the vertices can be written
  // below without any conversion.
  Property("geoLeft", b.left);
  Property("geoTop", b.top);
  Property("geoRight", b.right);
  Property("geoBottom", b.bottom);
  body_.Append("{\\sp{\\sn pVerticies}{\\sv 8;").AppendInt(count);
  for (int i = 0; i < count; ++i)
    body_.Append(";(").AppendInt(points[i].x).Append(",").AppendInt(points[i].y).Append(")");
  body_.Append("}}");
  PenProperties(pen);
  return ShapeEnd();
}

int RtfDocumentWriter::FilledFreeform(const VK_POINT* points, int count, const LOGPEN& pen, const LOGBRUSH& brush) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (!points || count < 2) return VK_SUCCESS;
  if (count == 2) return Line(points[0].x, points[0].y, points[1].x, points[1].y, pen);
  Box b = Bounds(points, count);
  // A path without height or width has no area to scale or fill, so it becomes a bar 20 units
  // thick. Points all at y = 500 give a rectangle from 500 to 520.
  if (b.bottom == b.top) return Rectangle(b.left, b.top, b.right, b.top + 20, pen, brush);
  if (b.right == b.left) return Rectangle(b.left, b.top, b.left + 20, b.bottom, pen, brush);
  ShapeStart(b.left, b.top, b.right, b.bottom);
  Property("shapeType", 0);
  Property("fBehindDocument", 1);
  // Path type 1 closes the outline, where Freeform writes 0 for an open one.
  Property("shapePath", 1);
  Property("geoLeft", b.left);
  Property("geoTop", b.top);
  Property("geoRight", b.right);
  Property("geoBottom", b.bottom);
  body_.Append("{\\sp{\\sn pVerticies}{\\sv 8;").AppendInt(count);
  for (int i = 0; i < count; ++i)
    body_.Append(";(").AppendInt(points[i].x).Append(",").AppendInt(points[i].y).Append(")");
  body_.Append("}}");
  PenProperties(pen);
  BrushProperties(brush);
  return ShapeEnd();
}

// Encodes the bitmap as PNG in memory and writes it as hexadecimal text inside a picture shape.
// Encoding and locking come before ShapeStart, so a failure there returns without leaving a
// half-open group in the body.
int RtfDocumentWriter::Picture(BITMAPHANDLE* bitmap, int x, int y, int widthGoal, int heightGoal) {
  if (!started_) return VK_ERR_NO_OUTPUT;
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  void* memory = nullptr;
  uint64_t size = 0;
  // PNG has no packed 16-bit colour format, so such bitmaps are saved with 24 bits.
  int bpp = bitmap->BitsPerPixel == 16 ? 24 : bitmap->BitsPerPixel;
  int status = V_SaveBitmapMemoryA(&memory, bitmap, VK_FMT_PNG, bpp, 0, &size);
  if (status != VK_SUCCESS) {
    // The memory block belongs to this method once it is filled in, and it is freed on each way
    // out, even when saving reports an error.
    if (memory) V_GlobalFree(memory);
    return status == VK_ERR_NOT_AVAILABLE ? VK_ERR_IMAGE_FORMAT_825 : status;
  }
  const auto* bytes = static_cast<const uint8_t*>(WinGlobalLock(memory));
  if (!bytes) {
    V_GlobalFree(memory);
    return VK_ERR_NO_MEMORY;
  }
  ShapeStart(x, y, x + widthGoal, y + heightGoal);
  Property("shapeType", 75);
  Property("fBehindDocument", 1);
  body_.Append("{\\sp{\\sn pib}{\\sv {\\pict\\pngblip{\\*\\blipuid 1}\\picw").AppendInt(bitmap->Width);
  body_.Append("\\pich").AppendInt(bitmap->Height);
  // A goal of 0 means no size was asked for, and the keyword is left out.
  if (widthGoal) body_.Append("\\picwgoal").AppendInt(widthGoal);
  if (heightGoal) body_.Append("\\pichgoal").AppendInt(heightGoal);
  body_.Append("\n");
  static const char kHex[] = "0123456789abcdef";
  std::string hex;
  // Two digits per byte, high half first: 0x9F becomes "9f".
  hex.resize(static_cast<size_t>(size) * 2);
  for (uint64_t i = 0; i < size; ++i) {
    hex[i * 2] = kHex[bytes[i] >> 4];
    hex[i * 2 + 1] = kHex[bytes[i] & 15];
  }
  // The digits are a separate copy, so the PNG block can go before the body grows by twice its
  // size.
  WinGlobalUnlock(memory);
  V_GlobalFree(memory);
  body_.Append(hex.data(), hex.size());
  // Closes the picture, its value and the property. The shape's own two groups are left to
  // ShapeEnd.
  body_.Append("}}}");
  return ShapeEnd();
}
