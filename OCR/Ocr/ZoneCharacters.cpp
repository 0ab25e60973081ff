/*
 * Turns the recogniser's raw characters, or a zone's marked boxes, into the list of character
 * records the library works with, and edits that list. Both converters size a zeroed list, fill it
 * by index in reading order, and for each record first set the break and style flags, then extend
 * the box of the current line, which the next record's flags depend on. Engine characters then go
 * through passes that split ligatures, join quote strokes and raise misread capitals. The list's
 * Count and the handle's capacity have to stay in step, so insertions and removals go through the
 * OcrCharacters functions. An insertion can move the array, after which earlier pointers into it
 * are stale.
 */
#include "ZoneCharacters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "CharacterCalculator.h"
#include "Engine/preproc_results.h"
#include "OcrMemory.h"
#include "OcrZone.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr size_t kRotationOffset = 0;  // first two reserved bytes after Language
constexpr int32_t kEngineRejectMark = '~';
const wchar_t kCurrencyAndOperators[] = L".+-*/\\$#&%^\u20AC\u00A5\u00A3";

// Only the all-zero rect counts as empty; it stands for "no line started yet" in the line box.
bool IsEmpty(const OcrRect& r) { return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0; }

// The answer -1 means the zone prescribes no turn, which differs from a turn of 0: the caller may
// then choose a rotation by language.
int32_t PerspectiveRotation(int32_t view) {
  return view == 8 ? 90 : view == 3 ? 180 : view == 6 ? 270 : -1;
}

bool IsWideScriptLanguage(int32_t language) { return language >= 29 && language <= 32; }

// Fresh list of 2 x count zeroed records; the old array is freed.
int32_t StartList(OcrZoneCharactersHandle* handle, int32_t count) {
  // Count is set to the full number at once so that the converters can write by index. A count of
  // 10 gives 10 records and room for 20, and the spare half lets later insertions do without
  // reallocation. When memory runs out the list is left empty with capacity 0.
  OcrZoneCharactersRecord* list = handle->list;
  if (list->Characters) OCR_FREE(list->Characters);
  list->Characters = nullptr;
  list->Count = 0;
  handle->capacity = 0;
  if (count <= 0) return 1;
  auto* array = static_cast<OcrCharacterRecord*>(OCR_ALLOC_ZERO(2 * static_cast<size_t>(count), sizeof(OcrCharacterRecord)));
  if (!array) return VK_ERR_NO_MEMORY;
  list->Characters = array;
  list->Count = static_cast<uint32_t>(count);
  handle->capacity = 2 * static_cast<uint32_t>(count);
  return 1;
}

// Starts a new box when the previous character ends its line (bit 1), otherwise widens the current
// one. It has to run after the flags are set, since that step may be what marks the previous
// character as a line end.
void GrowLineBox(OcrRect& lineBox, const OcrCharacterRecord* previous, const OcrRect& box) {
  if ((previous && (previous->Positions & 1)) || IsEmpty(lineBox)) {
    lineBox = box;
    return;
  }
  lineBox.left = std::min(lineBox.left, box.left);
  lineBox.top = std::min(lineBox.top, box.top);
  lineBox.right = std::max(lineBox.right, box.right);
  lineBox.bottom = std::max(lineBox.bottom, box.bottom);
}

// Makes room for one more record, doubling from 8 upwards. On failure the list keeps its array and
// capacity; on success pointers into the old array must not be used again.
int32_t Grow(OcrZoneCharactersHandle* handle) {
  OcrZoneCharactersRecord* list = handle->list;
  if (list->Count < handle->capacity) return 1;
  const uint32_t capacity = handle->capacity ? handle->capacity * 2 : 8;
  void* grown = V_LocalReallocInit(list->Characters, static_cast<size_t>(handle->capacity) * sizeof(OcrCharacterRecord),
                                   static_cast<size_t>(capacity) * sizeof(OcrCharacterRecord), __LINE__, __FILE__);
  if (!grown) return VK_ERR_NO_MEMORY;
  list->Characters = static_cast<OcrCharacterRecord*>(grown);
  handle->capacity = capacity;
  return 1;
}

}  // namespace

// The angle lies in reserved bytes of the record as a 16-bit number. memcpy reads it without
// asking for alignment, and a zeroed record reads as 0 degrees.
int32_t OcrCharacter_Rotation(const OcrCharacterRecord& c) {
  int16_t value = 0;
  memcpy(&value, c.Reserved1 + kRotationOffset, sizeof(value));
  return value;
}

void OcrCharacter_SetRotation(OcrCharacterRecord& c, int32_t degrees) {
  const int16_t value = static_cast<int16_t>(degrees);
  memcpy(c.Reserved1 + kRotationOffset, &value, sizeof(value));
}

// Coordinates are cut toward zero, not rounded: 101 at 0.5 becomes 50. A narrow box can therefore
// collapse to no width, which the engine converter mends afterwards.
OcrRect OcrRect_Scale(const OcrRect& rect, double factor) {
  if (factor == 1.0) return rect;
  return {static_cast<int32_t>(rect.left * factor), static_cast<int32_t>(rect.top * factor),
          static_cast<int32_t>(rect.right * factor), static_cast<int32_t>(rect.bottom * factor)};
}

// Rects that merely touch give a box of zero width or height at the shared edge; only rects that
// are apart give the all-zero rect.
OcrRect OcrRect_Intersect(const OcrRect& a, const OcrRect& b) {
  OcrRect r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.left > r.right || r.top > r.bottom) r = {0, 0, 0, 0};
  return r;
}

// An all-zero rect is not skipped but treated as a point at the origin, and would pull the result
// there.
OcrRect OcrRect_Union(const OcrRect& a, const OcrRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

int32_t IsCurrencyOrOperatorSymbol(int32_t code) {
  for (const wchar_t* p = kCurrencyAndOperators; *p; ++p)
    if (static_cast<int32_t>(*p) == code) return 1;
  return 0;
}

// Translates the engine's flags into the record's own and finds breaks the engine did not report.
// A break belongs to the character before it, so it is often the previous record that changes.
// Positions is added to, which relies on a zeroed record; FontStyles is replaced. The line box
// passed in must not yet include this character.
void PagesHelper_SetCharacterFlags(OcrCharacterRecord* c, OcrCharacterRecord* previous, int32_t width,
                                   const OcrRect& lineBox, int32_t engineStyles, uint32_t styleMask,
                                   int32_t enginePositions, int32_t noWrap) {
  if (enginePositions & 2) c->Positions |= 4;
  if (enginePositions & 4) c->Positions |= 1;
  if (enginePositions & 8) c->Positions |= 2;
  if (enginePositions & 0x10) c->Positions |= 8;
  if (enginePositions & 0x20) c->Positions |= 0x10;
  // Spaces before this character mean that the previous one ended a word.
  if (c->LeadingSpaces > 0 && previous) previous->Positions |= 4;
  if (!noWrap && previous && !IsEmpty(lineBox)) {
    const int32_t previousHeight = previous->Bounds.bottom - previous->Bounds.top;
    // A jump back to the left by one and a half character sizes or more means a new line. With a
    // width of 20, a previous height of 30 and a line reaching to 500, the reach is 45, so a
    // character starting at 455 or less breaks the line. One lying wholly below the line box does
    // so too. The value 5 marks line end and word end together.
    const double reach = 1.5 * std::max(width, previousHeight);
    if (lineBox.right - reach >= c->Bounds.left || c->Bounds.top > lineBox.bottom) previous->Positions |= 5;
  }
  // Engine style bits sit one place higher than the record's. Engine value 0x6 under mask 0x1
  // gives 0x1: bit 0x2 maps to 0x1, while 0x4 maps to 0x2, which the mask blocks.
  uint32_t styles = 0;
  for (uint32_t bit = 1; bit <= 0x80; bit <<= 1)
    if ((styleMask & bit) && (static_cast<uint32_t>(engineStyles) & (bit << 1))) styles |= bit;
  c->FontStyles = styles;
}

namespace zone_characters_detail {

// The letters of a Latin ligature (U+FB00-U+FB06), null for other codes:
// text, words and saved formats carry letters, so "fi" stays searchable.
const wchar_t* LigatureLetters(int32_t code) {
  switch (code) {
    case 0xFB00: return L"ff";
    case 0xFB01: return L"fi";
    case 0xFB02: return L"fl";
    case 0xFB03: return L"ffi";
    case 0xFB04: return L"ffl";
    case 0xFB05:  // long s with t
    case 0xFB06: return L"st";
    default: return nullptr;
  }
}

bool IsLigature(int32_t code) { return LigatureLetters(code) != nullptr; }

// Each ligature becomes its letters over equal parts of its box; the first
// letter keeps the spaces before it, the last the ends after it. Guesses
// that are ligatures go, so no later rule puts one back.
int32_t SplitLigatures(OcrZoneCharactersHandle* handle) {
  for (int32_t i = 0; i < static_cast<int32_t>(handle->list->Count); ++i) {
    OcrCharacterRecord& c = handle->list->Characters[i];
    if (IsLigature(c.GuessCode1)) c.GuessCode1 = 0, c.GuessConfidence1 = 0;
    if (IsLigature(c.GuessCode2)) c.GuessCode2 = 0, c.GuessConfidence2 = 0;
    const wchar_t* letters = LigatureLetters(c.Code);
    if (!letters) continue;
    // A copy is needed because the first Put overwrites this record and an Insert may move the
    // array, leaving c stale.
    const OcrCharacterRecord whole = c;
    const int32_t n = static_cast<int32_t>(wcslen(letters));
    const int32_t width = whole.Bounds.right - whole.Bounds.left;
    for (int32_t k = 0; k < n; ++k) {
      OcrCharacterRecord part = whole;
      part.Code = letters[k];
      part.GuessCode1 = part.GuessCode2 = 0;
      part.GuessConfidence1 = part.GuessConfidence2 = 0;
      // Multiplying before dividing spreads the remainder, and the last letter takes the exact
      // right edge, so no pixel is lost: "ffi" over 100 to 110 becomes 100-103, 103-106 and
      // 106-110.
      part.Bounds.left = whole.Bounds.left + width * k / n;
      part.Bounds.right = k + 1 == n ? whole.Bounds.right : whole.Bounds.left + width * (k + 1) / n;
      // A box narrower than its letters would give parts without width, so each part is at least
      // one pixel wide.
      if (part.Bounds.right <= part.Bounds.left) part.Bounds.right = part.Bounds.left + 1;
      if (k > 0) part.LeadingSpaces = 0;
      if (k + 1 < n) part.Positions = 0;
      // The first letter replaces the ligature in place; the others are inserted behind it and
      // push the rest of the list along.
      const int32_t status = k == 0 ? OcrCharacters_Put(handle, i, part) : OcrCharacters_Insert(handle, i + k, part);
      if (status != 1) return status;
    }
    // Steps over the letters just written, so that the loop goes on with the next original
    // character.
    i += n - 1;
  }
  return 1;
}

int32_t HeightOf(const OcrCharacterRecord& c) { return c.Bounds.bottom - c.Bounds.top; }

bool SingleQuote(int32_t code) { return code == '\'' || code == 0x2018 || code == 0x2019; }

// Two single quotes side by side in one word, closer than the wider is
// wide and level with each other, are the two strokes of one double quote
// (a face with thin or slanted strokes splits it): one mark, straight
// unless both are turned the same way.
int32_t JoinQuotePairs(OcrZoneCharactersHandle* handle) {
  // After a join the loop moves on past the joined mark, so three single quotes in a row become
  // one double and one single.
  for (int32_t i = 0; i + 1 < static_cast<int32_t>(handle->list->Count); ++i) {
    OcrCharacterRecord* c = handle->list->Characters;
    OcrCharacterRecord &a = c[i], &b = c[i + 1];
    // Positions bits 1 and 4 on the first quote, or spaces before the second, mean that a line or
    // word ends between them.
    if (!SingleQuote(a.Code) || !SingleQuote(b.Code) || b.LeadingSpaces > 0 || (a.Positions & 5)) continue;
    const int32_t wide = std::max(a.Bounds.right - a.Bounds.left, b.Bounds.right - b.Bounds.left);
    const int32_t tall = std::max(HeightOf(a), HeightOf(b));
    // Overlapping boxes have a negative gap and pass. Level means that tops and bottoms each
    // differ by at most a third of the taller height: for 12 pixels, by at most 4.
    if (b.Bounds.left - a.Bounds.right > wide || std::abs(a.Bounds.top - b.Bounds.top) * 3 > tall ||
        std::abs(a.Bounds.bottom - b.Bounds.bottom) * 3 > tall)
      continue;
    const int32_t code = a.Code == 0x2018 && b.Code == 0x2018 ? 0x201C : a.Code == 0x2019 && b.Code == 0x2019 ? 0x201D : '"';
    OcrCharacterRecord both = a;
    both.Code = code;
    both.GuessCode1 = both.GuessCode2 = 0;
    both.GuessConfidence1 = both.GuessConfidence2 = 0;
    both.Confidence = std::min(a.Confidence, b.Confidence);
    both.Bounds = {std::min(a.Bounds.left, b.Bounds.left), std::min(a.Bounds.top, b.Bounds.top),
                   std::max(a.Bounds.right, b.Bounds.right), std::max(a.Bounds.bottom, b.Bounds.bottom)};
    // The ends marked after the second quote have to survive its removal, so both sets of flags
    // are combined. The spaces before the first come along with its copy.
    both.Positions = a.Positions | b.Positions;
    const int32_t put = OcrCharacters_Put(handle, i, both);
    if (put != 1) return put;
    const int32_t removed = OcrCharacters_Remove(handle, i + 1);
    if (removed != 1) return removed;
  }
  return 1;
}

// Reorders the vector and must not get an empty one. For an even count it takes the upper middle:
// 10, 12, 14, 16 give 14.
int32_t MedianHeight(std::vector<int32_t>* heights) {
  std::nth_element(heights->begin(), heights->begin() + heights->size() / 2, heights->end());
  return (*heights)[heights->size() / 2];
}

// Small letters of the same shape as their capitals (c, o, s, v, w, x, z)
// that stand as tall as the line's capitals are capitals: the engine reads
// a word of such letters at its own height (in a monospaced face capitals
// are little taller than small letters), so "COW" came out "cow". Each line
// measures its x-height on letters without a look-alike (a e m n r) and its
// capital height on capitals, or on ascenders where capitals are few.
void RaiseCapitalLookAlikes(OcrZoneCharactersRecord* list) {
  constexpr size_t kLeastSamples = 3;
  OcrCharacterRecord* c = list->Characters;
  const int32_t count = static_cast<int32_t>(list->Count);
  std::vector<int32_t> small, capitals, ascenders;
  for (int32_t start = 0; start < count;) {
    int32_t end = start;
    while (end + 1 < count && !(c[end].Positions & 1)) ++end;
    small.clear(), capitals.clear(), ascenders.clear();
    for (int32_t i = start; i <= end; ++i) {
      // The box height of a turned character does not measure the height of its letter, so it is
      // no sample.
      if (OcrCharacter_Rotation(c[i]) != 0) continue;
      const int32_t code = c[i].Code;
      if (code == 'a' || code == 'e' || code == 'm' || code == 'n' || code == 'r') small.push_back(HeightOf(c[i]));
      else if (code > 0 && code < 0x80 && strchr("ABDEFGHKLNPRT", code)) capitals.push_back(HeightOf(c[i]));
      else if (code == 'b' || code == 'd' || code == 'h' || code == 'k') ascenders.push_back(HeightOf(c[i]));
    }
    // Ascenders stand in when the line has fewer than three capitals; if they are also too few,
    // the line is left as it is.
    std::vector<int32_t>* tall = capitals.size() >= kLeastSamples ? &capitals : &ascenders;
    if (small.size() >= kLeastSamples && tall->size() >= kLeastSamples) {
      const int32_t x = MedianHeight(&small), k = MedianHeight(tall);
      // Apart by at least an eighth of the capital height, and three pixels.
      if (k - x >= 3 && 8 * (k - x) >= k) {
        // With an x-height of 20 and a capital height of 30 the limit is 27, and the upper bound
        // further down is 40. A "c" 28 pixels tall becomes "C", while one of 25 stays; anything
        // over 40 is too tall to be judged by this line.
        const double limit = x + 0.7 * (k - x);
        for (int32_t i = start; i <= end; ++i) {
          const int32_t code = c[i].Code;
          // The range test has to come before strchr, which would find the terminator for code 0
          // and cut larger codes down to a char.
          if (code > 0 && code < 0x80 && strchr("cosvwxz", code) && OcrCharacter_Rotation(c[i]) == 0 &&
              HeightOf(c[i]) >= limit && HeightOf(c[i]) <= k + (k - x))
            OcrCharacters_ReplaceCode(c, i, code - 'a' + 'A');
        }
      }
    }
    start = end + 1;
  }
}

}  // namespace zone_characters_detail

// Null or zero engine characters empty the list and count as success. The pointer to the records
// stays valid throughout the loop because the list already has its full size, but not through the
// passes that follow.
int32_t PagesHelper_ConvertEngineCharacters(const ZoneConversion& work, int32_t lastZone, uint32_t styleMask,
                                            const PreProcCharacter* engine, int32_t count,
                                            OcrZoneCharactersHandle* handle, OcrZoneEntry* zone, int32_t language) {
  if (!handle || !handle->list || !zone) return VK_ERR_INVALID_PARAMETER;
  if (!engine || count <= 0) {
    StartList(handle, 0);
    return 1;
  }
  const int32_t status = StartList(handle, count);
  if (status != 1) return status;
  zone->mostlyRejected = 0;
  const double s = work.scale;
  const int32_t type = zone->zone.ZoneType;
  const int32_t turn = PerspectiveRotation(zone->zone.ViewPerspective);
  const int32_t noWrap = zone->zone.TextDirection == 2 ? 1 : 0;
  OcrCharacterRecord* out = handle->list->Characters;
  OcrRect lineBox = {0, 0, 0, 0};
  int32_t rejected = 0;
  for (int32_t i = 0; i < count; ++i) {
    const PreProcCharacter& e = engine[i];
    OcrCharacterRecord& c = out[i];
    OcrCharacterRecord* previous = i > 0 ? &out[i - 1] : nullptr;
    c.uStructSize = sizeof(OcrCharacterRecord);
    int32_t code = e.Code;
    // In these zone types letters stand for special symbols: in the first case "C" becomes 0x2448;
    // in a Cmc7 zone "A" becomes "/" and "E" becomes ">". Letters beyond the range stay as they
    // are.
    if ((type == OcrZoneType_Micr || type == OcrZoneType_OcrA) && code >= 'A' && code <= 'D')
      code = 0x2446 + (code - 'A');  // the E-13B transit, amount, on-us and dash symbols
    else if (type == OcrZoneType_Cmc7 && code >= 'A' && code <= 'E')
      code = "/=!^>"[code - 'A'];
    c.Code = code;
    c.GuessCode1 = e.AltCode[0];
    c.GuessCode2 = e.AltCode[1];
    c.Confidence = e.Confidence;
    c.GuessConfidence1 = e.AltConfidence[0];
    c.GuessConfidence2 = e.AltConfidence[1];
    c.Bounds = OcrRect_Scale({e.Left, e.Top, e.Right, e.Bottom}, s);
    // Scaling can make both edges equal: 100 and 101 at 0.5 both give 50. The box is then widened
    // to one pixel.
    if (c.Bounds.right == c.Bounds.left) c.Bounds.right = c.Bounds.left + 1;
    if (c.Bounds.bottom == c.Bounds.top) c.Bounds.bottom = c.Bounds.top + 1;
    // Baselines are stored as distances down from the scaled box top. An engine base of 240 at
    // scale 0.5 with the top at 90 gives 30; an engine value of 0 stays 0.
    c.Base = e.Base ? static_cast<int32_t>(std::lround(e.Base * s - c.Bounds.top)) : 0;
    c.ActualBase = e.RowBase ? static_cast<int32_t>(std::lround(e.RowBase * s - c.Bounds.top)) : 0;
    c.LeadingSpaces = e.LeadingSpaces;
    // The engine's dictionary permuters 6 and 9 vouch for the whole word.
    c.WordIsCertain = (e.TradeoffValue == 6 || e.TradeoffValue == 9) ? 1 : 0;
    c.Language = language;
    // Sizes are rounded to half points: 10.3 doubles to 20.6, rounds to 21 and gives 10.5.
    c.FontSize = static_cast<float>(std::round(e.FontSize * work.fontFactor * s * 2.0) / 2.0);
    // A turn prescribed by the zone wins. Without one, only languages in the wide-script range
    // look at the engine's byte for the character, and the others get 0.
    int32_t rotation = 0;
    if (turn >= 0)
      rotation = turn;
    else if (IsWideScriptLanguage(language))
      rotation = e.EngineBytes[0] ? 90 : 0;
    OcrCharacter_SetRotation(c, rotation);
    c.CellIndex = 0;
    if (type == OcrZoneType_Table && zone->cells) {
      // The first cell that holds the whole box wins. A character that fits inside none keeps
      // index 0.
      for (uint32_t k = 0; k < zone->cellCount; ++k) {
        const OcrRect& b = zone->cells[k].Bounds;
        if (b.left <= c.Bounds.left && b.top <= c.Bounds.top && c.Bounds.right <= b.right && c.Bounds.bottom <= b.bottom) {
          c.CellIndex = static_cast<int32_t>(k);
          break;
        }
      }
    }
    // Here the line box still describes the characters before this one, which the test for a new
    // line needs; it is extended only afterwards.
    PagesHelper_SetCharacterFlags(&c, previous, e.Right - e.Left, lineBox, e.Style, styleMask, e.Position, noWrap);
    if (e.Position & kPreProcEndOfLine) c.Positions |= 1;
    GrowLineBox(lineBox, previous, c.Bounds);
    // The engine's own code is tested, not the one translated for the zone type.
    if (e.Code == kEngineRejectMark) ++rejected;
  }
  // More than nine tenths must be rejected: 9 of 10 is not enough, 91 of 100 is.
  if (rejected > 0 && count * 0.9 < rejected) zone->mostlyRejected = 1;
  // The last character closes line, word and zone whatever the engine said. This is done before
  // the passes below, while count - 1 is still the last index; splitting a ligature then hands
  // these ends to its last letter.
  out[count - 1].Positions |= 1 | 4 | 8 | (lastZone ? 0x10 : 0);
  // From here on the list is reached through the handle, since an insertion may replace the array
  // that out points to.
  const int32_t split = zone_characters_detail::SplitLigatures(handle);
  if (split != 1) return split;
  const int32_t quotes = zone_characters_detail::JoinQuotePairs(handle);
  if (quotes != 1) return quotes;
  zone_characters_detail::RaiseCapitalLookAlikes(handle->list);
  return 1;
}

// Without marked boxes in the zone the list is left untouched; with them but with no boxes passed
// in, it is emptied.
int32_t PagesHelper_ConvertBoxesToCharacters(const ZoneConversion& work, int32_t lastZone, uint32_t styleMask,
                                             OcrZoneCharactersHandle* handle, OcrZoneEntry* zone,
                                             const ZoneMarkedBoxes& marked, int32_t language) {
  if (!handle || !handle->list || !zone) return VK_ERR_INVALID_PARAMETER;
  if (!zone->markedBoxes) return 1;
  const int32_t count = marked.boxes ? marked.count : 0;
  int32_t status = StartList(handle, count);
  if (status != 1 || count == 0) return status;
  const double s = work.scale;
  // Unless each box has its own baseline, all share the mean of the first and last bottoms: 100
  // and 110 give 105.
  const double common = (marked.boxes[0].bottom + marked.boxes[count - 1].bottom) / 2.0;
  const int32_t turn = PerspectiveRotation(zone->zone.ViewPerspective);
  const int32_t noWrap = zone->zone.TextDirection == 2 ? 1 : 0;
  OcrCharacterRecord* out = handle->list->Characters;
  OcrRect lineBox = {0, 0, 0, 0};
  for (int32_t i = 0; i < count; ++i) {
    const OcrRect& box = marked.boxes[i];
    OcrCharacterRecord& c = out[i];
    OcrCharacterRecord* previous = i > 0 ? &out[i - 1] : nullptr;
    c.uStructSize = sizeof(OcrCharacterRecord);
    c.Code = '.';
    c.Bounds = OcrRect_Scale(box, s);
    const double base = marked.perBoxBase ? box.bottom : common;
    // A shared baseline can lie above the top of a low box, which would make the distance
    // negative; it is then 0.
    c.Base = std::max(0, static_cast<int32_t>(std::lround(base * s - c.Bounds.top)));
    // The space before each dot makes the flag step mark the dot before it as the end of a word.
    c.LeadingSpaces = 1;
    c.Confidence = 100;
    c.WordIsCertain = 1;
    c.FontSize = 9.0f;
    c.Language = language;
    OcrCharacter_SetRotation(c, (turn >= 0 && !IsWideScriptLanguage(language)) ? turn : 0);
    // These are the engine's flag values, not the record's, because the call below translates
    // them: 2 becomes word end (4), 4 line end (1) and 0x10 zone end (8). With a baseline per box,
    // each box is thus a line of its own.
    int32_t positions = 2 | (marked.perBoxBase ? 4 : 0) | (i + 1 == count ? 0x10 : 0);
    PagesHelper_SetCharacterFlags(&c, previous, box.right - box.left, lineBox, 0, styleMask, positions, noWrap);
    GrowLineBox(lineBox, previous, c.Bounds);
  }
  out[count - 1].Positions |= 1 | 2 | 4 | 8 | (lastZone ? 0x10 : 0);
  return 1;
}

// Keeps digits for filter bit 0x1, or punctuation, currency and operator signs and "x" for bit
// 0x20. With both bits or neither nothing is removed.
int32_t PagesHelper_ApplyCharacterFilter(OcrZoneCharactersHandle* handle, const OcrZoneEntry* zone) {
  if (!handle || !handle->list || !zone) return VK_ERR_INVALID_PARAMETER;
  const uint32_t filters = static_cast<uint32_t>(zone->zone.CharacterFilters);
  const bool digit = (filters & 0x1) != 0, plus = (filters & 0x20) != 0;
  if (digit == plus) return 1;
  OcrZoneCharactersRecord* list = handle->list;
  for (int32_t i = 0; i < static_cast<int32_t>(list->Count);) {
    const OcrCharacterRecord& c = list->Characters[i];
    bool keep;
    if (digit)
      keep = c.Code >= '0' && c.Code <= '9';
    else
      keep = IsCurrencyOrOperatorSymbol(c.Code) || (c.Code >= 0 && IsUnicodePunctuation(static_cast<uint32_t>(c.Code))) ||
             c.Code == 'x' || c.Code == 'X';
    if (keep) {
      ++i;
      continue;
    }
    // What the dropped character carried goes to its neighbours before it is removed: in "12a"
    // with "a" ending the line, "2" becomes the line end. Its leading spaces are added to those of
    // the next character, so the words stay apart.
    if (i > 0) list->Characters[i - 1].Positions |= c.Positions;
    if (i + 1 < static_cast<int32_t>(list->Count)) list->Characters[i + 1].LeadingSpaces += c.LeadingSpaces;
    // The index does not advance, because the next character slides into this place and has yet to
    // be tested.
    const int32_t status = OcrCharacters_Remove(handle, i);
    if (status != 1) return status;
  }
  return 1;
}

// Closes the gap by moving the later records down one place. The array keeps its capacity, so
// pointers into it stay valid but may now show the following record.
int32_t OcrCharacters_Remove(OcrZoneCharactersHandle* handle, int32_t index) {
  if (!handle || !handle->list || index < 0 || static_cast<uint32_t>(index) >= handle->list->Count)
    return VK_ERR_INVALID_PARAMETER;
  OcrZoneCharactersRecord* list = handle->list;
  std::move(list->Characters + index + 1, list->Characters + list->Count, list->Characters + index);
  --list->Count;
  return 1;
}

// An index equal to Count appends. The records from the index on move up one place, so indexes
// held by the caller beyond it shift by one.
int32_t OcrCharacters_Insert(OcrZoneCharactersHandle* handle, int32_t index, const OcrCharacterRecord& c) {
  if (!handle || !handle->list || index < 0 || static_cast<uint32_t>(index) > handle->list->Count)
    return VK_ERR_INVALID_PARAMETER;
  const OcrCharacterRecord copy = c;  // c may live in the array that moves
  const int32_t status = Grow(handle);
  if (status != 1) return status;
  OcrZoneCharactersRecord* list = handle->list;
  // Copying from the back is necessary because source and target overlap to the right; from the
  // front each record would overwrite the next one.
  std::move_backward(list->Characters + index, list->Characters + list->Count, list->Characters + list->Count + 1);
  list->Characters[index] = copy;
  ++list->Count;
  return 1;
}

int32_t OcrCharacters_Append(OcrZoneCharactersHandle* handle, const OcrCharacterRecord& c) {
  if (!handle || !handle->list) return VK_ERR_INVALID_PARAMETER;
  return OcrCharacters_Insert(handle, static_cast<int32_t>(handle->list->Count), c);
}

// Overwrites a record, or extends the list by one when the index equals Count and capacity allows.
// Unlike an insertion it does not allocate, so the array stays where it is.
int32_t OcrCharacters_Put(OcrZoneCharactersHandle* handle, int32_t index, const OcrCharacterRecord& c) {
  if (!handle || !handle->list || index < 0 || static_cast<uint32_t>(index) > handle->list->Count ||
      static_cast<uint32_t>(index) >= handle->capacity)
    return VK_ERR_INVALID_PARAMETER;
  handle->list->Characters[index] = c;
  if (static_cast<uint32_t>(index) == handle->list->Count) ++handle->list->Count;
  return 1;
}

// The old code is kept as a guess, in the first slot that is free or already holds the new code:
// "c" with first guess "C" becomes "C" with first guess "c". When both slots hold other codes the
// old one is dropped. Confidences are not changed, and the index is not checked.
void OcrCharacters_ReplaceCode(OcrCharacterRecord* characters, int32_t index, int32_t code) {
  OcrCharacterRecord& c = characters[index];
  if (c.GuessCode1 == 0 || c.GuessCode1 == code)
    c.GuessCode1 = c.Code;
  else if (c.GuessCode2 == 0 || c.GuessCode2 == code)
    c.GuessCode2 = c.Code;
  c.Code = code;
}

// Both ends are included, so the buffer needs last - first + 2 elements with the terminator. A
// last below first gives an empty string. Leading spaces are not written out, only codes.
void OcrCharacters_CopyCodes(const OcrCharacterRecord* characters, int32_t first, int32_t last, wchar_t* text) {
  int32_t n = 0;
  for (int32_t i = first; i <= last; ++i) text[n++] = static_cast<wchar_t>(characters[i].Code);
  text[n] = L'\0';
}

}  // namespace vkocr
