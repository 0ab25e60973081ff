/*
 * Checks singly linked lists of untyped pointers and an array of pointers that grows. Calls that
 * can change the head of a list or move the array hand the new pointer back, and the tests go on
 * with that one. The cells do not own their data: destroy_list is used on literals, while
 * destroy_nodes also frees the items.
 */
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "cutil/plain_list.h"

namespace {

// Joins the items in list order, so one comparison checks content, order and length; a null list
// gives an empty string.
std::string Texts(LIST list) {
  std::string s;
  for (; list; list = list->next) s += static_cast<const char*>(list->data);
  return s;
}

// The cells point straight at the literals, so a list made here must end with destroy_list;
// destroy_nodes would try to free memory that is not on the heap.
LIST Build(std::initializer_list<const char*> items) {
  LIST list = nullptr;
  for (const char* item : items) EXPECT_EQ(push_last(list, const_cast<char*>(item), &list), ENGINE_OK);
  return list;
}

TEST(PlainList, PushPopCountNth) {
  LIST list = Build({"a", "b", "c"});
  EXPECT_EQ(Texts(list), "abc");
  EXPECT_EQ(count_list_cells(list), 3);
  // Positions count from 0, so in a list of three, position 2 is the last cell and position 3
  // gives null.
  EXPECT_EQ(nth_cell(list, 0), list);
  EXPECT_STREQ(static_cast<char*>(nth_cell(list, 2)->data), "c");
  EXPECT_EQ(nth_cell(list, 3), nullptr);
  EXPECT_EQ(last(list), nth_cell(list, 2));
  ASSERT_EQ(push(list, const_cast<char*>("z"), &list), ENGINE_OK);
  EXPECT_EQ(Texts(list), "zabc");
  list = pop(list);
  EXPECT_EQ(Texts(list), "abc");
  LIST head = list;
  // The new head is not handed back, so the item goes into the existing head cell and the old
  // first item moves behind it. Whoever holds the head can keep using it.
  ASSERT_EQ(insert_front(list, const_cast<char*>("y")), ENGINE_OK);
  EXPECT_EQ(list, head);
  EXPECT_EQ(Texts(list), "yabc");
  // Without a head cell there is no place for the item, yet the call reports success.
  EXPECT_EQ(insert_front(nullptr, const_cast<char*>("y")), ENGINE_OK);
  list = join_lists(list, Build({"d"}));
  EXPECT_EQ(Texts(list), "yabcd");
  EXPECT_EQ(destroy_list(list), nullptr);
}

TEST(PlainList, ReverseAndDelete) {
  LIST list = Build({"a", "b", "c", "b"});
  LIST copy = nullptr;
  ASSERT_EQ(reverse_copy(list, &copy), ENGINE_OK);
  EXPECT_EQ(Texts(copy), "bcba");
  destroy_list(copy);
  list = delete_d(nullptr, list, const_cast<char*>("a"), nullptr);
  EXPECT_EQ(Texts(list), "bcb");
  // Every match goes, here the first and the last cell, which is why the returned head must
  // replace the old one.
  list = delete_d(nullptr, list, const_cast<char*>("b"), nullptr);
  EXPECT_EQ(Texts(list), "c");
  EXPECT_EQ(find_cell(nullptr, list, const_cast<char*>("c"), nullptr), list);
  EXPECT_EQ(find_cell(nullptr, list, const_cast<char*>("q"), nullptr), nullptr);
  void* data = list->data;
  EXPECT_EQ(find_cell(nullptr, list, data, same_pointer), list);
  list = delete_d(nullptr, list, const_cast<char*>("c"), nullptr);
  EXPECT_EQ(list, nullptr);
  LIST reversed = nullptr;
  list = Build({"x", "y"});
  // Only the result is destroyed afterwards: reverse uses up its source, while the source of
  // reverse_copy above stays in use.
  ASSERT_EQ(reverse(list, &reversed), ENGINE_OK);
  EXPECT_EQ(Texts(reversed), "yx");
  destroy_list(reversed);
}

TEST(PlainList, InsertSortedUnique) {
  LIST list = Build({"b", "d"});
  LIST head = list;
  // An item already in the list is no error and adds no cell.
  ASSERT_EQ(insert_sorted_unique(nullptr, list, const_cast<char*>("d"), nullptr, &list), ENGINE_OK);
  EXPECT_EQ(Texts(list), "bd");
  // The item sorts before the head, yet the head cell stays the same one, as with insert_front.
  ASSERT_EQ(insert_sorted_unique(nullptr, list, const_cast<char*>("a"), nullptr, &list), ENGINE_OK);
  EXPECT_EQ(list, head);
  EXPECT_EQ(Texts(list), "abd");
  ASSERT_EQ(insert_sorted_unique(nullptr, list, const_cast<char*>("c"), nullptr, &list), ENGINE_OK);
  ASSERT_EQ(insert_sorted_unique(nullptr, list, const_cast<char*>("e"), nullptr, &list), ENGINE_OK);
  EXPECT_EQ(Texts(list), "abcde");
  destroy_list(list);
  LIST empty = nullptr;
  // A null list is a valid start: the new head comes back through the last argument.
  ASSERT_EQ(insert_sorted_unique(nullptr, nullptr, const_cast<char*>("q"), nullptr, &empty), ENGINE_OK);
  EXPECT_EQ(Texts(empty), "q");
  destroy_list(empty);
}

TEST(PlainList, DestroyNodesFreesData) {
  LIST list = nullptr;
  // Heap copies, because destroy_nodes with a null destructor frees the items as well as the
  // cells.
  push(list, strdup("one"), &list);
  push(list, strdup("two"), &list);
  destroy_nodes(list, nullptr);
}

TEST(PointerArray, GrowsAndInserts) {
  POINTER_ARRAY* array = nullptr;
  ASSERT_EQ(array_new(nullptr, 0, &array), ENGINE_OK);
  // Asking for 0 still gives room for 2. Both pushes fit, and the third entry doubles the room to
  // 4.
  EXPECT_EQ(array->capacity, 2);
  int a, b, c;
  ASSERT_EQ(array_push(nullptr, array, &a, &array), ENGINE_OK);
  ASSERT_EQ(array_push(nullptr, array, &b, &array), ENGINE_OK);
  EXPECT_EQ(array->capacity, 2);
  ASSERT_EQ(array_insert_at(nullptr, array, 0, &c, &array), ENGINE_OK);
  EXPECT_EQ(array->capacity, 4);
  ASSERT_EQ(array->count, 3);
  EXPECT_EQ(array->entries[0], &c);
  EXPECT_EQ(array->entries[1], &a);
  EXPECT_EQ(array->entries[2], &b);
  // Slots past the count are null after growing.
  EXPECT_EQ(array->entries[3], nullptr);
  // Position 5 is beyond the three entries. The array pointer is also the output of both refused
  // calls and is freed below, so it has to keep its value.
  EXPECT_EQ(array_insert_at(nullptr, array, 5, &c, &array), -13);
  EXPECT_EQ(array_new(nullptr, -1, &array), -13);
  array_free(array);
}

TEST(PlainList, CellsMadeAgainAreBlank) {
  static char item[] = "x";
  // Later rounds can be served by cells freed in earlier ones, which held data and links; a new
  // cell must show neither.
  for (int round = 0; round < 3; ++round) {
    LIST list = Build({item, item, item, item});
    for (LIST cell = list; cell; cell = cell->next) EXPECT_EQ(cell->data, item) << round;
    destroy_list(list);
    LIST_CELL* cell = new_list_cell();
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->data, nullptr) << round;
    EXPECT_EQ(cell->next, nullptr) << round;
    free_list_cell(cell);
  }
}

}  // namespace
