/*
 * Builds an integer pixel region of a paragraph's shading box, takes the wrap areas out of it and
 * paints what is left in one call. DocxParser_FillShadingRegion drives the work: it collects the
 * page's lines, has the region built, turns it into a path and fills that with one brush. Each
 * hole is widened to whole lines and then clamped to the box before it is cut, and the cut relies
 * on that order. DocxShading_WantsRegion is a separate, cheaper test that changes nothing.
 * Regions, arrays and the brush are released on success and failure alike.
 */
#include "DocxShading.h"

#include <cmath>
#include <cstdint>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "DocxWrapArea.h"
#include "DrawObjects.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_shading {

// Page pixels far beyond any page: hostile lengths stay representable.
constexpr double kCoordinateLimit = 1.0e8;

bool Finite(const DocxShadingRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) && std::isfinite(r.bottom);
}

// NaN passes both clamps, and lround has no defined result for it, so coordinates must have passed
// Finite first. The limit fits int32_t. Halves round away from zero: 2.5 gives 3.
int32_t Pixel(double v) {
  if (v > kCoordinateLimit) v = kCoordinateLimit;
  if (v < -kCoordinateLimit) v = -kCoordinateLimit;
  return static_cast<int32_t>(std::lround(v));
}

// The wrap area's part that lies over the box, or false when none.
bool AreaOverBox(const DocxWrapArea& area, const DocxShadingRect& box, DocxShadingRect* out) {
  // Written as negated comparisons so that a NaN size is rejected too.
  if (!(area.width > 0) || !(area.height > 0)) return false;
  const DocxShadingRect r{area.x, area.y, area.x + area.width, area.y + area.height};
  // Finite fields can still add up to infinity, hence the test on the sums.
  if (!Finite(r)) return false;
  // Strict comparisons: an area ending at y 100 does not meet a box that starts at 100.
  if (!(r.top < box.bottom && r.bottom > box.top && r.left < box.right && r.right > box.left)) return false;
  *out = r;
  return true;
}

}  // namespace docx_shading

int32_t DocxShading_WantsRegion(const DocxDocument* d, double top, double height) {
  if (!d || d->para.wrapMode == 0 || !DocxWrapArea_Active(d) || !d->currentPara || d->currentPara->frame.active)
    return 0;
  // The box spans the full coordinate range sideways, so only the vertical position decides; an
  // answer of 1 may still lead to a region with nothing cut.
  const DocxShadingRect box{-docx_shading::kCoordinateLimit, top, docx_shading::kCoordinateLimit, top + height};
  if (!docx_shading::Finite(box) || !(height > 0)) return 0;
  DocxShadingRect over;
  for (int32_t i = 0; i < d->wrapAreaCount; ++i)
    if (docx_shading::AreaOverBox(d->wrapAreas[i], box, &over)) return 1;
  return 0;
}

void DocxParser_SnapRectToLines(const DocxShadingLines& lines, DocxShadingRect* rect, double y) {
  if (!rect || !lines.lines) return;
  for (int32_t i = 0; i < lines.count; ++i) {
    const DocxShadingLine& line = lines.lines[i];
    // The extra room belongs to no line, so an edge inside that gap is not snapped.
    if (line.moved) y += line.extra;
    const double bottom = y + line.height;
    if (y < rect->top && rect->top < bottom) rect->top = y;
    if (y < rect->bottom && rect->bottom < bottom) {
      rect->bottom = bottom;
      break;
    }
    y = bottom;
  }
}

int DocxParser_BuildShadingRegion(const DocxDocument* d, const DocxShadingRect& box, const DocxShadingLines& lines,
                                  HVKRGN* out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  if (!d || !docx_shading::Finite(box)) return VK_ERR_INVALID_PARAMETER;
  using docx_shading::Pixel;
  HVKRGN region = V_WinCreateRectRgn(Pixel(box.left), Pixel(box.top), Pixel(box.right), Pixel(box.bottom));
  if (!region) return VK_ERR_NO_MEMORY;
  // The holes are joined first, so that two areas over each other cut once.
  HVKRGN holes = nullptr;
  int status = VK_SUCCESS;
  for (int32_t i = 0; d->wrapAreasActive && d->wrapAreas && i < d->wrapAreaCount && status == VK_SUCCESS; ++i) {
    DocxShadingRect hole;
    if (!docx_shading::AreaOverBox(d->wrapAreas[i], box, &hole)) continue;
    // The walk starts at the first line's own top, which may differ from the box's top.
    DocxParser_SnapRectToLines(lines, &hole, lines.top);
    // An object reaching past the paragraph cuts its part only.
    hole.left = std::fmax(hole.left, box.left), hole.right = std::fmin(hole.right, box.right);
    // Snapping can push the hole past the box, so the clamp has to follow it.
    hole.top = std::fmax(hole.top, box.top), hole.bottom = std::fmin(hole.bottom, box.bottom);
    HVKRGN piece = V_WinCreateRectRgn(Pixel(hole.left), Pixel(hole.top), Pixel(hole.right), Pixel(hole.bottom));
    if (!piece) {
      status = VK_ERR_NO_MEMORY;
    } else if (!holes) {
      holes = piece;
      // The first piece becomes the union itself; clearing the pointer keeps the delete below from
      // freeing it.
      piece = nullptr;
    } else if (V_WinCombineRgn(holes, holes, piece, VK_RGN_OR) == VK_RGN_ERROR) {
      status = VK_ERR_NO_MEMORY;
    }
    if (piece) V_WinDeleteObject(piece);
  }
  // XOR subtracts here only because every hole lies inside the box; a part outside would be added
  // to the shading.
  if (status == VK_SUCCESS && holes && V_WinCombineRgn(region, region, holes, VK_RGN_XOR) == VK_RGN_ERROR)
    status = VK_ERR_NO_MEMORY;
  if (holes) V_WinDeleteObject(holes);
  if (status != VK_SUCCESS) {
    V_WinDeleteObject(region);
    return status;
  }
  *out = region;
  return VK_SUCCESS;
}

int DocxRegion_ToPath(HVKRGN region, vkdrw::PointD** points, uint8_t** types, int32_t* count) {
  if (!points || !types || !count) return VK_ERR_INVALID_PARAMETER;
  *points = nullptr;
  *types = nullptr;
  *count = 0;
  if (!region) return VK_ERR_INVALID_PARAMETER;
  // Without a buffer the call only counts the rectangles.
  const int segments = V_WinGetRgnRects(region, nullptr, 0);
  if (segments < 0) return VK_ERR_INVALID_PARAMETER;
  if (segments == 0) return VK_SUCCESS;
  // Keeps segments * 4, the returned point count, within int32_t.
  if (segments > INT32_MAX / 4) return VK_ERR_NO_MEMORY;
  auto* rects = static_cast<VK_RECT*>(V_LocalAlloc(size_t(segments), sizeof(VK_RECT), VK_SRC));
  auto* p = static_cast<vkdrw::PointD*>(V_LocalAlloc(size_t(segments) * 4, sizeof(vkdrw::PointD), VK_SRC));
  auto* t = static_cast<uint8_t*>(V_LocalAlloc(size_t(segments) * 4, 1, VK_SRC));
  // A failed allocation yields -1, so it shares the cleanup below with a mismatched count.
  const int got = rects && p && t ? V_WinGetRgnRects(region, rects, segments) : -1;
  if (got != segments) {
    const bool memory = !rects || !p || !t;
    V_LocalFree(rects, VK_SRC);
    V_LocalFree(p, VK_SRC);
    V_LocalFree(t, VK_SRC);
    return memory ? VK_ERR_NO_MEMORY : VK_ERR_INVALID_PARAMETER;
  }
  // Each segment's four sides, one closed figure.
  for (int32_t i = 0; i < segments; ++i) {
    const VK_RECT& r = rects[i];
    vkdrw::PointD* q = p + size_t(i) * 4;
    uint8_t* k = t + size_t(i) * 4;
    q[0] = {double(r.left), double(r.top)};
    q[1] = {double(r.right), double(r.top)};
    q[2] = {double(r.right), double(r.bottom)};
    q[3] = {double(r.left), double(r.bottom)};
    k[0] = vkdrw::PathTypeMove;
    k[1] = k[2] = vkdrw::PathTypeLine;
    // The close bit draws the side back to the first corner, so no fifth point is needed.
    k[3] = vkdrw::PathTypeLine | vkdrw::PathTypeCloseBit;
  }
  V_LocalFree(rects, VK_SRC);
  *points = p;
  *types = t;
  *count = segments * 4;
  return VK_SUCCESS;
}

void DocxRegion_Free(HVKRGN region) {
  if (region) V_WinDeleteObject(region);
}

int DocxParser_FillShadingRegion(DocxDocument* d, const DocxParaProps* para, uint32_t colour, double x, double y,
                                 double width, double height) {
  if (!d || !para || !d->pageEngine) return VK_ERR_INVALID_PARAMETER;
  if (!(width > 0) || !(height > 0)) return VK_SUCCESS;
  const int32_t lineCount = DocxText_PageLines(d, nullptr, 0);
  DocxShadingLine* lineArray = nullptr;
  if (lineCount > 0) {
    lineArray = static_cast<DocxShadingLine*>(V_LocalAlloc(size_t(lineCount), sizeof(DocxShadingLine), VK_SRC));
    if (!lineArray) return VK_ERR_NO_MEMORY;
    DocxText_PageLines(d, lineArray, lineCount);
  }
  // Lines are placed from the layout cursor d->y, not from the box's y.
  const DocxShadingLines lines{lineArray, lineCount > 0 ? lineCount : 0, d->y};
  HVKRGN region = nullptr;
  int status = DocxParser_BuildShadingRegion(d, {x, y, x + width, y + height}, lines, &region);
  V_LocalFree(lineArray, VK_SRC);
  vkdrw::PointD* points = nullptr;
  uint8_t* types = nullptr;
  int32_t count = 0;
  if (status == VK_SUCCESS) status = DocxRegion_ToPath(region, &points, &types, &count);
  // Runs after a failed build too, when region is still null.
  DocxRegion_Free(region);
  // A box cut away entirely gives no points and counts as success.
  if (status == VK_SUCCESS && count > 0) {
    vkdrw::Brush* brush = nullptr;
    DrawObjs_MakeBrush(d->pageEngine, colour, 0, 0, &brush);
    if (!brush) {
      status = VK_ERR_NO_MEMORY;
    } else {
      status = DrawObjs_DrawPointsWithTypes(d->pageEngine, nullptr, brush, points, types, count, VK_WINDING);
      d->pageEngine->DisposeObject(brush);
    }
  }
  V_LocalFree(points, VK_SRC);
  V_LocalFree(types, VK_SRC);
  return status;
}
