#include "DocxNotes.h"
#include "DocxFlow.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "DocxBody.h"
#include "DocxBodyCalls.h"
#include "DocxConv.h"
#include "DocxHdrFtr.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "DocxXml.h"
#include "DrawText.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_notes_detail {

constexpr int kCancelled = -100;
constexpr int32_t kFirstNoteCapacity = 10;

bool InNote(const DocxDocument* document) { return document->partKind == 3 || document->partKind == 4; }

// Until the layout binds its nested-area calls the layout road numbers the
// references and shows their marks, but lays out no note.
bool NotesLaidOut(const DocxDocument* document) { return DocxArea_Calls(document) != DocxArea_NotAvailableCalls(); }

// A reference whose notes part is missing shows its mark and reaches no
// note: the rest of the document still loads.
int NoteLoaded(int status, double* height) {
  if (status != VK_ERR_FILE_READ) return status;
  *height = 0;
  return VK_SUCCESS;
}

// The line being drawn belongs to this page (or no line is drawn).
bool LineOnPage(const DocxDocument* document) {
  const DocxParaLayout& layout = document->para;
  if (!layout.drawLine || layout.currentLineIndex == -1) return true;
  const int32_t line = document->lineInParagraph;
  return line >= layout.firstLineNumber && line <= layout.currentLineIndex;
}

double LineHeightOfDefaultRun(DocxDocument* document, double* fontHeight) {
  DrawTextMetrics metrics;
  std::memset(&metrics, 0, sizeof metrics);
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  calls->GetFontMetrics(calls->user, document, document->defaultRun, 0, &metrics);
  if (fontHeight) *fontHeight = metrics.ascent + metrics.descent;
  return metrics.height;
}

// Grows the paragraph layout's footnote list by one entry. Capacity doubles:
// a page of ten thousand notes must not copy the list ten thousand times.
int AppendFootnote(DocxParaLayout& layout, const DocxNoteEntry& entry) {
  if (layout.noteCount >= layout.noteCapacity) {
    const int32_t capacity = layout.noteCapacity > 0 ? layout.noteCapacity * 2 : kFirstNoteCapacity;
    auto* grown = static_cast<DocxNoteEntry*>(V_LocalAllocInit(capacity, sizeof(DocxNoteEntry), VK_SRC));
    if (!grown) return VK_ERR_NO_MEMORY;
    if (layout.notes) std::memcpy(grown, layout.notes, sizeof(DocxNoteEntry) * layout.noteCount);
    V_LocalFree(layout.notes, VK_SRC);
    layout.notes = grown;
    layout.noteCapacity = capacity;
  }
  layout.notes[layout.noteCount++] = entry;
  return VK_SUCCESS;
}

int AppendEndnote(DocxEndnoteList* list, const DocxNoteEntry& entry) {
  if (list->count >= list->capacity) {
    const int32_t capacity = list->capacity > 0 ? list->capacity * 2 : kFirstNoteCapacity;
    auto* grown = static_cast<DocxNoteEntry*>(V_LocalAllocInit(capacity, sizeof(DocxNoteEntry), VK_SRC));
    if (!grown) return VK_ERR_NO_MEMORY;
    if (list->entries) std::memcpy(grown, list->entries, sizeof(DocxNoteEntry) * list->count);
    V_LocalFree(list->entries, VK_SRC);
    list->entries = grown;
    list->capacity = capacity;
  }
  list->entries[list->count++] = entry;
  return VK_SUCCESS;
}

// The entry of the id among the list's latest (those of the table being
// laid out), or none.
const DocxNoteEntry* RecentEndnote(const DocxEndnoteList* list, int32_t id) {
  constexpr int32_t kLookBack = 4096;
  for (int32_t i = list->count - 1; i >= 0 && i >= list->count - kLookBack; --i)
    if (list->entries[i].noteId == id) return &list->entries[i];
  return nullptr;
}

const DocxNoteEntry* FindEndnote(const DocxDocument* document, int32_t id) {
  if (!document->endnotes) return nullptr;
  const int32_t first = document->notesAtSectionEnd ? 1 : 0;
  const int32_t last = document->notesAtSectionEnd ? document->endnoteListCount : 1;
  for (int32_t l = first; l < last; ++l) {
    const DocxEndnoteList& list = document->endnotes[l];
    for (int32_t i = 0; i < list.count; ++i)
      if (list.entries[i].noteId == id) return &list.entries[i];
  }
  return nullptr;
}

// 1 when the separator note's first paragraph has a run with w:separator; 0
// when the run or the element is missing; -1 without a paragraph.
int32_t SeparatorFlagOf(const pugi::xml_node& note) {
  const pugi::xml_node paragraph = note.child("w:p");
  if (!paragraph) return -1;
  for (pugi::xml_node run : paragraph.children("w:r"))
    if (run.child("w:separator")) return 1;
  return 0;
}

// The default run's line height (and font height): the render's body calls
// may measure nothing, the document measures then.
double MeasuredDefaultLineHeight(DocxDocument* document, double* fontHeight) {
  double lineHeight = LineHeightOfDefaultRun(document, fontHeight);
  DrawTextMetrics metrics;
  std::memset(&metrics, 0, sizeof metrics);
  if (lineHeight <= 0 && document->defaultRun && document->GetFontMetrics(document->defaultRun, 0, &metrics)) {
    lineHeight = metrics.height;
    if (fontHeight) *fontHeight = metrics.ascent + metrics.descent;
  }
  return lineHeight;
}

void DrawSeparator(DocxDocument* document) {
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  const double x = areas->LineStartX(areas->user, document, document->currentPara, 1, 0, 0, 0, 300, document->x);
  double fontHeight = 0;
  const double lineHeight = MeasuredDefaultLineHeight(document, &fontHeight);
  // Just above the first note's text, by the default font's line gap: the
  // rest of the line reserved for it stays between the body and the rule.
  const double gap = lineHeight > fontHeight && fontHeight > 0 ? lineHeight - fontHeight : 0;
  const double y = document->y + document->yOrigin - gap;
  document->separatorDrawn = 1;
  vkdrw::Engine* engine = document->pageEngine;
  if (!engine) return;
  const vkdrw::Color black = {0xFF, 0, 0, 0};
  vkdrw::Pen* pen = nullptr;
  if (engine->CreatePen(&pen, &black, 0, 2) != 1 || !pen) return;
  engine->DrawLine(pen, x, y, x + 300, y);
  engine->DisposeObject(pen);
}

bool SameStyleContextual(const DocxDocument* document) {
  const DocxParaProps* para = document->currentPara;
  return para && para->contextualSpacing && document->para.previousStyleName[0] &&
         std::strcmp(para->styleId, document->para.previousStyleName) == 0;
}

// What a note changes of the document, kept for the restore.
struct NoteSaved {
  int32_t lineStart;
  double x, y, areaX;
  int32_t partKind, areaKind;
  DocxParaLayout layout;
  DocxRunProps* run;
  DocxParaProps* para;
  DocxRunProps* defaultRun;
  DocxParaProps* defaultPara;
  DocxRunProps* baseRun;
  DocxParaProps* basePara;
  bool swappedDefaults;
  DocxBuilderHold hold;
};

int SaveForNote(DocxDocument* document, NoteSaved& saved, int32_t partKind, bool footnote) {
  saved.lineStart = document->lineStart;
  saved.x = document->x;
  saved.y = document->y;
  saved.areaX = document->areaX;
  saved.partKind = document->partKind;
  saved.hold.Begin(document);
  saved.run = static_cast<DocxRunProps*>(V_LocalAllocInit(1, sizeof(DocxRunProps), VK_SRC));
  saved.para = static_cast<DocxParaProps*>(V_LocalAllocInit(1, sizeof(DocxParaProps), VK_SRC));
  if (!saved.run || !saved.para) {
    V_LocalFree(saved.run, VK_SRC);
    V_LocalFree(saved.para, VK_SRC);
    saved.run = nullptr;
    saved.para = nullptr;
    saved.hold.End();
    return VK_ERR_NO_MEMORY;
  }
  document->x = document->areaX = 0;
  document->partKind = partKind;
  // Drawings of the note take their pictures from the notes part.
  saved.areaKind = document->areaKind;
  document->areaKind = partKind;
  // The referencing paragraph's lines wait aside while the note has its own.
  saved.layout = document->para;
  document->para.head = document->para.tail = document->para.drawLine = nullptr;
  document->para.notes = nullptr;
  document->para.noteCount = document->para.noteCapacity = 0;
  document->para.savedItem = 0;
  if (document->currentRun) DocxRunProps::CopyFrom(saved.run, document->currentRun, 1);
  if (document->currentPara) DocxParaProps::CopyFrom(saved.para, document->currentPara);
  saved.swappedDefaults = footnote && document->inTableCell && document->savedDefaultRun && document->savedBaseRun;
  if (saved.swappedDefaults) {
    saved.defaultRun = document->defaultRun;
    saved.defaultPara = document->defaultPara;
    saved.baseRun = document->baseRun;
    saved.basePara = document->basePara;
    document->defaultRun = document->savedDefaultRun;
    document->defaultPara = document->savedDefaultPara;
    document->baseRun = document->savedBaseRun;
    document->basePara = document->savedBasePara;
  }
  if (document->currentRun && document->defaultRun) DocxRunProps::CopyFrom(document->currentRun, document->defaultRun, 1);
  if (document->currentPara && document->defaultPara)
    DocxParaProps::CopyFrom(document->currentPara, document->defaultPara);
  return VK_SUCCESS;
}

void RestoreAfterNote(DocxDocument* document, NoteSaved& saved) {
  if (document->currentRun) DocxRunProps::CopyFrom(document->currentRun, saved.run, 1);
  if (document->currentPara) DocxParaProps::CopyFrom(document->currentPara, saved.para);
  if (saved.swappedDefaults) {
    document->defaultRun = saved.defaultRun;
    document->defaultPara = saved.defaultPara;
    document->baseRun = saved.baseRun;
    document->basePara = saved.basePara;
  }
  DocxText_FreeLines(&document->para);
  V_LocalFree(document->para.notes, VK_SRC);
  document->para = saved.layout;
  V_LocalFree(saved.run, VK_SRC);
  V_LocalFree(saved.para, VK_SRC);
  document->lineStart = saved.lineStart;
  document->y = saved.y;
  document->x = saved.x;
  document->areaX = saved.areaX;
  document->partKind = saved.partKind;
  document->areaKind = saved.areaKind;
  saved.hold.End();
}

// A table of a note: measured, drawn while the note is, and the cursor below it.
int LayOutNoteTable(DocxDocument* document, const DocxAreaCalls* areas, const pugi::xml_node& table, double* height) {
  double measured = 0;
  int32_t floating = 0;
  int status = areas->LayoutTable(areas->user, document, table.internal_object(), &measured, &floating);
  // The area calls draw while a page is rendered.
  if (status == VK_SUCCESS && (document->drawing || document->rendering))
    status = areas->DrawTable(areas->user, document, table.internal_object());
  if (status != VK_SUCCESS) return status;
  document->y += measured;
  document->lastBlockExtent = measured;
  if (height) *height += measured;
  document->para.previousStyleName[0] = 0;
  return VK_SUCCESS;
}

int LayOutNote(DocxDocument* document, const pugi::xml_node& note, double* height, int32_t separator, bool footnote) {
  NoteSaved saved = {};
  int status = SaveForNote(document, saved, footnote ? 3 : 4, footnote);
  if (status != VK_SUCCESS) return status;
  const DocxAreaCalls* areas = DocxArea_Calls(document);
  // Page y, from a table cell too.
  if (footnote && document->rendering)
    document->y = std::max(document->bottomLimit - document->noteHeightToDraw, document->noteFloor);
  const DocxSectionProps* section = document->currentSection;
  // Footnotes of a continuous multi-column section lie across the page's
  // text, below all of its columns.
  const bool pageWide = footnote && section && section->columnCount > 1 && !DocxFlow_NotesPerColumn(document);
  const double width = (footnote && !pageWide) || !section
                           ? document->columnWidth
                           : section->pageWidth - section->marginLeft - section->marginRight;
  const double columnOffset = document->columnOffsetX;
  if (pageWide) document->columnOffsetX = 0;
  double trailing = 0;
  for (pugi::xml_node paragraph = note.first_child(); paragraph && status == VK_SUCCESS;
       paragraph = paragraph.next_sibling()) {
    if (std::strcmp(paragraph.name(), "w:tbl") == 0) {
      status = LayOutNoteTable(document, areas, paragraph, height);
      trailing = 0;
      continue;
    }
    if (std::strcmp(paragraph.name(), "w:p") != 0) continue;
    DocxFlowContext flow;
    std::memset(&flow, 0, sizeof flow);
    flow.drawObjectsNow = 1;
    int measuredStatus = VK_SUCCESS;
    document->areaSpacingBelow = 0;
    // The render draws the note's text through the sub-document layout, not
    // the drawing pass: the separator goes above its first paragraph here.
    if (footnote && document->rendering && separator == 1 && !document->separatorDrawn) DrawSeparator(document);
    const double measured = areas->LayoutSubDocument(areas->user, document, paragraph.internal_object(), &flow,
                                                     width, &measuredStatus);
    if (measuredStatus != VK_SUCCESS) {
      DocxFreeFlowContext(&flow);
      status = measuredStatus;
      break;
    }
    if (height) *height += measured;
    const double spacingBelow = document->areaSpacingBelow;
    // The next paragraph or table of the note starts below this one.
    document->y += measured;
    DocxParaLayout& layout = document->para;
    layout.firstLineNumber = 0;
    if (layout.currentLineIndex != -1) layout.currentLineIndex = layout.lineCount + 1;
    const bool contextual = SameStyleContextual(document);
    double before = contextual ? 0 : layout.spacingBefore;
    document->y += before;
    if (height) *height += before;
    double owed = 0;
    if (!contextual) {
      const bool styled = document->currentPara && document->currentPara->styleId[0];
      owed = !styled || !document->autoSpacingCompat ? std::max(0.0, layout.spacingOwed - before) : layout.spacingOwed;
    }
    if (document->drawing) {
      document->y += owed;
      if (layout.head) {
        layout.drawLine = layout.head;
        document->lineStart = 1;
        const int32_t count = static_cast<int32_t>(std::distance(paragraph.begin(), paragraph.end()));
        status = DocxParser_ParseParagraph(document, paragraph.first_child().internal_object(), &flow, 0, 0, count,
                                           nullptr, 0);
        if (status == kDocxParseTableInRun || status == VK_ERR_EXCEPTION) status = VK_SUCCESS;
        if (status == VK_SUCCESS && flow.deferredCount > 0) {
          const int32_t drawing = document->drawing;
          document->drawing = 0;
          flow.drawObjectsNow = 1;
          status = areas->LayoutDeferredItems(areas->user, document, &flow);
          document->drawing = drawing;
        }
      }
    }
    DocxFreeFlowContext(&flow);
    if (height) *height += owed;
    trailing = owed + spacingBelow;
    document->lastBlockExtent = measured + owed;
    DocxConv_CopyBounded(layout.previousStyleName, kDocxNameCapacity,
                         document->currentPara ? document->currentPara->styleId : "");
    const DocxBodyCalls* calls = DocxBody_Calls(document);
    if (status == VK_SUCCESS && calls->ResetPosition(calls->user, document, 2) == kCancelled) status = kCancelled;
  }
  document->columnOffsetX = columnOffset;
  RestoreAfterNote(document, saved);
  if (status != VK_SUCCESS) return status;
  if (footnote) document->noteTrailing = trailing;
  return footnote ? VK_SUCCESS : DocxCallStatusCallback(document->status);
}

struct NoteIndexEntry {
  int32_t id;
  int32_t separator;  // the separator flag in force where the note stands
  DocxNode node;
};

}  // namespace docx_notes_detail

// The notes of a part by id, made once per pass: a page of ten thousand
// references must not walk ten thousand notes for each.
struct DocxNoteIndex {
  DocxNode root;
  docx_notes_detail::NoteIndexEntry* entries;
  int32_t count;
};

namespace docx_notes_detail {

void FreeNoteIndex(DocxNoteIndex*& index) {
  if (!index) return;
  V_LocalFree(index->entries, VK_SRC);
  V_LocalFree(index, VK_SRC);
  index = nullptr;
}

int BuildNoteIndex(DocxNoteIndex*& index, const pugi::xml_node& root, bool footnote) {
  FreeNoteIndex(index);
  index = static_cast<DocxNoteIndex*>(V_LocalAllocInit(1, sizeof(DocxNoteIndex), VK_SRC));
  if (!index) return VK_ERR_NO_MEMORY;
  index->root = root.internal_object();
  const char* noteName = footnote ? "w:footnote" : "w:endnote";
  int32_t total = 0;
  for (pugi::xml_node note = root.child(noteName); note; note = note.next_sibling(noteName)) ++total;
  if (total == 0) return VK_SUCCESS;
  index->entries = static_cast<NoteIndexEntry*>(V_LocalAllocInit(total, sizeof(NoteIndexEntry), VK_SRC));
  if (!index->entries) {
    FreeNoteIndex(index);
    return VK_ERR_NO_MEMORY;
  }
  int32_t separator = 1;
  for (pugi::xml_node note = root.child(noteName); note; note = note.next_sibling(noteName)) {
    const pugi::xml_attribute id = note.attribute("w:id");
    if (!id) continue;
    if (footnote && std::strcmp(note.attribute("w:type").value(), "separator") == 0) {
      const int32_t flag = SeparatorFlagOf(note);
      if (flag >= 0) separator = flag;
      continue;
    }
    index->entries[index->count++] = {DocxRead_Int(id.value()), separator, note.internal_object()};
  }
  // The first note of an id in document order wins, as a walk would find it.
  std::stable_sort(index->entries, index->entries + index->count,
                   [](const NoteIndexEntry& a, const NoteIndexEntry& b) { return a.id < b.id; });
  return VK_SUCCESS;
}

// Opens a notes part and lays out the note of the id: 1, -7 without the part, -100.
int LoadNote(DocxDocument* document, int32_t noteId, double* height, bool footnote) {
  if (height) *height = 0;
  DocxPart part;
  std::memset(&part, 0, sizeof part);
  if (!Docx_OpenPart(document, &part, footnote ? "word/footnotes.xml" : "word/endnotes.xml"))
    return VK_ERR_NO_MEMORY;
  if (!part.xmlPart || part.xmlPart->loadStatus != kDocxPartLoaded || !part.xmlPart->xml) return VK_ERR_FILE_READ;
  const pugi::xml_node root = part.xmlPart->xml->child(footnote ? "w:footnotes" : "w:endnotes");
  part.root = root.internal_object();
  DocxNoteIndex*& index = document->noteIndex[footnote ? 0 : 1];
  if (!index || index->root != root.internal_object()) {
    const int built = BuildNoteIndex(index, root, footnote);
    if (built != VK_SUCCESS) return built;
  }
  NoteIndexEntry* end = index->entries + index->count;
  const NoteIndexEntry* found = std::lower_bound(
      index->entries, end, noteId, [](const NoteIndexEntry& entry, int32_t id) { return entry.id < id; });
  if (found == end || found->id != noteId) return VK_SUCCESS;
  DocxPart** slot = footnote ? &document->footnotesPart : &document->endnotesPart;
  DocxPart* previous = *slot;
  *slot = &part;
  double noteHeight = 0;
  const int status = footnote ? DocxParser_LayoutFootnote(document, found->node, &noteHeight, found->separator)
                              : DocxParser_LayoutEndnote(document, found->node, &noteHeight);
  if (height) *height = noteHeight;
  *slot = previous;
  return status;
}

}  // namespace docx_notes_detail

namespace docx_notes_detail {

// A reference mark its run does not place stands raised, as in the note
// reference style word processors give such marks by default.
int LayOutReferenceMark(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, const char* mark) {
  if (!run) return DocxNotes_LayOutMark(document, flow, run, mark);
  const int32_t placed = run->vertAlign;
  if (placed == 0) run->vertAlign = 1;
  const int status = DocxNotes_LayOutMark(document, flow, run, mark);
  run->vertAlign = placed;
  return status;
}

// Where a render draws a page's next footnotes: from the top of the page's
// note area, but no higher than the floor (a separator's line below the text
// that references them, and below the notes drawn before), so that notes
// taller than the room left (a line or row placed at the page top whatever
// its notes) never climb over the text or above the page; once they
// overflow, they are cut at the body's foot, clear of the bottom margin and
// the footer.
class NoteArea {
 public:
  NoteArea(DocxDocument* document, double floor) : document_(document), floor_(floor) {
    constexpr double kOverflow = 1;  // pixels: rounding is no overflow
    vkdrw::Engine* engine = document->pageEngine;
    if (!engine || !(floor_ > document->bottomLimit - document->noteHeightToDraw + kOverflow)) return;
    state_ = engine->SaveState();
    if (!state_) return;
    const vkdrw::RectD clip{0, document->yOrigin, 1e6, std::max(0.0, document->bottomLimit)};
    engine->SetClipRect(&clip, 1);
  }
  ~NoteArea() {
    if (state_) document_->pageEngine->RestoreState(state_);
  }
  NoteArea(const NoteArea&) = delete;
  NoteArea& operator=(const NoteArea&) = delete;
  // Draws the footnote of the id; its height goes to *height.
  int Draw(int32_t noteId, double* height) {
    const double top = std::max(document_->bottomLimit - document_->noteHeightToDraw, floor_);
    document_->noteFloor = floor_;
    const int status = NoteLoaded(DocxParser_LoadFootnote(document_, noteId, height), height);
    document_->noteFloor = 0;
    document_->noteHeightToDraw -= *height;
    floor_ = std::max(floor_, top + *height);
    return status;
  }
  double Floor() const { return floor_; }

 private:
  DocxDocument* document_;
  double floor_;
  uint64_t state_ = 0;
};

}  // namespace docx_notes_detail

double DocxNotes_FloorBelow(DocxDocument* document, double textFoot) {
  if (!document) return textFoot;
  const double separator = document->noteLineHeight > 0
                               ? document->noteLineHeight
                               : docx_notes_detail::MeasuredDefaultLineHeight(document, nullptr);
  return textFoot + std::max(0.0, separator);
}

int DocxNotes_LayOutMark(DocxDocument* document, DocxFlowContext* flow, DocxRunProps* run, const char* mark) {
  if (!document || !mark || document->collecting || !mark[0]) return VK_SUCCESS;
  const int32_t literal = document->literalText;
  document->literalText = 1;
  int status;
  try {
    const DocxBodyCalls* calls = DocxBody_Calls(document);
    status = calls->AddRunText(calls->user, document, flow, run, mark, static_cast<int32_t>(std::strlen(mark)), 0, 0);
  } catch (...) {
    status = VK_SUCCESS;  // the layout's exception is not the reference's
  }
  document->literalText = literal;
  return status == docx_notes_detail::kCancelled ? status : VK_SUCCESS;
}

void DocxNotes_FormatEndnoteMark(int32_t number, int32_t format, char* out, int32_t capacity) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  switch (format) {
    case 0: std::snprintf(out, static_cast<size_t>(capacity), "%d", number); break;
    case 1: DocxConv_FormatRomanNumber(number, 1, out, static_cast<size_t>(capacity)); break;
    case 3: DocxConv_FormatLetterNumber(number, 1, out, static_cast<size_t>(capacity)); break;
    case 4: DocxConv_FormatLetterNumber(number, 0, out, static_cast<size_t>(capacity)); break;
    default: DocxConv_FormatRomanNumber(number, 0, out, static_cast<size_t>(capacity)); break;
  }
}

DocxEndnoteList* DocxNotes_EndnoteList(DocxDocument* document) {
  if (!document) return nullptr;
  if (!document->endnotes) {
    const int32_t count = 1 + std::max(0, std::min(document->sectionCount, kDocxMaxSections));
    document->endnotes = static_cast<DocxEndnoteList*>(V_LocalAllocInit(count, sizeof(DocxEndnoteList), VK_SRC));
    if (!document->endnotes) return nullptr;
    document->endnoteListCount = count;
  }
  if (!document->notesAtSectionEnd) return &document->endnotes[0];
  const int32_t index = document->currentSection ? document->currentSection->index : 0;
  const int32_t slot = 1 + std::max(0, std::min(index, document->endnoteListCount - 2));
  return &document->endnotes[slot];
}

void DocxNotes_Free(DocxDocument* document) {
  if (!document) return;
  V_LocalFree(document->para.notes, VK_SRC);
  document->para.notes = nullptr;
  document->para.noteCount = document->para.noteCapacity = 0;
  if (document->endnotes) {
    for (int32_t i = 0; i < document->endnoteListCount; ++i) V_LocalFree(document->endnotes[i].entries, VK_SRC);
    V_LocalFree(document->endnotes, VK_SRC);
  }
  document->endnotes = nullptr;
  document->endnoteListCount = 0;
  docx_notes_detail::FreeNoteIndex(document->noteIndex[0]);
  docx_notes_detail::FreeNoteIndex(document->noteIndex[1]);
}

int DocxParser_LayoutFootnote(DocxDocument* document, DocxNode note, double* height, int32_t separator) {
  if (!document || !note) return VK_ERR_INVALID_PARAMETER;
  return docx_notes_detail::LayOutNote(document, pugi::xml_node(note), height, separator, true);
}

int DocxParser_LayoutEndnote(DocxDocument* document, DocxNode note, double* height) {
  if (!document || !note) return VK_ERR_INVALID_PARAMETER;
  return docx_notes_detail::LayOutNote(document, pugi::xml_node(note), height, 0, false);
}

int DocxParser_LoadFootnote(DocxDocument* document, int32_t noteId, double* height) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return docx_notes_detail::LoadNote(document, noteId, height, true);
}

int DocxParser_LoadEndnotes(DocxDocument* document, int32_t noteId, double* height) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return docx_notes_detail::LoadNote(document, noteId, height, false);
}

int DocxParser_FootnoteReference(DocxDocument* document, DocxNode reference, DocxRunProps* run,
                                 DocxFlowContext* flow) {
  using namespace docx_notes_detail;
  if (!document || !reference) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node element(reference);
  char mark[kDocxNoteMarkCapacity] = {};
  const pugi::xml_attribute idAttribute = element.attribute("w:id");
  int32_t noteId = 0;
  if (idAttribute) {
    noteId = DocxRead_Int(idAttribute.value());
    if (document->inTableCell)
      DocxConv_CopyBounded(mark, sizeof mark, idAttribute.value());
    else
      std::snprintf(mark, sizeof mark, "%d", document->footnoteCounter + 1);
  }
  document->footnoteId = noteId;
  int status = docx_notes_detail::LayOutReferenceMark(document, flow, run ? run : document->currentRun, mark);
  if (status == kCancelled) return status;
  // A reference met inside a note shows its mark only: a note that refers to
  // itself, or two that refer to each other, must not be laid out again.
  if (InNote(document) || !idAttribute || document->rowNotesHeld) return DocxCallStatusCallback(document->status);
  double height = 0;
  const bool layOut = NotesLaidOut(document);
  // Body paragraphs only: a nested area (header, footer) keeps its caller's list.
  if (DocxBody_Calls(document) == DocxText_Calls() && document->paginating && !document->inTableCell) {
    // Text lines: pagination measures the note and keeps its room with the
    // line holding the reference; a render draws it once that line is drawn.
    if (layOut && !document->rendering)
      status = NoteLoaded(DocxParser_LoadFootnote(document, noteId, &height), &height);
    if (status != VK_SUCCESS) return status;
    DocxParaLayout& layout = document->para;
    if (document->noteLineHeight <= 0) document->noteLineHeight = LineHeightOfDefaultRun(document, nullptr);
    // The entry keeps the note's number with the line that holds its reference.
    const DocxNoteEntry entry = {noteId, height, document->footnoteCounter + 1, std::max(1, layout.lineCount)};
    if ((status = AppendFootnote(layout, entry)) != VK_SUCCESS) return status;
    ++document->footnoteCounter;
    if (!document->rendering && (status = DocxText_AddFootnoteRoom(document, height)) != VK_SUCCESS) return status;
    return DocxCallStatusCallback(document->status);
  }
  if (document->measuring && layOut) {
    status = NoteLoaded(DocxParser_LoadFootnote(document, noteId, &height), &height);
  } else if (document->rendering && layOut && (!document->drawing || LineOnPage(document))) {
    status = NoteLoaded(DocxParser_LoadFootnote(document, noteId, &height), &height);
    if (status == VK_SUCCESS) document->noteHeightToDraw -= height;
  }
  if (status != VK_SUCCESS) return status;
  if (document->paginating) {
    DocxParaLayout& layout = document->para;
    if (!layout.notes) {
      document->noteLineHeight = LineHeightOfDefaultRun(document, nullptr);
      document->bottomLimit -= document->noteLineHeight;
    }
    const DocxNoteEntry entry = {noteId, height, document->pageNumber};
    if ((status = AppendFootnote(layout, entry)) != VK_SUCCESS) return status;
    ++document->footnoteCounter;
    document->bottomLimit -= height;
    layout.totalNoteHeight += height;
  } else if (document->drawing && LineOnPage(document)) {
    ++document->footnoteCounter;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxParser_EndnoteReference(DocxDocument* document, DocxNode reference, DocxRunProps* run,
                                DocxFlowContext* flow) {
  using namespace docx_notes_detail;
  if (!document || !reference) return VK_ERR_INVALID_PARAMETER;
  if (document->endnoteSuppressA || document->endnoteSuppressB) return VK_SUCCESS;
  const pugi::xml_node element(reference);
  DocxEndnoteList* list = nullptr;
  if (document->paginating) {
    list = DocxNotes_EndnoteList(document);
    if (!list) return VK_ERR_NO_MEMORY;
    if (document->notesAtSectionEnd) {
      if (list->count == 0 && document->currentSection) list->sectionIndex = document->currentSection->index;
      list->lastPage = document->pageNumber;
    }
  }
  const pugi::xml_attribute idAttribute = element.attribute("w:id");
  if (!idAttribute) return DocxCallStatusCallback(document->status);
  const int32_t noteId = DocxRead_Int(idAttribute.value());
  const bool nested = InNote(document);
  int32_t number = 0;
  // A cell is laid out more than once (measure, then draw): its reference
  // keeps the number and the entry of its first pass.
  const DocxNoteEntry* again = list && document->inTableCell ? RecentEndnote(list, noteId) : nullptr;
  if (again) {
    number = again->pageNumber;
  } else if (list) {
    if (list->nextNumber == 0) list->nextNumber = document->endnoteStart;
    number = list->nextNumber;
  } else {
    const DocxNoteEntry* entry = FindEndnote(document, noteId);
    if (!entry || entry->height == 0) return VK_SUCCESS;
    number = entry->pageNumber;
  }
  char mark[kDocxNoteMarkCapacity];
  DocxNotes_FormatEndnoteMark(number, document->endnoteFormat, mark, sizeof mark);
  int status = docx_notes_detail::LayOutReferenceMark(document, flow, run ? run : document->currentRun, mark);
  if (status == kCancelled) return status;
  if (list && !nested && !again) {
    document->endnoteNumber = number;
    double height = 0;
    // A render draws endnotes where pagination placed them, not at the reference.
    if (NotesLaidOut(document) && !document->rendering) status = NoteLoaded(DocxParser_LoadEndnotes(document, noteId, &height), &height);
    if (status != VK_SUCCESS) return status;
    if (!list->entries) height += LineHeightOfDefaultRun(document, nullptr);
    const DocxNoteEntry entry = {noteId, height, number};
    if ((status = AppendEndnote(list, entry)) != VK_SUCCESS) return status;
    if (list->nextNumber < INT32_MAX) ++list->nextNumber;
    list->totalHeight += height;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxNotes_LayOutRowNotes(DocxDocument* document, DocxNode row, double* height, int32_t* count,
                             double* floor) {
  using namespace docx_notes_detail;
  if (height) *height = 0;
  if (count) *count = 0;
  if (!document || !row) return VK_ERR_INVALID_PARAMETER;
  if (InNote(document)) return VK_SUCCESS;
  DocxNode* cells = static_cast<DocxNode*>(V_LocalAlloc(kDocxMaxRowCells, sizeof(DocxNode), VK_SRC));
  if (!cells) return VK_ERR_NO_MEMORY;
  const int32_t cellCount = DocxTable_CollectCells(row, cells, kDocxMaxRowCells);
  const int32_t held = document->rowNotesHeld;
  document->rowNotesHeld = 0;
  // A render's draw stacks the notes below the floor its caller keeps.
  std::optional<NoteArea> area;
  if (floor && document->rendering && NotesLaidOut(document)) area.emplace(document, *floor);
  int status = VK_SUCCESS;
  for (int32_t c = 0; c < cellCount && status == VK_SUCCESS; ++c) {
    const pugi::xml_node cell(cells[c]);
    // A cell continuing a vertical merge shows no content.
    const pugi::xml_node merge = cell.child("w:tcPr").child("w:vMerge");
    if (merge && std::strcmp(merge.attribute("w:val").value(), "restart") != 0) continue;
    // Document order, without recursion; a fallback repeats its choice's content.
    pugi::xml_node node = cell.first_child();
    while (node && status == VK_SUCCESS) {
      const bool reference = std::strcmp(node.name(), "w:footnoteReference") == 0;
      if (reference && node.attribute("w:id")) {
        const int32_t noteId = DocxRead_Int(node.attribute("w:id").value());
        if (document->noteLineHeight <= 0) document->noteLineHeight = LineHeightOfDefaultRun(document, nullptr);
        double noteHeight = 0;
        const int32_t counter = document->footnoteCounter;
        document->footnoteCounter = noteId > INT32_MIN ? noteId - 1 : noteId;
        if (area)
          status = area->Draw(noteId, &noteHeight);
        else if (NotesLaidOut(document))
          status = NoteLoaded(DocxParser_LoadFootnote(document, noteId, &noteHeight), &noteHeight);
        document->footnoteCounter = counter;
        if (height) *height += noteHeight;
        if (count) ++*count;
      }
      if (!reference && node.first_child() && std::strcmp(node.name(), "mc:Fallback") != 0) {
        node = node.first_child();
        continue;
      }
      while (node && node != cell && !node.next_sibling()) node = node.parent();
      node = node && node != cell ? node.next_sibling() : pugi::xml_node();
    }
  }
  document->rowNotesHeld = held;
  V_LocalFree(cells, VK_SRC);
  if (area) *floor = area->Floor();
  return status;
}

int DocxNotes_DrawLineNotes(DocxDocument* document, int32_t firstLine, int32_t lastLine) {
  using namespace docx_notes_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!document->rendering || !NotesLaidOut(document)) return VK_SUCCESS;
  DocxParaLayout& layout = document->para;
  const auto drawn = [&](const DocxNoteEntry& entry) {
    return entry.lineNumber >= firstLine && entry.lineNumber <= lastLine;
  };
  if (std::none_of(layout.notes, layout.notes + layout.noteCount, drawn)) return VK_SUCCESS;
  int status = VK_SUCCESS;
  NoteArea area(document, DocxNotes_FloorBelow(document, document->y));
  for (int32_t i = 0; i < layout.noteCount && status == VK_SUCCESS; ++i) {
    // The entry is copied: laying the note out may grow the list.
    const DocxNoteEntry entry = layout.notes[i];
    if (!drawn(entry)) continue;
    double height = 0;
    // The note's own mark shows its number, not the count the paragraph reached.
    const int32_t counter = document->footnoteCounter;
    document->footnoteCounter = entry.pageNumber - 1;
    status = area.Draw(entry.noteId, &height);
    document->footnoteCounter = counter;
  }
  return status;
}
