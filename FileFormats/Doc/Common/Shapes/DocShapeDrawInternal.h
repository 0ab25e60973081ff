// Steps the shape drawing files share: units, the rotated-box rule, engine
// transforms held for one drawing, crops, text-box margins and stories.
#ifndef VK_DOC_SHAPE_DRAW_INTERNAL_H
#define VK_DOC_SHAPE_DRAW_INTERNAL_H

#include <cmath>
#include <cstdint>

#include "DocShapeDrawing.h"
#include "vkmatrix.h"

// Twips per pixel of the page's unit mode, and output / document resolution.
double DocShapes_TwipsPerPixel(const DocPageContext* page);
double DocShapes_DeviceScale(const DocPageContext* page);
// Turns the box a quarter about its centre when the rotation lies within
// 45 degrees of 90 or 270.
void DocShapes_TurnBox(double rotation, double* x, double* y, double* w, double* h);
// V_TrimBitmap by the crop fractions; 1 when nothing is to be cut.
int32_t DocShapes_CropBitmap(BITMAPHANDLE* bitmap, float cropTop, float cropLeft, float cropRight, float cropBottom);
// The story whose characters the page's text boxes hold.
DocStory* DocShapes_TextBoxStory(const DocPageContext* page);
// Margins of -1 get the text-box defaults.
void DocShapes_DefaultMargins(const DocPageContext* page, DocShapeStyle* style);
DocFreeform DocShapes_FreeformOf(const DocShapeGeometry& g, const DocVertex* points, int32_t count);

inline int32_t DocShapes_ClampToInt(double v) {
  if (!(v == v)) return 0;
  return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : static_cast<int32_t>(v);
}

// Rotates the engine by degrees about (cx, cy) in device space for the
// holder's lifetime; nothing for a rotation of 0.
class DocTransformHold {
 public:
  DocTransformHold(vkdrw::Engine* engine, double degrees, double cx, double cy);
  ~DocTransformHold();
  DocTransformHold(const DocTransformHold&) = delete;
  DocTransformHold& operator=(const DocTransformHold&) = delete;

 private:
  vkdrw::Engine* engine_;
  VK_MATRIX saved_{};
  bool active_ = false;
};

#endif
