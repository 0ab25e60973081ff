// The shape transforms of the presentation renderers, in one unit that the
// PPTX and the PPT plug-ins both compile.
#include "PptxTransform.h"

#include <cmath>

#include "vkstatus.h"

int PptxView_FlipMatrix(VK_MATRIX* matrix, int32_t flipH, int32_t flipV, double centreX, double centreY) {
  if (!matrix) return VK_ERR_INVALID_PARAMETER;
  // Starts from the identity, so an axis that is not flipped stays as it is.
  VK_MATRIX mirror{};
  int status = V_Matrix_Set(&mirror, 1, 0, 0, 1, 0, 0);
  if (status == VK_SUCCESS && flipH) {
    // Maps x to 2 * centreX - x, which leaves the centre in place: with a centre of 50, 30 goes to
    // 70.
    V_Matrix_SetM11(&mirror, -1);
    V_Matrix_SetOffsetX(&mirror, 2 * centreX);
  }
  if (status == VK_SUCCESS && flipV) {
    V_Matrix_SetM22(&mirror, -1);
    V_Matrix_SetOffsetY(&mirror, 2 * centreY);
  }
  return status == VK_SUCCESS ? V_Matrix_Multiply(matrix, &mirror) : status;
}

int PptxView_ApplyShapeTransform(vkdrw::Engine* engine, int32_t flipH, int32_t flipV, double angle, double cx,
                                 double cy) {
  if (!engine) return 0;
  // Nothing to do returns 0 as well, so 0 does not by itself mean failure.
  if (!flipH && !flipV && angle == 0) return 0;
  if (!std::isfinite(angle) || !std::isfinite(cx) || !std::isfinite(cy)) return 0;
  VK_MATRIX m{};
  if (engine->GetTransform(&m) != VK_SUCCESS) return 0;
  if (flipH || flipV) PptxView_FlipMatrix(&m, flipH, flipV, cx, cy);
  if (angle != 0) {
    // The centre is given in the coordinates before the transform, so it is mapped through the
    // matrix first and the rotation uses its image. The flip does not move it, being the fixed
    // point of the mirror.
    VK_POINTD centre{cx, cy};
    V_Matrix_TransformPoint(&m, &centre);
    V_Matrix_RotateAt(&m, angle, centre.x, centre.y);
  }
  engine->SetTransform(&m);
  return 1;
}

void PptxView_PointsBoundingBox(const double* points, int32_t count, int32_t* minX, int32_t* maxX, int32_t* minY,
                                int32_t* maxY) {
  // Without points the outputs are left untouched, so the caller should preset them. The final
  // casts cut toward zero: 10.9 becomes 10 and -3.7 becomes -3.
  if (!points || count <= 0 || !minX || !maxX || !minY || !maxY) return;
  double lx = points[0], hx = points[0], ly = points[1], hy = points[1];
  for (int32_t i = 1; i < count; ++i) {
    lx = std::fmin(lx, points[2 * i]);
    hx = std::fmax(hx, points[2 * i]);
    ly = std::fmin(ly, points[2 * i + 1]);
    hy = std::fmax(hy, points[2 * i + 1]);
  }
  *minX = static_cast<int32_t>(lx);
  *maxX = static_cast<int32_t>(hx);
  *minY = static_cast<int32_t>(ly);
  *maxY = static_cast<int32_t>(hy);
}
