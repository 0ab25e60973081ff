// Zone and character colours read back from a colour page.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <random>
#include <vector>

#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrThreading.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"
#include "vkbitmap.h"

using namespace vkocr;

namespace {

// count 'o' characters in a row, pitch pixels apart and width wide (rows 40
// to 80), each inked 4 pixels inside its box; wordEnd(i) and ink(i) per
// character.
template <typename WordEnd, typename Ink>
void DrawLetters(BITMAPHANDLE* bitmap, CharacterList& list, int count, int pitch, int width, WordEnd wordEnd,
                 Ink ink) {
  for (int i = 0; i < count; ++i) {
    const int left = 20 + pitch * i;
    list.characters.push_back(MakeCharacter('o', left, 40, left + width, 80, wordEnd(i) ? 4u : 0u));
    for (int y = 45; y < 75; ++y)
      for (int x = left + 4; x < left + width - 4; ++x) V_PutPixelColor(bitmap, y, x, ink(i));
  }
}

// The colours of the characters of a page read as one zone, then the
// zone's fore and back colours; empty where a step fails.
std::vector<uint32_t> ReadZoneColours(OcrTestEngine& engine, BITMAPHANDLE& bitmap, CharacterList& list,
                                      OcrZoneRecord zone, int32_t rejected) {
  std::vector<uint32_t> colours;
  VKOCRPAGE page = nullptr;
  if (V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr) != 1) return colours;
  if (V_OcrPage_AddZoneA(page, &zone) == 1) {
    page->Zones()->Entry(0)->mostlyRejected = rejected;
    OcrZoneCharactersRecord zones[1] = {*&list};
    OcrPageCharactersRecord results = {16, zones, 1};
    if (PagesHelper_DetectColors(page, &results) == 1) {
      for (const auto& c : list.characters) colours.push_back(c.Color);
      colours.push_back(page->Zones()->Entry(0)->zone.ForeColor);
      colours.push_back(page->Zones()->Entry(0)->zone.BackColor);
    }
  }
  V_OcrPage_Destroy(page);
  return colours;
}

// The character, fore and back colours of a 300 dpi page of the given
// depth and width on the given paper, with what draw puts on it, read as
// one zone across it from row 30 to zone_bottom (32 bits: pixel by pixel;
// 24 bits: a row at a time).
std::vector<uint32_t> ReadDrawnPage(int bits, int width, uint32_t paper, int32_t rejected,
                                    const std::function<void(BITMAPHANDLE*, CharacterList&)>& draw,
                                    int zone_bottom = 90) {
  OcrTestEngine engine;
  BITMAPHANDLE bitmap;
  memset(&bitmap, 0, sizeof(bitmap));
  bitmap.XResolution = bitmap.YResolution = 300;
  if (V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, width, 200, bits, VK_ORDER_BGR, nullptr, 1,
                     nullptr, 0) != 1)
    return {};
  V_FillBitmap(&bitmap, paper);
  CharacterList list;
  draw(&bitmap, list);
  return ReadZoneColours(engine, bitmap, list, MakeZone(5, 30, width - 5, zone_bottom), rejected);
}

}  // namespace

TEST(ZoneColors, TextAndGroundColoursAreQuantized) {
  const struct {
    uint32_t ink;   // COLORREF
    uint32_t want;
  } cases[] = {{0xFF0000, 0xFF0000}, {0x646464, 0x808080}, {0x303030, 0x000000}};
  for (const auto& k : cases) {
    OcrTestEngine engine;
    BITMAPHANDLE bitmap = MakeWhiteBitmap(300, 200, 24);
    CharacterList list;
    DrawLetters(&bitmap, list, 5, 30, 20, [](int i) { return i == 1; }, [&](int) { return k.ink; });
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
    OcrZoneRecord zone = MakeZone(10, 30, 200, 90);
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    OcrZoneCharactersRecord zones[1] = {*&list};
    OcrPageCharactersRecord results = {16, zones, 1};
    ASSERT_EQ(PagesHelper_DetectColors(page, &results), 1);
    for (const auto& c : list.characters) {
      EXPECT_EQ(c.Color, k.want) << std::hex << k.ink;
      EXPECT_EQ(c.BackgroundColor, 0xFFFFFFu);
    }
    const OcrZoneRecord& z = page->Zones()->Entry(0)->zone;
    EXPECT_EQ(z.BackColor, 0xFFFFFFu);
    EXPECT_EQ(z.ForeColor, k.want);
    V_OcrPage_Destroy(page);
  }
}

TEST(ZoneColors, OneBitPagesAreReadRowByRow) {
  OcrTestEngine engine;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(300, 200, 1);
  CharacterList list;
  DrawLetters(&bitmap, list, 4, 30, 20, [](int i) { return i == 1; }, [](int) { return 0u; });
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  OcrZoneRecord zone = MakeZone(10, 30, 200, 90);
  ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
  page->Zones()->Entry(0)->mostlyRejected = 0;
  OcrZoneCharactersRecord zones[1] = {*&list};
  OcrPageCharactersRecord results = {16, zones, 1};
  for (auto& c : list.characters) c.Color = 0x123456;
  ASSERT_EQ(PagesHelper_DetectColors(page, &results), 1);
  for (const auto& c : list.characters) {
    EXPECT_EQ(c.Color, 0u);
    EXPECT_EQ(c.BackgroundColor, 0xFFFFFFu);
  }
  EXPECT_EQ(page->Zones()->Entry(0)->zone.ForeColor, 0u);
  EXPECT_EQ(page->Zones()->Entry(0)->zone.BackColor, 0xFFFFFFu);
  // A mostly rejected zone reads its ink as ground: the middle row crosses
  // the strokes, so only correctly read ink pixels make the ground black.
  page->Zones()->Entry(0)->mostlyRejected = 1;
  ASSERT_EQ(PagesHelper_DetectColors(page, &results), 1);
  EXPECT_EQ(page->Zones()->Entry(0)->zone.BackColor, 0u);
  V_OcrPage_Destroy(page);
}

TEST(ZoneColors, EveryPixelLayoutReadsTheSameColours) {
  // Red, green, blue and dark words; a 24-bit page of either byte order is
  // read a stretch of a row at a time, a 32-bit page pixel by pixel: all
  // three read the same colours.
  const uint32_t inks[] = {0x0000FF, 0x00FF00, 0xFF0000, 0x202020};
  const struct {
    int32_t bits, order;
  } layouts[] = {{32, VK_ORDER_BGR}, {24, VK_ORDER_BGR}, {24, VK_ORDER_RGB}};
  std::vector<uint32_t> reference;
  for (const auto& layout : layouts) {
    SCOPED_TRACE(testing::Message() << layout.bits << " bits, order " << layout.order);
    OcrTestEngine engine;
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    bitmap.XResolution = bitmap.YResolution = 300;
    ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 900, 200, layout.bits, layout.order,
                             nullptr, 1, nullptr, 0),
              1);
    V_FillBitmap(&bitmap, 0xFFFFFF);
    CharacterList list;
    DrawLetters(&bitmap, list, 16, 50, 30, [](int i) { return i % 4 == 3; }, [&](int i) { return inks[i / 4]; });
    VKOCRPAGE page = nullptr;
    ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
    OcrZoneRecord zone = MakeZone(10, 30, 880, 90);
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
    OcrZoneCharactersRecord zones[1] = {*&list};
    OcrPageCharactersRecord results = {16, zones, 1};
    ASSERT_EQ(PagesHelper_DetectColors(page, &results), 1);
    std::vector<uint32_t> colours;
    for (const auto& c : list.characters) {
      colours.push_back(c.Color);
      EXPECT_EQ(c.BackgroundColor, 0xFFFFFFu);
    }
    if (reference.empty()) {
      reference = colours;
      EXPECT_EQ(colours[4], 0x00FF00u);
      EXPECT_EQ(colours[8], 0xFF0000u);
    }
    EXPECT_EQ(colours, reference);
    V_OcrPage_Destroy(page);
  }
}

TEST(ZoneColors, PalettePagesReadAsTheir24BitForm) {
  // Grey words on 8-bit and 4-bit grey ramps, an 8-bit palette running
  // from white down to black (an index is no grey level) and a 1-bit page
  // whose two colours are the ink and white are read a row at a time
  // through their palettes: the same character, zone and page colours as
  // the 24-bit page drawn alike.
  const struct {
    uint32_t ink, want;
  } cases[] = {{0x000000, 0x000000}, {0x303030, 0x000000}, {0x646464, 0x808080}, {0xA0A0A0, 0x808080}};
  enum Palette { kNone, kRamp, kWhiteToBlack, kInkAndWhite };
  const struct {
    int bits;
    Palette palette;
  } pages[] = {{24, kNone}, {8, kRamp}, {4, kRamp}, {8, kWhiteToBlack}, {1, kInkAndWhite}};
  for (const auto& k : cases)
    for (const auto& kind : pages) {
      const int bits = kind.bits;
      SCOPED_TRACE(testing::Message() << std::hex << k.ink << std::dec << ", " << bits << " bits, palette "
                                      << kind.palette);
      OcrTestEngine engine;
      VK_RGBQUAD palette[256] = {};
      for (int i = 0; i < 256; ++i) {
        const uint8_t v = uint8_t(255 - i);
        palette[i] = VK_RGBQUAD{v, v, v, 0};
      }
      if (kind.palette == kInkAndWhite) {
        const uint8_t v = uint8_t(k.ink & 0xFF);
        palette[0] = VK_RGBQUAD{v, v, v, 0};
        palette[1] = VK_RGBQUAD{0xFF, 0xFF, 0xFF, 0};
      }
      BITMAPHANDLE bitmap;
      memset(&bitmap, 0, sizeof(bitmap));
      bitmap.XResolution = bitmap.YResolution = 300;
      ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 900, 200, bits, VK_ORDER_BGR,
                               kind.palette == kWhiteToBlack || kind.palette == kInkAndWhite ? palette : nullptr, 1,
                               nullptr, 0),
                1);
      V_FillBitmap(&bitmap, 0xFFFFFF);
      CharacterList list;
      DrawLetters(&bitmap, list, 16, 50, 30, [](int i) { return i % 4 == 3; }, [&](int) { return k.ink; });
      VKOCRPAGE page = nullptr;
      ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
      OcrZoneRecord zone = MakeZone(10, 30, 880, 90);
      ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
      OcrZoneCharactersRecord zones[1] = {*&list};
      OcrPageCharactersRecord results = {16, zones, 1};
      ASSERT_EQ(PagesHelper_DetectColors(page, &results), 1);
      uint32_t pageColour = 1;
      ASSERT_EQ(OcrPage_DetectPageColors(page, &pageColour), 1);
      for (const auto& c : list.characters) EXPECT_EQ(c.Color, k.want);
      EXPECT_EQ(page->Zones()->Entry(0)->zone.ForeColor, k.want);
      EXPECT_EQ(page->Zones()->Entry(0)->zone.BackColor, 0xFFFFFFu);
      EXPECT_EQ(pageColour, 0xFFFFFFu);
      V_OcrPage_Destroy(page);
    }
}

TEST(ZoneColors, ManyCharactersReadOnSeveralThreadsAsOnOne) {
  // Two zones of 360 characters each, in four inks: shared out between
  // readers or read on the calling thread alone, the same colours.
  const uint32_t inks[] = {0x0000FF, 0x00FF00, 0x202020, 0xFF0000};
  OcrTestEngine engine;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(640, 1300, 24);
  CharacterList lists[2];
  for (int z = 0; z < 2; ++z)
    for (int row = 0; row < 15; ++row)
      for (int col = 0; col < 24; ++col) {
        const int left = 10 + col * 26, top = 20 + z * 640 + row * 40, n = row * 24 + col;
        lists[z].characters.push_back(MakeCharacter('o', left, top, left + 20, top + 30, col % 5 == 4 ? 4u : 0u));
        for (int y = top + 4; y < top + 26; ++y)
          for (int x = left + 4; x < left + 16; ++x) V_PutPixelColor(&bitmap, y, x, inks[(n / 5 + z) % 4]);
      }
  VKOCRPAGE page = nullptr;
  ASSERT_EQ(V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr), 1);
  for (int z = 0; z < 2; ++z) {
    OcrZoneRecord zone = MakeZone(5, 10 + z * 640, 635, 630 + z * 640);
    ASSERT_EQ(V_OcrPage_AddZoneA(page, &zone), 1);
  }
  auto detect = [&] {
    for (CharacterList& l : lists)
      for (auto& c : l.characters) c.Color = 0x123456;
    OcrZoneCharactersRecord zones[2] = {*&lists[0], *&lists[1]};
    OcrPageCharactersRecord results = {16, zones, 2};
    EXPECT_EQ(PagesHelper_DetectColors(page, &results), 1);
    std::vector<uint32_t> colours;
    for (const CharacterList& l : lists)
      for (const auto& c : l.characters) colours.push_back(c.Color);
    for (int z = 0; z < 2; ++z) colours.push_back(page->Zones()->Entry(z)->zone.ForeColor);
    return colours;
  };
  const std::vector<uint32_t> shared = detect();
  std::vector<uint32_t> alone;
  {
    OcrSingleThreadedScope single;
    alone = detect();
  }
  EXPECT_EQ(shared, alone);
  EXPECT_EQ(shared[5], 0x00FF00u);   // second word, green
  EXPECT_EQ(shared[15], 0xFF0000u);  // fourth word
  EXPECT_EQ(shared[360], 0x00FF00u);  // the second zone starts an ink later
  V_OcrPage_Destroy(page);
}

TEST(ZoneColors, BoxHalvesReadAlikeRowByRowAndPixelByPixel) {
  // Each character's left half is dark red but for a near-black last
  // column, its right half blue, at odd and even widths: a 24-bit page read
  // a row at a time and a 32-bit page read pixel by pixel share the box out
  // into the same halves and bands, in a plain and a mostly rejected zone.
  // The paper is tinted, so the ground each box sums (four pixels a step
  // along a row) steers the ink read against it; narrow boxes end those
  // steps at every remainder. Boxes 63, 64 and 65 rows high sit at the
  // edge of the rows the ground pass keeps for the ink pass.
  const struct {
    int width, height;
  } boxes[] = {{16, 40}, {17, 40}, {20, 40}, {21, 40}, {30, 40}, {33, 40}, {4, 40}, {5, 40},
               {6, 40},  {7, 40},  {8, 40},  {9, 40},  {16, 63}, {17, 64}, {21, 65}, {9, 64}};
  auto draw = [&boxes](BITMAPHANDLE* bitmap, CharacterList& list) {
    int left = 13;
    for (const auto& box : boxes) {
      const int width = box.width;
      list.characters.push_back(MakeCharacter('o', left, 40, left + width, 40 + box.height, 4u));
      const int w = width + 1, split = left + (w + 1) / 2;  // the first column of the right half
      for (int y = 45; y < 36 + box.height; ++y)
        for (int x = left + 2; x < left + width - 1; ++x)
          V_PutPixelColor(bitmap, y, x, x == split - 1 ? 0x101010u : x < split ? 0x0000C0u : 0xFF0000u);
      left += width + 40;
    }
  };
  for (int rejected = 0; rejected < 2; ++rejected) {
    const std::vector<uint32_t> pixels = ReadDrawnPage(32, 1000, 0xD8E6F4, rejected, draw, 120);
    ASSERT_EQ(pixels.size(), std::size(boxes) + 2);
    EXPECT_EQ(ReadDrawnPage(24, 1000, 0xD8E6F4, rejected, draw, 120), pixels) << "rejected " << rejected;
  }
}

// A lone ink column at each offset in a box gives the box its colour, read
// a row at a time (the ground summed four pixels a step) as pixel by pixel.
TEST(ZoneColors, LoneInkColumnsAreReadAtEveryOffset) {
  auto draw = [](BITMAPHANDLE* bitmap, CharacterList& list) {
    for (int offset = 0; offset < 9; ++offset) {
      const int left = 13 + 60 * offset;
      list.characters.push_back(MakeCharacter('l', left, 40, left + 14, 80, 4u));
      for (int y = 45; y < 76; ++y) V_PutPixelColor(bitmap, y, left + offset, 0x0000C0u);
    }
  };
  for (int rejected = 0; rejected < 2; ++rejected) {
    const std::vector<uint32_t> pixels = ReadDrawnPage(32, 600, 0xFFFFFF, rejected, draw);
    ASSERT_EQ(pixels.size(), 9u + 2);
    for (size_t i = 0; i < 9 && !rejected; ++i) EXPECT_NE(pixels[i], 0u) << "offset " << i;
    EXPECT_EQ(ReadDrawnPage(24, 600, 0xFFFFFF, rejected, draw), pixels) << "rejected " << rejected;
  }
}

// A grey's distance from its one channel is the three channels' sum of
// squares, for every grey against black, white, greys and random colours.
TEST(ZoneColors, GreyDistanceIsTheChannelsSumOfSquares) {
  std::mt19937 random(7);
  std::vector<uint32_t> grounds = {0x000000u, 0xFFFFFFu, 0x808080u, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0x7F00FFu};
  for (int i = 0; i < 64; ++i) grounds.push_back(uint32_t(random()) & 0xFFFFFFu);
  for (uint32_t g : grounds) {
    const zone_colour_detail::GreyDistance distance(g);
    for (int32_t v = 0; v < 256; ++v) {
      int32_t want = 0;
      for (int i = 0; i < 3; ++i) {
        const int32_t d = v - int32_t((g >> (8 * i)) & 0xFF);
        want += d * d;
      }
      ASSERT_EQ(distance(v), want) << std::hex << g << std::dec << " v " << v;
    }
  }
}

// A box row's ground is summed four pixels a step: the channel sums and
// the count are the pixel-by-pixel ones for every start, end and remainder,
// in plain and mostly rejected zones, with full-range channels.
TEST(ZoneColors, GroundSumsFourPixelsAStepAreThePixelByPixelSums) {
  std::mt19937 random(31);
  std::vector<uint32_t> ground(64), colours(64);
  for (size_t i = 0; i < ground.size(); ++i) {
    ground[i] = random() % 3 ? 0xFFFFFFu : random() & 0xFFFFFEu;  // white where the low byte is 255
    if (random() % 5 == 0) ground[i] = 0x000000FFu;                // white by its low byte alone
    colours[i] = random() % 4 ? uint32_t(random()) : 0xFFFFFFFFu;
  }
  for (int rejected = 0; rejected < 2; ++rejected)
    for (int32_t from = 0; from < 12; ++from)
      for (int32_t to = from - 1; to < 64; ++to) {
        int64_t want[4] = {0, 0, 0, 0};
        for (int32_t x = from; x <= to; ++x)
          if (((ground[size_t(x)] & 0xFF) == 255) != (rejected != 0)) {
            for (int i = 0; i < 3; ++i) want[i] += (colours[size_t(x)] >> (8 * i)) & 0xFF;
            ++want[3];
          }
        int64_t got[4] = {0, 0, 0, 0};
        int32_t x = zone_colour_detail::AddGroundFours(ground.data(), colours.data(), from, to, rejected != 0, got);
        EXPECT_GE(x, from);
        EXPECT_LE(to - x, 2) << from << ".." << to;  // at most three left
        for (; x <= to; ++x)
          if (((ground[size_t(x)] & 0xFF) == 255) != (rejected != 0)) {
            for (int i = 0; i < 3; ++i) got[i] += (colours[size_t(x)] >> (8 * i)) & 0xFF;
            ++got[3];
          }
        for (int i = 0; i < 4; ++i) ASSERT_EQ(got[i], want[i]) << from << ".." << to << " rejected " << rejected;
      }
}

// A grey row's colours sixteen levels a step are (v, v, v) for every width
// and start, and nothing past the row's end is written.
TEST(ZoneColors, GreyLevelColoursAreTheLevelsTimesThree) {
  std::mt19937 random(47);
  std::vector<uint8_t> levels(80);
  for (uint8_t& v : levels) v = static_cast<uint8_t>(random());
  levels[3] = 0, levels[4] = 255;
  for (int32_t start = 0; start < 3; ++start)
    for (int32_t width = 0; width + start <= 72; ++width) {
      std::vector<uint32_t> colours(size_t(width) + 4, 0xDEADBEEFu);
      zone_colour_detail::GreyLevelColours(levels.data() + start, width, colours.data());
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t v = levels[size_t(start + x)];
        ASSERT_EQ(colours[size_t(x)], v | v << 8 | v << 16) << start << " " << width << " " << x;
      }
      for (size_t x = size_t(width); x < colours.size(); ++x) ASSERT_EQ(colours[x], 0xDEADBEEFu) << width;
    }
}

TEST(ZoneColors, TwoColourPalettesReadAsTheir24BitForm) {
  // Dark red words on a 1-bit page whose palette is dark red and white, at
  // a width that leaves a part byte, the last word ending on the page's last
  // column; 1, 4 and 8 bits a pixel with that palette read the same
  // colours as the 24-bit page drawn alike.
  const uint32_t red = 0x0000A0;  // COLORREF
  const int32_t width = 903;
  std::vector<uint32_t> reference;
  for (int bits : {24, 8, 4, 1}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    OcrTestEngine engine;
    VK_RGBQUAD palette[256] = {};
    palette[0] = VK_RGBQUAD{0, 0, 0xA0, 0};
    for (int i = 1; i < 256; ++i) palette[i] = VK_RGBQUAD{0xFF, 0xFF, 0xFF, 0};
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    bitmap.XResolution = bitmap.YResolution = 300;
    ASSERT_EQ(V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, width, 200, bits, VK_ORDER_BGR,
                             bits == 24 ? nullptr : palette, 1, nullptr, 0),
              1);
    V_FillBitmap(&bitmap, 0xFFFFFF);
    CharacterList list;
    for (int left = 20; left + 30 <= width; left += 50) {
      const bool last = left + 80 > width;
      const int right = last ? width - 1 : left + 30;
      list.characters.push_back(MakeCharacter('o', left, 40, right, 80, (left / 50) % 3 == 2 || last ? 4u : 0u));
      for (int y = 45; y < 75; ++y)
        for (int x = left + 4; x <= (last ? right : right - 4); ++x) V_PutPixelColor(&bitmap, y, x, red);
    }
    const std::vector<uint32_t> colours = ReadZoneColours(engine, bitmap, list, MakeZone(10, 30, width - 1, 90), 0);
    ASSERT_EQ(colours.size(), list.characters.size() + 2);
    if (reference.empty()) {
      reference = colours;
      EXPECT_EQ(colours.front(), 0x000080u);
      EXPECT_EQ(colours[colours.size() - 3], 0x000080u);  // the word on the last column
      EXPECT_EQ(colours.back(), 0xFFFFFFu);
    } else {
      EXPECT_EQ(colours, reference);
    }
  }
}
