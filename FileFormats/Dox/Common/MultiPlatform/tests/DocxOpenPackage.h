// Opens a package's main part into a document the way a load does, for the
// tests that drive the readers on a package of their own.
#ifndef VK_DOCX_TESTS_OPEN_PACKAGE_H
#define VK_DOCX_TESTS_OPEN_PACKAGE_H

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

#include "DocxStructs.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkkrn.h"
#include "vkkrn_io.h"

// The package's file handle (or -1) for the caller to close.
inline VKRHANDLE DocxTest_OpenMainPart(DocxDocument* document, DocxLoadContext* context, const std::string& package) {
  const VKRHANDLE file = V_RedirectedOpenA(package.c_str(), 0, 256);
  EXPECT_NE(file, -1);
  EXPECT_EQ(DocxUnZip_ReadDirectory(file, &context->package, nullptr, nullptr), VK_SUCCESS);
  document->hostFile = file;
  document->resolution = 150;
  document->UseLoadContext(context);
  Docx_OpenPart(document, &context->mainPart, "word/document.xml");
  if (context->mainPart.xmlPart && context->mainPart.xmlPart->loadStatus == kDocxPartLoaded)
    context->mainPart.root = context->mainPart.xmlPart->xml->child("w:document").internal_object();
  EXPECT_EQ(document->MakePropertyRecords(), 1);
  return file;
}

// A document of its own over a package's main part; the document, its load
// context and the file go with it (after what a holder built on it frees).
struct DocxTestOpenedPackage {
  DocxTestOpenedPackage() = default;
  explicit DocxTestOpenedPackage(const std::string& package) { Open(package); }
  ~DocxTestOpenedPackage() {
    DocxDocument::Delete(VK_SRC, document);
    if (file != -1) V_RedirectedClose(file);
    DocxLoadContext::Release(context);
  }
  DocxTestOpenedPackage(const DocxTestOpenedPackage&) = delete;
  DocxTestOpenedPackage& operator=(const DocxTestOpenedPackage&) = delete;
  void Open(const std::string& package) { file = DocxTest_OpenMainPart(document, context, package); }

  DocxLoadContext* context = DocxLoadContext::New();
  DocxDocument* document = DocxDocument::New();
  VKRHANDLE file = -1;
};

#endif
