// Colours read as each zone's recognition ends, taken by the page's colour
// detection only where they still hold.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OcrDrawnPage.h"
#include "OcrPage.h"
#include "OcrThreading.h"
#include "OcrTestPage.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"
#include "vkbitmap.h"

namespace {

using vkocr::ZoneColourReading;

// Readings handed to colour detection as a run would.
struct HeldReadings : vkocr::EarlyColourReadings {
  const std::vector<ZoneColourReading>& readings;
  explicit HeldReadings(const std::vector<ZoneColourReading>& r) : readings(r) {}
  const std::vector<ZoneColourReading>& Finished() override { return readings; }
};

// A zone's whole early reading, as a run's parts make it.
void ReadZoneEarly(vkocr::OcrPage* page, const vkocr::OcrZoneEntry& entry, const OcrCharacterRecord* characters,
                   size_t count, bool mobile, ZoneColourReading* out) {
  vkocr::ZoneColourReaderHandle reader = vkocr::PagesHelper_MakeZoneColourReader(page, mobile);
  out->done = reader &&
              vkocr::PagesHelper_BeginZoneColoursEarly(page, reader.get(), entry.zone.Bounds, entry.mostlyRejected != 0,
                                                       count, mobile, out) &&
              vkocr::PagesHelper_ReadCharacterColoursEarly(page, reader.get(), characters, 0, count, mobile, out);
}

constexpr uint32_t kEarlyRed = 0x0000A0;  // COLORREF: the palette page's ink

// Two zones of 'o' boxes, three to a word, in two rows of inks; the ink
// list holds COLORREFs the bitmap's depth can show.
struct EarlyColourPage {
  OcrTestEngine engine;
  VKOCRPAGE page = nullptr;
  CharacterList lists[2];
  bool ok = false;

  EarlyColourPage(int32_t bits, const VK_RGBQUAD* palette, const std::vector<uint32_t>& inks) {
    BITMAPHANDLE bitmap;
    memset(&bitmap, 0, sizeof(bitmap));
    bitmap.XResolution = bitmap.YResolution = 300;
    if (V_CreateBitmap(&bitmap, sizeof(bitmap), VK_MEMORY_CONVENTIONAL, 703, 260, bits, VK_ORDER_BGR,
                       const_cast<VK_RGBQUAD*>(palette), 1, nullptr, 0) != 1)
      return;
    V_FillBitmap(&bitmap, 0xFFFFFF);
    for (int z = 0; z < 2; ++z)
      for (int i = 0; i < 18; ++i) {
        const int left = 12 + 38 * i, top = 30 + 120 * z;
        lists[z].characters.push_back(MakeCharacter('o', left, top, left + 28, top + 40, i % 3 == 2 ? 4u : 0u));
        const uint32_t ink = inks[(i / 3 + z) % inks.size()];
        for (int y = top + 5; y < top + 36; ++y)
          for (int x = left + 4; x < left + 25; ++x) V_PutPixelColor(&bitmap, y, x, ink);
      }
    if (V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr) != 1) return;
    for (int z = 0; z < 2; ++z) {
      OcrZoneRecord zone = MakeZone(5, 20 + 120 * z, 697, 80 + 120 * z);
      if (V_OcrPage_AddZoneA(page, &zone) != 1) return;
      page->Zones()->Entry(z)->mostlyRejected = 0;
    }
    ok = true;
  }
  ~EarlyColourPage() {
    if (page) V_OcrPage_Destroy(page);
  }

  std::vector<ZoneColourReading> ReadEarly(bool mobile = false) {
    std::vector<ZoneColourReading> readings(2);
    for (int z = 0; z < 2; ++z)
      ReadZoneEarly(page, *page->Zones()->Entry(z), lists[z].characters.data(), lists[z].characters.size(), mobile,
                    &readings[z]);
    return readings;
  }
  // Every character's colour and ground, then each zone's colours, as
  // colour detection leaves them from the given early readings (or none).
  std::vector<uint32_t> Detect(const std::vector<ZoneColourReading>* early) {
    for (CharacterList& l : lists)
      for (auto& c : l.characters) c.Color = c.BackgroundColor = 0x123456;
    OcrZoneCharactersRecord zones[2] = {*&lists[0], *&lists[1]};
    OcrPageCharactersRecord results = {16, zones, 2};
    std::vector<ZoneColourReading> none;
    HeldReadings held(early ? *early : none);
    page->SetEarlyColours(early ? &held : nullptr);
    const int32_t status = vkocr::PagesHelper_DetectColors(page, &results);
    page->SetEarlyColours(nullptr);
    std::vector<uint32_t> out;
    EXPECT_EQ(status, 1);
    for (const CharacterList& l : lists)
      for (const auto& c : l.characters) out.insert(out.end(), {c.Color, c.BackgroundColor});
    for (int z = 0; z < 2; ++z)
      out.insert(out.end(), {page->Zones()->Entry(z)->zone.ForeColor, page->Zones()->Entry(z)->zone.BackColor});
    return out;
  }
};

struct EarlyLayout {
  const char* name;
  int32_t bits;
  bool redPalette;
  std::vector<uint32_t> inks;
};

std::vector<EarlyLayout> EarlyLayouts() {
  return {{"24-bit", 24, false, {0x0000FF, 0x00A000, 0xFF0000, 0x202020}},
          {"grey 8-bit", 8, false, {0x000000, 0x646464, 0xA0A0A0}},
          {"grey 4-bit", 4, false, {0x303030, 0x646464}},
          {"1-bit", 1, false, {0x000000}},
          {"8-bit red palette", 8, true, {kEarlyRed, 0x000000}}};
}

// A palette of ink red, black and white (the rest white).
std::vector<VK_RGBQUAD> RedPalette() {
  std::vector<VK_RGBQUAD> palette(256, VK_RGBQUAD{0xFF, 0xFF, 0xFF, 0});
  palette[0] = VK_RGBQUAD{0, 0, 0xA0, 0};
  palette[1] = VK_RGBQUAD{0, 0, 0, 0};
  return palette;
}

}  // namespace

TEST(ZoneEarlyColours, EarlyAndLateReadingsAgreeAndChangedInputsAreReadAgain) {
  // On every depth the early readings give the late reading's records;
  // after the characters, a zone or the phone flag changed they still do
  // (those parts are read again).
  const std::vector<VK_RGBQUAD> red = RedPalette();
  for (const EarlyLayout& layout : EarlyLayouts()) {
    SCOPED_TRACE(layout.name);
    EarlyColourPage p(layout.bits, layout.redPalette ? red.data() : nullptr, layout.inks);
    ASSERT_TRUE(p.ok);
    const std::vector<ZoneColourReading> early = p.ReadEarly();
    ASSERT_TRUE(early[0].done && early[1].done);
    ASSERT_EQ(early[0].characters.size(), 18u);
    const std::vector<uint32_t> late = p.Detect(nullptr);
    EXPECT_EQ(p.Detect(&early), late);
    if (layout.redPalette) {
      EXPECT_EQ(late[0], 0x000080u);  // the palette's dark red, quantized
    }
    const struct {
      const char* change;
      void (*apply)(EarlyColourPage&);
    } changes[] = {
        {"a box moved", [](EarlyColourPage& q) { q.lists[0].characters[4].Bounds.left += 6; }},
        {"a character removed",
         [](EarlyColourPage& q) { q.lists[1].characters.erase(q.lists[1].characters.begin() + 1); }},
        {"zone mostly rejected", [](EarlyColourPage& q) { q.page->Zones()->Entry(0)->mostlyRejected = 1; }},
        {"zone bounds", [](EarlyColourPage& q) { q.page->Zones()->Entry(1)->zone.Bounds.top += 30; }},
        {"phone image", [](EarlyColourPage& q) {
           ASSERT_EQ(V_OcrSettingManager_SetBooleanValueA(q.engine.settings,
                                                         "Recognition.Preprocess.MobileImagePreprocess", 1),
                     1);
         }}};
    for (const auto& c : changes) {
      SCOPED_TRACE(c.change);
      EarlyColourPage q(layout.bits, layout.redPalette ? red.data() : nullptr, layout.inks);
      ASSERT_TRUE(q.ok);
      const std::vector<ZoneColourReading> before = q.ReadEarly();
      c.apply(q);
      const std::vector<uint32_t> fresh = q.Detect(nullptr);
      EXPECT_EQ(q.Detect(&before), fresh);
    }
  }
}

TEST(ZoneEarlyColours, AReadingIsTakenExactlyWhereItsInputsMatch) {
  // Early readings planted green: taken for the characters whose box and
  // zone ground match, read again where the box moved, and not taken at
  // all once the bitmaps or the phone flag differ.
  EarlyColourPage p(24, nullptr, {0x000000});
  ASSERT_TRUE(p.ok);
  // Every character a word of its own, so that words keep each colour.
  for (CharacterList& l : p.lists)
    for (auto& c : l.characters) c.Positions = 4;
  const uint32_t green = 0x00FF00;
  auto planted = [&] {
    std::vector<ZoneColourReading> early = p.ReadEarly();
    for (ZoneColourReading& r : early)
      for (ZoneColourReading::Character& c : r.characters) c.colour = green, c.farthest = -1;
    return early;
  };
  std::vector<ZoneColourReading> early = planted();
  std::vector<uint32_t> taken = p.Detect(&early);
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(taken[2 * i], green) << i;

  p.lists[0].characters[4].Bounds.right -= 1;
  taken = p.Detect(&early);
  EXPECT_EQ(taken[2 * 4], 0u);
  EXPECT_EQ(taken[2 * 5], green);

  early = planted();
  early[1].source[0] ^= 1;  // another page bitmap
  taken = p.Detect(&early);
  EXPECT_EQ(taken[0], green);
  EXPECT_EQ(taken[2 * 18], 0u);

  early = planted();
  ASSERT_EQ(
      V_OcrSettingManager_SetBooleanValueA(p.engine.settings, "Recognition.Preprocess.MobileImagePreprocess", 1), 1);
  taken = p.Detect(&early);
  EXPECT_EQ(taken, p.Detect(nullptr));
  EXPECT_NE(taken[0], green);
}

TEST(ZoneEarlyColours, NoReadingWithoutAPageImageOrCharacters) {
  ZoneColourReading reading;
  reading.done = true;
  const OcrRect bounds = {0, 0, 10, 10};
  EXPECT_FALSE(vkocr::PagesHelper_BeginZoneColoursEarly(nullptr, nullptr, bounds, false, 0, false, &reading));
  EXPECT_FALSE(reading.done);
  EXPECT_FALSE(vkocr::PagesHelper_MakeZoneColourReader(nullptr, false));
  EarlyColourPage p(24, nullptr, {0x000000});
  ASSERT_TRUE(p.ok);
  reading.done = true;
  ASSERT_TRUE(vkocr::PagesHelper_BeginZoneColoursEarly(p.page, nullptr, bounds, false, 3, false, &reading));
  EXPECT_FALSE(reading.done);
  EXPECT_FALSE(vkocr::PagesHelper_ReadCharacterColoursEarly(p.page, nullptr, nullptr, 0, 3, false, &reading));
  EXPECT_FALSE(vkocr::PagesHelper_ReadCharacterColoursEarly(p.page, nullptr, nullptr, 0, 4, false, &reading));
  EXPECT_FALSE(vkocr::PagesHelper_BeginZoneColoursEarly(p.page, nullptr, bounds, false, 0, false, nullptr));
  EXPECT_FALSE(vkocr::PagesHelper_ReadCharacterColoursEarly(p.page, nullptr, nullptr, 0, 0, false, nullptr));
}

namespace {

// Each recognised character's code, box and colours, then each zone's colours.
std::vector<int64_t> ColourRecords(VKOCRPAGE page) {
  std::vector<int64_t> out;
  OcrPageCharactersRecord record = {sizeof(record), nullptr, 0};
  if (V_OcrPage_GetRecognizedCharacters(page, &record) != 1) return out;
  for (uint32_t z = 0; z < record.Count; ++z)
    for (uint32_t i = 0; i < record.Zones[z].Count; ++i) {
      const OcrCharacterRecord& c = record.Zones[z].Characters[i];
      out.insert(out.end(), {c.Code, c.Bounds.left, c.Bounds.top, c.Bounds.right, c.Bounds.bottom, c.Color,
                             c.BackgroundColor, c.FontStyles});
    }
  V_OcrPage_FreePageCharacters(&record);
  for (size_t z = 0; z < page->Zones()->Size(); ++z) {
    const OcrZoneRecord& zone = page->Zones()->Entry(static_cast<int32_t>(z))->zone;
    out.insert(out.end(), {zone.ForeColor, zone.BackColor});
  }
  return out;
}

// The drawn prose twice, apart, the second copy's ink red, as a page of
// the given depth (24, or 8 for grey); null where a step fails.
VKOCRPAGE InkedProsePage(OcrTestEngine& engine, const std::string& png, int32_t bits) {
  BITMAPHANDLE prose;
  memset(&prose, 0, sizeof(prose));
  if (V_LoadBitmapA(png.c_str(), &prose, sizeof(prose), 24, VK_ORDER_BGR, nullptr, nullptr) != 1) return nullptr;
  BITMAPHANDLE bitmap = MakeWhiteBitmap(2 * prose.Width + 300, 2 * prose.Height + 300, 24);
  V_CombineBitmap(&bitmap, 0, 0, prose.Width, prose.Height, &prose, 0, 0, VK_CB_COPY, 0);
  V_CombineBitmap(&bitmap, prose.Width + 300, prose.Height + 300, prose.Width, prose.Height, &prose, 0, 0, VK_CB_COPY,
                  0);
  for (int32_t y = prose.Height + 300; y < bitmap.Height; ++y)
    for (int32_t x = prose.Width + 300; x < bitmap.Width; ++x)
      if ((V_GetPixelColor(&bitmap, y, x) & 0xFF) < 128) V_PutPixelColor(&bitmap, y, x, 0x0000C0);
  V_FreeBitmap(&prose);
  VKOCRPAGE page = nullptr;
  if ((bits == 8 && V_ColorResBitmap(&bitmap, nullptr, sizeof(bitmap), 8, 0, nullptr, nullptr, 0) != 1) ||
      V_OcrPage_FromBitmap(engine.engine, &page, &bitmap, 1, nullptr, nullptr) != 1) {
    V_FreeBitmap(&bitmap);
    return nullptr;
  }
  return page;
}

}  // namespace

TEST(ZoneEarlyColours, ThreadedAndSerialRunsSaveTheSameColours) {
  // On a colour and on a grey page, a threaded run (colours read as zones
  // end) and a serial one (read afterwards) give the same records.
  OcrDrawnProsePage drawn("earlycolours", 10);
  ASSERT_FALSE(drawn.base.empty()) << "the test-page tool did not draw the page";
  for (int32_t bits : {24, 8}) {
    SCOPED_TRACE(bits);
    std::vector<int64_t> runs[2];
    for (int serial = 0; serial < 2; ++serial) {
      OcrTestEngine engine;
      VKOCRPAGE page = InkedProsePage(engine, drawn.base + ".png", bits);
      ASSERT_NE(page, nullptr);
      if (serial) {
        OcrSingleThreadedScope single;
        ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
      } else {
        ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
      }
      EXPECT_GE(page->Zones()->Size(), 2u);
      runs[serial] = ColourRecords(page);
      V_OcrPage_Destroy(page);
    }
    ASSERT_GT(runs[0].size(), 100u);
    EXPECT_EQ(runs[0], runs[1]);
    if (bits == 24) {
      // Red text was read as red: some character carries it.
      bool red = false;
      for (size_t i = 5; i < runs[0].size(); i += 8) red = red || runs[0][i] == 0x0000FF;
      EXPECT_TRUE(red);
    }
  }
}

TEST(ZoneEarlyColours, AStopWhileColoursAreReadLeavesNothingAndTheNextRunReadsAlike) {
  // Stopped early, half-way and near the end (colours of ended zones still
  // being read), a threaded run fails and leaves no records; the page then
  // reads as if never stopped.
  OcrDrawnProsePage drawn("earlystop", 10);
  ASSERT_FALSE(drawn.base.empty()) << "the test-page tool did not draw the page";
  OcrTestEngine engine;
  VKOCRPAGE page = InkedProsePage(engine, drawn.base + ".png", 24);
  ASSERT_NE(page, nullptr);
  struct Calls {
    int32_t count = 0, stopAt = -1;
  } calls;
  auto callback = [](const OcrProgressData*, void* user) -> int32_t {
    Calls* c = static_cast<Calls*>(user);
    return ++c->count == c->stopAt ? 7 : 1;
  };
  // The first run zones the page; the runs after it read those zones.
  ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
  ASSERT_EQ(V_OcrPage_Recognize(page, callback, &calls), 1);
  const std::vector<int64_t> full = ColourRecords(page);
  const int32_t total = calls.count;
  ASSERT_GT(total, 8);
  for (int32_t stopAt : {3, total / 2, total - 3}) {
    SCOPED_TRACE(stopAt);
    calls = Calls();
    calls.stopAt = stopAt;
    EXPECT_NE(V_OcrPage_Recognize(page, callback, &calls), 1);
    int32_t recognized = 1;
    V_OcrPage_IsRecognized(page, &recognized);
    EXPECT_EQ(recognized, 0);
    ASSERT_EQ(V_OcrPage_Recognize(page, nullptr, nullptr), 1);
    EXPECT_EQ(ColourRecords(page), full);
  }
  V_OcrPage_Destroy(page);
}
