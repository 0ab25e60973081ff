// Character measuring for the post-processing of recognition results: the
// sizes real fonts would give a recognised character, at the page's
// resolution, with the font set of the engine's default language.
#ifndef VKOCR_CHARACTERCALCULATOR_H
#define VKOCR_CHARACTERCALCULATOR_H

#include <cstdint>

namespace vkdrw {
class Engine;
class Font;
}  // namespace vkdrw

namespace vkocr {

class OcrPage;

namespace Internal {

// Style flags of recognised characters as the measuring reads them.
enum : int32_t {
  kMeasureBold = 1, kMeasureItalic = 2, kMeasureUnderline = 4, kMeasureSerif = 16, kMeasureProportional = 32,
};

// One drawing engine for one page recognition, shared by its work items.
class CharacterCalculator {
 public:
  CharacterCalculator() = default;
  virtual ~CharacterCalculator() { Release(); }
  CharacterCalculator(const CharacterCalculator&) = delete;
  CharacterCalculator& operator=(const CharacterCalculator&) = delete;

  // Never fails loudly: without a drawing engine every query gives its empty result.
  int32_t Init(OcrPage* page);
  int32_t Release();
  int32_t CreateFont(vkdrw::Font** font, const char* face, int32_t style, double emSize);
  int32_t ReleaseFont(vkdrw::Font* font);
  int32_t MeasureString(const wchar_t* text, int32_t length, vkdrw::Font* font, double* width, double* height);
  int32_t GetCharacterWidth(vkdrw::Font* font, uint32_t code);

  int32_t Created() const { return created_; }
  int32_t Resolution() const { return resolution_; }
  const char* const* FontSet() const { return fontSet_; }
  vkdrw::Engine* DrawingEngine() const { return engine_; }

 private:
  int32_t created_ = 0;
  int32_t resolution_ = 0;
  const char* const* fontSet_ = nullptr;
  vkdrw::Engine* engine_ = nullptr;
};

// The regular faces of the engine's font set, as measuring will ask for
// them, looked up on a thread of its own while the page is prepared and
// zoned: the drawing library keeps what it resolved for the process, so the
// first measuring finds them without waiting for the font configuration.
// Only the time changes. The destructor waits for the thread.
class FontSetWarmUp {
 public:
  explicit FontSetWarmUp(OcrPage* page);
  ~FontSetWarmUp();
  FontSetWarmUp(const FontSetWarmUp&) = delete;
  FontSetWarmUp& operator=(const FontSetWarmUp&) = delete;

 private:
  struct Worker;
  Worker* worker_ = nullptr;
};

// A work item's font over the shared calculator.
class CharacterSizeCalculator {
 public:
  explicit CharacterSizeCalculator(CharacterCalculator* calculator) : calculator_(calculator) {}
  virtual ~CharacterSizeCalculator();
  CharacterSizeCalculator(const CharacterSizeCalculator&) = delete;
  CharacterSizeCalculator& operator=(const CharacterSizeCalculator&) = delete;

  int32_t SelectFont(int32_t size, int32_t style, int32_t resolution);
  int32_t SelectFontByName(const char* face, int32_t size, int32_t style, int32_t resolution);
  // Whole pixels, (0, 0) when nothing can be measured; length -1 runs to the NUL.
  void MeasureText(const wchar_t* text, int32_t length, int32_t* width, int32_t* height);
  int32_t GetCharacterWidth(uint32_t code);
  int32_t MeasureCharacter(uint32_t code, int32_t size, int32_t style, int32_t fallback);

  vkdrw::Font* Font() const { return font_; }
  int32_t Size() const { return size_; }
  int32_t Style() const { return style_; }
  // The page's resolution, 0 without a calculator.
  int32_t Resolution() const { return calculator_ ? calculator_->Resolution() : 0; }
  const char* FaceName() const { return faceName_; }

 private:
  bool HasEngine() const { return calculator_ && calculator_->DrawingEngine(); }

  vkdrw::Font* font_ = nullptr;
  CharacterCalculator* calculator_;
  int32_t size_ = 0;
  int32_t style_ = 0;
  char faceName_[128] = {};
};

}  // namespace Internal

// Punctuation as recognised words are split and scored (nothing from U+10000 up).
bool IsUnicodePunctuation(uint32_t code);

}  // namespace vkocr

#endif
