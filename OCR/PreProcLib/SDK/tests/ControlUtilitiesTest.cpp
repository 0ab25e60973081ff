/*
 * Checks small helpers of the recognition passes: taking values from a histogram, counting
 * characters of a word by identity, height or punctuation, and copying settings from one instance
 * to another. Tests that need real characters share one English instance, built on first use, and
 * assert that it loaded before they look up ids. One test compares the compiled id list with two
 * tables read from disk, whose paths may come from the environment.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Engine/engine_files.h"
#include "api/recognizer.h"
#include "ccmain/control_utilities.h"
#include "ccstruct/statistics.h"
#include "first_pass_rig.h"
#include "vkstatus.h"

namespace {

using first_pass_test::English;

// The static local is built at the first call and reused by later ones, so the language data is
// loaded once per run. Callers must leave it unchanged.
const English& Eng() {
  static English en;
  return en;
}

// The count comes back in an int8_t, so one call takes at most 127 from the highest pile and
// leaves the rest there. The 300 entries at 4 go as 127, 127 and 46, and only then does 7 become
// the mode.
TEST(ControlUtilities, TakeHistogramMode) {
  HISTOGRAM h;
  ASSERT_EQ(1, h.init(0, 10));
  h.add(4, 300);
  h.add(7, 2);
  int8_t value = 0, count = 0;
  take_histogram_mode(&h, &value, &count);
  EXPECT_EQ(4, value);
  EXPECT_EQ(127, count);
  EXPECT_EQ(173, h.pile_count(4));
  take_histogram_mode(&h, &value, &count);
  EXPECT_EQ(4, value);
  EXPECT_EQ(127, count);
  take_histogram_mode(&h, &value, &count);  // 46 left
  EXPECT_EQ(4, value);
  EXPECT_EQ(46, count);
  take_histogram_mode(&h, &value, &count);
  EXPECT_EQ(7, value);
  EXPECT_EQ(2, count);
  EXPECT_EQ(0, h.total());
}

TEST(ControlUtilities, DominantValue) {
  struct Row {
    // In the first two rows 10.0, 10.5 and 11.4 lie within 1.5 of 10.0, which is 3 of 4 values or
    // 0.75: enough for a fraction of 0.5, too few for 0.8. A result of 0 means that no value
    // dominates.
    const char* name;
    std::vector<float> values;
    float fraction, want;
  } rows[] = {
      {"three close of four", {10.0f, 10.5f, 11.4f, 20.0f}, 0.5f, 10.0f},
      {"not enough of them", {10.0f, 10.5f, 11.4f, 20.0f}, 0.8f, 0.0f},
      {"two apart: the first wins", {1.0f, 3.0f}, 0.0f, 1.0f},
      {"exactly 1.5 apart counts", {5.0f, 6.5f, 30.0f}, 0.5f, 5.0f},
      {"none", {}, 0.0f, 0.0f},
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.want, dominant_value(r.values.data(), static_cast<int32_t>(r.values.size()), r.fraction)) << r.name;
  EXPECT_EQ(0.0f, dominant_value(nullptr, 3, 0.0f));
}

// The ids agree with the role table and name the characters whose case the
// size alone tells.
TEST(ControlUtilities, SizeOnlyCaseIdsAgreeWithTheRoleTable) {
  std::ifstream in(getenv("RAW_ID_USES") ? getenv("RAW_ID_USES") : "raw_id_uses.tsv");
  std::set<int> listed;
  for (std::string line; std::getline(in, line);) {
    // The label and its tab are 33 characters long, so the ids start at offset 33 and run to the
    // next tab.
    if (line.compare(0, 33, "size-only case letters and marks\t") != 0) continue;
    std::istringstream ids(line.substr(33, line.find('\t', 33) - 33));
    for (int id; ids >> id;) listed.insert(id);
  }
  // Sets are compared, so order and duplicates do not matter here; the string built below depends
  // on the order too.
  EXPECT_EQ(std::set<int>(std::begin(kSizeOnlyCaseIds), std::end(kSizeOnlyCaseIds)), listed);
  std::map<int, std::string> chars;
  std::ifstream order(getenv("CHARSET_ORDER") ? getenv("CHARSET_ORDER") : "eng_charset_order.tsv");
  for (std::string line; std::getline(order, line);) {
    if (line.empty() || line[0] == '#' || line.compare(0, 3, "id\t") == 0) continue;
    // The character is the field between the first and second tab. Without a second tab the length
    // becomes huge and substr takes the rest of the line.
    size_t tab = line.find('\t'), tab2 = line.find('\t', tab + 1);
    chars[atoi(line.c_str())] = line.substr(tab + 1, tab2 - tab - 1);
  }
  std::string got;
  // An id missing from the table adds an empty string, which shortens got and fails the
  // comparison.
  for (int32_t id : kSizeOnlyCaseIds) got += chars[id];
  EXPECT_EQ("oWVZcsCv.wx`OS^UXu", got);
}

TEST(ControlUtilities, CountListedChars) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row {
    const char* text;
    int32_t want;
  } rows[] = {{"", 0}, {"Xu", 2}, {"abd", 0}, {"oWVZcsCv.wx`OS^UXu", 18}, {"Sos", 3}};
  for (const Row& r : rows) {
    WORD_CHOICE choice;
    ASSERT_EQ(1, choice.from_text(r.text, en.set()));
    EXPECT_EQ(r.want, count_listed_chars(&choice)) << r.text;
  }
}

TEST(ControlUtilities, CountHeightConsistentChars) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  int32_t x = en.Id("x");
  const CHAR_EXTENT& e = en.instance.char_extents.entries[x];
  // Makes sure that x has a real expected extent; otherwise the rows below would be offsets from
  // an empty entry.
  ASSERT_GT(e.top, e.bottom);
  struct Row {
    const char* name;
    // Moving both edges by 31 still counts and by 32 does not. Moving them apart by 20 each makes
    // the box 40 taller and fails, while -15 and 16 make it 31 taller and pass.
    int bottom, top;  // offsets from the expected values
    int32_t want;
  } rows[] = {
      {"as expected", 0, 0, 1},     {"31 above", 31, 31, 1},       {"32 above", 32, 32, 0},
      {"20 wider each side", -20, 20, 0}, {"15 wider each side", -15, 16, 1},
  };
  for (const Row& r : rows) {
    WORD_CHOICE choice;
    choice.init_capacity(4);
    choice.append_unichar_id(x, 1, 0, static_cast<int16_t>(e.bottom + r.bottom), static_cast<int16_t>(e.top + r.top), 1,
                             -1);
    EXPECT_EQ(r.want, count_height_consistent_chars(&en.instance, &choice)) << r.name;
  }
  // A character without an expectation is not counted.
  sdk_engine engine;
  // This instance is initialised but loads no language data, so it has no extent for the id.
  sdk_instance bare;
  bare.init(&engine);
  WORD_CHOICE choice;
  choice.init_capacity(2);
  choice.append_unichar_id(x, 1, 0, e.bottom, e.top, 1, -1);
  EXPECT_EQ(0, count_height_consistent_chars(&bare, &choice));
}

TEST(ControlUtilities, CountDottedPunctuation) {
  const English& en = Eng();
  ASSERT_TRUE(en.ok);
  struct Row {
    const char* name;
    std::vector<std::vector<std::string>> lists;  // per position, choices in order; empty: none
    // The count is added to start: a semicolon and a colon before a letter take 3 to 5. A mark in
    // the last position is not counted, so "a.b." gives 1 and a lone stop leaves 5 as it was.
    int32_t start, want;
  } rows[] = {
      {"one position", {{"."}}, 5, 5},
      {"letter stop letter stop", {{"a"}, {"."}, {"b"}, {"."}}, 0, 1},
      {"colon and semicolon", {{";"}, {":"}, {"a"}}, 3, 5},
      {"empty list skipped", {{}, {"."}, {"a"}}, 0, 1},
      {"second choice not counted", {{"a", "."}, {"b"}}, 0, 0},
      {"empty word", {}, 7, 7},
  };
  for (const Row& r : rows) {
    BLOB_CHOICE_LIST_CLIST lists;
    for (const auto& choices : r.lists) {
      auto* list = new BLOB_CHOICE_LIST;
      for (const std::string& c : choices) list->append_element(new BLOB_CHOICE(en.Id(c), 0, 0, 0, 0, 1, -1, 0));
      lists.append(list);
    }
    PTR_ITERATOR it(&lists);
    // Starting off the first position shows that the count rewinds by itself. The iterator must
    // also be back on the first list afterwards.
    if (!lists.is_empty()) it.forward();  // not at the first position on entry
    int32_t count = r.start;
    count_dotted_punctuation(&en.instance, &it, &count);
    EXPECT_EQ(r.want, count) << r.name;
    if (!lists.is_empty()) {
      EXPECT_EQ(static_cast<PTR_CELL*>(lists.cells.first())->data, it.data()) << r.name;
    }
    // The cells hold plain pointers to lists made with new, so the lists are deleted along with
    // the cells.
    lists.internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
  }
}

TEST(ControlUtilities, CopyInstanceSettings) {
  sdk_engine engine;
  sdk_instance main, worker;
  ASSERT_EQ(1, main.init(&engine));
  // Both instances are initialised before any setting changes, so init cannot overwrite what the
  // copy brings over.
  ASSERT_EQ(1, worker.init(&engine));
  main.special_pass = 1;
  main.special_zone = 1;
  main.chop_enabled = 1;
  main.accept_string_output = 1;
  main.adaption_mode_bits = 7;
  main.minimal_accept_adaption = 1;
  main.minimal_accept_companion = 1;
  main.pass_recognition_mode = 2;
  main.output_extra_step = 0;
  main.minimal_rejection = 1;
  main.discard_noise_like = 1;
  // The three scales differ from each other, so a copy that mixed them up would show.
  main.layout_scale = 2.0f;
  main.layout_scale_x = 3.0f;
  main.layout_scale_y = 4.0f;
  ASSERT_EQ(1, sdk_set_recognition_mode(&main, 2));
  main.auto_second_pass = 1;
  main.not_table_zone = 0;
  main.row_making = 0;
  copy_instance_settings(&main, &worker);
  EXPECT_EQ(1, worker.special_pass);
  EXPECT_EQ(1, worker.special_zone);
  EXPECT_EQ(1, worker.chop_enabled);
  EXPECT_EQ(1, worker.accept_string_output);
  EXPECT_EQ(7, worker.adaption_mode_bits);
  EXPECT_EQ(1, worker.minimal_accept_adaption);
  EXPECT_EQ(1, worker.minimal_accept_companion);
  EXPECT_EQ(2, worker.pass_recognition_mode);
  EXPECT_EQ(0, worker.output_extra_step);
  EXPECT_EQ(1, worker.minimal_rejection);
  EXPECT_EQ(1, worker.discard_noise_like);
  EXPECT_EQ(2.0f, worker.layout_scale);
  EXPECT_EQ(3.0f, worker.layout_scale_x);
  EXPECT_EQ(4.0f, worker.layout_scale_y);
  EXPECT_EQ(2, sdk_get_recognition_mode(&worker));
  EXPECT_STREQ(main.data_file_pattern.string(), worker.data_file_pattern.string());
  EXPECT_EQ(1, worker.auto_second_pass);
  EXPECT_EQ(0, worker.not_table_zone);
  EXPECT_EQ(0, worker.row_making);
}

TEST(ControlUtilities, NumberOfBlobsAndWorkerArguments) {
  WERD word;
  EXPECT_EQ(0, word.number_of_blobs());
  Recognizer source;
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, source.prepare_worker(nullptr, nullptr));
}

}  // namespace
