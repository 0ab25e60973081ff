/*
 * Turns drawing calls into PDF content-stream operators, sent as text through pdfwrt_content_puts
 * and pdfwrt_content_printf. Path builders write absolute coordinates and record their end point
 * in doc->currentX and currentY, which the relative calls read back. A path has to be built before
 * a painting operator consumes it, and colours and line settings stay in force until they are
 * changed or undone by a restore. The marker and arrow shapes are composed of these same calls
 * between a save and a restore. Opacity states are registered first and then selected by the index
 * that registration returned.
 */
#include "PdfWrtGraphics.h"

#include <cmath>
#include <cstring>

#include "PdfWrtDoc.h"

namespace {

// Writes the six numbers in cm operand order, so a point maps to x' = a*x + c*y + e and y' = b*x +
// d*y + f. A call multiplies onto the matrix in force and does not replace it. Four decimals are
// kept, so a factor of 0.00004 is written as 0.0000.
int Matrix(PDFWRTDoc* doc, double a, double b, double c, double d, double e, double f) {
  return pdfwrt_content_printf(doc, "%.4f %.4f %.4f %.4f %.4f %.4f cm\n", a, b, c, d, e, f);
}

}  // namespace

// The leading newline separates q from whatever was written before, even text that did not end its
// line.
int pdfwrt_save(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "\nq\n"); }
int pdfwrt_restore(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "Q\n"); }
int pdfwrt_setLineWidth(PDFWRTDoc* doc, float w) { return pdfwrt_content_printf(doc, "%.4f w\n", w); }
// The string supplies both operands, the array and the phase: "[3 2] 0" becomes "[3 2] 0 d", three
// units on and two off.
int pdfwrt_setDash(PDFWRTDoc* doc, const char* dash) { return pdfwrt_content_printf(doc, "%s d\n", dash); }
int pdfwrt_setSolidLine(PDFWRTDoc* doc) { return pdfwrt_setDash(doc, "[] 0"); }
int pdfwrt_setLineJoin(PDFWRTDoc* doc, int join) { return pdfwrt_content_printf(doc, "%d j\n", join); }
int pdfwrt_setLineCap(PDFWRTDoc* doc, int cap) { return pdfwrt_content_printf(doc, "%d J\n", cap); }
int pdfwrt_setMiterLimit(PDFWRTDoc* doc, float limit) { return pdfwrt_content_printf(doc, "%.4f M\n", limit); }
int pdfwrt_setFlatness(PDFWRTDoc* doc, int flatness) { return pdfwrt_content_printf(doc, "%d i\n", flatness); }

int pdfwrt_concat(PDFWRTDoc* doc, float a, float b, float c, float d, float e, float f) {
  return Matrix(doc, a, b, c, d, e, f);
}
int pdfwrt_translate(PDFWRTDoc* doc, float x, float y) { return Matrix(doc, 1, 0, 0, 1, x, y); }
int pdfwrt_scale(PDFWRTDoc* doc, float sx, float sy) { return Matrix(doc, sx, 0, 0, sy, 0, 0); }

// Positive angles turn counterclockwise: 90 gives about a = 0, b = 1, c = -1, d = 0, which sends
// the x axis onto the y axis. The turn is about the current origin, so translate first to turn
// around another point.
int pdfwrt_rotate(PDFWRTDoc* doc, float degrees) {
  const double r = degrees * kPdfDegreesToRadians;
  const float c = std::cos(static_cast<float>(r)), s = std::sin(static_cast<float>(r));
  return Matrix(doc, c, s, -s, c, 0, 0);
}

// An equal entry is reused, so asking twice for the same mode and alphas gives the same index.
// That index is the number pdfwrt_setExtGState writes after /GS.
int pdfwrt_addExtGState(PDFWRTDoc* doc, const char* blendMode, float strokeAlpha, float fillAlpha) {
  if (!doc || !blendMode) return -1;
  const size_t n = std::strlen(blendMode);
  // The name and its terminator must both fit, so a name as long as the array is already refused.
  if (n >= sizeof(PDFWRTExtGState::blendMode)) return -1;
  for (uint64_t i = 0; i < doc->extGStates.Count(); ++i) {
    const PDFWRTExtGState& g = doc->extGStates[i];
    // Alphas are compared exactly: 0.5 and 0.5001 make two entries.
    if (std::strcmp(g.blendMode, blendMode) == 0 && g.strokeAlpha == strokeAlpha && g.fillAlpha == fillAlpha)
      return static_cast<int>(i);
  }
  PDFWRTExtGState entry{};
  std::memcpy(entry.blendMode, blendMode, n + 1);
  entry.strokeAlpha = strokeAlpha;
  entry.fillAlpha = fillAlpha;
  if (doc->extGStates.Append(entry) != 1) return -1;
  // The new entry is the last one, so the first ever added gets index 0.
  return static_cast<int>(doc->extGStates.Count() - 1);
}

int pdfwrt_setExtGState(PDFWRTDoc* doc, int index) { return pdfwrt_content_printf(doc, "/GS%d gs\n", index); }

int pdfwrt_setGrayFill(PDFWRTDoc* doc, float gray) { return pdfwrt_content_printf(doc, "%.4f g\n", gray); }
int pdfwrt_setGrayStroke(PDFWRTDoc* doc, float gray) { return pdfwrt_content_printf(doc, "%.4f G\n", gray); }
// Sets both colours; the status returned is that of the stroke write alone. The RGB and CMYK pairs
// work the same way.
int pdfwrt_setGray(PDFWRTDoc* doc, float gray) {
  pdfwrt_setGrayFill(doc, gray);
  return pdfwrt_setGrayStroke(doc, gray);
}

// Black takes a fixed, shorter string instead of three 0.0000 operands; both mean the same colour.
int pdfwrt_setRGBColorFill(PDFWRTDoc* doc, float r, float g, float b) {
  if (r == 0 && g == 0 && b == 0) return pdfwrt_content_puts(doc, "0 0 0 rg\n");
  return pdfwrt_content_printf(doc, "%.4f %.4f %.4f rg\n", r, g, b);
}
int pdfwrt_setRGBColorStroke(PDFWRTDoc* doc, float r, float g, float b) {
  if (r == 0 && g == 0 && b == 0) return pdfwrt_content_puts(doc, "0 0 0 RG\n");
  return pdfwrt_content_printf(doc, "%.4f %.4f %.4f RG\n", r, g, b);
}
int pdfwrt_setRGBColor(PDFWRTDoc* doc, float r, float g, float b) {
  pdfwrt_setRGBColorFill(doc, r, g, b);
  return pdfwrt_setRGBColorStroke(doc, r, g, b);
}
int pdfwrt_setCMYKColorFill(PDFWRTDoc* doc, float c, float m, float y, float k) {
  return pdfwrt_content_printf(doc, "%.4f %.4f %.4f %.4f k\n", c, m, y, k);
}
int pdfwrt_setCMYKColorStroke(PDFWRTDoc* doc, float c, float m, float y, float k) {
  return pdfwrt_content_printf(doc, "%.4f %.4f %.4f %.4f K\n", c, m, y, k);
}
int pdfwrt_setCMYKColor(PDFWRTDoc* doc, float c, float m, float y, float k) {
  pdfwrt_setCMYKColorFill(doc, c, m, y, k);
  return pdfwrt_setCMYKColorStroke(doc, c, m, y, k);
}

// The point is stored as passed, while the stream gets three decimals, so relative calls add to
// the stored value and not to the rounded one.
int pdfwrt_moveto(PDFWRTDoc* doc, float x, float y) {
  doc->currentX = x;
  doc->currentY = y;
  return pdfwrt_content_printf(doc, "%.3f %.3f m\n", x, y);
}
// The step is resolved here because PDF path operators take absolute coordinates: from (10, 20) a
// step of (5, -3) writes 15.000 17.000 m.
int pdfwrt_rmoveto(PDFWRTDoc* doc, float dx, float dy) {
  return pdfwrt_moveto(doc, doc->currentX + dx, doc->currentY + dy);
}
int pdfwrt_lineto(PDFWRTDoc* doc, float x, float y) {
  doc->currentX = x;
  doc->currentY = y;
  return pdfwrt_content_printf(doc, "%.3f %.3f l\n", x, y);
}
int pdfwrt_rlineto(PDFWRTDoc* doc, float dx, float dy) {
  return pdfwrt_lineto(doc, doc->currentX + dx, doc->currentY + dy);
}
// The first two points are control points; only the end point (x3, y3) becomes the current point.
int pdfwrt_curveto(PDFWRTDoc* doc, float x1, float y1, float x2, float y2, float x3, float y3) {
  doc->currentX = x3;
  doc->currentY = y3;
  return pdfwrt_content_printf(doc, "%.3f %.3f %.3f %.3f %.3f %.3f c\n", x1, y1, x2, y2, x3, y3);
}
// The re operator closes its own subpath and leaves the current point at the starting corner, so
// (x, y) is stored and not the opposite corner.
int pdfwrt_rect(PDFWRTDoc* doc, float x, float y, float width, float height) {
  doc->currentX = x;
  doc->currentY = y;
  return pdfwrt_content_printf(doc, "%.3f %.3f %.3f %.3f re\n", x, y, width, height);
}
// The stored point stays at the last point drawn, so begin the next subpath with pdfwrt_moveto.
int pdfwrt_closepath(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "h\n"); }

// Draws each half with a single Bezier curve. With both control points at height h such a curve
// peaks at 0.75 h, so 4/3 of the radius makes it touch y + r: for r = 3 the control points are 4
// up and the top is 3. Painting is left to the caller.
int pdfwrt_markerCircle(PDFWRTDoc* doc, float x, float y, float r) {
  const float k = 4.0f / 3.0f;
  pdfwrt_moveto(doc, x - r, y);
  pdfwrt_curveto(doc, x - r, y + k * r, x + r, y + k * r, x + r, y);
  pdfwrt_curveto(doc, x + r, y - k * r, x - r, y - k * r, x - r, y);
  const int rc = pdfwrt_closepath(doc);
  // The stored point moves to the centre without an operator in the stream, so a relative call
  // after this one counts from the centre.
  doc->currentX = x;
  doc->currentY = y;
  return rc;
}

// Turns the rectangle about its corner (x, y), counterclockwise for positive angles. Width 10,
// height 5 and 90 degrees give the corners (x, y), (x, y + 10), (x - 5, y + 10) and (x - 5, y).
int pdfwrt_rotatedRect(PDFWRTDoc* doc, float x, float y, float width, float height, float angle) {
  const double r = angle * kPdfDegreesToRadians;
  const float c = std::cos(static_cast<float>(r)), s = std::sin(static_cast<float>(r));
  auto rotX = [&](float u, float v) { return u * c - v * s; };
  auto rotY = [&](float u, float v) { return u * s + v * c; };
  pdfwrt_moveto(doc, x, y);
  pdfwrt_lineto(doc, x + rotX(width, 0), y + rotY(width, 0));
  pdfwrt_lineto(doc, x + rotX(width, height), y + rotY(width, height));
  pdfwrt_lineto(doc, x + rotX(0, height), y + rotY(0, height));
  return pdfwrt_closepath(doc);
}

int pdfwrt_stroke(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "S\n"); }
int pdfwrt_fill(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "f\n"); }
// The starred operators use the even-odd rule, the others the nonzero winding rule; the two differ
// where a path overlaps itself.
int pdfwrt_eofill(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "f*\n"); }
int pdfwrt_fillStroke(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "B\n"); }
int pdfwrt_eofillStroke(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "B*\n"); }
int pdfwrt_clip(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "W\n"); }
int pdfwrt_eoclip(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "W*\n"); }
int pdfwrt_endpath(PDFWRTDoc* doc) { return pdfwrt_content_puts(doc, "n\n"); }

// The cases only build paths around (x, y), with a line width in proportion to size; painting
// happens once after the switch. The save and restore keep that line width out of the caller's
// state.
int pdfwrt_drawMarker(PDFWRTDoc* doc, int kind, float x, float y, float size) {
  const double s = size;
  pdfwrt_save(doc);
  bool strokeOnly = false;
  bool drawn = true;
  switch (kind) {
    case 0:
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      pdfwrt_markerCircle(doc, x, y, static_cast<float>(s * 0.5));
      break;
    case 1:
    case 6: {
      // One triangle serves both kinds, mirrored by dir: 1 points up, 6 down. The apex is two
      // thirds of the height from the centre and the base one third, so size 3 puts them at y + 2
      // and y - 1 for kind 1. The base of 1.1546 s makes the sides equal.
      const double dir = kind == 1 ? 1 : -1;
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      pdfwrt_moveto(doc, x, static_cast<float>(y + dir * 0.6667 * s));
      pdfwrt_rlineto(doc, static_cast<float>(-s / 1.7321), static_cast<float>(-dir * s));
      pdfwrt_rlineto(doc, static_cast<float>(1.1546 * s), 0);
      pdfwrt_closepath(doc);
      break;
    }
    case 2: {
      // A diamond reaching about 0.49 of the size to each side and 0.65 up and down, drawn
      // clockwise from the top.
      const double t = 0.9 * s;
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      pdfwrt_moveto(doc, x, static_cast<float>(y + t / 1.38));
      pdfwrt_rlineto(doc, static_cast<float>(0.546 * t), static_cast<float>(-t / 1.38));
      pdfwrt_rlineto(doc, static_cast<float>(-0.546 * t), static_cast<float>(-t / 1.38));
      pdfwrt_rlineto(doc, static_cast<float>(-0.546 * t), static_cast<float>(t / 1.38));
      pdfwrt_closepath(doc);
      break;
    }
    case 3:
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      pdfwrt_rect(doc, static_cast<float>(x - s * 0.5), static_cast<float>(y - s * 0.5), size, size);
      break;
    case 4: {
      const double t = 1.2 * s;
      // Nine corners of a five-pointed star in units of t, clockwise from the notch right of the
      // top point. The tenth corner, the top itself, is the moveto.
      static const double kStar[][2] = {{0.112255, 0.15451},   {0.47552, 0.15451},   {0.181635, -0.05902},
                                        {0.29389, -0.40451},   {0, -0.19098},        {-0.29389, -0.40451},
                                        {-0.181635, -0.05902}, {-0.47552, 0.15451},  {-0.112255, 0.15451}};
      pdfwrt_setLineWidth(doc, static_cast<float>(0.09 * t));
      pdfwrt_moveto(doc, x, static_cast<float>(y + 0.5 * t));
      for (const auto& p : kStar) pdfwrt_lineto(doc, static_cast<float>(x + p[0] * t), static_cast<float>(y + p[1] * t));
      pdfwrt_closepath(doc);
      break;
    }
    case 5:
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      // The pentagon begins at its upper left corner and runs clockwise over the top; closing
      // draws the fifth side.
      pdfwrt_moveto(doc, static_cast<float>(x - 0.5257 * s), static_cast<float>(y + 0.1708 * s));
      pdfwrt_rlineto(doc, static_cast<float>(0.5257 * s), static_cast<float>(0.382 * s));
      pdfwrt_rlineto(doc, static_cast<float>(0.5257 * s), static_cast<float>(-0.382 * s));
      pdfwrt_rlineto(doc, static_cast<float>(-0.2008 * s), static_cast<float>(-0.6181 * s));
      pdfwrt_rlineto(doc, static_cast<float>(-0.6499 * s), 0);
      pdfwrt_closepath(doc);
      break;
    case 7:
    case 8: {
      const float g = static_cast<float>(0.5 * s);
      pdfwrt_setLineWidth(doc, static_cast<float>(0.13 * s));
      pdfwrt_moveto(doc, x - g, y - g);
      pdfwrt_lineto(doc, x + g, y + g);
      // Both kinds start with the same diagonal. Kind 7 then goes down the right side, giving
      // triangles left and right; kind 8 goes along the top, giving them above and below.
      if (kind == 7) {
        pdfwrt_lineto(doc, x + g, y - g);
        pdfwrt_lineto(doc, x - g, y + g);
      } else {
        pdfwrt_lineto(doc, x - g, y + g);
        pdfwrt_lineto(doc, x + g, y - g);
      }
      pdfwrt_closepath(doc);
      break;
    }
    case 9: {
      const double t = 1.05 * s;
      // Three crossing lines enclose no area, so this kind is stroked and not filled.
      strokeOnly = true;
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * t));
      pdfwrt_moveto(doc, x, static_cast<float>(y + 0.5 * t));
      pdfwrt_rlineto(doc, 0, static_cast<float>(-t));
      pdfwrt_moveto(doc, static_cast<float>(x + 0.433 * t), static_cast<float>(y + 0.25 * t));
      pdfwrt_lineto(doc, static_cast<float>(x - 0.433 * t), static_cast<float>(y - 0.25 * t));
      pdfwrt_moveto(doc, static_cast<float>(x + 0.433 * t), static_cast<float>(y - 0.25 * t));
      pdfwrt_lineto(doc, static_cast<float>(x - 0.433 * t), static_cast<float>(y + 0.25 * t));
      break;
    }
    case 10: {
      pdfwrt_setLineWidth(doc, static_cast<float>(0.15 * s));
      pdfwrt_markerCircle(doc, x, y, static_cast<float>(s * 0.25));
      // One tick in each axis direction, running from half the size in to the ring at a quarter of
      // it.
      static const int kDirs[][2] = {{1, 0}, {-1, 0}, {0, -1}, {0, 1}};
      for (const auto& d : kDirs) {
        pdfwrt_moveto(doc, static_cast<float>(x + d[0] * 0.5 * s), static_cast<float>(y + d[1] * 0.5 * s));
        pdfwrt_lineto(doc, static_cast<float>(x + d[0] * 0.25 * s), static_cast<float>(y + d[1] * 0.25 * s));
      }
      break;
    }
    default:
      // No path was built, so painting is skipped, but the save above still gets its restore.
      drawn = false;
      break;
  }
  if (drawn) strokeOnly ? pdfwrt_stroke(doc) : pdfwrt_fillStroke(doc);
  return pdfwrt_restore(doc);
}

// (x, y) is the tip; the base lies size away from it and is about two thirds of size wide.
int pdfwrt_drawArrowHead(PDFWRTDoc* doc, int direction, float x, float y, float size) {
  const float s = size, g = 0.3333f * size;
  pdfwrt_save(doc);
  pdfwrt_setLineWidth(doc, 0.14f * s);
  pdfwrt_moveto(doc, x, y);
  // Only the low two bits count, so 4 acts as 0 and -1 as 3.
  switch (direction & 3) {
    case 0:
      pdfwrt_lineto(doc, x - s, y + g);
      pdfwrt_lineto(doc, x - s, y - g);
      break;
    case 1:
      pdfwrt_lineto(doc, x + g, y + s);
      pdfwrt_lineto(doc, x - g, y + s);
      break;
    case 2:
      pdfwrt_lineto(doc, x + s, y + g);
      pdfwrt_lineto(doc, x + s, y - g);
      break;
    default:
      pdfwrt_lineto(doc, x + g, y - s);
      pdfwrt_lineto(doc, x - g, y - s);
      break;
  }
  pdfwrt_closepath(doc);
  pdfwrt_fillStroke(doc);
  return pdfwrt_restore(doc);
}

// Three separate lines go into one path and are stroked together, with the line settings in force
// because there is no save here. Each cap is w wide and centred on x.
int pdfwrt_drawErrorBar(PDFWRTDoc* doc, float x, float y1, float y2, float w) {
  pdfwrt_moveto(doc, x, y1);
  pdfwrt_lineto(doc, x, y2);
  pdfwrt_moveto(doc, x - w * 0.5f, y1);
  pdfwrt_lineto(doc, x + w * 0.5f, y1);
  pdfwrt_moveto(doc, x - w * 0.5f, y2);
  pdfwrt_lineto(doc, x + w * 0.5f, y2);
  return pdfwrt_stroke(doc);
}

// The stem joins y1 and y2, while the tick leaves x at y3 to one side only; a negative tick goes
// left.
int pdfwrt_drawRangeBar(PDFWRTDoc* doc, float x, float y1, float y2, float y3, float tick) {
  pdfwrt_moveto(doc, x, y2);
  pdfwrt_lineto(doc, x, y1);
  pdfwrt_moveto(doc, x, y3);
  pdfwrt_lineto(doc, x + tick, y3);
  return pdfwrt_stroke(doc);
}
