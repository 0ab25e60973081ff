// Fixed or proportional type across the zones of zoning groups, and the
// numbering of group parts, on hand-built pages.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrTestPage.h"
#include "OcrZoneCollection.h"
#include "ZoneCharacterLists.h"
#include "ZonePostProcessing.h"

using namespace vkocr;

namespace {

// Builds a page of stacked zones with made-up characters and grouping data, for tests that run
// font normalisation or part numbering and read the outcome back. Results appear in two places:
// the characters' style bits and marks, and the values stored in each zone's engine data. One
// index addresses a zone in the page, in lists and in records, so zones are added only through
// AddZone. Results is called after the last AddZone, because it takes the records from the lists
// as they are then.
struct GroupPage {
  OcrTestPage test{1600, 1200};
  std::vector<CharacterList> lists;
  std::vector<OcrZoneCharactersRecord> records;
  OcrPageCharactersRecord page{16, nullptr, 0};

  OcrPage* Page() { return test.page; }
  OcrZoneEntry& Entry(int i) { return *Page()->Zones()->Entry(i); }

  // A zone of proportional and fixed characters; group -1 makes a user zone.
  void AddZone(int proportional, int fixed, int32_t group, int32_t groups = 1, double measure = 10) {
    const int index = static_cast<int>(lists.size());
    OcrZoneRecord zone = MakeZone(10, 10 + 50 * index, 500, 50 + 50 * index);
    EXPECT_EQ(V_OcrPage_AddZoneA(test.page, &zone), 1);
    OcrZoneEntry& e = Entry(index);
    if (group >= 0) {
      // Only engine zones get grouping data; a user zone keeps its engine data as created.
      e.zone.IsEngineZone = 1;
      memcpy(e.zone.EngineData + kZoneGroupIndex, &group, 4);
      memcpy(e.zone.EngineData + kZoneGroupCount, &groups, 4);
      memcpy(e.zone.EngineData + kZoneSizeMeasure, &measure, 8);
    }
    CharacterList list;
    // The proportional characters come first, with style bit 0x20, and the fixed ones follow
    // without it.
    for (int i = 0; i < proportional + fixed; ++i)
      list.characters.push_back(MakeCharacter('a', 10 + i, 10, 11 + i, 20, 0, i < proportional ? 0x20u : 0u, 10));
    lists.push_back(list);
  }
  OcrPageCharactersRecord* Results() {
    // Cleared first so that a second call does not list the zones twice. The returned pointer
    // refers to this object's own storage and must not outlive it.
    records.clear();
    for (auto& l : lists) records.push_back(*&l);
    page.Zones = records.data();
    page.Count = static_cast<uint32_t>(records.size());
    return &page;
  }
  int Proportional(int zone) {
    int n = 0;
    for (const auto& c : lists[static_cast<size_t>(zone)].characters) n += (c.FontStyles & 0x20) ? 1 : 0;
    return n;
  }
  int32_t Word(int zone, int offset) {
    int32_t v;
    memcpy(&v, Entry(zone).zone.EngineData + offset, 4);
    return v;
  }
};

}  // namespace

TEST(ZoneGroups, UserZoneMajorityOnlyOnPagesWithGroups) {
  {
    GroupPage p;
    p.AddZone(3, 2, -1);
    ASSERT_EQ(PagesHelper_NormalizeZoneFonts(p.Page(), p.Results()), 1);
    EXPECT_EQ(p.Proportional(0), 3);  // no grouped zone: nothing changes
  }
  const struct {
    int proportional, fixed;
  } cases[] = {{3, 2}, {2, 2}};
  for (const auto& k : cases) {
    GroupPage p;
    p.AddZone(k.proportional, k.fixed, -1);
    // One grouped zone anywhere on the page is enough to have the user zone's vote applied.
    p.AddZone(5, 0, 0);
    ASSERT_EQ(PagesHelper_NormalizeZoneFonts(p.Page(), p.Results()), 1);
    EXPECT_EQ(p.Proportional(0), k.proportional + k.fixed);  // a tie counts as proportional
  }
}

TEST(ZoneGroups, WeakGroupFollowsThePagesMostCertainZone) {
  GroupPage p;
  p.AddZone(60, 40, 0, 2);  // vote -0.2, weight 50, strength 10 hundredths
  p.AddZone(0, 300, 1, 2);  // all fixed, a strong group
  ASSERT_EQ(PagesHelper_NormalizeZoneFonts(p.Page(), p.Results()), 1);
  EXPECT_EQ(p.Word(0, kZoneStyleDecision), 0x20);
  EXPECT_EQ(p.Word(0, kZoneStyleWeight), 50);
  EXPECT_EQ(p.Word(0, kZoneStyleStrength), 10);
  EXPECT_EQ(p.Word(0, kZoneGroupStrength), 10);
  EXPECT_EQ(p.Word(0, kZoneGroupStyle), 0x20);
  EXPECT_EQ(p.Word(1, kZoneGroupStrength), 100);
  float size = 0;
  memcpy(&size, p.Entry(0).zone.EngineData + kZoneGroupFontSize, 4);
  EXPECT_EQ(size, 10.0f);
  // Zone 0 decided for proportional itself (0x20), 60 characters to 40, but its group's strength
  // of 10 gives way to the 100 of group 1. Its characters all turn fixed while the recorded
  // decision stays.
  EXPECT_EQ(p.Proportional(0), 0);
  EXPECT_EQ(p.Proportional(1), 0);

  // Normalisation off: the statistics are kept, the characters are not touched.
  GroupPage q;
  // The setting belongs to the engine of q's own page, so p is unaffected.
  ASSERT_EQ(q.Page()->Engine()->GetSettingManager()->SetBooleanValue("Recognition.Fonts.EnableNormalization", 0), 1);
  q.AddZone(60, 40, 0, 2);
  q.AddZone(0, 300, 1, 2);
  ASSERT_EQ(PagesHelper_NormalizeZoneFonts(q.Page(), q.Results()), 1);
  EXPECT_EQ(q.Word(0, kZoneStyleStrength), 10);
  EXPECT_EQ(q.Proportional(0), 60);
}

TEST(ZoneGroups, PartsJoinZonesOfSimilarSize) {
  // Neither difference nor ratio decides alone: 10 and 15 join with a difference of 5 while 2 and
  // 5.5 do not with 3.5, and 2 and 4.5 join at a ratio of 2.25 while 10 and 17 do not at 1.7.
  const struct {
    double d1, d2;
    bool join;
  } cases[] = {{10, 15, true}, {10, 17, false}, {2, 5.5, false}, {2, 4.5, true}};
  for (const auto& k : cases) {
    GroupPage p;
    p.AddZone(2, 0, -1);
    p.AddZone(2, 0, 0, 1, k.d1);
    p.AddZone(2, 0, 0, 1, k.d2);
    ASSERT_EQ(PagesHelper_NumberGroupedCharacters(p.Page(), p.Results()), 1);
    // The user zone belongs to no group, which shows as mark 0 and number -1. It still takes the
    // first Id, so the grouped zones have Ids 1 and 2.
    const OcrCharacterRecord& user = p.lists[0].characters[0];
    EXPECT_EQ(OcrCharacter_GroupMark(user), 0);
    EXPECT_EQ(OcrCharacter_GroupNumber(user), -1);
    const OcrCharacterRecord& a = p.lists[1].characters[1];
    const OcrCharacterRecord& b = p.lists[2].characters[1];
    EXPECT_EQ(OcrCharacter_GroupMark(a), 1);
    EXPECT_EQ(OcrCharacter_GroupNumber(a), 2);  // the Id of its first zone + 1
    EXPECT_EQ(OcrCharacter_GroupMark(b), k.join ? 2 : 1) << k.d1 << " " << k.d2;
    // A joined zone continues the part with mark 2 and shares its number 2. A separate one starts
    // a new part at mark 1, numbered 2 + 1 = 3 from its own Id.
    EXPECT_EQ(OcrCharacter_GroupNumber(b), k.join ? 2 : 3);
  }
}
