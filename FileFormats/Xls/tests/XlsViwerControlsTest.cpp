// Form controls and pictures of XLS sheets: the control pictures and their
// scaling, label points, buttons, combo boxes and list arrows, and pictures
// with flips, grey, black and white, brightness and contrast.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ChartDrawTestSupport.h"
#include "Common/XlsViwerObjects.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace xls_viwer_controls_test {

// Writes each rectangle and polygon down as text in calls and then hands it to the RecordingEngine
// version, so a test can check the call list as well as the pixels. The forwarding names
// RecordingEngine directly, so anything ChartRecorder might do for these two calls is bypassed.
class ControlRecorder : public ChartRecorder {
 public:
  using ChartRecorder::ChartRecorder;
  int32_t DrawRectangle(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h) override {
    char text[128];
    std::snprintf(text, sizeof text, "rect %g,%g %gx%g", x, y, w, h);
    calls.push_back(text);
    return RecordingEngine::DrawRectangle(p, b, x, y, w, h);
  }
  // Corner points are cut to whole numbers towards zero, so 12.7 is written as 12; the engine
  // itself still gets the exact values.
  int32_t DrawPolygon(vkdrw::Pen* p, vkdrw::Brush* b, const vkdrw::PointD* pts, int32_t n, int32_t m) override {
    std::string text = "polygon";
    for (int32_t i = 0; i < n; ++i) text += " " + std::to_string(int(pts[i].x)) + "," + std::to_string(int(pts[i].y));
    calls.push_back(text);
    return RecordingEngine::DrawPolygon(p, b, pts, n, m);
  }
};

// ---- a small PNG writer (stored deflate blocks) ----

uint32_t PngCrc(const uint8_t* data, size_t n, uint32_t crc = 0xFFFFFFFFu) {
  // Bitwise CRC-32 with the low bit first: 0 - (crc & 1) is a mask of all ones or all zeros, so
  // the polynomial is mixed in just when the bit shifted out was set. The final inversion is left
  // to the caller, which lets a running value be passed back in as crc.
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return crc;
}

// PNG stores its numbers with the highest byte first: 2 becomes 00 00 00 02.
void PngPut32(std::vector<uint8_t>* out, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out->push_back(uint8_t(v >> s));
}

void PngChunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& body) {
  PngPut32(out, uint32_t(body.size()));
  // The checksum covers the four type letters and the body but not the length, which is why both
  // are joined here after the length has gone out on its own.
  std::vector<uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), body.begin(), body.end());
  out->insert(out->end(), typed.begin(), typed.end());
  PngPut32(out, PngCrc(typed.data(), typed.size()) ^ 0xFFFFFFFFu);
}

// RGB pixels (0xRRGGBB) row by row.
std::vector<uint8_t> MakePng(int w, int h, const std::vector<uint32_t>& rgb) {
  std::vector<uint8_t> raw;
  for (int y = 0; y < h; ++y) {
    // Each row starts with its filter byte; 0 means the samples follow unfiltered.
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      const uint32_t c = rgb[size_t(y) * w + x];
      raw.push_back(uint8_t(c >> 16)), raw.push_back(uint8_t(c >> 8)), raw.push_back(uint8_t(c));
    }
  }
  // A zlib header and one final stored block, whose length and inverted length are 16 bits each,
  // low byte first. The raw rows must therefore stay below 65536 bytes. A 2 x 2 picture has 2 x (1
  // + 6) = 14 of them, giving 0E 00 F1 FF.
  std::vector<uint8_t> z = {0x78, 0x01, 1, uint8_t(raw.size()), uint8_t(raw.size() >> 8), uint8_t(~raw.size()),
                            uint8_t(~raw.size() >> 8)};
  z.insert(z.end(), raw.begin(), raw.end());
  uint32_t a = 1, b = 0;
  // Adler-32 of the uncompressed rows. The second sum adds the first one after its update, so the
  // order of the two assignments matters.
  for (uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  PngPut32(&z, b << 16 | a);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> ihdr;
  PngPut32(&ihdr, uint32_t(w));
  PngPut32(&ihdr, uint32_t(h));
  // Eight bits a sample, colour type 2 (RGB without palette or alpha), then the standard
  // compression and filter methods and no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  PngChunk(&png, "IHDR", ihdr);
  PngChunk(&png, "IDAT", z);
  PngChunk(&png, "IEND", {});
  return png;
}

// A workbook whose picture store holds the given pictures.
struct PictureBook {
  XlsWorkbook wb;
  XlsDrawingGroup group;
  std::vector<std::vector<uint8_t>> data;
  std::vector<XlsBlip> blips;
  // The blips point into data and the workbook points at this object's own group, so data must not
  // change afterwards, and a copy of the book would still refer to the first one's memory.
  explicit PictureBook(std::vector<std::vector<uint8_t>> pictures) : data(std::move(pictures)) {
    for (auto& d : data) blips.push_back(XlsBlip{d.data(), uint32_t(d.size())});
    group.pictures = blips.data();
    group.pictureCount = int32_t(blips.size());
    wb.drawingGroup = &group;
    wb.resolution = 96;
  }
  // The pictures belong to data and the group to this struct, so both links are cut before the
  // members are destroyed.
  ~PictureBook() {
    group.pictures = nullptr;
    wb.drawingGroup = nullptr;
  }
};

// Red, green / blue, white quadrants.
std::vector<uint8_t> QuadrantPng() { return MakePng(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}); }

// Everything not set here is zero: no flips, no picture effects, no property marked as given. blip
// counts from 1, and 0 names no picture. The contrast has to be set because its neutral value is
// 0x10000, not 0.
XlsPictureShape ShapeAt(double x, double y, double w, double h, uint32_t blip) {
  XlsPictureShape s;
  std::memset(&s, 0, sizeof s);
  s.x = x, s.y = y, s.width = w, s.height = h;
  s.blipIndex = blip;
  s.contrast = 0x10000;
  return s;
}

// Compares channel by channel with a tolerance of 40 levels, so 0xFF0000 also accepts 0xD70000 but
// not 0xD60000.
bool Near(uint32_t got, uint32_t want) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(int(got >> s & 0xFF) - int(want >> s & 0xFF)) > 40) return false;
  return true;
}

// Three corners are enough to tell the four orientations apart, since the quadrants all differ in
// colour.
struct FlipCase {
  uint8_t flags;
  uint32_t topLeft, topRight, bottomLeft;
};

TEST(XlsViwerPicture, FlipsAndMirrorsThePicture) {
  PictureBook book({QuadrantPng()});
  const FlipCase cases[] = {
      {0x00, 0xFF0000, 0x00FF00, 0x0000FF},
      {0x40, 0x00FF00, 0xFF0000, 0xFFFFFF},  // mirrored
      {0x80, 0x0000FF, 0xFFFFFF, 0xFF0000},  // flipped
      {0xC0, 0xFFFFFF, 0x0000FF, 0x00FF00},  // both
  };
  for (const FlipCase& c : cases) {
    ChartTestCanvas canvas(60, 60);
    ASSERT_TRUE(canvas.ok());
    XlsPictureShape shape = ShapeAt(10, 10, 40, 40, 1);
    shape.shapeFlags = c.flags;
    EXPECT_EQ(XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, canvas.engine(), &shape), 1);
    // The picture covers 10 to 50 both ways, so 15 and 45 lie five pixels inside its corners, away
    // from the borders between the quadrants at 30.
    EXPECT_TRUE(Near(canvas.Rgb(15, 15), c.topLeft)) << std::hex << int(c.flags) << " " << canvas.Rgb(15, 15);
    EXPECT_TRUE(Near(canvas.Rgb(45, 15), c.topRight)) << std::hex << int(c.flags) << " " << canvas.Rgb(45, 15);
    EXPECT_TRUE(Near(canvas.Rgb(15, 45), c.bottomLeft)) << std::hex << int(c.flags) << " " << canvas.Rgb(15, 45);
    EXPECT_EQ(canvas.Rgb(5, 5), 0u);  // outside the picture
  }
}

TEST(XlsViwerPicture, GreyAndBlackAndWhite) {
  PictureBook book({QuadrantPng()});
  // Each effect needs its bit in both halves of the word: 4 and 4 for grey, 2 and 2 for black and
  // white.
  for (uint32_t flags : {0x00040004u, 0x00020002u}) {
    ChartTestCanvas canvas(50, 50);
    XlsPictureShape shape = ShapeAt(0, 0, 40, 40, 1);
    shape.blipFlags = flags;
    XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, canvas.engine(), &shape);
    int coloured = 0, midGrey = 0;
    for (int y = 2; y < 38; y += 3)
      for (int x = 2; x < 38; x += 3) {
        const uint32_t p = canvas.Rgb(x, y);
        const int r = p >> 16, g = p >> 8 & 0xFF, b = p & 0xFF;
        coloured += r != g || g != b;
        // Looking at red alone is enough, because the test also demands that no sampled pixel has
        // differing channels.
        midGrey += r > 30 && r < 225;
      }
    EXPECT_EQ(coloured, 0) << std::hex << flags;
    // Black and white may leave no middle levels, while grey must leave some; this is what
    // separates the two effects.
    if (flags == 0x00020002u) EXPECT_EQ(midGrey, 0);
    else EXPECT_GT(midGrey, 0);
  }
  // One of the two bits alone asks for nothing.
  ChartTestCanvas canvas(50, 50);
  XlsPictureShape shape = ShapeAt(0, 0, 40, 40, 1);
  shape.blipFlags = 0x00040000u;
  XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, canvas.engine(), &shape);
  EXPECT_TRUE(Near(canvas.Rgb(5, 5), 0xFF0000));
}

struct LevelCase {
  int32_t value, want;
};

TEST(XlsViwerPicture, BrightnessAndContrastLevels) {
  // The level is the value x 1000 / 0x8000, held within -1000 to 1000: 0x4000 gives 500, and the
  // largest 32-bit value stops at 1000.
  const LevelCase brightness[] = {{0, 0}, {0x8000, 1000}, {-0x8000, -1000}, {0x4000, 500}, {0x7FFFFFFF, 1000}};
  for (const LevelCase& c : brightness) EXPECT_EQ(XlsView_PictureBrightness(c.value), c.want) << c.value;
  // The neutral contrast keeps the picture; the stored formula's 32-bit
  // product would have overflowed from 1073742 on.
  const LevelCase contrast[] = {{0x10000, 0},       {0, -1000},         {0x8000, -500},     {0x20000, 500},
                                {1073742, 939},     {0x7FFFFFFF, 1000}, {-5, -1000}};
  // Below 0x10000 the expected levels fall in a straight line to -1000 at 0, and negative values
  // stay there. Above it they follow 1000 - 1000 x 0x10000 / value: 0x20000 gives 500, and 1073742
  // gives 1000 - 61 = 939.
  for (const LevelCase& c : contrast) EXPECT_EQ(XlsView_PictureContrast(c.value), c.want) << c.value;
}

TEST(XlsViwerPicture, BrightnessGivenWithoutContrastLightensOnly) {
  // All four pixels share one grey, so stretching the picture cannot change the sampled level and
  // any difference comes from the adjustment.
  PictureBook book({MakePng(2, 2, {0x808080, 0x808080, 0x808080, 0x808080})});
  ChartTestCanvas plain(30, 30), bright(30, 30);
  XlsPictureShape shape = ShapeAt(0, 0, 20, 20, 1);
  XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, plain.engine(), &shape);
  // Bit 1 marks the brightness as given and bit 2 the contrast. A contrast of 0 would mean level
  // -1000 if it were taken into account.
  shape.propertyFlags = 1;
  shape.brightness = 0x4000;
  shape.contrast = 0;  // not given: ignored
  XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, bright.engine(), &shape);
  EXPECT_TRUE(Near(plain.Rgb(10, 10), 0x808080)) << std::hex << plain.Rgb(10, 10);
  EXPECT_GT(bright.Rgb(10, 10) & 0xFF, plain.Rgb(10, 10) & 0xFF);
  // The neutral contrast given on its own keeps the picture as it is.
  ChartTestCanvas neutral(30, 30);
  shape.propertyFlags = 2;
  shape.contrast = 0x10000;
  XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, neutral.engine(), &shape);
  EXPECT_EQ(neutral.Rgb(10, 10), plain.Rgb(10, 10));
}

TEST(XlsViwerPicture, HostileShapesDrawNothing) {
  // Just enough of an EMF header to be recognised as a metafile: record type 1 at the start and
  // the signature at byte 40.
  std::vector<uint8_t> emf(80, 0);
  emf[0] = 1;
  std::memcpy(emf.data() + 40, " EMF", 4);
  PictureBook book({QuadrantPng(), emf, {1, 2, 3}});
  struct HostileCase {
    XlsPictureShape shape;
    const char* what;
  };
  // Both properties are given at far ends of their ranges on a drawable picture; the call must
  // still report success.
  XlsPictureShape extreme = ShapeAt(0, 0, 20, 20, 1);
  extreme.propertyFlags = 3;
  extreme.contrast = 0x7FFFFFFF;
  extreme.brightness = -0x8000;
  // The store holds three pictures counted from 1, so 0 and 4 both miss it. At three bytes a
  // pixel, the 30000 x 30000 case would need 2.7 GB.
  const HostileCase cases[] = {
      {ShapeAt(0, 0, 20, 20, 0), "index 0"},       {ShapeAt(0, 0, 20, 20, 4), "beyond the store"},
      {ShapeAt(0, 0, 20, 20, 2), "metafile"},      {ShapeAt(0, 0, 20, 20, 3), "undecodable"},
      {ShapeAt(0, 0, 0, 20, 1), "width 0"},        {ShapeAt(0, 0, 1e9, 1e9, 1), "huge"},
      {ShapeAt(0, 0, -20, 20, 1), "negative"},    {ShapeAt(0, 0, 30000, 30000, 1), "gigabytes"},
  };
  for (const HostileCase& c : cases) {
    ChartTestCanvas canvas(30, 30);
    ControlRecorder recorder(canvas.engine());
    // A picture that cannot be drawn is skipped and still returns 1; the empty image list is what
    // shows that nothing was painted.
    EXPECT_EQ(XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, &recorder, &c.shape), 1) << c.what;
    EXPECT_TRUE(recorder.With("image").empty()) << c.what;
  }
  ChartTestCanvas canvas(30, 30);
  EXPECT_EQ(XlsView_DrawPicture(&book.wb, V_LoadBitmapMemoryA, canvas.engine(), &extreme), 1);
  EXPECT_EQ(XlsView_DrawPicture(&book.wb, nullptr, canvas.engine(), &extreme), 1);
  EXPECT_EQ(XlsView_DrawPicture(nullptr, V_LoadBitmapMemoryA, canvas.engine(), &extreme), 1);
}

TEST(XlsViwerControls, ControlPicturesScaleFrom384Dpi) {
  // Size x resolution / 384: 64 x 96 / 384 = 16 and 64 x 150 / 384 = 25.
  EXPECT_EQ(XlsView_ScaleControlPicture(64, 96), 16);
  EXPECT_EQ(XlsView_ScaleControlPicture(64, 384), 64);
  EXPECT_EQ(XlsView_ScaleControlPicture(64, 150), 25);
  XlsWorkbook wb;
  wb.resolution = 96;
  ChartTestCanvas canvas(200, 100);
  ControlRecorder recorder(canvas.engine());
  const XlsCheckData check{11, 1, 1};
  const XlsObjectRect rect{100, 50, 120, 30};
  double label[2] = {0, 0};
  ASSERT_EQ(XlsView_DrawCheckControl(&wb, V_LoadBitmapMemoryA, &recorder, nullptr, nullptr, &check, &rect, label), 1);
  EXPECT_EQ(label[0], 128);  // 8 + 1.25 x 16 right of the control
  // The 16 pixel picture is centred in the height of 30: 50 + (30 - 16) / 2 = 57.
  EXPECT_EQ(label[1], 57);
  const std::vector<std::string> images = recorder.With("image");
  ASSERT_EQ(images.size(), 1u);
  // The picture starts half its width into the control, at 100 + 8. Only the beginning of the
  // recorded text is compared.
  EXPECT_EQ(images[0].rfind("image 108,57 16x16", 0), 0u) << images[0];
}

TEST(XlsViwerControls, PicturesByTypeStateAndLook) {
  std::vector<std::string> seen;
  for (int16_t type : {11, 12})
    for (int16_t state = 0; state <= 2; ++state)
      for (uint32_t look : {0u, 1u}) {
        const XlsCheckData check{type, state, look};
        uint32_t size = 0;
        const uint8_t* png = XlsView_CheckPicture(&check, &size);
        if (type == 12 && state == 2) {
          EXPECT_EQ(png, nullptr);
          continue;
        }
        ASSERT_NE(png, nullptr) << type << " " << state << " " << look;
        // The size is passed along because PNG data contains zero bytes, at which a plain C string
        // would end.
        seen.emplace_back(reinterpret_cast<const char*>(png), size);
      }
  // Two types x three states x two looks make 12, less the two looks of the mixed option button,
  // which has no picture.
  ASSERT_EQ(seen.size(), 10u);
  for (size_t i = 0; i < seen.size(); ++i)
    for (size_t k = i + 1; k < seen.size(); ++k) EXPECT_NE(seen[i], seen[k]) << i << " " << k;
  const XlsCheckData unknown{13, 0, 1};
  EXPECT_EQ(XlsView_CheckPicture(&unknown, nullptr), nullptr);
}

TEST(XlsViwerControls, MixedOptionButtonDrawsNothing) {
  XlsWorkbook wb;
  ChartTestCanvas canvas(100, 100);
  ControlRecorder recorder(canvas.engine());
  const XlsCheckData check{12, 2, 1};
  const XlsObjectRect rect{10, 20, 50, 20};
  // Starts at -1 so that the checks below prove the label point is written even when no picture is
  // drawn; it is then the control's own corner.
  double label[2] = {-1, -1};
  EXPECT_EQ(XlsView_DrawCheckControl(&wb, V_LoadBitmapMemoryA, &recorder, nullptr, nullptr, &check, &rect, label), 1);
  EXPECT_TRUE(recorder.With("image").empty());
  EXPECT_TRUE(recorder.With("rect").empty());
  EXPECT_EQ(label[0], 10);
  EXPECT_EQ(label[1], 20);
}

TEST(XlsViwerControls, ButtonAndDropDownArrowColours) {
  ChartTestCanvas canvas(100, 100);
  const XlsObjectRect rect{10, 10, 80, 80};
  ASSERT_EQ(XlsView_DrawButton(canvas.engine(), &rect), 1);
  EXPECT_EQ(canvas.Rgb(30, 30), 0xF0F0F0u);
  ChartTestCanvas arrow(100, 100);
  ASSERT_EQ(XlsView_DrawDropDownArrow(arrow.engine(), &rect), 1);
  EXPECT_EQ(arrow.Rgb(20, 20), 0xF0F0F0u);
  // Black alone would prove little, as an unpainted canvas reads 0 too; the grey found on the face
  // around it shows that this is the triangle.
  EXPECT_EQ(arrow.Rgb(50, 45), 0u);         // inside the triangle
  EXPECT_EQ(arrow.Rgb(50, 75), 0xF0F0F0u);  // below it
}

TEST(XlsViwerControls, ListArrowsSitInTheCellCorner) {
  XlsSheet sheet;
  XlsSheetGeometry geometry;
  // The default row height sets the side of the arrow square in this test.
  geometry.defaultRowPixels = 20;
  sheet.geometry = &geometry;
  ChartTestCanvas canvas(200, 100);
  for (uint8_t kind : {uint8_t(1), uint8_t(3)}) {
    ControlRecorder recorder(canvas.engine());
    const XlsListData list{1, kind};
    const XlsObjectRect cell{40, 10, 64, 30};
    ASSERT_EQ(XlsView_DrawComboBox(&sheet, &recorder, &list, &cell), 1);
    const std::vector<std::string> rects = recorder.With("rect");
    ASSERT_EQ(rects.size(), 1u);
    // The square sits at the bottom right of the cell: 40 + 64 - 20 = 84 and 10 + 30 - 20 = 20.
    EXPECT_EQ(rects[0], "rect 84,20 20x20");
    EXPECT_EQ(recorder.With("polygon").size(), 1u);
  }
  // A combo box form control: the field, its sunken edge and the arrow square.
  ControlRecorder recorder(canvas.engine());
  const XlsListData combo{1, 0};
  const XlsObjectRect field{10, 10, 100, 20};
  ASSERT_EQ(XlsView_DrawComboBox(&sheet, &recorder, &combo, &field), 1);
  const std::vector<std::string> rects = recorder.With("rect");
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0], "rect 10,10 100x20");
  // The field is as high as the square, so the arrow only moves to its right end: 10 + 100 - 20 =
  // 90.
  EXPECT_EQ(rects[1], "rect 90,10 20x20");
  // geometry is declared after sheet and so destroyed first; clearing the pointer keeps the sheet
  // from outliving what it points to.
  sheet.geometry = nullptr;
}

}  // namespace xls_viwer_controls_test
