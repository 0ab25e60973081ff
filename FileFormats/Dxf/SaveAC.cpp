// The entity records of the DXF writer: the records that stand for each
// object of a layer or a group, in the AC1009 or the AC1012 form. Curves DXF
// has no entity for go out as LINE records; fills as HATCH (AC1012) or as
// SOLID strips and pattern LINEs (AC1009, which has no HATCH).
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "DxfWriter.h"
#include "vkkrn_memory.h"

namespace vfdxf {

namespace {

// Each fill call counts its own records against this cap, so a dense or damaged fill ends early
// with part of its area drawn and the save goes on.
constexpr size_t kMaxFillRecords = 200000;  // SOLID strips or pattern LINEs of one fill

// Answers true for a null brush, for style 1 and for a brush whose description can't be read, so
// callers may dereference the brush once this returns false. A pattern brush (kind 3) is never
// hollow and is not queried.
bool Hollow(const VecBrushDesc* brush) {
  if (!brush) return true;
  if (brush->kind == 3) return false;
  VecLogBrush lb = {};
  return V_VecGetLogBrush(brush, &lb) != kOk || lb.style == 1;
}

// True for pen style 5 alone. A null pen or a failed query counts as a pen that draws, so the
// outline is kept in doubt.
bool NoPen(const VecPenDesc* pen) {
  VecLogPen lp = {};
  return pen && V_VecGetLogPen(pen, &lp) == kOk && lp.style == 5;
}

void Line(DxfWriter& w, const VecPoint& a, const VecPoint& b, const DxfStyle& style) {
  w.Head("LINE", "AcDbLine", style);
  w.Point(10, a);
  w.Point(11, b);
}

// The cubic Bezier P0..P3 as eleven LINE records from P0 (the first of zero
// length), sampled at t = 0, 0.1, ... while t stays below 1.
void Bezier(DxfWriter& w, const VecPoint* p, const DxfStyle& style) {
  VecPoint last = p[0];
  // Ten additions of 0.1 give 0.9999999999999999, which is still below 1, so an eleventh sample
  // lands practically on P3 and the curve reaches its end. Counting with i / 10.0 < 1 would stop
  // at 0.9 and leave a gap before the next piece.
  for (double t = 0; t < 1; t += 0.1) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    // The piece is flat: z is taken from P0 for each sample, whatever the other three points hold.
    const VecPoint s = {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                        a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y, p[0].z, 0};
    Line(w, last, s, style);
    last = s;
  }
}

// The walk of a point list: moves, lines, closes and Bezier pieces as LINE
// records. Types outside 2..7 are stepped over.
void Walk(DxfWriter& w, const VecPoint* pts, const uint8_t* types, int count, const DxfStyle& style,
          bool closeFigures) {
  // current is where the next piece starts, first is where the figure began and where a close
  // returns to. In a type, 6 moves, 2 draws a line, 4 starts a Bezier piece, and the low bit asks
  // for a close.
  VecPoint current = {}, first = {};
  for (int i = 0; i < count;) {
    // A list without types is one open figure: a move to point 0, then lines. Types 4 and 5
    // therefore arise only when types is set, which the Bezier case relies on when it reads
    // types[i + 2].
    uint8_t t = types ? types[i] : (i == 0 ? 6 : 2);
    // Clearing the low bit turns 3 into 2 and 5 into 4, so no closing line is written. The Bezier
    // case has to test closeFigures again because it looks at the raw type of its last point.
    if (!closeFigures && t != 6 && t != 7) t &= (uint8_t)~1u;
    switch (t) {
      case 6:
      case 7: current = first = pts[i]; i++; break;
      case 2:
      case 3:
        Line(w, current, pts[i], style);
        current = pts[i];
        if (t == 3) Line(w, current, first, style);
        i++;
        break;
      case 4:
      case 5: {
        // A Bezier piece takes three points after the current one. With fewer left the walk ends,
        // as reading on would run past the list.
        if (i + 2 >= count) {
          i = count;
          break;
        }
        const VecPoint p[4] = {current, pts[i], pts[i + 1], pts[i + 2]};
        Bezier(w, p, style);
        current = pts[i + 2];
        // The close mark may sit on the piece's first or on its last point, so both are looked at.
        if (closeFigures && (t == 5 || (types[i + 2] & 1))) Line(w, current, first, style);
        i += 3;
        break;
      }
      default: i++; break;
    }
  }
}

void WalkList(DxfWriter& w, const VecPolyPoint* list, const DxfStyle& style) {
  if (list && list->count > 0 && list->points) Walk(w, list->points, list->types, list->count, style, true);
}

// Closed figures of a path, Bezier pieces sampled, for fills.
using FillFigure = std::vector<VecPoint>;
// The low bit is dropped from the types because a fill treats each figure as closed anyway. Unlike
// Walk, which ends at a Bezier piece cut short, this keeps the leftover points as plain corners.
std::vector<FillFigure> FiguresOf(const VecPoint* pts, const uint8_t* types, int count) {
  std::vector<FillFigure> out;
  for (int i = 0; i < count;) {
    const uint8_t t = types ? (uint8_t)(types[i] & ~1u) : (i == 0 ? 6 : 2);
    // The first point opens a figure even when it isn't a move, so out.back() below has something
    // to refer to.
    if (t == 6 || out.empty()) out.emplace_back();
    if (t == 4 && i + 2 < count && !out.back().empty()) {
      const VecPoint p[4] = {out.back().back(), pts[i], pts[i + 1], pts[i + 2]};
      // The start point is already in the figure, so sampling begins at k = 1, and k = 16 gives s
      // = 1, the piece's exact end.
      for (int k = 1; k <= 16; k++) {
        const double s = k / 16.0, u = 1 - s;
        const double a = u * u * u, b = 3 * u * u * s, c = 3 * u * s * s, d = s * s * s;
        out.back().push_back({a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x,
                              a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y, p[0].z, 0});
      }
      i += 3;
      continue;
    }
    out.back().push_back(pts[i]);
    i++;
  }
  // Fewer than three points enclose no area. Dropping them here also means Fill can read the first
  // point of a figure that comes from this function.
  out.erase(std::remove_if(out.begin(), out.end(), [](const FillFigure& f) { return f.size() < 3; }), out.end());
  return out;
}

// One line family of a kernel pattern brush: slot 0 holds the family's
// slot count less one in its first four bytes.
struct PatternFamily {
  double angle = 0, baseX = 0, baseY = 0, offsetX = 0, offsetY = 0;
  // Lengths along the line, positive for a stroke and negative for a gap. Empty means an unbroken
  // line.
  std::vector<double> dashes;
};

// Reads the families laid end to end in the slots: a header, angle, base x and y, offset x and y,
// then the dashes. With c = 7 the dashes are the two slots s[i + 6] and s[i + 7], and the next
// header is at i + 8.
std::vector<PatternFamily> PatternLines(const VecBrushDesc* brush) {
  std::vector<PatternFamily> out;
  if (!brush || brush->kind != 3 || !brush->u.pattern.slots) return out;
  const double* s = static_cast<const double*>(brush->u.pattern.slots);
  const int32_t n = brush->u.pattern.count;
  for (int32_t i = 0; i + 5 < n;) {
    int32_t c = 0;
    // The count is an int32 stored in the bytes of a double slot, so it is copied out; converting
    // the double's value would give another number.
    std::memcpy(&c, &s[i], sizeof(c));
    // c must cover the five fixed values and stay within the slots left. A count that doesn't ends
    // the reading, and the families read so far are kept.
    if (c < 5 || c > n - i - 1) break;
    PatternFamily l;
    l.angle = s[i + 1];
    l.baseX = s[i + 2], l.baseY = s[i + 3], l.offsetX = s[i + 4], l.offsetY = s[i + 5];
    l.dashes.assign(s + i + 6, s + i + 1 + c);
    out.push_back(std::move(l));
    i += c + 1;
  }
  return out;
}

struct FillEdge {
  double x0, y0, x1, y1;
};

// The modulo joins the last point to the first, so a figure needn't repeat its start. If it does,
// the joining edge has no length and is dropped here.
std::vector<FillEdge> EdgesOf(const std::vector<FillFigure>& figures) {
  std::vector<FillEdge> edges;
  for (const FillFigure& f : figures)
    for (size_t i = 0; i < f.size(); i++) {
      const VecPoint& a = f[i];
      const VecPoint& b = f[(i + 1) % f.size()];
      if (a.x != b.x || a.y != b.y) edges.push_back({a.x, a.y, b.x, b.y});
    }
  return edges;
}

// AC1009 solid fill: the area (even-odd) cut into strips between the
// vertices' heights, each piece a SOLID.
void SolidStrips(DxfWriter& w, const std::vector<FillFigure>& figures, const DxfStyle& style, double z) {
  const std::vector<FillEdge> edges = EdgesOf(figures);
  std::vector<double> ys;
  // Edge starts are enough: the figures are closed, so the end of one edge is the start of
  // another.
  for (const FillEdge& e : edges) ys.push_back(e.y0);
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  size_t written = 0;
  std::vector<std::pair<double, const FillEdge*>> crossing;
  // Between two neighbouring heights no edge starts or ends, so an edge that crosses the middle
  // spans the whole strip. The cap is tested once a strip, so the last strip may go a little
  // beyond it.
  for (size_t k = 0; k + 1 < ys.size() && written < kMaxFillRecords; k++) {
    const double y0 = ys[k], y1 = ys[k + 1], ym = (y0 + y1) / 2;
    if (!(y1 - y0 > 1e-12)) continue;
    crossing.clear();
    for (const FillEdge& e : edges)
      if ((e.y0 < ym) != (e.y1 < ym)) crossing.push_back({e.x0 + (ym - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), &e});
    std::sort(crossing.begin(), crossing.end(),
              [](const std::pair<double, const FillEdge*>& a, const std::pair<double, const FillEdge*>& b) {
                return a.first < b.first;
              });
    auto xAt = [](const FillEdge* e, double y) { return e->x0 + (y - e->y0) * (e->x1 - e->x0) / (e->y1 - e->y0); };
    // Even-odd: the area lies between crossings 0 and 1, 2 and 3, and so on. A square with a
    // square hole has four crossings beside the hole, which gives one piece on either side of it.
    for (size_t i = 0; i + 1 < crossing.size(); i += 2) {
      const FillEdge* l = crossing[i].second;
      const FillEdge* r = crossing[i + 1].second;
      // SOLID takes its corners row by row, not round the outline; going round would draw a bow
      // tie. The triangle (0,0) (4,0) (2,2) is one strip, crossed at x = 1 and x = 3 in the
      // middle, written as (0,0) (4,0) (2,2) (2,2).
      w.Head("SOLID", "AcDbTrace", style);
      w.Point(10, VecPoint{xAt(l, y0), y0, z, 0});
      w.Point(11, VecPoint{xAt(r, y0), y0, z, 0});
      w.Point(12, VecPoint{xAt(l, y1), y1, z, 0});
      w.Point(13, VecPoint{xAt(r, y1), y1, z, 0});
      written++;
    }
  }
}

// AC1009 pattern fill: each family's lines clipped to the area (even-odd),
// dashed, as LINE records.
void PatternSegments(DxfWriter& w, const std::vector<FillFigure>& figures, const std::vector<PatternFamily>& lines,
                     const DxfStyle& style, double z) {
  const std::vector<FillEdge> edges = EdgesOf(figures);
  if (edges.empty()) return;
  double minX = edges[0].x0, maxX = minX, minY = edges[0].y0, maxY = minY;
  for (const FillEdge& e : edges) {
    minX = std::fmin(minX, e.x0), maxX = std::fmax(maxX, e.x0);
    minY = std::fmin(minY, e.y0), maxY = std::fmax(maxY, e.y0);
  }
  size_t written = 0;
  std::vector<double> ts;
  for (const PatternFamily& l : lines) {
    const double dx = std::cos(l.angle), dy = std::sin(l.angle), nx = -dy, ny = dx;
    // The distance between neighbouring lines, measured across them. The part of the offset that
    // runs along the line only shifts the dashes. A family without distance would pile up on one
    // line and is passed over.
    const double step = l.offsetX * nx + l.offsetY * ny;
    if (!(std::fabs(step) > 1e-9)) continue;
    double lo = 1e300, hi = -1e300;
    for (double cx : {minX, maxX})
      for (double cy : {minY, maxY}) {
        const double s = ((cx - l.baseX) * nx + (cy - l.baseY) * ny) / step;
        lo = std::fmin(lo, s), hi = std::fmax(hi, s);
      }
    if (hi - lo > 20000) continue;  // far too dense to be meant
    double period = 0;
    for (double d : l.dashes) period += std::fabs(d);
    for (double k = std::floor(lo); k <= std::ceil(hi) && written < kMaxFillRecords; k++) {
      const double px = l.baseX + k * l.offsetX, py = l.baseY + k * l.offsetY;
      ts.clear();
      for (const FillEdge& e : edges) {
        // P + t d = A + u (B - A)
        const double ex = e.x1 - e.x0, ey = e.y1 - e.y0;
        const double den = dx * ey - dy * ex;
        // An edge parallel to the line has no single meeting point. Its neighbours supply the
        // crossings at its ends.
        if (std::fabs(den) < 1e-15) continue;
        const double ax = e.x0 - px, ay = e.y0 - py;
        const double u = (ax * dy - ay * dx) / den;
        // An edge owns its start and not its end, so a corner shared by two edges in a row is met
        // once, not twice.
        if (u < 0 || u >= 1) continue;
        ts.push_back((ax * ey - ay * ex) / den);
      }
      std::sort(ts.begin(), ts.end());
      auto emit = [&](double t0, double t1) {
        if (t1 - t0 <= 1e-12 || written >= kMaxFillRecords) return;
        Line(w, VecPoint{px + t0 * dx, py + t0 * dy, z, 0}, VecPoint{px + t1 * dx, py + t1 * dy, z, 0}, style);
        written++;
      };
      for (size_t i = 0; i + 1 < ts.size(); i += 2) {
        const double t0 = ts[i], t1 = ts[i + 1];
        // Falls back to an unbroken line when there are no dashes, when they add up to nothing
        // (the loop below would never advance), or when the span would hold more than 10000
        // repeats.
        if (l.dashes.empty() || !(period > 1e-9) || (t1 - t0) / period > 10000) {
          emit(t0, t1);
          continue;
        }
        // Dashes are counted from the line's own base point, not from the edge of the area, so
        // they stay in step across holes. With dashes 3, -1 and a span from 5 to 10, at starts at
        // 4, and the strokes are 5 to 7 and 8 to 10.
        for (double at = std::floor(t0 / period) * period; at < t1 && written < kMaxFillRecords;) {
          for (double d : l.dashes) {
            const double len = std::fabs(d);
            // A stroke is trimmed to the span at both ends. One that falls wholly outside comes
            // out with no length, and emit drops it.
            if (d > 0) emit(std::fmax(at, t0), std::fmin(at + len, t1));
            at += len;
          }
        }
      }
    }
  }
}

// A fill of closed figures: HATCH in the AC1012 form (solid, or the
// brush's pattern lines), SOLID strips or pattern LINEs in the AC1009 form.
void Fill(DxfWriter& w, const std::vector<FillFigure>& figures, const VecBrushDesc* brush, const VecPenDesc* pen) {
  if (figures.empty() || Hollow(brush)) return;
  const std::vector<PatternFamily> lines = PatternLines(brush);
  const bool pattern = brush->kind == 3;
  // A pattern with no readable family draws nothing; going on would write a HATCH that announces
  // no lines.
  if (pattern && lines.empty()) return;
  DxfStyle style = DxfStyleOf(w, pen, brush);
  // A pattern is coloured by the pen of its lines, not by the object's pen or the brush.
  if (pattern) style.colour = DxfColourNumber(brush->u.pattern.linePen.colour);
  const double z = figures[0][0].z;
  if (w.olderForm) {
    if (pattern) PatternSegments(w, figures, lines, style, z);
    else SolidStrips(w, figures, style, z);
    return;
  }
  // The order of the groups below matters. HATCH reuses codes such as 10 and 20, and a reader
  // tells their meaning by position and by the counts written ahead of them (91 paths, 93 points,
  // 78 families, 79 dashes).
  w.Head("HATCH", "AcDbHatch", style);
  w.Point(10, VecPoint{0, 0, z, 0});
  w.Point(210, VecPoint{0, 0, 1, 0});
  w.Group(2, pattern ? "_USER" : "SOLID");
  w.Int(70, pattern ? 0 : 1);
  w.Int(71, 0);
  w.Int(91, (long)figures.size());
  for (const FillFigure& f : figures) {
    w.Int(92, 3);  // outer, polyline
    w.Int(72, 0);
    w.Int(73, 1);
    w.Int(93, (long)f.size());
    for (const VecPoint& p : f) {
      w.Real(10, p.x);
      w.Real(20, p.y);
    }
    w.Int(97, 0);
  }
  // Style 0 is the odd-parity rule, so an inner figure leaves a hole, just as the AC1009 strips
  // and lines do.
  w.Int(75, 0);
  w.Int(76, pattern ? 0 : 1);
  if (pattern) {
    // The overall angle stays 0 and the scale 1 because the families below already carry their
    // final angles and distances.
    w.Real(52, 0);
    w.Real(41, 1);
    w.Int(77, 0);
    w.Int(78, (long)lines.size());
    for (const PatternFamily& l : lines) {
      // The brush keeps radians and the group wants degrees: pi / 4 goes out as 45.
      w.Real(53, l.angle * 180 / kPi);
      w.Real(43, l.baseX);
      w.Real(44, l.baseY);
      w.Real(45, l.offsetX);
      w.Real(46, l.offsetY);
      w.Int(79, (long)l.dashes.size());
      for (double d : l.dashes) w.Real(49, d);
    }
  }
  w.Int(98, 0);
}

// Fills the object's own outline as the kernel builds it from its record. The list is zeroed first
// because it is freed whether or not the creation worked.
void FillOutline(DxfWriter& w, const VecObject* o, const VecBrushDesc* brush, const VecPenDesc* pen) {
  if (Hollow(brush)) return;
  VecPolyPoint list = {};
  if (V_VecCreatePolyPoint(o, &list) == kOk && list.count > 0 && list.points)
    Fill(w, FiguresOf(list.points, list.types, list.count), brush, pen);
  V_VecFreePolyPoint(&list);
}

// SOLID (solid brush only) and 3DFACE over four corners.
void Face(DxfWriter& w, const VecPoint* p, const VecPenDesc* pen, const VecBrushDesc* brush) {
  auto corners = [&](const int* order) {
    for (int i = 0; i < 4; i++) w.Point(10 + i, p[order[i]]);
  };
  // Callers give the corners round the outline. SOLID wants the last two swapped, 3DFACE takes
  // them as they come.
  static const int kSolid[4] = {0, 1, 3, 2}, kFace[4] = {0, 1, 2, 3};
  if (!Hollow(brush) && brush->kind != 3) {
    w.Head("SOLID", "AcDbTrace", DxfStyleOf(w, pen, brush));
    corners(kSolid);
  }
  // The 3DFACE stands for the outline, so it is written with the pen's style even when a SOLID has
  // just filled the area.
  w.Head("3DFACE", "AcDbFace", DxfStyleOf(w, pen));
  corners(kFace);
}

void Polyline(DxfWriter& w, const VecPoint* pts, int count, const DxfStyle& style, bool threeD) {
  if (count < 2) return;
  // ezdxf mistakes the end of an AC1009 POLYLINE inside a block for a stray
  // record: there, its segments go out as lines.
  if (w.olderForm && w.inBlock && !threeD) {
    for (int i = 0; i + 1 < count; i++) Line(w, pts[i], pts[i + 1], style);
    return;
  }
  // Read before Head uses up the number, so self is the handle of the POLYLINE itself. The
  // vertices and the SEQEND name it as their owner.
  const uint32_t owner = w.owner, self = w.nextHandle;
  w.Head("POLYLINE", threeD ? "AcDb3dPolyline" : "AcDb2dPolyline", style);
  w.owner = self;
  w.Int(66, 1);
  w.Point(10, VecPoint{0, 0, 0, 0});
  w.Int(70, threeD ? 8 : 0);
  for (int i = 0; i < count; i++) {
    w.Head("VERTEX", "AcDbVertex", style);
    if (!w.olderForm) w.Group(100, threeD ? "AcDb3dPolylineVertex" : "AcDb2dVertex");
    w.Point(10, pts[i]);
    if (threeD) w.Int(70, 32);
  }
  // SEQEND is put together by hand because it has neither a style nor a subclass of its own.
  w.Group(0, "SEQEND");
  w.Handle();
  if (!w.olderForm) {
    w.Record("330\n%X\n", self);
    w.Group(100, "AcDbEntity");
  }
  w.Group(8, w.layerName);
  // Put back the earlier owner, or the records that follow would claim to belong to this polyline.
  w.owner = owner;
}

void Arc(DxfWriter& w, const VecPoint& centre, double radius, double start, double sweep, const DxfStyle& style) {
  double s = start, e = start + sweep;
  // A DXF arc runs counterclockwise from group 50 to group 51, in degrees. A start of 90 with a
  // sweep of -60 is written as 30 to 90, the same curve.
  if (sweep < 0) std::swap(s, e);
  w.Head("ARC", "AcDbCircle", style);
  w.Point(10, centre);
  w.Real(40, radius);
  if (!w.olderForm) w.Group(100, "AcDbArc");
  w.Real(50, s);
  w.Real(51, e);
}

// One character of UTF-8 text; a broken sequence is taken byte by byte.
uint32_t NextCodePoint(const unsigned char** at) {
  // The caller makes sure that *at is not on the closing zero. Following bytes are tested for zero
  // before use, so a sequence cut off by the end of the string never moves the pointer past it. E2
  // 82 AC gives 20AC and moves on by three.
  const unsigned char* p = *at;
  uint32_t cp = *p;
  int n = 1;
  if (cp >= 0xF0 && p[1] && p[2] && p[3]) cp = ((cp & 7) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) | (p[3] & 0x3F), n = 4;
  else if (cp >= 0xE0 && p[1] && p[2]) cp = ((cp & 15) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F), n = 3;
  else if (cp >= 0xC0 && p[1]) cp = ((cp & 31) << 6) | (p[1] & 0x3F), n = 2;
  *at = p + n;
  return cp;
}

// Non-ASCII as \U+XXXX, line feeds as \P, backslashes and braces escaped; in
// chunks of at most 250 characters that never cut an escape (groups 3, then 1).
std::vector<std::string> MTextChunks(const std::string& prefix, const char* s) {
  // The prefix opens the first chunk and so counts towards its 250 characters.
  std::vector<std::string> chunks(1, prefix);
  std::string r;
  const unsigned char* p = (const unsigned char*)s;
  while (p && *p) {
    const uint32_t cp = NextCodePoint(&p);
    r.clear();
    if (cp == '\n') r = "\\P";
    else if (cp == '\\') r = "\\\\";
    else if (cp == '{') r = "\\{";
    else if (cp == '}') r = "\\}";
    else if (cp < 0x20) r = " ";
    else if (cp < 0x80) r = (char)cp;
    else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\U+%04X", cp & 0x1FFFFF);
      r = buf;
    }
    // r is one whole character or escape, so it moves to a new chunk as a unit: 248 characters and
    // a seven-character \U+00E9 don't fit together.
    if (chunks.back().size() + r.size() > 250) chunks.emplace_back();
    chunks.back() += r;
  }
  return chunks;
}

// A TEXT value on one line of the reader's length: control characters as
// spaces, non-ASCII as \U+XXXX (readers of both forms decode it whatever
// the drawing's code page), not cut inside an escape.
std::string OneLine(const std::string& s) {
  std::string line;
  const unsigned char* p = (const unsigned char*)s.c_str();
  // The length is tested before each character and an escape is added whole, so a line may end a
  // few characters past 1000. The rest of the text is dropped.
  while (*p && line.size() < 1000) {
    const uint32_t cp = NextCodePoint(&p);
    if (cp < 0x20) {
      line += ' ';
    } else if (cp < 0x80) {
      line += (char)cp;
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\U+%04X", cp & 0x1FFFFF);
      line += buf;
    }
  }
  return line;
}

int WriteText(DxfWriter& w, const VecTextObject* t) {
  if (!t->text || !t->text[0]) return kOk;
  // The escapement is in tenths of a degree.
  const double rot = t->font.font.escapement / 10.0;
  const double em = t->height > 0 ? t->height : 1;
  const FaceShape shape = w.Shape(&t->font);
  const double cap = em * shape.cap;
  const double ascent = shape.ascent * em;
  // The direction from the text's top towards its base line, a quarter turn clockwise from the
  // writing direction. For unrotated text it is -90 degrees, straight down.
  const double down = (rot - 90) * kPi / 180;
  auto below = [&](double by) {
    return VecPoint{t->base.x + by * std::cos(down), t->base.y + by * std::sin(down), t->base.z, 0};
  };
  // The column the kernel aligns the lines by: left, centred (2), right (1).
  const uint32_t column = t->flags & 3;
  const DxfStyle style = DxfStyleOf(w, &t->pen, (t->flags & 0x20) ? &t->brush : nullptr);
  const std::string all = t->text;
  const bool lines = all.find('\n') != std::string::npos;
  if (w.olderForm || !lines) {
    // One TEXT a line (readers without MTEXT show every line), a line pitch apart.
    size_t from = 0;
    // The <= lets the piece after the last line feed have its turn. n grows for empty lines too,
    // which write no record but keep their height: in "A\n\nB", B stands two pitches below A.
    for (int n = 0; from <= all.size(); n++) {
      size_t to = all.find('\n', from);
      if (to == std::string::npos) to = all.size();
      const std::string line = OneLine(all.substr(from, to - from));
      from = to + 1;
      if (line.empty()) continue;
      const VecPoint at = below(ascent + n * shape.line * em);
      w.Head("TEXT", "AcDbText", style);
      w.Point(10, at);
      w.Real(40, cap);
      w.Group(1, line);
      w.Real(50, rot);
      // The kernel's 2 (centred) and 1 (right) are the other way round in group 72. Once 72 is
      // set, readers place the text by point 11, so it must be written along with it.
      if (column == 1 || column == 2) {
        w.Int(72, column == 2 ? 1 : 2);
        w.Point(11, at);
      }
      if (!w.olderForm) w.Group(100, "AcDbText");
    }
    return kOk;
  }
  // Attached at the top: the first line's capitals, in its column; the face,
  // weight, slant and underline as the value's format prefix.
  std::string face(t->font.font.faceName, strnlen(t->font.font.faceName, sizeof t->font.font.faceName));
  // These characters would end the font code or start another one inside the format prefix.
  for (char& ch : face)
    if (ch == '|' || ch == ';' || ch == '\\' || (unsigned char)ch < 0x20) ch = ' ';
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "{\\f%s|b%d|i%d;%s", face.c_str(), t->font.font.weight >= 700 ? 1 : 0,
                t->font.font.italic ? 1 : 0, t->font.font.underline ? "\\L" : "");
  w.Head("MTEXT", "AcDbMText", style);
  w.Point(10, below(ascent - cap));
  w.Real(40, cap);
  // Attachment points along the top: 1 left, 2 centre, 3 right. The point written above is
  // therefore the top of the capitals, ascent - cap below the top of the text.
  w.Int(71, column == 2 ? 2 : column == 1 ? 3 : 1);
  // The direction as well as the angle: readers take either.
  w.Point(11, VecPoint{std::cos(rot * kPi / 180), std::sin(rot * kPi / 180), 0, 0});
  std::vector<std::string> chunks = MTextChunks(face.empty() ? "{" : prefix, t->text);
  // Closes the brace that the prefix opened. The order is fixed as well: the earlier chunks go out
  // as group 3, the last one as group 1.
  chunks.back() += "}";
  for (size_t i = 0; i + 1 < chunks.size(); i++) w.Group(3, chunks[i]);
  w.Group(1, chunks.back());
  w.Real(50, rot);
  w.Int(73, 2);
  return kOk;
}

// The folder of a drawing's pictures: its name without the extension, or
// with ".DIR" when it has none.
std::string ImageFolder(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  const size_t dot = file.rfind('.');
  // A dot counts as an extension only inside the file name and not at its start. "/a/b.dxf" gives
  // "/a/b", "/a.b/c" gives "/a.b/c.DIR" and ".dxf" gives ".dxf.DIR". In the last case slash is
  // npos, and slash + 1 wraps round to 0.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot == slash + 1)
    return file + ".DIR";
  return file.substr(0, dot);
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int WriteWhole(const std::string& path, const uint8_t* data, size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return VK_ERR_FILE_CREATE;
  size_t done = 0;
  // write may take only part of the data or be interrupted by a signal, so the loop goes on from
  // what has been done.
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += (size_t)n;
  }
  // Some file systems report a failed write only at close, so its result counts too. A file that
  // isn't whole is removed.
  const bool closed = ::close(fd) == 0;
  if (done != size || !closed) {
    ::unlink(path.c_str());
    return VK_ERR_FILE_WRITE;
  }
  return kOk;
}

// IMAGE: the raster's bitmap as a PNG in the picture folder, named by an
// IMAGEDEF of the OBJECTS section by its path relative to the drawing (the
// way readers resolve it beside the file).
int WriteImage(DxfWriter& w, VecRasterObject* r) {
  BITMAPHANDLE* bitmap = &r->bitmap.bitmap;
  const int32_t width = bitmap->Width, height = bitmap->Height;
  if (width <= 0 || height <= 0) return kOk;
  DxfImageOutput& out = *w.images;
  const std::string folder = ImageFolder(out.fileName);
  // Done for the first picture of a save. madeFolder is set only when mkdir really created the
  // folder; a directory that was already there is used but not recorded as made.
  if (!out.folderMade) {
    if (::mkdir(folder.c_str(), 0755) == 0) {
      out.madeFolder = folder;
    } else {
      struct stat st;
      if (errno != EEXIST || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return VK_ERR_FILE_CREATE;
    }
    out.folderMade = true;
  }
  void* memory = nullptr;
  uint64_t size = 0;
  const int encoded = out.toMemory(&memory, bitmap, 75, 24, 0, &size, nullptr);
  // The encoder answers with a positive value on success. A negative one is passed on as the
  // error, zero becomes VK_ERR_FORMAT, and a buffer handed out all the same is freed.
  if (encoded <= 0 || !memory) {
    if (memory) V_GlobalFree(memory);
    return encoded < 0 ? encoded : VK_ERR_FORMAT;
  }
  // The number comes from the definitions stored so far, and a definition is stored at the very
  // end, so a picture that fails uses up no number.
  const std::string name = BaseName(folder) + "-" + std::to_string(w.imageDefs.size() + 1) + ".png";
  const std::string path = folder + "/" + name;
  const int st = WriteWhole(path, static_cast<const uint8_t*>(memory), (size_t)size);
  V_GlobalFree(memory);
  if (st != kOk) return st;
  out.written.push_back(path);
  DxfImageDef def;
  def.name = DxfName(name.c_str());
  def.path = DxfName((BaseName(folder) + "/" + name).c_str());
  def.width = width;
  def.height = height;
  // Picture handles have a counter of their own, because the IMAGE record must name its IMAGEDEF
  // before that record is written by DxfWriteImageEntries.
  def.handle = w.nextImageHandle++;
  const double x0 = std::fmin(r->p1.x, r->p2.x), y0 = std::fmin(r->p1.y, r->p2.y);
  DxfStyle none;
  none.colour = -1;
  w.Head("IMAGE", "AcDbRasterImage", none);
  w.Int(90, 0);
  w.Point(10, VecPoint{x0, y0, r->p1.z, 0});
  // Points 11 and 12 are the size of one pixel in drawing units: 200 units across 100 pixels give
  // 2. Groups 13 and 23 then hold the size in pixels.
  w.Point(11, VecPoint{std::fabs(r->p2.x - r->p1.x) / width, 0, 0, 0});
  w.Point(12, VecPoint{0, std::fabs(r->p2.y - r->p1.y) / height, 0, 0});
  w.Real(13, width);
  w.Real(23, height);
  w.Record("340\n%X\n", def.handle);
  w.Int(70, 7);
  w.Int(280, 0);
  w.Int(281, 50);
  w.Int(282, 50);
  w.Int(283, 0);
  w.Int(71, 1);
  w.Int(91, 2);
  // The clip rectangle is in pixel coordinates, whose first pixel is centred on 0, so its outer
  // edge lies at -0.5.
  w.Real(14, -0.5);
  w.Real(24, -0.5);
  w.Real(14, width);  // as the reader takes it: the far corner at u times the width
  w.Real(24, height);
  w.imageDefs.push_back(std::move(def));
  return kOk;
}

bool SameOutline(const VecPolyPoint& a, const VecPolyPoint* b) {
  if (!b || a.count != b->count) return false;
  // Compares x and y within 1e-6. Point types and z play no part.
  for (int i = 0; i < a.count; i++)
    if (std::fabs(a.points[i].x - b->points[i].x) > 1e-6 || std::fabs(a.points[i].y - b->points[i].y) > 1e-6)
      return false;
  return true;
}

}  // namespace

void DxfWriteImageEntries(DxfWriter& w, uint32_t imageDictionary) {
  // These name and handle pairs continue the dictionary record that the caller has open, so they
  // all have to come before the first IMAGEDEF starts a new record.
  for (const DxfImageDef& def : w.imageDefs) {
    w.Group(3, def.name);
    w.Record("350\n%X\n", def.handle);
  }
  for (const DxfImageDef& def : w.imageDefs) {
    w.Group(0, "IMAGEDEF");
    w.Record("5\n%X\n330\n%X\n", def.handle, imageDictionary);
    w.Group(100, "AcDbRasterImageDef");
    w.Int(90, 0);
    w.Group(1, def.path);
    w.Real(10, def.width);
    w.Real(20, def.height);
    w.Real(11, 1);
    w.Real(21, 1);
    w.Int(280, 1);
    w.Int(281, 0);
  }
}

int DxfWriteBlockEntity(VecDrawing*, VecObject* h, void* user) {
  // user is the DxfWriter. As a block callback this answers 1 for success, where DxfWriteEntity
  // answers kOk; errors pass through unchanged.
  const int st = DxfWriteEntity(*static_cast<DxfWriter*>(user), h);
  return st == kOk ? 1 : st;
}

int DxfWriteEntity(DxfWriter& w, VecObject* h) {
  const uint32_t kind = h->kind;
  if (kind == 0 || kind == VEC_KIND_DESCRIPTOR_ONLY || kind > VEC_KIND_SPLINE) return kOk;
  // AC1009 has no IMAGE record, and without an encoder there is no picture file to name. The
  // raster is left out and the save goes on.
  if (kind == VEC_KIND_RASTER && (w.olderForm || !w.images || !w.images->toMemory)) return kOk;
  // Holds a copy of the object in the struct of its kind, so a kind's struct must fit into these
  // 1024 bytes. The cases below read the copy o, while h is still what the drawing is asked about.
  alignas(16) uint8_t buf[1024];
  std::memset(buf, 0, sizeof buf);
  const int got = V_VecGetObjectA(w.drawing, h, kind, buf);
  // A negative result is an error and ends the save of this object; any other result but 1 skips
  // it quietly.
  if (got != 1) return got < 0 ? got : kOk;
  VecObject* o = reinterpret_cast<VecObject*>(buf);
  const VecPenDesc* pen = PenOfObject(o);
  // The outline the kernel draws, asked for only where a curve needs it.
  const VecPolyPoint* world = nullptr;
  bool asked = false;
  auto outline = [&]() {
    // asked remembers the question and not the answer, so a null outline isn't asked for again.
    if (!asked) world = V_VecObjectGetPolyPoint(w.drawing, h), asked = true;
    return world;
  };
  // Curves keep their own record only where nothing turned them.
  auto unturned = [&]() {
    VecPolyPoint own = {};
    // Compares the outline made from the object's own record with the one the kernel draws. When
    // either can't be had the answer is false, and the curve goes out as lines.
    const bool same = V_VecCreatePolyPoint(o, &own) == kOk && SameOutline(own, outline());
    V_VecFreePolyPoint(&own);
    return same;
  };
  // A curve as the kernel draws it (turned where it was turned), else as
  // its own record gives it.
  auto flattened = [&](const DxfStyle& style) {
    if (outline() && outline()->count > 0) {
      WalkList(w, outline(), style);
      return;
    }
    VecPolyPoint own = {};
    if (V_VecCreatePolyPoint(o, &own) == kOk) WalkList(w, &own, style);
    V_VecFreePolyPoint(&own);
  };
  int st = kOk;
  switch (kind) {
    case VEC_KIND_VERTEX: {
      auto* v = reinterpret_cast<VecVertexObject*>(o);
      w.Head("POINT", "AcDbPoint", DxfStyleOf(w, &v->pen));
      w.Point(10, v->point);
      break;
    }
    case VEC_KIND_LINE: {
      auto* l = reinterpret_cast<VecLineObject*>(o);
      Line(w, l->p1, l->p2, DxfStyleOf(w, &l->pen));
      break;
    }
    case VEC_KIND_RECTANGLE: {
      auto* r = reinterpret_cast<VecRectangleObject*>(o);
      const VecPoint p[4] = {{r->p1.x, r->p1.y, r->p1.z, 0},
                             {r->p1.x, r->p2.y, r->p1.z, 0},
                             {r->p2.x, r->p2.y, r->p2.z, 0},
                             {r->p2.x, r->p1.y, r->p2.z, 0}};
      // Face fills with solid brushes only, so a pattern is filled here first.
      if (r->brush.kind == 3) FillOutline(w, o, &r->brush, &r->pen);
      Face(w, p, &r->pen, &r->brush);
      break;
    }
    case VEC_KIND_POLYLINE: {
      auto* p = reinterpret_cast<VecPolylineObject*>(o);
      bool threeD = false;
      // One point off z = 0 is enough to make the whole polyline 3D.
      for (int i = 0; i < p->count && p->points; i++) threeD |= p->points[i].z != 0;
      if (p->points) Polyline(w, p->points, p->count, DxfStyleOf(w, &p->pen), threeD);
      break;
    }
    case VEC_KIND_BEZIER: {
      auto* p = reinterpret_cast<VecPolylineObject*>(o);
      const DxfStyle style = DxfStyleOf(w, &p->pen);
      // Neighbouring pieces share an end point, so n pieces take 3n + 1 points: seven points give
      // the pieces 0 to 3 and 3 to 6. Points left over are ignored.
      for (int k = 0; p->points && 3 * k + 4 <= p->count; k++) Bezier(w, p->points + 3 * k, style);
      break;
    }
    case VEC_KIND_POLYGON: {
      auto* p = reinterpret_cast<VecPolygonObject*>(o);
      if (!p->points || p->count < 2) break;
      if (p->count == 4 && p->brush.kind != 3) {
        Face(w, p->points, &p->pen, &p->brush);
        break;
      }
      if (p->count == 3 && !Hollow(&p->brush) && p->brush.kind != 3) {
        // A triangle: a SOLID whose last two corners meet.
        const VecPoint q[4] = {p->points[0], p->points[1], p->points[2], p->points[2]};
        Face(w, q, &p->pen, &p->brush);
        break;
      }
      Fill(w, std::vector<FillFigure>{FillFigure(p->points, p->points + p->count)}, &p->brush, &p->pen);
      if (NoPen(&p->pen) && !Hollow(&p->brush)) break;  // the fill stands for it
      // Polyline writes an open line, so the first point is repeated to close the polygon.
      std::vector<VecPoint> closed(p->points, p->points + p->count);
      closed.push_back(p->points[0]);
      Polyline(w, closed.data(), (int)closed.size(), DxfStyleOf(w, &p->pen), false);
      break;
    }
    case VEC_KIND_CIRCLE: {
      auto* c = reinterpret_cast<VecCircleObject*>(o);
      FillOutline(w, o, &c->brush, &c->pen);
      w.Head("CIRCLE", "AcDbCircle", DxfStyleOf(w, &c->pen, &c->brush));
      w.Point(10, c->centre);
      w.Real(40, c->radius);
      break;
    }
    case VEC_KIND_ARC: {
      auto* a = reinterpret_cast<VecArcObject*>(o);
      const DxfStyle style = DxfStyleOf(w, &a->pen);
      if (!unturned()) flattened(style);
      else Arc(w, a->centre, a->radius, a->start, a->sweep, style);
      break;
    }
    case VEC_KIND_PIE:
    case VEC_KIND_CHORD: {
      auto* p = reinterpret_cast<VecPieObject*>(o);
      FillOutline(w, o, &p->brush, &p->pen);
      Arc(w, p->centre, p->radius, p->start, p->sweep, DxfStyleOf(w, &p->pen));
      // The ends of the arc. A pie joins both to the centre, a chord joins them to each other.
      const double a1 = p->start * kPi / 180, a2 = (p->start + p->sweep) * kPi / 180;
      const VecPoint e1 = {p->centre.x + p->radius * std::cos(a1), p->centre.y + p->radius * std::sin(a1), p->centre.z, 0};
      const VecPoint e2 = {p->centre.x + p->radius * std::cos(a2), p->centre.y + p->radius * std::sin(a2), p->centre.z, 0};
      const DxfStyle style = DxfStyleOf(w, &p->pen, &p->brush);
      if (kind == VEC_KIND_PIE) {
        Line(w, p->centre, e1, style);
        Line(w, p->centre, e2, style);
      } else {
        Line(w, e1, e2, style);
      }
      break;
    }
    case VEC_KIND_ELLIPSE:
    case VEC_KIND_ELLIPTICAL_ARC: {
      double rx, ry, p0 = 0, p1 = 2 * kPi;
      VecPoint c;
      const VecBrushDesc* brush = nullptr;
      if (kind == VEC_KIND_ELLIPSE) {
        auto* e = reinterpret_cast<VecEllipseObject*>(o);
        rx = e->radiusX, ry = e->radiusY, c = e->centre, brush = &e->brush;
      } else {
        auto* e = reinterpret_cast<VecEllipticalArcObject*>(o);
        rx = e->radiusX, ry = e->radiusY, c = e->centre;
        double s = e->start, t = e->start + e->sweep;
        if (e->sweep < 0) std::swap(s, t);
        // Angles back into parameters of the axis ratio.
        auto param = [&](double deg) {
          const double a = deg * kPi / 180;
          // DXF wants the ellipse's parameter, not the angle seen from the centre. With rx = 2 and
          // ry = 1, an angle of 45 degrees becomes atan2(2, 1), about 63.4 degrees.
          return std::atan2(std::sin(a) * rx, std::cos(a) * (ry != 0 ? ry : 1));
        };
        p0 = param(s), p1 = param(t);
        // atan2 answers between -pi and pi, so the end may come out below the start. From 90 to
        // 270 degrees it gives 90 and -90, and a full turn makes that 270 again.
        if (p1 <= p0) p1 += 2 * kPi;
      }
      FillOutline(w, o, brush, pen);
      const DxfStyle style = DxfStyleOf(w, pen, brush);
      // AC1009 has no ELLIPSE: its curve pieces as lines, as where the kernel turned it.
      if (w.olderForm || rx <= 0 || ry <= 0 || !unturned()) {
        flattened(style);
        break;
      }
      // The record holds the longer axis and a ratio of at most 1. With rx = 2 and ry = 4 the axis
      // is (0, 4) and the ratio 0.5.
      const bool wide = rx >= ry;
      w.Head("ELLIPSE", "AcDbEllipse", style);
      w.Point(10, c);
      w.Point(11, wide ? VecPoint{rx, 0, 0, 0} : VecPoint{0, ry, 0, 0});
      w.Real(40, wide ? ry / rx : rx / ry);
      // A full ellipse needs no parameters: readers take 0 to 2 pi.
      if (kind == VEC_KIND_ELLIPTICAL_ARC) {
        // Parameters count from the longer axis. When that is the y axis they start a quarter turn
        // later, so pi / 2 is taken off.
        w.Real(41, wide ? p0 : p0 - kPi / 2);
        w.Real(42, wide ? p1 : p1 - kPi / 2);
      }
      break;
    }
    case VEC_KIND_POLYDRAW: {
      auto* p = reinterpret_cast<VecPolyDrawObject*>(o);
      if ((o->flags & 0x10) || !p->points || p->count <= 0) break;
      Fill(w, FiguresOf(p->points, p->types, p->count), &p->brush, &p->pen);
      // A filled path is the fill's (its outline is drawn with it); others as lines.
      if (!Hollow(&p->brush) || NoPen(&p->pen)) break;
      Walk(w, p->points, p->types, p->count, DxfStyleOf(w, &p->pen, &p->brush), !w.olderForm);
      break;
    }
    case VEC_KIND_TEXT: st = WriteText(w, reinterpret_cast<VecTextObject*>(o)); break;
    case VEC_KIND_CLONE: {
      auto* c = reinterpret_cast<VecCloneObject*>(o);
      VecGroupDesc g = {};
      g.uStructSize = sizeof(g);
      // A clone whose group can't be fetched is skipped without an error, since an INSERT needs a
      // block name.
      if (V_VecGetGroupA(w.drawing, &c->group, &g) != 1) break;
      w.Head("INSERT", "AcDbBlockReference", DxfStyleOf(w, &c->pen));
      // The INSERT finds its block by name, so the block must be written under the same DxfName
      // form.
      w.Group(2, DxfName(g.name));
      w.Point(10, c->position);
      // A scale of 0 would flatten the block, so it is written as 1.
      w.Real(41, c->scale.x != 0 ? c->scale.x : 1);
      w.Real(42, c->scale.y != 0 ? c->scale.y : 1);
      w.Real(43, c->scale.z != 0 ? c->scale.z : 1);
      w.Real(50, c->rotation.z);
      break;
    }
    case VEC_KIND_RASTER: st = WriteImage(w, reinterpret_cast<VecRasterObject*>(o)); break;
    case VEC_KIND_TYPED_BEZIER:
    case VEC_KIND_SPLINE: flattened(DxfStyleOf(w, pen)); break;
    default: break;
  }
  // Frees what the object copy holds. The cases leave by break and carry their status in st; a
  // return inside the switch would skip this.
  V_VecFreeObject(kind, buf);
  return st;
}

}  // namespace vfdxf
