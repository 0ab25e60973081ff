// The chart legend: its entries (per series, or per category for pies and
// single series with point overrides), their keys, and where the box goes.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ChartDraw.h"
#include "DrawObjects.h"
#include "vkdrw.h"

namespace chart_legend_detail {

// The pointers borrow from the legend and series passed to ChartLegend_Draw, so an item must not
// outlive that call; only text is a copy. index keeps the original series or category number,
// which differs from the item's place in the list once deleted entries are left out.
struct LegendItem {
  int index;  // entry number (series or category)
  std::string text;
  const ChartRunProps* props;
  double keyWidth;
  const ChartLineFill* lineFill;
  const ChartMarker* marker;
  uint32_t autoColour;
};

// These chart types get a line sample with a marker as their key; the rest get a filled square.
bool LineLike(int type) { return type == 3 || type == 4 || type == 5 || type == 8; }

// Prefers the series whose idx is 0 and falls back to the last one in the array. count must be at
// least 1, which ChartLegend_Draw checks before calling.
const ChartSeries* CategorySeries(ChartSeries* series, int count) {
  for (int i = 0; i < count; ++i)
    if (series[i].idx == 0) return &series[i];
  return &series[count - 1];
}

}  // namespace chart_legend_detail

// Builds the label from the point's level texts, or from its x value when no level has a text for
// it. A null series, a point out of range or a NaN x gives an empty string.
std::string Chart_CategoryText(const ChartSeries* s, size_t point) {
  if (!s) return std::string();
  std::string text;
  const auto& levels = s->data.levels;
  bool any = false;
  // A level may be shorter than the others or hold a null for this point, so both are tested. An
  // empty but non-null text still counts and keeps the numeric fallback from being used.
  for (size_t l = 0; l < levels.size(); ++l)
    if (point < levels[l].size() && levels[l][point]) any = true;
  if (any) {
    // Levels are joined from the last to the first: with "Q1" in level 0 and "2020" in level 1 the
    // result is "2020 Q1".
    for (size_t l = levels.size(); l-- > 0;) {
      if (point >= levels[l].size() || !levels[l][point]) continue;
      if (!text.empty()) text += ' ';
      text += levels[l][point];
    }
    return text;
  }
  if (point >= s->data.points.size()) return text;
  const double x = s->data.points[point].x;
  if (std::isnan(x)) return text;
  char buffer[64];
  if (std::fabs(x) < 1e15 && x == std::floor(x)) std::snprintf(buffer, sizeof buffer, "%d", int(x));
  else std::snprintf(buffer, sizeof buffer, "%.2f", x);
  return buffer;
}

// Returns 1 on success and also when there is nothing to draw, -13 for a missing argument, -284 if
// building the entries throws, or else the first failing draw status. remaining is both input and
// output: it is reduced while the box is placed, before drawing starts, so a draw failure leaves
// it reduced.
int ChartLegend_Draw(ChartLegend* legend, vkdrw::Engine* engine, const ChartRect* chart, ChartRect* remaining,
                     ChartSeries* series, int seriesCount, ChartDrawContext* context) {
  namespace d = chart_legend_detail;
  if (!engine) return -13;
  if (!legend || !chart || !remaining) return -13;
  if (!series || seriesCount < 1) return 1;
  const double dpi = context && context->dpi ? context->dpi : 96;
  const double scale = context ? context->scale : 1;
  // Six points in whole pixels: 8 at 96 dpi, which makes lineKey 24.
  const int u6 = int(6 * dpi / 72 + 0.5);
  const double lineKey = 3 * u6;
  const double m = scale * 12.3;
  // 44450 EMU at 914400 per inch is 3.5 points, so key lines are capped at 5 pixels at 96 dpi.
  const double widthLimit = int(dpi * 44450 / 914400 + 0.5);
  const int chartType = series[0].chartType;
  const bool perCategory = chartType == 6 || (seriesCount == 1 && series[0].dataPointCount > 0);
  const ChartSeries* categorySource = perCategory ? d::CategorySeries(series, seriesCount) : nullptr;
  const int entryTotal = perCategory ? int(categorySource->data.points.size()) : seriesCount;

  uint32_t palette[6] = {};
  if (context) Chart_SetDefaultPalette(palette, &context->themeKind, &context->themeKind2);
  // Per category the keys must match the slices, which count the points.
  const int colourCount = perCategory ? entryTotal : seriesCount;
  Chart_DarkenPaletteForCount(palette, colourCount);

  std::vector<d::LegendItem> items;
  try {
    int taken = 0;
    for (int i = 0; i < entryTotal; ++i) {
      const ChartRunProps* props = &legend->textProps.runProps;
      // taken advances only on a match, so entries must be sorted by ascending idx; one out of
      // order would block those after it. With idx 1 and 3, the first is used at i = 1 and the
      // second at i = 3.
      if (taken < legend->entryCount && legend->entries && legend->entries[taken].idx == uint32_t(i)) {
        const ChartLegendEntry& entry = legend->entries[taken++];
        if (entry.deleted) continue;
        if (entry.hasTextProps) props = &entry.textProps.runProps;
      }
      d::LegendItem item{i, {}, props, 0, nullptr, nullptr, 0};
      if (perCategory) {
        item.text = Chart_CategoryText(categorySource, size_t(i));
        const ChartPoint& point = categorySource->data.points[size_t(i)];
        item.lineFill = &categorySource->lineFill;
        item.marker = &categorySource->marker;
        // A point's own formatting replaces the series formatting only where its flag is set,
        // separately for line/fill and marker.
        if (point.dataPoint && point.dataPoint->hasLineFill) item.lineFill = &point.dataPoint->lineFill;
        if (point.dataPoint && point.dataPoint->hasMarker) item.marker = &point.dataPoint->marker;
        item.autoColour = Chart_AutoColour(palette, colourCount, i);
      } else {
        item.text = series[i].name ? series[i].name : "";
        item.lineFill = &series[i].lineFill;
        item.marker = &series[i].marker;
        // The colour follows the series' idx, not its array position; the remainder keeps it
        // within int range.
        item.autoColour = Chart_AutoColour(palette, colourCount, int(series[i].idx % 0x7FFFFFFF));
      }
      items.push_back(std::move(item));
    }
  } catch (...) {
    return -284;
  }
  if (items.empty()) return 1;

  // Measuring: widest text, key widths.
  double maxW = 0, maxH = 0;
  size_t maxChars = 0;
  double keyW = 0, previousKey = 0;
  for (d::LegendItem& item : items) {
    const DrawTextSize size = Chart_MeasureText(context, engine, item.text.c_str(), int(item.text.size()), &item.props->font);
    // The first item is always taken, so maxH is set even if every text has zero width. maxH and
    // maxChars describe the widest text, not the tallest or longest.
    if (&item == &items.front() || size.width > maxW) {
      maxW = size.width;
      maxH = size.height;
      maxChars = item.text.size();
    }
    double key;
    if (d::LineLike(chartType)) {
      // With one entry per category there is a single series here, so only index 0 finds one;
      // later entries reuse the previous key width.
      if (item.index < seriesCount) {
        const ChartSeries& s = series[item.index];
        if (s.lineFill.lineStyle != 5) key = lineKey;
        else if (s.marker.symbol != 0) key = std::max<double>(u6, s.marker.size);
        else key = previousKey;
      } else {
        key = previousKey;
      }
    } else {
      // An empty name would give no usable height, so a letter stands in for it.
      const char* sample = item.text.empty() ? "e" : item.text.c_str();
      key = Chart_MeasureText(context, engine, sample, -1, &item.props->font).height / 2;
    }
    previousKey = key;
    item.keyWidth = key;
    keyW = std::max(keyW, key);
  }
  const double entryW = keyW + maxW;
  // Written as a negated test so that NaN is rejected too.
  if (!(entryW > 0)) return 1;
  const double lineH = 1.15 * (maxH > 0 ? maxH : entryW);
  const double cw = maxChars ? maxW / double(maxChars) : 0;
  const int visible = int(items.size());

  // A position outside 0 to 4 leaves this box empty and remaining untouched, unless a manual
  // layout fills the box below.
  ChartRect box{0, 0, 0, 0};
  ChartRect& R = *remaining;
  int perRow = 1;
  const int position = legend->position;
  // An entry's text starts 1.5 key widths and half a character past its
  // cursor; a box of 1.5 entry widths alone cuts the text of names under
  // four characters ("S1", "Q2"), so the box also takes what the text needs.
  const double textEnd = 1.5 * keyW + cw / 2 + maxW + cw / 2;
  // Rows of n: the cursor starts at box.width / n - entryW and steps
  // 1.2 cw + entryW, so the last entry's text ends inside a box this wide;
  // one entry a row starts at cw.
  auto widthForText = [&](int n) {
    // With keyW 10, maxW 40 and cw 10, entryW is 50 and textEnd 65, so n = 2 gives 154. The cursor
    // then starts at 27, steps by 62 to 89, and the second text ends at 154.
    return n > 1 ? ((n - 1) * (1.2 * cw + entryW) - entryW + textEnd) * n / (n - 1) : cw + textEnd;
  };
  if (position == 3 || position == 1 || position == 4) {
    box.width = std::min(R.width / 3, std::max(1.5 * entryW, widthForText(1)));
    const double available = R.height - 2.5 * m;
    box.height = std::min(available, visible * lineH);
    // The exact comparison works because std::min returned one of the two values unchanged. A box
    // that fills the height, or position 1, starts at the top; others are centred.
    box.y = box.height == available || position == 1 ? R.y + m : R.y + (R.height - box.height) / 2;
    if (position == 4) {
      box.x = R.x + m;
      if (!legend->overlay) {
        R.width -= box.width;
        R.x = box.x + box.width;
      }
    } else {
      box.x = R.x + R.width - (m + box.width);
      if (!legend->overlay) {
        R.width = box.x - R.x;
        // Position 1 sits in the corner, so a box of at most 27% of the height takes space from
        // the top as well as from the side.
        if (position == 1 && box.height <= 0.27 * R.height) {
          R.height -= box.height;
          R.y = box.y + box.height;
        }
      }
    }
  } else if (position == 2 || position == 0) {
    const int count = visible;
    if (1.5 * entryW * count <= 0.85 * R.width) {
      perRow = count;
      box.width = entryW < 30 ? 1.8 * entryW * count : 1.5 * entryW * count;
      box.width = std::max(box.width, std::min(0.85 * R.width, widthForText(count)));
      box.height = 1.15 * lineH;
    } else {
      const double fit = 0.85 * R.width / entryW;
      perRow = fit >= 1 ? (fit > count ? count : int(fit)) : 0;
      if (perRow == 0) {
        box.width = box.height = 0;
      } else {
        const int rows = (count + perRow - 1) / perRow;
        // Evens out the rows: 12 entries with room for 8 need 2 rows, so each gets 6 instead of 8
        // and 4.
        if (count % rows == 0) perRow = count / rows;
        box.width = std::min(std::max(perRow * 1.5 * entryW, widthForText(perRow)), 0.85 * R.width);
        box.height = std::min(rows * 1.15 * lineH, 0.66 * R.height);
      }
    }
    box.x = R.x + (R.width - box.width) / 2;
    if (position == 2) {
      box.y = R.y + m;
      if (!legend->overlay) {
        R.y = box.y + box.height;
        R.height -= box.height;
      }
    } else {
      box.y = R.y + R.height - (m + box.height);
      if (!legend->overlay) R.height = box.y - R.y;
    }
  }
  // A manual layout replaces the box only after the automatic one has reserved its space in
  // remaining, and perRow stays as computed above.
  if (!legend->layout.automatic) {
    const ChartLayout& layout = legend->layout;
    box.x = chart->x + layout.x * chart->width;
    box.y = chart->y + layout.y * chart->height;
    // Mode 1 reads w as a size, otherwise as the right edge. For a chart at 0 and 400 wide, x 0.5
    // and w 0.9 give 360 or 160.
    box.width = layout.wMode == 1 ? layout.w * chart->width : chart->x + layout.w * chart->width - box.x;
    box.height = layout.hMode == 1 ? layout.h * chart->height : chart->y + layout.h * chart->height - box.y;
  }
  ChartPenBrush frame(engine);
  frame.SetLineFill(legend->lineFill);
  int status = DrawObjs_Rectangle(engine, frame.pen, frame.brush, box.x, box.y, box.width, box.height);
  // Returning directly is fine only because the clip is not yet set; after that, failures must
  // leave the loop by break so the clip is restored.
  if (status != 1) return status;
  const vkdrw::RectD clip{box.x, box.y, box.width, box.height};
  engine->SetClipRect(&clip, 0);

  const double g = perRow > 1 ? box.width / perRow - entryW : cw;
  double px = box.x + g, py = box.y;
  int number = 0;
  for (const d::LegendItem& item : items) {
    if (status != 1) break;
    ++number;
    // Entries below the box cannot show through the clip.
    if (py > box.y + box.height) break;
    const ChartLineFill& lf = *item.lineFill;
    ChartPenBrush keys(engine);
    if (d::LineLike(chartType)) {
      if (lf.lineStyle != 5) {
        const double width = std::min(widthLimit, lf.widthAuto ? 4.0 : double(lf.lineWidth));
        keys.SetPen(lf.lineAuto ? item.autoColour : lf.lineColour, lf.lineAuto ? 0 : lf.lineStyle, width);
        status = DrawObjs_Line(engine, keys.pen, px, py + lineH / 2, px + cw + lineKey, py + lineH / 2);
      }
      if (status == 1 && item.marker && item.marker->symbol != 0) {
        const ChartLineFill& ml = item.marker->lineFill;
        ChartPenBrush mk(engine);
        if (ml.fillAuto) mk.SetBrush(item.autoColour, 0, nullptr);
        else mk.SetBrush(ml.fill.colour, ml.fill.kind, ml.fill.extra);
        if (ml.lineAuto) mk.SetPen(item.autoColour, 0, 1);
        else mk.SetPen(ml.lineColour, ml.lineStyle, ml.lineWidth);
        status = Chart_DrawMarker(engine, item.marker, item.index, std::min(u6, item.marker->size), mk.pen, mk.brush,
                                  px + keyW / 2, py + lineH / 2);
      }
    } else if (!(lf.fill.kind == 1 && lf.lineStyle == 5)) {
      const double a = Chart_MeasureText(context, engine, "e", 1, &item.props->font).height / 2;
      if (lf.fillAuto) keys.SetBrush(item.autoColour, 0, nullptr);
      else keys.SetBrush(lf.fill.colour, lf.fill.kind, lf.fill.extra);
      status = DrawObjs_Rectangle(engine, nullptr, keys.brush, px, py + (lineH - a) / 2, a, a);
    }
    if (status != 1) break;
    status = Chart_DrawTextAt(engine, item.text.c_str(), int(item.text.size()), &item.props->font,
                              item.props->fill.colour, px + 1.5 * keyW + cw / 2, py + 0.05 * lineH, 0, 0);
    // perRow is 0 when not even one entry fits, so it is tested before the modulo.
    if (perRow == 0 || number % perRow != 0) {
      px += 1.2 * cw + entryW;
    } else {
      px = box.x + g;
      py += lineH;
    }
  }
  Chart_RestoreContextClip(engine, context);
  return status;
}
