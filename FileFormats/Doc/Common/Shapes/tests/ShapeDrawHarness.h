// A page over the document core's recording engine with one floating
// object on character 0 of a two-character story, its main-story anchor, a
// text-box story, and readers of what was drawn.
#ifndef VK_DOC_SHAPES_TESTS_HARNESS_H
#define VK_DOC_SHAPES_TESTS_HARNESS_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocShapeDrawing.h"
#include "DocTextTypes.h"
#include "ShapeDrawDoubles.h"
#include "vkdoccore.h"
#include "vkmatrix.h"

struct Drawn {
  uint32_t kind = 0;  // 1 line, 2 rectangle, 3 rounded, 4 ellipse, 7 polygon, 8 lines, 10 path, 12 text, 14 image
  double rect[4] = {0, 0, 0, 0};  // #13
  double dest[4] = {0, 0, 0, 0};  // #15
  double p1[2] = {0, 0}, p2[2] = {0, 0};
  bool hasPen = false, hasBrush = false, hasMatrix = false, clipped = false;
  uint32_t penColour = 0, brushColour = 0;  // 0xAABBGGRR
  double penWidth = 0, corner = 0;
  uint32_t dash = 0;
  int32_t bitmapBits = 0, bitmapWidth = 0;  // #26
  std::vector<double> points;  // x, y pairs
  std::vector<double> dashes;
  VK_MATRIX matrix{};
  std::string text;
  // Bounds of the points.
  double MinX() const;
  double MaxX() const;
  double MinY() const;
  double MaxY() const;
};

class ShapeDrawTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<Drawn> Recorded() const;
  std::vector<Drawn> OfKind(uint32_t kind) const;
  // A fresh recording, and no paragraph calls.
  void ClearRecordingAndCalls();
  // FSPA rectangle in twips: x, y, width, height (pixels are twips / 9.6).
  void Place(int32_t x, int32_t y, int32_t width, int32_t height);
  int32_t Draw(int32_t pass = 0, int32_t drawFlag = 1) {
    return DocShapes_DrawShape(&page, &target, &story, 0, drawFlag, pass);
  }

  DocCoreHandle document = nullptr;
  vkdrw::Engine* engine = nullptr;
  DocLayout layout{};
  DocSection section{};
  DocPageContext page{};
  DocCharRecord chars[4]{};
  DocStory story{};
  DocFloatingObject object{};
  DocCharExtra objectExtra{};
  DocShapeRecord anchor{};
  DocCharRecord boxChars[14]{};
  DocStory boxStory{};
  DocDrawTarget target{};
  StatusCallbackRecord status{};
};

// A style with its unset values as the record reader leaves them.
void ResetStyle(DocShapeStyle* style);

#endif
