/*
 * Opens output files and measures text with drawing-engine fonts. A font is made in points, the
 * engine answers in its own dpi, and the results are scaled to the resolution the caller asks for.
 * The cache hands out fonts it keeps owning.
 */
#include "WriterMeasure.h"

#include <cmath>
#include <cstring>
#include <fcntl.h>

#include "TextMeasure.h"
#include "vkdrw.h"
#include "vkkrn.h"

VKRHANDLE DocWriter_CreateOutputFile(const char* path) {
  if (!path || !*path) return -1;
  // Truncation, so that rewriting a longer file leaves none of its tail behind.
  return V_RedirectedOpenUTF8(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
}

MeasureFont::MeasureFont(vkdrw::Engine* engine, const char* face, uint32_t style, double emPoints) : engine_(engine) {
  // Written as a negation so that NaN is refused along with zero and negative sizes.
  if (!engine || !(emPoints > 0)) return;
  vkdrw::Font* font = nullptr;
  if (engine->CreateFont(&font, nullptr, face && *face ? face : "Times New Roman", style, emPoints) == VK_SUCCESS)
    font_ = font;
}

// The sign of lfHeight is dropped: -20 at 96 dpi gives 20 * 72 / 96 = 15 points. A height of 0
// leaves the object without a font.
MeasureFont::MeasureFont(vkdrw::Engine* engine, const LOGFONT& font, double resolution)
    : MeasureFont(engine, font.lfFaceName, DocWriter_FontStyle(font),
                  std::fabs(static_cast<double>(font.lfHeight)) * 72.0 / (resolution > 0 ? resolution : 96.0)) {}

// The font is returned to its engine, so the engine must outlive this object and any cache holding
// it.
MeasureFont::~MeasureFont() {
  if (font_) engine_->DisposeObject(font_);
}

// An engine at 96 dpi asked for 300 gives 3.125; an unknown dpi on either side leaves sizes
// unscaled.
double MeasureFont::Scale(double resolution) const {
  double dpi = engine_ ? engine_->GetDpi() : 0;
  return dpi > 0 && resolution > 0 ? resolution / dpi : 1.0;
}

double MeasureFont::Ascent(double resolution) const {
  return font_ ? font_->GetMetrics(engine_, resolution > 0 ? resolution : 96.0).ascent : 0.0;
}

double MeasureFont::Descent(double resolution) const {
  return font_ ? font_->GetMetrics(engine_, resolution > 0 ? resolution : 96.0).descent : 0.0;
}

double MeasureFont::Advance(uint32_t code, double resolution) const {
  if (!font_) return 0;
  // Fractional advances where the engine has them: whole-pixel widths at
  // screen resolution are off by up to half a pixel per character.
  double exact = 0;
  if (font_->GetCharAdvances(engine_, code, code, &exact, 0) == VK_SUCCESS && exact > 0) return exact * Scale(resolution);
  vkdrw::AbcWidth abc{0, 0, 0};
  if (font_->GetCharABCWidths(engine_, code, code, &abc) != VK_SUCCESS) return 0;
  return (abc.a + abc.b + abc.c) * Scale(resolution);
}

bool MeasureFont::Measure(const wchar_t* text, int length, double resolution, double* width, double* height) const {
  *width = *height = 0;
  if (!font_ || !text) return false;
  double size[2] = {0, 0};
  if (engine_->MeasureStringW(text, length, font_, size) != VK_SUCCESS) return false;
  double scale = Scale(resolution);
  *width = size[0] * scale;
  *height = size[1] * scale;
  return true;
}

// The pointer stays valid until its entry is evicted or Clear() runs, so callers should not store
// it. Failed fonts are cached too, which spares a new attempt on each call.
const MeasureFont* MeasureFontCache::Get(vkdrw::Engine* engine, const LOGFONT& font, double resolution) {
  if (!engine) return nullptr;
  uint32_t style = DocWriter_FontStyle(font);
  for (Entry& entry : entries_)
    if (entry.engine == engine && entry.height == font.lfHeight && entry.style == style &&
        entry.resolution == resolution && std::strncmp(entry.face, font.lfFaceName, sizeof entry.face) == 0)
      return entry.font->Ok() ? entry.font.get() : nullptr;
  // Eviction follows insertion order; a hit does not move an entry back.
  if (entries_.size() >= capacity_) entries_.erase(entries_.begin());
  Entry entry{engine, {}, font.lfHeight, style, resolution, std::make_unique<MeasureFont>(engine, font, resolution)};
  std::memcpy(entry.face, font.lfFaceName, sizeof entry.face);
  entries_.push_back(std::move(entry));
  return entries_.back().font->Ok() ? entries_.back().font.get() : nullptr;
}
