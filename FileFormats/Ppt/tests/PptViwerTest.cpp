// The renderer's table cases: colour resolution, pens and brushes, swap
// zones, anchors of both lengths, shapes that are skipped, group scales,
// page sizes and the row flags of a one-row page.
#include <gtest/gtest.h>

#include <cstring>

#include "PptTestSupport.h"
#include "PptViwer.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace {

struct Scene {
  PptPresentation p{};
  PptSlideEntry slide{};
  Scene() {
    p.currentSlide = &slide;
    p.settings.XResolution = p.settings.YResolution = 96;
    // Slide scheme: index i is (10 i, 20 i, 30 i); the master's is (1, 2, 3) i.
    for (int i = 0; i < 8; ++i) {
      slide.colorScheme[4 * i] = uint8_t(10 * i), slide.colorScheme[4 * i + 1] = uint8_t(20 * i);
      slide.colorScheme[4 * i + 2] = uint8_t(30 * i);
      p.master.colorScheme[4 * i] = uint8_t(i), p.master.colorScheme[4 * i + 1] = uint8_t(2 * i);
      p.master.colorScheme[4 * i + 2] = uint8_t(3 * i);
    }
    slide.flags[kPptHasColorScheme] = 1;
    p.master.flags[2] = 1;
  }
  void FollowMasterScheme() {
    const uint16_t flags = 2;
    std::memcpy(slide.slideAtom + 20, &flags, 2);
  }
};

TEST(PptViwer, ColourResolution) {
  Scene s;
  PptShapeContext c;
  PptViwer_InitShapeContext(&c);
  c.fillColor = 0x00806040;  // r 0x40, g 0x60, b 0x80
  c.lineColor = 0x00102030;
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x08000002, 0, &c), 0xFF000000u | 60u << 16 | 40u << 8 | 20u);
  s.FollowMasterScheme();
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x08000002, 0, &c), 0xFF000000u | 6u << 16 | 4u << 8 | 2u);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x100000F0, 0, &c), 0x00806040u);
  // Darken by 0x80: each channel times 128 / 255, truncated.
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x108001F0, 0, &c),
            uint32_t(0x80 * 128 / 255.0) << 16 | uint32_t(0x60 * 128 / 255.0) << 8 | uint32_t(0x40 * 128 / 255.0));
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x100020F2, 0, &c), 0x00102030u ^ 0xFFFFFFu);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x10000005, 0, &c), 0xFFFFFFu);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x10000011, 0, &c), 0xFFFFFFu);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x10000008, 0, &c), 0u);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x00123456, 0, &c), 0x123456u);
  // Grey: 0.21 r + 0.72 g + 0.07 b in all three channels.
  const uint32_t l = uint32_t(0x40 * 0.21 + 0x60 * 0.72 + 0x80 * 0.07);
  EXPECT_EQ(PptViwer_ResolveColor(&s.p, 0x100080F0, 0, &c), l << 16 | l << 8 | l);
}

TEST(PptViwer, PensAndBrushes) {
  Scene s;
  // Dashing picks the style (past 10: none); a line whose use bit stands
  // without its drawn bit is no line (5).
  const struct {
    uint32_t dashing, flags;
    int32_t style;
  } pens[] = {{0, 0, 0}, {7, 0, 1}, {11, 0, 5}, {0, 0x00080000, 5}};
  for (const auto& t : pens) {
    SCOPED_TRACE(testing::Message() << t.dashing << " " << t.flags);
    PptShapeContext c;
    PptViwer_InitShapeContext(&c);
    c.lineDashing = t.dashing;
    c.lineFlags = t.flags;
    PptPenParams pen;
    PptViwer_PenParams(&s.p, &c, &pen);
    EXPECT_EQ(pen.style, t.style);
    EXPECT_EQ(pen.widthX, 1u);  // 9525 EMU at 96 dpi
  }
  // Widths round to the nearest pixel, as LibreOffice's antialiased strokes
  // measure: 0.05, 0.1 and 0.2 cm lines at 96 dpi; huge widths are bounded,
  // never wrapped.
  const struct {
    uint32_t emu, pixels;
  } widths[] = {{18000, 2}, {36000, 4}, {72000, 8}, {4000, 0}, {4763, 1}, {0x7FFFFFFF, 32767}};
  for (const auto& t : widths) {
    SCOPED_TRACE(t.emu);
    PptShapeContext c;
    PptViwer_InitShapeContext(&c);
    c.lineWidth = t.emu;
    PptPenParams pen;
    PptViwer_PenParams(&s.p, &c, &pen);
    EXPECT_EQ(pen.widthX, t.pixels);
    EXPECT_EQ(pen.widthY, t.pixels);
  }
  // Solid white by default; a master shape, or the fill's use bit without
  // its fill bit, is no brush (1).
  const struct {
    uint32_t hspMaster, flags;
    int32_t fill;
  } brushes[] = {{0, 0x38000000, 0}, {7, 0x38000000, 1}, {0, 0x00100000, 1}};
  for (const auto& t : brushes) {
    SCOPED_TRACE(testing::Message() << t.hspMaster << " " << t.flags);
    PptShapeContext b;
    PptViwer_InitShapeContext(&b);
    b.hspMaster = t.hspMaster;
    b.fillFlags = t.flags;
    PptBrushParams brush;
    PptViwer_BrushParams(&s.p, &b, &brush);
    EXPECT_EQ(brush.fill, t.fill);
    if (t.fill == 0) {
      EXPECT_EQ(brush.color, 0xFFFFFFFFu);
    }
  }
  EXPECT_EQ(PptViwer_WithOpacity(0xFF102030u, 0x8000) >> 24, 127u);
  EXPECT_EQ(PptViwer_WithOpacity(0xFF102030u, 0x10000), 0xFF102030u);
}

TEST(PptViwer, SwapZonesAndAnchors) {
  EXPECT_FALSE(PptViwer_InSwapZone(45 << 16));
  EXPECT_TRUE(PptViwer_InSwapZone(46 << 16));
  EXPECT_TRUE(PptViwer_InSwapZone(90 << 16));
  EXPECT_FALSE(PptViwer_InSwapZone(135 << 16));
  EXPECT_TRUE(PptViwer_InSwapZone(-90 * 65536));
  EXPECT_TRUE(PptViwer_InSwapZone(270 << 16));
  EXPECT_FALSE(PptViwer_InSwapZone(0));
  // 100 x 50 turned about its centre: 50 x 100.
  const ODrawRect swapped = PptViwer_SwapBox(ODrawRect{0, 0, 100, 50});
  EXPECT_EQ(swapped.left, 25);
  EXPECT_EQ(swapped.top, -25);
  EXPECT_EQ(swapped.right - swapped.left, 50);
  EXPECT_EQ(swapped.bottom - swapped.top, 100);
  ODrawRecord anchor{};
  anchor.recType = kODrawClientAnchor;
  const int16_t short4[4] = {10, 20, 110, 220};  // top, left, right, bottom
  std::memcpy(anchor.clientAnchorRaw.bytes, short4, 8);
  anchor.clientAnchorRaw.length = 8;
  ODrawRect box{};
  ASSERT_TRUE(PptViwer_ClientAnchorBox(&anchor, &box));
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.top, 10);
  EXPECT_EQ(box.right, 110);
  EXPECT_EQ(box.bottom, 220);
  const int32_t long4[4] = {20, 10, 110, 220};  // left, top, right, bottom
  std::memcpy(anchor.clientAnchorRaw.bytes, long4, 16);
  anchor.clientAnchorRaw.length = 16;
  ASSERT_TRUE(PptViwer_ClientAnchorBox(&anchor, &box));
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.top, 10);
  anchor.clientAnchorRaw.length = 12;
  EXPECT_FALSE(PptViwer_ClientAnchorBox(&anchor, &box));
}

// A slide of one shape: type, FSP flags, and properties.
Bytes OneShape(uint16_t type, uint32_t fspFlags, const Bytes& props, uint16_t propCount,
               const Bytes& anchor = PptCat({PptLe16(576), PptLe16(576), PptLe16(1152), PptLe16(1152)})) {
  const Bytes groupSelf = PptContainer(kODrawSpContainer, 0,
                                       {PptAtom(kODrawFspgr, 0, Bytes(16, 0)),
                                        PptCat({PptLe16(0x0002 | 0 << 4), PptLe16(kODrawFsp), PptLe32(8), PptLe32(1024),
                                                PptLe32(5)})});
  const Bytes sp = PptContainer(kODrawSpContainer, 0,
                                {PptCat({PptLe16(static_cast<uint16_t>(0x0002 | type << 4)), PptLe16(kODrawFsp),
                                         PptLe32(8), PptLe32(1025), PptLe32(fspFlags)}),
                                 PptCat({PptLe16(static_cast<uint16_t>(0x0003 | propCount << 4)), PptLe16(kODrawFopt),
                                         PptLe32(static_cast<uint32_t>(props.size())), props}),
                                 PptAtom(kODrawClientAnchor, 0, anchor)});
  return PptContainer(kODrawDgContainer, 0, {PptContainer(kODrawSpgrContainer, 0, {groupSelf, sp})});
}

Bytes Prop(uint16_t id, uint32_t value) { return PptCat({PptLe16(id), PptLe32(value)}); }

// A one-slide deck of this drawing (and pictures) drawn at 96 dpi through
// the plug-in: its BGR rows.
std::vector<uint8_t> ViwerRenderDeck(const char* name, const Bytes& drawing, const Bytes& pictures = {},
                                     LoadFromMemoryFunction decode = nullptr) {
  PptSynthOptions o;
  o.slides = 1;
  o.drawing = drawing;
  o.pictures = pictures;
  const std::string path = TempPath(name);
  EXPECT_TRUE(PptTest_WriteDeck(o, path));
  PptCall call(path, 96, 1);
  if (decode) call.load.LoadFromMemory = decode;
  EXPECT_EQ(call.Info(), VK_SUCCESS);
  EXPECT_EQ(call.Load(), VK_SUCCESS);
  std::remove(path.c_str());
  return call.rows.pixels;
}

// Pixel (x, y) of the 960 x 720 page: blue, red.
std::pair<int, int> PixelOf(const Bytes& drawing, int x, int y, const char* name = "custom.ppt") {
  const std::vector<uint8_t> pixels = ViwerRenderDeck(name, drawing);
  if (pixels.size() < 960u * 720 * 3) return {-1, -1};
  const uint8_t* px = &pixels[(static_cast<size_t>(y) * 960 + x) * 3];
  return {px[0], px[2]};
}

// The centre pixel of the shape (1 to 2 inches at 96 dpi): blue, red.
std::pair<int, int> Centre(const Bytes& drawing) { return PixelOf(drawing, 144, 144, "viwer.ppt"); }

TEST(PptViwer, ShapesDrawnAndSkipped) {
  const Bytes red = PptCat({Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010)});
  EXPECT_EQ(Centre(OneShape(1, 0xA00, red, 2)), std::make_pair(0, 255));    // rectangle
  EXPECT_EQ(Centre(OneShape(3, 0xA00, red, 2)), std::make_pair(0, 255));    // ellipse
  EXPECT_EQ(Centre(OneShape(203, 0xA00, red, 2)), std::make_pair(255, 255));  // type 203: nothing
  // Hidden (0x03BF with both bits of 0x20002), and a background shape.
  EXPECT_EQ(Centre(OneShape(1, 0xA00, PptCat({red, Prop(0x03BF, 0x00020002)}), 3)), std::make_pair(255, 255));
  EXPECT_EQ(Centre(OneShape(1, 0xE00, red, 2)), std::make_pair(255, 255));
  // A zero-height rectangle draws nothing.
  EXPECT_EQ(Centre(OneShape(1, 0xA00, red, 2, PptCat({PptLe16(864), PptLe16(576), PptLe16(1152), PptLe16(864)}))),
            std::make_pair(255, 255));
  // Anchors beyond any page are skipped, not drawn.
  EXPECT_EQ(Centre(OneShape(1, 0xA00, red, 2,
                            PptCat({PptLe32(0x80000000u), PptLe32(0x80000000u), PptLe32(0x7FFFFFFF), PptLe32(0x7FFFFFFF)}))),
            std::make_pair(255, 255));
}

TEST(PptViwer, OneRowPagesAndHugePages) {
  // A 1-row page: the only row carries 15.
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_InitBitmap(&bitmap, sizeof bitmap, 4, 1, 24), VK_SUCCESS);
  ASSERT_EQ(V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL), VK_SUCCESS);
  PptRows rows;
  FilterLoadRecord load{};
  load.Callback = PptRows::Collect;
  load.UserData = &rows;
  EXPECT_EQ(PptViwer_DeliverRows(&load, &bitmap), VK_SUCCESS);
  ASSERT_EQ(rows.flags.size(), 1u);
  EXPECT_EQ(rows.flags[0], 15u);
  V_FreeBitmap(&bitmap);
  // A slide of 2^31 - 1 master units is refused before any page is made.
  Scene s;
  s.p.hasDocumentAtom = 1;
  const int32_t huge[2] = {0x7FFFFFFF, 0x7FFFFFFF};
  std::memcpy(s.p.documentAtom, huge, 8);
  EXPECT_EQ(PptViwer_RenderSlide(&s.p), VK_ERR_FORMAT);
}

}  // namespace

namespace {

TEST(PptViwer, ContrastMappingAndPictureEffects) {
  // The kernel's contrast: 0x10000 untouched, linear down to -1000 at 0,
  // 1000 * (1 - 0x10000 / c) above, in 64 bits (no overflow from 2^20 on).
  const struct {
    int32_t contrast, want;
  } cases[] = {{0x10000, 0}, {0, -1000}, {0x8000, -500}, {0x20000, 500}, {0x40000, 750},
               {0x7FFFFFFF, 1000}, {-5, -1000}, {0x10001, 1}};
  for (const auto& c : cases) EXPECT_EQ(PptViwer_ContrastParameter(c.contrast), c.want) << c.contrast;
  BITMAPHANDLE bitmap{};
  ASSERT_EQ(V_InitBitmap(&bitmap, sizeof bitmap, 2, 1, 24), VK_SUCCESS);
  ASSERT_EQ(V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL), VK_SUCCESS);
  V_FillBitmap(&bitmap, 0x2080C0);
  PptShapeContext c;
  PptViwer_InitShapeContext(&c);
  EXPECT_EQ(PptViwer_ApplyPictureEffects(&c, &bitmap), VK_SUCCESS);  // nothing to do
  c.blipFlags = 0x00000004;  // gray without its use bit: nothing
  EXPECT_EQ(PptViwer_ApplyPictureEffects(&c, &bitmap), VK_SUCCESS);
  EXPECT_EQ(bitmap.BitsPerPixel, 24);
  c.blipFlags = 0x00040004;
  EXPECT_EQ(PptViwer_ApplyPictureEffects(&c, &bitmap), VK_SUCCESS);
  EXPECT_EQ(bitmap.BitsPerPixel, 8);
  V_FreeBitmap(&bitmap);
}

}  // namespace

namespace {

Bytes Complex(uint16_t id, const Bytes& data) { return PptCat({PptLe16(static_cast<uint16_t>(id | 0x8000)), PptLe32(static_cast<uint32_t>(data.size()))}); }

TEST(PptViwer, CustomGeometryTriangleAndCurves) {
  // Move to, line to (count 2), close, end over (0,0), (21600,0), (0,21600)
  // in a shape of one inch at one inch: the triangle (96,96), (192,96), (96,192).
  const auto segments = [](const std::vector<uint16_t>& entries) {
    Bytes out = PptCat({PptLe16(static_cast<uint16_t>(entries.size())), PptLe16(static_cast<uint16_t>(entries.size())),
                        PptLe16(2)});
    for (uint16_t e : entries) out = PptCat({out, PptLe16(e)});
    return out;
  };
  const auto vertices = [](const std::vector<std::pair<int32_t, int32_t>>& points) {
    Bytes out = PptCat({PptLe16(static_cast<uint16_t>(points.size())), PptLe16(static_cast<uint16_t>(points.size())),
                        PptLe16(8)});
    for (const auto& [x, y] : points) out = PptCat({out, PptLe32(static_cast<uint32_t>(x)), PptLe32(static_cast<uint32_t>(y))});
    return out;
  };
  const Bytes verts = vertices({{0, 0}, {21600, 0}, {0, 21600}});
  const Bytes segs = segments({0x4000, 0x0002, 0x6001, 0x8000});
  const Bytes props = PptCat({Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010), Complex(0x0145, verts),
                              Complex(0x0146, segs), verts, segs});
  const Bytes shape = OneShape(0, 0xA00, props, 4);
  EXPECT_EQ(PixelOf(shape, 110, 110), std::make_pair(0, 255));
  EXPECT_EQ(PixelOf(shape, 180, 180), std::make_pair(255, 255));
  // A geometry box that does not start at 0 places the outline by its offset:
  // box 1000..22600, the same vertices moved by 1000.
  const Bytes moved = vertices({{1000, 1000}, {22600, 1000}, {1000, 22600}});
  const Bytes boxed = PptCat({Prop(0x0140, 1000), Prop(0x0141, 1000), Prop(0x0142, 22600), Prop(0x0143, 22600),
                              Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010), Complex(0x0145, moved),
                              Complex(0x0146, segs), moved, segs});
  EXPECT_EQ(PixelOf(OneShape(0, 0xA00, boxed, 8), 110, 110), std::make_pair(0, 255));
  // A curve segment of count 2: two Beziers, the second closing a square-ish
  // lobe on the right; the point inside the second lobe is filled.
  const Bytes curveVerts = vertices({{0, 0}, {7200, 0}, {14400, 0}, {21600, 0}, {21600, 10800}, {21600, 21600},
                                     {0, 21600}});
  const Bytes curveSegs = segments({0x4000, 0x2002, 0x6001, 0x8000});
  const Bytes curves = PptCat({Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010), Complex(0x0145, curveVerts),
                               Complex(0x0146, curveSegs), curveVerts, curveSegs});
  EXPECT_EQ(PixelOf(OneShape(0, 0xA00, curves, 4), 180, 150), std::make_pair(0, 255));
  // A geometry box of no width draws nothing.
  const Bytes flat = PptCat({Prop(0x0142, 0), Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010),
                             Complex(0x0145, verts), Complex(0x0146, segs), verts, segs});
  EXPECT_EQ(PixelOf(OneShape(0, 0xA00, flat, 5), 110, 110), std::make_pair(255, 255));
}

}  // namespace

namespace {

TEST(PptViwer, ShadeScaleFills) {
  double top = 0, bottom = 0;
  PptViwer_ShadeAngles(-30 * 65536, &top, &bottom);
  EXPECT_DOUBLE_EQ(top, 60);
  EXPECT_DOUBLE_EQ(bottom, 180);
  PptViwer_ShadeAngles(0, &top, &bottom);
  EXPECT_DOUBLE_EQ(top, 90);
  EXPECT_DOUBLE_EQ(bottom, 270);
  // Red (fill) at the shape's top and bottom edges, blue (back) at its middle.
  const Bytes props = PptCat({Prop(0x0180, 7), Prop(0x0181, 0x0000FF), Prop(0x0183, 0xFF0000), Prop(0x01BF, 0x00100010)});
  const Bytes shape = OneShape(1, 0xA00, props, 4);
  const auto nearTop = PixelOf(shape, 144, 98), middle = PixelOf(shape, 144, 141), nearBottom = PixelOf(shape, 144, 190);
  EXPECT_GT(nearBottom.second, 200);
  EXPECT_LT(nearBottom.first, 60);
  EXPECT_GT(nearTop.second, 200);  // red
  EXPECT_LT(nearTop.first, 60);
  EXPECT_GT(middle.first, 200);  // blue
  EXPECT_LT(middle.second, 60);
}

}  // namespace

namespace {

// The host's decoder in these tests: "GOOD" decodes to a green 4 x 4
// picture, anything else fails.
int Decode(const void* data, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, uint64_t length, FilterLoadOptions*,
           FilterFileInfo*) {
  if (length < 4 || std::memcmp(data, "GOOD", 4) != 0) return VK_ERR_FORMAT;
  if (V_InitBitmap(bitmap, sizeof *bitmap, 4, 4, 24) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  if (V_AllocateBitmap(bitmap, VK_MEMORY_CONVENTIONAL) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  V_FillBitmap(bitmap, 0x00FF00);
  return VK_SUCCESS;
}

std::vector<uint8_t> RenderWithPictures(const Bytes& drawing, const Bytes& pictures) {
  return ViwerRenderDeck("pictures.ppt", drawing, pictures, Decode);
}

TEST(PptViwer, PictureFramesAndAPictureThatFailsDoesNotEndTheSlide) {
  const auto blip = [](const char* data) {
    const Bytes body = PptCat({Bytes(16, 0x11), Bytes{0xFF}, Bytes(data, data + std::strlen(data))});
    return PptCat({PptLe16(static_cast<uint16_t>(0x6E0 << 4)), PptLe16(kODrawBlipPng),
                   PptLe32(static_cast<uint32_t>(body.size())), body});
  };
  // Pictures 1 (fails to decode) and 2 (green); a frame of each, then a red
  // rectangle at two inches.
  const Bytes pictures = PptCat({blip("BAD!"), blip("GOOD")});
  const auto frame = [](uint32_t pib, int16_t at) {
    return PptContainer(kODrawSpContainer, 0,
                        {PptCat({PptLe16(static_cast<uint16_t>(0x0002 | 75 << 4)), PptLe16(kODrawFsp), PptLe32(8),
                                 PptLe32(1025), PptLe32(0xA00)}),
                         PptCat({PptLe16(static_cast<uint16_t>(0x0003 | 1 << 4)), PptLe16(kODrawFopt), PptLe32(6),
                                 Prop(0x0104, pib)}),
                         PptAtom(kODrawClientAnchor, 0, PptCat({PptLe16(at), PptLe16(at), PptLe16(at + 576),
                                                                PptLe16(at + 576)}))});
  };
  const Bytes rect = PptContainer(kODrawSpContainer, 0,
                                  {PptCat({PptLe16(static_cast<uint16_t>(0x0002 | 1 << 4)), PptLe16(kODrawFsp),
                                           PptLe32(8), PptLe32(1027), PptLe32(0xA00)}),
                                   PptCat({PptLe16(static_cast<uint16_t>(0x0003 | 2 << 4)), PptLe16(kODrawFopt),
                                           PptLe32(12), Prop(0x0181, 0x0000FF), Prop(0x01BF, 0x00100010)}),
                                   PptAtom(kODrawClientAnchor, 0,
                                           PptCat({PptLe16(1152), PptLe16(1152), PptLe16(1728), PptLe16(1728)}))});
  const Bytes self = PptContainer(kODrawSpContainer, 0, {PptAtom(kODrawFspgr, 0, Bytes(16, 0))});
  const Bytes drawing = PptContainer(
      kODrawDgContainer, 0, {PptContainer(kODrawSpgrContainer, 0, {self, frame(1, 576), frame(2, 864), rect})});
  const std::vector<uint8_t> page = RenderWithPictures(drawing, pictures);
  ASSERT_EQ(page.size(), 960u * 720 * 3);
  const auto px = [&](int x, int y) { return &page[(static_cast<size_t>(y) * 960 + x) * 3]; };
  EXPECT_EQ(px(100, 100)[1], 0xFF);  // the failed picture leaves its frame white
  EXPECT_EQ(px(100, 100)[0], 0xFF);
  EXPECT_EQ(px(170, 170)[1], 0xFF);  // the green picture (1.5 to 2.5 inches)
  EXPECT_EQ(px(170, 170)[0], 0x00);
  EXPECT_EQ(px(260, 260)[2], 0xFF);  // the rectangle after them is drawn
  EXPECT_EQ(px(260, 260)[1], 0x00);
}

}  // namespace

namespace {

TEST(PptViwer, FlippedLinesRunTheOtherDiagonal) {
  // A thick black line over one inch at one inch: unflipped from top left to
  // bottom right, flipped horizontally from top right to bottom left.
  const Bytes props = PptCat({Prop(0x01CB, 6 * 9525), Prop(0x01FF, 0x00080008)});
  const auto at = [&](uint32_t flags, int x, int y) { return PixelOf(OneShape(20, flags, props, 2), x, y); };
  EXPECT_EQ(at(0xA00, 100, 100), std::make_pair(0, 0));
  EXPECT_EQ(at(0xA00, 188, 100), std::make_pair(255, 255));
  EXPECT_EQ(at(0xA40, 188, 100), std::make_pair(0, 0));
  EXPECT_EQ(at(0xA40, 100, 100), std::make_pair(255, 255));
}

// A line's arrowheads are drawn at screen resolution too (the preset
// drawer sizes them in steps of 150 dpi): ink spreads beside the line near
// the end that has one, and only there.
TEST(PptViwer, LineArrowheadsAtScreenResolution) {
  const auto darkNear = [](const Bytes& props, uint16_t count, int cx, int cy) {
    const std::vector<uint8_t> pixels = ViwerRenderDeck("arrow.ppt", OneShape(20, 0xA00, props, count));
    int dark = 0;
    for (int y = cy - 8; y <= cy + 8; ++y)
      for (int x = cx - 8; x <= cx + 8; ++x)
        if (pixels.size() >= 960u * 720 * 3 && pixels[(static_cast<size_t>(y) * 960 + x) * 3] < 128) ++dark;
    return dark;
  };
  const Bytes plain = Prop(0x01FF, 0x00080008);
  const Bytes atEnd = PptCat({Prop(0x01D1, 1), Prop(0x01FF, 0x00080008)});
  const Bytes atStart = PptCat({Prop(0x01D0, 1), Prop(0x01FF, 0x00080008)});
  // The line runs from (96, 96) to (192, 192).
  const int line = darkNear(plain, 1, 186, 186);
  EXPECT_GT(line, 5);
  EXPECT_GT(darkNear(atEnd, 2, 186, 186), line + 20);
  EXPECT_LE(darkNear(atEnd, 2, 102, 102), darkNear(plain, 1, 102, 102) + 2);
  EXPECT_GT(darkNear(atStart, 2, 102, 102), darkNear(plain, 1, 102, 102) + 20);
}

}  // namespace
