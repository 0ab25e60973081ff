// The PLT writer: a vector drawing as an HP-GL/2 plot file. A PJL prologue
// enters HP-GL/2, then every object becomes commands in plotter units, pens
// chosen by colour from the eight-pen palette, curves and text as outlines.
#include <fcntl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "PclState.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// Only the distinctness of these values counts: Switch compares them to see whether an
// instruction's parameter list can go on. kNone means that no list is open.
constexpr int kNone = -1, kPu = 4, kPd = 5, kPa = 6, kBz = 27;
// Plotter coordinates stay within what HP-GL/2 readers accept.
constexpr double kMaxPlotter = 1073741823.0;

// State shared by everything written for one drawing. The status is sticky: after the first
// failure Put adds nothing more, so most writers here return void and the failure is picked up at
// the end of each object.
struct PltWriterContext {
  VKRHANDLE file = 0;
  VecWriter writer{};
  int status = VK_SUCCESS;
  // Plotter units per drawing unit, and the drawing point that lands on plotter 0,0. They must be
  // set before the first coordinate is converted.
  double s = 1, x0 = 0, y0 = 0;
  // The pen, line style and fill last written, so that repeats are left out. -1 matches no pen
  // number or fill type, which makes the first object write its own.
  int lastPen = -1, lastLine = -1, lastFill = -1;
  int open = kNone;
  // Objects a plot cannot carry (pictures, texts without outlines): a page
  // holding one is refused rather than written without it.
  int dropped = 0;
};

// The writer's flush: 0 when the bytes went out (a positive answer would ask
// the buffer to grow instead); after a failure nothing more is written.
int Flush(const void* bytes, uint32_t count, void* user) {
  auto* c = static_cast<PltWriterContext*>(user);
  if (c->status != VK_SUCCESS) return c->status;
  // A short write counts as a failure, just like an error answer.
  if (V_RedirectedWrite(c->file, bytes, static_cast<int32_t>(count)) != static_cast<int32_t>(count))
    c->status = VK_ERR_FILE_WRITE;
  return c->status == VK_SUCCESS ? 0 : c->status;
}

void Put(PltWriterContext* c, const char* text) {
  if (c->status != VK_SUCCESS || !*text) return;
  const int st = V_VecWriterAdd(&c->writer, text, static_cast<uint32_t>(std::strlen(text)));
  // Flush may already have stored the write error while the writer was adding; that first cause is
  // kept and the writer's answer does not replace it.
  if (st != VK_SUCCESS && c->status == VK_SUCCESS) c->status = st;
}

// Formats with fewer than three numbers leave the extra arguments unread, which printf allows. Two
// or three ints of at most 11 characters fit the buffer easily.
void Putf(PltWriterContext* c, const char* format, int a, int b = 0, int d = 0) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, a, b, d);
  Put(c, buffer);
}

// A drawing coordinate in plotter units; huge and undefined values are clamped.
int Coord(const PltWriterContext* c, double v, double origin) {
  // Adding a half before the cast cuts off the fraction rounds values from zero up: 10.4 becomes
  // 10 and 10.6 becomes 11.
  double p = (v - origin) * c->s + 0.5;
  // Undefined values must go before the range tests, since a comparison with NaN is false and
  // would let it reach the cast. The limit itself fits an int, so the cast is defined.
  if (!std::isfinite(p)) p = std::isnan(p) ? 0 : (p > 0 ? kMaxPlotter : -kMaxPlotter);
  if (p > kMaxPlotter) p = kMaxPlotter;
  if (p < -kMaxPlotter) p = -kMaxPlotter;
  return static_cast<int>(p);
}
int X(const PltWriterContext* c, const VecPoint& p) { return Coord(c, p.x, c->x0); }
int Y(const PltWriterContext* c, const VecPoint& p) { return Coord(c, p.y, c->y0); }

// A size rather than a position: it is scaled, but the origin is not subtracted. Unlike in Coord,
// an infinite value becomes 0 and not the limit.
int Length(const PltWriterContext* c, double r) {
  double v = r * c->s + 0.5;
  if (!std::isfinite(v)) v = 0;
  return static_cast<int>(std::fmax(-kMaxPlotter, std::fmin(kMaxPlotter, v)));
}

// Whole degrees, with the fraction cut off towards zero: 89.9 gives 89, and 0.4 gives 0.
int ClampAngle(double a) {
  if (!std::isfinite(a)) return 0;
  return static_cast<int>(std::fmax(-1e6, std::fmin(1e6, a)));
}

// The index is the number written after SP, so the order of the rows must not change: 0 is white,
// 1 black, 2 red.
const uint8_t kPens[8][3] = {{255, 255, 255}, {0, 0, 0},     {255, 0, 0},   {0, 255, 0},
                             {255, 255, 0},   {0, 0, 255},   {255, 0, 255}, {0, 255, 255}};

// Red sits in the lowest byte, so 0x0000FF is pure red and gives pen 2. The match is exact; a
// colour outside the palette, even one very close to it, is drawn with the black pen 1.
int PenFor(uint32_t colourRef) {
  const uint8_t r = colourRef & 0xFF, g = (colourRef >> 8) & 0xFF, b = (colourRef >> 16) & 0xFF;
  for (int i = 0; i < 8; ++i)
    if (kPens[i][0] == r && kPens[i][1] == g && kPens[i][2] == b) return i;
  return 1;
}

// Writes SP, LT and FT only where they differ from what the plot already has in force. Either
// description may be null; with neither, the result is colour 0, hence pen 1, and a solid line.
void PltSelectPenAndFill(PltWriterContext* c, const VecPenDesc* pen, const VecBrushDesc* brush) {
  VecLogPen lp{};
  VecLogBrush lb{};
  const bool havePen = pen && V_VecGetLogPen(pen, &lp) == VK_SUCCESS;
  const bool haveBrush = brush && V_VecGetLogBrush(brush, &lb) == VK_SUCCESS;
  uint32_t colour = 0;
  // The pen's colour wins, except for a null pen (style 5) with a visible brush, where the brush
  // colour is taken. Brush style 1 is no fill and gives no colour.
  if (havePen) colour = haveBrush && lb.style != 1 && lp.style == 5 ? lb.colour : lp.colour;
  else if (haveBrush && lb.style != 1) colour = lb.colour;
  const int number = PenFor(colour);
  if (number != c->lastPen) {
    Putf(c, "SP%d;", number);
    c->lastPen = number;
  }
  const int style = havePen ? static_cast<int>(lp.style) : 0;
  // LT without a number brings back the solid line; that is the answer for style 0, for the null
  // pen and for styles without a pattern here.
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
  // Without a readable brush the fill type stays as it was, so lines drawn between two filled
  // objects do not cost a new FT.
  if (haveBrush) {
    // Style 0 gives FT2; style 2 gives FT3 when its hatch is 3, else FT4; other styles give FT0.
    const int fill = lb.style == 0 ? 2 : lb.style == 2 ? (lb.hatch == 3 ? 3 : 4) : 0;
    if (fill != c->lastFill) {
      Putf(c, "FT%d;", fill);
      c->lastFill = fill;
    }
  }
}

// Moves to the first point with the pen up, then draws to each further one: three points give PU,
// PD, PD. A single point is a mere move and leaves no mark. The coordinates are absolute, which
// relies on the PA of the prologue.
void PltWritePolyline(PltWriterContext* c, const VecPoint* points, int32_t count, const VecPenDesc* pen) {
  if (count <= 0) return;
  PltSelectPenAndFill(c, pen, nullptr);
  Putf(c, "PU%d,%d;", X(c, points[0]), Y(c, points[0]));
  for (int32_t i = 1; i < count; ++i) Putf(c, "PD%d,%d;", X(c, points[i]), Y(c, points[i]));
}

void PltWriteBezier(PltWriterContext* c, const VecPoint* p, const VecPenDesc* pen) {
  VecPoint prev = p[0];
  // Ten additions of 0.1 in double arithmetic end just below 1, so the loop runs eleven times and
  // its last pass reaches the end point to within rounding. The first pass, at t = 0, yields a
  // segment of no length. With another step, check that the end point is still reached.
  for (double t = 0; t < 1; t += 0.1) {
    const double u = 1 - t;
    VecPoint q{};
    q.x = u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x;
    q.y = u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y;
    const VecPoint seg[2] = {prev, q};
    PltWritePolyline(c, seg, 2, pen);
    prev = q;
  }
}

// The sweep is written as the drawing has it: a clockwise arc stays clockwise.
void PltWriteArc(PltWriterContext* c, const VecPoint& centre, double radius, double start, double sweep,
                 VecPoint* startPoint, VecPoint* endPoint) {
  // Angles come in degrees. The end point is worked out from the exact sweep, not from the whole
  // degrees written, so a chord's closing line ends where the drawing has it.
  const double a = start * M_PI / 180, e = (start + sweep) * M_PI / 180;
  VecPoint s{centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), 0, 0};
  if (startPoint) *startPoint = s;
  if (endPoint) *endPoint = {centre.x + radius * std::cos(e), centre.y + radius * std::sin(e), 0, 0};
  int written = 0;
  // AA gets whole degrees. A sweep below one degree would be cut to 0 and vanish, so it is raised
  // to one degree with its sign kept: 0.4 becomes 1 and -0.4 becomes -1. A zero or undefined sweep
  // is written as 0.
  if (sweep != 0 && std::isfinite(sweep)) {
    written = ClampAngle(sweep);
    if (written == 0) written = sweep > 0 ? 1 : -1;
  }
  char buffer[128];
  // AA draws only with the pen down: a pen-up arc is a mere move.
  std::snprintf(buffer, sizeof buffer, "PU%d,%d;PD;AA%d,%d,%d;", X(c, s), Y(c, s), X(c, centre), Y(c, centre), written);
  Put(c, buffer);
}

// Keeps one parameter list open as long as the instruction stays the same. Asking for the open one
// writes just a comma; another one ends the list with a semicolon and starts its own, so a move
// and two lines become "PU0,0;PD10,0,10,5;". kNone only closes.
void Switch(PltWriterContext* c, int command) {
  if (command == c->open) {
    if (command != kNone) Put(c, ",");
    return;
  }
  if (c->open != kNone) Put(c, ";");
  switch (command) {
    case kPu: Put(c, "PU"); break;
    case kPd: Put(c, "PD"); break;
    case kPa: Put(c, "PA"); break;
    case kBz: Put(c, "BZ"); break;
    default: break;
  }
  c->open = command;
}

// Writes the bare pair; the separator before it must already be there, from Switch or from the
// caller.
void Point(PltWriterContext* c, const VecPoint& p) { Putf(c, "%d,%d", X(c, p), Y(c, p)); }

// Writes a list of typed points as PU, PD and BZ. In a type the lowest bit closes the figure and
// the rest tells the kind: 6 a move, 2 a line, 4 a curve point. A null or empty list succeeds and
// writes nothing.
int PltWritePointList(PltWriterContext* c, const VecPolyPoint* list, const VecPenDesc* pen) {
  // Moves at the end of the list draw nothing and are trimmed first; a list of moves alone does
  // not even select a pen.
  int32_t n = list ? list->count : 0;
  while (n > 0 && (list->types[n - 1] & ~1) == 6) --n;
  if (n <= 0) return VK_SUCCESS;
  PltSelectPenAndFill(c, pen, nullptr);
  VecPoint start = list->points[0];
  c->open = kNone;
  for (int32_t i = 0; i < n && c->status == VK_SUCCESS;) {
    const uint8_t type = list->types[i];
    const VecPoint& p = list->points[i];
    switch (type & ~1) {
      case 6:
        Switch(c, kPu);
        Point(c, p);
        start = p;
        ++i;
        break;
      case 2:
        Switch(c, kPd);
        Point(c, p);
        if (type & 1) {
          // The comparison is made in plotter units, so an end point that differs from the start
          // by less than a plotter step gets no second, equal point.
          if (X(c, p) != X(c, start) || Y(c, p) != Y(c, start)) {
            Put(c, ",");
            Point(c, start);
          }
          // Ending the list here makes whatever follows the closed figure open an instruction of
          // its own.
          Switch(c, kNone);
        }
        ++i;
        break;
      case 4: {
        // A curve needs a point before it to start from and three points of its own. Otherwise the
        // open instruction is ended first, so the output stays well formed, and the list is
        // refused.
        if (i == 0 || i + 2 >= n) {
          Switch(c, kNone);
          return VK_ERR_INVALID_PARAMETER;
        }
        // BZ draws only with the pen down, so after a move or a closed figure a bare PD comes
        // first: "PU0,0;PD;BZ1,1,2,2,3,3;". After a line the pen is down already, and after
        // another curve the same BZ goes on.
        if (c->open == kPu || c->open == kNone) Switch(c, kPd);
        Switch(c, kBz);
        Point(c, list->points[i]);
        Put(c, ",");
        Point(c, list->points[i + 1]);
        Put(c, ",");
        Point(c, list->points[i + 2]);
        // The closing flag of a curve is read from its last point; the way back to the start is a
        // straight line.
        if (list->types[i + 2] & 1) {
          Switch(c, kPd);
          Point(c, start);
          Switch(c, kNone);
        }
        i += 3;
        break;
      }
      default: ++i; break;
    }
  }
  Switch(c, kNone);
  return c->status;
}

// The kernel's outlines of text can hold runs of curve points that are not
// whole Beziers: such a run is written as lines rather than dropping the text.
void WholeBeziersOnly(VecPolyPoint* list) {
  for (int32_t i = 0; i < list->count;) {
    if ((list->types[i] & ~1) != 4) {
      ++i;
      continue;
    }
    int32_t end = i;
    while (end < list->count && (list->types[end] & ~1) == 4) ++end;
    // A run of three or six points after a first point stays as it is. A run of four, or one at
    // index 0 with no point to start from, becomes lines, because PltWritePointList would refuse
    // it. The closing bit is kept, so 4 turns into 2 and 5 into 3.
    if (i == 0 || (end - i) % 3 != 0)
      for (int32_t k = i; k < end; ++k) list->types[k] = static_cast<uint8_t>(2 | (list->types[k] & 1));
    i = end;
  }
}

// For kinds written through their outline. An object that yields no outline counts as done and is
// not added to dropped; a list that was created is freed whatever the writing returned.
int WriteFlattened(PltWriterContext* c, const VecObject* object, const VecPenDesc* pen) {
  VecPolyPoint list{};
  if (V_VecCreatePolyPoint(object, &list) != VK_SUCCESS) return VK_SUCCESS;  // skipped
  WholeBeziersOnly(&list);
  const int st = PltWritePointList(c, &list, pen);
  V_VecFreePolyPoint(&list);
  return st;
}

// A picture as filled rectangles, one per run of ink in each row of its
// halftone at no more than 300 dots per inch; beyond the budget it is dropped.
constexpr int64_t kMaxRasterRuns = 1 << 21;

int PltWriteRaster(PltWriterContext* c, const VecRasterObject* o) {
  const BITMAPHANDLE& b = o->bitmap.bitmap;
  if (b.Width <= 0 || b.Height <= 0) return VK_SUCCESS;
  // The corners may come in either order. Plotter y grows upwards while picture rows run
  // downwards, so row 0 starts at the larger y.
  const double left = std::fmin(o->p1.x, o->p2.x), top = std::fmax(o->p1.y, o->p2.y);
  const double dx = std::fabs(o->p2.x - o->p1.x), dy = std::fabs(o->p2.y - o->p1.y);
  // Plotter units per halftone dot: 3.3867 is one dot at 300 per inch.
  const double plotW = dx * c->s, plotH = dy * c->s;
  // The tests are negated so that an undefined size fails them too. A picture under one plotter
  // unit in either direction is passed over without counting as dropped.
  if (!(plotW >= 1) || !(plotH >= 1) || !std::isfinite(plotW) || !std::isfinite(plotH)) return VK_SUCCESS;
  // The halftone never has more dots than the picture has pixels. A width of 8636 plotter units
  // allows 2549 dots, so a picture 2000 pixels wide keeps 2000 and one of 5000 is reduced to 2549.
  const int32_t w = static_cast<int32_t>(std::fmax(1, std::fmin(b.Width, std::fmin(30000.0, plotW / 3.3867))));
  const int32_t h = static_cast<int32_t>(std::fmax(1, std::fmin(b.Height, std::fmin(30000.0, plotH / 3.3867))));
  std::vector<uint8_t> rows;
  int32_t line = 0;
  if (HalftoneInkRows(&b, w, h, &rows, &line) != VK_SUCCESS) {
    ++c->dropped;
    return VK_SUCCESS;
  }
  // The runs are counted before anything is written, so a picture over the budget leaves no
  // partial output. A run starts at a set bit whose left neighbour is clear or which opens the
  // row: 01101 holds two. The highest bit of a byte is the leftmost dot.
  int64_t runs = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      if ((rows[static_cast<size_t>(y) * line + x / 8] >> (7 - x % 8) & 1) && (x == 0 || !(rows[static_cast<size_t>(y) * line + (x - 1) / 8] >> (7 - (x - 1) % 8) & 1)))
        ++runs;
  if (runs > kMaxRasterRuns) {
    ++c->dropped;
    return VK_SUCCESS;
  }
  if (runs == 0) return VK_SUCCESS;
  VecBrushDesc ink{};
  ink.uStructSize = sizeof ink;
  ink.u.plain = {0, 0, 0};
  PltSelectPenAndFill(c, nullptr, &ink);
  // Size of one dot in drawing units; both divisors are at least 1.
  const double cw = dx / w, ch = dy / h;
  char buffer[96];
  for (int32_t y = 0; y < h && c->status == VK_SUCCESS; ++y) {
    const uint8_t* r = &rows[static_cast<size_t>(y) * line];
    for (int32_t x = 0; x < w;) {
      if (!(r[x / 8] >> (7 - x % 8) & 1)) {
        ++x;
        continue;
      }
      int32_t e = x;
      while (e < w && (r[e / 8] >> (7 - e % 8) & 1)) ++e;
      // e is one past the last inked dot, so the rectangle reaches that dot's far edge: dots 2 to
      // 4 of row 0 span from left + 2 cw to left + 5 cw, and from top down to top - ch.
      const VecPoint a{left + x * cw, top - y * ch, 0, 0}, z{left + e * cw, top - (y + 1) * ch, 0, 0};
      std::snprintf(buffer, sizeof buffer, "PU%d,%d;RA%d,%d;", X(c, a), Y(c, a), X(c, z), Y(c, z));
      Put(c, buffer);
      x = e;
    }
  }
  return VK_SUCCESS;
}

struct WalkState {
  PltWriterContext* c;
  VecDrawing* d;
};

// Called for each object of the walk. Answers 1 when the object is done, else the failing status,
// either the object's own or the sticky one of the context. Kinds without a case are passed over.
int PltWriteObject(VecDrawing* d, void* descriptor, void* user) {
  PltWriterContext* c = static_cast<WalkState*>(user)->c;
  auto* h = static_cast<VecObject*>(descriptor);
  int st = VK_SUCCESS;
  switch (h->kind) {
    case VEC_KIND_VERTEX: {
      auto* o = static_cast<VecVertexObject*>(descriptor);
      // The point is given twice because a single one would only move the pen; "PU5,5;PD5,5;"
      // leaves a dot.
      const VecPoint p[2] = {o->point, o->point};
      PltWritePolyline(c, p, 2, &o->pen);
      break;
    }
    case VEC_KIND_LINE: {
      auto* o = static_cast<VecLineObject*>(descriptor);
      const VecPoint p[2] = {o->p1, o->p2};
      PltWritePolyline(c, p, 2, &o->pen);
      break;
    }
    case VEC_KIND_RECTANGLE: {
      auto* o = static_cast<VecRectangleObject*>(descriptor);
      PltSelectPenAndFill(c, &o->pen, &o->brush);
      VecLogBrush lb{};
      // A rectangle with a solid white brush gets its edge drawn (EA) instead of being filled
      // (RA). The top byte of the colour is ignored. PD needs no semicolon here, since the next
      // mnemonic ends it.
      const bool white = o->brush.kind == 0 && V_VecGetLogBrush(&o->brush, &lb) == VK_SUCCESS && lb.style == 0 &&
                         (lb.colour & 0xFFFFFF) == 0xFFFFFF;
      char buffer[96];
      std::snprintf(buffer, sizeof buffer, "PU%d,%d;PD%s%d,%d;", X(c, o->p1), Y(c, o->p1), white ? "EA" : "RA",
                    X(c, o->p2), Y(c, o->p2));
      Put(c, buffer);
      break;
    }
    case VEC_KIND_POLYLINE: {
      auto* o = static_cast<VecPolylineObject*>(descriptor);
      PltWritePolyline(c, o->points, o->count, &o->pen);
      break;
    }
    case VEC_KIND_BEZIER: {
      auto* o = static_cast<VecPolylineObject*>(descriptor);
      // Neighbouring curves share a point, so seven points make two curves, starting at 0 and 3.
      // Points left over at the end are not drawn.
      for (int32_t i = 0; i + 3 < o->count && c->status == VK_SUCCESS; i += 3) PltWriteBezier(c, o->points + i, &o->pen);
      break;
    }
    case VEC_KIND_POLYGON: {
      auto* o = static_cast<VecPolygonObject*>(descriptor);
      if (o->count <= 0) break;
      std::vector<VecPoint> pts(o->points, o->points + o->count);
      // The first point is repeated at the end to close the outline; the copy leaves the drawing's
      // own array alone.
      pts.push_back(o->points[0]);
      VecLogPen lp{};
      VecLogBrush lb{};
      const bool nullPen = V_VecGetLogPen(&o->pen, &lp) == VK_SUCCESS && lp.style == 5;
      // With a null pen the outline takes the brush colour. The pen is selected directly here, so
      // lastPen has to be updated along with it or later objects would trust a stale number.
      if (nullPen && V_VecGetLogBrush(&o->brush, &lb) == VK_SUCCESS && lb.style != 1) {
        const int number = PenFor(lb.colour);
        if (number != c->lastPen) {
          Putf(c, "SP%d;", number);
          c->lastPen = number;
        }
        Putf(c, "PU%d,%d;", X(c, pts[0]), Y(c, pts[0]));
        for (size_t i = 1; i < pts.size(); ++i) Putf(c, "PD%d,%d;", X(c, pts[i]), Y(c, pts[i]));
      } else {
        PltWritePolyline(c, pts.data(), static_cast<int32_t>(pts.size()), &o->pen);
      }
      break;
    }
    case VEC_KIND_ELLIPSE: st = WriteFlattened(c, h, &static_cast<VecEllipseObject*>(descriptor)->pen); break;
    case VEC_KIND_CIRCLE: {
      auto* o = static_cast<VecCircleObject*>(descriptor);
      PltSelectPenAndFill(c, &o->pen, &o->brush);
      char buffer[96];
      // CI draws around the current position, so the pen is first moved to the centre.
      std::snprintf(buffer, sizeof buffer, "PU%d,%d;CI%d;", X(c, o->centre), Y(c, o->centre), Length(c, o->radius));
      Put(c, buffer);
      break;
    }
    case VEC_KIND_ARC: {
      auto* o = static_cast<VecArcObject*>(descriptor);
      // PltWriteArc selects no pen itself; its callers do so beforehand.
      PltSelectPenAndFill(c, &o->pen, nullptr);
      PltWriteArc(c, o->centre, o->radius, o->start, o->sweep, nullptr, nullptr);
      break;
    }
    case VEC_KIND_ELLIPTICAL_ARC: {
      VecPolyPoint* list = V_VecObjectGetPolyPoint(d, h);
      // With no point list the object is passed over as done.
      if (list) st = PltWritePointList(c, list, &static_cast<VecEllipticalArcObject*>(descriptor)->pen);
      break;
    }
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: {
      auto* o = static_cast<VecPieObject*>(descriptor);
      PltSelectPenAndFill(c, &o->pen, &o->brush);
      if (h->kind == VEC_KIND_PIE) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "PU%d,%d;WG%d,%d,%d;", X(c, o->centre), Y(c, o->centre),
                      Length(c, o->radius), ClampAngle(o->start), ClampAngle(o->sweep));
        Put(c, buffer);
      } else {
        // A chord is its arc plus the straight line between the arc's two ends, which PltWriteArc
        // hands back.
        VecPoint a{}, b{};
        PltWriteArc(c, o->centre, o->radius, o->start, o->sweep, &a, &b);
        const VecPoint seg[2] = {a, b};
        PltWritePolyline(c, seg, 2, &o->pen);
      }
      break;
    }
    case VEC_KIND_POLYDRAW: {
      auto* o = static_cast<VecPolyDrawObject*>(descriptor);
      // Nothing to see (a null pen, no fill: the reader's clip windows) writes nothing.
      VecLogPen lp{};
      VecLogBrush lb{};
      if (V_VecGetLogPen(&o->pen, &lp) == VK_SUCCESS && lp.style == 5 &&
          (V_VecGetLogBrush(&o->brush, &lb) != VK_SUCCESS || lb.style == 1))
        break;
      // The type codes are those of PltWritePointList, but each piece goes out as a move and a
      // line of its own. The list is expected to open with a move, which sets both points.
      VecPoint current{}, start{};
      for (int32_t i = 0; i < o->count && c->status == VK_SUCCESS;) {
        const uint8_t t = o->types[i];
        if ((t & ~1) == 6) {
          current = start = o->points[i];
          ++i;
        } else if ((t & ~1) == 2) {
          const VecPoint seg[2] = {current, o->points[i]};
          PltWritePolyline(c, seg, 2, &o->pen);
          current = o->points[i];
          // Closing draws back to the start of the figure, which is then the current point for
          // whatever follows.
          if (t & 1) {
            const VecPoint back[2] = {current, start};
            PltWritePolyline(c, back, 2, &o->pen);
            current = start;
          }
          // An incomplete curve is stepped over point by point here, where PltWritePointList would
          // refuse the whole list.
          ++i;
        } else if ((t & ~1) == 4 && i + 2 < o->count) {
          const VecPoint p[4] = {current, o->points[i], o->points[i + 1], o->points[i + 2]};
          PltWriteBezier(c, p, &o->pen);
          current = o->points[i + 2];
          if (o->types[i + 2] & 1) {
            const VecPoint back[2] = {current, start};
            PltWritePolyline(c, back, 2, &o->pen);
            current = start;
          }
          i += 3;
        } else {
          ++i;
        }
      }
      break;
    }
    case VEC_KIND_TEXT: {
      // The height is made positive on a copy, so the drawing's own text object keeps its sign.
      VecTextObject copy = *static_cast<VecTextObject*>(descriptor);
      copy.height = std::fabs(copy.height);
      VecPolyPoint list{};
      if (V_VecCreatePolyPoint(&copy.header, &list) != VK_SUCCESS) {
        // Only text with something to see counts as dropped; an empty string or one of blanks and
        // line ends loses nothing.
        if (copy.text && copy.text[0] && std::strspn(copy.text, " \t\r\n") != std::strlen(copy.text)) ++c->dropped;
        break;
      }
      WholeBeziersOnly(&list);
      st = PltWritePointList(c, &list, &copy.pen);
      V_VecFreePolyPoint(&list);
      break;
    }
    case VEC_KIND_RASTER: st = PltWriteRaster(c, static_cast<VecRasterObject*>(descriptor)); break;
    case VEC_KIND_TYPED_BEZIER: st = WriteFlattened(c, h, &static_cast<VecTypedBezierObject*>(descriptor)->pen); break;
    case VEC_KIND_SPLINE: st = WriteFlattened(c, h, &static_cast<VecSplineObject*>(descriptor)->pen); break;
    default: break;
  }
  if (st != VK_SUCCESS) return st;
  return c->status == VK_SUCCESS ? 1 : c->status;
}

int ToString(const void* bytes, uint32_t count, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(bytes), count);
  return VK_SUCCESS;
}

}  // namespace

// Writes one point list to a string, without prologue or file. Pen 1 and line style 0 are entered
// as already in force, which is what a null pen description resolves to, so neither SP nor LT
// appears: a move and a line at scale 1 give just "PU0,0;PD10,0;".
int PltPointListText(const VecPolyPoint* list, double scale, std::string* out) {
  PltWriterContext c;
  c.s = scale;
  c.lastPen = 1;
  c.lastLine = 0;
  V_VecWriterReset(&c.writer);
  int st = V_VecWriterOpen(&c.writer, 2048, ToString, out);
  if (st != VK_SUCCESS) return st;
  st = PltWritePointList(&c, list, nullptr);
  V_VecWriterClose(&c.writer);
  return st;
}

// Plotter units per drawing unit: the shorter non-empty side becomes 8.5
// inches; a drawing of no height or width is scaled by the other side.
double PltScaleFor(const VecDrawing* d, double width, double height) {
  double s = 1;
  const bool w = width > 0 && std::isfinite(width), h = height > 0 && std::isfinite(height);
  // 8636 is 8.5 inches at 1016 units per inch. A drawing of 200 by 100 gets 86.36 units per
  // drawing unit, and its longer side comes out at 17 inches. With both sides empty the scale
  // stays 1.
  if (w && h) s = 8636 / std::fmin(width, height);
  else if (w) s = 8636 / width;
  else if (h) s = 8636 / height;
  // A signature above the plain one overrides the size: its excess times 0.04 is the scale, so an
  // excess of 25 gives 1.
  if (d && d->signature > VEC_SIGNATURE) s = (d->signature - VEC_SIGNATURE) * 0.04;
  return s;
}

// The frame is found and the scale set before the walk, since each coordinate depends on them. An
// existing file of that name is truncated on opening.
int PltWriteDrawing(VecDrawing* drawing, const char* fileName) {
  if (!drawing) return VK_ERR_INVALID_PARAMETER;
  if (!fileName) return VK_ERR_FILE_OPEN;
  PltWriterContext c;
  c.file = V_RedirectedOpenA(fileName, O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (c.file == VK_INVALID_RHANDLE || c.file == 0) return VK_ERR_FILE_OPEN;
  V_VecWriterReset(&c.writer);
  int st = V_VecWriterOpen(&c.writer, 2048, Flush, &c);
  if (st != VK_SUCCESS) {
    V_RedirectedClose(c.file);
    return st;
  }
  VecPoint lo{}, hi{};
  double w = 0, h = 0;
  // A printed page's own frame, else the objects' box.
  if (PrintedPageFrame(drawing, &lo, &hi) || V_VecGetObjectParallelogram(drawing, nullptr, &lo, &hi, 0) == VK_SUCCESS) {
    w = hi.x - lo.x;
    h = hi.y - lo.y;
    // A lower corner that is not finite falls back to 0, which keeps it from spoiling each
    // coordinate. With no frame at all, the origin stays 0,0 and the scale 1, unless the signature
    // sets one.
    c.x0 = std::isfinite(lo.x) ? lo.x : 0;
    c.y0 = std::isfinite(lo.y) ? lo.y : 0;
  }
  c.s = PltScaleFor(drawing, w, h);
  // The string is split after the escape because a hex escape takes in all hex digits that follow,
  // and E is one. IN resets the plotter, and PA makes the coordinates absolute.
  Put(&c, "\x1b" "E" "\x1b" "%-12345X@PJL ENTER LANGUAGE = HPGL2\n" "\x1b" "%0BIN;PU;PA;");
  WalkState walk{&c, drawing};
  const int walked = V_VecEnumObjectsRaw(drawing, PltWriteObject, &walk);
  // The writer is closed while the file is still open, because Flush writes to it. The status is
  // read only afterwards, so a failure during closing still counts.
  V_VecWriterClose(&c.writer);
  V_RedirectedClose(c.file);
  // The context's status goes first, as it names the original cause; the walk's answer counts only
  // when negative.
  int result = c.status != VK_SUCCESS ? c.status : (walked < 0 ? walked : VK_SUCCESS);
  if (result == VK_SUCCESS && c.dropped > 0) result = VK_ERR_NOT_AVAILABLE;
  // A file that failed half-way is not left behind as if it were a plot.
  if (result != VK_SUCCESS) std::remove(fileName);
  return result;
}
