// Zones of one flow of text (a zoning group) agree on fixed or proportional
// type, and their characters are numbered by the group part they join.
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

enum : uint32_t { kProportional = 0x20 };
// Two 32-bit values sit side by side in the character's Reserved2 bytes: the mark, then the
// number.
constexpr size_t kGroupMarkOffset = 0, kGroupNumberOffset = 4;

// Copying bytes avoids any demand on the alignment of EngineData. Nothing records the type of a
// slot, so each one must be read with the type it was written with, such as float for
// kZoneGroupFontSize.
template <typename T>
T Word(const OcrZoneRecord& zone, int offset) {
  T value;
  memcpy(&value, zone.EngineData + offset, sizeof(value));
  return value;
}
template <typename T>
void SetWord(OcrZoneRecord& zone, int offset, T value) {
  memcpy(zone.EngineData + offset, &value, sizeof(value));
}

void SetGroup(OcrCharacterRecord& c, int32_t mark, int32_t number) {
  memcpy(c.Reserved2 + kGroupMarkOffset, &mark, sizeof(mark));
  memcpy(c.Reserved2 + kGroupNumberOffset, &number, sizeof(number));
}

// Zones and results are paired by index, so loops may only run as far as the shorter of the two.
uint32_t ZoneCount(OcrPage* page, const OcrPageCharactersRecord* results) {
  const size_t zones = page->Zones()->Size();
  return results->Count < zones ? results->Count : static_cast<uint32_t>(zones);
}

bool EngineTextZone(const OcrZoneEntry& e) { return e.zone.IsEngineZone && e.zone.ZoneType == OcrZoneType_Text; }

// An engine text zone with characters in a group.
bool Grouped(const OcrZoneEntry& e, const OcrZoneCharactersRecord& list) {
  return EngineTextZone(e) && list.Count > 0 && Word<int32_t>(e.zone, kZoneGroupIndex) >= 0;
}

// Every character gets the same type, which wipes out a mixture within the zone.
void SetProportional(OcrZoneCharactersRecord& list, bool proportional) {
  for (uint32_t i = 0; i < list.Count; ++i) {
    if (proportional) list.Characters[i].FontStyles |= kProportional;
    else list.Characters[i].FontStyles &= ~kProportional;
  }
}

// Sum of -1 for proportional, +1 for fixed characters, over n.
double Vote(const OcrZoneCharactersRecord& list) {
  // Seven proportional and three fixed characters give -0.4. The callers treat 0 as proportional,
  // and the list must not be empty because its count is the divisor.
  int64_t sum = 0;
  for (uint32_t i = 0; i < list.Count; ++i) sum += (list.Characters[i].FontStyles & kProportional) ? -1 : 1;
  return static_cast<double>(sum) / list.Count;
}

// The first fields gather sums weighted by character count, so long zones outweigh short ones; the
// results are those sums divided by count. best is the index of the zone with the highest
// strength, -1 while no zone has been tallied.
struct GroupTally {
  double vote = 0, strength = 0, size = 0, weight = 0;
  int64_t count = 0;
  int32_t best = -1;
  double bestStrength = 0;
  // Results.
  double groupVote = 0, groupStrength = 0, groupSize = 0, groupWeight = 0;
};

// The group count of the first grouped zone, 0 when there is none.
int32_t GroupCount(OcrPage* page, const OcrPageCharactersRecord* results, uint32_t zones) {
  // One zone's count stands for the whole page, which is why users of a group index still check it
  // against this number.
  for (uint32_t z = 0; z < zones; ++z) {
    const OcrZoneEntry& e = *page->Zones()->Entry(static_cast<int32_t>(z));
    if (Grouped(e, results->Zones[z])) return Word<int32_t>(e.zone, kZoneGroupCount);
  }
  return 0;
}

}  // namespace

int32_t OcrCharacter_GroupMark(const OcrCharacterRecord& c) {
  int32_t value;
  memcpy(&value, c.Reserved2 + kGroupMarkOffset, sizeof(value));
  return value;
}
int32_t OcrCharacter_GroupNumber(const OcrCharacterRecord& c) {
  int32_t value;
  memcpy(&value, c.Reserved2 + kGroupNumberOffset, sizeof(value));
  return value;
}

// Works in three passes: each zone votes and is added to its group, the group's figures go back
// into its zones, and then the characters are set to one type. The setting governs only changes to
// characters; the figures in EngineData are written either way. With no grouped zone it returns
// before any of this.
int32_t PagesHelper_NormalizeZoneFonts(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return -13;
  int32_t normalization = 0;
  const int32_t status =
      page->Engine()->GetSettingManager()->GetBooleanValue("Recognition.Fonts.EnableNormalization", &normalization);
  if (status != 1) return status;
  const uint32_t zones = ZoneCount(page, results);
  const int32_t groups = GroupCount(page, results, zones);
  if (groups < 1) return 1;
  try {
    // Both vectors are allocated before any record changes, so a result of -1 from here means
    // zones and characters are untouched.
    std::vector<GroupTally> tally(static_cast<size_t>(groups));
    std::vector<double> zoneStrength(zones, 0);
    for (uint32_t z = 0; z < zones; ++z) {
      OcrZoneEntry& e = *page->Zones()->Entry(static_cast<int32_t>(z));
      OcrZoneCharactersRecord& list = results->Zones[z];
      const uint32_t n = list.Count;
      if (n == 0 || e.markedBoxes) continue;
      if (e.zone.ZoneType != OcrZoneType_Text && e.zone.ZoneType != OcrZoneType_Table) continue;
      // Tables and text zones not made by the engine belong to no group, so their own majority
      // decides.
      if (normalization && !EngineTextZone(e)) SetProportional(list, Vote(list) <= 0);
      const int32_t g = EngineTextZone(e) ? Word<int32_t>(e.zone, kZoneGroupIndex) : -1;
      if (g < 0 || g >= groups) continue;
      const double v = Vote(list);
      double size = 0;
      for (uint32_t i = 0; i < n; ++i) size += list.Characters[i].FontSize;
      size /= n;
      // Zones of up to 200 characters count for less. With 75 proportional and 25 fixed characters
      // the vote is -0.5, the weight 50 and the strength 0.25, stored as 25.
      double strength = std::fabs(v), weight = 100;
      if (n <= 200) {
        weight = std::trunc(n / 200.0 * 100);
        strength *= n / 200.0;
      }
      SetWord<int32_t>(e.zone, kZoneStyleDecision, v <= 0 ? static_cast<int32_t>(kProportional) : 0);
      SetWord<int32_t>(e.zone, kZoneStyleWeight, static_cast<int32_t>(weight));
      SetWord<int32_t>(e.zone, kZoneStyleStrength, static_cast<int32_t>(strength * 100));
      zoneStrength[z] = strength;
      GroupTally& t = tally[static_cast<size_t>(g)];
      // The zone casts all its characters for its majority type. That 100-character proportional
      // zone beside a 300-character fixed one gives 200 / 400, a group vote of 0.5.
      t.vote += v <= 0 ? -static_cast<double>(n) : n;
      t.count += n;
      t.strength += strength * n;
      t.size += size * n;
      t.weight += static_cast<double>(n) * weight;
      // The comparison is strict, so of equally strong zones the first one stays.
      if (t.best < 0 || t.bestStrength < strength) {
        t.best = static_cast<int32_t>(z);
        t.bestStrength = strength;
      }
    }
    for (GroupTally& t : tally) {
      // A group whose zones were all skipped keeps zeros, which also guards the divisions below.
      if (t.count == 0) continue;
      t.groupVote = t.vote / t.count;
      // In hundredths, as the zones keep their strength.
      t.groupStrength = t.strength / t.count * std::fabs(t.groupVote) * 100;
      t.groupSize = t.size / t.count;
      t.groupWeight = t.weight / t.count;
    }
    for (uint32_t z = 0; z < zones; ++z) {
      OcrZoneEntry& e = *page->Zones()->Entry(static_cast<int32_t>(z));
      // Marked-box zones gave no vote but do receive their group's figures here.
      if (!Grouped(e, results->Zones[z])) continue;
      const int32_t g = Word<int32_t>(e.zone, kZoneGroupIndex);
      if (g >= groups) continue;
      const GroupTally& t = tally[static_cast<size_t>(g)];
      SetWord<int32_t>(e.zone, kZoneGroupStyle, t.groupVote <= 0 ? static_cast<int32_t>(kProportional) : 0);
      SetWord<float>(e.zone, kZoneGroupFontSize, static_cast<float>(t.groupSize));
      SetWord<int32_t>(e.zone, kZoneGroupStrength, static_cast<int32_t>(t.groupStrength));
      SetWord<int32_t>(e.zone, kZoneGroupWeight, static_cast<int32_t>(t.groupWeight));
    }
    if (!normalization) return 1;
    int32_t pageBest = -1;
    double pageBestStrength = 0;
    for (const GroupTally& t : tally)
      if (t.best >= 0 && (pageBest < 0 || t.groupStrength > pageBestStrength)) {
        pageBest = t.best;
        pageBestStrength = t.groupStrength;
      }
    for (uint32_t z = 0; z < zones; ++z) {
      OcrZoneEntry& e = *page->Zones()->Entry(static_cast<int32_t>(z));
      if (!Grouped(e, results->Zones[z])) continue;
      const int32_t g = Word<int32_t>(e.zone, kZoneGroupIndex);
      if (g >= groups) continue;
      const GroupTally& t = tally[static_cast<size_t>(g)];
      // Disagreement inside a group lowers its strength. In the example above, a 300-character
      // zone that is fixed throughout has strength 1, so the mean is 0.8125; times the vote of 0.5
      // that makes about 40, a weak group.
      if (t.groupStrength < 71) {
        // A weak group follows the page's most certain zone; with none (all
        // its zones are marked boxes) the zone keeps its characters' types.
        if (pageBest < 0) continue;
        const OcrZoneRecord& best = page->Zones()->Entry(pageBest)->zone;
        SetProportional(results->Zones[z], Word<int32_t>(best, kZoneStyleDecision) == kProportional);
      } else {
        SetProportional(results->Zones[z], t.groupVote <= 0);
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

// Splits each group into parts of similar size measure. The first zone not yet taken starts a part
// with mark 1, later zones close to it join with mark 2, and both carry the starter's Id plus 1.
// Characters outside any group end with mark 0 and number -1.
int32_t PagesHelper_NumberGroupedCharacters(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return -13;
  const uint32_t zones = ZoneCount(page, results);
  const int32_t groups = GroupCount(page, results, zones);
  if (groups < 1) return 1;
  try {
    std::vector<std::vector<uint32_t>> members(static_cast<size_t>(groups));
    for (uint32_t z = 0; z < zones; ++z) {
      const OcrZoneEntry& e = *page->Zones()->Entry(static_cast<int32_t>(z));
      OcrZoneCharactersRecord& list = results->Zones[z];
      const int32_t g = EngineTextZone(e) ? Word<int32_t>(e.zone, kZoneGroupIndex) : -1;
      // Zones are added in page order, and that order decides which zone starts a part. Empty
      // zones get in too and are skipped below.
      if (g >= 0 && g < groups) members[static_cast<size_t>(g)].push_back(z);
      // Grouped zones too stay unnumbered until a part takes them.
      for (uint32_t i = 0; i < list.Count; ++i) SetGroup(list.Characters[i], 0, -1);
    }
    for (const std::vector<uint32_t>& group : members) {
      for (size_t k = 0; k < group.size(); ++k) {
        OcrZoneCharactersRecord& start = results->Zones[group[k]];
        // All characters of a zone get their mark together, so the first one tells whether the
        // zone is already taken.
        if (start.Count == 0 || OcrCharacter_GroupMark(start.Characters[0]) != 0) continue;
        const OcrZoneRecord& first = page->Zones()->Entry(static_cast<int32_t>(group[k]))->zone;
        const int32_t number = first.Id + 1;
        for (uint32_t i = 0; i < start.Count; ++i) SetGroup(start.Characters[i], 1, number);
        // Candidates are compared with the starting zone only, not with zones that joined later,
        // so a part can't drift step by step to another size.
        const double d1 = Word<double>(first, kZoneSizeMeasure);
        for (size_t j = k + 1; j < group.size(); ++j) {
          OcrZoneCharactersRecord& other = results->Zones[group[j]];
          if (other.Count == 0 || OcrCharacter_GroupMark(other.Characters[0]) != 0) continue;
          const double d2 = Word<double>(page->Zones()->Entry(static_cast<int32_t>(group[j]))->zone, kZoneSizeMeasure);
          const double difference = std::fabs(d2 - d1);
          bool far;
          // For small measures the plain difference decides: 2 and 5 go together, 2 and 6 don't.
          if (d1 <= 3 || d2 <= 3) {
            far = difference > 3;
          } else {
            const double ratio = d2 != 0 ? d1 / d2 : HUGE_VAL;
            // Both limits must be broken. The ratio is starter over candidate, so order matters: a
            // starter of 10 takes in 15 (0.67), while a starter of 15 leaves out 10 (1.5).
            far = difference > 4 && (ratio > 1.4 || ratio < 0.6);
          }
          if (far) continue;
          for (uint32_t i = 0; i < other.Count; ++i) SetGroup(other.Characters[i], 2, number);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

}  // namespace vkocr
