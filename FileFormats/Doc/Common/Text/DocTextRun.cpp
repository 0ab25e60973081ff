// Run fonts, measuring at the three resolutions, shading fills and drawing
// a run on the page's engine or into a table cell.
#include <locale.h>
#include <wctype.h>

#include <cmath>
#include <cstring>

#include "DmlShape.h"
#include "DrawObjects.h"
#include "DocTextInternal.h"
#include "GraphicsTable.h"
#include "OfficeFontFallback.h"
#include "PendingDocLayout.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

namespace doc_text {

// Builds font descriptions from run properties, measures characters with them and draws finished
// runs on the page or into a table cell. Measuring a character clears the run's description, fills
// it from the font table, measures at several resolutions and stores the sizes in the character
// record; drawing then takes a description ready made. Measuring goes through the engine
// MeasuringEngine picks, drawing through the page's own. The description inside each run is shared
// state: a measurement at another resolution rewrites its height, so it has to be set back
// afterwards.
int32_t NoMemory(size_t bytes) { return Doc_ReportAllocationFailure(bytes); }

// The array is zeroed first and at most 31 bytes are copied in, so the face is terminated on
// success and empty on failure.
int32_t EntryFace(const DocFont* entry, char (&face)[32]) {
  std::memset(face, 0, sizeof face);
  const uint16_t* name = entry->name;
  int32_t length = entry->nameLength;
  // Name and length are switched together. An entry that selects its alternative but has none
  // keeps the main name.
  if (entry->useAlternative == 1 && entry->altName) {
    name = entry->altName;
    length = entry->altNameLength;
  }
  if (!name || length < 1) return VK_ERR_NO_MEMORY;
  // Stored names may count their terminator.
  int32_t units = 0;
  while (units < length && name[units]) ++units;
  if (units < 1) return VK_ERR_NO_MEMORY;
  char* utf8 = nullptr;
  int32_t bytes = 0;
  const int32_t status = UnitsToUtf8(name, units, &utf8, &bytes);
  if (status != VK_SUCCESS) return status;
  // If the first byte left out is a continuation byte (10xxxxxx), the cut falls inside a character
  // and moves back to its start. Sixteen two-byte letters make 32 bytes: keep starts at 31, byte
  // 31 is a continuation, so 30 bytes or 15 letters stay. A name of 31 bytes or fewer skips the
  // loop.
  int32_t keep = bytes < 31 ? bytes : 31;
  while (keep > 0 && keep < bytes && (static_cast<uint8_t>(utf8[keep]) & 0xC0) == 0x80) --keep;
  std::memcpy(face, utf8, static_cast<size_t>(keep));
  V_LocalFree(utf8, VK_SRC);
  return VK_SUCCESS;
}

// The out pointer is cleared before any check, so a failing call leaves null and nothing to free.
// On success the caller owns the buffer; the byte count may be omitted by passing null.
int32_t UnitsToUtf8(const uint16_t* units, int32_t count, char** out, int32_t* bytes) {
  *out = nullptr;
  if (bytes) *bytes = 0;
  if (!units || count < 1) return VK_ERR_NO_MEMORY;
  // ASCII, nearly every run of Western text, is its own UTF-8.
  int32_t ascii = 0;
  while (ascii < count && units[ascii] < 0x80) ++ascii;
  if (ascii == count) {
    auto* text = static_cast<char*>(V_LocalAlloc(1, static_cast<size_t>(count) + 1, VK_SRC));
    if (!text) return NoMemory(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i) text[i] = static_cast<char>(units[i]);
    text[count] = 0;
    *out = text;
    if (bytes) *bytes = count;
    return VK_SUCCESS;
  }
  const size_t wideBytes = (static_cast<size_t>(count) + 1) * sizeof(wchar_t);
  auto* wide = static_cast<wchar_t*>(V_LocalAllocInit(1, wideBytes, VK_SRC));
  if (!wide) return NoMemory(wideBytes);
  // The units are copied one by one because wchar_t is wider than a UTF-16 unit here, so the array
  // can't simply be cast.
  for (int32_t i = 0; i < count; ++i) wide[i] = static_cast<wchar_t>(units[i]);
  // With no output buffer this call only returns the size needed. The count is passed explicitly,
  // so the size leaves out a terminator and the allocation below adds one byte for it.
  const int size = WideCharToMultiByte(VK_CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
  if (size <= 0) {
    V_LocalFree(wide, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  auto* text = static_cast<char*>(V_LocalAllocInit(1, static_cast<size_t>(size) + 1, VK_SRC));
  if (!text) {
    V_LocalFree(wide, VK_SRC);
    return NoMemory(static_cast<size_t>(size) + 1);
  }
  const int written = WideCharToMultiByte(VK_CP_UTF8, 0, wide, count, text, size, nullptr, nullptr);
  // The wide copy is released before the result is checked, which leaves the failure path with
  // only the text to free.
  V_LocalFree(wide, VK_SRC);
  if (written <= 0) {
    V_LocalFree(text, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  text[written] = 0;
  *out = text;
  if (bytes) *bytes = written;
  return VK_SUCCESS;
}

// The longest form is four bytes and the buffer is zeroed first, so the result is also
// NUL-terminated. Surrogate halves and values above 0x10FFFF give 0; code 0 gives a length of 1
// with a zero byte.
int32_t CodeToUtf8(uint32_t code, char out[8]) {
  std::memset(out, 0, 8);
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  int32_t n = 0;
  if (code < 0x80) {
    out[n++] = static_cast<char>(code);
  } else if (code < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (code >> 6));
    out[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // The lead byte carries the top four bits and each following byte six more: U+20AC becomes E2
    // 82 AC.
    out[n++] = static_cast<char>(0xE0 | (code >> 12));
    out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (code >> 18));
    out[n++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (code & 0x3F));
  }
  return n;
}

double ResolveX(DocPageContext* layout, const DocParaRecord* paragraph, int32_t context, double pieceWidth,
                double startX) {
  if (!paragraph) return startX;
  return DocPage_LineStartX(layout, paragraph, context, 1, layout->lineNaturalWidth, pieceWidth, startX);
}

// Y grows downwards. With the pen at 100, a box of 30, ascent 12 and descent 4, the scaled case
// gives 100 + 30 - 30 / 16 * 4 = 122.5, the ascent's share of the box, where the plain case gives
// 112. The check that ascent plus descent is positive protects that division.
double BaselineY(const DocPageContext* layout, const DocParaRecord* paragraph, double offset, bool scaled) {
  double y = layout->penY + offset;
  const double ascentDescent = layout->ascent + layout->descent;
  if (layout->baselineAtBottom == 1)
    y += layout->lineHeight;
  // On a line grid the line's ascent already holds its place in its rows.
  else if (scaled && paragraph && paragraph->lineRule > 0 && ascentDescent > 0 && !layout->gridPlaced)
    y += layout->lineBoxHeight - layout->lineBoxHeight / ascentDescent * layout->descent;
  else
    y += layout->ascent;
  // The room the line leaves in its grid box is split evenly above and below: a line of 20 in a
  // box of 30 moves down by 5. This comes on top of whichever baseline was chosen above.
  if (layout->section && layout->section->gridType == 2 && layout->lineHeight < layout->lineBoxHeight)
    y += (layout->lineBoxHeight - layout->lineHeight) / 2;
  return y;
}

namespace {

// The ascent (layout pixels) the engine draws the face's text from, at a
// fine resolution: its metrics are whole pixels.
bool EngineAscent(const DocPageContext* layout, const DrawFontDesc* font, double* ascent) {
  vkdrw::Engine* engine = MeasuringEngine(layout);
  vkdrw::Font* face = engine ? DrawObjs_CreateFont(engine, *font) : nullptr;
  if (!face) return false;
  // Whole-pixel metrics lose little at this size. On a 96 dpi engine an ascent of 1041 comes back
  // as 1041 * 96 / 8640, about 11.57 pixels, where measuring at 96 dpi could only give a whole
  // number.
  constexpr double kFineDpi = 8640.0;
  const vkdrw::FontMetrics drawn = face->GetTextMetrics(engine, kFineDpi);
  const double engineDpi = engine->GetDpi();
  // The metrics were returned by value, so the face can go before they are judged, and no path
  // after its creation keeps it.
  engine->DisposeObject(face);
  // Back in the font's own pixels (its height is the engine's).
  *ascent = drawn.ascent * engineDpi / kFineDpi;
  return drawn.ascent > 0 && engineDpi > 0 && std::isfinite(*ascent);
}

}  // namespace

// Works at the layout resolution. In a grid document the gap has already been zeroed by
// DocText_FaceLineMetrics, so the result is then the bare ascent.
double DocText_FaceDrawnAscent(const DocPageContext* layout, const DrawFontDesc* font) {
  double ascent = 0, descent = 0, gap = 0;
  if (!DocText_FaceLineMetrics(layout, font, LayoutDpi(layout), &ascent, &descent, &gap)) return -1;
  const double drawn = ascent + gap;
  return std::isfinite(drawn) && drawn > 0 ? drawn : -1;
}

namespace {

// The drop of a face's text and the ascent the engine draws it from (layout
// pixels; ascent -1 when the engine gives none).
struct FaceDrawing {
  double drop, ascent;
};

FaceDrawing KeptFaceDrawing(const DocPageContext* layout, const DrawFontDesc* font) {
  // Every segment drawn asks for it, and a page holds few faces: the last
  // few answers are kept per thread (the faces are the system's).
  struct Kept {
    DrawFontDesc font;
    // Together with the face and the grid flag these make up the key of a kept answer. Anything
    // else the calculation comes to depend on needs a field here and a test in the lookup, or a
    // stale drawing would be returned.
    double dpi, engineDpi;
    FaceDrawing drawing;
    bool grid;  // laid out without the gap
  };
  constexpr int kKept = 8;
  // Used as a ring: once eight answers are held, the next one overwrites the oldest. Being per
  // thread, it needs no lock.
  thread_local Kept kept[kKept];
  thread_local int keptCount = 0, keptNext = 0;
  const double dpi = LayoutDpi(layout);
  vkdrw::Engine* engine = MeasuringEngine(layout);
  const double engineDpi = engine ? engine->GetDpi() : 0;
  const bool grid = layout->layout && layout->layout->gridDocument;
  for (int i = 0; i < keptCount; ++i)
    if (kept[i].dpi == dpi && kept[i].engineDpi == engineDpi && kept[i].grid == grid &&
        DrawObjs_SameFontDesc(kept[i].font, *font))
      return kept[i].drawing;
  double drawn = 0;
  // A failure is returned without being kept, so the next call for the same face tries again.
  if (!EngineAscent(layout, font, &drawn)) return FaceDrawing{0, -1};
  const double measured = DocText_FaceDrawnAscent(layout, font);
  // With a measured ascent of 15 (12 plus a gap of 3) and an engine ascent of 13, the text has to
  // drop by 2. The drop is negative when the engine's ascent is the larger one.
  double drop = measured - drawn;
  // A drop as large as the measured ascent itself is not believed and becomes 0, as it does
  // without line metrics; the engine's ascent is still kept.
  if (measured < 0 || !(std::isfinite(drop) && std::fabs(drop) < measured)) drop = 0;
  const FaceDrawing drawing{drop, drawn};
  kept[keptNext] = Kept{*font, dpi, engineDpi, drawing, grid};
  keptNext = (keptNext + 1) % kKept;
  if (keptCount < kKept) ++keptCount;
  return drawing;
}

}  // namespace

double FaceTextDrop(const DocPageContext* layout, const DrawFontDesc* font) {
  return KeptFaceDrawing(layout, font).drop;
}

double BaselineOnPixelRow(const DocPageContext* layout, const DocDrawTarget* target, const DrawFontDesc* font,
                          double top) {
  const double ascent = KeptFaceDrawing(layout, font).ascent;
  if (!layout->engine || !(ascent > 0)) return top;
  VK_MATRIX m{};
  V_Matrix_Identity(&m);
  layout->engine->GetTransform(&m);
  // Rows only make sense for an upright, unturned transform. The test on m22 also keeps the
  // division below away from zero.
  if (m.m12 != 0 || m.m21 != 0 || !(m.m22 > 0)) return top;
  // A cell's target moves its text down by the cell's top margin.
  double shift = 0;
  if (target && target->kind != kDocTargetEngine && target->cell) {
    GraphicsCellProperties cell{};
    target->cell->GetProperties(&cell);
    shift = cell.topMargin;
  }
  // The baseline goes to device space, is floored to a row and comes back as a top. With scale 2,
  // offset 0.5, top 10, no shift and ascent 12.3, the base is 45.1, row 45, and the new top (45 -
  // 0.5) / 2 - 12.3 = 9.95.
  const double base = m.m22 * (top + shift + ascent) + m.dy;
  // The small addition keeps a baseline that is whole but for rounding, such as 44.9999999, from
  // falling a full row.
  const double snapped = (std::floor(base + 1e-6) - m.dy) / m.m22 - shift - ascent;
  return std::isfinite(snapped) ? snapped : top;
}

// Both the paragraph and the page context must say so; without a paragraph the run counts as left
// to right.
bool RightToLeft(const DocPageContext* layout, const DocParaRecord* paragraph) {
  return paragraph && paragraph->rightToLeft == 1 && layout->rightToLeft == 1;
}

// Measuring on the document's engine keeps widths the same whichever engine the page draws on.
// Each step is checked for null, so the result is null only when the page has no engine either.
vkdrw::Engine* MeasuringEngine(const DocPageContext* layout) {
  if (layout->reader && layout->reader->layout && layout->reader->layout->engine) return layout->reader->layout->engine;
  if (layout->layout && layout->layout->engine) return layout->layout->engine;
  return layout->engine;
}

double LayoutDpi(const DocPageContext* layout) {
  return layout->layoutResolution > 0 ? layout->layoutResolution : kDocLayoutDpi;
}

uint16_t ClampedScale(uint16_t scale) { return scale < 1 ? 1 : scale > 600 ? 600 : scale; }

// An index outside the story's array gives null, which callers must expect. The pointer refers
// into that array and is not theirs to free.
const DocParaRecord* ParagraphOf(const DocStory* story, const DocCharRecord& record) {
  if (!story->paras || record.paragraph < 0 || record.paragraph >= story->paraCount) return nullptr;
  return &story->paras[record.paragraph];
}

// Bounds are checked as for paragraphs, but the run is returned writable because measuring stores
// its font height in it.
DocRunRecord* RunOf(DocStory* story, const DocCharRecord& record) {
  if (!story->runs || record.run < 0 || record.run >= story->runCount) return nullptr;
  return &story->runs[record.run];
}

}  // namespace doc_text

using namespace doc_text;

namespace {

double OutputDpi(const DocPageContext* layout) {
  return layout->outputResolution > 0 ? layout->outputResolution : kDocLayoutDpi;
}

// Twips per output pixel.
double OutputDivisor(const DocPageContext* layout) {
  // A value given by the context wins over the resolution. Otherwise an inch of 1440 twips is
  // divided up: 9.6 twips per pixel at 150 dpi, 15 at 96.
  return layout->twipsPerPixel > 0 ? layout->twipsPerPixel : 1440.0 / OutputDpi(layout);
}

// Measures text in the run's font at 150 dpi, or at 96 dpi scaled to dpi.
void MeasureAtOutput(vkdrw::Engine* engine, const char* text, int32_t length, DocRunRecord* run, double dpi,
                     DrawTextSize* out) {
  if (dpi == kDocLayoutDpi) {
    DocText_MeasureRun(engine, text, length, run, out, kDocLayoutDpi);
    return;
  }
  // At 192 dpi the 96 dpi size is simply doubled. The run's description is left at the 96 dpi
  // height, not the output one, so a caller that needs the latter must set it again.
  DocText_MeasureRun(engine, text, length, run, out, 96.0);
  out->width *= dpi / 96.0;
  out->height *= dpi / 96.0;
}

// Freed when the plug-in is unloaded: a bare static would be lost at dlclose.
struct Utf8LocaleHolder {
  // Creation can fail and leave a null locale, which the destructor and DocText_UpperCase both
  // allow for.
  locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  ~Utf8LocaleHolder() {
    if (locale) freelocale(locale);
  }
};

locale_t Utf8Locale() {
  // Created on first use, once, even when several threads get here together.
  static const Utf8LocaleHolder holder;
  return holder.locale;
}

}  // namespace

// Size 24 is 12 points, so 25 pixels at 150 dpi and a result of -25. As a superscript it shrinks
// to 8 points, 16.67 pixels and -17. The exact height goes to pixels, the rounded one is returned
// negative, the Windows convention for a character height. A null run skips the scalings.
int32_t DocText_FontHeightFromSize(const DocRunRecord* run, uint16_t halfPoints, double* pixels, double dpi) {
  double points = halfPoints / 2.0;
  if (run && run->smallCapStretch) points *= kDocSmallCapScale;
  if (run && (run->subSuper == 1 || run->subSuper == 2)) points = points * 2.0 / 3.0;
  const double value = points * dpi / 72.0;
  if (pixels) *pixels = value;
  return -static_cast<int32_t>(value + 0.5);
}

// Returns a copy at the wanted resolution and leaves the run's own description alone, unlike
// DocText_MeasureRun.
DrawFontDesc DocText_RunFontAt(const DocRunRecord* run, double dpi) {
  DrawFontDesc font = run->fontDesc;
  double pixels = 0;
  font.logHeight = DocText_FontHeightFromSize(run, static_cast<uint16_t>(run->size), &pixels, dpi);
  font.height = pixels;
  return font;
}

// For sizes already in points, with the same rounding: 10 points at 96 dpi give 13.33 pixels and
// -13.
int32_t DocText_PointsToPixelHeight(double* pixels, double points, double dpi) {
  const double value = points * dpi / 72.0;
  if (pixels) *pixels = value;
  return -static_cast<int32_t>(value + 0.5);
}

int32_t DocText_MeasureRun(vkdrw::Engine* engine, const char* text, int32_t length, DocRunRecord* run,
                           DrawTextSize* out, double dpi) {
  if (!out) return VK_ERR_NULL_POINTER;
  // Zeroed before the run is checked, so a missing run leaves an empty size and not old values.
  out->width = out->height = 0;
  if (!run) return VK_ERR_NULL_POINTER;
  double pixels = 0;
  const int32_t logHeight = DocText_FontHeightFromSize(run, static_cast<uint16_t>(run->size), &pixels, dpi);
  // The runs are the layout's, read by every page's drawing: written only
  // when the height changes (the layout's own dpi leaves them as they are).
  if (run->fontDesc.logHeight != logHeight || run->fontDesc.height != pixels) {
    run->fontDesc.logHeight = logHeight;
    run->fontDesc.height = pixels;
  }
  return DrawObjs_MeasureText(engine, text, length, &run->fontDesc, out);
}

int32_t DocText_SetScriptOffset(DocPageContext* layout, DocRunRecord* run, uint16_t ch, DrawFontDesc*) {
  if (!layout || !run) return VK_ERR_NULL_POINTER;
  char text[8];
  const int32_t n = CodeToUtf8(ch, text);
  DrawTextSize size{};
  // The height measured here already includes the two-thirds reduction for scripts. A height of 18
  // gives -6 when subSuper is 1 and 3 when it is 2; fractions are cut off.
  DocText_MeasureRun(MeasuringEngine(layout), text, n, run, &size, OutputDpi(layout));
  if (run->subSuper == 1)
    run->baselineOffset = -static_cast<int32_t>(size.height / 3);
  else if (run->subSuper == 2)
    run->baselineOffset = static_cast<int32_t>(size.height / 6);
  else
    run->baselineOffset = 0;
  return VK_SUCCESS;
}

int32_t DocText_SetupRunFont(DocPageContext* layout, const DocFont* entry, DocRunRecord* run, uint8_t firstChar) {
  if (!layout || !entry || !run) return VK_ERR_NULL_POINTER;
  DrawFontDesc& font = run->fontDesc;
  font.weight = run->bold ? 700 : 400;
  font.underline = run->underline != 0;
  font.strikeout = run->strike == 1 || run->doubleStrike == 1;
  font.italic = run->italic;
  font.charSet = entry->chs;
  font.outPrecision = 1;
  font.clipPrecision = 1;
  font.pitchAndFamily = entry->ffid;
  font.averageWidth = 0;
  // The face is converted into a local buffer first, so an entry without a usable name leaves the
  // run's previous face in place, though its style fields are already set.
  char work[32];
  const int32_t status = EntryFace(entry, work);
  if (status != VK_SUCCESS) return status;
  std::memset(font.faceName, 0, sizeof font.faceName);
  if (PptxView_IsFallbackFont(MeasuringEngine(layout), work, font) == 1)
    std::strncpy(font.faceName, kOfficeFallbackFace, sizeof font.faceName - 1);
  else
    std::memcpy(font.faceName, work, sizeof work);
  // Has to follow the face and style, since the offset comes from measuring the character with
  // them.
  if (run->subSuper == 1 || run->subSuper == 2) DocText_SetScriptOffset(layout, run, firstChar, &font);
  return VK_SUCCESS;
}

uint16_t DocText_UpperCase(uint16_t ch) {
  // Half of a surrogate pair has no case of its own and passes through unchanged.
  if (ch >= 0xD800 && ch <= 0xDFFF) return ch;
  const locale_t locale = Utf8Locale();
  // The fixed UTF-8 locale makes the mapping independent of the process's locale, which is used
  // only if the fixed one could not be created.
  const wint_t upper = locale ? towupper_l(ch, locale) : towupper(ch);
  return upper <= 0xFFFF ? static_cast<uint16_t>(upper) : ch;
}

bool DocText_FaceLineMetrics(const DocPageContext* layout, const DrawFontDesc* font, double dpi, double* ascent,
                             double* descent, double* gap) {
  if (!layout || !font || !ascent || !descent || !gap) return false;
  *ascent = *descent = *gap = 0;
  if (DrawObjs_GetFontLineMetrics(MeasuringEngine(layout), font, ascent, descent, gap) != 1) return false;
  // A document with a grid in any section is laid out without the gap, as
  // LibreOffice lays it out.
  if (layout->layout && layout->layout->gridDocument) *gap = 0;
  // Rounding comes after the gap may have been dropped, so it works on the values the line is
  // really laid out with.
  DrawObjs_RoundLineMetrics(dpi, ascent, descent, gap);
  return true;
}

int32_t DocText_MeasureChar(DocPageContext* layout, DocCharRecord* record, DocRunRecord* run) {
  if (!layout || !record || !run) return VK_ERR_NULL_POINTER;
  const double dpi = OutputDpi(layout);
  // Nothing from an earlier measurement may survive. If the font index lies outside the table, the
  // description stays blank apart from the height set below.
  std::memset(&run->fontDesc, 0, sizeof run->fontDesc);
  if (run->allCaps) record->ch = DocText_UpperCase(record->ch);
  char text[8];
  const int32_t n = CodeToUtf8(record->ch, text);
  // A lone surrogate half has no UTF-8 and stops here, before any size is written to the record.
  if (n < 1 && record->ch != 0) return VK_ERR_NO_MEMORY;
  const DocReader* reader = layout->reader;
  if (reader && reader->fonts && run->fontIndex >= 0 && run->fontIndex < reader->fontCount)
    DocText_SetupRunFont(layout, &reader->fonts[run->fontIndex], run, static_cast<uint8_t>(record->ch));
  vkdrw::Engine* engine = MeasuringEngine(layout);
  double pixels = 0;
  // DrawObjs_GetTextMetrics reads the height from the description, so it must be at the output
  // resolution before that call.
  run->fontDesc.logHeight = DocText_FontHeightFromSize(run, static_cast<uint16_t>(run->size), &pixels, dpi);
  run->fontDesc.height = pixels;
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetrics(engine, &run->fontDesc, &metrics);
  const double spacing = run->letterSpacing;
  DrawTextSize size{};
  MeasureAtOutput(engine, text, n, run, dpi, &size);
  // Letter spacing is in twips: 30 of them add 3.125 pixels at 150 dpi.
  double width = size.width + spacing / OutputDivisor(layout);
  DrawTextSize mark{};
  // The height of a carriage return serves as the line height, so it follows the font and not the
  // character at hand.
  MeasureAtOutput(engine, "\r", 1, run, dpi, &mark);
  double lineHeight = mark.height;
  const double sum = static_cast<double>(metrics.ascent) + metrics.descent;
  // The line height is shared out in the proportion of the engine's metrics: 12 and 4 in a line of
  // 20 give 15 and 5. Without metrics the whole line is ascent.
  double ascent = sum > 0 ? metrics.ascent * lineHeight / sum : lineHeight;
  double descent = sum > 0 ? metrics.descent * lineHeight / sum : 0;
  // The font's own line metrics, as LibreOffice lays lines out: the engine's
  // height takes the taller Windows values of some faces (Caladea 1.3 em
  // where its horizontal header gives 1.15). The gap stands above the text.
  double ownAscent = 0, ownDescent = 0, gap = 0;
  const bool own = DocText_FaceLineMetrics(layout, &run->fontDesc, dpi, &ownAscent, &ownDescent, &gap);
  if (own) {
    lineHeight = ownAscent + ownDescent + gap;
    ascent = ownAscent + gap;
    descent = ownDescent;
  }
  double fine = 0;
  if (dpi != 384.0) {
    DrawTextSize at384{};
    DocText_MeasureRun(engine, text, n, run, &at384, 384.0);
    fine = at384.width + spacing / kDocTwipsPerFineUnit;
  }
  DrawTextSize layoutMark{};
  // Needed only when the face has no line metrics of its own; otherwise the layout height is
  // derived from them below.
  if (!own) DocText_MeasureRun(engine, "\r", 1, run, &layoutMark, kDocLayoutDpi);
  if (record->kind == kDocCharTab) {
    // A tab gets a provisional half inch (720 twips, 75 pixels at 150 dpi) whatever the font
    // measured for it.
    fine = 720.0 / kDocTwipsPerFineUnit;
    width = 720.0 / OutputDivisor(layout);
  }
  // Paragraph and cell marks take no width but keep their heights, so an empty paragraph still has
  // a line of its font's height.
  if (record->ch == 13 || record->ch == 7) width = fine = 0;
  record->width = width;
  record->fineWidth = fine;
  record->height = lineHeight;
  // Brought from output to layout resolution: 16 pixels at 96 dpi become 25 at 150.
  record->lineHeight = own ? lineHeight * kDocLayoutDpi / dpi : layoutMark.height;
  record->ascentPart = ascent;
  record->descentPart = descent;
  record->baseHeight = record->height;
  record->baseLineHeight = record->lineHeight;
  // The measurements at other resolutions changed the run's height, so it is put back to the
  // output one.
  run->fontDesc.logHeight = DocText_FontHeightFromSize(run, static_cast<uint16_t>(run->size), &pixels, dpi);
  run->fontDesc.height = pixels;
  return VK_SUCCESS;
}

int32_t DocText_FillRunBackground(DocPageContext* layout, const DocParaRecord* paragraph, uint32_t colour,
                                  int32_t mode, int32_t flag, double y, double width, double height) {
  if (!layout || !layout->engine) return VK_ERR_NULL_POINTER;
  const double base = layout->currentX + layout->listIndent;
  double x = paragraph ? DocPage_LineStartX(layout, paragraph, mode, flag, layout->lineNaturalWidth, width, base) : base;
  // In a right-to-left cell the position found is the right edge, so the rectangle starts one
  // width further left.
  if (mode == kDocPlaceCell && layout->rightToLeft) x -= width;
  vkdrw::Engine* engine = layout->engine;
  vkdrw::Brush* brush = DrawObjs_CreateBrush(engine, colour, 0, 0);
  const int32_t result = engine->DrawRectangle(nullptr, brush, x, y, width, height);
  DrawObjs_DisposeObject(engine, brush);
  return result;
}

int32_t DocText_SelectRunFont(DocPageContext* layout, DocRunRecord** run, DocRunRecord* copy, const DocStory* story,
                              int32_t index, int32_t* state) {
  if (!layout || !run || !*run || !copy) return VK_ERR_NULL_POINTER;
  // Links are changed on the caller's copy, because the run itself is shared by every page. The
  // run pointer then refers to that copy, which must live as long as the pointer is used.
  if (story && story->chars && index >= 0 && index < story->charCount && story->chars[index].hyperlink) {
    *copy = **run;
    copy->fontDesc.underline = 0;
    if (copy->colour == 0x00FF0000u || copy->colour == 0xFFFF0000u) copy->colour = 0xFF000000u;
    *run = copy;
  }
  // Saved after the switch above, so that the state belongs to the description really drawn with.
  const int32_t saved = DrawObjs_SaveTextState(layout->engine, &(*run)->fontDesc);
  if (state) *state = saved;
  return VK_SUCCESS;
}

int32_t DocText_DrawRun(DocPageContext* layout, const DocDrawTarget* target, const char* text, int32_t length,
                        const DrawFontDesc* font, uint32_t colour, double x, double y, int32_t autoColour,
                        const DocTextBox* box, int32_t formatOptions, int32_t justify, int32_t extraSpaces,
                        int32_t spaceCount, int32_t rightToLeft, int32_t extraSpacing) {
  if (!layout || !font) return VK_ERR_NULL_POINTER;
  if (!text || length <= 0) return VK_SUCCESS;
  vkdrw::Engine* engine = layout->engine;
  if (!engine) return VK_ERR_NULL_POINTER;
  const bool cell = target && target->kind != kDocTargetEngine && target->cell;
  if (autoColour == 1) {
    uint32_t background = layout->textBackground;
    // Zero stands for no background. The text's own shading comes first and the cell's is asked
    // only when there is none.
    if (!background && cell) background = layout->cellShading;
    if (background) {
      double hue = 0, saturation = 0, luminance = 0;
      DmlColor_RgbToHsl(background, &hue, &saturation, &luminance);
      // Automatic text turns white on a dark background and black otherwise. Opaque black shading
      // has luminance 0 and so gives white text.
      colour = luminance >= 30 ? 0xFF000000u : 0xFFFFFFFFu;
    }
  }
  int32_t options = formatOptions;
  if (rightToLeft) options += 1;
  if (text[length - 1] == ' ') options += 4;
  // The extra-spacing option shares the format flags.
  if (extraSpacing) options |= 4;
  // Spaces are widened only when there is room to hand out, spaces to take it and no box.
  if (justify && extraSpaces > 0 && spaceCount > 0 && !box)
    return DrawObjs_DrawJustifiedText(engine, cell ? target->cell : nullptr, cell, text, length, font, x, y, options,
                                      colour, spaceCount, extraSpaces, 0, nullptr);
  // Without a box the position stands in for its corner and the size is zero.
  const double bx = box ? box->left : x, by = box ? box->top : y;
  const double bw = box ? box->right - box->left : 0, bh = box ? box->bottom - box->top : 0;
  if (layout->hyperlinkOn == 1 && layout->hyperlinkUrl) {
    if (cell)
      return DrawObjs_DrawTextToTargetIfText(engine, target->cell, text, length, font, colour, bx, by, bw, bh, options,
                                             0, 0, layout->hyperlinkUrl);
    return DrawObjs_DrawTextIfText(engine, text, length, font, colour, options, bx, by, bw, bh, 0, 0,
                                   layout->hyperlinkUrl);
  }
  if (cell)
    return DrawObjs_DrawTextViaTarget(engine, target->cell, text, length, font, colour, bx, by, bw, bh, options, 0,
                                      0);
  return DrawObjs_DrawTextBox(engine, text, length, font, colour, options, bx, by, bw, bh, 0, 0);
}

// Only the text's leading spaces are skipped and case matters: "  PAGE 2" starts with "PAGE". An
// empty pattern matches any text.
int32_t DocText_StartsWith(const char* text, const char* pattern) {
  if (!text || !pattern) return 0;
  while (*text == ' ') ++text;
  return std::strncmp(text, pattern, std::strlen(pattern)) == 0;
}

int32_t DocText_MapCp1252Char(uint16_t* ch) {
  if (!ch) return VK_SUCCESS;
  static const uint16_t k82[] = {0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152};
  static const uint16_t k91[] = {0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153};
  // The index is the distance from the range's first value, so bounds and tables must change
  // together: 0x93 takes entry 2 of the second table, U+201C. Values outside the ranges stay as
  // they are.
  if (*ch >= 0x82 && *ch <= 0x8C)
    *ch = k82[*ch - 0x82];
  else if (*ch >= 0x91 && *ch <= 0x9C)
    *ch = k91[*ch - 0x91];
  else if (*ch == 0x9F)
    *ch = 0x0178;
  return VK_SUCCESS;
}
