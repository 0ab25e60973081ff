#include "DocxStyle.h"

#include <pugixml.hpp>

#include <cstring>

#include "DocxConv.h"
#include "DocxLayout.h"
#include "DocxProps.h"
#include "DocxRead.h"
#include "DocxSettings.h"
#include "DocxValueTables.h"
#include "DocxXml.h"
#include "DocxXmlHandle.h"
#include "GraphicsTable.h"
#include "vkkrn.h"
#include "vkstatus.h"

// What a style's applications share: its w:pPr and w:rPr read once, and
// the style its w:basedOn names.
struct DocxStyleCache {
  DocxPropRecord* records[2];
  int32_t uses[2];  // applications read from the XML before the record is made
  const DocxStyleEntry* base;
  int32_t baseKnown;
  int32_t isBase;  // another style of its type names it in w:basedOn
};

// Styles by id (or by name for an entry without id): an open-addressing
// table of the earliest entry of each key, so a lookup costs one hash and,
// as a rule, one compare. A slot holds the key's hash beside the entry's
// ordinal in the style block: a probe reads one cache line, not two.
struct DocxStyleSlot {
  uint32_t hash;
  int32_t ordinal;  // 0 empty
};
struct DocxStyleIndex {
  DocxStyleSlot* slots;
  const DocxStyleEntry* block;  // the entries the ordinals count in
  uint32_t mask;                // slot count - 1, a power of two
};

namespace docx_style_detail {

constexpr int kCancelled = -100;
// More w:style elements than this are not read.
constexpr int32_t kMaxStyles = 16384;

const char* KeyOf(const DocxStyleEntry* entry) { return entry->styleId[0] ? entry->styleId : entry->name; }

// strcmp(a, b) == 0 inline: ids are short, and the library call costs more
// than the compare.
inline bool SameName(const char* a, const char* b) {
  for (; *a == *b; ++a, ++b)
    if (!*a) return true;
  return false;
}

void CopyName(char* destination, const char* text) { DocxConv_CopyBounded(destination, kDocxNameCapacity, text); }

// A name field of an entry of the zeroed block: while it is still empty its
// tail is zero already, so only the text is written (three 128-byte clears
// per style otherwise). A field written before is cleared in full.
void CopyFreshName(char* destination, const char* text) {
  if (destination[0]) return CopyName(destination, text);
  std::memcpy(destination, text, strnlen(text, kDocxNameCapacity - 1));
}

// The slot holding the key, or the empty slot where it would go.
uint32_t SlotOf(const DocxStyleIndex* index, const char* key, uint32_t hash) {
  uint32_t at = hash & index->mask;
  for (;;) {
    const DocxStyleSlot slot = index->slots[at];
    if (!slot.ordinal ||
        (slot.hash == hash && SameName(KeyOf(index->block + (slot.ordinal - 1)), key)))
      return at;
    at = (at + 1) & index->mask;
  }
}

const DocxStyleEntry* EntryAt(const DocxStyleIndex* index, uint32_t at) {
  const int32_t ordinal = index->slots[at].ordinal;
  return ordinal ? index->block + (ordinal - 1) : nullptr;
}

// An empty index for up to `count` entries (at most half full), or null.
DocxStyleIndex* NewIndex(int32_t count, const DocxStyleEntry* block) {
  // The count is bounded by kMaxStyles.
  uint32_t capacity = 16;
  while (capacity < 2u * static_cast<uint32_t>(count)) capacity *= 2;
  auto* index = static_cast<DocxStyleIndex*>(V_LocalAllocInit(1, sizeof(DocxStyleIndex), VK_SRC));
  if (!index) return nullptr;
  index->slots = static_cast<DocxStyleSlot*>(V_LocalAllocInit(capacity, sizeof(DocxStyleSlot), VK_SRC));
  if (!index->slots) {
    V_LocalFree(index, VK_SRC);
    return nullptr;
  }
  index->block = block;
  index->mask = capacity - 1;
  return index;
}

// Entries are added in list order, so that the earliest of a repeated key
// stays.
void AddToIndex(DocxStyleIndex* index, const DocxStyleEntry* entry) {
  const char* key = KeyOf(entry);
  const uint32_t hash = DocxRead_NameHash(key);
  const uint32_t at = SlotOf(index, key, hash);
  if (index->slots[at].ordinal) return;
  index->slots[at] = {hash, entry->ordinal};
}

// The first node named w:style from `node` on, or an empty node; as
// next_sibling("w:style") finds it, without a library compare per child.
pugi::xml_node NextStyle(pugi::xml_node node) {
  while (DocxXml_Has(node) && !DocxRead_NameIs(node.name(), "w:style")) node = node.next_sibling();
  return node;
}

void ReadConditionalFormat(DocxStyleEntry* entry, const pugi::xml_node& element) {
  int slot = DocxParser_ParseTableStyleCondition(element.attribute("w:type"));
  if (slot < 0 || slot >= kDocxStyleConditionCount) slot = 0;
  entry->conditions[slot] = DocxXml_Record(element.first_child());
}

// The two usual w:type values told apart inline; the rest go through the
// table (an absent one is a paragraph style there too).
int32_t StyleTypeOf(const pugi::xml_attribute& type) {
  if (!DocxXml_Has(type)) return kDocxParagraphStyle;
  const char* v = type.value();
  if (DocxRead_NameIs(v, "paragraph")) return kDocxParagraphStyle;
  if (DocxRead_NameIs(v, "character")) return kDocxCharacterStyle;
  return DocxParser_ParseStyleType(type);
}

void ReadStyle(DocxStyleEntry* entry, const pugi::xml_node& style) {
  // One pass over the attributes; the first of a repeated one counts, as
  // with lookups by name.
  pugi::xml_attribute styleId = kDocxXmlNoAttribute, isDefault = kDocxXmlNoAttribute, type = kDocxXmlNoAttribute;
  for (pugi::xml_attribute a = style.first_attribute(); DocxXml_Has(a); a = a.next_attribute()) {
    const char* name = a.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    pugi::xml_attribute* slot = nullptr;
    switch (name[2]) {
      case 's': slot = DocxRead_NameIs(name + 2, "styleId") ? &styleId : nullptr; break;
      case 'd': slot = DocxRead_NameIs(name + 2, "default") ? &isDefault : nullptr; break;
      case 't': slot = DocxRead_NameIs(name + 2, "type") ? &type : nullptr; break;
      default: break;
    }
    if (slot && !DocxXml_Has(*slot)) *slot = a;
  }
  CopyFreshName(entry->styleId, styleId.value());
  entry->isDefault = DocxRead_IsOn(DocxXml_ValueOrNull(isDefault), 0);
  entry->type = StyleTypeOf(type);
  // Names are told apart by their third letter first: one compare per child.
  for (pugi::xml_node child = style.first_child(); DocxXml_Has(child); child = child.next_sibling()) {
    const char* name = child.name();
    if (name[0] != 'w' || name[1] != ':') continue;
    char* text = nullptr;
    DocxNode* handle = nullptr;
    switch (name[2]) {
      case 'n': text = DocxRead_NameIs(name, "w:name") ? entry->name : nullptr; break;
      case 'b': text = DocxRead_NameIs(name, "w:basedOn") ? entry->basedOn : nullptr; break;
      case 'l': text = DocxRead_NameIs(name, "w:link") ? entry->link : nullptr; break;
      case 'p': handle = DocxRead_NameIs(name, "w:pPr") ? &entry->paraProps : nullptr; break;
      case 'r': handle = DocxRead_NameIs(name, "w:rPr") ? &entry->runProps : nullptr; break;
      case 't':
        if (DocxRead_NameIs(name, "w:tblPr")) handle = &entry->tableProps;
        else if (DocxRead_NameIs(name, "w:tcPr")) handle = &entry->cellProps;
        else if (DocxRead_NameIs(name, "w:trPr")) handle = &entry->rowProps;
        else if (DocxRead_NameIs(name, "w:tblStylePr")) ReadConditionalFormat(entry, child);
        break;
      default: break;
    }
    if (text) {
      const pugi::xml_attribute value = DocxXml_Val(child);
      if (DocxXml_Has(value)) CopyFreshName(text, value.value());
    } else if (handle) {
      *handle = DocxXml_Record(child.first_child());
    }
  }
}

// The cache of an entry of the list; null for a copy held elsewhere, which
// then reads the XML.
DocxStyleCache* CacheOf(const DocxDocument* document, const DocxStyleEntry* entry) {
  const DocxReaderState& reader = document->reader;
  if (!reader.styleCache || entry->ordinal < 1 || entry->ordinal > reader.styleCount ||
      reader.styleBlock + (entry->ordinal - 1) != entry)
    return nullptr;
  return &reader.styleCache[entry->ordinal - 1];
}

// The style's recorded w:pPr (slot 0) or w:rPr (slot 1), made when the
// style is applied a second time (most styles of a document are applied
// once, and reading the XML once costs less than making a record), or at
// once for a base style, which every derived style's application applies
// again; null before, or when no memory.
// `cache` is the entry's (CacheOf).
const DocxPropRecord* RecordOf(DocxDocument* document, const DocxStyleEntry* entry, DocxStyleCache* cache, int slot) {
  if (!cache) return nullptr;
  DocxPropRecord*& record = cache->records[slot];
  if (!record && (cache->uses[slot]++ > 0 || cache->isBase))
    record = slot == 0 ? DocxRead_CompileParaProps(document, entry->paraProps)
                       : DocxRead_CompileRunProps(document, entry->runProps);
  return record;
}

// An entry's base, found at load while the entry is fresh, and the base
// marked. A base not read yet is found once the list is whole (`last`): the
// earliest entry of its key is in the index either way, so a base found for
// the entry read before (`previous`, or null) under the same name is this
// one's too: styles of a group name one base in a row.
void LinkBase(DocxDocument* document, const DocxStyleEntry& entry, bool last, const DocxStyleEntry* previous) {
  DocxReaderState& reader = document->reader;
  DocxStyleCache& cache = reader.styleCache[entry.ordinal - 1];
  if (cache.baseKnown) return;
  // As the chain walk reads it: a style naming itself has no base.
  if (!entry.basedOn[0] || SameName(entry.basedOn, entry.styleId)) {
    cache.baseKnown = 1;
    return;
  }
  const DocxStyleCache* before = previous ? &reader.styleCache[previous->ordinal - 1] : nullptr;
  if (before && before->baseKnown && before->base && SameName(previous->basedOn, entry.basedOn))
    cache.base = before->base;
  else
    cache.base = DocxStyle_Find(document, entry.basedOn);
  if (!cache.base && !last) return;
  cache.baseKnown = 1;
  if (cache.base && cache.base != &entry && cache.base->type == entry.type)
    reader.styleCache[cache.base->ordinal - 1].isBase = 1;
}

const DocxStyleEntry* BaseOf(const DocxDocument* document, const DocxStyleEntry* entry) {
  DocxStyleCache* cache = CacheOf(document, entry);
  if (!cache) return DocxStyle_Find(document, entry->basedOn);
  if (!cache->baseKnown) {
    cache->base = DocxStyle_Find(document, entry->basedOn);
    cache->baseKnown = 1;
  }
  return cache->base;
}

// The style and its same-type ancestors, the style first. A chain ends at a
// style met before (a w:basedOn cycle of any length) or after the bound.
// Each entry's cache is kept beside it, for the applications that follow.
int32_t CollectChain(const DocxDocument* document, const DocxStyleEntry* style, const DocxStyleEntry** chain,
                     DocxStyleCache** caches) {
  int32_t count = 0;
  chain[count] = style;
  caches[count++] = CacheOf(document, style);
  const DocxStyleEntry* at = style;
  while (count < kDocxMaxStyleChain) {
    // Entries of the list know their base since the load.
    const DocxStyleCache* cache = caches[count - 1];
    const DocxStyleEntry* base = nullptr;
    if (cache && cache->baseKnown) base = cache->base;
    else if (at->basedOn[0] && !SameName(at->basedOn, at->styleId)) base = BaseOf(document, at);
    if (!base || base->type != style->type) break;
    bool seen = false;
    for (int32_t i = 0; i < count && !seen; ++i) seen = chain[i] == base;
    if (seen) break;
    chain[count] = base;
    caches[count++] = CacheOf(document, base);
    at = base;
  }
  return count;
}

// A style with its same-type ancestors, while the nesting bound allows one
// more application: count 0 past the bound.
// Styles reach others through w:rStyle, w:pStyle and links in their own
// properties, and a character style is applied twice (for its own toggles):
// styles naming each other double the work at every step, within the
// nesting bound. An outermost application (a run's or a paragraph's style)
// may apply this many chains in all; real documents use a few.
constexpr int32_t kDocxStyleChainBudget = 4096;

struct StyleChain {
  DocxDocument* document;
  bool entered;
  int32_t count = 0;
  const DocxStyleEntry* chain[kDocxMaxStyleChain];
  DocxStyleCache* caches[kDocxMaxStyleChain];
  StyleChain(DocxDocument* d, const DocxStyleEntry* style) : document(d), entered(false) {
    DocxReaderState& reader = document->reader;
    if (reader.styleDepth == 0) reader.styleBudget = kDocxStyleChainBudget;
    if (reader.nesting >= kDocxMaxReaderNesting || reader.styleBudget <= 0) return;
    entered = true;
    --reader.styleBudget;
    ++reader.nesting;
    ++reader.styleDepth;
    count = CollectChain(document, style, chain, caches);
  }
  ~StyleChain() {
    if (!entered) return;
    --document->reader.nesting;
    --document->reader.styleDepth;
  }
};

int ApplyOwnRunProps(DocxDocument* document, const DocxStyleEntry* entry, DocxStyleCache* cache, DocxRunProps* run) {
  if (const DocxPropRecord* record = RecordOf(document, entry, cache, 1))
    return DocxRead_ApplyRunRecord(document, record, run);
  return DocxParser_ParseRunProps(document, entry->runProps, run, 1, nullptr);
}

int ApplyOwnParagraphStyle(DocxDocument* document, const DocxStyleEntry* entry, DocxStyleCache* cache, int32_t asBase,
                           DocxParaProps* para, DocxRunProps* run) {
  int status = VK_SUCCESS;
  if (para && entry->paraProps) {
    const DocxPropRecord* record = RecordOf(document, entry, cache, 0);
    status = record ? DocxRead_ApplyParaRecord(document, record, para, asBase)
                    : DocxParser_ParseParaProps(document, entry->paraProps, para, nullptr, 1, asBase);
  }
  if (status == kCancelled) return status;
  if (run && entry->runProps) status = ApplyOwnRunProps(document, entry, cache, run);
  return status == kCancelled ? kCancelled : VK_SUCCESS;
}

int ApplyOwnParagraphStyle(DocxDocument* document, const DocxStyleEntry* entry, int32_t asBase, DocxParaProps* para,
                           DocxRunProps* run) {
  return ApplyOwnParagraphStyle(document, entry, CacheOf(document, entry), asBase, para, run);
}

}  // namespace docx_style_detail

void DocxStyleEntry_Copy(DocxStyleEntry* destination, const DocxStyleEntry* source) {
  if (destination && source && destination != source) std::memcpy(destination, source, sizeof *destination);
}

const DocxStyleEntry* DocxStyle_Find(const DocxDocument* document, const char* id) {
  if (!document || !id) return nullptr;
  if (const DocxStyleIndex* index = document->reader.styleIndex)
    return docx_style_detail::EntryAt(index, docx_style_detail::SlotOf(index, id, DocxRead_NameHash(id)));
  for (const DocxStyleEntry* entry = document->firstStyle; entry; entry = entry->next)
    if (std::strcmp(docx_style_detail::KeyOf(entry), id) == 0) return entry;
  return nullptr;
}

int DocxStyle_FindById(DocxDocument* document, const char* id, DocxStyleEntry* out) {
  const DocxStyleEntry* entry = DocxStyle_Find(document, id);
  if (!entry) return 0;
  DocxStyleEntry_Copy(out, entry);
  return 1;
}

int DocxStyle_ApplyParagraphStyle(DocxDocument* document, const DocxStyleEntry* style, DocxParaProps* para,
                                  DocxRunProps* run) {
  using namespace docx_style_detail;
  if (!document || !style) return VK_SUCCESS;
  const StyleChain walk(document, style);
  for (int32_t i = walk.count - 1; i >= 0; --i) {
    const int status =
        ApplyOwnParagraphStyle(document, walk.chain[i], walk.caches[i], i > 0 ? 1 : style->appliedAsBase, para, run);
    if (status == kCancelled) return status;
  }
  return VK_SUCCESS;
}

int DocxStyle_ApplyCharacterStyle(DocxDocument* document, const DocxStyleEntry* style, const char* excludedLink,
                                  DocxRunProps* run) {
  using namespace docx_style_detail;
  if (!document || !style || !run) return VK_SUCCESS;
  const StyleChain walk(document, style);
  for (int32_t i = walk.count - 1; i >= 0; --i) {
    const DocxStyleEntry* entry = walk.chain[i];
    if (entry->link[0] && !(excludedLink && std::strcmp(entry->link, excludedLink) == 0)) {
      const DocxStyleEntry* linked = DocxStyle_Find(document, entry->link);
      if (linked && linked->type == kDocxParagraphStyle &&
          DocxStyle_ApplyParagraphStyle(document, linked, nullptr, run) == kCancelled)
        return kCancelled;
    }
    if (entry->runProps && ApplyOwnRunProps(document, entry, walk.caches[i], run) == kCancelled) return kCancelled;
  }
  return VK_SUCCESS;
}

int DocxStyle_ApplyTableStyle(DocxDocument* document, const DocxStyleEntry* style, DocxTableStyleConditions* table,
                              DocxParaProps* para, DocxRunProps* run) {
  using namespace docx_style_detail;
  if (!document || !style) return VK_SUCCESS;
  const StyleChain walk(document, style);
  for (int32_t i = walk.count - 1; i >= 0; --i) {
    const int status = ApplyOwnParagraphStyle(document, walk.chain[i], walk.caches[i], 0, para, run);
    if (status == kCancelled) return status;
    // Every style of the chain overwrites all slots: the most derived set stays.
    if (table) std::memcpy(table->conditions, walk.chain[i]->conditions, sizeof table->conditions);
  }
  return VK_SUCCESS;
}

int DocxStyle_ApplyStyle(DocxDocument* document, const char* id, DocxTableStyleConditions* table, DocxParaProps* para,
                         DocxRunProps* run) {
  if (!document || !id) return VK_SUCCESS;
  const DocxStyleEntry* style = DocxStyle_Find(document, id);
  const int32_t ordinal = style ? style->ordinal : 0;
  if (para) {
    for (int32_t i = 0; i < para->appliedStyleCount && i < kDocxMaxAppliedStyles; ++i)
      if (para->appliedStyles[i] == ordinal) return VK_SUCCESS;
    if (para->appliedStyleCount < kDocxMaxAppliedStyles) para->appliedStyles[para->appliedStyleCount++] = ordinal;
  }
  if (!style) return VK_SUCCESS;
  switch (style->type) {
    case kDocxCharacterStyle: return run ? DocxStyle_ApplyCharacterStyle(document, style, nullptr, run) : VK_SUCCESS;
    case kDocxTableStyle: return DocxStyle_ApplyTableStyle(document, style, table, para, run);
    case kDocxParagraphStyle: return DocxStyle_ApplyParagraphStyle(document, style, para, run);
    default: return VK_SUCCESS;
  }
}

int DocxStyle_ApplyTableStyleProps(DocxDocument* document, DocxNode content, DocxParaProps* para, DocxRunProps* run) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  for (pugi::xml_node child = DocxXml_NodeOf(content); DocxXml_Has(child); child = child.next_sibling()) {
    int status = VK_SUCCESS;
    if (para && std::strcmp(child.name(), "w:pPr") == 0)
      status = DocxParser_ParseParaProps(document, DocxXml_Record(child.first_child()), para, nullptr, 1, 0);
    else if (run && std::strcmp(child.name(), "w:rPr") == 0)
      status = DocxParser_ParseRunProps(document, DocxXml_Record(child.first_child()), run, 1, nullptr);
    if (status == -100) return status;
  }
  return VK_SUCCESS;
}

int32_t DocxStyle_NumIdOfStyle(DocxDocument* document, const char* id) {
  if (!id || !*id) return -1;
  const DocxStyleEntry* style = DocxStyle_Find(document, id);
  if (!style) return -1;
  for (pugi::xml_node child = DocxXml_NodeOf(style->paraProps); DocxXml_Has(child); child = child.next_sibling())
    if (std::strcmp(child.name(), "w:numPr") == 0) {
      const pugi::xml_attribute value = DocxXml_Val(child.child("w:numId"));
      return value ? DocxRead_Int(value.value()) : -1;
    }
  return -1;
}

void DocxStyle_FreeStyles(DocxDocument* document) {
  if (!document) return;
  if (document->reader.styleBlock) {
    V_ResourceRemove(VK_RESOURCE_ARRAY, document->reader.styleBlock, VK_SRC);
    V_LocalFree(document->reader.styleBlock, VK_SRC);
    document->reader.styleBlock = nullptr;
  }
  if (DocxStyleCache* cache = document->reader.styleCache) {
    for (int32_t i = 0; i < document->reader.styleCount; ++i)
      for (DocxPropRecord* record : cache[i].records) DocxRead_FreeRecord(record);
    V_LocalFree(cache, VK_SRC);
    document->reader.styleCache = nullptr;
  }
  document->firstStyle = document->lastStyle = nullptr;
  if (DocxStyleIndex* index = document->reader.styleIndex) {
    V_LocalFree(index->slots, VK_SRC);
    V_LocalFree(index, VK_SRC);
  }
  document->reader.styleIndex = nullptr;
  document->reader.styleCount = 0;
  document->reader.stylesRoot = nullptr;
}

int DocxStyle_LoadStyles(DocxDocument* document) {
  using namespace docx_style_detail;
  if (!document || !document->defaultRun || !document->defaultPara || !document->baseRun || !document->basePara)
    return VK_ERR_INVALID_PARAMETER;
  DocxStyle_FreeStyles(document);
  int status = DocxTheme_LoadForStyles(document);
  if (status != VK_SUCCESS) return status;
  pugi::xml_node styles;
  if (Docx_OpenPart(document, &document->stylesPart, "word/styles.xml") && document->stylesPart.xmlPart &&
      document->stylesPart.xmlPart->loadStatus == kDocxPartLoaded)
    styles = document->stylesPart.xmlPart->xml->child("w:styles");
  document->reader.stylesRoot = DocxXml_Record(styles);
  DocxReaderState& reader = document->reader;
  // One block for every entry: the list is read once and freed whole. Each
  // entry is zeroed just before it is read, while its lines are being
  // written anyway, instead of in a pass of its own over the whole block;
  // entries past the count read are never used. The block is sized by the
  // children, which bound the styles: counting only w:style would read
  // every child's name text, a cold line each, before the read does.
  int32_t wanted = 0;
  for (pugi::xml_node child = styles.first_child(); DocxXml_Has(child) && wanted < kMaxStyles;
       child = child.next_sibling())
    ++wanted;
  if (wanted > 0) {
    reader.styleBlock =
        static_cast<DocxStyleEntry*>(V_LocalAlloc(static_cast<size_t>(wanted), sizeof(DocxStyleEntry), VK_SRC));
    if (!reader.styleBlock) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(VK_RESOURCE_ARRAY, reader.styleBlock, VK_SRC);
    reader.styleIndex = NewIndex(wanted, reader.styleBlock);
    if (!reader.styleIndex) return VK_ERR_NO_MEMORY;
    // Without memory for the cache, styles are read from the XML each time.
    reader.styleCache = static_cast<DocxStyleCache*>(
        V_LocalAllocInit(static_cast<size_t>(wanted), sizeof(DocxStyleCache), VK_SRC));
  }
  // Each entry is indexed and linked to its base while its lines are fresh.
  int32_t firstDefault = 0, lastDefault = -1;  // the block's range holding the defaults
  int32_t unlinked = 0;  // entries whose base comes later in the list
  for (pugi::xml_node style = NextStyle(styles.first_child()); DocxXml_Has(style) && reader.styleCount < wanted;
       style = NextStyle(style.next_sibling())) {
    DocxStyleEntry* entry = reader.styleBlock + reader.styleCount;
    std::memset(entry, 0, sizeof *entry);
    (document->lastStyle ? document->lastStyle->next : document->firstStyle) = entry;
    document->lastStyle = entry;
    entry->ordinal = ++reader.styleCount;
    ReadStyle(entry, style);
    if (entry->isDefault) {
      if (lastDefault < 0) firstDefault = entry->ordinal - 1;
      lastDefault = entry->ordinal - 1;
    }
    AddToIndex(reader.styleIndex, entry);
    if (reader.styleCache) {
      LinkBase(document, *entry, false, entry->ordinal > 1 ? entry - 1 : nullptr);
      if (!reader.styleCache[entry->ordinal - 1].baseKnown) ++unlinked;
    }
    status = DocxCallStatusCallback(document->status);
    if (status != VK_SUCCESS) return status;
  }
  // Bases named before they are read are found now; without any, the block
  // (cold by now) is not walked again.
  if (reader.styleCache)
    for (int32_t i = 0; i < reader.styleCount && unlinked > 0; ++i)
      if (!reader.styleCache[i].baseKnown) {
        LinkBase(document, reader.styleBlock[i], true, nullptr);
        --unlinked;
      }
  DocxParaProps* paras[] = {document->defaultPara, document->basePara, document->savedDefaultPara,
                            document->savedBasePara};
  DocxRunProps* runs[] = {document->defaultRun, document->baseRun, document->savedDefaultRun, document->savedBaseRun};
  for (DocxParaProps* para : paras) DocxParaProps::Init(para, reader.styleCount);
  for (DocxRunProps* run : runs) DocxRunProps::Init(run);
  status = DocxCallStatusCallback(document->status);
  if (status != VK_SUCCESS) return status;
  if (const pugi::xml_node defaults = styles.child("w:docDefaults")) {
    if (const pugi::xml_node pPr = defaults.child("w:pPrDefault").child("w:pPr")) {
      status = DocxParser_ParseParaProps(document, DocxXml_Record(pPr.first_child()), document->defaultPara,
                                         nullptr, 1, 0);
      if (status == kCancelled) return status;
      document->paraDefaultsPresent = 1;
    }
    if (const pugi::xml_node rPr = defaults.child("w:rPrDefault").child("w:rPr")) {
      status = DocxParser_ParseRunProps(document, DocxXml_Record(rPr.first_child()), document->defaultRun, 1,
                                        nullptr);
      if (status == kCancelled) return status;
    }
  }
  reader.documentDefaultSize = document->defaultRun->size;
  reader.documentDefaultAlignment = document->defaultPara->justification;
  DocxParaProps::CopyFrom(document->basePara, document->defaultPara);
  DocxRunProps::CopyFrom(document->baseRun, document->defaultRun, 1);
  // Default styles add their own properties only, not their based-on chain.
  // The list is the block in order: only the range the load saw defaults in
  // is read, without a walk down every entry's link.
  for (int32_t i = firstDefault; i <= lastDefault; ++i) {
    const DocxStyleEntry* entry = reader.styleBlock + i;
    if (!entry->isDefault) continue;
    status = ApplyOwnParagraphStyle(document, entry, 0, document->defaultPara, document->defaultRun);
    if (status == kCancelled) return status;
    if (document->tableStyleOverride) continue;
    const int32_t size = document->defaultRun->size, documentSize = reader.documentDefaultSize;
    if ((size == 22 || size == 24) && (documentSize == 22 || documentSize == 24) && size != documentSize)
      document->tableSizeFlag = 1;
    if (document->defaultPara->justification == 0 && reader.documentDefaultAlignment != 0)
      document->tableAlignFlag = 1;
  }
  return DocxCallStatusCallback(document->status);
}

namespace docx_style_detail {

// Pen styles of the border-style codes 0 to 34.
constexpr int32_t kBorderPenStyles[] = {5, 5, 0,  0,  7,  2,  1,  3,  4,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                        17, 18, 19, 0, 24, 20, 21, 22, 23, 0, 0, 0, 0,  0,  0,  1,  2};
static_assert(sizeof kBorderPenStyles / sizeof kBorderPenStyles[0] == 35, "codes 0 to 34");

}  // namespace docx_style_detail

int32_t DocxTable_FindCellAtColumn(const int32_t* gridSpans, int32_t cellCount, int32_t start, int32_t offset) {
  if (!gridSpans || cellCount <= 0) return start;
  // 64 bits: spans and the target come from the file.
  const int64_t target = static_cast<int64_t>(start) + offset;
  int64_t column = 0;
  for (int32_t i = 0; i < cellCount && column <= target; ++i) {
    const int64_t span = gridSpans[i] > 0 ? gridSpans[i] : 1;
    if (target >= column && target < column + span) return i;
    column += span;
  }
  return start;
}

int32_t Docx_BorderPenStyle(int32_t style) {
  return style >= 0 && style < 35 ? docx_style_detail::kBorderPenStyles[style] : 0;
}

void Docx_ConvertBorder(GraphicsCellBorder* drawing, const DocxBorderSide* border) {
  using namespace docx_style_detail;
  if (!drawing || !border || !border->present || border->style <= 1) return;
  drawing->present = border->present;
  drawing->color = border->colour;
  drawing->spacing = border->space;
  drawing->width = border->size < 8 ? 1 : static_cast<int32_t>((border->size >> 3) / 72.0 * 150);
  drawing->dashStyle = Docx_BorderPenStyle(border->style);
}
