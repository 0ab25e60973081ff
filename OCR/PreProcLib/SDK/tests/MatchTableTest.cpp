/*
 * Checks the table that remembers classification results by the bounding box of a blob, so that an
 * equal box need not be classified again. A scripted hook stands in for the classifier and counts
 * its calls, which shows whether a lookup was answered from the table. Other tests call store,
 * find and merge directly and compare the ids in the lists. Lists passed in and lists handed out
 * both belong to the test, which frees them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wordrec/matchtab.h"
#include "wordrec_test_support.h"

using namespace wordrec_test;

namespace {

struct ScriptedClassifier {
  std::vector<int> ids;  // empty: no list at all
  int calls = 0;
};

// Reports success even when it has no choices, leaving the output null. Thus an empty script means
// a classifier that ran and found nothing, not one that failed.
int ScriptedHook(void* recognizer, sdk_instance*, CHOP_BLOB*, CHOP_BLOB*, CHOP_BLOB*, BLOB_CHOICE_LIST** out) {
  auto* script = static_cast<ScriptedClassifier*>(recognizer);
  ++script->calls;
  *out = nullptr;
  if (script->ids.empty()) return 1;
  *out = new BLOB_CHOICE_LIST;
  // Ratings rise 1, 2, 3 with the position, so the choices are in rating order as scripted.
  float rating = 1.0f;
  for (int id : script->ids) (*out)->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, rating++, -1.0f, 0));
  return 1;
}

std::vector<int> Ids(const BLOB_CHOICE_LIST* list) {
  std::vector<int> ids;
  if (!list || list->is_empty()) return ids;
  // The list is circular and keeps a pointer to its last node, so the first is last->next. The end
  // test comes after the push, otherwise the last id would be lost; a single node, which points to
  // itself, is read once.
  const SLINK* p = list->last->next;
  for (;;) {
    ids.push_back(static_cast<const BLOB_CHOICE*>(p)->unichar_id);
    if (p == list->last) break;
    p = p->next;
  }
  return ids;
}

BLOB_CHOICE_LIST* ListOf(std::vector<int> ids) {
  auto* list = new BLOB_CHOICE_LIST;
  for (int id : ids) list->append_element(new BLOB_CHOICE(id, 0, 0, 0, 0, 1.0f, -1.0f, 0));
  return list;
}

// An engine whose classifier is the script. The table is cleared in the constructor, before a test
// stores or looks up anything.
struct Table : Engine {
  ScriptedClassifier script;
  Table() {
    instance.classify_blob_hook = ScriptedHook;
    EXPECT_EQ(clear_match_table(&instance), 1);
  }
  BLOB_CHOICE_LIST* Classify(CHOP_BLOB* blob) {
    BLOB_CHOICE_LIST* list = nullptr;
    EXPECT_EQ(classify_segment_blob(&script, &instance, nullptr, blob, nullptr, &list), 1);
    return list;
  }
};

}  // namespace

TEST(MatchTable, SameBoxIsClassifiedOnce) {
  Table t;
  t.script.ids = {7, 3};
  CHOP_BLOB* a = MakeBlob({Rect(10, 60, 40, 190)});
  // The inner outline makes this a different blob with the same outer box. The single call to the
  // hook proves that only the box serves as the key.
  CHOP_BLOB* b = MakeBlob({Rect(10, 60, 40, 190), Rect(20, 100, 30, 120)});
  BLOB_CHOICE_LIST* first = t.Classify(a);
  BLOB_CHOICE_LIST* second = t.Classify(b);
  EXPECT_EQ(t.script.calls, 1);
  EXPECT_EQ(Ids(first), (std::vector<int>{7, 3}));
  EXPECT_EQ(Ids(second), (std::vector<int>{7, 3}));
  EXPECT_NE(first->first_choice(), second->first_choice());  // each caller owns a copy
  const BLOB_CHOICE* c = second->first_choice();
  // The box runs from 10 to 40 in x, hence 30.
  EXPECT_EQ(c->value_a, 30);   // width
  EXPECT_EQ(c->value_c, 190);  // top
  EXPECT_EQ(c->value_b, 60);   // bottom
  free_choice_list(first);
  free_choice_list(second);
  FreeBlob(a);
  FreeBlob(b);
}

TEST(MatchTable, NoChoicesFirstNullThenEmpty) {
  Table t;
  CHOP_BLOB* a = MakeBlob({Rect(0, 60, 20, 190)});
  BLOB_CHOICE_LIST* first = t.Classify(a);
  EXPECT_EQ(first, nullptr);
  // The miss passes on the null from the hook, but the hit returns an allocated empty list.
  // Callers must therefore accept both forms of no choices, and free the second.
  BLOB_CHOICE_LIST* second = t.Classify(a);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->is_empty());
  EXPECT_EQ(t.script.calls, 1);
  free_choice_list(second);
  FreeBlob(a);
}

TEST(MatchTable, BoxAtTheOriginIsFound) {
  Table t;
  t.script.ids = {5};
  // The box of this blob is zero on all sides, and its entry must still be told apart from an
  // unused one.
  CHOP_BLOB* dot = MakeBlob({{{0, 0}, {0, 0}, {0, 0}}});
  free_choice_list(t.Classify(dot));
  BLOB_CHOICE_LIST* again = t.Classify(dot);
  EXPECT_EQ(t.script.calls, 1);
  EXPECT_EQ(Ids(again), (std::vector<int>{5}));
  free_choice_list(again);
  FreeBlob(dot);
}

TEST(MatchTable, FullTableDropsTheStore) {
  Table t;
  std::vector<CHOP_BLOB*> blobs;
  // The boxes differ in their left edge, so each needs an entry of its own and the last finds no
  // room. Storing it still returns 1; only the later lookup shows that it was dropped.
  for (int i = 0; i < kMatchTableSize + 1; ++i) blobs.push_back(MakeBlob({Rect(i, 60, i + 5, 190)}));
  BLOB_CHOICE_LIST* list = ListOf({1});
  for (CHOP_BLOB* blob : blobs) EXPECT_EQ(match_table_store(&t.instance, blob, list), 1);
  BLOB_CHOICE_LIST* found = nullptr;
  EXPECT_EQ(match_table_find_blob(&t.instance, blobs[0], &found), 1);
  EXPECT_NE(found, nullptr);
  free_choice_list(found);
  EXPECT_EQ(match_table_find_blob(&t.instance, blobs.back(), &found), 1);
  EXPECT_EQ(found, nullptr);
  // The same list was stored for many boxes and is freed once here, which works only because the
  // table holds copies.
  free_choice_list(list);
  for (CHOP_BLOB* blob : blobs) FreeBlob(blob);
  // Clearing empties every entry; freeing forgets the table.
  EXPECT_EQ(clear_match_table(&t.instance), 1);
  EXPECT_EQ(match_table_find_blob(&t.instance, nullptr, &found), 1);
  EXPECT_EQ(found, nullptr);
  free_match_table(&t.instance);
  EXPECT_FALSE(t.instance.match_table_ready);
  EXPECT_EQ(t.instance.match_table, nullptr);
}

TEST(MatchTable, MergeBringsTheStoredListUpToDate) {
  // In the first case 2 is inserted before the stored 3, and in the second before the stored 1. In
  // the last, the stored list ends after 4 matches, so 6 and 7 are not appended.
  struct Case {
    std::vector<int> stored, fresh, merged;
  } cases[] = {
      {{1, 3}, {1, 2, 3}, {1, 2, 3}},
      {{1}, {2, 1}, {2, 1}},
      {{4, 5}, {4, 5}, {4, 5}},
      {{4}, {4, 6, 7}, {4}},  // the stored list is walked through first
  };
  for (const Case& c : cases) {
    // Each case uses the same box, so it needs a new table; otherwise it would meet the entry of
    // the case before.
    Table t;
    CHOP_BLOB* blob = MakeBlob({Rect(3, 60, 30, 190)});
    BLOB_CHOICE_LIST* stored = ListOf(c.stored);
    BLOB_CHOICE_LIST* fresh = ListOf(c.fresh);
    ASSERT_EQ(match_table_store(&t.instance, blob, stored), 1);
    ASSERT_EQ(match_table_merge(&t.instance, blob, fresh), 1);
    BLOB_CHOICE_LIST* found = nullptr;
    ASSERT_EQ(match_table_find_blob(&t.instance, blob, &found), 1);
    EXPECT_EQ(Ids(found), c.merged);
    // The same through the word walk.
    CHOP_WORD word = {};
    // The vector holds one list for the one blob of the word.
    word.first_blob = blob;
    GenericVector<BLOB_CHOICE_LIST*> vector;
    vector.push_back(fresh);
    EXPECT_EQ(store_match_choices(nullptr, &t.instance, &word, &vector), 1);
    free_choice_list(found);
    free_choice_list(stored);
    free_choice_list(fresh);
    FreeBlob(blob);
  }
}

TEST(MatchTable, MergeIntoAMissingBoxReportsOnceAndChangesNothing) {
  Table t;
  CHOP_BLOB* stored_blob = MakeBlob({Rect(3, 60, 30, 190)});
  CHOP_BLOB* missing = MakeBlob({Rect(50, 60, 80, 190)});
  BLOB_CHOICE_LIST* list = ListOf({1, 2});
  ASSERT_EQ(match_table_store(&t.instance, stored_blob, list), 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(match_table_merge(&t.instance, missing, list), 1);
  std::string said = testing::internal::GetCapturedStderr();
  // The exact comparison also proves that the message appears once although the list has two
  // choices.
  EXPECT_EQ(said, "Can not update uninitialized entry in match_table\n");
  BLOB_CHOICE_LIST* found = nullptr;
  EXPECT_EQ(match_table_find_blob(&t.instance, missing, &found), 1);
  EXPECT_EQ(found, nullptr);
  free_choice_list(list);
  FreeBlob(stored_blob);
  FreeBlob(missing);
}

TEST(MatchTable, WithoutAClassifierNothingIsInvented) {
  Engine e;
  CHOP_BLOB* blob = MakeBlob({Rect(3, 60, 30, 190)});
  // A non-null marker that is never dereferenced: only a call that writes the output itself can
  // turn it into null, even when it fails.
  BLOB_CHOICE_LIST* list = reinterpret_cast<BLOB_CHOICE_LIST*>(1);
  EXPECT_EQ(classify_segment_blob(nullptr, &e.instance, nullptr, blob, nullptr, &list), -16);
  EXPECT_EQ(list, nullptr);
  FreeBlob(blob);
}
