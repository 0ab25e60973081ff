// Loads a fixture package through the layout's load entry for tests that
// render its pages themselves, and the words such a render draws.
#ifndef VK_DOCX_LOAD_FIXTURE_H
#define VK_DOCX_LOAD_FIXTURE_H

#include <cstring>
#include <string>
#include <vector>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxTestSupport.h"
#include "../../Shared/tests/RecordingEngine.h"
#include "vkbitmap.h"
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

// The words the render of page draws into a recording host engine; *status
// gets the render's result (-1 when no engine can be made).
inline std::vector<DocxTestWord> DocxTest_RenderWords(VKRHANDLE file, DocxLoadContext* context,
                                                      RenderSettings* settings, int32_t page, int* status) {
  vkdrw::Engine* inner = nullptr;
  *status = V_Drw_Create(1, &inner) == VK_SUCCESS ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  if (*status != VK_SUCCESS) return {};
  std::vector<DocxTestWord> words;
  {
    RecordingEngine recording(inner);
    FilterLoadRecord load{};
    load.Engine = &recording;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    *status = DocxRenderPage(file, &load, &bitmap, page, context, settings);
    words = DocxTest_DrawnWords(recording.calls);
  }
  V_Drw_Destroy(inner);
  return words;
}

#endif
