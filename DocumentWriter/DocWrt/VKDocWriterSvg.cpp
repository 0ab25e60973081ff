// SVG pages: the document is walked element by element and each drawable
// element becomes calls of the writer function table; format 0 stores the
// document in the OCR document object and format 12 saves it as the output.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <memory>
#include <string>
#include <vector>

#include "SvgPageState.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"

// Turns one SVG page into calls of the writer function table. V_DocWriterAddSvgPage chooses the
// route by format: save the SVG, store it in the OCR document, begin an empty page, or prepare the
// document and walk it. The walk runs through DocWriter_SvgElementCallback, which enumerates the
// children of containers with itself as the callback and, for a shape or image, sets the clip,
// combines the matrices and draws. Steps of the walk share an SvgPageState holding the container
// matrices, the page matrix and the current clip. Table entries can be null, so they are tested
// before a call.
int DocWriter_BeginPage(DocWriterContext* c, int width, int height, DOCWRTPAGEPROP* properties, int xResolution,
                        int yResolution);
int DocWriter_ImageOverText(DocWriterContext* c, BITMAPHANDLE* bitmap, int noImage);
int DocWriter_SvgElementCallback(HVKSVGNODE node, void* context);

namespace {

constexpr double kPi = 3.14159265358979323846;
// Win32 values of the null pen (PS_NULL) and the hollow brush (BS_HOLLOW), which DrawFigure
// compares when it has to replace a filled polygon by an outline.
constexpr int kPenNull = 5;
constexpr int kBrushHollow = 1;

// The pointer is set while WalkSvgPage enumerates the elements and cleared right after, because
// the state is a local variable there.
SvgPageState* StateOf(DocWriterContext* c) { return static_cast<SvgPageState*>(c->pSvgState); }
bool IsPdf(const DocWriterContext* c) { return c->nFormat == DOCUMENTFORMAT_PDF; }

VK_POINT ToPoint(const VK_POINTD& p) {
  VK_POINT out{0, 0};
  V_PointD_ToPoint(&p, &out);
  return out;
}

// An element record released with the library.
struct Element {
  VKSVGELEMENT e;
  bool read = false;
  Element() {
    std::memset(&e, 0, sizeof e);
    // The size is filled in after the memset, which would otherwise wipe it, and before
    // V_SvgGetElementA receives the record.
    e.uStructSize = sizeof e;
  }
  ~Element() {
    // Frees the record only after a successful read, so an early return on a failed Read does not
    // pass a merely zeroed record to the library.
    if (read) V_SvgFreeElement(&e);
  }
  int Read(HVKSVGNODE node) {
    int status = V_SvgGetElementA(node, &e);
    read = status == VK_SUCCESS;
    return status;
  }
};

}  // namespace

// Order matters: the element's own transforms come first, then the containers from the innermost
// outwards (the back of the groups stack is the innermost), and the page matrix last. Turning the
// loop round would apply an outer group before an inner one and misplace nested content.
SvgAffine DocWriter_SvgElementAffine(const SvgPageState& s, const VKSVGELEMENT& e) {
  SvgAffine m = SvgListAffine(e.pTransforms, e.nTransforms);
  for (auto it = s.groups.rbegin(); it != s.groups.rend(); ++it) m = m.Then(*it);
  return m.Then(s.page);
}

int DocWriter_SvgPenAndBrush(const VKSVGELEMENT& e, LOGPEN* pen, LOGBRUSH* brush) {
  VKSVGLOGPEN p{};
  int status = V_SvgGetLogPen(&e, &p);
  if (status != VK_SUCCESS) return status;
  *pen = {p.lopnStyle, {p.lopnWidthX, p.lopnWidthY}, p.lopnColor};
  VKSVGLOGBRUSH b{};
  status = V_SvgGetLogBrush(&e, &b);
  // A result of 2 from V_SvgGetLogBrush is not treated as a failure: the brush takes the pen's
  // colour and the element is still drawn. Any other result except success ends the conversion,
  // and neither brush field is then written.
  if (status == 2) {
    b.lbColor = p.lopnColor;
  } else if (status != VK_SUCCESS) {
    return status;
  }
  *brush = {b.lbStyle, b.lbColor, static_cast<uintptr_t>(b.lbHatch)};
  return VK_SUCCESS;
}

namespace {

// Opacity of an element before it is drawn (answers whether one was sent),
// or back to 100 afterwards.
bool DocWriter_SvgOpacity(DocWriterContext* c, const VKSVGELEMENT& e, bool before) {
  if (!c->FunctionTable.pWriterOpacity) return false;
  if (!before) return c->FunctionTable.pWriterOpacity(c->pWriterData, 100), true;
  // dOpacity wins over dFillOpacity, and NaN marks a value that is not set. With dOpacity NaN and
  // dFillOpacity 0.5 the writer gets 50; with both NaN it gets 100.
  double opacity = std::isnan(e.Style.dOpacity) ? e.Style.dFillOpacity : e.Style.dOpacity;
  int value = std::isnan(opacity) ? 100 : SvgToInt(opacity * 100);
  if (value <= 0) return false;
  c->FunctionTable.pWriterOpacity(c->pWriterData, value);
  return true;
}

// Scope guard around one drawing call: the constructor sends the opacity and the destructor puts
// it back to 100, also on an early return. It holds a reference to the element, so it must not
// outlive it. Nothing is reset when nothing was sent.
struct OpacityBracket {
  DocWriterContext* c;
  const VKSVGELEMENT& e;
  bool sent;
  OpacityBracket(DocWriterContext* context, const VKSVGELEMENT& element)
      : c(context), e(element), sent(DocWriter_SvgOpacity(context, element, true)) {}
  ~OpacityBracket() {
    if (sent) DocWriter_SvgOpacity(c, e, false);
  }
};

// Figures of a path as integer points with point types.
struct PathPoints {
  std::vector<VK_POINT> points;
  std::vector<uint8_t> types;
};

void AddPoint(PathPoints* p, const SvgAffine& m, const VK_POINTD& q, uint8_t type) {
  p->points.push_back(ToPoint(m.Apply(q.x, q.y)));
  p->types.push_back(type);
}

// Closes a figure whose last point is its first.
void CloseIfReturned(PathPoints* p, size_t figureStart) {
  // A figure of a single point would compare equal to itself and be closed, so at least two points
  // are required. The comparison uses the converted integer points, so ends that differ slightly
  // in the SVG but land on the same point also close the figure.
  if (p->points.size() < figureStart + 2) return;
  const VK_POINT& a = p->points[figureStart];
  const VK_POINT& b = p->points.back();
  if (a.x == b.x && a.y == b.y) p->types.back() |= 1;
}

void BuildPath(const VKSVGELEMENT& e, const SvgAffine& m, PathPoints* out) {
  size_t figure = 0;
  VK_POINTD current{0, 0};
  for (int i = 0; i < e.nSegments; ++i) {
    const VKSVGSEGMENT& s = e.pSegments[i];
    switch (s.nType) {
      case VKSVG_SEG_MOVE:
        // The finished figure is checked before its start index is replaced. The last figure has
        // no following move, which is why the same call stands again after the loop.
        CloseIfReturned(out, figure);
        figure = out->points.size();
        AddPoint(out, m, s.Points[0], 6);
        current = s.Points[0];
        break;
      case VKSVG_SEG_LINE:
        AddPoint(out, m, s.Points[0], 2);
        current = s.Points[0];
        break;
      case VKSVG_SEG_CUBIC:
        // A cubic gives three points, two controls and the end, all of type 4. Point counts
        // further on are therefore not segment counts.
        for (int k = 0; k < 3; ++k) AddPoint(out, m, s.Points[k], 4);
        current = s.Points[2];
        break;
      case VKSVG_SEG_QUAD: {
        // The quadratic as the cubic of the same curve.
        VK_POINTD c1 = {current.x + 2.0 / 3 * (s.Points[0].x - current.x),
                        current.y + 2.0 / 3 * (s.Points[0].y - current.y)};
        VK_POINTD c2 = {s.Points[1].x + 2.0 / 3 * (s.Points[0].x - s.Points[1].x),
                        s.Points[1].y + 2.0 / 3 * (s.Points[0].y - s.Points[1].y)};
        AddPoint(out, m, c1, 4);
        AddPoint(out, m, c2, 4);
        AddPoint(out, m, s.Points[1], 4);
        current = s.Points[1];
        break;
      }
      case VKSVG_SEG_CLOSE:
        if (!out->types.empty()) out->types.back() |= 1;
        if (figure < out->points.size()) {
          const VK_POINT& start = out->points[figure];
          current = {static_cast<double>(start.x), static_cast<double>(start.y)};
        }
        break;
      default: break;
    }
  }
  CloseIfReturned(out, figure);
}

// Smallest box around the points, or all zeros for none. For a path it also takes in the Bezier
// control points, so it can be larger than the curve itself.
VK_RECT Bounds(const VK_POINT* points, size_t count) {
  VK_RECT r = {0, 0, 0, 0};
  for (size_t i = 0; i < count; ++i) {
    if (i == 0) {
      r = {points[i].x, points[i].y, points[i].x, points[i].y};
      continue;
    }
    r.left = std::min(r.left, points[i].x);
    r.top = std::min(r.top, points[i].y);
    r.right = std::max(r.right, points[i].x);
    r.bottom = std::max(r.bottom, points[i].y);
  }
  return r;
}

bool Meets(const VK_RECT& a, const VK_RECT& b, VK_RECT* out) {
  VK_RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // The overlap is stored even when the rectangles do not meet, and may then be inverted, so a
  // caller must look at the answer before using it. Rectangles that only share an edge do not
  // meet, as the comparisons are strict.
  if (out) *out = r;
  return r.left < r.right && r.top < r.bottom;
}

// The 17 points of a rounded rectangle.
void RoundedRectangle(double x, double y, double w, double h, double rx, double ry, const SvgAffine& m,
                      PathPoints* out) {
  auto add = [&](double px, double py, uint8_t type) {
    VK_POINTD p = m.Apply(px, py);
    out->points.push_back({SvgToInt(p.x + 0.5), SvgToInt(p.y + 0.5)});
    out->types.push_back(type);
  };
  // One move, four lines and four corners of three Bezier points make 17. Each corner uses the
  // sharp corner as first control and its end point as the second. DocWriter_SvgApplyClip
  // recognises a rounded rectangle by this very count, so a change here must be made there as
  // well.
  add(x + rx, y, 6);
  add(x + w - rx, y, 2);
  add(x + w, y, 4), add(x + w, y + ry, 4), add(x + w, y + ry, 4);
  add(x + w, y + h - ry, 2);
  add(x + w, y + h, 4), add(x + w - rx, y + h, 4), add(x + w - rx, y + h, 4);
  add(x + rx, y + h, 2);
  add(x, y + h, 4), add(x, y + h - ry, 4), add(x, y + h - ry, 4);
  add(x, y + ry, 2);
  add(x, y, 4), add(x + rx, y, 4), add(x + rx, y, 4);
  out->types.back() |= 1;
}

bool IsRounded(const DocWriterContext* c, const VKSVGELEMENT& e) {
  // Geometry is x, y, width, height and the two radii. Both radii must exceed 1 and fit twice into
  // their side: a width of 10 with a radius of 6 needs 12 and is drawn as a plain rectangle.
  // Without a polydraw function the plain form is used too, so callers may call pWriterPolydraw
  // untested after a true answer.
  const double* g = e.dGeometry;
  return g[4] > 1 && g[5] > 1 && g[2] >= 2 * g[4] && g[3] >= 2 * g[5] && c->FunctionTable.pWriterPolydraw;
}

// A scale matrix from an element matrix (a, b, c, d = m11, m12, m21, m22).
SvgAffine ReducedScale(const VKSVGELEMENT& e) {
  SvgAffine s;
  if (e.nTransforms < 1 || e.pTransforms[0].nType != VKSVG_TF_MATRIX) return s;
  const double* v = e.pTransforms[0].dValues;
  double m11 = v[0], m12 = v[1], m21 = v[2], m22 = v[3];
  if (m12 != 0 && m21 != 1) {
    m11 = (m11 < 0 ? -1 : 1) * std::sqrt(m21 * m21 + m11 * m11);
    m22 = (m22 < 0 ? -1 : 1) * std::sqrt(m12 * m12 + m22 * m22);
  }
  s.a = m11;
  s.d = m22;
  return s;
}

// ---- Clip paths ----

void BuildFinder(SvgPageState* s) {
  // Set before the query, so a document whose query fails is not searched again for each clipped
  // element; the list just stays empty and no clip is found.
  s->finderBuilt = true;
  if (V_SvgSelectNodesA(s->document, "//clipPath", &s->finderNodes) != VK_SUCCESS) return;
  HVKSVGNODE node = nullptr;
  char id[512];
  while (V_SvgIteratorNext(s->finderNodes, &node) == 1) {
    // Clip paths without a readable id are left out, since nothing could refer to them by name.
    if (V_SvgGetNodeAttrValue(node, "id", id, sizeof id) != VK_SUCCESS) continue;
    s->finder.emplace_back(node, id);
  }
  // FindClip does a binary search with strcmp, so the list must be sorted by the same byte order.
  // Sorting by another rule, such as one ignoring case, would make existing ids unfindable.
  std::sort(s->finder.begin(), s->finder.end(),
            [](const auto& a, const auto& b) { return std::strcmp(a.second.c_str(), b.second.c_str()) < 0; });
}

HVKSVGNODE FindClip(SvgPageState* s, const char* id) {
  if (!s->finderBuilt) BuildFinder(s);
  // The search range is half open: high is one past the last candidate, and the loop ends when low
  // reaches it. An empty list answers null at once.
  size_t low = 0, high = s->finder.size();
  while (low < high) {
    size_t mid = (low + high) / 2;
    int order = std::strcmp(s->finder[mid].second.c_str(), id);
    if (order == 0) return s->finder[mid].first;
    if (order < 0)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

void SetCurrentClip(SvgPageState* s, HVKSVGNODE node, const char* id) {
  // The old iterator is freed before the new selection overwrites the pointer, otherwise it would
  // leak. The child list is emptied as well, so a failed selection leaves a current clip without
  // children, which DocWriter_SvgApplyClip treats as an empty clip.
  if (s->clipChildren) V_SvgFreeIterator(s->clipChildren);
  s->clipChildren = nullptr;
  s->clipChildNodes.clear();
  s->haveClip = true;
  s->clipId = id;
  s->clipNode = node;
  if (V_SvgSelectNodesA(node, "*", &s->clipChildren) != VK_SUCCESS) return;
  HVKSVGNODE child = nullptr;
  while (V_SvgIteratorNext(s->clipChildren, &child) == 1) s->clipChildNodes.push_back(child);
}

void OpenClipBracket(DocWriterContext* c, SvgPageState* s) {
  // Called for each shape of a clip path, but the state is saved only for the first, because
  // bClipActive is set by then. That keeps one save for the one restore in CloseClipBracket.
  if (!s->bClipActive && c->FunctionTable.pWriterSaveState) c->FunctionTable.pWriterSaveState(c->pWriterData, 1);
  s->bClipActive = 1;
  // For writers other than PDF an active clip hides the element until DocWriter_SvgApplyClip finds
  // a reason to let it through. PDF elements are drawn regardless and left to the clip sent to the
  // writer.
  if (!IsPdf(c)) s->bSkipClipped = 1;
}

void CloseClipBracket(DocWriterContext* c, SvgPageState* s) {
  // Does nothing without an open bracket, so it may be called both before a new clip and after
  // each element without unbalancing the saved states.
  if (!s->bClipActive) return;
  if (c->FunctionTable.pWriterSaveState) c->FunctionTable.pWriterSaveState(c->pWriterData, 0);
  s->bClipActive = 0;
  s->bSkipClipped = 0;
}

void ClipPathCall(DocWriterContext* c, int collect) {
  if (c->FunctionTable.pWriterClipPath) c->FunctionTable.pWriterClipPath(c->pWriterData, collect);
}

}  // namespace

void DocWriter_SvgApplyClip(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e) {
  // Any bracket still open belongs to an earlier element and is closed first, even when this
  // element has no clip or names one that cannot be found. In those two cases the element is drawn
  // unclipped.
  CloseClipBracket(c, s);
  if (!e.pszClipRef || !*e.pszClipRef) return;
  // Neighbouring elements often name the same clip path, so the current one is kept and its
  // children are not selected again.
  if (!s->haveClip || strcasecmp(s->clipId.c_str(), e.pszClipRef) != 0) {
    HVKSVGNODE found = FindClip(s, e.pszClipRef);
    if (!found) return;
    SetCurrentClip(s, found, e.pszClipRef);
  }
  // A clip path without children hides everything. PDF gets a rectangle of zero size as its clip
  // shape; for other formats the skip flag set by OpenClipBracket stays on and the element is not
  // drawn.
  if (s->clipChildNodes.empty()) {
    OpenClipBracket(c, s);
    ClipPathCall(c, 1);
    if (IsPdf(c) && c->FunctionTable.pWriterRectangle) {
      VK_POINT origin = {0, 0};
      c->FunctionTable.pWriterRectangle(c->pWriterData, &origin, &origin, nullptr, nullptr);
    }
    s->ClipRect = {0, 0, 0, 0};
    ClipPathCall(c, 0);
    return;
  }
  SvgAffine referencing = SvgListAffine(e.pTransforms, e.nTransforms);
  for (HVKSVGNODE childNode : s->clipChildNodes) {
    int type = V_SvgGetElementType(childNode);
    // Only paths and rectangles serve as clip shapes; children of other types, and those that
    // cannot be read, are passed over.
    if (type != VKSVG_PATH && type != VKSVG_RECT) continue;
    Element child;
    if (child.Read(childNode) != VK_SUCCESS) continue;
    SvgAffine m = referencing.Then(SvgListAffine(child.e.pTransforms, child.e.nTransforms));
    for (auto it = s->groups.rbegin(); it != s->groups.rend(); ++it) m = m.Then(*it);
    m = m.Then(s->page);
    PathPoints shape;
    const double* g = child.e.dGeometry;
    if (type == VKSVG_PATH) {
      BuildPath(child.e, m, &shape);
    } else if (g[2] > 0 && g[3] > 0) {
      if (IsRounded(c, child.e)) {
        RoundedRectangle(g[0], g[1], g[2], g[3], g[4], g[5], m, &shape);
      } else {
        // A plain rectangle is held as two opposite corners, which are what pWriterRectangle takes
        // below. Its two points also tell it apart from the 17 of a rounded one.
        AddPoint(&shape, m, {g[0], g[1]}, 6);
        AddPoint(&shape, m, {g[0] + g[2], g[1] + g[3]}, 2);
      }
    }
    if (shape.points.empty()) continue;
    OpenClipBracket(c, s);
    // The shape is drawn between the two clip path calls, 1 before and 0 after, with null pen and
    // brush, since it only describes an outline.
    ClipPathCall(c, 1);
    if (IsPdf(c)) {
      if ((type == VKSVG_PATH || shape.points.size() == 17) && c->FunctionTable.pWriterPolydraw)
        c->FunctionTable.pWriterPolydraw(c->pWriterData, shape.points.data(), shape.types.data(),
                                         static_cast<int>(shape.points.size()), nullptr, nullptr);
      else if (type == VKSVG_RECT && c->FunctionTable.pWriterRectangle)
        c->FunctionTable.pWriterRectangle(c->pWriterData, &shape.points[0], &shape.points[1], nullptr, nullptr);
    } else {
      // Outside PDF no shape is sent to the writer. Its bounding box is kept instead, and DrawPath
      // and DrawImage test their own boxes against it.
      s->ClipRect = Bounds(shape.points.data(), shape.points.size());
      if (Meets(s->ClipRect, s->TextRect, nullptr)) s->bSkipClipped = 0;
      s->TextRect = {0, 0, 0, 0};
    }
    ClipPathCall(c, 0);
  }
}

namespace {

// ---- Element conversions ----

int DrawRectangle(DocWriterContext* c, const VKSVGELEMENT& e, const SvgAffine& m, LOGPEN* pen, LOGBRUSH* brush) {
  const double* g = e.dGeometry;
  OpacityBracket opacity(c, e);
  if (IsRounded(c, e)) {
    PathPoints path;
    RoundedRectangle(g[0], g[1], g[2], g[3], g[4], g[5], m, &path);
    return c->FunctionTable.pWriterPolydraw(c->pWriterData, path.points.data(), path.types.data(),
                                            static_cast<int>(path.points.size()), pen, brush);
  }
  if (!c->FunctionTable.pWriterRectangle) return VK_SUCCESS;
  VK_POINT a = ToPoint(m.Apply(g[0], g[1])), b = ToPoint(m.Apply(g[0] + g[2], g[1] + g[3]));
  return c->FunctionTable.pWriterRectangle(c->pWriterData, &a, &b, pen, brush);
}

int DrawCircleOrEllipse(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e, const SvgAffine& m,
                        LOGPEN* pen, LOGBRUSH* brush) {
  if (!c->FunctionTable.pWriterEllipse) return VK_SUCCESS;
  const double* g = e.dGeometry;
  VK_POINT centre = ToPoint(m.Apply(g[0], g[1]));
  SvgAffine scale = ReducedScale(e);
  if (e.nType == VKSVG_CIRCLE) {
    double r = g[2] * scale.a * s->page.a;
    // The absolute value is needed because a mirroring matrix makes the product negative, and a
    // negative number cast to unsigned would become a huge radius.
    uint32_t radius = static_cast<uint32_t>(SvgToInt(std::fabs(r) + 0.5));
    OpacityBracket opacity(c, e);
    return c->FunctionTable.pWriterEllipse(c->pWriterData, &centre, radius, radius, pen, brush);
  }
  VK_POINTD radii = scale.ApplyVector(g[2], g[3]);
  radii = s->page.ApplyVector(radii.x, radii.y);
  return c->FunctionTable.pWriterEllipse(c->pWriterData, &centre, static_cast<uint32_t>(SvgToInt(std::fabs(radii.x) + 0.5)),
                                         static_cast<uint32_t>(SvgToInt(std::fabs(radii.y) + 0.5)), pen, brush);
}

std::vector<VK_POINT> Points(const VKSVGELEMENT& e, const SvgAffine& m) {
  std::vector<VK_POINT> out;
  // A negative count is taken as zero here; converted straight to size_t it would ask for an
  // enormous reservation.
  out.reserve(static_cast<size_t>(std::max(0, e.nPoints)));
  for (int i = 0; i < e.nPoints; ++i) out.push_back(ToPoint(m.Apply(e.pPoints[i].x, e.pPoints[i].y)));
  return out;
}

// Draws one figure with whatever functions the writer offers. The low bit of the last type tells
// whether it is closed. The caller must pass at least one point, because types[n - 1] is read
// first; DrawPath passes two or more.
int DrawFigure(DocWriterContext* c, const VK_POINT* p, const uint8_t* types, size_t n, LOGPEN* pen, LOGBRUSH* brush) {
  const DocWriterFunctionTable& t = c->FunctionTable;
  bool closed = (types[n - 1] & 1) != 0;
  // Two points enclose no area, so they go out as a line whether closed or not, with a polyline as
  // the substitute.
  if (n == 2) {
    if (t.pWriterLine) return t.pWriterLine(c->pWriterData, &p[0], &p[1], pen);
    return t.pWriterPolyline ? t.pWriterPolyline(c->pWriterData, p, 2, pen) : VK_SUCCESS;
  }
  if (!closed) {
    if (t.pWriterPolyline) return t.pWriterPolyline(c->pWriterData, p, static_cast<int>(n), pen);
    // Without a polyline function an open figure becomes single lines between neighbours: four
    // points give three calls. The first failure ends it.
    for (size_t i = 0; t.pWriterLine && i + 1 < n; ++i) {
      int status = t.pWriterLine(c->pWriterData, &p[i], &p[i + 1], pen);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  }
  if (t.pWriterPolygon) return t.pWriterPolygon(c->pWriterData, p, static_cast<int>(n), pen, brush, nullptr);
  if (!t.pWriterPolyline) return VK_SUCCESS;
  std::vector<VK_POINT> ring(p, p + n);
  // A polyline does not close itself, so the first point is repeated at the end: a triangle is
  // sent as four points.
  ring.push_back(p[0]);
  LOGPEN outline = *pen;
  // A shape that is filled but has no outline would vanish when only its outline can be drawn. It
  // therefore gets a pen one unit wide in the brush colour.
  if (pen->lopnStyle == kPenNull && brush->lbStyle != kBrushHollow) outline = {0, {1, 1}, brush->lbColor};
  return t.pWriterPolyline(c->pWriterData, ring.data(), static_cast<int>(ring.size()), &outline);
}

int DrawPath(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e, const SvgAffine& m, LOGPEN* pen,
             LOGBRUSH* brush) {
  PathPoints path;
  BuildPath(e, m, &path);
  size_t n = path.points.size();
  if (n == 0) return VK_SUCCESS;
  if (!IsPdf(c) && s->bClipActive) {
    VK_RECT box = Bounds(path.points.data(), n), meet;
    // Outside PDF nothing trims the path, so it is either drawn whole or dropped. It is dropped
    // when the overlap with the clip is under a quarter of its width or height: a box from 0 to
    // 100 with a clip starting at 90 overlaps by 10, less than 25, and is not drawn.
    if (!Meets(box, s->ClipRect, &meet)) return VK_SUCCESS;
    auto span = [](int32_t a, int32_t b) { return std::fabs(static_cast<double>(b) - a); };
    if (span(meet.left, meet.right) < span(box.left, box.right) / 4 ||
        span(meet.top, meet.bottom) < span(box.top, box.bottom) / 4)
      return VK_SUCCESS;
  }
  OpacityBracket opacity(c, e);
  // The polydraw function takes all figures at once, curves and close marks included. What follows
  // is for writers without it, and for paths of one or two points.
  if (n > 2 && c->FunctionTable.pWriterPolydraw)
    return c->FunctionTable.pWriterPolydraw(c->pWriterData, path.points.data(), path.types.data(),
                                            static_cast<int>(n), pen, brush);
  size_t start = 0;
  // Cuts the path at each point of type 6 and draws the pieces in order. A piece of one point,
  // such as a move with nothing after it, is skipped.
  while (start < n) {
    size_t end = start + 1;
    while (end < n && path.types[end] != 6) ++end;
    if (end - start >= 2) {
      int status = DrawFigure(c, &path.points[start], &path.types[start], end - start, pen, brush);
      if (status != VK_SUCCESS) return status;
    }
    start = end;
  }
  return VK_SUCCESS;
}

// A bitmap handle freed on every path.
struct OwnedBitmap {
  BITMAPHANDLE h;
  OwnedBitmap() { std::memset(&h, 0, sizeof h); }
  ~OwnedBitmap() {
    // The handle starts zeroed, so this flag bit is clear until the library fills the handle in,
    // and a failed load frees nothing.
    if (h.Flags & 1u) V_FreeBitmap(&h);
  }
};

int TurnBitmap(BITMAPHANDLE* b, int degrees) {
  // Only quarter turns are done on the pixels; for any other angle the bitmap stays as it is and
  // success is returned. The angle is passed in hundredths of a degree, so 90 becomes 9000.
  if (degrees == 0 || degrees % 90 != 0) return VK_SUCCESS;
  return V_RotateBitmap(b, degrees * 100, 1, 0xFFFFFF);
}

// Mirrors and turns the bitmap as the matrix does.
int AdjustBitmap(BITMAPHANDLE* b, const SvgAffine& m) {
  double angle = std::atan2(m.b, m.d) * 180 / kPi;
  int whole = SvgToInt(angle);
  // The turn is taken out of the matrix first, so that the signs left on the diagonal show
  // mirroring alone. A matrix that only flips vertically (a = 1, d = -1) reads as 180 degrees;
  // turned back it has a = -1 and d = 1. The bitmap is then reversed and turned by 180, which
  // together is the vertical flip. Mirroring must come before the turn for this to hold.
  SvgAffine unturned = m;
  if (whole != 0) {
    double r = -whole * kPi / 180, cs = std::cos(r), sn = std::sin(r);
    SvgAffine back{cs, sn, -sn, cs, 0, 0};
    unturned = m.Then(back);
  }
  int status = VK_SUCCESS;
  if (unturned.a < 0) status = V_ReverseBitmap(b);
  if (status == VK_SUCCESS && unturned.d < 0) status = V_FlipBitmap(b);
  if (status == VK_SUCCESS) status = TurnBitmap(b, whole);
  return status;
}

int DrawImage(DocWriterContext* c, SvgPageState* s, const VKSVGELEMENT& e) {
  // An image that the writer cannot take, or any image in text output, is passed over as a success
  // so that the rest of the page continues.
  if (!c->FunctionTable.pWriterBitmap || c->nFormat == DOCUMENTFORMAT_TEXT) return VK_SUCCESS;
  OwnedBitmap bitmap;
  int status = V_SvgGetBitmapHandle(&e, &bitmap.h);
  if (status != VK_SUCCESS) return status;
  const double* g = e.dGeometry;
  VK_RECT r = {SvgToInt(g[0]), SvgToInt(g[1]), SvgToInt(g[0] + g[2] + 0.5),
               SvgToInt(g[1] + g[3] + 0.5)};
  float angle = 0;
  SvgAffine outer;  // containers and page
  for (auto it = s->groups.rbegin(); it != s->groups.rend(); ++it) outer = outer.Then(*it);
  outer = outer.Then(s->page);
  auto corners = [&](const SvgAffine& m) {
    VK_POINTD a = m.Apply(g[0], g[1]), b = m.Apply(g[0] + g[2], g[1] + g[3]);
    // Mirroring or turning can swap the two mapped corners, so the smaller and larger values are
    // picked again to keep left before right and top before bottom.
    r = {SvgToInt(std::min(a.x, b.x) + 0.5), SvgToInt(std::min(a.y, b.y) + 0.5),
         SvgToInt(std::max(a.x, b.x) + 0.5), SvgToInt(std::max(a.y, b.y) + 0.5)};
    return AdjustBitmap(&bitmap.h, m);
  };
  if (e.nTransforms == 0 || e.pTransforms[0].nType == VKSVG_TF_MATRIX) {
    SvgAffine m = e.nTransforms ? SvgItemAffine(e.pTransforms[0]).Then(outer) : outer;
    status = corners(m);
  } else {
    double pageRotation = std::atan2(outer.b, outer.a) * 180 / kPi;
    double sx = std::hypot(outer.a, outer.b), sy = std::hypot(outer.c, outer.d);
    for (int i = 0; i < e.nTransforms && status == VK_SUCCESS; ++i) {
      const VKSVGTRANSFORM& t = e.pTransforms[i];
      if (t.nType == VKSVG_TF_TRANSLATE) {
        double dx = SvgToInt(t.dValues[0] + outer.e + 0.5), dy = SvgToInt(t.dValues[1] + outer.f + 0.5);
        r = {SvgToInt(r.left + dx), SvgToInt(r.top + dy), SvgToInt(r.right + dx), SvgToInt(r.bottom + dy)};
      } else if (t.nType == VKSVG_TF_SCALE) {
        r.right = SvgToInt(r.left + g[2] * t.dValues[0] * sx + 0.5);
        r.bottom = SvgToInt(r.top + g[3] * t.dValues[1] * sy + 0.5);
        if (t.dValues[0] < 0) status = V_ReverseBitmap(&bitmap.h);
        if (status == VK_SUCCESS && t.dValues[1] < 0) status = V_FlipBitmap(&bitmap.h);
      } else if (t.nType == VKSVG_TF_ROTATE) {
        // A rotation does not change the rectangle or the pixels; the angle is handed to
        // pWriterBitmap together with the unturned rectangle.
        angle = static_cast<float>(t.dValues[0]);
      }
    }
    if (status == VK_SUCCESS) status = TurnBitmap(&bitmap.h, SvgToInt(pageRotation));
  }
  if (status != VK_SUCCESS) return status;
  if (!IsPdf(c) && s->bClipActive && !V_Rect_IsEmpty(&s->ClipRect)) {
    VK_RECT cut;
    if (!Meets(r, s->ClipRect, &cut)) return VK_SUCCESS;
    r = cut;
  }
  if (e.nTransforms > 2) return VK_SUCCESS;
  return c->FunctionTable.pWriterBitmap(c->pWriterData, &r, &bitmap.h, angle);
}

}  // namespace

// Result of applying this matrix first and n second. Scaling by 2 and then moving by 10 gives a =
// 2 and e = 10, so x = 3 goes to 16; in the opposite order it would go to 26.
SvgAffine SvgAffine::Then(const SvgAffine& n) const {
  return {a * n.a + b * n.c, a * n.b + b * n.d, c * n.a + d * n.c, c * n.b + d * n.d, e * n.a + f * n.c + n.e,
          e * n.b + f * n.d + n.f};
}

SvgAffine SvgItemAffine(const VKSVGTRANSFORM& t) {
  const double* v = t.dValues;
  switch (t.nType) {
    case VKSVG_TF_TRANSLATE: return {1, 0, 0, 1, v[0], v[1]};
    case VKSVG_TF_SCALE: return {v[0], 0, 0, v[1], 0, 0};
    case VKSVG_TF_ROTATE: {
      double r = v[0] * kPi / 180, cs = std::cos(r), sn = std::sin(r);
      // Turns about the point in values 1 and 2 by moving it to the origin, turning and moving
      // back. A 90 degree turn about (10,0) takes (15,0) to (5,0), then (0,5), then (10,5).
      SvgAffine to{1, 0, 0, 1, -v[1], -v[2]}, turn{cs, sn, -sn, cs, 0, 0}, back{1, 0, 0, 1, v[1], v[2]};
      return to.Then(turn).Then(back);
    }
    case VKSVG_TF_SKEWX: return {1, 0, std::tan(v[0] * kPi / 180), 1, 0, 0};
    case VKSVG_TF_SKEWY: return {1, std::tan(v[0] * kPi / 180), 0, 1, 0, 0};
    case VKSVG_TF_MATRIX: return {v[0], v[1], v[2], v[3], v[4], v[5]};
    default: return {};
  }
}

SvgAffine SvgListAffine(const VKSVGTRANSFORM* items, int count) {
  SvgAffine m;
  // In an SVG transform list the last item acts on the point first, hence the backward loop. For
  // "translate(10) scale(2)" x = 3 is scaled to 6 and then moved to 16. An empty list leaves the
  // default matrix.
  for (int i = count - 1; i >= 0; --i) m = m.Then(SvgItemAffine(items[i]));
  return m;
}

// Frees both iterators and clears the pointers and flags, so a second call finds nothing to free
// and a later lookup builds the clip list anew.
void SvgPageState::Release() {
  if (clipChildren) V_SvgFreeIterator(clipChildren);
  clipChildren = nullptr;
  clipChildNodes.clear();
  haveClip = false;
  if (finderNodes) V_SvgFreeIterator(finderNodes);
  finderNodes = nullptr;
  finder.clear();
  finderBuilt = false;
  havePreviousText = false;
}

int DocWriter_SvgElementCallback(HVKSVGNODE node, void* context) {
  auto* c = static_cast<DocWriterContext*>(context);
  SvgPageState* s = StateOf(c);
  if (!c || !s) return VK_ERR_INVALID_PARAMETER;
  int type = V_SvgGetElementType(node);
  switch (type) {
    case VKSVG_SVG:
    case VKSVG_GROUP:
    case VKSVG_ANCHOR:
    case VKSVG_SWITCH: {
      Element group;
      int status = group.Read(node);
      if (status != VK_SUCCESS) return status;
      // A nested svg element pushes a default matrix rather than nothing, so that each container
      // has one entry for the pop below. The pop runs before the status is returned, so a failed
      // child does not leave the stack too deep.
      s->groups.push_back(type == VKSVG_SVG ? SvgAffine{} : SvgListAffine(group.e.pTransforms, group.e.nTransforms));
      status = V_SvgEnumerateElements(node, 0, DocWriter_SvgElementCallback, c);
      s->groups.pop_back();
      return status;
    }
    case VKSVG_CLIPPATH: {
      char id[512] = {0};
      V_SvgGetNodeAttrValue(node, "id", id, sizeof id);
      // A clip path draws nothing when the walk meets it; it only becomes the current clip. The
      // node comes from the sorted list, as it does for references, and an id that is not found
      // leaves the current clip unchanged.
      HVKSVGNODE own = FindClip(s, id);
      if (own) SetCurrentClip(s, own, id);
      return VK_SUCCESS;
    }
    case VKSVG_IMAGE:
    case VKSVG_PATH:
    case VKSVG_RECT:
    case VKSVG_CIRCLE:
    case VKSVG_ELLIPSE:
    case VKSVG_LINE:
    case VKSVG_POLYLINE:
    case VKSVG_POLYGON:
    case VKSVG_TEXT: break;
    default: return VK_SUCCESS;
  }
  Element element;
  int status = element.Read(node);
  if (status != VK_SUCCESS) return status;
  const VKSVGELEMENT& e = element.e;
  if (type == VKSVG_TEXT) {
    status = DocWriter_SvgText(c, s, e);
  } else if (!(type == VKSVG_PATH && V_SvgIsVorkTextPathHandle(node) == 1 && s->bTextDrawn && !s->bTextHidden)) {
    DocWriter_SvgApplyClip(c, s, e);
    // The clip must be applied before this test, because DocWriter_SvgApplyClip sets bSkipClipped
    // for the element.
    if (IsPdf(c) || !s->bSkipClipped) {
      SvgAffine m = DocWriter_SvgElementAffine(*s, e);
      LOGPEN pen{};
      LOGBRUSH brush{};
      // Images have no outline or fill, so no pen or brush is asked for. For the other types a
      // failure here ends the element without drawing.
      if (type != VKSVG_IMAGE) status = DocWriter_SvgPenAndBrush(e, &pen, &brush);
      if (status == VK_SUCCESS) {
        const DocWriterFunctionTable& t = c->FunctionTable;
        switch (type) {
          case VKSVG_RECT: status = DrawRectangle(c, e, m, &pen, &brush); break;
          case VKSVG_CIRCLE:
          case VKSVG_ELLIPSE: status = DrawCircleOrEllipse(c, s, e, m, &pen, &brush); break;
          case VKSVG_LINE:
            if (t.pWriterLine) {
              VK_POINT a = ToPoint(m.Apply(e.dGeometry[0], e.dGeometry[1]));
              VK_POINT b = ToPoint(m.Apply(e.dGeometry[2], e.dGeometry[3]));
              status = t.pWriterLine(c->pWriterData, &a, &b, &pen);
            }
            break;
          case VKSVG_POLYLINE:
            if (t.pWriterPolyline && e.nPoints >= 2) {
              std::vector<VK_POINT> p = Points(e, m);
              status = t.pWriterPolyline(c->pWriterData, p.data(), static_cast<int>(p.size()), &pen);
            }
            break;
          case VKSVG_POLYGON:
            // Fewer than three points make no polygon; the element is passed over without an
            // error.
            if (t.pWriterPolygon && e.nPoints >= 3) {
              std::vector<VK_POINT> p = Points(e, m);
              OpacityBracket opacity(c, e);
              status = t.pWriterPolygon(c->pWriterData, p.data(), static_cast<int>(p.size()), &pen, &brush, nullptr);
            }
            break;
          case VKSVG_PATH: status = DrawPath(c, s, e, m, &pen, &brush); break;
          case VKSVG_IMAGE: status = DrawImage(c, s, e); break;
          default: break;
        }
      }
    }
  }
  // Restores the writer state after each element, drawn or skipped, so that a clip does not reach
  // the next one.
  CloseClipBracket(c, s);
  return status;
}

namespace {

// Prepares the caller's document: a flat copy when it uses references, a
// copy with computed bounds when they are not valid yet. The caller's
// document is never changed.
struct PreparedDocument {
  HVKSVGNODE document = nullptr;
  HVKSVGNODE copy = nullptr;
  VKSVGBOUNDS bounds{};
  ~PreparedDocument() {
    // Only a copy made by Prepare is freed; the caller's handle stays the caller's. The object has
    // to live as long as the walk, since the nodes being drawn belong to this copy.
    if (copy) V_SvgFreeNode(copy);
  }
  int Prepare(HVKSVGNODE source) {
    document = source;
    int flat = 1;
    int status = V_SvgIsFlatDocument(document, &flat);
    if (status != VK_SUCCESS) return status;
    if (!flat) {
      status = V_SvgFlatDocument(document, &copy, 0);
      if (status != VK_SUCCESS) return status;
      document = copy;
    }
    status = V_SvgGetBounds(document, &bounds, 0);
    if (status != VK_SUCCESS) return status;
    if (!bounds.bValid) {
      // Calculating bounds writes into the document, so the caller's own is copied first. A flat
      // copy made above already belongs to this object and is used directly; a second copy would
      // overwrite its pointer and leak it.
      if (!copy) {
        status = V_SvgCopyDocument(document, &copy);
        if (status != VK_SUCCESS) return status;
        document = copy;
      }
      status = V_SvgCalculateBounds(document, 0);
      if (status == VK_SUCCESS) status = V_SvgGetBounds(document, &bounds, 0);
      if (status != VK_SUCCESS) return status;
    }
    return VK_SUCCESS;
  }
};

int ReportStep(DocWriterContext* c, int step, int ceiling) {
  if (!c->pfnStatusCallback || c->bCancelled) return VK_SUCCESS;
  // The ceiling is tested before the step is added, so the result can pass it: at 96 with a step
  // of 3 and a ceiling of 97 the report is 99.
  if (c->nPercent < ceiling) c->nPercent += step;
  return DocWriter_Report(c, c->nPercent);
}

int FinalReport(DocWriterContext* c) {
  if (c->pfnStatusCallback && !c->bCancelled) {
    int answer = DocWriter_Report(c, 100);
    if (answer != VK_SUCCESS) return answer;
    // Set back to 0 so that the next page starts its own progress. A callback answer other than
    // success is returned ahead of the stored status.
    c->nPercent = 0;
  }
  return c->nStatus;
}

int StoreInOcrDocument(DocWriterContext* c, int index, const DOCWRTSVGPAGE* page, const PreparedDocument& prepared) {
  if (!c->pOcrDocument) return VK_ERR_INVALID_PARAMETER;
  VKSVGSAVEOPTIONS options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  void* memory = nullptr;
  uint64_t bytes = 0;
  int status = V_SvgSaveDocumentMemoryA(prepared.document, &options, &memory, &bytes);
  if (status != VK_SUCCESS) return status;
  const VKSVGBOUNDS& b = prepared.bounds;
  LdSvgEntry entry;
  std::memset(&entry, 0, sizeof entry);
  entry.Info = {72, index, LD_ENTRY_SVGPAGE, SvgToInt(b.dWidth + 0.5), SvgToInt(b.dHeight + 0.5),
                SvgToInt(b.dXResolution + 0.5), SvgToInt(b.dYResolution + 0.5)};
  entry.uDataBytes = bytes;
  entry.pData = static_cast<uint8_t*>(memory);
  // The overlay bitmap is lent to the entry and marked as not owned, so it remains the caller's.
  // The saved SVG memory, in contrast, is freed here once the entry is written, whether writing
  // succeeded or not.
  entry.pBitmap = page->pOverlayBitmap;
  entry.bBitmapOwned = 0;
  status = c->pOcrDocument->WriteEntry1(&entry);
  V_SvgFreeMemory(memory);
  return status;
}

int EmptySvgPage(DocWriterContext* c, const DOCWRTSVGPAGE* page) {
  const DOCWRTOPTIONS& options = c->Options.common;
  // With PageRestriction at 0 an empty page is refused, and the error is also kept in nStatus.
  if (options.PageRestriction == 0) {
    c->nStatus = VK_ERR_FILE_NOT_OPENED;
    return VK_ERR_FILE_NOT_OPENED;
  }
  DOCWRTPAGEPROP properties;
  std::memset(&properties, 0, sizeof properties);
  int status;
  // A PDF page with an overlay takes its size and resolution from that bitmap. Otherwise the
  // options decide, and values that are not positive fall back to the screen resolution and 8.5 by
  // 11 inches, which at 96 dots per inch is 816 by 1056.
  if (IsPdf(c) && page->pOverlayBitmap) {
    const BITMAPHANDLE* b = page->pOverlayBitmap;
    status = DocWriter_BeginPage(c, b->Width, b->Height, &properties, b->XResolution, b->YResolution);
  } else {
    int resolution = options.nEmptyPageResolution > 0 ? options.nEmptyPageResolution : V_GetScreenDpiX();
    double width = options.dEmptyPageWidth > 0 ? options.dEmptyPageWidth : 8.5;
    double height = options.dEmptyPageHeight > 0 ? options.dEmptyPageHeight : 11.0;
    status = DocWriter_BeginPage(c, SvgToInt(width * resolution + 0.5), SvgToInt(height * resolution + 0.5),
                                 &properties, resolution, resolution);
  }
  if (IsPdf(c) && page->hAnnObject && c->FunctionTable.pWriterPageFlag) {
    c->FunctionTable.pWriterPageFlag(c->pWriterData, 1);
    c->FunctionTable.pWriterPageFlag(c->pWriterData, 0);
  }
  (void)status;
  return FinalReport(c);
}

int WalkSvgPage(DocWriterContext* c, const PreparedDocument& prepared) {
  const VKSVGBOUNDS& b = prepared.bounds;
  c->nPageXResolution = SvgToInt(b.dXResolution + 0.5);
  c->nPageYResolution = SvgToInt(b.dYResolution + 0.5);
  // The resolution divides the page size in MulDiv below, so a value under 1 must be replaced
  // first.
  if (c->nPageXResolution < 1) c->nPageXResolution = 96;  // bounds without a resolution
  if (c->nPageYResolution < 1) c->nPageYResolution = 96;
  DOCWRTPAGEPROP properties;
  std::memset(&properties, 0, sizeof properties);
  // The far edges include the origin of the bounds and are converted to 72 units per inch: 816 at
  // 96 dots per inch becomes 612.
  int right = SvgToInt(b.dX + b.dWidth + 0.5), bottom = SvgToInt(b.dY + b.dHeight + 0.5);
  properties.PageDimensions = {SvgToInt(b.dX + 0.5), SvgToInt(b.dY + 0.5),
                               MulDiv(right, 72, c->nPageXResolution), MulDiv(bottom, 72, c->nPageYResolution)};
  int answer = ReportStep(c, 1, 99);
  if (answer != VK_SUCCESS) return answer;
  c->nStatus = c->FunctionTable.pWriterBeginPage
                   ? c->FunctionTable.pWriterBeginPage(c->pWriterData, &properties, c->nPageXResolution,
                                                       c->nPageYResolution)
                   : VK_ERR_NOT_AVAILABLE;
  if (c->nStatus != VK_SUCCESS) return FinalReport(c);
  answer = ReportStep(c, 1, 99);
  if (answer != VK_SUCCESS) return answer;

  SvgPageState state;
  state.document = prepared.document;
  VK_MATRIX base{};
  // If the document gives no base transform, state.page keeps its default and the walk goes on.
  if (V_SvgGetBaseTransform(prepared.document, &base) == VK_SUCCESS)
    state.page = {base.m11, base.m12, base.m21, base.m22, base.dx, base.dy};
  c->pSvgState = &state;
  // The drawing handle is created once and kept in the context, so later pages use it again.
  if (!c->hDrawing) V_Drw_Create(V_Drw_GetDefaultEngine(), &c->hDrawing);  // glyph measuring
  c->nStatus = V_SvgEnumerateElements(prepared.document, 0, DocWriter_SvgElementCallback, c);
  c->pSvgState = nullptr;
  // With an active callback a failed walk does not return here: the status stays in nStatus, the
  // progress and page flag steps still run, and FinalReport hands it back. Without one the failure
  // returns at once.
  if (c->pfnStatusCallback && !c->bCancelled) {
    answer = ReportStep(c, 3, 97);
    if (answer != VK_SUCCESS) return answer;
    c->SecondaryProgress = {c->pfnStatusCallback, c->pUserData, c->nPercent, 0};
  } else if (c->nStatus != VK_SUCCESS) {
    return c->nStatus;
  }
  if (c->FunctionTable.pWriterPageFlag) {
    c->FunctionTable.pWriterPageFlag(c->pWriterData, 1);
    c->FunctionTable.pWriterPageFlag(c->pWriterData, 0);
  }
  return FinalReport(c);
}

}  // namespace

VK_API(int) V_DocWriterAddSvgPage(DocWriterContext* c, int nIndex, const DOCWRTSVGPAGE* page) {
  if (!c || !page) return VK_ERR_INVALID_PARAMETER;
  try {
    c->nPercent = 0;
    if (c->nFormat == DOCUMENTFORMAT_SVG) {
      if (!page->hSvgHandle) return VK_ERR_INVALID_PARAMETER;
      // The handle is saved as it was given, before any flattening or bounds are worked out, and
      // the page index is not used.
      return V_SvgSaveDocumentA(c->szFileName, static_cast<HVKSVGNODE>(page->hSvgHandle), 0);
    }
    PreparedDocument prepared;
    if (page->hSvgHandle) {
      int status = prepared.Prepare(static_cast<HVKSVGNODE>(page->hSvgHandle));
      if (status != VK_SUCCESS) return status;
    }
    if (c->nFormat == DOCUMENTFORMAT_VKD) {
      if (!page->hSvgHandle) return VK_ERR_INVALID_PARAMETER;
      return StoreInOcrDocument(c, nIndex, page, prepared);
    }
    if (page->pOverlayBitmap) {
      int status = DocWriter_ImageOverText(c, page->pOverlayBitmap, 0);
      if (status != VK_SUCCESS) return status;
    } else if (IsPdf(c) && c->Options.pdf.bImageOverText) {
      int status = DocWriter_ImageOverText(c, nullptr, 1);
      if (status != VK_SUCCESS) return status;
    }
    // This follows the image-over-text step, so an empty page can still carry an overlay bitmap.
    // The two formats handled above have already returned and do need an SVG handle.
    if (!page->hSvgHandle) return EmptySvgPage(c, page);
    return WalkSvgPage(c, prepared);
  } catch (...) {
    // Exceptions must not leave through the exported function. When one ends the walk, the page
    // state it pointed to is already destroyed, so the pointer is cleared before anything can use
    // it again.
    c->pSvgState = nullptr;
    return VK_ERR_EXCEPTION;
  }
}
