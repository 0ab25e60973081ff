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
// open file in *file for the renders, the caller's to close. *status, when
// given, gets the load's result; dpi (0: the default) is the settings'.
inline DocxLoadContext* DocxTest_LoadFixture(const std::string& path, RenderSettings* settings, VKRHANDLE* file,
                                             int* status = nullptr, int32_t dpi = 0) {
  std::memset(settings, 0, sizeof *settings);
  settings->uStructSize = sizeof *settings;
  settings->XResolution = settings->YResolution = dpi;
  DocxLoadContext* context = DocxLoadContext::New();
  *file = V_RedirectedOpenA(path.c_str(), 0, 256);
  const int loaded = context && *file != -1 ? DocxDocument_Load(*file, context, settings, nullptr, nullptr, nullptr)
                                            : VK_ERR_FILE_READ;
  if (status) *status = loaded;
  if (loaded != VK_SUCCESS) {
    if (*file != -1) V_RedirectedClose(*file);
    *file = -1;
    DocxLoadContext::Release(context);
    return nullptr;
  }
  return context;
}

// The calls the render of page makes to a recording host engine; *status
// gets the render's result (VK_ERR_NO_MEMORY when no engine can be made).
inline std::vector<std::string> DocxTest_RenderCalls(VKRHANDLE file, DocxLoadContext* context,
                                                     RenderSettings* settings, int32_t page, int* status) {
  vkdrw::Engine* inner = nullptr;
  *status = V_Drw_Create(1, &inner) == VK_SUCCESS ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  if (*status != VK_SUCCESS) return {};
  std::vector<std::string> calls;
  {
    RecordingEngine recording(inner);
    FilterLoadRecord load{};
    load.Engine = &recording;
    BITMAPHANDLE bitmap;
    std::memset(&bitmap, 0, sizeof bitmap);
    *status = DocxRenderPage(file, &load, &bitmap, page, context, settings);
    calls = recording.calls;
  }
  V_Drw_Destroy(inner);
  return calls;
}

// The words the render of page draws into a recording host engine.
inline std::vector<DocxTestWord> DocxTest_RenderWords(VKRHANDLE file, DocxLoadContext* context,
                                                      RenderSettings* settings, int32_t page, int* status) {
  return DocxTest_DrawnWords(DocxTest_RenderCalls(file, context, settings, page, status));
}

// A fixture loaded for renders with its open file, both released with it:
// a failed assertion leaves nothing open.
class DocxTestLoadedFixture {
 public:
  explicit DocxTestLoadedFixture(const std::string& path, int32_t dpi = 0)
      : context(DocxTest_LoadFixture(path, &settings, &file, &status, dpi)) {}
  ~DocxTestLoadedFixture() {
    if (file != -1) V_RedirectedClose(file);
    DocxLoadContext::Release(context);
  }
  DocxTestLoadedFixture(const DocxTestLoadedFixture&) = delete;
  DocxTestLoadedFixture& operator=(const DocxTestLoadedFixture&) = delete;
  bool Ok() const { return context != nullptr; }
  std::vector<std::string> Calls(int32_t page, int* result) {
    return DocxTest_RenderCalls(file, context, &settings, page, result);
  }
  std::vector<DocxTestWord> Words(int32_t page, int* result) {
    return DocxTest_RenderWords(file, context, &settings, page, result);
  }

  RenderSettings settings;
  VKRHANDLE file = -1;
  int status = VK_ERR_FILE_READ;  // the load's
  DocxLoadContext* context = nullptr;
};

// The words page `page` of the file loaded at dpi draws (layout positions at
// 150 dpi); none when it does not load or render.
inline std::vector<DocxTestWord> DocxTest_WordsAt(const std::string& path, int32_t page, int32_t dpi) {
  DocxTestLoadedFixture loaded(path, dpi);
  int status = VK_ERR_FILE_READ;
  std::vector<DocxTestWord> words;
  if (loaded.Ok()) words = loaded.Words(page, &status);
  return status == VK_SUCCESS ? words : std::vector<DocxTestWord>{};
}

#endif
