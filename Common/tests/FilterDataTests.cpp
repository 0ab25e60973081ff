/*
 * Checks how a filter data slot holds the blocks of several owners: nothing, one tagged block, or
 * a list block with one entry per owner. FilterData_AddBlock moves a slot from one state to the
 * next, FilterData_FindBlock looks a block up by tag in either form, and FilterData_ReserveList
 * makes room ahead of time. The tests build slots and lists by hand, call one of these, then
 * inspect the slot directly. Refused or failed calls must leave the slot as it was. Lists live on
 * the library heap and must be freed, while the blocks they point to are locals of the tests.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FilterData.h"
#include "TestFiles.h"
#include "vkkrn.h"

namespace {

// The tag comes first because lookups get only a pointer to the block and compare its tag.
struct Block {
  uint32_t tag;
  int payload;
};

// kindValue is the kind a block receives when it is added with VK_KIND_DEFAULT.
FilterDataSlot MakeSlot(int32_t kindValue = 7) {
  FilterDataSlot slot;
  std::memset(&slot, 0, sizeof slot);
  slot.KindValue = kindValue;
  return slot;
}

// Entries are given as block, size, kind and flags. The list comes from the library's allocator
// because AddBlock may free or replace it; a list that is not taken over has to be released with
// V_LocalFree.
FilterDataList* MakeList(std::initializer_list<FilterDataEntry> entries) {
  const int32_t n = static_cast<int32_t>(entries.size());
  auto* list = static_cast<FilterDataList*>(V_LocalAllocInit(1, FilterDataList_Size(n), VK_SRC));
  list->Tag = VK_TAG_LIST;
  list->Count = n;
  list->TotalSize = FilterDataList_Size(n);
  int i = 0;
  for (const auto& e : entries) list->Entries[i++] = e;
  return list;
}

// Frees only a list. A single block in a slot is a local variable of the test and must not reach
// V_LocalFree. Kind is left as it was, so the slot is not reset for further use.
void FreeSlotList(FilterDataSlot& slot) {
  if (slot.Kind == VK_KIND_LIST && slot.Block) V_LocalFree(slot.Block, VK_SRC);
  slot.Block = nullptr;
}

// Valid only while Kind is VK_KIND_LIST. Call it again after each successful add or reserve, since
// growing may replace the list and leave an older pointer dangling.
const FilterDataList* ListOf(const FilterDataSlot& slot) { return static_cast<const FilterDataList*>(slot.Block); }

}  // namespace

TEST(FilterData, ListSizeFormula) {
  // The size is 16 bytes of header plus 24 per entry: 16 + 24 = 40, 16 + 48 = 64, 16 + 120 = 136.
  EXPECT_EQ(FilterDataList_Size(1), 40u);
  EXPECT_EQ(FilterDataList_Size(2), 64u);
  EXPECT_EQ(FilterDataList_Size(5), 136u);
  EXPECT_EQ(sizeof(FilterDataEntry), 24u);
}

TEST(FilterData, NullBlockAndNullSlot) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  FilterDataSlot slot = MakeSlot();
  // Adding a null block counts as success and leaves the slot empty; only a null slot is an error.
  EXPECT_EQ(FilterData_AddBlock(&slot, 3, nullptr, 0), 1);
  EXPECT_EQ(Val(slot.Block), nullptr);
  EXPECT_EQ(FilterData_AddBlock(nullptr, 3, &a, 8), VK_ERR_NULL_POINTER);
  EXPECT_EQ(FilterData_FindBlock(nullptr, a.tag), nullptr);
}

TEST(FilterData, EmptySlotTakesBlockWithDefaultKind) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  FilterDataSlot slot = MakeSlot(42);
  ASSERT_EQ(FilterData_AddBlock(&slot, VK_KIND_DEFAULT, &a, sizeof a), 1);
  EXPECT_EQ(Val(slot.Block), &a);
  EXPECT_EQ(slot.Kind, 42);
  EXPECT_EQ(Val(slot.Size), sizeof a);
  EXPECT_EQ(FilterData_FindBlock(&slot, a.tag), &a);
  EXPECT_EQ(FilterData_FindBlock(&slot, VK_TAG('T', 'X', 'T', '0')), nullptr);
}

TEST(FilterData, SecondOwnerMakesTwoEntryListAndSameBlockChangesNothing) {
  Block docx{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block text{VK_TAG('T', 'X', 'T', '0'), 2};
  FilterDataSlot slot = MakeSlot(9);
  ASSERT_EQ(FilterData_AddBlock(&slot, 5, &text, 100), 1);
  // The second block turns the slot into a list. The block already there becomes entry 0 with its
  // own size and kind 5, and the new one follows with kind 9, taken from KindValue. The slot's
  // Size drops to 0 because the sizes now stand in the entries.
  ASSERT_EQ(FilterData_AddBlock(&slot, VK_KIND_DEFAULT, &docx, 200), 1);
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  EXPECT_EQ(Val(slot.Size), 0u);
  const FilterDataList* list = ListOf(slot);
  ASSERT_EQ(list->Tag, VK_TAG_LIST);
  ASSERT_EQ(list->Count, 2);
  EXPECT_EQ(list->TotalSize, 64u);
  EXPECT_EQ(Val(list->Entries[0].Block), &text);
  EXPECT_EQ(Val(list->Entries[0].Size), 100u);
  EXPECT_EQ(list->Entries[0].Kind, 5);
  EXPECT_EQ(Val(list->Entries[1].Block), &docx);
  EXPECT_EQ(Val(list->Entries[1].Size), 200u);
  EXPECT_EQ(list->Entries[1].Kind, 9);
  EXPECT_EQ(list->Entries[1].Flags, 0u);

  // Adding either block again changes nothing.
  const void* before = slot.Block;
  EXPECT_EQ(FilterData_AddBlock(&slot, 5, &text, 100), 1);
  EXPECT_EQ(FilterData_AddBlock(&slot, 9, &docx, 200), 1);
  // The same pointer shows that the list was not even rebuilt, beyond its count staying at 2.
  EXPECT_EQ(Val(slot.Block), before);
  EXPECT_EQ(ListOf(slot)->Count, 2);

  EXPECT_EQ(FilterData_FindBlock(&slot, docx.tag), &docx);
  EXPECT_EQ(FilterData_FindBlock(&slot, text.tag), &text);
  EXPECT_EQ(FilterData_FindBlock(&slot, VK_TAG('x', 's', 'l', 'x')), nullptr);

  // A third owner grows the list in place of the slot's block.
  Block xlsx{VK_TAG('x', 's', 'l', 'x'), 3};
  ASSERT_EQ(FilterData_AddBlock(&slot, 11, &xlsx, 300), 1);
  ASSERT_EQ(ListOf(slot)->Count, 3);
  // Three entries take 16 + 3 * 24 = 88 bytes. The list is fetched anew here, because the earlier
  // pointer may no longer be valid after growth.
  EXPECT_EQ(ListOf(slot)->TotalSize, 88u);
  EXPECT_EQ(Val(ListOf(slot)->Entries[2].Block), &xlsx);
  EXPECT_EQ(ListOf(slot)->Entries[2].Kind, 11);
  EXPECT_EQ(FilterData_FindBlock(&slot, xlsx.tag), &xlsx);
  FreeSlotList(slot);
}

TEST(FilterData, InvalidListsAreRefusedAndFindNothing) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block b{VK_TAG('T', 'X', 'T', '0'), 2};
  Block c{VK_TAG('x', 's', 'l', 'x'), 3};
  struct Case {
    const char* what;
    int32_t count;
    uint64_t total;
    uint64_t slotSize;
  };
  // Each case breaks one rule: a list needs at least 2 entries, its total must cover them (63 is
  // one short of 64), and a slot size other than 0 must equal the total.
  const Case cases[] = {
      {"count 1", 1, FilterDataList_Size(2), 0},
      {"total too small", 2, FilterDataList_Size(2) - 1, 0},
      {"slot size disagrees", 2, FilterDataList_Size(2), 12345},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    FilterDataList* list = MakeList({{&a, 1, 1, 0}, {&b, 2, 2, 0}});
    list->Count = k.count;
    list->TotalSize = k.total;
    FilterDataSlot slot = MakeSlot();
    slot.Block = list;
    slot.Kind = VK_KIND_LIST;
    slot.Size = k.slotSize;
    EXPECT_EQ(FilterData_AddBlock(&slot, 3, &c, 8), VK_ERR_INVALID_PARAMETER);
    EXPECT_EQ(Val(slot.Block), list);
    EXPECT_EQ(list->Count, k.count);
    // Block b does sit in entry 1, yet a list that fails the checks is not searched at all.
    EXPECT_EQ(FilterData_FindBlock(&slot, b.tag), nullptr);
    // A refused list stays with the caller, so it is freed here directly.
    V_LocalFree(list, VK_SRC);
  }
}

TEST(FilterData, SlotSizeMatchingTheListIsValidAndFollowsGrowth) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block b{VK_TAG('T', 'X', 'T', '0'), 2};
  Block c{VK_TAG('x', 's', 'l', 'x'), 3};
  FilterDataSlot slot = MakeSlot();
  slot.Block = MakeList({{&a, 1, 1, 0}, {&b, 2, 2, 0}});
  slot.Kind = VK_KIND_LIST;
  // A non-zero slot size is kept in step with the list: 64 for two entries becomes 88 after the
  // third.
  slot.Size = FilterDataList_Size(2);
  ASSERT_EQ(FilterData_AddBlock(&slot, 3, &c, 8), 1);
  EXPECT_EQ(Val(slot.Size), FilterDataList_Size(3));
  EXPECT_EQ(FilterData_FindBlock(&slot, c.tag), &c);
  FreeSlotList(slot);
}

TEST(FilterData, MergingAListBlockAppendsItsEntriesAndFreesIt) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block b{VK_TAG('T', 'X', 'T', '0'), 2};
  Block c{VK_TAG('x', 's', 'l', 'x'), 3};
  Block d{VK_TAG('V', 'W', 'K', 'T'), 4};
  // Taken before either list exists. Both lists add 2 to the count, a successful merge brings that
  // down to 1, and freeing the slot's list returns it to the start.
  const int64_t blocksBefore = V_GetMemoryBlockCount();
  FilterDataSlot slot = MakeSlot();
  slot.Block = MakeList({{&a, 10, 1, 0}, {&b, 20, 2, 1}});
  slot.Kind = VK_KIND_LIST;
  FilterDataList* merged = MakeList({{&c, 30, 3, 0xFF}, {&d, 40, 4, 2}});
  ASSERT_EQ(FilterData_AddBlock(&slot, VK_KIND_LIST, merged, FilterDataList_Size(2)), 1);
  const FilterDataList* list = ListOf(slot);
  ASSERT_EQ(list->Count, 4);
  EXPECT_EQ(Val(list->Entries[2].Block), &c);
  EXPECT_EQ(Val(list->Entries[2].Size), 30u);
  EXPECT_EQ(list->Entries[2].Kind, 3);
  // 0xFF & 3 = 3, whereas the 2 of the next entry passes unchanged.
  EXPECT_EQ(list->Entries[2].Flags, 3u);  // only the two low bits travel
  EXPECT_EQ(Val(list->Entries[3].Block), &d);
  EXPECT_EQ(list->Entries[3].Flags, 2u);
  EXPECT_EQ(list->Entries[1].Flags, 1u);
  // The merged list block was freed: only the slot's list remains.
  EXPECT_EQ(V_GetMemoryBlockCount(), blocksBefore + 1);
  FreeSlotList(slot);
  EXPECT_EQ(V_GetMemoryBlockCount(), blocksBefore);
}

TEST(FilterData, MergingIntoSingleBlockSlotAndRefusingBadMergedList) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block c{VK_TAG('x', 's', 'l', 'x'), 3};
  Block d{VK_TAG('V', 'W', 'K', 'T'), 4};
  FilterDataSlot slot = MakeSlot();
  ASSERT_EQ(FilterData_AddBlock(&slot, 1, &a, 10), 1);

  FilterDataList* bad = MakeList({{&c, 30, 3, 0}, {&d, 40, 4, 0}});
  // The stated size 999 disagrees with the list's 64 bytes. After the refusal the list still
  // belongs to the caller and is intact, which is what lets the next call pass it again.
  EXPECT_EQ(FilterData_AddBlock(&slot, VK_KIND_LIST, bad, 999), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Val(slot.Block), &a);
  EXPECT_EQ(slot.Kind, 1);

  // A size of 0 means that none is stated, so the same list is now accepted. The slot's single
  // block becomes entry 0 and the two merged entries follow it.
  ASSERT_EQ(FilterData_AddBlock(&slot, VK_KIND_LIST, bad, 0), 1);
  ASSERT_EQ(slot.Kind, VK_KIND_LIST);
  const FilterDataList* list = ListOf(slot);
  ASSERT_EQ(list->Count, 3);
  EXPECT_EQ(Val(list->Entries[0].Block), &a);
  EXPECT_EQ(Val(list->Entries[0].Size), 10u);
  EXPECT_EQ(list->Entries[0].Kind, 1);
  EXPECT_EQ(Val(list->Entries[1].Block), &c);
  EXPECT_EQ(Val(list->Entries[2].Block), &d);
  FreeSlotList(slot);
}

TEST(FilterData, AllocationFailureLeavesSlotUnchanged) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block b{VK_TAG('T', 'X', 'T', '0'), 2};
  FilterDataSlot slot = MakeSlot();
  ASSERT_EQ(FilterData_AddBlock(&slot, 1, &a, 10), 1);
  const int64_t limit = V_GetMemoryLimit();
  // Leaves 8 bytes of headroom, while the two-entry list that this add needs takes 64.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 8);
  const int status = FilterData_AddBlock(&slot, 2, &b, 20);
  // The limit applies beyond this test, so it is restored before any check is made. The status is
  // kept in a variable for that reason.
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(Val(slot.Block), &a);
  EXPECT_EQ(slot.Kind, 1);
  EXPECT_EQ(Val(slot.Size), 10u);
}

TEST(FilterData, FailedListGrowthLeavesSlotUnchanged) {
  Block a{VK_TAG('D', 'O', 'X', 'M'), 1};
  Block b{VK_TAG('T', 'X', 'T', '0'), 2};
  Block c{VK_TAG('x', 's', 'l', 'x'), 3};
  FilterDataSlot slot = MakeSlot();
  FilterDataList* list = MakeList({{&a, 1, 1, 0}, {&b, 2, 2, 0}});
  slot.Block = list;
  slot.Kind = VK_KIND_LIST;
  const int64_t limit = V_GetMemoryLimit();
  // The same 8 bytes of headroom, but now an existing list has to grow from 64 to 88 bytes. The
  // old list must survive the failed attempt with its pointer, count and total untouched.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 8);
  const int status = FilterData_AddBlock(&slot, 3, &c, 8);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(status, VK_ERR_NO_MEMORY);
  EXPECT_EQ(Val(slot.Block), static_cast<void*>(list));
  EXPECT_EQ(list->Count, 2);
  EXPECT_EQ(list->TotalSize, FilterDataList_Size(2));
  EXPECT_EQ(FilterData_FindBlock(&slot, c.tag), nullptr);
  EXPECT_EQ(FilterData_FindBlock(&slot, b.tag), &b);
  FreeSlotList(slot);
}

TEST(FilterData, ListCountOfASlot) {
  Block a{VK_TAG('A', 'A', 'A', 'A'), 1}, b{VK_TAG('B', 'B', 'B', 'B'), 2}, c{VK_TAG('C', 'C', 'C', 'C'), 3};
  int32_t count = -1;
  // A null block counts as 0 whatever its kind, and any block that is not of the list kind counts
  // as 1.
  EXPECT_EQ(FilterData_GetListCount(nullptr, 0, 7, &count), 1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(FilterData_GetListCount(&a, 0, 7, &count), 1);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FilterData_GetListCount(&a, 0, 7, nullptr), -814);
  FilterDataList* list = MakeList({{&a, 0, 7, 0}, {&b, 0, 8, 0}, {&c, 0, 9, 0}});
  EXPECT_EQ(FilterData_GetListCount(list, 0, VK_KIND_LIST, &count), 1);
  EXPECT_EQ(count, 3);
  // The slot size may be 0 or exactly the list's total, here 88.
  EXPECT_EQ(FilterData_GetListCount(list, FilterDataList_Size(3), VK_KIND_LIST, &count), 1);
  // A slot size other than the list's, a count below 2 or a short total: malformed.
  EXPECT_EQ(FilterData_GetListCount(list, 99, VK_KIND_LIST, &count), -13);
  list->Count = 1;
  EXPECT_EQ(FilterData_GetListCount(list, 0, VK_KIND_LIST, &count), -13);
  // Four entries would need 16 + 4 * 24 = 112 bytes, more than the 88 the list states.
  list->Count = 4;
  EXPECT_EQ(FilterData_GetListCount(list, 0, VK_KIND_LIST, &count), -13);
  EXPECT_EQ(FilterData_GetListCount(&a, 0, VK_KIND_LIST, &count), -13);
  V_LocalFree(list, VK_SRC);
}

namespace {

// A reserved list separates room from use: TotalSize tells how many entries fit, Count how many
// are filled. Reserving can therefore leave a Count of 0 or 1, and ReserveList accepts such a list
// again, although GetListCount reports a Count of 1 as malformed.
TEST(FilterDataReserveList, MakesRoomWhateverTheSlotHolds) {
  // Empty slot: an empty list.
  FilterDataSlot empty = MakeSlot();
  ASSERT_EQ(FilterData_ReserveList(&empty, 1), 1);
  EXPECT_EQ(empty.Kind, VK_KIND_LIST);
  EXPECT_EQ(empty.Size, 0u);
  EXPECT_EQ(ListOf(empty)->Count, 0);
  EXPECT_EQ(ListOf(empty)->TotalSize, FilterDataList_Size(1));
  FreeSlotList(empty);

  // A single block becomes entry 0.
  Block one = {VK_TAG('O', 'N', 'E', '1'), 0};
  FilterDataSlot single = MakeSlot();
  single.Block = &one;
  single.Size = 8;
  single.Kind = 4;
  ASSERT_EQ(FilterData_ReserveList(&single, 2), 1);
  ASSERT_EQ(single.Kind, VK_KIND_LIST);
  EXPECT_EQ(ListOf(single)->Count, 1);
  EXPECT_EQ(ListOf(single)->Entries[0].Block, &one);
  EXPECT_EQ(ListOf(single)->Entries[0].Kind, 4);
  // At least two entries must fit; more room is allowed, so only a lower bound is checked.
  EXPECT_GE(ListOf(single)->TotalSize, FilterDataList_Size(2));

  // The list grows with zeroed entries; a smaller request changes nothing.
  ASSERT_EQ(FilterData_ReserveList(&single, 5), 1);
  // Room for five entries is 16 + 5 * 24 = 136 bytes, while Count stays at 1.
  EXPECT_EQ(ListOf(single)->TotalSize, FilterDataList_Size(5));
  EXPECT_EQ(ListOf(single)->Entries[4].Block, nullptr);
  EXPECT_EQ(ListOf(single)->Entries[0].Block, &one);
  // Reserving never shrinks this list: asking for 2 after 5 succeeds and keeps the 136 bytes.
  ASSERT_EQ(FilterData_ReserveList(&single, 2), 1);
  EXPECT_EQ(ListOf(single)->TotalSize, FilterDataList_Size(5));
  FreeSlotList(single);

  // A malformed list and bad arguments are refused, the slot unchanged.
  FilterDataSlot broken = MakeSlot();
  FilterDataList* list = MakeList({{&one, 8, 5, 0}, {&one, 8, 5, 0}});
  // Nine entries would need 232 bytes, but the list states 64, so it is refused rather than grown.
  list->Count = 9;
  broken.Block = list;
  broken.Kind = VK_KIND_LIST;
  EXPECT_EQ(FilterData_ReserveList(&broken, 3), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(broken.Block, list);
  EXPECT_EQ(FilterData_ReserveList(&broken, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(FilterData_ReserveList(nullptr, 2), VK_ERR_NULL_POINTER);
  V_LocalFree(list, VK_SRC);
}

}  // namespace
