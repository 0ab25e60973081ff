/*
 * Turns a paragraph's list reference into a label and keeps the count going. Loading reads
 * word/numbering.xml into definitions, which own the live counters, and into instances, which
 * point at a definition and may restart it. For a list paragraph the label is first computed into
 * document->listState and marked pending, then laid out, and after that the level's counter
 * advances. A counter therefore holds the number its level shows next, not the last one shown.
 * Instances of one definition share its counters, and the pagination logs its counts so that a
 * snapshot for an earlier element can take them back.
 */
#include "DocxList.h"

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "DocxBodyCalls.h"
#include "DocxConv.h"
#include "DocxLayout.h"
#include "DocxPageItems.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxStyle.h"
#include "DocxText.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "FontAvailability.h"
#include "OMML/OmmlLayout.h"
#include "OfficeUtf8Text.h"
#include "SymbolFaceCodes.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace docx_list_detail {

// The one parse status passed on from here; other results of the property parsers do not stop a
// label.
constexpr int kCancelled = -100;
constexpr int kLevelOutOfRange = VK_ERR_FORMAT;

bool IsName(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

void CopyBounded(char* out, size_t capacity, const char* text) {
  std::snprintf(out, capacity, "%s", text ? text : "");
}

// A level without w:start counts from 1. The present flag lets callers tell that default from a
// written 1, since some of them change a counter only for a written start.
int32_t StartOf(const pugi::xml_node& lvl, int32_t* present) {
  const pugi::xml_attribute start = DocxXml_Val(lvl.child("w:start"));
  if (present) *present = start ? 1 : 0;
  return start ? DocxRead_Int(start.value()) : 1;
}

// The count stops at kDocxMaxNumberingEntries, which bounds the arrays sized from it. The loops
// that fill those arrays stop at the same count, so surplus elements are dropped.
int32_t CountChildren(const pugi::xml_node& parent, const char* name) {
  int32_t count = 0;
  for (pugi::xml_node child = parent.child(name); child && count < kDocxMaxNumberingEntries;
       child = child.next_sibling(name))
    ++count;
  return count;
}

// Works in two passes: the first fills an entry from each w:abstractNum, the second gives linked
// definitions their levels. The link pass has to wait, because the definition a link leads to may
// stand later in the part.
int ReadDefinitions(DocxDocument* document, const pugi::xml_node& root) {
  const int32_t count = CountChildren(root, "w:abstractNum");
  if (count == 0) return VK_SUCCESS;
  auto* defs = static_cast<DocxAbstractNum*>(V_LocalAllocInit(count, sizeof(DocxAbstractNum), VK_SRC));
  if (!defs) return VK_ERR_NO_MEMORY;
  // The array and its count are attached to the document before they are filled, so that after an
  // early return DocxList_LoadNumbering can free what was allocated through DocxList_Free.
  document->abstractNums = defs;
  document->abstractNumCount = count;
  bool links = false;
  int32_t index = 0;
  for (pugi::xml_node def = root.child("w:abstractNum"); def && index < count;
       def = def.next_sibling("w:abstractNum"), ++index) {
    DocxAbstractNum& entry = defs[index];
    if (const pugi::xml_attribute link = DocxXml_Val(def.child("w:numStyleLink"))) {
      CopyBounded(entry.styleLink, sizeof entry.styleLink, link.value());
      links = true;
    }
    // Collects the numIds whose start overrides have been applied to this definition;
    // DocxList_FindNumbering adds to it and searches it.
    entry.values = static_cast<int32_t*>(V_LocalAllocInit(1, sizeof(int32_t), VK_SRC));
    if (!entry.values) return VK_ERR_NO_MEMORY;
    entry.valueCapacity = 1;
    // A missing w:multiLevelType gives an empty string and so the full set of levels. A reference
    // to a level at or past levelCount gets no label.
    entry.levelCount =
        std::strcmp(DocxXml_Val(def.child("w:multiLevelType")).value(), "singleLevel") == 0 ? 1 : kDocxListLevels;
    // Every definition keeps its own id, so instances of a linking one match it.
    entry.abstractId = DocxRead_Int(def.attribute("w:abstractNumId").value());
    for (pugi::xml_node lvl = def.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl")) {
      const int32_t level = DocxRead_Int(lvl.attribute("w:ilvl").value());
      // One level index out of range fails the whole load: the status reaches
      // DocxList_LoadNumbering, which frees all numbering.
      if (level < 0 || level >= kDocxListLevels) return kLevelOutOfRange;
      // A handle into the parsed part, not a copy, so the part's XML has to outlive the
      // definitions.
      entry.levelNodes[level] = lvl.internal_object();
      int32_t present = 0;
      const int32_t start = StartOf(lvl, &present);
      entry.levelStarts[level] = present ? start : 1;
      // A written start outside 0 to 32767 sets the counter to 1: with 40000 the counter begins at
      // 1 while levelStarts keeps 40000.
      if (present) entry.levelCounters[level] = start >= 0 && start <= 32767 ? start : 1;
    }
  }
  int status = DocxCallStatusCallback(document->status);
  if (status != VK_SUCCESS || !links) return status;
  // A definition linked to a numbering style takes the levels of the
  // definition that style's instance names.
  for (int32_t i = 0; i < count; ++i) {
    if (!defs[i].styleLink[0]) continue;
    // The link is followed from style to numId, from there to the w:num element, and on to its
    // abstractNumId. The w:num elements are searched in the XML because the instances are read
    // after the definitions.
    const int32_t numId = DocxStyle_NumIdOfStyle(document, defs[i].styleLink);
    if (numId < 0) continue;
    for (pugi::xml_node num = root.child("w:num"); num; num = num.next_sibling("w:num")) {
      if (DocxRead_Int(num.attribute("w:numId").value()) != numId) continue;
      const pugi::xml_attribute abstractId = DocxXml_Val(num.child("w:abstractNumId"));
      if (!abstractId) continue;
      const int32_t wanted = DocxRead_Int(abstractId.value());
      for (int32_t j = 0; j < count; ++j) {
        // A definition without a first level has nothing to lend, which rules out one that is
        // itself just a link. The linking definition keeps its own abstractId and levelCount; just
        // counters, starts and level nodes are copied.
        if (j == i || defs[j].abstractId != wanted || !defs[j].levelNodes[0]) continue;
        std::memcpy(defs[i].levelCounters, defs[j].levelCounters, sizeof defs[i].levelCounters);
        std::memcpy(defs[i].levelStarts, defs[j].levelStarts, sizeof defs[i].levelStarts);
        std::memcpy(defs[i].levelNodes, defs[j].levelNodes, sizeof defs[i].levelNodes);
      }
    }
  }
  return VK_SUCCESS;
}


// Needs the definitions in place, as each w:num is tied to its definition by index here. The host
// is polled after each instance, and an answer other than success ends the read.
int ReadInstances(DocxDocument* document, const pugi::xml_node& root) {
  const int32_t count = CountChildren(root, "w:num");
  if (count == 0) return DocxCallStatusCallback(document->status);
  auto* instances = static_cast<DocxNumInstance*>(V_LocalAllocInit(count, sizeof(DocxNumInstance), VK_SRC));
  if (!instances) return VK_ERR_NO_MEMORY;
  document->numInstances = instances;
  document->numInstanceCount = count;
  int32_t index = 0;
  for (pugi::xml_node num = root.child("w:num"); num && index < count; num = num.next_sibling("w:num"), ++index) {
    DocxNumInstance& instance = instances[index];
    instance.numId = DocxRead_Int(num.attribute("w:numId").value());
    // -1 stands for an instance without a definition; DocxList_FindNumbering reports such a numId
    // as not found.
    instance.abstractIndex = -1;
    const int32_t overrides = CountChildren(num, "w:lvlOverride");
    if (overrides > 0) {
      instance.overrides =
          static_cast<DocxLevelOverride*>(V_LocalAllocInit(overrides, sizeof(DocxLevelOverride), VK_SRC));
      if (!instance.overrides) return VK_ERR_NO_MEMORY;
      for (pugi::xml_node o = num.child("w:lvlOverride"); o && instance.overrideCount < overrides;
           o = o.next_sibling("w:lvlOverride")) {
        // overrideCount grows with the entries filled, so it never runs ahead of what has been
        // read.
        DocxLevelOverride& entry = instance.overrides[instance.overrideCount++];
        entry.level = DocxRead_Int(o.attribute("w:ilvl").value());
        const pugi::xml_attribute start = DocxXml_Val(o.child("w:startOverride"));
        // -1 marks an override that does not restart its level, for instance one that brings just
        // a w:lvl of its own.
        entry.startOverride = start ? DocxRead_Int(start.value()) : -1;
        entry.levelNode = o.child("w:lvl").internal_object();
      }
    }
    if (const pugi::xml_attribute id = DocxXml_Val(num.child("w:abstractNumId"))) {
      const int32_t wanted = DocxRead_Int(id.value());
      // The search does not stop at a match, so of several definitions with the same id the last
      // one is taken.
      for (int32_t i = 0; i < document->abstractNumCount; ++i)
        if (document->abstractNums[i].abstractId == wanted) instance.abstractIndex = i;
      if (instance.abstractIndex >= 0) instance.abstractId = wanted;
    }
    const int status = DocxCallStatusCallback(document->status);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

// With a repeated numId the first instance wins.
DocxNumInstance* FindInstance(DocxDocument* document, int32_t numId) {
  for (int32_t i = 0; i < document->numInstanceCount; ++i)
    if (document->numInstances[i].numId == numId) return &document->numInstances[i];
  return nullptr;
}

// Accepts a null instance, so callers can pass on the result of FindInstance untested.
const DocxLevelOverride* OverrideOf(const DocxNumInstance* instance, int32_t level) {
  if (!instance) return nullptr;
  for (int32_t i = 0; i < instance->overrideCount; ++i)
    if (instance->overrides[i].level == level) return &instance->overrides[i];
  return nullptr;
}

// A shown value in a level's number format, at most capacity - 1 bytes.
void FormatValue(int32_t value, int32_t format, char* out, size_t capacity) {
  switch (format) {
    case kDocxNumFormatUpperRoman:
    case kDocxNumFormatLowerRoman:
      DocxConv_FormatRomanNumber(value, format == kDocxNumFormatUpperRoman, out, capacity);
      break;
    case kDocxNumFormatUpperLetter:
    case kDocxNumFormatLowerLetter:
      DocxConv_FormatLetterNumber(value, format == kDocxNumFormatUpperLetter, out, capacity);
      break;
    default:
      std::snprintf(out, capacity, "%d", value);
  }
}

// The number format a shallower level's placeholder is written in: that
// level's own (an override's w:lvl first), as Word and LibreOffice write "1.a)".
int32_t LevelFormatOf(const DocxAbstractNum* levels, const DocxNumInstance* instance, int32_t i) {
  const DocxLevelOverride* o = OverrideOf(instance, i);
  // With neither an override's w:lvl nor a level node this is an empty handle. pugixml lets an
  // empty handle be queried and finds no child, so the result falls to decimal.
  pugi::xml_node lvl(o && o->levelNode ? o->levelNode : levels->levelNodes[i]);
  if (const pugi::xml_attribute fmt = DocxXml_Val(lvl.child("w:numFmt"))) return DocxParser_ParseNumberFormat(fmt);
  return kDocxNumFormatDecimal;
}

// The definition of (numId, level), or null: 1, or -1 when the started list
// cannot grow. An instance or level that does not exist clears the pending label.
int ResolveLevel(DocxDocument* document, int32_t numId, int32_t level, DocxAbstractNum** levels) {
  int32_t count = 0;
  const int found = DocxList_FindNumbering(document, numId, levels, &count);
  if (found < 0) return found;
  // A level below zero passes this test, so callers check the lower bound themselves before they
  // index the level arrays.
  if (found == 0 || level >= count) {
    document->reader.listLabelPending = 0;
    *levels = nullptr;
  }
  return VK_SUCCESS;
}

// Levels below `level` go back to their w:start (a level without one keeps its count).
void RestartDeeperLevels(DocxAbstractNum* def, int32_t level) {
  for (int32_t deeper = level + 1; deeper < kDocxListLevels; ++deeper) {
    int32_t present = 0;
    // Levels the definition does not describe have no start to go back to.
    if (!def->levelNodes[deeper]) continue;
    const int32_t start = StartOf(pugi::xml_node(def->levelNodes[deeper]), &present);
    if (present) def->levelCounters[deeper] = start;
  }
}

}  // namespace docx_list_detail

// Grows by doubling, from 4 when there is no capacity yet; a list that begins with room for 1 goes
// to 2, then 4. On failure the array, count and capacity are left as they were, because the new
// block replaces the old one after the copy.
int DocxList_AppendInt(int32_t** array, int32_t* count, int32_t* capacity, int32_t value) {
  if (!array || !count || !capacity || *count < 0) return VK_ERR_INVALID_PARAMETER;
  if (*count >= *capacity) {
    // Growth is refused once the capacity has reached the limit, which also keeps the doubling
    // below from running without end.
    if (*capacity >= kDocxMaxNumberingEntries) return VK_ERR_NO_MEMORY;
    const int32_t grown = *capacity > 0 ? *capacity * 2 : 4;
    auto* bigger = static_cast<int32_t*>(V_LocalAllocInit(grown, sizeof(int32_t), VK_SRC));
    if (!bigger) return VK_ERR_NO_MEMORY;
    if (*array && *count > 0) std::memcpy(bigger, *array, static_cast<size_t>(*count) * sizeof(int32_t));
    V_LocalFree(*array, VK_SRC);
    *array = bigger;
    *capacity = grown;
  }
  (*array)[(*count)++] = value;
  return VK_SUCCESS;
}

// Copies text while swapping each placeholder, in one pass from left to right; inserted text is
// not searched again. The result is cut at the smaller of capacity and kDocxNameCapacity and is
// always terminated. Since out is emptied first, it must not be the same buffer as text.
void DocxList_ReplaceAll(const char* text, const char* placeholder, const char* replacement, int32_t capacity,
                         char* out) {
  if (!out || capacity <= 0) return;
  out[0] = 0;
  // An empty placeholder would match at each position without moving p on, and the loop would not
  // end.
  if (!text || !placeholder || !*placeholder || !replacement) return;
  const size_t size = capacity > static_cast<int32_t>(kDocxNameCapacity) ? kDocxNameCapacity : static_cast<size_t>(capacity);
  const size_t placeholderLength = std::strlen(placeholder), replacementLength = std::strlen(replacement);
  size_t used = 0;
  for (const char* p = text; *p;) {
    if (std::strncmp(p, placeholder, placeholderLength) == 0) {
      if (used + replacementLength + 1 > size) break;  // the text ends where it no longer fits
      std::memcpy(out + used, replacement, replacementLength);
      used += replacementLength;
      p += placeholderLength;
      continue;
    }
    // Two bytes are needed here: the character and the terminator.
    if (used + 2 > size) break;
    out[used++] = *p++;
  }
  out[used] = 0;
}

namespace docx_list_detail {

// Notes the level's counter as it is before a count, along with the body element that causes it,
// so it must run before DocxList_AdvanceCounter. DocxList_SnapshotBefore uses these notes to undo
// counts.
void LogCount(DocxDocument* document, int32_t numId, int32_t level) {
  DocxListState* list = document->listState;
  DocxAbstractNum* levels = nullptr;
  int32_t count = 0;
  if (!list || DocxList_FindNumbering(document, numId, &levels, &count) != 1) return;
  if (level < 0 || level >= count || level >= kDocxListLevels) return;
  constexpr int32_t capacity = static_cast<int32_t>(sizeof list->counted / sizeof list->counted[0]);
  // When the log is full the oldest note is dropped, so counts can be taken back just as far as
  // the log reaches.
  if (list->countedCount >= capacity) {
    std::memmove(list->counted, list->counted + 1, sizeof list->counted[0] * (capacity - 1));
    list->countedCount = capacity - 1;
  }
  DocxListState::Counted& entry = list->counted[list->countedCount++];
  entry.element = document->currentElementIndex;
  entry.abstractIndex = static_cast<int32_t>(levels - document->abstractNums);
  entry.level = level;
  entry.before = levels->levelCounters[level];
}

}  // namespace docx_list_detail

// Gives a copy of the definitions with their counters as they stood before element first; the live
// counters are not changed. Say element 10 moved a counter from 3 to 4 and element 11 from 4 to 5:
// with first = 10 the copy goes from 5 to 4 and then to 3. With first = 11 it stops at 4.
int DocxList_SnapshotBefore(DocxDocument* document, int32_t first, DocxAbstractNum** out, int32_t* outCount) {
  if (!document || !out || !outCount) return VK_ERR_INVALID_PARAMETER;
  // Whatever out held is released first, so on entry out and outCount must describe an earlier
  // snapshot or be cleared, not left uninitialised.
  DocxFreeAbstractNumArray(*out, *outCount);
  *out = nullptr;
  *outCount = 0;
  // A document without numbering gives an empty snapshot, which counts as success.
  if (!document->abstractNums || document->abstractNumCount <= 0) return 1;
  const int copied = DocxCopyAbstractNumArray(document->abstractNums, document->abstractNumCount, out, outCount);
  if (copied != VK_SUCCESS) return copied;
  DocxListState* list = document->listState;
  if (!list) return 1;
  // Newest first, so the oldest taken-back value stands.
  for (int32_t i = list->countedCount - 1; i >= 0; --i) {
    const DocxListState::Counted& entry = list->counted[i];
    // Counts of elements before first stay in the copy. The index is checked against the copied
    // array, which it is about to address.
    if (entry.element < first || entry.abstractIndex < 0 || entry.abstractIndex >= *outCount) continue;
    (*out)[entry.abstractIndex].levelCounters[entry.level] = entry.before;
  }
  return 1;
}

// Can be called repeatedly: the list state is made and the part opened once, and with definitions
// present a further call just polls the host, leaving running counters alone. If reading fails or
// the host stops it, everything loaded here is released, list state included.
int DocxList_LoadNumbering(DocxDocument* document, DocxLoadContext* context) {
  using namespace docx_list_detail;
  (void)context;  // parts are cached by the load context
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!document->listState) {
    document->listState = static_cast<DocxListState*>(V_LocalAllocInit(1, sizeof(DocxListState), VK_SRC));
    if (!document->listState) return VK_ERR_NO_MEMORY;
    DocxListState* list = document->listState;
    // If the part is missing or did not load, root stays null. That is not an error: the functions
    // that compute labels and apply level properties test root and return success without doing
    // anything.
    if (Docx_OpenPart(document, &list->part, "word/numbering.xml") && list->part.xmlPart &&
        list->part.xmlPart->loadStatus == kDocxPartLoaded)
      list->root = list->part.xmlPart->xml->child("w:numbering").internal_object();
  }
  const pugi::xml_node root(document->listState->root);
  if (!root) return DocxCallStatusCallback(document->status);
  if (document->abstractNums) return DocxCallStatusCallback(document->status);
  int status = ReadDefinitions(document, root);
  if (status == VK_SUCCESS) status = DocxCallStatusCallback(document->status);
  if (status == VK_SUCCESS) status = ReadInstances(document, root);
  if (status != VK_SUCCESS) {
    DocxList_Free(document);
    return status;
  }
  // A render's labels go on from where the pagination left them at its page's start.
  const DocxPageState& page = document->resumeState;
  // The snapshot is matched to the definitions by position, so it is used only when both counts
  // agree.
  if (document->pageRender && page.numberingSnapshot && page.numberingSnapshotCount == document->abstractNumCount) {
    DocxCopyAbstractNumCounters(page.numberingSnapshot, page.numberingSnapshotCount, document->abstractNums);
    // So do the lists already begun: a start override of one is not applied
    // again on a later page (its fourth item read "E" there, not "H").
    for (int32_t i = 0; i < document->abstractNumCount && status == VK_SUCCESS; ++i) {
      DocxAbstractNum& def = document->abstractNums[i];
      const DocxAbstractNum& seen = page.numberingSnapshot[i];
      for (int32_t j = 0; j < seen.valueCount && status == VK_SUCCESS; ++j)
        status = DocxList_AppendInt(&def.values, &def.valueCount, &def.valueCapacity, seen.values[j]);
    }
    if (status != VK_SUCCESS) DocxList_Free(document);
  }
  return status;
}

// The override arrays hang from the instances and have to go before the instance array does.
// Pointers and counts are reset, which lets DocxList_LoadNumbering start over afterwards.
void DocxList_Free(DocxDocument* document) {
  if (!document) return;
  for (int32_t i = 0; i < document->numInstanceCount; ++i) V_LocalFree(document->numInstances[i].overrides, VK_SRC);
  V_LocalFree(document->numInstances, VK_SRC);
  document->numInstances = nullptr;
  document->numInstanceCount = 0;
  DocxFreeAbstractNumArray(document->abstractNums, document->abstractNumCount);
  document->abstractNums = nullptr;
  document->abstractNumCount = 0;
  V_LocalFree(document->listState, VK_SRC);
  document->listState = nullptr;
}

// Returns 1 when found, 0 when the numId leads to no definition, and -1 when the started list
// cannot grow. This is more than a lookup: the first use of an instance with overrides restarts
// its levels in the shared definition. Suppose a definition's counter is at 4 and instance 5
// overrides level 0 to start at 1: the first call for 5 sets the counter to 1, and later calls
// leave it to count on.
int DocxList_FindNumbering(DocxDocument* document, int32_t numId, DocxAbstractNum** levels, int32_t* levelCount) {
  using namespace docx_list_detail;
  if (levels) *levels = nullptr;
  if (levelCount) *levelCount = 0;
  if (!document) return 0;
  DocxNumInstance* instance = FindInstance(document, numId);
  if (!instance || instance->abstractIndex < 0 || instance->abstractIndex >= document->abstractNumCount) return 0;
  if (document->listState) document->listState->lastAbstractId = instance->abstractId;
  DocxAbstractNum* def = &document->abstractNums[instance->abstractIndex];
  if (levels) *levels = def;
  if (levelCount) *levelCount = def->levelCount;
  // A drawing render takes the counters as they are and applies no start override.
  if (instance->overrideCount == 0 || (document->rendering && document->drawing)) return 1;
  // An instance already listed has had its overrides applied; doing it again would restart the
  // list at each of its items.
  for (int32_t i = 0; i < def->valueCount; ++i)
    if (def->values[i] == numId) return 1;
  for (int32_t i = 0; i < instance->overrideCount; ++i) {
    DocxLevelOverride& o = instance->overrides[i];
    if (o.applied || o.startOverride == -1 || o.level < 0 || o.level >= kDocxListLevels) continue;
    def->levelCounters[o.level] = o.startOverride;
    o.applied = 1;
    // A restarted level restarts the levels below it too; their old counts
    // would otherwise make the restarted level look already used.
    RestartDeeperLevels(def, o.level);
  }
  if (DocxList_AppendInt(&def->values, &def->valueCount, &def->valueCapacity, numId) != VK_SUCCESS) return -1;
  return 1;
}

// Writes just the fields whose elements it meets and clears nothing. Callers zero the record
// first, and a second call with an override's w:lvl lays that level over the definition's.
int DocxList_ReadLevel(DocxDocument* document, DocxParaProps* para, DocxNode lvl, DocxListLevel* out) {
  using namespace docx_list_detail;
  if (!document || !out) return VK_ERR_INVALID_PARAMETER;
  for (pugi::xml_node child = pugi::xml_node(lvl).first_child(); child; child = child.next_sibling()) {
    const pugi::xml_attribute value = DocxXml_Val(child);
    if (IsName(child, "w:lvlText")) {
      CopyBounded(out->levelText, sizeof out->levelText, value.value());
    } else if (IsName(child, "w:numFmt")) {
      out->numberFormat = DocxParser_ParseNumberFormat(value);
    } else if (IsName(child, "w:start")) {
      out->start = DocxRead_Int(value.value());
      out->hasStart = 1;
    } else if (IsName(child, "w:suff")) {
      out->suffix = DocxParser_ParseLevelSuffix(value);
    } else if (IsName(child, "w:pStyle")) {
      CopyBounded(out->paraStyle, sizeof out->paraStyle, value.value());
    } else if (IsName(child, "w:pPr")) {
      // Paragraph properties are skipped when the caller passes no paragraph or numberingFromStyle
      // is set.
      if (para && !document->reader.numberingFromStyle) {
        const int status =
            DocxParser_ParseParaProps(document, child.first_child().internal_object(), para, nullptr, 0, 0);
        if (status == kCancelled) return kCancelled;
      }
    } else if (IsName(child, "w:rPr")) {
      // Kept as a node and parsed later, when DocxParser_LayoutListLabel has the run properties to
      // lay it over.
      out->runProps = child.first_child().internal_object();
    } else if (IsName(child, "w:lvlJc")) {
      out->rightJustified = std::strcmp(value.value(), "right") == 0;
    }
  }
  return VK_SUCCESS;
}

// Replaces %1, %2 and so on, up to the label's own level, with formatted counters; out must have
// room for kDocxNameCapacity bytes. Take "%1.%2)" at level 1, decimal, both starts written as 1
// and the counters at 3 and 1. Level 0 has moved past its last item and shows 2, level 1 shows its
// counter, and the label reads "2.1)".
int DocxList_FormatLabel(const DocxAbstractNum* levels, int32_t level, const DocxListLevel* record, char* out,
                         const DocxNumInstance* instance) {
  using namespace docx_list_detail;
  if (!out) return VK_ERR_INVALID_PARAMETER;
  out[0] = 0;
  if (!levels || !record || level < 0 || level >= kDocxListLevels) return VK_SUCCESS;
  char text[kDocxNameCapacity], next[kDocxNameCapacity];
  CopyBounded(text, sizeof text, record->levelText);
  // A bullet's text is shown as written, with no placeholder replaced.
  if (record->numberFormat == kDocxNumFormatBullet) {
    CopyBounded(out, kDocxNameCapacity, text);
    return VK_SUCCESS;
  }
  for (int32_t i = 0; i <= level; ++i) {
    const int32_t v = levels->levelCounters[i];
    int32_t present = 0;
    const int32_t w = levels->levelNodes[i] ? StartOf(pugi::xml_node(levels->levelNodes[i]), &present) : 1;
    int32_t shown = v;
    if (i < level) {
      const DocxLevelOverride* o = OverrideOf(instance, i);
      // A shallower level's counter is normally one past the number last shown, so 3 becomes 2. A
      // counter still at its start has not been shown yet and is used as it is. With a start
      // override of 5, a counter of 5 gives 5, and after one item a counter of 6 gives 5 again.
      if (o ? o->startOverride == v : (present && w == v))
        shown = v;
      else
        shown = v - 1 > w ? v - 1 : w;
    }
    char number[kDocxNameCapacity], placeholder[4];
    FormatValue(shown, i < level ? LevelFormatOf(levels, instance, i) : record->numberFormat, number,
                sizeof number);
    std::snprintf(placeholder, sizeof placeholder, "%%%d", i + 1);
    // The result goes to a second buffer because DocxList_ReplaceAll empties its output before it
    // reads the text.
    DocxList_ReplaceAll(text, placeholder, number, kDocxNameCapacity, next);
    std::memcpy(text, next, sizeof text);
  }
  // If replacing leaves nothing of a pattern that was not empty, the pattern itself becomes the
  // label.
  CopyBounded(out, kDocxNameCapacity, text[0] || !record->levelText[0] ? text : record->levelText);
  return VK_SUCCESS;
}

// Fills document->listState with the label's text, format, suffix and run properties for
// DocxParser_LayoutListLabel. It does not count the item; that happens when the label is laid out.
// The w:ilvl and w:numId in numPr take precedence over the arguments, where -1 means level 0 and
// list 1.
int DocxList_ComputeLabel(DocxDocument* document, DocxParaProps* para, DocxNode numPr, int32_t level, int32_t numId) {
  using namespace docx_list_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (level == -1) level = 0;
  if (numId == -1) numId = 1;
  const pugi::xml_node node(numPr);
  if (const pugi::xml_attribute v = DocxXml_Val(node.child("w:ilvl"))) level = DocxRead_Int(v.value());
  if (const pugi::xml_attribute v = DocxXml_Val(node.child("w:numId"))) numId = DocxRead_Int(v.value());
  DocxListState* list = document->listState;
  if (!list || !list->root) return VK_SUCCESS;
  DocxAbstractNum* levels = nullptr;
  const int found = ResolveLevel(document, numId, level, &levels);
  if (found != VK_SUCCESS || !levels) return found;
  // Levels outside the nine-level table are refused, also below -1.
  if (level < 0 || level >= kDocxListLevels || numId <= 0) return VK_SUCCESS;
  // A level the definition does not describe has no label (not a bare separator).
  if (!levels->levelNodes[level]) {
    document->reader.listLabelPending = 0;
    return VK_SUCCESS;
  }
  DocxListLevel record;
  // DocxList_ReadLevel leaves fields it finds no element for untouched, so the record has to begin
  // at zero.
  std::memset(&record, 0, sizeof record);
  int status = DocxList_ReadLevel(document, para, levels->levelNodes[level], &record);
  if (status == kCancelled) return status;
  const DocxNumInstance* instance = FindInstance(document, numId);
  if (const DocxLevelOverride* o = OverrideOf(instance, level)) {
    if (o->levelNode) {
      // An override's w:lvl replaces the level's look, but the start noted in the record stays
      // that of the definition.
      const int32_t start = record.start, hasStart = record.hasStart;
      status = DocxList_ReadLevel(document, para, o->levelNode, &record);
      if (status == kCancelled) return status;
      record.start = start;
      record.hasStart = hasStart;
    }
  }
  if (level < kDocxListLevels - 1) {
    const int32_t s = levels->levelNodes[level] ? StartOf(pugi::xml_node(levels->levelNodes[level]), nullptr) : 1;
    const int32_t t =
        levels->levelNodes[level + 1] ? StartOf(pugi::xml_node(levels->levelNodes[level + 1]), nullptr) : 1;
    // Deeper items that came before the first item of this level have already shown its start
    // number as their parent, so this item takes the next one. With starts of 1 and counters of 1
    // and 3, the items "1.1" and "1.2" are out, and this level moves to 2.
    if (levels->levelCounters[level] == s && levels->levelCounters[level + 1] > t) levels->levelCounters[level] = s + 1;
  }
  DocxList_FormatLabel(levels, level, &record, list->labelText, instance);
  list->numberFormat = record.numberFormat;
  list->runProps = record.runProps;
  list->suffix = record.suffix;
  CopyBounded(list->paraStyle, sizeof list->paraStyle, record.paraStyle);
  list->numId = numId;
  list->level = level;
  list->rightJustified = record.rightJustified;
  list->roman = record.numberFormat == kDocxNumFormatUpperRoman || record.numberFormat == kDocxNumFormatLowerRoman;
  // Has to follow the test above, which reads the deeper counter before it is reset. After a new
  // item at level 0 the next one at level 1 begins at its start again, as in "2.1" after "1.2".
  RestartDeeperLevels(levels, level);
  // Tells the layout that a label is waiting; DocxParser_LayoutListLabel clears the mark when it
  // takes the label up.
  document->reader.listLabelPending = 1;
  return VK_SUCCESS;
}

// Reads the level's own w:pPr into the current paragraph. A numId of -1, a document without
// numbering or a level without a w:pPr leaves the paragraph unchanged and counts as success.
int DocxList_ApplyLevelParaProps(DocxDocument* document, int32_t numId, int32_t level) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (numId == -1 || !document->listState || !document->listState->root) return VK_SUCCESS;
  if (level == -1) level = 0;
  DocxAbstractNum* levels = nullptr;
  const int found = docx_list_detail::ResolveLevel(document, numId, level, &levels);
  if (found != VK_SUCCESS || !levels) return found;
  if (level < 0 || level >= kDocxListLevels || !levels->levelNodes[level] || !document->currentPara)
    return VK_SUCCESS;
  const pugi::xml_node pPr = pugi::xml_node(levels->levelNodes[level]).child("w:pPr");
  if (!pPr) return VK_SUCCESS;
  // The mode holds for this one parse and is reset before the status is looked at, so a cancelled
  // parse does not leave it on.
  document->reader.numberingLevelMode = 1;
  const int status =
      DocxParser_ParseParaProps(document, pPr.first_child().internal_object(), document->currentPara, nullptr, 0, 0);
  document->reader.numberingLevelMode = 0;
  return status == -100 ? status : VK_SUCCESS;
}

// Moves the level on to the number its next item will show. An unknown list or level is ignored.
void DocxList_AdvanceCounter(DocxDocument* document, int32_t numId, int32_t level) {
  DocxAbstractNum* levels = nullptr;
  int32_t count = 0;
  if (DocxList_FindNumbering(document, numId, &levels, &count) != 1) return;
  if (level < 0 || level >= count || level >= kDocxListLevels) return;
  // The counter stays at the largest int32_t, as going past it would be signed overflow.
  if (levels->levelCounters[level] < 2147483647) ++levels->levelCounters[level];
  if (document->listState) document->listState->lastLabelLevel = level;
}

// Sorts the computed label into a small number for the builder: 0 for no kind, 1 for digits
// followed by a closing parenthesis, 2 for other labels that begin with a digit at a decimal
// level, 3 letters, 4 roman, 5 decimal with zero, 6 to 11 bullets. Negative results are errors,
// which the caller tests for.
int DocxParser_ListLabelKind(DocxDocument* document, const DocxListState* list) {
  if (!document || !list) return VK_ERR_INVALID_PARAMETER;
  wchar_t wide[kDocxNameCapacity];
  wchar_t* buffer = wide;
  if (!list->labelText[0]) return 0;
  if (DocxConv_Utf8ToWide(list->labelText, &buffer, 0, kDocxNameCapacity) <= 0) return VK_ERR_FORMAT;
  switch (list->numberFormat) {
    case kDocxNumFormatBullet:
      // The first character alone decides the kind of bullet; one that is not listed gives the
      // general kind 6.
      switch (static_cast<uint32_t>(wide[0])) {
        case 0xF076: return 7;
        case 0xF071: return 8;
        case 0xF0E0: return 9;
        case 0xF0AB: return 10;
        case 0xF0D8: return 11;
        default: return 6;
      }
    case kDocxNumFormatUpperRoman:
    case kDocxNumFormatLowerRoman:
      return 4;
    case kDocxNumFormatUpperLetter:
    case kDocxNumFormatLowerLetter:
      return 3;
    case kDocxNumFormatDecimalZero:
      return 5;
    default:
      break;
  }
  auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
  if (!digit(wide[0])) return 0;
  // Passes over the leading digits; the terminator is no digit and ends the loop. For "12)" it
  // stops at the parenthesis and gives 1, while "12." goes on to the level's format below.
  int32_t i = 1;
  while (digit(wide[i])) ++i;
  if (wide[i] == L')') return 1;
  DocxAbstractNum* levels = nullptr;
  int32_t count = 0;
  if (DocxList_FindNumbering(document, list->numId, &levels, &count) != 1 || list->level < 0 ||
      list->level >= count || list->level >= kDocxListLevels || !levels->levelNodes[list->level])
    return 0;
  DocxListLevel record;
  std::memset(&record, 0, sizeof record);
  const int32_t fromStyle = document->reader.numberingFromStyle;
  document->reader.numberingFromStyle = 1;  // the kind reads the level only
  DocxList_ReadLevel(document, nullptr, levels->levelNodes[list->level], &record);
  // Put back as found, because the readers of paragraph properties go by this flag.
  document->reader.numberingFromStyle = fromStyle;
  return record.numberFormat == kDocxNumFormatDecimal ? 2 : 0;
}

namespace {

// A bullet in a Symbol or Wingdings face the engine lacks is shown as the
// character it stands for in a face that has it: the substitute the engine
// picks for the missing face has neither the glyph nor a text face's height
// (Noto Sans raised such lines by a fifth). The label text is rewritten into
// shown; false leaves the label as it is.
bool StandInSymbolBullet(DocxDocument* document, DocxRunProps* label, const char* text, char* shown,
                         size_t capacity) {
  const SymbolFaceKind kind = SymbolFace_Kind(label->fontAscii);
  if (kind == kSymbolFaceNone) return false;
  const double dpi = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  if (document->measureEngine && DocxFont_IsFontAvailable(document->measureEngine, label->fontAscii, dpi))
    return false;
  const int32_t length = static_cast<int32_t>(std::strlen(text));
  size_t out = 0;
  bool mapped = false;
  for (int32_t i = 0; i < length;) {
    const int32_t step = DocxUtf8CharLength(text + i, length - i);
    const uint32_t code = DocxUtf8Decode(text + i, step);
    const uint32_t unicode = SymbolFace_BulletCodePoint(code, kind);
    // Every mapped character is below U+10000: at most three bytes.
    if (out + 4 > capacity) return false;
    if (!unicode) {
      std::memcpy(shown + out, text + i, static_cast<size_t>(step));
      out += static_cast<size_t>(step);
    } else {
      out += static_cast<size_t>(Omml_Utf8Encode(unicode, shown + out));
      mapped = true;
    }
    i += step;
  }
  // Without a mapped character the label keeps both its text and its faces. The caller uses shown
  // only on true, so what was written to it until then does not matter.
  if (!mapped) return false;
  shown[out] = 0;
  const char* face = DocxFont_SymbolStandIn(document->measureEngine, dpi);
  for (char* slot : {label->fontAscii, label->fontHAnsi, label->fontEastAsia, label->fontCs}) {
    // Clearing the slot and copying one byte less than its capacity leaves a terminator even after
    // a name that was cut.
    std::memset(slot, 0, kDocxPropNameCapacity);
    std::strncpy(slot, face, kDocxPropNameCapacity - 1);
  }
  return true;
}

}  // namespace

// Lays the pending label out ahead of the paragraph's text: it builds the label's run properties,
// adds the text, then the suffix, and counts the item last. A cancelled step returns before the
// count, so the counter does not move.
int DocxParser_LayoutListLabel(DocxDocument* document, DocxParaProps* para, DocxFlowContext* flow,
                               DocxListState* list) {
  if (!document || !para || !list || !document->currentRun) return VK_ERR_INVALID_PARAMETER;
  document->reader.listLabelPending = 0;
  // The label is drawn in this paragraph; a keep-with-next chain under way
  // holds a label from here on.
  document->para.labelDrawn = 1;
  if (document->reader.keepNext.startRecorded) document->reader.keepNext.labelMark = 1;
  // The paragraph's label fields are filled just for a builder, and only when there is a label to
  // show.
  if (document->builder && list->labelText[0] && list->numberFormat != kDocxNumFormatNone) {
    const int kind = DocxParser_ListLabelKind(document, list);
    if (kind < 0) return kind;
    para->labelLevel = list->level;
    para->labelNumId = list->numId;
    para->labelKind = kind;
  }
  auto* label = static_cast<DocxRunProps*>(V_LocalAllocInit(1, sizeof(DocxRunProps), VK_SRC));
  if (!label) return VK_ERR_NO_MEMORY;
  DocxRunProps::CopyFrom(label, document->currentRun, 0);
  // The label starts from the current run's look, but a bullet does not take over its bold or
  // italic, and no label takes its underline or shading. This comes before the level's own run
  // properties are read, so those can still set them.
  if (list->numberFormat == kDocxNumFormatBullet) label->bold = label->italic = label->boldCs = label->italicCs = 0;
  label->underline = 0;
  label->shadingSet = 0;
  int status = VK_SUCCESS;
  if (list->runProps) {
    const int32_t keep = label->keepToggles;
    label->keepToggles = 1;  // the level's toggles stand as written
    status = DocxParser_ParseRunProps(document, list->runProps, label, 0, nullptr);
    label->keepToggles = keep;
  }
  // A keep-with-next met in this paragraph no longer closes the chain on its own.
  document->reader.keepNext.setHere = 0;
  const DocxBodyCalls* calls = DocxBody_Calls(document);
  if (status != -100 && list->labelText[0]) {
    const int32_t hadText = document->reader.paraHasText;
    // Set while the label is added and put back afterwards, so that the label does not count as
    // the paragraph's own text.
    document->reader.paraHasText = 1;
    // Taken before the text is added, since it marks the place where a right-justified label has
    // to end.
    const DocxTextLabelMark mark = DocxText_MarkLabel(document);
    char shown[kDocxNameCapacity];
    const char* text = list->numberFormat == kDocxNumFormatBullet &&
                               StandInSymbolBullet(document, label, list->labelText, shown, sizeof shown)
                           ? shown
                           : list->labelText;
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    status = calls->AddRunText(calls->user, document, nullptr, label, text, length, 0, 1);
    document->reader.paraHasText = hadText;
    // A right-justified label ends at the paragraph's start, its tab then
    // measured from there.
    if (status == VK_SUCCESS && list->rightJustified && list->labelShift == 0 && calls == DocxText_Calls())
      DocxText_EndLabelAtMark(document, mark);
  }
  // An empty label opens the first line in its own font.
  if (status != -100 && !list->labelText[0] && calls == DocxText_Calls()) {
    // Limited to the regular text calls, like the right-justified case above.
    const int opened = DocxText_OpenLabelLine(document, label);
    if (opened != VK_SUCCESS) {
      V_LocalFree(label, VK_SRC);
      return opened;
    }
  }
  if (status != -100) {
    // The label's tab goes to the next stop as a w:tab run's does (the
    // hanging indent, then the default stops).
    if (list->suffix == 0 && (document->measuring || document->paginating)) {
      int32_t kind = 0, defaultUsed = 0;
      // While measuring or paginating, the tab just moves x to the next stop; in other passes
      // ApplyTab carries it out. Suffix 1 adds a space in the label's font, and other values add
      // nothing.
      document->x = calls->NextTabStop(calls->user, document, document->currentPara, &kind, &defaultUsed,
                                       document->areaX, document->x);
    } else if (list->suffix == 0) {
      status = calls->ApplyTab(calls->user, document, flow);
    } else if (list->suffix == 1)
      status = calls->AddRunText(calls->user, document, nullptr, label, " ", 1, 0, 1);
  }
  V_LocalFree(label, VK_SRC);
  if (status == -100) return status;
  // The counter moves when the label counts in this pass: the pagination
  // counts the body's labels once, so its page records carry them on.
  const bool paginationCounts = document->paginating && !document->pageRender && !document->rendering &&
                                !document->drawing && document->partKind == 0 && !document->marginalMode;
  // The same paragraph can pass through here in several passes, and a pass that should not count
  // would make numbers skip. Besides the pagination of the body, a pass counts when it measures
  // during pagination, feeds a builder, or renders or writes the second output without measuring.
  const bool counts = paginationCounts || (document->paginating && document->measuring) || document->builder ||
                      ((document->rendering || document->secondOutputMode) && !document->measuring);
  // Just the body pagination is logged, and before the counter moves, because the note has to hold
  // the value from before the count.
  if (counts && paginationCounts) docx_list_detail::LogCount(document, list->numId, list->level);
  if (counts) DocxList_AdvanceCounter(document, list->numId, list->level);
  return DocxCallStatusCallback(document->status);
}
