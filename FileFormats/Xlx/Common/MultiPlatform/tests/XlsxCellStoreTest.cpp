// The sheet's cell store: order, lookup, stable cells and duplicate keys
// under every insertion order a file or the conditional-format pass can give.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "XlsxCells.h"
#include "vkstatus.h"

using namespace testing;

namespace xlsx_cell_store_test {

struct StoreOrderCase {
  const char* what;
  std::vector<XlsxCellKey> keys;  // in insertion order; may repeat
};

std::vector<XlsxCellKey> DenseKeys(uint32_t rows, uint32_t columns) {
  std::vector<XlsxCellKey> keys;
  for (uint32_t r = 1; r <= rows; ++r)
    for (uint32_t c = 1; c <= columns; ++c) keys.push_back(XlsxCellKey{c, r});
  return keys;
}

std::vector<StoreOrderCase> StoreOrderCases() {
  std::vector<StoreOrderCase> cases;
  cases.push_back({"dense in order", DenseKeys(100, 10)});
  std::vector<XlsxCellKey> reversed = DenseKeys(100, 10);
  std::reverse(reversed.begin(), reversed.end());
  cases.push_back({"dense reversed", reversed});
  std::vector<XlsxCellKey> shuffled = DenseKeys(60, 30);
  std::mt19937 random(7);
  std::shuffle(shuffled.begin(), shuffled.end(), random);
  cases.push_back({"shuffled", shuffled});
  // The row and column limits, far apart, and repeats of the same keys.
  cases.push_back({"sparse limits",
                   {{1, 1}, {16384, 1}, {1, 1048576}, {16384, 1048576}, {300, 5000}, {1, 1}, {16384, 1048576}}});
  // A sheet read in order, then placeholders filling the gaps of a range.
  std::vector<XlsxCellKey> gaps;
  for (uint32_t r = 1; r <= 400; ++r) gaps.push_back(XlsxCellKey{1 + (r % 2) * 4, r});
  for (uint32_t r = 1; r <= 400; ++r)
    for (uint32_t c = 1; c <= 5; ++c) gaps.push_back(XlsxCellKey{c, r});
  cases.push_back({"placeholders between read cells", gaps});
  return cases;
}

TEST(XlsxCellStoreTest, OrderLookupAndStableCellsForEveryInsertionOrder) {
  for (const StoreOrderCase& c : StoreOrderCases()) {
    XlsxSheetCells cells;
    std::vector<std::pair<XlsxCellKey, XlsxCell*>> placed;
    std::vector<XlsxCellKey> distinct;
    for (size_t i = 0; i < c.keys.size(); ++i) {
      XlsxCell fresh;
      fresh.style = static_cast<int32_t>(i);
      const auto result = cells.map.emplace(c.keys[i], fresh);
      XlsxCell* cell = &result.first->second;
      const bool seen = std::any_of(distinct.begin(), distinct.end(), [&](const XlsxCellKey& k) {
        return k.row == c.keys[i].row && k.column == c.keys[i].column;
      });
      ASSERT_EQ(result.second, !seen) << c.what << " at " << i;
      if (!seen) {
        distinct.push_back(c.keys[i]);
        placed.push_back({c.keys[i], cell});
      }
      // The first cell under a key stays.
      ASSERT_EQ(cell->row, c.keys[i].row) << c.what;
      ASSERT_EQ(cell->column, c.keys[i].column) << c.what;
    }
    ASSERT_EQ(cells.map.size(), distinct.size()) << c.what;
    std::vector<XlsxCellKey> sorted = distinct;
    std::sort(sorted.begin(), sorted.end());
    size_t n = 0;
    for (auto& entry : cells.map) {
      ASSERT_LT(n, sorted.size()) << c.what;
      EXPECT_EQ(entry.first.row, sorted[n].row) << c.what << " at " << n;
      EXPECT_EQ(entry.first.column, sorted[n].column) << c.what << " at " << n;
      EXPECT_EQ(entry.second.row, entry.first.row) << c.what;
      ++n;
    }
    EXPECT_EQ(n, sorted.size()) << c.what;
    // The list by position, as inserted and once compacted, then with one
    // more cell in the middle (which may split a full chunk again).
    auto expectList = [&](const char* when) {
      ASSERT_EQ(cells.list.size(), sorted.size()) << c.what << when;
      size_t at = 0;
      for (XlsxCell* cell : cells.list) {
        ASSERT_EQ(cells.list[at], cell) << c.what << when << " at " << at;
        EXPECT_EQ(cell->row, sorted[at].row) << c.what << when << " at " << at;
        EXPECT_EQ(cell->column, sorted[at].column) << c.what << when << " at " << at;
        ++at;
      }
      EXPECT_EQ(at, sorted.size()) << c.what << when;
    };
    expectList(", inserted");
    cells.map.Compact();
    expectList(", compacted");
    const XlsxCellKey middle{20000, sorted[sorted.size() / 2].row};
    if (cells.map.emplace(middle, XlsxCell()).second) {
      sorted.insert(std::lower_bound(sorted.begin(), sorted.end(), middle), middle);
      expectList(", one more");
      cells.map.Compact();
      expectList(", compacted again");
    }
    EXPECT_EQ(cells.map.begin()->first.row, sorted.front().row) << c.what;
    EXPECT_EQ(cells.map.rbegin()->first.row, sorted.back().row) << c.what;
    EXPECT_EQ(cells.map.rbegin()->first.column, sorted.back().column) << c.what;
    // Cells keep their address and first values through later inserts.
    for (const auto& p : placed) {
      const auto found = cells.map.find(p.first);
      ASSERT_NE(found, cells.map.end()) << c.what;
      EXPECT_EQ(&found->second, p.second) << c.what;
      EXPECT_EQ(cells.map.count(p.first), 1u) << c.what;
    }
    // Lower bounds of keys between and beyond the cells.
    for (const XlsxCellKey& probe : std::vector<XlsxCellKey>{{0, 0}, {2, 3}, {16384, 1048575}, {1, 1048577}}) {
      const auto expected = std::lower_bound(sorted.begin(), sorted.end(), probe);
      const auto got = cells.map.lower_bound(probe);
      if (expected == sorted.end()) {
        EXPECT_EQ(got, cells.map.end()) << c.what;
      } else {
        ASSERT_NE(got, cells.map.end()) << c.what;
        EXPECT_EQ(got->first.row, expected->row) << c.what;
        EXPECT_EQ(got->first.column, expected->column) << c.what;
      }
      EXPECT_EQ(cells.map.count(probe), std::binary_search(sorted.begin(), sorted.end(), probe) ? 1u : 0u) << c.what;
    }
  }
}

TEST(XlsxCellStoreTest, EmptyStoreHasNoEntries) {
  XlsxSheetCells cells;
  EXPECT_TRUE(cells.map.empty());
  EXPECT_EQ(cells.map.begin(), cells.map.end());
  EXPECT_EQ(cells.map.rbegin(), cells.map.end());
  EXPECT_EQ(cells.map.find(XlsxCellKey{1, 1}), cells.map.end());
  EXPECT_EQ(cells.map.lower_bound(XlsxCellKey{1, 1}), cells.map.end());
}

// A hostile file writing many cells from the last to the first stays
// linear enough: each insert moves at most a chunk and the chunk list.
TEST(XlsxCellStoreTest, ManyCellsInReverseOrder) {
  XlsxSheetCells cells;
  constexpr uint32_t kRows = 100000;
  for (uint32_t r = kRows; r >= 1; --r) {
    XlsxCell fresh;
    fresh.style = static_cast<int32_t>(r);
    ASSERT_TRUE(cells.map.emplace(XlsxCellKey{2, r}, fresh).second);
  }
  ASSERT_EQ(cells.map.size(), size_t{kRows});
  uint32_t expected = 1;
  for (const auto& entry : cells.map) {
    ASSERT_EQ(entry.first.row, expected);
    ASSERT_EQ(entry.second.style, static_cast<int32_t>(expected));
    ++expected;
  }
}

// Sheets read at the same time, each arena making its next huge blocks on
// helper threads; one stops growing halfway (as a sheet does once its rows
// are read) and goes on allocating: every cell keeps what it was given.
TEST(XlsxCellStoreTest, LargeSheetsFilledAtOnceKeepTheirCells) {
  constexpr uint32_t kRows = 60000, kColumns = 4;
  std::vector<std::thread> readers;
  std::atomic<int> wrong{0};
  for (int sheet = 0; sheet < 4; ++sheet)
    readers.emplace_back([sheet, &wrong] {
      XlsxSheetCells cells;
      for (uint32_t r = 1; r <= kRows; ++r) {
        if (sheet % 2 && r == kRows / 2) cells.arena.StopGrowing();
        for (uint32_t c = 1; c <= kColumns; ++c) {
          XlsxCell fresh;
          fresh.number = r * 10.0 + c + sheet;
          if (!cells.map.emplace(XlsxCellKey{c, r}, fresh).second) ++wrong;
        }
      }
      if (cells.map.size() != size_t{kRows} * kColumns) ++wrong;
      for (const auto& entry : cells.map)
        if (entry.second.number != entry.first.row * 10.0 + entry.first.column + sheet) ++wrong;
    });
  for (std::thread& reader : readers) reader.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(XlsxCellStoreTest, ArenaTextsAndInsertOfAnExistingKey) {
  XlsxSheetCells cells;
  char* text = cells.arena.CopyText("12.5%", 5);
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "12.5%");
  EXPECT_EQ(cells.arena.CopyText(nullptr, 0), nullptr);
  XlsxCell first;
  first.style = 3;
  first.text = text;
  first.storeBits = kXlsxCellTextInArena;
  auto placed = cells.map.emplace(XlsxCellKey{4, 9}, first);
  ASSERT_TRUE(placed.second);
  // A repeated reference keeps the first cell; the newcomer's heap text is freed.
  XlsxCell again;
  again.style = 8;
  again.text = XlsxStrDup("later");
  const auto kept = XlsxCellMap_Insert(&cells.map, cells.map.end(), XlsxCellKey{4, 9}, &again);
  EXPECT_EQ(&kept->second, &placed.first->second);
  EXPECT_EQ(kept->second.style, 3);
  EXPECT_EQ(again.text, nullptr);
  EXPECT_EQ(cells.map.size(), 1u);
  // The arena text is not given to the heap's free.
  XlsxCellData_Free(&kept->second);
  EXPECT_EQ(kept->second.text, nullptr);
  EXPECT_EQ(kept->second.storeBits, 0);
}

// The record keeps 16 bits of column: the last column of a sheet is stored
// whole, a key past what the record holds is refused (no memory, as any
// failed insert) and the map stays as it was.
TEST(XlsxCellStoreTest, ColumnsUpToTheRecordsWidth) {
  XlsxSheetCells cells;
  const XlsxCell fresh;
  const XlsxCellKey keys[] = {{16384, 1048576}, {kXlsxCellMaxColumn, 2}};
  for (const XlsxCellKey& key : keys) {
    const auto placed = cells.map.emplace(key, fresh);
    ASSERT_TRUE(placed.second);
    EXPECT_EQ(placed.first->second.column, key.column);
    EXPECT_EQ(cells.map.find(key).Cell(), &placed.first->second);
  }
  EXPECT_THROW(cells.map.emplace(XlsxCellKey{kXlsxCellMaxColumn + 1, 3}, fresh), std::bad_alloc);
  EXPECT_EQ(cells.map.size(), 2u);
  EXPECT_EQ(cells.map.find(XlsxCellKey{kXlsxCellMaxColumn + 1, 3}), cells.map.end());
  EXPECT_EQ(cells.map.find(XlsxCellKey{0, 3}), cells.map.end());
}

// The small states share bits: setting one leaves the others, and the merged
// range lives in the rare block only for the cells that are merged.
TEST(XlsxCellStoreTest, PackedStatesAndTheMergedRange) {
  XlsxSheetCells cells;
  XlsxCell* cell = &cells.map.emplace(XlsxCellKey{3, 4}, XlsxCell()).first->second;
  EXPECT_EQ(cell->kind, kXlsxCellUnknown);
  EXPECT_EQ(cell->noValue, 1);
  cell->kind = kXlsxCellFormulaString;
  cell->storeBits |= kXlsxCellRichShared | kXlsxCellTextInArena;
  cell->placeholder = 1;
  EXPECT_EQ(cell->kind, kXlsxCellFormulaString);
  EXPECT_EQ(cell->storeBits, kXlsxCellRichShared | kXlsxCellTextInArena);
  EXPECT_EQ(cell->noValue, 1);
  EXPECT_EQ(cell->merged, 0);
  EXPECT_EQ(cell->evaluated, 0);
  EXPECT_EQ(cell->column, 3u);
  EXPECT_EQ(XlsxCell_MergedIndex(cell), -1);
  ASSERT_EQ(XlsxCell_SetMergedIndex(cell, -1, &cells.arena), 1);
  EXPECT_EQ(cell->rare, nullptr);
  ASSERT_EQ(XlsxCell_SetMergedIndex(cell, 7, &cells.arena), 1);
  ASSERT_NE(cell->rare, nullptr);
  EXPECT_EQ(XlsxCell_MergedIndex(cell), 7);
  EXPECT_EQ(XlsxCell_Element(cell), nullptr);
  EXPECT_TRUE(cell->storeBits & kXlsxCellRareInArena);
  EXPECT_TRUE(cell->storeBits & kXlsxCellRichShared);
  ASSERT_EQ(XlsxCell_SetMergedIndex(cell, -1, &cells.arena), 1);
  EXPECT_EQ(XlsxCell_MergedIndex(cell), -1);
  EXPECT_EQ(XlsxCell_SetMergedIndex(nullptr, 1), VK_ERR_INVALID_PARAMETER);
}

}  // namespace xlsx_cell_store_test
