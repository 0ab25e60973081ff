// One c:ser into the chart model: identity, formatting, data-point
// overrides, name and data, the data from the host's cells, the file's
// caches or literals. Point and level counts read from the file are
// bounded before anything is sized by them.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <new>

#include <pugixml.hpp>

#include "ChartReaders.h"

namespace chart_series_detail {

// Text categories sized by a range may not ask for more entries than this.
constexpr long long kMaxLevelEntries = 1000000;

// The host's cells count as a source when both the callback and its user data are set and the
// chart is not a pivot chart. In other cases the readers below work from the file's caches or
// literals.
bool CallbackUsable(const ChartDrawContext* context, int pivot) {
  return context && context->userData && context->dataCallback && !pivot;
}

// Compares rows alone: B2:F2 gives 1 and B2:B6 gives 0. The value range's answer is also passed
// when the categories are asked for.
int SingleRow(const ChartCellRange& range) {
  return range.singleCell || range.firstRow == range.lastRow;
}

// The range of the points' y (or x) that are numbers.
void RangeOfNumbers(ChartSeriesData* data, bool values) {
  // A pointer to member lets one loop serve both axes.
  double ChartPoint::*member = values ? &ChartPoint::y : &ChartPoint::x;
  double* low = values ? &data->yMin : &data->xMin;
  double* high = values ? &data->yMax : &data->xMax;
  bool first = true;
  for (const ChartPoint& p : data->points) {
    const double v = p.*member;
    // NaN stands for a cell without a number. Stored as the first bound it would stick, since
    // comparisons with NaN are false. With no numbers at all, the bounds keep their earlier
    // values.
    if (std::isnan(v)) continue;
    if (first || v < *low) *low = v;
    if (first || v > *high) *high = v;
    first = false;
  }
}

// Each c:pt whose idx is below the point count sets x or y from its c:v.
void ReadNumberCache(const pugi::xml_node& cache, ChartSeriesData* data, bool values) {
  const size_t n = data->points.size();
  double* low = values ? &data->yMin : &data->xMin;
  double* high = values ? &data->yMax : &data->xMax;
  bool first = true;
  for (pugi::xml_node pt = cache.child("c:pt"); pt; pt = pt.next_sibling("c:pt")) {
    const unsigned long long idx = pt.attribute("idx").as_ullong();
    // The points are already sized, so an index past the end is dropped instead of growing them.
    if (idx >= n) continue;
    ChartPoint& point = data->points[size_t(idx)];
    // A c:pt without c:v keeps the value already in the point, and that value still enters the
    // range. Indexes the cache skips do not: with points 0 and 2 holding 5 and 9, point 1 stays 0
    // but the range is 5 to 9.
    if (const pugi::xml_node v = pt.child("c:v")) (values ? point.y : point.x) = v.text().as_double();
    const double value = values ? point.y : point.x;
    if (first || value < *low) *low = value;
    if (first || value > *high) *high = value;
    first = false;
  }
}

// The level vectors hold raw owned strings that their destructors do not free. Nulling each entry
// makes a second call harmless.
void ReleaseLevels(ChartSeriesData* data) {
  for (auto& level : data->levels)
    for (char*& entry : level) {
      ChartMem_Free(entry);
      entry = nullptr;
    }
}

void SizeLevels(ChartSeriesData* data, int levelCount, size_t n) {
  // Must come before the assign, which would discard the old pointers without freeing their
  // strings.
  ReleaseLevels(data);
  data->levels.assign(size_t(levelCount), std::vector<char*>());
  for (auto& level : data->levels) level.assign(n, nullptr);
}

void ReadTextLevels(const pugi::xml_node& cache, ChartSeriesData* data, int levelCount) {
  const size_t n = data->points.size();
  // Also frees whatever a failed host call left in the levels. Levels start empty, and one the
  // cache does not supply stays at length zero, so a level's size has to be checked before
  // indexing it.
  SizeLevels(data, levelCount, 0);
  // A plain string or number cache has its c:pt directly below it and is read as its own single
  // level. The null node at the end of the loop stops that case after one pass.
  pugi::xml_node level = cache.child("c:lvl") ? cache.child("c:lvl") : cache;
  const bool multiLevel = cache.child("c:lvl");
  for (size_t l = 0; level && l < data->levels.size(); ++l) {
    std::vector<char*>& entries = data->levels[l];
    entries.assign(n, nullptr);
    for (pugi::xml_node pt = level.child("c:pt"); pt; pt = pt.next_sibling("c:pt")) {
      const unsigned long long idx = pt.attribute("idx").as_ullong();
      if (idx >= n) continue;
      // When an idx repeats, the later text wins and the earlier copy is released here.
      ChartMem_Free(entries[size_t(idx)]);
      entries[size_t(idx)] = ChartMem_StrDup(pt.child("c:v").child_value());
    }
    level = multiLevel ? level.next_sibling("c:lvl") : pugi::xml_node();
  }
}

}  // namespace chart_series_detail

// Fills x either from another series or with 1 to n, and sets the x range to match. The y values
// are untouched.
void ChartSeriesData_CopyValues(ChartSeriesData* data, const ChartSeries* other, int copy) {
  if (!data) return;
  std::vector<ChartPoint>& points = data->points;
  if (other && copy) {
    // Copies as far as both series reach: 5 points against 3 takes three x values, and the last
    // two points keep theirs.
    const size_t shared = points.size() < other->data.points.size() ? points.size() : other->data.points.size();
    for (size_t i = 0; i < shared; ++i) {
      const double x = other->data.points[i].x;
      points[i].x = x;
      // Index 0 replaces the old bounds, so nothing from an earlier range survives.
      if (i == 0 || x < data->xMin) data->xMin = x;
      if (i == 0 || x > data->xMax) data->xMax = x;
    }
    return;
  }
  // Positions are 1-based: four points get 1, 2, 3, 4 and the range 1 to 4.
  for (size_t i = 0; i < points.size(); ++i) points[i].x = double(i + 1);
  data->xMin = 1;
  data->xMax = double(points.size());
}

void ChartSeries::CopyValues(const ChartSeries* other, int copy) { ChartSeriesData_CopyValues(&data, other, copy); }

void Chart_FindSeriesData(const pugi::xml_node& source, pugi::xml_node* reference, pugi::xml_node* cache,
                          int* kind, int textAllowed) {
  pugi::xml_node ref, data;
  int found = 0;
  if (source) {
    ref = source.child("c:numRef");
    // A reference beats a literal, even when it has no cache. The kind is then still set and the
    // cache comes back null, so callers must test the cache separately.
    data = ref ? ref.child("c:numCache") : source.child("c:numLit");
    if (ref || data) {
      found = 1;
    } else if (textAllowed) {
      ref = source.child("c:strRef");
      data = ref ? ref.child("c:strCache") : source.child("c:strLit");
      if (!ref && !data) {
        // Tried last. Calling child on a null node yields another null node, so the next line
        // needs no check.
        ref = source.child("c:multiLvlStrRef");
        data = ref.child("c:multiLvlStrCache");
      }
      if (ref || data) found = 3;
    }
  }
  if (reference) *reference = ref;
  if (cache) *cache = data;
  // 0 means nothing was found, 1 numbers and 3 text.
  if (kind) *kind = found;
}

void Chart_ReadMultiLevelCount(const pugi::xml_node& cache, const ChartCellRange* range, int callbackUsable,
                               int* pointCount, int* levelCount) {
  int levels = 0;
  // Stays -1 while no c:pt has been seen, which tells an empty cache from one whose highest index
  // is 0.
  long long highest = -1;
  for (pugi::xml_node lvl = cache.child("c:lvl"); lvl; lvl = lvl.next_sibling("c:lvl")) {
    ++levels;
    for (pugi::xml_node pt = lvl.child("c:pt"); pt; pt = pt.next_sibling("c:pt"))
      highest = std::max<long long>(highest, (long long)pt.attribute("idx").as_uint());
  }
  const bool hasLevels = levels > 0;
  if (!hasLevels) levels = 1;
  for (pugi::xml_node pt = cache.child("c:pt"); pt; pt = pt.next_sibling("c:pt"))
    highest = std::max<long long>(highest, (long long)pt.attribute("idx").as_uint());
  const pugi::xml_node ptCountNode = cache.child("c:ptCount");
  const bool hasPtCount = ptCountNode.attribute("val");
  // A negative count is read as 0, while -1 marks a missing c:ptCount.
  const long long ptCount = hasPtCount ? std::max<long long>(0, ptCountNode.attribute("val").as_llong()) : -1;
  // Indexes can exceed the declared count: ptCount 3 with an idx of 7 gives 8. A missing or empty
  // cache gives 1.
  const long long cachePoints = std::max<long long>(ptCount, (highest < 0 ? 0 : highest) + 1);

  long long points;
  // The cache decides when the range cannot be used, or when the host cannot be asked and the
  // cache declares its count.
  if (!range || !range->valid || range->error || (!callbackUsable && hasPtCount)) {
    points = cachePoints;
  } else {
    // Reversed corners still give a positive size, and widening to long long first keeps the
    // subtraction from overflowing.
    const long long rows = range->singleCell ? 1 : std::llabs((long long)range->lastRow - range->firstRow) + 1;
    const long long cols = range->singleCell ? 1 : std::llabs((long long)range->lastCol - range->firstCol) + 1;
    // The longer side runs along the points and the shorter one across the levels: A2:B13 is 12
    // points and 2 levels. Levels found in the cache take precedence over the shorter side.
    points = std::max(rows, cols);
    if (!hasLevels) levels = int(std::min<long long>(std::min(rows, cols), kChartMaxLevels));
    // In this branch the declared count wins even over a higher idx.
    if (hasPtCount) points = std::min(points, ptCount);
    // A whole-column reference must not size every series by the sheet:
    // a cache that says what it holds bounds the count.
    if (cache && (hasPtCount || highest >= 0)) points = std::min(points, cachePoints);
  }
  // Capped before the narrowing to int below, and before the product with the levels is tested.
  points = std::min<long long>(points, kChartMaxPoints);
  levels = std::min(levels, kChartMaxLevels);
  // Limits the total of text entries by dropping levels, never points. If 300000 points and 8
  // levels pass the caps above, 1000000 / 300000 leaves 3 levels.
  if (levels > 1 && points * levels > chart_series_detail::kMaxLevelEntries)
    levels = int(std::max<long long>(1, chart_series_detail::kMaxLevelEntries / std::max<long long>(points, 1)));
  if (pointCount) *pointCount = int(points);
  if (levelCount) *levelCount = levels;
}

void ChartParser_ReadSeriesData(ChartSeriesData* data, const pugi::xml_node& categories,
                                const pugi::xml_node& values, int pivot, int dateAxis,
                                const ChartSeries* previous, ChartDrawContext* context) {
  namespace d = chart_series_detail;
  // Order matters here: locate the sources, count, size the points, fill y, then fill x and set
  // the missing flags.
  if (!data) return;
  const bool usable = d::CallbackUsable(context, pivot);
  pugi::xml_node valueRef, valueCache, categoryRef, categoryCache;
  int valueKind = 0, categoryKind = 0;
  Chart_FindSeriesData(values, &valueRef, &valueCache, &valueKind, 0);
  // Without values the points stay as they were, and categories alone are not read.
  if (!valueKind) return;
  if (valueRef) Chart_ParseCellRange(&data->valueRange, valueRef.child("c:f").child_value());
  const bool valueRangeUsable = data->valueRange.valid && !data->valueRange.error;
  // With no cache, the values can come from the host alone, which takes a good range and a usable
  // callback.
  if (!valueCache && (!valueRangeUsable || !usable)) return;
  Chart_FindSeriesData(categories, &categoryRef, &categoryCache, &categoryKind, 1);
  if (categoryRef) Chart_ParseCellRange(&data->categoryRange, categoryRef.child("c:f").child_value());

  int valueCount = 0, unusedLevels = 0, categoryCount = 0, levelCount = 1;
  Chart_ReadMultiLevelCount(valueCache, &data->valueRange, usable, &valueCount, &unusedLevels);
  Chart_ReadMultiLevelCount(categoryCache, &data->categoryRange, usable, &categoryCount, &levelCount);

  int n = valueCount;
  if (categoryKind == 1) {
    // Numbers under c:cat on an axis that is not a date axis serve as text labels, so they do not
    // add points. Otherwise the longer side sets the count: 5 y values with 8 x values make 8
    // points, while 8 such labels leave 5.
    if (!std::strcmp(categories.name(), "c:cat") && !dateAxis) categoryKind = 3;
    else n = std::max(valueCount, categoryCount);
  }
  // Clears the links to data point overrides too, so the caller has to attach those afterwards.
  data->points.assign(size_t(n), ChartPoint{0, 0, 0, nullptr});
  const int singleRow = d::SingleRow(data->valueRange);

  bool valuesFromHost = false;
  if (usable && valueRangeUsable)
    valuesFromHost = context->dataCallback(context->userData, &data->valueRange, 1, 1, singleRow, &data->points,
                                           data) == 1;
  // Anything but 1 from the host falls back to the cache.
  if (valuesFromHost) d::RangeOfNumbers(data, true);
  else d::ReadNumberCache(valueCache, data, true);

  if (!categoryKind) {
    // The date axis flag doubles as the copy switch: a series without categories shares the
    // previous series' x values there, and is numbered from 1 elsewhere.
    ChartSeriesData_CopyValues(data, previous, dateAxis);
  } else {
    bool categoriesFromHost = false;
    if (usable && data->categoryRange.valid && !data->categoryRange.error) {
      // The levels are sized before the host is asked, as it receives them through data.
      if (categoryKind == 3) d::SizeLevels(data, levelCount, size_t(n));
      categoriesFromHost = context->dataCallback(context->userData, &data->categoryRange, 0, categoryKind, singleRow,
                                                 &data->points, data) == 1;
      if (categoriesFromHost) {
        // Text categories have no x of their own, so the points are numbered.
        if (categoryKind == 1) d::RangeOfNumbers(data, false);
        else ChartSeriesData_CopyValues(data, nullptr, 0);
      }
    }
    if (!categoriesFromHost) {
      if (categoryKind == 1) {
        if (!categoryCache) ChartSeriesData_CopyValues(data, previous, dateAxis);
        else d::ReadNumberCache(categoryCache, data, false);
      } else {
        ChartSeriesData_CopyValues(data, nullptr, 0);
        d::ReadTextLevels(categoryCache, data, levelCount);
      }
    }
  }
  for (ChartPoint& p : data->points) {
    // Runs last, once x and y are final. The flag must be taken before y is zeroed, and host
    // values already have their y range by then, so the substitute 0 does not widen it.
    p.missing = std::isnan(p.x) || std::isnan(p.y);
    if (std::isnan(p.y)) p.y = 0;
  }
}

int Chart_ReadDataPoint(ChartDataPoint* point, const pugi::xml_node& element, ChartDrawContext* context) {
  if (!point || !element) return -13;
  // An absent element leaves its field as it was, here and in the attributes that follow.
  if (const pugi::xml_attribute v = element.child("c:idx").attribute("val")) point->idx = v.as_uint();
  if (const pugi::xml_attribute v = element.child("c:bubble3D").attribute("val")) point->bubble3D = v.as_bool();
  if (const pugi::xml_attribute v = element.child("c:invertIfNegative").attribute("val"))
    point->invertIfNegative = v.as_bool();
  if (const pugi::xml_node marker = element.child("c:marker")) {
    point->hasMarker = 1;
    // Any status but 1 ends the reading and goes to the caller, with the fields read so far left
    // in place.
    const int status = Chart_ReadMarker(marker, &point->marker, context);
    if (status != 1) return status;
  }
  if (const pugi::xml_node spPr = element.child("c:spPr")) {
    point->hasLineFill = 1;
    const int status = Chart_ReadSpPrLine(spPr, &point->lineFill, context);
    if (status != 1) return status;
    if (point->lineFill.widthAuto) point->lineFill.lineWidth = 4;
  }
  return 1;
}

int Chart_ParseSeries(ChartSeries* series, const pugi::xml_node& element, int pivot, int dateAxis,
                      const ChartSeries* previous, ChartDrawContext* context) {
  if (!series || !element) return -13;
  try {
    if (const pugi::xml_node labels = element.child("c:dLbls")) {
      series->hasDataLabels = 1;
      const int status = Chart_ReadDataLabels(labels, &series->dataLabels, context);
      if (status != 1) return status;
    }
    if (const pugi::xml_attribute v = element.child("c:idx").attribute("val")) series->idx = v.as_uint();
    if (const pugi::xml_attribute v = element.child("c:bubble3D").attribute("val")) series->bubble3D = v.as_bool();
    if (const pugi::xml_attribute v = element.child("c:invertIfNegative").attribute("val"))
      series->invertIfNegative = v.as_bool();
    if (const pugi::xml_attribute v = element.child("c:order").attribute("val")) series->order = v.as_uint();
    if (const pugi::xml_attribute v = element.child("c:smooth").attribute("val")) series->smooth = v.as_bool();
    if (const pugi::xml_attribute v = element.child("c:explosion").attribute("val")) series->explosion = v.as_uint();
    if (const pugi::xml_node spPr = element.child("c:spPr")) {
      const int status = Chart_ReadSpPrLine(spPr, &series->lineFill, context);
      if (status != 1) return status;
      if (series->lineFill.widthAuto) series->lineFill.lineWidth = 4;
    } else {
      series->lineFill.fillAuto = series->lineFill.lineAuto = 1;
      series->lineFill.lineStyle = 0;
      series->lineFill.lineWidth = 4;
      series->lineFill.lineColour = 0xFF000000u;
    }
    if (const pugi::xml_node marker = element.child("c:marker")) {
      const int status = Chart_ReadMarker(marker, &series->marker, context);
      if (status != 1) return status;
    } else {
      series->marker.symbol = 11;
      // Seven points converted to pixels: at 96 dpi, 7 * 96 / 72 is 9.33, rounded to 9.
      series->marker.size = int(std::lround(7.0 * (context ? context->dpi : 96) / 72));
      series->marker.lineFill.fillAuto = series->marker.lineFill.lineAuto = 1;
    }
    // The presence of c:yVal selects the xVal and yVal pair; otherwise cat and val are used.
    const pugi::xml_node yVal = element.child("c:yVal");
    const pugi::xml_node categories = yVal ? element.child("c:xVal") : element.child("c:cat");
    const pugi::xml_node values = yVal ? yVal : element.child("c:val");
    if (values) ChartParser_ReadSeriesData(&series->data, categories, values, pivot, dateAxis, previous, context);
    const char* valueFormat = values.child("c:numRef").child("c:numCache").child("c:formatCode").child_value();
    // Copied only if it fits with its terminator; a longer format leaves the field unchanged.
    if (std::strlen(valueFormat) < sizeof series->valueFormat) std::strcpy(series->valueFormat, valueFormat);

    int count = 0;
    // Counting first allows a single allocation, so the pointers stored in the points below stay
    // valid while the array is filled.
    for (pugi::xml_node dPt = element.child("c:dPt"); dPt; dPt = dPt.next_sibling("c:dPt")) ++count;
    if (count > 0) {
      series->dataPoints = ChartDataPoints_New(count);
      if (!series->dataPoints) return -1;
      // Set before the loop, so an early return still leaves the count matching the array.
      series->dataPointCount = count;
      int i = 0;
      for (pugi::xml_node dPt = element.child("c:dPt"); dPt; dPt = dPt.next_sibling("c:dPt"), ++i) {
        ChartDataPoint* point = &series->dataPoints[i];
        const int status = Chart_ReadDataPoint(point, dPt, context);
        if (status != 1) return status;
        // Needs the points sized by ChartParser_ReadSeriesData above. An idx past them is kept in
        // the override but linked to nothing, and of two overrides with the same idx the later one
        // is linked.
        if (point->idx < series->data.points.size()) series->data.points[point->idx].dataPoint = point;
      }
    }

    const pugi::xml_node tx = element.child("c:tx");
    const char* name = "";
    // Declared outside the branch because name points into it until Chart_SetStr runs. "Series"
    // and 20 digits fit in 32 bytes.
    char defaulted[32];
    if (!tx) {
      series->nameDefaulted = 1;
      // The order is zero-based, so order 0 becomes Series1. The cast keeps the addition from
      // wrapping in a narrower type.
      std::snprintf(defaulted, sizeof defaulted, "Series%llu", (unsigned long long)series->order + 1);
      name = defaulted;
    } else if (const pugi::xml_node v = tx.child("c:v")) {
      name = v.child_value();
    } else if (const pugi::xml_node strRef = tx.child("c:strRef")) {
      // The range is kept beside the name, which is taken from the first cached point. A c:tx with
      // neither child gives an empty name, not a default one.
      Chart_ParseCellRange(&series->nameRange, strRef.child("c:f").child_value());
      name = strRef.child("c:strCache").child("c:pt").child("c:v").child_value();
    }
    Chart_SetStr(&series->name, name);
    return 1;
  } catch (const std::bad_alloc&) {
    // Growing the vectors can throw; callers get the same -1 as for a failed data point
    // allocation, with the series partly filled.
    return -1;
  }
}
