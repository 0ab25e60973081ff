/*
 * Corrects or rejects the recognized characters of one zone by rules that suit its kind of text,
 * editing the character list in place. Bank lines and machine-readable text are first measured by
 * their ten tallest characters, and then lose or change whatever does not fit that size. Field
 * data gets its small marks and its O, D and 0 settled from shape, base line and neighbouring
 * characters. Text validation builds words, weighs doubtful characters against clean words, and on
 * failure changes the zone's type and empties its list. Removal shifts positions and replacement
 * changes codes that later steps read, so the order of the passes matters.
 */
#include "ZoneTypeRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <vector>

#include "OcrAutoZoning.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrSettingManager.h"
#include "OcrZone.h"
#include "ZoneCharacters.h"
#include "ZoneWords.h"
#include "vkstatus.h"

namespace vkocr {

namespace {

constexpr int32_t kDetectGraphics = 0x2;

int32_t Width(const OcrCharacterRecord& c) { return c.Bounds.right - c.Bounds.left; }
int32_t Height(const OcrCharacterRecord& c) { return std::abs(c.Bounds.bottom - c.Bounds.top); }
bool IsDigit(int32_t code) { return code >= '0' && code <= '9'; }
bool IsAsciiLetter(int32_t code) { return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z'); }
bool IsMicrSymbol(int32_t code) { return code >= 0x2446 && code <= 0x2448; }
bool IsCmc7Symbol(int32_t code) { return code == '!' || code == '/' || code == '=' || code == '>' || code == '^'; }

// Mean of the ten largest heights, and the tenth largest.
void TallestTen(const OcrZoneCharactersRecord& list, double* mean, int32_t* floor) {
  // The list must hold at least ten characters, since ten heights are read without a check; both
  // callers return early below that count.
  std::vector<int32_t> heights;
  for (uint32_t i = 0; i < list.Count; ++i) heights.push_back(Height(list.Characters[i]));
  std::sort(heights.begin(), heights.end(), std::greater<int32_t>());
  double sum = 0;
  for (size_t i = 0; i < 10; ++i) sum += heights[i];
  *mean = sum / 10;
  *floor = heights[9];
}

// Lists of fewer than ten characters stay untouched. Otherwise the pass drops characters off the
// line's centre, finds the span from the first to the last well-formed digit, widens it by one
// symbol at each end, removes what lies outside or has the wrong size, and finally rewrites the
// spacing flags.
int32_t CleanBankLine(OcrZoneCharactersHandle* handle, bool micr) {
  if (!handle || !handle->list) return VK_ERR_INVALID_PARAMETER;
  OcrZoneCharactersRecord& list = *handle->list;
  if (list.Count < 10) return 1;
  double h;
  int32_t floor;
  TallestTen(list, &h, &floor);
  // The line's centre by vote of the tall characters.
  double candidate = 0;
  // A majority vote in one pass: agreeing centres add a vote, others take one away, and a lone
  // vote is replaced by the newcomer. With h = 20 the tolerance is 8, so centres 100, 102, 160,
  // 101 give votes 1, 2, 1, 2 and the candidate stays 100. Unlike a mean, it is not pulled aside
  // by the stray 160.
  int32_t votes = 0;
  for (uint32_t i = 0; i < list.Count; ++i) {
    const OcrCharacterRecord& c = list.Characters[i];
    if (Height(c) < floor) continue;
    const double centre = (c.Bounds.top + c.Bounds.bottom) / 2.0;
    if (votes == 0) {
      candidate = centre, votes = 1;
    } else if (std::fabs(centre - candidate) <= 0.4 * h) {
      ++votes;
    } else if (votes == 1) {
      candidate = centre;
    } else {
      --votes;
    }
  }
  auto removeIf = [&](auto drop) {
    // After a removal the index stays put, so that the character now in that place is tested too,
    // and the count is read afresh each round.
    for (int32_t i = 0; i < static_cast<int32_t>(list.Count);) {
      if (drop(list.Characters[i])) {
        OcrCharacters_Remove(handle, i);
      } else {
        ++i;
      }
    }
  };
  removeIf([&](const OcrCharacterRecord& c) { return std::fabs((c.Bounds.top + c.Bounds.bottom) / 2.0 - candidate) > h / 2; });
  if (list.Count == 0) return 1;
  // For h = 26 a good digit is 23 to 29 high and 8 to 28 wide. Only such digits may set the ends
  // of the line.
  auto goodDigit = [&](const OcrCharacterRecord& c) {
    const int32_t w = Width(c);
    return IsDigit(c.Code) && std::fabs(Height(c) - h) <= 0.15 * h && w >= h / 3.25 && w < 1.1 * h;
  };
  // Code 0x2449 may end a MICR line, but it is kept out of IsMicrSymbol because the removal below
  // gives it a size test of its own.
  auto isSymbol = [&](int32_t code) { return micr ? IsMicrSymbol(code) || code == 0x2449 : IsCmc7Symbol(code); };
  // Symbols may differ more in height than digits but must be wider: for h = 25, 18 to 32 high and
  // 12 to 27 wide.
  auto symbolSized = [&](const OcrCharacterRecord& c) {
    const int32_t w = Width(c);
    return std::fabs(Height(c) - h) <= 0.3 * h && w >= static_cast<int32_t>(h / 2) && w < 1.1 * h;
  };
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < static_cast<int32_t>(list.Count); ++i)
    if (goodDigit(list.Characters[i])) {
      if (first < 0) first = i;
      last = i;
    }
  // With no good digit there is no span to trust, so only the centre test has removed anything.
  if (first >= 0) {
    double left = list.Characters[first].Bounds.left, right = list.Characters[last].Bounds.right;
    // Walks outward from the digits and takes the first symbol of the right size whose near edge
    // is at most h away. Characters that do not qualify are passed over, and the removal below
    // then judges them by the new span.
    for (int32_t i = first - 1; i >= 0; --i) {
      const OcrCharacterRecord& c = list.Characters[i];
      if (isSymbol(c.Code) && c.Bounds.right >= left - h && symbolSized(c)) {
        left = c.Bounds.left;
        break;
      }
    }
    for (int32_t i = last + 1; i < static_cast<int32_t>(list.Count); ++i) {
      const OcrCharacterRecord& c = list.Characters[i];
      if (isSymbol(c.Code) && c.Bounds.left <= right + h && symbolSized(c)) {
        right = c.Bounds.right;
        break;
      }
    }
    removeIf([&](const OcrCharacterRecord& c) {
      // A character that merely touches the span is kept; only one wholly outside goes.
      if (c.Bounds.right < left || c.Bounds.left > right) return true;
      // The width limit applies to digits, symbols and everything else alike; at h = 26 anything
      // narrower than 8 is dropped.
      if (Width(c) < h / 3.25) return true;
      if (IsDigit(c.Code) && !goodDigit(c)) return true;
      if (micr && IsMicrSymbol(c.Code) && !symbolSized(c)) return true;
      // This symbol may be much lower or taller than the line, by up to 0.67 of h, but its width
      // must stay within 0.3 of h.
      if (micr && c.Code == 0x2449 && (std::fabs(Height(c) - h) > 0.67 * h || std::fabs(Width(c) - h) > 0.3 * h))
        return true;
      return false;
    });
  }
  for (uint32_t i = 0; i + 1 < list.Count; ++i) {
    OcrCharacterRecord& c = list.Characters[i];
    const int32_t gap = list.Characters[i + 1].Bounds.left - c.Bounds.right;
    // A gap wider than h - 3 ends a word: at h = 24 a gap of 22 sets bit 4 and a gap of 21 clears
    // it. A character that already has bit 4 before a wide gap keeps its flags unchanged.
    if (gap > h - 3) {
      if (!(c.Positions & 4)) c.Positions = (c.Positions | 4) & ~1u;
    } else {
      c.Positions &= ~5u;
    }
  }
  // The last character has no gap to measure, so both end bits are set outright.
  if (list.Count) list.Characters[list.Count - 1].Positions |= 5;
  return 1;
}

// Zone type for a rejected text zone: graphic when zoning detects graphics.
int32_t RejectedType(OcrPage* page) {
  // If there is no page or the setting cannot be read, the zone becomes a graphic. The option bits
  // are normalized before the graphics bit is tested.
  int32_t options = 0;
  if (!page || page->Engine()->GetSettingManager()->GetEnumValue("Recognition.Zoning.Options", &options) != 1)
    return OcrZoneType_Graphic;
  return (ZoningOptions_Normalize(static_cast<uint32_t>(options)) & kDetectGraphics) ? OcrZoneType_Graphic
                                                                                      : OcrZoneType_None;
}

void Reject(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone) {
  zone->zone.ZoneType = RejectedType(page);
  // Only the count is cleared; the character array itself stays with the list.
  handle->list->Count = 0;
}

// Returns 1 both for a kept and for a rejected zone, so a caller sees the rejection in the zone
// type and the empty list. A failure to build the words is passed back with the zone unchanged.
int32_t Validate(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone, bool alternative) {
  if (!handle || !handle->list || !zone) return VK_ERR_INVALID_PARAMETER;
  OcrZoneCharactersRecord& list = *handle->list;
  if (list.Count == 0) {
    zone->zone.ZoneType = RejectedType(page);
    return 1;
  }
  OcrZoneWordsRecord words{sizeof(OcrZoneWordsRecord), nullptr, 0};
  int32_t status = PagesHelper_BuildZoneWords(zone, &list, &words, nullptr, 0, 0);
  if (status != 1) return status;
  int32_t running = 0, total = 0, large = 0, dots = 0, clean = 0, cleanCharacters = 0;
  for (uint32_t k = 0; k < words.Count; ++k) {
    const OcrWordRecord& w = words.Words[k];
    const int32_t length = w.LastCharacterIndex - w.FirstCharacterIndex + 1;
    for (int32_t i = w.FirstCharacterIndex; i <= w.LastCharacterIndex; ++i) {
      const OcrCharacterRecord& c = list.Characters[i];
      if (!(std::iswalnum(static_cast<wint_t>(c.Code)))) ++running;
      if (c.FontSize >= 33) ++large;
      if (c.Code == '.' || c.Code == 0x2022) ++dots;
    }
    total += running;
    // A clean word must start with a character marked certain and have at least two characters.
    // Its length is later credited against the doubt.
    if (list.Characters[w.FirstCharacterIndex].WordIsCertain &&
        ((length > 1 && running == 0) || (length > 2 && running < 2))) {
      ++clean;
      cleanCharacters += length;
    }
  }
  const int32_t wordCount = static_cast<int32_t>(words.Count);
  const int32_t n = static_cast<int32_t>(list.Count);
  int32_t doubt;
  if (!alternative) {
    // The halves and thirds are integer divisions, so a zone of one word always passes this test,
    // as 1 / 2 is 0.
    if (clean >= wordCount / 2) {
      if ((total != 0 && total >= clean / 3) || cleanCharacters <= large / 2)
        doubt = total + large;
      else
        doubt = total;
      doubt = std::max(0, doubt - cleanCharacters);
    } else {
      doubt = total + large;
    }
  } else {
    // Here the credit for clean words starts at a third of the words instead of half. With 10
    // words, 4 of them clean with 20 characters, total 15 and large 8, the doubt is 23 and drops
    // to 3; the other branch would leave it at 23.
    if (clean < wordCount / 2 || (total == 0 && large / 2 >= cleanCharacters) ||
        (total != 0 && (total >= clean / 3 || large / 2 >= cleanCharacters)))
      doubt = total + large;
    else
      doubt = total;
    if (clean >= wordCount / 3) doubt = std::max(0, doubt - cleanCharacters);
  }
  // Passes when the doubt equals the number of dots, or is below a third of the characters, or
  // half for the alternative. With 30 characters a doubt of 9 passes and 10 needs the alternative,
  // which stops at 15.
  bool confidenceTest = doubt == dots || (alternative ? doubt < n / 2.0 : doubt < n / 3.0);
  bool keep = false;
  // A single short word gets a second chance. Digit, colon, digit with confidences of 70 or more
  // still has to pass the median test below, while five characters of at least 60 each are kept at
  // once, though not in the alternative.
  if (!confidenceTest && wordCount == 1) {
    const OcrCharacterRecord* c = list.Characters;
    if (n == 3 && IsDigit(c[0].Code) && c[1].Code == ':' && IsDigit(c[2].Code) && c[0].Confidence >= 70 &&
        c[1].Confidence >= 70 && c[2].Confidence >= 70)
      confidenceTest = true;
    else if (!alternative && n == 5 && std::all_of(c, c + 5, [](const OcrCharacterRecord& x) { return x.Confidence >= 60; }))
      keep = true;
  }
  if (confidenceTest) {
    std::vector<uint8_t> confidences;
    for (int32_t i = 0; i < n; ++i) confidences.push_back(static_cast<uint8_t>(list.Characters[i].Confidence));
    std::sort(confidences.begin(), confidences.end());
    // The median must exceed 72, so one poor character does not sink a zone: 40, 80, 90 is kept
    // and 70, 72, 95 is not. For an even count the upper of the two middle values decides.
    keep = confidences[static_cast<size_t>(n / 2)] > 72;
    if (keep && wordCount == 1 && n == 2) {
      const OcrCharacterRecord* c = list.Characters;
      const bool bar = c[0].Code == 'l' || c[0].Code == '|' || c[0].Code == 'I' || c[0].Code == 'i' || c[0].Code == '1';
      // An upright stroke directly followed by '>', touching, overlapping or at most one unit
      // apart, is rejected however confident it is.
      if (bar && c[1].Code == '>' && c[1].Bounds.left - c[0].Bounds.right <= 1) keep = false;
    }
  }
  OcrZoneWordList_Free(&words);
  if (!keep) Reject(page, handle, zone);
  return 1;
}

// A first guess of O or D settles the matter before the shape is looked at. Otherwise width over
// height decides: 18 by 20 gives O, 16 by 20 gives D and 15 by 20 fails. On false the code is not
// written, so it must not be used.
bool LooksLikeO(const OcrCharacterRecord& c, int32_t* code) {
  const double ratio = Height(c) ? static_cast<double>(Width(c)) / Height(c) : 0;
  if (c.GuessCode1 == 'O' || c.GuessCode1 == 'D') {
    *code = c.GuessCode1;
    return true;
  }
  if (ratio >= 0.9) *code = 'O';
  else if (ratio >= 0.78) *code = 'D';
  else return false;
  return true;
}

}  // namespace

int32_t PagesHelper_CleanMicrLine(OcrPage*, OcrZoneCharactersHandle* handle) { return CleanBankLine(handle, true); }

int32_t PagesHelper_CleanCmc7Line(OcrPage*, OcrZoneCharactersHandle* handle) { return CleanBankLine(handle, false); }

// Removes specks, forces the rest into capitals, digits and '<', then rebuilds the row ends from
// position. Lists of fewer than ten characters are left as they are.
int32_t PagesHelper_CleanMrzText(OcrPage*, OcrZoneCharactersHandle* handle) {
  if (!handle || !handle->list) return VK_ERR_INVALID_PARAMETER;
  OcrZoneCharactersRecord& list = *handle->list;
  if (list.Count < 10) return 1;
  double h;
  int32_t floor;
  TallestTen(list, &h, &floor);
  const int32_t half = static_cast<int32_t>(h) / 2;
  for (int32_t i = 0; i < static_cast<int32_t>(list.Count);) {
    const OcrCharacterRecord& c = list.Characters[i];
    if (Width(c) < half && Height(c) < half)
      OcrCharacters_Remove(handle, i);
    else
      ++i;
  }
  for (uint32_t i = 0; i < list.Count; ++i) {
    OcrCharacterRecord& c = list.Characters[i];
    const int32_t code = c.Code;
    auto usable = [](int32_t g) { return IsDigit(g) || (g >= 'A' && g <= 'Z'); };
    // These small letters become their capitals with no loss of confidence. The comparison with
    // 'a' is needed because wcschr also finds the terminator: code 0 would match, and must fall
    // through to '<' instead.
    if (wcschr(L"ciikmnopsuvwxyz", static_cast<wchar_t>(code)) && code >= 'a') {
      OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), code - 'a' + 'A');
    } else if (code == 'l' || code == '|') {
      // Must come before the test for unusable codes, which would turn '|' into '<'.
      OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), 'I');
    } else if (code == 'g') {
      OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), '9');
    } else if (code > 127 || !(IsAsciiLetter(code) || IsDigit(code) || code == '<')) {
      // Whatever is no ASCII letter, digit or '<' becomes '<', the filler character of
      // machine-readable zones.
      OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), '<');
    } else if (code >= 'a' && code <= 'z') {
      // Small letters still left, such as b or q, take the first guess that is a digit or capital,
      // or else their own capital. The less support the choice has, the more confidence it costs:
      // 10, 20 or 51, never going below 0.
      if (usable(c.GuessCode1)) {
        // The guess is copied first because c refers into the array that the replacement changes.
        const int32_t g = c.GuessCode1;
        OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), g);
        c.Confidence = std::max(0, c.Confidence - 10);
      } else if (usable(c.GuessCode2)) {
        const int32_t g = c.GuessCode2;
        OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), g);
        c.Confidence = std::max(0, c.Confidence - 20);
      } else {
        OcrCharacters_ReplaceCode(list.Characters, static_cast<int32_t>(i), code - 'a' + 'A');
        c.Confidence = std::max(0, c.Confidence - 51);
      }
    }
  }
  if (list.Count == 0) return 1;
  int32_t top = INT32_MAX, bottom = INT32_MIN;
  for (uint32_t i = 0; i < list.Count; ++i) {
    top = std::min(top, list.Characters[i].Bounds.top);
    bottom = std::max(bottom, list.Characters[i].Bounds.bottom);
  }
  // Rows are told apart by the middle of the whole text. With rows at 0 to 30 and 50 to 80 the
  // middle is 40, and the rightmost character on each side ends its row. Characters of a single
  // row usually cross the middle, so both searches then find the same one.
  const double middle = (top + bottom) / 2.0;
  int32_t lower = -1, upper = -1;
  for (uint32_t i = 0; i < list.Count; ++i) {
    OcrCharacterRecord& c = list.Characters[i];
    // Old end flags and spaces are wiped from every character before the row ends are marked,
    // which leaves at most two marked characters.
    c.Positions &= ~5u;
    c.LeadingSpaces = 0;
    if (c.Bounds.bottom > middle && (lower < 0 || c.Bounds.right > list.Characters[lower].Bounds.right))
      lower = static_cast<int32_t>(i);
    if (c.Bounds.top < middle && (upper < 0 || c.Bounds.right > list.Characters[upper].Bounds.right))
      upper = static_cast<int32_t>(i);
  }
  if (lower >= 0) list.Characters[lower].Positions |= 5;
  if (upper >= 0) list.Characters[upper].Positions |= 5;
  return 1;
}

// Works in two passes: small marks are named by size and height above the base line, then each
// word has its O, D and 0 reconsidered. A missing list counts as nothing to do.
int32_t PagesHelper_FixFieldDataCharacters(OcrPage*, OcrZoneCharactersHandle* handle) {
  if (!handle || !handle->list) return 1;
  OcrZoneCharactersRecord& list = *handle->list;
  const int32_t n = static_cast<int32_t>(list.Count);
  if (n <= 1) return 1;
  int64_t sum = 0;
  for (int32_t i = 0; i < n; ++i) sum += Height(list.Characters[i]);
  const int32_t mean = static_cast<int32_t>(sum / n);
  // Averages again over heights of at least 90% of the mean, so that marks do not lower the
  // reference. Heights 30, 30, 30 and 6 have a mean of 24, but the reference becomes 30.
  int64_t tallSum = 0, tall = 0;
  for (int32_t i = 0; i < n; ++i)
    if (Height(list.Characters[i]) * 10 >= mean * 9) tallSum += Height(list.Characters[i]), ++tall;
  const double a = tall ? static_cast<double>(tallSum / tall) : mean;
  // Small marks by size and height above the base line.
  for (int32_t i = 0; i < n; ++i) {
    OcrCharacterRecord& c = list.Characters[i];
    const int32_t w = Width(c), h = Height(c);
    if (w > a / 2 || h > a / 2) continue;
    const int32_t baseline = c.Bounds.top + c.Base;
    const int32_t centre = (c.Bounds.top + c.Bounds.bottom) / 2;
    // A mark more than twice as wide as it is high, and not tiny, goes straight to '-'.
    const bool tiny = w < a / 4 && h < a / 4, compact = 2 * h >= w;
    int32_t code;
    if (tiny || compact) {
      // At a = 40 a mark is low when its centre is less than 10 above the base line, or its bottom
      // less than 6.
      const bool low = baseline - centre < static_cast<int32_t>(0.25 * a) ||
                       baseline - c.Bounds.bottom < static_cast<int32_t>(0.15 * a);
      if (low) {
        // A mark 4 wide and 6 high is a period; at 9 high it is a comma.
        code = h < 2 * w ? '.' : ',';
      } else if (baseline - centre <= static_cast<int32_t>(0.67 * a) && c.Base <= 0.8 * a) {
        // A tiny mark at middle height keeps its code, since it is too small to be called a dash.
        if (tiny) continue;
        code = '-';
      } else {
        code = '\'';
      }
    } else {
      code = '-';
    }
    if (c.Code != code) OcrCharacters_ReplaceCode(list.Characters, i, code);
  }
  // O, D and 0 by their word and their shape.
  int32_t start = 0;
  for (int32_t end = 0; end < n; ++end) {
    // A word ends at bit 4 of Positions, or at the last character even without it, so that the
    // final word is not missed.
    if (!(list.Characters[end].Positions & 4) && end + 1 < n) continue;
    // Two thirds of the word, rounded down, is the majority used below: 3 of 5 characters, 4 of 6.
    const int32_t length = end - start + 1, t = (2 * length) / 3;
    // The counts overlap: O and D are also letters, and 0 is also a digit. They are taken before
    // any replacement and not updated while the word is being corrected.
    int32_t letters = 0, os = 0, digits = 0, zeros = 0, others = 0;
    for (int32_t i = start; i <= end; ++i) {
      const int32_t code = list.Characters[i].Code;
      if (code == 'O' || code == 'D') ++os;
      else if (code == '0') ++zeros;
      if (IsDigit(code)) ++digits;
      else if (IsAsciiLetter(code)) ++letters;
      else ++others;
    }
    auto ratio = [&](int32_t i) {
      const int32_t h = Height(list.Characters[i]);
      return h ? static_cast<double>(Width(list.Characters[i])) / h : 0.0;
    };
    auto neighbourIs = [&](int32_t i, bool (*test)(int32_t)) {
      // Index 0 is judged by the next character alone and the word's end by the previous one
      // alone; elsewhere both neighbours must pass.
      if (i == 0) return i + 1 < n && test(list.Characters[i + 1].Code);
      if (i == end) return test(list.Characters[i - 1].Code);
      return test(list.Characters[i - 1].Code) && i + 1 < n && test(list.Characters[i + 1].Code);
    };
    auto toO = [&](int32_t i) {
      int32_t code;
      if (LooksLikeO(list.Characters[i], &code)) OcrCharacters_ReplaceCode(list.Characters, i, code);
    };
    const int32_t lettersOnly = letters - os;  // letters other than O and D
    // Other characters do not count against this, so "1O-5" still qualifies.
    const bool onlyDigitsAndO = lettersOnly == 0 && digits > 0 && os > 0 &&
                                (length != 2 || (digits == 1 && os == 1));
    const bool onlyLettersAndZero = digits == zeros && zeros > 0 && letters > 0;
    // Neither lambda captures anything, which lets them convert to the plain function pointer that
    // neighbourIs takes.
    static auto digit = [](int32_t code) { return IsDigit(code); };
    static auto letter = [](int32_t code) { return IsAsciiLetter(code); };
    // Runs left to right, so the previous neighbour may already carry its corrected code.
    for (int32_t i = start; i <= end; ++i) {
      const int32_t code = list.Characters[i].Code;
      const double r = ratio(i);
      if (onlyDigitsAndO) {
        // A narrow O or D becomes 0. In longer words made up mostly of digits, so does a wide one,
        // except a D with a ratio of 0.81 or more: in "1O5" two digits reach t = 2 and the O turns
        // into 0.
        if ((code == 'O' || code == 'D') &&
            (r < 0.78 || (length > 2 && digits >= t && !(code == 'D' && r >= 0.81))))
          OcrCharacters_ReplaceCode(list.Characters, i, '0');
      } else if (onlyLettersAndZero) {
        // In "B0B" two letters reach t = 2, so the 0 is offered for change whatever its width;
        // LooksLikeO can still refuse it.
        if (code == '0' && (r > 0.75 || letters >= t)) toO(i);
      } else if (digits >= t && os > 0) {
        if (code == 'O' || code == 'D') {
          const bool digitNeighbour = neighbourIs(i, digit);
          // In "A12O45" the O stands between digits and becomes 0, while a wide D there would
          // stay. Without digit neighbours either letter stays from a ratio of 0.78.
          const bool keep = (digitNeighbour && code == 'D' && r >= 0.81) || (!digitNeighbour && r >= 0.78);
          if (!keep) OcrCharacters_ReplaceCode(list.Characters, i, '0');
        }
      } else if (letters >= t && zeros > 0) {
        // In "AB0CD7" the 0 stands between letters and is tried as O or D, while the 7 is left
        // alone.
        if (code == '0' && (neighbourIs(i, letter) || r > 0.75)) toO(i);
      }
    }
    (void)others;
    start = end + 1;
  }
  return 1;
}

int32_t PagesHelper_ValidateTextZone(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone, int32_t) {
  return Validate(page, handle, zone, false);
}

// Differs from the plain test in crediting clean words sooner, allowing more doubt, and having no
// exception for five characters.
int32_t PagesHelper_ValidateTextZoneAlt(OcrPage* page, OcrZoneCharactersHandle* handle, OcrZoneEntry* zone, int32_t) {
  return Validate(page, handle, zone, true);
}

}  // namespace vkocr
