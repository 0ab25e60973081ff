// A text attribute of a document-core element ("" when it has none), and a
// page drawn through the file host onto a document-core document, for the
// tests that read what a plug-in recorded through the host.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "vkbitmap.h"
#include "vkdoccore.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vk_doccore {

inline std::string TextOf(DocCoreHandle element, const char* key) {
  int32_t length = 0;
  if (V_DC_GetSTRINGLength(element, key, &length) != VK_SUCCESS || length <= 0) return std::string();
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (V_DC_GetSTRING(element, key, &text[0], static_cast<uint32_t>(text.size()), &length) != VK_SUCCESS)
    return std::string();
  text.resize(std::strlen(text.c_str()));
  return text;
}

// Page `page` of the file at path drawn through the file host onto a new
// document (the engine goes, the recorded elements stay; the caller destroys
// the document). settings: the load's, or null for the host's own. Whether
// the host also handed a bitmap over goes to *handed (which is freed).
inline DocCoreHandle PageOntoDocCore(const std::string& path, int32_t page, const RenderSettings* settings,
                                     bool* handed = nullptr) {
  if (handed) *handed = false;
  DocCoreHandle doc = nullptr;
  EXPECT_EQ(V_DC_CreateDocument(&doc), VK_SUCCESS);
  DocCoreDrawEngine* engine = nullptr;
  EXPECT_EQ(V_DC_CreateDrawEngineAlias(doc, 10, &engine), VK_SUCCESS);
  VkFileHostDocument* document = nullptr;
  EXPECT_EQ(V_FileHostOpenA(path.c_str(), nullptr, nullptr, &document), VK_SUCCESS)
      << path << ": " << V_FileHostLastError();
  if (document && engine) {
    FileHostLoadRequest request{};
    request.uStructSize = sizeof request;
    request.Page = page;
    if (settings) request.Settings = *settings;
    request.Engine = engine;
    BITMAPHANDLE bitmap{};
    EXPECT_EQ(V_FileHostLoadPage(document, &request, &bitmap), VK_SUCCESS)
        << path << " page " << page << ": " << V_FileHostLastError();
    if (bitmap.Flags & VK_BMF_ALLOCATED) {
      if (handed) *handed = true;
      V_FreeBitmap(&bitmap);
    }
  }
  if (document) V_FileHostClose(document);
  V_DC_DestroyDrawEngine(engine);
  return doc;
}

}  // namespace vk_doccore
