// DOCX writer: vector shapes as floating VML and bitmaps as image parts.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "DocxWriter.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace vkdocx {

namespace {

// An unchecked cast: a null pointer comes back as null, which the callers test before use.
DocxWriterState* State(void* data) { return static_cast<DocxWriterState*>(data); }

// Colours arrive with red in the low byte, while the hex text needs red first. For example
// 0x332211 becomes 0x112233. Bits above the low 24 are dropped.
uint32_t SwapRedBlue(uint32_t c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
std::string Color(uint32_t c) { return "#" + HexColor(SwapRedBlue(c)); }
std::string Pt(const DocxWriterState& s, double pixels) { return FormatReal(static_cast<double>(ToPoints(s, pixels)), 2); }

// Makes the offsets count from the page instead of the surrounding paragraph. The leading
// semicolon lets it be appended directly to a style list.
const char kPageAnchor[] = ";mso-position-horizontal-relative:page;mso-position-vertical-relative:page";

// Takes the box in pixels and writes it in points. The z-index comes as finished text because the
// callers format it differently.
std::string BoxStyle(const DocxWriterState& s, double l, double t, double w, double h, const std::string& z) {
  return "position:absolute;margin-left:" + Pt(s, l) + "pt;margin-top:" + Pt(s, t) + "pt;width:" + Pt(s, w) +
         "pt;height:" + Pt(s, h) + "pt;z-index:" + z + kPageAnchor;
}

// w:r > w:pict in the shape paragraph; returns the pict.
pugi::xml_node ShapeRun(DocxWriterState& s) {
  // Must come first, since the run is appended to wherever the cursor stands after this call.
  OpenShapeParagraph(s);
  return s.main.cursor.append_child("w:r").append_child("w:pict");
}

void StrokeAttributes(const DocxWriterState& s, pugi::xml_node shape, const LOGPEN* pen, bool color = true) {
  if (!pen) return;
  if (color) SetAttr(shape, "strokecolor", Color(pen->lopnColor).c_str());
  // The larger component counts, so a pen width given in only one of x and y still takes effect:
  // {3, 0} gives 3 pixels.
  const double width = std::max(pen->lopnWidth.x, pen->lopnWidth.y);
  SetAttr(shape, "strokeweight", (Pt(s, width) + "pt").c_str());
}

void Stroke(pugi::xml_node shape, const LOGPEN* pen) {
  if (!pen) return;
  pugi::xml_node stroke = shape.append_child("v:stroke");
  // Indexed by the pen style, 0 to 4, so the order matters: style 2 gives "shortdot". Styles above
  // 5 fall back to "solid".
  static const char* const kDash[] = {"solid", "shortdash", "shortdot", "shortdashdot", "shortdashdotdot"};
  // Style 5 is the null pen. It has to be switched off explicitly, because VML strokes a shape by
  // default.
  if (pen->lopnStyle == 5)
    SetAttr(stroke, "on", "false");
  else
    SetAttr(stroke, "dashstyle", pen->lopnStyle < 5 ? kDash[pen->lopnStyle] : "solid");
}

// 8 x 8 two-colour GIF87a of a hatch pattern.
std::string HatchGif(int index) {
  // One byte per pixel row. The index is not checked here, so the caller has to keep it within 0
  // to 5.
  static const uint8_t kRows[6][8] = {{0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF},
                                      {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
                                      {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77},
                                      {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE},
                                      {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F},
                                      {0x7D, 0xBB, 0xD7, 0xEF, 0xD7, 0xBB, 0x7D, 0xFE}};
  std::string g("GIF87a", 6);
  const uint8_t screen[] = {8, 0, 8, 0, 0x00, 0, 0};
  g.append(reinterpret_cast<const char*>(screen), sizeof screen);
  const char comment[] = "hatch pattern, 8 x 8 px.  ";  // 26 bytes
  g += '\x21';
  g += '\xFE';
  // The length byte must equal the number of text bytes appended next, without the literal's
  // closing null. The zero byte after the text ends the block.
  g += static_cast<char>(26);
  g.append(comment, 26);
  g += '\0';
  const uint8_t descriptor[] = {0x2C, 0, 0, 0, 0, 8, 0, 8, 0, 0x80};
  g.append(reinterpret_cast<const char*>(descriptor), sizeof descriptor);
  const uint8_t table[] = {0xFF, 0xFF, 0xFF, 0, 0, 0};
  g.append(reinterpret_cast<const char*>(table), sizeof table);
  // LZW with minimum code size 2: a clear code before every 2 pixels keeps
  // the code width at 3 bits.
  std::string data;
  uint32_t acc = 0;
  int bits = 0;
  // Packs 3-bit codes with the lowest bits first and emits each full byte. The codes 4, 1, 0 make
  // 9 bits: byte 0x0C goes out and one bit stays in acc for the next code.
  auto put = [&](uint32_t code) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) {
      data += static_cast<char>(acc & 0xFF);
      acc >>= 8;
      bits -= 8;
    }
  };
  int pixel = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      if (pixel++ % 2 == 0) put(4);
      // The shift takes the leftmost pixel from the top bit. A set bit becomes colour index 1, a
      // clear one index 0.
      put((kRows[index][y] >> (7 - x)) & 1 ? 1u : 0u);
    }
  // End code. With 64 pixels and 32 clear codes this makes 97 codes or 291 bits, so 3 bits are
  // left over and the flush below adds a 37th byte.
  put(5);
  if (bits > 0) data += static_cast<char>(acc & 0xFF);
  g += '\x02';
  // GIF data travels in sub-blocks of at most 255 bytes, each led by its length. The 37 bytes here
  // fit in one, and the zero byte after the loop marks the end of the data.
  for (size_t at = 0; at < data.size(); at += 255) {
    size_t n = std::min<size_t>(255, data.size() - at);
    g += static_cast<char>(n);
    g.append(data, at, n);
  }
  g += '\0';
  g += '\x3B';
  return g;
}

// Stores an image part and its relationship; the relationship is kept only
// when the part arrived whole.
int StoreImage(DocxWriterState& s, const char* extension, const void* bytes, size_t size, int* idOut) {
  // One counter numbers the GIF, PNG and JPEG parts alike, and the same number names the part and
  // its relationship: 7 gives media/image7.png and rId7. If the write fails, the counter and idOut
  // stay as they were, so the next image takes the number.
  const int n = s.imageCounter;
  std::string name = "media/image" + std::to_string(n) + extension;
  if (s.zip.AddFile(name.c_str(), bytes, size) != 1) return VK_ERR_FILE_WRITE;
  AddRelationship(s.rels.cursor, kRelImage, "/" + name, "rId" + std::to_string(n));
  ++s.imageCounter;
  *idOut = n;
  return VK_SUCCESS;
}

void Fill(DocxWriterState& s, pugi::xml_node shape, const LOGBRUSH* brush) {
  // A missing or hollow (style 1) brush adds no v:fill element. Filled() tests the same condition,
  // so both must change together.
  if (!brush || brush->lbStyle == 1) return;
  pugi::xml_node fill = shape.append_child("v:fill");
  if (brush->lbStyle == 2) {
    SetAttr(fill, "type", "pattern");
    SetAttr(fill, "color", Color(brush->lbColor).c_str());
    static const char* const kTitles[] = {"Light horizontal",   "Light vertical", "Light upward diagonal",
                                          "Light downward diagonal", "Large grid",  "Outlined diamond"};
    // Hatch numbers beyond the six known patterns use pattern 0, which keeps the index inside
    // kTitles, hatchIds and the rows in HatchGif.
    int h = brush->lbHatch > 5 ? 0 : static_cast<int>(brush->lbHatch);
    int id = s.hatchIds[h];
    // Each pattern is stored once and then reused by id. Bit h of hatchMask tells whether
    // hatchIds[h] is valid; for pattern 3 that is the value 8. If storing fails the bit stays
    // clear, so the next brush with this pattern tries again, and the current fill keeps its type
    // and colour without an image.
    bool have = (s.hatchMask & (1 << h)) != 0;
    if (!have) {
      std::string gif = HatchGif(h);
      have = StoreImage(s, ".gif", gif.data(), gif.size(), &id) == VK_SUCCESS;
      if (have) {
        s.hatchIds[h] = id;
        s.hatchMask |= 1 << h;
      }
    }
    if (have) {
      SetAttr(fill, "r:id", ("rId" + std::to_string(id)).c_str());
      SetAttr(fill, "o:title", kTitles[h]);
    }
  } else {
    SetAttr(fill, "type", "solid");
    SetAttr(fill, "color", Color(brush->lbColor).c_str());
  }
  // Read while the shape is being written, so a later change of opacity does not alter shapes
  // already in the tree.
  SetAttr(fill, "opacity", FormatReal(s.opacity, 2).c_str());
}

const char* Filled(const LOGBRUSH* brush) { return brush && brush->lbStyle != 1 ? "true" : "false"; }

// Writes "x,y" pairs in points, joined by commas. With close set, the first point is repeated at
// the end unless the last one already equals it: (0,0), (10,0), (10,10) yields four pairs.
std::string PointsText(const DocxWriterState& s, const VK_POINT* points, int count, bool close) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i) text += ',';
    text += Pt(s, points[i].x) + "pt," + Pt(s, points[i].y) + "pt";
  }
  if (close && count > 0 && (points[0].x != points[count - 1].x || points[0].y != points[count - 1].y))
    text += "," + Pt(s, points[0].x) + "pt," + Pt(s, points[0].y) + "pt";
  return text;
}

// Declares s for the function body and opens a try block, so it has to be paired with
// DOCX_SHAPE_END. The order of the tests matters: with shape drawing switched off, a call succeeds
// before its other arguments are checked.
#define DOCX_SHAPE_GUARD(check)                        \
  DocxWriterState* s = State(data);                   \
  if (!s) return VK_ERR_INVALID_PARAMETER;            \
  if (!s->drawShapes) return VK_SUCCESS;              \
  if (check) return VK_ERR_INVALID_PARAMETER;         \
  try {
// Closes the try block opened by the guard. Exceptions stop here and turn into a return value of
// 0, so they do not pass out to the caller of the function table.
#define DOCX_SHAPE_END \
  }                    \
  catch (...) {        \
    return 0;          \
  }

}  // namespace

int Docx_Polyline(void* data, const VK_POINT* points, int count, const LOGPEN* pen) {
  DOCX_SHAPE_GUARD(!points || count < 2)
  pugi::xml_node shape = ShapeRun(*s).append_child("v:polyline");
  // The points are page positions already, so the style has no offset or size. The z-index is
  // fixed and zOrder is not advanced.
  SetAttr(shape, "style", (std::string("position:absolute;z-index:-1") + kPageAnchor).c_str());
  SetAttr(shape, "points", PointsText(*s, points, count, false).c_str());
  StrokeAttributes(*s, shape, pen);
  // Needed because VML fills a shape unless told otherwise, even an open line.
  SetAttr(shape, "filled", "false");
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Polygon(void* data, const VK_POINT* points, int count, const LOGPEN* pen, const LOGBRUSH* brush, void*) {
  // Null points are an error, but fewer than three points just draw nothing and succeed.
  DOCX_SHAPE_GUARD(!points)
  if (count < 3) return VK_SUCCESS;
  pugi::xml_node shape = ShapeRun(*s).append_child("v:polyline");
  SetAttr(shape, "style", (std::string("position:absolute;z-index:-1") + kPageAnchor).c_str());
  // The outline is closed through the point list, because a v:polyline does not join its ends by
  // itself.
  SetAttr(shape, "points", PointsText(*s, points, count, true).c_str());
  if (pen) StrokeAttributes(*s, shape, pen);
  // A solid white brush on three or four points is written as unfilled, whereas a white pentagon
  // is marked as filled.
  bool white = brush && brush->lbColor == 0xFFFFFF && count <= 4;
  SetAttr(shape, "filled", white ? "false" : Filled(brush));
  Fill(*s, shape, brush);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Ellipse(void* data, const VK_POINT* centre, uint32_t rx, uint32_t ry, const LOGPEN* pen,
                 const LOGBRUSH* brush) {
  DOCX_SHAPE_GUARD(!centre)
  pugi::xml_node shape = ShapeRun(*s).append_child("v:oval");
  ++s->zOrder;
  // Centre and radii become a box: centre (100,80) with radii 30 and 20 gives left 70, top 60, 60
  // wide and 40 high. The casts matter because subtracting an unsigned radius from a smaller
  // coordinate would wrap around to a huge value.
  SetAttr(shape, "style",
          BoxStyle(*s, centre->x - static_cast<double>(rx), centre->y - static_cast<double>(ry), 2.0 * rx, 2.0 * ry,
                   FormatReal(s->zOrder, 2))
              .c_str());
  StrokeAttributes(*s, shape, pen);
  SetAttr(shape, "filled", Filled(brush));
  Fill(*s, shape, brush);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

// A point is drawn as an ellipse of radius 1, outlined and filled in the same colour. A null point
// is rejected here, before Docx_Ellipse looks at the drawing switch, so it is an error even with
// shapes turned off.
int Docx_Vertex(void* data, const VK_POINT* point, uint32_t color) {
  if (!point) return State(data) ? VK_ERR_INVALID_PARAMETER : VK_ERR_INVALID_PARAMETER;
  LOGPEN pen{0, {1, 1}, color};
  LOGBRUSH brush{0, color, 0};
  return Docx_Ellipse(data, point, 1, 1, &pen, &brush);
}

int Docx_Line(void* data, const VK_POINT* start, const VK_POINT* end, const LOGPEN* pen) {
  DOCX_SHAPE_GUARD(!start || !end)
  pugi::xml_node shape = ShapeRun(*s).append_child("v:line");
  ++s->zOrder;
  SetAttr(shape, "style", ("position:absolute;z-index:" + std::to_string(s->zOrder) + kPageAnchor).c_str());
  // Both ends are page positions, so the line needs no box in its style.
  SetAttr(shape, "from", (Pt(*s, start->x) + "pt," + Pt(*s, start->y) + "pt").c_str());
  SetAttr(shape, "to", (Pt(*s, end->x) + "pt," + Pt(*s, end->y) + "pt").c_str());
  StrokeAttributes(*s, shape, pen);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Arc(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, double start, double sweep) {
  DOCX_SHAPE_GUARD(!centre)
  pugi::xml_node shape = ShapeRun(*s).append_child("v:arc");
  ++s->zOrder;
  const double r = radius;
  SetAttr(shape, "style", BoxStyle(*s, centre->x - r, centre->y - r, 2 * r, 2 * r, std::to_string(s->zOrder)).c_str());
  // Converts from degrees counted counter-clockwise from the right to VML's, counted clockwise
  // from the top. Start 0 with sweep 90 gives a startangle of 90 and an endangle of 0.
  SetAttr(shape, "startangle", FormatReal(90 - start, 6).c_str());
  SetAttr(shape, "endangle", FormatReal(90 - (start + sweep), 6).c_str());
  SetAttr(shape, "filled", "false");
  StrokeAttributes(*s, shape, pen);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Rectangle(void* data, const VK_POINT* a, const VK_POINT* b, const LOGPEN* pen, const LOGBRUSH* brush) {
  DOCX_SHAPE_GUARD(!a || !b)
  pugi::xml_node shape = ShapeRun(*s).append_child("v:rect");
  ++s->zOrder;
  // The two points may be any opposite corners: (50,40) and (10,90) give left 10, top 40, width 40
  // and height 50.
  SetAttr(shape, "style",
          BoxStyle(*s, std::min(a->x, b->x), std::min(a->y, b->y), std::abs(a->x - b->x), std::abs(a->y - b->y),
                   std::to_string(s->zOrder))
              .c_str());
  StrokeAttributes(*s, shape, pen);
  SetAttr(shape, "filled", Filled(brush));
  Fill(*s, shape, brush);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Pie(void* data, const VK_POINT* centre, uint32_t radius, const LOGPEN* pen, const LOGBRUSH* brush,
             double start, double sweep) {
  DOCX_SHAPE_GUARD(!centre)
  if (!std::isfinite(start) || !std::isfinite(sweep)) return VK_ERR_INVALID_PARAMETER;
  // A backward sweep is turned into a forward one from its other end. Start 30 with sweep -60
  // becomes start -30 with sweep 60, then start 330 and end 30 after the wrapping below.
  if (sweep < 0) {
    start += sweep;
    sweep = -sweep;
  }
  start = std::fmod(start, 360.0);
  if (start < 0) start += 360;
  // The slightly larger divisor lets a sweep of exactly 360 survive as a full circle; a plain 360
  // would reduce it to 0.
  double end = start + std::fmod(sweep, 360.0 + 1e-9);
  while (end > 360) end -= 360;
  if (end <= 0) end += 360;
  const double r = radius, k = 3.14159 / 180;
  auto tw = [&](double v) { return std::to_string(static_cast<long long>(ToTwips(*s, v / 1.5))); };
  auto point = [&](double x, double y) { return tw(x) + "," + tw(y); };
  // Path coordinates count from the corner of the shape's box, so the centre is (r, r). The sine
  // is subtracted because y grows downwards: with r 100, an angle of 90 lands at (100, 0).
  std::string E = point(r + r * std::cos(end * k), r - r * std::sin(end * k));
  std::string C = point(r, r);
  std::string S = point(r + r * std::cos(start * k), r - r * std::sin(start * k));
  // Runs from the end point to the centre and on to the start point, then follows the circle
  // inside the box counter-clockwise back to the end point, closes and ends.
  std::string path = "m " + E + " l " + C + " " + S + " at " + point(0, 0) + "," +
                     point(std::trunc(2 * r), std::trunc(2 * r)) + "," + S + "," + E + " x e";
  pugi::xml_node shape = ShapeRun(*s).append_child("v:shape");
  ++s->zOrder;
  SetAttr(shape, "style", BoxStyle(*s, centre->x - r, centre->y - r, 2 * r, 2 * r, std::to_string(s->zOrder)).c_str());
  StrokeAttributes(*s, shape, pen);
  SetAttr(shape, "filled", Filled(brush));
  SetAttr(shape.append_child("v:path"), "v", path.c_str());
  Fill(*s, shape, brush);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Polydraw(void* data, const VK_POINT* points, const uint8_t* types, int count, const LOGPEN* pen,
                  const LOGBRUSH* brush) {
  DOCX_SHAPE_GUARD(!points || !types || count < 1)
  int minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
  // Control points of curves count too. A Bezier curve stays within the hull of its points, so the
  // box encloses the whole path.
  for (int i = 1; i < count; ++i) {
    minX = std::min(minX, points[i].x);
    maxX = std::max(maxX, points[i].x);
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  const double w = static_cast<double>(maxX) - minX, h = static_cast<double>(maxY) - minY;
  // A flat path keeps its flat coordinate at 0 instead of dividing by zero.
  auto cx = [&](int x) { return std::to_string(w > 0 ? static_cast<long long>((x - minX) / w * 21600) : 0); };
  // Scales into a grid of 21600 units, which must match the coordsize set below. In a box from 10
  // to 110, coordinate 35 becomes 25 / 100 * 21600 = 5400.
  auto cy = [&](int y) { return std::to_string(h > 0 ? static_cast<long long>((y - minY) / h * 21600) : 0); };
  std::string path;
  auto command = [&](const std::string& text) {
    if (!path.empty()) path += ' ';
    path += text;
  };
  int previous = 0;
  for (int i = 0; i < count;) {
    // Bit 0 is the close flag and the rest is the kind of point: 6 moves, 2 draws a line, 4 a
    // Bezier curve.
    const int type = types[i] & ~1;
    const bool close = types[i] & 1;
    if (type == 6) {
      command("m " + cx(points[i].x) + "," + cy(points[i].y));
      ++i;
    } else if (type == 2) {
      std::string xy = cx(points[i].x) + "," + cy(points[i].y);
      // Successive line points share one command letter, so a move and two lines give "m x,y l
      // x,y,x,y".
      if (previous == 2)
        path += "," + xy;
      else
        command("l " + xy);
      if (close) command("x");
      ++i;
    } else if (type == 4 && i + 2 < count) {
      // A curve takes three points at once, two control points and the end point. With fewer than
      // three left, the points go to the last branch instead.
      std::string values;
      for (int k = 0; k < 3; ++k) values += (k ? "," : "") + cx(points[i + k].x) + "," + cy(points[i + k].y);
      if (previous == 4)
        path += "," + values;
      else
        command("c " + values);
      if (types[i + 2] & 1) command("x");
      i += 3;
    } else {
      // Unknown kinds and incomplete curves add no coordinates, but their close flag still counts.
      if (close) command("x");
      ++i;
    }
    previous = close ? 0 : type;
  }
  command("e");
  pugi::xml_node shape = ShapeRun(*s).append_child("v:shape");
  ++s->zOrder;
  SetAttr(shape, "style", BoxStyle(*s, minX, minY, w, h, std::to_string(s->zOrder)).c_str());
  SetAttr(shape, "path", path.c_str());
  SetAttr(shape, "coordsize", "21600,21600");
  StrokeAttributes(*s, shape, pen);
  bool white = brush && brush->lbColor == 0xFFFFFF && count <= 4;
  SetAttr(shape, "filled", white ? "false" : Filled(brush));
  Fill(*s, shape, brush);
  Stroke(shape, pen);
  return VK_SUCCESS;
  DOCX_SHAPE_END
}

int Docx_Bitmap(void* data, const VK_RECT* destination, BITMAPHANDLE* bitmap, float) {
  DocxWriterState* s = State(data);
  if (!s) return VK_ERR_INVALID_PARAMETER;
  // Unlike in the shape functions, the arguments are checked before the drawing switch, so a null
  // one is an error even with images off. Bitmaps up to 2 pixels wide are skipped as a success.
  if (!destination || !bitmap) return VK_ERR_INVALID_PARAMETER;
  if (!s->drawImages || bitmap->Width <= 2) return VK_SUCCESS;
  try {
    // JPEG has no alpha channel, so 32-bit bitmaps go out as PNG and other depths as 24-bit JPEG.
    const bool png = bitmap->BitsPerPixel == 32;
    void* memory = nullptr;
    uint64_t size = 0;
    int status = png ? V_SaveBitmapMemoryA(&memory, bitmap, VK_FMT_PNG, 32, 2, &size)
                     : V_SaveBitmapMemoryA(&memory, bitmap, VK_FMT_JPEG, 24, 128, &size);
    if (status != VK_SUCCESS) {
      // A failed save may still have handed over a block, which has to be released here.
      if (memory) V_GlobalFree(memory);
      return status;
    }
    const void* bytes = WinGlobalLock(memory);
    int id = 0;
    // The block is unlocked and freed before this status is tested, so a failed write releases it
    // too. The shape is added only after that test, so none refers to an image that was not
    // stored.
    status = StoreImage(*s, png ? ".png" : ".jpg", bytes, static_cast<size_t>(size), &id);
    WinGlobalUnlock(memory);
    V_GlobalFree(memory);
    if (status != VK_SUCCESS) return status;
    ++s->zOrder;
    pugi::xml_node shape = ShapeRun(*s).append_child("v:shape");
    const VK_RECT& r = *destination;
    SetAttr(shape, "style",
            BoxStyle(*s, r.left, r.top, std::abs(static_cast<double>(r.right) - r.left),
                     std::abs(static_cast<double>(r.bottom) - r.top), std::to_string(s->zOrder))
                .c_str());
    SetAttr(shape, "filled", "false");
    // Must be the id that StoreImage gave the relationship, or the shape would not find its
    // picture.
    SetAttr(shape.append_child("v:imagedata"), "r:id", ("rId" + std::to_string(id)).c_str());
    return VK_SUCCESS;
  } catch (...) {
    return 0;
  }
}

}  // namespace vkdocx
