// Loads a fixture package through the layout's load entry for tests that
// render its pages themselves.
#ifndef VK_DOCX_LOAD_FIXTURE_H
#define VK_DOCX_LOAD_FIXTURE_H

#include <cstring>
#include <string>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "vkkrn.h"
#include "vkstatus.h"

// A loaded context over the fixture at path (null when the load fails); its
// open file in *file for the renders, the caller's to close.
inline DocxLoadContext* DocxTest_LoadFixture(const std::string& path, RenderSettings* settings, VKRHANDLE* file) {
  std::memset(settings, 0, sizeof *settings);
  settings->uStructSize = sizeof *settings;
  DocxLoadContext* context = DocxLoadContext::New();
  *file = V_RedirectedOpenA(path.c_str(), 0, 256);
  if (!context || *file == -1 || DocxDocument_Load(*file, context, settings, nullptr, nullptr, nullptr) != VK_SUCCESS) {
    if (*file != -1) V_RedirectedClose(*file);
    DocxLoadContext::Release(context);
    return nullptr;
  }
  return context;
}

#endif
