/*
 * Exercises the circular linked lists through their iterator, then the routines that count, copy,
 * free and convert the records kept on them. The list tests share a small node type and a holder
 * that frees whatever is still linked when a block ends, so a node taken out has to be destroyed
 * by hand. Later tests build their records directly and check the status as well as the result: 1
 * means success and -13 a refused argument.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccmain/control_lists.h"
#include "ccmain/plain_choice.h"
#include "ccmain/plain_choice_words.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/chain_outline.h"
#include "ccstruct/choices.h"
#include "ccstruct/chop_blob.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/seg_records.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "classify/classifier.h"
#include "ccutil/engine_string.h"
#include "ccutil/link_lists.h"

namespace {

struct Item : SLINK {
  int value;
  explicit Item(int v) : value(v) {}
};
// The link is cast back to Item so that delete sees the type that new made.
void Destroy(SLINK* p) { delete static_cast<Item*>(p); }
// Null reads as -1, so a missing neighbour fails a comparison instead of crashing. Items therefore
// need values other than -1.
int Value(SLINK* p) { return p ? static_cast<Item*>(p)->value : -1; }
// The list is a ring with no null at its end, so the walk stops on meeting the first element
// again. The empty case returns early because the loop body runs before its test.
std::vector<int> Values(const SLINK_LIST& list) {
  std::vector<int> out;
  if (list.is_empty()) return out;
  SLINK* p = list.first();
  do {
    out.push_back(Value(p));
    p = p->next;
  } while (p != list.first());
  return out;
}
struct Owned {
  SLINK_LIST list;
  explicit Owned(std::initializer_list<int> values) {
    for (int v : values) list.append_element(new Item(v));
  }
  ~Owned() { list.internal_clear(Destroy); }
};

TEST(ControlLists, BlankStrings) {
  for (int count : {0, 3, 40}) {
    STRING* text = nullptr;
    ASSERT_EQ(1, make_blank_string(count, &text));
    ASSERT_NE(nullptr, text);
    // string() may be null for a blank string of length 0, and std::string cannot be built from
    // null.
    std::string got = text->string() ? text->string() : "";
    EXPECT_EQ(std::string(static_cast<size_t>(count), ' '), got);
    delete text;
  }
  EXPECT_EQ(-13, make_blank_string(1, nullptr));
}

TEST(ControlLists, TakingTheOnlyElementEmptiesTheList) {
  Owned o({7});
  SLINK_ITERATOR it(&o.list);
  SLINK* taken = it.extract();
  EXPECT_EQ(7, Value(taken));
  // A node that leaves the ring keeps no link into it, and from here on the test owns it.
  EXPECT_EQ(nullptr, taken->next);
  EXPECT_TRUE(o.list.is_empty());
  EXPECT_EQ(nullptr, it.data());
  EXPECT_EQ(nullptr, it.prev());
  EXPECT_EQ(nullptr, it.next_element());
  Destroy(taken);
}

// Where the iterator stands after appending, for each position it can hold.
TEST(ControlLists, AppendToEndFromEveryIteratorPosition) {
  {  // empty list: the element is its own next
    // A plain list rather than Owned, since it starts without elements; it is cleared by hand at
    // the end of the block.
    SLINK_LIST list;
    SLINK_ITERATOR it(&list);
    Item* e = new Item(1);
    it.append(e);
    EXPECT_EQ(e, list.last);
    EXPECT_EQ(e, e->next);
    EXPECT_EQ(e, it.next_element());
    EXPECT_EQ(e, it.prev());
    // Appending does not make the element current: the iterator has neighbours but still stands on
    // nothing.
    EXPECT_EQ(nullptr, it.data());
    list.internal_clear(Destroy);
  }
  {  // one element, current: the new element is both neighbours
    Owned o({1});
    SLINK_ITERATOR it(&o.list);
    it.append(new Item(2));
    EXPECT_EQ(2, Value(it.next_element()));
    EXPECT_EQ(2, Value(it.prev()));
    EXPECT_EQ(2, Value(it.forward()));
    EXPECT_EQ(1, Value(it.forward()));
    EXPECT_EQ((std::vector<int>{1, 2}), Values(o.list));
  }
  {  // current is the last: the walk meets the new element next
    Owned o({1, 2, 3});
    SLINK_ITERATOR it(&o.list);
    it.move_to_last();
    it.append(new Item(4));
    EXPECT_EQ(4, Value(it.forward()));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Values(o.list));
  }
  {  // the last was taken out: the walk goes on into the new element
    Owned o({1, 2, 3});
    SLINK_ITERATOR it(&o.list);
    it.move_to_last();
    // Extracting leaves the iterator in the gap after 2, where the next step would wrap to 1. The
    // append has to put 9 between the gap and 1.
    Destroy(it.extract());
    it.append(new Item(9));
    EXPECT_EQ(9, Value(it.forward()));
    EXPECT_EQ((std::vector<int>{1, 2, 9}), Values(o.list));
  }
  {  // the first was taken out: the new element stands behind the iterator
    Owned o({1, 2, 3});
    SLINK_ITERATOR it(&o.list);
    Destroy(it.extract());
    it.append(new Item(9));
    // The ring is 2, 3, 9 and the iterator stands in the gap before 2, so 9 is behind it and 2 is
    // still the next step.
    EXPECT_EQ(9, Value(it.prev()));
    EXPECT_EQ(2, Value(it.forward()));
    EXPECT_EQ((std::vector<int>{2, 3, 9}), Values(o.list));
  }
  {  // at the first: the new element becomes its previous
    Owned o({1, 2});
    SLINK_ITERATOR it(&o.list);
    it.append(new Item(3));
    EXPECT_EQ(3, Value(it.prev()));
    EXPECT_EQ(2, Value(it.next_element()));
  }
  {  // in the middle: nothing moves
    Owned o({1, 2, 3});
    SLINK_ITERATOR it(&o.list);
    // Current is now 2, with neighbours 1 and 3. The append happens between 3 and 1, so neither
    // neighbour changes.
    it.forward();
    it.append(new Item(4));
    EXPECT_EQ(1, Value(it.prev()));
    EXPECT_EQ(3, Value(it.next_element()));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), Values(o.list));
  }
}

TEST(ControlLists, RowBlobCount) {
  EXPECT_EQ(0, count_row_blobs(nullptr));
  TEXT_ROW row;
  EXPECT_EQ(0, count_row_blobs(&row));
  for (int blobs : {3, 4}) {
    WERD* word = new WERD;
    for (int i = 0; i < blobs; ++i) word->blobs.append_element(new C_BLOB);
    row.words.append_element(word);
  }
  // The blobs are summed over the words of the row: 3 + 4 = 7.
  EXPECT_EQ(7, count_row_blobs(&row));
}

// Links the points into a closed loop and returns the first, so at least one point is needed.
// Adding points before the modulo keeps the index from going negative: with 4 points, point 0 gets
// point 3 as its previous. A single point becomes its own neighbour on both sides.
EDGE_POINT* Ring(int points) {
  std::vector<EDGE_POINT*> p;
  for (int i = 0; i < points; ++i) p.push_back(new_edge_point());
  for (int i = 0; i < points; ++i) {
    p[i]->next_point = p[(i + 1) % points];
    p[i]->prev_point = p[(i + points - 1) % points];
  }
  return p[0];
}
CHOP_OUTLINE* Outline(int points) {
  CHOP_OUTLINE* o = new_outline_record();
  o->first_point = Ring(points);
  return o;
}

// Under the address sanitiser any point or outline freed twice or left
// behind fails the test.
TEST(ControlLists, BlobWithNestedOutlinesIsFreedOnce) {
  CHOP_BLOB* blob = new_blob_record();
  CHOP_OUTLINE* outer = Outline(4);
  // The tree has siblings and children on two levels, 5 outlines with 4 + 3 + 5 + 4 + 1 = 17
  // points. The one-point loop checks that freeing stops when a point is its own next.
  outer->next_outline = Outline(3);
  outer->child_outlines = Outline(5);
  outer->child_outlines->next_outline = Outline(4);
  outer->child_outlines->child_outlines = Outline(1);
  blob->first_outline = outer;
  free_chop_blob(blob);
  free_chop_blob(nullptr);
  free_chop_outline_tree(nullptr);
  free_edge_loop(nullptr);
}

TEST(ControlLists, OutlineElementCopies) {
  CHAIN_OUTLINE source;
  source.box = BOX16(1, 2, 10, 20);
  source.children.append_element(new CHAIN_OUTLINE);
  SLINK* copy = nullptr;
  ASSERT_EQ(1, copy_chain_outline_element(&source, &copy));
  auto* chain = static_cast<CHAIN_OUTLINE*>(copy);
  EXPECT_EQ(10, chain->box.right);
  // The copy carries the child list along with the box.
  EXPECT_EQ(1, chain->children.length());
  free_chain_outline_element(copy);
  free_chain_outline_element(nullptr);

  OUTLINE polygon;
  polygon.box = BOX16(3, 4, 5, 6);
  SLINK* poly_copy = nullptr;
  ASSERT_EQ(1, copy_outline_element(&polygon, &poly_copy));
  EXPECT_EQ(6, static_cast<OUTLINE*>(poly_copy)->box.top);
  OUTLINE::destroyer(poly_copy);
  EXPECT_EQ(-13, copy_outline_element(nullptr, &poly_copy));
  // poly_copy still held the address of the destroyed copy, so null here shows that a refused call
  // clears the out pointer.
  EXPECT_EQ(nullptr, poly_copy);
}

TEST(ControlLists, PlainChoicesAndWordChoices) {
  CHAR_CODE_SET set;
  ASSERT_EQ(1, set.unichar_insert("a"));
  ASSERT_EQ(1, set.unichar_insert("b"));
  ASSERT_EQ(1, set.unichar_insert("\xc3\xa9"));  // two bytes

  PLAIN_CHOICE* plain = PLAIN_CHOICE_new();
  plain->clear();
  // The literal is split before b because b is a hex digit and would be read as part of the \xa9
  // escape. The lengths 1, 2, 1 cut the four bytes into three characters; the later 1, 2, 1 are
  // the blob counts.
  ASSERT_EQ(1, plain->set("a\xc3\xa9" "b", "\1\2\1", 7, 1, "\1\2\1", 1.5f, -2.0f));
  WORD_CHOICE word;
  ASSERT_EQ(1, from_plain_choice(plain, &set, &word));
  ASSERT_EQ(3, word.length());
  EXPECT_EQ(set.unichar_to_id("\xc3\xa9"), word.unichar_ids[1]);
  EXPECT_EQ(2, word.blob_counts[1]);
  EXPECT_FLOAT_EQ(1.5f, word.rating);
  EXPECT_FLOAT_EQ(-2.0f, word.certainty);
  EXPECT_EQ(7, word.permuter);
  EXPECT_EQ(1, word.mark);

  // Lengths that leave the text are refused.
  PLAIN_CHOICE* bad = PLAIN_CHOICE_new();
  bad->clear();
  // The lengths add up to 1 + 5 = 6 bytes, but the text has only 2.
  ASSERT_EQ(1, bad->set("ab", "\1\5", 0, 0, nullptr, 1.0f, -1.0f));
  WORD_CHOICE other;
  EXPECT_EQ(-13, from_plain_choice(bad, &set, &other));
  PLAIN_CHOICE_free(bad);
  EXPECT_EQ(1, from_plain_choice(nullptr, &set, &other));

  // The better reading is kept; the loser is freed either way.
  struct Case {
    // The lower rating wins: a plain choice at 1.0 beats a word at 2.0 and loses at 2.0 against
    // 1.0. A tie goes to the plain choice, and one without text loses even with the better rating.
    float word_rating;
    float plain_rating;
    bool plain_has_text;
    bool plain_wins;
  } cases[] = {{2.0f, 1.0f, true, true}, {1.0f, 2.0f, true, false}, {2.0f, 1.0f, false, false},
               {2.0f, 2.0f, true, true}};
  for (const Case& c : cases) {
    WORD_CHOICE* held = new WORD_CHOICE;
    held->rating = c.word_rating;
    PLAIN_CHOICE* p = PLAIN_CHOICE_new();
    p->clear();
    ASSERT_EQ(1, p->set(c.plain_has_text ? "ab" : nullptr, c.plain_has_text ? "\1\1" : nullptr, 3, 0, nullptr,
                        c.plain_rating, -1.0f));
    WORD_CHOICE* kept = nullptr;
    ASSERT_EQ(1, keep_better_choice(&set, held, p, &kept));
    if (c.plain_wins) {
      EXPECT_EQ(2, kept->length());
      EXPECT_FLOAT_EQ(c.plain_rating, kept->rating);
    } else {
      EXPECT_EQ(held, kept);
    }
    // Whichever reading won is now the test's to free; held and p must not be touched separately.
    delete kept;
  }
  PLAIN_CHOICE_free(plain);
}

TEST(ControlLists, PlainChoicesOfWordPositions) {
  CHAR_CODE_SET set;
  ASSERT_EQ(1, set.unichar_insert("x"));
  ASSERT_EQ(1, set.unichar_insert("y"));
  BLOB_CHOICE_LIST first, second;
  first.append_element(new BLOB_CHOICE(set.unichar_to_id("x"), 0, 0, 0, 0, 1.0f, -1.0f, 0));
  first.append_element(new BLOB_CHOICE(set.unichar_to_id("y"), 0, 0, 0, 0, 2.0f, -2.0f, 0));
  // An empty list and a null entry both have to give an empty output list, so that output
  // positions still match word positions.
  BLOB_CHOICE_LIST* lists[] = {&first, &second, nullptr};
  Classifier recogniser;
  GenericVector<PLAIN_CHOICE_LIST*>* out = nullptr;
  EXPECT_EQ(-13, plain_choices_of_word(nullptr, lists, 3, &set, &out));
  ASSERT_EQ(1, plain_choices_of_word(&recogniser, lists, 3, &set, &out));
  ASSERT_EQ(3, out->size());
  ASSERT_EQ(2, (*out)[0]->size());
  EXPECT_STREQ("y", (*(*out)[0])[1]->text);
  EXPECT_FLOAT_EQ(2.0f, (*(*out)[0])[1]->rating);
  EXPECT_FLOAT_EQ(-2.0f, (*(*out)[0])[1]->certainty);
  EXPECT_EQ(0, (*out)[1]->size());
  EXPECT_EQ(0, (*out)[2]->size());
  free_plain_choice_lists(out);
}

}  // namespace
