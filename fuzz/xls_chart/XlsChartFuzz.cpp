// XLS drawing objects from outside bytes, drawn on a small page. Input
// starting "XCHM" is a compact model (chart, series values, category table,
// check data, a picture shape and its PNG bytes); anything else is an XLS
// file whose charts, controls and pictures are loaded and drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "../RedirectedInput.h"
#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "MultiRedirectIO.h"
#include "Workbook.h"
#include "Wrksheet.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace xls_chart_fuzz {

// Owns the bitmap and the engine drawing on it. A null engine is the sign that some step of the
// setup failed, and the caller must test it. The destructor drops the engine before the bitmap it
// draws into.
struct FuzzPage {
  BITMAPHANDLE bitmap;
  vkdrw::Engine* engine = nullptr;
  FuzzPage() {
    // Zeroed first because the destructor frees the bitmap even when its initialisation or
    // allocation failed.
    std::memset(&bitmap, 0, sizeof bitmap);
    if (V_InitBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, 320, 240, 24) == 1 &&
        V_AllocateBitmap(&bitmap, VK_MEMORY_CONVENTIONAL) == 1) {
      bitmap.XResolution = bitmap.YResolution = 96;
      if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1) engine = nullptr;
    }
  }
  ~FuzzPage() {
    if (engine) V_Drw_Destroy(engine);
    V_FreeBitmap(&bitmap);
  }
};

// Reads little-endian numbers and supplies zero bytes once the input runs out, without moving the
// pointer past the end. Bytes 34 12 give 0x1234; a lone 34 gives 0x0034. Short inputs therefore
// still make a full model.
struct ModelReader {
  const uint8_t* p;
  size_t left;
  uint32_t Take(int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      v |= static_cast<uint32_t>(left ? *p : 0) << (8 * i);
      if (left) ++p, --left;
    }
    return v;
  }
};

// Needs at least the four tag bytes, or size - 4 would wrap; the caller checks this. Fields are
// taken strictly in sequence, so moving a Take call changes what existing inputs mean.
void DrawModel(const uint8_t* data, size_t size, vkdrw::Engine* engine) {
  ModelReader in{data + 4, size - 4};
  ChartSpace* chart = XlsNewChart();
  if (!chart) return;
  chart->chartType = static_cast<int32_t>(in.Take(1) % 17);
  chart->grouping = static_cast<int32_t>(in.Take(1) % 4);
  chart->plotLayout.automatic = 1;
  chart->lineFill.lineStyle = 0;
  chart->lineFill.lineWidth = 1;
  chart->plotLineFill.lineStyle = 5;
  chart->plotLineFill.fill.kind = 1;
  // Bit 0 makes the chart horizontal, bit 1 adds axes, bit 2 a title and bit 3 a legend. The title
  // and legend bytes are consumed only when that object is created.
  const uint32_t flags = in.Take(1);
  chart->groupOptions = static_cast<ChartGroupOptions*>(ChartMem_Alloc(sizeof(ChartGroupOptions)));
  const int seriesCount = static_cast<int>(in.Take(1) % 5);
  const uint32_t points = in.Take(4) % 100001;  // up to 10^5 points
  const uint32_t categories = in.Take(2);        // may exceed the points
  // The stored values; points past them get made-up ones.
  const uint32_t stored = in.Take(2);
  // A second reader gets its own window on the stored values, and the main reader skips it. With
  // stored 3 and 10 bytes left, values holds 6 and in keeps 4; with only 4 left, values takes them
  // all.
  ModelReader values{in.p, std::min<size_t>(in.left, size_t(stored) * 2)};
  in.p += values.left;
  in.left -= values.left;
  if (chart->groupOptions) chart->groupOptions->horizontal = flags & 1;
  if (flags & 2) {
    chart->axes = ChartAxes_New(2);
    chart->axisIds = static_cast<int32_t*>(ChartMem_Alloc(2 * sizeof(int32_t)));
    if (chart->axes && chart->axisIds) {
      // The counts are set only once both arrays exist. The two axes refer to each other: ids 1
      // and 2 cross 2 and 1.
      chart->axisCount = chart->axisIdCount = 2;
      for (int i = 0; i < 2; ++i) {
        chart->axes[i].SetConstructionDefaults();
        chart->axes[i].deleted = 0;
        chart->axes[i].kind = i ? 3 : 0;
        chart->axes[i].axisId = uint32_t(i + 1);
        chart->axes[i].crossAxisId = uint32_t(2 - i);
        chart->axes[i].position = i ? 2 : 1;
        chart->axes[i].horizontal = i == 0;
        chart->axes[i].textProps.runProps.font.height = 12;
        chart->axisIds[i] = i + 1;
      }
    }
  }
  if (flags & 4) {
    chart->title = ChartTitle_New();
    if (chart->title) {
      chart->title->text = ChartMem_StrDup("Fuzz\nTitle");
      chart->title->textProps.runProps.font.height = double(in.Take(1));
      chart->title->layout.automatic = 1;
      chart->title->lineFill.lineStyle = 5;
      chart->title->lineFill.fill.kind = 1;
    }
  }
  if (flags & 8) {
    chart->legend = ChartLegend_New();
    if (chart->legend) chart->legend->position = static_cast<int32_t>(in.Take(1) % 6);
  }
  chart->series = ChartSeriesArray_New(seriesCount);
  // A failed allocation gives a count of 0, so the loop below never touches a null array.
  chart->seriesCount = chart->series ? seriesCount : 0;
  // Starting at 0 keeps zero inside the range. The limits carry over between series: values 5 to 9
  // give 0 to 9, and a later series reaching -3 gets -3 to 9.
  double low = 0, high = 0;
  for (int s = 0; s < chart->seriesCount; ++s) {
    ChartSeries& series = chart->series[s];
    series.chartType = chart->chartType;
    series.lineFill.fillAuto = series.lineFill.lineAuto = 1;
    series.data.points.resize(points);
    for (uint32_t k = 0; k < points; ++k) {
      // The series share one reader, so earlier series use up the stored values first. Made-up
      // values are masked to 15 bits and so are never negative or missing: k = 5 gives 6827, drawn
      // as 682.7. A stored 0xFFF6 gives -1.0.
      const uint32_t raw = values.left ? values.Take(2) : (k * 7919u) & 0x7FFF;
      ChartPoint& point = series.data.points[k];
      point.x = k + 1;
      point.missing = raw == 0x8000;
      point.y = point.missing ? NAN : static_cast<int16_t>(raw) / 10.0;
      if (!point.missing) low = std::fmin(low, point.y), high = std::fmax(high, point.y);
    }
    // One level of up to 2047 labels, whatever the number of points, so the two can disagree in
    // either direction.
    series.data.levels.assign(1, std::vector<char*>(categories % 2048, nullptr));
    for (char*& text : series.data.levels[0]) text = ChartMem_StrDup("c");
    series.data.xMin = 1, series.data.xMax = points, series.data.yMin = low, series.data.yMax = high;
  }
  chart->xMin = 1, chart->xMax = points, chart->yMin = low, chart->yMax = high;
  XlsWorkbook workbook;
  // Braced initialisers are evaluated left to right, so the width takes its two bytes before the
  // height. Sizes run from 0 to 399 and 0 to 299, which includes empty areas and ones reaching off
  // the page.
  const XlsObjectRect rect{4, 4, double(in.Take(2) % 400), double(in.Take(2) % 300)};
  XlsView_DrawChart(&workbook, engine, chart, &rect, 1.0);
  XlsFreeChart(chart);

  // A check control and a picture whose PNG bytes are the rest of the input.
  const XlsCheckData check{static_cast<int16_t>(in.Take(2)), static_cast<int16_t>(in.Take(2)), in.Take(1)};
  double label[2];
  XlsView_DrawCheckControl(&workbook, V_LoadBitmapMemoryA, engine, nullptr, nullptr, &check, &rect, label);
  XlsPictureShape picture;
  std::memset(&picture, 0, sizeof picture);
  picture.x = static_cast<int16_t>(in.Take(2));
  picture.y = static_cast<int16_t>(in.Take(2));
  picture.width = in.Take(2) % 600;
  picture.height = in.Take(2) % 600;
  picture.shapeFlags = static_cast<uint8_t>(in.Take(1));
  picture.propertyFlags = static_cast<uint16_t>(in.Take(1));
  picture.blipFlags = in.Take(4);
  // Gives 0 to 2 while the group holds a single picture, so indexes without a picture are tried
  // too.
  picture.blipIndex = in.Take(1) % 3;
  picture.contrast = static_cast<int32_t>(in.Take(4));
  picture.brightness = static_cast<int32_t>(in.Take(4));
  // The blip borrows the fuzzer's own bytes; the cast only fits the field's type and no copy is
  // made.
  XlsBlip blip{const_cast<uint8_t*>(in.p), static_cast<uint32_t>(in.left)};
  XlsDrawingGroup group;
  group.pictures = &blip;
  group.pictureCount = 1;
  workbook.drawingGroup = &group;
  XlsView_DrawPicture(&workbook, V_LoadBitmapMemoryA, engine, &picture);
  // Both pointers lead to borrowed or local memory, and group is destroyed before workbook.
  // Clearing them keeps either teardown from reaching it.
  group.pictures = nullptr;
  workbook.drawingGroup = nullptr;
}

void DrawFile(const char* name, vkdrw::Engine* engine) {
  MultiRedirectIO io;
  io.Start();
  PasswordSource source{};
  XlsWorkbook workbook;
  workbook.redirect = &io;
  workbook.passwords = &source;
  for (size_t i = 0; name[i] && i + 1 < sizeof workbook.fileName; ++i) workbook.fileName[i] = name[i];
  if (workbook.Load() == 1) {
    for (int32_t s = 0; workbook.sheets && s < workbook.sheetCount; ++s) {
      const XlsSheet& sheet = workbook.sheets[s];
      if (sheet.chart) {
        const XlsObjectRect page{0, 0, 320, 240};
        XlsView_DrawChart(&workbook, engine, sheet.chart, &page, 1.0);
      }
      const XlsDrawing* drawing = sheet.drawing;
      // Walks every slot up to the capacity; a slot for which no rectangle can be worked out is
      // skipped.
      for (int32_t k = 0; drawing && drawing->shapes && k < drawing->capacity; ++k) {
        XlsObjectRect rect;
        if (XlsView_ShapeRect(&sheet, &drawing->shapes[k], &rect) != 1) continue;
        // Objects far off this small page are not worth the time.
        if (rect.x > 4000 || rect.y > 4000 || rect.width > 2000 || rect.height > 2000) continue;
        XlsView_DrawShapeObject(&workbook, &sheet, engine, V_LoadBitmapMemoryA, &drawing->shapes[k], &rect);
      }
    }
  }
  // Also runs after a failed load, while io and source, which the workbook points to, are still
  // alive.
  workbook.FreeModel();
}

}  // namespace xls_chart_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (4u << 20)) return 0;
  xls_chart_fuzz::FuzzPage page;
  if (!page.engine) return 0;
  // The length test must come first: it keeps the comparison inside the input and meets
  // DrawModel's need for four bytes.
  if (size >= 4 && std::memcmp(data, "XCHM", 4) == 0) {
    xls_chart_fuzz::DrawModel(data, size, page.engine);
    return 0;
  }
  FuzzWithRedirectedFile(data, size, [&](const char* name) { xls_chart_fuzz::DrawFile(name, page.engine); });
  return 0;
}
