// Text measuring and output files shared by the flow-document writers (text,
// RTF, spreadsheet, ALTO): a drawing-engine font made from a writer's LOGFONT
// and released on every path, and the creation of a writer's output file.
#ifndef VK_DOCWRT_WRITERMEASURE_H
#define VK_DOCWRT_WRITERMEASURE_H

#include "vkdocwrt.h"
#include "vkkrn_io.h"

#include <memory>
#include <vector>

namespace vkdrw {
class Engine;
class Font;
}  // namespace vkdrw

// Creates (or empties) path for writing through the kernel's redirected I/O,
// permissions 0666 before the umask; -1 on failure.
VKRHANDLE DocWriter_CreateOutputFile(const char* path);

class MeasureFont {
 public:
  // emPoints: the font size in points; style: drawing-engine style bits.
  MeasureFont(vkdrw::Engine* engine, const char* face, uint32_t style, double emPoints);
  // A LOGFONT whose height is in pixels at resolution (0 or less: 96).
  MeasureFont(vkdrw::Engine* engine, const LOGFONT& font, double resolution);
  ~MeasureFont();
  MeasureFont(const MeasureFont&) = delete;
  MeasureFont& operator=(const MeasureFont&) = delete;

  bool Ok() const { return font_ != nullptr; }
  // Ascent and descent in pixels at resolution; 0 without a font.
  double Ascent(double resolution) const;
  double Descent(double resolution) const;
  // Advance of one character in pixels at resolution; 0 without a font.
  double Advance(uint32_t code, double resolution) const;
  // Width and height of a text in pixels at resolution; false when it fails.
  bool Measure(const wchar_t* text, int length, double resolution, double* width, double* height) const;

 private:
  double Scale(double resolution) const;
  vkdrw::Engine* engine_;
  vkdrw::Font* font_ = nullptr;
};

// The fonts a writer measured last, kept so that a page of runs in a few
// fonts creates each font once.
class MeasureFontCache {
 public:
  explicit MeasureFontCache(size_t capacity = 16) : capacity_(capacity) {}
  // Null when the engine cannot make the font.
  const MeasureFont* Get(vkdrw::Engine* engine, const LOGFONT& font, double resolution);
  void Clear() { entries_.clear(); }

 private:
  struct Entry {
    vkdrw::Engine* engine;
    char face[32];
    int32_t height;
    uint32_t style;
    double resolution;
    std::unique_ptr<MeasureFont> font;
  };
  size_t capacity_;
  std::vector<Entry> entries_;
};

#endif
