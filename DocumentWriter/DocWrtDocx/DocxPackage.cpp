/*
 * Writes a WordprocessingML package: DocxZip streams named entries into a zip file, and the free
 * functions fill pugixml documents with the roots and fixed content those entries need. A package
 * goes through Create, then AddXmlPart or AddFile for its parts, then Finish. AddXmlPart
 * serialises into a shared buffer and hands it to AddFile, so XML and binary parts meet the same
 * error handling. One failed entry marks the whole package as failed, and Finish then deletes the
 * file; an object destroyed or reopened before Finish drops its file too.
 */
#include "DocxPackage.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include <minizip/zip.h>
#include <zlib.h>

#include "DocWrt/ZipIo.h"
#include "vkkrn.h"

namespace vkdocx {

// Consumers compare namespace and relationship type strings character by character as identifiers,
// so a change of case or a trailing slash makes a different name.
const char kNsW[] = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const char kNsR[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char kNsA[] = "http://schemas.openxmlformats.org/drawingml/2006/main";
const char kNsPic[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
const char kNsRels[] = "http://schemas.openxmlformats.org/package/2006/relationships";
const char kRelImage[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/image";
const char kRelHyperlink[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
const char kRelHeader[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";
const char kRelFooter[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer";
const char kRelTheme[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
const char kRelStyles[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
const char kRelSettings[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings";
const char kRelNumbering[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";

namespace {

// Only a file this package made is removed again, never a device or a
// directory that a caller named as the output.
void RemoveOutput(const std::string& path) {
  // stat follows symbolic links, so a link to a regular file passes the test and a link to a
  // device does not.
  struct stat st;
  if (!path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) DeleteFile(path.c_str());
}

const char kNsMc[] = "http://schemas.openxmlformats.org/markup-compatibility/2006";
const char kNsO[] = "urn:schemas-microsoft-com:office:office";
const char kNsM[] = "http://schemas.openxmlformats.org/officeDocument/2006/math";
const char kNsV[] = "urn:schemas-microsoft-com:vml";
const char kNsWp[] = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
const char kNsW10[] = "urn:schemas-microsoft-com:office:word";
const char kNsWne[] = "http://schemas.microsoft.com/office/word/2006/wordml";
const char kNsW14[] = "http://schemas.microsoft.com/office/word/2010/wordml";
const char kNsW15[] = "http://schemas.microsoft.com/office/word/2012/wordml";
const char kNsW16se[] = "http://schemas.microsoft.com/office/word/2015/wordml/symex";
const char kNsContentTypes[] = "http://schemas.openxmlformats.org/package/2006/content-types";
const char kMainType[] = "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml";

}  // namespace

void RemoveOutputFile(const char* path) {
  if (path) RemoveOutput(path);
}

// ---- attributes ----

void SetAttr(pugi::xml_node node, const char* name, const char* value) { node.append_attribute(name) = value; }

void SetAttr(pugi::xml_node node, const char* name, long long value) {
  // The longest long long has 19 digits and a sign, so 32 bytes hold it with its terminator.
  char text[32];
  std::snprintf(text, sizeof text, "%lld", value);
  node.append_attribute(name) = text;
}

// Keeps trailing zeros: 2.5 with two decimals gives "2.50".
std::string FormatReal(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The mask drops the top byte and the padding keeps six digits: 0xFF00000A gives "00000a".
std::string HexColor(uint32_t rrggbb) {
  char text[16];
  std::snprintf(text, sizeof text, "%06x", rrggbb & 0xFFFFFFu);
  return text;
}

// ---- zip ----

DocxZip::~DocxZip() { Abandon(); }

// Abandon has to run before the open, because it deletes the previous output, which may have the
// same path. It also has to precede the reset of io_, which the old archive still uses while it
// closes. zip_ and path_ are set only once the open has succeeded, so a failed open leaves nothing
// for a later Abandon to delete.
int DocxZip::Create(const char* path) {
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  Abandon();
  zlib_filefunc64_def functions;
  io_ = ZipIoStatus();
  ZipIo_InitFunctions(&functions, &io_);
  zipFile zip = zipOpen2_64(path, APPEND_STATUS_CREATE, nullptr, &functions);
  if (!zip) return VK_ERR_FILE_CREATE;
  zip_ = zip;
  path_ = path;
  entryFailed_ = false;
  return VK_SUCCESS;
}

// Returns 1 when the entry was stored and 0 otherwise, unlike Create and Finish, which return VK_
// codes. A caller may ignore the 0, since entryFailed_ makes Finish report the failure.
int DocxZip::AddFile(const char* name, const void* data, size_t size) {
  // After a failed entry the package is lost anyway; the zip library would
  // also keep the header of every further entry it cannot start.
  if (!zip_ || entryFailed_) return 0;
  zip_fileinfo info;
  std::memset(&info, 0, sizeof info);
  // The zip epoch: an all-zero date is no valid day and readers warn on it.
  info.tmz_date.tm_year = 1980;
  // Months count from 0 here but days from 1, so the zeroed month already means January and only
  // the day needs setting. With a fixed date, entries do not depend on the clock.
  info.tmz_date.tm_mday = 1;
  zipFile zip = static_cast<zipFile>(zip_);
  // Negative window bits ask for raw deflate, since zip entries carry no zlib header. The last
  // argument leaves zip64 off for the entry, so its data has to stay below 4 GiB.
  if (zipOpenNewFileInZip4_64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS, 8,
                              Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0) != ZIP_OK) {
    entryFailed_ = true;
    return 0;
  }
  bool ok = true;
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0 && ok) {
    // The library takes an unsigned length, which a large size_t would not fit. 0x90000000 bytes
    // go out as two chunks of 0x40000000 and one of 0x10000000; empty data skips the loop and
    // makes an empty entry.
    unsigned chunk = size > 0x40000000u ? 0x40000000u : static_cast<unsigned>(size);
    ok = zipWriteInFileInZip(zip, p, chunk) == ZIP_OK;
    p += chunk;
    size -= chunk;
  }
  // The close stands first so that it runs even after a failed write. io_.error fails the entry
  // even where the library itself returned ZIP_OK.
  if (zipCloseFileInZip(zip) != ZIP_OK || io_.error) ok = false;
  if (!ok) entryFailed_ = true;
  return ok ? 1 : 0;
}

int DocxZip::AddXmlPart(const char* name, const pugi::xml_document& doc) {
  struct StringWriter : pugi::xml_writer {
    std::string* out;
    void write(const void* data, size_t size) override { out->append(static_cast<const char*>(data), size); }
  } writer;
  // assign keeps the capacity of earlier parts. The declaration is written by hand, hence
  // format_no_declaration below: a second one would make the XML malformed. It names no encoding,
  // which in XML means UTF-8, as saved here.
  scratch_.assign("<?xml version=\"1.0\"?>\n");
  writer.out = &scratch_;
  doc.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
  return AddFile(name, scratch_.data(), scratch_.size());
}

int DocxZip::Finish() {
  if (!zip_) return VK_ERR_FILE_CREATE;
  int closed = zipClose(static_cast<zipFile>(zip_), nullptr);
  // Clearing the handle keeps the destructor from closing it again and deleting the finished file.
  zip_ = nullptr;
  // Swapping with a temporary releases the buffer's memory, which clear() would keep.
  std::string().swap(scratch_);
  if (closed == ZIP_OK && !entryFailed_) return VK_SUCCESS;
  // A package with a missing or cut part is no document: leave nothing behind.
  RemoveOutput(path_);
  // A failed entry takes precedence over a failed close.
  return entryFailed_ ? VK_ERR_FILE_WRITE : VK_ERR_FILE_CREATE;
}

// Does nothing once Finish has run. The file is closed before it is removed, and the close result
// does not matter because the file goes anyway.
void DocxZip::Abandon() {
  if (!zip_) return;
  zipClose(static_cast<zipFile>(zip_), nullptr);
  zip_ = nullptr;
  RemoveOutput(path_);
}

// ---- roots and relationships ----

pugi::xml_node StartMainDocument(pugi::xml_document& doc) {
  // pugixml treats "w:document" as a plain name and checks no prefixes, so a prefix used further
  // down must be declared here. Callers get the body, not the root, to append to.
  pugi::xml_node root = doc.append_child("w:document");
  SetAttr(root, "xmlns:ve", kNsMc);
  SetAttr(root, "xmlns:o", kNsO);
  SetAttr(root, "xmlns:r", kNsR);
  SetAttr(root, "xmlns:m", kNsM);
  SetAttr(root, "xmlns:v", kNsV);
  SetAttr(root, "xmlns:wp", kNsWp);
  SetAttr(root, "xmlns:w10", kNsW10);
  SetAttr(root, "xmlns:w", kNsW);
  SetAttr(root, "xmlns:wne", kNsWne);
  return root.append_child("w:body");
}

pugi::xml_node StartRelationships(pugi::xml_document& doc) {
  pugi::xml_node root = doc.append_child("Relationships");
  SetAttr(root, "xmlns", kNsRels);
  return root;
}

void AddRelationship(pugi::xml_node relationships, const char* type, const std::string& target, const std::string& id,
                     bool external) {
  pugi::xml_node r = relationships.append_child("Relationship");
  SetAttr(r, "Type", type);
  SetAttr(r, "Target", target.c_str());
  SetAttr(r, "Id", id.c_str());
  // Without TargetMode a target counts as a part inside the package.
  if (external) SetAttr(r, "TargetMode", "External");
}

void BuildPackageRelationships(pugi::xml_document& doc) {
  pugi::xml_node root = StartRelationships(doc);
  AddRelationship(root, "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                  "/word/document.xml", "R1028ac1c27ef4097");
}

// The overrides are pairs of part name and content type, in that order; with a count of 0 the
// pointer is not read.
void BuildContentTypes(pugi::xml_document& doc, const char* const (*overrides)[2], size_t overrideCount) {
  pugi::xml_node root = doc.append_child("Types");
  SetAttr(root, "xmlns", kNsContentTypes);
  // The xml extension defaults to the main document type, so any other XML part needs an Override
  // or it would be taken for a main document.
  static const char* const kDefaults[][2] = {
      {"xml", kMainType},
      {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
      {"jpg", "image/jpeg"},
      {"gif", "image/gif"},
      {"png", "image/png"}};
  for (const auto& d : kDefaults) {
    pugi::xml_node node = root.append_child("Default");
    SetAttr(node, "Extension", d[0]);
    SetAttr(node, "ContentType", d[1]);
  }
  pugi::xml_node main = root.append_child("Override");
  SetAttr(main, "ContentType", kMainType);
  SetAttr(main, "PartName", "/word/document.xml");
  pugi::xml_node settings = root.append_child("Override");
  SetAttr(settings, "ContentType", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
  SetAttr(settings, "PartName", "/word/settings.xml");
  static const char* const kFixed[][2] = {
      {"/word/theme/theme.xml", "application/vnd.openxmlformats-officedocument.theme+xml"},
      {"/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"}};
  for (const auto& o : kFixed) {
    pugi::xml_node node = root.append_child("Override");
    SetAttr(node, "PartName", o[0]);
    SetAttr(node, "ContentType", o[1]);
  }
  for (size_t i = 0; i < overrideCount; ++i) {
    pugi::xml_node node = root.append_child("Override");
    SetAttr(node, "PartName", overrides[i][0]);
    SetAttr(node, "ContentType", overrides[i][1]);
  }
}

void BuildSettings(pugi::xml_document& doc, bool evenAndOddHeaders) {
  pugi::xml_node root = doc.append_child("w:settings");
  SetAttr(root, "xmlns:mc", kNsMc);
  SetAttr(root, "xmlns:o", kNsO);
  SetAttr(root, "xmlns:r", kNsR);
  SetAttr(root, "xmlns:m", kNsM);
  SetAttr(root, "xmlns:v", kNsV);
  SetAttr(root, "xmlns:w10", kNsW10);
  SetAttr(root, "xmlns:w", kNsW);
  SetAttr(root, "xmlns:w14", kNsW14);
  SetAttr(root, "xmlns:sl", "http://schemas.openxmlformats.org/schemaLibrary/2006/main");
  SetAttr(root, "mc:Ignorable", "w14");
  // The element's presence alone switches the setting on. The schema fixes the order of children,
  // with this one ahead of w:compat.
  if (evenAndOddHeaders) root.append_child("w:evenAndOddHeaders");
  pugi::xml_node compat = root.append_child("w:compat");
  compat.append_child("w:useFELayout");
  static const char* const kCompat[][2] = {{"compatibilityMode", "14"},
                                           {"overrideTableStyleFontSizeAndJustification", "1"},
                                           {"enableOpenTypeFeatures", "1"},
                                           {"doNotFlipMirrorIndents", "1"}};
  for (const auto& c : kCompat) {
    pugi::xml_node s = compat.append_child("w:compatSetting");
    SetAttr(s, "w:name", c[0]);
    SetAttr(s, "w:uri", "http://schemas.microsoft.com/office/word");
    SetAttr(s, "w:val", c[1]);
  }
}

// Makes just the root, without any styles. The prefixes listed in mc:Ignorable must be declared on
// it, so the two have to change together.
void BuildStyles(pugi::xml_document& doc) {
  pugi::xml_node root = doc.append_child("w:styles");
  SetAttr(root, "xmlns:w16se", kNsW16se);
  SetAttr(root, "xmlns:w15", kNsW15);
  SetAttr(root, "xmlns:w14", kNsW14);
  SetAttr(root, "xmlns:w", kNsW);
  SetAttr(root, "xmlns:r", kNsR);
  SetAttr(root, "xmlns:mc", kNsMc);
  SetAttr(root, "mc:Ignorable", "w14 w15 w16se");
}

}  // namespace vkdocx
