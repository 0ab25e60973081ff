// A recognised word built by hand for the rejection rules: a character set
// with letters, digits and marks, a dictionary double, and word results
// whose blobs are boxes in baseline-normalised space.
#ifndef ENGINE_TEST_REJECT_WORD_SUPPORT_H
#define ENGINE_TEST_REJECT_WORD_SUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"

namespace reject_test {

inline OUTLINE* Box(float left, float bottom, float right, float top) {
  POLY_POINT_LIST list;
  const float corners[4][2] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
  for (int i = 0; i < 4; ++i) {
    POLY_POINT* p = new POLY_POINT;
    p->pos = FLOAT_POINT{corners[i][0], corners[i][1]};
    // Each step runs to the next corner and the last wraps round: from (left, top) it is (0,
    // bottom - top), which closes the box.
    p->vec = FLOAT_POINT{corners[(i + 1) % 4][0] - corners[i][0], corners[(i + 1) % 4][1] - corners[i][1]};
    list.append_element(p);
  }
  OUTLINE* outline = new OUTLINE;
  DLINK_ITERATOR it(&list);
  // The outline is built from the iterator, which is handed over standing on the last point.
  it.move_to_last();
  outline->from_points(&it);
  return outline;
}

// Tests fill the dictionary map, build a word with make or make_boxed, run a rule on it and read
// the outcome back with ids_text or text.
struct RejectWordTest : ::testing::Test {
  sdk_engine engine;
  sdk_instance instance;
  CHAR_CODE_SET set;
  std::map<std::string, int32_t> dictionary;  // the dictionary double: text -> type

  void SetUp() override {
    instance.init(&engine);
    for (char c = 'a'; c <= 'z'; ++c) add(std::string(1, c), 1);
    for (char c = 'A'; c <= 'Z'; ++c) add(std::string(1, c), 2);
    for (char c = '0'; c <= '9'; ++c) add(std::string(1, c), 3);
    for (const char* p : {".", ",", "|", "/", "\\", "-", " "}) add(p, 0);
    // The table is filled from the set, so every character has to be added first.
    fill_char_id_table(&set, &instance.char_ids);
    instance.current_char_set = &set;
    instance.dict_word_context = this;
    // The hook is a plain function pointer, so the lambda can capture nothing and reaches the map
    // through the context, which is this fixture.
    instance.dict_word_hook = [](void* context, sdk_instance*, const WORD_CHOICE* choice, int32_t* type) {
      auto* self = static_cast<RejectWordTest*>(context);
      // The lookup uses the choice's stored text, not its ids. An unknown word gives type 0 and
      // still returns 1, so a miss is not an error.
      auto found = self->dictionary.find(const_cast<WORD_CHOICE*>(choice)->text.string());
      *type = found == self->dictionary.end() ? 0 : found->second;
      return 1;
    };
  }
  // Kind 1 is a lower-case letter, 2 an upper-case letter, 3 a digit, and 0 a mark with all four
  // flags off.
  void add(const std::string& text, int kind) {
    set.unichar_insert(text.c_str());
    CHAR_CODE_SLOT& slot = set.slots[set.unichar_to_id(text.c_str())];
    slot.is_alpha = kind == 1 || kind == 2;
    slot.is_lower = kind == 1;
    slot.is_upper = kind == 2;
    slot.is_digit = kind == 3;
  }

  // A word result whose blobs reach from the baseline to above the x-height,
  // or, for positions in short, only to the x-height line.
  void make(WERD_RES* word, const std::string& text, uint8_t permuter = 0, const std::vector<int>& short_ones = {}) {
    // Expects a word result with no choice or outword yet, as both pointers are overwritten. A
    // failed ASSERT returns from this method only, leaving the word half built.
    word->best_choice = new WORD_CHOICE;
    ASSERT_EQ(word->best_choice->from_text(text.c_str(), &set), 1);
    // Fills the stored text and lengths from the ids; the dictionary double depends on that text.
    ASSERT_EQ(word->best_choice->string_and_lengths(&set, &word->best_choice->text,
                                                    &word->best_choice->unichar_lengths),
              1);
    word->best_choice->permuter = permuter;
    SLINK_LIST blobs;
    int n = word->best_choice->length();
    for (int i = 0; i < n; ++i) {
      bool is_short = std::find(short_ones.begin(), short_ones.end(), i) != short_ones.end();
      POLY_BLOB* blob = new POLY_BLOB;
      // Blobs are 15 wide at a pitch of 20, so position 2 spans 40 to 55. All stand on 64 and
      // reach 200, or 180 for a short one.
      blob->outlines.append_element(Box(20.0f * i, 64, 20.0f * i + 15, is_short ? 180.0f : 200.0f));
      blobs.append_element(blob);
    }
    word->outword = new WERD;
    ASSERT_EQ(word->outword->init_polygonal(&blobs, 0, text.c_str(), 0), 1);
    ASSERT_EQ(word->reject_map.initialise(static_cast<int16_t>(n)), 1);
  }
  // Blobs with the given boxes (left, bottom, right, top), one per character.
  void make_boxed(WERD_RES* word, const std::string& text, uint8_t permuter,
                  const std::vector<std::vector<float>>& boxes) {
    word->best_choice = new WORD_CHOICE;
    ASSERT_EQ(word->best_choice->from_text(text.c_str(), &set), 1);
    ASSERT_EQ(word->best_choice->string_and_lengths(&set, &word->best_choice->text,
                                                    &word->best_choice->unichar_lengths),
              1);
    word->best_choice->permuter = permuter;
    SLINK_LIST blobs;
    // The number of boxes is not compared with the text. The reject map is sized by characters, so
    // callers pass one box for each.
    for (const auto& b : boxes) {
      POLY_BLOB* blob = new POLY_BLOB;
      blob->outlines.append_element(Box(b[0], b[1], b[2], b[3]));
      blobs.append_element(blob);
    }
    word->outword = new WERD;
    ASSERT_EQ(word->outword->init_polygonal(&blobs, 0, text.c_str(), 0), 1);
    ASSERT_EQ(word->reject_map.initialise(static_cast<int16_t>(word->best_choice->length())), 1);
  }
  // Spells the word from its current ids, while text() gives the stored string; the two differ if
  // a rule changes one without the other.
  std::string ids_text(const WERD_RES& word) {
    std::string out;
    for (int i = 0; i < word.best_choice->length(); ++i) out += set.id_to_unichar(word.best_choice->unichar_ids[i]);
    return out;
  }
  std::string text(WERD_RES& word) { return word.best_choice->text.string(); }
};

}  // namespace reject_test

#endif
