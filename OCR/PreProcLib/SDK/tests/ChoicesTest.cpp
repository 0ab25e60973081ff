/*
 * Checks words held as parallel arrays, one entry per character, through reading from text,
 * growth, insertion, removal, joining, copying and reuse, and then the lifetime of the single
 * choices that lists are made of. Word operations, assignment and += among them, return a status:
 * 1 for success and a negative code for refused input. The last test makes and frees choices on
 * short-lived threads and compares the heap before and after, so it depends on both threads having
 * ended.
 */
#include <gtest/gtest.h>

#include <float.h>
#include <malloc.h>
#include <string.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ccstruct/choices.h"
#include "ccutil/char_code_set.h"

// Weak, so the program links without a sanitizer too; the address is then null, and the code below
// tests it before calling.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// A small set with entries of one, two and three bytes, so that character counts and byte counts
// differ in the tests.
struct SET {
  CHAR_CODE_SET set;
  SET() {
    for (const char* t : {"a", "b", "c", "é", "ﬁ", "f", "i"}) set.unichar_insert(t);
  }
  int id(const char* t) const { return set.unichar_to_id(t); }
};

// Uses EXPECT because an ASSERT cannot return from a function with a result. The lengths are small
// byte values, so they are copied by count, and they are asked for only when the caller wants
// them.
std::string Text(const WORD_CHOICE& w, const CHAR_CODE_SET& set, std::string* lengths = nullptr) {
  STRING text, lens;
  EXPECT_EQ(w.string_and_lengths(&set, &text, lengths ? &lens : nullptr), 1);
  if (lengths) *lengths = lens.length() ? std::string(lens.string(), static_cast<size_t>(lens.length())) : "";
  return text.length() ? text.string() : "";
}

TEST(WordChoice, FromTextSplitsLongestMatches) {
  SET s;
  WORD_CHOICE w;
  // The literal is split before the b because b is a hex digit and would otherwise be taken into
  // the \x81 escape.
  ASSERT_EQ(w.from_text("aé\xef\xac\x81" "b", &s.set), 1);
  ASSERT_EQ(w.length(), 4);
  EXPECT_EQ(w.unichar_ids[1], s.id("é"));
  EXPECT_EQ(w.unichar_ids[2], s.id("ﬁ"));
  std::string lengths;
  EXPECT_EQ(Text(w, s.set, &lengths), "aéﬁb");
  // One byte per character, holding how many bytes it takes in the text: 1, 2, 3 and 1.
  EXPECT_EQ(lengths, std::string("\x01\x02\x03\x01"));
  EXPECT_FLOAT_EQ(w.rating, 0);
  // A text that starts with no entry gives no characters; a known character
  // followed by an unreadable rest is one step with it (the character set's
  // rule), so one unknown character.
  WORD_CHOICE rest;
  ASSERT_EQ(rest.from_text("axb", &s.set), 1);
  ASSERT_EQ(rest.length(), 1);
  EXPECT_EQ(rest.unichar_ids[0], -1);
  for (const char* bad : {"", "xab"}) {
    WORD_CHOICE none;
    ASSERT_EQ(none.from_text(bad, &s.set), 1);
    EXPECT_EQ(none.length(), 0);
    // A text that yields nothing still leaves a usable word with room for 8, but with the worst
    // rating and certainty, where a text that was read has rating 0.
    EXPECT_EQ(none.capacity, 8);
    EXPECT_FLOAT_EQ(none.rating, FLT_MAX);
    EXPECT_FLOAT_EQ(none.certainty, -FLT_MAX);
  }
}

// Lengths that claim more bytes than the text holds are refused instead of
// being read past its end.
TEST(WordChoice, InitRefusesLengthsBeyondText) {
  SET s;
  WORD_CHOICE w;
  // The lengths end with a zero; 1 + 2 covers the 3 bytes of the text exactly.
  const char lengths_ok[] = {1, 2, 0};
  ASSERT_EQ(w.init("aé", lengths_ok, 3, nullptr, nullptr, 1.5f, -2.0f, nullptr, &s.set), 1);
  EXPECT_EQ(w.length(), 2);
  EXPECT_EQ(w.permuter, 3);
  const char too_long[] = {1, 20, 0};
  const char zero[] = {1, 0x7f, 0};
  // After the first character 2 bytes are left, while these lengths claim 20 and 127. The refused
  // word stays empty, without even the first character that did fit.
  for (const char* lengths : {too_long, zero}) {
    WORD_CHOICE v;
    EXPECT_EQ(v.init("aé", lengths, 3, nullptr, nullptr, 0, 0, nullptr, &s.set), -13);
    EXPECT_EQ(v.length(), 0);
  }
  WORD_CHOICE plain;
  // Without lengths the text is split by the set itself; the unknown x becomes id -1, which is
  // written out as a placeholder name.
  ASSERT_EQ(plain.init("abx", nullptr, 0, nullptr, nullptr, 0, 0, nullptr, &s.set), 1);
  EXPECT_EQ(plain.unichar_ids[2], -1);
  EXPECT_EQ(Text(plain, s.set), "ab__INV_UNICHAR__");
}

// Each array gets its own series of values, so an array that is left out, swapped or shifted when
// the word grows or is copied shows at the first wrong entry.
TEST(WordChoice, EveryArrayKeepsItsEntriesThroughGrowthAndCopy) {
  // Starting capacities, and lengths reached by appending.
  const int cases[][2] = {{0, 1}, {0, 9}, {1, 2}, {8, 8}, {8, 33}, {40, 41}, {3, 200}};
  for (const auto& c : cases) {
    WORD_CHOICE w;
    ASSERT_EQ(w.init_capacity(c[0]), 1);
    // Taking i modulo 251 keeps the count within a byte and out of step with capacities that are
    // powers of two.
    for (int i = 0; i < c[1]; ++i)
      ASSERT_EQ(w.append_unichar_id(100000 + i, static_cast<uint8_t>(i % 251), static_cast<int16_t>(1000 + i),
                                    static_cast<int16_t>(-1000 - i), static_cast<int16_t>(i * 3), 0.5f, -1.0f),
                1);
    ASSERT_GE(w.capacity, c[1]);
    WORD_CHOICE copy;
    // The copy starts with no room, so the assignment has to make its own before it takes the
    // entries.
    ASSERT_EQ(copy.init_capacity(0), 1);
    ASSERT_EQ(copy = w, 1);
    for (const WORD_CHOICE* word : {&w, &copy}) {
      ASSERT_EQ(word->length(), c[1]);
      for (int i = 0; i < c[1]; ++i) {
        SCOPED_TRACE(testing::Message() << "capacity " << c[0] << ", length " << c[1] << ", entry " << i);
        EXPECT_EQ(word->unichar_ids[i], 100000 + i);
        EXPECT_EQ(word->blob_counts[i], i % 251);
        EXPECT_EQ(word->value_a[i], 1000 + i);
        EXPECT_EQ(word->value_b[i], -1000 - i);
        EXPECT_EQ(word->value_c[i], i * 3);
      }
    }
  }
}

TEST(WordChoice, AResetWordIsAsAFreshOneWhateverItHeld) {
  // One word reused for inputs of other lengths, capacities and texts (a
  // reset of the same capacity keeps the arrays, another makes new ones):
  // after each reset it is a freshly made word of that capacity.
  SET s;
  WORD_CHOICE reused;
  // A length of 100 and then 3 at capacity 128 tests the kept arrays for leftovers; 41 characters
  // outgrow capacity 40, so the next reset to 40 has to bring the capacity back down.
  const int cases[][2] = {{128, 100}, {128, 3}, {40, 41}, {40, 0}, {8, 200}, {128, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "capacity " << c[0] << ", length " << c[1]);
    WORD_CHOICE fresh;
    ASSERT_EQ(fresh.init_capacity(c[0]), 1);
    ASSERT_EQ(reused.reset_capacity(c[0]), 1);
    EXPECT_EQ(reused.length(), 0);
    EXPECT_EQ(reused.capacity, fresh.capacity);
    EXPECT_EQ(reused.rating, fresh.rating);
    EXPECT_EQ(reused.certainty, fresh.certainty);
    EXPECT_EQ(reused.certainty_sum, fresh.certainty_sum);
    EXPECT_EQ(reused.permuter, fresh.permuter);
    EXPECT_EQ(reused.mark, fresh.mark);
    EXPECT_EQ(reused.blob_choices, nullptr);
    EXPECT_STREQ(reused.text.string(), "");
    EXPECT_STREQ(reused.unichar_lengths.string(), "");
    // Looks at the whole capacity although the length is 0: entries past the length must be zero
    // as well.
    for (int i = 0; i < c[0]; ++i) {
      ASSERT_EQ(reused.unichar_ids[i], 0) << i;
      ASSERT_EQ(reused.blob_counts[i], 0) << i;
      ASSERT_EQ(reused.value_a[i] | reused.value_b[i] | reused.value_c[i], 0) << i;
    }
    // Filled for the next round: characters, ratings, marks, a text.
    for (int i = 0; i < c[1]; ++i)
      ASSERT_EQ(reused.append_unichar_id(s.id(i % 2 ? "a" : "b"), 2, 7, 8, 9, 1.5f, -3.0f), 1);
    // Set by hand so that the next reset has something to clear in these fields too.
    reused.permuter = 5;
    reused.mark = 1;
    ASSERT_EQ(reused.string_and_lengths(&s.set, &reused.text, &reused.unichar_lengths), 1);
    // Both characters used are one byte long, so the text has as many bytes as the word has
    // characters.
    EXPECT_EQ(reused.text.length(), c[1]);
  }
  EXPECT_LT(reused.reset_capacity(-1), 0);
}

TEST(WordChoice, AppendGrowsAndKeepsEarlierCharacters) {
  WORD_CHOICE w;
  ASSERT_EQ(w.init_capacity(8), 1);
  for (int i = 0; i < 33; ++i) ASSERT_EQ(w.append_unichar_id(i, 1, 0, 0, 0, 0.5f, -float(i)), 1);
  // The capacity doubles when full: 8, 16, 32, then 64 for the 33rd character.
  EXPECT_EQ(w.capacity, 64);
  for (int i = 0; i < 33; ++i) EXPECT_EQ(w.unichar_ids[i], i);
  // Ratings add up, 33 times 0.5, while the certainty is the lowest one appended.
  EXPECT_FLOAT_EQ(w.rating, 16.5f);
  EXPECT_FLOAT_EQ(w.certainty, -32.0f);
  EXPECT_TRUE(w.contains_unichar_id(7));
  // The word now starts 0, 99, 1, 2 and has 34 entries; removing three from the front leaves 31,
  // starting with 2.
  ASSERT_EQ(w.insert_unichar_id(99, 2, 1), 1);
  EXPECT_EQ(w.unichar_ids[1], 99);
  EXPECT_EQ(w.unichar_ids[2], 1);
  ASSERT_EQ(w.remove_unichar_ids(0, 3), 1);
  EXPECT_EQ(w.length(), 31);
  EXPECT_EQ(w.unichar_ids[0], 2);
  // Off the end: nothing moves, the rest stays.
  ASSERT_EQ(w.remove_unichar_ids(29, 2), 1);
  EXPECT_EQ(w.length(), 29);
  EXPECT_EQ(w.unichar_ids[28], 30);
  ASSERT_EQ(w.append_unichar_id(31, 1, 0, 0, 0, 0.5f, -1.0f), 1);
  ASSERT_EQ(w.append_unichar_id(32, 1, 0, 0, 0, 0.5f, -1.0f), 1);
  EXPECT_EQ(w.unichar_ids[29], 31);
  EXPECT_EQ(w.length(), 31);
  // A run outside the word is reported and changes nothing.
  EXPECT_EQ(w.remove_unichar_ids(30, 5), -13);
  EXPECT_EQ(w.remove_unichar_ids(-1, 1), -13);
  EXPECT_EQ(w.length(), 31);
  // This word was never given a capacity, so the search must cope with having no entries at all.
  WORD_CHOICE empty;
  EXPECT_FALSE(empty.contains_unichar_id(0));
}

// A permuter of 0 gives way to the other one and equal ones stay, while two different nonzero ones
// become 10. Ratings are summed, 1 + 2, and the lower certainty is taken.
TEST(WordChoice, JoiningPermuters) {
  struct {
    uint8_t a, b, want;
  } cases[] = {{0, 5, 5}, {5, 3, 10}, {5, 0, 5}, {5, 5, 5}};
  for (auto& c : cases) {
    WORD_CHOICE x, y;
    x.init_capacity(8);
    y.init_capacity(8);
    x.permuter = c.a;
    y.permuter = c.b;
    x.append_unichar_id(1, 1, 0, 0, 0, 1, -1);
    y.append_unichar_id(2, 1, 0, 0, 0, 2, -3);
    ASSERT_EQ(x += y, 1);
    EXPECT_EQ(x.permuter, c.want);
    EXPECT_EQ(x.length(), 2);
    EXPECT_FLOAT_EQ(x.rating, 3);
    EXPECT_FLOAT_EQ(x.certainty, -3);
  }
}

// Assignment makes a deep copy of the choice lists, so the two words can be changed and destroyed
// apart.
TEST(WordChoice, BlobChoicesFollowCopies) {
  WORD_CHOICE source;
  source.init_capacity(8);
  source.append_unichar_id(1, 1, 0, 0, 0, 1, -1);
  auto* choices = new BLOB_CHOICE_LIST_CLIST;
  auto* list = new BLOB_CHOICE_LIST;
  list->append_element(new BLOB_CHOICE(1, 255, -1, 3, 4, 1.0f, -1.0f, 5));
  list->append_element(new BLOB_CHOICE(2, 0, 0, 0, 0, 2.0f, -2.0f, 0));
  choices->append(list);
  source.set_blob_choices(choices);
  WORD_CHOICE copy;
  copy.init_capacity(8);
  ASSERT_EQ(copy = source, 1);
  ASSERT_NE(copy.blob_choices, nullptr);
  EXPECT_NE(copy.blob_choices, source.blob_choices);
  // The outer list holds cells that point to the inner lists, so the way to a list leads through
  // the cell's data pointer.
  auto* copied = static_cast<BLOB_CHOICE_LIST*>(static_cast<PTR_CELL*>(copy.blob_choices->cells.first())->data);
  EXPECT_EQ(copied->length(), 2);
  EXPECT_EQ(copied->first_choice()->value_c, 5);
  WORD_CHOICE plain;
  plain.init_capacity(8);
  // Assigning a word without choice lists drops those held before; joining then starts from none
  // and takes on the one list of the source.
  ASSERT_EQ(copy = plain, 1);
  EXPECT_EQ(copy.blob_choices, nullptr);
  ASSERT_EQ(copy += source, 1);
  EXPECT_EQ(copy.blob_choices->length(), 1);

  void* refused = nullptr;
  // Reports success but hands over a new empty list in place of a copy; the caller has to delete
  // it.
  EXPECT_EQ(BLOB_CHOICE_LIST::refuse_copy(list, &refused), 1);
  EXPECT_TRUE(static_cast<BLOB_CHOICE_LIST*>(refused)->is_empty());
  BLOB_CHOICE_LIST::delete_list(refused);
  BLOB_CHOICE blank;
  EXPECT_EQ(blank.unichar_id, -1);
  EXPECT_FLOAT_EQ(blank.rating, FLT_MAX);
}

namespace choices_test {
// Bytes the C library (or a sanitizer's run-time) has handed out.
size_t HeapInUse() {
  // A sanitizer brings its own allocator, whose blocks the C library's counters would not show.
  if (__sanitizer_get_current_allocated_bytes) return __sanitizer_get_current_allocated_bytes();
  return mallinfo2().uordblks;
}
}  // namespace choices_test

// Freed choices are kept by the thread that frees them, to serve its later allocations, and go
// back to the heap when that thread ends. Hence the work is done on two threads, joined before the
// heap is measured again.
TEST(BlobChoice, FreedChoicesServeTheirThreadAsNewAndGoBackWhenItEnds) {
  constexpr int kChoices = 3000;
  const size_t before = choices_test::HeapInUse();
  std::vector<BLOB_CHOICE*> handed;
  std::thread([&] {
    std::vector<BLOB_CHOICE*> made;
    for (int i = 0; i < kChoices; ++i) {
      BLOB_CHOICE* c = new BLOB_CHOICE(i, 3, 2, 5, 6, 1.5f, -2.5f, 7);
      // Fields the constructor is not given are dirtied, so a reused block that is not fully set
      // up again shows below.
      c->next = c;
      c->reserved = 9;
      made.push_back(c);
    }
    // The addresses are noted before the blocks are freed; later they are only compared, not
    // followed.
    std::set<BLOB_CHOICE*> freed(made.begin(), made.end());
    for (BLOB_CHOICE* c : made) delete c;
    // Made again, blank and with values: as new, whichever block serves them.
    int reused = 0;
    for (int i = 0; i < kChoices; ++i) {
      BLOB_CHOICE* c =
          i % 2 ? new (std::nothrow) BLOB_CHOICE : new (std::nothrow) BLOB_CHOICE(i, 1, 0, 0, 0, 4.0f, -1.0f, 0);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->next, nullptr);
      EXPECT_EQ(c->reserved, 0u);
      EXPECT_EQ(c->unichar_id, i % 2 ? -1 : i);
      EXPECT_EQ(c->rating, i % 2 ? FLT_MAX : 4.0f);
      EXPECT_EQ(c->value_a, 0);
      EXPECT_EQ(c->value_c, 0);
      reused += freed.count(c) ? 1 : 0;
      handed.push_back(c);
    }
    // Without a sanitizer (which holds freed blocks back) they are the freed ones.
    if (!__sanitizer_get_current_allocated_bytes) {
      EXPECT_EQ(reused, kChoices);
    }
  }).join();
  // Freed through a list on another thread, which keeps them until it ends.
  std::thread([&] {
    // The list owns what is appended and frees it at the end of this block, as the copy does with
    // its own 3,000, so this thread frees twice as many as it was handed.
    BLOB_CHOICE_LIST list;
    for (BLOB_CHOICE* c : handed) list.append_element(c);
    BLOB_CHOICE_LIST copy;
    ASSERT_EQ(copy.deep_copy(list), 1);
    EXPECT_EQ(copy.length(), kChoices);
    EXPECT_EQ(static_cast<BLOB_CHOICE*>(copy.first())->unichar_id, 0);
  }).join();
  // Swapping with a temporary gives up the vector's storage, which clear would keep; 3,000
  // pointers of 8 bytes would use up half of the margin allowed below.
  std::vector<BLOB_CHOICE*>().swap(handed);
  const size_t after = choices_test::HeapInUse();
  // 3,000 kept choices would be some 144 KB.
  EXPECT_LT(after, before + 48 * 1024) << before << " -> " << after;
}

}  // namespace
