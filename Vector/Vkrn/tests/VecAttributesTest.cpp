#include <gtest/gtest.h>

#include "VecInternal.h"
#include "VecTestUtil.h"

TEST(VecAttributes, SharedVerticesInBindMode0) {
  Drawing d;
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 2), VK_ERR_INVALID_PARAMETER);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 0), 1);
  EXPECT_EQ(V_VecGetBindVerticesMode(d.get()), 0);
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 5, 5), b = Line(5, 5, 9, 0);
  VecObject ha, hb;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, &hb), 1);
  EXPECT_EQ(d->attribs.vertices.nLive, 3);
  auto* shared = static_cast<VecPoint*>(V_VecArrayGet(&d->attribs.vertices, 1));
  EXPECT_EQ(shared->word, 2);
  EXPECT_EQ(d->attribs.pens.nLive, 1);
  auto* pen = static_cast<VecPenEntry*>(V_VecArrayGet(&d->attribs.pens, 0));
  EXPECT_EQ(pen->refCount, 2);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &ha, 0), 1);
  EXPECT_EQ(shared->word, 1);
  ASSERT_EQ(V_VecDeleteObject(d.get(), &hb, 0), 1);
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(shared), VEC_EMPTY_MARKER);
  EXPECT_EQ(d->attribs.pens.nLive, 0);
}

TEST(VecAttributes, BindModeSwitchRebuildsObjects) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 5, 5), b = Line(5, 5, 9, 0);
  V_VecAddObjectA(d.get(), nullptr, 2, &a, nullptr);
  V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr);
  EXPECT_EQ(d->attribs.vertices.nLive, 4);
  int events = 0;
  V_VecSetEventCallbackA(d.get(), [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
    if (e->code == 10016) ++*static_cast<int*>(u);
    return 1;
  }, &events, nullptr, nullptr);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 1), 1);
  EXPECT_EQ(events, 0);
  ASSERT_EQ(V_VecSetBindVerticesMode(d.get(), 0), 1);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(d->attribs.vertices.nLive, 3);
  EXPECT_EQ(V_VecIsEmpty(d.get()), 0);
}

TEST(VecAttributes, DashedPensDifferingInLaterEntriesAreApart) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 1, 1), b = Line(0, 0, 1, 1);
  for (VecLineObject* l : {&a, &b}) {
    l->pen.extended = 1;
    l->pen.u.ext = {7, 1, 0, 0, 0, 5, {1, 2, 3, 4, 5, 0, 0, 0}};
  }
  b.pen.u.ext.dashes[4] = 6;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, nullptr), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr), 1);
  EXPECT_EQ(d->attribs.pens.nLive, 2);
  b.pen.u.ext.dashCount = 9;
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(d->attribs.vertices.nLive, 4);  // the refused add took nothing
}

TEST(VecAttributes, FontMapperIsStored) {
  Drawing d;
  auto mapper = [](VecDrawing*, VecLogFont*, void*) { return 0; };
  EXPECT_EQ(V_VecSetFontMapperA(d.get(), mapper, nullptr), 1);
  VecFontMapper got = nullptr;
  EXPECT_EQ(V_VecGetFontMapperA(d.get(), &got), 1);
  EXPECT_EQ(got, static_cast<VecFontMapper>(mapper));
  EXPECT_EQ(V_VecSetFontMapperA(nullptr, mapper, nullptr), 0);
  VecFontDesc f{};
  f.uStructSize = 64;
  std::strcpy(f.font.faceName, "Nope");
  int32_t index = -1;
  EXPECT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &f, &index, nullptr,
                         nullptr),
            0);
  EXPECT_EQ(d->attribs.fonts.nLive, 0);
  V_VecSetFontMapperA(d.get(), nullptr, nullptr);
  ASSERT_EQ(VecAttribAdd(d.get(), 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &f, &index, nullptr,
                         nullptr),
            1);
  VecFontDesc back;
  ASSERT_EQ(VecGetFont(d.get(), index, &back), 1);
  EXPECT_STREQ(back.font.faceName, "Nope");
  EXPECT_EQ(VecGetFont(d.get(), 42, &back), VK_ERR_VEC_BAD_FONT);
  EXPECT_EQ(VecGetPen(d.get(), 42, nullptr), VK_ERR_VEC_BAD_PEN);
}
