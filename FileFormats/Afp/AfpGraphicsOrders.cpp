// GOCA drawing orders: the current position, lines, boxes, full arcs and
// the areas they bound, with line type, width, pattern and an RGB or CMYK
// process colour, drawn through the window transform of the graphics object
// at its object area. Every other order is stepped over; an order cut by
// the end of the collected data waits for the next field.
#include <cstring>

#include "AfpDocument.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

enum : uint8_t {
  kSetFractionalLineWidth = 0x11,
  kBeginSegment = 0x70,
  kSetLineType = 0x18,
  kSetCurrentPosition = 0x21,
  kSetLineWidth = 0x19,
  kSetArcParameters = 0x22,
  kSetPatternSymbol = 0x28,
  kEndArea = 0x60,
  kBeginArea = 0x68,
  kBoxAtCurrent = 0x80,
  kLineAtCurrent = 0x81,
  kFullArcAtCurrent = 0x87,
  kSetProcessColour = 0xB2,
  kBoxAtGiven = 0xC0,
  kLineAtGiven = 0xC1,
  kFullArcAtGiven = 0xC7,
  kExtendedOrder = 0xFE,
};

vkdrw::Color ColourOf(const uint8_t c[4]) { return vkdrw::Color{c[0], c[1], c[2], c[3]}; }

void Dispose(vkdrw::Engine* engine, vkdrw::Disposable* object) {
  if (engine && object) engine->DisposeObject(object);
}

void ReleasePen(AfpGraphicsObject* g) {
  Dispose(g->penEngine, static_cast<vkdrw::Disposable*>(g->pen));
  g->pen = nullptr;
}

void ReleaseBrush(AfpGraphicsObject* g) {
  Dispose(g->brushEngine, static_cast<vkdrw::Disposable*>(g->brush));
  g->brush = nullptr;
}

void ReleasePath(AfpGraphicsObject* g) {
  Dispose(g->pathEngine, static_cast<vkdrw::Disposable*>(g->path));
  g->path = nullptr;
}

void MakePen(AfpGraphicsObject* g, vkdrw::Engine* engine) {
  ReleasePen(g);
  if (g->lineStyle == -1) {
    g->penStale = 0;
    return;
  }
  const vkdrw::Color colour = ColourOf(g->lineColour);
  vkdrw::Pen* pen = nullptr;
  if (engine->CreatePen(&pen, &colour, g->lineStyle, g->lineWidth) == 1 && pen) {
    g->pen = pen;
    g->penEngine = engine;
    g->penStale = 0;
  }
}

// Byte length of the complete order at p, or 0 when it runs past the end.
int32_t OrderLength(const uint8_t* p, int32_t left) {
  const uint8_t code = p[0];
  if (code == 0x00) return 1;
  if ((code & 0x88) == 0x08) return left >= 2 ? 2 : 0;
  if (code == kExtendedOrder) {
    if (left < 4) return 0;
    const int32_t n = 4 + (p[2] << 8 | p[3]);
    return n <= left ? n : 0;
  }
  if (left < 2) return 0;
  const int32_t n = 2 + p[1];
  return n <= left ? n : 0;
}

int16_t Signed16(const uint8_t* p) { return static_cast<int16_t>(p[0] << 8 | p[1]); }

void DrawArea(AfpGraphicsObject* g, vkdrw::Engine* engine) {
  vkdrw::Pen* pen = nullptr;
  if (g->areaFlags & 0x40) {
    if (g->penStale) MakePen(g, engine);
    pen = g->pen;
  }
  if (g->brushStale) ReleaseBrush(g);
  const vkdrw::Color fill = ColourOf(g->fillColour);
  const int32_t p = g->pattern;
  int32_t hatch = -1;
  if (p >= 1 && p <= 8) hatch = 0;
  else if (p == 9) hatch = 5;
  else if (p >= 10 && p <= 12) hatch = 3;
  else if (p == 13 || p == 14) hatch = 2;
  bool made = false;
  if (hatch >= 0 || p == 16) {
    ReleaseBrush(g);
    int32_t status = 0;
    if (hatch >= 0) {
      vkdrw::HatchBrush* brush = nullptr;
      status = engine->CreateHatchBrush(&brush, hatch, &fill, &fill);
      g->brush = static_cast<vkdrw::Brush*>(brush);
    } else {
      vkdrw::SolidBrush* brush = nullptr;
      status = engine->CreateSolidBrush(&brush, &fill);
      g->brush = static_cast<vkdrw::Brush*>(brush);
    }
    if (status == 1 && g->brush) {
      g->brushEngine = engine;
      made = true;
    } else {
      g->brush = nullptr;
    }
  } else {
    made = true;  // no new brush: one kept from before is used again
  }
  if (made) g->brushStale = 0;
  engine->DrawPath(pen, g->brush, g->path);
  ReleasePath(g);
}

void Lines(AfpGraphicsObject* g, vkdrw::Engine* engine, const uint8_t* points, int32_t count, bool fromCurrent) {
  if (g->penStale) MakePen(g, engine);
  double x = g->currentX, y = g->currentY;
  int32_t i = 0;
  if (!fromCurrent) {
    x = Signed16(points);
    y = Signed16(points + 2);
    i = 1;
  }
  bool first = fromCurrent;
  for (; i < count; ++i) {
    const double nx = Signed16(points + 4 * i), ny = Signed16(points + 4 * i + 2);
    if (g->path) {
      g->path->AddLine(x, y, nx, ny);
    } else if (g->pen && (!first || g->positionValid)) {
      DrawObjs_Line(engine, g->pen, x, y, nx, ny);
    }
    first = false;
    x = nx, y = ny;
  }
  g->currentX = x, g->currentY = y;
  g->positionValid = 1;
}

// A box from the current or a given position to a corner: part of the open
// area, else its outline with the pen.
void Box(AfpGraphicsObject* g, vkdrw::Engine* engine, const uint8_t* v, int32_t n, bool fromCurrent) {
  double x0 = g->currentX, y0 = g->currentY;
  const uint8_t* corner = v + 2;
  if (!fromCurrent) {
    if (n < 10) return;
    x0 = Signed16(v + 2);
    y0 = Signed16(v + 4);
    corner = v + 6;
  } else if (n < 6) {
    return;
  }
  const double x1 = Signed16(corner), y1 = Signed16(corner + 2);
  const double left = x0 < x1 ? x0 : x1, bottom = y0 < y1 ? y0 : y1;
  const double w = x0 < x1 ? x1 - x0 : x0 - x1, h = y0 < y1 ? y1 - y0 : y0 - y1;
  if (g->path) {
    g->path->AddRectangle(left, bottom, w, h);
  } else {
    if (g->penStale) MakePen(g, engine);
    if (g->pen) engine->DrawRectangle(g->pen, nullptr, left, bottom, w, h);
  }
  g->currentX = x0, g->currentY = y0;
  g->positionValid = 1;
}

// A full arc about the current or a given centre: the ellipse of the arc
// parameters (axes P, Q along x and S, R along y when R and S are 0) times
// the multiplier (whole and 1/256 parts).
void FullArc(AfpGraphicsObject* g, vkdrw::Engine* engine, const uint8_t* v, int32_t n, bool fromCurrent) {
  double cx = g->currentX, cy = g->currentY;
  const uint8_t* m = v;
  if (!fromCurrent) {
    if (n < 6) return;
    cx = Signed16(v);
    cy = Signed16(v + 2);
    m = v + 4;
  } else if (n < 2) {
    return;
  }
  const double k = m[0] + m[1] / 256.0;
  const double rx = k * (g->arcP ? g->arcP : g->arcR), ry = k * (g->arcQ ? g->arcQ : g->arcS);
  const double ax = rx < 0 ? -rx : rx, ay = ry < 0 ? -ry : ry;
  // Axes past twice the 16-bit coordinate range reach no window: not drawn.
  if (ax > 0 && ay > 0 && ax <= 65536 && ay <= 65536) {
    if (g->path) {
      g->path->AddArc(cx - ax, cy - ay, 2 * ax, 2 * ay, 0, 360);
    } else {
      if (g->penStale) MakePen(g, engine);
      if (g->pen) engine->DrawEllipse(g->pen, nullptr, cx - ax, cy - ay, 2 * ax, 2 * ay);
    }
  }
  g->currentX = cx, g->currentY = cy;
  g->positionValid = 1;
}

void SetWidth(AfpGraphicsObject* g, double width) {
  if (width - g->lineWidth > 0.01 || g->lineWidth - width > 0.01) {
    g->lineWidth = width;
    g->penStale = 1;
  }
}

void SetColour(AfpGraphicsObject* g, uint8_t red, uint8_t green, uint8_t blue) {
  g->lineColour[1] = g->fillColour[1] = red;
  g->lineColour[2] = g->fillColour[2] = green;
  g->lineColour[3] = g->fillColour[3] = blue;
  g->penStale = g->brushStale = 1;
}

void HandleOrder(AfpGraphicsObject* g, vkdrw::Engine* engine, const uint8_t* p, int32_t length, double sx,
                 double resolution) {
  const uint8_t code = p[0];
  const uint8_t* v = p + 2;
  const int32_t n = code == kExtendedOrder ? length - 4 : length - 2;
  switch (code) {
    case kSetLineType: {
      static const int32_t kStyles[9] = {0, 2, 1, 3, 2, 1, 4, 0, -1};
      const int32_t style = p[1] <= 8 ? kStyles[p[1]] : 0;
      if (style != g->lineStyle) {
        g->lineStyle = style;
        g->penStale = 1;
      }
      break;
    }
    case kSetLineWidth: SetWidth(g, p[1] / sx); break;
    case kSetFractionalLineWidth:
      // Multiples of the normal line width, 1/180 inch (resolution pixels per inch).
      if (n >= 2) SetWidth(g, (v[0] + v[1] / 256.0) * resolution / 180 / sx);
      break;
    case kSetCurrentPosition:
      if (n >= 4) {
        g->currentX = Signed16(v), g->currentY = Signed16(v + 2);
        g->positionValid = 1;
      }
      break;
    case kSetArcParameters:
      if (n >= 8) {
        g->arcP = Signed16(v), g->arcQ = Signed16(v + 2);
        g->arcR = Signed16(v + 4), g->arcS = Signed16(v + 6);
      }
      break;
    case kBeginSegment:
      // A following segment in the same field starts from the defaults.
      if (n >= 6 && !(v[5] & 0x06)) ResetGraphicsAttributes(g);
      break;
    case kBoxAtCurrent: Box(g, engine, v, n, true); break;
    case kBoxAtGiven: Box(g, engine, v, n, false); break;
    case kFullArcAtCurrent: FullArc(g, engine, v, n, true); break;
    case kFullArcAtGiven: FullArc(g, engine, v, n, false); break;
    case kSetPatternSymbol: g->pattern = p[1]; break;
    case kBeginArea: {
      ReleasePath(g);
      vkdrw::GraphicsPath* path = nullptr;
      if (engine->CreatePath(&path) == 1 && path) {
        g->path = path;
        g->pathEngine = engine;
        path->SetFillMode((p[1] & 0x20) ? 1 : 0);
        g->areaFlags = p[1];
      }
      break;
    }
    case kEndArea:
      if (g->path) DrawArea(g, engine);
      break;
    case kLineAtCurrent:
      if (n >= 4) Lines(g, engine, v, n / 4, true);
      break;
    case kLineAtGiven:
      if (n >= 8) Lines(g, engine, v, n / 4, false);
      break;
    case kSetProcessColour:
      if (n >= 13 && v[1] == 0x01 && v[6] == 8 && v[7] == 8 && v[8] == 8) {
        SetColour(g, v[10], v[11], v[12]);
      } else if (n >= 14 && v[1] == 0x04 && v[6] == 8 && v[7] == 8 && v[8] == 8 && v[9] == 8) {
        // CMYK: each component keeps what its ink and black leave of white.
        const int white = 255 - v[13];
        SetColour(g, static_cast<uint8_t>((255 - v[10]) * white / 255), static_cast<uint8_t>((255 - v[11]) * white / 255),
                  static_cast<uint8_t>((255 - v[12]) * white / 255));
      }
      break;
    default: break;
  }
}

}  // namespace

void ResetGraphicsAttributes(AfpGraphicsObject* g) {
  g->lineWidth = 1.0;
  const uint8_t black[4] = {255, 0, 0, 0};
  std::memcpy(g->lineColour, black, 4);
  std::memcpy(g->fillColour, black, 4);
  g->lineStyle = 0;
  g->pattern = 16;
  g->arcP = g->arcQ = g->arcR = g->arcS = 0;
  g->penStale = g->brushStale = 1;
}

void ReleaseGraphicsDrawing(AfpGraphicsObject* g) {
  ReleasePen(g);
  ReleaseBrush(g);
  ReleasePath(g);
}

int DrawGraphicsOrders(AfpDocument* d) {
  AfpGraphicsObject* g = d->graphicsObject;
  vkdrw::Engine* engine = d->engine;
  if (!g || !engine || (g->unitBase != 0 && g->unitBase != 1) || g->xUnits == 0 || g->yUnits == 0 ||
      g->segmentLength <= 0)
    return 1;
  if (d->inResource && d->overlayDefined && d->currentResource) return 1;
  const double r = d->resolution > 0 ? d->resolution : 96;
  const double k = g->unitBase == 0 ? 10.0 : 25.4;
  const double sx = r * k / g->xUnits, sy = r * k / g->yUnits;
  VK_MATRIX saved{}, m{};
  const uint64_t state = engine->SaveState();
  engine->GetTransform(&saved);
  // The window's top-left corner lands on the object area's position.
  double ox = 0, oy = 0;
  if (g->areaPlaced) {
    if (!d->scaleReady) ComputeUnitScale(d);
    if (d->xFactor > 0 && d->yFactor > 0) ox = g->areaX / d->xFactor, oy = g->areaY / d->yFactor;
  }
  V_Matrix_Set(&m, sx, 0, 0, -sy, ox - g->windowLeft * sx, oy + g->windowTop * sy);
  engine->SetTransform(&m);
  int32_t at = 0;
  while (at < g->segmentLength) {
    const int32_t length = OrderLength(g->segmentData + at, g->segmentLength - at);
    if (length == 0) break;
    HandleOrder(g, engine, g->segmentData + at, length, sx, r);
    at += length;
  }
  // Only an incomplete last order stays for the next field.
  if (at > 0) {
    std::memmove(g->segmentData, g->segmentData + at, static_cast<size_t>(g->segmentLength - at));
    g->segmentLength -= at;
  }
  engine->SetTransform(&saved);
  if (state) engine->RestoreState(state);
  return 1;
}
