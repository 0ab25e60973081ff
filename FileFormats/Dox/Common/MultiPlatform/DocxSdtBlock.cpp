// Block content controls in the body. Their paragraphs and tables (also
// those of controls inside them) are the control's items, laid out one
// after the other with the body's paragraph and table passes; the page
// records of breaks among them name the control as the element and the
// item as its child, so that a render starts and ends inside the control.
#include "DocxSdtBlock.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxBody.h"
#include "DocxFlow.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxRead.h"
#include "DocxStyle.h"
#include "DocxProps.h"
#include "DocxStructs.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "vkstatus.h"

namespace docx_sdt_block_detail {

constexpr int kCancelled = -100;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Runs standing directly in the content (not in a w:p).
bool IsInline(const pugi::xml_node& node) {
  return Named(node, "w:r") || Named(node, "w:ins") || Named(node, "w:smartTag") || Named(node, "w:fldSimple");
}

// The items of the control in order (into items when given): the count.
// Runs standing in the content between its blocks make one item each: a
// paragraph of their own (made in `runs` when given), laid out as the
// body's paragraphs are.
int CollectSdtItems(const pugi::xml_node& sdt, DocxNode* items, DocxNode* anchors, int64_t capacity, int64_t* count,
                    int32_t depth, pugi::xml_document* runs) {
  if (depth >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
  for (pugi::xml_node content = sdt.child("w:sdtContent"); content; content = content.next_sibling("w:sdtContent"))
    for (pugi::xml_node child = content.first_child(); child; child = child.next_sibling()) {
      if (Named(child, "w:p") || Named(child, "w:tbl")) {
        if (items && *count < capacity) items[*count] = anchors[*count] = child.internal_object();
        ++*count;
      } else if (Named(child, "w:sdt")) {
        const int status = CollectSdtItems(child, items, anchors, capacity, count, depth + 1, runs);
        if (status != VK_SUCCESS) return status;
      } else if (IsInline(child)) {
        // The group goes on over its runs and the deletions among them.
        pugi::xml_node last = child;
        for (pugi::xml_node next = child.next_sibling(); next && (IsInline(next) || Named(next, "w:del"));
             next = next.next_sibling())
          last = next;
        if (runs && items && *count < capacity) {
          pugi::xml_node p = runs->append_child("w:p");
          if (!p) return VK_ERR_NO_MEMORY;
          for (pugi::xml_node run = child;; run = run.next_sibling()) {
            if (!p.append_copy(run)) return VK_ERR_NO_MEMORY;
            if (run == last) break;
          }
          items[*count] = p.internal_object();
          anchors[*count] = child.internal_object();
        }
        ++*count;
        child = last;
      }
    }
  return VK_SUCCESS;
}

struct SdtItems {
  DocxNode* nodes = nullptr;
  DocxNode* anchors = nullptr;  // each item's first node in the part
  int32_t count = 0;
  // The paragraphs made of runs standing in the content; the parsed part
  // itself is shared by concurrent renders and never changed.
  pugi::xml_document runs;
  SdtItems() = default;
  SdtItems(const SdtItems&) = delete;
  SdtItems& operator=(const SdtItems&) = delete;
  ~SdtItems() { V_LocalFree(nodes, VK_SRC); }
  int Collect(const pugi::xml_node& sdt) {
    int64_t total = 0;
    int status = CollectSdtItems(sdt, nullptr, nullptr, 0, &total, 0, nullptr);
    if (status != VK_SUCCESS || total == 0) return status;
    if (total > (1 << 24)) return VK_ERR_FORMAT;
    nodes = static_cast<DocxNode*>(V_LocalAlloc(static_cast<size_t>(total) * 2, sizeof(DocxNode), VK_SRC));
    if (!nodes) return VK_ERR_NO_MEMORY;
    anchors = nodes + total;
    int64_t filled = 0;
    status = CollectSdtItems(sdt, nodes, anchors, total, &filled, 0, &runs);
    count = static_cast<int32_t>(filled);
    return status;
  }
  int32_t IndexOf(DocxNode node, int32_t from) const {
    for (int32_t j = from < count ? from : count - 1; j >= 0; --j)
      if (nodes[j] == node) return j;
    return -1;
  }
};

// The w:rPr of the tags' w:sdtPr and w:sdtEndPr, from the outermost tag
// (sdt) in to the one holding the item, onto the records the item's runs
// start from; the caller puts them back.
int ApplyTagRunProps(DocxDocument* d, const pugi::xml_node& item, const pugi::xml_node& sdt) {
  pugi::xml_node tags[kDocxMaxBodyNesting + 1];
  int32_t count = 0;
  for (pugi::xml_node node = item.parent(); node && count <= kDocxMaxBodyNesting; node = node.parent().parent()) {
    if (!Named(node, "w:sdtContent") || !Named(node.parent(), "w:sdt")) break;
    tags[count++] = node.parent();
    if (node.parent() == sdt) break;
  }
  DocxRunProps* records[] = {d->defaultRun, d->baseRun};
  for (int32_t i = count - 1; i >= 0; --i)
    for (pugi::xml_node props = tags[i].first_child(); props; props = props.next_sibling()) {
      if (!Named(props, "w:sdtPr") && !Named(props, "w:sdtEndPr")) continue;
      for (pugi::xml_node rPr = props.child("w:rPr"); rPr; rPr = rPr.next_sibling("w:rPr"))
        for (DocxRunProps* run : records) {
          if (!run) continue;
          // Each tag's w:rPr goes onto what the outer ones set.
          const auto keep = run->keepToggles;
          run->keepToggles = 1;
          const int status = DocxParser_ParseRunProps(d, rPr.first_child().internal_object(), run, 0, nullptr);
          run->keepToggles = keep;
          if (status == kCancelled) return status;
        }
    }
  // Runs and styles that set properties of their own resolve the toggles
  // again: the tags' values stand as the document's defaults for them.
  for (DocxRunProps* run : records) {
    if (!run) continue;
    const int32_t values[4] = {run->bold, run->italic, run->boldCs, run->italicCs};
    for (int property = 0; property < 4; ++property)
      run->toggles[DocxToggleIndex(property, kDocxToggleDocDefault)] = values[property];
  }
  return VK_SUCCESS;
}

// The document's default and base run records as the control found them.
struct SavedRuns {
  DocxDocument* document;
  DocxRunProps* copies = nullptr;
  explicit SavedRuns(DocxDocument* d) : document(d) {
    if (!d) return;
    copies = static_cast<DocxRunProps*>(V_LocalAllocInit(2, sizeof(DocxRunProps), VK_SRC));
    if (!copies) return;
    if (d->defaultRun) DocxRunProps::CopyFrom(copies, d->defaultRun, 1);
    if (d->baseRun) DocxRunProps::CopyFrom(copies + 1, d->baseRun, 1);
  }
  SavedRuns(const SavedRuns&) = delete;
  SavedRuns& operator=(const SavedRuns&) = delete;
  ~SavedRuns() {
    if (copies) {
      if (document->defaultRun) DocxRunProps::CopyFrom(document->defaultRun, copies, 1);
      if (document->baseRun) DocxRunProps::CopyFrom(document->baseRun, copies + 1, 1);
    }
    V_LocalFree(copies, VK_SRC);
  }
};

bool TagsCarryRunProps(const pugi::xml_node& item, const pugi::xml_node& sdt) {
  int32_t depth = 0;
  for (pugi::xml_node node = item.parent(); node && depth <= kDocxMaxBodyNesting; node = node.parent().parent(), ++depth) {
    if (!Named(node, "w:sdtContent") || !Named(node.parent(), "w:sdt")) return false;
    if (node.parent().child("w:sdtPr").child("w:rPr") || node.parent().child("w:sdtEndPr").child("w:rPr")) return true;
    if (node.parent() == sdt) return false;
  }
  return false;
}

// Item k laid out (or emitted) by `lay` with the run properties of the
// tags around it: a w:rPr in a tag's properties formats the content after it.
template <typename Lay>
int WithTagRunProps(DocxDocument* d, const SdtItems& items, int32_t k, DocxNode sdt, Lay lay) {
  const pugi::xml_node anchor(items.anchors[k]);
  const bool tagged = d->defaultRun && TagsCarryRunProps(anchor, pugi::xml_node(sdt));
  if (!tagged) return lay();
  SavedRuns saved(d);
  if (!saved.copies) return VK_ERR_NO_MEMORY;
  int status = ApplyTagRunProps(d, anchor, pugi::xml_node(sdt));
  if (status != VK_SUCCESS) return status;
  if (d->currentRun) DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 0);
  status = lay();
  return status;
}

int LayoutItem(DocxDocument* d, const SdtItems& items, int32_t k, DocxNode sdt, DocxFlowContext* flow) {
  const DocxNode item = items.nodes[k];
  DocxFreeFlowContext(flow);
  std::memset(flow, 0, sizeof *flow);
  const pugi::xml_node node(item);
  const int status = WithTagRunProps(d, items, k, sdt, [&]() {
    return Named(node, "w:p") ? DocxText_LayoutParagraph(d, item, flow) : DocxTable_LayoutBodyTable(d, item);
  });
  DocxFreeFlowContext(flow);
  // Each item starts from the document's defaults, as body elements do.
  DocxRunProps::CopyFrom(d->currentRun, d->defaultRun, 0);
  DocxParaProps::CopyFrom(d->currentPara, d->defaultPara);
  d->prevWasTable = Named(node, "w:tbl");
  return status;
}

// A page opened while item `at` was laid out: when it starts at an item,
// its record names the control and the item, and the page before ends
// with the item before it (or inside the item).
void MarkPageStart(DocxDocument* d, const SdtItems& items, DocxNode sdt, int32_t index, int32_t page, int32_t at) {
  DocxPageRecord& next = d->pageTable[page - 1];
  const int32_t j = next.firstElement == index ? items.IndexOf(next.firstNode, at) : -1;
  if (j < 0) return;
  next.firstNode = sdt;
  next.firstChild = j;
  DocxPageRecord& previous = d->pageTable[page - 2];
  if (previous.lastElement == index - 1 && j > 0) {
    previous.lastElement = index;
    previous.lastChild = j - 1;
    previous.lastLine = -1;
    previous.lastRow = 0;
    previous.lastSplit = 0;
  } else if (previous.lastElement == index) {
    previous.lastChild = j;
  }
}

int Paginate(DocxDocument* d, const SdtItems& items, DocxNode sdt, DocxFlowContext* flow) {
  const int32_t index = d->currentElementIndex;
  const DocxNode element = d->currentElement;
  int status = VK_SUCCESS;
  for (int32_t k = 0; k < items.count && status == VK_SUCCESS; ++k) {
    const int32_t before = d->pageNumber;
    // A page opened by the item names the item as its first node.
    d->currentElement = items.nodes[k];
    DocxFlow_SetChild(d, k);
    status = LayoutItem(d, items, k, sdt, flow);
    DocxFlow_SetChild(d, 0);
    d->currentElement = element;
    for (int32_t page = before + 1; page <= d->pageNumber && page >= 2; ++page)
      MarkPageStart(d, items, sdt, index, page, k);
    // A section ending at an item before the last switches here (or is
    // laid out again balanced from its start: the body loop goes back).
    if (status == VK_SUCCESS && k + 1 < items.count && !d->builder)
      status = DocxFlow_SectionEndInControl(d, index, sdt, items.nodes[k], k + 1);
    if (status == kDocxFlowRestart) return status;
    if (status == VK_SUCCESS) status = DocxCallStatusCallback(d->status);
  }
  // A page that ends here (before the next body element) holds the whole rest.
  if (status == VK_SUCCESS) d->pageTable[d->pageNumber - 1].lastChild = items.count - 1;
  return status;
}

// The w:numPr that numbers a paragraph: its own, else its style's (through
// the styles it is based on).
pugi::xml_node NumberingOf(DocxDocument* d, const pugi::xml_node& p) {
  const pugi::xml_node pPr = p.child("w:pPr");
  if (const pugi::xml_node own = pPr.child("w:numPr")) return own;
  const char* id = pPr.child("w:pStyle").attribute("w:val").value();
  for (int32_t depth = 0; id[0] && depth < kDocxMaxBodyNesting; ++depth) {
    const DocxStyleEntry* style = DocxStyle_Find(d, id);
    if (!style) break;
    // The style keeps the first child of its w:pPr.
    for (pugi::xml_node child(style->paraProps); child; child = child.next_sibling())
      if (Named(child, "w:numPr")) return child;
    id = style->basedOn;
  }
  return pugi::xml_node();
}

// A render that starts inside the control counts the numbered paragraphs
// of the items before its first one, so the list goes on where it was.
void ReplaySdtListNumbering(DocxDocument* d, const SdtItems& items, int32_t first) {
  for (int32_t k = 0; k < first && k < items.count; ++k) {
    const pugi::xml_node p(items.nodes[k]);
    if (!Named(p, "w:p")) continue;
    const pugi::xml_node numPr = NumberingOf(d, p);
    const int32_t numId = DocxRead_Int(numPr.child("w:numId").attribute("w:val").value());
    if (numId <= 0) continue;
    DocxList_AdvanceCounter(d, numId, DocxRead_Int(numPr.child("w:ilvl").attribute("w:val").value()));
  }
}

int Render(DocxDocument* d, const SdtItems& items, DocxNode sdt, DocxFlowContext* flow) {
  DocxPageState& page = d->resumeState;
  const int32_t index = d->currentElementIndex;
  const int32_t firstElement = page.firstElement, lastElement = page.lastElement;
  const DocxNode firstNode = page.firstNode;
  const int32_t last = items.count - 1;
  auto clamp = [last](int32_t v) { return v < 0 ? 0 : v > last ? last : v; };
  const bool startsHere = index == firstElement && firstNode == sdt;
  const bool endsHere = index == lastElement;
  const int32_t first = startsHere ? clamp(page.firstChild) : 0;
  const int32_t end = endsHere ? clamp(page.lastChild) : last;
  if (startsHere) ReplaySdtListNumbering(d, items, first);
  int status = VK_SUCCESS;
  for (int32_t k = first; k <= end && status == VK_SUCCESS; ++k) {
    // Only the page's first and last items are cut at its ends.
    const bool pageStart = startsHere && k == first;
    page.firstElement = pageStart ? index : INT32_MIN;
    page.firstNode = pageStart ? items.nodes[k] : nullptr;
    page.lastElement = endsHere && k == end ? index : INT32_MAX;
    DocxFlow_SetChild(d, k);
    status = LayoutItem(d, items, k, sdt, flow);
    DocxFlow_SetChild(d, 0);
    if (status == VK_SUCCESS && k < end && !d->builder)
      status = DocxFlow_SectionEndInControl(d, index, sdt, items.nodes[k], k + 1);
    if (status == VK_SUCCESS) status = DocxCallStatusCallback(d->status);
  }
  page.firstElement = firstElement;
  page.firstNode = firstNode;
  page.lastElement = lastElement;
  return status;
}

}  // namespace docx_sdt_block_detail

int DocxSdtBlock_Layout(DocxDocument* document, pugi::xml_node_struct* sdt, DocxFlowContext* flow) {
  using namespace docx_sdt_block_detail;
  if (!document || !sdt || !flow) return VK_ERR_INVALID_PARAMETER;
  SdtItems items;
  int status = items.Collect(pugi::xml_node(sdt));
  if (status != VK_SUCCESS || items.count == 0) return status;
  return document->rendering ? Render(document, items, sdt, flow) : Paginate(document, items, sdt, flow);
}

int32_t DocxSdtBlock_BalancedBottom(double startY, double totalHeight, int32_t columnCount, int32_t spanningAreas,
                                    double* bottom) {
  // As many areas spanning the body as columns leave no column to balance over.
  const int64_t columns = static_cast<int64_t>(columnCount) - spanningAreas;
  if (!bottom || columns <= 0 || totalHeight < 0) return 0;
  *bottom = startY + totalHeight / static_cast<double>(columns);
  return 1;
}

int DocxSdtBlock_EmitItems(DocxDocument* document, pugi::xml_node_struct* sdt,
                           int (*emit)(DocxDocument* document, pugi::xml_node_struct* item, void* context),
                           void* context) {
  using namespace docx_sdt_block_detail;
  if (!document || !sdt || !emit) return VK_ERR_INVALID_PARAMETER;
  SdtItems items;
  int status = items.Collect(pugi::xml_node(sdt));
  for (int32_t k = 0; k < items.count && status == VK_SUCCESS; ++k) {
    status = WithTagRunProps(document, items, k, sdt, [&]() { return emit(document, items.nodes[k], context); });
    if (document->currentRun && document->defaultRun)
      DocxRunProps::CopyFrom(document->currentRun, document->defaultRun, 0);
  }
  return status;
}
