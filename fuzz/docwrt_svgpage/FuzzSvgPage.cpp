// SVG pages walked into writer calls: any SVG document the library loads goes
// through a flow writer and a PDF writer whose rows read every argument.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

#include "WriterContext.h"
#include "tests/BareWriterRow.h"
#include "vkdocwrt.h"
#include "vksvg.h"

namespace {

volatile unsigned long g_sink = 0;  // reads every argument; wraps freely

// A null array is skipped. Coordinates are cast to unsigned before adding, so negative or huge
// values wrap instead of overflowing a signed sum.
void Touch(const VK_POINT* p, int n) {
  for (int i = 0; p && i < n; ++i) g_sink = g_sink + static_cast<uint32_t>(p[i].x) + static_cast<uint32_t>(p[i].y);
}

// Starts from the bare row and replaces the entries whose arguments are worth reading, so a bad
// pointer or count shows up at the call that passed it.
DocWriterFunctionTable ReadingRow() {
  DocWriterFunctionTable row = BareWriterRow();
  // The comma expression reads the points first and then returns 1, which tells the writer the
  // call succeeded.
  row.pWriterPolyline = [](void*, const VK_POINT* p, int n, const LOGPEN*) { return Touch(p, n), 1; };
  row.pWriterPolygon = [](void*, const VK_POINT* p, int n, const LOGPEN*, const LOGBRUSH*, void*) {
    return Touch(p, n), 1;
  };
  row.pWriterLine = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN*) { return Touch(a, 1), Touch(b, 1), 1; };
  row.pWriterEllipse = [](void*, const VK_POINT* c, uint32_t, uint32_t, const LOGPEN*, const LOGBRUSH*) {
    return Touch(c, 1), 1;
  };
  row.pWriterRectangle = [](void*, const VK_POINT* a, const VK_POINT* b, const LOGPEN*, const LOGBRUSH*) {
    return Touch(a, 1), Touch(b, 1), 1;
  };
  row.pWriterText = [](void*, const wchar_t* text, LOGFONT* font, const char*, LOGPEN*, LOGBRUSH*, double* advances,
                       double, double, double, double, double, double, int, int, int) {
    size_t n = std::wcslen(text);
    // Expects one advance per character when the array is given, so a shorter one is read past its
    // end. Only the comparison's 0 or 1 is added, because converting a NaN or huge double to an
    // integer would be undefined.
    for (size_t i = 0; advances && i < n; ++i) g_sink = g_sink + (advances[i] > 0);
    // Runs to the terminator, so the face name has to be terminated.
    g_sink = g_sink + std::strlen(font->lfFaceName);
    return 1;
  };
  row.pWriterBitmap = [](void*, const VK_RECT* r, BITMAPHANDLE* b, float) {
    g_sink = g_sink + static_cast<uint32_t>(r->left) + static_cast<uint32_t>(b->Width);
    return 1;
  };
  row.pWriterClipPath = [](void*, int) { return 1; };
  row.pWriterSaveState = [](void*, int) { return 1; };
  row.pWriterPolydraw = [](void*, const VK_POINT* p, const uint8_t* t, int n, const LOGPEN*, const LOGBRUSH*) {
    // Reads one type byte per point, which checks that both arrays really hold n entries.
    for (int i = 0; i < n; ++i) g_sink = g_sink + t[i];
    return Touch(p, n), 1;
  };
  row.pWriterOpacity = [](void*, int) { return 1; };
  row.pWriterPageFlag = [](void*, int) { return 1; };
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  HVKSVGNODE document = nullptr;
  // Loaded once and shared by both formats, so the second writer walks the tree as the first one
  // left it.
  if (V_SvgLoadDocumentMemory(data, static_cast<uint32_t>(size), &document, 0) != 1) return 0;
  // Static, so the row is built once and its address stays valid while it is registered.
  static const DocWriterFunctionTable row = ReadingRow();
  const std::string path = "/tmp/fuzz_svgpage_" + std::to_string(getpid());
  for (int format : {DOCUMENTFORMAT_RTF, DOCUMENTFORMAT_PDF}) {
    DocWriter_SetWriterRow(format, &row);
    DocWriterContext* writer = nullptr;
    if (V_DocWriterInitA(&writer, path.c_str(), format, nullptr, nullptr, nullptr) == 1) {
      DOCWRTSVGPAGE page;
      std::memset(&page, 0, sizeof page);
      page.Page.uStructSize = sizeof page;
      page.hSvgHandle = document;
      // The result is ignored on purpose of the flow: a page that fails midway must still be
      // finished cleanly by the next call.
      V_DocWriterAddSvgPage(writer, 0, &page);
      V_DocWriterFinishA(writer);
    }
    // Takes the row out again even when the writer could not be created, so no registration
    // carries over to the next format or input.
    DocWriter_SetWriterRow(format, nullptr);
  }
  std::remove(path.c_str());
  // Freed only after both writers have finished, since the page records carry this handle.
  V_SvgFreeNode(document);
  return 0;
}
