/*
 * Moves XML documents between pugixml trees and files and builds the small elements that OCR
 * results are written with. Loading reads a whole file into memory through the reader class and
 * parses it from there; saving hands the same class to pugixml as its output sink, which calls it
 * back with pieces of text. The typed helpers format a value into a local buffer and end in
 * XmlHelper_AddTextAttribute, so an attribute that cannot be made is reported in one place. Most
 * functions answer 1 for success and a VK_ERR code otherwise. A declaration has to be the
 * document's first child, because saving looks for it only there.
 */
#include "XmlHelper.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "OcrMemory.h"
#include "StringHelper.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace vkocr {
namespace Internal {

MyXmlReaderWriter::~MyXmlReaderWriter() { Close(); }

// Leaves the handle open and the buffer owned by this object until Close or the next open. The
// result is also kept in status_, so Status() gives the same answer later.
int32_t MyXmlReaderWriter::OpenForRead(const char* fileName) {
  Close();
  status_ = 1;
  handle_ = fileName ? V_RedirectedOpenA(fileName, O_RDONLY, 0) : -1;
  if (handle_ == -1) return status_ = VK_ERR_FILE_READ;
  // The size is counted from where the handle stands after opening, not from an assumed zero:
  // start 0 and end 500 give 500 bytes.
  start_ = V_RedirectedSeek(handle_, 0, VK_SEEK_CUR);
  int64_t end = start_ >= 0 ? V_RedirectedSeek(handle_, 0, VK_SEEK_END) : -1;
  if (start_ < 0 || end < 0 || V_RedirectedSeek(handle_, start_, VK_SEEK_SET) < 0) return status_ = VK_ERR_FILE_SEEK;
  size_ = end - start_;
  // An empty file counts as a read failure; size_ is set back to 0 so that Size() does not show a
  // negative number.
  if (size_ <= 0) {
    size_ = 0;
    return status_ = VK_ERR_FILE_READ;
  }
  // No terminator is added, so the buffer has to be used together with Size().
  buffer_ = static_cast<char*>(OCR_ALLOC(static_cast<size_t>(size_), 1));
  if (!buffer_) {
    size_ = 0;
    return status_ = VK_ERR_NO_MEMORY;
  }
  // A short read drops the buffer, so after a failure Buffer() is null and Size() is 0 instead of
  // showing half a file.
  if (V_RedirectedReadBig(handle_, buffer_, size_) != size_) {
    OCR_FREE(buffer_);
    buffer_ = nullptr;
    size_ = 0;
    return status_ = VK_ERR_FILE_READ;
  }
  return status_;
}

int32_t MyXmlReaderWriter::OpenForWrite(const char* fileName) {
  Close();
  status_ = 1;
  handle_ = fileName ? V_RedirectedOpenA(fileName, O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
  if (handle_ == -1) status_ = VK_ERR_FILE_CREATE;
  return status_;
}

// Called by pugixml during save, possibly many times for one document. It has no return value, so
// the first failure is remembered in status_ and turns later calls into no-ops; the saver asks
// Status() afterwards.
void MyXmlReaderWriter::write(const void* data, size_t size) {
  if (status_ != 1) return;
  if (handle_ == -1) {
    status_ = VK_ERR_FILE_WRITE;
    return;
  }
  if (size && V_RedirectedWriteBig(handle_, data, static_cast<int64_t>(size)) != static_cast<int64_t>(size))
    status_ = VK_ERR_FILE_WRITE;
}

// May be called repeatedly: without an open handle it answers 0. Pointers taken from Buffer() end
// here, while status_ is left alone and can still be read.
int32_t MyXmlReaderWriter::Close() {
  if (buffer_) OCR_FREE(buffer_);
  buffer_ = nullptr;
  size_ = 0;
  if (handle_ == -1) return 0;
  int32_t result = V_RedirectedClose(handle_);
  handle_ = -1;
  return result;
}

}  // namespace Internal
}  // namespace vkocr

// Call it on an empty document, before the root is appended. Encoding 0 or null options name UTF-8
// and 1 names UTF-16; for other values the attribute is left out.
void XmlHelper_AddDeclaration(pugi::xml_document& document, const OcrXmlWriteOptions* options) {
  pugi::xml_node declaration = document.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  if (!options || options->Encoding == 0)
    declaration.append_attribute("encoding") = "UTF-8";
  else if (options->Encoding == 1)
    declaration.append_attribute("encoding") = "UTF-16";
  declaration.append_attribute("standalone") = "yes";
}

int32_t XmlHelper_SaveDocument(pugi::xml_document& document, const char* fileName,
                               const OcrXmlWriteOptions* options) {
  // The flag stops pugixml from adding a declaration of its own when the tree has none; a
  // declaration node in the tree is still written.
  unsigned flags = pugi::format_write_bom | pugi::format_no_declaration;
  const char* indent = "\t";
  pugi::xml_encoding encoding = pugi::encoding_utf8;
  // The extra zero byte ends an Indent that fills its whole array. sizeof does not evaluate its
  // operand, so null options do no harm here.
  char indentText[sizeof(options->Indent) + 1] = {};
  if (options) {
    flags |= options->Formatted ? pugi::format_indent : pugi::format_raw;
    memcpy(indentText, options->Indent, sizeof(options->Indent));  // may lack its terminator
    indent = indentText;
    if (options->Encoding != 0) encoding = pugi::encoding_utf16;
  } else {
    flags |= pugi::format_indent;
  }
  // A declaration read from an earlier file must name the encoding written now.
  pugi::xml_node declaration = document.first_child();
  if (declaration.type() == pugi::node_declaration) {
    // The attribute is removed and put back right after version because XML fixes the order
    // version, encoding, standalone. Without a version there is nothing to insert after, so it
    // goes first.
    declaration.remove_attribute("encoding");
    const char* name = !options || options->Encoding == 0 ? "UTF-8" : options->Encoding == 1 ? "UTF-16" : nullptr;
    if (name) {
      pugi::xml_attribute version = declaration.attribute("version");
      pugi::xml_attribute encoding =
          version ? declaration.insert_attribute_after("encoding", version) : declaration.prepend_attribute("encoding");
      encoding.set_value(name);
    }
  }
  vkocr::Internal::MyXmlReaderWriter writer;
  if (writer.OpenForWrite(fileName) != 1) return writer.Status();
  document.save(writer, indent, flags, encoding);
  int32_t status = writer.Status();
  writer.Close();
  return status;
}

// Null text is stored as an empty value. A null element yields a null attribute and so the error
// code, which lets callers pass on a node they failed to create.
int32_t XmlHelper_AddTextAttribute(pugi::xml_node element, const char* name, const char* text) {
  pugi::xml_attribute attribute = element.append_attribute(name);
  if (!attribute || !attribute.set_value(text ? text : "")) return VK_ERR_FILE_WRITE;
  return 1;
}

int32_t XmlHelper_AddTextElement(pugi::xml_node parent, const char* element, const char* attribute,
                                 const char* text) {
  pugi::xml_node child = parent.append_child(element);
  if (!child) return VK_ERR_FILE_WRITE;
  return XmlHelper_AddTextAttribute(child, attribute, text);
}

// The lowest byte is red and the top byte is dropped in favour of a fixed FF: 0x00336699 becomes
// "#FF996633". Without isColor the value is written as a plain decimal.
int32_t XmlHelper_AddColorElement(pugi::xml_node parent, const char* element, const char* attribute,
                                  uint32_t value, bool isColor) {
  char text[32];
  if (isColor)
    snprintf(text, sizeof(text), "#FF%02X%02X%02X", value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  else
    snprintf(text, sizeof(text), "%u", value);
  return XmlHelper_AddTextElement(parent, element, attribute, text);
}

int32_t XmlHelper_AddRectElement(pugi::xml_node parent, const char* element, const char* attribute,
                                 const OcrRect& rect) {
  char text[64];
  snprintf(text, sizeof(text), "%d,%d,%d,%d", rect.left, rect.top, rect.right, rect.bottom);
  return XmlHelper_AddTextElement(parent, element, attribute, text);
}

int32_t XmlHelper_AddIntAttribute(pugi::xml_node element, const char* name, int32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%d", value);
  return XmlHelper_AddTextAttribute(element, name, text);
}

int32_t XmlHelper_AddUIntAttribute(pugi::xml_node element, const char* name, uint32_t value) {
  char text[16];
  snprintf(text, sizeof(text), "%u", value);
  return XmlHelper_AddTextAttribute(element, name, text);
}

int32_t XmlHelper_AddDoubleAttribute(pugi::xml_node element, const char* name, double value) {
  // The largest double takes 309 digits before the point in %f, plus sign, point and six decimals,
  // so 400 bytes hold any value.
  char text[400];
  snprintf(text, sizeof(text), "%f", value);
  return XmlHelper_AddTextAttribute(element, name, text);
}

// Reads two forms. "10,20,110,70" gives the four edges; when a blank follows the fourth number, as
// in "10,20,100,50 x", the last two are width and height, and the result is again 10,20,110,70.
// With fewer than four numbers the status is an error and the missing ones are 0. Status may be
// null.
OcrRect XmlHelper_ParseRect(const char* text, int32_t* status) {
  int32_t numbers[4] = {0, 0, 0, 0};
  int32_t found = 0;
  bool positionAndSize = false;
  int32_t tokenStatus = 1;
  vkocr::Internal::StringTokenizer tokenizer;
  for (char* token = tokenizer.Tokenize(text, ",", &tokenStatus); token && found < 4;
       token = tokenizer.Next(",")) {
    token = StringHelper_Trim(token, true, true);
    if (found == 3) {
      char* blank = strchr(token, ' ');
      if (blank) {
        *blank = '\0';
        positionAndSize = true;
      }
    }
    numbers[found++] = static_cast<int32_t>(strtol(token, nullptr, 10));
  }
  OcrRect rect = {numbers[0], numbers[1], numbers[2], numbers[3]};
  if (found < 4) {
    // A failure of the tokenizer itself outranks the complaint about too few numbers.
    if (status) *status = tokenStatus != 1 ? tokenStatus : VK_ERR_FORMAT;
    return rect;
  }
  if (positionAndSize) {
    rect.right = rect.left + numbers[2];
    rect.bottom = rect.top + numbers[3];
  }
  if (status) *status = 1;
  return rect;
}

// The reader frees its buffer on return; load_buffer parses a copy, so the document does not
// depend on it.
int32_t XmlHelper_LoadDocument(pugi::xml_document& document, const char* fileName) {
  vkocr::Internal::MyXmlReaderWriter reader;
  int32_t status = reader.OpenForRead(fileName);
  if (status != 1) return status;
  // The declaration is kept, so a file saved again keeps its own.
  pugi::xml_parse_result parsed = document.load_buffer(reader.Buffer(), static_cast<size_t>(reader.Size()),
                                                       pugi::parse_default | pugi::parse_declaration,
                                                       pugi::encoding_auto);
  if (!parsed) return parsed.status == pugi::status_out_of_memory ? VK_ERR_NO_MEMORY : VK_ERR_FILE_OPEN;
  return 1;
}

int32_t XmlHelper_OpenPagesDocument(pugi::xml_document& document, const char* fileName,
                                    const OcrXmlWriteOptions* options, const char* rootName) {
  // The name "stream", in any case, skips the probe and starts a new document. For other names a
  // trial open tells whether there is a file to continue; options and rootName matter only when
  // there is none.
  if (strcasecmp(fileName, "stream") != 0) {
    VKRHANDLE probe = V_RedirectedOpenA(fileName, O_RDONLY, 0);
    if (probe != -1) {
      V_RedirectedClose(probe);
      // The root of an existing file is looked for when the page goes in.
      return XmlHelper_LoadDocument(document, fileName);
    }
  }
  document.reset();
  XmlHelper_AddDeclaration(document, options);
  return document.append_child(rootName) ? 1 : VK_ERR_FILE_WRITE;
}

// Page numbers are compared as text, so "007" does not match 7, and an element without the
// attribute matches no page. The returned element carries no attributes; the caller has to set the
// number for a later call to find it.
pugi::xml_node XmlHelper_ReplacePageElement(pugi::xml_document& document, const char* rootName,
                                            const char* elementName, const char* attributeName,
                                            uint32_t pageNumber) {
  char number[16];
  snprintf(number, sizeof(number), "%u", pageNumber);
  pugi::xml_node root = document.child(rootName);
  if (!root) return pugi::xml_node();
  for (pugi::xml_node old = root.child(elementName); old; old = old.next_sibling(elementName)) {
    if (strcmp(old.attribute(attributeName).value(), number) != 0) continue;
    // The new element goes in before the old one leaves, which keeps the page's place among its
    // siblings and keeps the old page when the insertion fails.
    pugi::xml_node fresh = root.insert_child_before(elementName, old);
    if (fresh) root.remove_child(old);
    return fresh;
  }
  return root.append_child(elementName);
}
