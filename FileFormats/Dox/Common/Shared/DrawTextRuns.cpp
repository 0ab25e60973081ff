/*
 * Draws text runs for the Office renderers, either straight on the engine or through a table cell.
 * A typical call checks its arguments, makes a font, string format and brush from the font record
 * and colour, draws at a point or in a box, and disposes the three. One entry point keeps them in
 * a caller's record between calls instead, so runs in one style need no new objects. Others draw
 * character by character, widen spaces for justification, or turn the text into outlines for
 * effects. A status of 1 means done, and it is also the answer when there was nothing to draw or
 * no font could be made.
 */
#include <cmath>
#include <cstddef>
#include <cstring>

#include "DrawObjects.h"
#include "DrawText.h"
#include "GraphicsTable.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// What one text call makes and disposes: the engine font, the string format
// and a solid brush.
class RunObjects {
 public:
  // The three options go to the string format in the order given; callers pass B, C, A. A run is
  // usable only if font() is not null, so callers test that before drawing.
  RunObjects(vkdrw::Engine* engine, const DrawFontDesc& desc, uint32_t color, int32_t option1,
             int32_t option2, int32_t option3)
      : engine_(engine) {
    font_ = DrawObjs_CreateFont(engine, desc);
    // Without a font, the format and brush stay null and the engine is not asked for them.
    if (font_ == nullptr) return;
    engine->CreateStringFormat(&format_, option1, option2, option3);
    brush_ = DrawObjs_CreateBrush(engine, color, 0, 0);
  }
  // Runs at the end of the calling function, after its return expression has been evaluated, so
  // the objects outlive the draw call that uses them.
  ~RunObjects() {
    DrawObjs_DisposeIfSet(engine_, font_);
    DrawObjs_DisposeIfSet(engine_, format_);
    DrawObjs_DisposeIfSet(engine_, brush_);
  }
  // Not copyable: two copies would hold the same three pointers and dispose them twice.
  RunObjects(const RunObjects&) = delete;
  RunObjects& operator=(const RunObjects&) = delete;

  vkdrw::Font* font() const { return font_; }
  vkdrw::StringFormat* format() const { return format_; }
  vkdrw::Brush* brush() const { return brush_; }

 private:
  vkdrw::Engine* engine_;
  vkdrw::Font* font_ = nullptr;
  vkdrw::StringFormat* format_ = nullptr;
  vkdrw::Brush* brush_ = nullptr;
};

// Both must be 0 to mean a point. A width of 0 with a height of 20 is still a rectangle.
bool AtPoint(double width, double height) { return width == 0 && height == 0; }

// Shared by the narrow and wide callers: the size of Char picks the engine call, the extent picks
// point or rectangle. The choice has to be `if constexpr`, because a plain `if` would also compile
// the branch whose text pointer type does not fit.
template <class Char>
int32_t DrawOnEngine(vkdrw::Engine* engine, const Char* text, int32_t length, const RunObjects& run,
                     double x, double y, double width, double height) {
  if (AtPoint(width, height)) {
    const vkdrw::PointD at{x, y};
    if constexpr (sizeof(Char) == 1)
      return engine->DrawStringAt(text, length, run.font(), run.brush(), &at, run.format());
    else
      return engine->DrawStringAtW(text, length, run.font(), run.brush(), &at, run.format());
  }
  const vkdrw::RectD box{x, y, width, height};
  if constexpr (sizeof(Char) == 1)
    return engine->DrawStringInRect(text, length, run.font(), run.brush(), &box, run.format());
  else
    return engine->DrawStringInRectW(text, length, run.font(), run.brush(), &box, run.format());
}

// The cell's counterpart of DrawOnEngine, for narrow text only. The cell takes the format before
// the brush and the position between font and format, unlike the engine's calls.
int32_t DrawOnTarget(GraphicsCell* target, const char* text, int32_t length, vkdrw::Font* font,
                     vkdrw::StringFormat* format, vkdrw::Brush* brush, double x, double y,
                     double width, double height) {
  if (AtPoint(width, height)) {
    const vkdrw::PointD at{x, y};
    return target->DrawStringAt(text, length, font, &at, format, brush);
  }
  const vkdrw::RectD box{x, y, width, height};
  return target->DrawStringInRect(text, length, font, &box, format, brush);
}

// Only a length of exactly 0 counts as empty; a negative one passes, so callers that compute with
// the length test its sign themselves.
bool HasText(const void* text, int32_t length) { return text != nullptr && length != 0; }

// A run drawn straight on the engine with objects of its own: nothing to do
// without text or when no font can be made.
template <class Char>
int32_t DrawOwnRun(vkdrw::Engine* engine, const Char* text, int32_t length,
                   const DrawFontDesc* desc, uint32_t color, int32_t optionB, int32_t optionC,
                   int32_t optionA, double x, double y, double width, double height) {
  // Tested before the parameters, so an empty run answers 1 even with a null engine or font
  // record.
  if (!HasText(text, length)) return 1;
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  const RunObjects run(engine, *desc, color, optionB, optionC, optionA);
  if (run.font() == nullptr) return 1;
  return DrawOnEngine(engine, text, length, run, x, y, width, height);
}

}  // namespace

// Does not filter empty text; DrawObjs_DrawTextIfText does that first. With `second` set, the run
// goes to DrawStringEx, which is handed the rectangle even when width and height are both 0, and
// the answer is 1.
int32_t DrawObjs_DrawText(vkdrw::Engine* engine, const char* text, int32_t length,
                          const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                          double y, double width, double height, int32_t optionB, int32_t optionC,
                          const char* second) {
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  const RunObjects run(engine, *desc, color, optionB, optionC, optionA);
  if (run.font() == nullptr) return 1;
  if (second != nullptr) {
    const vkdrw::RectD box{x, y, width, height};
    engine->DrawStringEx(text, length, second, run.font(), run.brush(), &box, run.format());
    return 1;
  }
  return DrawOnEngine(engine, text, length, run, x, y, width, height);
}

// Disposes with the engine stored in the record, since that is the one that made the objects.
// Zeroing the record afterwards makes a second release a no-op and forces the next
// DrawObjs_DrawTextKept to make new objects.
void DrawObjs_ReleaseKeptText(DrawKeptText* kept) {
  if (kept == nullptr || kept->engine == nullptr) return;
  DrawObjs_DisposeIfSet(kept->engine, kept->font);
  DrawObjs_DisposeIfSet(kept->engine, kept->format);
  DrawObjs_DisposeIfSet(kept->engine, kept->brush);
  std::memset(kept, 0, sizeof *kept);
}

int32_t DrawObjs_DrawTextKept(DrawKeptText* kept, vkdrw::Engine* engine, const char* text,
                              int32_t length, const DrawFontDesc* desc, uint32_t color,
                              int32_t optionA, double x, double y) {
  if (kept == nullptr || engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The null font test comes first because a zeroed record holds nothing to reuse. Engine, colour,
  // option and font record must all match; one difference replaces all three objects, even where
  // the font alone could have stayed.
  if (kept->font == nullptr || kept->engine != engine || kept->color != color ||
      kept->option != optionA || !DrawObjs_SameFontDesc(kept->desc, *desc)) {
    // Releases before anything is overwritten, as the old engine and pointers are needed to
    // dispose the old objects.
    DrawObjs_ReleaseKeptText(kept);
    // Made as DrawObjs_DrawText makes them: nothing drawn without a font.
    vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
    // The record is still all zero here, so a failed font leaves nothing half filled and the next
    // call tries again.
    if (font == nullptr) return 1;
    kept->engine = engine;
    kept->desc = *desc;
    kept->color = color;
    kept->option = optionA;
    kept->font = font;
    // Same option order as elsewhere: B and C are 0 and A comes last.
    engine->CreateStringFormat(&kept->format, 0, 0, optionA);
    kept->brush = DrawObjs_CreateBrush(engine, color, 0, 0);
  }
  const vkdrw::PointD at{x, y};
  return engine->DrawStringAt(text, length, kept->font, kept->brush, &at, kept->format);
}

int32_t DrawObjs_DrawTextIfText(vkdrw::Engine* engine, const char* text, int32_t length,
                                const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                                double y, double width, double height, int32_t optionB,
                                int32_t optionC, const char* second) {
  if (!HasText(text, length)) return 1;
  return DrawObjs_DrawText(engine, text, length, desc, color, optionA, x, y, width, height,
                           optionB, optionC, second);
}

// The cell is needed only when `second` is null. With `second` set the text is drawn on the engine
// itself and the cell is not touched, which is why a null target is accepted in that case.
int32_t DrawObjs_DrawTextToTarget(vkdrw::Engine* engine, GraphicsCell* target, const char* text,
                                  int32_t length, const DrawFontDesc* desc, uint32_t color,
                                  double x, double y, double width, double height, int32_t optionA,
                                  int32_t optionB, int32_t optionC, const char* second) {
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  if (second == nullptr && target == nullptr) return VK_ERR_INVALID_PARAMETER;
  const RunObjects run(engine, *desc, color, optionB, optionC, optionA);
  if (run.font() == nullptr) return 1;
  if (second != nullptr) {
    const vkdrw::RectD box{x, y, width, height};
    engine->DrawStringEx(text, length, second, run.font(), run.brush(), &box, run.format());
    return 1;
  }
  return DrawOnTarget(target, text, length, run.font(), run.format(), run.brush(), x, y, width,
                      height);
}

int32_t DrawObjs_DrawTextToTargetIfText(vkdrw::Engine* engine, GraphicsCell* target,
                                        const char* text, int32_t length,
                                        const DrawFontDesc* desc, uint32_t color, double x,
                                        double y, double width, double height, int32_t optionA,
                                        int32_t optionB, int32_t optionC, const char* second) {
  if (!HasText(text, length)) return 1;
  return DrawObjs_DrawTextToTarget(engine, target, text, length, desc, color, x, y, width, height,
                                   optionA, optionB, optionC, second);
}

// Like DrawObjs_DrawTextToTargetIfText without a second string, so here the cell is required.
int32_t DrawObjs_DrawTextViaTarget(vkdrw::Engine* engine, GraphicsCell* target, const char* text,
                                   int32_t length, const DrawFontDesc* desc, uint32_t color,
                                   double x, double y, double width, double height,
                                   int32_t optionA, int32_t optionB, int32_t optionC) {
  if (!HasText(text, length)) return 1;
  if (engine == nullptr || desc == nullptr || target == nullptr) return VK_ERR_INVALID_PARAMETER;
  const RunObjects run(engine, *desc, color, optionB, optionC, optionA);
  if (run.font() == nullptr) return 1;
  return DrawOnTarget(target, text, length, run.font(), run.format(), run.brush(), x, y, width,
                      height);
}

int32_t DrawObjs_DrawTextBox(vkdrw::Engine* engine, const char* text, int32_t length,
                             const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                             double y, double width, double height, int32_t optionB,
                             int32_t optionC) {
  return DrawOwnRun(engine, text, length, desc, color, optionB, optionC, optionA, x, y, width,
                    height);
}

int32_t DrawObjs_DrawTextBoxW(vkdrw::Engine* engine, const wchar_t* text, int32_t length,
                              const DrawFontDesc* desc, uint32_t color, int32_t optionA, double x,
                              double y, double width, double height, int32_t optionB,
                              int32_t optionC) {
  return DrawOwnRun(engine, text, length, desc, color, optionB, optionC, optionA, x, y, width,
                    height);
}

// Fixes the format's second option at 2 and sets bit 0x100 in the third whatever the caller
// passes: flags 0x10 arrive as 0x110, and 0x110 stays 0x110.
int32_t DrawObjs_DrawTextFlagged(vkdrw::Engine* engine, const char* text, int32_t length,
                                 const DrawFontDesc* desc, uint32_t color, int32_t flags, double x,
                                 double y, double width, double height, int32_t optionB) {
  return DrawOwnRun(engine, text, length, desc, color, optionB, 2, flags | 0x100, x, y, width,
                    height);
}

// Draws one run and tells the caller where the next one starts. The format and brush belong to the
// caller and are not disposed here; the font and the text copy are made and released inside.
// *nextX is written only after a successful draw, so on other statuses, or without a font, it
// keeps its old value.
int32_t DrawObjs_DrawTextAndAdvance(vkdrw::Engine* engine, GraphicsCell* target,
                                    int32_t throughTarget, const char* text, int32_t length,
                                    const DrawFontDesc* desc, double x, double y,
                                    double extraSpacing, vkdrw::StringFormat* format,
                                    vkdrw::Brush* brush, double* nextX) {
  // Null text is accepted with length 0. A negative length has to be refused before it is
  // converted to size_t for the allocation.
  if (engine == nullptr || desc == nullptr || (text == nullptr && length != 0) || length < 0)
    return VK_ERR_INVALID_PARAMETER;
  if (throughTarget != 0 && target == nullptr) return VK_ERR_INVALID_PARAMETER;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  if (font == nullptr) return 1;
  // One byte more than the text, so that even an empty run asks for a non-empty block.
  char* run = static_cast<char*>(V_LocalAllocInit(size_t(length) + 1, 1, VK_SRC));
  if (run == nullptr) {
    engine->DisposeObject(font);
    return VK_ERR_NO_MEMORY;
  }
  if (length > 0) std::memcpy(run, text, size_t(length));
  const vkdrw::PointD at{x, y};
  const int32_t status = throughTarget != 0
                             ? target->DrawStringAt(run, length, font, &at, format, brush)
                             : engine->DrawStringAt(run, length, font, brush, &at, format);
  // The font can go before measuring, because DrawObjs_MeasureText works from the font record and
  // not from this object.
  engine->DisposeObject(font);
  if (status == 1 && nextX != nullptr) {
    // The next start is x plus the measured width plus the extra spacing: 100 + 42.5 + 1.5 gives
    // 144. Size starts at zero, so a measurement that writes nothing still yields a defined
    // position.
    DrawTextSize size{0, 0};
    DrawObjs_MeasureText(engine, run, length, desc, &size);
    *nextX = x + size.width + extraSpacing;
  }
  V_LocalFree(run, VK_SRC);
  return status;
}

int32_t DrawObjs_DrawTextAndAdvanceIfText(vkdrw::Engine* engine, GraphicsCell* target,
                                          int32_t throughTarget, const char* text, int32_t length,
                                          const DrawFontDesc* desc, double x, double y,
                                          double extraSpacing, vkdrw::StringFormat* format,
                                          vkdrw::Brush* brush, double* nextX) {
  if (!HasText(text, length)) return 1;
  return DrawObjs_DrawTextAndAdvance(engine, target, throughTarget, text, length, desc, x, y,
                                     extraSpacing, format, brush, nextX);
}

// Justifies by inserting further space characters after existing ones, then draws the widened run
// at (x, y). spaceCount is the caller's count of spaces in the run, extraCount the number to
// insert. The answer is 1 once the buffer is allocated, whatever the drawing calls report.
int32_t DrawObjs_DrawJustifiedText(vkdrw::Engine* engine, GraphicsCell* target,
                                   int32_t throughTarget, const char* text, int32_t length,
                                   const DrawFontDesc* desc, double x, double y, int32_t optionA,
                                   uint32_t color, int32_t spaceCount, int32_t extraCount,
                                   int32_t optionB, const char* second) {
  if (text == nullptr || length == 0) return 1;
  if (engine == nullptr || desc == nullptr || length < 0) return VK_ERR_INVALID_PARAMETER;
  // This pair serves only the path without `second`; the functions called with `second` make their
  // own objects.
  vkdrw::StringFormat* format = nullptr;
  engine->CreateStringFormat(&format, optionB, 0, optionA);
  vkdrw::Brush* brush = DrawObjs_CreateBrush(engine, color, 0, 0);

  // Spread the extra spaces over the run's spaces: `per` each, one more for
  // the first `remainder` of them.
  int32_t per = spaceCount > 0 ? extraCount / spaceCount : 0;
  int64_t budget = 0, remainder = 0;
  // Fewer extras than spaces: with 5 spaces and 2 extras, `per` is 1 and the budget 2, so the
  // first two spaces get one each and the other three none.
  if (spaceCount > extraCount) {
    per = 1;
    budget = extraCount;
  } else if (spaceCount == extraCount) {
    budget = extraCount;
  } else {
    // More extras than spaces: 3 spaces and 8 extras give per 2, budget 6 and remainder 2, so the
    // spaces gain 3, 3 and 2. With spaceCount 0 the budget is 0 and nothing is inserted.
    budget = int64_t(spaceCount) * per;
    remainder = int64_t(extraCount) - budget;
  }
  // A negative extraCount counts as none, which keeps it out of the capacity sum.
  const int64_t extra = extraCount > 0 ? extraCount : 0;
  const size_t capacity = size_t(length) + size_t(extra) + 1;
  char* widened = static_cast<char*>(V_LocalAllocInit(capacity, 1, VK_SRC));
  if (widened == nullptr) {
    DrawObjs_DisposeIfSet(engine, format);
    DrawObjs_DisposeIfSet(engine, brush);
    return VK_ERR_NO_MEMORY;
  }
  // Without extras the caller's text is drawn as it is and the buffer is only freed at the end.
  const char* run = text;
  size_t written = size_t(length);
  if (extraCount > 0) {
    written = 0;
    for (int32_t i = 0; i < length; ++i) {
      widened[written++] = text[i];
      // Once the budget is used up, later spaces are copied unwidened, so a run with more spaces
      // than spaceCount does not gain more than extraCount.
      if (text[i] != ' ' || budget <= 0) continue;
      int64_t add = per;
      if (remainder > 0) {
        ++add;
        --remainder;
      }
      // The bound keeps the last byte of the buffer unwritten.
      for (int64_t k = 0; k < add && written < capacity - 1; ++k) widened[written++] = ' ';
      // Only `per` is charged; the one-more spaces are counted by `remainder`. In the 3 and 8 case
      // the budget falls 6, 4, 2, 0 while remainder falls 2, 1, 0.
      budget -= per;
    }
    run = widened;
  }
  if (written > 0) {
    if (second != nullptr) {
      if (throughTarget != 0)
        DrawObjs_DrawTextToTarget(engine, target, run, int32_t(written), desc, color, x, y, 0, 0,
                                  optionA, optionB, 0, second);
      else
        DrawObjs_DrawText(engine, run, int32_t(written), desc, color, optionA, x, y, 0, 0, optionB,
                          0, second);
    } else {
      // Extra spacing 0 and no nextX: the width comes from the inserted spaces alone, and no
      // measuring is done.
      DrawObjs_DrawTextAndAdvance(engine, target, throughTarget, run, int32_t(written), desc, x, y,
                                  0, format, brush, nullptr);
    }
  }
  DrawObjs_DisposeIfSet(engine, format);
  DrawObjs_DisposeIfSet(engine, brush);
  V_LocalFree(widened, VK_SRC);
  return 1;
}

namespace {

// Bytes of the UTF-8 character that starts with `lead`; a stray byte is one.
int32_t Utf8Length(unsigned char lead) {
  // The tests run from high to low, so each sees only what the earlier ones left: 0xF5 to 0xFF
  // fall through to the next line and count as one byte. 0xC0 and 0xC1, which begin no valid UTF-8
  // character, and the continuation bytes 0x80 to 0xBF also give 1. The bytes after the lead are
  // not looked at.
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC2) return 2;
  return 1;
}

}  // namespace

// Places characters one at a time, each moved on by its own measured width plus `spacing`. One set
// of objects serves the whole run. The status returned is that of the last character drawn.
int32_t DrawObjs_DrawTextCharSpaced(vkdrw::Engine* engine, const char* text, int32_t length,
                                    const DrawFontDesc* desc, int32_t option, uint32_t color,
                                    double x, double y, double spacing) {
  if (text == nullptr || length <= 0) return 1;
  if (engine == nullptr || desc == nullptr) return VK_ERR_INVALID_PARAMETER;
  const RunObjects run(engine, *desc, color, 0, 0, option);
  if (run.font() == nullptr) return 1;
  int32_t status = 1;
  // Character by character: a UTF-8 sequence stays whole.
  for (int32_t i = 0; i < length;) {
    int32_t n = Utf8Length(static_cast<unsigned char>(text[i]));
    // A sequence cut off by the end of the run is shortened to what is there, so nothing beyond
    // `length` is read.
    if (n > length - i) n = length - i;
    const vkdrw::PointD at{x, y};
    status = engine->DrawStringAt(text + i, n, run.font(), run.brush(), &at, run.format());
    DrawTextSize size{0, 0};
    DrawObjs_MeasureText(engine, text + i, n, desc, &size);
    // With x at 100, spacing 2 and widths 10 and 6, the characters stand at 100 and 112, and x
    // ends at 120. The spacing is added after the last character too, but nothing is drawn there.
    x += size.width + spacing;
    i += n;
  }
  return status;
}

// Makes a new path in *holder and adds the text's outlines to it. Once the path exists it is the
// caller's to dispose, also when a later step fails. Without a font the answer is 1 and the path
// stays empty.
int32_t DrawObjs_AddTextToPath(vkdrw::Engine* engine, const DrawFontDesc* desc, const char* text,
                               int32_t length, int32_t x, int32_t y, int32_t alignment1,
                               int32_t alignment2, int32_t /*ignored*/,
                               vkdrw::GraphicsPath** holder) {
  if (engine == nullptr || desc == nullptr || holder == nullptr) return VK_ERR_INVALID_PARAMETER;
  *holder = nullptr;
  const int32_t made = engine->CreatePath(holder);
  if (made != 1) return made;
  vkdrw::Font* font = DrawObjs_CreateFont(engine, *desc);
  if (font == nullptr) return 1;
  // Maps the callers' alignment codes to the format's: 2 becomes 1, 3 becomes 2, 4 stays 4, and
  // everything else, 1 included, becomes 0.
  auto align = [](int32_t v) { return v == 2 ? 1 : v == 3 ? 2 : v == 4 ? 4 : 0; };
  vkdrw::StringFormat* format = nullptr;
  engine->CreateStringFormat(&format, align(alignment1), align(alignment2), 0);
  const vkdrw::PointD at{double(x), double(y)};
  const int32_t status = (*holder)->AddString(engine, text, length, font, &at, format);
  engine->DisposeObject(font);
  DrawObjs_DisposeIfSet(engine, format);
  return status;
}

int32_t DrawObjs_TextTargetCall4(GraphicsCell* target, BITMAPHANDLE* bitmap,
                                 const vkdrw::RectD* destination, const vkdrw::RectD* source) {
  if (target == nullptr) return VK_ERR_INVALID_PARAMETER;
  return target->DrawImage(bitmap, destination, source);
}

namespace {

// The glyph outlines of a text at (x, y), or null.
vkdrw::GraphicsPath* TextPath(vkdrw::Engine* engine, const char* text, int32_t n, const DrawFontDesc* desc, double x,
                              double y) {
  // DrawObjs_AddTextToPath takes whole pixels, so the position is rounded to the nearest, halves
  // away from zero: 10.5 becomes 11. Alignment code 1 maps to 0 in both directions.
  vkdrw::GraphicsPath* path = nullptr;
  const int made = DrawObjs_AddTextToPath(engine, desc, text, n, static_cast<int32_t>(std::lround(x)),
                                          static_cast<int32_t>(std::lround(y)), 1, 1, 0, &path);
  if (made == 1 && path) return path;
  // A failed call can still have left a path in the holder, and it must be disposed here because
  // the caller sees only null.
  if (path) DrawObjs_DisposeObject(engine, path);
  return nullptr;
}

// Fills with a brush of its own and leaves the path to the caller. The fill's 1 is turned into
// VK_SUCCESS, which is what DrawObjs_DrawTextEffect tests for; a missing brush is reported as out
// of memory.
int FillTextPath(vkdrw::Engine* engine, vkdrw::GraphicsPath* path, uint32_t colour) {
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(engine, colour, 0, 0, &brush);
  const int status = brush ? DrawObjs_FillPath(engine, path, brush) : VK_ERR_NO_MEMORY;
  DrawObjs_DisposeIfSet(engine, brush);
  return status == 1 ? VK_SUCCESS : status;
}

}  // namespace

int32_t DrawObjs_DrawTextEffect(vkdrw::Engine* engine, int32_t effect, const char* text, int32_t n,
                                const DrawFontDesc* desc, uint32_t colour, double x, double y, int32_t* status) {
  // On both returns of 0 *status is left unwritten, so it is meaningful only after a 1.
  if (!engine || !desc || !text || n <= 0 || !status) return 0;
  vkdrw::GraphicsPath* path = TextPath(engine, text, n, desc, x, y);
  if (!path) return 0;
  if (effect == kDrawTextOutline) {
    vkdrw::Pen* pen = nullptr;
    DrawObjs_MakePen(engine, colour, 0, &pen, nullptr, 1);
    *status = pen ? DrawObjs_StrokePath(engine, path, pen) : VK_ERR_NO_MEMORY;
    if (*status == 1) *status = VK_SUCCESS;
    DrawObjs_DisposeIfSet(engine, pen);
  } else {
    // The relief's distance grows with the font, in whole pixels: height 12 gives 1, 60 gives 2,
    // 100 gives 3. The sign puts the copy below right for emboss and above left for every other
    // effect value that reaches this branch.
    const double offset = (static_cast<int32_t>(desc->height / 50) + 1) * (effect == kDrawTextEmboss ? 1 : -1);
    *status = VK_SUCCESS;
    // The grey copy is filled first so that the face covers it where the two overlap. If its path
    // cannot be made, the face is drawn alone; if filling it fails, the face is skipped and that
    // status is kept.
    if (vkdrw::GraphicsPath* shade = TextPath(engine, text, n, desc, x + offset, y + offset)) {
      *status = FillTextPath(engine, shade, 0xFF808080u);
      DrawObjs_DisposeObject(engine, shade);
    }
    // The top byte is masked off before the test, so 0xFF000000 and 0 both become opaque white,
    // while any other colour is used unchanged.
    const uint32_t face = (colour & 0x00FFFFFFu) == 0 ? 0xFFFFFFFFu : colour;
    if (*status == VK_SUCCESS) *status = FillTextPath(engine, path, face);
  }
  DrawObjs_DisposeObject(engine, path);
  return 1;
}

