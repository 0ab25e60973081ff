// XML files of the OCR library: whole-file reads and document writes through
// the kernel's redirected file I/O, and element and attribute helpers.
#ifndef VKOCR_XMLHELPER_H
#define VKOCR_XMLHELPER_H

#include <cstdint>

#include <pugixml.hpp>

#include "vkkrn_memory.h"
#include "vkocr.h"

namespace vkocr {
namespace Internal {

class MyXmlReaderWriter : public pugi::xml_writer {
 public:
  MyXmlReaderWriter() = default;
  virtual ~MyXmlReaderWriter();
  MyXmlReaderWriter(const MyXmlReaderWriter&) = delete;
  MyXmlReaderWriter& operator=(const MyXmlReaderWriter&) = delete;

  // Reads the whole file: -7 open, empty or short read; -4 positioning; -1 memory.
  int32_t OpenForRead(const char* fileName);
  // Creates or truncates; -1490 when it cannot be opened.
  int32_t OpenForWrite(const char* fileName);
  void write(const void* data, size_t size) override;
  int32_t Close();

  int32_t Status() const { return status_; }
  char* Buffer() const { return buffer_; }
  int64_t Size() const { return size_; }

 private:
  VKRHANDLE handle_ = -1;
  int32_t status_ = 1;
  char* buffer_ = nullptr;
  int64_t size_ = 0;
  int64_t start_ = 0;
};

}  // namespace Internal
}  // namespace vkocr

void XmlHelper_AddDeclaration(pugi::xml_document& document, const OcrXmlWriteOptions* options);
int32_t XmlHelper_SaveDocument(pugi::xml_document& document, const char* fileName,
                               const OcrXmlWriteOptions* options);
int32_t XmlHelper_AddTextElement(pugi::xml_node parent, const char* element, const char* attribute,
                                 const char* text);
int32_t XmlHelper_AddColorElement(pugi::xml_node parent, const char* element, const char* attribute,
                                  uint32_t value, bool isColor);
int32_t XmlHelper_AddRectElement(pugi::xml_node parent, const char* element, const char* attribute,
                                 const OcrRect& rect);
int32_t XmlHelper_AddTextAttribute(pugi::xml_node element, const char* name, const char* text);
int32_t XmlHelper_AddIntAttribute(pugi::xml_node element, const char* name, int32_t value);
int32_t XmlHelper_AddUIntAttribute(pugi::xml_node element, const char* name, uint32_t value);
int32_t XmlHelper_AddDoubleAttribute(pugi::xml_node element, const char* name, double value);
OcrRect XmlHelper_ParseRect(const char* text, int32_t* status);

#endif

// The document of an OCR XML file that collects pages: an existing file (any
// name but "stream") is read and parsed (-14 when it is not XML, the reader's
// code when it cannot be read); otherwise a new document with the
// declaration and an empty root element (-5 when it cannot be made).
int32_t XmlHelper_OpenPagesDocument(pugi::xml_document& document, const char* fileName,
                                    const OcrXmlWriteOptions* options, const char* rootName);
// Reads and parses a whole file: -14 when it is not XML, else the reader's code.
int32_t XmlHelper_LoadDocument(pugi::xml_document& document, const char* fileName);
// The fresh, empty element of one page under the root: it takes the place of
// the element whose attribute equals the page number, or is appended; a null
// node when the root is missing or nothing can be created.
pugi::xml_node XmlHelper_ReplacePageElement(pugi::xml_document& document, const char* rootName,
                                            const char* elementName, const char* attributeName,
                                            uint32_t pageNumber);
