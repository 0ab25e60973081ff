// Charts of an XLS sheet: a copy of the loaded chart model, sized for the
// page's zoom, drawn through the shared chart drawing with the context and
// title rule of binary workbooks.
#include <cmath>
#include <cstring>
#include <new>

#include "ChartDraw.h"
#include "ChartModel.h"
#include "Common/XlsViwerObjects.h"
#include "Workbook.h"
#include "vkstatus.h"

namespace xls_viwer_chart_detail {

constexpr uint32_t kOfficeDark2 = 0xFF6A5444u;

// Works in place, so each font may pass through only once per copy. logHeight is the negative of
// the rounded height: 10 at scale 1.25 gives 12.5 and -13.
void ScaleFont(ChartRunProps* props, double scale) {
  props->font.height *= scale;
  props->font.logHeight = -static_cast<int32_t>(props->font.height + 0.5);
}

void ScaleTitle(ChartTitle* title, double scale) {
  if (!title) return;
  // Runs hold their own copy of the title's font, so the title's font and each run's are scaled
  // separately.
  ScaleFont(&title->textProps.runProps, scale);
  for (int p = 0; title->paragraphs && p < title->paragraphCount; ++p)
    for (int r = 0; title->paragraphs[p].runs && r < title->paragraphs[p].runCount; ++r)
      ScaleFont(&title->paragraphs[p].runs[r].runProps, scale);
}

// Rounds the magnitude and puts the sign back, so 7.5 gives 8 and -7.5 gives -8.
int32_t RoundHalfAway(double v) { return static_cast<int32_t>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); }

// Fonts, axis scales and tick lengths of the copy for the page's zoom.
void ScaleChart(ChartSpace* chart, double scale) {
  ScaleFont(&chart->textProps.runProps, scale);
  ScaleTitle(chart->title, scale);
  if (chart->legend) ScaleFont(&chart->legend->textProps.runProps, scale);
  for (int i = 0; chart->axes && i < chart->axisCount; ++i) {
    ChartAxis& axis = chart->axes[i];
    ScaleFont(&axis.textProps.runProps, scale);
    ScaleTitle(axis.title, scale);
    axis.scale = scale;
    // Tick lengths are set from fixed bases, replacing whatever the model held: scale 1.5 gives
    // 7.5, so 8, for major ticks and 4.5, so 5, for minor ones.
    axis.majorTickLength = RoundHalfAway(5 * scale);
    axis.minorTickLength = RoundHalfAway(3 * scale);
  }
}

// The loader keeps a title as one text: its paragraphs (split at line
// breaks) become one run each in the title's own font.
int SplitTitleText(ChartTitle* title) {
  // A title that already has paragraphs keeps them, and one without text is left as it is.
  if (!title || !title->text || title->paragraphs) return VK_SUCCESS;
  const char* text = title->text;
  int count = 1;
  for (const char* p = text; *p; ++p) count += *p == '\n';
  // The array hangs on the title before it is filled. If a later allocation fails,
  // XlsView_DrawChart frees the half-built title together with the chart copy.
  title->paragraphs = static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph) * size_t(count)));
  if (!title->paragraphs) return VK_ERR_NO_MEMORY;
  title->paragraphCount = count;
  const char* start = text;
  for (int i = 0; i < count; ++i) {
    const char* end = std::strchr(start, '\n');
    if (!end) end = start + std::strlen(start);
    size_t length = size_t(end - start);
    // A line break may be stored as "\r\n". In "A\r\n\r\nB" the middle piece shrinks to length 0
    // and stays a paragraph without runs, which keeps the blank line.
    if (length && start[length - 1] == '\r') --length;
    if (length) {
      ChartParagraph& paragraph = title->paragraphs[i];
      paragraph.runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun)));
      if (!paragraph.runs) return VK_ERR_NO_MEMORY;
      paragraph.runCount = 1;
      ChartTextRun& run = paragraph.runs[0];
      run.runProps = title->textProps.runProps;
      run.text = static_cast<char*>(ChartMem_Alloc(length + 1));
      if (!run.text) return VK_ERR_NO_MEMORY;
      std::memcpy(run.text, start, length);
      run.length = static_cast<int32_t>(length);
    }
    // At the end of the text the cursor stays on the terminator, so it never steps past the
    // string.
    start = *end ? end + 1 : end;
  }
  title->hasText = 1;
  return VK_SUCCESS;
}

// Markers the chart does not format are automatic, 7 points wide.
void DefaultMarkers(ChartSpace* chart, uint32_t dpi) {
  const int32_t type = chart->chartType;
  if (type != 3 && type != 4 && type != 5) return;
  // Binary line groups always show their series' markers.
  if (type == 3 && chart->groupOptions) chart->groupOptions->marker = 1;
  for (int s = 0; chart->series && s < chart->seriesCount; ++s) {
    ChartMarker& marker = chart->series[s].marker;
    // Only a marker with both symbol and size at zero counts as unformatted; either one set keeps
    // the loaded marker.
    if (marker.symbol != 0 || marker.size != 0) continue;
    marker.symbol = 11;
    // Seven points in pixels, rounded: 9.33 becomes 9 at 96 dpi, 11.67 becomes 12 at 120 dpi.
    marker.size = static_cast<int32_t>(dpi * 7.0 / 72 + 0.5);
    marker.lineFill.lineAuto = marker.lineFill.fillAuto = 1;
  }
}

// What the loaded model leaves to the drawing step: title runs and markers.
int CompleteChart(ChartSpace* chart, uint32_t dpi) {
  int status = SplitTitleText(chart->title);
  // The first failure stops the axis titles and is what the caller gets back.
  for (int i = 0; status == VK_SUCCESS && chart->axes && i < chart->axisCount; ++i)
    status = SplitTitleText(chart->axes[i].title);
  DefaultMarkers(chart, dpi);
  return status;
}

}  // namespace xls_viwer_chart_detail

void XlsView_ChartContext(const XlsWorkbook* workbook, double scale, ChartDrawContext* context) {
  if (!context) return;
  std::memset(context, 0, sizeof *context);
  // Zero, negative, infinite and NaN scales all fall back to 1, since a NaN fails the first
  // comparison.
  context->scale = scale > 0 && std::isfinite(scale) ? scale : 1.0;
  context->dpi = workbook && workbook->resolution > 0 ? static_cast<uint32_t>(workbook->resolution) : 90;
  context->measureEngine = workbook ? workbook->engine : nullptr;
  const XlsGlobals* globals = workbook ? workbook->globals : nullptr;
  context->themeKind =
      globals && globals->themeName && globals->theme[2] == xls_viwer_chart_detail::kOfficeDark2 ? 1 : 0;
  context->themeKind2 = 0;
}

int XlsView_DrawChart(const XlsWorkbook* workbook, vkdrw::Engine* engine, const ChartSpace* chart,
                      const XlsObjectRect* rect, double scale) {
  namespace d = xls_viwer_chart_detail;
  if (!workbook || !engine || !chart || !rect) return VK_ERR_INVALID_PARAMETER;
  // The negated comparisons also catch NaN. An empty or unusable rectangle is not an error:
  // nothing is drawn and the page goes on.
  if (!(rect->width > 0) || !(rect->height > 0) || !std::isfinite(rect->x) || !std::isfinite(rect->y) ||
      !std::isfinite(rect->width) || !std::isfinite(rect->height))
    return VK_SUCCESS;
  // Declared outside the try block so that the handlers can release the copy when drawing throws.
  ChartSpace* copy = nullptr;
  try {
    ChartDrawContext context;
    XlsView_ChartContext(workbook, scale, &context);
    // Without the workbook's measuring engine the page's measures the texts.
    if (!context.measureEngine) context.measureEngine = engine;
    // Asked before the copy is made, so a stop requested by the host costs no allocation and needs
    // no cleanup.
    int status = XlsCallStatusCallback(workbook);
    if (status != VK_SUCCESS) return status;
    // Completing and scaling both write to the model. Working on a copy keeps the loaded chart
    // unscaled for the next page or zoom.
    copy = ChartSpace_Clone(chart);
    if (!copy) return VK_ERR_NO_MEMORY;
    status = d::CompleteChart(copy, context.dpi);
    if (status != VK_SUCCESS) {
      ChartSpace_Delete(copy);
      return status;
    }
    // Must follow CompleteChart: the runs made there take over the title's unscaled font and get
    // their zoom here.
    d::ScaleChart(copy, context.scale);
    const ChartRect target{rect->x, rect->y, rect->width, rect->height};
    status = Chart_DrawChart(&context, copy, engine, &target, kChartTitleToleranceXls, 1);
    if (status == VK_SUCCESS) status = XlsCallStatusCallback(workbook);
    ChartSpace_Delete(copy);
    return status;
  } catch (const std::bad_alloc&) {
    ChartSpace_Delete(copy);
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    ChartSpace_Delete(copy);
    return VK_ERR_EXCEPTION;
  }
}
