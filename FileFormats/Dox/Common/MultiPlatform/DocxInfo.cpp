// The load and render entries of the layout and the body pass: the load
// paginates the whole body once and leaves one page state per page in the
// load context; a render restarts the pass at its page's state and draws it.
#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <new>

#include "ApiUtils.h"
#include "DocxAreaBinding.h"
#include "DocBuilder.h"
#include "Docx.h"
#include "DocxBody.h"
#include "DocxDrawingObject.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxFont.h"
#include "DocxHdrFtr.h"
#include "DocxMath.h"
#include "DocxMeasureCache.h"
#include "DocxNotes.h"
#include "DocxPageDecor.h"
#include "DocxPageItems.h"
#include "DocxProps.h"
#include "DocxSection.h"
#include "DocxSdtBlock.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "DocxVml.h"
#include "DocxSettings.h"
#include "DocxStyle.h"
#include "DocxTableDivisions.h"
#include "DocxUnZip.h"
#include "DocxVmlRead.h"
#include "DocxWrapArea.h"
#include "FieldFormula.h"
#include "FilterContract.h"
#include "DrawText.h"
#include "DocxXml.h"
#include "DrawObjects.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_info_detail {

constexpr int32_t kInitialPageRecords = 100;
constexpr int32_t kPageRecordGrowth = 101;

// What the load hands to the context beyond its page table.
void ReleaseContextLayoutData(DocxLoadContext* context) {
  // The arrays hang off the page states, so this has to run while context->pages is still there;
  // the page array itself is left to the caller. Each pointer is cleared after its release, which
  // lets the function run twice on one context.
  for (int32_t i = 0; context->pages && i < context->pageCount; ++i) {
    DocxFreeAbstractNumArray(context->pages[i].numberingSnapshot, context->pages[i].numberingSnapshotCount);
    context->pages[i].numberingSnapshot = nullptr;
    context->pages[i].numberingSnapshotCount = 0;
    V_LocalFree(context->pages[i].anchoredObjects, VK_SRC);
    context->pages[i].anchoredObjects = nullptr;
    context->pages[i].anchoredObjectCount = 0;
    V_LocalFree(context->pages[i].wrapAreas, VK_SRC);
    context->pages[i].wrapAreas = nullptr;
    context->pages[i].wrapAreaCount = 0;
    DocxFlow_FreeColumnStates(context->pages[i].columnStates);
    context->pages[i].columnStates = nullptr;
  }
  if (context->sections) {
    DocxSection_FreeList(context->sections);
    V_LocalFree(context->sections, VK_SRC);
    context->sections = nullptr;
  }
  // Only the array of node handles is freed. The nodes belong to the XML tree of the main part.
  V_LocalFree(context->shapeTypes, VK_SRC);
  context->shapeTypes = nullptr;
  context->shapeTypeCount = 0;
}

// Drops what an earlier load left in the context, so a second load cannot leak.
void ClearEarlierLoad(DocxLoadContext* context) {
  // The callback is set once a load has handed its data over, so a fresh context skips it. It must
  // come before the page array is freed, or the snapshots, areas and objects that the pages point
  // to would be lost.
  if (context->releaseLayoutData) context->releaseLayoutData(context);
  V_LocalFree(context->pages, VK_SRC);
  context->pages = nullptr;
  context->pageCount = 0;
  if (context->measureEngine) V_Drw_Destroy(context->measureEngine);
  context->measureEngine = nullptr;
  DocxMeasure_FreeCache(context->measureCache);
  context->measureCache = nullptr;
}

// On failure *out is null, so callers can set their ownership flag from the status and nothing is
// destroyed that was never made.
int MakeEngine(vkdrw::Engine** out) {
  *out = nullptr;
  const int status = V_Drw_Create(V_Drw_GetDefaultEngine(), out);
  if (status != VK_SUCCESS) {
    *out = nullptr;
    return status;
  }
  DrawObjs_SetHighQuality(*out);
  return VK_SUCCESS;
}

// The main part and its w:document root: 1, -1, -7 missing or malformed, -9 no root.
int OpenMainPart(DocxDocument* document, DocxLoadContext* context) {
  // Renders share the context: once the root is known they only read it.
  if (context->mainPart.root && context->mainPart.xmlPart &&
      context->mainPart.xmlPart->loadStatus == kDocxPartLoaded) {
    const pugi::xml_node root(context->mainPart.root);
    document->mainPart = &context->mainPart;
    // The root is kept in the shared context but strictness is kept in each document record, so it
    // is read again on this short path too.
    document->strictConformance = std::strcmp(root.attribute("w:conformance").value(), "strict") == 0;
    return VK_SUCCESS;
  }
  if (!context->mainPart.xmlPart || context->mainPart.xmlPart->loadStatus != kDocxPartLoaded) {
    // A failed open means no memory only when no part record came back at all. A record that
    // exists but is not loaded falls to the next test and becomes a read failure.
    if (!Docx_OpenPart(document, &context->mainPart, "word/document.xml") && !context->mainPart.xmlPart)
      return VK_ERR_NO_MEMORY;
    if (!context->mainPart.xmlPart || context->mainPart.xmlPart->loadStatus != kDocxPartLoaded)
      return VK_ERR_FILE_READ;
  }
  const pugi::xml_node root = context->mainPart.xmlPart->xml->child("w:document");
  if (!root) return VK_ERR_FORMAT;
  // The root is stored only after the part has loaded and w:document was found, and it is what the
  // short path at the top tests. After a failure the next call therefore tries again.
  context->mainPart.root = root.internal_object();
  document->mainPart = &context->mainPart;
  document->strictConformance = std::strcmp(root.attribute("w:conformance").value(), "strict") == 0;
  return VK_SUCCESS;
}

// A null root gives an empty pugixml node here, so walking the children of the result simply finds
// none.
pugi::xml_node BodyOf(const DocxLoadContext* context) {
  return pugi::xml_node(context->mainPart.root).child("w:body");
}

// Sections carry their page numbering over a change when the new one has no start.
void CarryNumbering(DocxPageState* pages, int32_t count) {
  // Works on neighbouring pages in page order, so a section that received a start here can pass it
  // on to the one after it. Pages with equal section indexes are skipped, which means only the
  // first page of a new section changes anything.
  for (int32_t i = 1; i < count; ++i) {
    const DocxSectionProps* previous = pages[i - 1].section;
    DocxSectionProps* current = pages[i].section;
    if (!previous || !current || previous->index == current->index) continue;
    if (previous->hasNumberingStart == 1 && current->firstPage >= previous->firstPage &&
        current->hasNumberingStart == 0) {
      current->hasNumberingStart = 1;
      current->numberingValue = current->firstPage;
      // Wide arithmetic: a w:start of 2^31-1 must not overflow.
      const int64_t start = static_cast<int64_t>(current->firstPage) - previous->firstPage + previous->numberingStart;
      // Pages since the previous section's start are added to its start number: a section from
      // page 1 numbered from 5, followed by one from page 4, gives 4 - 1 + 5 = 8. The result is
      // held between 0 and 2^30.
      current->numberingStart = static_cast<int32_t>(start < 0 ? 0 : start > (1 << 30) ? (1 << 30) : start);
    }
  }
}

// A page holding lines of a paragraph broken over its pages beside its late
// areas: the areas the pagination placed on the pages after the paragraph's
// first, each with that page's distance from it.
void CollectLateDeepAreas(DocxDocument* document, const DocxLoadContext* context) {
  DocxPageState* state = &document->resumeState;
  state->lateDeepCount = 0;
  // lateDeepElement is stored one-based so that 0 can mean none; after the subtraction that is -1
  // and the function ends with a count of 0.
  const int32_t start = state->lateDeepStart, element = state->lateDeepElement - 1;
  if (element < 0 || start < 1 || start > context->pageCount) return;
  for (int32_t level = 1; level <= kDocxMaxLateLevels && start + level <= context->pageCount; ++level) {
    // Pages are counted from 1 but stored from 0: with start 3, level 1 reads pages[3], which is
    // page 4, one page after the start.
    const DocxPageState& page = context->pages[start + level - 1];
    for (int32_t i = 0; page.wrapAreas && i < page.wrapAreaCount; ++i) {
      const DocxWrapArea& area = page.wrapAreas[i];
      if (area.late != kDocxLateBeside || area.elementIndex != element) continue;
      // The box is ordered x, y, height, width. Swapping the last two would compile and give areas
      // of the wrong shape.
      const double box[4] = {area.x, area.y, area.height, area.width};
      if (!DocxWrapArea_SetLate(document, state->lateDeepCount, box, area.side, level)) return;
      ++state->lateDeepCount;
    }
  }
}

// Copies one page's record into the state its render resumes from. The snapshot, wrap areas,
// anchored objects and column states are moved as bare pointers, so the record must be emptied
// afterwards; otherwise two owners would free the same arrays.
void FillPageState(DocxPageState* state, const DocxPageRecord& record) {
  state->firstElement = record.firstElement;
  state->firstNode = record.firstNode;
  state->firstChild = record.firstChild;
  state->firstLine = record.firstLine;
  state->firstRow = record.firstRow;
  state->firstRowY = record.firstRowY;
  state->firstRowPart = record.firstRowPart;
  state->lastTableAtRowZero = record.lastTableAtRowZero;
  state->headerRepeatRow = record.headerRepeatRow;
  state->lastHeaderRow = record.lastHeaderRow;
  state->repeatHeaderRows = record.repeatHeaderRows;
  state->firstResume = record.firstResume;
  state->firstSplit = record.firstSplit;
  state->firstRowMark = record.firstRowMark;
  state->firstRowLabels = record.firstRowLabels;
  state->firstRowColumnRoom = record.firstRowColumnRoom;
  state->firstRowColumnParts = record.firstRowColumnParts;
  state->lastElement = record.lastElement;
  state->lastChild = record.lastChild;
  state->lastLine = record.lastLine;
  state->lastRow = record.lastRow;
  state->lastSplit = record.lastSplit;
  state->lastRowYValid = record.lastRowYValid;
  state->lastRowY = record.lastRowY;
  state->lastRowMark = record.lastRowMark;
  state->section = record.section;
  state->numberingSnapshot = record.numberingSnapshot;
  state->numberingSnapshotCount = record.numberingSnapshotCount;
  state->wrapAreas = record.wrapAreas;
  state->wrapAreaCount = record.wrapAreaCount;
  state->wrapAreaCapacity = record.wrapAreaCapacity;
  state->anchoredObjects = record.anchoredObjects;
  state->anchoredObjectCount = record.anchoredObjectCount;
  state->columnStates = record.columnStates;
  state->carriedSpacing = record.carriedSpacing;
  state->footnoteAreaHeight = record.footnoteAreaHeight;
  state->footnoteSeparatorHeight = record.footnoteSeparatorHeight;
  state->footnoteTrailing = record.footnoteTrailing;
  state->footnoteNumber = record.footnoteNumber;
  state->footnoteStateSaved = record.footnoteStateSaved;
  state->inTocField = record.inTocField;
  state->lastElementFlag = record.lastElementFlag;
  state->displayPageNumber = record.displayPageNumber;
  state->hardBreakTop = record.hardBreakTop;
  state->wrapCarrySet = record.wrapCarrySet;
  state->wrapCarryTop = record.wrapCarryTop;
  state->wrapCarryBottom = record.wrapCarryBottom;
  state->wrapCarryStart = record.wrapCarryStart;
  state->lateDeepElement = record.lateDeepElement;
  state->lateDeepStart = record.lateDeepStart;
  state->stackElement = record.stackElement;
  state->stackFrame = record.stackFrame;
  state->stackOffset = record.stackOffset;
  // Page sizes and distances lose their fractions here, so 816.6 becomes 816. The numbering fields
  // are read from the section at this moment, which is why CarryNumbering has to be finished
  // before.
  if (const DocxSectionProps* section = record.section) {
    state->pageHeight = static_cast<int32_t>(section->pageHeight);
    state->pageWidth = static_cast<int32_t>(section->pageWidth);
    state->marginTop = static_cast<int32_t>(section->marginTop);
    state->marginBottom = static_cast<int32_t>(section->marginBottom);
    state->marginLeft = static_cast<int32_t>(section->marginLeft);
    state->marginRight = static_cast<int32_t>(section->marginRight);
    state->headerDistance = static_cast<int32_t>(section->headerDistance);
    state->footerDistance = static_cast<int32_t>(section->footerDistance);
    state->numberingRestartPage = section->numberingValue;
    state->sectionFirstPage = section->firstPage;
  }
}

// Puts the current records back to the document defaults, so that what one body element set does
// not reach the next. MakePropertyRecords must have run, since all four records come from its
// blocks.
void ResetCurrentProperties(DocxDocument* document) {
  DocxRunProps::CopyFrom(document->currentRun, document->defaultRun, 0);
  DocxParaProps::CopyFrom(document->currentPara, document->defaultPara);
}

// Gathers the v:shapetype nodes anywhere in the main part, once per context: a list already there
// is kept, and finding none is a success that leaves the pointer null. The handles stay usable
// only as long as the main part's XML tree does.
int CollectShapeTypes(DocxLoadContext* context) {
  if (context->shapeTypes) return VK_SUCCESS;
  const pugi::xpath_node_set found = pugi::xml_node(context->mainPart.root).select_nodes("//v:shapetype");
  if (found.empty()) return VK_SUCCESS;
  context->shapeTypes = static_cast<DocxNode*>(V_LocalAllocInit(found.size(), sizeof(DocxNode), VK_SRC));
  if (!context->shapeTypes) return VK_ERR_NO_MEMORY;
  for (const pugi::xpath_node& node : found) context->shapeTypes[context->shapeTypeCount++] = node.node().internal_object();
  return VK_SUCCESS;
}

// The document-core road: paragraphs (also inside block content tags) go to
// the builder through the paragraph parser; the layout draws nothing.
// The next section of the body to the builder: the first sets the page,
// later ones shift the indents by their margins.
int EmitNextSection(DocxDocument* document) {
  // sectionToBuilder counts the sections already sent, so that many steps along the list reach the
  // next one. When the list is used up the answer is success and the count does not move, which
  // callers can use to tell whether a section was really started.
  DocxSectionProps* section = document->firstSection;
  for (int32_t i = 0; section && i < document->reader.sectionToBuilder; ++i) section = section->next;
  if (!section) return VK_SUCCESS;
  ++document->reader.sectionToBuilder;
  // SectionToBuilderProps reads currentSection, so the section to send is put there for the call
  // and the old one restored, leaving the position of the layout untouched.
  DocxSectionProps* current = document->currentSection;
  document->currentSection = section;
  DocxBuilderSectionProps props;
  std::memset(&props, 0, sizeof props);
  document->SectionToBuilderProps(&props);
  document->currentSection = current;
  DocBuilderPageSetup setup = {props.pageWidth,    props.pageHeight,   props.titlePage, props.headerDistance,
                               props.footerDistance, props.marginTop,  props.marginBottom, props.marginLeft,
                               props.marginRight,  props.gutter};
  return document->builder->SetSectionProps(&setup);
}

int EmitElement(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow, int32_t depth) {
  // The first section goes out before the first element, whatever its kind, so the builder knows
  // the page before it receives any content.
  if (!document->reader.sectionToBuilder) {
    const int status = EmitNextSection(document);
    if (status != VK_SUCCESS) return status;
  }
  const char* name = element.name();
  if (std::strcmp(name, "w:p") == 0) {
    const int32_t children = static_cast<int32_t>(std::distance(element.begin(), element.end()));
    int status = DocxParser_ParseParagraph(document, element.first_child().internal_object(), flow, 0, 0, children,
                                           nullptr, 0);
    if (status == kDocxParseTableInRun) {
      // As on the page road: the paragraph gives way to its first table.
      const pugi::xml_node table = element.find_node([](const pugi::xml_node& n) {
        return std::strcmp(n.name(), "w:tbl") == 0;
      });
      status = table ? DocxTable_EmitToBuilder(document, table.internal_object(), 0) : VK_SUCCESS;
    }
    // A paragraph holding a w:sectPr ends its section.
    if (status == VK_SUCCESS && element.child("w:pPr").child("w:sectPr")) {
      // EmitNextSection succeeds even when no section is left, so only a grown count shows that
      // one began. Without this comparison a closing w:sectPr with nothing after it could add a
      // page break.
      const int32_t emitted = document->reader.sectionToBuilder;
      status = EmitNextSection(document);
      // A section that starts a page starts it in the document too.
      const DocxSectionProps* started = document->firstSection;
      // Starting at 1 stops at the section just sent, not the one after it: with a count of 2 the
      // loop makes one step, to the second section.
      for (int32_t i = 1; started && i < document->reader.sectionToBuilder; ++i) started = started->next;
      if (status == VK_SUCCESS && document->reader.sectionToBuilder > emitted && started &&
          started != document->firstSection && started->sectionType != 2)
        status = document->builder->AddPageBreak();
    }
    return status;
  }
  if (std::strcmp(name, "w:tbl") == 0) return DocxTable_EmitToBuilder(document, element.internal_object(), 0);
  if (std::strcmp(name, "w:sdt") == 0) {
    if (depth >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
    // Its items, nested controls' included, as the page road lays them out.
    return DocxSdtBlock_EmitItems(
        document, element.internal_object(),
        [](DocxDocument* d, pugi::xml_node_struct* item, void* context) {
          return EmitElement(d, pugi::xml_node(item), static_cast<DocxFlowContext*>(context), 1);
        },
        flow);
  }
  return VK_SUCCESS;
}

// One body element. The kinds whose layout lands later are measured as
// nothing for now; drawings answer 1 until their readers exist.
int LayoutElement(DocxDocument* document, const pugi::xml_node& element, DocxFlowContext* flow) {
  // Each element starts with an empty flow, and LayoutBody releases what it collected. A document
  // with a builder takes the emitting road before any layout function is considered.
  std::memset(flow, 0, sizeof *flow);
  const char* name = element.name();
  if (document->builder) return EmitElement(document, element, flow, 0);
  if (std::strcmp(name, "w:p") == 0) return DocxText_LayoutParagraph(document, element.internal_object(), flow);
  if (std::strcmp(name, "w:tbl") == 0) return DocxTable_LayoutBodyTable(document, element.internal_object());
  if (std::strcmp(name, "w:sdt") == 0) return DocxSdtBlock_Layout(document, element.internal_object(), flow);
  if (std::strcmp(name, "w:pict") == 0 || std::strcmp(name, "w:ins") == 0) flow->drawObjectsNow = 1;
  return Docx_IgnoreElement(document, element);
}

// The builder of one document-core load, in kernel memory; released with
// its handles on every way out.
class DocxBuilderHolder {
public:
  DocxBuilderHolder() = default;
  // Copying is forbidden because two holders would destroy and free the same builder.
  DocxBuilderHolder(const DocxBuilderHolder&) = delete;
  DocxBuilderHolder& operator=(const DocxBuilderHolder&) = delete;
  ~DocxBuilderHolder() {
    if (!builder_) return;
    // The builder was constructed in place inside a kernel block, so a plain delete would not fit:
    // the destructor is called by hand, then the resource entry is removed, then the block is
    // freed.
    builder_->~DocCoreBuilder();
    V_ResourceRemove(VK_RESOURCE_ARRAY, builder_, VK_SRC);
    V_LocalFree(builder_, VK_SRC);
  }
  bool Make() {
    void* block = V_LocalAlloc(1, sizeof(DocCoreBuilder), VK_SRC);
    if (!block) return false;
    V_ResourceAdd(VK_RESOURCE_ARRAY, block, VK_SRC);
    builder_ = new (block) DocCoreBuilder();
    return true;
  }
  DocCoreBuilder* get() const { return builder_; }

private:
  DocCoreBuilder* builder_ = nullptr;
};

}  // namespace docx_info_detail

// ---- Life of the document ------------------------------------------------------

void DocxFreeFlowContext(DocxFlowContext* flow) {
  // The pointers and the count are cleared as well as freed, so the same flow can be filled again
  // or released twice.
  if (!flow) return;
  V_LocalFree(flow->deferred, VK_SRC);
  V_LocalFree(flow->hyperlinkAnchor, VK_SRC);
  V_LocalFree(flow->hyperlinkTarget, VK_SRC);
  flow->deferred = nullptr;
  flow->hyperlinkAnchor = flow->hyperlinkTarget = nullptr;
  flow->deferredCount = 0;
}

void DocxDocument::Init(DocxDocument* document) {
  if (!document) return;
  // Everything starts as zero: pointers null, counts 0 and ownership flags off. The release
  // functions rely on this when a load or render stops half-way. The table row is the one
  // exception, with -1 in place of row 0.
  std::memset(document, 0, sizeof *document);
  document->reader.tableRow = -1;
}

DocxDocument* DocxDocument::New() {
  // Init clears the whole record: one pass over it, not two.
  auto* document = static_cast<DocxDocument*>(V_LocalAlloc(1, sizeof(DocxDocument), VK_SRC));
  if (!document) return nullptr;
  Init(document);
  V_ResourceAdd(VK_RESOURCE_ARRAY, document, VK_SRC);
  return document;
}

void DocxDocument::FreePageTable() {
  // Walks the whole capacity and not just the pages in use. That works because ReservePages clears
  // every record it adds, so unused ones hold null pointers and zero counts.
  for (int32_t i = 0; pageTable && i < pageTableCapacity; ++i) {
    DocxFreeAbstractNumArray(pageTable[i].numberingSnapshot, pageTable[i].numberingSnapshotCount);
    V_LocalFree(pageTable[i].anchoredObjects, VK_SRC);
    V_LocalFree(pageTable[i].wrapAreas, VK_SRC);
    DocxFlow_FreeColumnStates(pageTable[i].columnStates);
  }
  V_LocalFree(pageTable, VK_SRC);
  pageTable = nullptr;
  pageTableCapacity = 0;
}

void DocxDocument::FreePageTableIfAny() {
  if (pageTable) FreePageTable();
}

// Releases what one layout pass built, and leaves styles, sections and the page bitmap alone. A
// render calls it before handing over its bitmap and ReleaseLoadState calls it again, so the
// pointers and counts freed here are also reset.
void DocxDocument::FreeLayoutResources() {
  DrawObjs_ReleaseKeptText(keptText);
  V_LocalFree(keptText, VK_SRC);
  keptText = nullptr;
  // An engine supplied by the host is only forgotten; one made for this document is destroyed.
  if (ownsPageEngine && pageEngine) V_Drw_Destroy(pageEngine);
  pageEngine = nullptr;
  ownsPageEngine = 0;
  FreePageTableIfAny();
  V_LocalFree(wrapAreas, VK_SRC);
  wrapAreas = nullptr;
  wrapAreaCount = wrapAreaCapacity = 0;
  DocxWrapArea_FreeOther(this);
  DocxWrapArea_FreeLate(this);
  V_LocalFree(anchoredObjects, VK_SRC);
  anchoredObjects = nullptr;
  anchoredObjectCount = 0;
  V_LocalFree(cellFrontObjects, VK_SRC);
  cellFrontObjects = nullptr;
  cellFrontObjectCount = 0;
  V_LocalFree(pendingText, VK_SRC);
  pendingText = nullptr;
  DocxText_FreeLines(&para);
  DocxNotes_Free(this);
  DocxFlow_Free(this);
}

void DocxDocument::FreeFieldResult() {
  V_LocalFree(fieldText, VK_SRC);
  fieldText = nullptr;
  V_LocalFree(fieldSpans, VK_SRC);
  fieldSpans = nullptr;
  fieldSpanCount = fieldSpanCapacity = 0;
}

// Records from which position of the field text a run's formatting applies. Starts rise from span
// to span, and a run formatted like the last span adds nothing: bold at 0, bold at 5 and italic at
// 9 give two spans, at 0 and 9. A further run at 9 replaces the italic one. A null run or a
// negative start is ignored as a success.
int32_t DocxDocument::KeepFieldSpan(int32_t start, const DocxRunProps* run) {
  if (!run || start < 0) return VK_SUCCESS;
  if (fieldSpanCount > 0) {
    DocxFieldSpan& last = fieldSpans[fieldSpanCount - 1];
    // Nothing was added since the last run: this one takes its place.
    if (last.start >= start) {
      DocxRunProps::CopyFrom(&last.run, run, 1);
      return VK_SUCCESS;
    }
    if (DocxRunProps::Same(&last.run, run)) return VK_SUCCESS;
  }
  // At the limit further formatting is dropped without a failure, and the last span goes on to the
  // end of the text.
  if (fieldSpanCount >= kDocxMaxFieldSpans) return VK_SUCCESS;
  if (fieldSpanCount == fieldSpanCapacity) {
    // Capacity runs 4, 8, 16 and so on, cut off at kDocxMaxFieldSpans. The old array is freed only
    // after its spans are copied, so running out of memory leaves the existing spans intact.
    const int32_t capacity = fieldSpanCapacity ? std::min(fieldSpanCapacity * 2, kDocxMaxFieldSpans) : 4;
    auto* grown = static_cast<DocxFieldSpan*>(V_LocalAlloc(capacity, sizeof(DocxFieldSpan), VK_SRC));
    if (!grown) return VK_ERR_NO_MEMORY;
    if (fieldSpanCount) std::memcpy(grown, fieldSpans, fieldSpanCount * sizeof(DocxFieldSpan));
    V_LocalFree(fieldSpans, VK_SRC);
    fieldSpans = grown;
    fieldSpanCapacity = capacity;
  }
  DocxFieldSpan& span = fieldSpans[fieldSpanCount++];
  span.start = start;
  std::memcpy(&span.run, run, sizeof *run);
  return VK_SUCCESS;
}

void DocxDocument::FreeFieldTexts() {
  FreeFieldResult();
  V_LocalFree(secondFieldText, VK_SRC);
  secondFieldText = nullptr;
  secondFieldLength = 0;
}

// Undoes a load or a render from any point it reached. Engines and sections can be borrowed from
// the load context, so each is released only when its ownership flag is set; styles, lists, fonts
// and property records are released without such a flag.
void DocxDocument::ReleaseLoadState(DocxDocument* document) {
  if (!document) return;
  document->FreeLayoutResources();
  if (document->ownsMeasureEngine && document->measureEngine) V_Drw_Destroy(document->measureEngine);
  document->measureEngine = nullptr;
  document->ownsMeasureEngine = 0;
  DocxMeasure_FreeCache(document->measureCache);
  document->measureCache = nullptr;
  // A render that uses the context's section list leaves ownsSections at 0, and a finished load
  // has already handed its list over. In both cases freeing it here would break later renders.
  if (document->ownsSections && document->sections) {
    DocxSection_FreeList(document->sections);
    V_LocalFree(document->sections, VK_SRC);
  }
  document->sections = nullptr;
  document->ownsSections = 0;
  document->firstSection = document->lastSection = document->currentSection = nullptr;
  DocxStyle_FreeStyles(document);
  DocxList_Free(document);
  DocxFont_FreeFontTable(document);
  DocxWebSettings_Free(document);
  DocxMath_FreeDefaults(document);
  DocxVml_FreeTextBoxOverflow(document);
  DocxVml_FreeShapeTypes(document);
  // Field and pending texts the body parser may leave at an early end.
  document->FreeFieldTexts();
  char** texts[] = {&document->instructionText, &document->pendingText};
  for (char** text : texts) {
    V_LocalFree(*text, VK_SRC);
    *text = nullptr;
  }
  V_LocalFree(document->previousBorders, VK_SRC);
  document->previousBorders = nullptr;
  V_LocalFree(document->previousFrame, VK_SRC);
  document->previousFrame = nullptr;
  // Two calls free all ten property records, because the base, saved and current pointers point
  // into these two blocks. They are all cleared below so that none is left pointing at freed
  // memory.
  V_LocalFree(document->defaultRun, VK_SRC);
  V_LocalFree(document->defaultPara, VK_SRC);
  document->defaultRun = document->baseRun = document->savedDefaultRun = document->savedBaseRun =
      document->currentRun = nullptr;
  document->defaultPara = document->basePara = document->savedDefaultPara = document->savedBasePara =
      document->currentPara = nullptr;
  if (document->pageBitmap) {
    V_FreeBitmap(document->pageBitmap);
    V_LocalFree(document->pageBitmap, VK_SRC);
    document->pageBitmap = nullptr;
  }
  if (document->chartBitmap) {
    V_FreeBitmap(document->chartBitmap);
    V_LocalFree(document->chartBitmap, VK_SRC);
    document->chartBitmap = nullptr;
  }
  FieldFormulaEvaluator_Delete(VK_SRC, document->formulaEvaluator);
  document->formulaEvaluator = nullptr;
}

// The state has to go before the record, since everything to release is found through its fields.
// The caller's line and file are passed on to the kernel's bookkeeping.
void DocxDocument::Delete(int line, const char* file, DocxDocument* document) {
  if (!document) return;
  ReleaseLoadState(document);
  DocxUnZip_CloseKept(&document->openPackage);
  V_ResourceRemove(VK_RESOURCE_ARRAY, document, line, file);
  V_LocalFree(document, line, file);
}

// ---- Page table ------------------------------------------------------------------

void DocxDocument::UseLoadContext(DocxLoadContext* context) {
  if (!context) return;
  package = &context->package;
  sharedPartCache = &context->partCache;
  mainPart = &context->mainPart;
}

// Allocates five run records and five paragraph records as two blocks, in the order default, base,
// saved default, saved base, current. When the records already exist it returns at once and keeps
// their contents.
int32_t DocxDocument::MakePropertyRecords() {
  if (defaultRun) return VK_SUCCESS;
  defaultRun = static_cast<DocxRunProps*>(V_LocalAllocInit(5, sizeof(DocxRunProps), VK_SRC));
  // DocxParaProps::Init clears each record whole; run records need the zeros.
  defaultPara = static_cast<DocxParaProps*>(V_LocalAlloc(5, sizeof(DocxParaProps), VK_SRC));
  // If either block is missing both are given back and cleared, so defaultRun is set only when the
  // whole set exists. The early return above depends on that.
  if (!defaultRun || !defaultPara) {
    V_LocalFree(defaultRun, VK_SRC);
    V_LocalFree(defaultPara, VK_SRC);
    defaultRun = nullptr;
    defaultPara = nullptr;
    return VK_ERR_NO_MEMORY;
  }
  baseRun = defaultRun + 1;
  savedDefaultRun = defaultRun + 2;
  savedBaseRun = defaultRun + 3;
  currentRun = defaultRun + 4;
  basePara = defaultPara + 1;
  savedDefaultPara = defaultPara + 2;
  savedBasePara = defaultPara + 3;
  currentPara = defaultPara + 4;
  for (int i = 0; i < 5; ++i) {
    DocxRunProps::Init(defaultRun + i);
    DocxParaProps::Init(defaultPara + i, 0);
  }
  reader.tableRow = -1;
  return VK_SUCCESS;
}

// Makes sure the table can be indexed with the page number, and answers 1 or 0, not a status code.
// Growth adds a margin: page 200 with 200 records asks for 301. The table can move when it grows,
// so pointers and references to records must not be kept across this call.
int32_t DocxDocument::ReservePages(int32_t page) {
  if (page < 0) return 0;
  if (pageTable && page < pageTableCapacity) return 1;
  const int64_t wanted = static_cast<int64_t>(page) + docx_info_detail::kPageRecordGrowth;
  if (wanted > (1 << 24)) return 0;
  auto* grown = static_cast<DocxPageRecord*>(
      V_LocalRealloc(pageTable, static_cast<size_t>(wanted) * sizeof(DocxPageRecord), VK_SRC));
  if (!grown) return 0;
  const int32_t from = pageTable ? pageTableCapacity : 0;
  // Reallocation leaves the added part undefined. FreePageTable reads the pointers of every
  // record, so only cleared ones may be there; existing records are left as they are.
  std::memset(grown + from, 0, static_cast<size_t>(wanted - from) * sizeof(DocxPageRecord));
  pageTable = grown;
  pageTableCapacity = static_cast<int32_t>(wanted);
  return 1;
}

int32_t DocxDocument::NewPage() {
  // The finished page keeps its wrap areas for its render.
  if (paginating && !rendering && DocxWrapArea_ClosePage(this, wrapKeepElementMark - 1) != VK_SUCCESS) return 0;
  ++displayPageNumber;
  ++pageNumber;
  // The room must be there before the record at pageNumber - 1 is written below. Failure is
  // answered with 0, like the other failures of this function.
  if (!ReservePages(pageNumber)) return 0;
  if (DocxWrapArea_InsertPageParts(this, pageNumber, currentSection) != VK_SUCCESS) return 0;
  pageTable[pageNumber - 1].displayPageNumber = displayPageNumber;
  pageTable[pageNumber - 1].hardBreakTop = 0;
  if (paginating && !rendering) DocxText_SaveFrameStack(this, &pageTable[pageNumber - 1]);
  // A page starts in its section's first column; a balanced layout ends with its page.
  currentColumn = 1;
  columnOffsetX = columnsTopY = 0;
  balancingPass = 0;
  balancedHeight = 0;
  if (flowState) {
    // The lowest column of the page before says nothing of this page's.
    flowState->lineCount = 0;
    flowState->tallestY = 0;
  }
  return 1;
}

// Answers 0 for the title page set, 1 for the ordinary set and 2 for even pages. With even and odd
// headers on, page 4 gives 2 and page 5 gives 1; without them both give 1. A section with a title
// page that starts on page 4 gives 0 there, since that test comes first. A null section skips the
// title test.
int32_t DocxDocument::HeaderFooterSetOf(int32_t page, const DocxSectionProps* section) const {
  if (section && section->titlePage &&
      (page == 1 || page == section->firstPage || (rendering && page == sectionFirstPage)))
    return 0;
  if (!evenAndOddHeaders || (page & 1)) return 1;
  return 2;
}

void DocxDocument::LayoutHeaderFooter(int32_t page, const DocxSectionProps* section) {
  // Drawn through the layout's nested-area calls once it binds them.
  if (reader.areas) DocxHdrFtr_LayoutPageParts(this, page, section);
}

int32_t DocxDocument::LayoutHeaderFooterIfAny(int32_t page, const DocxSectionProps* section) {
  if (section && section->hasHeaderOrFooter) LayoutHeaderFooter(page, section);
  return 1;
}

DocxColumnStates* DocxDocument::NewColumnStateTable(const DocxSectionList*) { return nullptr; }

// Lengths are divided by the layout resolution, so a margin of kDocxLayoutDpi pixels goes out as 1
// inch. Without a current section the record is left untouched and the answer is still 1, so
// callers should clear it beforehand.
int32_t DocxDocument::SectionToBuilderProps(DocxBuilderSectionProps* out) const {
  const DocxSectionProps* section = currentSection;
  if (!out || !section) return 1;
  out->pageWidth = section->pageWidth / kDocxLayoutDpi;
  out->pageHeight = section->pageHeight / kDocxLayoutDpi;
  out->titlePage = section->titlePage;
  out->headerDistance = section->headerDistance / kDocxLayoutDpi;
  out->footerDistance = section->footerDistance / kDocxLayoutDpi;
  out->marginTop = section->marginTop / kDocxLayoutDpi;
  out->marginBottom = section->marginBottom / kDocxLayoutDpi;
  out->marginLeft = section->marginLeft / kDocxLayoutDpi;
  out->marginRight = section->marginRight / kDocxLayoutDpi;
  out->gutter = section->gutter / kDocxLayoutDpi;
  return 1;
}

// ---- Body pass --------------------------------------------------------------------

// A text box behind the text lays its paragraphs out with the document's
// styles, its section's grid and its lists: drawn before them, its text was
// lost or set off the grid without labels. Its numbered items do not advance
// the body's numbering.
int32_t DocxDocument::DrawObjectsBehindText(const DocxDrawingObject* objects, int32_t count) {
  if (!objects || count <= 0) return VK_SUCCESS;
  DocxAbstractNum* saved = nullptr;
  int32_t savedCount = 0;
  if (abstractNums && abstractNumCount > 0) {
    const int copied = DocxCopyAbstractNumArray(abstractNums, abstractNumCount, &saved, &savedCount);
    if (copied != VK_SUCCESS) return copied;
  }
  const int status = DocxDrawing_DrawPageObjects(this, objects, count, 1);
  // Sets the counters back after drawing, before the status is returned, so a failed drawing does
  // not advance the body's numbers either. The count is compared because the drawing could have
  // left a different set of lists.
  if (saved && abstractNums && savedCount == abstractNumCount) DocxCopyAbstractNumCounters(saved, savedCount, abstractNums);
  DocxFreeAbstractNumArray(saved, savedCount);
  return status;
}

// Runs the whole body pass in one of two modes. With paginating set it starts at the first element
// and fills the page table; with rendering set it starts from resumeState and stops after that
// page's last element. Both load settings, styles, fonts and numbering first, then go through the
// same element loop. The objects behind the text are drawn before any body text.
int32_t DocxDocument::LayoutBody(DocxLoadContext* context, const DocxDrawingObject* behind, int32_t behindCount) {
  using namespace docx_info_detail;
  if (!context || !context->mainPart.root) return VK_ERR_INVALID_PARAMETER;
  // Set-up.
  DocxAreaBinding_Bind(this);
  hdrFtrWrapAreas = 0;
  currentColumn = 1;
  columnsTopY = carriedSpacing = columnOffsetX = sectionTopY = 0;
  displayPageNumber = rendering && resumeState.displayPageNumber ? resumeState.displayPageNumber : 1;
  const pugi::xml_node root(context->mainPart.root);
  preserveSpace = std::strcmp(root.attribute("xml:space").value(), "preserve") == 0;
  int status = MakePropertyRecords();
  if (status == VK_SUCCESS) status = DocxSettings_Load(this);
  if (status == VK_SUCCESS) status = DocxWebSettings_Load(this);
  if (status == VK_SUCCESS) status = DocxStyle_LoadStyles(this);
  if (status == VK_SUCCESS) status = DocxFont_LoadFontTable(this);
  if (status != VK_SUCCESS) return status;
  // Pagination reads the sections into a list of its own. A render normally finds the context's
  // list, borrows it and leaves ownsSections at 0, so deleting the document does not free what
  // other renders use.
  bool readSections = paginating || !context->sections;
  if (readSections) {
    if (!sections) {
      sections = static_cast<DocxSectionList*>(V_LocalAllocInit(1, sizeof(DocxSectionList), VK_SRC));
      if (!sections) return VK_ERR_NO_MEMORY;
      ownsSections = 1;
    }
    status = DocxSection_LoadSections(this, context);
    if (status != VK_SUCCESS) return status;
  } else {
    sections = context->sections;
    firstSection = sections->first;
    lastSection = sections->last;
    sectionCount = sections->count;
    currentSection = resumeState.section ? resumeState.section : sections->first;
  }
  hasHeaderFooterParts = sections->hasHeaderFooterParts;
  if ((status = DocxList_LoadNumbering(this, context)) != VK_SUCCESS) return status;
  if ((status = DrawObjectsBehindText(behind, behindCount)) != VK_SUCCESS) return status;
  // Until the layout binds its nested-area calls only the builder road lays headers out.
  if (paginating && !infoOnly && hasHeaderFooterParts && (builder || reader.areas))
    if ((status = DocxHdrFtr_LayoutAllSections(this)) != VK_SUCCESS) return status;
  ResetCurrentProperties(this);
  if (!ReservePages(pageNumber)) return VK_ERR_NO_MEMORY;
  const pugi::xml_node body = BodyOf(context);
  if (paginating) {
    // The first page never passes through NewPage, so its record is started here. The reference is
    // good only because ReservePages has just run and nothing grows the table before it is last
    // used.
    DocxPageRecord& first = pageTable[0];
    first.firstNode = body.first_child().internal_object();
    first.firstChild = 0;
    first.section = currentSection;
    first.displayPageNumber = displayPageNumber;
    // An information-only load ends before any element is laid out. The context keeps the page
    // count of 1 that DocxDocument_Load set beforehand.
    if (infoOnly) return VK_SUCCESS;
  } else {
    footnoteNumber = resumeState.footnoteStateSaved ? resumeState.footnoteNumber : 0;
    // Note marks go on from the numbers reached before the page's first element.
    footnoteCounter = resumeState.footnoteStateSaved ? resumeState.footnoteNumber : 0;
    if (resumeState.columnStates && resumeState.columnStates->endnoteNumber > 0)
      if (DocxEndnoteList* list = DocxNotes_EndnoteList(this)) list->nextNumber = resumeState.columnStates->endnoteNumber;
  }
  // The start element: a render resumes at its page's first node.
  pugi::xml_node element = body.first_child();
  int32_t index = 0;
  // The stored node can be used directly because the XML tree lives in the shared context. When
  // the sections had to be read again, the branch below finds the start by counting siblings
  // instead.
  if (rendering && !readSections && resumeState.firstNode) {
    element = pugi::xml_node(resumeState.firstNode);
    index = resumeState.firstElement;
  } else if (rendering) {
    for (; element && index < resumeState.firstElement; element = element.next_sibling()) ++index;
  }
  // A page that starts inside a stack of framed paragraphs goes on below it.
  if (rendering && resumeState.stackElement == index + 1 &&
      (status = DocxText_RestoreFrameStack(this, &resumeState.stackFrame, resumeState.stackOffset)) != VK_SUCCESS)
    return status;
  DocxSection_SetPageMargins(this, pageNumber, displayPageNumber);
  areaOffsetY = headerBlockHeight;
  y = headerBlockHeight;
  spacingDebt = 0;
  areaKind = 0;
  if (rendering && (status = DocxAreaBinding_DrawPageParts(this)) != VK_SUCCESS) return status;
  if (rendering && (status = DocxWrapArea_StartRender(this)) != VK_SUCCESS) return status;
  if (paginating && !infoOnly && (status = DocxWrapArea_InsertPageParts(this, pageNumber, currentSection)) != VK_SUCCESS)
    return status;
  if (paginating) {
    status = CollectShapeTypes(context);
    if (status != VK_SUCCESS) return status;
  }
  status = DocxCallStatusCallback(this->status);
  if (status != VK_SUCCESS) return status;
  inTocField = resumeState.inTocField;
  currentElement = element.internal_object();
  currentElementIndex = index;
  elementCounter = index;

  // Element loop: a render stops after its page's last element.
  DocxFlowContext flow;
  std::memset(&flow, 0, sizeof flow);
  int32_t lastLines = 0;
  const bool layoutRoad = !builder;
  while (element) {
    // lastElement is inclusive: a page holding elements 4 to 6 still lays out index 6 and stops at
    // 7.
    if (rendering && index > resumeState.lastElement) break;
    currentElement = element.internal_object();
    currentElementIndex = index;
    if (paginating) {
      DocxSection_SetPageMarginsFor(this, pageNumber, displayPageNumber, pageTable[pageNumber - 1].section);
      // Footnotes already placed on the page take room from the body, so this comes after the
      // margins are set: an area of 40 with a separator of 10 lifts the bottom by 50.
      if (footnoteAreaUsed) bodyBottom -= footnoteAreaHeight + footnoteSeparatorHeight;
    }
    if (layoutRoad && (status = DocxFlow_BeforeElement(this, index, element.internal_object())) != VK_SUCCESS)
      return status;
    if (layoutRoad && rendering) DocxTable_NoteDivisions(this, element.internal_object(), index);
    const int32_t pageBefore = pageNumber, notesBefore = footnoteCounter;
    // Kept so that an element which stops short can be taken back and laid out again from the same
    // height with the same spacing debt.
    const double yBefore = y, debtBefore = spacingDebt;
    status = LayoutElement(this, element, &flow);
    // Released before the status is looked at, so none of the early returns and restarts below can
    // leak what the element collected.
    DocxFreeFlowContext(&flow);
    // Pages the element opened resume their note marks at its first.
    for (int32_t p = pageBefore + 1; paginating && !rendering && p <= pageNumber; ++p)
      if (!pageTable[p - 1].footnoteStateSaved) {
        // An element begun on page 3 after 7 notes and reaching page 5 gives pages 4 and 5 the
        // number 7. Pages whose state was already saved keep theirs.
        pageTable[p - 1].footnoteNumber = notesBefore;
        pageTable[p - 1].footnoteStateSaved = 1;
      }
    // A section that ended inside a block control, laid out again balanced.
    if (status == kDocxFlowRestart && paginating && !rendering && flowState && flowState->restartNode) {
      ResetCurrentProperties(this);
      sectionEndsHere = 0;
      element = pugi::xml_node(flowState->restartNode);
      // Both counters go back together. The page's last element is computed from elementCounter,
      // so leaving it ahead of index would count the repeated elements twice.
      index = elementCounter = flowState->restartIndex;
      flowState->restartNode = nullptr;
      continue;
    }
    // Stopped short of its page break, to come again after its page.
    const bool stopped = status == kDocxTextRelayoutPage && paginating && !rendering;
    if (stopped) status = VK_SUCCESS;
    // Asked once for each element that reaches this point, so the host can cancel between
    // elements. Any answer other than success ends the pass.
    if (status == VK_SUCCESS) status = DocxCallStatusCallback(this->status);
    if (status != VK_SUCCESS) return status;
    ResetCurrentProperties(this);
    sectionEndsHere = 0;
    if (layoutRoad && (wrapAreasOnce || (pageNumber != pageBefore && wrapAreasActive))) {
      DocxNode restartNode = nullptr;
      int32_t restartIndex = 0;
      // A negative answer is a failure, zero lets the pass go on, and a positive one sends it back
      // to the node and index filled in here.
      const int32_t again = DocxWrapArea_Relayout(this, index, pageBefore, &restartNode, &restartIndex);
      if (again < 0) return again;
      if (again) {
        element = pugi::xml_node(restartNode);
        index = elementCounter = restartIndex;
        continue;
      }
    }
    // Not laid out again after all: the element once more, whole (the page
    // is marked so that it does not stop again).
    if (stopped) {
      wrapRelayoutPage = pageNumber;
      DocxWrapArea_ForgetElement(this, index);
      // Together with forgetting the element's areas, this brings back the position from before
      // the attempt. Otherwise the second layout would start below the first.
      y = yBefore;
      spacingDebt = debtBefore;
      continue;
    }
    // A control ending the body ends the last page with its last item.
    lastLines = std::strcmp(element.name(), "w:sdt") == 0 ? INT32_MAX : lineInParagraph;
    prevWasTable = std::strcmp(element.name(), "w:tbl") == 0;
    // A paragraph with a w:sectPr (or a block control ending with one) ends its section.
    if (layoutRoad && ((std::strcmp(element.name(), "w:p") == 0 && element.child("w:pPr").child("w:sectPr")) ||
                       std::strcmp(element.name(), "w:sdt") == 0)) {
      DocxNode restartNode = nullptr;
      int32_t restartIndex = 0;
      status = DocxFlow_SectionEnd(this, index, element.internal_object(), &restartNode, &restartIndex);
      if (status == kDocxFlowRestart) {
        // The section again with balanced columns: its elements are counted once.
        element = pugi::xml_node(restartNode);
        index = elementCounter = restartIndex;
        continue;
      }
      if (status != VK_SUCCESS) return status;
    }
    // Reached only when the element's layout stands, because every restart above leaves through
    // continue after setting its own node and index. The three steps have to stay together.
    ++elementCounter;
    element = element.next_sibling();
    ++index;
  }
  // Pagination places the body's endnotes; a render draws what its page still holds.
  if (layoutRoad && (status = DocxFlow_BodyEnd(this, rendering ? INT32_MAX : index)) != VK_SUCCESS) return status;

  // End of the body.
  if (paginating) {
    DocxPageRecord& last = pageTable[pageNumber - 1];
    // elementCounter is one past the last element, so a body of 12 elements ends with 11 here. An
    // empty body gives -1.
    last.lastElement = elementCounter - 1;
    last.lastChild = lastLines;
    StoreFootnoteAreaState();
    // NewPage closes a page when the next one opens, so the last page has to be closed here, or
    // its wrap areas would not be kept for its render.
    if ((status = DocxWrapArea_ClosePage(this, -1)) != VK_SUCCESS) return status;
    // The real page count replaces the provisional 1 only now, after every restart is over.
    context->pageCount = pageNumber;
    currentColumn = 1;
    columnOffsetX = columnsTopY = carriedSpacing = 0;
    balancingPass = 0;
  }
  return VK_SUCCESS;
}

// ---- Page bitmap ------------------------------------------------------------------

int32_t DocxDocument::CreatePageBitmap(FilterLoadRecord* load) {
  if (!ReservePages(pageNumber)) return VK_ERR_NO_MEMORY;
  if (load && load->Engine) {
    // The host draws: its engine is ours for the render, not owned.
    pageEngine = static_cast<vkdrw::Engine*>(load->Engine);
    ownsPageEngine = 0;
    pictureLoader = load->LoadFromMemory;
    getService = load->GetService;
    DrawObjs_SetHighQuality(pageEngine);
    return VK_SUCCESS;
  }
  // Page sizes are kept at the layout resolution. At an output resolution twice as high, a page
  // 600 wide becomes a bitmap 1200 wide, and fractions are cut off.
  const double scale = outputResolution / kDocxLayoutDpi;
  int64_t width = static_cast<int64_t>(resumeState.pageWidth * scale);
  int64_t height = static_cast<int64_t>(resumeState.pageHeight * scale);
  // The size comes from the page at the output resolution: the host's file
  // information holds the size at the resolution of its info request.
  const int32_t bitsPerPixel = load && load->FileInfo && load->FileInfo->BitsPerPixel == 32 ? 32 : 24;
  // Sizes are computed in 64 bits and refused outside 1 to 32767 on either side, before they are
  // narrowed for the bitmap call. A state without page dimensions gives 0 and is refused as well.
  if (width < 1 || height < 1 || width > 0x7FFF || height > 0x7FFF) return VK_ERR_BAD_POSITION;
  // The handle belongs to the document from here on, so the failure returns below need no clean-up
  // of their own: ReleaseLoadState frees the bitmap and then the handle.
  pageBitmap = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
  if (!pageBitmap) return VK_ERR_NO_MEMORY;
  pageBitmap->XResolution = pageBitmap->YResolution = static_cast<int32_t>(outputResolution);
  // The white fill below writes every pixel: no zeroing pass first.
  int status = V_CreateBitmap(pageBitmap, sizeof *pageBitmap, VK_MEMORY_CONVENTIONAL | VK_MEMORY_UNINITIALIZED,
                              static_cast<int32_t>(width),
                              static_cast<int32_t>(height), bitsPerPixel, VK_ORDER_BGR, nullptr, 1, nullptr, 0);
  if (status == VK_SUCCESS) status = V_FillBitmap(pageBitmap, 0xFFFFFFFFu);
  if (status != VK_SUCCESS) return status;
  if (load) {
    pictureLoader = load->LoadFromMemory;
    getService = load->GetService;
  }
  // This engine draws into the pixels of pageBitmap, so it must be destroyed before those pixels
  // are freed or given away.
  status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &pageEngine, pageBitmap);
  if (status != VK_SUCCESS) {
    pageEngine = nullptr;
    return status;
  }
  ownsPageEngine = 1;
  DrawObjs_SetHighQuality(pageEngine);
  return VK_SUCCESS;
}

// ---- Entries ----------------------------------------------------------------------

int DocxDocument_Load(VKRHANDLE file, DocxLoadContext* context, const RenderSettings* settings,
                      UnitConvertFunction unitConvert, StatusCallbackRecord* status, FilterInfoRecord* info) {
  using namespace docx_info_detail;
  if (!context) return VK_ERR_INVALID_PARAMETER;
  // Document-core output: the builder emits the document while it is laid out.
  DocxBuilderHolder builder;
  // The builder is made and bound before the context is touched, so a failure here leaves an
  // earlier load as it was.
  if (info && info->DocCore) {
    if (!builder.Make()) return VK_ERR_NO_MEMORY;
    const int bound = builder.get()->Bind(info->DocCore);
    if (bound != VK_SUCCESS) return bound;
  }
  ClearEarlierLoad(context);
  DocxDocument* document = DocxDocument::New();
  if (!document) return VK_ERR_NO_MEMORY;
  int result;
  try {
    document->builder = builder.get();
    document->status = status;
    if (info) {
      document->infoOnly = (info->Options && info->Options->PageNumber == VK_PAGE_INFO_ONLY) || Filter_CountsLater(info);
      document->pictureLoader = info->LoadFromMemory;
      document->getService = info->GetService;
    }
    result = MakeEngine(&document->pageEngine);
    // The flag follows the result, so when the second engine fails, deleting the document still
    // destroys the first and only that one.
    document->ownsPageEngine = result == VK_SUCCESS;
    if (result == VK_SUCCESS) {
      result = MakeEngine(&document->measureEngine);
      document->ownsMeasureEngine = result == VK_SUCCESS;
    }
    document->paginating = 1;
    document->hostFile = file;
    document->resolution = kDocxLayoutDpi;
    document->package = &context->package;
    document->sharedPartCache = &context->partCache;
    if (result == VK_SUCCESS && context->package.count == 0)
      result = DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr);
    if (result == VK_SUCCESS) result = OpenMainPart(document, context);
    if (result == VK_SUCCESS) {
      context->pageCount = 1;
      document->pageNumber = 1;
      document->resumeState.firstElement = 0;
      document->resumeState.lastElement = Xml_CountChildren(BodyOf(context));
      document->renderSettings = settings;
      document->unitConvert = unitConvert;
      // Asks for index 99, which with the growth margin reserves 200 records at once. Loads of
      // fewer than 200 pages then never move the table.
      result = document->ReservePages(kInitialPageRecords - 1) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
    }
    if (result == VK_SUCCESS && document->builder) result = document->builder->BeginDocument(document);
    if (result == VK_SUCCESS) result = document->LayoutBody(context);
    if (result == VK_SUCCESS && document->builder) result = document->builder->EndDocument();
    if (result == VK_SUCCESS) {
      const int32_t count = context->pageCount > 0 ? context->pageCount : 1;
      context->pages = static_cast<DocxPageState*>(V_LocalAllocInit(count, sizeof(DocxPageState), VK_SRC));
      if (!context->pages) result = VK_ERR_NO_MEMORY;
    }
    if (result == VK_SUCCESS) {
      const int32_t count = context->pageCount > 0 ? context->pageCount : 1;
      context->pageCount = count;
      for (int32_t i = 0; i < count; ++i) {
        DocxPageRecord& record = document->pageTable[i];
        // Gives every page a section and a displayed number even where pagination left them empty,
        // so the copying below and the renders need no special case. Page index 4 falls back to
        // the displayed number 5.
        if (!record.section) record.section = document->firstSection;
        if (!record.displayPageNumber) record.displayPageNumber = i + 1;
      }
      for (int32_t i = 0; i < count; ++i) {
        // The order of these steps matters: the sections go in first because CarryNumbering
        // compares them page by page, and FillPageState comes last because it copies the numbering
        // values that CarryNumbering changes.
        context->pages[i].section = document->pageTable[i].section;
      }
      CarryNumbering(context->pages, count);
      for (int32_t i = 0; i < count; ++i) FillPageState(&context->pages[i], document->pageTable[i]);
      // The page states now own the arrays the records point to. Without this clearing, deleting
      // the document would free them and leave the context with dangling pointers.
      std::memset(document->pageTable, 0, sizeof(DocxPageRecord) * document->pageTableCapacity);
      // Hand over what the renders share.
      context->sectionCount = document->sectionCount;
      // The measuring engine, its cache and the sections move to the context for the renders. Each
      // is cleared in the document as it goes, so the deletion below does not release it.
      context->measureEngine = document->measureEngine;
      document->measureEngine = nullptr;
      document->ownsMeasureEngine = 0;
      context->measureCache = document->measureCache;
      document->measureCache = nullptr;
      context->sections = document->sections;
      document->ownsSections = 0;
      document->sections = nullptr;
      context->releaseLayoutData = ReleaseContextLayoutData;
      result = DocxCallStatusCallback(status);
      // A cancel this late finds everything already in the context, so it is cleared from there.
      // The pointers are null afterwards, and the failure branch below can still run.
      if (result != VK_SUCCESS) ClearEarlierLoad(context);
    }
  } catch (...) {
    result = VK_ERR_FILE_READ;
  }
  if (result != VK_SUCCESS) {
    // The page array goes first and is cleared, so the release below skips the pages and frees
    // only the sections and shape types the context holds. Arrays still in the document's own page
    // table go when the document is deleted.
    context->pageCount = 0;
    V_LocalFree(context->pages, VK_SRC);
    context->pages = nullptr;
    ReleaseContextLayoutData(context);
  }
  // The builder belongs to the local holder, which destroys it when this function returns. The
  // document only pointed to it and lets go before it is deleted.
  document->builder = nullptr;
  DocxDocument::Delete(VK_SRC, document);
  return result;
}

int DocxRenderPage(VKRHANDLE file, FilterLoadRecord* load, BITMAPHANDLE* bitmap, int32_t page,
                   DocxLoadContext* context, const RenderSettings* settings) {
  using namespace docx_info_detail;
  if (!context) return VK_ERR_FORMAT;
  if (!context->pages || context->pageCount < 1) return VK_ERR_FORMAT;
  if (page < 1 || page > context->pageCount) return VK_ERR_INVALID_PARAMETER;
  // The page needs somewhere to go: either a bitmap handle to fill or an engine of the host to
  // draw on.
  if (!bitmap && !(load && load->Engine)) return VK_ERR_INVALID_PARAMETER;
  // Only the horizontal resolution is read, and it is used for both directions; without a positive
  // one 150 applies.
  const int32_t resolution = settings && settings->XResolution > 0 ? settings->XResolution : 150;
  DocxDocument* document = DocxDocument::New();
  if (!document) return VK_ERR_NO_MEMORY;
  int result;
  try {
    const DocxPageState& state = context->pages[page - 1];
    document->status = load ? load->Status : nullptr;
    document->rendering = 1;
    document->pageRender = 1;
    document->pageNumber = page;
    document->sectionRestartPage = state.numberingRestartPage;
    document->sectionFirstPage = state.sectionFirstPage;
    document->hostFile = file;
    document->resolution = kDocxLayoutDpi;
    document->outputResolution = resolution;
    document->package = &context->package;
    document->sharedPartCache = &context->partCache;
    if (context->package.count == 0) DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr);
    result = OpenMainPart(document, context);
    document->pageCount = load && load->FileInfo && load->FileInfo->TotalPages > 0 ? load->FileInfo->TotalPages : 1;
    document->unitConvert = load ? load->UnitConvert : nullptr;
    document->renderSettings = settings;
    // A copy, so what is changed below for this render does not alter the state kept in the
    // context. The arrays it points to are still the context's and must not be freed here.
    document->resumeState = state;
    if (page > 1 && state.wrapCarrySet) {
      // A paragraph broken over its pages beside its late areas had its
      // first lines broken on the page it started on.
      const int32_t start = state.lateDeepElement > 0 && state.lateDeepStart >= 1 && state.lateDeepStart < page
                                ? state.lateDeepStart
                            : state.wrapCarryStart >= 1 && state.wrapCarryStart < page ? state.wrapCarryStart
                                                                                       : page - 1;
      // Page 6 with a late paragraph that started on page 4 takes the areas of pages[3], which is
      // page 4. When neither recorded start is usable, the page just before is taken.
      document->resumeState.priorWrapAreas = context->pages[start - 1].wrapAreas;
      document->resumeState.priorWrapAreaCount = context->pages[start - 1].wrapAreaCount;
    }
    // Must come after resumeState is assigned, because it reads the start from there and writes
    // its count back into it.
    CollectLateDeepAreas(document, context);
    if (result == VK_SUCCESS) result = document->CreatePageBitmap(load);
    if (result == VK_SUCCESS) {
      // Borrowed from the context with ownsMeasureEngine left at 0, so it outlives this document.
      // Only an engine made here, when the context has none, is owned and destroyed.
      document->measureEngine = context->measureEngine;
      DocxMeasure_TakeCache(document, context);
      if (!document->measureEngine) {
        result = MakeEngine(&document->measureEngine);
        document->ownsMeasureEngine = result == VK_SUCCESS;
      }
    }
    if (result == VK_SUCCESS) {
      vkdrw::Engine* engine = document->pageEngine;
      engine->SetPageMode(2);
      VK_MATRIX transform;
      std::memset(&transform, 0, sizeof transform);
      engine->GetTransform(&transform);
      // The layout keeps working in its own units, and the engine scales them to output pixels.
      // CreatePageBitmap sizes the bitmap by the same ratio, so the two have to agree.
      V_Matrix_ScalePrepend(&transform, resolution / kDocxLayoutDpi, resolution / kDocxLayoutDpi);
      engine->SetTransform(&transform);
      // The background under everything, then the objects behind the text,
      // the text, those in front over it and the page borders.
      const int background = DocxSettings_ReadBackground(document);
      // Only a cancel while reading the background ends the render; after any other failure the
      // page goes on to its contents.
      result = background == -100 ? background : VK_SUCCESS;
      if (result == VK_SUCCESS) result = document->LayoutBody(context, state.anchoredObjects, state.anchoredObjectCount);
      if (result == VK_SUCCESS) result = DocxFlow_DrawColumnRules(document);
      if (result == VK_SUCCESS)
        result = DocxDrawing_DrawFrontObjects(document, state.anchoredObjects, state.anchoredObjectCount);
      if (result == VK_SUCCESS) {
        // The page's own section: the layout may have gone on into the next.
        DocxSectionProps* current = document->currentSection;
        if (state.section) document->currentSection = state.section;
        result = DocxSection_DrawPageBorders(document);
        document->currentSection = current;
      }
    }
    if (result == VK_SUCCESS) {
      // Besides giving memory back early, this destroys the engine that was drawing into
      // pageBitmap, which has to happen before its pixels change owner.
      document->FreeLayoutResources();
      if (document->pageBitmap && (document->pageBitmap->Flags & VK_BMF_ALLOCATED)) {
        // The page engine is gone, so the pixels move to the host's handle
        // instead of being copied.
        std::memcpy(bitmap, document->pageBitmap, sizeof *bitmap);
        // The host's handle now owns the pixels. Clearing this copy keeps the document's deletion
        // from freeing them too.
        std::memset(document->pageBitmap, 0, sizeof *document->pageBitmap);
      }
      if (result == VK_SUCCESS) result = DocxCallStatusCallback(document->status);
      if (result != VK_SUCCESS && bitmap) V_FreeBitmap(bitmap);
    }
  } catch (...) {
    result = VK_ERR_FILE_READ;
  }
  // Runs after success, failure and exceptions alike. It must come before the deletion, because
  // ReleaseLoadState frees whatever measuring cache the document still holds.
  DocxMeasure_GiveCache(document, context);
  DocxDocument::Delete(VK_SRC, document);
  return result;
}
