/*
 * Saves drawings and rasters to memory, loads them back and compares bytes, handles and rendered
 * pixels. Save and Load wrap the redirected streams, Populate builds a drawing with a mix of
 * stored kinds, and Render turns a drawing into a pixel list, so a test can compare two drawings
 * without looking inside them. Other tests patch the saved bytes at fixed offsets and expect a
 * given error code or a drawing that still works. The byte offsets used here are the dump layout
 * itself, so a format change has to be carried through these tests too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <algorithm>

#include "VecDumpStreams.h"
#include "VecTestUtil.h"
#include "vkbitmap.h"

namespace unit_VecDumpTest {

namespace {

// The dump is handed back even when saving fails, so a caller that cares about the result must
// pass status. Finish ends the redirection, which frees the fixed stream name for the next call.
std::vector<uint8_t> Save(VecDrawing* d, int* status = nullptr) {
  DumpSink sink("vecdump-out");
  int r = V_VecDumpSaveVector(sink.h, d);
  if (status) *status = r;
  return sink.Finish();
}

// The status is worked out before src is destroyed, so the stream stays open for the whole load
// and is closed on return.
int Load(VecDrawing* d, const std::vector<uint8_t>& bytes) {
  DumpSource src("vecdump-in", bytes);
  return V_VecDumpLoadVector(src.h, d);
}

// Owns its bitmap and frees it in the destructor. Pass it by reference: a copied Image would free
// the same handle a second time.
struct Image {
  BITMAPHANDLE h{};
  Image(int w, int hh, int bpp = 24) {
    V_CreateBitmap(&h, sizeof(h), VK_MEMORY_CONVENTIONAL, w, hh, bpp, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT, nullptr,
                   0);
  }
  ~Image() { V_FreeBitmap(&h); }
  // The pixel call takes the row first, hence y before x. The mask keeps the low 24 bits, so the
  // result compares directly with 0xRRGGBB-style literals.
  uint32_t At(int x, int y) const { return static_cast<uint32_t>(V_GetPixelColor(&h, y, x)) & 0xFFFFFF; }
};

// Pixels come out row by row, so (x, y) sits at index y * w + x. A failed realize is recorded as a
// test failure but the list is still returned, because a fatal assertion cannot be used in a
// function that returns a value.
std::vector<uint32_t> Render(VecDrawing* d, int w, int h) {
  Image bm(w, h);
  EXPECT_EQ(V_VecRealize(&bm.h, d, 1), 1);
  std::vector<uint32_t> px;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) px.push_back(bm.At(x, y));
  return px;
}

// Two layers, every stored kind, a removed slot and a bitmap brush.
void Populate(VecDrawing* d, bool tiles = true) {
  // The assertions in this function leave only Populate when they fail; the calling test carries
  // on with a partly filled drawing.
  FitView(d, 60, 60);
  VecLayer a = AddLayer(d, "first");
  VecRectangleObject r = Rect(5, 5, 30, 30, 0x0000FF, 0xFF0000);
  ASSERT_EQ(V_VecAddObjectA(d, &a, VEC_KIND_RECTANGLE, &r, nullptr), 1);
  // This line is added only to be deleted, so that the dump has to carry an unused slot between
  // live objects.
  VecLineObject gone = Line(0, 0, 10, 10);
  VecObject goneHandle{};
  ASSERT_EQ(V_VecAddObjectA(d, &a, VEC_KIND_LINE, &gone, &goneHandle), 1);
  ASSERT_EQ(V_VecDeleteObject(d, &goneHandle, 0), 1);
  VecLineObject l = Line(0, 50, 59, 50, 0x00FF00, 3);
  ASSERT_EQ(V_VecAddObjectA(d, &a, VEC_KIND_LINE, &l, nullptr), 1);
  VecLayer b = AddLayer(d, "second");
  VecVertexObject v{};
  V_VecInitObject(&v.header);
  v.header.uStructSize = sizeof(v);
  v.header.kind = VEC_KIND_VERTEX;
  v.point = {40, 10, 0, 0};
  v.pen = Pen(0x00FFFF);
  ASSERT_EQ(V_VecAddObjectA(d, &b, VEC_KIND_VERTEX, &v, nullptr), 1);
  VecGroupDesc gd{};
  gd.uStructSize = sizeof(gd);
  std::strcpy(gd.name, "block");
  VecGroup g{};
  ASSERT_EQ(V_VecAddGroupA(d, &gd, &g, 0), 1);
  VecLineObject inGroup = Line(1, 2, 3, 4);
  ASSERT_EQ(V_VecAddObjectToGroupA(d, &g, VEC_KIND_LINE, &inGroup, nullptr), 1);
  // A rectangle painted with bitmap tiles: the bitmap travels as a raster record.
  if (!tiles) return;
  VecRectangleObject tiled = Rect(35, 30, 55, 45, 0);
  // Kind 1 makes the brush use u.bitmap, which is filled in below by a copy.
  tiled.brush.kind = 1;
  Image tile(4, 4);
  V_FillBitmap(&tile.h, 0x00FF00FF);
  // The brush gets its own copy of the tile. Tile's destructor and the explicit free after the add
  // therefore release two different bitmaps.
  V_CopyBitmap(&tiled.brush.u.bitmap, &tile.h, sizeof(BITMAPHANDLE), 0);
  ASSERT_EQ(V_VecAddObjectA(d, &b, VEC_KIND_RECTANGLE, &tiled, nullptr), 1);
  // Freed right after the add, yet the drawing is rendered and saved later, so the drawing must
  // not depend on this handle.
  V_FreeBitmap(&tiled.brush.u.bitmap);
}

}  // namespace

TEST(VecDump, EmptyDrawingLayout) {
  Drawing d;
  std::vector<uint8_t> bytes = Save(d.get());
  // Fatal, because the lines below index into the vector and would read past a shorter dump.
  ASSERT_GT(bytes.size(), 24u);
  // The signature takes 16 bytes: eight characters padded with eight zeros. Version follows at 16,
  // palette at 20 and the first chunk at 24.
  EXPECT_EQ(std::memcmp(bytes.data(), "VECDUMP4\0\0\0\0\0\0\0\0", 16), 0);
  uint32_t version, palette;
  std::memcpy(&version, &bytes[16], 4);
  std::memcpy(&palette, &bytes[20], 4);
  EXPECT_EQ(version, 4u);
  EXPECT_EQ(palette, 0u);
  // First chunk: 628 bytes of the drawing record.
  EXPECT_EQ(bytes[24], 0x33);
  uint32_t n;
  // The chunk's tag is one byte, so its length starts at the odd offset 25 and has to be copied
  // out rather than read through a pointer.
  std::memcpy(&n, &bytes[25], 4);
  EXPECT_EQ(n, 628u);
  Drawing e;
  // The layer is there to be lost: loading replaces the old contents instead of merging with them.
  AddLayer(e.get(), "old");
  ASSERT_EQ(Load(e.get(), bytes), 1);
  EXPECT_EQ(V_VecGetLayerCount(e.get()), 0);
  EXPECT_EQ(Save(e.get()), bytes);
}

TEST(VecDump, RoundTripIsIdenticalAndDrawsTheSame) {
  Drawing d;
  // Tiles are left out because a bitmap brush holds pointers, which would differ between two saves
  // and spoil the byte comparison.
  Populate(d.get(), false);
  int status = 0;
  std::vector<uint8_t> bytes = Save(d.get(), &status);
  ASSERT_EQ(status, 1);
  Drawing e;
  ASSERT_EQ(Load(e.get(), bytes), 1);
  EXPECT_EQ(V_VecGetLayerCount(e.get()), 2);
  EXPECT_EQ(V_VecGetGroupCount(e.get()), 1);
  EXPECT_EQ(Save(e.get()), bytes);  // no pointer-carrying attribute: the same bytes
  EXPECT_EQ(Render(d.get(), 60, 60), Render(e.get(), 60, 60));
  Image check(60, 60);
  ASSERT_EQ(V_VecRealize(&check.h, e.get(), 1), 1);
  // Bitmap rows run down while the drawing's y runs up, so the line at y 50 is found on row 10 and
  // the vertex at y 10 on row 50. Row 40 is y 20, inside the rectangle's 5 to 30.
  EXPECT_EQ(check.At(20, 40), 0x0000FFu);  // rectangle fill
  EXPECT_EQ(check.At(30, 10), 0x00FF00u);  // wide line
  EXPECT_EQ(check.At(40, 50), 0x00FFFFu);  // vertex
  // The loaded drawing is fully usable: hit, edit, free.
  VecObject hit{};
  VecDevicePoint p{};
  VecPoint lp{20, 20, 0, 0};
  // The hit test takes device coordinates, so the logical point inside the rectangle is converted
  // with the loaded drawing's own view.
  V_VecLogicalToPhysical(e.get(), &p, &lp);
  ASSERT_EQ(V_VecHitTest(e.get(), &p, &hit), 1);
  EXPECT_EQ(hit.kind, uint32_t(VEC_KIND_RECTANGLE));
  EXPECT_EQ(V_VecDeleteObject(e.get(), &hit, 0), 1);
  VecLineObject more = Line(1, 1, 2, 2);
  EXPECT_EQ(V_VecAddObjectA(e.get(), nullptr, VEC_KIND_LINE, &more, nullptr), 1);
}

TEST(VecDump, BitmapBrushTravelsAsRasterRecord) {
  Drawing d;
  Populate(d.get());
  std::vector<uint8_t> bytes = Save(d.get());
  Drawing e;
  ASSERT_EQ(Load(e.get(), bytes), 1);
  EXPECT_EQ(Render(d.get(), 60, 60), Render(e.get(), 60, 60));
  // The brush's bitmap came back from its record: find the tiled rectangle.
  VecObject found{};
  V_VecEnumObjects(
      e.get(),
      [](VecDrawing*, VecObject* o, void* u) {
        // Layer 1 is the second layer, so the plain rectangle on layer 0 is passed over.
        if (o->kind == VEC_KIND_RECTANGLE && o->layer == 1) *static_cast<VecObject*>(u) = *o;
        return 1;
      },
      &found, 0);
  ASSERT_EQ(found.kind, uint32_t(VEC_KIND_RECTANGLE));
  VecRectangleObject r{};
  r.header = found;
  // Must come after the header copy, which would otherwise overwrite the size with the one from
  // the bare handle.
  r.header.uStructSize = sizeof(r);
  ASSERT_EQ(V_VecGetObjectA(e.get(), &found, VEC_KIND_RECTANGLE, &r), 1);
  ASSERT_EQ(r.brush.kind, 1u);
  EXPECT_EQ(r.brush.u.bitmap.Width, 4);
  EXPECT_EQ(static_cast<uint32_t>(V_GetPixelColor(&r.brush.u.bitmap, 1, 1)) & 0xFFFFFF, 0xFF00FFu);
  // The brush's bitmap stays the pool's.
  // After the drawing's record come the brush's slot index and its record.
  static const char kSig[] = "RASDUMP1";
  // The search length of 8 leaves out the literal's closing zero. The four bytes just before the
  // match are the slot index.
  auto at = std::search(bytes.begin(), bytes.end(), kSig, kSig + 8);
  ASSERT_NE(at, bytes.end());
  uint32_t slot;
  std::memcpy(&slot, &*(at - 4), 4);
  EXPECT_EQ(slot, 1u);
  // VK_VECDUMP_SEEDS=<dir> writes the fuzz target's seeds.
  if (const char* dir = std::getenv("VK_VECDUMP_SEEDS")) {
    std::ofstream(std::string(dir) + "/drawing.vecdump", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    Drawing empty;
    std::vector<uint8_t> none = Save(empty.get());
    std::ofstream(std::string(dir) + "/empty.vecdump", std::ios::binary)
        .write(reinterpret_cast<const char*>(none.data()), std::streamsize(none.size()));
    std::ofstream(std::string(dir) + "/truncated.vecdump", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), 3000);
    // Reuses the empty dump's buffer, so it has to stay after empty.vecdump is written.
    std::memcpy(none.data(), "VECDUMP3", 8);
    std::ofstream(std::string(dir) + "/older.vecdump", std::ios::binary)
        .write(reinterpret_cast<const char*>(none.data()), std::streamsize(none.size()));
  }
}

TEST(VecDump, SignaturesAndEvents) {
  Drawing d;
  std::vector<uint8_t> bytes = Save(d.get());
  int events = 0;
  V_VecSetEventCallbackA(
      d.get(), [](VecDrawing*, uint32_t, VecEventRecord* e, void* u) {
        // Counts a load's events in both phases, so one completed load adds two.
        if (e->code == 10047) ++*static_cast<int*>(u);
        return 1;
      },
      &events, nullptr, nullptr);
  // Every one of these is turned down with -9 before any load event fires, which the zero count
  // after the loop confirms.
  for (const char* old : {"VECDUMP1", "VECDUMP2", "VECDUMP3", "NOTADUMP"}) {
    std::vector<uint8_t> b = bytes;
    std::memcpy(b.data(), old, 8);
    EXPECT_EQ(Load(d.get(), b), -9) << old;
  }
  EXPECT_EQ(events, 0);
  std::vector<uint8_t> lower = bytes;
  // The signature is compared without regard to case, so the lower-case form loads.
  std::memcpy(lower.data(), "vecdump4", 8);
  EXPECT_EQ(Load(d.get(), lower), 1);
  EXPECT_EQ(events, 2);
  // A veto in the before phase changes nothing.
  AddLayer(d.get(), "kept");
  V_VecSetEventCallbackA(
      d.get(), [](VecDrawing*, uint32_t, VecEventRecord* e, void*) { return e->code == 10047 ? 2 : 1; }, nullptr,
      nullptr, nullptr);
  // Load returns the callback's own answer, 2, rather than an error code, and the layer added
  // above survives.
  EXPECT_EQ(Load(d.get(), bytes), 2);
  EXPECT_EQ(V_VecGetLayerCount(d.get()), 1);
}

TEST(VecDump, ChunkPrimitives) {
  DumpSink sink("vecdump-chunks");
  const uint8_t data[5] = {1, 2, 3, 4, 5};
  EXPECT_EQ(V_VecDumpSave(sink.h, 0x33, 5, data), 1);
  // Tag 0x55 with no data records a null block. The same call with tag 0x44 is refused with -13
  // and adds nothing to the stream, as the size check below shows.
  EXPECT_EQ(V_VecDumpSave(sink.h, 0x55, 0, nullptr), 1);
  EXPECT_EQ(V_VecDumpSave(sink.h, 0x44, 0, nullptr), -13);
  VecArray a;
  // Four-byte items with room for two give 8 bytes of storage, and all 8 are saved although just
  // one slot is in use.
  V_VecArrayReset(&a, 4, 2, VEC_EMPTY_MARKER);
  uint32_t v = 7;
  V_VecArrayAdd(&a, &v, 4);
  EXPECT_EQ(V_VecArrayDumpSave(sink.h, &a, 0), 1);
  EXPECT_EQ(V_VecArrayDumpSave(sink.h, nullptr, 0), -13);
  // Each chunk starts with 5 bytes, one for the tag and four for the length. That makes 10 + 5 +
  // 37 + 5 + 13 = 70 bytes in all.
  std::vector<uint8_t> bytes = sink.Finish();
  // 5-byte chunk, null block, array head (32), block, storage bytes.
  ASSERT_EQ(bytes.size(), 10u + 5u + 37u + 5u + 5u + 8u);
  uint8_t out[13] = {};
  DumpSource src("vecdump-chunks-in", bytes);
  // A request for zero bytes succeeds without consuming anything; the next load still starts at
  // the first chunk.
  EXPECT_EQ(V_VecDumpLoad(src.h, out, 0, 1), 1);
  // One request can span chunks: 5 data bytes, then 8 bytes for the pointer that the null block
  // restores as null.
  ASSERT_EQ(V_VecDumpLoad(src.h, out, 13, 1), 1);
  EXPECT_EQ(std::memcmp(out, data, 5), 0);
  void* ptr;
  std::memcpy(&ptr, out + 5, 8);
  EXPECT_EQ(ptr, nullptr);
  VecArray back;
  // The load fills in the array head and gives it storage of its own, so both arrays are freed
  // separately at the end.
  ASSERT_EQ(V_VecDumpLoad(src.h, &back, sizeof(back), 1), 1);
  ASSERT_NE(back.pStorage, nullptr);
  EXPECT_EQ(*static_cast<uint32_t*>(back.pStorage), 7u);
  EXPECT_EQ(back.nSlotsInUse, 1);
  V_VecArrayFree(&back);
  V_VecArrayFree(&a);
}

TEST(VecDump, BadInputLeavesAFreedDrawing) {
  Drawing d;
  Populate(d.get());
  std::vector<uint8_t> bytes = Save(d.get());
  // Every truncation fails cleanly.
  for (size_t n = 0; n < bytes.size(); n += (n < 800 ? 1 : 397)) {
    Drawing e;
    AddLayer(e.get(), "x");
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    // The loop tries each length below 800. The drawing record ends at 24 + 5 + 628 = 657, so
    // every cut inside the head and that record is covered before the stride widens to 397.
    int r = Load(e.get(), cut);
    ASSERT_LT(r, 0) << n;
    // Before the palette part the drawing is untouched; after it, freed.
    EXPECT_EQ(V_VecGetLayerCount(e.get()), n < 24 ? 1 : 0) << n;
  }
  // A first chunk longer than the record.
  std::vector<uint8_t> big = bytes;
  // One more than 1092, the struct size that VecEventsTest expects of a drawing.
  uint32_t len = 1093;
  std::memcpy(&big[25], &len, 4);
  Drawing e;
  EXPECT_EQ(Load(e.get(), big), -1859);
  // An unknown tag.
  std::vector<uint8_t> tag = bytes;
  tag[24] = 0x44;
  // This load reuses the drawing whose previous load failed, so a failure must leave it fit for
  // another try.
  EXPECT_EQ(Load(e.get(), tag), -13);
  // Random damage never crashes; successes stay consistent drawings.
  std::mt19937 rng(12);
  for (int round = 0; round < 150; round++) {
    std::vector<uint8_t> b = bytes;
    // Damage starts at offset 24 so that signature, version and palette stay valid and the load
    // gets as far as the chunks.
    for (int k = 0; k < 4; k++) b[24 + rng() % (b.size() - 24)] = uint8_t(rng());
    Drawing f;
    int r = Load(f.get(), b);
    // Some damage goes unnoticed by the loader, so success is allowed, but the result must then
    // render and empty normally.
    if (r == 1) {
      Render(f.get(), 20, 20);
      V_VecEmpty(f.get());
    }
  }
}

TEST(VecDump, RasterRecords) {
  Image img(7, 5);
  V_FillBitmap(&img.h, 0x00123456);
  DumpSink sink("rasdump-out");
  ASSERT_EQ(V_VecDumpSaveRaster(sink.h, &img.h), 1);
  std::vector<uint8_t> bytes = sink.Finish();
  EXPECT_EQ(std::memcmp(bytes.data(), "RASDUMP1\0\0\0\0\0\0\0\0", 16), 0);
  uint64_t size;
  std::memcpy(&size, &bytes[20], 8);
  // The head is 28 bytes: signature, four bytes at 16, then this 8-byte size at 20, which counts
  // only what follows it.
  EXPECT_EQ(size, bytes.size() - 28);
  BITMAPHANDLE back{};
  {
    // The scope closes the stream before the pixels are read, so the bitmap must not rely on the
    // source buffer.
    DumpSource src("rasdump-in", bytes);
    ASSERT_EQ(V_VecDumpLoadRaster(src.h, &back, sizeof(back)), 1);
  }
  EXPECT_EQ(back.Width, 7);
  EXPECT_EQ(back.Height, 5);
  EXPECT_EQ(static_cast<uint32_t>(V_GetPixelColor(&back, 2, 3)) & 0xFFFFFF, 0x123456u);
  V_FreeBitmap(&back);
  std::vector<uint8_t> v2 = bytes;
  v2[16] = 2;
  DumpSource bad("rasdump-v2", v2);
  EXPECT_EQ(V_VecDumpLoadRaster(bad.h, &back, sizeof(back)), -9);
  // The size field now promises three bytes more than the stream holds, which gives -7 instead of
  // the -9 for a changed head.
  std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 3);
  DumpSource shortSrc("rasdump-cut", cut);
  EXPECT_EQ(V_VecDumpLoadRaster(shortSrc.h, &back, sizeof(back)), -7);
}

TEST(VecDump, WrongReferenceCountsAreRebuilt) {
  Drawing d;
  AddLayer(d.get(), "A");
  VecLineObject a = Line(0, 0, 1, 1, 0x112233), b = Line(2, 2, 3, 3, 0x112233);
  VecObject ha{}, hb{};
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_LINE, &a, &ha), 1);
  ASSERT_EQ(V_VecAddObjectA(d.get(), nullptr, VEC_KIND_LINE, &b, &hb), 1);
  // Both lines share one pooled pen; a damaged dump claims one reference.
  auto* pen = static_cast<int32_t*>(V_VecArrayGet(&d->attribs.pens, 0));
  ASSERT_NE(pen, nullptr);
  int32_t saved;
  // The reference count sits directly behind the pen description in the pool slot.
  std::memcpy(&saved, reinterpret_cast<uint8_t*>(pen) + sizeof(VecPenDesc), 4);
  ASSERT_EQ(saved, 2);
  const int32_t one = 1;
  std::memcpy(reinterpret_cast<uint8_t*>(pen) + sizeof(VecPenDesc), &one, 4);
  std::vector<uint8_t> bytes = Save(d.get());
  // The true count goes back in as soon as the dump is taken, so d still releases its pen
  // correctly.
  std::memcpy(reinterpret_cast<uint8_t*>(pen) + sizeof(VecPenDesc), &saved, 4);
  Drawing e;
  ASSERT_EQ(Load(e.get(), bytes), 1);
  // Handles from d work on e because slots keep their numbers in a dump. Had the count stayed at
  // 1, this delete would drop it to 0 and take the pen away from the second line.
  EXPECT_EQ(V_VecDeleteObject(e.get(), &ha, 0), 1);
  VecLineObject back{};
  back.header = hb;
  back.header.uStructSize = sizeof(back);
  ASSERT_EQ(V_VecGetObjectA(e.get(), &hb, VEC_KIND_LINE, &back), 1);  // its pen is still there
  EXPECT_EQ(back.pen.u.log.colour, 0x112233u);
  EXPECT_EQ(V_VecDeleteObject(e.get(), &hb, 0), 1);
}

}  // namespace unit_VecDumpTest
