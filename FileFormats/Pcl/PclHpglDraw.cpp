// HP-GL/2 drawing: the pen path becomes one poly-draw object, polygon mode
// collects outlines for EP and FP, shapes and labels become single objects.
#include <cmath>
#include <cstring>
#include <string>

#include "PclState.h"
#include "vkstatus.h"

namespace {

constexpr double kDrawPi = 3.14159265358979323846;
// The values are flag bits that overlap: a move (6) contains both the line bit (2) and the Bezier
// bit (4). A point's kind is therefore found by masking kClose and comparing the whole value, not
// by testing one bit. kClose and kPenUp are added on top, so a closing line is 3 and a pen-up move
// is 22.
constexpr uint8_t kMove = 6, kLine = 2, kBezier = 4, kClose = 1, kPenUp = 16;
// Bounds the points one command may add (PE and flattened shapes).
constexpr size_t kMaxPathPoints = 1u << 20;

// Pen 1 is the fallback for a pen number outside the table, so the table is first grown to hold at
// least entry 1. The result refers into h.pens and dies when that vector is resized; callers copy
// what they need at once.
const HpglPen& CurrentPen(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  if (h.pens.size() < 2) h.pens.resize(8, HpglPen{0, 1, 0, 0});
  if (h.pen < 0 || h.pen >= static_cast<int32_t>(h.pens.size())) return h.pens[1];
  return h.pens[static_cast<size_t>(h.pen)];
}

// Reads the pen, line type and colour at the moment of the call, with the width raised to at least
// 1. Anything queued for later drawing thus takes the pen in force when it is drawn, not when it
// was queued.
VecPenDesc Pen(PclInterpreterState* s) {
  const HpglPen& p = CurrentPen(s);
  VecPenDesc d{};
  d.uStructSize = sizeof d;
  d.u.log = {static_cast<uint32_t>(s->hpgl.lineType), p.width < 1 ? 1 : p.width, 0, p.colour};
  return d;
}

// Filled rectangles and polygons pass this pen, so the fill gets no outline of its own.
VecPenDesc NullPen() {
  VecPenDesc d{};
  d.uStructSize = sizeof d;
  d.u.log = {5, 0, 0, 0};
  return d;
}

VecBrushDesc Brush(const VecLogBrush& b) {
  VecBrushDesc d{};
  d.uStructSize = sizeof d;
  d.u.plain = b;
  return d;
}

VecBrushDesc Hollow() { return Brush({1, 0, 0}); }

// The brush of a fill; a user pattern (FT 22) tiles with its dots in the fill's colour. The object
// added keeps its own copy of the tile, which is freed with this.
struct FillBrush {
  // desc borrows the tile's handle, so a FillBrush has to stay alive until the Add call that uses
  // desc has returned. Callers keep it as a local for that reason.
  VecBrushDesc desc{};
  BITMAPHANDLE tile{};
  bool tiled = false;
  FillBrush(PclInterpreterState* s, const VecLogBrush& b) : desc(Brush(b)) {
    const uint32_t c = b.colour;  // red in the low byte
    // Swaps the red and blue bytes for the pattern maker: 0x00123456 becomes 0x00563412.
    const uint32_t rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    // Style 3 is tried as a user pattern. If no bitmap comes back, desc remains the plain brush
    // set in the initialiser and tiled stays false, so nothing is freed later.
    if (b.style == 3 && MakeUserPatternBitmap(s, static_cast<int32_t>(static_cast<uint32_t>(b.hatch)), rgb, &tile) == 1) {
      tiled = true;
      desc.kind = 1;
      desc.u.bitmap = tile;
    }
  }
  ~FillBrush() {
    if (tiled) V_FreeBitmap(&tile);
  }
  // A copy would hold the same tile, and both destructors would free it.
  FillBrush(const FillBrush&) = delete;
  FillBrush& operator=(const FillBrush&) = delete;
};

bool IsWhite(uint32_t c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

// A run of n points counts as n - 1 segments, so 5 points add 4, while 0 or 1 point adds 1. White
// segments are included in both tallies, which lets the two be compared.
void Count(PclInterpreterState* s, size_t points, uint32_t colour) {
  const int32_t n = points > 1 ? static_cast<int32_t>(std::fmin(static_cast<double>(points - 1), 1e9)) : 1;
  HpglState& h = s->hpgl;
  if (h.segments < 2000000000) h.segments += n;
  if (IsWhite(colour) && h.whiteSegments < 2000000000) h.whiteSegments += n;
}

// Common exit of the drawing functions: makes sure a layer exists, then adds the object.
// Coordinates must already be in page dots. The new object's handle is dropped, so nothing here
// can change the object afterwards.
int Add(PclInterpreterState* s, uint32_t kind, void* object) {
  int st = EnsurePclLayer(s);
  if (st != VK_SUCCESS) return st;
  VecObject handle{};
  st = V_VecAddObjectA(s->drawing, &s->layer, kind, object, &handle);
  if (st != VK_SUCCESS) {
    // Placement failures under RO or IR do not end the block.
    if (s->hpgl.rotation != 0 || s->hpgl.irFlag) return VK_SUCCESS;
    return st;
  }
  // Reached when the object was really added; a placement failure that is forgiven above leaves
  // the flag and the object count as they were.
  s->flagsA |= kFlagAMarked;
  ++s->hpgl.objects;
  return VK_SUCCESS;
}

int AddPolyDraw(PclInterpreterState* s, std::vector<VecPoint> pts, std::vector<uint8_t> types, uint32_t flags,
                const VecPenDesc& pen, const VecBrushDesc& brush) {
  // With no drawing attached the call succeeds without output, so commands can still be run for
  // their effect on the state.
  if (pts.empty() || !s->drawing) return VK_SUCCESS;
  // Converts in place, which is why pts is taken by value: the polygon buffer must stay in user
  // units to be drawn again by a later EP or FP. types must be as long as pts, since the count
  // comes from pts alone.
  PlotterToPage(s, pts.data(), static_cast<int32_t>(pts.size()));
  VecPolyDrawObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_POLYDRAW;
  o.header.flags = flags;
  o.points = pts.data();
  o.types = types.data();
  o.count = static_cast<int32_t>(pts.size());
  o.pen = pen;
  o.brush = brush;
  return Add(s, VEC_KIND_POLYDRAW, &o);
}

// The pen path's figures as poly-lines: the kernel strokes a poly-line in
// one pass, a poly-draw segment by segment (the slow part of large plots).
// Moves alone draw nothing and are left out.
int AddPenPathFigures(PclInterpreterState* s, std::vector<VecPoint>* pts, const std::vector<uint8_t>& types,
                      const VecPenDesc& pen) {
  if (pts->empty()) return VK_SUCCESS;
  PlotterToPage(s, pts->data(), static_cast<int32_t>(pts->size()));
  size_t i = 0;
  while (i < pts->size()) {
    // A figure runs from its move up to the next move. For move, line, line, move, move, line the
    // figures are points 0-2, 3 and 4-5, and the middle one is dropped for having a single point.
    size_t end = i + 1;
    while (end < pts->size() && (types[end] & ~kClose) != kMove) ++end;
    if (end - i >= 2) {
      VecPolylineObject o{};
      V_VecInitObject(&o.header);
      o.header.uStructSize = sizeof o;
      o.header.kind = VEC_KIND_POLYLINE;
      // Points into the caller's vector, already converted to page dots as a whole, so no figure
      // is copied.
      o.points = pts->data() + i;
      o.count = static_cast<int32_t>(end - i);
      o.pen = pen;
      const int st = Add(s, VEC_KIND_POLYLINE, &o);
      if (st != VK_SUCCESS) return st;
    }
    i = end;
  }
  return VK_SUCCESS;
}

// Points of an arc (user units), the start point excluded.
void ArcPoints(const VecPoint& c, double r, double startDeg, double sweepDeg, std::vector<VecPoint>* out) {
  // One chord for each started 5 degrees: a sweep of 360 gives 72 points, 12 gives 3, and 0 still
  // gives one point. The sign of the sweep sets the direction and does not affect the number of
  // steps.
  int steps = static_cast<int>(std::ceil(std::fabs(sweepDeg) / 5));
  if (steps < 1) steps = 1;
  if (steps > 720) steps = 720;
  for (int i = 1; i <= steps; ++i) {
    const double a = (startDeg + sweepDeg * i / steps) * kDrawPi / 180;
    out->push_back({c.x + r * std::cos(a), c.y + r * std::sin(a), 0, 0});
  }
}

// Appends an outline; a first move joins the figure it continues.
int AppendToPolygonBuffer(PclInterpreterState* s, const std::vector<VecPoint>& pts, std::vector<uint8_t> types) {
  HpglState& h = s->hpgl;
  if (pts.empty()) return VK_SUCCESS;
  // When the buffer ends in an open figure at exactly the point where the new outline moves to,
  // that move is skipped. With a buffer ending at (100,100), a move to (100,100) and a line to
  // (200,100) add just the line, and the figure stays in one piece. A move tagged kPenUp does not
  // compare equal to kMove and is kept.
  size_t first = 0;
  if (!h.polyPoints.empty() && (types[0] & ~kClose) == kMove && !(h.polyTypes.back() & kClose) &&
      h.polyPoints.back().x == pts[0].x && h.polyPoints.back().y == pts[0].y)
    first = 1;
  // Checked before anything is appended, so a refused outline leaves the buffer unchanged.
  if (h.polyPoints.size() + pts.size() > kMaxPathPoints) return VK_ERR_NO_MEMORY;
  for (size_t i = first; i < pts.size(); ++i) {
    h.polyPoints.push_back(pts[i]);
    h.polyTypes.push_back(types[i] == 5 ? 4 : types[i]);
  }
  return VK_SUCCESS;
}

int AddOutline(PclInterpreterState* s, const std::vector<VecPoint>& pts, bool moveFirst) {
  // The outline's first point becomes a move when a new figure has to begin; otherwise it stays a
  // line and extends the figure in the buffer. Callers put the pen position first, so that line
  // normally has no length.
  HpglState& h = s->hpgl;
  std::vector<uint8_t> types(pts.size(), kLine);
  if (!types.empty() && (moveFirst || h.newSubPolygon || h.polyPoints.empty())) types[0] = kMove;
  // The request for a new figure, set by Circle, holds for one outline.
  h.newSubPolygon = 0;
  return AppendToPolygonBuffer(s, pts, types);
}

// Modes 0 and 1 collect points; 1 means a sub-polygon was closed and the next point begins
// another. In mode -1 (no polygon yet) and mode 2 (polygon finished) commands draw directly, while
// the finished buffer waits for EP or FP.
bool InPolygon(const HpglState& h) { return h.polygonMode == 0 || h.polygonMode == 1; }

// Points and types are pushed together so the two vectors keep equal length. The path stops at
// 1048576 points with an error.
int PathAppend(HpglState& h, const VecPoint& p, uint8_t type) {
  if (h.pathPoints.size() >= kMaxPathPoints) return VK_ERR_NO_MEMORY;
  h.pathPoints.push_back(p);
  h.pathTypes.push_back(type);
  return VK_SUCCESS;
}

// i is an index into params, not a pair number. A relative pair is added to h.pos, so the caller
// has to store each result there before asking for the next: from (0,0), the pairs 10,0 and 10,0
// give (10,0) and then (20,0).
VecPoint Pair(const HpglState& h, const HpglCommand& c, size_t i, bool relative) {
  VecPoint p{c.params[i], c.params[i + 1], 0, 0};
  if (relative) {
    p.x += h.pos.x;
    p.y += h.pos.y;
  }
  return p;
}

int DrawSymbol(PclInterpreterState* s, const VecPoint& at);

// Handles PU (4), PD (5), PA (6) and PR (7). In polygon mode points go to the polygon buffer;
// otherwise they collect in the pen path until FlushPenPath draws them. That flush applies the pen
// and the transform current at that time, so the path has to be flushed before either changes.
int PenMove(PclInterpreterState* s, const HpglCommand& c) {
  HpglState& h = s->hpgl;
  // PA and PR set a mode that lasts: the coordinates of later PU and PD commands follow it too.
  if (c.code == 6) h.relative = 0;
  if (c.code == 7) h.relative = 1;
  // Rounds down, so an odd last parameter is ignored and Pair does not read past the end.
  const size_t pairs = c.params.size() / 2;
  const bool relative = h.relative != 0;
  if (InPolygon(h)) {
    std::vector<VecPoint> pts;
    std::vector<uint8_t> types;
    if (c.code == 4) {
      // A polygon opened by PU starts with the pen's current position as its first vertex, tagged
      // with whether the pen was up.
      if (h.polygonMode == 0 && (h.polyTypes.empty() || !(h.polyTypes.back() & 6))) {
        pts.push_back(h.pos);
        types.push_back(h.penDown ? kMove : kMove | kPenUp);
      }
      for (size_t i = 0; i < pairs; ++i) {
        h.pos = Pair(h, c, 2 * i, relative);
        pts.push_back(h.pos);
        // After PM1 the first point starts the next sub-polygon and puts the mode back to 0. The
        // points after it are pen-up lines: they bound the filled area, but EP leaves them out.
        if (h.polygonMode == 1) {
          types.push_back(kMove | kPenUp);
          h.subStart = h.pos;
          h.polygonMode = 0;
        } else {
          types.push_back(kLine | kPenUp);
        }
      }
      h.penDown = 0;
      return AppendToPolygonBuffer(s, pts, types);
    }
    if (c.code == 5) {
      // Enters the pen position once more as a pen-down vertex. If the figure began with a pen-up
      // move, the edge pass skips that point and needs this one to start from.
      if (h.polygonMode == 0) {
        pts.push_back(h.pos);
        types.push_back(kLine);
      }
      for (size_t i = 0; i < pairs; ++i) {
        h.pos = Pair(h, c, 2 * i, relative);
        pts.push_back(h.pos);
        types.push_back(kLine);
      }
      // After PM1 the pen position was not entered, so the first given pair is the new
      // sub-polygon's start rather than the end of an edge from the previous one.
      if (h.polygonMode == 1 && !pts.empty()) {
        types[0] = kMove;
        h.subStart = pts[0];
        h.polygonMode = 0;
      }
      h.penDown = 1;
      return AppendToPolygonBuffer(s, pts, types);
    }
    // A pen-up PR moves the pen and leaves no vertex in the buffer.
    if (c.code == 7 && !h.penDown) {
      for (size_t i = 0; i < pairs; ++i) h.pos = Pair(h, c, 2 * i, true);
      return VK_SUCCESS;
    }
    pts.push_back(h.pos);
    for (size_t i = 0; i < pairs; ++i) {
      h.pos = Pair(h, c, 2 * i, relative);
      pts.push_back(h.pos);
    }
    if (pts.size() < 2) return VK_SUCCESS;
    return AddOutline(s, pts, false);
  }
  int st = VK_SUCCESS;
  // Runs after h.pos has been updated and does nothing once st holds an error, so the loops stop
  // at the first failure. Symbols are added to the drawing at once, ahead of the pen path they
  // belong to, which waits for the flush.
  auto mark = [&]() {
    if (h.symbol && st == VK_SUCCESS) st = DrawSymbol(s, h.pos);
  };
  if (c.code == 4) {
    for (size_t i = 0; i < pairs && st == VK_SUCCESS; ++i) {
      h.pos = Pair(h, c, 2 * i, relative);
      mark();
    }
    // The points passed with the pen up need no entries; one move to the last of them is enough
    // for the next line to start there.
    if (pairs && st == VK_SUCCESS) st = PathAppend(h, h.pos, kMove);
    h.penDown = 0;
    return st;
  }
  if (c.code == 5) {
    // An empty path needs a starting move, or the first line would have no origin. A path that is
    // not empty is taken to end at the pen, so a command that moves the pen without appending
    // needs the path flushed beforehand.
    if (pairs && h.pathPoints.empty()) st = PathAppend(h, h.pos, kMove);
    for (size_t i = 0; i < pairs && st == VK_SUCCESS; ++i) {
      h.pos = Pair(h, c, 2 * i, relative);
      st = PathAppend(h, h.pos, kLine);
      mark();
    }
    h.penDown = 1;
    return st;
  }
  // PA and PR draw or move according to the pen state left by the last PU or PD; they do not
  // change it.
  if (h.penDown && pairs && h.pathPoints.empty()) st = PathAppend(h, h.pos, kMove);
  for (size_t i = 0; i < pairs && st == VK_SUCCESS; ++i) {
    h.pos = Pair(h, c, 2 * i, relative);
    if (h.penDown) st = PathAppend(h, h.pos, kLine);
    mark();
  }
  if (!h.penDown && pairs && st == VK_SUCCESS) st = PathAppend(h, h.pos, kMove);
  return st;
}

int PolygonMode(PclInterpreterState* s, const HpglCommand& c) {
  HpglState& h = s->hpgl;
  const int32_t mode = c.params.empty() ? 0 : ClampToInt(c.params[0]);
  // PM0 empties the buffer and remembers the pen state, which PM2 restores because PU and PD
  // inside the polygon change it. Drawing does not empty the buffer, so one polygon can be filled
  // and then edged.
  if (mode == 0) {
    h.polygonMode = 0;
    h.polyPoints.clear();
    h.polyTypes.clear();
    h.subStart = h.pos;
    h.savedPenDown = h.penDown;
    h.newSubPolygon = 0;
  } else if (mode == 1) {
    // PM1 has no meaning before a PM0 has opened a polygon, and is ignored.
    if (h.polygonMode < 0) return VK_SUCCESS;
    h.polygonMode = 1;
    // Closing is a flag on the last vertex, not an extra point, so the start coordinates are not
    // repeated in the buffer.
    if (!h.polyTypes.empty()) h.polyTypes.back() |= kClose;
  } else if (mode == 2) {
    if (h.polygonMode < 0) return VK_SUCCESS;
    // PM2 closes the polygon as PM1 closes a sub-polygon: EP draws the closing edge.
    if (h.polygonMode != 2 && !h.polyTypes.empty()) h.polyTypes.back() |= kClose;
    h.polygonMode = 2;
    h.penDown = h.savedPenDown;
  }
  return VK_SUCCESS;
}

int DrawPolygonBuffer(PclInterpreterState* s, bool fill, int32_t method) {
  HpglState& h = s->hpgl;
  if (h.polyPoints.empty()) return VK_SUCCESS;
  std::vector<VecPoint> pts;
  std::vector<uint8_t> types;
  // The colour is the pen's at drawing time, not the one in force while the polygon was collected.
  const uint32_t colour = CurrentPen(s).colour;
  if (fill) {
    // Sets the flag in the stored buffer, not in the copy, so a later EP sees the figure closed as
    // well.
    h.polyTypes.back() |= kClose;
    pts = h.polyPoints;
    types = h.polyTypes;
    // Pen-up edges bound the area like the others, and kPenUp is a private tag of this code, so it
    // is removed before the types go to the drawing library.
    for (uint8_t& t : types) t = static_cast<uint8_t>(t & ~kPenUp);
    VecLogBrush b = h.fill;
    // Style 1 is the hollow default; an FP without a chosen fill type has to paint solid.
    if (b.style == 1) b.style = 0;
    b.colour = colour;
    // Gray fill replaces both the pattern and the pen colour with one solid gray.
    if (h.grayFill) b = {0, 0x969696, 0};
    if (b.style == 0) Count(s, pts.size(), b.colour);
    const FillBrush brush(s, b);
    return AddPolyDraw(s, pts, types, method == 1 ? 0 : 32, NullPen(), brush.desc);
  }
  // Edging drops pen-up vertices, so the next visible one may have to become the start of a
  // figure. Types 22, 2, 3 (pen-up move, line, closing line) come out as 6, 3: the line turns into
  // the move and the close bit is kept.
  bool afterMove = true;
  for (size_t i = 0; i < h.polyPoints.size(); ++i) {
    const uint8_t t = h.polyTypes[i];
    if (t & kPenUp) {
      if ((t & ~kClose) == (kMove | kPenUp)) afterMove = true;
      continue;
    }
    uint8_t nt = t;
    if ((afterMove || pts.empty()) && (nt & ~kClose) != kMove) nt = static_cast<uint8_t>(kMove | (t & kClose));
    afterMove = false;
    pts.push_back(h.polyPoints[i]);
    types.push_back(nt);
  }
  if (pts.size() < 2) return VK_SUCCESS;
  Count(s, pts.size(), colour);
  VecPenDesc pen = Pen(s);
  // Edges ignore the selected pen width; Pen() alone would give at least 1.
  pen.u.log.widthX = 0;
  return AddPolyDraw(s, pts, types, 32, pen, Hollow());
}

int Rectangle(PclInterpreterState* s, const HpglCommand& c, bool relative, bool filled) {
  HpglState& h = s->hpgl;
  if (c.params.size() != 2) return VK_SUCCESS;
  // The pen is one corner and the parameters give the opposite one. h.pos is not changed, so the
  // pen stays at the first corner.
  VecPoint p[2] = {h.pos, {c.params[0], c.params[1], 0, 0}};
  if (relative) p[1].x += h.pos.x, p[1].y += h.pos.y;
  PlotterToPage(s, p, 2);
  VecRectangleObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_RECTANGLE;
  o.p1 = p[0];
  o.p2 = p[1];
  const uint32_t colour = CurrentPen(s).colour;
  VecLogBrush b = h.fill;
  b.colour = colour;
  // The default fill type of a filled shape is solid in the pen's colour.
  if (b.style == 1) b.style = 0;
  // An unfilled rectangle passes a hollow brush here, so no pattern tile is built for it.
  const FillBrush brush(s, filled ? b : VecLogBrush{1, 0, 0});
  if (filled) {
    o.pen = NullPen();
    o.brush = brush.desc;
  } else {
    o.pen = Pen(s);
    o.brush = Hollow();
  }
  return Add(s, VEC_KIND_RECTANGLE, &o);
}

int Circle(PclInterpreterState* s, const HpglCommand& c) {
  HpglState& h = s->hpgl;
  if (c.params.empty() || c.params.size() > 2) return VK_SUCCESS;
  const double r = c.params[0];
  if (InPolygon(h)) {
    // The flattened circle starts at angle 0 and goes once round: 73 points for 360 degrees, the
    // last one back on the start and carrying the close bit.
    std::vector<VecPoint> pts{{h.pos.x + r, h.pos.y, 0, 0}};
    ArcPoints(h.pos, r, 0, 360, &pts);
    std::vector<uint8_t> types(pts.size(), kLine);
    types[0] = kMove;
    types.back() |= kClose;
    const int st = AppendToPolygonBuffer(s, pts, types);
    // Makes the next outline begin with a move; without it the outline would be joined to the
    // circle. The pen stays at the centre.
    h.newSubPolygon = 1;
    return st;
  }
  VecPoint centre = h.pos;
  PlotterToPage(s, &centre, 1);
  VecCircleObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_CIRCLE;
  o.centre = centre;
  // A negative radius describes the same circle, begun at the opposite side, so its size is what
  // counts.
  o.radius = PlotterLengthToPage(s, std::fabs(r));
  o.pen = Pen(s);
  o.brush = Brush(h.fill);
  return Add(s, VEC_KIND_CIRCLE, &o);
}

int Arc(PclInterpreterState* s, const HpglCommand& c, bool relative) {
  HpglState& h = s->hpgl;
  if (c.params.size() < 3 || c.params.size() > 4) return VK_SUCCESS;
  VecPoint centre{c.params[0], c.params[1], 0, 0};
  if (relative) centre.x += h.pos.x, centre.y += h.pos.y;
  // The limits keep a huge sweep from reaching the trigonometry below.
  const double sweep = std::fmax(-1e6, std::fmin(1e6, c.params[2]));
  // Radius and start angle follow from where the pen stands relative to the centre. With the pen
  // at (100,0), centre (0,0) and sweep 90, the radius is 100, the start angle 0, and the pen ends
  // at (0,100).
  const double r = std::hypot(h.pos.x - centre.x, h.pos.y - centre.y);
  const double start = std::atan2(h.pos.y - centre.y, h.pos.x - centre.x) * 180 / kDrawPi;
  // Kept because the next lines move the pen to the arc's end, which must happen with the pen up
  // as well, while the polygon outline still needs the old position.
  const VecPoint from = h.pos;
  const double end = (start + sweep) * kDrawPi / 180;
  h.pos = {centre.x + r * std::cos(end), centre.y + r * std::sin(end), 0, 0};
  if (!h.penDown && !InPolygon(h)) return VK_SUCCESS;  // a pen-up arc only moves the pen
  if (InPolygon(h)) {
    std::vector<VecPoint> pts{from};
    ArcPoints(centre, r, start, std::fmax(-360, std::fmin(360, sweep)), &pts);
    return AddOutline(s, pts, false);
  }
  VecPoint cp = centre;
  PlotterToPage(s, &cp, 1);
  VecArcObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_ARC;
  o.centre = cp;
  o.radius = PlotterLengthToPage(s, r);
  o.start = start;
  o.sweep = sweep;
  o.pen = Pen(s);
  return Add(s, VEC_KIND_ARC, &o);
}

// AT, RT: the arc from the pen through an intermediate point to an end point.
int ThreePointArc(PclInterpreterState* s, const HpglCommand& c, bool relative) {
  HpglState& h = s->hpgl;
  if (c.params.size() != 4) return VK_SUCCESS;
  double v[4];
  // Absolute coordinates lose their fraction (10.7 becomes 10); relative ones keep it.
  for (int i = 0; i < 4; ++i) v[i] = relative ? c.params[static_cast<size_t>(i)] : std::trunc(c.params[static_cast<size_t>(i)]);
  // Both points are offsets from the starting pen position; the end point is not relative to the
  // intermediate one.
  if (relative) v[0] += h.pos.x, v[1] += h.pos.y, v[2] += h.pos.x, v[3] += h.pos.y;
  const VecPoint a = h.pos, m{v[0], v[1], 0, 0}, e{v[2], v[3], 0, 0};
  h.pos = e;
  if (!h.penDown && !InPolygon(h)) return VK_SUCCESS;  // a pen-up arc only moves the pen
  // Four times the signed area of the triangle of the three points. It is zero when they lie on
  // one line, where no circle passes through them and the divisions below would fail.
  const double d = 2 * (a.x * (m.y - e.y) + m.x * (e.y - a.y) + e.x * (a.y - m.y));
  if (std::fabs(d) < 1e-12) {
    // Collinear points: a straight line.
    if (InPolygon(h)) return AddOutline(s, {a, e}, false);
    std::vector<VecPoint> pts{a, e};
    std::vector<uint8_t> types{kMove, kLine};
    return AddPolyDraw(s, pts, types, 32, Pen(s), Hollow());
  }
  const double a2 = a.x * a.x + a.y * a.y, m2 = m.x * m.x + m.y * m.y, e2 = e.x * e.x + e.y * e.y;
  // The centre of the circle through the three points. For (1,0), (0,1) and (-1,0), d is 4 and the
  // centre comes out as (0,0).
  const VecPoint centre{(a2 * (m.y - e.y) + m2 * (e.y - a.y) + e2 * (a.y - m.y)) / d,
                        (a2 * (e.x - m.x) + m2 * (a.x - e.x) + e2 * (m.x - a.x)) / d, 0, 0};
  const double r = std::hypot(a.x - centre.x, a.y - centre.y);
  auto angle = [&](const VecPoint& p) { return std::atan2(p.y - centre.y, p.x - centre.x) * 180 / kDrawPi; };
  const double start = angle(a);
  // Adding 720 keeps the dividend positive, because fmod keeps the sign. From (1,0) to (-1,0) the
  // end lies at 180; by way of (0,1) the middle is at 90 and the sweep is 180, by way of (0,-1) it
  // is at 270 and the sweep is 180 - 360 = -180.
  double sweepEnd = std::fmod(angle(e) - start + 720, 360), sweepMid = std::fmod(angle(m) - start + 720, 360);
  // Counter-clockwise when the intermediate point lies on that side, else clockwise.
  const double sweep = sweepMid <= sweepEnd ? sweepEnd : sweepEnd - 360;
  if (InPolygon(h)) {
    std::vector<VecPoint> pts{a};
    ArcPoints(centre, r, start, sweep, &pts);
    return AddOutline(s, pts, false);
  }
  VecPoint cp = centre;
  PlotterToPage(s, &cp, 1);
  VecArcObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_ARC;
  o.centre = cp;
  o.radius = PlotterLengthToPage(s, r);
  o.start = start;
  o.sweep = sweep;
  o.pen = Pen(s);
  return Add(s, VEC_KIND_ARC, &o);
}

int Wedge(PclInterpreterState* s, const HpglCommand& c, bool filled) {
  HpglState& h = s->hpgl;
  if (c.params.size() != 3) return VK_SUCCESS;
  VecPoint cp = h.pos;
  PlotterToPage(s, &cp, 1);
  VecPieObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_PIE;
  o.centre = cp;
  o.radius = PlotterLengthToPage(s, std::fabs(c.params[0]));
  // Start and sweep are limited to a million degrees either way. The pen is the wedge's centre and
  // does not move.
  o.start = std::fmax(-1e6, std::fmin(1e6, c.params[1]));
  o.sweep = std::fmax(-1e6, std::fmin(1e6, c.params[2]));
  o.pen = Pen(s);
  VecLogBrush b = h.fill;
  // The hollow default becomes solid in the pen's colour for a filled wedge, and an unfilled one
  // is forced hollow whatever fill is selected. The outline is stroked in both cases.
  if (filled && b.style == 1) b = {0, CurrentPen(s).colour, 0};
  if (!filled) b.style = 1;
  const FillBrush brush(s, b);
  o.brush = brush.desc;
  return Add(s, VEC_KIND_PIE, &o);
}

int Bezier(PclInterpreterState* s, const HpglCommand& c, bool relative) {
  HpglState& h = s->hpgl;
  const size_t n = c.params.size();
  // A curve segment takes three points, hence six numbers; a command with an incomplete segment is
  // ignored as a whole.
  if (n < 6 || n % 6 != 0) return VK_SUCCESS;
  std::vector<VecPoint> pts{h.pos};
  VecPoint base = h.pos;
  for (size_t i = 0; i < n; i += 2) {
    VecPoint p{c.params[i], c.params[i + 1], 0, 0};
    if (relative) p.x += base.x, p.y += base.y;
    pts.push_back(p);
    // The three points of a relative segment are all measured from that segment's start, so base
    // moves on once per three points. Along x from 0, the offsets 10, 20, 30, 10, 20, 30 give 10,
    // 20, 30, 40, 50, 60.
    if (relative && (pts.size() - 1) % 3 == 0) base = p;
  }
  h.pos = pts.back();
  if (!h.penDown) return VK_SUCCESS;
  if (InPolygon(h)) {
    // The polygon buffer gets the curve as 16 chords per segment. Counting from 1 enters each
    // shared end point once, so two segments make 33 points.
    std::vector<VecPoint> flat{pts[0]};
    for (size_t k = 0; k + 3 < pts.size(); k += 3)
      for (int i = 1; i <= 16; ++i) {
        const double t = i / 16.0, u = 1 - t;
        flat.push_back({u * u * u * pts[k].x + 3 * u * u * t * pts[k + 1].x + 3 * u * t * t * pts[k + 2].x +
                            t * t * t * pts[k + 3].x,
                        u * u * u * pts[k].y + 3 * u * u * t * pts[k + 1].y + 3 * u * t * t * pts[k + 2].y +
                            t * t * t * pts[k + 3].y,
                        0, 0});
      }
    return AddOutline(s, flat, false);
  }
  // Done after the polygon branch, because the polygon buffer holds user units.
  PlotterToPage(s, pts.data(), static_cast<int32_t>(pts.size()));
  VecPolylineObject o{};
  V_VecInitObject(&o.header);
  o.header.uStructSize = sizeof o;
  o.header.kind = VEC_KIND_BEZIER;
  o.points = pts.data();
  o.count = static_cast<int32_t>(pts.size());
  o.pen = Pen(s);
  return Add(s, VEC_KIND_BEZIER, &o);
}

// One PE number; false at the end of the data.
bool DecodePeNumber(const std::string& d, size_t* i, bool sevenBit, double* out) {
  // A number is a run of digits, lowest first, in base 64, or base 32 in seven-bit mode. The last
  // digit comes from a higher byte range, which marks the end. Bytes 83 and 192 are the digits 20
  // and 1: 20 + 1 * 64 = 84, which decodes to 42.
  double value = 0, scale = 1;
  while (*i < d.size()) {
    const uint8_t b = static_cast<uint8_t>(d[(*i)++]);
    if (b == ';' || b == 0) {
      // Steps back so that the caller's loop meets the terminator too.
      --*i;
      return false;
    }
    if (sevenBit) {
      if (b >= 63 && b <= 94) {
        value += (b - 63) * scale;
        scale *= 32;
      } else if (b >= 95 && b <= 126) {
        value += (b - 95) * scale;
        break;
      } else {
        continue;
      }
    } else {
      if (b >= 63 && b <= 126) {
        value += (b - 63) * scale;
        scale *= 64;
      } else if (b >= 191 && b <= 254) {
        value += (b - 191) * scale;
        break;
      } else {
        continue;
      }
    }
    if (scale > 1e30) scale = 1e30;
    // Data that stops right after a digit that is not a final one gives no value, and the caller
    // drops the unfinished number.
    if (*i >= d.size()) return false;
  }
  // The lowest bit is the sign and the rest the magnitude: 6 gives 3 and 7 gives -3.
  const double v = std::fmod(value, 2) != 0 ? -(value - 1) / 2 : value / 2;
  *out = static_cast<double>(static_cast<float>(v));
  return true;
}

int EncodedPolyline(PclInterpreterState* s, const HpglCommand& c, const uint8_t* block, int32_t at) {
  HpglState& h = s->hpgl;
  // Directly after a capital letter and an unrecognised command, these two letters are taken as
  // the rest of that command's text and nothing is drawn.
  if (at > 0 && block[at - 1] >= 'A' && block[at - 1] <= 'Z' && h.lastUnrecognised) return VK_SUCCESS;
  const std::string& d = c.text;
  std::vector<VecPoint> pts;
  std::vector<uint8_t> types;
  bool sevenBit = false, up = false, absolute = false, newFigure = true;
  VecPenDesc pen = Pen(s);
  // Ends the current figure: two or more points go to the polygon buffer or the drawing, fewer are
  // dropped. The figure's vectors are then empty for the next one.
  auto finish = [&]() -> int {
    int st = VK_SUCCESS;
    if (pts.size() >= 2) {
      types[0] = kMove;
      if (InPolygon(h)) {
        st = AppendToPolygonBuffer(s, pts, types);
        h.pos = h.subStart;
      } else {
        Count(s, pts.size(), pen.u.log.colour);
        st = AddPolyDraw(s, pts, types, 32, pen, Hollow());
      }
    }
    pts.clear();
    types.clear();
    newFigure = true;
    return st;
  };
  size_t i = 0;
  while (i < d.size()) {
    const char ch = d[i];
    if (ch == ';' || ch == 0) break;
    // '<' and '=' apply to the next coordinate pair and are cleared after it; '7' holds for the
    // rest of the command.
    if (ch == '<') { up = true; ++i; continue; }
    if (ch == '=') { absolute = true; ++i; continue; }
    if (ch == '7') { sevenBit = true; ++i; continue; }
    if (ch == '\r') { ++i; continue; }
    // Both flags are followed by a number. For '>' it is decoded and discarded, since otherwise it
    // would be read as the next coordinate.
    if (ch == '>' || ch == ':') {
      ++i;
      double v = 0;
      if (!DecodePeNumber(d, &i, sevenBit, &v)) break;
      if (ch == ':') {
        const int32_t p = ClampToInt(v);
        h.pen = p >= 0 && p < h.penCount && p < static_cast<int32_t>(h.pens.size()) ? p : 0;
        // A figure already begun keeps its pen; the new one is picked up when the next figure
        // starts.
        if (pts.empty()) pen = Pen(s);
      }
      continue;
    }
    double x = 0, y = 0;
    if (!DecodePeNumber(d, &i, sevenBit, &x) || !DecodePeNumber(d, &i, sevenBit, &y)) break;
    if (up) {
      if (absolute) h.pos = {x, y, 0, 0};
      else h.pos.x += x, h.pos.y += y;
      const int st = finish();
      if (st != VK_SUCCESS) return st;
    } else {
      // A pair can add two points, the figure's start and the new position.
      if (pts.size() + 2 > kMaxPathPoints) return VK_ERR_NO_MEMORY;
      if (newFigure) {
        if (pts.empty()) pen = Pen(s);
        pts.push_back(h.pos);
        types.push_back(kMove);
        newFigure = false;
      }
      if (absolute) {
        h.pos = {x, y, 0, 0};
      } else {
        // A dot leaves a short stroke.
        if (x == 0 && y == 0) pts.back().x -= 4, pts.back().y -= 4;
        h.pos.x += x, h.pos.y += y;
      }
      pts.push_back(h.pos);
      types.push_back(kLine);
    }
    up = absolute = false;
  }
  return finish();
}

// One line of a label at the pen; the pen moves along it. *lineDots gets the text height.
int LabelLine(PclInterpreterState* s, const std::string& label, double* lineDots) {
  HpglState& h = s->hpgl;
  // An empty line leaves *lineDots alone. For a label with CR LF, the LF sees an empty line and
  // still steps by the height of the text before the CR.
  if (label.empty() || !s->drawing) return VK_SUCCESS;
  const HpglFont& f = h.alternateSelected ? h.alternate : h.standard;
  FontSelection sel{};
  sel.typeface = f.typeface;
  sel.height = f.height > 0 ? f.height : 12;
  sel.pitch = f.pitch;
  sel.spacing = f.spacing;
  sel.weight = f.weight > 0 ? f.weight : 400;
  sel.style = f.posture;
  sel.symbolSet = h.standard.symbolSet == 0 ? 277 : h.standard.symbolSet;
  VecLogFont font{};
  double dots = 0;
  BuildLogFontForSelection(s, &font, &dots, &sel, 1);
  // The character height of SI/SR is in plotter units, whatever SC scales the
  // user units to.
  const double cell = h.charHeight * kHpglPlotterToDots;
  if (cell > 0) dots = cell;
  *lineDots = dots;
  std::string text(label.size() + 1, '\0');
  int st = MapSymbolSetBytes(sel.symbolSet, reinterpret_cast<const uint8_t*>(label.data()),
                             static_cast<int32_t>(label.size()), reinterpret_cast<uint8_t*>(&text[0]));
  if (st <= 0) return st;
  std::string shown;
  for (char ch : text)
    if (ch != 0 && static_cast<uint8_t>(ch) != 0xFF && static_cast<uint8_t>(ch) >= 0x20) shown.push_back(ch);
  if (shown.empty()) return VK_SUCCESS;
  VecTextObject t{};
  V_VecInitObject(&t.header);
  t.header.uStructSize = sizeof t;
  t.header.kind = VEC_KIND_TEXT;
  // The height-fit bit (4096) is left out: the kernel's refit frees the font it then reads.
  uint32_t flags = 64;
  // LO numbers run in threes: 4 to 6 centre the label along its direction, 7 to 9 end it at the
  // pen, and the place within the three sets the height. 11 to 19 get the same flags as 1 to 9, so
  // 14 is treated like 4.
  const int32_t lo = h.labelOrigin;
  if (lo == 7 || lo == 8 || lo == 9 || lo == 17 || lo == 18 || lo == 19) flags |= 1;
  else if (lo == 4 || lo == 5 || lo == 6 || lo == 14 || lo == 15 || lo == 16) flags |= 2;
  if (!(lo == 3 || lo == 6 || lo == 9 || lo == 13 || lo == 16 || lo == 19)) {
    if (lo == 2 || lo == 5 || lo == 8 || lo == 12 || lo == 15 || lo == 18) flags |= 8;
    else flags |= 2048;
  }
  t.flags = flags;
  t.height = dots;
  const uint32_t colour = CurrentPen(s).colour;
  t.pen = h.edgePen == 0 || h.fillMode == 2 ? NullPen() : Pen(s);
  if (h.fillMode == 0) t.pen = Pen(s);
  t.pen.u.log.style = 0;
  t.brush = Brush({h.fillMode == 1 ? 1u : 0u, colour, 0});
  t.font.uStructSize = sizeof t.font;
  t.font.font = font;
  // The font angle is in tenths of a degree: a direction of 45 becomes 450.
  t.font.font.escapement = t.font.font.orientation = ClampToInt(h.direction * 10);
  VecPoint anchor = h.pos;
  PlotterToPage(s, &anchor, 1);
  t.base = anchor;
  t.text = &shown[0];
  VecPoint size{};
  if (V_VecCalculateTextParallelogram(s->drawing, &t, &size) == VK_SUCCESS) {
    // The pen moves along the label's width, in user units.
    const double dots2 = std::fabs(size.x);
    // Measuring 1000 units and dividing keeps the rounding of the length small. A label 300 dots
    // wide at 0.5 dots per unit moves the pen 600 units. If the text cannot be measured, it is
    // still drawn and the pen stays.
    const double perUnit = PlotterLengthToPage(s, 1000) / 1000;
    if (perUnit > 0) {
      const double a = h.direction * kDrawPi / 180;
      h.pos.x += dots2 / perUnit * std::cos(a);
      h.pos.y += dots2 / perUnit * std::sin(a);
    }
  }
  st = Add(s, VEC_KIND_TEXT, &t);
  if (st == VK_SUCCESS) ++s->textObjects;
  return st;
}

// Page dots per user unit along y, exactly (PlotterLengthToPage rounds).
double DotsPerUserUnit(PclInterpreterState* s) {
  // The difference of two converted points cancels the offset of the transform, and hypot makes
  // the result independent of rotation.
  VecPoint p[2] = {{0, 0, 0, 0}, {0, 1000, 0, 0}};
  PlotterToPage(s, p, 2);
  return std::hypot(p[1].x - p[0].x, p[1].y - p[0].y) / 1000;
}

// CR returns the pen to the line's start, LF moves the start one line down
// (across the label direction); the other control bytes are not drawn.
int Label(PclInterpreterState* s, const HpglCommand& c) {
  HpglState& h = s->hpgl;
  VecPoint lineStart = h.pos;
  std::string line;
  double dots = 0;
  // Runs one step past the text so that the '\0' supplied there draws the last line. A zero byte
  // inside the text ends a line too, without moving to a new one.
  for (size_t i = 0; i <= c.text.size(); ++i) {
    const char ch = i < c.text.size() ? c.text[i] : '\0';
    if (ch != '\r' && ch != '\n' && ch != '\0') {
      line.push_back(ch);
      continue;
    }
    int st = LabelLine(s, line, &dots);
    if (st != VK_SUCCESS) return st;
    line.clear();
    if (ch == '\r') h.pos = lineStart;
    if (ch == '\n') {
      const double perUnit = DotsPerUserUnit(s);
      if (perUnit > 0 && dots > 0) {
        // The step is two text heights in user units: 50 dots at 0.5 dots per unit give 200. At
        // direction 0 it goes straight down, at 90 to the right. The pen moves along with the line
        // start, so an LF without a CR keeps its column.
        const double a = h.direction * kDrawPi / 180, step = 2 * dots / perUnit;
        lineStart.x += step * std::sin(a), lineStart.y -= step * std::cos(a);
        h.pos.x += step * std::sin(a), h.pos.y -= step * std::cos(a);
      }
    }
  }
  return VK_SUCCESS;
}

// SM: the symbol is drawn centred on every point a pen move reaches.
int DrawSymbol(PclInterpreterState* s, const VecPoint& at) {
  HpglState& h = s->hpgl;
  // LabelLine reads the pen position and label origin from the state and moves the pen, so both
  // are saved and put back, also when it fails. The caller may pass h.pos itself as at, which is
  // why at is read before the label is drawn.
  const VecPoint pos = h.pos;
  const int32_t origin = h.labelOrigin;
  h.pos = at;
  h.labelOrigin = 5;
  double dots = 0;
  const int st = LabelLine(s, std::string(1, static_cast<char>(h.symbol)), &dots);
  h.labelOrigin = origin;
  h.pos = pos;
  return st;
}

}  // namespace

int EnsurePclLayer(PclInterpreterState* s) {
  if (s->hasLayer) return VK_SUCCESS;
  VecLayer active{8, -1};
  // A drawing that already has an active layer is drawn into; a new layer is made otherwise. The
  // choice is cached in s->layer, so later changes of the active layer have no effect while
  // hasLayer is set.
  if (V_VecGetActiveLayer(s->drawing, &active) == VK_SUCCESS && active.index >= 0) {
    s->layer = active;
    s->hasLayer = 1;
    return VK_SUCCESS;
  }
  VecLayerDesc desc{};
  desc.uStructSize = sizeof desc;
  std::strncpy(desc.name, "PCL Layer", sizeof desc.name - 1);
  desc.visible = 1;
  VecLayer layer{8, -1};
  const int st = V_VecAddLayerA(s->drawing, &desc, &layer, 0);
  if (st != VK_SUCCESS) return st;
  V_VecSetActiveLayer(s->drawing, &layer);
  s->layer = layer;
  s->hasLayer = 1;
  return VK_SUCCESS;
}

int FlushPenPath(PclInterpreterState* s) {
  HpglState& h = s->hpgl;
  // A single point draws nothing. It can be dropped because h.pos holds the pen position and the
  // next line command starts a new path from there.
  if (h.pathPoints.size() < 2) {
    h.pathPoints.clear();
    h.pathTypes.clear();
    return VK_SUCCESS;
  }
  std::vector<VecPoint> pts;
  std::vector<uint8_t> types;
  // The state's path is emptied before drawing, so a failure below cannot cause the same path to
  // be drawn again by the next flush.
  pts.swap(h.pathPoints);
  types.swap(h.pathTypes);
  types[0] = kMove;
  const VecPenDesc pen = Pen(s);
  // Counted before the test for a drawing, so the segment tallies are also filled when nothing is
  // drawn.
  Count(s, pts.size(), pen.u.log.colour);
  if (!s->drawing) return VK_SUCCESS;
  return AddPenPathFigures(s, &pts, types, pen);
}

// Shapes and labels are added at once and nothing here flushes the pen path, so the caller has to
// flush first if earlier lines are to come before a shape in the drawing. block and at serve PE
// alone. Codes without a case are accepted and do nothing.
int HpglDrawCommand(PclInterpreterState* s, const HpglCommand& c, const uint8_t* block, int32_t at) {
  HpglState& h = s->hpgl;
  switch (c.code) {
    case 4:
    case 5:
    case 6:
    case 7: return PenMove(s, c);
    case 9: return Arc(s, c, false);
    case 10: return Arc(s, c, true);
    case 11: return Circle(s, c);
    case 12: return Rectangle(s, c, false, false);
    case 13: return Rectangle(s, c, true, false);
    case 15: return Rectangle(s, c, false, true);
    case 16: return Rectangle(s, c, true, true);
    case 14: return Wedge(s, c, false);
    case 17: return Wedge(s, c, true);
    case 19: return Label(s, c);
    case 26: return Bezier(s, c, true);
    case 27: return Bezier(s, c, false);
    case 28: return EncodedPolyline(s, c, block, at);
    case 36: return PolygonMode(s, c);
    case 38: return DrawPolygonBuffer(s, true, c.params.size() == 1 ? ClampToInt(c.params[0]) : 0);
    case 49: return DrawPolygonBuffer(s, false, 0);
    case 46: return ThreePointArc(s, c, false);
    case 47: return ThreePointArc(s, c, true);
    default: (void)h; return VK_SUCCESS;
  }
}
