// Fields on the page: what a field-start run shows in the line layout and
// how the line drawer draws it. The layout (single-threaded) records on the
// run what it laid out; the drawing computes page-dependent texts again with
// the page's own numbers and writes nothing shared.
#include "RtfFieldPage.h"

#include <cstring>
#include <string>

#include "DrawObjects.h"
#include "DrawText.h"
#include "RtfFilter.h"
#include "RtfLayout.h"
#include "RtfLoad.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfStrings.h"
#include "RtfText.h"
#include "vkstatus.h"

namespace {

// Indexes into form.values, whose order is set by kValueWords in RtfFields.cpp. A change to the
// order of that table must be matched here.
constexpr int kFfSize = 4, kFfHps = 9, kFfDefRes = 10;
constexpr char kSymbolDefaultFont[] = "Webdings";

// Looks only at level 0, the outermost field, so form data read for a nested field is not used.
// Null means no form data.
const RtfFieldEntry* FormEntry(const RtfFieldInst* field) {
  const RtfFieldEntry* entry = field && field->entries && field->levels > 0 ? &field->entries[0] : nullptr;
  return entry && entry->hasFormField ? entry : nullptr;
}

// fontSize counts half-points, so 12 points become 24. A size of 0 or one above 1638 leaves the
// run's own size in place.
RtfCharProps SymbolProps(const RtfCharProps& run, int32_t points) {
  RtfCharProps copy = run;
  if (points > 0 && points <= 1638) copy.fontSize = static_cast<int16_t>(points * 2);
  return copy;
}

}  // namespace

int RtfFields_PrepareInstruction(const RtfFieldInst* field, const RtfSection* section, int32_t pageNumber,
                                 int32_t pageCount, std::string* body) {
  body->clear();
  if (!field || !field->instruction || !field->instruction[0]) return VK_SUCCESS;
  if (field->levels < 1) return VK_SUCCESS;
  // The stored length bounds the scan; a length of 0 falls back to searching for the terminator.
  const size_t length = strnlen(field->instruction, field->length ? field->length : SIZE_MAX);
  auto* copy = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
  if (!copy) return RtfMem_Failed(length + 1);
  std::memcpy(copy, field->instruction, length);
  int status = VK_SUCCESS;
  // With one level there is nothing nested to replace. The address of copy is passed so the
  // substitution can put another buffer in its place; the later free uses whatever copy points to
  // by then.
  if (field->levels > 1) status = RtfFields_SubstituteNested(section, pageNumber, pageCount, field, &copy);
  if (status == VK_SUCCESS) {
    // Only the front is trimmed: "{ PAGE }" becomes "PAGE }", and the closing brace stays in the
    // body.
    const char* p = copy;
    while (*p == '{' || *p == ' ' || *p == '\t') ++p;
    body->assign(p);
  }
  RtfMem_Free(copy, __LINE__);
  return status;
}

// Used by both layout and drawing, so the two follow the same rules. The choice starts as
// "stored", and the early returns that set no other kind make the field show the result saved in
// the document.
int RtfFields_Decide(const RtfFieldInst* field, const std::string& body, const RtfSection* section,
                     int32_t pageNumber, int32_t pageCount, RtfFieldChoice* choice) {
  choice->show = kRtfFieldShowStored;
  choice->text.clear();
  choice->linkTarget.clear();
  if (body.empty() || !RtfFields_IsSupported(body.c_str())) return VK_SUCCESS;
  const char* b = body.c_str();
  const RtfFieldEntry* form = FormEntry(field);
  if (RtfFields_IsFieldKind(b, "FORMCHECKBOX")) {
    if (form) choice->show = kRtfFieldShowCheckBox;
    return VK_SUCCESS;
  }
  if (RtfFields_IsFieldKind(b, "FORMDROPDOWN")) {
    if (!form || !form->form.list) return VK_SUCCESS;
    // A zero-based entry number: 2 in a list of three picks the last entry. The null test is
    // needed because an \ffl word without text leaves a null entry.
    const int32_t item = form->form.values[kFfDefRes];
    if (item < 0 || item >= form->form.listCount || !form->form.list[item]) return VK_SUCCESS;
    choice->show = kRtfFieldShowChoice;
    choice->text.assign(form->form.list[item]);
    if (choice->text.size() >= kRtfFieldResultBytes) choice->text.resize(kRtfFieldResultBytes - 1);
    return VK_SUCCESS;
  }
  if (RtfFields_IsFieldKind(b, "FORMTEXT")) {
    choice->show = kRtfFieldShowFormText;
    return VK_SUCCESS;
  }
  if (RtfFields_IsFieldKind(b, "SYMBOL")) {
    choice->show = kRtfFieldShowSymbol;
    return VK_SUCCESS;
  }
  if (RtfFields_IsFieldKind(b, "HYPERLINK")) {
    // Takes the first quoted string, whatever switch stands before it. HYPERLINK \l "top" gives
    // "top", which fails the scheme test below and keeps the stored result.
    const char* open = std::strchr(b, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    if (!close) return VK_SUCCESS;
    std::string target(open + 1, static_cast<size_t>(close - open - 1));
    // Only a copy of the first eight characters is lowered for the comparison, so linkTarget keeps
    // the case it was written in.
    std::string lower = target.substr(0, 8);
    for (char& c : lower)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (target.size() > 8 && (lower.compare(0, 7, "http://") == 0 || lower.compare(0, 8, "https://") == 0)) {
      choice->show = kRtfFieldShowLink;
      choice->linkTarget = target;
    }
    return VK_SUCCESS;
  }
  char buffer[kRtfFieldResultBytes] = {};
  const int status = RtfFields_ComputeResult(b, buffer, sizeof buffer, section, pageNumber, pageCount);
  // Status 2 is not passed on as a failure: the stored result shows and the caller sees success.
  if (status == 2) return VK_SUCCESS;
  if (status != VK_SUCCESS) return status;
  // A supported word in another case computes nothing: its stored result shows.
  if (!buffer[0] && !RtfFields_IsFieldKind(b, "DATE") && !RtfFields_IsFieldKind(b, "PAGE") &&
      !RtfFields_IsFieldKind(b, "NUMPAGES") && !RtfFields_IsFieldKind(b, "IF") &&
      !RtfFields_IsFieldKind(b, "COMPARE") && b[0] != '=')
    return VK_SUCCESS;
  // The text may be empty here. An IF that yields nothing, for instance, replaces its stored
  // result with nothing.
  choice->show = kRtfFieldShowText;
  choice->text.assign(buffer);
  return VK_SUCCESS;
}

// When parsing fails this still returns success, with utf8 empty and desc not filled in. Callers
// must test utf8[0] before they use desc.
int RtfFields_SymbolOf(const RtfDocument* document, const RtfRun& run, const std::string& body, double resolution,
                       DrawFontDesc* desc, char* utf8) {
  int32_t code = 0, points = 0;
  char font[128] = {};
  std::memcpy(font, kSymbolDefaultFont, sizeof kSymbolDefaultFont);
  const int status = RtfFields_ParseSymbol(body.c_str(), static_cast<int32_t>(body.size()), &code, font, &points);
  utf8[0] = 0;
  if (status != VK_SUCCESS) return VK_SUCCESS;
  const RtfCharProps props = SymbolProps(run.charProps, points);
  RtfText_MakeFontDesc(desc, document, &props, resolution);
  RtfDrawing_CopyName(desc->faceName, sizeof desc->faceName, font, 31);
  if (code > 0) utf8[RtfText_EncodeUtf8(static_cast<uint32_t>(code), utf8)] = 0;
  return VK_SUCCESS;
}

// The name is scanned for at most maxLength bytes, and a null name gives an empty string. With
// dstSize 8, "Wingdings" is cut to "Wingdin" plus the terminator.
int RtfDrawing_CopyName(char* dst, size_t dstSize, const char* name, size_t maxLength) {
  if (!dst || dstSize == 0) return 0;
  size_t n = name ? strnlen(name, maxLength) : 0;
  if (n > dstSize - 1) n = dstSize - 1;
  if (n) std::memcpy(dst, name, n);
  dst[n] = 0;
  return 0;
}

// With an exact size set in the form data, the side is the measured height of a lone carriage
// return in that size, since only the height matters. Otherwise, or when the measurement gives no
// height, the line height is used.
double RtfFields_CheckBoxSide(RtfDocument* document, vkdrw::Engine* engine, const RtfRun& run,
                              const RtfFieldInst* field, double lineHeight, double resolution) {
  const RtfFieldEntry* form = FormEntry(field);
  if (form && form->form.values[kFfSize] == 1 && form->form.values[kFfHps] > 0) {
    RtfCharProps props = run.charProps;
    props.fontSize = form->form.values[kFfHps];
    DrawFontDesc desc;
    RtfText_MakeFontDesc(&desc, document, &props, resolution);
    DrawTextSize size{};
    const char cr = 13;
    DrawObjs_MeasureText(engine, &cr, 1, &desc, &size);
    if (size.height > 0) return size.height;
  }
  return lineHeight > 0 ? lineHeight : 0;
}

int RtfFields_LayoutField(RtfDocument* document, RtfLayoutContext* context, RtfParagraph* paragraph,
                          int32_t runIndex) {
  if (!document || !context || !paragraph || runIndex < 0 || runIndex >= paragraph->runCount)
    return VK_ERR_INVALID_PARAMETER;
  RtfRun& run = paragraph->runs[runIndex];
  // Reset before the early returns below, so a repeated layout cannot leave values from the
  // previous pass on the run.
  run.fieldShow = kRtfFieldShowStored;
  run.layoutChars = 0;
  run.layoutWidth = 0;
  RtfParaLayout* layout = context->curLayout;
  const auto* field = static_cast<const RtfFieldInst*>(run.field);
  if (!layout || !layout->lastLine || !field) return VK_SUCCESS;
  const RtfSection* section = context->curSection >= 0 && context->curSection < document->sectionCount
                                  ? &document->sections[context->curSection]
                                  : nullptr;
  // The pages counted so far serve as the page number, with 1 as the minimum before the first page
  // is counted.
  const int32_t page = context->pageCount > 0 ? context->pageCount : 1;
  std::string body;
  int status = RtfFields_PrepareInstruction(field, section, page, context->finalPageCount, &body);
  if (status == VK_SUCCESS) status = Rtf_StatusCheck(document->statusRecord);
  if (status != VK_SUCCESS) return status;
  RtfFieldChoice choice;
  status = RtfFields_Decide(field, body, section, page, context->finalPageCount, &choice);
  if (status != VK_SUCCESS) return status;
  run.fieldShow = choice.show;
  const double resolution = context->layoutResolution;
  if (choice.show == kRtfFieldShowText || choice.show == kRtfFieldShowChoice) {
    // The computed text is laid out as the run's own for the moment.
    RtfText temporary{const_cast<char*>(choice.text.c_str()), static_cast<uint32_t>(choice.text.size()),
                      static_cast<uint32_t>(choice.text.size() + 1)};
    // The temporary text lives on this stack frame and points into choice, so the run's own text
    // must be put back before any return, including after a failed fill.
    RtfText* own = run.text;
    run.text = &temporary;
    const int32_t before = layout->charCount;
    status = RtfText_FillRunLines(document, context, paragraph, runIndex);
    run.text = own;
    // Characters added by the fill: a count going from 40 to 42 for page "12" records 2.
    run.layoutChars = layout->charCount - before;
    context->fieldMark = run.fieldDepth + 1;
    return status;
  }
  // Links, form text and stored results add nothing at the start run itself, so its width and
  // character count stay 0.
  if (choice.show != kRtfFieldShowSymbol && choice.show != kRtfFieldShowCheckBox) return VK_SUCCESS;
  RtfLine* line = layout->lastLine;
  double width = 0;
  if (choice.show == kRtfFieldShowSymbol) {
    DrawFontDesc desc;
    char utf8[8];
    RtfFields_SymbolOf(document, run, body, resolution, &desc, utf8);
    // Parsed a second time because SymbolOf does not hand back the point size, and the line
    // metrics must use the same size as the font being measured.
    int32_t code = 0, points = 0;
    char font[128] = {};
    RtfFields_ParseSymbol(body.c_str(), static_cast<int32_t>(body.size()), &code, font, &points);
    const RtfCharProps props = SymbolProps(run.charProps, points);
    status = RtfText_UpdateLineMetrics(document, context, line, &props);
    if (status != VK_SUCCESS) return status;
    if (utf8[0]) {
      DrawTextSize size{};
      DrawObjs_MeasureText(context->engine, utf8, static_cast<int32_t>(std::strlen(utf8)), &desc, &size);
      width = size.width > 0 ? size.width : 0;
    }
    // The stored result repeats the character: the symbol takes its place.
    context->fieldMark = run.fieldDepth + 1;
  } else {
    status = RtfText_UpdateLineMetrics(document, context, line, &run.charProps);
    if (status != VK_SUCCESS) return status;
    const RtfFieldEntry* form = FormEntry(field);
    width = RtfFields_CheckBoxSide(document, context->engine, run, field, line->naturalHeight, resolution);
    if (form && form->form.values[kFfSize] == 1 && line->naturalHeight < width) line->naturalHeight = width;
  }
  // Written as a negated comparison so that NaN is caught too, along with widths of a million or
  // more.
  if (!(width < 1e6)) width = 0;
  run.layoutWidth = width;
  // The item goes on the current last line without a test against the available width; no line
  // break is made here.
  line->curX += width;
  line->widthWithSpaces += width;
  line->widthWithoutSpaces += width;
  line->trailingWidth = 0;
  // One character of the line, as a tab is.
  ++layout->charCount;
  // lastChar is the index of the character just counted: a count of 42 gives 41.
  line->lastChar = layout->charCount - 1;
  run.layoutChars = 1;
  return VK_SUCCESS;
}

// Run fields are only read here. The body is handed back as well, because SymbolOf needs the
// instruction text when a symbol is drawn.
int RtfFields_DrawChoice(RtfDocument* document, const RtfPageRenderContext* context, const RtfRun& run,
                         RtfFieldChoice* choice, std::string* body) {
  const auto* field = static_cast<const RtfFieldInst*>(run.field);
  choice->show = kRtfFieldShowStored;
  if (!field) return VK_SUCCESS;
  int status = RtfFields_PrepareInstruction(field, context->section, context->pageNumber, context->pageCount, body);
  if (status == VK_SUCCESS) status = Rtf_StatusCheck(context->status);
  if (status != VK_SUCCESS) return status;
  status = RtfFields_Decide(field, *body, context->section, context->pageNumber, context->pageCount, choice);
  // The line was laid out for one kind; a drawing that decides otherwise keeps it.
  if (status == VK_SUCCESS && choice->show != run.fieldShow) {
    const bool linkOrShade = run.fieldShow == kRtfFieldShowLink || run.fieldShow == kRtfFieldShowFormText;
    // A text that was not laid out must not be drawn: if layout settled on the stored result and
    // the page numbers now yield a text, that text is dropped.
    if (!linkOrShade) choice->text.clear();
    choice->show = run.fieldShow;
  }
  return status;
}

// Only state 1 draws a checked box; any other value draws an empty one. A side that is zero,
// negative or NaN draws nothing.
int RtfFields_DrawCheckBox(const RtfPageRenderContext* context, double x, double top, int32_t state,
                           uint32_t color, double side) {
  if (!(side > 0)) return VK_SUCCESS;
  const int32_t status = DrawObjs_DrawCheckBox(context->engine, state == 1 ? 1 : 0, color ? color : 0xFF000000u,
                                               0xFFC0C0C0u, context->resolution, x, top, side, side);
  return status == 1 || status == VK_SUCCESS ? VK_SUCCESS : status;
}

// Reads the default-result value; a run without form data counts as unchecked.
int RtfFields_CheckBoxState(const RtfRun& run) {
  const RtfFieldEntry* form = FormEntry(static_cast<const RtfFieldInst*>(run.field));
  return form ? form->form.values[kFfDefRes] : 0;
}
