// LWPOLYLINE, and POLYLINE with its VERTEX records and SEQEND: plain, wide
// and bulged segments, polyface and polygon meshes.
#include <cmath>
#include <cstring>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

// Turns the polyline records of a DXF file into drawing objects. Each of the two readers gathers
// its groups and vertices first, then draws by the flags and shapes it found: an unshaped line
// becomes one polyline object, a straight wide segment a filled quadrilateral, a bulged one an arc
// or a band, and a mesh its polygons. Every object is built on the stack, given its style by
// ResolveEntityStyle and then handed to AddEntityObject, in that order. A status other than kOk
// from drawing stops the remaining segments and goes back to the caller. Exceptions end in the
// readers, which turn them into VK_ERR_NO_MEMORY.
struct Width {
  double start, end;
};

// One non-zero end is enough, so a taper from 0 to 2 is drawn as a quadrilateral whose first two
// corners coincide.
bool Wide(const Width& w) { return w.start != 0 || w.end != 0; }

// A point list of our own for each object, so a transforming add never
// changes the caller's vertices.
int AddPointsObject(DxfReader* reader, DxfEntityProps* props, const VecPoint* pts, int count, uint32_t kind,
                    int penWidth, const VecPoint* extrusion) {
  std::vector<VecPoint> copy(pts, pts + count);
  for (VecPoint& p : copy) p.word = 0;
  int st;
  if (kind == VEC_KIND_POLYLINE) {
    VecPolylineObject o;
    std::memset(&o, 0, sizeof(o));
    InitHeader(&o.header, sizeof(o), VEC_KIND_POLYLINE);
    // The object only points into the local copy, which lives until this function returns.
    o.points = copy.data();
    o.count = count;
    o.pen.u.log.widthX = penWidth;
    st = ResolveEntityStyle(reader, StyleBlock(reader), props, &o.pen, nullptr);
    // Visibility is tested after the style is resolved, so a style failure is still reported for
    // an entity that is not drawn; an invisible one returns kOk.
    if (st != kOk || props->invisible) return st;
    return AddEntityObject(reader, props, &o.header, nullptr, extrusion);
  }
  VecPolygonObject o;  // a filled quadrilateral of a wide segment
  std::memset(&o, 0, sizeof(o));
  InitHeader(&o.header, sizeof(o), VEC_KIND_POLYGON);
  o.points = copy.data();
  o.count = count;
  // penWidth serves the polyline branch alone; the outline of a filled quadrilateral is 1 whatever
  // was passed.
  o.pen.u.log.widthX = 1;
  o.brush.u.plain.style = 0;
  o.fillMode = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), props, &o.pen, &o.brush);
  if (st != kOk || props->invisible) return st;
  return AddEntityObject(reader, props, &o.header, nullptr, extrusion);
}

// Tests x and y against the header's extents with a margin of 0.001; z plays no part. Without
// valid extents the answer is false, which leaves the joints in Join as they are.
bool InsideExtents(const DxfReader* reader, const VecPoint& p) {
  if (!reader->extentsValid) return false;
  const VecPoint& mn = reader->header->Var("$EXTMIN").p;
  const VecPoint& mx = reader->header->Var("$EXTMAX").p;
  return p.x >= mn.x - 0.001 && p.x <= mx.x + 0.001 && p.y >= mn.y - 0.001 && p.y <= mx.y + 0.001;
}

using Quad = VecPoint[4];

// Mitres the joint of quadrilateral a (ending) with b (starting).
void Join(const DxfReader* reader, Quad& a, Quad& b) {
  VecPoint left = {}, right = {};
  // Edges 0-1 and 3-2 are the two long sides of a quadrilateral. Both pairs of sides must meet,
  // and both meeting points must lie within the extents, or neither quadrilateral changes; nearly
  // parallel sides would otherwise meet far away and leave a long spike. Example: width 2 along
  // (0,0) to (10,0), then up to (10,10), gives left (9,1) and right (11,-1).
  if (IntersectLines(&left, &a[0], &a[1], &b[0], &b[1]) && IntersectLines(&right, &a[3], &a[2], &b[3], &b[2]) &&
      InsideExtents(reader, left) && InsideExtents(reader, right)) {
    a[1] = b[0] = left;
    a[2] = b[3] = right;
  }
}

}  // namespace

// The width is rounded to the nearest whole pen width: 1.4 gives 1 and 2.5 gives 3. A width of 0
// stays 0.
int MakePolyline(DxfReader* reader, DxfEntityProps* props, const VecPoint* points, int count,
                 const VecPoint* extrusion, double width) {
  return AddPointsObject(reader, props, points, count, VEC_KIND_POLYLINE, (int)(width + 0.5), extrusion);
}

// widths[i] belongs to the segment from pts[i] to pts[i + 1], so count - 1 entries are read. The
// work takes three passes: build the quadrilaterals, mitre neighbours, then emit everything in the
// order of the path.
static int DrawWide(DxfReader* reader, DxfEntityProps* props, const VecPoint* pts, int count, const Width* widths,
                    const VecPoint* extrusion) {
  if (count < 2) return kOk;
  const int segments = count - 1;
  // Thin segments get a slot too, so that segment i is found at i * 4; their slots stay zero and
  // are never drawn.
  std::vector<VecPoint> quads((size_t)segments * 4);
  auto quad = [&](int i) -> Quad& { return *reinterpret_cast<Quad*>(&quads[(size_t)i * 4]); };
  for (int i = 0; i < segments; i++) {
    if (!Wide(widths[i])) continue;
    const VecPoint &p = pts[i], &q = pts[i + 1];
    const double t = V_VecPointFindAngle(&p, &q) * kPi / 180;
    const double nx = -std::sin(t), ny = std::cos(t);
    const double a = widths[i].start / 2, b = widths[i].end / 2;
    Quad& c = quad(i);
    // Corners run start left, end left, end right, start right, and Join depends on this order. At
    // angle 0 with width 2 at both ends, corner 0 lies 1 above p and corner 3 lies 1 below it.
    c[0] = {p.x + nx * a, p.y + ny * a, p.z, 0};
    c[1] = {q.x + nx * b, q.y + ny * b, q.z, 0};
    c[2] = {q.x - nx * b, q.y - ny * b, q.z, 0};
    c[3] = {p.x - nx * a, p.y - ny * a, p.z, 0};
  }
  // All joints are cut before anything is emitted, because a joint changes the end of one
  // quadrilateral and the start of the next.
  for (int i = 0; i + 1 < segments; i++)
    if (Wide(widths[i]) && Wide(widths[i + 1])) Join(reader, quad(i), quad(i + 1));
  const VecPoint &first = pts[0], &last = pts[count - 1];
  // Closure is recognised by coordinates, as no flag is passed in. A single segment is excluded,
  // since it would be joined to itself.
  if (segments > 1 && std::fabs(first.x - last.x) < 1e-4 && std::fabs(first.y - last.y) < 1e-4 &&
      std::fabs(first.z - last.z) < 1e-4 && Wide(widths[segments - 1]) && Wide(widths[0]))
    Join(reader, quad(segments - 1), quad(0));
  int st = kOk;
  int runStart = -1;
  // Consecutive thin segments are collected into one polyline, and the extra pass at i == segments
  // flushes a run that reaches the end. With segments thin, thin, wide, thin, the output is a
  // polyline of points 0 to 2, the quadrilateral of segment 2, then a polyline of points 3 and 4.
  for (int i = 0; i <= segments && st == kOk; i++) {
    const bool wide = i < segments && Wide(widths[i]);
    if (i < segments && !wide) {
      if (runStart < 0) runStart = i;
      continue;
    }
    if (runStart >= 0) {
      st = MakePolyline(reader, props, pts + runStart, i - runStart + 1, extrusion, 0);
      runStart = -1;
    }
    if (st == kOk && wide) st = AddPointsObject(reader, props, quad(i), 4, VEC_KIND_POLYGON, 1, extrusion);
  }
  return st;
}

static int DrawBulge(DxfReader* reader, DxfEntityProps* props, const VecPoint& p, const VecPoint& q,
                     const VecPoint* extrusion, double bulge, double startWidth, double endWidth) {
  // A bulge this small counts as straight; the radius computed below would grow without bound as
  // it nears 0.
  if (std::fabs(bulge) <= 1e-4) {
    if (startWidth != 0 || endWidth != 0) {
      const VecPoint two[2] = {p, q};
      const Width w = {startWidth, endWidth};
      return DrawWide(reader, props, two, 2, &w, extrusion);
    }
    return MakeLine(reader, props, &p, &q, extrusion);
  }
  // The bulge is the tangent of a quarter of the swept angle, and its sign gives the direction.
  // Example: bulge 1 from (0,0) to (2,0) gives theta = pi, d = 2, r = 1, s = 180 and centre (1,0),
  // so the arc runs from 180 through 270 to 360 degrees.
  const double theta = 4 * std::atan(bulge);
  const double d = std::hypot(q.x - p.x, q.y - p.y);
  // Written as a negation so that a NaN distance leaves here too. The distance ignores z, so
  // points differing only in height also draw nothing.
  if (!(d > 0)) return kOk;  // a segment of no length draws nothing
  double r = d / (2 * std::sin(theta / 2));
  const double a = std::atan2(p.y - q.y, p.x - q.x);
  const double sweep = theta * 180 / kPi;
  double s = (a - theta / 2) * 180 / kPi + 90;
  // A negative bulge makes the radius negative. Turning the start by 180 degrees and flipping the
  // radius describes the same circle, while sweep keeps its sign. Bulge -1 in the example above
  // again has centre (1,0), but passes through 90 degrees.
  if (r < 0) {
    s += 180;
    r = -r;
  }
  const VecPoint c = {p.x - r * std::cos(s * kPi / 180), p.y - r * std::sin(s * kPi / 180), p.z, 0};
  if (startWidth <= 0 && endWidth <= 0) {
    VecArcObject arc;
    std::memset(&arc, 0, sizeof(arc));
    InitHeader(&arc.header, sizeof(arc), VEC_KIND_ARC);
    arc.centre = c;
    arc.radius = r;
    arc.start = s;
    arc.sweep = sweep;
    arc.pen.u.log.widthX = 1;
    int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &arc.pen, nullptr);
    if (st != kOk || props->invisible) return st;
    return AddEntityObject(reader, props, &arc.header, nullptr, extrusion);
  }
  // The band is approximated by k chords of at most about 8.87 degrees each: a sweep of 180 gives
  // k = 21 and n = 44. The bulge is not near zero here, so k is at least 1 and the divisions by k
  // hold.
  const int k = (int)std::ceil(std::fabs(sweep) / 8.873984163526364);
  const int n = 2 * k + 2;
  std::vector<VecPoint> pts((size_t)n);
  std::vector<uint8_t> types((size_t)n, 2);
  for (int i = 0; i <= k; i++) {
    const double ang = (s + i * sweep / k) * kPi / 180;
    // Half the width at this step, interpolated linearly along the sweep: widths 1 to 3 give 0.5
    // to 1.5.
    const double h = ((endWidth - startWidth) * i / k + startWidth) / 2;
    pts[(size_t)i] = {c.x + (r + h) * std::cos(ang), c.y + (r + h) * std::sin(ang), 0, 0};
    // The r - h edge is filled from the back of the array, so reading it in order goes out along
    // one edge and returns along the other, forming a single outline.
    pts[(size_t)(n - 1 - i)] = {c.x + (r - h) * std::cos(ang), c.y + (r - h) * std::sin(ang), 0, 0};
  }
  types[0] = 6;
  types[(size_t)n - 1] = 3;
  VecPolyDrawObject o;
  std::memset(&o, 0, sizeof(o));
  InitHeader(&o.header, sizeof(o), VEC_KIND_POLYDRAW);
  o.points = pts.data();
  o.count = n;
  o.types = types.data();
  o.pen.u.log.widthX = 1;
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &o.pen, &o.brush);
  if (st != kOk || props->invisible) return st;
  return AddEntityObject(reader, props, &o.header, nullptr, extrusion);
}

// Points, bulges and widths are parallel lists, one entry per group 10, and the entry at i shapes
// the segment that leaves point i. The drawing path is chosen only after all groups are read.
int ReadLwPolylineEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  std::vector<VecPoint> pts;
  std::vector<double> bulges;
  std::vector<Width> widths;
  int32_t announced = 0;
  int16_t flags = 0;
  // A constant of -1 means that no group 43 was given.
  double elevation = 0, thickness = 0, constant = -1;
  VecPoint extrusion = {0, 0, 1, 0};
  bool wide = false, bulged = false;
  int st;
  try {
    st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
      *mine = true;
      double v = 0;
      switch (code) {
        case 90: return ReadValue(lr, code, &announced, sizeof(announced));
        case 10: {
          // Vertices as they come: the announced count sizes nothing.
          VecPoint p = {};
          const int s = ReadValue(lr, code, &p, sizeof(p));
          if (s != kOk) return s;
          // The three lists must grow together, because later groups 40, 41 and 42 write to the
          // last entry of each.
          pts.push_back(p);
          bulges.push_back(0);
          widths.push_back({0, 0});
          return kOk;
        }
        case 38: return ReadValue(lr, code, &elevation, sizeof(double));
        case 39: return ReadValue(lr, code, &thickness, sizeof(double));
        case 43: return ReadValue(lr, code, &constant, sizeof(double));
        case 70: return ReadValue(lr, code, &flags, sizeof(flags));
        case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
        case 40:
        case 41:
        case 42: {
          const int s = ReadValue(lr, code, &v, sizeof(v));
          // A width or bulge ahead of the first vertex is read, to keep the line reader in step,
          // and then dropped; back() on an empty list would be undefined.
          if (s != kOk || pts.empty()) return s;
          if (code == 42) {
            bulges.back() = v;
            bulged |= v != 0;
          } else {
            (code == 40 ? widths.back().start : widths.back().end) = v;
            wide |= v != 0;
          }
          return kOk;
        }
        default: *mine = false; return kOk;
      }
    });
    if (st != kOk) return st;
    // A constant width replaces the widths of all vertices, so a group 43 of 0 makes the line thin
    // even where groups 40 and 41 said otherwise.
    if (constant != -1) {
      for (Width& w : widths) w = {constant, constant};
      wide = constant != 0;
    }
    if (elevation != 0)
      for (VecPoint& p : pts) p.z += elevation;
    if (props.invisible == 1) return kOk;
    bool skip = false;
    const int layerStatus = CheckLayer(reader, &props, &skip);
    if (skip) return kOk;
    // Closing repeats the first point at the end. The closing segment takes the bulge and widths
    // of the last vertex read; the zero entries added here only keep the lists equal in length.
    if ((flags & 1) && !pts.empty()) {
      pts.push_back(pts[0]);
      bulges.push_back(0);
      widths.push_back({0, 0});
    }
    const int n = (int)pts.size();
    // Without bulges the whole path goes to DrawWide at once, which lets it mitre the joints. With
    // a bulge anywhere, segments are drawn one at a time and wide neighbours are not mitred.
    if (!bulged) {
      if (!wide) return MakePolyline(reader, &props, pts.data(), n, &extrusion, 0);
      return DrawWide(reader, &props, pts.data(), n, widths.data(), &extrusion);
    }
    if (layerStatus != kOk || n <= 1) return layerStatus;
    for (int j = 0; j + 1 < n && st == kOk; j++)
      st = DrawBulge(reader, &props, pts[(size_t)j], pts[(size_t)j + 1], &extrusion, bulges[(size_t)j],
                     widths[(size_t)j].start, widths[(size_t)j].end);
    return st;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

namespace {

// One VERTEX record. In meshes the flags tell points (64 set) from faces (128 without 64), and
// index holds a face's point numbers, counted from 1 with 0 for none.
struct Vertex {
  VecPoint p;
  double startWidth, endWidth, bulge;
  int16_t flags;
  int16_t index[4];
};

int DrawPlain(DxfReader* reader, DxfEntityProps* props, const std::vector<Vertex>& v, bool closed,
              const VecPoint* extrusion) {
  if (v.empty()) return kOk;
  std::vector<VecPoint> pts;
  for (const Vertex& x : v) pts.push_back(x.p);
  if (closed) pts.push_back(v[0].p);
  bool same = true;
  // If all points share one x and y, the line has no extent in the plane and gets pen width 1
  // instead of 0. Differences in z do not count.
  for (const VecPoint& p : pts) same &= p.x == pts[0].x && p.y == pts[0].y;
  return MakePolyline(reader, props, pts.data(), (int)pts.size(), extrusion, same ? 1 : 0);
}

// Points are collected in a first pass, so a face may refer to points that come after it in the
// file.
int DrawPolyface(DxfReader* reader, DxfEntityProps* props, const std::vector<Vertex>& v, const VecPoint* extrusion) {
  std::vector<VecPoint> points;
  for (const Vertex& x : v)
    if ((x.flags & 128) && (x.flags & 64)) points.push_back(x.p);
  const int count = (int)points.size();
  int st = kOk;
  for (const Vertex& f : v) {
    if (!(f.flags & 128) || (f.flags & 64)) continue;
    // Indices by magnitude (a negative one only hides the edge that starts
    // there); a face that reaches past the mesh points is skipped.
    int n = 0;
    bool inside = true;
    // Counting stops at the first zero index, so 1, 2, 3, 0 is a triangle with n = 3.
    for (int k = 0; k < 4 && f.index[k] != 0; k++, n++) inside &= std::abs(f.index[k]) <= count;
    if (!inside || n == 0) continue;
    // Only four positive indices give a polygon. Other faces are drawn edge by edge: 1, 2, -3
    // draws 1 to 2 and 2 to 3, but not the edge from 3 back to 1.
    if (n == 4 && f.index[0] > 0 && f.index[1] > 0 && f.index[2] > 0 && f.index[3] > 0) {
      VecPoint corners[4];
      for (int k = 0; k < 4; k++) corners[k] = points[(size_t)f.index[k] - 1];
      VecPolygonObject o;
      std::memset(&o, 0, sizeof(o));
      InitHeader(&o.header, sizeof(o), VEC_KIND_POLYGON);
      o.header.flags = 0x80;
      o.points = corners;
      o.count = 4;
      o.pen.u.log.widthX = 1;
      o.brush.u.plain.style = 1;
      o.fillMode = 1;
      st = ResolveEntityStyle(reader, StyleBlock(reader), props, &o.pen, &o.brush);
      if (st == kOk && !props->invisible) st = AddEntityObject(reader, props, &o.header, nullptr, extrusion);
    } else {
      for (int k = 0; k < n && st == kOk; k++) {
        if (f.index[k] <= 0) continue;
        const int next = f.index[(k + 1) % n];
        st = MakeLine(reader, props, &points[(size_t)f.index[k] - 1], &points[(size_t)std::abs(next) - 1],
                      extrusion);
      }
    }
    if (st != kOk) return st;
  }
  return st;
}

int DrawMesh(DxfReader* reader, DxfEntityProps* props, const std::vector<Vertex>& v, int16_t flags, int16_t mCount,
             int16_t nCount, const VecPoint* extrusion) {
  // Needed here because ReadPolylineEntity branches to the mesh before its own test for invisible
  // entities.
  if (props->invisible == 1) return kOk;
  std::vector<VecPoint> points;
  int st = kOk;
  for (const Vertex& x : v) {
    if ((x.flags & 128) && !(x.flags & 64)) {
      int idx[3];
      // An index below 1, or beyond the points read so far, falls back to 1, and a triangle with a
      // repeated corner is then dropped. With five points, 2, 3, 9 becomes 2, 3, 1 and is drawn,
      // while 9, 1, 2 becomes 1, 1, 2 and is not.
      for (int k = 0; k < 3; k++) idx[k] = x.index[k] < 1 || x.index[k] > (int)points.size() ? 1 : x.index[k];
      if (points.size() >= 4 && idx[0] != idx[1] && idx[1] != idx[2] && idx[0] != idx[2]) {
        const VecPoint tri[3] = {points[(size_t)idx[0] - 1], points[(size_t)idx[1] - 1], points[(size_t)idx[2] - 1]};
        st = MakePolyline(reader, props, tri, 3, extrusion, 1);
        if (st != kOk) return st;
      }
      continue;
    }
    if ((x.flags & 64) || x.flags == 0 || (x.flags & 63)) points.push_back(x.p);
  }
  int64_t m = mCount, n = nCount;
  const int64_t count = (int64_t)points.size();
  if (m < 1 || n < 1) return kOk;
  const bool closeM = flags & 1, closeN = flags & 32;
  // Rows and columns the file's points can fill: a header of 32767 x 32767
  // over four points does not walk a billion missing quadrilaterals.
  if (n > count) n = count;
  // In the case above n becomes 4 and m becomes 4 / 4 = 1, so an open mesh ends at the next test.
  // With no points n is 0; the division is then not reached, and the inner loop makes no pass, so
  // j % n is not evaluated either.
  if (m * n > count) m = count / n;
  if (m + (closeM ? 1 : 0) < 2) return kOk;
  // A closed direction adds one pass that wraps to the first row or column by the modulo. A 3 by 4
  // mesh gives 2 * 3 = 6 polygons when open and 3 * 4 = 12 when closed both ways.
  for (int64_t i = 0; i < m - 1 + (closeM ? 1 : 0) && st == kOk; i++) {
    for (int64_t j = 0; j < n - 1 + (closeN ? 1 : 0) && st == kOk; j++) {
      // Points are stored row by row, n to a row, and the corners go round the cell: with n = 4
      // the first cell is 0, 1, 5, 4.
      const int64_t at[4] = {(i % m) * n + (j % n), (i % m) * n + ((j + 1) % n), ((i + 1) % m) * n + ((j + 1) % n),
                             ((i + 1) % m) * n + (j % n)};
      VecPoint corners[4];
      bool missing = false;
      for (int k = 0; k < 4; k++) {
        if (at[k] >= count) missing = true;
        else corners[k] = points[(size_t)at[k]];
      }
      if (missing) continue;
      VecPolygonObject o;
      std::memset(&o, 0, sizeof(o));
      InitHeader(&o.header, sizeof(o), VEC_KIND_POLYGON);
      o.header.flags = 0x80;
      o.points = corners;
      o.count = 4;
      o.pen.u.log.widthX = 1;
      o.brush.u.plain.style = 1;
      o.fillMode = 1;
      st = ResolveEntityStyle(reader, StyleBlock(reader), props, &o.pen, &o.brush);
      // Placed by the mesh's extrusion as every other entity.
      if (st == kOk && !props->invisible) st = AddEntityObject(reader, props, &o.header, nullptr, extrusion);
    }
  }
  return st;
}

}  // namespace

// The header record supplies flags, mesh size and default widths; the VERTEX records follow up to
// SEQEND. Nothing is drawn until SEQEND has been read, so every successful return leaves the
// reader past the whole sequence.
int ReadPolylineEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  double startWidth = 0, endWidth = 0;
  int16_t flags = 0, mCount = 0, nCount = 0;
  VecPoint extrusion = {0, 0, 1, 0};
  try {
    int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
      *mine = true;
      switch (code) {
        case 40: return ReadValue(lr, code, &startWidth, sizeof(double));
        case 41: return ReadValue(lr, code, &endWidth, sizeof(double));
        case 70: return ReadValue(lr, code, &flags, sizeof(flags));
        case 71: return ReadValue(lr, code, &mCount, sizeof(mCount));
        case 72: return ReadValue(lr, code, &nCount, sizeof(nCount));
        case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
        default: *mine = false; return kOk;
      }
    });
    if (st != kOk) return st;
    std::vector<Vertex> vertices;
    bool bulged = false;
    DxfGroup g;
    for (;;) {
      st = ReadGroup(lr, &g);
      if (st != kOk) return st;
      // Each round must begin on a record name, group code 0; anything else, or a name other than
      // VERTEX or SEQEND, is a format error.
      if (g.code != 0) return VK_ERR_FORMAT;
      if (SameText(g.text, "SEQEND")) {
        // SEQEND may carry groups of its own, which are passed over to reach the next record.
        st = SkipToCode0(lr);
        if (st != kOk) return st;
        break;
      }
      if (!SameText(g.text, "VERTEX")) return VK_ERR_FORMAT;
      DxfEntityProps vp;
      InitEntityProps(&vp);
      // Widths start at -1, meaning not given, so that an explicit 0 on a vertex is kept apart
      // from the polyline's default.
      Vertex v = {{0, 0, 0, 0}, -1, -1, 0, 0, {0, 0, 0, 0}};
      bool located = false;
      st = ReadEntityGroups(reader, &vp, [&](int32_t code, bool* mine) -> int {
        *mine = true;
        switch (code) {
          case 10: located = true; return ReadValue(lr, code, &v.p, sizeof(v.p));
          case 40: return ReadValue(lr, code, &v.startWidth, sizeof(double));
          case 41: return ReadValue(lr, code, &v.endWidth, sizeof(double));
          case 42: return ReadValue(lr, code, &v.bulge, sizeof(double));
          case 70: return ReadValue(lr, code, &v.flags, sizeof(v.flags));
          case 71:
          case 72:
          case 73:
          case 74: return ReadValue(lr, code, &v.index[code - 71], sizeof(int16_t));
          default: *mine = false; return kOk;
        }
      });
      if (st != kOk) return st;
      // A record without group 10 is dropped, faces included; for points this moves the numbers of
      // those that follow.
      if (!located) continue;
      if (v.startWidth == -1) v.startWidth = startWidth;
      if (v.endWidth == -1) v.endWidth = endWidth;
      bulged |= v.bulge != 0;
      vertices.push_back(v);
    }
    DxfLayerEntry* layer = nullptr;
    st = FindLayer(reader, props.layerName, &layer);
    if (st != kOk) return st;
    // An unknown layer leaves the pointer null and does not stop the drawing.
    if (layer && layer->notAdded) return kOk;
    // The order of these tests decides when several bits are set: mesh (16) first, then polyface
    // (64), then the plain line (8), which ignores bulges and widths.
    if (flags & 16) return DrawMesh(reader, &props, vertices, flags, mCount, nCount, &extrusion);
    if (props.invisible == 1) return kOk;
    if (flags & 64) return DrawPolyface(reader, &props, vertices, &extrusion);
    if (flags & 8) return DrawPlain(reader, &props, vertices, flags & 1, &extrusion);
    // A 2-D polyline: bulges and widths segment by segment.
    if (flags & 1 && !vertices.empty()) vertices.push_back(vertices[0]);
    bool shaped = false;
    // The last vertex is left out because no segment leaves it; its shape cannot matter.
    for (size_t i = 0; i + 1 < vertices.size(); i++)
      shaped |= std::fabs(vertices[i].bulge) > 1e-6 || std::fabs(vertices[i].startWidth) > 1e-6 ||
                std::fabs(vertices[i].endWidth) > 1e-6;
    (void)bulged;
    // Passes false because the first vertex has already been appended to a closed line; true would
    // add it twice.
    if (!shaped) return DrawPlain(reader, &props, vertices, false, &extrusion);
    for (size_t j = 0; j + 1 < vertices.size() && st == kOk; j++)
      st = DrawBulge(reader, &props, vertices[j].p, vertices[j + 1].p, &extrusion, vertices[j].bulge,
                     vertices[j].startWidth, vertices[j].endWidth);
    return st;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
}

}  // namespace vfdxf
