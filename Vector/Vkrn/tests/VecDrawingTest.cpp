/*
 * Exercises the calls that act on a drawing as a whole: defaults, freeing and locking, size
 * fitting, view settings, colour inversion, copying, palettes and null arguments. Each test builds
 * its own drawings, so no state passes from one to another and they can run in any order. Calls go
 * through the public functions, while results are partly read straight from the drawing's fields
 * to catch state that no getter reports. A status of 1 means success and failures are compared
 * with exact VK_ERR codes.
 */
#include <gtest/gtest.h>

#include "VecInternal.h"
#include "VecTestUtil.h"
#include "vkregion.h"

TEST(VecDrawing, InitWritesDefaults) {
  Drawing d;
  // The record sizes are written as numbers rather than sizeof, so a change of layout fails here
  // instead of passing along with the struct.
  EXPECT_EQ(d->uStructSize, 1092u);
  EXPECT_EQ(d->signature, VEC_SIGNATURE);
  EXPECT_EQ(d->bindVerticesMode, 1u);
  EXPECT_EQ(d->backgroundColour, 0x00FFFFFFu);
  EXPECT_EQ(d->activeLayer, -1);
  EXPECT_EQ(d->view.scale.x, 1);
  EXPECT_EQ(d->camera.uStructSize, 60u);
  EXPECT_EQ(d->marker.uStructSize, 368u);
  EXPECT_EQ(d->marker.style, 11u);
  EXPECT_EQ(d->marker.brush.u.plain.hatch, 5u);
  EXPECT_EQ(d->hitTest.tolerance, 2);
  EXPECT_EQ(d->polygonMode, 2);
  EXPECT_EQ(d->stateFlags, 1u);
  EXPECT_EQ(d->attribs.uStructSize, 288u);
  EXPECT_EQ(d->layers.uElementSize, 216u);
  EXPECT_EQ(d->attribs.vertices.uGrowStep, 1000u);
  EXPECT_EQ(V_VecInit(nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecIsEmpty(d.get()), 1);
  // These two queries answer 1 for a null drawing, not an error code: it counts as empty and as
  // locked.
  EXPECT_EQ(V_VecIsEmpty(nullptr), 1);
  EXPECT_EQ(V_VecIsLocked(nullptr), 1);
}

TEST(VecDrawing, FreeRefusesForeignRecordsAndLockedLayers) {
  VecDrawing junk;
  std::memset(&junk, 0, sizeof(junk));
  // Any size other than that of a real drawing (1092) marks the record as foreign; it must be
  // refused and left as it was.
  junk.uStructSize = 1000;
  EXPECT_EQ(V_VecFree(&junk), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(junk.uStructSize, 1000u);
  EXPECT_EQ(V_VecFree(nullptr), VK_ERR_INVALID_PARAMETER);

  Drawing d;
  AddLayer(d.get(), "A");
  V_VecSetLocked(d.get(), 1);
  EXPECT_EQ(V_VecFree(d.get()), VK_ERR_VEC_LOCKED);
  // A refused free must also leave the event nesting count balanced at zero.
  EXPECT_EQ(d->eventDepth, 0u);
  // The lock has to come off first; the same call then succeeds, and the freed record can still be
  // asked for its layer count.
  V_VecSetLocked(d.get(), 0);
  EXPECT_EQ(V_VecFree(d.get()), 1);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 0);
}

// The drawing is 200 x 100, so its proportion is 2:1. Mode 0 fits it into the given box: 50 x 400
// is limited by the width and gives 50 x 25. Mode 2 keeps the width and derives the height (300
// gives 150), mode 3 keeps the height and derives the width (50 gives 100), and mode 1 leaves both
// as given.
TEST(VecDrawing, GetSizeModes) {
  Drawing d;
  VecPoint lo{0, 0, 0, 0}, hi{200, 100, 0, 0};
  V_VecSetParallelogram(d.get(), &lo, &hi);
  struct Case {
    int mode;
    uint32_t w, h, ow, oh;
  } cases[] = {{0, 100, 50, 100, 50}, {2, 300, 0, 300, 150}, {3, 0, 50, 100, 50}, {1, 77, 33, 77, 33},
               {0, 50, 400, 50, 25}};
  for (auto& c : cases) {
    // Width and height are both input and output, so each case works on copies and keeps its own
    // values for the comparison.
    uint32_t w = c.w, h = c.h;
    ASSERT_EQ(V_VecGetSize(d.get(), c.mode, &w, &h), 1);
    EXPECT_EQ(w, c.ow) << c.mode;
    EXPECT_EQ(h, c.oh) << c.mode;
  }
  // With no height there is no proportion to keep: the call still succeeds and answers 1 x 1,
  // whatever box was offered.
  VecPoint flat{200, 0, 0, 0};
  V_VecSetParallelogram(d.get(), &lo, &flat);
  uint32_t w = 500, h = 500;
  EXPECT_EQ(V_VecGetSize(d.get(), 0, &w, &h), 1);
  EXPECT_EQ(w, 1u);
  EXPECT_EQ(h, 1u);
  EXPECT_EQ(V_VecGetSize(d.get(), 0, nullptr, &h), VK_ERR_INVALID_PARAMETER);
}

TEST(VecDrawing, ViewSettingsAndIs3D) {
  Drawing d;
  EXPECT_EQ(V_VecSetViewMode(d.get(), 2), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_VecSetViewMode(d.get(), 1), 1);
  EXPECT_EQ(V_VecGetViewMode(d.get()), 1);
  EXPECT_EQ(V_VecIs3D(d.get()), 1);
  // The view mode stays 1, yet the answer of V_VecIs3D turns from 1 to 0 once the extents are set,
  // even though they have a depth of 5.
  VecPoint lo{0, 0, 0, 0}, hi{1, 1, 5, 0};
  V_VecSetParallelogram(d.get(), &lo, &hi);
  EXPECT_EQ(V_VecIs3D(d.get()), 0);
  V_VecSetBackgroundColor(d.get(), 0x00123456);
  EXPECT_EQ(V_VecGetBackgroundColor(d.get()), 0x00123456u);
  // Setting the colour also raises a state bit, which tells a chosen background from the default
  // one.
  EXPECT_TRUE(d->stateFlags & VEC_STATE_BACKGROUND_SET);
  VecDisplayOptions o;
  ASSERT_EQ(V_VecGetDisplayOptions(d.get(), &o), 1);
  // Read, change one word, write back: the other options keep their values.
  o.words[4] = 3;
  ASSERT_EQ(V_VecSetDisplayOptions(d.get(), &o), 1);
  EXPECT_EQ(d->displayOptions[4], 3u);
  EXPECT_EQ(V_VecSetDisplayOptions(d.get(), nullptr), VK_ERR_INVALID_PARAMETER);
  VecMarker m;
  ASSERT_EQ(V_VecGetMarker(d.get(), &m), 1);
  m.style = 4;
  // The caller's size is not taken over: the stored marker keeps 368 while the new style gets
  // through.
  m.uStructSize = 1;
  ASSERT_EQ(V_VecSetMarker(d.get(), &m), 1);
  EXPECT_EQ(d->marker.uStructSize, 368u);
  EXPECT_EQ(d->marker.style, 4u);
}

TEST(VecDrawing, InvertColorsTwiceRestores) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecRectangleObject r = Rect(0, 0, 10, 10, 0x00102030, 0x00405060);
  VecObject h;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 3, &r, &h), 1);
  // The top byte is set on purpose. Inversion clears it, so 0xFF00FF00 becomes 0x00FF00FF and then
  // 0x0000FF00: the second pass restores the three colour bytes only.
  V_VecSetBackgroundColor(d.get(), 0xFF00FF00);
  ASSERT_EQ(V_VecInvertColors(d.get()), 1);
  VecRectangleObject g{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, 3, &g), 1);
  // Each channel becomes 0xFF minus itself: 0x10, 0x20, 0x30 turn into 0xEF, 0xDF, 0xCF. The pen's
  // colour is expected to stay as it was.
  EXPECT_EQ(g.brush.u.plain.colour, 0x00EFDFCFu);
  EXPECT_EQ(g.pen.u.log.colour, 0x00405060u);
  EXPECT_EQ(V_VecGetBackgroundColor(d.get()), 0x00FF00FFu);
  ASSERT_EQ(V_VecInvertColors(d.get()), 1);
  ASSERT_EQ(V_VecGetObjectA(d.get(), &h, 3, &g), 1);
  EXPECT_EQ(g.brush.u.plain.colour, 0x00102030u);
  EXPECT_EQ(V_VecGetBackgroundColor(d.get()), 0x0000FF00u);
}

TEST(VecDrawing, CopyFlags) {
  Drawing src, dst;
  AddLayer(src.get(), "Base");
  VecLineObject l = Line(0, 0, 5, 5);
  V_VecAddObjectA(src.get(), nullptr, 2, &l, nullptr);
  V_VecSetBackgroundColor(src.get(), 0x00ABCDEF);
  // Differs from the default of 1, so that a copy of this field would show in the check on `full`
  // below.
  src->bindVerticesMode = 0;

  AddLayer(dst.get(), "Target");
  // With 0x40 the line lands in the target's existing layer 0, and the target keeps its own
  // background.
  ASSERT_EQ(V_VecCopy(dst.get(), src.get(), 0x40), 1);
  EXPECT_EQ(dst->backgroundColour, 0x00FFFFFFu);
  VecLayer t{8, 0};
  int count = 0;
  // The comma operator bumps the counter behind the user pointer and then returns 1 to the
  // enumeration.
  V_VecEnumObjectsInLayer(dst.get(), &t, [](VecDrawing*, VecObject*, void* u) { return ++*static_cast<int*>(u), 1; },
                          &count, 0);
  EXPECT_EQ(count, 1);

  Drawing full;
  ASSERT_EQ(V_VecCopy(full.get(), src.get(), 0x10), 1);
  // Flag 0x10 brings over the background and the layers, but the vertex binding mode keeps the
  // target's default instead of the source's 0.
  EXPECT_EQ(full->bindVerticesMode, 1u);
  EXPECT_EQ(full->backgroundColour, 0x00ABCDEFu);
  EXPECT_EQ(V_VecGetLayerCount(full.get()), 1);
  EXPECT_EQ(full->activeLayer, 0);
  EXPECT_EQ(V_VecIsEmpty(full.get()), 0);

  Drawing replaced;
  AddLayer(replaced.get(), "Old");
  ASSERT_EQ(V_VecCopy(replaced.get(), src.get(), 0x02), 1);
  VecLayer base;
  // Found although the layer was added as "Base": names are matched without regard to case. The
  // old layer is gone, so 0x02 replaced the contents instead of adding to them.
  EXPECT_EQ(V_VecGetLayerByNameA(replaced.get(), "base", &base), 1);
  EXPECT_EQ(V_VecGetLayerByNameA(replaced.get(), "Old", &base), VK_ERR_VEC_NO_LAYER);
  EXPECT_EQ(V_VecCopy(nullptr, src.get(), 0), VK_ERR_INVALID_PARAMETER);
}

TEST(VecDrawing, PaletteMapsColoursAndIsOwnedByTheDrawing) {
  Drawing d;
  AddLayer(d.get(), "A");
  // The quad stores blue, green, red, so the third value is the red one.
  VK_RGBQUAD entries[2] = {{0, 0, 0, 0}, {0, 0, 0x90, 0}};  // black, red 0x90
  HVKPALETTE pal = V_CreatePalette(entries, 2);
  ASSERT_NE(pal, nullptr);
  ASSERT_EQ(V_VecSetPalette(d.get(), pal), 1);
  void* own = V_VecGetPalette(d.get());
  EXPECT_NE(own, nullptr);
  // The drawing holds a palette of its own, which is why the caller's can be deleted right after.
  EXPECT_NE(own, static_cast<void*>(pal));
  V_WinDeleteObject(pal);

  int events = 0;
  V_VecSetEventCallbackA(d.get(), [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
    if (e->code == 10008) ++*static_cast<int*>(u);
    return 1;
  }, &events, nullptr, nullptr);
  // Handing the drawing its own palette must not free it: the handle stays the same, and the
  // change is still announced by two events. The callback was set after the first V_VecSetPalette,
  // so that call is not in the count.
  EXPECT_EQ(V_VecSetPalette(d.get(), own), 1);
  EXPECT_EQ(events, 2);
  EXPECT_EQ(V_VecGetPalette(d.get()), own);

  VecLineObject a = Line(0, 0, 1, 1, 0x000080), b = Line(2, 2, 3, 3, 0x000080);
  VecObject ha;
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, 2, &b, nullptr), 1);
  // Both lines ask for the same colour and share one pen entry. Red 0x80 is nearer to the
  // palette's 0x90 than to black, so it is stored as 0x90.
  EXPECT_EQ(d->attribs.pens.nLive, 1);
  VecLineObject g{};
  ASSERT_EQ(V_VecGetObjectA(d.get(), &ha, 2, &g), 1);
  EXPECT_EQ(g.pen.u.log.colour, 0x000090u);

  Drawing copy;
  ASSERT_EQ(V_VecCopy(copy.get(), d.get(), 0), 1);
  EXPECT_NE(V_VecGetPalette(copy.get()), nullptr);
  // The copy gets a separate palette, so neither drawing depends on the other's lifetime.
  EXPECT_NE(V_VecGetPalette(copy.get()), own);

  ASSERT_EQ(V_VecInvertColors(d.get()), 1);
  VK_RGBQUAD back[2];
  ASSERT_EQ(V_GetPaletteEntries(static_cast<HVKPALETTE>(V_VecGetPalette(d.get())), 0, 2, back), 2);
  // Inversion reaches the palette too: 0x00 becomes 0xFF and 0x90 becomes 0x6F.
  EXPECT_EQ(back[0].rgbRed, 0xFF);
  EXPECT_EQ(back[1].rgbRed, 0x6F);
  EXPECT_EQ(V_VecSetPalette(d.get(), nullptr), 1);
  EXPECT_EQ(V_VecGetPalette(d.get()), nullptr);
}

TEST(VecDrawing, NullArgumentsAnswerInvalidParameter) {
  Drawing d;
  VecRect rc{};
  VecDevicePoint dp{};
  VecPoint p{};
  VecLayer l{8, 0};
  VecObject o{};
  VecCamera cam{};
  VecUnit unit{8, 0};
  // All calls run while the array is being filled, before any result is judged. Where only one
  // argument is null the others are valid, so the refusal can be pinned on that argument.
  const int results[] = {
      V_VecEmpty(nullptr),
      V_VecSetLocked(nullptr, 1),
      V_VecSetViewport(d.get(), nullptr),
      V_VecGetViewport(nullptr, &rc),
      V_VecSetPan(nullptr, &dp),
      V_VecGetPan(d.get(), nullptr),
      V_VecSetBackgroundColor(nullptr, 0),
      V_VecLogicalToPhysical(d.get(), nullptr, &p),
      V_VecPhysicalToLogical(d.get(), &p, nullptr),
      V_VecSetPalette(nullptr, nullptr),
      V_VecSetViewMode(nullptr, 0),
      V_VecGetViewMode(nullptr),
      V_VecSetPolygonMode(nullptr, 0),
      V_VecGetPolygonMode(nullptr),
      V_VecSetMarker(d.get(), nullptr),
      V_VecGetMarker(nullptr, nullptr),
      V_VecInvertColors(nullptr),
      V_VecSetEventCallbackA(nullptr, nullptr, nullptr, nullptr, nullptr),
      V_VecEvent(d.get(), nullptr),
      V_VecInitObject(nullptr),
      V_VecGetObjectA(d.get(), nullptr, 2, &o),
      V_VecSetObjectA(d.get(), &o, 2, nullptr),
      V_VecGetObjectAttributesA(nullptr, &o, nullptr, nullptr, nullptr, nullptr),
      V_VecSetObjectAttributesA(nullptr, &o, nullptr, nullptr, nullptr, nullptr, 0),
      V_VecCopyObject(d.get(), nullptr, &o, nullptr, &o),
      V_VecDeleteObject(nullptr, nullptr, 0),
      V_VecExplodeObject(nullptr, nullptr, 0),
      V_VecEnumObjects(d.get(), nullptr, nullptr, 0),
      V_VecEnumObjectsInLayer(nullptr, &l, nullptr, nullptr, 0),
      V_VecSelectObject(d.get(), nullptr, 1),
      V_VecHideObject(nullptr, &o, 1),
      V_VecGetObjectParallelogram(d.get(), nullptr, nullptr, &p, 0),
      V_VecGetObjectRect(d.get(), nullptr, nullptr, 0),
      V_VecAddLayerA(d.get(), nullptr, nullptr, 0),
      V_VecDeleteLayer(d.get(), nullptr),
      V_VecEmptyLayer(nullptr, &l),
      V_VecCopyLayer(nullptr, &l, d.get(), &l, 0),
      V_VecGetLayerByNameA(d.get(), nullptr, &l),
      V_VecGetLayerByIndex(d.get(), 0, nullptr),
      V_VecGetLayerA(d.get(), &l, nullptr),
      V_VecFreeLayerA(nullptr),
      V_VecSetLayerA(d.get(), &l, nullptr),
      V_VecSetActiveLayer(d.get(), nullptr),
      V_VecGetActiveLayer(d.get(), nullptr),
      V_VecGetCamera(d.get(), nullptr),
      V_VecSetCamera(nullptr, &cam),
      V_VecGetParallelogram(d.get(), &p, nullptr),
      V_VecSetParallelogram(nullptr, &p, &p),
      V_VecEnumVertices(d.get(), nullptr, nullptr, 0),
      V_VecGetBindVerticesMode(nullptr),
      V_VecSetBindVerticesMode(nullptr, 0),
      V_VecGetTranslation(d.get(), nullptr),
      V_VecSetRotation(d.get(), nullptr, nullptr, nullptr, 0),
      V_VecSetScale(nullptr, &p, nullptr, nullptr, 0),
      V_VecSetOrigin(nullptr, &p),
      V_VecApplyTransformation(nullptr),
      V_VecZoomRect(d.get(), nullptr),
      V_VecSetUnit(d.get(), nullptr),
      V_VecGetUnit(nullptr, &unit),
      V_VecConvertPointFromUnit(d.get(), &p, nullptr, &unit),
      V_VecGetLogPen(nullptr, nullptr),
      V_VecGetLogBrush(nullptr, nullptr),
      V_VecCreatePolyPoint(&o, nullptr),
  };
  // The index counts from 0 in the order of the list above, so "case 0" is V_VecEmpty.
  for (size_t i = 0; i < sizeof(results) / sizeof(results[0]); i++)
    EXPECT_EQ(results[i], VK_ERR_INVALID_PARAMETER) << "case " << i;
  // These functions return a value rather than a status, so a null argument yields zero or a null
  // pointer.
  EXPECT_EQ(V_VecGetBackgroundColor(nullptr), 0u);
  EXPECT_EQ(V_VecGetPalette(nullptr), nullptr);
  EXPECT_EQ(V_VecIs3D(nullptr), 0);
  EXPECT_EQ(V_VecIsObjectSelected(nullptr, nullptr), 0);
  EXPECT_EQ(V_VecIsObjectInsideRect(d.get(), nullptr, nullptr, 0), 0);
  EXPECT_EQ(V_VecObjectGetPolyPoint(d.get(), nullptr), nullptr);
  // None of the refused calls may leave an event open on the drawing.
  EXPECT_EQ(d->eventDepth, 0u);
}
