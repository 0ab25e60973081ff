/*
 * Covers the layers of a drawing: naming, the active layer, locking, renaming and copying. Layers
 * are described by a name with flags and addressed through a handle whose index is a slot, which
 * differs from the layer's position once an earlier layer has been deleted. An object added
 * without naming a layer goes to the active one, so most tests rely on AddLayer making its layer
 * active. Names must be unique without regard to case.
 */
#include <gtest/gtest.h>

#include <string>

#include "VecInternal.h"
#include "VecTestUtil.h"

static VecLayerDesc Desc(const std::string& name) {
  VecLayerDesc d{};
  d.uStructSize = sizeof(d);
  std::strncpy(d.name, name.c_str(), 63);
  // A zeroed descriptor would describe an invisible layer, so visibility is switched on
  // explicitly.
  d.visible = 1;
  return d;
}

TEST(VecLayers, NamesAreUniqueAndNumberedOnRequest) {
  Drawing d;
  VecLayerDesc a = Desc("Base"), b = Desc("Base"), c = Desc("Base"), e = Desc("BASE");
  ASSERT_EQ(V_VecAddLayerA(d.get(), &a, nullptr, 4), 1);
  // Differs from "Base" in case alone and flag 4 is not given, so it is refused, and the caller's
  // descriptor keeps its name.
  EXPECT_EQ(V_VecAddLayerA(d.get(), &e, nullptr, 0), VK_ERR_VEC_LAYER_NAME_TAKEN);
  EXPECT_STREQ(e.name, "BASE");
  ASSERT_EQ(V_VecAddLayerA(d.get(), &b, nullptr, 4), 1);
  ASSERT_EQ(V_VecAddLayerA(d.get(), &c, nullptr, 4), 1);
  // The name finally chosen is written back into the caller's descriptor, which is how the caller
  // learns of the added number.
  EXPECT_STREQ(b.name, "Base0");
  EXPECT_STREQ(c.name, "Base1");
  std::string longName(63, 'x');
  VecLayerDesc l1 = Desc(longName), l2 = Desc(longName);
  ASSERT_EQ(V_VecAddLayerA(d.get(), &l1, nullptr, 4), 1);
  ASSERT_EQ(V_VecAddLayerA(d.get(), &l2, nullptr, 4), 1);
  // At full length the digit takes the place of the last character.
  EXPECT_EQ(std::string(l2.name), std::string(62, 'x') + "0");
  VecLayer found;
  ASSERT_EQ(V_VecGetLayerByNameA(d.get(), "base", &found), 1);
  EXPECT_EQ(found.index, 0);
  EXPECT_EQ(found.uStructSize, 8u);
}

TEST(VecLayers, ActiveLayerFollowsDeletion) {
  Drawing d;
  // The false argument keeps AddLayer from activating the layer, so the drawing has two layers and
  // yet no active one.
  VecLayer l0 = AddLayer(d.get(), "A", false), l1 = AddLayer(d.get(), "B", false);
  VecLayer active;
  EXPECT_EQ(V_VecGetActiveLayer(d.get(), &active), VK_ERR_VEC_NO_LAYER);
  ASSERT_EQ(V_VecSetActiveLayer(d.get(), &l0), 1);
  ASSERT_EQ(V_VecDeleteLayer(d.get(), &l0), 1);
  ASSERT_EQ(V_VecGetActiveLayer(d.get(), &active), 1);
  // Deleting the active layer passes the role to the layer that is left. Once that one is gone
  // too, the drawing again has no active layer.
  EXPECT_EQ(active.index, l1.index);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 1);
  VecLayer byIndex;
  ASSERT_EQ(V_VecGetLayerByIndex(d.get(), 0, &byIndex), 1);
  // Position 0 now belongs to the layer in slot 1: positions count the live layers, while slots
  // are not renumbered after a deletion.
  EXPECT_EQ(byIndex.index, 1);
  EXPECT_EQ(V_VecGetLayerByIndex(d.get(), 1, &byIndex), VK_ERR_VEC_NO_LAYER);
  ASSERT_EQ(V_VecDeleteLayer(d.get(), &l1), 1);
  EXPECT_EQ(V_VecGetActiveLayer(d.get(), &active), VK_ERR_VEC_NO_LAYER);
  VecLayerDesc out;
  EXPECT_EQ(V_VecGetLayerA(d.get(), &l1, &out), VK_ERR_VEC_NO_LAYER);
  EXPECT_EQ(V_VecGetLayerCount(nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(VecLayers, LockedLayerRefusesEditsButDraws) {
  Drawing d;
  VecLayer l = AddLayer(d.get(), "A");
  VecLineObject line = Line(0, 0, 1, 1);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &line, &h), 1);
  VecLayerDesc desc;
  V_VecGetLayerA(d.get(), &l, &desc);
  desc.locked = 1;
  // Eight different bytes, so a value cut to 32 bits or stored in the wrong order would show up.
  desc.userValue = 0x1122334455667788ull;
  ASSERT_EQ(V_VecSetLayerA(d.get(), &l, &desc), 1);
  EXPECT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &line, nullptr), VK_ERR_VEC_LAYER_LOCKED);
  EXPECT_EQ(V_VecSelectObject(d.get(), &h, 1), VK_ERR_VEC_LAYER_LOCKED);
  EXPECT_EQ(V_VecEmptyLayer(d.get(), &l), VK_ERR_VEC_LAYER_LOCKED);
  VecLayerDesc got;
  V_VecGetLayerA(d.get(), &l, &got);
  EXPECT_EQ(got.userValue, 0x1122334455667788ull);

  Drawing dst;
  VecLayer t = AddLayer(dst.get(), "T");
  // Copying out of a locked layer is allowed. The target takes over the lock and still receives
  // the line, so the lock it inherits must not stop the objects from arriving.
  ASSERT_EQ(V_VecCopyLayer(dst.get(), &t, d.get(), &l, 0), 1);
  V_VecGetLayerA(dst.get(), &t, &got);
  EXPECT_EQ(got.locked, 1u);
  EXPECT_EQ(V_VecIsEmpty(dst.get()), 0);
}

TEST(VecLayers, RenameToTakenNameIsRefused) {
  Drawing d;
  VecLayer a = AddLayer(d.get(), "A"), b = AddLayer(d.get(), "B");
  VecLayerDesc desc;
  V_VecGetLayerA(d.get(), &b, &desc);
  // Clashes with layer "A" because case is ignored, even though the handle belongs to "B".
  std::strcpy(desc.name, "a");
  EXPECT_EQ(V_VecSetLayerA(d.get(), &b, &desc), VK_ERR_VEC_LAYER_NAME_TAKEN);
  std::strcpy(desc.name, "b2");
  EXPECT_EQ(V_VecSetLayerA(d.get(), &b, &desc), 1);
  (void)a;
  int count = 0;
  V_VecEnumLayers(d.get(), [](VecDrawing*, VecLayer* l, void* u) {
    EXPECT_EQ(l->uStructSize, 8u);
    return ++*static_cast<int*>(u), 1;
  }, &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(V_VecEnumLayers(d.get(), nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST(VecLayers, CopyingIntoItselfEnds) {
  Drawing d;
  VecLayer l = AddLayer(d.get(), "A");
  VecLineObject line = Line(0, 0, 1, 1);
  V_VecAddObjectA(d.get(), nullptr, 2, &line, nullptr);
  V_VecAddObjectA(d.get(), nullptr, 2, &line, nullptr);
  // Source and target are the same layer. The copy must stop at the objects present when it began,
  // turning 2 into 4; following its own additions, it would never finish.
  ASSERT_EQ(V_VecCopyLayer(d.get(), &l, d.get(), &l, 0), 1);
  int n = 0;
  V_VecEnumObjectsInLayer(d.get(), &l, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; },
                          &n, 0);
  EXPECT_EQ(n, 4);
  // Copying a whole drawing onto itself is refused instead, and the count afterwards shows that
  // nothing was changed.
  EXPECT_EQ(V_VecCopy(d.get(), d.get(), 0x40), VK_ERR_INVALID_PARAMETER);
  n = 0;
  V_VecEnumObjects(d.get(), [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; }, &n, 0);
  EXPECT_EQ(n, 4);
}
