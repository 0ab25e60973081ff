// List labels: the label font and raw width, and the label of a paragraph's
// first line drawn (or measured) from its level text, with the decimal,
// Roman, letter and dashed formatters that page numbers use too.
#include "DocList.h"

#include <cstdio>
#include <cstring>

#include "DocTextInternal.h"
#include "WordNumberText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

using namespace doc_text;

namespace {

// Room for any 32-bit number and for the longest Roman numeral drawn.
constexpr int32_t kDecimalCapacity = 16;
// Every text buffer here is a fixed stack array whose size is passed along as the capacity, so
// changing a constant is enough to resize it.
constexpr int32_t kRomanCapacity = 128;
// The extra byte holds the NUL. With it, DocList_FormatLetters cuts at its own letter limit and
// not at the end of this buffer.
constexpr int32_t kLettersCapacity = kDocMaxLabelLetters + 1;

// The baseline sits a full line height below the pen when the layout puts baselines at the bottom,
// otherwise an ascent below it. With penY 100, ascent 12 and lineHeight 16 that is 116 or 112.
double LabelBaseline(const DocPageContext* layout) {
  return layout->penY + (layout->baselineAtBottom == 1 ? layout->lineHeight : layout->ascent);
}

// Measuring also sets the font height in label->run for the layout dpi, which is why the label is
// not const. The drawing code passes that same font on, so it measures before it draws.
void Measure(DocPageContext* layout, DocListLabel* label, const char* text, int32_t length, DrawTextSize* out) {
  DocText_MeasureRun(MeasuringEngine(layout), text, length, &label->run, out, LayoutDpi(layout));
}

// DocList_DrawLabelChar can return a status in place of a width. Dropping zero and negative values
// keeps such a result from pulling the following characters back to the left.
void AddWidth(int32_t* width, int32_t w) {
  if (w > 0) *width += w;
}

// Decimal and letter texts: alignment 0 draws each character after the
// accumulator; otherwise the whole text is measured and the pen moves left
// by half or all of it. The alignment is the caller's, not read from the
// label: a label aligned as a whole draws its numbers left-aligned, and the
// label itself is the layout's, which other pages' drawing reads.
void DrawAligned(DocPageContext* layout, const DocDrawTarget* target, const char* text,
                 const DocParaRecord* paragraph, DocListLabel* label, int32_t alignment, int32_t* width,
                 double labelWidth, int32_t context, int32_t draw) {
  // The formatters leave plain ASCII here, so one byte is one character and can be passed on as
  // its code.
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  if (alignment == 0) {
    for (int32_t i = 0; i < n; ++i)
      AddWidth(width, DocList_DrawLabelChar(layout, target, static_cast<uint8_t>(text[i]), *width, paragraph, label,
                                            labelWidth, context, draw));
    return;
  }
  // The pen has to move before the first character is drawn, so the total must be known up front.
  // A centred text 41 wide starts 20.5 left of the anchor and reports 20, the part right of the
  // anchor. A right-aligned one ends at the anchor and reports 0.
  DrawTextSize size{};
  Measure(layout, label, text, n, &size);
  const double savedX = layout->currentX;
  if (alignment == 1) {
    *width = static_cast<int32_t>(size.width / 2);
    layout->currentX -= size.width / 2;
  } else if (alignment == 2) {
    *width = 0;
    layout->currentX -= size.width;
  }
  // The characters advance by an offset of their own, because *width already holds the final
  // advance past the anchor and must not grow with them.
  int32_t offset = 0;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t w = DocList_DrawLabelChar(layout, target, static_cast<uint8_t>(text[i]), offset, paragraph, label,
                                            labelWidth, context, draw);
    if (w > 0) offset += w;
  }
  // The shift belongs to this text alone. The caller adds *width to the unshifted pen, so the pen
  // goes back.
  layout->currentX = savedX;
}

void DrawLettersAs(DocPageContext* layout, const DocDrawTarget* target, int32_t number, bool upper,
                   const DocParaRecord* paragraph, DocListLabel* label, int32_t alignment, int32_t* width,
                   double labelWidth, int32_t context, int32_t draw) {
  char text[kLettersCapacity];
  DocList_FormatLetters(number, upper ? 1 : 0, text, sizeof text);
  DrawAligned(layout, target, text, paragraph, label, alignment, width, labelWidth, context, draw);
}

void DrawDecimalAs(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                   const DocParaRecord* paragraph, DocListLabel* label, int32_t alignment, int32_t* width,
                   double labelWidth, int32_t context, int32_t draw) {
  char text[kDecimalCapacity];
  DocList_FormatDecimal(number, text, sizeof text);
  DrawAligned(layout, target, text, paragraph, label, alignment, width, labelWidth, context, draw);
}

// Unlike the decimal and letter texts, a Roman numeral is measured and drawn as a single run. Its
// alignment therefore becomes a shift of x, and the layout's pen is never touched.
int32_t DrawRomanAs(DocPageContext* layout, const DocDrawTarget* target, int32_t number, bool upper,
                    const DocParaRecord* paragraph, DocListLabel* label, int32_t alignment, int32_t* width,
                    double labelWidth, int32_t context, int32_t draw, int32_t noParagraphShift) {
  char text[kRomanCapacity] = {};
  const int32_t n = DocList_FormatRomanText(number, upper ? 1 : 0, text, sizeof text);
  DrawTextSize size{};
  Measure(layout, label, text, n, &size);
  const double w = size.width;
  double x = ResolveX(layout, paragraph, context, w, *width + layout->currentX);
  // The shift is cut to whole pixels. For a numeral 41 wide, centring shifts by 20 and adds 21 to
  // *width; right alignment shifts by 41 and adds 0.
  const int32_t shift = alignment == 1 ? static_cast<int32_t>(w / 2)
                        : alignment == 2 ? static_cast<int32_t>(w)
                                                : 0;
  // With noParagraphShift set, both the paragraph's justification and the label's alignment are
  // ignored: the numeral starts at the resolved x and its full width is added.
  if (!noParagraphShift && paragraph) {
    if (paragraph->justification == 1) x -= labelWidth / 2;
    if (paragraph->justification == 2) x -= labelWidth;
  }
  const double y = BaselineOnPixelRow(layout, target, &label->run.fontDesc, LabelBaseline(layout));
  const double at = noParagraphShift ? x : x - shift;
  *width += static_cast<int32_t>(noParagraphShift ? w : w - shift);
  // *width is already updated at this point, so a measuring call returns the same advance as a
  // drawing one. An empty numeral counts as success.
  if (!draw || n == 0) return VK_SUCCESS;
  return DocText_DrawRun(layout, target, text, n, &label->run.fontDesc, label->run.colour, at, y,
                         label->run.autoColour, nullptr, 0, 0, 0, 0, 0, 0);
}

// The number of a placeholder in the format of the level it names.
void DrawPlaceholder(DocPageContext* layout, const DocDrawTarget* target, int32_t number, int32_t format,
                     const DocParaRecord* paragraph, DocListLabel* label, int32_t alignment, int32_t* width,
                     double labelWidth, int32_t context, int32_t draw) {
  // Formats other than the Roman and letter ones fall through to decimal, so a placeholder always
  // produces some number text.
  switch (format) {
    case kDocNfcUpperRoman:
    case kDocNfcLowerRoman:
      DrawRomanAs(layout, target, number, format == kDocNfcUpperRoman, paragraph, label, alignment, width,
                  labelWidth, context, draw, 0);
      break;
    case kDocNfcUpperLetter:
    case kDocNfcLowerLetter:
      DrawLettersAs(layout, target, number, format == kDocNfcUpperLetter, paragraph, label, alignment, width,
                    labelWidth, context, draw);
      break;
    default:
      DrawDecimalAs(layout, target, number, paragraph, label, alignment, width, labelWidth, context, draw);
      break;
  }
}

// The format a label's placeholder k is written in.
int32_t PlaceholderFormat(const DocListLabel* label, int32_t k) {
  // Levels may each have their own format; without them the label's format serves all its
  // placeholders. The array is indexed even for a legal label, so k must be below
  // kDocLabelPlaceholders, which both callers check first.
  const int32_t format = label->levelFormatsSet ? label->levelFormats[k] : label->numberFormat;
  // A legal label writes every level in decimal, so a text that would read "II.1" reads "2.1".
  return label->legal ? kDocNfcDecimal : format;
}

// The width of a label's text, left-aligned, without drawing it.
int32_t LabelTextWidth(DocPageContext* layout, const DocDrawTarget* target, DocListLabel* label, const uint16_t* text,
                       int32_t length, const DocParaRecord* paragraph, double labelWidth, int32_t context) {
  // Positions in placeholders are 1-based and are matched in ascending order, with 0 ending the
  // list. For the text "%1.%2" held as three units, placeholders 1 and 3 with numbers 2 and 5 give
  // "2.5": unit 1 becomes 2, unit 2 is the literal dot, unit 3 becomes 5.
  int32_t width = 0, k = 0;
  for (int32_t position = 1; position <= length; ++position) {
    // DocList_DrawNumber walks the text with this same test. The two loops must stay in step, or
    // the measured width no longer fits what is drawn.
    if (k < kDocLabelPlaceholders && label->placeholders[k] != 0 && label->placeholders[k] == position) {
      DrawPlaceholder(layout, target, label->numbers[k], PlaceholderFormat(label, k), paragraph, label, 0, &width,
                      labelWidth, context, 0);
      ++k;
      continue;
    }
    AddWidth(&width, DocList_DrawLabelChar(layout, target, text[position - 1], width, paragraph, label, labelWidth,
                                           context, 0));
  }
  return width;
}

}  // namespace

int32_t DocList_FormatDecimal(int32_t number, char* out, int32_t capacity) {
  if (!out || capacity < 1) return 0;
  const int n = std::snprintf(out, static_cast<size_t>(capacity), "%d", number);
  // snprintf returns the length the full text would have had, so a cut text is reported by what
  // fits: 12345 with capacity 4 writes "123" and returns 3.
  return n < 0 ? 0 : n < capacity ? n : capacity - 1;
}

int32_t DocList_FormatLetters(int32_t number, int32_t upperCase, char* out, int32_t capacity) {
  if (!out || capacity < 1) return 0;
  // The arithmetic is 64-bit, and numbers below 1 are all treated as 0.
  const int64_t n = number >= 1 ? number : 0;
  // The letter cycles through the alphabet and the repeat count grows by one per cycle: 1 is "a",
  // 26 is "z", 27 is "aa", 28 is "bb". Zero and negative numbers give a single "z".
  const int64_t index = n >= 1 ? (n - 1) % 26 : 25;
  int64_t repeat = n >= 1 ? (n - 1) / 26 + 1 : 1;
  // Labels past 26 letters (numbers above 676) are cut, like the label width.
  if (repeat > kDocMaxLabelLetters) repeat = kDocMaxLabelLetters;
  // One byte is kept for the NUL, so a capacity of 1 yields an empty string.
  if (repeat > capacity - 1) repeat = capacity - 1;
  const char letter = static_cast<char>((upperCase ? 'A' : 'a') + index);
  for (int64_t i = 0; i < repeat; ++i) out[i] = letter;
  out[repeat] = 0;
  return static_cast<int32_t>(repeat);
}

int32_t DocList_FormatRomanText(int32_t number, int32_t upperCase, char* out, int32_t capacity) {
  if (!out || capacity < 1) return 0;
  // Clearing the whole buffer first means strlen finds an empty string if the formatter writes
  // nothing.
  std::memset(out, 0, static_cast<size_t>(capacity));
  DocxConv_FormatRomanNumber(number, upperCase, out, static_cast<size_t>(capacity));
  return static_cast<int32_t>(std::strlen(out));
}

// The formats are grouped as in DrawPlaceholder, so the text here matches what a label draws for
// the same number. Bullet and none also end up as decimal.
int32_t DocList_FormatNumber(int32_t number, int32_t format, char* out, int32_t capacity) {
  if (format == kDocNfcUpperRoman || format == kDocNfcLowerRoman)
    return DocList_FormatRomanText(number, format == kDocNfcUpperRoman ? 1 : 0, out, capacity);
  if (format == kDocNfcUpperLetter || format == kDocNfcLowerLetter)
    return DocList_FormatLetters(number, format == kDocNfcUpperLetter ? 1 : 0, out, capacity);
  return DocList_FormatDecimal(number, out, capacity);
}

int32_t DocList_DrawLabelChar(DocPageContext* layout, const DocDrawTarget* target, uint32_t ch, int32_t offset,
                              const DocParaRecord* paragraph, DocListLabel* label, double labelWidth,
                              int32_t context, int32_t draw) {
  // A missing layout or label counts as zero width, which leaves the callers' running totals
  // unchanged.
  if (!layout || !label) return 0;
  char text[8];
  // The text is passed on with its byte count n, so it needs no terminator.
  const int32_t n = CodeToUtf8(ch, text);
  DrawTextSize size{};
  Measure(layout, label, text, n, &size);
  const double w = size.width;
  double x = ResolveX(layout, paragraph, context, w, offset + layout->currentX);
  // A centred paragraph moves the label left by half of labelWidth and a right-aligned one by all
  // of it: 20 or 40 pixels for a width of 40. Each character gets the same shift, so their spacing
  // is unaffected.
  if (paragraph && paragraph->justification == 1) x -= labelWidth / 2;
  if (paragraph && paragraph->justification == 2) x -= labelWidth;
  const double y = BaselineOnPixelRow(layout, target, &label->run.fontDesc, LabelBaseline(layout));
  // Measuring (draw 0) makes no items, so a measured label is not output twice.
  if (layout->textOutput) {
    if (draw) {
      const int32_t status = DocObjs_AddTextItemFwd(layout, ch, &label->run, static_cast<int32_t>(x),
                                                    static_cast<int32_t>(y), static_cast<int32_t>(w),
                                                    static_cast<int32_t>(size.height));
      // A failed item returns its status in the place of the width, so callers filter the result
      // before adding it.
      if (status != VK_SUCCESS) return status;
    }
  } else if (draw && n > 0) {
    // A right-to-left run is given its right edge as the start, hence x + w together with the
    // direction flag.
    const bool rtl = RightToLeft(layout, paragraph);
    DocText_DrawRun(layout, target, text, n, &label->run.fontDesc, label->run.colour, rtl ? x + w : x, y,
                    label->run.autoColour, nullptr, 0, 0, 0, 0, rtl ? 1 : 0, 0);
  }
  // The width is cut to whole pixels, 7.9 becoming 7. Measuring and drawing cut alike, so a label
  // measured first covers the same advance when it is drawn.
  return static_cast<int32_t>(w);
}

int32_t DocList_DrawDecimal(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                            const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                            int32_t context, int32_t draw) {
  if (!layout || !label || !width) return VK_ERR_NULL_POINTER;
  // Called directly, the number follows the label's own alignment, whereas DocList_DrawNumber
  // chooses the alignment itself.
  DrawDecimalAs(layout, target, number, paragraph, label, label->alignment, width, labelWidth, context, draw);
  return VK_SUCCESS;
}

int32_t DocList_DrawLetters(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                            const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                            int32_t context, int32_t draw) {
  if (!layout || !label || !width) return VK_ERR_NULL_POINTER;
  // Only the upper-letter format gives capitals; any other format on the label gives small
  // letters.
  DrawLettersAs(layout, target, number, label->numberFormat == kDocNfcUpperLetter, paragraph, label,
                label->alignment, width, labelWidth, context, draw);
  return VK_SUCCESS;
}

int32_t DocList_DrawRoman(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                          const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                          int32_t context, int32_t draw, int32_t noParagraphShift) {
  if (!layout || !label || !width) return VK_ERR_NULL_POINTER;
  return DrawRomanAs(layout, target, number, label->numberFormat == kDocNfcUpperRoman, paragraph, label,
                     label->alignment, width, labelWidth, context, draw, noParagraphShift);
}

int32_t DocList_DrawDashed(DocPageContext* layout, const DocDrawTarget* target, int32_t number,
                           const DocParaRecord* paragraph, DocListLabel* label, int32_t* width, double labelWidth,
                           int32_t context, int32_t draw) {
  if (!layout || !label || !width) return VK_ERR_NULL_POINTER;
  // For a left-aligned label the number 12 comes out as "- 12 -", each piece starting where *width
  // stood after the one before, so the order of these calls is the order on the page.
  AddWidth(width, DocList_DrawLabelChar(layout, target, '-', *width, paragraph, label, labelWidth, context, draw));
  AddWidth(width, DocList_DrawLabelChar(layout, target, ' ', *width, paragraph, label, labelWidth, context, draw));
  // The result can be ignored: DocList_DrawDecimal fails only on the null arguments already
  // refused above.
  DocList_DrawDecimal(layout, target, number, paragraph, label, width, labelWidth, context, draw);
  AddWidth(width, DocList_DrawLabelChar(layout, target, ' ', *width, paragraph, label, labelWidth, context, draw));
  AddWidth(width, DocList_DrawLabelChar(layout, target, '-', *width, paragraph, label, labelWidth, context, draw));
  return VK_SUCCESS;
}

int32_t DocList_DrawNumber(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                           int32_t draw, int32_t context, double labelWidth) {
  // Returns 0 for an index outside the story as well as for a character without a label, so
  // callers need no check of their own.
  if (!layout || !story || !story->chars || index < 0 || index >= story->charCount) return 0;
  const DocCharRecord& c = story->chars[index];
  DocListLabel* label = DocChar_Extra(c).listLabel;
  if (!label) return 0;
  const DocParaRecord* paragraph = ParagraphOf(story, c);
  if (paragraph) DocPage_LineStartX(layout, paragraph, context, 1, layout->lineNaturalWidth, 0, layout->currentX);
  int32_t state = 0;
  // A link's label is drawn from a copy with the link's look: the label is
  // the layout's, which other pages' drawing reads.
  DocListLabel linked;
  // run doubles as a signal: it still points at the label's run after the call unless the
  // character belongs to a link, in which case it points at linked.run.
  DocRunRecord* run = &label->run;
  DocText_SelectRunFont(layout, &run, &linked.run, story, index, &state);
  if (run == &linked.run) {
    // Copying the whole label into linked overwrites linked.run, so the link's look is put aside
    // first and put back afterwards. From here on label is the local copy, and the font heights
    // set by measuring land there too.
    const DocRunRecord look = linked.run;
    linked = *label;
    linked.run = look;
    label = &linked;
  }
  // When the label's character is an object, the record after it may carry the label position and
  // then wins over the object's own. X and Y are looked up separately, so they can come from
  // different records.
  const DocCharRecord* next = c.kind == kDocCharObject && index + 1 < story->charCount ? &story->chars[index + 1] : nullptr;
  const DocCharExtra& xFrom = next && DocChar_Extra(*next).labelXOverride == 1 ? DocChar_Extra(*next) : DocChar_Extra(c);
  const DocCharExtra& yFrom = next && DocChar_Extra(*next).labelYOverride == 1 ? DocChar_Extra(*next) : DocChar_Extra(c);
  // The x override replaces the pen position outright, while the y override is relative to
  // labelOriginY: an origin of 100 and an override of 12 put penY at 112. Neither is undone before
  // returning.
  if (xFrom.labelXOverride == 1) layout->currentX = xFrom.labelOverride;
  if (yFrom.labelYOverride == 1) layout->penY = layout->labelOriginY + yFrom.labelOverride;
  int32_t width = 0;
  const uint16_t* text = label->levelText;
  const int32_t length = text ? label->textLength : 0;
  // A bullet's text is drawn literally, with no placeholders, no alignment and no space after it.
  if (label->numberFormat == kDocNfcBullet) {
    for (int32_t i = 0; i < length; ++i)
      AddWidth(&width, DocList_DrawLabelChar(layout, target, text[i], width, paragraph, label, labelWidth, context,
                                             draw));
  } else if (label->numberFormat == kDocNfcNone) {
    // Nothing is drawn for this format; the label only takes the width of one space.
    DrawTextSize size{};
    Measure(layout, label, " ", 1, &size);
    width = static_cast<int32_t>(size.width);
  } else {
    // A centred or right-aligned label is aligned as a whole: its text is
    // measured first and drawn from the left of where it ends, so that the
    // numbers and literals of "%1.%2" stay in order (its numbers then drawn
    // left-aligned).
    const int32_t alignment = label->alignment;
    const bool whole = alignment == 1 || alignment == 2;
    const int32_t numberAlignment = whole ? 0 : alignment;
    // Taken after the overrides, so the pen later returns to the label's final anchor and not to
    // where it stood on entry.
    const double savedX = layout->currentX;
    if (whole) {
      // This pass draws nothing and leaves the pen where it is, so the shift below starts from the
      // anchor.
      const int32_t textWidth = LabelTextWidth(layout, target, label, text, length, paragraph, labelWidth, context);
      layout->currentX -= alignment == 1 ? textWidth / 2 : textWidth;
      width = 0;
    }
    int32_t k = 0;
    for (int32_t position = 1; position <= length; ++position) {
      if (k < kDocLabelPlaceholders && label->placeholders[k] != 0 && label->placeholders[k] == position) {
        DrawPlaceholder(layout, target, label->numbers[k], PlaceholderFormat(label, k), paragraph, label,
                        numberAlignment, &width, labelWidth, context, draw);
        ++k;
        continue;
      }
      AddWidth(&width, DocList_DrawLabelChar(layout, target, text[position - 1], width, paragraph, label, labelWidth,
                                             context, draw));
    }
    if (whole) {
      // The label's advance past its anchor: half of it centred, none right-aligned.
      const double drawn = width;
      layout->currentX = savedX;
      // The pen went left by the integer half, so the rest lies right of the anchor: for 41 drawn,
      // 20 is left of it and the advance is 21. The trailing space then starts where the text
      // ended.
      width = alignment == 1 ? static_cast<int32_t>(drawn - static_cast<int32_t>(drawn) / 2) : 0;
    }
    AddWidth(&width, DocList_DrawLabelChar(layout, target, ' ', width, paragraph, label, labelWidth, context, draw));
  }
  // Undoes what DocText_SelectRunFont set up, using the state it filled in. A return added between
  // the two calls would skip this.
  DrawObjs_RestoreTextState(layout->engine, state, &label->run.fontDesc);
  // The minimum width is a floor: with minWidth 30.7 and 20 drawn the result is 30. The none
  // format is exempt and keeps its single space.
  if (label->numberFormat != kDocNfcNone && label->minWidth > width) return static_cast<int32_t>(label->minWidth);
  return width;
}

int32_t DocList_PrepareLabel(const DocReader* reader, const DocFont* entry, DocListLabel* label) {
  if (!reader || !entry || !label) return VK_ERR_NULL_POINTER;
  DrawFontDesc& font = label->run.fontDesc;
  // The font is cleared before the face is looked up, so a failure below leaves it zeroed instead
  // of half old and half new.
  std::memset(&font, 0, sizeof font);
  char face[32];
  int32_t status = EntryFace(entry, face);
  // A mapped bullet face replaces the entry's name and also its status, so such a label succeeds
  // even when the entry has no usable name. At most 31 bytes are copied into the cleared array,
  // which keeps it NUL-terminated.
  if (label->bulletFace[0]) {
    std::memset(face, 0, sizeof face);
    std::memcpy(face, label->bulletFace, strnlen(label->bulletFace, sizeof face - 1));
    status = VK_SUCCESS;
  }
  if (status != VK_SUCCESS) return status;
  std::memcpy(font.faceName, face, sizeof face);
  const double dpi = reader->units.dpi > 0 ? reader->units.dpi : kDocLayoutDpi;
  double pixels = 0;
  // The size is in half-points: 24 is 12 points, which at 150 dpi makes 25 pixels. logHeight takes
  // the negative rounded height and height the unrounded one.
  font.logHeight = DocText_FontHeightFromSize(&label->run, static_cast<uint16_t>(label->run.size), &pixels, dpi);
  font.height = pixels;
  font.weight = label->run.bold ? 700 : 400;
  font.italic = label->run.italic;
  font.underline = label->run.underline != 0;
  font.charSet = entry->chs;
  font.pitchAndFamily = entry->ffid;
  font.outPrecision = 1;
  font.clipPrecision = 1;
  vkdrw::Engine* engine = reader->layout ? reader->layout->engine : nullptr;
  DrawTextMetrics metrics{};
  DrawObjs_GetTextMetrics(engine, &font, &metrics);
  label->ascent = metrics.ascent;
  label->descent = metrics.descent;
  // Reset first, so that a label without text, or one whose conversion fails, does not keep widths
  // from an earlier call.
  label->rawWidth = label->minWidth = 0;
  if (label->levelText && label->textLength > 0) {
    char* utf8 = nullptr;
    int32_t bytes = 0;
    if ((status = UnitsToUtf8(label->levelText, label->textLength, &utf8, &bytes)) != VK_SUCCESS) return status;
    DrawTextSize size{};
    // The level text is measured as stored, before numbers replace its placeholders. The result
    // becomes the floor that DocList_DrawNumber applies.
    DocText_MeasureRun(engine, utf8, bytes, &label->run, &size, dpi);
    // The converted text is a kernel allocation owned here, and it is freed as soon as it is
    // measured.
    V_LocalFree(utf8, VK_SRC);
    label->rawWidth = label->minWidth = size.width;
  }
  return VK_SUCCESS;
}
