/*
 * Exercises circular linked lists whose elements carry their own links, the iterators that walk
 * and edit them, and lists of plain pointers. The tests supply allocation, release, comparison and
 * file access as callbacks, and mostly check a list by reading it back with a fresh iterator. An
 * element belongs to whichever list or variable holds it last, so each test clears its lists or
 * lets Owned do it. Serialised lists go out as a raw image of their holder with the count inside,
 * followed by the elements, and must be read back in that order.
 */
#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "ccutil/link_lists.h"

namespace {

struct ITEM : SLINK {
  int value = 0;
};
struct DITEM : DLINK {
  int value = 0;
};

ITEM* Item(int v) {
  ITEM* e = new ITEM;
  e->value = v;
  return e;
}
void Destroy(SLINK* e) { delete static_cast<ITEM*>(e); }
int Value(SLINK* e) { return static_cast<ITEM*>(e)->value; }

// Walks with an iterator of its own, so the iterators under test keep their places. An empty list
// ends the pass at once and gives an empty vector.
std::vector<int> Values(SLINK_LIST& list) {
  std::vector<int> out;
  SLINK_ITERATOR it(&list);
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) out.push_back(Value(it.data()));
  return out;
}

// Frees what is still in the list when the scope ends. Elements that were extracted or moved to
// another list are no longer reached from here and must be freed by their new holder.
struct Owned {
  SLINK_LIST list;
  explicit Owned(std::vector<int> values) {
    for (int v : values) list.append_element(Item(v));
  }
  ~Owned() { list.internal_clear(Destroy); }
};

TEST(LinkLists, ExtractEveryElementInOnePass) {
  Owned o({1, 2, 3, 4});
  SLINK_ITERATOR it(&o.list);
  int passes = 0;
  std::vector<int> seen;
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) {
    seen.push_back(Value(it.data()));
    // The element is freed before forward() runs, so the iterator has to go on without touching
    // it. This also removes the element on which the pass was marked, and the pass must still end;
    // the counter below stops an endless walk if it does not.
    Destroy(it.extract());
    ASSERT_LT(++passes, 10);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_TRUE(o.list.is_empty());
}

TEST(LinkLists, ExtractKeepsPlace) {
  Owned o({1, 2, 3});
  SLINK_ITERATOR it(&o.list);
  it.forward();  // at 2
  SLINK* two = it.extract();
  EXPECT_EQ(two->next, nullptr);
  // After the extraction the iterator stands in the gap between 1 and 3: one step back is 1, one
  // step ahead is 3, and forward() must not skip the 3.
  EXPECT_EQ(Value(it.data_relative(-1)), 1);
  EXPECT_EQ(Value(it.data_relative(1)), 3);
  EXPECT_EQ(Value(it.forward()), 3);
  Destroy(two);
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 3}));
  // Removing the last and adding after it makes the new element the last.
  SLINK* three = it.extract();
  Destroy(three);
  it.add_after_then_move(Item(9));
  EXPECT_EQ(Value(o.list.last), 9);
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 9}));
}

TEST(LinkLists, AppendThroughIterator) {
  SLINK_LIST empty;
  SLINK_ITERATOR e(&empty);
  e.append(Item(5));
  // Appending does not move the iterator, so on a list that was empty it has no current element
  // until forward() is called.
  EXPECT_EQ(e.data(), nullptr);
  EXPECT_EQ(Value(e.forward()), 5);
  empty.internal_clear(Destroy);

  Owned o({1, 2});
  SLINK_ITERATOR it(&o.list);  // at the first: prev moves to the new last
  it.append(Item(3));
  EXPECT_EQ(Value(it.data_relative(-1)), 3);
  it.move_to_last();
  it.append(Item(4));  // at the (old) last: next is the new one
  EXPECT_EQ(Value(it.forward()), 4);
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 2, 3, 4}));
}

TEST(LinkLists, AddListAfter) {
  Owned o({1, 4}), other({2, 3});
  SLINK_ITERATOR it(&o.list);
  // The elements are moved, not copied: 2 and 3 go in behind the current 1 and the source ends up
  // empty, so its destructor does not free them a second time.
  it.add_list_after(&other.list);
  EXPECT_TRUE(other.list.is_empty());
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 2, 3, 4}));
  Owned tail({5});
  it.move_to_last();
  it.add_list_after(&tail.list);
  EXPECT_EQ(Value(o.list.last), 5);
}

TEST(LinkLists, ExtractSublist) {
  Owned o({1, 2, 3, 4, 5});
  SLINK_ITERATOR a(&o.list), b(&o.list);
  a.forward();      // 2
  b.forward();
  b.forward();
  b.forward();      // 4
  SLINK_LIST run;
  // Both ends belong to the cut, so 2, 3 and 4 move to `run`, and the first iterator then steps on
  // to 5. A cut from first to last, as further down, leaves both iterators without a current
  // element.
  run.assign_to_sublist(&a, &b);
  EXPECT_EQ(Values(run), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 5}));
  EXPECT_EQ(Value(a.forward()), 5);
  run.internal_clear(Destroy);

  SLINK_ITERATOR c(&o.list), d(&o.list);
  d.move_to_last();
  SLINK_LIST whole;
  whole.assign_to_sublist(&c, &d);
  EXPECT_TRUE(o.list.is_empty());
  EXPECT_EQ(c.data(), nullptr);
  EXPECT_EQ(d.data(), nullptr);
  EXPECT_EQ(Values(whole), (std::vector<int>{1, 5}));
  whole.internal_clear(Destroy);

  Owned p({1, 2, 3});
  SLINK_ITERATOR e(&p.list), f(&p.list);
  f.forward();
  Destroy(f.extract());  // the other's current is gone: nothing is cut
  EXPECT_EQ(e.extract_sublist(&f), nullptr);
  EXPECT_EQ(Values(p.list), (std::vector<int>{1, 3}));
}

// Gets the addresses of two link pointers, as qsort would pass them for an array of pointers,
// hence the extra dereference.
int CompareItems(const void* a, const void* b) {
  return Value(*static_cast<SLINK* const*>(a)) - Value(*static_cast<SLINK* const*>(b));
}

TEST(LinkLists, SortAndAddSorted) {
  SLINK_LIST empty;
  EXPECT_EQ(empty.sort(CompareItems), 1);
  EXPECT_TRUE(empty.is_empty());
  Owned o({5, 1, 4, 1, 3, 9, 2, 6, 5, 3, 5});
  ASSERT_EQ(o.list.sort(CompareItems), 1);
  EXPECT_EQ(Values(o.list), (std::vector<int>{1, 1, 2, 3, 3, 4, 5, 5, 5, 6, 9}));
  EXPECT_EQ(o.list.length(), 11);
  ITEM* nine = Item(9);
  o.list.add_sorted(CompareItems, nine);  // equal to the last: goes after it
  EXPECT_EQ(o.list.last, nine);
  o.list.add_sorted(CompareItems, Item(0));
  o.list.add_sorted(CompareItems, Item(4));
  EXPECT_EQ(Values(o.list), (std::vector<int>{0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 5, 6, 9, 9}));
  int calls = 0;
  // The callback is a plain function pointer, so the lambda cannot capture `calls`; a static
  // pointer, set again on each run, reaches it instead.
  static int* counter;
  counter = &calls;
  SLINK_LIST none;
  none.internal_clear([](SLINK*) { ++*counter; });
  EXPECT_EQ(calls, 0);
}

TEST(LinkLists, SwapCurrent) {
  Owned o({1, 2, 3, 4}), q({7, 8});
  SLINK_ITERATOR a(&o.list), b(&o.list), c(&q.list);
  b.forward();  // adjacent: 1 and 2
  // The elements change places while the iterators keep theirs: `a` stays at the front and now
  // reads 2. The later swaps check that each list's `last` follows when its last element is
  // exchanged.
  a.swap_current(&b);
  EXPECT_EQ(Values(o.list), (std::vector<int>{2, 1, 3, 4}));
  EXPECT_EQ(Value(a.data()), 2);
  b.move_to_last();
  a.swap_current(&b);  // first and last
  EXPECT_EQ(Values(o.list), (std::vector<int>{4, 1, 3, 2}));
  EXPECT_EQ(Value(o.list.last), 2);
  c.forward();  // 8, the other list's last
  a.swap_current(&c);
  EXPECT_EQ(Values(o.list), (std::vector<int>{8, 1, 3, 2}));
  EXPECT_EQ(Values(q.list), (std::vector<int>{7, 4}));
  EXPECT_EQ(Value(q.list.last), 4);
  EXPECT_EQ(Value(a.forward()), 1);
}

TEST(LinkLists, DoublyLinkedSteps) {
  DLINK_LIST list;
  // Sized once, so the addresses handed to the list stay good. The vector owns the items, which is
  // why the list is cleared with a null callback at the end.
  std::vector<DITEM> items(5);
  for (int i = 0; i < 5; ++i) {
    items[i].value = i;
    list.append_element(&items[i]);
  }
  DLINK_ITERATOR it(&list);
  EXPECT_EQ(static_cast<DITEM*>(it.step_back())->value, 4);
  EXPECT_EQ(static_cast<DITEM*>(it.data_relative(-3))->value, 1);
  it.extract();  // 4
  EXPECT_EQ(static_cast<DITEM*>(it.step_back())->value, 3);
  DLINK* p = list.last;
  for (int i = 0; i < 4; ++i) EXPECT_EQ(p->next->prev, p);  // back links intact
  list.internal_clear(nullptr);
}

int WriteItem(FILE* f, const SLINK* e) {
  int32_t v = static_cast<const ITEM*>(e)->value;
  return fwrite(&v, 4, 1, f) == 1 ? 1 : -5;
}
int ReadItem(FILE* f, SLINK** out) {
  int32_t v;
  if (fread(&v, 4, 1, f) != 1) return -7;
  *out = Item(v);
  return 1;
}

struct HOLDER {
  int32_t id;
  SLINK_LIST items;
};

TEST(LinkLists, SerialiseCountThenElements) {
  for (std::vector<int> values : {std::vector<int>{}, std::vector<int>{3, 1, 4}}) {
    HOLDER h;
    h.id = 5;
    for (int v : values) h.items.append_element(Item(v));
    alignas(HOLDER) unsigned char image[sizeof(HOLDER)];
    memset(image, 0, sizeof image);
    memcpy(image, &h, sizeof h);
    // Works on the copy, since the live list still needs its pointers to write the elements. For
    // 3, 1, 4 the file gets the image and then three 4-byte values from WriteItem.
    h.items.prep_serialise(&reinterpret_cast<HOLDER*>(image)->items);
    FILE* f = tmpfile();
    fwrite(image, sizeof image, 1, f);
    ASSERT_EQ(h.items.internal_dump(f, WriteItem), 1);
    rewind(f);
    alignas(HOLDER) unsigned char back[sizeof(HOLDER)];
    ASSERT_EQ(fread(back, sizeof back, 1, f), 1u);
    auto* r = reinterpret_cast<HOLDER*>(back);
    ASSERT_EQ(r->items.internal_de_dump(f, ReadItem), 1);
    EXPECT_EQ(Values(r->items), values);
    r->items.internal_clear(Destroy);
    h.items.internal_clear(Destroy);
    fclose(f);
  }
  // A count larger than the file holds ends at the short read; what was read stays owned.
  FILE* f = tmpfile();
  int32_t one = 1;
  fwrite(&one, 4, 1, f);
  rewind(f);
  SLINK_LIST claimed;
  int64_t count = 1000000;
  // Puts a count of a million where a list read from a file would hold it, while the file has one
  // value. The second ReadItem fails, its -7 is handed on, and the one element already linked has
  // to be freed here.
  memcpy(static_cast<void*>(&claimed), &count, sizeof count);
  EXPECT_EQ(claimed.internal_de_dump(f, ReadItem), -7);
  EXPECT_EQ(claimed.length(), 1);
  claimed.internal_clear(Destroy);
  fclose(f);
}

int CompareData(const void* a, const void* b) {
  return *static_cast<int* const*>(a)[0] - *static_cast<int* const*>(b)[0];
}

TEST(LinkLists, PointerLists) {
  int values[] = {4, 2, 9, 2};
  PTR_LIST list;
  for (int& v : values) ASSERT_EQ(list.append(&v), 1);
  ASSERT_EQ(list.sort(CompareData), 1);
  PTR_ITERATOR it(&list);
  std::vector<int> seen;
  for (it.mark_pass_start(); !it.pass_done(); it.forward()) seen.push_back(*static_cast<int*>(it.data()));
  EXPECT_EQ(seen, (std::vector<int>{2, 2, 4, 9}));
  // With the flag set, a value that compares equal to one in the list is left out, yet the call
  // still reports success.
  EXPECT_EQ(list.add_sorted(CompareData, true, &values[2]), 1);  // already there
  EXPECT_EQ(list.length(), 4);
  int three = 3;
  EXPECT_EQ(list.add_sorted(CompareData, true, &three), 1);
  EXPECT_EQ(list.length(), 5);
  EXPECT_EQ(*static_cast<int*>(it.move_to_last()), 9);
  EXPECT_EQ(*static_cast<int*>(it.extract()), 9);
  EXPECT_EQ(list.length(), 4);

  PTR_LIST image_source;
  for (int& v : values) image_source.append(&v);
  alignas(PTR_LIST) unsigned char image[sizeof(PTR_LIST)] = {};
  image_source.prep_serialise(reinterpret_cast<PTR_LIST*>(image));
  FILE* f = tmpfile();
  ASSERT_EQ(image_source.internal_dump(f, [](FILE* s, const void* d) {
    return fwrite(d, sizeof(int), 1, s) == 1 ? 1 : -5;
  }), 1);
  rewind(f);
  auto* back = reinterpret_cast<PTR_LIST*>(image);
  // Static because the reading lambda cannot capture, and sized before reading because the list
  // keeps addresses of its slots; growing the vector later could move them.
  static std::vector<int> storage;
  storage.assign(8, 0);
  static size_t used;
  used = 0;
  ASSERT_EQ(back->internal_de_dump(f, [](FILE* s, void** out) {
    int* slot = &storage[used++];
    if (fread(slot, sizeof(int), 1, s) != 1) return -7;
    *out = slot;
    return 1;
  }), 1);
  EXPECT_EQ(back->length(), 4);
  EXPECT_EQ(*static_cast<int*>(back->cells.last == nullptr ? nullptr : static_cast<PTR_CELL*>(back->cells.last)->data), 2);
  // The list lives in a raw byte array, so no destructor runs unless it is called here.
  back->~PTR_LIST();
  fclose(f);
}

}  // namespace
