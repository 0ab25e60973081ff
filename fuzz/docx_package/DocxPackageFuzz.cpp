// Arbitrary bytes as a DOCX package: the index, every part through the part
// cache, the relationships of every relationships part resolved and the
// related bytes read and their picture format detected.
#include <pugixml.hpp>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "DocxImage.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkkrn.h"

namespace docx_package_fuzz {

void ResolveAll(DocxDocument* document, const char* partPath) {
  DocxPart source;
  if (!Docx_OpenPart(document, &source, partPath) || !source.relsPart) return;
  if (source.relsPart->loadStatus != kDocxPartLoaded) return;
  int budget = 64;
  for (pugi::xml_node rel = source.relsPart->xml->child("Relationships").child("Relationship"); rel && budget > 0;
       rel = rel.next_sibling("Relationship"), --budget) {
    const char* id = rel.attribute("Id").value();
    char path[kDocxPathCapacity];
    Docx_ResolveRelationship(document, &source, id, path, sizeof path);
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (DocxXml_ReadRelatedPartBytes(document, &source, id, &bytes, &size) == 1) {
      Docx_DetectImageFormat(bytes, size);
      V_LocalFree(bytes, VK_SRC);
    }
  }
}

}  // namespace docx_package_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (8u << 20)) return 0;
  const std::string path = "/tmp/fuzz_docx_package_" + std::to_string(getpid()) + ".docx";
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
  Docx_DetectImageFormat(data, static_cast<uint32_t>(size));
  VKRHANDLE handle = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (handle != -1 && handle != 0) {
    DocxLoadContext* context = DocxLoadContext::New();
    if (context) {
      DocxDocument document;
      std::memset(&document, 0, sizeof document);
      document.hostFile = handle;
      document.package = &context->package;
      document.sharedPartCache = &context->partCache;
      if (DocxUnZip_ReadDirectory(handle, &context->package, "word/document.xml", nullptr) == 1) {
        const int32_t count = context->package.count < 200 ? context->package.count : 200;
        for (int32_t i = 0; i < count; ++i) {
          const char* name = context->package.names[i];
          Docx_GetPart(&document, name);
          if (std::strstr(name, "_rels/") == nullptr) docx_package_fuzz::ResolveAll(&document, name);
        }
      }
      DocxUnZip_CloseKept(&document.openPackage);
      DocxLoadContext::Release(context);
    }
    V_RedirectedClose(handle);
  }
  std::remove(path.c_str());
  return 0;
}
