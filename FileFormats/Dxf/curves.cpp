// LINE, POINT, CIRCLE, ARC, ELLIPSE, 3DFACE and TRACE.
#include <cmath>
#include <cstring>

#include "EntityRecord.h"

namespace vfdxf {

namespace {

// Turns curves and flat faces into kernel vector objects. The readers share one path: defaults are
// set, ReadEntityGroups offers each group to a lambda that clears *mine for codes it doesn't know,
// then the style is resolved and AddEntityObject takes the object. Thickness is shown with extra
// lines from MakeLine and, for circles and solids, a raised copy. ARC and ELLIPSE hold back a read
// failure until what was read has been drawn; the other readers don't draw after one.
VecPoint Raised(const VecPoint& p, double t) { return VecPoint{p.x, p.y, p.z + t, 0}; }

// Circle, arc and ellipse treat this direction themselves, by mirroring or by swapping angles, and
// then pass no extrusion on.
bool IsDownExtrusion(const VecPoint& n) {
  const VecPoint down = {0, 0, -1, 0};
  return VectorsEqual(&n, &down) == 1;
}

}  // namespace

// Draws one straight edge for the other readers too: uprights, raised lines and face edges. An
// invisible entity gives kOk without an object, so callers simply go on.
int MakeLine(DxfReader* reader, DxfEntityProps* props, const VecPoint* start, const VecPoint* end,
             const VecPoint* extrusion) {
  VecLineObject line;
  std::memset(&line, 0, sizeof(line));
  InitHeader(&line.header, sizeof(line), VEC_KIND_LINE);
  line.p1 = *start;
  line.p2 = *end;
  line.p1.word = line.p2.word = 0;
  // Both ends get the same rounding, so lines that share a corner still share it afterwards.
  RoundPoints(&line.p1, 1);
  RoundPoints(&line.p2, 1);
  line.pen.u.log.widthX = 1;
  int st = ResolveEntityStyle(reader, StyleBlock(reader), props, &line.pen, nullptr);
  if (st != kOk) return st;
  if (props->invisible) return kOk;
  return AddEntityObject(reader, props, &line.header, nullptr, extrusion);
}

// Takes exactly four corners, in outline order.
int MakeFacePolygon(DxfReader* reader, DxfEntityProps* props, const VecPoint* corners) {
  int st = EnsurePointBuffer(reader, 4);
  if (st != kOk) return st;
  std::memcpy(reader->pointBuffer.data(), corners, 4 * sizeof(VecPoint));
  VecPolygonObject poly;
  std::memset(&poly, 0, sizeof(poly));
  InitHeader(&poly.header, sizeof(poly), VEC_KIND_POLYGON);
  poly.header.flags = 0x80;
  // The polygon borrows the reader's shared buffer, so nothing may resize or refill it before
  // AddEntityObject has run.
  poly.points = reader->pointBuffer.data();
  poly.count = 4;
  poly.pen.u.log.widthX = 1;
  poly.brush.u.plain.style = 1;
  poly.fillMode = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), props, &poly.pen, &poly.brush);
  if (st != kOk) return st;
  if (props->invisible) return kOk;
  return AddEntityObject(reader, props, &poly.header, nullptr, nullptr);
}

int ReadLineEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  // (0, 0, 1) is the DXF default and stands when group 210 is absent.
  VecPoint start = {}, end = {}, extrusion = {0, 0, 1, 0};
  double thickness = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &start, sizeof(start));
      case 11: return ReadValue(lr, code, &end, sizeof(end));
      // Code 10 or 11 fills a whole point; a 20, 30, 21 or 31 that arrives by itself replaces just
      // one coordinate.
      case 20: return ReadValue(lr, code, &start.y, sizeof(double));
      case 30: return ReadValue(lr, code, &start.z, sizeof(double));
      case 21: return ReadValue(lr, code, &end.y, sizeof(double));
      case 31: return ReadValue(lr, code, &end.z, sizeof(double));
      case 39: return ReadValue(lr, code, &thickness, sizeof(double));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  // DXF gives the ends of a LINE in world coordinates, so no extrusion goes with them.
  st = MakeLine(reader, &props, &start, &end, nullptr);
  if (st != kOk || thickness == 0) return st;
  // With a thickness the line becomes the outline of an upright rectangle. From (0,0,0) to (4,0,0)
  // with thickness 3, a second line runs at z 3 and uprights stand at x 0 and x 4. A negative
  // thickness goes downwards.
  const VecPoint top0 = Raised(start, thickness), top1 = Raised(end, thickness);
  st = MakeLine(reader, &props, &top0, &top1, nullptr);
  if (st == kOk) st = MakeLine(reader, &props, &start, &top0, nullptr);
  if (st == kOk) st = MakeLine(reader, &props, &end, &top1, nullptr);
  return st;
}

int ReadPointEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint at = {}, extrusion = {0, 0, 1, 0};
  double thickness = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &at, sizeof(at));
      case 39: return ReadValue(lr, code, &thickness, sizeof(double));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  if (st != kOk) return st;
  if (props.invisible == 1) return kOk;
  // A point with thickness is drawn as a line instead of a vertex: (2,5,0) with 3 runs to (2,5,3).
  if (thickness != 0) {
    const VecPoint top = Raised(at, thickness);
    return MakeLine(reader, &props, &at, &top, nullptr);
  }
  VecVertexObject v;
  std::memset(&v, 0, sizeof(v));
  InitHeader(&v.header, sizeof(v), VEC_KIND_VERTEX);
  v.point = at;
  v.point.word = 0;
  v.pen.u.log.widthX = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &v.pen, nullptr);
  if (st != kOk || props.invisible) return st;
  return AddEntityObject(reader, &props, &v.header, nullptr, nullptr);
}

int ReadCircleEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint centre = {}, extrusion = {0, 0, 1, 0};
  double radius = 0, thickness = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &centre, sizeof(centre));
      case 40: return ReadValue(lr, code, &radius, sizeof(double));
      case 39: return ReadValue(lr, code, &thickness, sizeof(double));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  centre.word = 0;
  // Called once for the base and again for the raised copy. It starts from the unmirrored centre
  // each time, so the sign change below is never applied twice.
  auto addCircle = [&](double dz) -> int {
    VecCircleObject c;
    std::memset(&c, 0, sizeof(c));
    InitHeader(&c.header, sizeof(c), VEC_KIND_CIRCLE);
    c.header.flags = 0x80;
    c.centre = Raised(centre, dz);
    c.radius = radius;
    c.pen.u.log.widthX = 1;
    c.brush.u.plain.style = 1;
    int s = ResolveEntityStyle(reader, StyleBlock(reader), &props, &c.pen, &c.brush);
    if (s != kOk || props.invisible) return s;
    if (IsDownExtrusion(extrusion)) {
      // For an extrusion of (0,0,-1) the entity's x and z axes point the other way: centre (3,4,2)
      // becomes (-3,4,-2). The extrusion is then used up and must not be passed on as well.
      c.centre.x = -c.centre.x;
      c.centre.z = -c.centre.z;
      return AddEntityObject(reader, &props, &c.header, nullptr, nullptr);
    }
    return AddEntityObject(reader, &props, &c.header, nullptr, &extrusion);
  };
  st = addCircle(0);
  if (st != kOk || thickness == 0) return st;
  // Sixteen uprights, 22.5 degrees apart, stand for the side of the cylinder; i = 4 is at 90
  // degrees, straight above the centre in y. The first failure ends the loop.
  for (int i = 0; i < 16 && st == kOk; i++) {
    const double a = i * kPi / 8;
    const VecPoint foot = {centre.x + radius * std::cos(a), centre.y + radius * std::sin(a), centre.z, 0};
    const VecPoint top = Raised(foot, thickness);
    // The feet are in the entity's own unmirrored coordinates, so here the extrusion is passed on
    // even when it points down.
    st = MakeLine(reader, &props, &foot, &top, &extrusion);
  }
  if (st == kOk) st = addCircle(thickness);
  return st;
}

int ReadArcEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint centre = {}, extrusion = {0, 0, 1, 0};
  double radius = 0, start = 0, end = 0, thickness = 0;
  const int readStatus = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &centre, sizeof(centre));
      case 40: return ReadValue(lr, code, &radius, sizeof(double));
      case 50: return ReadValue(lr, code, &start, sizeof(double));
      case 51: return ReadValue(lr, code, &end, sizeof(double));
      case 39: return ReadValue(lr, code, &thickness, sizeof(double));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  // What was read is drawn; a read failure still ends the section.
  bool skip = false;
  int st = CheckLayer(reader, &props, &skip);
  // A layer failure outranks the read status; a skipped layer still reports how the reading went.
  if (st != kOk || skip) return st != kOk ? st : readStatus;
  // From here on end holds the sweep, not the end angle.
  NormalizeArcAngles(&start, &end);
  VecArcObject arc;
  std::memset(&arc, 0, sizeof(arc));
  InitHeader(&arc.header, sizeof(arc), VEC_KIND_ARC);
  arc.centre = centre;
  arc.centre.word = 0;
  RoundPoints(&arc.centre, 1);
  // The radius travels as the x of a point so that it gets the same rounding as the centre.
  VecPoint r = {radius, 0, 0, 0};
  RoundPoints(&r, 1);
  arc.radius = r.x;
  arc.start = start;
  arc.sweep = end;
  arc.pen.u.log.widthX = 1;
  const VecPoint* ext = &extrusion;
  if (IsDownExtrusion(extrusion)) {
    arc.centre.x = -arc.centre.x;
    arc.centre.z = -arc.centre.z;
    // Mirroring x turns angle a into 180 - a and reverses the direction. Start 30 with sweep 60
    // becomes start 150 with sweep -60, which ends at 90, the mirror image of the old end.
    arc.start = 180 - arc.start;
    arc.sweep = -arc.sweep;
    ext = nullptr;
  }
  st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &arc.pen, nullptr);
  if (st != kOk) return st;
  if (props.invisible == 1) return readStatus;
  st = AddEntityObject(reader, &props, &arc.header, nullptr, ext);
  return st != kOk ? st : readStatus;
}

int ReadEllipseEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint centre = {}, major = {}, extrusion = {0, 0, 1, 0};
  // Without groups 41 and 42 these defaults span a whole turn and give the full ellipse.
  double ratio = 0, p0 = 0, p1 = 2 * kPi;
  const int readStatus = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    switch (code) {
      case 10: return ReadValue(lr, code, &centre, sizeof(centre));
      case 11: return ReadValue(lr, code, &major, sizeof(major));
      case 40: return ReadValue(lr, code, &ratio, sizeof(double));
      case 41: return ReadValue(lr, code, &p0, sizeof(double));
      case 42: return ReadValue(lr, code, &p1, sizeof(double));
      case 210: return ReadValue(lr, code, &extrusion, sizeof(extrusion));
      default: *mine = false; return kOk;
    }
  });
  centre.word = 0;
  // DXF gives ellipse parameters, not angles, and the two differ unless the ratio is 1. With ratio
  // 0.5, a parameter of pi/4 is atan2(0.354, 0.707), about 26.6 degrees.
  double start = std::atan2(std::sin(p0) * ratio, std::cos(p0)) * 180 / kPi;
  double end = std::atan2(std::sin(p1) * ratio, std::cos(p1)) * 180 / kPi;
  const double R = std::hypot(major.x, major.y);
  // Group 40 is minor to major: a major axis of (6,8) has length 10, and ratio 0.5 makes the minor
  // 5.
  const double minor = R * ratio;
  const bool down = IsDownExtrusion(extrusion);
  if (down) {
    // Seen from below the direction reverses, so the ends are negated and change places: 10 to 80
    // becomes -80 to -10, still 70 degrees.
    const double s = start;
    start = -end;
    end = -s;
  }
  // Parameters a whole turn apart make the full ellipse, whatever atan2
  // gives for them.
  const bool full = std::fabs(std::fabs(p1 - p0) - 2 * kPi) < 1e-9;
  NormalizeArcAngles(&start, &end);
  // NormalizeArcAngles has left the sweep in end.
  double sweep = full ? 360 : end;
  const bool arbitrary = !down && IsArbitraryExtrusion(&extrusion);
  VecMatrix axis;
  double rotation = std::atan2(major.y, major.x);
  if (arbitrary) {
    ArbitraryAxisMatrix(&axis, &extrusion, nullptr);
    VecPoint m = major;
    const VecMatrix& a = axis;
    VecPoint carried = {m.x * a.m[0][0] + m.y * a.m[1][0] + m.z * a.m[2][0],
                        m.x * a.m[0][1] + m.y * a.m[1][1] + m.z * a.m[2][1], 0, 0};
    rotation = std::atan2(carried.y, carried.x);
  }
  // Both candidates live at function level because object and pen point into one of them until the
  // end.
  VecEllipseObject ellipse;
  VecEllipticalArcObject earc;
  VecObject* object;
  VecPenDesc* pen;
  // A sweep within 0.0001 degrees of 360 becomes a closed ellipse with a brush; anything else is
  // an open arc, which has none.
  if (std::fabs(sweep - 360) < 1e-4) {
    std::memset(&ellipse, 0, sizeof(ellipse));
    InitHeader(&ellipse.header, sizeof(ellipse), VEC_KIND_ELLIPSE);
    ellipse.header.flags = 0x80;
    ellipse.centre = centre;
    ellipse.radiusX = R;
    ellipse.radiusY = minor;
    ellipse.brush.u.plain.style = 1;
    ellipse.pen.u.log.widthX = 1;
    object = &ellipse.header;
    pen = &ellipse.pen;
    sweep = 360;
  } else {
    std::memset(&earc, 0, sizeof(earc));
    InitHeader(&earc.header, sizeof(earc), VEC_KIND_ELLIPTICAL_ARC);
    earc.centre = centre;
    earc.radiusX = R;
    earc.radiusY = minor;
    earc.start = start;
    earc.sweep = sweep;
    earc.pen.u.log.widthX = 1;
    object = &earc.header;
    pen = &earc.pen;
  }
  int st = ResolveEntityStyle(reader, StyleBlock(reader), &props, pen,
                              object->kind == VEC_KIND_ELLIPSE ? &ellipse.brush : nullptr);
  if (st != kOk) return st;
  if (props.invisible == 1) return readStatus;
  // Without a tilt the object is added with its axes along x and y and turned afterwards through
  // its handle.
  if (!arbitrary) {
    VecObject handle;
    st = AddEntityObject(reader, &props, object, &handle, nullptr);
    if (st != kOk) return st;
    const double degrees = rotation * 180 / kPi;
    // The kernel turns both kinds alike: the whole angle of the major axis.
    if (handle.uStructSize != 0 && degrees != 0) {
      const VecPoint angles = {0, 0, degrees, 0};
      // Turning about the ellipse's own centre leaves its position alone.
      st = V_VecSetRotation(reader->vector, &angles, &handle, &centre, 0);
      if (st == VK_VEC_STEP_SKIPPED) st = kOk;
      if (st != kOk) return st;
    }
    return readStatus;
  }
  VecMatrix toOrigin, turn, back, t1, t2, m;
  // The steps are chained in order: centre to the origin, turn, tilt, and back. Turn and tilt act
  // about the origin, so without the first step they would carry the ellipse away from its place.
  MatrixTranslation(&toOrigin, -centre.x, -centre.y, -centre.z);
  MatrixRotationZ(&turn, rotation);
  MatrixTranslation(&back, centre.x, centre.y, centre.z);
  MatrixMultiply(&t1, &toOrigin, &turn);
  MatrixMultiply(&t2, &t1, &axis);
  MatrixMultiply(&m, &t2, &back);
  VecObject* copy = TransformObject(object, &m);
  if (!copy) return VK_ERR_INVALID_PARAMETER;
  // The matrix already holds the tilt, so no extrusion is given.
  st = AddEntityObject(reader, &props, copy, nullptr, nullptr);
  // The copy belongs to this function and is released whether or not adding it worked.
  FreeTransformedObject(copy);
  return st != kOk ? st : readStatus;
}

// Serves two entities: with traceFlag set, group 70 isn't claimed, so edges stays 0 and the result
// is always the polygon.
int ReadFaceEntity(DxfReader* reader, int traceFlag) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint c[4] = {};
  int16_t edges = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    // Codes 10 to 13 map to corners 0 to 3.
    if (code >= 10 && code <= 13) return ReadValue(lr, code, &c[code - 10], sizeof(VecPoint));
    if (code == 70 && !traceFlag) return ReadValue(lr, code, &edges, sizeof(edges));
    *mine = false;
    return kOk;
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  if (st != kOk || !drawn) return st;
  for (VecPoint& p : c) p.word = 0;
  // In 3DFACE each of the low four bits hides one edge. With none hidden a polygon will do;
  // otherwise the visible edges are drawn singly.
  if ((edges & 15) == 0) {
    // TRACE lists its corners crosswise. (0,0), (4,0), (0,1), (4,1) would cross itself; swapping
    // the last two gives a plain outline.
    if (traceFlag) std::swap(c[2], c[3]);
    return MakeFacePolygon(reader, &props, c);
  }
  // Edge i joins corner i to the next, and the modulo closes the ring. With edges 5, bits 0 and 2
  // are hidden, so corners 1-2 and 3-0 are joined; 15 draws nothing.
  for (int i = 0; i < 4 && st == kOk; i++)
    if (!(edges & (1 << i))) st = MakeLine(reader, &props, &c[i], &c[(i + 1) % 4], nullptr);
  return st;
}

}  // namespace vfdxf

namespace vfdxf {

// SOLID: a filled quadrilateral (corners 1, 2, 4, 3); with a thickness also
// its vertical edges and its top face.
int ReadSolidEntity(DxfReader* reader) {
  DxfLineReader* lr = &reader->lineReader;
  DxfEntityProps props;
  InitEntityProps(&props);
  VecPoint c[4] = {}, extrusion = {0, 0, 1, 0};
  int seen = 0;
  double thickness = 0;
  int st = ReadEntityGroups(reader, &props, [&](int32_t code, bool* mine) -> int {
    *mine = true;
    if (code >= 10 && code <= 13) {
      // Remembers which corners came, since a corner at the origin looks like an absent one.
      seen |= 1 << (code - 10);
      return ReadValue(lr, code, &c[code - 10], sizeof(VecPoint));
    }
    if (code == 39) return ReadValue(lr, code, &thickness, sizeof(thickness));
    if (code == 210) return ReadValue(lr, code, &extrusion, sizeof(extrusion));
    *mine = false;
    return kOk;
  });
  bool drawn = false;
  st = VisibleOnLayer(reader, &props, st, &drawn);
  // The first three corners are required; without them the entity is passed over with the status
  // so far.
  if (st != kOk || !drawn || (seen & 7) != 7) return st;
  // Three corners make a triangle: the missing fourth repeats the third, and the outline becomes
  // 1, 2, 3, 3.
  if (!(seen & 8)) c[3] = c[2];
  VecPoint quad[4] = {c[0], c[1], c[3], c[2]};
  for (VecPoint& p : quad) p.word = 0;
  VecPolygonObject poly;
  std::memset(&poly, 0, sizeof(poly));
  InitHeader(&poly.header, sizeof(poly), VEC_KIND_POLYGON);
  poly.header.flags = 0x80;
  // The polygon refers to the local array, so a change to quad also changes poly.
  poly.points = quad;
  poly.count = 4;
  poly.pen.u.log.widthX = 1;
  poly.fillMode = 1;
  st = ResolveEntityStyle(reader, StyleBlock(reader), &props, &poly.pen, &poly.brush);
  if (st != kOk || props.invisible) return st;
  st = AddEntityObject(reader, &props, &poly.header, nullptr, &extrusion);
  if (st != kOk || thickness == 0) return st;
  for (int i = 0; i < 4 && st == kOk; i++) {
    const VecPoint top = Raised(quad[i], thickness);
    st = MakeLine(reader, &props, &quad[i], &top, &extrusion);
  }
  if (st != kOk) return st;
  // poly.points still refers to quad, so raising the corners in place makes the top face, with the
  // pen and brush resolved above.
  for (VecPoint& p : quad) p = Raised(p, thickness);
  return AddEntityObject(reader, &props, &poly.header, nullptr, &extrusion);
}

}  // namespace vfdxf
