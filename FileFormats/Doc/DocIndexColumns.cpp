// An index field that asks for columns (INDEX \c N): LibreOffice sets the
// field's result in a section of N columns of its own, with its default gap,
// on the page where it stands. The section holding the field is cut into
// continuous parts (before, the index, after) that the pagination flows and
// balances as it does a file's own sections.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "DocLoad.h"
#include "FIBPropStream.h"

using namespace docread;

namespace {

constexpr int32_t kIndexColumnGap = 708;  // twips, 1.25 cm
constexpr int32_t kMaxIndexColumns = 10;
constexpr int32_t kMaxSplits = 64;
constexpr int32_t kMaxInstruction = 256;

bool ParagraphEnd(uint16_t ch) { return ch == 0x0D || ch == 0x07 || ch == 0x0C; }

// The column count of an INDEX instruction's \c switch, else 0.
int32_t IndexColumns(const std::string& instruction) {
  size_t at = instruction.find_first_not_of(' ');
  if (at == std::string::npos || instruction.compare(at, 5, "INDEX") != 0) return 0;
  at += 5;
  if (at < instruction.size() && instruction[at] != ' ' && instruction[at] != '\\') return 0;
  for (size_t k = instruction.find('\\', at); k != std::string::npos; k = instruction.find('\\', k + 1)) {
    if (k + 1 >= instruction.size() || (instruction[k + 1] != 'c' && instruction[k + 1] != 'C')) continue;
    size_t v = k + 2;
    while (v < instruction.size() && (instruction[v] == ' ' || instruction[v] == '"')) ++v;
    int32_t n = 0;
    while (v < instruction.size() && std::isdigit(static_cast<unsigned char>(instruction[v])) && n < 1000)
      n = n * 10 + (instruction[v++] - '0');
    return n;
  }
  return 0;
}

// Per character of a story, filled in one pass each so that every field's
// checks cost O(1): a hostile story of many fields stays linear.
struct StoryMarks {
  std::vector<int32_t> fieldEnd;   // at a 0x13: its matching 0x15, else -1
  std::vector<int32_t> paraFirst;  // the first character of its paragraph
  std::vector<int32_t> paraLast;   // its paragraph's end mark, else charCount
  std::vector<int32_t> setApart;   // table or page-break characters before it

  void Build(const DocStory* s, int64_t* work) {
    const int32_t n = s->charCount;
    fieldEnd.assign(static_cast<size_t>(n), -1);
    paraFirst.resize(static_cast<size_t>(n));
    paraLast.resize(static_cast<size_t>(n));
    setApart.resize(static_cast<size_t>(n) + 1);
    std::vector<int32_t> open;
    setApart[0] = 0;
    for (int32_t k = 0; k < n; ++k) {
      const DocCharRecord& c = s->chars[k];
      if (c.ch == 0x13) open.push_back(k);
      if (c.ch == 0x15 && !open.empty()) {
        fieldEnd[static_cast<size_t>(open.back())] = k;
        open.pop_back();
      }
      paraFirst[static_cast<size_t>(k)] = k > 0 && !ParagraphEnd(s->chars[k - 1].ch) ? paraFirst[static_cast<size_t>(k - 1)] : k;
      setApart[static_cast<size_t>(k) + 1] = setApart[static_cast<size_t>(k)] + (c.tableDepth > 0 || c.ch == 0x0C ? 1 : 0);
    }
    for (int32_t k = n - 1; k >= 0; --k)
      paraLast[static_cast<size_t>(k)] = ParagraphEnd(s->chars[k].ch) ? k
                                         : k + 1 < n                   ? paraLast[static_cast<size_t>(k) + 1]
                                                                       : n;
    if (work) *work += 2 * static_cast<int64_t>(n);
  }
};

// Cuts the section holding [first, limit) (absolute CPs) so that the range is
// a section of its own with the given columns. False when it cannot be cut
// (it crosses a section, or its section has columns already).
bool Split(DocLayout* layout, int32_t first, int32_t limit, int32_t columns, int32_t* status) {
  int32_t at = -1;
  for (int32_t i = 0; i < layout->sectionCount && at < 0; ++i)
    if (layout->sections[i].firstCp <= first && first < layout->sections[i].limitCp) at = i;
  if (at < 0) return false;
  const DocSection& s = layout->sections[at];
  if (limit > s.limitCp || s.columnCount != 1) return false;
  const int32_t text = s.pageWidth - s.leftMargin - s.rightMargin;
  const int32_t width = (text - kIndexColumnGap * (columns - 1)) / columns;
  if (width < 200) return false;
  const bool before = first > s.firstCp, after = limit < s.limitCp;
  const int32_t count = layout->sectionCount + (before ? 1 : 0) + (after ? 1 : 0);
  auto* grown = static_cast<DocSection*>(Alloc(sizeof(DocSection) * static_cast<size_t>(count), status));
  if (!grown) return false;
  std::memcpy(grown, layout->sections, sizeof(DocSection) * static_cast<size_t>(at + 1));
  int32_t n = at;
  const auto copy = [&](int32_t from, int32_t to) {
    DocSection& c = grown[++n];
    c = s;
    c.firstCp = from;
    c.limitCp = to;
    // Continuous parts of one section: its break, numbering restart and
    // headers (shared, owned by the first part) stay with the first.
    c.newPage = 0;
    c.restartNumbering = 0;
    for (DocMarginalStory& m : c.marginals) m.ownStory = 0;
    return &c;
  };
  DocSection* index = &grown[n];
  if (before) {
    grown[n].limitCp = first;
    index = copy(first, limit);
  } else {
    grown[n].limitCp = limit;
  }
  if (after) copy(limit, s.limitCp);
  std::memcpy(grown + n + 1, layout->sections + at + 1,
              sizeof(DocSection) * static_cast<size_t>(layout->sectionCount - at - 1));
  index->columnCount = columns;
  for (int32_t k = 0; k < kDocMaxSectionColumns; ++k) {
    index->columnWidths[k] = static_cast<int16_t>(k < columns ? width : 0);
    index->columnSpacings[k] = static_cast<int16_t>(k < columns ? kIndexColumnGap : 0);
  }
  Free(layout->sections);
  layout->sections = grown;
  layout->sectionCount = count;
  return true;
}

}  // namespace

int32_t DocRead_SplitIndexColumns(DocReader* reader, int64_t* work) {
  if (!reader || !reader->layout) return VK_ERR_INVALID_PARAMETER;
  DocLayout* layout = reader->layout;
  const DocStory* s = &layout->stories[kDocStoryMain];
  // A story read without a field mark holds no index: the scan would walk
  // every character record for nothing.
  if (!s->chars || !layout->sections || s->noFieldMarks) return VK_SUCCESS;
  int32_t status = VK_SUCCESS, splits = 0;
  StoryMarks marks;
  bool built = false;
  for (int32_t i = 0; i < s->charCount && splits < kMaxSplits; ++i) {
    if (s->chars[i].ch != 0x13 || s->chars[i].tableDepth > 0) continue;
    std::string instruction;
    int32_t j = i + 1;
    for (; j < s->charCount && static_cast<int32_t>(instruction.size()) < kMaxInstruction; ++j) {
      const uint16_t ch = s->chars[j].ch;
      if (ch == 0x13 || ch == 0x14 || ch == 0x15) break;
      instruction += ch < 0x80 ? static_cast<char>(ch) : ' ';
    }
    if (work) *work += j - i;
    const int32_t columns = IndexColumns(instruction);
    if (columns < 2) continue;
    if (!built) {
      marks.Build(s, work);
      built = true;
    }
    const int32_t end = marks.fieldEnd[static_cast<size_t>(i)];
    if (end < 0) continue;
    const int32_t first = marks.paraFirst[static_cast<size_t>(i)];
    const int32_t last = marks.paraLast[static_cast<size_t>(end)];
    // The index's paragraphs only: a section break in them leaves it be.
    if (last >= s->charCount || s->chars[last].ch != 0x0D) continue;
    if (marks.setApart[static_cast<size_t>(last) + 1] != marks.setApart[static_cast<size_t>(first)]) continue;
    const bool cut = Split(layout, s->firstCp + first, s->firstCp + last + 1,
                           columns < kMaxIndexColumns ? columns : kMaxIndexColumns, &status);
    if (status != VK_SUCCESS) return status;
    if (cut) ++splits;
    i = last;
  }
  return VK_SUCCESS;
}
