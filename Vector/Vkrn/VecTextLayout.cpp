// Text layout on a temporary renderer: the glyph outlines of a text as a
// point list, and the size of a text from them.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "DRWRender.h"
#include "VecText.h"

namespace {

// With this flag the height is in points, and VecTextOutline turns it into a negative device
// height: 72 at 96 dpi becomes -96.
constexpr uint32_t kPoints = 0x80;
constexpr uint32_t kWidthFit = 0x400;
constexpr uint32_t kHeightFit = 0x1000;
constexpr double kPi = 3.142857142857143;

// The lines of a text: a carriage return starts the line's text over.
std::vector<std::string> SplitLines(const char* text) {
  std::vector<std::string> lines(1);
  bool restart = false;
  for (const char* p = text; *p; p++) {
    if (*p == '\n') {
      lines.emplace_back();
      restart = false;
    } else if (*p == '\r') {
      restart = true;
    } else {
      // The clearing waits for the next ordinary character, so a line ending in "\r\n" keeps its
      // text: "ab\r\ncd" gives "ab" and "cd", while "ab\rcd" gives just "cd".
      if (restart) lines.back().clear(), restart = false;
      lines.back() += *p;
    }
  }
  return lines;
}

// A size in device units as an int, held within its range (sizes from a
// drawing can be anything; NaN gives 0).
int32_t SizeToInt(double v) {
  // NaN is the one value unlike itself. It must leave before the cast, which is undefined for it;
  // the bounds below keep other values castable.
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::min(std::max(v, -2147483648.0), 2147483647.0));
}

VecLogFont LogicalFont(Render* r, const VecFontDesc& font, bool widthFit, double width, double height) {
  VecLogFont L;
  std::memset(&L, 0, sizeof(L));
  // With both sizes near zero the descriptor's own height is used, which is how a text of height 0
  // gets its size.
  if (std::fabs(height) < 0.001 && std::fabs(width) < 0.001) {
    L.height = -font.font.height;
  } else {
    // The cast truncates, so 12.5 gives 12 and 12.6 gives 13. A result of 0 is raised to 1 on the
    // next line.
    L.height = SizeToInt(height + 0.49);
    if (L.height == 0) L.height = 1;
  }
  // A width that is not positive stays 0 from the memset. A fitted width is rounded up less
  // readily: 10.6 gives 10 with fitting and 11 without.
  if (width > 0) L.width = SizeToInt(width + (widthFit ? 0.1 : 0.5));
  L.escapement = font.font.escapement;
  L.orientation = font.font.orientation;
  L.weight = font.font.weight;
  L.italic = font.font.italic;
  L.underline = font.font.underline;
  L.strikeOut = font.font.strikeOut;
  L.charSet = font.font.charSet ? font.font.charSet : 1;
  if (widthFit) L.pitchAndFamily = 1;
  std::memcpy(L.faceName, font.font.faceName, sizeof(L.faceName));
  // The copied name may fill the array, so the terminator is forced before the name is read as a
  // string.
  L.faceName[31] = 0;
  if (!L.faceName[0]) r->GetDefaultFace(L.faceName, 0, 0);
  return L;
}

RenderFont* BuildTextFont(DRWRender* r, const VecFontDesc& font, bool widthFit, bool heightFit, double width,
                          double height) {
  VecLogFont L = LogicalFont(r, font, widthFit, width, height);
  RenderFont* f = r->CreateFontIndirect(&L);
  if (!f) return nullptr;
  // Both fitting steps take the addresses of the font and its description and can replace them, so
  // the pointer to return is the one left after the last step.
  if (widthFit && width > 0) r->FitFontToSpaceWidth(&f, &L, width);
  // The height is negative for a text sized in points, hence the absolute value.
  if (heightFit) r->ScaleFontToMetrics(&f, &L, width, std::fabs(height));
  return f;
}

// Scratch of one layout, released on every way out.
struct Layout {
  DRWRender* renderer = nullptr;
  RenderFont* font = nullptr;
  RenderFont* previous = nullptr;
  std::vector<VecDevicePoint> points;
  std::vector<uint8_t> types;
  ~Layout() {
    if (!renderer) return;
    renderer->AbortPath();
    if (font) {
      // The former font goes back in before the new one is deleted, so the renderer is not left
      // holding a deleted font.
      renderer->SetFont(previous);
      renderer->DeleteFont(font);
    }
    DestroyRenderer(renderer);
  }
};

}  // namespace

// Records the lines as a path on a temporary renderer, reads its points back, then turns, unscales
// and moves them to the text's base. An empty text succeeds with an empty list and leaves `left`
// and `top` unwritten, so callers preset them. After success the caller clears the list.
int VecTextOutline(VecPolyPoint* list, const VecTextObject* text, double* leftOut, double* topOut, int normalise) {
  VecPolyPointInit(list);
  if (!text->text || !*text->text) return VK_SUCCESS;
  const std::vector<std::string> lines = SplitLines(text->text);
  double h = text->height, w = text->width, scale = 1;
  if (h == 0) {
    w = 0;
  } else if (!normalise && h > 2) {
  } else {
    // LogicalFont rounds sizes to whole units, which is too coarse for small heights. A height of
    // 2 and width of 1 become 100 and 50 with scale 50, and the results are divided by 50 again.
    w = w * 100 / h;
    scale = 100 / h;
    h = 100;
  }
  Layout L;
  int status = VK_SUCCESS;
  L.renderer = CreateRenderer(&status);
  if (!L.renderer) return status != VK_SUCCESS ? status : VK_ERR_NO_MEMORY;
  DRWRender* r = L.renderer;
  if (text->flags & kPoints) h = -(h * r->GetDpi() / 72);
  L.font = BuildTextFont(r, text->font, text->flags & kWidthFit, text->flags & kHeightFit, w, h);
  if (!L.font) return VK_ERR_NO_MEMORY;
  L.previous = r->SetFont(L.font);
  int32_t m[8] = {};
  r->GetTextMetrics(m);
  unsigned horizontal = (text->flags & 3) == 1 ? 2 : ((text->flags & 3) == 2 ? 6 : 0), vertical = 0;
  int32_t offset = 0;
  switch (text->flags & 0x80C) {
    case 8: vertical = 8, offset = m[2]; break;
    case 0x800: vertical = 24; break;
    case 4: vertical = 8; break;
    default: break;
  }
  r->SetTextAlign(horizontal + vertical);
  int s = r->BeginPath();
  if (s != VK_SUCCESS) return s;
  // The engine's fonts do not turn their glyphs: the lines are laid out
  // level and the whole path is turned by the escapement below.
  const double sn = 0, cs = 1, H = m[0];
  // Extents stay where their differences fit an int: lines of a file's
  // many huge rows past that cannot be placed in device units anyway.
  static constexpr int64_t kReach = int64_t{1} << 29;
  // The sums come in as 64-bit values so they cannot overflow before being clamped; two clamped
  // values differ by at most 2^30.
  const auto within = [](int64_t v) { return static_cast<int32_t>(std::clamp(v, -kReach, kReach)); };
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool any = false;
  for (size_t i = 0; i < lines.size(); i++) {
    // Tested on doubles, before the casts below, so that those stay in range.
    if (!(std::fabs(offset + i * H) <= kReach && std::fabs(i * H) <= kReach)) break;
    const int x = static_cast<int>(i * H * sn);
    const int y = static_cast<int>(offset + i * H * cs);
    const int yr = static_cast<int>(i * H * cs);
    const std::string& line = lines[i];
    int32_t size[2] = {0, 0};
    if (!line.empty()) {
      r->TextOut(x, y, line.data(), static_cast<int>(line.size()));
      r->GetTextExtent(line.data(), static_cast<int>(line.size()), size);
    }
    if (size[0] <= 0 || size[1] <= 0) continue;  // an empty rectangle adds nothing
    const int32_t x1 = within(int64_t{x} + size[0]), y1 = within(int64_t{yr} + size[1]);
    // The first line with a size seeds the extent. After a blank first line of height 20, top is
    // therefore 20 and not 0.
    if (!any) left = x, top = yr, right = x1, bottom = y1, any = true;
    else
      left = std::min(left, x), top = std::min(top, yr), right = std::max(right, x1), bottom = std::max(bottom, y1);
  }
  if (r->EndPath() != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  // The call without buffers asks for the number of points; the second one fills the arrays, which
  // have two more entries for the corners.
  const int n = r->GetPath(nullptr, nullptr, 0);
  if (n < 0) return VK_ERR_NO_MEMORY;
  L.points.resize(size_t(n) + 2);
  L.types.resize(size_t(n) + 2);
  if (n > 0 && r->GetPath(L.points.data(), L.types.data(), n) != 1) return VK_ERR_NO_MEMORY;
  VecDevicePoint* p = L.points.data();
  p[n] = {left, top};
  p[n + 1] = {right, bottom};
  L.types[size_t(n)] = L.types[size_t(n) + 1] = 6;
  if (n > 0) {
    // The extent was built towards positive values. If the path's first and last points lie on the
    // negative side, the corners are mirrored there: 0 to 50 becomes 0 to -50.
    if ((text->flags & 3) == 1 && p[0].x < 0 && p[n - 1].x < 1) p[n].x = -p[n].x, p[n + 1].x = -p[n + 1].x;
    if (p[0].y < 0 && p[n - 1].y < 1) p[n].y = -p[n].y, p[n + 1].y = -p[n + 1].y;
  } else {
    // Without path points, as for a text of spaces, entries 0 and 1 are the corners themselves and
    // are placed again from the alignment.
    const int32_t wide = right - left, tall = bottom - top;
    const int32_t x0 = horizontal == 2 ? left - right : (horizontal == 6 ? wide / 2 : 0);
    const uint32_t v = text->flags & 0x80C;
    const int32_t y0 = v == 4 ? 0 : (v == 8 ? tall / -2 : (v != 0 ? -m[2] : top - bottom));
    p[0] = {x0, y0};
    p[1] = {x0 + wide, y0 + tall};
  }
  if (leftOut) *leftOut = left / scale;
  if (topOut) *topOut = top / scale;
  int rr = VecPolyPointAlloc(n + 2, list);
  if (rr != VK_SUCCESS) return rr;
  // The escapement is in tenths of a degree: 900 is a quarter turn, which takes the device point
  // (10, 0) to about (0, -10). The two corners are left unturned.
  const double turn = text->font.font.escapement / 10.0 * kPi / 180;
  const double ts = std::sin(turn), tc = std::cos(turn);
  for (int i = 0; i < n + 2; i++) {
    double x = p[i].x, y = p[i].y;
    if (i < n && turn != 0) {
      // Counter-clockwise on a device whose y axis points down.
      const double tx = x * tc + y * ts;
      y = -x * ts + y * tc;
      x = tx;
    }
    list->points[i] = {x / scale + text->base.x, -y / scale + text->base.y, text->base.z, 0};
    // Figures start with a move-to whatever the engine calls it.
    list->types[i] = L.types[size_t(i)] < 2 ? 6 : L.types[size_t(i)];
  }
  return VK_SUCCESS;
}

// Gives a size, not positions: the span of the outline's points on each axis, plus the layout's
// left and top unless in outline mode. An empty text has no points and gives zeros.
VK_API(int) V_VecCalculateTextParallelogram(VecDrawing* d, const VecTextObject* text, VecPoint* out) {
  if (!d || !text || !out) return VK_ERR_INVALID_PARAMETER;
  return VecGuard([&]() -> int {
    VecPolyPoint list;
    double left = 0, top = 0;
    const bool outline = VecTextOutlineMode(d, text->flags);
    int r = VecTextOutline(&list, text, outline ? nullptr : &left, outline ? nullptr : &top, 0);
    if (r != VK_SUCCESS) return r;
    VecPoint lo{0, 0, 0, 0}, hi{0, 0, 0, 0};
    for (int32_t i = 0; i < list.count; i++) {
      // Seeding from the first point keeps the origin out of the box when the text lies away from
      // it.
      if (i == 0) lo = hi = list.points[0];
      V_VecPointMin(&lo, &lo, &list.points[i]);
      V_VecPointMax(&hi, &hi, &list.points[i]);
    }
    VecPolyPointClear(&list);
    *out = {hi.x - lo.x + left, hi.y - lo.y + top, hi.z - lo.z, 0};
    return static_cast<int>(VK_SUCCESS);
  });
}

