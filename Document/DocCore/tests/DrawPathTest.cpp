// Graphics paths, path data and clip paths of the recording engine.
#include <cstring>

#include "DrawTestSupport.h"

using DrawPathTest = RecordingTest;

namespace {

std::vector<vkdrw::PointD> PointsOf(vkdrw::Engine* engine, vkdrw::GraphicsPath* path) {
  vkdrw::PathData* data = nullptr;
  EXPECT_EQ(path->GetPathData(&data), 1);
  // The points are copied out before the path data is disposed of, since its pointers must not be
  // used after that.
  std::vector<vkdrw::PointD> out(data->GetPoints(), data->GetPoints() + data->GetCount());
  engine->DisposeObject(data);
  return out;
}

}  // namespace

TEST_F(DrawPathTest, RecordFormsReachTheValueForms) {
  vkdrw::GraphicsPath* path = nullptr;
  ASSERT_EQ(engine->CreatePath(&path), 1);
  made.push_back(path);
  vkdrw::PointD a{1, 2}, b{3, 4};
  // The line adds two points, and the second must be b itself, which shows that both records were
  // passed on in order.
  ASSERT_EQ(path->AddLinePoints(&a, &b), 1);
  auto points = PointsOf(engine, path);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[1].x, 3);
  EXPECT_EQ(points[1].y, 4);

  // Path data of any origin is accepted, point for point.
  ForeignObjects foreign;
  vkdrw::GraphicsPath* other = nullptr;
  ASSERT_EQ(foreign.engine->CreatePath(&other), 1);
  ASSERT_EQ(other->AddRectangle(0, 0, 2, 2), 1);
  vkdrw::PathData* data = nullptr;
  ASSERT_EQ(other->GetPathData(&data), 1);
  int32_t n = data->GetCount();
  ASSERT_EQ(path->AddPathData(data), 1);
  // The two points of the line stay in front and the n copied ones are added to them, so appending
  // does not replace the path.
  EXPECT_EQ(PointsOf(engine, path).size(), 2u + n);
  EXPECT_EQ(path->AddPathData(nullptr), -13);
  // The foreign objects go back to the engine that made them; the recording engine would answer 1
  // without releasing them.
  foreign.engine->DisposeObject(data);
  foreign.engine->DisposeObject(other);
}

TEST_F(DrawPathTest, ClipCloneIsIndependent) {
  vkdrw::Engine* real = CVKDocCoreDrawEngine::UnwrapEngine(engine);
  ASSERT_NE(real, nullptr);
  EXPECT_EQ(CVKDocCoreDrawEngine::UnwrapEngine(nullptr), nullptr);
  CVKDocCoreClipPath* clip = nullptr;
  ASSERT_EQ(CVKDocCoreClipPath::Make(real, &clip), 1);
  vkdrw::RectD r{0, 0, 10, 10};
  ASSERT_EQ(clip->CombineRect(&r, vkdrw::CombineReplace), 1);
  CVKDocCoreClipPath* copy = nullptr;
  ASSERT_EQ(CVKDocCoreClipPath::Clone(clip, &copy), 1);
  // The refused call gets the address of the live copy, which must survive it: the next steps
  // still write that copy out and free it.
  EXPECT_EQ(CVKDocCoreClipPath::Clone(nullptr, &copy), -13);
  auto document = DocCoreHandle_GetDocument(doc);
  // Each write goes to a fresh element, so a blob size compared below cannot be left over from an
  // earlier write.
  ElementPtr before = CVKDocCoreElement::NewElementSharingContext(*document);
  ASSERT_EQ(copy->WriteToElement(before), 1);
  vkdrw::RectD other{50, 50, 5, 5};
  // The added square lies apart from the first, 50 to 55 against 0 to 10, so the union needs more
  // points. The original's blob grows while the copy's keeps its size.
  ASSERT_EQ(clip->CombineRect(&other, vkdrw::CombineUnion), 1);
  ElementPtr after = CVKDocCoreElement::NewElementSharingContext(*document);
  ASSERT_EQ(copy->WriteToElement(after), 1);
  EXPECT_EQ(BlobSize(after, 56), BlobSize(before, 56));
  ElementPtr grown = CVKDocCoreElement::NewElementSharingContext(*document);
  ASSERT_EQ(clip->WriteToElement(grown), 1);
  EXPECT_GT(BlobSize(grown, 56), BlobSize(before, 56));
  // A path of another origin combines as a null path; whatever the library
  // makes of that, nothing crashes and the status is passed on.
  ForeignObjects foreign;
  vkdrw::GraphicsPath* alien = nullptr;
  ASSERT_EQ(foreign.engine->CreatePath(&alien), 1);
  // The status is deliberately not checked here; what matters is that the clip can still be used
  // and freed.
  clip->CombinePath(alien, vkdrw::CombineIntersect);
  foreign.engine->DisposeObject(alien);
  EXPECT_EQ(clip->WriteToElement(nullptr), -13);
  CVKDocCoreClipPath::Free(clip);
  CVKDocCoreClipPath::Free(copy);
  CVKDocCoreClipPath::Free(nullptr);
}

TEST_F(DrawPathTest, MeasuringWithAForeignFontPassesNull) {
  ForeignObjects foreign;
  vkdrw::Font* theirs = nullptr;
  ASSERT_EQ(foreign.engine->CreateFont(&theirs, nullptr, "Liberation Sans", 0, 12), 1);
  // Both arrays start at -1, a size no measurement gives, so stale contents cannot pass for a
  // result.
  double size[2] = {-1, -1};
  int32_t foreignStatus = engine->MeasureString("abc", 3, theirs, size);
  double direct[2] = {-1, -1};
  // The expected status is not written as a number but taken from the wrapped engine, called
  // directly with a null font.
  EXPECT_EQ(foreignStatus, CVKDocCoreDrawEngine::UnwrapEngine(engine)->MeasureString("abc", 3, nullptr, direct));
  vkdrw::Font* ours = NewFont("Liberation Sans", 12);
  ASSERT_EQ(engine->MeasureString("abc", 3, ours, size), 1);
  EXPECT_GT(size[0], 0);
  foreign.engine->DisposeObject(theirs);
}
