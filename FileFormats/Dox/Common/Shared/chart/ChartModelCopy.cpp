// Deep copies of the chart model: a model that several page drawings share
// is copied for each, since the drawing stores its layout in the model.
#include <cstring>
#include <new>

#include "ChartDraw.h"
#include "ChartModel.h"

namespace chart_model_copy_detail {

// Copies count records of T into a new zeroed block; true when done or empty.
template <class T>
bool CopyBlock(const T* source, int count, T** out) {
  *out = nullptr;
  // An absent source counts as success with a null result, so false can only mean that memory ran
  // out.
  if (!source || count <= 0) return true;
  *out = static_cast<T*>(ChartMem_Alloc(sizeof(T) * size_t(count)));
  if (!*out) return false;
  // A byte copy duplicates pointers but not what they point to, so T should own nothing.
  std::memcpy(static_cast<void*>(*out), source, sizeof(T) * size_t(count));
  return true;
}

bool CopyText(const char* source, char** out) {
  *out = nullptr;
  if (!source) return true;
  *out = ChartMem_StrDup(source);
  return *out != nullptr;
}

bool CopyRange(const ChartCellRange& source, ChartCellRange* out) {
  *out = source;
  // CopyText nulls the target first, so even on failure the copied range no longer holds the
  // source's sheet pointer.
  return CopyText(source.sheet, &out->sheet);
}

// The copy's title (null for none); false when memory runs out, with what
// was copied already freed.
bool CopyTitle(const ChartTitle* source, ChartTitle** out) {
  *out = nullptr;
  if (!source) return true;
  ChartTitle* title = ChartTitle_New();
  if (!title) return false;
  *title = *source;
  // The record copy brought along the source's pointers. They are cleared before any step can
  // fail, or ChartTitle_Delete would free texts that the source still owns.
  title->text = nullptr;
  title->range.sheet = nullptr;
  title->paragraphs = nullptr;
  title->paragraphCount = 0;
  title->largestFont = nullptr;
  bool ok = CopyText(source->text, &title->text) && CopyRange(source->range, &title->range);
  if (ok && source->paragraphs && source->paragraphCount > 0) {
    title->paragraphs =
        static_cast<ChartParagraph*>(ChartMem_Alloc(sizeof(ChartParagraph) * size_t(source->paragraphCount)));
    ok = title->paragraphs != nullptr;
    // Set only once the array exists. Its records start zeroed, so a title abandoned halfway can
    // still be released over the full count.
    if (ok) title->paragraphCount = source->paragraphCount;
    for (int p = 0; ok && p < source->paragraphCount; ++p) {
      const ChartParagraph& from = source->paragraphs[p];
      ChartParagraph& to = title->paragraphs[p];
      if (!from.runs || from.runCount <= 0) continue;
      to.runs = static_cast<ChartTextRun*>(ChartMem_Alloc(sizeof(ChartTextRun) * size_t(from.runCount)));
      if (!to.runs) {
        ok = false;
        break;
      }
      to.runCount = from.runCount;
      for (int r = 0; ok && r < from.runCount; ++r) {
        to.runs[r] = from.runs[r];
        // Both borrowed pointers are cleared before copying: if the text fails, the break offsets
        // are never reached and would otherwise still be the source's.
        to.runs[r].text = nullptr;
        to.runs[r].breakOffsets = nullptr;
        ok = CopyText(from.runs[r].text, &to.runs[r].text) &&
             CopyBlock(from.runs[r].breakOffsets, from.runs[r].breakCount, &to.runs[r].breakOffsets);
        // A pointer into the source's runs is moved to the same run of the copy: the second run of
        // the first paragraph maps to its own second run.
        if (source->largestFont == &from.runs[r].runProps) title->largestFont = &to.runs[r].runProps;
      }
    }
  }
  // The font may instead be the title's default one. A pointer to anything else stays null in the
  // copy.
  if (source->largestFont == &source->textProps.runProps) title->largestFont = &title->textProps.runProps;
  if (!ok) {
    ChartTitle_Delete(title);
    return false;
  }
  *out = title;
  return true;
}

bool CopyAxes(const ChartAxis* source, int count, ChartAxis** out) {
  *out = nullptr;
  if (!source || count <= 0) return true;
  ChartAxis* axes = ChartAxes_New(count);
  if (!axes) return false;
  // Every axis is stripped of its source pointers before the first deep copy, because
  // ChartAxes_Delete walks all of them when a copy fails, including those not reached yet.
  for (int i = 0; i < count; ++i) {
    axes[i] = source[i];
    axes[i].title = nullptr;
    axes[i].formatCode = nullptr;
    axes[i].labels = nullptr;
    axes[i].labelCount = 0;
    const ChartAxis* cross = source[i].crossAxis;
    // The link is rebuilt by position: a source axis crossing source + 1 gets axes + 1. A target
    // outside the source array becomes null.
    axes[i].crossAxis = cross >= source && cross < source + count ? axes + (cross - source) : nullptr;
  }
  bool ok = true;
  for (int i = 0; ok && i < count; ++i) {
    ok = CopyTitle(source[i].title, &axes[i].title) && CopyText(source[i].formatCode, &axes[i].formatCode);
    if (ok && source[i].labels && source[i].labelCount > 0) {
      axes[i].labels = static_cast<char**>(ChartMem_Alloc(sizeof(char*) * size_t(source[i].labelCount)));
      ok = axes[i].labels != nullptr;
      // The label array is zero-filled, so with the full count set, labels not copied before a
      // failure are null and freeing them does nothing.
      if (ok) axes[i].labelCount = source[i].labelCount;
      for (int l = 0; ok && l < source[i].labelCount; ++l) ok = CopyText(source[i].labels[l], &axes[i].labels[l]);
    }
  }
  if (!ok) {
    ChartAxes_Delete(axes, count);
    return false;
  }
  *out = axes;
  return true;
}

// The record copy keeps the vectors; the owned pointers are replaced here.
void DisownSeries(ChartSeries* s);

// Expects to be already a record copy of from, so both have levels of the same shape and can be
// indexed alike. On false the partial copy is left for the caller to delete.
bool CopySeriesOwned(const ChartSeries& from, ChartSeries* to) {
  DisownSeries(to);
  if (!CopyText(from.name, &to->name) || !CopyRange(from.nameRange, &to->nameRange) ||
      !CopyRange(from.data.categoryRange, &to->data.categoryRange) ||
      !CopyRange(from.data.valueRange, &to->data.valueRange))
    return false;
  for (size_t l = 0; l < from.data.levels.size(); ++l)
    for (size_t e = 0; e < from.data.levels[l].size(); ++e)
      if (!CopyText(from.data.levels[l][e], &to->data.levels[l][e])) return false;
  if (from.dataPoints && from.dataPointCount > 0) {
    to->dataPoints = ChartDataPoints_New(from.dataPointCount);
    if (!to->dataPoints) return false;
    to->dataPointCount = from.dataPointCount;
    std::memcpy(static_cast<void*>(to->dataPoints), from.dataPoints, sizeof(ChartDataPoint) * size_t(from.dataPointCount));
  }
  // These pointers still lead into the source's data points. One at index 2 is moved to index 2 of
  // the new array; null or foreign ones become null.
  for (ChartPoint& point : to->data.points) {
    const ChartDataPoint* own = point.dataPoint;
    point.dataPoint = own && from.dataPoints && own >= from.dataPoints && own < from.dataPoints + from.dataPointCount
                          ? to->dataPoints + (own - from.dataPoints)
                          : nullptr;
  }
  return true;
}

// Forgets the owned pointers a record copy took from its source.
void DisownSeries(ChartSeries* s) {
  // Nothing is freed here, since the source still owns all of it.
  s->name = nullptr;
  s->nameRange.sheet = s->data.categoryRange.sheet = s->data.valueRange.sheet = nullptr;
  s->dataPoints = nullptr;
  s->dataPointCount = 0;
  // The entries are nulled but the levels keep their sizes, which CopySeriesOwned needs to fill
  // them in place.
  for (auto& level : s->data.levels)
    for (char*& entry : level) entry = nullptr;
}

bool CopySeries(const ChartSeries* source, int count, ChartSeries** out) {
  *out = nullptr;
  if (!source || count <= 0) return true;
  ChartSeries* series = ChartSeriesArray_New(count);
  if (!series) return false;
  bool ok = true;
  for (int i = 0; ok && i < count; ++i) {
    try {
      // The assignment copies the vectors and may throw when memory runs out.
      series[i] = source[i];
    } catch (const std::bad_alloc&) {
      // A half-finished assignment may already hold the source's pointers; they must be forgotten
      // before ChartSeriesArray_Delete frees this series.
      DisownSeries(&series[i]);
      ok = false;
      break;
    }
    ok = CopySeriesOwned(source[i], &series[i]);
  }
  if (!ok) {
    ChartSeriesArray_Delete(series, count);
    return false;
  }
  *out = series;
  return true;
}

}  // namespace chart_model_copy_detail

// Builds a chart that shares no owned texts or arrays with its source. The plain fields are copied
// in one go, then each owned part in turn, with ok stopping the chain at the first failure. Null
// is returned for a null source or when memory runs out; otherwise the caller owns the result and
// frees it with ChartSpace_Delete.
ChartSpace* ChartSpace_Clone(const ChartSpace* source) {
  namespace d = chart_model_copy_detail;
  if (!source) return nullptr;
  ChartSpace* space = static_cast<ChartSpace*>(ChartMem_Alloc(sizeof(ChartSpace)));
  if (!space) return nullptr;
  *space = *source;
  // All owned pointers are cleared before the first deep copy, so the cleanup on failure touches
  // only what the copy has allocated. Counts such as axisCount keep their values, which does no
  // harm while the array is null.
  space->title = nullptr;
  space->legend = nullptr;
  space->axes = nullptr;
  space->series = nullptr;
  space->axisIds = nullptr;
  space->groupOptions = nullptr;
  space->pivotSource = source->pivotSource ? ChartMem_StrDup(source->pivotSource) : nullptr;
  // A source without a pivot name is no failure; only a name that could not be duplicated is.
  bool ok = !source->pivotSource || space->pivotSource;
  ok = ok && d::CopyTitle(source->title, &space->title);
  if (ok && source->legend) {
    space->legend = ChartLegend_New();
    ok = space->legend != nullptr;
    if (ok) {
      *space->legend = *source->legend;
      // The record assignment just made entries point to the source's array, so it is cleared
      // before the copy; entryCount is already right.
      space->legend->entries = nullptr;
      ok = d::CopyBlock(source->legend->entries, source->legend->entryCount, &space->legend->entries);
    }
  }
  ok = ok && d::CopyAxes(source->axes, source->axisCount, &space->axes);
  ok = ok && d::CopySeries(source->series, source->seriesCount, &space->series);
  ok = ok && d::CopyBlock(source->axisIds, source->axisIdCount, &space->axisIds);
  // The options are a single record, copied as a block of one.
  ok = ok && d::CopyBlock(source->groupOptions, source->groupOptions ? 1 : 0, &space->groupOptions);
  if (!ok) {
    ChartSpace_Delete(space);
    return nullptr;
  }
  return space;
}

void ChartSpace_Delete(ChartSpace* space) {
  if (!space) return;
  space->Free();
  // The record comes from ChartMem_Alloc without a tracker entry, so it is freed directly, after
  // Free has used its fields.
  ChartMem_Free(space);
}
