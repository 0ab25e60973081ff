// Border sides of the word-processing plug-ins: each style becomes one or
// more offset lines, waves or a hatched band along the side.
#include "DrawBorderSide.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "GraphicsTable.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace draw_border_side_detail {

// Red sits in the lowest byte: 0x0000FF gives opaque red. The top byte of c is ignored.
vkdrw::Color BorderColour(uint32_t c) {
  return vkdrw::Color{0xFF, uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)};
}
// Fixed colours are written 0xRRGGBB.
uint32_t FixedColour(uint32_t rgb) { return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16; }

// Moves the segment by k along its normal, then lengthens it by s before the start and by e past
// the end; negative values shorten it. With the zero frame of an empty segment the points stay
// where they are.
void OffsetLine(vkdrw::Engine* engine, vkdrw::Pen* pen, const DrawLineFrame& f, double x1, double y1,
                double x2, double y2, double k, double s, double e) {
  engine->DrawLine(pen, x1 + k * f.nx - s * f.ux, y1 + k * f.ny - s * f.uy,
                   x2 + k * f.nx + e * f.ux, y2 + k * f.ny + e * f.uy);
}

// The two lines of double and triple borders.
void TwoLines(vkdrw::Engine* engine, uint32_t colour1, uint32_t colour2, int32_t orientation,
              int32_t outerJoin, int32_t noJoinAtStart, int32_t noJoinAtEnd, double x1, double y1,
              double x2, double y2, double h, double w1, double w2) {
  DrawLineFrame f{};
  DrawObjs_LineFrame(&f, x1, y1, x2, y2);
  // h is the distance of each line's centre from the side, so the centres lie 2h apart. e1 and e2
  // fit the inner line, e3 and e4 the outer one. With h, w1 and w2 all 2, the inner line is
  // shortened by 1 at a joined end, while the outer one grows by 3 with outerJoin set and is
  // shortened by 1 otherwise. An end that does not join stays as given.
  const double e1 = noJoinAtStart ? 0 : 0.5 * w2 - h;
  const double e2 = noJoinAtEnd ? 0 : 0.5 * w1 - h;
  const double e3 = noJoinAtStart ? 0 : (outerJoin ? 0.5 * w1 + h : 0.5 * w2 - h);
  const double e4 = noJoinAtEnd ? 0 : (outerJoin ? 0.5 * w2 + h : 0.5 * w1 - h);
  const bool vertical = x1 == x2;
  struct Placed {
    double k, s, e;
  } first{}, second{};
  // For sides running rightwards or downwards, the first line is the upper or left one on all four
  // sides. On the top and left sides that is the outer line, so it takes e3 and e4; on the bottom
  // and right sides it is the inner one and takes e1 and e2. The normal of a downward side points
  // left, which is why the vertical cases have the opposite signs.
  if (orientation == 1 && vertical) first = {h, e1, e2}, second = {-h, e3, e4};
  else if (orientation == 1) first = {-h, e3, e4}, second = {h, e1, e2};
  else if (!vertical) first = {-h, e1, e2}, second = {h, e3, e4};
  else first = {h, e3, e4}, second = {-h, e1, e2};
  const vkdrw::Color c1 = BorderColour(colour1), c2 = BorderColour(colour2);
  vkdrw::Pen* pen = nullptr;
  if (engine->CreatePen(&pen, &c1, vkdrw::DashSolid, w1) == 1 && pen != nullptr) {
    OffsetLine(engine, pen, f, x1, y1, x2, y2, first.k, first.s, first.e);
    engine->DisposeObject(pen);
  }
  // Cleared because the first pen is already disposed; a failed second creation must not leave the
  // old pointer here.
  pen = nullptr;
  if (engine->CreatePen(&pen, &c2, vkdrw::DashSolid, w2) == 1 && pen != nullptr) {
    OffsetLine(engine, pen, f, x1, y1, x2, y2, second.k, second.s, second.e);
    engine->DisposeObject(pen);
  }
}

// The style code goes to the engine unchanged as the dash style. A failed pen or line is reported
// with the engine's own status.
int32_t PlainLine(vkdrw::Engine* engine, const DrawBorderLook& look, double x1, double y1,
                  double x2, double y2) {
  const vkdrw::Color c = BorderColour(look.colour);
  double width = double(look.width);
  // A single rule sits on whole pixels, as the PDF rasteriser puts it.
  if (look.style == kBorderSingle) DrawObjs_SnapRule(engine, &x1, &y1, &x2, &y2, &width);
  vkdrw::Pen* pen = nullptr;
  const int32_t made = engine->CreatePen(&pen, &c, look.style, width);
  if (made != 1) return made;
  const int32_t status = engine->DrawLine(pen, x1, y1, x2, y2);
  engine->DisposeObject(pen);
  return status;
}

int32_t CellBorderSide(vkdrw::Engine* engine, int32_t orientation, double x1, double y1, double x2,
                       double y2, const GraphicsCellBorder& border) {
  // Filled by position, so these values must keep the field order of DrawBorderLook: outerEdge
  // lands in outerJoin, the two differs flags in the noJoin fields, and rendererValue2 in
  // lightFace.
  const DrawBorderLook look{border.dashStyle, border.width,        border.color,
                            border.outerEdge, border.startDiffers, border.endDiffers,
                            border.spacing,   border.rendererValue2};
  return DrawObjs_DrawBorderSide(engine, orientation, x1, y1, x2, y2, look);
}

}  // namespace draw_border_side_detail

// From (0,0) to (0,10) the direction is (0,1) and the normal (-1,0), which is to the left with y
// growing downwards. An empty or non-finite segment keeps zero directions, so callers that offset
// along them add nothing.
void DrawObjs_LineFrame(DrawLineFrame* frame, double x1, double y1, double x2, double y2) {
  if (frame == nullptr) return;
  const double dx = x2 - x1, dy = y2 - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  *frame = DrawLineFrame{0, 0, 0, 0, length};
  if (!(length > 0) || !std::isfinite(length)) return;
  frame->ux = dx / length;
  frame->uy = dy / length;
  frame->nx = -frame->uy;
  frame->ny = frame->ux;
}

int32_t DrawObjs_DrawDoubleLine(vkdrw::Engine* engine, uint32_t colour, int32_t orientation,
                                int32_t outerJoin, int32_t noJoinAtStart, int32_t noJoinAtEnd,
                                double x1, double y1, double x2, double y2, double gap,
                                double width1, double width2) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  draw_border_side_detail::TwoLines(engine, colour, colour, orientation, outerJoin, noJoinAtStart, noJoinAtEnd, x1, y1, x2,
           y2, gap, width1, width2);
  // Pens that could not be created are passed over silently; the result is still 1.
  return 1;
}

int32_t DrawObjs_DrawTripleLine(vkdrw::Engine* engine, int32_t orientation, int32_t outerJoin,
                                uint32_t colour1, uint32_t colour2, int32_t withCentre, double x1,
                                double y1, double x2, double y2, double gap, double width1,
                                double width2, double centreWidth, DrawTripleCentre centre) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The centre line is painted first, so the outer lines lie on top where they touch it. It runs
  // half its own width past both ends, whatever the join flags say.
  if (withCentre) {
    DrawLineFrame f{};
    DrawObjs_LineFrame(&f, x1, y1, x2, y2);
    const vkdrw::Color c = draw_border_side_detail::BorderColour(centre.colour);
    vkdrw::Pen* pen = nullptr;
    if (engine->CreatePen(&pen, &c, vkdrw::DashSolid, centreWidth) == 1 && pen != nullptr) {
      draw_border_side_detail::OffsetLine(engine, pen, f, x1, y1, x2, y2, 0, centreWidth / 2, centreWidth / 2);
      engine->DisposeObject(pen);
    }
  }
  draw_border_side_detail::TwoLines(engine, colour1, colour2, orientation, outerJoin, centre.noJoinAtStart,
           centre.noJoinAtEnd, x1, y1, x2, y2, gap, width1, width2);
  return 1;
}

// Builds a zigzag: each inner point moves on by step along the side and swings by amplitude across
// it, with alternating sign. On a horizontal or vertical side the first swing is halved, which
// centres the wave on the side: amplitude 5 gives offsets 2.5, -2.5, 2.5 and so on.
int32_t DrawObjs_DrawWave(vkdrw::Engine* engine, double amplitude, double step, uint32_t colour,
                          double x1, double y1, double x2, double y2, double penWidth) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double dx = x2 - x1, dy = y2 - y1;
  const double larger = std::max(std::fabs(dx), std::fabs(dy));
  // The limit keeps the conversion to int64_t in range, and a step below 1 would truncate to a
  // zero divisor.
  if (!std::isfinite(larger) || larger > 2e9 || !(step >= 1)) return 1;
  const int64_t L = int64_t(larger);
  if (L == 0) return 1;
  // A side of 60 with step 6 gives N = 10: nine inner points between the two ends. A side shorter
  // than one step becomes a straight line. At most 498 inner points are made, and the last segment
  // covers whatever length remains.
  const int64_t N = std::min<int64_t>(L / int64_t(step), 499);
  std::vector<vkdrw::PointD> points;
  points.reserve(size_t(N) + 1);
  points.push_back(vkdrw::PointD{x1, y1});
  double sign = 1;
  for (int64_t i = 1; i < N; ++i) {
    // The reserve above has room for both ends and all inner points, so push_back does not
    // reallocate and this reference stays valid.
    const vkdrw::PointD& prev = points.back();
    double mx = sign * amplitude * -dy / double(L), my = sign * amplitude * dx / double(L);
    if (i == 1) {
      if (dx == 0) mx /= 2;
      if (dy == 0) my /= 2;
    }
    points.push_back(vkdrw::PointD{prev.x + step * dx / double(L) + mx, prev.y + step * dy / double(L) + my});
    sign = -sign;
  }
  points.push_back(vkdrw::PointD{x2, y2});
  const vkdrw::Color c = draw_border_side_detail::BorderColour(colour);
  vkdrw::Pen* pen = nullptr;
  if (engine->CreatePen(&pen, &c, vkdrw::DashSolid, penWidth) != 1 || pen == nullptr) return 1;
  if (engine->GetEngineKind() == 10) {
    engine->DrawLines(pen, points.data(), int32_t(points.size()));
  } else {
    for (size_t i = 1; i < points.size(); ++i)
      engine->DrawLine(pen, points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
  }
  engine->DisposeObject(pen);
  return 1;
}

int32_t DrawObjs_DrawDoubleWave(vkdrw::Engine* engine, double amplitude, double step,
                                uint32_t colour, double x1, double y1, double x2, double y2,
                                double penWidth, double distance) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  DrawLineFrame f{};
  DrawObjs_LineFrame(&f, x1, y1, x2, y2);
  // Both waves have the same phase and amplitude and lie half the distance to either side; a
  // distance of 5 puts them at 2.5 and -2.5.
  const double k = distance / 2;
  DrawObjs_DrawWave(engine, amplitude, step, colour, x1 + k * f.nx, y1 + k * f.ny, x2 + k * f.nx,
                    y2 + k * f.ny, penWidth);
  DrawObjs_DrawWave(engine, amplitude, step, colour, x1 - k * f.nx, y1 - k * f.ny, x2 - k * f.nx,
                    y2 - k * f.ny, penWidth);
  return 1;
}

int32_t DrawObjs_DrawHatchedStroke(vkdrw::Engine* engine, uint32_t colour, double x1, double y1,
                                   double x2, double y2, double width) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  DrawLineFrame f{};
  DrawObjs_LineFrame(&f, x1, y1, x2, y2);
  const double half = width / 2;
  // The two points are opposite corners of the band, which holds for horizontal and vertical
  // sides. From (0,10) to (100,10) with width 4 they are (0,8) and (100,12), a rectangle 100 by 4.
  const double q1x = x1 - half * f.nx, q1y = y1 - half * f.ny;
  const double q2x = x2 + half * f.nx, q2y = y2 + half * f.ny;
  // Segments given right to left or bottom to top cover the same band.
  const double left = std::min(q1x, q2x), top = std::min(q1y, q2y);
  const vkdrw::Color white{0xFF, 0xFF, 0xFF, 0xFF};
  const vkdrw::Color back = draw_border_side_detail::BorderColour(colour);
  vkdrw::HatchBrush* brush = nullptr;
  if (engine->CreateHatchBrush(&brush, 2, &white, &back) != 1 || brush == nullptr) return 1;
  engine->DrawRectangle(nullptr, brush, left, top, std::fabs(q2x - q1x), std::fabs(q2y - q1y));
  engine->DisposeObject(brush);
  return 1;
}

// Turns the style code into line widths and offsets, all multiples of the border width W. Cases
// that break, and codes without a case, end in the plain line at the bottom.
int32_t DrawObjs_DrawBorderSide(vkdrw::Engine* engine, int32_t orientation, double x1, double y1,
                                double x2, double y2, DrawBorderLook look) {
  if (engine == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double W = look.width, G = look.spacing;
  const uint32_t C = look.colour;
  auto twoLines = [&](double gap, double w1, double w2) {
    return DrawObjs_DrawDoubleLine(engine, C, orientation, look.outerJoin, look.noJoinAtStart,
                                   look.noJoinAtEnd, x1, y1, x2, y2, gap, w1, w2);
  };
  auto threeLines = [&](uint32_t c1, uint32_t c2, uint32_t centre, int32_t withCentre, double gap,
                        double w1, double w2, double wc) {
    return DrawObjs_DrawTripleLine(engine, orientation, look.outerJoin, c1, c2, withCentre, x1, y1,
                                   x2, y2, gap, w1, w2, wc,
                                   DrawTripleCentre{centre, look.noJoinAtStart, look.noJoinAtEnd});
  };
  const uint32_t grey240 = draw_border_side_detail::FixedColour(0xF0F0F0), grey160 = draw_border_side_detail::FixedColour(0xA0A0A0);
  switch (look.style) {
    case kBorderDouble: return twoLines(W, W, W);
    // With W = 10, the upper or left line is 7 wide and reaches from -7 to 0 across the side; the
    // other is 2.2 wide, from 2.4 to 4.6. The matching ThickThin style swaps the two widths.
    case kBorderThinThickSmallGap: return twoLines(0.35 * W, 0.7 * W, 0.22 * W);
    case kBorderThickThinSmallGap: return twoLines(0.35 * W, 0.22 * W, 0.7 * W);
    case kBorderThinThickMediumGap: return twoLines(0.45 * W, 0.7 * W, 0.3 * W);
    case kBorderThickThinMediumGap: return twoLines(0.45 * W, 0.3 * W, 0.7 * W);
    case kBorderThinThickLargeGap: return twoLines(0.55 * W, 0.45 * W, 0.15 * W);
    case kBorderThickThinLargeGap: return twoLines(0.55 * W, 0.15 * W, 0.45 * W);
    // Outer centres lie at 2W and -2W, so three lines and two spaces of W each make a band of 5W.
    case kBorderTriple: return threeLines(C, C, C, 1, 2 * W, W, W, W);
    case kBorderThinThickThinSmallGap: return threeLines(C, C, C, 1, 0.8 * W, 0.18 * W, 0.18 * W, 0.8 * W);
    case kBorderThinThickThinMediumGap: return threeLines(C, C, C, 1, 0.85 * W, 0.3 * W, 0.3 * W, 0.75 * W);
    case kBorderThinThickThinLargeGap: return threeLines(C, C, C, 1, 0.9 * W, 0.1 * W, 0.1 * W, 0.35 * W);
    // The three lines touch and form one shaded band: with W = 12 the centre reaches about 4 to
    // each side and the outer lines run from 4 to 8. Engrave swaps the two outer colours.
    case kBorderThreeDEmboss:
      return threeLines(draw_border_side_detail::FixedColour(0xC0C0C0), 0, draw_border_side_detail::FixedColour(0x808080), 1, 0.5 * W, W / 3, W / 3, 0.667 * W);
    case kBorderThreeDEngrave:
      return threeLines(0, draw_border_side_detail::FixedColour(0xC0C0C0), draw_border_side_detail::FixedColour(0x808080), 1, 0.5 * W, W / 3, W / 3, 0.667 * W);
    case kBorderOutset:
      // Two faces W wide are centred G to each side, without a centre line. Inset exchanges their
      // colours. With no spacing the side is drawn as a plain line.
      if (G > 0) return threeLines(look.lightFace == 1 ? grey240 : C, grey160, C, 0, G, W, W, 0);
      break;
    case kBorderInset:
      if (G > 0) return threeLines(grey160, look.lightFace == 1 ? grey240 : C, C, 0, G, W, W, 0);
      break;
    case kBorderWave: return DrawObjs_DrawWave(engine, W + 4, 6, C, x1, y1, x2, y2, 0.25);
    case kBorderDoubleWave: return DrawObjs_DrawDoubleWave(engine, W + 4, 6, C, x1, y1, x2, y2, 0.25, 5);
    case kBorderDashDotStroked:
      if (engine->GetEngineKind() != 10) return DrawObjs_DrawHatchedStroke(engine, C, x1, y1, x2, y2, W);
      break;
    default:
      break;
  }
  return draw_border_side_detail::PlainLine(engine, look, x1, y1, x2, y2);
}

void DrawObjs_UseBorderSideDrawer() { GraphicsCell_SetBorderSideDrawer(&draw_border_side_detail::CellBorderSide); }

int32_t ByteBuffer_Insert(uint8_t** buffer, uint64_t* size, uint64_t position, const void* source,
                          uint64_t length) {
  if (buffer == nullptr || size == nullptr) return VK_ERR_NULL_POINTER;
  const uint64_t old = *size;
  // A position past the old end is allowed and leaves a zeroed gap: size 4, position 6 and length
  // 2 give size 8, with bytes 4 and 5 zero.
  const uint64_t base = std::max(old, position);
  // The first test comes before the sum so that base + length cannot wrap.
  if (length > UINT64_MAX - base || base + length > SIZE_MAX / 2) return VK_ERR_NO_MEMORY;
  const uint64_t grown = base + length;
  // Grown memory is zeroed, so a gap without source never shows old heap bytes.
  void* block = V_LocalReallocInit(*buffer, size_t(old), size_t(grown == 0 ? 1 : grown), VK_SRC);
  // The caller's pointer and size are written only after the growth has succeeded.
  if (block == nullptr) return VK_ERR_NO_MEMORY;
  uint8_t* data = static_cast<uint8_t*>(block);
  *buffer = data;
  *size = grown;
  // The tail moves before the new bytes overwrite it, and the ranges may overlap: with 5 bytes,
  // position 2 and length 2, bytes 2 to 4 go to 4 to 6. Therefore source must not point into this
  // buffer.
  if (position < old) std::memmove(data + position + length, data + position, size_t(old - position));
  // Without a source, only an insertion inside the old bytes needs clearing, since the moved tail
  // leaves its former copy there.
  if (source != nullptr) std::memcpy(data + position, source, size_t(length));
  else if (position < old) std::memset(data + position, 0, size_t(length));
  return 1;
}
