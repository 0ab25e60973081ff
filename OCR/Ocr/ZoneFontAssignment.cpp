// Font sizes of a recognised zone: each line is fitted in a real font to its
// width on the page, sizes are evened out over paragraphs, and characters
// whose height no line font explains are dropped.
#include <algorithm>
#include <cmath>
#include <cwctype>
#include <new>
#include <string>
#include <vector>

#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "OcrResultFilters.h"
#include "OcrZone.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

// Flags of Positions; one character can carry several, such as the end of both a word and a line.
enum : uint32_t { kEndOfLine = 1, kEndOfParagraph = 2, kEndOfWord = 4, kEndOfZone = 8 };
enum : uint32_t { kBold = 1, kProportional = 0x20 };
// kFaceBits covers both style values, so clearing it before setting one leaves nothing of the
// other.
enum : int32_t { kFixedStyle = 0x10, kProportionalStyle = 0x28, kFaceBits = 0x38 };
enum : int32_t { kKorean = 30 };
constexpr uint32_t kBullet = 0x2022;

bool Cjk(int32_t language) { return language >= 29 && language <= 32; }

// These marks are much shorter than letters and would pull down the average height that the
// outlier tests rely on.
bool SmallMark(int32_t code) {
  return code == 0x22 || code == 0x27 || code == 0x2C || code == 0x2D || code == 0x2E || code == 0x60;
}

int32_t Height(const OcrCharacterRecord& c) { return c.Bounds.bottom - c.Bounds.top; }
int32_t Width(const OcrCharacterRecord& c) { return c.Bounds.right - c.Bounds.left; }

// first and last are inclusive indexes into the zone's characters. Bullets are left out of text
// and box, so text can be shorter than the index range.
struct StoredWord {
  OcrRect box;
  int32_t first, last;
  std::wstring text;
};

// Whether the line's words mix sizes: the widest capitals (or small letters)
// of its words are too far apart for one font.
bool MixesSizes(const OcrCharacterRecord* c, const std::vector<StoredWord>& words, int64_t wordWidthSum) {
  const int64_t average = words.empty() ? 0 : wordWidthSum / static_cast<int64_t>(words.size());
  int32_t capMax = -1, capMin = -1, smallMax = -1, smallMin = -1;
  for (const StoredWord& w : words) {
    if (w.last - w.first + 1 < 3) continue;
    // With an average word width of 120 and a word 30 high, the floor is max(40, 15) = 40, and
    // lower characters are not measured.
    const int64_t floorHeight = std::max<int64_t>(average / 3, (w.box.bottom - w.box.top) / 2);
    int32_t cap = -1, small = -1;
    for (int32_t i = w.first; i <= w.last; ++i) {
      const int32_t h = Height(c[i]), wd = Width(c[i]);
      // Narrow or very wide shapes say little about size: at height 40 a width of 50 counts, while
      // 30 and 90 do not.
      if (h < floorHeight || 0.825 * h > wd || wd > 2 * h) continue;
      const wint_t code = static_cast<wint_t>(c[i].Code);
      if (c[i].Code <= 0 || !std::iswalpha(code)) continue;
      if (std::iswupper(code)) cap = std::max(cap, wd);
      else if (std::iswlower(code)) small = std::max(small, wd);
    }
    // Each word contributes only its widest capital, and -1 means that none has been measured.
    if (cap >= 0) {
      capMax = std::max(capMax, cap);
      capMin = capMin < 0 ? cap : std::min(capMin, cap);
    }
    if (small >= 0) {
      smallMax = std::max(smallMax, small);
      smallMin = smallMin < 0 ? small : std::min(smallMin, small);
    }
  }
  // With a smallest value of 20 the limit is 21 * 2.25 = 47.25, so 48 means mixed sizes and 47
  // does not. The added 1 softens the ratio for tiny widths.
  if (capMax >= 0 && capMax > (capMin + 1) * 2.25) return true;
  return smallMax >= 0 && smallMax > (smallMin + 1) * 2.25;
}

// The size a paragraph's lines share, from (size, character count) pairs.
int32_t ParagraphSize(const std::vector<std::pair<int32_t, int64_t>>& sizes) {
  int64_t total = 0, sum = 0;
  int32_t largest = 0, smallest = 0;
  for (const auto& s : sizes) {
    // Lines without a usable size have no vote. If none is left the result is -1, which makes the
    // caller keep the sizes it has.
    if (s.first <= 0 || s.second <= 0) continue;
    if (total == 0 || s.first > largest) largest = s.first;
    if (total == 0 || s.first < smallest) smallest = s.first;
    total += s.second;
    sum += s.first * s.second;
  }
  if (total == 0) return -1;
  int64_t wl = 0, ws = 0;
  for (const auto& s : sizes) {
    if (s.first <= 0 || s.second <= 0) continue;
    if (s.first == largest) wl += s.second;
    if (s.first == smallest) ws += s.second;
  }
  // When the extremes hold under half the characters, they are ignored. For (10, 5), (12, 40),
  // (20, 5) the extremes weigh 10 of 50, and the rest averages 480 / 40 = 12.
  if (2 * (wl + ws) < total)
    return static_cast<int32_t>(static_cast<double>(sum - largest * wl - smallest * ws) / (total - wl - ws) + 0.5);
  // An extreme wins with three times the weight of the other: 30 characters at 12 against 10 at 10
  // give 12. If all sizes are equal, both weights are the same and the average below returns that
  // size.
  if (wl >= 3 * ws) return largest;
  if (ws >= 3 * wl) return smallest;
  return static_cast<int32_t>((sum + total / 2) / total);
}

// t stays 0 until every line has been fitted, so the outlier tests must not run before that.
struct ZoneMetrics {
  double t;       // average character height
  int32_t R;      // resolution
  uint32_t N;     // characters of the zone
};

// A character whose height cannot belong to its line's font.
bool Outlier(const LineFontFit& line, const OcrCharacterRecord& c, const ZoneMetrics& m) {
  const double h = Height(c), F = c.FontSize, t = m.t;
  if (line.fitMode == 1) {
    const double D = line.realSize;
    const int32_t s = line.size;
    // R * D / 72 is the font size in pixels. With D = 40 at 300 dpi that is about 167; a character
    // 60 high gives 138, so it is an outlier if the average height is below 48.
    if (D > 30 && h > 1.25 * t && h > 0.5 * D && 2.3 * h < m.R * D / 72) return true;
    // The second test compares sizes: the line's font is more than twice the character's own. F >
    // 0 guards the divisions.
    return F > 0 && D / F > 2.0 && (s > 14 || s / F > 2.5 || h >= 1.25 * t) &&
           (m.R != 72 || m.N < 20 || D < 100 || D / t >= 1.75);
  }
  const int32_t s = line.size;
  // The same pixel comparison for whole sizes: size 36 at 300 dpi is 150 pixels, and a character
  // 60 high gives 126.
  return s >= 31 && h > 1.25 * t && h > s / 2 && 2.1 * h < (static_cast<int64_t>(s) * m.R) / 72;
}

// Korean letters can be tall and thin; too tall or too thin ones are noise.
bool KoreanReject(const OcrCharacterRecord& c, double F, const ZoneMetrics& m) {
  const double h = Height(c), w = Width(c);
  // Only large Korean characters narrower than a fifth of their height are examined. At height
  // 120, width 15 passes the thinness test below, while width 10 is rejected.
  if (c.Language != kKorean || F <= 50 || h <= 0.5 * F || 5 * w >= h) return false;
  if (h > 2 * F * m.R / 72 || h > 4 * m.t) return true;
  return 10 * w < h;
}

}  // namespace

int32_t PagesHelper_AssignFonts(OcrPage* page, Internal::CharacterSizeCalculator* calculator,
                                OcrZoneCharactersRecord* list, const OcrZoneEntry* entry) {
  // Without a calculator there is nothing to fit, which counts as success even if the other
  // arguments are null.
  if (!calculator) return 1;
  if (!list || !entry) return -13;
  if (list->Count == 0 || !list->Characters) return 1;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t n = list->Count;
  const bool vertical = entry->zone.TextDirection == 2;

  int32_t xdpi = 0, ydpi = 0, view = 1;
  if (page && page->Image()) {
    const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
    xdpi = bitmap->XResolution;
    ydpi = bitmap->YResolution;
    view = bitmap->ViewPerspective;
  }
  if (xdpi <= 0) xdpi = 300;
  if (ydpi <= 0) ydpi = xdpi;
  // The resolution follows the bitmap's view: perspectives 5 to 8 use the vertical one.
  ZoneMetrics m{0, (view >= 5 && view <= 8) ? ydpi : xdpi, n};
  const int32_t larger = std::max(xdpi, ydpi);
  // Below 150 dpi final sizes are scaled down: 75 dpi gives 0.5, so a size of 12 becomes 6.
  const double Y = larger < 150 ? larger / 150.0 : 1.0;

  try {
    std::vector<LineFontFit> lines;
    std::vector<uint8_t> mixed;
    std::vector<StoredWord> words;
    std::vector<uint32_t> lineCodes;
    StoredWord word{{0, 0, 0, 0}, 0, 0, {}};
    bool wordHasBox = false;
    // The size found for one line is the starting size for the next. The first starts from its
    // character's own size, at least 1.
    int32_t current = std::max(1, static_cast<int32_t>(c[0].FontSize));
    int32_t style = (c[0].FontStyles & kProportional) ? kProportionalStyle : kFixedStyle;
    int32_t status = calculator->SelectFont(current, style, m.R);
    if (status != 1) return status;
    int64_t charWidthSum = 0, wordWidthSum = 0, zoneHeightSum = 0, letterHeightSum = 0, letterCount = 0;
    bool lineStart = true;
    int32_t lineFirst = 0;
    int32_t wordFirst = 0;
    LineFontFit line;
    for (uint32_t i = 0; i < n; ++i) {
      const OcrCharacterRecord& ch = c[i];
      if (lineStart) {
        line = LineFontFit();
        const bool proportional = (ch.FontStyles & kProportional) != 0;
        line.fitMode = proportional ? 0 : 1;
        // Only the face bits are replaced here; the bold bit is taken from the line's last
        // character just before fitting.
        style = (style & ~kFaceBits) | (proportional ? kProportionalStyle : kFixedStyle);
        status = calculator->SelectFont(current, style, m.R);
        if (status != 1) return status;
        charWidthSum = 0;
        lineFirst = static_cast<int32_t>(i);
        lineStart = false;
      }
      const bool bullet = static_cast<uint32_t>(ch.Code) == kBullet;
      // Bullets add nothing to widths, heights, text or boxes, but they still count in the index
      // ranges.
      if (!bullet) {
        charWidthSum += Width(ch);
        zoneHeightSum += Height(ch);
        if (!SmallMark(ch.Code)) {
          letterHeightSum += Height(ch);
          ++letterCount;
        }
        word.text.push_back(static_cast<wchar_t>(ch.Code));
        lineCodes.push_back(static_cast<uint32_t>(ch.Code));
        if (!wordHasBox) {
          word.box = ch.Bounds;
          wordHasBox = true;
        } else {
          word.box.left = std::min(word.box.left, ch.Bounds.left);
          word.box.top = std::min(word.box.top, ch.Bounds.top);
          word.box.right = std::max(word.box.right, ch.Bounds.right);
          word.box.bottom = std::max(word.box.bottom, ch.Bounds.bottom);
        }
      }
      // The zone's last character closes its word and line even unmarked.
      const bool last = i + 1 == n;
      // In vertical text every character closes a word and a line, so each one is fitted alone.
      if ((ch.Positions & kEndOfWord) || vertical || (ch.Positions & kEndOfLine) || last) {
        // A lone hyphen, or a word that closes on a bullet, is not stored, though its codes and
        // widths remain in the line's totals.
        if (!bullet && wordHasBox && word.text != L"-") {
          word.first = wordFirst;
          word.last = static_cast<int32_t>(i);
          wordWidthSum += word.box.right - word.box.left;
          words.push_back(word);
        }
        word.text.clear();
        wordHasBox = false;
        wordFirst = static_cast<int32_t>(i) + 1;
      }
      if (!((ch.Positions & kEndOfLine) || vertical || last)) continue;
      const bool lineMixed = !words.empty() && MixesSizes(c, words, wordWidthSum);
      // Mixed lines are fitted word by word and flagged, so that the later line-based steps leave
      // their characters alone. They do not change the starting size either.
      if (lineMixed) {
        for (const StoredWord& w : words) {
          status = PagesHelper_FitWordFontSize(page, w.text.c_str(), w.box, w.first, w.last, current, calculator,
                                               list, m.R, nullptr);
          if (status != 1) return status;
        }
      } else {
        style = (style & ~static_cast<int32_t>(kBold)) | static_cast<int32_t>(ch.FontStyles & kBold);
        // Characters filling over 75 % of the word width select word mode: 450 of 500 does, while
        // 300 of 500, with wide gaps, does not.
        const bool wordMode = wordWidthSum > 0 && static_cast<double>(charWidthSum) / wordWidthSum > 0.75;
        std::vector<const wchar_t*> texts;
        texts.reserve(words.size());
        // These pointers refer to the strings in words, which must stay unchanged until the fit
        // returns.
        for (const StoredWord& w : words) texts.push_back(w.text.c_str());
        status = PagesHelper_FitFontSize(&line, calculator, wordMode, texts.data(),
                                         static_cast<int32_t>(texts.size()), lineCodes.data(),
                                         static_cast<int32_t>(lineCodes.size()), static_cast<int32_t>(wordWidthSum),
                                         static_cast<int32_t>(charWidthSum), current, style, m.R, nullptr);
        if (status != 1) return status;
        if (line.fitMode == 1 && line.realSize >= 1.0) current = static_cast<int32_t>(line.realSize);
        else if (line.fitMode == 0 && line.size >= 1) current = line.size;
      }
      line.first = lineFirst;
      line.last = static_cast<int32_t>(i);
      lines.push_back(line);
      mixed.push_back(lineMixed ? 1 : 0);
      words.clear();
      wordWidthSum = 0;
      lineCodes.clear();
      lineStart = true;
    }

    // Small marks count only when the zone has no other measured character.
    m.t = letterCount ? static_cast<double>(letterHeightSum / letterCount) : static_cast<double>(zoneHeightSum) / n;

    // Outliers get size 0, the mark for removal, before paragraphs are determined. The records
    // stay for now, because the lines still refer to them by index.
    for (size_t l = 0; l < lines.size(); ++l) {
      if (mixed[l]) continue;
      for (int32_t i = lines[l].first; i <= lines[l].last; ++i)
        if (c[i].FontSize != 0 && Outlier(lines[l], c[i], m)) c[i].FontSize = 0;
    }

    // The call gets a copy, so nothing it does to the fits reaches lines. It must precede the
    // paragraph loop, which reads the end flags from the characters.
    std::vector<LineFontFit> copy(lines);
    status = PagesHelper_MarkParagraphEnds(list, copy.data(), static_cast<int32_t>(copy.size()), entry, m.t);
    if (status != 1) return status;

    float smallest = c[0].FontSize, largest = c[0].FontSize;
    for (uint32_t i = 1; i < n; ++i) {
      smallest = std::min(smallest, c[i].FontSize);
      largest = std::max(largest, c[i].FontSize);
    }
    // A zone of nearly one size gets one common fit. Characters already set to 0 count in the
    // range, so one dropped among characters of size 12 prevents this.
    if (largest - smallest <= 1.0f) {
      double realSum = 0;
      int64_t intSum = 0, realCount = 0, intCount = 0;
      for (const LineFontFit& l : lines) {
        if (l.realSize > 0) realSum += l.realSize, ++realCount;
        if (l.size > 0) intSum += l.size, ++intCount;
      }
      for (LineFontFit& l : lines) {
        if (l.realSize > 0) l.realSize = (realSum + realCount / 2) / realCount;
        if (l.size > 0) l.size = static_cast<int32_t>((intSum + intCount / 2) / intCount);
      }
    }

    for (size_t start = 0; start < lines.size();) {
      size_t end = start;
      while (end < lines.size() && !(c[lines[end].last].Positions & kEndOfParagraph)) ++end;
      if (end == lines.size()) break;  // lines after the last paragraph end keep their sizes
      std::vector<std::pair<int32_t, int64_t>> reals, ints;
      for (size_t l = start; l <= end; ++l) {
        const int64_t weight = lines[l].last - lines[l].first + 1;
        // Real sizes are cut to whole numbers for the vote, so 10.9 and 10.2 count as the same
        // size.
        reals.emplace_back(static_cast<int32_t>(lines[l].realSize), weight);
        ints.emplace_back(lines[l].size, weight);
      }
      const int32_t realSize = ParagraphSize(reals), intSize = ParagraphSize(ints);
      for (size_t l = start; l <= end; ++l) {
        if (mixed[l]) continue;
        if (realSize > 0) lines[l].realSize = realSize;
        if (intSize > 0) lines[l].size = intSize;
      }
      start = end + 1;
    }

    for (size_t l = 0; l < lines.size(); ++l) {
      if (mixed[l]) continue;
      const LineFontFit& L = lines[l];
      const double lineSize = L.fitMode == 1 ? L.realSize : L.size;
      for (int32_t i = L.first; i <= L.last; ++i) {
        OcrCharacterRecord& ch = c[i];
        double F = ch.FontSize;
        const double h = Height(ch);
        // Outliers are tested again because evening may have changed the line's size.
        bool rejected = F == 0 || Outlier(L, ch, m);
        bool scale = false;
        if (!rejected) {
          if (L.fitMode == 1) {
            // A character within 4 of the line's size takes that size: 11 in a line of 12 becomes
            // 12 at normal resolution, while 20 keeps its own.
            if (std::fabs(F - L.realSize) < 4) F = std::floor(L.realSize * Y + 0.5);
            else if (KoreanReject(ch, F, m)) rejected = true;
            else scale = true;
          } else {
            const double s = L.size;
            // The line size must be plausible for the character. Line size 5 against 2 is a ratio
            // of 2.5, accepted for a character of ordinary height, and as they differ by 3 it
            // becomes 5. F is not 0 here.
            const bool taken = s / F <= 2.0 || (s < 15 && s / F <= 2.5 && h < 1.25 * m.t) ||
                               (s >= 15 && m.R == 72 && n >= 20 && s >= 100 && s / m.t < 1.75);
            if (!taken) scale = true;
            else if (std::fabs(F - s) < 4) F = std::floor(Y * s + 0.5);
            else if (KoreanReject(ch, F, m)) rejected = true;
            else scale = true;
          }
        }
        // Characters keeping their own size still need the low-resolution scaling, and one that
        // rounds to 0 is rejected.
        if (scale && Y != 1.0) {
          F = std::floor(F * Y + 0.5);
          if (F == 0) rejected = true;
        }
        // Rejected characters in vertical text of languages 29 to 32 take the line's size instead
        // of being dropped.
        if (rejected) F = (vertical && Cjk(ch.Language)) ? std::floor(lineSize * Y + 0.5) : 0;
        ch.FontSize = static_cast<float>(F);
      }
    }

    if (vertical && !Cjk(entry->zone.Language))
      for (uint32_t i = 0; i < n; ++i) c[i].Positions |= kEndOfLine;

    // Going backwards keeps the indexes still to be visited valid. The line ranges no longer match
    // after this.
    for (int32_t i = static_cast<int32_t>(list->Count) - 1; i >= 0; --i) {
      if (list->Characters[i].FontSize != 0) continue;
      // The end flags move to the preceding character, so a word, line or paragraph keeps its end
      // when its last character goes. If that one is dropped too, it passes them on.
      if (i > 0 && list->Count > 1) list->Characters[i - 1].Positions |= list->Characters[i].Positions;
      OcrZoneCharacters_RemoveRange(list, i, i);
    }
    // This must follow the removal, where 0 still means dropped.
    for (uint32_t i = 0; i < list->Count; ++i)
      if (list->Characters[i].FontSize < 1.0f) list->Characters[i].FontSize = 1.0f;
    // Every character may have been removed, so there may be no tail.
    if (list->Count > 0) {
      OcrCharacterRecord& tail = list->Characters[list->Count - 1];
      tail.Positions |= kEndOfZone;
      // A zone holding just a bullet has its size enlarged: 4 becomes 10.
      if (list->Count == 1 && static_cast<uint32_t>(tail.Code) == kBullet)
        tail.FontSize = static_cast<float>(std::floor(tail.FontSize * 2.5 + 0.5));
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

}  // namespace vkocr
