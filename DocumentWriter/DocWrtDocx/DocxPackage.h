// The WordprocessingML package shared by the DOCX writer and the DOCX
// document builder: the zip over the engine's redirected file functions, XML
// parts kept as DOM trees with a cursor, and the fixed parts.
#ifndef VK_DOCWRTDOCX_DOCXPACKAGE_H
#define VK_DOCWRTDOCX_DOCXPACKAGE_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <pugixml.hpp>

#include "DocWrt/ZipIo.h"

namespace vkdocx {

// Namespace and relationship-type texts.
extern const char kNsW[];
extern const char kNsR[];
extern const char kNsA[];
extern const char kNsPic[];
extern const char kNsRels[];
extern const char kRelImage[];
extern const char kRelHyperlink[];
extern const char kRelHeader[];
extern const char kRelFooter[];
extern const char kRelTheme[];
extern const char kRelStyles[];
extern const char kRelSettings[];
extern const char kRelNumbering[];

// One part: its document and the node new elements are appended to.
struct XmlPart {
  pugi::xml_document doc;
  pugi::xml_node cursor;

  bool Started() const { return !cursor.empty(); }
  // Appends name at the cursor and makes it the cursor.
  pugi::xml_node Enter(const char* name) { return cursor = cursor.append_child(name); }
  void Leave() {
    if (cursor && cursor.parent()) cursor = cursor.parent();
  }
  pugi::xml_node Add(const char* name) { return cursor.append_child(name); }
};

// A package being written. Entries are added as they come; Finish stores
// nothing itself but closes the archive and tells whether everything that
// went into it arrived whole.
class DocxZip {
 public:
  DocxZip() = default;
  ~DocxZip();
  DocxZip(const DocxZip&) = delete;
  DocxZip& operator=(const DocxZip&) = delete;

  // 1, -13 for a missing path, -1490 when the archive cannot be created.
  int Create(const char* path);
  bool IsOpen() const { return zip_ != nullptr; }
  // 1, or 0 when the entry cannot be opened, written or closed.
  int AddFile(const char* name, const void* data, size_t size);
  // Serialises with tab indentation after the XML declaration line.
  int AddXmlPart(const char* name, const pugi::xml_document& doc);
  // Closes the archive: 1 when every entry and the close succeeded; else
  // the archive file is removed and -5 (an entry failed) or -1490 returned.
  int Finish();
  // Closes and removes an unfinished archive.
  void Abandon();

 private:
  void* zip_ = nullptr;
  std::string path_;
  bool entryFailed_ = false;
  ZipIoStatus io_;  // a failed write, held until the entry ends
  std::string scratch_;
};

// Removes an output file this system made, never a device or directory.
void RemoveOutputFile(const char* path);

// Attribute helpers: integers and six-decimal reals as the format writes them.
void SetAttr(pugi::xml_node node, const char* name, const char* value);
void SetAttr(pugi::xml_node node, const char* name, long long value);
std::string FormatReal(double value, int decimals);
std::string HexColor(uint32_t rrggbb);

// The main document root with its namespace declarations; returns w:body.
pugi::xml_node StartMainDocument(pugi::xml_document& doc);
// A Relationships root (OPC namespace) and one relationship in it.
pugi::xml_node StartRelationships(pugi::xml_document& doc);
void AddRelationship(pugi::xml_node relationships, const char* type, const std::string& target, const std::string& id,
                     bool external = false);

// The Word namespace prefixes of the numbering part, or (numbering false)
// those of header and footer roots.
void DeclareWordPrefixes(pugi::xml_node root, bool numbering);
void BuildTheme(pugi::xml_document& doc);
void BuildStyles(pugi::xml_document& doc);
void BuildNumbering(pugi::xml_document& doc);
void BuildSettings(pugi::xml_document& doc, bool evenAndOddHeaders);
void BuildPackageRelationships(pugi::xml_document& doc);
// [Content_Types].xml; extra overrides are (part name, content type) pairs.
void BuildContentTypes(pugi::xml_document& doc, const char* const (*overrides)[2], size_t overrideCount);

}  // namespace vkdocx

#endif
