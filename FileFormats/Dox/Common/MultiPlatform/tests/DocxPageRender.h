// Rendered pages of a loaded fixture as the words a recording engine is
// handed, for the tests that judge pages against LibreOffice's PDF.
#ifndef VK_DOCX_TESTS_PAGE_RENDER_H
#define VK_DOCX_TESTS_PAGE_RENDER_H

#include <string>
#include <vector>

#include "DocxLayout.h"
#include "DocxStructs.h"
#include "RecordingEngine.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

// The texts of "text '...'" calls.
inline std::string DocxTest_DrawnText(const std::vector<std::string>& calls) {
  std::string all;
  for (const std::string& call : calls) {
    const size_t end = call.rfind("' ");
    if (end != std::string::npos && end > 6) all += call.substr(6, end - 6) + " ";
  }
  return all;
}

// The fixture loaded (paginated) for renders; null when it does not load.
inline DocxLoadContext* DocxTest_LoadForRenders(const std::string& path) {
  DocxLoadContext* context = DocxLoadContext::New();
  if (!context) return nullptr;
  VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  RenderSettings settings{};
  settings.uStructSize = sizeof settings;
  const int status =
      file == -1 ? VK_ERR_FILE_READ : DocxDocument_Load(file, context, &settings, nullptr, nullptr, nullptr);
  if (file != -1) V_RedirectedClose(file);
  if (status != VK_SUCCESS) {
    DocxLoadContext::Release(context);
    return nullptr;
  }
  return context;
}

struct DocxTestPageRender {
  int status = VK_ERR_NO_MEMORY;
  std::string text;
  std::vector<std::string> calls;  // the text calls
  std::vector<std::vector<double>> lines;  // {x1, y1, x2, y2} of the DrawLine calls (borders)
};

// A recording engine that also keeps the lines drawn through DrawLine.
class DocxTestLineEngine : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    lines.push_back({x1, y1, x2, y2});
    return RecordingEngine::DrawLine(p, x1, y1, x2, y2);
  }
  std::vector<std::vector<double>> lines;
};

// A page at 96 dpi; the host's file information gives the page count.
inline DocxTestPageRender DocxTest_RenderPage(const std::string& path, DocxLoadContext* context, int32_t page) {
  DocxTestPageRender result;
  vkdrw::Engine* real = nullptr;
  if (V_Drw_Create(V_Drw_GetDefaultEngine(), &real) != VK_SUCCESS || !real) return result;
  {
    DocxTestLineEngine engine(real);
    VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
    RenderSettings settings{};
    settings.uStructSize = sizeof settings;
    settings.XResolution = settings.YResolution = 96;
    FilterFileInfo info{};
    info.TotalPages = context->pageCount;
    FilterLoadRecord load{};
    load.Engine = &engine;
    load.FileInfo = &info;
    result.status = DocxRenderPage(file, &load, nullptr, page, context, &settings);
    V_RedirectedClose(file);
    result.calls = engine.With("text '");
    result.lines = engine.lines;
    result.text = DocxTest_DrawnText(result.calls);
  }
  V_Drw_Destroy(real);
  return result;
}

// Loads the file, renders one page and releases the load: the render, and
// the page count (-1 when the file did not load).
struct DocxTestLoadedRender {
  DocxTestPageRender page;
  int32_t pageCount = -1;
};

inline DocxTestLoadedRender DocxTest_LoadAndRenderPage(const std::string& path, int32_t page) {
  DocxTestLoadedRender out;
  DocxLoadContext* context = DocxTest_LoadForRenders(path);
  if (!context) return out;
  out.pageCount = context->pageCount;
  out.page = DocxTest_RenderPage(path, context, page);
  DocxLoadContext::Release(context);
  return out;
}

#endif
