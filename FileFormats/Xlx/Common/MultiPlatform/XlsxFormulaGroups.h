// Formula cells that share one formula: a column of "=B5+C5", "=B6+C6", ...
// differs only by each cell's own place, as the cells of a shared formula
// do. Such cells point at one rare block whose formula is the group's, read
// by the formula pass as a shared formula with the group's first cell as its
// master (its compiled form is replayed for the others). A kept formula of
// its own cost a cell about 56 bytes.
#ifndef VK_XLX_XLSXFORMULAGROUPS_H
#define VK_XLX_XLSXFORMULAGROUPS_H

#include <cstdint>
#include <string>
#include <unordered_map>

struct XlsxCellRare;

// The text with each relative reference written as its offset from the cell
// at `column`, `row` (absolute parts as they are): texts of one key are one
// formula moved. False for what it cannot tell apart from a reference with
// certainty (names, sheet and external references, whole rows or columns,
// array constants, error literals): such formulas stay the cell's own.
bool XlsxFormula_RelativeKey(const char* text, uint32_t column, uint32_t row, std::string* key);

// The shared rare blocks of one sheet's formula cells, by their key (the
// blocks are the sheet arena's).
class XlsxFormulaGroups {
 public:
  // Past this many groups, new formulas stay the cells' own.
  static constexpr size_t kMaxGroups = 4096;
  XlsxCellRare* Find(const std::string& key) const {
    const auto found = blocks_.find(key);
    return found == blocks_.end() ? nullptr : found->second;
  }
  bool Full() const { return blocks_.size() >= kMaxGroups; }
  // Throws std::bad_alloc.
  void Keep(const std::string& key, XlsxCellRare* block) { blocks_.emplace(key, block); }
  // The shared-formula index of a new group: below -1, apart from the file's.
  int32_t NextIndex() { return nextIndex_--; }

 private:
  std::unordered_map<std::string, XlsxCellRare*> blocks_;
  int32_t nextIndex_ = -2;
};

#endif
