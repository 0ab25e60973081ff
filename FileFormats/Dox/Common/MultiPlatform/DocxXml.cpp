/*
 * Turns the parts of an open package into parsed pugixml documents and follows relationships from
 * one part to another. Docx_GetPart looks a path up in the shared cache, and on a miss reads and
 * parses the part and appends its record, which then belongs to the cache. Docx_OpenPart pairs a
 * part with its relationships record. Docx_ResolveRelationship turns an id into a package path
 * through that record, and the related-part functions build on it. A cache needs
 * DocxPartCache_Init before use, and its records stay valid until DocxPartCache_Free.
 */
#include "DocxXml.h"

#include <pugixml.hpp>

#include <cstring>
#include <new>
#include <string>

#include "DocxUnZip.h"
#include "DocxXmlHandle.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_xml_detail {

// Holds the cache's section for one lookup or append.
class PartCacheHold {
 public:
  // A null cache, or one whose section is not initialised, is kept as null, so the destructor
  // leaves only a section that was entered here.
  explicit PartCacheHold(DocxPartCache* cache) : cache_(cache && cache->sectionReady ? cache : nullptr) {
    if (cache_) EnterCriticalSection(&cache_->section);
  }
  ~PartCacheHold() {
    if (cache_) LeaveCriticalSection(&cache_->section);
  }
  // A copy would leave the section a second time.
  PartCacheHold(const PartCacheHold&) = delete;
  PartCacheHold& operator=(const PartCacheHold&) = delete;

 private:
  DocxPartCache* cache_;
};

// The record must already be registered and out of reach of the list. Its xml is null when nothing
// was parsed.
void FreeRecord(DocxXmlPart* record) {
  if (record->xml) {
    // The document was built by placement new in a kernel block, so its destructor is called by
    // hand. It goes before the bytes because its names and values point into them.
    record->xml->~xml_document();
    V_LocalFree(record->xml, VK_SRC);
  }
  V_LocalFree(record->bytes, VK_SRC);
  V_LocalFree(record->path, VK_SRC);
  V_ResourceRemove(VK_RESOURCE_ARRAY, record, VK_SRC);
  V_LocalFree(record, VK_SRC);
}

void ParsePartBytes(DocxXmlPart* record, uint8_t* bytes, size_t size);

// Reads and parses the part; the status says how far it got.
void LoadPartXml(DocxDocument* document, DocxXmlPart* record) {
  record->loadStatus = kDocxPartMissing;
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  // The record keeps kDocxPartMissing and is still appended by Docx_GetPart, so a later request
  // for the same path does not read the package again.
  if (DocxUnZip_ReadPartKept(document->hostFile, &document->openPackage, record->path, &bytes, &size, document->package) <= 0) return;
  ParsePartBytes(record, bytes, size);
}

// Takes the kernel block of bytes over and parses it in place.
void ParsePartBytes(DocxXmlPart* record, uint8_t* bytes, size_t size) {
  // On failure the bytes are freed here, xml stays null and the status stays kDocxPartMissing.
  // Callers therefore test loadStatus before using xml.
  void* memory = V_LocalAlloc(sizeof(pugi::xml_document), 1, VK_SRC);
  if (!memory) {
    V_LocalFree(bytes, VK_SRC);
    return;
  }
  record->xml = new (memory) pugi::xml_document();
  record->bytes = bytes;
  // Parsing in place writes into bytes, which must live as long as the document. The whitespace
  // flag keeps a blank that is an element's only content, as in <w:t> </w:t>, while indentation
  // between elements is dropped.
  const pugi::xml_parse_result parsed = record->xml->load_buffer_inplace(
      bytes, size, pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_utf8);
  // A malformed part keeps its xml and bytes, with the nodes read before the error. The status
  // alone tells it from a loaded one.
  record->loadStatus = parsed ? kDocxPartLoaded : kDocxPartMalformed;
}

// A zero record of the path, registered; its part not read yet.
DocxXmlPart* NewRecord(const char* path) {
  auto* record = static_cast<DocxXmlPart*>(V_LocalAllocInit(1, sizeof(DocxXmlPart), VK_SRC));
  if (!record) return nullptr;
  const size_t length = std::strlen(path);
  record->path = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!record->path) {
    V_LocalFree(record, VK_SRC);
    return nullptr;
  }
  std::memcpy(record->path, path, length + 1);
  // Counts the terminating zero.
  record->pathSize = length + 1;
  record->loadStatus = kDocxPartMissing;
  // Registered only once the path is held, so the failure above frees the record without a
  // matching V_ResourceRemove.
  V_ResourceAdd(VK_RESOURCE_ARRAY, record, VK_SRC);
  return record;
}

// Under the caller's hold of the cache.
void Append(DocxPartCache* cache, DocxXmlPart* record) {
  if (cache->tail)
    cache->tail->next = record;
  else
    cache->head = record;
  cache->tail = record;
}

// Cuts text that is too long and always terminates it: with capacity 4, "word" becomes "wor". A
// capacity of 0 writes nothing.
void CopyBounded(char* destination, size_t capacity, const char* source) {
  if (capacity == 0) return;
  const size_t length = std::strlen(source);
  const size_t copied = length < capacity - 1 ? length : capacity - 1;
  std::memcpy(destination, source, copied);
  destination[copied] = 0;
}

}  // namespace docx_xml_detail

void DocxPartCache_Init(DocxPartCache* cache) {
  if (!cache) return;
  cache->head = cache->tail = nullptr;
  InitializeCriticalSection(&cache->section);
  cache->sectionReady = 1;
}

// Takes no hold, so no other thread may still be using the cache. Pointers handed out by
// Docx_GetPart end here.
void DocxPartCache_Free(DocxPartCache* cache) {
  if (!cache) return;
  DocxPart_Free(cache->head);
  cache->head = cache->tail = nullptr;
  if (cache->sectionReady) DeleteCriticalSection(&cache->section);
  cache->sectionReady = 0;
}

// Adds a part from memory; the caller keeps its own bytes. There is no search for an existing
// path: Docx_GetPart returns the first match from the head, so an earlier record of the same path
// wins.
DocxXmlPart* DocxPartCache_AddBytes(DocxPartCache* cache, const char* path, const uint8_t* bytes, size_t size) {
  using namespace docx_xml_detail;
  if (!cache || !path || (!bytes && size)) return nullptr;
  // The extra byte keeps the request above zero for an empty part, which then parses as malformed.
  auto* copy = static_cast<uint8_t*>(V_LocalAlloc(size + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  DocxXmlPart* record = NewRecord(path);
  if (!record) {
    V_LocalFree(copy, VK_SRC);
    return nullptr;
  }
  if (size) std::memcpy(copy, bytes, size);
  copy[size] = 0;
  ParsePartBytes(record, copy, size);
  // Held only for the append, since no other thread can reach the record while it is being parsed.
  PartCacheHold hold(cache);
  Append(cache, record);
  return record;
}

DocxXmlPart* Docx_GetPart(DocxDocument* document, const char* path) {
  using namespace docx_xml_detail;
  if (!document || !path || !document->sharedPartCache) return nullptr;
  DocxPartCache* cache = document->sharedPartCache;
  // Held across search, load and append: two threads asking for the same new path get one record,
  // the second waiting while the first reads. Null means that no record could be made; a part
  // absent from the package still gives a record.
  PartCacheHold hold(cache);
  for (DocxXmlPart* record = cache->head; record; record = record->next)
    if (std::strcmp(record->path, path) == 0) return record;
  DocxXmlPart* record = NewRecord(path);
  if (!record) return nullptr;
  LoadPartXml(document, record);
  Append(cache, record);
  return record;
}

// "word/document.xml" gives the folder "word/" and "word/_rels/document.xml.rels"; a path without
// a slash gives an empty folder. The capacity holds for both buffers and must be at least 1.
void Docx_MakeRelsPath(const char* path, char* folder, char* relsPath, size_t capacity) {
  using namespace docx_xml_detail;
  // The part's own folder, so word/charts/chart1.xml keeps its relationships.
  const char* slash = std::strrchr(path, '/');
  const size_t folderLength = slash ? static_cast<size_t>(slash - path) + 1 : 0;
  std::string folderText(path, folderLength);
  const std::string rels = folderText + "_rels/" + (path + folderLength) + ".rels";
  CopyBounded(folder, capacity, folderText.c_str());
  // A path that does not fit is emptied rather than cut, because a cut one would name a different
  // part.
  if (rels.size() < capacity)
    CopyBounded(relsPath, capacity, rels.c_str());
  else
    relsPath[0] = 0;
}

// Returns 1 once the part has a record, even if its xml is missing or malformed, so loadStatus
// still has to be checked.
int Docx_OpenPart(DocxDocument* document, DocxPart* part, const char* path) {
  using namespace docx_xml_detail;
  if (!document || !part || !path) return 0;
  std::memset(part, 0, sizeof *part);
  CopyBounded(part->path, sizeof part->path, path);
  Docx_MakeRelsPath(part->path, part->folder, part->relsPath, sizeof part->relsPath);
  // An empty relsPath marks a part without relationships. It spares the cache a record for a part
  // the package lacks, and Docx_ResolveRelationship answers it with VK_ERR_FILE_READ.
  if (part->relsPath[0] && DocxPackageIndex_Find(document->package, part->relsPath) < 0) part->relsPath[0] = 0;
  if (part->relsPath[0]) {
    part->relsPart = Docx_GetPart(document, part->relsPath);
    if (!part->relsPart) return 0;
  }
  part->opened = 1;
  part->xmlPart = Docx_GetPart(document, part->path);
  return part->xmlPart ? 1 : 0;
}

// Folder "word/charts/" with target "../media/a.png" first builds "word/charts", ".." cuts that to
// "word", and the result is "word/media/a.png". A target starting with a slash ignores the folder.
int Docx_JoinPackagePath(const char* folder, const char* target, char* path, size_t pathSize) {
  if (!folder || !target || !path || pathSize == 0) return 0;
  std::string joined;
  std::string combined = target[0] == '/' ? std::string(target + 1) : std::string(folder) + target;
  size_t start = 0;
  // The bound includes the size itself, so a trailing slash yields one last empty segment, which
  // is skipped; start then passes the end and the loop stops.
  while (start <= combined.size()) {
    size_t end = combined.find('/', start);
    if (end == std::string::npos) end = combined.size();
    const std::string segment = combined.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") {
      if (joined.empty()) return 0;  // above the package root
      const size_t cut = joined.rfind('/');
      // The slash goes with the segment; a single segment leaves nothing.
      joined.erase(cut == std::string::npos ? 0 : cut);
      continue;
    }
    if (!joined.empty()) joined += '/';
    joined += segment;
  }
  if (joined.size() + 1 > pathSize) return 0;
  std::memcpy(path, joined.c_str(), joined.size() + 1);
  return 1;
}

// 0 means the id has no entry, its entry no Target, the relationships did not parse, or the joined
// path leaves the package or does not fit.
int Docx_ResolveRelationship(DocxDocument* document, const DocxPart* source, const char* id, char* path,
                             size_t pathSize) {
  using namespace docx_xml_detail;
  if (!document || !source || !id || !path || pathSize == 0) return 0;
  path[0] = 0;
  if (!source->relsPath[0]) return VK_ERR_FILE_READ;
  DocxXmlPart* rels = source->relsPart ? source->relsPart : Docx_GetPart(document, source->relsPath);
  if (!rels) return VK_ERR_NO_MEMORY;
  if (rels->loadStatus != kDocxPartLoaded) return 0;
  const pugi::xml_node list = rels->xml->child("Relationships");
  for (pugi::xml_node entry = list.child("Relationship"); entry; entry = entry.next_sibling("Relationship")) {
    if (std::strcmp(entry.attribute("Id").value(), id) != 0) continue;
    const pugi::xml_attribute target = entry.attribute("Target");
    if (!target) return 0;
    const size_t bound = pathSize < kDocxPathCapacity ? pathSize : kDocxPathCapacity;
    // An external target is not a package path: it is copied as written, without joining, cut at
    // the bound if longer.
    if (std::strcmp(entry.attribute("TargetMode").value(), "External") == 0) {
      CopyBounded(path, bound, target.value());
      return 1;
    }
    return Docx_JoinPackagePath(source->folder, target.value(), path, bound);
  }
  return 0;
}

int Docx_OpenRelatedPart(DocxDocument* document, const DocxPart* source, const char* id, DocxPart* related) {
  char path[kDocxPathCapacity];
  const int resolved = Docx_ResolveRelationship(document, source, id, path, sizeof path);
  if (resolved == VK_SUCCESS && !Docx_OpenPart(document, related, path)) return VK_ERR_NO_MEMORY;
  return resolved;
}

// On success the path is a new kernel block that the caller must free; otherwise it is null.
int Docx_ResolvePartPath(DocxDocument* document, const DocxPart* source, const char* id, char** path) {
  if (!path) return 0;
  *path = nullptr;
  char resolved[kDocxPathCapacity];
  const int status = Docx_ResolveRelationship(document, source, id, resolved, sizeof resolved);
  if (status != VK_SUCCESS) return status;
  const size_t length = std::strlen(resolved);
  *path = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!*path) return VK_ERR_NO_MEMORY;
  std::memcpy(*path, resolved, length + 1);
  return status;
}

// Reads the bytes straight from the package, leaving the part cache alone, so each call reads
// again and the caller owns the block.
int DocxXml_ReadRelatedPartBytes(DocxDocument* document, const DocxPart* source, const char* id,
                                 uint8_t** buffer, uint32_t* size) {
  if (!buffer) return 0;
  *buffer = nullptr;
  if (size) *size = 0;
  char path[kDocxPathCapacity];
  const int status = Docx_ResolveRelationship(document, source, id, path, sizeof path);
  if (status != VK_SUCCESS) return status;
  return DocxUnZip_ReadPartKept(document->hostFile, &document->openPackage, path, buffer, size, document->package) > 0 ? VK_SUCCESS : 0;
}

void DocxPart_Free(DocxXmlPart* record) {
  // Iterative: a long chain must not cost a deep recursion.
  while (record) {
    DocxXmlPart* next = record->next;
    docx_xml_detail::FreeRecord(record);
    record = next;
  }
}

// At least 1 even for null text or an exhausted limit, so a loop stepping by the result keeps
// advancing.
int DocxXml_Utf8CharLength(const char* text, int limit) {
  if (!text || limit <= 0) return 1;
  const char* next = V_CharNextUTF8(text, limit);
  if (!next || next <= text) return 1;
  return static_cast<int>(next - text);
}


// Counts direct children only, comparing the whole name with its prefix. A null element gives 0.
int DocxXml_CountChildrenNamed(const pugi::xml_node& element, const char* name) {
  if (!name) return 0;
  int count = 0;
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling())
    if (std::strcmp(child.name(), name) == 0) ++count;
  return count;
}

int DocxXml_CountNodes(const pugi::xml_node& element, const char* query) {
  if (!element || !query) return 0;
#ifdef PUGIXML_NO_EXCEPTIONS
  // Without exceptions a query that does not compile tests false; in the other build pugixml
  // throws instead, and both give 0.
  const pugi::xpath_query compiled(query);
  if (!compiled) return 0;
  return static_cast<int>(compiled.evaluate_node_set(element).size());
#else
  try {
    const pugi::xpath_query compiled(query);
    return static_cast<int>(compiled.evaluate_node_set(element).size());
  } catch (const std::exception&) {
    return 0;
  }
#endif
}

int Docx_IgnoreElement(DocxDocument*, const pugi::xml_node&) { return VK_SUCCESS; }
