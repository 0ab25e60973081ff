// Texts, arrays and records of the chart model, all from the kernel
// allocator and registered with its resource tracker while they live.
#include "ChartModel.h"

#include <cctype>
#include <cstring>
#include <new>

#include "KernelAlloc.h"
#include "vkkrn_memory.h"

// Allocates, edits and releases the texts and records of the chart model. The ChartMem functions
// are the base: blocks arrive zero-filled, and a request for zero bytes still gets one byte.
// Titles, legends and arrays are also entered in the resource tracker, and each must be released
// by the matching Delete function, which removes the entry before the memory goes. Series are the
// exception in allocation, using new and delete[] because they hold vectors. Release functions
// walk from the innermost texts outwards and null the pointers they freed, and ChartSpace::Free
// ties them together for a whole chart.
void* ChartMem_Alloc(size_t bytes) { return V_LocalAllocInit(bytes ? bytes : 1, 1, VK_SRC); }

void ChartMem_Free(void* block) {
  if (block) V_LocalFree(block, VK_SRC);
}

char* ChartMem_StrDup(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = static_cast<char*>(ChartMem_Alloc(length + 1));
  if (copy) std::memcpy(copy, text, length + 1);
  return copy;
}

namespace chart_model_detail {

// The record is zeroed memory and no constructor runs, so T must be a plain struct. The kind given
// here has to be passed again to DeleteTracked.
template <class T>
T* NewTrackedRecord(int kind) {
  T* record = static_cast<T*>(ChartMem_Alloc(sizeof(T)));
  if (record) V_ResourceAdd(kind, record, VK_SRC);
  return record;
}

void DeleteTracked(void* record, int kind) {
  if (!record) return;
  V_ResourceRemove(kind, record, VK_SRC);
  ChartMem_Free(record);
}

// Frees what the run owns but not the run itself, which lives inside its paragraph's array.
void ReleaseRun(ChartTextRun* run) {
  ChartMem_Free(run->text);
  run->text = nullptr;
  ChartMem_Free(run->breakOffsets);
  run->breakOffsets = nullptr;
}

// Counts the occurrences the way the buffer is sized: searching again one
// byte after each match start.
size_t CountOverlapping(const char* text, const char* pattern) {
  // Overlaps make this an upper bound: "aaa" holds "aa" twice here, while ReplaceAll replaces it
  // once. The pattern must not be empty, or the search would step past the terminator.
  size_t count = 0;
  for (const char* p = std::strstr(text, pattern); p; p = std::strstr(p + 1, pattern)) ++count;
  return count;
}

// The replaced text in a new kernel buffer; null when it cannot be allocated.
char* ReplaceAll(const char* text, size_t length, const char* pattern, const char* replacement) {
  const size_t patternLength = std::strlen(pattern), replacementLength = std::strlen(replacement);
  // Only a longer replacement needs extra room: "a-b" with "-" turned into "--" takes 4 + 1 * 1 =
  // 5 bytes. A shorter one fits in the original size.
  size_t size = length + 1;
  if (replacementLength > patternLength)
    size += CountOverlapping(text, pattern) * (replacementLength - patternLength);
  char* out = static_cast<char*>(ChartMem_Alloc(size));
  if (!out) return nullptr;
  char* w = out;
  const char* p = text;
  for (const char* hit = std::strstr(p, pattern); hit; hit = std::strstr(p, pattern)) {
    std::memcpy(w, p, size_t(hit - p));
    w += hit - p;
    std::memcpy(w, replacement, replacementLength);
    w += replacementLength;
    // The search resumes after the match in the source text, so inserted text is never searched
    // and a replacement containing the pattern cannot loop.
    p = hit + patternLength;
  }
  std::strcpy(w, p);
  return out;
}

}  // namespace chart_model_detail

// The old text is freed before the new one is copied, so text must not point into the current
// field. Null text just clears the field, and a failed copy leaves it null with -1.
int Chart_SetStr(char** field, const char* text) {
  if (!field) return -13;
  ChartMem_Free(*field);
  *field = nullptr;
  if (!text) return 1;
  *field = ChartMem_StrDup(text);
  return *field ? 1 : -1;
}

// The joined text is complete before the old one is freed, so running out of memory keeps the
// field as it was, and text may point into the field itself.
int ChartStr_Append(char** field, const char* text) {
  if (!field) return -13;
  if (!text) return 1;
  if (!*field) {
    *field = ChartMem_StrDup(text);
    return *field ? 1 : -1;
  }
  const size_t oldLength = std::strlen(*field), addLength = std::strlen(text);
  char* joined = static_cast<char*>(ChartMem_Alloc(oldLength + addLength + 1));
  if (!joined) return -1;
  std::memcpy(joined, *field, oldLength);
  std::memcpy(joined + oldLength, text, addLength + 1);
  ChartMem_Free(*field);
  *field = joined;
  return 1;
}

// Empty text yields null just like null text, so callers cannot tell these from a failed
// allocation.
char* Str_DupLower(const char* text) {
  if (!text || !*text) return nullptr;
  char* copy = ChartMem_StrDup(text);
  if (!copy) return nullptr;
  // The cast matters because tolower is undefined for negative values, which bytes above 127 have
  // where char is signed.
  for (char* p = copy; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
  return copy;
}

// A null a returns -1 before b is looked at, so two missing names do not compare as equal.
int Chart_CompareNames(const char* a, const char* b) {
  if (!a) return -1;
  if (!b) return 1;
  return std::strcmp(a, b);
}

// A length of -1 marks an absent text, as distinct from an empty one of length 0.
void ChartString::Release() {
  ChartMem_Free(text);
  text = nullptr;
  length = -1;
}

// Release comes first, so value must not be this string's own text.
int ChartString::Set(const char* value) {
  Release();
  if (!value) return 1;
  text = ChartMem_StrDup(value);
  if (!text) return -1;
  length = int32_t(std::strlen(text));
  return 1;
}

// Unlike ChartStr_Append, a failed allocation drops the existing text too and leaves the string
// absent.
int ChartString::Append(const char* value) {
  if (!value) return 1;
  const size_t old = (length < 0 || !text) ? 0 : size_t(length);
  const size_t add = std::strlen(value);
  char* grown = static_cast<char*>(ChartMem_Alloc(old + add + 1));
  if (!grown) {
    Release();
    return -1;
  }
  if (old) std::memcpy(grown, text, old);
  // Only the characters are copied; the terminator is the last byte of the zero-filled block.
  std::memcpy(grown + old, value, add);
  ChartMem_Free(text);
  text = grown;
  length = int32_t(old + add);
  return 1;
}

// Measures all texts first and allocates once, instead of growing the string for each piece. Null
// entries are skipped in both passes.
int ChartString::AppendAll(ChartString* s, const char* const* texts, int32_t count) {
  if (!s || !texts || count < 1) return -13;
  const size_t old = (s->length < 0 || !s->text) ? 0 : size_t(s->length);
  size_t total = old;
  for (int32_t i = 0; i < count; ++i) total += texts[i] ? std::strlen(texts[i]) : 0;
  // Nothing to store leaves the string untouched and succeeds. A total beyond INT32_MAX is
  // refused, also without changing it, because length is a 32-bit field.
  if (total == 0 || total > size_t(INT32_MAX)) return total == 0 ? 1 : -1;
  char* grown = static_cast<char*>(ChartMem_Alloc(total + 1));
  if (!grown) {
    s->Release();
    return -1;
  }
  if (old) std::memcpy(grown, s->text, old);
  size_t at = old;
  for (int32_t i = 0; i < count; ++i) {
    if (!texts[i]) continue;
    const size_t n = std::strlen(texts[i]);
    std::memcpy(grown + at, texts[i], n);
    at += n;
  }
  grown[at] = 0;
  ChartMem_Free(s->text);
  s->text = grown;
  s->length = int32_t(at);
  return 1;
}

int ChartString::Replace(const char* pattern, const char* replacement) {
  return ReplaceTo(pattern, replacement, this);
}

int ChartString::ReplaceTo(const char* pattern, const char* replacement, ChartString* out) {
  if (!pattern || !replacement) return -13;
  if (!out) return -13;
  try {
    // An empty pattern has to be caught here, since ReplaceAll relies on a nonempty one. In these
    // cases another out still receives a copy of the text.
    const bool unchanged = !text || !*pattern || !std::strcmp(pattern, replacement) || !std::strstr(text, pattern);
    if (unchanged) {
      if (out == this) return 1;
      return out->Set(text);
    }
    char* replaced = chart_model_detail::ReplaceAll(text, std::strlen(text), pattern, replacement);
    // Released only after the new text is built, because out may be this very string and
    // ReplaceAll reads from it. If that allocation failed, out ends up absent.
    out->Release();
    if (!replaced) return -1;
    out->text = replaced;
    out->length = int32_t(std::strlen(replaced));
    return 1;
  } catch (...) {
    return -284;
  }
}

void ChartString::MoveFrom(ChartString* other) {
  // Without the self check, Release would free the text that is about to be taken over.
  if (!other || other == this) return;
  Release();
  text = other->text;
  length = other->length;
  other->text = nullptr;
  other->length = -1;
}

void ChartCellRange_Release(ChartCellRange* range) {
  if (!range) return;
  ChartMem_Free(range->sheet);
  range->sheet = nullptr;
}

// Empties the title but keeps the record, which ChartTitle_Delete frees afterwards. largestFont is
// not freed because it is borrowed.
void ChartTitle_Release(ChartTitle* title) {
  if (!title) return;
  for (int i = 0; title->paragraphs && i < title->paragraphCount; ++i) {
    ChartParagraph& paragraph = title->paragraphs[i];
    for (int r = 0; paragraph.runs && r < paragraph.runCount; ++r) chart_model_detail::ReleaseRun(&paragraph.runs[r]);
    ChartMem_Free(paragraph.runs);
    paragraph.runs = nullptr;
  }
  ChartMem_Free(title->paragraphs);
  title->paragraphs = nullptr;
  title->paragraphCount = 0;
  ChartCellRange_Release(&title->range);
  ChartMem_Free(title->text);
  title->text = nullptr;
}

ChartTitle* ChartTitle_New() { return chart_model_detail::NewTrackedRecord<ChartTitle>(kKernelResourceObject); }

void ChartTitle_Delete(ChartTitle* title) {
  ChartTitle_Release(title);
  chart_model_detail::DeleteTracked(title, kKernelResourceObject);
}

ChartLegend* ChartLegend_New() { return chart_model_detail::NewTrackedRecord<ChartLegend>(kKernelResourceObject); }

void ChartLegend_Delete(ChartLegend* legend) {
  if (!legend) return;
  ChartMem_Free(legend->entries);
  legend->entries = nullptr;
  chart_model_detail::DeleteTracked(legend, kKernelResourceObject);
}

void ChartAxis::SetConstructionDefaults() {
  // Overwrites the owned pointers without freeing them, so this is for records that own nothing
  // yet.
  std::memset(this, 0, sizeof *this);
  deleted = 1;
  baseTimeUnit = -1;
  crossBetween = 1;
  displayUnit = 1;
  tickLabelSkip = 1;
  tickMarkSkip = 1;
  labelStep = 1;
  scale = 1.0;
}

// The axes come back zeroed; SetConstructionDefaults is not applied here.
ChartAxis* ChartAxes_New(int count) {
  if (count <= 0) return nullptr;
  ChartAxis* axes = static_cast<ChartAxis*>(ChartMem_Alloc(sizeof(ChartAxis) * size_t(count)));
  if (axes) V_ResourceAdd(kKernelResourceArray, axes, VK_SRC);
  return axes;
}

// The count must not exceed the one allocated, as each axis's title, format code and labels are
// freed before the array.
void ChartAxes_Delete(ChartAxis* axes, int count) {
  if (!axes) return;
  for (int i = 0; i < count; ++i) {
    ChartAxis& axis = axes[i];
    ChartTitle_Delete(axis.title);
    axis.title = nullptr;
    ChartMem_Free(axis.formatCode);
    axis.formatCode = nullptr;
    for (int l = 0; axis.labels && l < axis.labelCount; ++l) ChartMem_Free(axis.labels[l]);
    ChartMem_Free(axis.labels);
    axis.labels = nullptr;
  }
  chart_model_detail::DeleteTracked(axes, kKernelResourceArray);
}

void ChartSeries::Release() {
  ChartMem_Free(name);
  name = nullptr;
  ChartCellRange_Release(&nameRange);
  ChartCellRange_Release(&data.categoryRange);
  ChartCellRange_Release(&data.valueRange);
  // The entries of data.points may point into this array; they are dropped further down in the
  // same call.
  ChartDataPoints_Delete(dataPoints);
  dataPoints = nullptr;
  dataPointCount = 0;
  for (auto& level : data.levels)
    for (char* entry : level) ChartMem_Free(entry);
  // Swapping with an empty vector gives the storage back, which clear() need not do.
  std::vector<std::vector<char*>>().swap(data.levels);
  std::vector<ChartPoint>().swap(data.points);
}

ChartSeries* ChartSeriesArray_New(int count) {
  if (count <= 0) return nullptr;
  // The trailing parentheses zero the plain fields as well as constructing the vectors, and
  // nothrow turns a failed allocation into null.
  ChartSeries* series = new (std::nothrow) ChartSeries[size_t(count)]();
  if (series) V_ResourceAdd(kKernelResourceArray, series, VK_SRC);
  return series;
}

void ChartSeriesArray_Delete(ChartSeries* series, int count) {
  if (!series) return;
  // The vectors' destructors would not free the char pointers they hold, so Release has to run
  // before delete[].
  for (int i = 0; i < count; ++i) series[i].Release();
  V_ResourceRemove(kKernelResourceArray, series, VK_SRC);
  delete[] series;
}

ChartDataPoint* ChartDataPoints_New(int count) {
  if (count <= 0) return nullptr;
  ChartDataPoint* points = static_cast<ChartDataPoint*>(ChartMem_Alloc(sizeof(ChartDataPoint) * size_t(count)));
  if (points) V_ResourceAdd(kKernelResourceArray, points, VK_SRC);
  return points;
}

void ChartDataPoints_Delete(ChartDataPoint* points) { chart_model_detail::DeleteTracked(points, kKernelResourceArray); }

// The counts are needed to walk the arrays and keep their values afterwards; a repeated call finds
// null pointers and frees nothing. The ChartSpace record itself stays allocated.
void ChartSpace::Free() {
  ChartTitle_Delete(title);
  title = nullptr;
  ChartAxes_Delete(axes, axisCount);
  axes = nullptr;
  ChartSeriesArray_Delete(series, seriesCount);
  series = nullptr;
  ChartLegend_Delete(legend);
  legend = nullptr;
  ChartMem_Free(axisIds);
  axisIds = nullptr;
  ChartMem_Free(groupOptions);
  groupOptions = nullptr;
  ChartMem_Free(pivotSource);
  pivotSource = nullptr;
}

void ChartPie3D::Free() {
  ChartMem_Free(name);
  name = nullptr;
  // Each category text must go before the array that holds the only pointers to them.
  for (int i = 0; categories && i < categoryCount; ++i) ChartMem_Free(categories[i]);
  ChartMem_Free(categories);
  categories = nullptr;
  ChartMem_Free(values);
  values = nullptr;
  ChartMem_Free(colours);
  colours = nullptr;
}
