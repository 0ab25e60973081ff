/*
 * Creates the document object, prepares it for a parse and takes the whole content tree down
 * again. RtfDocument_New comes first, then RtfDocument_Init; RtfDocument_ReleaseContent empties
 * the object for another parse, and RtfDocument_Free ends it. Freeing runs down from the document
 * through stories, items, paragraphs or rows, and cells, and it recurses, because cells hold items
 * again and note runs hold stories. The public free functions for parts of the tree release what a
 * record holds, while the record's own block is left to the caller, as it may be an entry of an
 * array.
 */
#include "RtfModel.h"

#include <cstring>
#include <new>

#include "DrawObjects.h"
#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfLayout.h"
#include "RtfLists.h"
#include "RtfText.h"
#include "RtfMemory.h"
#include "vkdrw.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {


// Unlike the public free functions, this one also frees the record itself, so the caller has to
// drop its pointer.
void FreeText(RtfText* text) {
  if (!text) return;
  RtfMem_Free(text->utf8, __LINE__);
  RtfMem_Free(text, __LINE__);
}

void FreeItems(RtfContentItem* items, int32_t capacity) {
  if (!items) return;
  // The walk covers the capacity, not the item count, so an item filled in but not yet counted is
  // freed too. It tests the pointers and not `kind`, which is why unused entries must be zero.
  for (int32_t i = 0; i < capacity; ++i) {
    RtfContentItem& item = items[i];
    if (item.paragraph) {
      RtfParagraph_Free(item.paragraph);
      RtfMem_Free(item.paragraph, __LINE__);
    }
    if (item.row) {
      RtfTableRow_Free(item.row);
      RtfMem_Free(item.row, __LINE__);
    }
    RtfMem_Free(item.breakKind, __LINE__);
  }
  RtfMem_Free(items, __LINE__);
}

void FreeLayout(RtfLayoutContext* layout) {
  if (!layout) return;
  // The engine is still null when RtfDocument_Init failed before or while creating it.
  if (layout->engine) V_Drw_Destroy(layout->engine);
  RtfPageCalc_FreePages(layout);
  RtfCharWidthCache_Free(layout->widthCache);
  RtfMem_Free(layout, __LINE__);
}
}  // namespace

RtfDocument* RtfDocument_New() {
  void* memory = V_LocalAllocInit(1, sizeof(RtfDocument), __LINE__, kRtfTrackName);
  if (!memory) return nullptr;
  // The object is constructed inside a kernel block, so plain delete must not be used on it:
  // RtfDocument_Free calls the destructor and then returns the block.
  auto* document = new (memory) RtfDocument();
  document->pageCount = 1;
  document->docCoreFile = -1;
  // Paired with V_ResourceRemove in RtfDocument_Free, which has to pass the same kind and name.
  V_ResourceAdd(VK_RESOURCE_OBJECT, document, __LINE__, kRtfTrackName);
  return document;
}

RtfParagraph* RtfParagraph_New() { return RtfMem_New<RtfParagraph>(__LINE__); }

RtfTableRow* RtfTableRow_New(int32_t* counter) {
  auto* row = RtfMem_New<RtfTableRow>(__LINE__);
  if (!row) return nullptr;
  // A row is handed out only with its cell array in place, so callers can use cells[0] at once. If
  // the array fails, the row goes too and the caller sees null.
  if (RtfArray_GrowRowCells(&row->cells, 0, &row->cellCapacity, counter) != VK_SUCCESS) {
    RtfMem_Free(row, __LINE__);
    return nullptr;
  }
  return row;
}

// The run's own block is not freed, because runs are entries of their paragraph's array. Clearing
// the pointers makes a second call on the same run harmless.
void RtfRun_Free(RtfRun* run) {
  if (!run) return;
  FreeText(run->text);
  run->text = nullptr;
  if (run->note) {
    // A note's story is a complete parser state with paragraphs and runs of its own, so this call
    // can come back to RtfRun_Free for the runs inside the note.
    RtfParserState_Free(run->note->story);
    RtfMem_Free(run->note->story, __LINE__);
    RtfMem_Free(run->note, __LINE__);
    run->note = nullptr;
  }
  RtfMem_Free(run->ptab, __LINE__);
  run->ptab = nullptr;
  RtfFieldInst_Free(static_cast<RtfFieldInst*>(run->field));
  run->field = nullptr;
  RtfDrawingObject_Free(static_cast<RtfDrawingObject*>(run->object));
  run->object = nullptr;
}

void RtfParagraph_Free(RtfParagraph* paragraph) {
  if (!paragraph) return;
  if (paragraph->runs) {
    // Goes to the capacity, so runs beyond runCount that already hold text or objects are not
    // lost.
    for (int32_t i = 0; i < paragraph->runCapacity; ++i) RtfRun_Free(&paragraph->runs[i]);
    RtfMem_Free(paragraph->runs, __LINE__);
  }
  paragraph->runs = nullptr;
  paragraph->runCount = paragraph->runCapacity = 0;
  RtfParaProps_FreeTabs(&paragraph->props);
  RtfParaLayout_Free(static_cast<RtfParaLayout*>(paragraph->layout));
  RtfListNumber_Free(static_cast<RtfListNumber*>(paragraph->listNumber));
  paragraph->listNumber = nullptr;
  paragraph->layout = nullptr;
}

void RtfTableCell_Free(RtfTableCell* cell) {
  if (!cell) return;
  RtfMem_Free(cell->layout, __LINE__);
  cell->layout = nullptr;
  // The items of a cell can be rows, so nested tables are freed by recursion through
  // RtfTableRow_Free.
  FreeItems(cell->items, cell->itemCapacity);
  cell->items = nullptr;
  cell->itemCount = cell->itemCapacity = 0;
}

void RtfTableRow_Free(RtfTableRow* row) {
  if (!row) return;
  RtfMem_Free(row->layout, __LINE__);
  row->layout = nullptr;
  if (row->cells) {
    for (int32_t i = 0; i < row->cellCapacity; ++i) RtfTableCell_Free(&row->cells[i]);
    RtfMem_Free(row->cells, __LINE__);
  }
  row->cells = nullptr;
  row->cellCount = row->cellCapacity = 0;
}

// Frees the story but not the record; RtfDocument_ReleaseContent frees the record afterwards.
void RtfHeaderFooter_Free(RtfHeaderFooter* record) {
  if (!record) return;
  RtfParserState_Free(record->story);
  RtfMem_Free(record->story, __LINE__);
  record->story = nullptr;
}

// For a fresh record only: a token array or name already held would be overwritten, not freed. The
// number and the three links get start values other than the 0 that memset leaves.
void RtfStyle_Init(RtfStyle* style) {
  if (!style) return;
  std::memset(style, 0, sizeof *style);
  style->number = -1;
  style->basedOn = style->nextStyle = style->link = 222;
}

void RtfStyle_Free(RtfStyle* style) {
  if (!style) return;
  RtfMem_Free(style->tokens, __LINE__);
  RtfMem_Free(style->name, __LINE__);
  style->tokens = nullptr;
  style->name = nullptr;
}

// Works on a half-built story as well, since missing parts are null and skipped. The story's own
// block stays with the caller.
void RtfParserState_Free(RtfParserState* story) {
  if (!story) return;
  FreeItems(story->items, story->itemCapacity);
  story->items = nullptr;
  story->itemCount = story->itemCapacity = 0;
  // The paragraph and row still being read are separate blocks outside the item list, so they need
  // their own release.
  if (story->curParagraph) {
    RtfParagraph_Free(story->curParagraph);
    RtfMem_Free(story->curParagraph, __LINE__);
    story->curParagraph = nullptr;
  }
  if (story->curRow) {
    RtfTableRow_Free(story->curRow);
    RtfMem_Free(story->curRow, __LINE__);
    story->curRow = nullptr;
  }
  if (story->nestedRows) {
    // nestedRows is an array of pointers, so both the row's content and its block are freed, up to
    // the count in use.
    for (int32_t i = 0; i < story->nestedRowCount; ++i) {
      RtfTableRow_Free(story->nestedRows[i]);
      RtfMem_Free(story->nestedRows[i], __LINE__);
    }
    RtfMem_Free(story->nestedRows, __LINE__);
    story->nestedRows = nullptr;
    story->nestedRowCount = 0;
  }
  for (RtfGroupState* saved = story->groupStack; saved;) {
    // The link has to be read before the block that holds it is freed.
    RtfGroupState* below = saved->below;
    RtfGroupState_FreeArrays(saved);
    RtfMem_Free(saved, __LINE__);
    saved = below;
  }
  story->groupStack = nullptr;
  story->groupBytes = 0;
  RtfGroupState_FreeArrays(&story->group);
  RtfMem_Free(story->group.nestedCells, __LINE__);
  story->group.nestedCells = nullptr;
  story->group.nestedCellCapacity = 0;
}

// Copies the document's defaults into the story, so the default character properties, code page
// and settings must be set before the call. On failure the parts already made stay attached to the
// state, and RtfParserState_Free releases them.
int RtfDocument_InitBodyState(RtfDocument* document, RtfParserState* state) {
  if (!document || !state) return VK_ERR_FORMAT;
  RtfCharProps_Copy(&state->group.charProps, &document->defaultCharProps);
  // Must follow the copy, which would otherwise overwrite the document's code page with that of
  // the default properties.
  state->group.charProps.codePage = document->codePage;
  RtfParaProps_Reset(&state->group.paraProps, document->settings.widowControl);
  RtfSection_InitFromDocument(&state->group.sectionProps, &document->settings);
  state->group.ucSkip = 1;
  state->group.lowFont = state->group.lowFontSize = state->group.highFont = state->group.highFontSize = -1;
  state->group.deleted = 0;
  // The state starts zeroed, but 0 could be taken for a stored byte, so -1 marks that no lead byte
  // is waiting.
  state->pendingLead = -1;
  // Room for 500 items at first, and growth by 500 unless the memory counter is under pressure.
  int status = RtfArray_GrowContentItems(&state->items, 0, &state->itemCapacity, &document->memoryCounter, 500);
  if (status != VK_SUCCESS) return status;
  state->curParagraph = RtfParagraph_New();
  if (!state->curParagraph) return RtfMem_Failed(sizeof(RtfParagraph));
  state->curRow = RtfTableRow_New(&document->memoryCounter);
  if (!state->curRow) return RtfMem_Failed(sizeof(RtfTableRow));
  return RtfArray_GrowCellDefs(&state->group.cells, 0, &state->group.cellCapacity, &document->memoryCounter);
}

// Expects a new or released document, because the body, section and layout pointers are
// overwritten without being freed. A failure returns at once with nothing undone: what was built
// hangs on the document, and RtfDocument_ReleaseContent can free it.
int RtfDocument_Init(RtfDocument* document) {
  if (!document) return VK_ERR_FORMAT;
  RtfCharProps_Reset(&document->defaultCharProps);
  RtfParaProps_Reset(&document->defaultParaProps, document->settings.widowControl);
  RtfDocSettings_Reset(&document->settings);
  document->body = RtfMem_New<RtfParserState>(__LINE__);
  if (!document->body) return RtfMem_Failed(sizeof(RtfParserState));
  int status = RtfDocument_InitBodyState(document, document->body);
  if (status != VK_SUCCESS) return status;
  // With no array yet, a count of 0 allocates exactly one section. The count is raised only after
  // that has succeeded, so the release loop never walks a missing array.
  status = RtfArray_GrowSections(&document->sections, 0, &document->sectionCapacity);
  if (status != VK_SUCCESS) return status;
  document->sectionCount = 1;
  RtfSection_InitFromDocument(&document->sections[0].props, &document->settings);
  document->layout = RtfMem_New<RtfLayoutContext>(__LINE__);
  if (!document->layout) return RtfMem_Failed(sizeof(RtfLayoutContext));
  status = V_Drw_Create(V_Drw_GetDefaultEngine(), &document->layout->engine);
  if (status != VK_SUCCESS) return status;
  DrawObjs_SetHighQuality(document->layout->engine);
  document->layout->layoutResolution = 150.0;
  return VK_SUCCESS;
}

void RtfDocument_ReleaseContent(RtfDocument* document) {
  if (!document) return;
  // Kept across a new parse: the output resolution the host gave.
  const double output = document->layout ? document->layout->outputResolution : 0.0;
  FreeLayout(document->layout);
  document->layout = nullptr;
  (void)output;
  if (document->sections) {
    for (int32_t i = 0; i < document->sectionCount; ++i) {
      RtfSectionLayout_Free(&document->sections[i]);
      for (RtfHeaderSlot& slot : document->sections[i].slots) {
        // Slots can point at a record they do not own. Freeing just the owned ones keeps a shared
        // record from being freed twice.
        if (slot.owned && slot.record) {
          RtfHeaderFooter_Free(slot.record);
          RtfMem_Free(slot.record, __LINE__);
        }
        slot = RtfHeaderSlot{};
      }
    }
    RtfMem_Free(document->sections, __LINE__);
  }
  document->sections = nullptr;
  document->sectionCount = 0;
  document->sectionCapacity = 0;
  if (document->body) {
    RtfParserState_Free(document->body);
    RtfMem_Free(document->body, __LINE__);
    document->body = nullptr;
  }
  for (RtfFont* font = document->fonts; font;) {
    RtfFont* next = font->next;
    RtfMem_Free(font, __LINE__);
    font = next;
  }
  document->fonts = document->lastFont = nullptr;
  document->fontCount = 0;
  RtfMem_Free(document->colors, __LINE__);
  document->colors = nullptr;
  document->colorCount = 0;
  // Styles hold a token array and a name in blocks of their own, so RtfStyle_Free runs before the
  // block is freed; the fonts above keep their names inline.
  for (RtfStyle* style = document->styles; style;) {
    RtfStyle* next = style->next;
    RtfStyle_Free(style);
    RtfMem_Free(style, __LINE__);
    style = next;
  }
  document->styles = document->lastStyle = nullptr;
  document->styleCount = 0;
  RtfParaProps_FreeTabs(&document->defaultParaProps);
  RtfList_FreeAll(document);
  // Back to the start value that RtfDocument_New gives, so that a new parse begins from the same
  // state.
  document->pageCount = 1;
  document->memoryCounter = 0;
  document->pageWidthSeen = document->pageHeightSeen = 0;
  document->eastAsianBodyFont = document->defaultCharPropsSeen = 0;
  document->codePage = 0;
}

void RtfDocument_Free(RtfDocument* document) {
  if (!document) return;
  // The content goes first, while the object that points to it is still valid. The tracker entry,
  // the builder, the destructor and the block follow, and the pointer is dead afterwards.
  RtfDocument_ReleaseContent(document);
  V_ResourceRemove(VK_RESOURCE_OBJECT, document, __LINE__, kRtfTrackName);
  document->builder.Release();
  document->~RtfDocument();
  V_LocalFree(document, __LINE__, kRtfTrackName);
}
