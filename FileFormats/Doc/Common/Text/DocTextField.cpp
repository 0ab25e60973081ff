// Field results on the page: page numbers and the page count in the
// section's number format, DATE pictures, "=" formulas, hyperlink targets,
// check boxes, hidden DOCVARIABLE results, FORMTEXT shading and the stored
// result text of every other field, drawn in pieces that fit the wrap width.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DocList.h"
#include "DocTextInternal.h"
#include "DrawObjsText.h"
#include "FieldFormula.h"
#include "PendingDocLayout.h"
#include "PendingDocPictures.h"
#include "WordNumberText.h"
#include "vkkrn_memory.h"
#include "vkkrn_text.h"
#include "vkstatus.h"

using namespace doc_text;

namespace {

// A field runs begin, code, separator, stored result, end. Without a stored result the end mark
// follows the code directly, so code here has to cope with a missing separator.
constexpr uint16_t kFieldBegin = 0x13, kFieldSeparator = 0x14, kFieldEnd = 0x15, kQuote = 0x22;
// Limit on the quoted target, in UTF-16 units: the scan in DocField_Draw stops there even when no
// closing quote has turned up.
constexpr int32_t kHyperlinkUnits = 1024;
// Size of the finished date and of the strftime format built for it; appends to the format are
// bounded by what is left of it.
constexpr size_t kDateCapacity = 256;
// Nesting the result walk follows; deeper fields count as code.
constexpr size_t kMaxFieldDepth = 256;

// Null stands for the system time. The pointer is atomic, so it may be replaced on one thread
// while another is drawing a date.
std::atomic<time_t (*)()> g_dateClock{nullptr};

bool IsFieldMark(uint16_t ch) { return ch == kFieldBegin || ch == kFieldSeparator || ch == kFieldEnd; }

// Normal exit of a drawn field: releases the link so that text after the field does not inherit
// it, then lets the status callback's answer become the field's result.
int32_t Finish(DocPageContext* layout) {
  if (layout->hyperlinkUrl) V_LocalFree(layout->hyperlinkUrl, VK_SRC);
  layout->hyperlinkUrl = nullptr;
  layout->hyperlinkOn = 0;
  return Doc_CallStatusCallback(layout->status);
}

// Clears the link as Finish does but without asking the status callback, for exits that already
// have an error to return or have drawn nothing.
void DropLink(DocPageContext* layout) {
  if (layout->hyperlinkUrl) V_LocalFree(layout->hyperlinkUrl, VK_SRC);
  layout->hyperlinkUrl = nullptr;
  layout->hyperlinkOn = 0;
}

// The first separator or end (not hidden) after begin and before end; -1.
int32_t FindResultMark(const DocStory* story, int32_t begin, int32_t end) {
  // The character at end is not looked at, so a caller that gets -1 still has to test that one for
  // a separator itself.
  for (int32_t i = begin + 1; i < end; ++i) {
    const DocCharRecord& c = story->chars[i];
    if ((c.ch == kFieldSeparator || c.ch == kFieldEnd) && c.kind != kDocCharHidden) return i;
  }
  return -1;
}

// UTF-8 of the story's characters [first, limit); an empty text for none.
int32_t RangeToUtf8(const DocStory* story, int32_t first, int32_t limit, std::string* out) {
  // Cleared before anything can fail, so an error or an empty range never leaves old text behind.
  out->clear();
  if (limit <= first) return VK_SUCCESS;
  std::vector<uint16_t> units;
  units.reserve(static_cast<size_t>(limit - first));
  // A zero unit becomes a space, because the text is later read as a C string and would end there:
  // 'A', 0, 'B' comes out as "A B".
  for (int32_t i = first; i < limit; ++i) units.push_back(story->chars[i].ch ? story->chars[i].ch : 0x20);
  char* utf8 = nullptr;
  int32_t bytes = 0;
  const int32_t status = UnitsToUtf8(units.data(), static_cast<int32_t>(units.size()), &utf8, &bytes);
  if (status != VK_SUCCESS) return status;
  out->assign(utf8, static_cast<size_t>(bytes));
  // The converted buffer belongs to this function; the string holds its own copy by now.
  V_LocalFree(utf8, VK_SRC);
  return VK_SUCCESS;
}

// Folds ASCII capitals in the text but not in the prefix, so the prefix must be passed in lower
// case.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// The stored result from s: field code (a field's begin through its
// separator) is skipped but for the check boxes and drop-downs in it, drawn
// where they stand; the rest is drawn in pieces that fit the wrap width.
int32_t DrawStoredResult(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t s,
                         int32_t reference, int32_t end, int32_t context, int32_t extra, bool ownCode) {
  // The reference character decides one thing, whether the result counts as standing in a text
  // box; the drawing itself starts from s.
  const DocCharRecord& r = story->chars[reference];
  double wrap = context == kDocPlaceCell ? layout->cellWrapWidth : layout->defaultWrapWidth;
  const double savedY = layout->penY;
  const bool textBox = s < story->charCount && story->chars[s].textBoxChar != 0;
  // In a text box the room is its right edge less its left. With no box active the width is 0,
  // which turns off splitting by width.
  if (textBox) wrap = layout->textBoxOn ? layout->textBox[2] - layout->textBox[0] : 0;
  int32_t status = Doc_CallStatusCallback(layout->status);
  if (status != VK_SUCCESS) return status;
  const bool referenceInBox = r.textBoxChar != 0;
  // An end mark at s means that no result is stored, so the walk is skipped and just the closing
  // steps run.
  if (s <= end && story->chars[s].ch != kFieldEnd) {
    std::vector<uint8_t> nesting;  // 1: in a field's code
    size_t overflow = 0;
    // Counts the open fields that are still in their code; text is drawn while it is 0. For begin
    // A begin B separator C end separator D end, entered with ownCode, it goes 1, 2, 1, stays 1 at
    // the inner end and drops to 0 at the outer separator, so D alone is drawn.
    int32_t inCode = 0;
    // The walk starts inside the field's own code, after its begin mark, so that field has to be
    // entered as already open.
    if (ownCode) {
      nesting.push_back(1);
      inCode = 1;
    }
    int32_t start = -1;
    double width = 0;
    // Draws the open piece from start through last and closes it; with no piece open it does
    // nothing, so callers may flush freely before a mark or a box. The handed value is the piece's
    // width, or 0 for a piece that has filled the wrap width.
    auto flush = [&](int32_t last, double handed) -> int32_t {
      if (start < 0) return VK_SUCCESS;
      const int32_t first = start;
      start = -1;
      width = 0;
      // A piece is not the line's end: the room left on the line is not its to spread.
      const int32_t drawn =
          CpsProp_DrawParagraph(layout, target, story, first, last, context, handed, 0, 0, 0, 1, extra);
      // In a text box the next piece goes one line lower; the pen's height is put back once all
      // pieces are drawn.
      if (referenceInBox) layout->penY += layout->lineHeight;
      return drawn;
    };
    // Without ownCode, s is the separator itself and the result begins one character later.
    const int32_t from = ownCode ? s : s + 1;
    for (int32_t i = from; i <= end && i < story->charCount; ++i) {
      const DocCharRecord& c = story->chars[i];
      // A form field's box or chosen entry sits in its code, on the mark
      // after the form data when the field has one (as LibreOffice writes).
      const bool form = c.kind == kDocCharCheckBox || c.kind == kDocCharDropDown;
      // Text waiting in the open piece is drawn before the box to keep the order on the page.
      // Outside code a box needs no special case and joins the piece like other characters.
      if (form && inCode > 0) {
        if ((status = flush(i - 1, width)) != VK_SUCCESS) return status;
        status = CpsProp_DrawParagraph(layout, target, story, i, i, context, 0, 0, 0, 0, 0, extra);
        if (status != VK_SUCCESS) return status;
        // A box can sit on a field mark. That mark must still reach the nesting code below, or the
        // depth would be wrong for the rest of the field.
        if (!IsFieldMark(c.ch)) continue;
      }
      if (IsFieldMark(c.ch)) {
        if ((status = flush(i - 1, width)) != VK_SUCCESS) return status;
        if (c.ch == kFieldBegin) {
          // Past the depth limit a begin mark is merely counted. Separators of such fields are
          // ignored, so inCode stays raised until their end marks and nothing in them is drawn as
          // text.
          if (nesting.size() < kMaxFieldDepth) {
            nesting.push_back(1);
          } else {
            ++overflow;
          }
          ++inCode;
        } else if (overflow > 0) {
          if (c.ch == kFieldEnd) {
            --overflow;
            --inCode;
          }
        } else if (!nesting.empty()) {
          // With nothing open the mark belongs to the field being drawn, which is not on the stack
          // when the walk began at its separator, and it is passed over. A second separator in one
          // field changes nothing, since its entry is 0 by then.
          if (c.ch == kFieldSeparator && nesting.back()) {
            nesting.back() = 0;
            --inCode;
          } else if (c.ch == kFieldEnd) {
            // A field that ends without a separator is still counted as code, so its share of
            // inCode is given back here.
            if (nesting.back()) --inCode;
            nesting.pop_back();
          }
        }
        continue;
      }
      if (inCode > 0) continue;
      if (start < 0) start = i;
      // The character that reaches the limit stays in the piece: with a wrap of 100 and characters
      // 30 wide, the sum goes 30, 60, 90, 120 and four characters are drawn together.
      width += c.width;
      // No wrap width (0) bounds nothing: the result is drawn in runs, not a character a call.
      if (wrap > 0 && width >= wrap && (status = flush(i, 0)) != VK_SUCCESS) return status;
    }
    // Draws what is left after the last mark or full piece, with the last index kept inside the
    // story.
    if ((status = flush(end < story->charCount ? end : story->charCount - 1, width)) != VK_SUCCESS) return status;
  }
  // Undoes the line steps taken by the pieces, so the caller's line goes on at its old height.
  if (referenceInBox) layout->penY = savedY;
  (void)textBox;
  return Finish(layout);
}

// "%.0f" beyond the 64-bit range, a whole number as a 64-bit integer, else "%g".
void FormatNumber(double value, char (&out)[64]) {
  if (std::isfinite(value) && value == std::floor(value)) {
    // The bound lies just under 2^63, about 9.22e18, so the cast cannot overflow. Infinity and NaN
    // fail the test above and go to "%g", where 2.5 prints as "2.5" and 3.0 would have printed
    // here as "3".
    if (std::fabs(value) < 9.2e18)
      std::snprintf(out, sizeof out, "%" PRId64, static_cast<int64_t>(value));
    else
      std::snprintf(out, sizeof out, "%.0f", value);
  } else {
    std::snprintf(out, sizeof out, "%g", value);
  }
}

// Drops the pattern's first occurrence and everything after it; text without the pattern is left
// alone.
void CutBefore(std::string* text, const char* pattern) {
  const size_t at = text->find(pattern);
  if (at != std::string::npos) text->erase(at);
}

}  // namespace

// Passing null goes back to the system time.
void DocField_SetClock(time_t (*clock)()) { g_dateClock.store(clock); }

int32_t DocField_PageNumber(const DocPageContext* layout) {
  if (!layout) return 0;
  const DocSection* s = layout->section;
  if (!s) return layout->pageNumber;
  int64_t n = 0;
  // Restarted numbering counts from the section's first page: page 7 in a section whose first page
  // is 5 and whose start is 3 gives 7 - 5 + 3 = 5. A start of 0 falls back to secondaryStart.
  if (s->restartNumbering) {
    const uint16_t start = static_cast<uint16_t>(s->startNumber);
    n = static_cast<int64_t>(layout->pageNumber) - s->firstPageIndex + (start ? start : s->secondaryStart);
  } else {
    // Continued numbering counts from a base page with a known number: page 12 with base page 10
    // numbered 4 gives 12 - 10 + 4 = 6.
    n = static_cast<int64_t>(layout->pageNumber) - s->numberingBasePage + static_cast<uint16_t>(s->numberAtBase);
  }
  // The sum is made in 64 bits and limited here, so extreme stored values cannot wrap round.
  return n > INT32_MAX ? INT32_MAX : n < INT32_MIN ? INT32_MIN : static_cast<int32_t>(n);
}

// The month/day/year default is written first, and the later checks return success as soon as the
// code has no usable picture. A caller therefore gets a date for a plain DATE field as well as for
// one with a picture.
int32_t DocField_FormatDate(const char* code, char* out, size_t capacity) {
  if (!out || capacity == 0) return VK_ERR_INVALID_PARAMETER;
  out[0] = 0;
  time_t (*clock)() = g_dateClock.load();
  const time_t now = clock ? clock() : std::time(nullptr);
  struct tm local;
  // A failed conversion gives a zeroed time, so the formatting below does not read unset fields.
  if (!localtime_r(&now, &local)) std::memset(&local, 0, sizeof local);
  if (std::strftime(out, capacity, "%m/%d/%Y", &local) == 0) out[0] = 0;
  if (!code) return VK_SUCCESS;
  std::string copy;
  try {
    copy = code;
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  // First and second space-separated tokens.
  size_t p = copy.find_first_not_of(' ');
  if (p == std::string::npos) return VK_SUCCESS;
  size_t q = copy.find(' ', p);
  // The name must be exactly DATE in capitals with a space after it; any other code keeps the
  // default date.
  if (q == std::string::npos || copy.compare(p, q - p, "DATE") != 0) return VK_SUCCESS;
  p = copy.find_first_not_of(' ', q);
  if (p == std::string::npos) return VK_SUCCESS;
  // The switch may touch its picture: \@"yyyy" as well as \@ "yyyy".
  if (copy.compare(p, 2, "\\@") != 0 || (p + 2 < copy.size() && copy[p + 2] != ' ' && copy[p + 2] != '"'))
    return VK_SUCCESS;
  const size_t open = copy.find('"', p + 2);
  if (open == std::string::npos) return VK_SUCCESS;
  const size_t close = copy.find('"', open + 1);
  // A picture that is unclosed or empty also keeps the default.
  if (close == std::string::npos || close == open + 1) return VK_SUCCESS;
  std::string picture = copy.substr(open + 1, close - open - 1);
  // The marker is taken out of the picture, since AM or PM is added to the finished text by hand
  // after strftime.
  const size_t ampm = picture.find("am/pm");
  if (ampm != std::string::npos) picture.erase(ampm);
  // Word's pictures quote literal text ('at' or a backslash before one
  // character); only the rest holds date tokens. Literals keep their '%'
  // signs literal, and the conversion doubles the picture's own.
  char format[kDateCapacity] = {};
  // Collects picture letters until a literal or a lone "d" or "M" interrupts them. They are
  // converted as a group because a token such as "MMMM" has meaning only as a whole.
  std::string tokens;
  auto flush = [&]() {
    if (tokens.empty()) return;
    char part[kDateCapacity] = {};
    DocxParser_FormatDateTime(tokens.c_str(), static_cast<int32_t>(tokens.size()), part, sizeof part);
    std::strncat(format, part, sizeof format - std::strlen(format) - 1);
    tokens.clear();
  };
  auto literal = [&](char c) {
    // Pending tokens go out first, so that the literal lands after them in the format.
    flush();
    const char text[3] = {c, c == '%' ? '%' : '\0', '\0'};
    std::strncat(format, text, sizeof format - std::strlen(format) - 1);
  };
  // Traced for d 'of' MMMM: the lone d gives "%-d", the space waits in tokens, the quoted o and f
  // are added as literals after it, and " MMMM" is converted by the last flush.
  for (size_t i = 0; i < picture.size(); ++i) {
    const char c = picture[i];
    // A lone "d" or "M" is the day or month without a leading zero.
    if ((c == 'd' || c == 'M') && (i == 0 || picture[i - 1] != c) &&
        (i + 1 >= picture.size() || picture[i + 1] != c)) {
      flush();
      std::strncat(format, c == 'd' ? "%-d" : "%-m", sizeof format - std::strlen(format) - 1);
    } else if (c == '\\' && i + 1 < picture.size()) {
      // Steps past the backslash and takes the next character as it is. A backslash at the very
      // end has nothing to escape and goes to the tokens.
      literal(picture[++i]);
    } else if (c == '\'') {
      while (++i < picture.size() && picture[i] != '\'') literal(picture[i]);
    } else {
      tokens += c;
    }
  }
  flush();
  // strftime returns 0 when the text does not fit and leaves the buffer undefined, so it is reset
  // to an empty string.
  if (std::strftime(out, capacity, format, &local) == 0) out[0] = 0;
  if (ampm != std::string::npos) {
    const size_t used = std::strlen(out);
    // Needs room for two letters and the closing zero, else the marker is left out. Hour 12 gives
    // PM and hour 0 gives AM.
    if (used + 3 <= capacity) std::memcpy(out + used, local.tm_hour < 12 ? "AM" : "PM", 3);
  }
  return VK_SUCCESS;
}

// Success does not mean there is a result: when nothing can be shown, *result stays as it was and
// the caller falls back on the stored text. On entry *result must be null or a block that
// V_LocalFree can release; a new result belongs to the caller.
int32_t DocField_EvaluateFormula(const char* code, char** result) {
  if (!code || !*code || !result) return VK_SUCCESS;
  DrawObjsText* text = DrawObjs_NewTextObject(VK_SRC);
  if (!text) return VK_SUCCESS;
  std::string formula;
  try {
    formula = code;
    // The format switches are cut off, as the evaluator should see the expression alone. With
    // braces and spaces dropped too, "= 1 + 2 \* MERGEFORMAT" becomes "=1+2".
    CutBefore(&formula, "\\#");
    CutBefore(&formula, "\\*");
    std::string kept;
    kept.reserve(formula.size());
    for (const char c : formula)
      if (c != '{' && c != '}' && c != ' ') kept.push_back(c);
    formula.swap(kept);
  } catch (...) {
    DrawObjs_FreeTextObject(VK_SRC, text);
    return VK_ERR_NO_MEMORY;
  }
  if (text->SetText(formula.c_str()) != VK_SUCCESS) {
    DrawObjs_FreeTextObject(VK_SRC, text);
    return VK_SUCCESS;
  }
  FieldFormulaEvaluator* evaluator = FieldFormulaEvaluator_New(VK_SRC);
  if (!evaluator) {
    DrawObjs_FreeTextObject(VK_SRC, text);
    return VK_SUCCESS;
  }
  int status = VK_SUCCESS;
  evaluator->Init(&status);
  FieldFormulaValue value{};
  value.text.length = -1;
  if (status == VK_SUCCESS) status = evaluator->Evaluate(text, &value);
  if (status == VK_SUCCESS) {
    char number[64] = {};
    // Points into the value's own text or into the local buffer, so the copy has to be made before
    // value.text is cleared below.
    const char* shown = nullptr;
    if (value.kind == kFieldFormulaText) {
      shown = value.text.text;
    } else if (value.kind == kFieldFormulaBoolean) {
      shown = value.boolean ? "1" : "0";
    } else if (value.kind == kFieldFormulaNumber) {
      FormatNumber(value.number, number);
      shown = number;
    }
    // An empty text counts as no result.
    if (shown && *shown) {
      const size_t n = std::strlen(shown);
      // Only the n characters are copied over; the closing zero comes from the allocation's
      // initial fill.
      auto* copy = static_cast<char*>(V_LocalAllocInit(1, n + 1, VK_SRC));
      if (!copy) {
        status = NoMemory(n + 1);
      } else {
        std::memcpy(copy, shown, n);
        if (*result) V_LocalFree(*result, VK_SRC);
        *result = copy;
      }
    }
  }
  // Reached on success and on failure alike from here on, so the evaluator, the value's text and
  // the text object are released in one place.
  FieldFormulaEvaluator_Delete(VK_SRC, evaluator);
  value.text.Clear();
  DrawObjs_FreeTextObject(VK_SRC, text);
  return status;
}

int32_t DocText_DrawFieldString(DocPageContext* layout, const DocDrawTarget* target, const char* text,
                                DocRunRecord* run, int32_t length, const DocParaRecord* paragraph, int32_t context) {
  if (!layout || !run) return VK_ERR_NULL_POINTER;
  DrawTextSize size{};
  // The whole string is measured once; the same width places it for the paragraph's alignment and
  // moves the pen afterwards.
  DocText_MeasureRun(MeasuringEngine(layout), text, length, run, &size, LayoutDpi(layout));
  const double x = std::trunc(ResolveX(layout, paragraph, context, size.width, layout->currentX));
  // Raised and lowered runs (a note reference's number) keep their offset.
  const double y = BaselineOnPixelRow(layout, target, &run->fontDesc,
                                      layout->penY +
                                          (layout->baselineAtBottom == 1 ? layout->lineHeight : layout->ascent) +
                                          run->baselineOffset + FaceTextDrop(layout, &run->fontDesc));
  if (layout->textOutput) {
    // Text-output mode: each character of the result becomes an item.
    const int n = text && length > 0 ? MultiByteToWideChar(VK_CP_UTF8, 0, text, length, nullptr, 0) : 0;
    std::vector<wchar_t> wide(static_cast<size_t>(n > 0 ? n : 0));
    if (n > 0) MultiByteToWideChar(VK_CP_UTF8, 0, text, length, wide.data(), n);
    // The position is kept as a fraction and cut to whole pixels per item, so rounding does not
    // add up: from 0 with widths of 4.6, the items stand at 0, 4 and 9.
    double at = x;
    for (const wchar_t c : wide) {
      char one[8];
      DrawTextSize each{};
      DocText_MeasureRun(MeasuringEngine(layout), one, CodeToUtf8(static_cast<uint32_t>(c), one), run, &each,
                         LayoutDpi(layout));
      const int32_t added = DocObjs_AddTextItemFwd(layout, static_cast<uint32_t>(c), run, static_cast<int32_t>(at),
                                                   static_cast<int32_t>(y), each.width, each.height);
      if (added != VK_SUCCESS) return added;
      at += each.width;
    }
    // Advances by the width of the whole string, as the drawing path does, not by the sum of the
    // single characters.
    DocPage_AdvanceX(layout, size.width);
    return VK_SUCCESS;
  }
  const int32_t status = DocText_DrawRun(layout, target, text, length, &run->fontDesc, run->colour, x, y,
                                         run->autoColour, nullptr, 0, 0, 0, 0, 0, 1);
  // The pen stays where it was if drawing failed.
  if (status == VK_SUCCESS) DocPage_AdvanceX(layout, size.width);
  return status;
}

namespace {

int32_t DrawNumberAs(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                     int32_t number, int32_t context, int32_t numberFormat);

}  // namespace

int32_t DocText_DrawPageNumber(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                               int32_t, int32_t number, int32_t context) {
  if (!layout) return VK_ERR_INVALID_PARAMETER;
  return DrawNumberAs(layout, target, story, index, number, context,
                      layout->section ? layout->section->pageNumberFormat : kDocNfcDecimal);
}

namespace {

int32_t DrawNumberAs(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t index,
                     int32_t number, int32_t context, int32_t numberFormat) {
  if (!layout || !story || !story->chars || index < 0 || index >= story->charCount) return VK_ERR_INVALID_PARAMETER;
  const DocCharRecord& c = story->chars[index];
  DocRunRecord* run = RunOf(story, c);
  const DocParaRecord* paragraph = ParagraphOf(story, c);
  if (!run || !paragraph) return VK_ERR_FORMAT;
  DocListLabel label{};
  label.numberFormat = numberFormat;
  // The number is drawn as a list label. The label holds a copy of the run, so choosing a font for
  // it leaves the story's own run untouched.
  label.run = *run;
  label.ascent = c.ascentPart;
  label.descent = c.descentPart;
  int32_t state = 0;
  DocRunRecord* labelRun = &label.run;
  // Changes the engine's text state and reports the old one in state; the restore after drawing
  // must be given that same value.
  DocText_SelectRunFont(layout, &labelRun, &label.run, story, index, &state);
  int32_t width = 0;
  const int32_t format = label.numberFormat;
  // Roman, letter and dashed formats have their own routines; every other format value ends up as
  // decimal digits.
  if (format == kDocNfcUpperRoman || format == kDocNfcLowerRoman)
    DocList_DrawRoman(layout, target, number, paragraph, &label, &width, 0, kDocPlaceBody, 1, 1);
  else if (format == kDocNfcUpperLetter || format == kDocNfcLowerLetter)
    DocList_DrawLetters(layout, target, number, paragraph, &label, &width, 0, kDocPlaceBody, 1);
  else if (format == kDocNfcDashed)
    DocList_DrawDashed(layout, target, number, paragraph, &label, &width, 0, kDocPlaceBody, 1);
  else
    DocList_DrawDecimal(layout, target, number, paragraph, &label, &width, 0, context, 1);
  DrawObjs_RestoreTextState(layout->engine, state, &label.run.fontDesc);
  // Moves the pen by the width that the label routine reported.
  DocPage_AdvanceX(layout, width);
  return VK_SUCCESS;
}

}  // namespace

// Draws the field whose begin mark is at begin, through its end mark at end, choosing by the type
// stored with the begin mark. Computed types draw a fresh value; the others, and those whose value
// cannot be computed, go through DrawStoredResult.
int32_t DocField_Draw(DocPageContext* layout, const DocDrawTarget* target, DocStory* story, int32_t begin,
                      int32_t end, int32_t context, int32_t extra) {
  if (!layout || !story || !story->chars) return VK_ERR_NULL_POINTER;
  if (begin < 0 || begin >= story->charCount || end < begin) return VK_ERR_INVALID_PARAMETER;
  // Keeps the direct reads of the character at end inside the story.
  if (end >= story->charCount) end = story->charCount - 1;
  DocCharRecord& b = story->chars[begin];
  // Not a field start: nothing is drawn and this is not an error.
  if (b.ch != kFieldBegin && !b.fieldFlag) return VK_SUCCESS;
  int32_t status = VK_SUCCESS;
  const DocCharExtra& fields = DocChar_Extra(b);
  switch (fields.fieldType) {
    case kDocFieldPage:
    case kDocFieldNumPages: {
      // With no layout to ask, the count is taken as 1.
      const int32_t n = fields.fieldType == kDocFieldPage ? DocField_PageNumber(layout)
                                                     : (layout->layout ? layout->layout->pageCount : 1);
      // The section's page-number format is the page's own: the count
      // shows in digits, as Word's NUMPAGES without a format switch does.
      status = fields.fieldType == kDocFieldPage ? DocText_DrawPageNumber(layout, target, story, begin, end, n, context)
                                            : DrawNumberAs(layout, target, story, begin, n, context, kDocNfcDecimal);
      return status != VK_SUCCESS ? status : Finish(layout);
    }
    case kDocFieldFormCheckBox:
      status = DocPictures_DrawFormCheckBox(layout, target, story, begin, context);
      if (status != VK_SUCCESS) {
        // The drawing error is what gets returned, so the link is released without calling the
        // status callback.
        DropLink(layout);
        return status;
      }
      DocPage_AdvanceX(layout, b.width);
      return Finish(layout);
    case kDocFieldDocVariable:
      // Its result was hidden when the field was read.
      return VK_SUCCESS;
    case kDocFieldDate: {
      int32_t mark = -1;
      // Unlike FindResultMark, this search includes the character at end and accepts hidden marks.
      for (int32_t i = begin + 1; i <= end; ++i)
        if (story->chars[i].ch == kFieldSeparator || story->chars[i].ch == kFieldEnd) {
          mark = i;
          break;
        }
      // No separator means no stored date. The range is walked as code, which draws nothing but
      // the form boxes in it.
      if (mark < 0 || story->chars[mark].ch != kFieldSeparator)
        return DrawStoredResult(layout, target, story, begin + 1, begin, end, context, extra, true);
      // A locked field keeps the date stored in the document instead of taking the clock's.
      if (fields.fieldLocked) return DrawStoredResult(layout, target, story, mark, mark - 1, end, context, extra, false);
      std::string code;
      if ((status = RangeToUtf8(story, begin + 1, mark, &code)) != VK_SUCCESS) return status;
      char date[kDateCapacity] = {};
      if ((status = DocField_FormatDate(code.c_str(), date, sizeof date)) != VK_SUCCESS) return status;
      DocRunRecord* run = RunOf(story, b);
      if (!run) return VK_ERR_FORMAT;
      status = DocText_DrawFieldString(layout, target, date, run, static_cast<int32_t>(std::strlen(date)),
                                       ParagraphOf(story, b), context);
      return status != VK_SUCCESS ? status : Finish(layout);
    }
    case kDocFieldFormula: {
      if (!DocChar_Extra(b).fieldText || fields.fieldTextLength < 1) return VK_ERR_NO_MEMORY;
      char* code = nullptr;
      if ((status = UnitsToUtf8(DocChar_Extra(b).fieldText, fields.fieldTextLength, &code, nullptr)) != VK_SUCCESS) return status;
      char* result = nullptr;
      status = DocField_EvaluateFormula(code, &result);
      V_LocalFree(code, VK_SRC);
      // An invalid-parameter status is not passed on: the formula could not be worked out, and the
      // stored result is tried below instead.
      if (status != VK_SUCCESS && status != VK_ERR_INVALID_PARAMETER) {
        if (result) V_LocalFree(result, VK_SRC);
        return status;
      }
      if (result) {
        DocRunRecord* run = RunOf(story, b);
        status = run ? DocText_DrawFieldString(layout, target, result, run, static_cast<int32_t>(std::strlen(result)),
                                               ParagraphOf(story, b), context)
                     : VK_ERR_FORMAT;
        V_LocalFree(result, VK_SRC);
        return status != VK_SUCCESS ? status : Finish(layout);
      }
      const int32_t mark = FindResultMark(story, begin, end);
      if (mark >= 0) {
        // The end mark comes before any separator, so no result is stored.
        if (story->chars[mark].ch == kFieldEnd) return VK_SUCCESS;
        return DrawStoredResult(layout, target, story, mark, mark - 1, end, context, extra, false);
      }
      // A separator on the last character has no text after it: the walk starts past end, and just
      // the status check and the link release take place.
      if (story->chars[end].ch == kFieldSeparator)
        return DrawStoredResult(layout, target, story, end, end > 0 ? end - 1 : end, end, context, extra, false);
      return VK_SUCCESS;
    }
    case kDocFieldHyperlink: {
      for (int32_t i = begin + 1; i < end; ++i) {
        const DocCharRecord& c = story->chars[i];
        // Stops at the visible separator, so a quote in the result text is never taken for the
        // target.
        if ((c.ch == kFieldSeparator || c.ch == kFieldEnd) && c.kind != kDocCharHidden) break;
        if (c.ch != kQuote || i + 1 >= end || story->chars[i + 1].ch == kQuote) continue;
        int32_t limit = i + 1;
        while (limit < end && story->chars[limit].ch != kQuote && limit - (i + 1) < kHyperlinkUnits) ++limit;
        std::string link;
        if ((status = RangeToUtf8(story, i + 1, limit, &link)) != VK_SUCCESS) return status;
        if (link.size() >= 9 && (StartsWithNoCase(link, "http://") || StartsWithNoCase(link, "https://"))) {
          auto* copy = static_cast<char*>(V_LocalAllocInit(1, link.size() + 1, VK_SRC));
          if (!copy) return NoMemory(link.size() + 1);
          std::memcpy(copy, link.data(), link.size());
          // Releases a link still held by the layout before its pointer is replaced.
          if (layout->hyperlinkUrl) V_LocalFree(layout->hyperlinkUrl, VK_SRC);
          // The layout owns the copy. It has to be set before the stored result is drawn, and
          // Finish releases it afterwards.
          layout->hyperlinkUrl = copy;
          layout->hyperlinkOn = 1;
        }
        // The first quoted text settles the matter, whether or not it was a web address.
        break;
      }
      const int32_t mark = FindResultMark(story, begin, end);
      if (mark >= 0 && story->chars[mark].ch == kFieldSeparator)
        return DrawStoredResult(layout, target, story, mark, mark - 1, end, context, extra, false);
      if (mark < 0 && story->chars[end].ch == kFieldSeparator)
        return DrawStoredResult(layout, target, story, end, end > 0 ? end - 1 : end, end, context, extra, false);
      // There is no result text for the link to cover.
      DropLink(layout);
      return VK_SUCCESS;
    }
    default:
      // Other types show their stored result. The walk starts in the field's own code; for a field
      // of one character the start is held at end.
      return DrawStoredResult(layout, target, story, begin + 1 <= end ? begin + 1 : end, begin, end, context, extra,
                              true);
  }
}
