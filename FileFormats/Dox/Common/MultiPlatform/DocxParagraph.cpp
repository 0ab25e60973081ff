#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxMath.h"
#include "DocxBodyCalls.h"
#include "DocxBuilderExport.h"
#include "DocxConv.h"
#include "DocxField.h"
#include "DocxLayout.h"
#include "DocxList.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxSettings.h"
#include "DocxStructs.h"
#include "DocxXmlHandle.h"
#include "DocxTableDivisions.h"
#include "DocxTableLayout.h"
#include "DocxText.h"
#include "DocxTool.h"
#include "DocxXml.h"
#include "DrawText.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_paragraph_detail {

constexpr int kCancelled = -100;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// A kernel block for a property record, freed on every way out.
template <class T>
struct KernelRecord {
  T* p;
  KernelRecord() : p(static_cast<T*>(V_LocalAllocInit(1, sizeof(T), VK_SRC))) {}
  // A copy of a whole record: no clearing of bytes the copy overwrites
  // (records are large, and a paragraph takes three).
  explicit KernelRecord(const T* source) : p(static_cast<T*>(V_LocalAlloc(1, sizeof(T), VK_SRC))) {
    static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");
    if (p) std::memcpy(static_cast<void*>(p), source, sizeof(T));
  }
  KernelRecord(const KernelRecord&) = delete;
  KernelRecord& operator=(const KernelRecord&) = delete;
  ~KernelRecord() { V_LocalFree(p, VK_SRC); }
};

int Flush(DocxDocument* document, DocxFlowContext* flow) {
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  return calls->FlushPendingText(calls->user, document, document->measuring ? nullptr : flow);
}

void ClearToggles(DocxRunProps* run, int level) {
  for (int property = 0; property < 4; ++property) run->toggles[DocxToggleIndex(property, level)] = 0;
}

// The paragraph's own records, as its children see them.
struct ParagraphState {
  DocxDocument* document;
  DocxFlowContext* flow;
  DocxRunProps* paraRun;
  DocxRunProps* baseRun;
  DocxParaProps* local;
  int32_t runOffset;
  int32_t background;
  int32_t pPrApplied = 0;
  int32_t empty = 1;
  int32_t closedByFrame = 0;
  // DrawingML text factors, kept for the following a:r.
  double lineFactor = 0, afterFactor = 0, beforeFactor = 0;
  // The paragraph's web-settings div and its parents, outermost first.
  DocxDivChain divChain = {};
  pugi::xml_node paragraph;
};

// Web-settings divs shape body paragraphs while they are measured or laid
// out; a table cell's paragraphs stand in a table that took the margins.
bool DivsApply(const DocxDocument* document) {
  return (document->measuring || document->paginating) && !document->inTableCell && !document->nestedLayout &&
         document->partKind == 0;
}

// The div space above and below the paragraph, read from the neighbouring
// blocks alone, as a table's is, so that a render of any page finds what the
// pagination did: the top margins of the divs the block before is not in,
// and the bottom margins of those the next block is not in (a table of the
// same div following: the innermost div's).
void DivSpace(ParagraphState& s) {
  DocxDocument* document = s.document;
  const DocxDivChain& chain = s.divChain;
  if (chain.count <= 0) return;
  const DocxNode paragraph = s.paragraph.internal_object();
  const int32_t relation = DocxWebSettings_NextBlockDivRelation(document, paragraph, s.local->divId);
  DocxDivChain before{}, after{};
  DocxDivisions_NeighbourChain(document, paragraph, 1, &before);
  DocxDivisions_NeighbourChain(document, paragraph, 0, &after);
  double top = 0, bottom = 0;
  for (int32_t i = 0; i < chain.count; ++i) {
    const DocxWebDiv* div = DocxWebSettings_FindDiv(document, chain.ids[i]);
    if (!div) continue;
    if (!DocxDivisions_Holds(before, chain.ids[i])) top += div->marginTop;
    if (!DocxDivisions_Holds(after, chain.ids[i])) bottom += div->marginBottom;
  }
  if (relation == 4) {
    const DocxWebDiv* innermost = DocxWebSettings_FindDiv(document, chain.ids[chain.count - 1]);
    bottom = innermost ? innermost->marginBottom : 0;
  }
  document->para.divTopSum = DocxDivisions_Bounded(top);
  document->para.divBottomSum = DocxDivisions_Bounded(bottom);
}

// The paragraph's place among the web-settings divs, from the relation the
// previous paragraph kept, and its divs' side margins, which indent it.
void EnterDivs(ParagraphState& s) {
  DocxDocument* document = s.document;
  DocxParaProps* para = document->currentPara;
  if (!DivsApply(document) || !para || para->divId == 0) return;
  int32_t* state = document->divState;
  if (para->divId == document->lastDivId) {
    state[kDocxDivNesting] = 0;
  } else if (state[kDocxDivRelation] == 0) {
    state[kDocxDivNesting] = 1;
  } else if (state[kDocxDivRelation] == 2) {
    if (state[kDocxDivDepth] < kDocxMaxBodyNesting) ++state[kDocxDivDepth];
    state[kDocxDivNesting] = 0;
    state[kDocxDivNestingSecond] = 1;
  } else if (state[kDocxDivRelation] == 3 && state[kDocxDivDepth] > 0) {
    --state[kDocxDivDepth];
    state[kDocxDivNesting] = 0;
  }
  // The chain is the paragraph's own: collected afresh, so margins never
  // pile up from one paragraph to the next.
  s.divChain = DocxDivChain{};
  document->para.divLeft = document->para.divRight = 0;
  if (!DocxWebSettings_CollectDivChain(document, &s.divChain, para->divId, &document->para.divLeft,
                                       &document->para.divRight, 0)) {
    para->divId = 0;
    s.local->divId = 0;
    state[kDocxDivNesting] = 0;
    state[kDocxDivDepth] = 0;
  }
  // Hostile margins stay within reach of the page.
  document->para.divLeft = DocxDivisions_Bounded(document->para.divLeft);
  document->para.divRight = DocxDivisions_Bounded(document->para.divRight);
  document->lastDivId = para->divId;
  if (para->divId != 0) DivSpace(s);
  // The margins indent the text, its borders and shading as the paragraph's
  // own indents do; a paragraph laid out again starts from its own indents.
  double base[2] = {para->indentLeft, para->indentRight};
  const DocxNode node = s.paragraph.internal_object();
  if (document->divIndentNode == node && base[0] == document->divIndentSet[0] &&
      base[1] == document->divIndentSet[1]) {
    base[0] = document->divIndentBase[0];
    base[1] = document->divIndentBase[1];
  }
  const double set[2] = {DocxDivisions_Bounded(base[0] + document->para.divLeft),
                         DocxDivisions_Bounded(base[1] + document->para.divRight)};
  for (DocxParaProps* props : {para, s.local}) {
    props->indentLeft = set[0];
    props->indentRight = set[1];
  }
  document->divIndentNode = node;
  for (int side = 0; side < 2; ++side) {
    document->divIndentBase[side] = base[side];
    document->divIndentSet[side] = set[side];
  }
}

// At the paragraph's end: the relation of the next block, kept for the next
// paragraph.
void EndDivs(ParagraphState& s) {
  DocxDocument* document = s.document;
  if (!DivsApply(document) || s.local->divId == 0 || s.divChain.count <= 0) return;
  int32_t* state = document->divState;
  const int32_t relation =
      DocxWebSettings_NextBlockDivRelation(document, s.paragraph.internal_object(), s.local->divId);
  state[kDocxDivRelation] = relation;
  if (relation == 0) state[kDocxDivDepth] = 0;
  document->para.divRelation[0] = 1;  // the bottom is settled
}

int ReadParagraphProperties(ParagraphState& s, const pugi::xml_node& pPr) {
  DocxDocument* document = s.document;
  if (pPr.child("w:pStyle")) {
    DocxRunProps::CopyFrom(s.paraRun, document->baseRun, 1);
    DocxRunProps::CopyFrom(s.baseRun, document->baseRun, 1);
    DocxParaProps::CopyFrom(document->currentPara, document->basePara);
    DocxParaProps::CopyFrom(s.local, document->basePara);
  }
  int status = DocxParser_ParseParaProps(document, pPr.first_child().internal_object(), document->currentPara,
                                         s.paraRun, 0, 0);
  if (status == kCancelled) return status;
  // A paragraph stacked in the previous paragraph's frame closes once the
  // frame of exact height is full.
  DocxFrameProps& frame = document->currentPara->frame;
  const DocxFrameState* previous = document->previousFrame;
  if (frame.active && previous && DocxFrameProps::SameFrame(&frame, &previous->frame)) {
    const double y = frame.y + (document->frameOffsets[0] - document->frameOffsets[1]);
    if (std::isfinite(y)) frame.y = y;
    if (frame.heightRule == 1 && frame.height > 0 && frame.y >= frame.yAsRead + frame.height) s.closedByFrame = 1;
  } else {
    document->frameOffsets[0] = 0;
  }
  // Smart tags and insertions start from the paragraph's run properties too.
  DocxRunProps::CopyFrom(s.baseRun, s.paraRun, 1);
  DocxParaProps::CopyFrom(s.local, document->currentPara);
  EnterDivs(s);
  DocxParser_LabelRestartStep(document);
  s.pPrApplied = 1;
  return VK_SUCCESS;
}

// Content after the run item: a sibling of it, or a later child of its
// paragraph, that is more than marks and run properties.
bool ContentAfter(const pugi::xml_node& item) {
  for (pugi::xml_node next = item.next_sibling(); next; next = next.next_sibling())
    if (!DocxXml_IsMark(next.name())) return true;
  for (pugi::xml_node child = item.parent().next_sibling(); child; child = child.next_sibling()) {
    if (DocxXml_IsMark(child.name())) continue;
    if (!Named(child, "w:r")) return true;
    for (pugi::xml_node next = child.first_child(); next; next = next.next_sibling())
      if (!DocxXml_IsMark(next.name())) return true;
  }
  return false;
}

// The page break that is the paragraph's first content, with more content
// after it, or an empty node. A paragraph of the break alone keeps it at its
// end, where LibreOffice leaves it.
pugi::xml_node LeadingPageBreak(const pugi::xml_node& paragraph) {
  for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
    if (Named(child, "w:pPr") || DocxXml_IsMark(child.name())) continue;
    if (!Named(child, "w:r")) return pugi::xml_node();
    for (pugi::xml_node item = child.first_child(); item; item = item.next_sibling()) {
      if (DocxXml_IsMark(item.name())) continue;
      if (Named(item, "w:br") && std::strcmp(item.attribute("w:type").value(), "page") == 0 && ContentAfter(item))
        return item;
      return pugi::xml_node();
    }
  }
  return pugi::xml_node();
}

// A body paragraph whose first content is a page break starts on the new
// page with its label and spacing before, as LibreOffice reads it: a page
// break before the paragraph. An explicit w:pageBreakBefore keeps its own.
int OpenLeadingPageBreak(ParagraphState& s) {
  DocxDocument* document = s.document;
  if (document->builder || document->partKind != 0 || document->inTableCell || document->marginalMode ||
      document->nestedLayout || document->inFrame || document->textBoxContent ||
      s.paragraph.internal_object() != document->currentElement || s.paragraph.child("w:pPr").child("w:pageBreakBefore"))
    return VK_SUCCESS;
  // After a table the page record would close the table whole: the break
  // keeps its own course there.
  const pugi::xml_node before = DocxXml_PreviousElement(s.paragraph);
  if (before && !Named(before, "w:p") && !Named(before, "w:sdt")) return VK_SUCCESS;
  const pugi::xml_node br = LeadingPageBreak(s.paragraph);
  if (!br) return VK_SUCCESS;
  document->reader.leadingPageBreak = br.internal_object();
  return DocxParser_OpenPageBefore(document);
}

int EmitBuilderLineBreak(DocxDocument* document, const DocxRunProps* run) {
  DocCoreBuilder* builder = document->builder;
  int status = builder->NewTextProps();
  if (status != VK_SUCCESS) return status;
  DocBuilderTextProps record;
  std::memset(&record, 0, sizeof record);
  DocxRunProps_ToTextProps(run, &record);
  if ((status = builder->SetTextProps(&record)) != VK_SUCCESS) return status;
  if ((status = builder->AddText("\n")) != VK_SUCCESS) return status;
  return builder->ApplyTextProps();
}

int ReadDrawingRun(ParagraphState& s, const pugi::xml_node& run) {
  DocxDocument* document = s.document;
  DocxParaProps::CopyFrom(document->currentPara, s.local);
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
    if (Named(child, "a:rPr")) {
      DocxRunProps* current = document->currentRun;
      if (const pugi::xml_attribute sz = child.attribute("sz")) current->size = (sz.as_int() / 100) * 2;
      if (const pugi::xml_attribute kern = child.attribute("kern")) current->kerning = (kern.as_int() / 100) * 2;
      if (const pugi::xml_attribute lang = child.attribute("lang"))
        DocxConv_CopyBounded(current->language, sizeof current->language, lang.value());
      if (s.lineFactor != 0) s.local->line = static_cast<int32_t>(240 * s.lineFactor);
      if (s.afterFactor != 0) {
        s.local->spaceAfter = static_cast<int32_t>(current->size * s.afterFactor);
        s.local->spaceAfterRest = 0;
      }
      if (s.beforeFactor != 0) {
        s.local->spaceBefore = static_cast<int32_t>(current->size * s.beforeFactor);
        s.local->spaceBeforeRest = 0;
      }
      const int status =
          DocxParser_ParseRunProps(document, child.first_child().internal_object(), current, 0, nullptr);
      if (status == kCancelled) return status;
    } else if (Named(child, "a:t")) {
      const char* text = child.child_value();
      const size_t length = std::strlen(text);
      if (length > static_cast<size_t>(INT32_MAX - 1)) return VK_ERR_FORMAT;
      const DocxTextRead read(text, static_cast<int32_t>(length));
      if (!read.text) return VK_ERR_NO_MEMORY;
      if (document->builder && *text) {
        const int status = document->builder->AddText(read.text);
        if (status != VK_SUCCESS) return status;
      }
      document->reader.paraHasText = 1;
      const int status = calls->AddRunText(calls->user, document, nullptr, document->currentRun, read.text,
                                           static_cast<int32_t>(length), 0, 0);
      if (status != VK_SUCCESS) return status;
    }
  }
  return VK_SUCCESS;
}

void ReadDrawingParagraphProperties(ParagraphState& s, const pugi::xml_node& pPr) {
  if (const pugi::xml_attribute algn = pPr.attribute("algn")) {
    const char* value = algn.value();
    s.local->justification = std::strcmp(value, "ctr") == 0 ? 2 : std::strcmp(value, "r") == 0 ? 3 : 0;
  }
  auto factor = [&](const char* name) {
    const pugi::xml_node pct = pPr.child(name).child("a:spcPct");
    return pct ? pct.attribute("val").as_double() / 100000.0 : 0.0;
  };
  if (pPr.child("a:lnSpc").child("a:spcPct")) s.lineFactor = factor("a:lnSpc");
  if (pPr.child("a:spcAft").child("a:spcPct")) s.afterFactor = factor("a:spcAft");
  if (pPr.child("a:spcBef").child("a:spcPct")) s.beforeFactor = factor("a:spcBef");
}

int ReadChild(ParagraphState& s, const pugi::xml_node& child);

// Runs inside smart tags, simple fields, hyperlinks and content tags; their
// own readers add what they mean beyond the runs.
int ReadInlineContainer(ParagraphState& s, const pugi::xml_node& container, const DocxRunProps* start) {
  DocxDocument* document = s.document;
  if (document->reader.bodyNesting >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
  ++document->reader.bodyNesting;
  int result = VK_SUCCESS;
  for (pugi::xml_node child = container.first_child(); child && result == VK_SUCCESS; child = child.next_sibling()) {
    if (Named(child, "w:sdtContent")) {
      result = ReadInlineContainer(s, child, start);
    } else if (Named(child, "w:r")) {
      DocxRunProps::CopyFrom(document->currentRun, start, 1);
      result = DocxParser_ParseRun(document, child.first_child().internal_object(), s.flow, document->currentRun,
                                   s.runOffset);
    } else if (DocxParser_IsInlineContent(child.internal_object()) || Named(child, "w:del")) {
      result = ReadChild(s, child);
    }
  }
  --document->reader.bodyNesting;
  return result;
}

// The runs of a w:hyperlink carry its external target (r:id) in the flow
// while they are read; the flow's earlier target comes back after them.
int ReadHyperlink(ParagraphState& s, const pugi::xml_node& link, const DocxRunProps* start) {
  DocxDocument* document = s.document;
  DocxFlowContext* flow = s.flow;
  char path[kDocxPathCapacity];
  path[0] = 0;
  const char* id = link.attribute("r:id").value();
  char* target = nullptr;
  char* anchor = nullptr;
  // The relationships are those of the part being laid out.
  const DocxPart* parts[] = {document->mainPart, document->currentHeader, document->currentFooter,
                             document->footnotesPart, document->endnotesPart};
  const DocxPart* source = document->partKind >= 0 && document->partKind <= 4 ? parts[document->partKind] : nullptr;
  if (!source) source = document->mainPart;
  if (id[0] && source && Docx_ResolveRelationship(document, source, id, path, sizeof path) == 1) {
    if (DocxConv_AppendText(&target, path) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  }
  const pugi::xml_attribute anchorName = link.attribute("w:anchor");
  if (anchorName && DocxConv_AppendText(&anchor, anchorName.value()) != VK_SUCCESS) {
    V_LocalFree(target, VK_SRC);
    return VK_ERR_NO_MEMORY;
  }
  const uint32_t savedKind = flow->hyperlinkKind;
  char* savedTarget = flow->hyperlinkTarget;
  char* savedAnchor = flow->hyperlinkAnchor;
  flow->hyperlinkKind = target || anchor ? 1 : 0;
  flow->hyperlinkTarget = target;
  flow->hyperlinkAnchor = anchor;
  const int status = ReadInlineContainer(s, link, start);
  flow->hyperlinkKind = savedKind;
  flow->hyperlinkTarget = savedTarget;
  flow->hyperlinkAnchor = savedAnchor;
  V_LocalFree(target, VK_SRC);
  V_LocalFree(anchor, VK_SRC);
  return status;
}

int ReadChild(ParagraphState& s, const pugi::xml_node& child) {
  DocxDocument* document = s.document;
  const char* name = child.name();
  int status = VK_SUCCESS;
  if (DocxRead_NameIs(name, "w:pPr")) {
    status = ReadParagraphProperties(s, child);
    return status;
  }
  if (DocxRead_NameIs(name, "w:br")) {
    if ((status = Flush(document, s.flow)) != VK_SUCCESS) return status;
    const char* type = child.attribute("w:type").value();
    const int32_t kind = std::strcmp(type, "page") == 0 ? 1 : std::strcmp(type, "column") == 0 ? 2 : 0;
    if ((status = DocxParser_Break(document, kind, 0, s.paraRun)) != VK_SUCCESS) return status;
    s.empty = 0;
    if (kind == 0 && document->builder) return EmitBuilderLineBreak(document, document->currentRun);
    return VK_SUCCESS;
  }
  if (DocxRead_NameIs(name, "w:r")) {
    if (document->rendering && !s.pPrApplied) {
      const pugi::xml_node pPr = child.parent().child("w:pPr");
      if (pPr && (status = ReadParagraphProperties(s, pPr)) != VK_SUCCESS) return status;
      if (s.closedByFrame) return VK_SUCCESS;
      // Without a w:pPr nothing is to be applied: looking again for every
      // run of a long paragraph would take quadratic time.
      if (!pPr) s.pPrApplied = 1;
    }
    DocxParaProps::CopyFrom(document->currentPara, s.local);
    DocxRunProps::CopyFrom(document->currentRun, s.paraRun, 1);
    status = DocxParser_ParseRun(document, child.first_child().internal_object(), s.flow, document->currentRun,
                                 s.runOffset);
    s.empty = 0;
    if (status == kDocxParseTableInRun) DocxParser_ResetParagraphState(document, s.baseRun, s.local, s.background);
    return status == VK_ERR_EXCEPTION ? VK_SUCCESS : status;
  }
  const bool smartTag = DocxRead_NameIs(name, "w:smartTag");
  const bool field = DocxRead_NameIs(name, "w:fldSimple");
  const bool link = DocxRead_NameIs(name, "w:hyperlink");
  const bool tag = DocxRead_NameIs(name, "w:sdt");
  if (smartTag || field || link || tag) {
    if ((status = Flush(document, s.flow)) != VK_SUCCESS) return status;
    const DocxRunProps* start = smartTag ? s.baseRun : s.paraRun;
    DocxRunProps::CopyFrom(document->currentRun, start, 1);
    DocxParaProps::CopyFrom(document->currentPara, s.local);
    s.empty = 0;
    if (tag) {
      // A w:rPr of the tag's properties (and of its end mark's) formats the
      // runs it holds, in the order the tag gives them.
      KernelRecord<DocxRunProps> tagRun;
      if (!tagRun.p) return VK_ERR_NO_MEMORY;
      DocxRunProps::CopyFrom(tagRun.p, start, 1);
      for (pugi::xml_node props = child.first_child(); props; props = props.next_sibling()) {
        if (!Named(props, "w:sdtPr") && !Named(props, "w:sdtEndPr")) continue;
        for (pugi::xml_node rPr = props.child("w:rPr"); rPr; rPr = rPr.next_sibling("w:rPr")) {
          status = DocxParser_ParseRunProps(document, rPr.first_child().internal_object(), tagRun.p, 0, nullptr);
          if (status == kCancelled) return status;
        }
      }
      const int32_t literal = document->literalText, blockMode = document->blockTagMode;
      document->literalText = 1;
      document->blockTagMode = 0;
      status = ReadInlineContainer(s, child.child("w:sdtContent"), tagRun.p);
      document->literalText = literal;
      document->blockTagMode = blockMode;
      return status;
    }
    if (field) {
      status = DocxParser_ParseSimpleField(document, child.internal_object(), s.flow, s.runOffset);
      return status == VK_ERR_EXCEPTION ? VK_SUCCESS : status;
    }
    if (link && s.flow) return ReadHyperlink(s, child, start);
    return ReadInlineContainer(s, child, start);
  }
  if (DocxRead_NameIs(name, "w:ins")) {
    if ((status = Flush(document, s.flow)) != VK_SUCCESS) return status;
    DocxRunProps::CopyFrom(document->currentRun, s.baseRun, 1);
    DocxParaProps::CopyFrom(document->currentPara, s.local);
    s.empty = 0;
    if (document->reader.bodyNesting >= kDocxMaxBodyNesting) return VK_ERR_FORMAT;
    ++document->reader.bodyNesting;
    const DocxBodyCalls* calls = DocxBody_Calls(document);
    status = calls->LayoutRunsOf(calls->user, document, child.first_child().internal_object(), s.flow);
    --document->reader.bodyNesting;
    return status;
  }
  if (DocxRead_NameIs(name, "w:del")) return Flush(document, s.flow);  // deleted text is not shown
  if (DocxRead_NameIs(name, "a:pPr")) {
    ReadDrawingParagraphProperties(s, child);
    return VK_SUCCESS;
  }
  if (DocxRead_NameIs(name, "a:r")) {
    s.empty = 0;
    return ReadDrawingRun(s, child);
  }
  if (DocxRead_NameIs(name, "m:oMath") || DocxRead_NameIs(name, "m:oMathPara")) {
    // Math is laid out by its own reader, after the text before it; its
    // result does not end the paragraph.
    s.empty = 0;
    int status = Flush(document, s.flow);
    if (status != VK_SUCCESS) return status;
    // The document-core road takes the equation's text.
    if (document->builder && (status = DocxMath_AddBuilderText(document, child.internal_object())) != VK_SUCCESS)
      return status;
    if (name[7] == 0)
      DocxDocument_ParseInlineMath(document, child.internal_object());
    else
      DocxDocument_ParseMathParagraph(document, child.internal_object());
    return status;
  }
  return VK_SUCCESS;
}

int LayOutLiteralStretch(DocxDocument* document, DocxRunProps* run, const char* text, size_t length) {
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  // A full memory or a cancel answer ends the paragraph's reading.
  return calls->AddRunText(calls->user, document, nullptr, run, text, static_cast<int32_t>(length), 0, 1);
}

// Field text still collected at the paragraph's end: its layout's status.
int EndFieldText(DocxDocument* document) {
  int status = VK_SUCCESS;
  if (document->collecting) {
    int toc = 0, formText = 0;
    if (DocxParser_IsFieldInstruction(document->instructionText, "TOC", &toc) != 1 ||
        DocxParser_IsFieldInstruction(document->instructionText, "FORMTEXT", &formText) != 1)
      return VK_ERR_NO_MEMORY;
    if (!toc && !formText) {
      if (document->showCollected && document->fieldText) {
        const int32_t literal = document->literalText;
        document->literalText = 1;
        // The collected text keeps its own runs' format (a bold index
        // heading stays bold), not the paragraph's base one.
        status = DocxField_LayOutCollected(document, document->currentRun, LayOutLiteralStretch);
        document->literalText = literal;
      }
      document->FreeFieldTexts();
      if (document->fieldDepth >= 0 && document->fieldDepth <= 99) document->fieldFlags[document->fieldDepth] = 0;
      document->collectSecond = 0;
      document->checkBoxColour = 0;
      document->collecting = 0;
    }
  }
  return status;
}

// The list label goes before the paragraph's first content.
int LayoutPendingLabel(ParagraphState& s) {
  DocxDocument* document = s.document;
  if (!document->reader.listLabelPending || !document->listState) return VK_SUCCESS;
  DocxParaProps::CopyFrom(document->currentPara, s.local);
  DocxRunProps::CopyFrom(document->currentRun, s.paraRun, 1);
  const int status = DocxParser_LayoutListLabel(document, s.local, s.flow, document->listState);
  DocxParaProps::CopyFrom(document->currentPara, s.local);
  if (status == VK_SUCCESS) document->labelMarks[kDocxLabelLaidOut] = 1;
  return status;
}

// A border's height in pixels as the paragraph mark counts it.
double MarkBorderHeight(const DocxBorderSide& border, double resolution) {
  const double points = border.style == 4 ? 3 * border.size * 0.125 : static_cast<double>(border.size / 8);
  const double pixels = (points + border.space) * resolution / 72;
  return std::isfinite(pixels) ? pixels : 0.0;
}

// A paragraph without lines: the height of its mark, in the base run
// properties, with the borders it alone carries while measuring.
int MeasureParagraphMark(ParagraphState& s) {
  DocxDocument* document = s.document;
  if (document->para.lineCount > 0 || s.closedByFrame) return VK_SUCCESS;
  // A carriage return measured in the base run properties; without a
  // measuring engine (a bound stand-in), the line height of its metrics.
  double height = DocxText_MarkHeight(document, s.baseRun);
  if (!(height > 0)) {
    const DocxBodyCalls* calls = DocxBody_Calls(document);
    DrawTextMetrics metrics;
    std::memset(&metrics, 0, sizeof metrics);
    const int status = calls->GetFontMetrics(calls->user, document, s.baseRun, 0, &metrics);
    if (status == kCancelled) return status;
    height = status == VK_SUCCESS ? metrics.height * DocxText_MarkRaise(s.baseRun->fontAscii) : 0;
  }
  if (document->measuring) {
    const double resolution = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
    const DocxParaProps* para = s.local;
    if (para->borderTop.present && document->topBorderPending) {
      height += MarkBorderHeight(para->borderTop, resolution);
      document->topBorderPending = 0;
    }
    if (para->borderBottom.present && s.paragraph) {
      // The comparison is with this paragraph's own set.
      if (!document->previousBorders)
        document->previousBorders = static_cast<DocxBorderSet*>(V_LocalAllocInit(1, sizeof(DocxBorderSet), VK_SRC));
      if (document->previousBorders) {
        const DocxBorderSide sides[4] = {para->borderTop, para->borderLeft, para->borderRight, para->borderBottom};
        std::memcpy(document->previousBorders->sides, sides, sizeof sides);
      }
      if (!DocxParser_NextParagraphSharesBorders(document, s.paragraph.internal_object())) {
        height += MarkBorderHeight(para->borderBottom, resolution);
        document->topBorderPending = 1;
      }
    }
  }
  document->paragraphMarkHeight = std::isfinite(height) ? height : 0.0;
  return VK_SUCCESS;
}

// The break fell before an element that is not the paragraph's inline
// content: the recorded element moves on by one.
void EndBreakAtNextElement(DocxDocument* document) {
  DocxBreakRecord& record = document->breakRecord;
  if (!record.nextElement) return;
  if (record.elementCounter < INT32_MAX) ++record.elementCounter;
  if (record.element) record.element = pugi::xml_node(record.element).next_sibling().internal_object();
  record.nextElement = 0;
}

int EndParagraph(ParagraphState& s) {
  DocxDocument* document = s.document;
  EndBreakAtNextElement(document);
  int status = LayoutPendingLabel(s);
  if (status != VK_SUCCESS) return status;
  status = Flush(document, s.flow);
  if (status == kCancelled) return status;
  DocxRunProps::CopyFrom(document->currentRun, s.baseRun, 1);
  DocxParaProps::CopyFrom(document->currentPara, s.local);
  std::memset(document->tabFlags, 0, sizeof document->tabFlags);
  if ((status = MeasureParagraphMark(s)) != VK_SUCCESS) return status;
  DocCoreBuilder* builder = document->builder;
  if (builder && !document->reader.paraHasText) {
    // An empty paragraph keeps its mark's properties.
    if ((status = builder->NewTextProps()) != VK_SUCCESS) return status;
    DocBuilderTextProps record;
    std::memset(&record, 0, sizeof record);
    DocxRunProps_ToTextProps(s.paraRun, &record);
    if ((status = builder->SetTextProps(&record)) != VK_SUCCESS) return status;
    if ((status = builder->ApplyTextProps()) != VK_SUCCESS) return status;
  }
  ClearToggles(document->currentRun, kDocxToggleParaStyle);
  if (!s.pPrApplied) DocxParser_LabelRestartStep(document);
  if ((status = EndFieldText(document)) != VK_SUCCESS) return status;
  EndDivs(s);
  if (builder) {
    DocBuilderParagraph record;
    std::memset(&record, 0, sizeof record);
    DocxParser_ExportParagraphFormat(s.local, &record);
    if ((status = builder->SetParagraphProps(&record)) != VK_SUCCESS) return status;
    if ((status = builder->EndParagraph()) != VK_SUCCESS) return status;
    for (; document->reader.builderPageBreaks > 0; --document->reader.builderPageBreaks)
      if ((status = builder->AddPageBreak()) != VK_SUCCESS) return status;
  }
  if ((status = DocxText_KeepFrame(document, &s.local->frame)) != VK_SUCCESS) return status;
  document->backgroundColour = s.background;
  return DocxCallStatusCallback(document->status);
}

}  // namespace docx_paragraph_detail

int DocxParser_IsInlineContent(DocxNode node) {
  if (!node) return 0;
  const char* name = pugi::xml_node(node).name();
  static const char* const kInline[] = {"w:r", "w:smartTag", "w:fldSimple", "w:hyperlink", "w:ins", "w:sdt"};
  for (const char* inlineName : kInline)
    if (std::strcmp(name, inlineName) == 0) return 1;
  return 0;
}

void DocxParser_ResetParagraphState(DocxDocument* document, const DocxRunProps* run, const DocxParaProps* para,
                                    int32_t background) {
  if (!document) return;
  V_LocalFree(document->pendingText, VK_SRC);
  document->pendingText = nullptr;
  std::memset(document->tabFlags, 0, sizeof document->tabFlags);
  if (document->currentRun) {
    docx_paragraph_detail::ClearToggles(document->currentRun, kDocxToggleParaStyle);
    if (run) DocxRunProps::CopyFrom(document->currentRun, run, 1);
  }
  if (document->currentPara && para) DocxParaProps::CopyFrom(document->currentPara, para);
  document->backgroundColour = background;
}

int DocxParser_ParseParagraph(DocxDocument* document, DocxNode firstChild, DocxFlowContext* flow, int32_t countFlag,
                              int32_t firstIndex, int32_t endIndex, const DocxBorderInfo* borders,
                              int32_t runOffset) {
  using namespace docx_paragraph_detail;
  (void)borders;  // border boxes are drawn by the layout
  if (!document || !document->currentRun || !document->currentPara || !document->defaultRun ||
      !document->defaultPara)
    return VK_ERR_INVALID_PARAMETER;
  // Whole copies, as DocxRunProps::CopyFrom with its toggles and DocxParaProps::CopyFrom make.
  KernelRecord<DocxRunProps> paraRun(document->defaultRun), baseRun(document->defaultRun);
  KernelRecord<DocxParaProps> local(document->defaultPara);
  if (!paraRun.p || !baseRun.p || !local.p) return VK_ERR_NO_MEMORY;
  document->runCharCounter = 0;
  ParagraphState s{document, flow, paraRun.p, baseRun.p, local.p, runOffset, document->backgroundColour};
  s.paragraph = pugi::xml_node(firstChild).parent();
  // A paragraph outside any div (or not shaped by divs) has none of their space.
  DocxParaLayout& divs = document->para;
  divs.divLeft = divs.divRight = divs.divTopSum = divs.divBottomSum = 0;
  divs.divRelation[0] = 0;
  std::memset(document->tabFlags, 0, sizeof document->tabFlags);
  DocxRunProps* current = document->currentRun;
  const DocxRunProps* defaults = document->defaultRun;
  const int32_t values[4] = {defaults->bold, defaults->italic, defaults->boldCs, defaults->italicCs};
  for (int property = 0; property < 4; ++property)
    current->toggles[DocxToggleIndex(property, kDocxToggleDocDefault)] = values[property];
  if (const DocxSectionProps* section = document->currentSection)
    document->x = DocxSection_LeftMargin(document, section) + document->columnOffsetX;
  if (DocCoreBuilder* builder = document->builder) {
    const int status = builder->NewCellParagraph(builder->GetCurrentTable(), document->builderCell[0],
                                                 document->builderCell[1]);
    if (status != VK_SUCCESS) return status;
  }
  document->lineStart = 1;
  document->reader.paraHasText = 0;
  document->reader.listLabelPending = 0;
  document->reader.leadingPageBreak = nullptr;
  bool leadingChecked = firstIndex > 0;
  int32_t index = 0;
  for (pugi::xml_node child(firstChild); child && index < endIndex; child = child.next_sibling(), ++index) {
    if (index < firstIndex) continue;
    int status = VK_SUCCESS;
    if (std::strcmp(child.name(), "w:pPr") != 0) {
      if (!leadingChecked) {
        leadingChecked = true;
        if ((status = OpenLeadingPageBreak(s)) != VK_SUCCESS) return status;
      }
      status = LayoutPendingLabel(s);
    }
    if (status == VK_SUCCESS) status = ReadChild(s, child);
    if (status == kCancelled || status == kDocxParseTableInRun) return status;
    if (status != VK_SUCCESS) {
      DocxParser_ResetParagraphState(document, baseRun.p, local.p, s.background);
      return status;
    }
    if (countFlag) ++document->elementCounter;
    if (s.closedByFrame) break;
    // A break before inline content of this paragraph stays where it fell.
    if (document->breakRecord.nextElement && DocxParser_IsInlineContent(child.next_sibling().internal_object()))
      document->breakRecord.nextElement = 0;
  }
  return EndParagraph(s);
}

void DocxParser_LabelRestartStep(DocxDocument* document) {
  if (!document) return;
  int32_t* marks = document->labelMarks;
  if (!marks[kDocxLabelLaidOut] && marks[kDocxLabelRestartPair] == 1 && marks[kDocxLabelRestartPair + 1] == 0) {
    const int32_t before = marks[kDocxLabelRestartCounter];
    if (before < INT32_MAX) ++marks[kDocxLabelRestartCounter];
    if (before == 1) marks[kDocxLabelRestartPair] = marks[kDocxLabelRestartPair + 1] = marks[kDocxLabelRestartMark] = 0;
  }
  marks[kDocxLabelLaidOut] = 0;
  document->para.labelDrawn = 0;
}

int DocxWebSettings_CollectDivChain(DocxDocument* document, DocxDivChain* chain, int32_t id, double* leftSum,
                                    double* rightSum, int32_t mark) {
  (void)mark;
  if (!document || !chain) return 0;
  const DocxWebDiv* div = DocxWebSettings_FindDiv(document, id);
  if (!div) return 0;
  // The div and its parents, innermost first; a parent already met ends the
  // walk: a div nested in one of the same id is its own parent in the map.
  const DocxWebDiv* found[kDocxMaxBodyNesting];
  int32_t count = 0;
  while (div && count < kDocxMaxBodyNesting) {
    bool seen = false;
    for (int32_t i = 0; i < count && !seen; ++i) seen = found[i]->id == div->id;
    for (int32_t i = 0; i < chain->count && !seen; ++i) seen = chain->ids[i] == div->id;
    if (seen) break;
    found[count++] = div;
    div = div->nested ? DocxWebSettings_FindDiv(document, div->parentId) : nullptr;
  }
  for (int32_t i = count - 1; i >= 0; --i) {
    if (chain->count < kDocxMaxBodyNesting) chain->ids[chain->count++] = found[i]->id;
    chain->currentId = found[i]->id;
    if (leftSum) *leftSum += found[i]->marginLeft;
    if (rightSum) *rightSum += found[i]->marginRight;
  }
  return 1;
}

int32_t DocxWebSettings_NextBlockDivRelation(DocxDocument* document, DocxNode block, int32_t id) {
  if (!document || !block || id == 0) return 0;
  // The next paragraph or table, past what stands between blocks (bookmarks,
  // block controls), a bounded number of them, as the divisions' own walk.
  pugi::xml_node next = pugi::xml_node(block).next_sibling();
  for (int32_t steps = 0; next && steps < 4096; ++steps, next = next.next_sibling())
    if (std::strcmp(next.name(), "w:p") == 0 || std::strcmp(next.name(), "w:tbl") == 0) break;
  if (!next) return 0;
  const bool paragraph = std::strcmp(next.name(), "w:p") == 0;
  int32_t other = 0;
  if (paragraph) {
    const pugi::xml_attribute v = DocxXml_Val(next.child("w:pPr").child("w:divId"));
    other = v ? DocxRead_Int(v.value()) : 0;
  } else if (std::strcmp(next.name(), "w:tbl") == 0) {
    other = DocxTable_FirstRowDivId(next.internal_object());
  } else {
    return 0;
  }
  if (other == 0) return 0;
  if (other == id) return paragraph ? 1 : 4;
  const DocxWebDiv* theirs = DocxWebSettings_FindDiv(document, other);
  if (theirs && theirs->nested && theirs->parentId == id) return paragraph ? 2 : 5;
  if (!paragraph) return 0;
  const DocxWebDiv* ours = DocxWebSettings_FindDiv(document, id);
  return ours && ours->nested && ours->parentId == other ? 3 : 0;
}

int32_t DocxParser_MarkPushObject(const DocxMarkPlace* place, const DocxMarkObject* objects, int32_t count) {
  if (!place || !objects || count <= 0) return -1;
  const double v = place->top, h = place->height, l = place->left, t = place->textWidth, o = place->columnX;
  const double narrow = 37.5 * (place->resolution > 0 ? place->resolution / kDocxLayoutDpi : 1.0);
  double shift = 0;
  for (int32_t i = 0; i < count; ++i) {
    const DocxMarkObject& object = objects[i];
    const double right = object.left + object.width;
    if (!(v + h + 0.2 >= object.top && v < object.top + object.height)) continue;
    if (!(object.left <= l + shift + o && l + shift + o < right)) continue;
    const double r = t + l, room = r - (right - o);
    const bool below = (r <= object.width && shift == 0 && l + o > object.left && l + h > room) ||
                       (t - (right - o) < narrow && object.left <= 0) ||
                       !(h <= room || o + r <= object.left || h >= r - shift);
    if (below) return i;
    shift = right - place->indentLeft - o;
  }
  return -1;
}
