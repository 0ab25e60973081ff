// Fixed-pitch test of a zone and the search for the point size at which a
// line or a word measures its width on the page.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "CharacterCalculator.h"
#include "OcrPage.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"

namespace vkocr {

namespace {

// The break test asks whether any of the low six bits of Positions is set, so it doesn't tell one
// kind of break from another.
enum : uint32_t { kBreakMask = 0x3F, kProportional = 0x20, kBold = 1 };

// A search whose widths never cross the target would walk on; no real font
// needs anywhere near this many tries.
constexpr int kMaximumTries = 4096;

// Adds up widths in whichever font the calculator has selected at that moment, so a successful
// select must come before each call. It borrows the arrays and the calculator and reads only the
// pair that wordMode picks. The sum is 64 bits wide so that many widths can't overflow it.
struct Measure {
  Internal::CharacterSizeCalculator* calculator;
  bool wordMode;
  const wchar_t* const* words;
  int32_t wordCount;
  const uint32_t* codes;
  int32_t codeCount;
  int64_t operator()() const {
    int64_t total = 0;
    if (wordMode) {
      for (int32_t i = 0; i < wordCount; ++i) {
        int32_t width = 0, height = 0;
        calculator->MeasureText(words[i], -1, &width, &height);
        total += width;
      }
    } else {
      for (int32_t i = 0; i < codeCount; ++i) total += calculator->GetCharacterWidth(codes[i]);
    }
    return total;
  }
};

}  // namespace

// Takes the distance between the centres of neighbouring characters and looks for one dominant
// value. It only ever clears the proportional bit; a list that fails the test keeps its styles.
// Too few characters count as success (1), and -1 means the gap buffer could not be allocated.
int32_t PagesHelper_DetectFixedPitch(OcrPage* page, OcrZoneCharactersRecord* list) {
  (void)page;
  if (!list || list->Count < 2 || !list->Characters) return 1;
  OcrCharacterRecord* c = list->Characters;
  const uint32_t n = list->Count;
  std::vector<int32_t> gaps;
  try {
    gaps.reserve(n - 1);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  int32_t breaks = 0;
  for (uint32_t i = 0; i + 1 < n; ++i) {
    // The gap after a character with a break bit is left out, since it would mix word or line
    // spacing into the pitch.
    if (c[i].Positions & kBreakMask) {
      ++breaks;
      continue;
    }
    // Working in double keeps the sum of two large coordinates from overflowing and preserves half
    // pixels until the final truncation.
    const double a = (c[i].Bounds.left + static_cast<double>(c[i].Bounds.right)) / 2;
    const double b = (c[i + 1].Bounds.left + static_cast<double>(c[i + 1].Bounds.right)) / 2;
    gaps.push_back(static_cast<int32_t>(b - a));
  }
  const int32_t count = static_cast<int32_t>(gaps.size());
  // At least five gaps are needed, and at least three per break in integer division: 12 gaps with
  // 4 breaks pass, 11 with 4 give 2 and stop.
  if (count <= 4 || count / std::max(breaks, 1) <= 2) return 1;
  std::sort(gaps.begin(), gaps.end());
  const int64_t median = gaps[static_cast<size_t>(count / 2)];
  int32_t near = 0;
  for (int32_t g : gaps)
    if (g >= median - 1 && g <= median + 1) ++near;
  const double share = static_cast<double>(near) / count;
  // Up to 99 gaps, more than 80 percent must lie within one pixel of the median, so 17 of 20 pass
  // and 16 don't. From 100 gaps on, 95 percent is required.
  if (share >= 0.95 || (count <= 99 && share > 0.8))
    for (uint32_t i = 0; i < n; ++i) c[i].FontStyles &= ~kProportional;
  return 1;
}

// Starts from a proportional guess, then walks or halves between sizes until the measured width
// hits the target or two adjacent sizes enclose it. The fit is written only at the end, so a
// failed font selection, or a call with nothing to measure, leaves it as it was.
int32_t PagesHelper_FitFontSize(LineFontFit* fit, Internal::CharacterSizeCalculator* calculator, bool wordMode,
                                const wchar_t* const* words, int32_t wordCount, const uint32_t* codes,
                                int32_t codeCount, int32_t wordTarget, int32_t codeTarget, int32_t startSize,
                                int32_t style, int32_t resolution, const char* face) {
  if (!fit || !calculator) return -13;
  if (wordMode ? (!words || wordCount <= 0) : (!codes || codeCount <= 0)) return 1;
  auto select = [&](int32_t size) {
    return face ? calculator->SelectFontByName(face, size, style, resolution)
                : calculator->SelectFont(size, style, resolution);
  };
  const Measure measure{calculator, wordMode, words, wordCount, codes, codeCount};
  const int64_t target = wordMode ? wordTarget : codeTarget;
  int32_t status = select(startSize);
  if (status != 1) return status;
  const int64_t total = measure();
  int32_t result = startSize;
  // A total below 1 can't serve as divisor, so the start size is then kept.
  if (total >= 1 && total != target) {
    int32_t previous = startSize;
    int64_t previousDifference = total - target;
    // Width is taken as proportional to size: 12 points measuring 300 against a target of 250 give
    // 10. The target is 64 bits wide, which widens the product too.
    int32_t size = static_cast<int32_t>(std::max<int64_t>(1, startSize * target / total));
    status = select(size);
    if (status != 1) return status;
    int64_t width = measure();
    for (int tries = 0;; ++tries) {
      if (width == target || size <= 1 || tries >= kMaximumTries) {
        result = size;
        break;
      }
      // Neither difference can be zero here, so equal signs mean both sizes lie on the same side
      // of the target and opposite signs mean they enclose it.
      const int64_t difference = width - target;
      int32_t next;
      if (difference >= 1 && previousDifference >= 1) {
        next = size - 1;
      } else if (difference < 0 && previousDifference < 0) {
        next = size + 1;
      } else if (std::abs(size - previous) > 1) {
        next = (size + previous) / 2;
      } else {
        const int64_t here = std::llabs(difference), there = std::llabs(previousDifference);
        int32_t selectAt;
        if (here < there) {
          result = selectAt = size;
        } else if (there < here) {
          result = selectAt = previous;
        } else {
          // On a tie the result is the smaller of the two neighbours, 10 for 10 and 11, but the
          // size left selected in the calculator may be the other one.
          result = (size + previous) / 2;
          selectAt = (size != startSize && (startSize == previous || previous > size)) ? previous : size;
        }
        status = select(selectAt);
        if (status != 1) return status;
        break;
      }
      previous = size;
      previousDifference = difference;
      size = next;
      status = select(size);
      if (status != 1) return status;
      width = measure();
    }
  }
  if (fit->fitMode == 1) fit->realSize = result;
  else fit->size = result;
  return 1;
}

// Fits one word to the width of its box and gives characters first to last, inclusive, the same
// size. They get a size even when the fit fails; the failure shows only in the return value.
int32_t PagesHelper_FitWordFontSize(OcrPage* page, const wchar_t* word, const OcrRect& box, int32_t first,
                                    int32_t last, int32_t size, Internal::CharacterSizeCalculator* calculator,
                                    OcrZoneCharactersRecord* list, int32_t resolution, double* written) {
  if (!word || !calculator || !list || first < 0 || last < first || static_cast<uint32_t>(last) >= list->Count)
    return -13;
  LineFontFit fit;
  const wchar_t* words[1] = {word};
  const int32_t style = static_cast<int32_t>(list->Characters[first].FontStyles & kBold);
  const int32_t status = PagesHelper_FitFontSize(&fit, calculator, true, words, 1, nullptr, 0,
                                                 box.right - box.left, 0, size, style, resolution, nullptr);
  const double fitted = fit.size >= 1 ? fit.size : size;
  double factor = 1.0;
  if (page && page->Image()) {
    const BITMAPHANDLE* bitmap = page->Image()->PageBitmap();
    const int32_t dpi = std::max(bitmap->XResolution, bitmap->YResolution);
    // Below 150 dpi the size shrinks in proportion: 21 points at 75 dpi become 10.5, which the
    // next step rounds up to 11.
    if (!page->Image()->MobilePrepared() && dpi > 0 && dpi < 150) factor = dpi / 150.0;
  }
  const double value = std::floor(fitted * factor + 0.5);
  for (int32_t i = first; i <= last; ++i) list->Characters[i].FontSize = static_cast<float>(value);
  if (written) *written = value;
  return status;
}

}  // namespace vkocr
