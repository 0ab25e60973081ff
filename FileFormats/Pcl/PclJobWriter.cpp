// The PCL writer: a vector drawing as a one-page PCL 5 job. PJL header,
// page set-up into HP-GL/2, every object as HP-GL/2 in page dots (the
// drawing centred on a 2330 x 3357-dot page, landscape when wider than
// tall), text as PCL text, rasters as PackBits raster rows, PJL trailer.
#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PclState.h"
#include "vkbitmap.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

constexpr uint32_t kBezierOption = 8388608u;  // bit 23: BZ instead of flattened curves
// This is 2^30 - 1, so even the difference of two clamped coordinates, at most 2147483646, still
// fits an int; PclWriteRaster relies on that when it subtracts them.
constexpr double kMaxDots = 1073741823.0;
const char kJobName[] = "VORK Technologies, Inc. - PCL writer";

// One job's state, shared by the writing helpers below. While status holds an error, Add drops
// output, so the helpers can write without testing each call. cx and cy are the point of the
// drawing that lands on the page centre, and s is the number of dots per drawing unit. lastLine
// and lastFill hold what was last sent; -1 means nothing yet, so the first selection gets through.
struct PclWriterContext {
  VKRHANDLE file = 0;
  VecWriter writer{};
  int status = VK_SUCCESS;
  VecDrawing* drawing = nullptr;
  double cx = 0, cy = 0, s = 1, pageW = 2330, pageH = 3357;
  int lastLine = -1, lastFill = -1;
  int textDirect = 0;
  uint32_t options = 0;
};

// The writer's flush: 0 when the bytes went out (a positive answer would ask
// the buffer to grow instead); after a failure nothing more is written.
int Flush(const void* bytes, uint32_t count, void* user) {
  auto* c = static_cast<PclWriterContext*>(user);
  if (c->status != VK_SUCCESS) return c->status;
  if (V_RedirectedWrite(c->file, bytes, static_cast<int32_t>(count)) != static_cast<int32_t>(count))
    c->status = VK_ERR_FILE_WRITE;
  return c->status == VK_SUCCESS ? 0 : c->status;
}

// Put and Putf both end here. Flush may have stored its own error in status during the add, and
// that one is kept rather than overwritten by the add's return value.
void Add(PclWriterContext* c, const void* data, size_t n) {
  if (c->status != VK_SUCCESS || n == 0) return;
  const int st = V_VecWriterAdd(&c->writer, data, static_cast<uint32_t>(n));
  if (st != VK_SUCCESS && c->status == VK_SUCCESS) c->status = st;
}
void Put(PclWriterContext* c, const std::string& t) { Add(c, t.data(), t.size()); }

template <class... A>
void Putf(PclWriterContext* c, const char* format, A... a) {
  // snprintf returns the length the full text would have had, so a longer result is cut to the 799
  // characters that are really in the buffer.
  char buffer[800];
  const int n = std::snprintf(buffer, sizeof buffer, format, a...);
  if (n > 0) Add(c, buffer, static_cast<size_t>(std::min(n, 799)));
}

int Clamp(double v) {
  if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v > 0 ? static_cast<int>(kMaxDots) : -static_cast<int>(kMaxDots));
  return static_cast<int>(std::fmax(-kMaxDots, std::fmin(kMaxDots, v)));
}

// Drawing coordinates to page dots (y up), truncated toward zero.
void Map(const PclWriterContext* c, const VecPoint& p, int* x, int* y) {
  *x = Clamp((p.x - c->cx) * c->s + c->pageW / 2);
  *y = Clamp((p.y - c->cy) * c->s + c->pageH / 2);
}

// Line and fill types are sent only when they differ from lastLine and lastFill. Without a brush
// the fill type is left as it was. The cache stays right across text and rasters because a PCL
// printer keeps its HP-GL/2 state while it is in PCL mode.
void PclSelectPenAndFill(PclWriterContext* c, const VecPenDesc* pen, const VecBrushDesc* brush) {
  VecLogPen lp{};
  VecLogBrush lb{};
  const bool havePen = pen && V_VecGetLogPen(pen, &lp) == VK_SUCCESS;
  const bool haveBrush = brush && V_VecGetLogBrush(brush, &lb) == VK_SUCCESS;
  if (haveBrush && lb.style != 1) Put(c, "SP1;");
  // A pen that is null or cannot be read counts as style 0. Like other styles outside 1 to 4 it
  // takes the default branch, where LT without a number means a solid line.
  const int style = havePen ? static_cast<int>(lp.style) : 0;
  if (style != c->lastLine) {
    switch (style) {
      case 1: Putf(c, "LT%d;", 2); break;
      case 2: Putf(c, "LT%d;", 1); break;
      case 3: Putf(c, "LT%d;", 4); break;
      case 4: Putf(c, "LT%d;", 6); break;
      default: Put(c, "LT;"); break;
    }
    c->lastLine = style;
  }
  if (haveBrush) {
    // Brush style 0 gives FT2, a solid fill. Style 2 gives FT3, parallel lines, for hatch 3 and
    // FT4, crossed lines, for the other hatches.
    const int fill = lb.style == 0 ? 2 : lb.style == 2 ? (lb.hatch == 3 ? 3 : 4) : 0;
    if (fill != c->lastFill) {
      Putf(c, "FT%d;", fill);
      c->lastFill = fill;
    }
  }
}

// continued marks a piece of a longer path: the caller has already selected the pen, and no
// closing PU is sent. The first point is reached pen up in both cases, so for an unbroken line a
// piece must start where the last one ended. A single point gives just a move and prints nothing.
void PclWritePolyline(PclWriterContext* c, const VecPoint* p, int32_t n, const VecPenDesc* pen, bool continued) {
  if (n <= 0) return;
  if (!continued) PclSelectPenAndFill(c, pen, nullptr);
  int x = 0, y = 0;
  Map(c, p[0], &x, &y);
  Putf(c, "PU%d,%d;", x, y);
  for (int32_t i = 1; i < n; ++i) {
    Map(c, p[i], &x, &y);
    Putf(c, "PD%d,%d;", x, y);
  }
  if (!continued) Putf(c, "PU%d,%d;", x, y);
}

// Draws one cubic curve from four control points, either as a single BZ or as short lines computed
// from the Bernstein form. step must be greater than zero, or the loop over t would not end.
void PclWriteBezier(PclWriterContext* c, const VecPoint* p, const VecPenDesc* pen, double step) {
  PclSelectPenAndFill(c, pen, nullptr);
  if (c->options & kBezierOption) {
    int x[4], y[4];
    for (int i = 0; i < 4; ++i) Map(c, p[i], &x[i], &y[i]);
    // BZ starts from the current pen position, so the move supplies the first point and the other
    // three are its parameters. The pen must be down for the curve to leave ink.
    Putf(c, "PU%d,%d;PD;", x[0], y[0]);
    Putf(c, "BZ%d,%d,%d,%d,%d,%d;", x[1], y[1], x[2], y[2], x[3], y[3]);
    return;
  }
  VecPoint prev = p[0];
  // With step 0.5, t takes the values 0, 0.5 and 1. With 0.1 the tenth addition lands just below 1
  // in double arithmetic, so the end of the curve is still drawn. The pass at t = 0 merely goes
  // from p[0] to itself.
  for (double t = 0; t <= 1; t += step) {
    const double u = 1 - t;
    VecPoint q{};
    q.x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
    q.y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
    const VecPoint seg[2] = {prev, q};
    PclWritePolyline(c, seg, 2, pen, true);
    prev = q;
  }
}

// The sweep as the drawing has it: a clockwise arc is not a turn longer.
void PclWriteArc(PclWriterContext* c, const VecPoint& centre, double radius, double start, double sweep, VecPoint* a,
                 VecPoint* b) {
  const double s0 = start * M_PI / 180, e0 = (start + sweep) * M_PI / 180;
  const VecPoint sp{centre.x + radius * std::cos(s0), centre.y + radius * std::sin(s0), 0, 0};
  // The ends go back in drawing coordinates, not dots, so that the chord case can hand them to
  // PclWritePolyline, which maps them itself.
  if (a) *a = sp;
  if (b) *b = {centre.x + radius * std::cos(e0), centre.y + radius * std::sin(e0), 0, 0};
  int written = 0;
  if (sweep != 0 && std::isfinite(sweep)) {
    // AA receives whole degrees: 59.9 becomes 59, and a sweep shorter than one degree is lifted to
    // 1 or -1 so that it does not vanish. A zero or non-finite sweep stays 0.
    written = static_cast<int>(std::fmax(-1e6, std::fmin(1e6, sweep)));
    if (written == 0) written = sweep > 0 ? 1 : -1;
  }
  int x = 0, y = 0, mx = 0, my = 0;
  Map(c, sp, &x, &y);
  Map(c, centre, &mx, &my);
  // AA draws only with the pen down: a pen-up arc is a mere move.
  Putf(c, "PU%d,%d;PD;AA%d,%d,%d;", x, y, mx, my, written);
}

void PclWriteFilledPointList(PclWriterContext* c, const VecPolyPoint* list, const VecPenDesc* pen) {
  // The pen has to be chosen before PM0. PclWriteBezier selects it again inside polygon mode, and
  // because the style then equals lastLine, no LT lands among the polygon's points.
  PclSelectPenAndFill(c, pen, nullptr);
  // PM0 empties the polygon buffer and takes the pen position as its first point; PM1 closes that
  // piece at once, so the list's own points start a fresh one. Until PM2, moves and lines are
  // collected rather than drawn; FP then fills them.
  Put(c, "PM0;PM1;");
  VecPoint current = list->count > 0 ? list->points[0] : VecPoint{};
  for (int32_t i = 0; i < list->count && c->status == VK_SUCCESS;) {
    // Bit 0 of a type byte is the close flag and is masked off, so 3 is a line that also closes
    // its figure. 6 is a move, 2 a line, and 4 a curve that takes three entries.
    const uint8_t t = list->types[i] & ~1;
    if (t == 6) {
      current = list->points[i++];
    } else if (t == 2) {
      const VecPoint seg[2] = {current, list->points[i]};
      PclWritePolyline(c, seg, 2, pen, true);
      current = list->points[i++];
    } else if (t == 4 && i + 2 < list->count) {
      const VecPoint p[4] = {current, list->points[i], list->points[i + 1], list->points[i + 2]};
      PclWriteBezier(c, p, pen, 0.5);
      current = list->points[i + 2];
      i += 3;
    } else {
      // An unknown type, or a curve short of its three points, is stepped over one entry at a
      // time, which also keeps the loop moving.
      ++i;
    }
  }
  Put(c, "PM1;PM2;FP;");
}

// An open or unfilled curve is its outline: strokes, not a filled polygon.
void PclWriteStrokedPointList(PclWriterContext* c, const VecPolyPoint* list, const VecPenDesc* pen) {
  PclSelectPenAndFill(c, pen, nullptr);
  VecPoint current{}, start{};
  for (int32_t i = 0; i < list->count && c->status == VK_SUCCESS;) {
    const uint8_t t = list->types[i] & ~1;
    bool close = (list->types[i] & 1) != 0;
    if (t == 6) {
      current = start = list->points[i++];
      continue;
    }
    if (t == 4 && i + 2 < list->count) {
      const VecPoint p[4] = {current, list->points[i], list->points[i + 1], list->points[i + 2]};
      PclWriteBezier(c, p, pen, 0.1);
      // A curve's close flag sits on its last point, not on the first one read above.
      close = (list->types[i + 2] & 1) != 0;
      current = list->points[i + 2];
      i += 3;
    } else if (t == 2) {
      const VecPoint seg[2] = {current, list->points[i]};
      PclWritePolyline(c, seg, 2, pen, true);
      current = list->points[i++];
    } else {
      ++i;
      continue;
    }
    if (close) {
      // After the line back, current is the figure's start as well, so a line that follows without
      // a move begins there.
      const VecPoint back[2] = {current, start};
      PclWritePolyline(c, back, 2, pen, true);
      current = start;
    }
  }
}

// Turns the object into a point list and writes that. The list belongs to this function and is
// freed here; an object that cannot be converted is left out of the job without an error.
void WriteFlattened(PclWriterContext* c, const VecObject* h, const VecPenDesc* pen, bool filled = true) {
  VecPolyPoint list{};
  if (V_VecCreatePolyPoint(h, &list) != VK_SUCCESS) return;
  if (filled) PclWriteFilledPointList(c, &list, pen);
  else PclWriteStrokedPointList(c, &list, pen);
  V_VecFreePolyPoint(&list);
}

// A brush that cannot be read counts as hollow, so its shape is drawn as an outline.
bool Hollow(const VecBrushDesc& brush) {
  VecLogBrush lb{};
  return V_VecGetLogBrush(&brush, &lb) != VK_SUCCESS || lb.style == 1;
}

struct Face {
  const char* name;
  int typeface;
};
// Order matters, because the search takes the first entry that begins with the face asked for.
const Face kFaces[] = {{"Arial", 16602},          {"Albertus", 4362},       {"CG Times", 4101},
                       {"Times New Roman", 16901}, {"ITC Zap Dingbats", 4141}, {"Univers", 4148},
                       {"Letter Gothic", 4102},    {"Antique Olive", 4168},  {"Clarendon Cond", 4140},
                       {"Coronet", 4116},          {"Garamond", 4197},       {"Marigold", 4297},
                       {"CG Omega", 4113},         {"Windings", 6826},       {"Symbol", 16686},
                       {"Winding", 31402},         {"Verdana", 16602},       {"Courier", 4099},
                       {"Claredon", 4140},         {"Garamond Antiqua", 4197}, {"Wingdings", 31402}};

}  // namespace

// The comparison runs over the length of face, so a shortened name matches: Times gives 16901. A
// longer one does not: Courier New is no beginning of Courier and ends at the default 4099, which
// is Courier's number too. A null or empty face has length 0 and takes the first entry, 16602.
int PclTypefaceForFace(const char* face) {
  const size_t n = face ? std::strlen(face) : 0;
  for (const Face& f : kFaces)
    if (std::strncmp(f.name, face ? face : "", n) == 0) return f.typeface;
  return 4099;
}

namespace {

int PclWriteText(PclWriterContext* c, VecTextObject* t) {
  VecPoint anchor = t->base;
  // The low four flag bits replace coordinates of base by the text's bounds: 0x03 takes x from the
  // first corner, 0x0C takes y from the second. If the bounds cannot be had, base is used.
  if (t->flags & 0x0F) {
    VecPoint a{}, b{};
    if (V_VecGetObjectParallelogram(c->drawing, &t->header, &a, &b, 0) == VK_SUCCESS) {
      if (t->flags & 0x03) anchor.x = a.x;
      if (t->flags & 0x0C) anchor.y = b.y;
    }
  }
  int x = 0, y = 0;
  Map(c, anchor, &x, &y);
  // PCL counts y down from the top, HP-GL/2 up from the bottom: on a 3357-dot page, 3000 becomes
  // 357.
  y = Clamp(c->pageH - y);
  // Converts dots at 300 per inch to points at 72 per inch: a height of 100 at scale 0.5 is 50
  // dots, or 12 points.
  int size = Clamp(std::fabs(t->height) * 72 / 300 * c->s);
  const char* text = t->text ? t->text : "";
  if (std::strcmp(text, "%") == 0 && std::strcmp(t->font.font.faceName, "Courier New") == 0)
    size = static_cast<int>(size * 0.75);
  // Small text can truncate to 0, so the least size sent is 1 point.
  if (size == 0) size = 1;
  const int typeface = PclTypefaceForFace(t->font.font.faceName);
  const int status = c->status;
  // ESC % A leaves HP-GL/2 for PCL. The next sequence asks for proportional spacing, height,
  // italic, stroke weight and typeface, and the last one places the cursor in dots. Weight 700
  // goes out as bold (3), other weights as 0.
  Putf(c, "\x1b%%A\x1b(s1p%dv%ds%db%dT\x1b*p%dx%dY", size, t->font.font.italic ? 1 : 0,
       t->font.font.weight == 700 ? 3 : 0, typeface, x, y);
  if (c->status == VK_SUCCESS && status == VK_SUCCESS) {
    // Control bytes would be commands in the job: only printable bytes are text.
    std::string clean;
    for (const char* p = text; *p; ++p)
      if (static_cast<uint8_t>(*p) >= 0x20 && static_cast<uint8_t>(*p) != 0x7F) clean.push_back(*p);
    // Put is used and not Putf, as a percent sign in the text would be taken for a format.
    Put(c, clean);
  }
  // Returns to HP-GL/2, the mode in which the next object's commands are written.
  Put(c, "\x1b%1B");
  return c->status;
}

}  // namespace

namespace {

// Enumeration callback: 1 goes on to the next object, 0 ends the walk at the first text or raster,
// since one is enough.
int FindPrintedMatter(VecDrawing*, void* descriptor, void* user) {
  const uint32_t kind = static_cast<VecObject*>(descriptor)->kind;
  if (kind != VEC_KIND_TEXT && kind != VEC_KIND_RASTER) return 1;
  *static_cast<bool*>(user) = true;
  return 0;
}

}  // namespace

// True only for finite bounds of positive width and height in a drawing that holds at least one
// text or raster. lo and hi may have been changed even when the answer is false, so test it before
// using them.
bool PrintedPageFrame(VecDrawing* drawing, VecPoint* lo, VecPoint* hi) {
  if (V_VecGetParallelogram(drawing, lo, hi) != VK_SUCCESS || !std::isfinite(lo->x) || !std::isfinite(lo->y) ||
      !std::isfinite(hi->x) || !std::isfinite(hi->y) || !(hi->x > lo->x) || !(hi->y > lo->y))
    return false;
  bool printed = false;
  V_VecEnumObjectsRaw(drawing, FindPrintedMatter, &printed);
  return printed;
}

// Scales the source to w by h, halftones it and returns rows of one bit per pixel in which 1 is
// ink. line receives the distance between rows, which can exceed the bytes that hold pixels. Once
// target exists, it is freed on success and failure alike.
int HalftoneInkRows(const BITMAPHANDLE* source, int32_t w, int32_t h, std::vector<uint8_t>* rows, int32_t* line) {
  BITMAPHANDLE target{};
  int st = V_DupBitmapNewDim(&target, source, sizeof target, w, h);
  if (st != VK_SUCCESS) return st;
  st = V_ResizeBitmap(source, &target, 2);
  if (st == VK_SUCCESS) st = V_HalfToneBitmap(&target, 1);
  if (st == VK_SUCCESS) st = V_ChangeBitmapViewPerspective(nullptr, &target, sizeof target, 1);
  // The caller walks h rows of w pixels, so a result of another size could make it read outside
  // rows.
  if (st == VK_SUCCESS && (target.Width != w || target.Height != h)) st = VK_ERR_INVALID_PARAMETER;
  if (st != VK_SUCCESS) {
    V_FreeBitmap(&target);
    return st;
  }
  *line = target.BytesPerLine;
  const int32_t rowBytes = (target.Width + 7) / 8;
  // A failed allocation is turned into a status here; letting the exception out would leave target
  // unfreed.
  try {
    rows->assign(static_cast<size_t>(*line) * target.Height, 0);
  } catch (...) {
    V_FreeBitmap(&target);
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t yy = 0; yy < target.Height; ++yy) {
    uint8_t* r = &(*rows)[static_cast<size_t>(yy) * *line];
    V_GetBitmapRow(&target, r, yy, static_cast<uint32_t>(*line));
    // The halftone's set bits are white.
    for (int32_t k = 0; k < *line; ++k) r[k] = static_cast<uint8_t>(~r[k]);
    // Inverting can set the unused bits of the last pixel byte, which would print as a black edge.
    // For width 10, 10 % 8 is 2 and the mask is 0xC0, which keeps the two leftmost bits.
    if (target.Width % 8) r[rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - target.Width % 8));
  }
  V_FreeBitmap(&target);
  return VK_SUCCESS;
}

namespace {

// The image is resampled to the number of dots it covers, so one bit is one printer dot. An error
// from HalftoneInkRows returns before anything is written, while the job is still in HP-GL/2.
int PclWriteRaster(PclWriterContext* c, VecRasterObject* o) {
  int x1, y1, x2, y2;
  Map(c, o->p1, &x1, &y1);
  Map(c, o->p2, &x2, &y2);
  const int w = std::abs(x2 - x1), h = std::abs(y2 - y1);
  // A raster that covers no dot, or more than the page, writes nothing.
  if (w <= 0 || h <= 0 || w > 30000 || h > 30000) return VK_SUCCESS;
  std::vector<uint8_t> rows;
  int32_t line = 0;
  const int st = HalftoneInkRows(&o->bitmap.bitmap, w, h, &rows, &line);
  if (st != VK_SUCCESS) return st;
  const int32_t rowBytes = (w + 7) / 8;
  // The cursor goes to the upper left corner: the larger mapped y is the upper edge, turned into a
  // distance from the top. The s and t values are the width and height in dots, and 1A starts the
  // raster at the cursor instead of the left margin.
  Putf(c, "\x1b%%A\x1b*p%dx%dY\x1b*r%ds%dt1A", std::min(x1, x2), Clamp(c->pageH - std::max(y1, y2)), w, h);
  for (int32_t yy = 0; yy < h && c->status == VK_SUCCESS; ++yy) {
    uint8_t* packed = nullptr;
    int32_t n = 0;
    if (PackBitsEncode(&rows[static_cast<size_t>(yy) * line], rowBytes, &packed, &n) != VK_SUCCESS) break;
    // 2m announces PackBits rows. W must carry the exact byte count, because the printer takes
    // that many bytes as data whatever they contain.
    Putf(c, "\x1b*b2m%dW", n);
    Add(c, packed, static_cast<size_t>(n));
    V_LocalFree(packed, VK_SRC);
  }
  // ESC * r C is 4 bytes and ESC % B is 3, hence 7: the raster ends, then HP-GL/2 resumes.
  Add(c, "\x1b*rC\x1b%B", 7);
  return c->status;
}

// Enumeration callback: 1 asks for the next object, while an error status ends the walk and
// becomes the job's result. A kind without a case writes nothing and the walk goes on.
int PclWriteObject(VecDrawing*, void* descriptor, void* user) {
  auto* c = static_cast<PclWriterContext*>(user);
  auto* h = static_cast<VecObject*>(descriptor);
  int st = VK_SUCCESS;
  switch (h->kind) {
    case VEC_KIND_VERTEX: {
      auto* o = static_cast<VecVertexObject*>(descriptor);
      // The point is given twice because a single one would just move the pen; the PD to the same
      // place puts down a dot.
      const VecPoint p[2] = {o->point, o->point};
      PclWritePolyline(c, p, 2, &o->pen, false);
      break;
    }
    case VEC_KIND_LINE: {
      auto* o = static_cast<VecLineObject*>(descriptor);
      const VecPoint p[2] = {o->p1, o->p2};
      PclWritePolyline(c, p, 2, &o->pen, false);
      break;
    }
    case VEC_KIND_RECTANGLE: {
      auto* o = static_cast<VecRectangleObject*>(descriptor);
      PclSelectPenAndFill(c, &o->pen, &o->brush);
      int ax, ay, bx, by;
      Map(c, o->p1, &ax, &ay);
      Map(c, o->p2, &bx, &by);
      // A filled brush is painted (RA) before the edge: an edge alone loses the fill.
      if (o->brush.u.plain.style != 1) Putf(c, "PU%d,%d;RA%d,%d;", ax, ay, bx, by);
      Putf(c, "PU%d,%d;EA%d,%d;", ax, ay, bx, by);
      break;
    }
    case VEC_KIND_POLYLINE: {
      auto* o = static_cast<VecPolylineObject*>(descriptor);
      PclWritePolyline(c, o->points, o->count, &o->pen, false);
      break;
    }
    case VEC_KIND_BEZIER: {
      auto* o = static_cast<VecPolylineObject*>(descriptor);
      // Neighbouring curves share an end point, so the index moves by 3: 7 points make two curves,
      // starting at 0 and 3. Points left over at the end are not drawn.
      for (int32_t i = 0; i + 3 < o->count && c->status == VK_SUCCESS; i += 3) PclWriteBezier(c, o->points + i, &o->pen, 0.1);
      break;
    }
    case VEC_KIND_POLYGON: {
      auto* o = static_cast<VecPolygonObject*>(descriptor);
      if (o->count <= 0) break;
      // The first point is added again at the end, so the polyline draws the closing side too.
      std::vector<VecPoint> pts(o->points, o->points + o->count);
      pts.push_back(o->points[0]);
      PclWritePolyline(c, pts.data(), static_cast<int32_t>(pts.size()), &o->pen, false);
      break;
    }
    case VEC_KIND_ELLIPSE: {
      auto* o = static_cast<VecEllipseObject*>(descriptor);
      WriteFlattened(c, h, &o->pen, !Hollow(o->brush));
      break;
    }
    case VEC_KIND_ELLIPTICAL_ARC: {
      if (VecPolyPoint* list = V_VecObjectGetPolyPoint(c->drawing, h))
        PclWriteStrokedPointList(c, list, &static_cast<VecEllipticalArcObject*>(descriptor)->pen);
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* o = static_cast<VecCircleObject*>(descriptor);
      PclSelectPenAndFill(c, &o->pen, &o->brush);
      int x, y;
      Map(c, o->centre, &x, &y);
      // The radius is rounded to the nearest dot by adding 0.5 before the cut: 12.6 gives 13.
      Putf(c, "PU%d,%d;CI%d;", x, y, Clamp(o->radius * c->s + 0.5));
      break;
    }
    case VEC_KIND_ARC: {
      auto* o = static_cast<VecArcObject*>(descriptor);
      PclSelectPenAndFill(c, &o->pen, nullptr);
      PclWriteArc(c, o->centre, o->radius, o->start, o->sweep, nullptr, nullptr);
      break;
    }
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: {
      auto* o = static_cast<VecPieObject*>(descriptor);
      PclSelectPenAndFill(c, &o->pen, &o->brush);
      if (h->kind == VEC_KIND_PIE) {
        int x, y;
        Map(c, o->centre, &x, &y);
        Putf(c, "PU%d,%d;WG%d,%d,%d;", x, y, Clamp(o->radius * c->s + 0.5), Clamp(o->start), Clamp(o->sweep));
      } else {
        VecPoint a{}, b{};
        PclWriteArc(c, o->centre, o->radius, o->start, o->sweep, &a, &b);
        const VecPoint seg[2] = {a, b};
        PclWritePolyline(c, seg, 2, &o->pen, false);
      }
      break;
    }
    case VEC_KIND_POLYDRAW: {
      auto* o = static_cast<VecPolyDrawObject*>(descriptor);
      VecLogPen lp{};
      VecLogBrush lb{};
      const bool nullPen = V_VecGetLogPen(&o->pen, &lp) == VK_SUCCESS && lp.style == 5;
      // Hollow, or white once the top byte of the colour is masked off. With a null pen as well,
      // nothing would show, so the object is skipped.
      const bool blank = V_VecGetLogBrush(&o->brush, &lb) == VK_SUCCESS &&
                         (lb.style == 1 || (lb.colour & 0xFFFFFF) == 0xFFFFFF);
      if ((h->flags & 1) || (nullPen && blank)) break;
      // A point closing its figure draws the edge back to the figure's start,
      // as the plot writer does (a closed triangle kept only two sides).
      VecPoint current{}, start{};
      // Call this after current has moved to the point just drawn, as the closing line starts from
      // it.
      auto closeFigure = [&](uint8_t type) {
        if (!(type & 1)) return;
        const VecPoint back[2] = {current, start};
        PclWritePolyline(c, back, 2, &o->pen, false);
        current = start;
      };
      for (int32_t i = 0; i < o->count && c->status == VK_SUCCESS;) {
        const uint8_t t = o->types[i] & ~1;
        if (t == 6) {
          current = start = o->points[i++];
        } else if (t == 2) {
          const VecPoint seg[2] = {current, o->points[i]};
          PclWritePolyline(c, seg, 2, &o->pen, false);
          current = o->points[i];
          closeFigure(o->types[i++]);
        } else if (t == 4 && i + 2 < o->count) {
          const VecPoint p[4] = {current, o->points[i], o->points[i + 1], o->points[i + 2]};
          PclWriteBezier(c, p, &o->pen, 0.1);
          current = o->points[i + 2];
          closeFigure(o->types[i + 2]);
          i += 3;
        } else {
          ++i;
        }
      }
      break;
    }
    case VEC_KIND_TEXT: {
      auto* t = static_cast<VecTextObject*>(descriptor);
      const int r = PclWriteText(c, t);
      if (r != VK_SUCCESS && !c->textDirect) {
        c->status = VK_SUCCESS;
        WriteFlattened(c, h, &t->pen);
      }
      break;
    }
    case VEC_KIND_RASTER: st = PclWriteRaster(c, static_cast<VecRasterObject*>(descriptor)); break;
    case VEC_KIND_TYPED_BEZIER:
      WriteFlattened(c, h, &static_cast<VecTypedBezierObject*>(descriptor)->pen, false);
      break;
    case VEC_KIND_SPLINE: WriteFlattened(c, h, &static_cast<VecSplineObject*>(descriptor)->pen, false); break;
    default: break;
  }
  // Errors that PclWriteRaster returns from the halftone step are not in c->status, so they are
  // passed on separately.
  if (st != VK_SUCCESS) return st;
  return c->status == VK_SUCCESS ? 1 : c->status;
}

}  // namespace

// Measures a private copy of the drawing, picks orientation and scale, then sends the set-up, the
// objects and the trailer. The output file is opened after the copying and measuring, so an
// earlier failure leaves an existing file of that name untouched.
int PclWriteDrawing(VecDrawing* drawing, int32_t formatId, const char* fileName, uint32_t optionWord) {
  if (!drawing) return VK_ERR_INVALID_PARAMETER;
  if (!fileName) return VK_ERR_FILE_OPEN;
  auto* copy = static_cast<VecDrawing*>(V_LocalAlloc(1, sizeof(VecDrawing), VK_SRC));
  if (!copy) return VK_ERR_NO_MEMORY;
  V_VecInit(copy);
  int st = V_VecCopy(copy, drawing, 0);
  // The copy takes the source's lock; ours stays editable and can be freed.
  V_VecSetLocked(copy, 0);
  if (st != VK_SUCCESS) {
    V_VecFree(copy);
    V_LocalFree(copy, VK_SRC);
    return st;
  }
  // A printed page keeps its frame: its orientation and the place of what is
  // on it, not only the box of its ink (a wide line of text is no landscape page).
  VecPoint frameLo{}, frameHi{};
  const bool framed = PrintedPageFrame(drawing, &frameLo, &frameHi);
  V_VecSetParallelogram(copy, nullptr, nullptr);
  VecPoint lo{}, hi{};
  // These zeros stay when the bounds are missing or not finite; the page is then portrait at scale
  // 1, centred on the origin.
  double w = 0, h = 0, cx = 0, cy = 0;
  if (V_VecGetObjectParallelogram(copy, nullptr, &lo, &hi, 0) == VK_SUCCESS && std::isfinite(lo.x) &&
      std::isfinite(lo.y) && std::isfinite(hi.x) && std::isfinite(hi.y)) {
    if (framed) {
      // The corners are kept aside because lo is overwritten before hi is worked out from them.
      const VecPoint a = lo, b = hi;
      lo = {std::fmin(std::fmin(a.x, b.x), frameLo.x), std::fmin(std::fmin(a.y, b.y), frameLo.y), 0, 0};
      hi = {std::fmax(std::fmax(a.x, b.x), frameHi.x), std::fmax(std::fmax(a.y, b.y), frameHi.y), 0, 0};
    }
    w = std::fabs(hi.x - lo.x);
    h = std::fabs(hi.y - lo.y);
    cx = (lo.x + hi.x) / 2;
    cy = (lo.y + hi.y) / 2;
  }
  PclWriterContext c;
  c.drawing = copy;
  c.textDirect = formatId == 299;
  c.options = optionWord;
  const bool landscape = w > h;
  c.pageW = landscape ? 3357 : 2330;
  c.pageH = landscape ? 2330 : 3357;
  // The fitting box; an empty side does not limit the scale.
  const double sx = w > 0 ? (landscape ? 3355 : 2328) / w : 1e300, sy = h > 0 ? (landscape ? 2328 : 3355) / h : 1e300;
  // The smaller ratio fits both sides, two dots short of the page: 1164 by 3355 in portrait gives
  // 2328 / 1164 = 2 and 3355 / 3355 = 1, so the scale is 1.
  c.s = std::fmin(sx, sy);
  // Both ratios are 1e300 when the drawing has no extent, as with a single point; one unit then
  // becomes one dot.
  if (!(c.s < 1e299)) c.s = 1;
  c.cx = cx;
  c.cy = cy;
  c.file = V_RedirectedOpenA(fileName, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (c.file == VK_INVALID_RHANDLE || c.file == 0) {
    V_VecFree(copy);
    V_LocalFree(copy, VK_SRC);
    return VK_ERR_FILE_OPEN;
  }
  V_VecWriterReset(&c.writer);
  st = V_VecWriterOpen(&c.writer, 2048, Flush, &c);
  if (st == VK_SUCCESS) {
    Putf(&c, "\x1b%%-12345X@PJL JOB NAME=\"%s\"\r\n", kJobName);
    Put(&c, "@PJL SET RET=ON\r\n@PJL SET DUPLEX=OFF\r\n@PJL SET ECONOMODE=OFF\r\n@PJL SET OUTBIN=UPPER\r\n"
            "@PJL SET FINISH=NONE\r\n@PJL SET PAGEPROTECT=AUTO\r\n@PJL SET PAPER=A4\r\n@PJL SET HOLD=OFF\r\n"
            "@PJL SET RESOLUTION=300\r\n@PJL ENTER LANGUAGE=PCL");
    // The literal is split because E is a hex digit and would be read as part of the escape. After
    // the reset, PCL units and raster resolution are both set to 300 per inch, so text and rasters
    // share one dot size.
    Put(&c, "\r\n\x1b" "E\x1b&u300D\x1b*t300R");
    Put(&c, landscape ? "\x1b&l1O" : "\x1b&l0O");
    // The cursor must be at 0,0 before the frame is set, since 0T anchors it there. The frame's
    // size is in 1/720 inch: 5592 / 720 * 300 is 2330 dots and 8056 / 720 * 300 is about 3357, the
    // same page that Map uses.
    Put(&c, "\x1b&l0H\x1b&l26A\x1b&a0P\x1b&l6c2E\x1b*pR\x1b*p0x0Y");
    // Landscape names its frame too: the default landscape frame (logical
    // page less an inch of length) would squash the drawing by 6 %.
    Put(&c, landscape ? "\x1b*c8056x5592y0T" : "\x1b*c5592x8056y0T");
    // IN resets the pen state, in step with lastLine and lastFill at -1. SC lays 0 to pageW and 0
    // to pageH over the frame, so that one unit is one dot as Map delivers it.
    Putf(&c, "\x1b%%1B\x1b%%BINWUAC14,4SP1PWTD1IWSC0,%d,0,%d,0RO0", static_cast<int>(c.pageW),
         static_cast<int>(c.pageH));
    const int walked = V_VecEnumObjectsRaw(copy, PclWriteObject, &c);
    if (walked < 0 && c.status == VK_SUCCESS) c.status = walked;
    if (c.status == VK_SUCCESS) Putf(&c, "\x1b%%0A\x1b%%-12345X@PJL EOJ NAME=\"%s\"\x1b%%-12345X", kJobName);
    V_VecWriterClose(&c.writer);
    // Read after the close, so that a failed write stored by Flush during it still counts.
    st = c.status;
  }
  // The file is closed before a failed job is removed, as some systems refuse to delete an open
  // file.
  V_RedirectedClose(c.file);
  V_VecFree(copy);
  V_LocalFree(copy, VK_SRC);
  // A job that failed half-way is not left behind as if it were whole.
  if (st != VK_SUCCESS) std::remove(fileName);
  return st;
}
