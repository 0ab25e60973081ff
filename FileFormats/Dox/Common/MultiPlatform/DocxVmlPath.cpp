// The VML path interpreter: commands with repetition, the shape type's,
// the shape's and the page's coordinate spaces, arcs, quadrants, fills and
// arrowheads; and the operands of shape-type formulas.
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "DocxDrawing.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVml.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_vml_path_detail {

constexpr double kVmlPi = 3.14159265358979323846;

// A formula result or a scaled quotient can be infinite or NaN. Turning it into 0 keeps it out of
// the point arrays and the extent, where one NaN would spoil later arithmetic.
double FiniteOrZero(double v) { return std::isfinite(v) ? v : 0; }

// Angle of (x, y) about (cx, cy), clockwise from the positive x axis on the
// page (y grows downwards), in [0, 360).
double PageAngleOf(double cx, double cy, double r, double x, double y) {
  // Law of cosines against the point (cx + r, cy).
  const double a = std::hypot(x - cx, y - cy);
  const double c = std::hypot(x - (cx + r), y - cy);
  // Both a and r must be above zero, as each divides here; DocxVmlPath_AddArc sorts out a point at
  // the centre and a box without width before it calls. The value of r cancels out, since it only
  // places the reference point on the axis.
  double cosine = (a * a + r * r - c * c) / (2 * a * r);
  // Rounding can push the quotient slightly past 1 or -1, where acos gives NaN.
  if (cosine > 1) cosine = 1;
  if (cosine < -1) cosine = -1;
  const double angle = std::acos(cosine) * 180.0 / kVmlPi;
  // acos only covers 0 to 180, so the side of the centre decides the half. About (0, 0) with r =
  // 10, the point (0, 10) gives cosine 0 and 90 degrees, being lower on the page, while (0, -10)
  // gives 270. A point level with the centre takes the first branch: 180 on its left, 360 on its
  // right.
  return y <= cy ? 360.0 - angle : angle;
}

// Interpreter state of one DocxVml_DrawPath call.
struct VmlPathRun {
  DocxDocument* document;
  vkdrw::Engine* engine;
  const DocxVmlPathRecord* record;
  const DocxVmlShapeProps* props;
  const DocxVmlLineFill* lineFill;
  const DocxVmlFormula* formulas;
  // A cw or ch of 0 stands for one-to-one mapping on that axis; DocxVml_DrawPath stores 0 for any
  // size that is not finite and positive.
  double cw, ch, ox, oy;  // shape coordinate size and origin
  double x0, y0;           // shape origin on the page
  // Never null during a run: DocxVml_DrawPath points it at the caller's pair or at a local one.
  double* extent;
  // Points wait here in shape space until Flush maps them. Arcs and quadrants bypass this buffer
  // and go to the path already mapped.
  DocxVmlPath pending;
  vkdrw::GraphicsPath* path;
  // The current point and the point that "x" returns to. Both stay in shape space, before flips
  // and page mapping, so relative commands can add to them directly.
  double cx, cy, sx, sy;
  // Set by "nf" and "ns", and cleared after the "e" that paints, so they hold for one subpath
  // group only.
  int32_t noFill, noStroke;
  // Mapped end points of the subpath for the arrowheads.
  vkdrw::PointD first[2];
  int32_t firstCount;
  vkdrw::PointD last[2];
  int32_t lastCount;
  // Used only as zero or not zero: DrawSubpath paints nothing while it is 0. Flush adds points to
  // it and the arc steps add 1 each.
  int32_t drawnSegments;
};

double TypeToShapeX(const VmlPathRun& run, double px) {
  const DocxVmlPathRecord* r = run.record;
  // With a type width of 21600 and a shape width cw of 100, px = 10800 becomes 50. Without a
  // usable type size the number is already in shape units.
  if (r->hasCoordSize && r->typeWidth != 0) return px / r->typeWidth * run.cw;
  return px;
}
double TypeToShapeY(const VmlPathRun& run, double py) {
  const DocxVmlPathRecord* r = run.record;
  if (r->hasCoordSize && r->typeHeight != 0) return py / r->typeHeight * run.ch;
  return py;
}

// A shape-space point on the page, as DocxVmlPath_MapToShape maps it.
vkdrw::PointD ShapeToPage(const VmlPathRun& run, double x, double y) {
  const DocxVmlShapeProps* p = run.props;
  // The flip mirrors inside the coordinate size and so must come before scaling. With cw = 100,
  // width 50, ox = 0 and x0 = 10, x = 20 flips to 80 and lands at 80 * 0.5 + 10 = 50. The formula
  // has to stay equal to the one in DocxVmlPath_MapToShape, or arcs would part from the lines they
  // join.
  if (p->flipX) x = run.cw - x;
  if (p->flipY) y = run.ch - y;
  const double fx = run.cw != 0 ? p->width / run.cw : 1;
  const double fy = run.ch != 0 ? p->height / run.ch : 1;
  return vkdrw::PointD{FiniteOrZero((x - run.ox) * fx + run.x0), FiniteOrZero((y - run.oy) * fy + run.y0)};
}

void NoteEndPoint(VmlPathRun& run, const vkdrw::PointD& p) {
  // The first two points are kept once and the last two slide along. For points A, B, C, D this
  // leaves first = A, B and last = C, D, which are the segments that give the two arrowheads their
  // directions.
  if (run.firstCount < 2) run.first[run.firstCount++] = p;
  if (run.lastCount < 2) {
    run.last[run.lastCount++] = p;
  } else {
    run.last[0] = run.last[1];
    run.last[1] = p;
  }
}

int Flush(VmlPathRun& run) {
  DocxVmlPath& pending = run.pending;
  if (pending.count > 0 && run.path) {
    // Maps in place, so it may run only once per batch; freeing the buffer below ensures that. The
    // end points are noted after it because the arrowheads are drawn in page coordinates.
    DocxVmlPath_MapToShape(&pending, run.props, run.cw, run.ch, run.ox, run.oy, run.x0, run.y0, run.extent);
    for (int32_t i = 0; i < pending.count; ++i)
      NoteEndPoint(run, vkdrw::PointD{pending.points[2 * i], pending.points[2 * i + 1]});
    // The cast reads the x, y pairs as an array of PointD. Only a user abort is passed on; after
    // other engine statuses the interpretation continues.
    const int status = DrawObjs_PathAddPoints(run.engine, run.path, reinterpret_cast<vkdrw::PointD*>(pending.points),
                                              pending.types, pending.count, 0);
    if (status == VK_ERR_USER_ABORT) {
      DocxVmlPath_Free(&pending);
      return status;
    }
    // Counts points rather than segments, so even a lone moveto makes the value positive.
    run.drawnSegments += pending.count;
  }
  // Also reached without a path, in which case the pending points are dropped undrawn.
  DocxVmlPath_Free(&pending);
  return VK_SUCCESS;
}

int Add(VmlPathRun& run, double x, double y, uint8_t type) {
  return DocxVmlPath_AddPoint(&run.pending, x, y, type);
}

int DrawArrowHeads(VmlPathRun& run) {
  const DocxVmlLineFill* lf = run.lineFill;
  const double resolution = run.document->resolution > 0 ? run.document->resolution : kDocxLayoutDpi;
  int status = VK_SUCCESS;
  // The segment is passed backwards, from the second point to the first, so that the head sits at
  // the start and points away from the line. With fewer than two points there is no direction and
  // no head.
  if (run.firstCount == 2 && (lf->startArrow == 1 || lf->startArrow == 2)) {
    const vkdrw::PointD& a = run.first[1];
    const vkdrw::PointD& b = run.first[0];
    status = lf->startArrow == 1 ? DocxVml_DrawOpenArrow(run.engine, lf, a.x, a.y, b.x, b.y, resolution)
                                 : DocxVml_DrawBlockArrow(run.engine, lf, a.x, a.y, b.x, b.y, resolution);
    // A segment too short for a head answers -9, which is no reason to stop; only an abort is.
    if (status == VK_ERR_USER_ABORT) return status;
  }
  // The end head sits on the subpath's last segment.
  if (run.lastCount == 2 && (lf->endArrow == 1 || lf->endArrow == 2)) {
    const vkdrw::PointD& a = run.last[0];
    const vkdrw::PointD& b = run.last[1];
    status = lf->endArrow == 1 ? DocxVml_DrawOpenArrow(run.engine, lf, a.x, a.y, b.x, b.y, resolution)
                               : DocxVml_DrawBlockArrow(run.engine, lf, a.x, a.y, b.x, b.y, resolution);
    if (status == VK_ERR_USER_ABORT) return status;
  }
  return VK_SUCCESS;
}

int DrawSubpath(VmlPathRun& run) {
  // The points still pending must be in the path before it is clipped to, filled or stroked.
  int status = Flush(run);
  if (status != VK_SUCCESS) return status;
  const DocxVmlLineFill* lf = run.lineFill;
  vkdrw::Engine* engine = run.engine;
  int32_t stroked = lf->stroked;
  const int32_t filled = lf->filled;
  uint32_t penColour = lf->penColor;
  int32_t lineStyle = lf->lineStyle;
  double penWidth = lf->penWidth;
  // A filled, unstroked subpath keeps a hairline of its fill colour.
  if (filled && !stroked) {
    stroked = 1;
    lineStyle = 0;
    penWidth = 1;
    penColour = lf->fillColor;
  }
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  // The custom pattern goes to the pen only for line style 1. The fill-coloured hairline above
  // resets the style to 0 and therefore never picks up the dashes.
  const DrawDashPattern dash = DocxVml_DashOf(lf);
  if (stroked)
    DrawObjs_MakePen(engine, penColour, lineStyle, &pen, lineStyle == 1 ? &dash : nullptr, penWidth);
  else
    DrawObjs_MakePen(engine, 0xFF000000u, kDrawLineNone, &pen, nullptr, 1);
  const vkdrw::RectD box{run.x0, run.y0, run.props->width, run.props->height};
  if (filled) {
    // The record's own brush (fill or gradient); its pen rule differs here.
    DocxVmlLineFill fillOnly = *lf;
    // With stroked cleared, the call yields a pen without a line, which is disposed of at once;
    // only the brush is wanted from it.
    fillOnly.stroked = 0;
    vkdrw::Pen* none = nullptr;
    DocxVml_MakeLineFillTools(engine, &fillOnly, box, &none, &brush);
    DrawObjs_DisposeIfSet(engine, none);
  }
  if (filled && lf->pictureOn && !run.noFill) {
    // The picture is drawn into the whole box, so the path itself serves as the clip. The clip is
    // lifted before the result is checked, so that a failure does not leave it on the engine and
    // the outline below is not cut by it.
    DrawObjs_SetClip(engine, run.path, 1);
    const int drawn = DocxVml_DrawPictureUnder(run.document, lf, box, &brush);
    DrawObjs_ResetClip(engine, 0);
    // 2 means that no picture was drawn; the brush is then unchanged and the normal fill follows.
    if (drawn != VK_SUCCESS && drawn != 2) {
      DrawObjs_DisposeIfSet(engine, pen);
      DrawObjs_DisposeIfSet(engine, brush);
      return drawn;
    }
  }
  if (run.drawnSegments > 0) {
    // "ns" leaves just the fill. "nf", or a missing brush, leaves just the outline.
    if (run.noStroke)
      status = brush ? DrawObjs_FillPath(engine, run.path, brush) : VK_SUCCESS;
    else if (run.noFill || !brush)
      status = DrawObjs_StrokePath(engine, run.path, pen);
    else
      status = DrawObjs_DrawAndFillPath(engine, run.path, pen, brush);
  }
  DrawObjs_DisposeIfSet(engine, pen);
  DrawObjs_DisposeIfSet(engine, brush);
  DrawObjs_DisposeIfSet(engine, run.path);
  // Cleared so that the final clean-up in DocxVml_DrawPath does not dispose of the same path
  // twice.
  run.path = nullptr;
  if (status == VK_ERR_USER_ABORT) return status;
  // Heads come after the path, so they lie on top of the line's ends. They use the noted points
  // and no longer need the path.
  status = DrawArrowHeads(run);
  // The next subpath must collect its own end points; old ones would put its heads on the previous
  // figure.
  run.firstCount = run.lastCount = 0;
  run.drawnSegments = 0;
  return status == VK_ERR_USER_ABORT ? status : VK_SUCCESS;
}

// The command at text[at] and its length; 0 for none.
int32_t CommandAt(const char* text, int32_t length, int32_t at, char* out) {
  // Two-letter names are tried before single letters. Otherwise the "a" of "ae" would be skipped
  // as a stray character and its "e" would end the path, and "qx" would be taken as a close.
  static const char* const kTwo[] = {"nf", "ns", "at", "ar", "wa", "wr", "qx", "qy", "ae", "al", "qb"};
  if (at + 1 < length)
    for (const char* two : kTwo)
      if (text[at] == two[0] && text[at + 1] == two[1]) {
        out[0] = two[0], out[1] = two[1], out[2] = 0;
        return 2;
      }
  // strchr also finds the terminator of its string, so the second test keeps a zero character from
  // counting as a command.
  if (std::strchr("mtlrcvxe", text[at]) && text[at]) {
    out[0] = text[at], out[1] = 0;
    return 1;
  }
  return 0;
}

// An arc repetition: box and both points in the shape space, on the page.
int AddArcStep(VmlPathRun& run, const double* v, int32_t clockwise, bool startBecomesSubpathStart) {
  double n[8];
  // Takes the raw values as read from the text and does the type-to-shape step itself; values that
  // had already been converted would be scaled twice. The order is two box corners, the start
  // point, then the end point.
  for (int32_t i = 0; i < 8; ++i) n[i] = i % 2 == 0 ? TypeToShapeX(run, v[i]) : TypeToShapeY(run, v[i]);
  // The box is mapped like the points, so shapes with a coordinate space
  // other than their pixel size keep their arcs in place.
  const vkdrw::PointD a = ShapeToPage(run, n[0], n[1]);
  const vkdrw::PointD b = ShapeToPage(run, n[2], n[3]);
  const vkdrw::PointD s = ShapeToPage(run, n[4], n[5]);
  const vkdrw::PointD e = ShapeToPage(run, n[6], n[7]);
  // A flip swaps the mapped corners, so left and right, and top and bottom, are sorted again.
  const double left = std::fmin(a.x, b.x), right = std::fmax(a.x, b.x);
  const double top = std::fmin(a.y, b.y), bottom = std::fmax(a.y, b.y);
  if (run.path) {
    // The offsets are 0 because the box and both points are already on the page.
    const int status = DocxVmlPath_AddArc(run.path, left, top, right, bottom, s.x, s.y, e.x, e.y, clockwise, 0, 0);
    if (status == VK_ERR_USER_ABORT) return status;
    ++run.drawnSegments;
    if (run.extent) {
      // The extent grows by the whole box, even when the arc covers only a part of it.
      run.extent[0] = std::fmax(run.extent[0], right);
      run.extent[1] = std::fmax(run.extent[1], bottom);
    }
    NoteEndPoint(run, e);
  }
  // "ar" and "wr" move the point that a later "x" returns to; "at" and "wa" leave it where it was.
  if (startBecomesSubpathStart) run.sx = n[4], run.sy = n[5];
  run.cx = n[6];
  run.cy = n[7];
  return VK_SUCCESS;
}

// A quarter ellipse from the current point to (ex, ey), starting along x or y.
int AddQuadrantStep(VmlPathRun& run, double ex, double ey, bool alongX) {
  const vkdrw::PointD from = ShapeToPage(run, run.cx, run.cy);
  const vkdrw::PointD to = ShapeToPage(run, ex, ey);
  // The current point moves on even without a path, so that following relative commands start from
  // the right place.
  run.cx = ex;
  run.cy = ey;
  if (!run.path) return VK_SUCCESS;
  const double rx = std::fabs(to.x - from.x), ry = std::fabs(to.y - from.y);
  int status = VK_SUCCESS;
  // With no width or no height there is no ellipse to take a quarter of, so a straight line joins
  // the points.
  if (rx == 0 || ry == 0) {
    status = run.path->AddLine(from.x, from.y, to.x, to.y);
  } else {
    // Along x: the start sits at the top or bottom of the ellipse.
    const double centreX = alongX ? from.x : to.x;
    const double centreY = alongX ? to.y : from.y;
    // Angles run clockwise on the page, with 0 right, 90 bottom, 180 left and 270 top. From (0,
    // 10) to (10, 0) along x, the centre is (0, 0), the start is the bottom at 90, the end is the
    // right at 0, and the sweep is -90.
    const double start = alongX ? (from.y < centreY ? 270.0 : 90.0) : (from.x > centreX ? 0.0 : 180.0);
    const double end = alongX ? (to.x > centreX ? 0.0 : 180.0) : (to.y > centreY ? 90.0 : 270.0);
    // The raw difference can go the long way round. From (0, -10) to (10, 0) it is 0 - 270 = -270,
    // which the loops below turn into the quarter turn of 90.
    double sweep = end - start;
    while (sweep > 180) sweep -= 360;
    while (sweep <= -180) sweep += 360;
    status = run.path->AddArc(centreX - rx, centreY - ry, 2 * rx, 2 * ry, start, sweep);
  }
  ++run.drawnSegments;
  NoteEndPoint(run, to);
  if (run.extent) {
    run.extent[0] = std::fmax(run.extent[0], to.x);
    run.extent[1] = std::fmax(run.extent[1], to.y);
  }
  return status == VK_ERR_USER_ABORT ? status : VK_SUCCESS;
}

bool NextIsCommandOrEnd(const char* text, int32_t length, int32_t at) {
  return at >= length || DocxVml_IsPathCommandChar(text, at);
}

int Interpret(VmlPathRun& run) {
  const char* text = run.record->text;
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  int32_t at = 0;
  bool ended = false;
  while (at < length && DocxVml_IsSeparatorChar(text, at)) ++at;
  while (at < length) {
    char command[3] = {};
    const int32_t commandLength = CommandAt(text, length, at, command);
    if (commandLength == 0) {
      ++at;  // stray character
      continue;
    }
    at += commandLength;
    while (at < length && text[at] == ' ') ++at;
    const std::string_view name(command);
    // The count of numbers in one repetition; 0 marks the commands that take none.
    int32_t parameters = 0;
    if (name == "m" || name == "t" || name == "l" || name == "r" || name == "qx" || name == "qy" || name == "qb")
      parameters = 2;
    else if (name == "c" || name == "v" || name == "ae" || name == "al")
      parameters = 6;
    else if (name == "at" || name == "ar" || name == "wa" || name == "wr")
      parameters = 8;
    int status = VK_SUCCESS;
    if (name == "x") {
      // Pending points must reach the path first, or the close would join a figure that lacks its
      // last lines.
      status = Flush(run);
      if (status != VK_SUCCESS) return status;
      if (run.path) run.path->CloseFigure();
      run.cx = run.sx;
      run.cy = run.sy;
      // Drawing may go on after "x" without a moveto, so a new figure is opened at the old start
      // point.
      if (Add(run, run.sx, run.sy, 6) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
      continue;
    }
    if (name == "e") {
      status = DrawSubpath(run);
      if (status != VK_SUCCESS) return status;
      ended = true;
      // Asked after each painted subpath, so that a path with many of them can be stopped midway.
      status = DocxCallStatusCallback(run.document->status);
      if (status != VK_SUCCESS) return status;
      run.noFill = run.noStroke = 0;
      // DrawSubpath has used up the path. A new one is made only while text is left, and
      // DocxVml_DrawPath disposes of it if nothing paints it.
      if (at < length) {
        run.path = DrawObjs_CreatePath(run.engine);
        if (!run.path) return VK_ERR_NO_MEMORY;
      }
      continue;
    }
    if (name == "nf") {
      run.noFill = 1;
      continue;
    }
    if (name == "ns") {
      run.noStroke = 1;
      continue;
    }
    if (parameters == 0) continue;
    if (name == "at" || name == "ar" || name == "wa" || name == "wr" || name == "qx" || name == "qy") {
      // Arcs and quadrants go straight into the path, so earlier lines have to get there first to
      // keep the drawing order.
      status = Flush(run);
      if (status != VK_SUCCESS) return status;
    }
    bool alongX = name == "qx";
    int32_t repetition = 0;
    // Repeats without the letter; stops at the end of the text or when a
    // repetition reads nothing.
    do {
      // Zeroed for each repetition, because numbers left out of the text are not written and must
      // read as 0.
      double v[8] = {};
      const int32_t before = at;
      at = DocxVml_ReadPathParams(run.document, text, length, at, parameters, v, run.formulas,
                                  run.record->formulaCount);
      // The first round counts even without numbers, so a bare "l" draws to (0, 0). A later round
      // that consumed nothing would repeat forever.
      if (at == before && repetition > 0) break;
      double p[8];
      for (int32_t i = 0; i < parameters; ++i) p[i] = i % 2 == 0 ? TypeToShapeX(run, v[i]) : TypeToShapeY(run, v[i]);
      const bool relative = name == "t" || name == "r" || name == "v";
      // All pairs of one repetition are relative to the same current point, which moves only after
      // the whole repetition. From (10, 10), "r5,0,5,0" reaches (15, 10) and then (20, 10).
      if (relative)
        for (int32_t i = 0; i < parameters; ++i) p[i] += i % 2 == 0 ? run.cx : run.cy;
      if (name == "m" || name == "t") {
        if (Add(run, p[0], p[1], 6) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        run.cx = run.sx = p[0];
        run.cy = run.sy = p[1];
        // Further numbers after a moveto are skipped.
        while (at < length && !DocxVml_IsPathCommandChar(text, at)) ++at;
        break;
      }
      if (name == "l" || name == "r") {
        if (Add(run, p[0], p[1], 2) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        run.cx = p[0], run.cy = p[1];
      } else if (name == "c" || name == "v") {
        if (Add(run, p[0], p[1], 4) != VK_SUCCESS || Add(run, p[2], p[3], 4) != VK_SUCCESS ||
            Add(run, p[4], p[5], 2) != VK_SUCCESS)
          return VK_ERR_NO_MEMORY;
        run.cx = p[4], run.cy = p[5];
      } else if (parameters == 8) {
        const int32_t clockwise = name == "wa" || name == "wr";
        // Passes v and not p, since AddArcStep converts from type to shape space itself.
        status = AddArcStep(run, v, clockwise, name == "ar" || name == "wr");
        if (status != VK_SUCCESS) return status;
      } else if (name == "qx" || name == "qy") {
        status = AddQuadrantStep(run, p[0], p[1], alongX);
        if (status != VK_SUCCESS) return status;
        // Successive quadrants of one command alternate their starting axis, which makes "qx" with
        // two points continue in a smooth curve.
        alongX = !alongX;
      } else if (name == "qb") {
        // Control and end points are read; the current point moves on.
        run.cx = p[0], run.cy = p[1];
      }
      ++repetition;
    } while (!NextIsCommandOrEnd(text, length, at));
    if (parameters == 8 || name == "qx" || name == "qy") {
      // The arcs did not pass through the pending points, so a move to the current point gives a
      // following line its start.
      if (Add(run, run.cx, run.cy, 1) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
    }
  }
  // A text without "e" is drawn once at its end; points after the last "e" are dropped.
  if (!ended) return DrawSubpath(run);
  return VK_SUCCESS;
}

}  // namespace docx_vml_path_detail

int DocxVmlPath_AddPoint(DocxVmlPath* path, double x, double y, uint8_t type) {
  if (!path) return VK_ERR_INVALID_PARAMETER;
  if (path->count >= path->capacity) {
    // Doubling keeps long paths linear (growing by one element copies quadratically).
    if (path->capacity > (1 << 26)) {
      DocxVmlPath_Free(path);
      return VK_ERR_NO_MEMORY;
    }
    const int32_t capacity = path->capacity > 0 ? path->capacity * 2 : 16;
    double* points = static_cast<double*>(V_LocalAlloc(static_cast<size_t>(capacity) * 2, sizeof(double), VK_SRC));
    uint8_t* types = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(capacity), 1, VK_SRC));
    // One of the two blocks may have been allocated, so both are released. The path is emptied
    // too: after a failure the caller has no points left and nothing to free.
    if (!points || !types) {
      V_LocalFree(points, VK_SRC);
      V_LocalFree(types, VK_SRC);
      DocxVmlPath_Free(path);
      return VK_ERR_NO_MEMORY;
    }
    // The old blocks are released only after their contents are copied. Starting from 16, a path
    // of 40 points grows to 32 and then to 64.
    if (path->count > 0) {
      std::memcpy(points, path->points, static_cast<size_t>(path->count) * 2 * sizeof(double));
      std::memcpy(types, path->types, static_cast<size_t>(path->count));
    }
    V_LocalFree(path->points, VK_SRC);
    V_LocalFree(path->types, VK_SRC);
    path->points = points;
    path->types = types;
    path->capacity = capacity;
  }
  path->points[2 * path->count] = docx_vml_path_detail::FiniteOrZero(x);
  path->points[2 * path->count + 1] = docx_vml_path_detail::FiniteOrZero(y);
  path->types[path->count] = type;
  ++path->count;
  return VK_SUCCESS;
}

void DocxVmlPath_Free(DocxVmlPath* path) {
  if (!path) return;
  V_LocalFree(path->points, VK_SRC);
  V_LocalFree(path->types, VK_SRC);
  // Null pointers and a capacity of 0 make the struct usable again: the next DocxVmlPath_AddPoint
  // allocates afresh. Flush and DocxVml_DrawPath both free the same buffer and rely on this.
  path->points = nullptr;
  path->types = nullptr;
  path->count = path->capacity = 0;
}

void DocxVmlPath_MapToShape(DocxVmlPath* path, const DocxVmlShapeProps* props, double coordWidth,
                            double coordHeight, double originX, double originY, double x0, double y0,
                            double* extent) {
  if (!path || !props) return;
  // A zero coordinate size would divide by zero; it means one unit per pixel instead.
  const double fx = coordWidth != 0 ? props->width / coordWidth : 1;
  const double fy = coordHeight != 0 ? props->height / coordHeight : 1;
  for (int32_t i = 0; i < path->count; ++i) {
    double x = path->points[2 * i], y = path->points[2 * i + 1];
    if (props->flipX) x = coordWidth - x;
    if (props->flipY) y = coordHeight - y;
    const double X = docx_vml_path_detail::FiniteOrZero((x - originX) * fx + x0);
    const double Y = docx_vml_path_detail::FiniteOrZero((y - originY) * fy + y0);
    path->points[2 * i] = X;
    path->points[2 * i + 1] = Y;
    if (extent) {
      // The extent only ever grows, so it gathers the largest coordinates over all batches of a
      // path.
      if (X > extent[0]) extent[0] = X;
      if (Y > extent[1]) extent[1] = Y;
    }
  }
}

int DocxVmlPath_AddArc(vkdrw::GraphicsPath* path, double left, double top, double right, double bottom,
                       double startX, double startY, double endX, double endY, int32_t clockwise, double x0,
                       double y0) {
  using namespace docx_vml_path_detail;
  if (!path) return VK_ERR_INVALID_PARAMETER;
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double r = (right - left) / 2;
  // A box without width, or a point at the centre, has no angle: a line to
  // the end point stands in for the arc.
  const bool degenerate = !(std::fabs(r) > 0) || !(std::fabs(bottom - top) > 0) ||
                          (startX == cx && startY == cy) || (endX == cx && endY == cy) ||
                          !std::isfinite(cx + cy + r + startX + startY + endX + endY);
  if (degenerate) {
    // No line can be drawn to a point that is not finite, so the arc is left out without an error.
    if (!std::isfinite(startX + startY + endX + endY)) return VK_SUCCESS;
    return path->AddLine(startX + x0, startY + y0, endX + x0, endY + y0);
  }
  const double rr = std::fabs(r);
  const double start = PageAngleOf(cx, cy, rr, startX, startY);
  const double end = PageAngleOf(cx, cy, rr, endX, endY);
  double sweep;
  if (startY == cy || endY == cy) {
    // Taken when a point is level with the centre, where PageAngleOf gives 360 for the right side.
    // From 360 to 90 the difference is 270, folded to 90; the flag then sets only the sign.
    double between = std::fabs(end - start);
    if (between > 180) between = 360 - between;
    sweep = clockwise ? between : -between;
  } else if (clockwise) {
    // Positive sweeps are clockwise because y grows downwards. From 350 to 10 the difference of
    // -340 becomes 20; counter-clockwise from 10 to 350 is the same 20 with a minus sign.
    sweep = end - start;
    if (sweep < 0) sweep += 360;
  } else {
    double d = start - end;
    if (d < 0) d += 360;
    sweep = -d;
  }
  return path->AddArc(x0 + left, y0 + top, right - left, bottom - top, start, sweep);
}

int32_t DocxVml_ReadPathParams(DocxDocument* document, const char* text, int32_t length, int32_t position,
                               int32_t count, double* values, const DocxVmlFormula* formulas,
                               int32_t formulaCount) {
  // A negative position comes back as 0, and any other is returned unchanged when there is no
  // text. Values are untouched in both cases.
  if (!text || length <= 0 || position < 0) return position < 0 ? 0 : position;
  int32_t at = position;
  for (int32_t i = 0; i < count; ++i) {
    char token[kDocxNumberTextCapacity] = {};
    int32_t used = 0;
    bool reference = false;
    bool complete = false;
    while (at < length && !complete) {
      const char c = text[at];
      if (c == ' ' || c == ',') {
        // A comma with no number before it completes an empty parameter, which leaves the caller's
        // value. "10,,20" therefore reads as 10, 0, 20 when the array was zeroed.
        ++at;
        if (used == 0 && !reference && c == ' ') continue;  // blanks before a number
        // "1 , 2": a comma after the blanks that ended a number belongs to it.
        if (c == ' ') {
          while (at < length && text[at] == ' ') ++at;
          if (at < length && text[at] == ',') ++at;
        }
        complete = true;
      } else if (DocxVml_IsPathCommandChar(text, at)) {
        // The letter is not consumed, so the interpreter finds it next. Parameters still missing
        // stop at the same letter and keep their preset values.
        complete = true;
      } else if (c == '@' && used == 0 && !reference) {
        reference = true;
        ++at;
      } else if (c == '@') {
        // An "@" after a number or another reference ends that token and starts the next, so
        // "@1@2" gives two parameters without a separator.
        complete = true;
      } else if (c == 'h') {
        at += at + 1 < length ? 2 : 1;
        complete = true;
      } else if (DocxVml_IsUnitStart(text, length, at)) {
        // The two unit letters go in together or not at all, with room kept for the terminator, so
        // the token never ends in half a unit.
        if (used + 2 > static_cast<int32_t>(kDocxNumberTextCapacity) - 1) {
          complete = true;
        } else {
          token[used++] = c;
          if (at + 1 < length) token[used++] = text[at + 1];
          at += at + 1 < length ? 2 : 1;
        }
      } else if (used < static_cast<int32_t>(kDocxNumberTextCapacity) - 1) {
        token[used++] = c;
        ++at;
      } else {
        complete = true;
      }
    }
    if (reference) {
      if (used > 0 && token[0] >= '0' && token[0] <= '9') {
        const long n = std::strtol(token, nullptr, 10);
        // "@3" takes the stored result of formula 3, which must have been calculated before the
        // path is read. An index outside the table leaves the value as it was.
        if (formulas && n >= 0 && n < formulaCount) values[i] = docx_vml_path_detail::FiniteOrZero(formulas[n].result);
      }
    } else if (used > 0) {
      values[i] = docx_vml_path_detail::FiniteOrZero(DocxDrawing_ParseVmlLength(document, token));
    }
  }
  return at;
}

int DocxVml_DrawPath(DocxDocument* document, const DocxVmlPathRecord* path, const double* sizePair, double* extent,
                     const DocxVmlShapeProps* props, const DocxVmlLineFill* lineFill, double coordWidth,
                     double coordHeight, double originX, double originY, DocxFlowContext* flow,
                     int32_t useLeftTop, DocxVmlFormula* formulas, DocxDrawingObject* object, int32_t allowInCell) {
  using namespace docx_vml_path_detail;
  if (!document || !path || !props || !lineFill) return VK_ERR_INVALID_PARAMETER;
  // Shapes behind the text, and calls where drawing is not due, succeed without drawing and
  // without touching the extent.
  if (props->zIndex < 0 || !flow || !flow->drawObjectsNow || !document->pageEngine) return VK_SUCCESS;
  if (!path->text || !path->text[0]) return VK_SUCCESS;
  // Kept and restored after the run; no return may be placed between here and that restore.
  const int32_t drawing = document->drawing;
  document->drawing = 1;
  double localExtent[2];
  double* ext = extent ? extent : localExtent;
  // The extent starts at the shape's margins, so it is set even if no point is mapped.
  ext[0] = props->marginLeft;
  ext[1] = props->marginTop;
  // Zeroing gives an empty point buffer, no noted end points and both flags off, which the helpers
  // rely on.
  VmlPathRun run{};
  run.document = document;
  run.engine = document->pageEngine;
  run.record = path;
  run.props = props;
  run.lineFill = lineFill;
  run.formulas = formulas;
  run.extent = ext;
  // A coordinate size of 0 or below maps one to one.
  run.cw = std::isfinite(coordWidth) && coordWidth > 0 ? coordWidth : 0;
  run.ch = std::isfinite(coordHeight) && coordHeight > 0 ? coordHeight : 0;
  run.ox = FiniteOrZero(originX);
  run.oy = FiniteOrZero(originY);
  if (useLeftTop) {
    run.x0 = props->left;
    run.y0 = props->top;
  } else {
    // Gives the general position first; the absolute cases below then replace only x.
    DocxVml_PositionShape(document, props, flow, object, &run.x0, &run.y0, allowInCell);
    if (props->position == 1) {
      const DocxSectionProps* section = document->currentSection;
      if (props->horizontalRelative == 0) {
        // Relative to the text, x counts from the cell inside a table, and otherwise from the left
        // page margin plus the column's offset.
        run.x0 = document->inTableCell ? props->marginLeft + document->cellX
                                       : DocxSection_LeftMargin(document, section) +
                                             document->columnOffsetX + props->marginLeft;
      } else if (props->horizontalRelative == 1) {
        run.x0 = props->marginLeft;
        if (props->horizontalAlign >= 1 && props->horizontalAlign <= 3) run.x0 = DocxVml_AlignedX(document, props);
      }
    }
  }
  run.path = DrawObjs_CreatePath(run.engine);
  int status = run.path ? Interpret(run) : VK_ERR_NO_MEMORY;
  // Interpret can return early with points pending or a path unpainted, so both are released here
  // for every outcome.
  DocxVmlPath_Free(&run.pending);
  DrawObjs_DisposeIfSet(run.engine, run.path);
  if (props->position == 1 && sizePair) {
    ext[0] = sizePair[0];
    ext[1] = sizePair[1];
  }
  document->drawing = drawing;
  // A drawing failure takes precedence over the callback's answer.
  if (status != VK_SUCCESS) return status;
  return DocxCallStatusCallback(document->status);
}

double DocxVml_FormulaOperand(DocxDocument* document, const char* operand, const int32_t* strokeFill,
                              const double* adjust, int32_t adjustCount, const DocxVmlFormula* formulas,
                              int32_t formulaCount, double width, double height, double originX,
                              double originY) {
  (void)document;
  if (!operand || !operand[0]) return 0;
  if (operand[0] == '#' || operand[0] == '@') {
    char digits[20] = {};
    // The copy stops one short of the zeroed array, so the digits always end in a terminator.
    std::strncpy(digits, operand + 1, sizeof digits - 1);
    char* end = nullptr;
    const long long n = std::strtoll(digits, &end, 10);
    if (end == digits || n < 0) return 0;
    // "#1" is the second adjust value and "@1" the result of the second formula. A missing table
    // or an index past its end gives 0.
    if (operand[0] == '#') return adjust && n < adjustCount ? adjust[n] : 0;
    return formulas && n < formulaCount ? formulas[n].result : 0;
  }
  struct NamedOperand {
    const char* name;
    int32_t code;
  };
  static const NamedOperand kNames[] = {
      {"width", 1},         {"height", 2},       {"xcenter", 3},        {"ycenter", 4},        {"xlimo", 5},
      {"ylimo", 5},         {"hasstroke", 6},    {"hasfill", 7},        {"pixellinewidth", 1}, {"pixelwidth", 1},
      {"pixelheight", 2},   {"emuwidth", 8},     {"emuheight", 9},      {"emuwidth2", 10},     {"emuheight2", 11},
  };
  // Names must match exactly, including case. Text that matches none falls through to the number
  // parser, which gives 0 for plain words it does not know.
  for (const NamedOperand& named : kNames) {
    if (std::strcmp(operand, named.name) != 0) continue;
    switch (named.code) {
      case 1: return width;
      case 2: return height;
      case 3: return (width + originX) / 2;
      case 4: return (height + originY) / 2;
      case 6: return strokeFill && strokeFill[0] == 1 ? 1 : 0;
      case 7: return strokeFill && strokeFill[1] == 1 ? 1 : 0;
      case 8: return width / 65536.0 * 914400.0;
      case 9: return height / 65536.0 * 914400.0;
      case 10: return width / 2 / 65536.0 * 914400.0;
      case 11: return height / 2 / 65536.0 * 914400.0;
      default: return 0;
    }
  }
  const double v = std::strtod(operand, nullptr);
  return std::isfinite(v) ? v : 0;
}
