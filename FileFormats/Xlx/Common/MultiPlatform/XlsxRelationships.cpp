/*
 * Turns the relationship parts of an XLSX package into arrays of records whose targets are
 * resolved to package paths. The reader loads the XML, shortens each type to its last segment and
 * passes every target but hyperlinks through the resolver. Callers then search the array by type
 * or id and can copy one record into a part location. Strings belong to the record or location
 * holding them, so an array goes back to its free routine with its count.
 */
#include "XlsxRelationships.h"

#include <pugixml.hpp>

#include <cstring>
#include <string>

#include "ApiUtils.h"
#include "XlsxUnZip.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_relationships_detail {

// Overwrites the slot without freeing it, so the slot must not already own a string.
bool SetText(char** slot, const std::string& text) {
  *slot = XlsxStrDupN(text.data(), text.size());
  return *slot != nullptr;
}

// The caller moves at only past matched text, so it never exceeds the size, where compare would
// throw.
bool StartsWithParent(const std::string& text, size_t at) { return text.compare(at, 3, "../") == 0; }

}  // namespace xlsx_relationships_detail

// Folder "xl/worksheets" with target "../media/image1.png" gives folder "xl/media", name
// "image1.png" and path "xl/media/image1.png". On failure, strings already set stay in the record
// for the caller to free.
int XlsxRelationship_ResolveTarget(XlsxRelationship* record, const char* folderText, const char* target) {
  using namespace xlsx_relationships_detail;
  const std::string folder = folderText ? folderText : "";
  std::string t = target ? target : "";
  std::string base;
  std::string rest;
  bool fromRoot = folder.empty();
  if (!t.empty() && (t[0] == '/' || t[0] == '\\')) {
    // An absolute target names the part from the package root.
    rest = t.substr(1);
    fromRoot = true;
  } else {
    // Some targets repeat the source folder. With folder "xl", "xl/styles.xml" is cut to
    // "styles.xml", so that adding base later does not yield "xl/xl/styles.xml".
    if (!folder.empty()) {
      const size_t at = t.find(folder);
      if (at != std::string::npos) {
        t = t.substr(at + folder.size());
        if (!t.empty() && t[0] == '/') t.erase(0, 1);
      }
      base = folder;
    }
    size_t at = 0;
    for (; StartsWithParent(t, at); at += 3) {
      // The loop step still runs on continue, so surplus "../" prefixes are consumed once base is
      // empty.
      if (base.size() < 2) continue;
      const size_t slash = base.rfind('/');
      base = slash == std::string::npos ? std::string() : base.substr(0, slash);
    }
    rest = t.substr(at);
  }
  const size_t slash = rest.rfind('/');
  const size_t p = slash == std::string::npos ? 0 : slash;
  const std::string name = p > 0 && p + 1 < rest.size() ? rest.substr(p + 1) : rest;
  std::string folderOut;
  std::string path;
  if (fromRoot) {
    folderOut = p > 0 ? rest.substr(0, p) : std::string();
    path = rest;
  } else {
    folderOut = base;
    if (p > 0) folderOut += (folderOut.empty() ? "" : "/") + rest.substr(0, p);
    path = folderOut.empty() ? name : folderOut + "/" + name;
  }
  if (!SetText(&record->folder, folderOut) || !SetText(&record->name, name) || !SetText(&record->path, path))
    return VK_ERR_NO_MEMORY;
  return VK_SUCCESS;
}

// A missing part or one with no child elements is a success with a null array and zero count. On
// success the caller owns the array.
int XlsxWorkbook::ReadRelationships(const char* folderText, const char* nameText, XlsxRelationship** out,
                                    int32_t* count) {
  using namespace xlsx_relationships_detail;
  if (!out || !count) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  *count = 0;
  if (!package) return VK_ERR_INVALID_PARAMETER;
  const std::string folder = folderText ? folderText : "";
  const std::string name = nameText ? nameText : "";
  std::string part = folder.empty() ? "_rels/" + name + ".rels" : folder + "/_rels/" + name + ".rels";
  // Entry names may be stored with backslashes, so that spelling is tried before the part counts
  // as absent.
  if (!XlsxUnZip_HasPart(package, part.c_str())) {
    part = folder.empty() ? "_rels\\" + name + ".rels" : folder + "\\_rels\\" + name + ".rels";
    if (!XlsxUnZip_HasPart(package, part.c_str())) return VK_SUCCESS;
  }
  pugi::xml_document document;
  int status = XlsxUnZip_LoadXmlPart(packageFile, packageData, packageSize, package, part.c_str(), &document);
  if (status != VK_SUCCESS) return status;
  const pugi::xml_node root = document.child("Relationships");
  // Counts elements only, with the same test as the filling loop, so filled cannot run past the
  // allocation.
  int32_t elements = 0;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element) ++elements;
  if (elements == 0) return VK_SUCCESS;
  auto* records =
      static_cast<XlsxRelationship*>(V_LocalAllocInit(static_cast<size_t>(elements), sizeof(XlsxRelationship), VK_SRC));
  if (!records) return VK_ERR_NO_MEMORY;
  int32_t filled = 0;
  for (pugi::xml_node child = root.first_child(); child && status == VK_SUCCESS; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // Counting the record before its strings are set lets the cleanup below reach a half-filled
    // one.
    XlsxRelationship* record = &records[filled++];
    const std::string type = child.attribute("Type").as_string();
    // Keeps the text after the last slash, so a type URI ending in "/worksheet" is stored as
    // "worksheet".
    const size_t slash = type.rfind('/');
    if (!SetText(&record->id, child.attribute("Id").as_string()) ||
        !SetText(&record->type, slash == std::string::npos ? type : type.substr(slash + 1))) {
      status = VK_ERR_NO_MEMORY;
      break;
    }
    const pugi::xml_attribute target = child.attribute("Target");
    // Without a target the record keeps just its id and type.
    if (!target) continue;
    // A hyperlink target is not a package part, so it is kept unresolved in name, with empty
    // folder and path.
    if (XlsxContainsNoCase(record->type, "hyperlink")) {
      if (!SetText(&record->name, target.as_string()) || !SetText(&record->folder, "") ||
          !SetText(&record->path, ""))
        status = VK_ERR_NO_MEMORY;
      continue;
    }
    status = XlsxRelationship_ResolveTarget(record, folder.c_str(), target.as_string());
  }
  if (status != VK_SUCCESS) {
    XlsxRelationships_Free(records, filled);
    return status;
  }
  *out = records;
  *count = filled;
  return VK_SUCCESS;
}

// Returns the first match as a pointer into the array, valid only until the array is freed, or
// null if none matches.
const XlsxRelationship* XlsxRelationships_FindByType(const XlsxRelationship* records, int32_t count,
                                                     const char* type) {
  if (!records || !type) return nullptr;
  for (int32_t i = 0; i < count; ++i)
    if (XlsxPartNamesEqual(records[i].type, type)) return &records[i];
  return nullptr;
}

const XlsxRelationship* XlsxRelationships_FindById(const XlsxRelationship* records, int32_t count,
                                                   const char* id) {
  return static_cast<const XlsxRelationship*>(
      NamedArray_Find(const_cast<XlsxRelationship*>(records), count, id));
}

// Copies the strings, so the location can outlive the records. Null fields become empty strings.
int XlsxPartLocation_FromRelationship(XlsxPartLocation* location, const XlsxRelationship* record) {
  // Releases the previous contents first, so location must be initialised and must not share
  // strings with record.
  XlsxPartLocation_Free(location);
  location->path = XlsxStrDup(record->path ? record->path : "");
  location->name = XlsxStrDup(record->name ? record->name : "");
  location->folder = XlsxStrDup(record->folder ? record->folder : "");
  if (!location->path || !location->name || !location->folder) {
    XlsxPartLocation_Free(location);
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

// The count must be the one returned with the array, or strings are leaked or read out of bounds.
void XlsxRelationships_Free(XlsxRelationship* records, int32_t count) {
  if (!records) return;
  for (int32_t i = 0; i < count; ++i) {
    XlsxStrFree(&records[i].id);
    XlsxStrFree(&records[i].type);
    XlsxStrFree(&records[i].folder);
    XlsxStrFree(&records[i].name);
    XlsxStrFree(&records[i].path);
  }
  V_LocalFree(records, VK_SRC);
}

// Frees the strings but not the structure, which stays with the caller.
void XlsxPartLocation_Free(XlsxPartLocation* location) {
  if (!location) return;
  XlsxStrFree(&location->path);
  XlsxStrFree(&location->name);
  XlsxStrFree(&location->folder);
}
