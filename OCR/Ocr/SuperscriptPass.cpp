/*
 * Fits a second list of readings into a zone's character list by comparing boxes.
 * RecognitionData_MergeSecondPass walks the listed old characters, finds the readings that cover
 * each one and hands them to one of three replacers: one for one, one by several, or several by
 * one. A running shift, insertions minus removals so far, turns an index noted before the merge
 * into its place now, so the listed indices must ascend. RecognitionData_DegreeSignRules is a
 * separate step over a whole list.
 */
#include "SuperscriptPass.h"

#include <algorithm>
#include <cwctype>

#include "ZoneCharacters.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr int32_t kQuote = 34, kApostrophe = 39, kGrave = 96, kDegree = 176, kLowQuote = 8222, kDotlessI = 305;
// kScripts covers the superscript bit 0x40 and the bit 0x80, so a test against it accepts either.
constexpr uint32_t kSuperscript = 0x40, kScripts = 0xC0;

// The cast comes before the product, so large boxes multiply in 64 bits.
int64_t Area(const OcrRect& r) { return static_cast<int64_t>(r.right - r.left) * (r.bottom - r.top); }
int64_t Overlap(const OcrRect& a, const OcrRect& b) { return Area(OcrRect_Intersect(a, b)); }

// Positions, LeadingSpaces, FontStyles and ActualBase stay as they were, so callers settle spacing
// and end flags themselves.
void TakeIdentity(OcrCharacterRecord& to, const OcrCharacterRecord& from) {
  to.Code = from.Code;
  to.GuessCode1 = from.GuessCode1;
  to.GuessCode2 = from.GuessCode2;
  to.Confidence = from.Confidence;
  to.GuessConfidence1 = from.GuessConfidence1;
  to.GuessConfidence2 = from.GuessConfidence2;
  to.Bounds = from.Bounds;
}

bool AnyOf(int32_t code, const wchar_t* set) {
  for (; *set; ++set)
    if (static_cast<int32_t>(*set) == code) return true;
  return false;
}

// A small raised mark that reads as a letter or digit is an apostrophe.
bool RaisedApostrophe(const OcrCharacterRecord& o) {
  const int32_t h = o.Bounds.bottom - o.Bounds.top, w = o.Bounds.right - o.Bounds.left;
  // With ActualBase 30, a box 10 high and 8 wide passes both size tests; at 9 wide it fails the
  // second.
  return o.ActualBase / 3 >= h && h * 0.8 >= w && (o.FontStyles & kSuperscript) && o.Code != kDegree &&
         o.Code != kGrave;
}

// True when the shared area reaches half of either box: with areas 100 and 400, an overlap of 50
// is enough and 49 is not. The zero test matters for boxes of area 0 or 1, whose half is 0.
bool Belongs(const OcrCharacterRecord& reading, const OcrCharacterRecord& old) {
  const int64_t i = Overlap(reading.Bounds, old.Bounds);
  return i != 0 && !(i < Area(reading.Bounds) / 2 && i < Area(old.Bounds) / 2);
}

}  // namespace

void RecognitionData_ReplaceSingle(OcrCharacterRecord& o, const OcrCharacterRecord& n) {
  const int32_t h = o.Bounds.bottom - o.Bounds.top;
  if (o.Code == kQuote && n.Code == 'H') {
    // A quote above 79 stays if it is low or surer by 10. At 85 against 76 the margin is missed
    // (85 < 86), so the height decides.
    if (o.Confidence > 79 && (o.ActualBase / 2 >= h || o.Confidence >= n.Confidence + 10)) return;
  } else if (o.Code != kQuote && RaisedApostrophe(o) && std::iswalnum(static_cast<wint_t>(n.Code))) {
    OcrCharacters_ReplaceCode(&o, 0, kApostrophe);
    return;
  }
  TakeIdentity(o, n);
}

// The first branches keep or recode the old character as a single one; otherwise it is split, one
// record per reading.
int32_t RecognitionData_ReplaceOneBySeveral(const OcrZoneCharactersHandle* second, OcrZoneCharactersHandle* zone,
                                            int32_t index, int32_t first, int32_t last, int32_t* shift) {
  const OcrCharacterRecord* run = second->list->Characters;
  OcrCharacterRecord& o = zone->list->Characters[index];
  const int32_t h = o.Bounds.bottom - o.Bounds.top;
  const bool pair = last - first + 1 == 2;
  auto both = [&](const wchar_t* set) { return pair && AnyOf(run[first].Code, set) && AnyOf(run[last].Code, set); };
  if (o.Code == '*') {
    int32_t lowest = run[first].Confidence;
    for (int32_t j = first; j <= last; ++j) lowest = std::min(lowest, run[j].Confidence);
    // A star surer than the weakest reading stays; otherwise it becomes the last reading alone,
    // and nothing is inserted.
    if (o.Confidence > lowest) return 1;
    TakeIdentity(o, run[last]);
    return 1;
  }
  if (o.Code == kQuote && o.ActualBase / 2 >= h && both(L"l|13I")) return 1;
  if (o.Code == kLowQuote && o.ActualBase < h && pair && run[first].Code == kDotlessI && run[last].Code == kDotlessI)
    return 1;
  // A low H read as two vertical strokes is a double quote whose marks were joined.
  if (o.Code == 'H' && o.ActualBase / 2 >= h && both(L"I1l|")) {
    OcrCharacters_ReplaceCode(zone->list->Characters, index, kQuote);
    return 1;
  }
  if (RaisedApostrophe(o)) {
    OcrCharacters_ReplaceCode(zone->list->Characters, index, kApostrophe);
    return 1;
  }
  const int32_t leading = o.LeadingSpaces;
  // The existing record becomes the last reading because it already carries the end flags in
  // Positions, which must stay on the final character.
  TakeIdentity(o, run[last]);
  o.LeadingSpaces = 0;
  // Going backwards and inserting at the same index gives reading order. For readings 3 to 5 the
  // record holds 5, then 4 and 3 go in before it, and shift grows by 2.
  for (int32_t j = last - 1; j >= first; --j) {
    OcrCharacterRecord copy = zone->list->Characters[index];
    TakeIdentity(copy, run[j]);
    copy.Positions = 0;
    copy.LeadingSpaces = j == first ? leading : 0;
    const int32_t status = OcrCharacters_Insert(zone, index, copy);
    if (status != 1) return status;
    ++*shift;
  }
  return 1;
}

int32_t RecognitionData_ReplaceSeveralByOne(const OcrCharacterRecord& n, OcrZoneCharactersHandle* zone,
                                            const std::vector<int32_t>& listed, int32_t from, int32_t to,
                                            int32_t* shift) {
  OcrCharacterRecord* c = zone->list->Characters;
  const int32_t head = listed[static_cast<size_t>(from)] + *shift;
  // Taken before the removals below, which delete the record it comes from.
  const uint32_t tail = c[listed[static_cast<size_t>(to)] + *shift].Positions;
  TakeIdentity(c[head], n);
  // The last one's ends: its bits are already the character's own (line,
  // paragraph, word, zone, page), so they carry over as they are.
  c[head].Positions |= tail & 0x1F;
  // Each removal moves the later characters down by one. For listed 4, 5, 6 and shift 0, index 5
  // goes first, then 6 - 1 = 5, leaving shift at -2.
  for (int32_t k = from + 1; k <= to; ++k) {
    const int32_t status = OcrCharacters_Remove(zone, listed[static_cast<size_t>(k)] + *shift);
    if (status != 1) return status;
    --*shift;
  }
  return 1;
}

int32_t RecognitionData_MergeSecondPass(OcrZoneCharactersHandle* second, OcrZoneCharactersHandle* zone,
                                        const std::vector<int32_t>& listed) {
  int32_t shift = 0;
  const int32_t count = static_cast<int32_t>(listed.size());
  for (int32_t c = 0; c < count;) {
    const int32_t index = listed[static_cast<size_t>(c)] + shift;
    const OcrCharacterRecord& o = zone->list->Characters[index];
    const int64_t half = Area(o.Bounds) / 2;
    int32_t first = -1, last = -1;
    for (int32_t j = 0; j < static_cast<int32_t>(second->list->Count); ++j) {
      const OcrCharacterRecord& n = second->list->Characters[j];
      const int64_t i = Overlap(n.Bounds, o.Bounds), an = Area(n.Bounds);
      if (first < 0) {
        if (i != 0 && (i >= an / 2 || i >= half)) first = last = j;
      } else if (i != 0 && !(i < an / 2 && i < half)) {
        last = j;
      } else {
        // Readings for one character must be neighbours, so the first miss after a match ends the
        // run.
        break;
      }
    }
    int32_t next = c + 1;
    if (first >= 0) {
      int32_t status = 1;
      if (last > first) {
        status = RecognitionData_ReplaceOneBySeveral(second, zone, index, first, last, &shift);
      } else {
        const OcrCharacterRecord reading = second->list->Characters[first];
        int32_t to = c;
        // One reading may also cover the following listed characters; these are consumed together
        // and skipped by next.
        while (to + 1 < count && Belongs(reading, zone->list->Characters[listed[static_cast<size_t>(to + 1)] + shift]))
          ++to;
        if (to == c)
          RecognitionData_ReplaceSingle(zone->list->Characters[index], reading);
        else
          status = RecognitionData_ReplaceSeveralByOne(reading, zone, listed, c, to, &shift);
        next = to + 1;
      }
      if (status != 1) return status;
      // From the back, so the lower indices stay valid. A used reading cannot match a later
      // character.
      for (int32_t j = last; j >= first; --j) OcrCharacters_Remove(second, j);
    }
    c = next;
  }
  return 1;
}

void RecognitionData_DegreeSignRules(OcrZoneCharactersRecord* list) {
  OcrCharacterRecord* c = list->Characters;
  const int32_t n = static_cast<int32_t>(list->Count);
  int32_t scripts = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (c[k].FontStyles & kScripts) ++scripts;
    // Work is done where Positions has bit 4, once some raised or lowered character has been seen.
    // The inner loop restarts at 0, but a converted sign has lost its superscript bit and is not
    // converted twice.
    if (!(c[k].Positions & 4) || scripts == 0) continue;
    for (int32_t i = 0; i <= k; ++i) {
      OcrCharacterRecord& x = c[i];
      const int32_t code = x.Code;
      if ((code == 'O' || code == 'o' || code == '0') && (x.FontStyles & kSuperscript)) {
        const int32_t w = x.Bounds.right - x.Bounds.left, h = x.Bounds.bottom - x.Bounds.top;
        bool degree = false;
        if (i == 0)
          degree = w * 1.1 > h && i + 1 < k && !std::iswalnum(static_cast<wint_t>(c[i + 2].Code)) &&
                   AnyOf(c[i + 1].Code, L"CFKcfk");
        else
          degree = w * 1.1 > h && c[i - 1].Code >= '0' && c[i - 1].Code <= '9';
        if (degree) {
          OcrCharacters_ReplaceCode(c, i, kDegree);
          x.FontStyles &= ~kSuperscript;
        }
      } else if (code == kDegree || code == kQuote || code == kApostrophe || code == kGrave) {
        // These marks sit high by nature, so the superscript style is dropped.
        x.FontStyles &= ~kSuperscript;
      }
    }
  }
}

}  // namespace vkocr
