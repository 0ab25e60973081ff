// Test support for the chart drawing tests: a 24-bit kernel bitmap with a
// drawing engine over it, and chart parts made from short XML pieces.
#ifndef VK_CHART_DRAW_TEST_SUPPORT_H
#define VK_CHART_DRAW_TEST_SUPPORT_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include <pugixml.hpp>

#include "../../tests/RecordingEngine.h"
#include "ChartDraw.h"
#include "vkbitmap.h"
#include "vkdrw.h"

// Owns a bitmap and the engine that draws on it for the length of a test. The constructor cannot
// return a failure, so it records the outcome in ok(), which has to be checked before engine() or
// the pixel readers are used.
class ChartTestCanvas {
 public:
  ChartTestCanvas(int width, int height) {
    // Zeroed first because the destructor passes this struct to V_FreeBitmap even when
    // V_InitBitmap fails.
    std::memset(&bitmap_, 0, sizeof bitmap_);
    ok_ = V_InitBitmap(&bitmap_, VK_BITMAPHANDLE_SIZE, width, height, 24) == 1 &&
          V_AllocateBitmap(&bitmap_, VK_MEMORY_CONVENTIONAL) == 1;
    if (ok_) {
      // Matches the 96 dpi of ChartTestContext, and is set before the engine is made from the
      // bitmap.
      bitmap_.XResolution = bitmap_.YResolution = 96;
      ok_ = V_Drw_FromBitmap(1, &engine_, &bitmap_) == 1;
    }
  }
  // The engine goes first, as it was made over the bitmap that is freed next.
  ~ChartTestCanvas() {
    V_Drw_Destroy(engine_);
    V_FreeBitmap(&bitmap_);
  }
  // A copy would hold the same engine and bitmap, and both would then be released twice.
  ChartTestCanvas(const ChartTestCanvas&) = delete;
  ChartTestCanvas& operator=(const ChartTestCanvas&) = delete;

  bool ok() const { return ok_; }
  vkdrw::Engine* engine() const { return engine_; }
  int width() const { return bitmap_.Width; }
  int height() const { return bitmap_.Height; }
  // 0xRRGGBB of a pixel.
  uint32_t Rgb(int x, int y) const {
    // Rows are BytesPerLine apart, which can be more than width * 3 because of padding. Nothing
    // checks the range, so x and y must lie inside the bitmap.
    const uint8_t* p = bitmap_.Data + size_t(y) * size_t(bitmap_.BytesPerLine) + size_t(x) * 3;
    // Bytes are stored blue, green, red: a pixel held as 00 00 FF comes back as 0xFF0000.
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  // Counts exact matches, so a blended edge pixel is left out. The top byte of rgb must be zero:
  // 0xFFFF0000 matches nothing.
  int Count(uint32_t rgb) const {
    int n = 0;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) n += Rgb(x, y) == rgb;
    return n;
  }

 private:
  BITMAPHANDLE bitmap_;
  vkdrw::Engine* engine_ = nullptr;
  bool ok_ = false;
};

// The shared recording engine, with the straight lines the chart draws too.
class ChartRecorder : public RecordingEngine {
 public:
  using RecordingEngine::RecordingEngine;
  int32_t DrawLine(vkdrw::Pen* p, double x1, double y1, double x2, double y2) override {
    char text[128];
    // Coordinates are rounded to whole numbers in the log, so 10.6 reads as 11, while the base
    // engine still gets the exact values.
    std::snprintf(text, sizeof text, "line %.0f,%.0f %.0f,%.0f", x1, y1, x2, y2);
    calls.push_back(text);
    return RecordingEngine::DrawLine(p, x1, y1, x2, y2);
  }
  int32_t DrawPie(vkdrw::Pen* p, vkdrw::Brush* b, double x, double y, double w, double h, double start,
                  double sweep) override {
    char text[160];
    std::snprintf(text, sizeof text, "pie %.2f,%.2f %.2fx%.2f from %.2f over %.2f", x, y, w, h, start, sweep);
    calls.push_back(text);
    return RecordingEngine::DrawPie(p, b, x, y, w, h, start, sweep);
  }
};

// The context only borrows the measuring engine, so that engine must outlive it. Fields not set
// here stay zero.
inline ChartDrawContext ChartTestContext(vkdrw::Engine* measure) {
  ChartDrawContext context;
  std::memset(&context, 0, sizeof context);
  context.scale = 1.0;
  context.dpi = 96;
  context.measureEngine = measure;
  return context;
}

// A chart space around a plot area's inner XML (and extra chart children).
inline std::string ChartTestPart(const std::string& plotArea, const std::string& chartExtra = "",
                                 const std::string& spaceExtra = "") {
  return "<c:chartSpace xmlns:c='http://schemas.openxmlformats.org/drawingml/2006/chart' "
         "xmlns:a='http://schemas.openxmlformats.org/drawingml/2006/main'>" +
         spaceExtra + "<c:chart>" + chartExtra + "<c:plotArea>" + plotArea + "</c:plotArea></c:chart></c:chartSpace>";
}

// A numeric series with literal values (categories 1..n).
inline std::string ChartTestSeries(int idx, const std::string& values, const std::string& extra = "") {
  std::string points;
  int count = 0;
  size_t start = 0;
  // The <= counts an empty last item too. "1,,3" gives points 0 and 2 with a ptCount of 3, which
  // is how a test makes a gap; an empty string gives a ptCount of 1 and no points.
  while (start <= values.size()) {
    size_t end = values.find(',', start);
    if (end == std::string::npos) end = values.size();
    const std::string v = values.substr(start, end - start);
    if (!v.empty()) points += "<c:pt idx='" + std::to_string(count) + "'><c:v>" + v + "</c:v></c:pt>";
    ++count;
    start = end + 1;
  }
  return "<c:ser><c:idx val='" + std::to_string(idx) + "'/><c:order val='" + std::to_string(idx) +
         "'/><c:tx><c:v>S" + std::to_string(idx) + "</c:v></c:tx>" + extra +
         "<c:val><c:numLit><c:ptCount val='" + std::to_string(count) + "'/>" + points +
         "</c:numLit></c:val></c:ser>";
}

// The axes have ids 1 and 2 and cross each other, so a chart that uses them must name those ids.
// Both state delete='0', because an axis without that element is read as deleted.
inline std::string ChartTestAxes(const std::string& catExtra = "", const std::string& valExtra = "") {
  return "<c:catAx><c:axId val='1'/><c:scaling><c:orientation val='minMax'/></c:scaling><c:delete val='0'/>"
         "<c:axPos val='b'/><c:tickLblPos val='nextTo'/><c:crossAx val='2'/>" + catExtra +
         "</c:catAx><c:valAx><c:axId val='2'/><c:scaling><c:orientation val='minMax'/></c:scaling>"
         "<c:delete val='0'/><c:axPos val='l'/><c:tickLblPos val='nextTo'/><c:crossAx val='1'/>"
         "<c:crossBetween val='between'/>" + valExtra + "</c:valAx>";
}

inline int ChartTestRender(const std::string& xml, vkdrw::Engine* engine, ChartDrawContext* context, double width,
                           double height) {
  pugi::xml_document document;
  // -999 means the XML did not parse; other results come straight from the renderer.
  if (!document.load_string(xml.c_str())) return -999;
  const ChartRect target{0, 0, width, height};
  return Chart_RenderChartSpace(context, engine, document.first_child(), &target);
}

#endif
