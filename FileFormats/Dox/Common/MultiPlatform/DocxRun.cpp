/*
 * Turns the children of one run element into page layout and, when document->builder is set, into
 * a parallel stream of builder text, tabs and properties. DocxParser_ParseRun walks the children
 * in document order and hands each to a reader here or to a callback from the table DocxBody_Calls
 * returns. Text may still be pending from earlier siblings, so the branches for other content
 * flush it first to keep the order. While document->collecting is set, text goes into the field
 * buffers and is laid out later, not on the page. Measuring, paginating and rendering share this
 * code, and runOffset lets a pass resume in the middle of a run.
 */
#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxNotes.h"
#include "DocxBodyCalls.h"
#include "DocxBuilderExport.h"
#include "DocxConv.h"
#include "DocxField.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "DocxValueTables.h"
#include "DrawText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_run_detail {

// Status that ends the walk at once and is handed up unchanged, unlike VK_ERR_EXCEPTION, after
// which DocxParser_ParseRun goes on with the next child.
constexpr int kCancelled = -100;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

const DocxBodyCalls* Calls(DocxDocument* document) { return DocxBody_Calls(document); }

// Runs before content other than plain text is handled, so that text read earlier keeps its place
// ahead of it. A measuring pass withholds the flow context.
int Flush(DocxDocument* document, DocxFlowContext* flow) {
  const DocxBodyCalls* calls = Calls(document);
  return calls->FlushPendingText(calls->user, document, document->measuring ? nullptr : flow);
}

// tabFlush is set for this one flush and cleared before the status is looked at, so a failed flush
// does not leave it on. DocxText_TabStep reads the same flag.
int FlushWithTabFlag(DocxDocument* document, DocxFlowContext* flow) {
  document->tabFlush = 1;
  const int status = Flush(document, flow);
  document->tabFlush = 0;
  return status;
}

// The builder takes terminated texts; a trimmed span needs its own copy.
int BuilderAddSpan(DocCoreBuilder* builder, const char* text, int32_t length) {
  // This reads the byte just past the span, so the span has to lie inside a terminated string. A
  // span that already reaches the terminator goes to the builder without a copy.
  if (text[length] == 0) return builder->AddText(text);
  char* copy = DocxText_TerminatedCopy(text, length);
  if (!copy) return VK_ERR_NO_MEMORY;
  const int status = builder->AddText(copy);
  V_LocalFree(copy, VK_SRC);
  return status;
}

// Text without preserved space loses its leading and trailing blanks, and
// line ends there, which would otherwise become blanks.
const char* TrimBlanksAndLineEnds(const char* text, int32_t* length) {
  // Tabs are not in this set, so a tab at either end of the text stays.
  auto blank = [](char c) { return c == ' ' || c == '\n' || c == '\r'; };
  // Nothing is written to the text: " a b\n" with length 5 comes back as a pointer to the 'a' with
  // length 3, and the byte after the span is not a terminator. Text of blanks alone ends with
  // length 0.
  int32_t n = *length;
  while (n > 0 && blank(*text)) {
    ++text;
    --n;
  }
  while (n > 0 && blank(text[n - 1])) --n;
  *length = n;
  return text;
}

// DocxConv_AppendText takes no length, so the span is copied with a terminator first. The copy is
// released whether or not the append succeeds.
int AppendSpan(char** target, const char* text, int32_t length) {
  char* copy = DocxText_TerminatedCopy(text, length);
  if (!copy) return VK_ERR_NO_MEMORY;
  const int status = DocxConv_AppendText(target, copy);
  V_LocalFree(copy, VK_SRC);
  return status;
}

// Rebuilds the whole record from the run, so it has to be called again whenever the run's
// properties change, as after a w:rPr.
int SetBuilderTextProps(DocxDocument* document, const DocxRunProps* run, const DocxFlowContext* flow) {
  DocCoreBuilder* builder = document->builder;
  DocBuilderTextProps record;
  // Fields that the conversion leaves alone, such as the hyperlink of a run outside a link, then
  // read as zero.
  std::memset(&record, 0, sizeof record);
  DocxRunProps_ToTextProps(run, &record);
  if (flow && flow->hyperlinkKind == 1 && flow->hyperlinkTarget)
    DocxConv_CopyBounded(record.hyperlink, sizeof record.hyperlink, flow->hyperlinkTarget);
  return builder->SetTextProps(&record);
}

// Lays text out from the start the render pass asks for (the run offset).
int LayOutText(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, const char* text, int32_t length,
               int32_t preserve, int32_t runOffset) {
  const DocxBodyCalls* calls = Calls(document);
  int32_t start = 0;
  // runCharCounter holds how much of the run earlier texts have used up. With a counter of 10, a
  // length of 5 and an offset of 12, layout starts at 2 and the counter becomes 15; with an offset
  // of 15 the text is skipped whole. Once the counter has passed the offset, text is laid out from
  // its beginning and the counter is not moved here.
  if (runOffset > 0 && runOffset >= document->runCharCounter) {
    // The sum is made in 64 bits and capped at INT32_MAX when stored, so a very long run cannot
    // wrap the counter to a negative number.
    const int64_t end = static_cast<int64_t>(document->runCharCounter) + length;
    if (runOffset >= end) {
      document->runCharCounter = static_cast<int32_t>(end > INT32_MAX ? INT32_MAX : end);
      return VK_SUCCESS;
    }
    start = runOffset - document->runCharCounter;
    document->runCharCounter = static_cast<int32_t>(end > INT32_MAX ? INT32_MAX : end);
  }
  return calls->AddRunText(calls->user, document, flow, run, text, length, start, preserve);
}

// A null buffer counts as empty, and text that fills the buffer exactly to the bound is still
// accepted.
bool FieldTextFull(const char* collected, int64_t adding) {
  return (collected ? static_cast<int64_t>(std::strlen(collected)) : 0) + adding > kDocxMaxFieldCodeBytes;
}

// Text of a field's result, kept with the run it was read in until the
// result is laid out.
int CollectFieldText(DocxDocument* document, const DocxRunProps* run, const char* text, int32_t length) {
  // Text that would pass the bound is dropped and reported as success, so an overlong field result
  // loses text but does not fail the run.
  if (FieldTextFull(document->fieldText, length)) return VK_SUCCESS;
  // The span's start is the buffer's length before the append; measured afterwards it would point
  // past the new text.
  const int32_t start = document->fieldText ? static_cast<int32_t>(std::strlen(document->fieldText)) : 0;
  const int status = document->KeepFieldSpan(start, run);
  return status == VK_SUCCESS ? AppendSpan(&document->fieldText, text, length) : status;
}

// Trims and converts the text, gives it to the builder, then either collects it for a field or
// lays it out. An element whose first child is not character data is handled as empty text.
int ReadText(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow, DocxRunProps* run,
             int32_t runOffset) {
  using namespace docx_run_detail;
  const pugi::xml_node content = element.first_child();
  const char* text = content && (content.type() == pugi::node_pcdata || content.type() == pugi::node_cdata)
                         ? content.value()
                         : "";
  const size_t full = std::strlen(text);
  // Lengths are 32-bit from here on, so text that would not fit is refused before the cast.
  if (full > static_cast<size_t>(INT32_MAX - 1)) return VK_ERR_FORMAT;
  int32_t length = static_cast<int32_t>(full);
  const pugi::xml_attribute space = element.attribute("xml:space");
  // The element's own attribute wins over the document's setting, and a value other than
  // "preserve" means trimming.
  const bool preserve = space ? std::strcmp(space.value(), "preserve") == 0 : document->preserveSpace != 0;
  if (!preserve) text = TrimBlanksAndLineEnds(text, &length);
  // Line ends are blanks from here on ("\n" is the builder's line break,
  // which only w:br and w:cr make).
  const DocxTextRead read(text, length);
  if (!read.text) return VK_ERR_NO_MEMORY;
  // From here text points at what read holds, so read has to stay in scope for the rest of the
  // function.
  text = read.text;
  int status = VK_SUCCESS;
  if (DocCoreBuilder* builder = document->builder) {
    // Inside an outermost field whose code has been gathered in secondFieldText, the field's link
    // is offered to the builder before the text that belongs to it.
    if (document->collecting && document->secondFieldText && document->fieldDepth == 1 &&
        (status = DocxParser_HyperlinkFieldRun(document, run)) != VK_SUCCESS)
      return status;
    status = BuilderAddSpan(builder, text, length);
    if (status != VK_SUCCESS) return status;
  }
  // The builder has its text by now, in reading order; only the layout waits for the field's end.
  if (document->collecting) return CollectFieldText(document, run, text, length);
  document->reader.paraHasText = 1;
  // Exceptions from layout become a status, which lets the caller lose this one text and still
  // read the run's other children.
  try {
    status = LayOutText(document, flow, run, text, length, preserve, runOffset);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
  return status == kCancelled ? kCancelled : status;
}

// A field's code can be split over several runs, so the field tests look at everything gathered so
// far, not at this piece alone. FORMTEXT starts collecting, TOC sets its flag, and other code goes
// to the second buffer or to the field text.
int ReadInstructionText(DocxDocument* document, const pugi::xml_node& element, const DocxRunProps* run) {
  const char* text = element.child_value();
  // Field code past its bound is dropped: appending costs the length each time.
  if (FieldTextFull(document->instructionText, static_cast<int64_t>(std::strlen(text)))) text = "";
  int status = DocxConv_AppendText(&document->instructionText, text);
  if (status != VK_SUCCESS) return status;
  int formText = 0, toc = 0;
  // The return value says whether the test could be made, and the answer itself comes back in the
  // last argument.
  if (DocxParser_IsFieldInstruction(document->instructionText, "FORMTEXT", &formText) != 1) return VK_ERR_NO_MEMORY;
  if (formText) {
    document->collecting = 1;
  } else {
    if (DocxParser_IsFieldInstruction(document->instructionText, "TOC", &toc) != 1) return VK_ERR_NO_MEMORY;
    if (toc) {
      document->tocFlag = 1;
      // For a TOC field this piece is added to neither of the two field buffers below.
      document->FreeFieldTexts();
    } else if (document->collectSecond) {
      // This buffer has its own fill level, so the bound is tested again even though the piece
      // fitted instructionText.
      if (FieldTextFull(document->secondFieldText, static_cast<int64_t>(std::strlen(text)))) text = "";
      if ((status = DocxConv_AppendText(&document->secondFieldText, text)) != VK_SUCCESS) return status;
      // A piece that did not fit was emptied above and adds 0, which keeps the count in step with
      // what was appended.
      document->secondFieldLength += static_cast<int32_t>(std::strlen(text));
      document->collecting = 1;
    } else if (!FieldTextFull(document->fieldText, static_cast<int64_t>(std::strlen(text))) &&
               (status = DocxConv_AppendText(&document->fieldText, text)) != VK_SUCCESS) {
      return status;
    }
  }
  // The colour is taken here because it belongs to the run that carries the instruction.
  if (*text && std::strstr(text, "FORMCHECKBOX")) document->checkBoxColour = static_cast<int32_t>(run->colour);
  return VK_SUCCESS;
}

// Without a current section the width is 0, which makes ReadTab give the builder no tab.
double SectionTextWidth(const DocxDocument* document) {
  const DocxSectionProps* section = document->currentSection;
  return section ? section->pageWidth - section->marginLeft - section->marginRight : 0;
}

// The tab goes to the builder first and then to one of two places: the collected field text, or
// the line through DocxText_TabStep.
int ReadTab(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run) {
  // A tab among a field instruction's runs (an index's separator) is
  // dropped: neither laid out nor given to the builder.
  if (document->collectSecond) return VK_SUCCESS;
  int status = VK_SUCCESS;
  // While a field result is collected its text sits in the field buffer, so the flush is left out.
  if (!document->collecting && (status = FlushWithTabFlag(document, flow)) != VK_SUCCESS) return status;
  if (DocCoreBuilder* builder = document->builder) {
    // 100 twips at the document's resolution.
    const double minimum = 100.0 / 1440.0 * (document->resolution > 0 ? document->resolution : kDocxLayoutDpi);
    if (SectionTextWidth(document) > minimum) {
      // The bytes are a zero-width space, U+200B, added so that the tab is not the first thing in
      // a paragraph without text.
      if (!document->reader.paraHasText && (status = builder->AddText("\xE2\x80\x8B")) != VK_SUCCESS) return status;
      if ((status = builder->AddTab()) != VK_SUCCESS) return status;
    }
  }
  if (document->collecting) {
    // A tab in a collected result takes its place among the result's text,
    // which is laid out at the field's end.
    return run->vanish ? VK_SUCCESS : CollectFieldText(document, run, "\t", 1);
  }
  // Set before the vanish test, so a hidden tab also counts as paragraph content although it takes
  // no room on the line.
  document->reader.paraHasText = 1;
  if (run->vanish) return VK_SUCCESS;
  return DocxText_TabStep(document, flow);
}

// An absolute tab: the builder gets a tab; the line places the text after
// it at the margins' or indents' left, centre or right.
int ReadPositionalTab(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow,
                      const DocxRunProps* run) {
  int status = Flush(document, flow);
  if (status != VK_SUCCESS) return status;
  // Each value is 0 when its attribute is absent.
  const pugi::xml_attribute alignment = element.attribute("w:alignment"), leader = element.attribute("w:leader"),
                            base = element.attribute("w:relativeTo");
  const int32_t alignmentCode = alignment ? DocxParser_ParsePtabAlignment(alignment) : 0;
  const int32_t fill = leader ? DocxParser_ParsePtabFill(leader) : 0;
  const int32_t baseCode = base ? DocxParser_ParsePtabRelativeTo(base) : 0;
  // Within a collected field result the tab is dropped for both the builder and the layout, after
  // the pending text has been flushed.
  if (document->collecting) return VK_SUCCESS;
  if (DocCoreBuilder* builder = document->builder) {
    if (!document->reader.paraHasText && (status = builder->AddText("\xE2\x80\x8B")) != VK_SUCCESS) return status;
    if ((status = builder->AddTab()) != VK_SUCCESS) return status;
  }
  document->reader.paraHasText = 1;
  // Only passes that break lines place the tab; in the others, and for hidden runs, the builder's
  // tab is all that comes of it.
  if (run->vanish || !(document->measuring || document->paginating)) return VK_SUCCESS;
  // DocxText_PositionalTab is called directly and not through the table, so it is used only while
  // the table in force is the text module's own.
  if (Calls(document) != DocxText_Calls()) return VK_SUCCESS;
  status = DocxText_PositionalTab(document, alignmentCode, fill, baseCode);
  return status == VK_SUCCESS ? DocxCallStatusCallback(document->status) : status;
}

// Draws one character, given as a hexadecimal code, in a font of its own. The run is changed for
// the length of the layout call and put back afterwards.
int ReadSymbol(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow, DocxRunProps* run) {
  int status = Flush(document, flow);
  if (status != VK_SUCCESS) return status;
  // Room for the longest UTF-8 character, four bytes, and its terminator.
  char text[5];
  const int32_t length = Docx_SymbolText(element.attribute("w:char").value(), text);
  // A missing or malformed code draws nothing and is not an error.
  if (length <= 0) return VK_SUCCESS;
  if (DocCoreBuilder* builder = document->builder) {
    if ((status = builder->AddText(text)) != VK_SUCCESS) return status;
  }
  // The face slots are the run's: the symbol's face lasts for the symbol.
  char saved[4][kDocxPropNameCapacity];
  char* slots[4] = {run->fontAscii, run->fontEastAsia, run->fontHAnsi, run->fontCs};
  // All four slots are saved, because with a w:font they are all overwritten; whichever slot
  // layout chooses for the character, it then finds the symbol's font.
  for (int i = 0; i < 4; ++i) std::memcpy(saved[i], slots[i], kDocxPropNameCapacity);
  if (const pugi::xml_attribute font = element.attribute("w:font"))
    for (char* slot : slots) DocxConv_CopyBounded(slot, kDocxPropNameCapacity, font.value());
  // The earlier value is kept and restored, not reset to 0, in case the flag was already on.
  const int32_t literal = document->literalText;
  document->literalText = 1;
  document->reader.paraHasText = 1;
  try {
    const DocxBodyCalls* calls = Calls(document);
    status = calls->AddRunText(calls->user, document, nullptr, run, text, length, 0, 0);
  } catch (...) {
    // The exception is absorbed here so that control reaches the lines that restore the flag and
    // the fonts.
    status = VK_SUCCESS;
  }
  document->literalText = literal;
  for (int i = 0; i < 4; ++i) std::memcpy(slots[i], saved[i], kDocxPropNameCapacity);
  // Apart from a cancel, a symbol that could not be laid out does not stop the run.
  return status == kCancelled ? kCancelled : VK_SUCCESS;
}

int ReadNoteMark(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, bool footnote) {
  char text[kDocxNoteMarkCapacity] = {};
  if (footnote) {
    // The counter is read and not advanced, so a footnoteCounter of 2 gives the mark "3". Inside a
    // table cell the number comes from footnoteId as it is.
    const int32_t number = document->inTableCell ? document->footnoteId : document->footnoteCounter + 1;
    std::snprintf(text, sizeof text, "%d", number);
  } else {
    DocxNotes_FormatEndnoteMark(document->endnoteNumber, document->endnoteFormat, text, sizeof text);
  }
  return DocxNotes_LayOutMark(document, flow, run, text);
}

// The codes 1 to 3 are the ones DocxParser_Break passes on; 0 stands for no clearing and also
// covers a missing or unknown value.
int32_t BreakClear(const char* value) {
  if (std::strcmp(value, "all") == 0) return 1;
  if (std::strcmp(value, "left") == 0) return 2;
  if (std::strcmp(value, "right") == 0) return 3;
  return 0;
}

// A type other than page or column, or none, means a line break, and only then is w:clear read.
int ReadBreak(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow, DocxRunProps* run) {
  int status = Flush(document, flow);
  if (status != VK_SUCCESS) return status;
  const char* type = element.attribute("w:type").value();
  int32_t kind = 0, clear = 0;
  if (std::strcmp(type, "page") == 0)
    kind = 1;
  else if (std::strcmp(type, "column") == 0)
    kind = 2;
  else
    clear = BreakClear(element.attribute("w:clear").value());
  status = DocxParser_Break(document, kind, clear, run);
  if (status != VK_SUCCESS) return status;
  // kind is the break as written, not what DocxParser_Break made of it. Page breaks reach the
  // builder through the builderPageBreaks count instead of a line end.
  if (kind == 0 && document->builder) return document->builder->AddText("\n");
  return VK_SUCCESS;
}

// Clears only the character style's level of the four toggles, so that a style applied in this run
// does not carry over to the next use of the same properties.
void ClearCharacterStyleToggles(DocxRunProps* run) {
  for (int property = 0; property < 4; ++property) run->toggles[DocxToggleIndex(property, kDocxToggleCharStyle)] = 0;
}

// The first wps:wsp of the choice's drawing, or an empty node.
pugi::xml_node ChoiceShape(const pugi::xml_node& alternate, pugi::xml_node* anchorOut) {
  // Children of an empty pugixml node are empty nodes too, so the chain needs no test at each
  // step. The anchor is handed out even when no shape is found, which lets the caller tell a
  // missing drawing from one of another kind.
  const pugi::xml_node drawing = alternate.child("mc:Choice").child("w:drawing");
  pugi::xml_node anchor = drawing.child("wp:anchor");
  if (!anchor) anchor = drawing.child("wp:inline");
  if (anchorOut) *anchorOut = anchor;
  return anchor.child("a:graphic").child("a:graphicData").child("wps:wsp");
}

// A choice whose every required namespace is one the DrawingML reader draws
// (shapes, groups, canvases); a choice that names none is not understood.
bool UnderstoodChoice(const pugi::xml_node& choice) {
  // The attribute is a list parted by white space. "wps wpg" is accepted; "wps wp14" is refused at
  // its second entry; a missing, empty or blank list leaves any false.
  const char* p = choice.attribute("Requires").value();
  bool any = false;
  while (*p) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
    const size_t n = static_cast<size_t>(end - p);
    // Reached when blanks follow the last name, so a trailing space does not count as an unknown
    // namespace.
    if (n == 0) break;
    if (!(n == 3 && (std::strncmp(p, "wps", 3) == 0 || std::strncmp(p, "wpg", 3) == 0 || std::strncmp(p, "wpc", 3) == 0)))
      return false;
    any = true;
    p = end;
  }
  return any;
}

// Lines are being broken and one of the paragraph's lines ended at a page
// break: the text after it stands in the first column of the page it opens.
bool AfterPageBreakInText(const DocxDocument* document) {
  return document->paginating && document->para.tail && document->para.pageBreakInText;
}

}  // namespace docx_run_detail

// ---- Entries ----------------------------------------------------------------------

const char* Docx_TrimChar(const char* text, int32_t* length, char character) {
  // The result points into the caller's text and no copy is made: "--a-" trimmed of '-' goes from
  // length 4 to "a" with length 1. With a null argument nothing is changed.
  if (!text || !length) return text;
  int32_t n = *length;
  while (n > 0 && *text == character) {
    ++text;
    --n;
  }
  while (n > 0 && text[n - 1] == character) --n;
  *length = n;
  return text;
}

// Returns the number of UTF-8 bytes written, or 0 with an empty string when the code names no
// character. "F0B7" gives the three bytes EF 82 B7.
int32_t Docx_SymbolText(const char* hex, char out[5]) {
  out[0] = 0;
  if (!hex || !*hex) return 0;
  uint32_t code = 0;
  int digits = 0;
  for (const char* p = hex; *p; ++p) {
    const char c = *p;
    uint32_t value;
    if (c >= '0' && c <= '9')
      value = static_cast<uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      value = static_cast<uint32_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      value = static_cast<uint32_t>(c - 'A' + 10);
    else
      return 0;  // not hexadecimal: no symbol
    // A ninth digit would push the first out of the 32-bit code. Leading zeros count as digits
    // too.
    if (++digits > 8) return 0;
    code = (code << 4) | value;
  }
  // Two 16-bit units, the low one first; a valid surrogate pair is one character.
  const uint32_t low = code & 0xFFFF, high = code >> 16;
  // "DE00D83D" has D83D as its low unit and DE00 as its high one, which join to 0x10000 + 0xF400 +
  // 0x200 = 0x1F600. A high unit that does not complete a pair makes the code invalid.
  uint32_t point = low;
  if (high) {
    if (low >= 0xD800 && low <= 0xDBFF && high >= 0xDC00 && high <= 0xDFFF)
      point = 0x10000 + ((low - 0xD800) << 10) + (high - 0xDC00);
    else
      return 0;
  }
  // A zero would end the string at once, and a lone surrogate has no UTF-8 form.
  if (point == 0 || (point >= 0xD800 && point <= 0xDFFF)) return 0;
  int32_t n = 0;
  // The highest point a surrogate pair can give is 0x10FFFF, so four bytes are enough. As an
  // example, 0xB7 takes the two-byte form C2 B7.
  if (point < 0x80) {
    out[n++] = static_cast<char>(point);
  } else if (point < 0x800) {
    out[n++] = static_cast<char>(0xC0 | (point >> 6));
    out[n++] = static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out[n++] = static_cast<char>(0xE0 | (point >> 12));
    out[n++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out[n++] = static_cast<char>(0xF0 | (point >> 18));
    out[n++] = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out[n++] = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out[n++] = static_cast<char>(0x80 | (point & 0x3F));
  }
  out[n] = 0;
  return n;
}

// First settles what the break amounts to where it stands, since a page or column break may become
// another kind or vanish, and then carries it out. A kind of 1 is a page break, 2 a column break,
// and other values a line break.
int DocxParser_Break(DocxDocument* document, int32_t kind, int32_t clear, DocxRunProps* run) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  const DocxSectionProps* section = document->currentSection;
  const int32_t columns = section && section->columnCount > 0 ? section->columnCount : 1;
  const bool boxed = document->inFrame || document->textBoxContent;
  // An area paragraph drawn outside pagination has no page or column to
  // leave: its page and column breaks end the line, and the body's column
  // (which the note or header is drawn in) stays as it is.
  if ((kind == 1 || kind == 2) && !document->paginating && calls == DocxText_Calls() && !document->inTableCell) kind = 0;
  // A page break in a table cell is dropped without even ending the line, while a column break
  // there becomes a line break below.
  if (kind == 1 && document->inTableCell) return VK_SUCCESS;
  if (kind == 1 && boxed) kind = 0;
  // In a two-column section a break in column 1 stays a column break, and one in column 2 turns
  // into a page break. After a page break within the paragraph, currentColumn still names the old
  // column, so the last-column test is set aside.
  if (kind == 2) {
    if (document->inTableCell) {
      kind = 0;
    } else if (columns == 1 || (document->currentColumn >= columns && !docx_run_detail::AfterPageBreakInText(document))) {
      if (boxed) {
        // A frame or text box cannot open a page: in a section of several columns the break is
        // dropped, in a single column it ends the line.
        if (columns > 1) return VK_SUCCESS;
        kind = 0;
      } else {
        kind = 1;
      }
    }
  }
  if (kind == 1) {
    // The builder gets the break after the paragraph; pages that overflow give it none.
    if (document->builder && document->reader.builderPageBreaks < INT32_MAX) ++document->reader.builderPageBreaks;
    if (document->paginating) {
      // The page is either opened now, or the place of the break is noted in breakRecord and
      // opened once the line is done.
      if (document->immediatePage) {
        // Drawings are collected before NewPage because they belong to the page being left, and
        // the position is reset after it because it applies to the new one.
        int status = calls->CollectPageDrawings(calls->user, document, document->currentElementIndex, -1);
        if (status != VK_SUCCESS) return status;
        if (calls->NewPage(calls->user, document) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
        if ((status = calls->ResetPosition(calls->user, document, 0)) != VK_SUCCESS) return status;
      } else {
        DocxBreakRecord& record = document->breakRecord;
        record.elementIndex = document->currentElementIndex;
        record.element = document->currentElement;
        record.elementCounter = document->elementCounter;
        // The line count at the break marks which lines of the paragraph come before it.
        record.lineCount = document->para.lineCount;
      }
      // Done for both ways of opening the page, so marks from the old page do not reach the new
      // one.
      std::memset(document->labelMarks, 0, sizeof document->labelMarks);
      // The lines before the break are still placed in this column: the
      // page opened for them (now or after the line) starts in its first.
      return VK_SUCCESS;
    }
    // Outside pagination no page is opened; only the column state goes back to the first column.
    document->currentColumn = 1;
    document->columnOffsetX = 0;
    return VK_SUCCESS;
  }
  if (kind == 2) {
    // Outside pagination a column break has no effect.
    if (document->paginating) {
      // The section's columns now keep the lengths the breaks give them.
      if (!document->rendering && document->flowState) document->flowState->columnBreakSeen = 1;
      // The column is advanced before the position is reset, so that the reset works with the new
      // column. Its last argument is 1 here and 0 for a new page.
      ++document->currentColumn;
      document->columnBreak[0] = document->columnBreak[1] = 1;
      return calls->ResetPosition(calls->user, document, 1);
    }
    return VK_SUCCESS;
  }
  // Line break.
  DrawTextMetrics metrics;
  std::memset(&metrics, 0, sizeof metrics);
  int status = calls->GetFontMetrics(calls->user, document, run, 0, &metrics);
  if (status != VK_SUCCESS) return status;
  // Area paragraphs (headers, footers, notes, text boxes) are broken into
  // lines in every pass (their tabs too): a line break there ends its line
  // as in the body.
  if (document->measuring || document->paginating || calls == DocxText_Calls()) {
    // A typoAscent of 9, a typoDescent of -3 and a maxWidth of 1 give a height of 13. If the
    // result is not positive, metrics.height is used, so the empty line still takes up room.
    const double height = metrics.typoAscent - metrics.typoDescent + metrics.maxWidth;
    // The line breaker moves the new line below the floating objects the clear names.
    document->breakClear = clear >= 1 && clear <= 3 && !document->inTableCell ? clear : 0;
    status = calls->AppendLine(calls->user, document, 0, nullptr, run, 0, height > 0 ? height : metrics.height);
    // Cleared at once, whatever the status, so that lines appended for other reasons are not moved
    // below floating objects.
    document->breakClear = 0;
    return status;
  }
  // A pass that does not break lines only keeps the line number in step.
  ++document->para.currentLineNumber;
  return VK_SUCCESS;
}

// Moves past a tab in one of two ways: by looking up the next stop and setting x, or, where this
// pass does not break lines, through ApplyTab.
int DocxText_TabStep(DocxDocument* document, DocxFlowContext* flow) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  // Text from before the tab has to be on the line first, because the next stop depends on where x
  // stands.
  if (document->tabFlush) {
    const int status = docx_run_detail::Flush(document, flow);
    if (status != VK_SUCCESS) return status;
  }
  if (document->currentRun && document->currentRun->vanish) return VK_SUCCESS;
  // Header, footer and note paragraphs are broken into lines in the render
  // too: their tabs advance to the stops there as well.
  if (document->measuring || document->paginating || calls == DocxText_Calls()) {
    int32_t kind = 0, defaultUsed = 0;
    document->x = calls->NextTabStop(calls->user, document, document->currentPara, &kind, &defaultUsed,
                                     document->areaX, document->x);
    return DocxCallStatusCallback(document->status);
  }
  return calls->ApplyTab(calls->user, document, flow);
}

// Answers 1 only for a drawing with a single wps:wsp whose body has a:spAutoFit. A second shape
// beside it gives 0, since one answer could not hold for both.
int DocxParser_ChoiceIsAutoFitShape(DocxNode alternateContent) {
  const pugi::xml_node alternate(alternateContent);
  const pugi::xml_node shape = docx_run_detail::ChoiceShape(alternate, nullptr);
  if (!shape || shape.next_sibling("wps:wsp")) return 0;
  return shape.child("wps:bodyPr").child("a:spAutoFit") ? 1 : 0;
}

// The defaults differ by what is absent: no drawing gives 0, a drawing without a shape or a shape
// without body properties gives 1, and body properties without the attribute give 0.
int DocxParser_ChoiceIsUpright(DocxNode alternateContent) {
  const pugi::xml_node alternate(alternateContent);
  pugi::xml_node anchor;
  const pugi::xml_node shape = docx_run_detail::ChoiceShape(alternate, &anchor);
  if (!anchor) return 0;
  if (!shape) return 1;
  const pugi::xml_node body = shape.child("wps:bodyPr");
  if (!body) return 1;
  const pugi::xml_attribute upright = body.attribute("upright");
  if (!upright) return 0;
  return DocxRead_IsOn(upright.value(), 0);
}

// Picks one rendering of the alternatives in a fixed order: an understood choice with a drawing,
// then the fallback's VML pictures, then the content of the first choice. The caller passes the
// first child, and the element itself is found through its parent.
int DocxParser_ResolveAlternateContent(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node first(firstChild);
  if (!first) return VK_SUCCESS;
  const pugi::xml_node alternate = first.parent();
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  // Both answers come from the choice even when the fallback is drawn, since the VML reader takes
  // them as arguments.
  const int32_t autoFit = DocxParser_ChoiceIsAutoFitShape(alternate.internal_object());
  const int32_t upright = DocxParser_ChoiceIsUpright(alternate.internal_object());
  int result = VK_SUCCESS;
  // The DrawingML choice where it is understood: its fallback is a poorer copy.
  for (pugi::xml_node choice = alternate.child("mc:Choice"); choice; choice = choice.next_sibling("mc:Choice")) {
    if (!docx_run_detail::UnderstoodChoice(choice)) continue;
    // A choice that is understood but holds no drawing, or only empty ones, leaves this false, and
    // the search goes on to the next choice.
    bool drew = false;
    for (pugi::xml_node drawing = choice.child("w:drawing"); drawing; drawing = drawing.next_sibling("w:drawing")) {
      if (!drawing.first_child()) continue;
      // The count goes with the first child and covers that node and its siblings.
      const int32_t count = static_cast<int32_t>(std::distance(drawing.begin(), drawing.end()));
      result = calls->DocxDrawing_ParseDrawing(calls->user, document, drawing.first_child().internal_object(), flow,
                                               count);
      drew = true;
      // Only a cancel stops here. After another failure the remaining drawings are still tried,
      // and the status of the last one is returned.
      if (result == -100) return result;
    }
    if (drew) return result;
  }
  // laid records that a picture reached the VML reader; emptyPict records that one without content
  // was passed over.
  bool laid = false, emptyPict = false, sawFallback = false;
  for (pugi::xml_node fallback = alternate.child("mc:Fallback"); fallback;
       fallback = fallback.next_sibling("mc:Fallback")) {
    sawFallback = true;
    for (pugi::xml_node pict = fallback.child("w:pict"); pict; pict = pict.next_sibling("w:pict")) {
      if (!pict.first_child()) {
        emptyPict = true;
        continue;
      }
      const int32_t count = static_cast<int32_t>(std::distance(pict.begin(), pict.end()));
      result = calls->DocxVml_ParseShapes(calls->user, document, pict.first_child().internal_object(), flow, count,
                                          autoFit, upright);
      laid = true;
      if (result == -100) return result;
    }
  }
  // The last resort is for a fallback that exists but had nothing to draw. With no fallback at
  // all, nothing is drawn and the result is success.
  if (!sawFallback || laid) return result;
  const pugi::xml_node choice = alternate.child("mc:Choice");
  // An empty w:pict leads to the first choice's drawing even if its namespaces were not understood
  // above; a fallback without any w:pict leads to the choice's own w:pict.
  const pugi::xml_node target = choice.child(emptyPict ? "w:drawing" : "w:pict");
  if (!target) return result;
  const int32_t count = static_cast<int32_t>(std::distance(target.begin(), target.end()));
  if (emptyPict)
    return calls->DocxDrawing_ParseDrawing(calls->user, document, target.first_child().internal_object(), flow,
                                           count);
  return calls->DocxVml_ParseShapes(calls->user, document, target.first_child().internal_object(), flow, count,
                                    autoFit, upright);
}

// Applies each w:rPr among the node and its later siblings to the current run, in order, and skips
// other elements. The status is that of the last one applied, or success if there was none.
int DocxParser_ApplyRunPropsChildren(DocxDocument* document, DocxNode node) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  int result = VK_SUCCESS;
  for (pugi::xml_node element(node); element; element = element.next_sibling()) {
    if (std::strcmp(element.name(), "w:rPr") != 0) continue;
    result = DocxParser_ParseRunProps(document, element.first_child().internal_object(), document->currentRun, 0,
                                      nullptr);
  }
  return result;
}

// The run properties belong to the caller and are changed in place as w:rPr children are read.
// kDocxParseTableInRun is no error: it tells the caller that a table was met and the walk stopped
// there.
int DocxParser_ParseRun(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow, DocxRunProps* run,
                        int32_t runOffset) {
  using namespace docx_run_detail;
  if (!document || !run) return VK_ERR_INVALID_PARAMETER;
  // Runs nest in runs and containers: bounded so hostile files cannot exhaust the stack.
  if (document->reader.bodyNesting >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
  ++document->reader.bodyNesting;
  // The function has many early returns, and the destructor lowers the nesting count on each of
  // them.
  struct NestingGuard {
    DocxDocument* d;
    ~NestingGuard() { --d->reader.bodyNesting; }
  } guard{document};
  // Kept so that the colour can be put back when the children are done or a table ends the walk.
  const int32_t background = document->backgroundColour;
  int status = VK_SUCCESS;
  if (document->builder) {
    // Opens the builder's properties for this run; ApplyTextProps at the end is the matching call.
    if ((status = document->builder->NewTextProps()) != VK_SUCCESS) return status;
    if ((status = SetBuilderTextProps(document, run, flow)) != VK_SUCCESS) return status;
  }
  document->para.partialRun = 0;
  int result = VK_SUCCESS;
  for (pugi::xml_node child(firstChild); child; child = child.next_sibling()) {
    // True while the resume point has not been passed: with an offset of 12 and a counter of 10
    // the run counts as partly laid out already. LayOutText moves the counter on as the texts go
    // by.
    if (runOffset > 0 && runOffset >= document->runCharCounter) document->para.partialRun = 1;
    const char* name = child.name();
    int step = VK_SUCCESS;
    if (DocxRead_NameIs(name, "w:t")) {
      step = ReadText(document, child, flow, run, runOffset);
      // The failure is remembered for the return value, and the walk continues with the next
      // child.
      if (step == VK_ERR_EXCEPTION) {
        result = VK_ERR_EXCEPTION;
        continue;
      }
    } else if (DocxRead_NameIs(name, "w:noBreakHyphen")) {
      if (document->builder && (step = document->builder->AddText("-")) != VK_SUCCESS) return step;
      // Collected or laid out just as ReadText does it, but without trimming, as there are no
      // blanks to lose.
      if (document->collecting) {
        step = CollectFieldText(document, run, "-", 1);
      } else {
        document->reader.paraHasText = 1;
        step = LayOutText(document, flow, run, "-", 1, 0, runOffset);
      }
    } else if (DocxRead_NameIs(name, "w:rPr")) {
      step = DocxParser_ParseRunProps(document, child.first_child().internal_object(), run, 0, nullptr);
      // Text after this element must carry the new properties, so the builder's record is made
      // again from the changed run.
      if (step == VK_SUCCESS && document->builder) step = SetBuilderTextProps(document, run, flow);
      if (step != VK_SUCCESS) return step;
    } else if (DocxRead_NameIs(name, "w:drawing")) {
      if ((step = FlushWithTabFlag(document, flow)) == kCancelled) return step;
      const DocxBodyCalls* calls = Calls(document);
      const int32_t count = static_cast<int32_t>(std::distance(child.begin(), child.end()));
      step = calls->DocxDrawing_ParseDrawing(calls->user, document, child.first_child().internal_object(), flow, count);
    } else if (DocxRead_NameIs(name, "w:pict")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      const DocxBodyCalls* calls = Calls(document);
      const int32_t count = static_cast<int32_t>(std::distance(child.begin(), child.end()));
      // A bare picture has no choice to read from, so auto-fit is given as 0 and upright as 1.
      step = calls->DocxVml_ParseShapes(calls->user, document, child.first_child().internal_object(), flow, count, 0, 1);
    } else if (DocxRead_NameIs(name, "w:object")) {
      if ((step = FlushWithTabFlag(document, flow)) == kCancelled) return step;
      const DocxBodyCalls* calls = Calls(document);
      const int32_t count = static_cast<int32_t>(std::distance(child.begin(), child.end()));
      // The flag is up only while the object's shape is parsed, so later shapes in the same flow
      // do not see it.
      if (flow) flow->objectFlag = 1;
      step = calls->DocxVml_ParseShape(calls->user, document, child.first_child().internal_object(), flow, count);
      if (flow) flow->objectFlag = 0;
    } else if (DocxRead_NameIs(name, "w:fldChar")) {
      // Flushed before the field state changes, so that text ahead of the mark is handled under
      // the old state.
      step = FlushWithTabFlag(document, flow);
      if (step == VK_SUCCESS) step = DocxParser_FieldChar(document, child.internal_object(), flow, run);
    } else if (DocxRead_NameIs(name, "w:instrText")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      step = ReadInstructionText(document, child, run);
      if (step != VK_SUCCESS) return step;
    } else if (DocxRead_NameIs(name, "w:lastRenderedPageBreak")) {
      // Only flushes the pending text; the page is not broken here, since pagination finds its own
      // breaks.
      step = Flush(document, flow);
    } else if (DocxRead_NameIs(name, "w:cr")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      // Handled as a w:br without type or clear: the line ends and the builder gets a line end.
      step = DocxParser_Break(document, 0, 0, run);
      if (step == VK_SUCCESS && document->builder) step = document->builder->AddText("\n");
    } else if (DocxRead_NameIs(name, "w:br")) {
      step = ReadBreak(document, child, flow, run);
    } else if (DocxRead_NameIs(name, "w:tab")) {
      step = ReadTab(document, flow, run);
    } else if (DocxRead_NameIs(name, "w:sym")) {
      step = ReadSymbol(document, child, flow, run);
    } else if (DocxRead_NameIs(name, "mc:AlternateContent")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      step = DocxParser_ResolveAlternateContent(document, child.first_child().internal_object(), flow);
    } else if (DocxRead_NameIs(name, "w:ptab")) {
      step = ReadPositionalTab(document, child, flow, run);
    } else if (DocxRead_NameIs(name, "w:footnoteReference")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      step = DocxParser_FootnoteReference(document, child.internal_object(), run, flow);
    } else if (DocxRead_NameIs(name, "w:endnoteReference")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      step = DocxParser_EndnoteReference(document, child.internal_object(), run, flow);
    } else if (DocxRead_NameIs(name, "w:footnoteRef") || DocxRead_NameIs(name, "w:endnoteRef")) {
      if ((step = Flush(document, flow)) == kCancelled) return step;
      // The third character tells the two names apart, 'f' in w:footnoteRef and 'e' in
      // w:endnoteRef.
      step = ReadNoteMark(document, flow, run, name[2] == 'f');
    } else if (DocxRead_NameIs(name, "w:tbl")) {
      // The same tidying as at the normal end, because this return does not pass through it.
      ClearCharacterStyleToggles(run);
      document->backgroundColour = background;
      return kDocxParseTableInRun;
    } else if (DocxRead_NameIs(name, "w:r")) {
      // A nested run shares the outer run's properties and offset. A table or a format error
      // inside it ends the outer walk as well.
      result = step = DocxParser_ParseRun(document, child.first_child().internal_object(), flow, run, runOffset);
      if (step == kDocxParseTableInRun || step == VK_ERR_FORMAT) return step;
    }
    if (step == kCancelled) return kCancelled;
    // An exception status from one child does not end the run, but other failures do.
    if (step != VK_SUCCESS && step != VK_ERR_EXCEPTION) return step;
  }
  ClearCharacterStyleToggles(run);
  document->backgroundColour = background;
  // The callback is asked only when nothing has failed, so it cannot hide an earlier error.
  if (result == VK_SUCCESS) result = DocxCallStatusCallback(document->status);
  if (document->builder) {
    // Applied even if a child failed with an exception, since the properties were opened at the
    // start. A failure here takes precedence over the earlier result.
    const int applied = document->builder->ApplyTextProps();
    if (applied != VK_SUCCESS) return applied;
  }
  return result;
}
