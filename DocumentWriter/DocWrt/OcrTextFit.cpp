// Fitting recognised text runs to the extent their characters covered on the
// page: face choice, height stepping, spreading and writing.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <vector>

#include "OcrTextRun.h"
#include "TextGeometry.h"
#include "TextMeasure.h"
#include "WriterContext.h"
#include "vkdrw.h"
#include "vkkrn.h"

namespace {

constexpr int kRelatedStep1 = 6;
constexpr int kRelatedStep2 = 10;
constexpr int kFontGroup = 14;

bool ValidEntry(const OcrFontTable& fonts, int index) {
  return fonts.names && index >= 0 && static_cast<uint32_t>(index) < fonts.count;
}

const uint32_t* EntryName(const OcrFontTable& fonts, int index) {
  return fonts.names + static_cast<size_t>(index) * LD_FONTNAME_CHARS;
}

bool SameEntryName(const OcrFontTable& fonts, int a, int b) {
  return std::memcmp(EntryName(fonts, a), EntryName(fonts, b), LD_FONTNAME_CHARS * sizeof(uint32_t)) == 0;
}

bool OneCharacterRepeated(const wchar_t* text, size_t n) {
  for (size_t i = 1; i < n; ++i)
    if (text[i] != text[0]) return false;
  return true;
}

struct Measurement {
  int d = 0;      // extent minus total
  int total = 0;
  int x = 0;      // start adjusted by the leading bearing
};

Measurement Measure(vkdrw::Engine* engine, int engineType, const VK_RECT& rect, const wchar_t* text,
                    const LOGFONT& font, int horizontal, int format, int* ints, double* doubles, int x) {
  Measurement m;
  m.x = x;
  m.d = DocWriter_MeasureText(engine, engineType, &rect, text, &font, horizontal ? 1 : 0, format, ints, doubles, &m.x,
                              &m.total);
  return m;
}

bool RefitWanted(int d, int q, size_t n, int format, const OcrTextContext& c) {
  int ad = std::abs(d), aq = std::abs(q);
  if (ad > 35 && aq > 5) return true;
  if (ad > 35 && aq <= 5)
    return format == DOCUMENTFORMAT_PDF || format == DOCUMENTFORMAT_RTF || format == DOCUMENTFORMAT_HTML ||
           format == DOCUMENTFORMAT_XPS;
  return (n <= 4 || ad == aq) && aq > 5 && (!c.narrow || !c.kept);
}

// Drawing objects of an SVG run, released through their engine.
struct SvgRunObjects {
  vkdrw::Engine* engine;
  vkdrw::SolidBrush* brush = nullptr;
  vkdrw::Font* font = nullptr;
  vkdrw::StringFormat* format = nullptr;
  ~SvgRunObjects() {
    if (brush) engine->DisposeObject(brush);
    if (font) engine->DisposeObject(font);
    if (format) engine->DisposeObject(format);
  }
  bool Make(const OcrTextContext& c) {
    uint32_t colour = c.pen.lopnColor;
    vkdrw::Color rgba = {255, static_cast<uint8_t>(colour & 0xFF), static_cast<uint8_t>((colour >> 8) & 0xFF),
                         static_cast<uint8_t>((colour >> 16) & 0xFF)};
    double dpi = engine->GetDpi();
    if (!(dpi > 0)) return false;
    if (engine->CreateSolidBrush(&brush, &rgba) != VK_SUCCESS) return false;
    if (engine->CreateFont(&font, nullptr, c.font.lfFaceName, DocWriter_FontStyle(c.font),
                           c.font.lfHeight * 72.0 / dpi) != VK_SUCCESS)
      return false;
    if (engine->CreateStringFormat(&format, 0, 2, 0) != VK_SUCCESS) return false;
    if (c.endMark) format->SetFlags(format->GetFlags() | vkdrw::FormatEndMark);
    return true;
  }
};

void DrawSvgRun(vkdrw::Engine* engine, SvgRunObjects& objects, OcrTextContext* c, const wchar_t* text, int n,
                double x, double y, const VK_MATRIX* stretch) {
  if (!objects.font || !objects.brush || !objects.format) return;
  if (stretch) engine->SetTransform(stretch);
  vkdrw::PointD origin = {x, y};
  DocWriter_SetTextExtraParams(engine, &c->zoneIndex, &c->firstChar, 1);
  engine->DrawStringAtW(text, n, objects.font, objects.brush, &origin, objects.format);
  DocWriter_SetTextExtraParams(engine, &c->zoneIndex, &c->firstChar, 0);
  // The stretch belongs to this run only.
  if (stretch) engine->ResetTransform();
}

}  // namespace

void OcrSetFaceFromTable(const OcrFontTable& fonts, int index, LOGFONT* font) {
  wchar_t wide[LD_FONTNAME_CHARS] = {};
  if (ValidEntry(fonts, index)) {
    const uint32_t* name = EntryName(fonts, index);
    for (int k = 0; k < LD_FONTNAME_CHARS - 1 && name[k]; ++k) wide[k] = static_cast<wchar_t>(name[k]);
  }
  DocWriter_SetFaceName(wide, font);
}

void OcrFontCacheSet(OcrFitCache* caches, uint32_t cacheCount, int fontIndex, int sizeKey, int height, int styleKey,
                     int face) {
  if (!caches || fontIndex < 0 || static_cast<uint32_t>(fontIndex) >= cacheCount || sizeKey == 0) return;
  OcrFitCacheEntry* entries = caches[fontIndex].entries;
  for (int i = 0; i < kOcrFitCacheEntries; ++i) {
    OcrFitCacheEntry& e = entries[i];
    if (e.sizeKey == 0) {
      e = {sizeKey, height, face, styleKey};
      return;
    }
    if (e.sizeKey == sizeKey && e.styleKey == styleKey) return;
  }
}

int OcrPickFontVariant(vkdrw::Engine* engine, int engineType, const VK_RECT& rect, const wchar_t* text,
                       const OcrFontTable& fonts, int b, OcrTextContext* c, int horizontal) {
  // Only the text layer of a PDF is measured against the page; documents
  // that readers lay out again keep the standard face of the style, which
  // every reader maps (the related faces are whatever this machine has).
  if (b % kFontGroup > 3 || c->imageOverText || c->cameraPages || c->format != DOCUMENTFORMAT_PDF) {
    OcrSetFaceFromTable(fonts, b, &c->font);
    // A fixed-pitch face goes by the monospace name every reader maps.
    if (c->format != DOCUMENTFORMAT_PDF && std::strstr(c->font.lfFaceName, "Mono"))
      std::strcpy(c->font.lfFaceName, "Courier New");
    return b;
  }
  // Ties go to b, then b + 10, then b + 6.
  int candidates[3] = {b, b + kRelatedStep2, b + kRelatedStep1};
  int usable = 1;
  for (int k = 1; k < 3; ++k) {
    if (ValidEntry(fonts, candidates[k]) && !SameEntryName(fonts, b, candidates[k]))
      candidates[usable++] = candidates[k];
  }
  if (usable == 1) {
    OcrSetFaceFromTable(fonts, b, &c->font);
    return b;
  }
  size_t n = std::wcslen(text);
  int start = c->font.lfHeight;
  int best = b, bestHeight = start;
  long bestScore = -1;
  for (int k = 0; k < usable; ++k) {
    LOGFONT trial = c->font;
    trial.lfHeight = start;
    OcrSetFaceFromTable(fonts, candidates[k], &trial);
    Measurement m = Measure(engine, engineType, rect, text, trial, horizontal, c->format, nullptr, nullptr, 0);
    while (m.d < 0 && trial.lfHeight < -1 && c->framedOff && n <= 74) {
      ++trial.lfHeight;
      m = Measure(engine, engineType, rect, text, trial, horizontal, c->format, nullptr, nullptr, 0);
    }
    long score = std::labs(m.d);
    if (bestScore < 0 || score < bestScore) {
      bestScore = score;
      best = candidates[k];
      bestHeight = trial.lfHeight;
    }
  }
  OcrSetFaceFromTable(fonts, best, &c->font);
  c->font.lfHeight = bestHeight;
  return best;
}

// A run of this many characters or fewer has too little width to tell its
// height: one letter drawn in the other face of its line can fit at half or
// twice the line's height.
constexpr size_t kOcrShortRun = 4;
// How far a short run's own fit may lie from its line's height. Text
// extraction already parts words whose heights differ by a few percent.
constexpr double kOcrLineHeightSlack = 1.02;
// How far a longer run's fit may lie from the line before and still take
// that line's height: the rounding of heights to pixels.
constexpr double kOcrLineHeightSpread = 1.12;
// The same for a run recognised at the same size as that line.
constexpr double kOcrSameSizeSpread = 1.3;

// The same for documents that readers lay out again: a word or two.
constexpr size_t kOcrShortLaidOutRun = 9;

// Characters measured while fitting one run, summed over its steps.
constexpr size_t kOcrFitMeasureBudget = 50000;

void OcrFitTextRun(vkdrw::Engine* engine, int engineType, const VK_RECT& rect, const wchar_t* text,
                   const int16_t* orientation, double x, double y, int rotation, const OcrFontTable& fonts,
                   int fontIndex, OcrTextContext* c) {
  if (!text || !*text || !c) return;
  const size_t n = std::wcslen(text);
  const int format = c->format;
  const bool horizontal = !(c->runFlags & 2u) && rotation == 0;
  const int extent = horizontal ? DocWriter_ClampToInt32(std::fabs(double(rect.right) - double(rect.left)))
                                : DocWriter_ClampToInt32(std::fabs(double(rect.bottom) - double(rect.top)));
  const bool pdfImageOverText = format == DOCUMENTFORMAT_PDF && c->imageOverText;
  const bool charByChar = format == DOCUMENTFORMAT_PDF && !horizontal && rotation == 0;

  // Face and height.
  const int sizeKey = c->font.lfHeight;
  bool cached = false;
  if (format == DOCUMENTFORMAT_TEXT || c->handwriting) {
    if (c->handwriting) std::strcpy(c->font.lfFaceName, "Arial");
  } else if (c->narrow && c->lastRun && n <= 9 && c->faceChoice >= 0) {
    cached = true;
    c->kept = 1;
  } else if (ValidEntry(fonts, fontIndex)) {
    int choice = -1;
    bool hit = false;
    if (c->caches && static_cast<uint32_t>(fontIndex) < c->cacheCount) {
      for (const OcrFitCacheEntry& e : c->caches[fontIndex].entries) {
        if (e.sizeKey == 0) break;
        if (e.sizeKey != sizeKey || e.styleKey != c->styleKey) continue;
        hit = true;
        c->font.lfHeight = e.height;
        if (e.face >= 0) {
          OcrSetFaceFromTable(fonts, e.face, &c->font);
          choice = e.face;
          cached = true;
        }
        break;
      }
    }
    if (!hit || choice < 0) choice = OcrPickFontVariant(engine, engineType, rect, text, fonts, fontIndex, c, horizontal);
    c->faceChoice = choice;
  }

  int limit = std::max(15, static_cast<int>(std::fabs(0.7 * c->font.lfHeight)));
  if (c->handwriting && format != DOCUMENTFORMAT_TEXT) limit = std::max(limit, 100);
  // Each step measures the whole run again. A real run settles long before
  // this bound; a hostile font height of millions of pixels would not.
  limit = std::min(limit, std::max(15, static_cast<int>(kOcrFitMeasureBudget / n)));

  std::vector<int> ints, trialInts;
  std::vector<double> doubles, trialDoubles;
  try {
    ints.resize(n);
    doubles.resize(n);
    trialInts.resize(n);
    trialDoubles.resize(n);
  } catch (...) {
    return;  // nothing is written for this run
  }
  const int startX = static_cast<int>(x);
  Measurement m = Measure(engine, engineType, rect, text, c->font, horizontal, format, ints.data(), doubles.data(),
                          startX);
  int d = m.d, total = m.total, xPrime = m.x;
  const int count = static_cast<int>(n);
  // A run whose height is far from the one that fills its extent (a picture
  // read at an assumed resolution gives sizes far from the picture's) would
  // use up its steps and have the rest spread between its letters, which
  // text extraction then reads as single letters. PDF starts such a run at
  // the height its measured width asks for; the steps then refine it.
  if (format == DOCUMENTFORMAT_PDF && horizontal && !cached && !c->handwriting && total > 0 && extent > 0 &&
      c->font.lfHeight != 0) {
    const double height = c->font.lfHeight;
    const double rectHeight = std::fabs(double(rect.bottom) - double(rect.top));
    double wanted = height * extent / total;
    // Never beyond a few times the run's own box, nor beyond any real font.
    const double most = std::min(std::max(std::fabs(height), 4 * rectHeight), 32767.0);
    wanted = std::max(-most, std::min(most, wanted));
    if (std::fabs(wanted - height) > limit && std::lround(wanted) != 0) {
      c->font.lfHeight = static_cast<int>(std::lround(wanted));
      m = Measure(engine, engineType, rect, text, c->font, horizontal, format, ints.data(), doubles.data(), startX);
      d = m.d;
      total = m.total;
      xPrime = m.x;
    }
  }
  bool undone = false, settled = false;
  int steps = 0;
  int& height = c->font.lfHeight;
  for (;;) {
    int q = d / count, r = d % count;
    bool refit = cached && RefitWanted(d, q, n, format, *c);
    double fill = c->zoneWidth ? static_cast<double>(total) / c->zoneWidth : 0.0;
    if (pdfImageOverText) fill = 0;
    if (c->fittedOnce && (pdfImageOverText || fill <= 0.9)) break;
    if (cached && !refit) break;
    if (q == 0 && std::abs(r) <= 3) {
      settled = true;
      break;
    }
    if (height == 0) {
      height = 1;
      settled = true;
      break;
    }
    if (steps >= limit || undone) {
      settled = true;
      break;
    }
    int s = height <= 0 ? 1 : -1;  // adding s makes the font smaller
    height += (d < 0 || fill > 0.9) ? s : -s;
    ++steps;
    if (format == DOCUMENTFORMAT_TEXT) {
      if (height == 0) height = 1;
      break;
    }
    Measurement next = Measure(engine, engineType, rect, text, c->font, horizontal, format, trialInts.data(),
                               trialDoubles.data(), startX);
    if (d > 0 && next.d < 0 && c->framedOff) {
      ++height;  // the step went past the extent: take it back
      d = next.d;
      undone = true;
    } else {
      d = next.d;
      total = next.total;
      xPrime = next.x;
      ints.swap(trialInts);
      doubles.swap(trialDoubles);
    }
  }
  if (settled && format != DOCUMENTFORMAT_TEXT && n > 9 && !OneCharacterRepeated(text, n))
    OcrFontCacheSet(c->caches, c->cacheCount, fontIndex, sizeKey, height, c->styleKey, c->faceChoice);

  // PDF text extraction reads a letter drawn taller or shorter than its
  // neighbours as a line or word of its own. A short run whose own fit left
  // the height of the well-measured runs of its size keeps that height and
  // is stretched across its extent instead.
  double scaleX = 0;  // horizontal scale of a stretched run
  // The run at another height, stretched so that its cells keep the extent:
  // its bearings at their natural width on either side of the extent, so
  // that the gaps between words stay as they are. False (and the run as it
  // was) when the run cannot be measured at that height.
  auto stretchTo = [&](int to) {
    const int fitted = height;
    height = to;
    Measurement at = Measure(engine, engineType, rect, text, c->font, horizontal, format, trialInts.data(),
                             trialDoubles.data(), startX);
    long cells = 0;
    for (size_t j = 0; j < n; ++j) cells += trialInts[j];
    const long bearings = cells - at.total;
    if (!(at.total > 0 && cells > 0 && extent > 0 && extent + bearings > 0)) {
      height = fitted;
      return false;
    }
    scaleX = static_cast<double>(extent + bearings) / cells;
    ints.swap(trialInts);
    doubles.swap(trialDoubles);
    total = extent;
    d = 0;
    xPrime = at.x;
    return true;
  };
  if (format == DOCUMENTFORMAT_PDF && horizontal && !c->handwriting && !c->narrow) {
    const bool steady = c->steadyHeight != 0 && c->steadyKey == sizeKey;
    const double own = std::abs(height), line = std::abs(c->steadyHeight);
    if (n > kOcrShortRun) {
      // Lines of one size fit at heights a pixel or two apart (and their
      // recognised sizes differ by a point now and then), and pdftotext
      // reads a paragraph whose first line is set larger than the one above
      // it after the column beside: such lines take the height of the first
      // and are stretched to their extent instead.
      // A word in another face fits its extent at a height further off.
      const double spread = steady ? kOcrSameSizeSpread : kOcrLineHeightSpread;
      const bool near = c->steadyHeight != 0 && own <= line * spread && own * spread >= line;
      if (near) {
        if (own != line) stretchTo(c->steadyHeight);
        c->steadyKey = sizeKey;
      } else if (!OneCharacterRepeated(text, n)) {
        c->steadyKey = sizeKey;
        c->steadyHeight = height;
      }
    } else if (steady && (own > line * kOcrLineHeightSlack || own * kOcrLineHeightSlack < line)) {
      stretchTo(c->steadyHeight);
    }
  }

  // Documents that readers lay out again: a run of a few letters (a word in
  // another look) fits its extent at a height of its own, and the line
  // would read in two sizes. It keeps the height of the latest run of its
  // size that had width enough to tell.
  if (format != DOCUMENTFORMAT_PDF && format != DOCUMENTFORMAT_TEXT && format != DOCUMENTFORMAT_SVG && horizontal &&
      !c->handwriting && !c->narrow) {
    if (n > kOcrShortLaidOutRun) {
      if (!OneCharacterRepeated(text, n)) {
        c->steadyKey = sizeKey;
        c->steadyHeight = height;
      }
    } else if (c->steadyHeight != 0 && c->steadyKey == sizeKey && height != c->steadyHeight) {
      height = c->steadyHeight;
      Measurement at = Measure(engine, engineType, rect, text, c->font, horizontal, format, ints.data(), doubles.data(),
                               startX);
      d = at.d;
      total = at.total;
      xPrime = at.x;
    }
  }

  const bool svg = format == DOCUMENTFORMAT_SVG && engine;
  SvgRunObjects svgObjects{engine};
  const int q = d / count, r = d % count;
  if (rotation == 0 && !charByChar) {
    if (format == DOCUMENTFORMAT_PDF) {
      for (size_t j = 0; j < n; ++j) doubles[j] = ints[j] + q + static_cast<double>(r) / count;
    } else {
      int sum = 0;
      for (size_t j = 0; j < n; ++j) {
        ints[j] += q;
        sum += r;
        if (std::abs(sum) >= count) {
          int sign = sum > 0 ? 1 : -1;
          ints[j] += sign;
          sum -= sign * count;
        }
        doubles[j] = ints[j];
      }
    }
  }

  const int settledHeight = height;
  if (charByChar) {
    height = std::abs(height);
    uint32_t flags = c->runFlags & ~1u;
    for (size_t j = 0; j < n; ++j) {
      c->font.lfEscapement = c->font.lfOrientation = -10 * (orientation ? orientation[j] : 0);
      double advance = doubles[j];
      if (j > 0 && orientation && orientation[j] == 0 && orientation[j - 1] != 0 && text[j] != L' ') y += advance;
      wchar_t one[2] = {text[j], 0};
      V_DocWriterAddText(c->writer, one, &c->font, &c->pen, &c->brush, nullptr, xPrime, y, advance, 0, advance, 1.0,
                         c->alignment, static_cast<int>(j + 1 == n ? c->runFlags : flags));
      c->font.lfEscapement = c->font.lfOrientation = 0;
      y += advance;
    }
  } else {
    height = std::abs(height);
    const double rectHeight = std::fabs(double(rect.bottom) - double(rect.top));
    if (svg) {
      svgObjects.Make(*c);
      if (rotation > 0) {
        DrawSvgRun(engine, svgObjects, c, text, count, xPrime + doubles[0], rect.bottom, nullptr);
      } else if (rotation < 0) {
        DrawSvgRun(engine, svgObjects, c, text, count, xPrime, rect.top, nullptr);
      } else {
        VK_MATRIX stretch{};
        bool stretched = horizontal && extent != 0;
        if (stretched) {
          double k = static_cast<double>(d) / extent;
          stretch = {1.005 + k, 0, 0, 1, -xPrime * k, 0, 3, 0};
        }
        DrawSvgRun(engine, svgObjects, c, text, count, xPrime, y, stretched ? &stretch : nullptr);
      }
    } else if (rotation > 0) {
      V_DocWriterAddText(c->writer, text, &c->font, &c->pen, &c->brush, doubles.data(), xPrime + doubles[0],
                         rect.bottom, total, 0, rectHeight, 1.0, c->alignment, static_cast<int>(c->runFlags));
    } else if (rotation < 0) {
      V_DocWriterAddText(c->writer, text, &c->font, &c->pen, &c->brush, doubles.data(), xPrime, rect.top, total, 0,
                         rectHeight, 1.0, c->alignment, static_cast<int>(c->runFlags));
    } else if (c->handwriting && format != DOCUMENTFORMAT_TEXT && !pdfImageOverText) {
      TxtOrgItem item;
      std::memset(&item, 0, sizeof item);
      item.dX = xPrime;
      item.dY = y;
      item.pszText = TxtOrg::NewText(text);
      if (item.pszText) {
        item.Font = c->font;
        item.Pen = c->pen;
        item.Brush = c->brush;
        item.dWidth = total;
        item.dMaxGap = doubles[0];
        item.dScale = 0;
        item.nUser2 = static_cast<int32_t>(c->runFlags);
        item.nUser3 = c->alignment;
        item.dUser4 = extent;
        c->organiser.SetBlockFromFlags(static_cast<int>(c->runFlags));
        if (c->organiser.AddItem(&item, 0) != VK_SUCCESS) TxtOrg::FreeText(item.pszText);
      }
    } else if (scaleX > 0) {
      // Bit 8: the third value is the horizontal scale. The advances are
      // the ones at the kept height; the scale stretches them too.
      V_DocWriterAddText(c->writer, text, &c->font, &c->pen, &c->brush, doubles.data(), xPrime, y, scaleX, ints[0],
                         extent, 1.0, c->alignment, static_cast<int>(c->runFlags | 8u));
    } else {
      V_DocWriterAddText(c->writer, text, &c->font, &c->pen, &c->brush, doubles.data(), xPrime, y, total, ints[0],
                         extent, 1.0, c->alignment, static_cast<int>(c->runFlags));
    }
  }
  if (c->handwriting && n > 3) c->fittedOnce = 1;
  c->font.lfHeight = c->narrow ? -std::abs(settledHeight) : sizeKey;
}
