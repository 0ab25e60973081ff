/*
 * Builds a small page of box-shaped words and replaces the engine's page steps with doubles that
 * record their calls. The LoopPage constructor clears the shared log, installs the doubles and
 * numbers the words in page order. When a page loop runs, each double finds its word by that
 * number, takes its scripted reading or slant from the log where there is one, and writes a line
 * to the log. Tests fill the log's tables after building the page and before running the loop,
 * because construction empties them.
 */
#include "page_loop_support.h"

#include <stdio.h>

#include "ccstruct/approximation_cache.h"
#include "ccstruct/chain_outline.h"
#include "ccstruct/poly_blob.h"
#include "outline_builders.h"

namespace page_loop_test {

// The blob and the outlines made from it are locals, so after the return only what the cache kept
// remains. Success needs a count of exactly one, not merely a filled cache.
int keep_one_approximation() {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(0, 0, 20, 30));
  C_BLOB blob(&list, 1.0f, 1.0f);
  OUTLINE_LIST made;
  return approximate_blob_outlines(&blob, &made) == 1 && approximation_cache_blobs() == 1 ? 1 : 0;
}

// One log serves the whole program, built on first use. A second LoopPage therefore wipes what an
// earlier one recorded.
CallLog& log() {
  static CallLog the_log;
  return the_log;
}

// The number is the rerow_value stored by the LoopPage constructor; a result without a source word
// gives -1.
int word_index(const WERD_RES* word) { return word->source_word ? word->source_word->rerow_value : -1; }

namespace {

std::string named(const char* step, const WERD_RES* word) { return std::string(step) + " " + std::to_string(word_index(word)); }

// Replaces the word's choice and reject map with the reading scripted for its index. The mode only
// changes the logged label, "first1" for nonzero and "first" for zero.
int first_pass(Recognizer*, sdk_instance* instance, WERD_RES* word, TEXT_ROW* row, TEXT_BLOCK* block, int32_t mode,
               SAMPLE_CLUSTER_LIST*, CHAR_SAMPLE_LIST*, PAGE_RESULT_ITERATOR*) {
  EXPECT_NE(row, nullptr);
  EXPECT_NE(block, nullptr);
  log().add(named(mode ? "first1" : "first", word));
  {
    // Workers of the threaded loop may arrive here together. The mutex is not recursive and add()
    // takes it too, so add() must stay outside these scopes.
    std::lock_guard<std::mutex> hold(log().lock);
    log().first_instances.insert(instance);
    log().first_scripts.insert(instance->script_class);
  }
  int i = word_index(word);
  // The call is already logged at this point, so a failing word still shows in the log, while its
  // choice and reject map stay untouched.
  if (i == log().fail_first_at) return -1503;
  Reading r;
  {
    std::lock_guard<std::mutex> hold(log().lock);
    // A word beyond the table, or one with index -1, keeps the default reading: three letters,
    // permuter 8, certainty -6 and no rejects.
    if (i >= 0 && size_t(i) < log().readings.size()) r = log().readings[size_t(i)];
  }
  // A word may come through more than once, so the choice from an earlier pass is freed before the
  // new one takes its place.
  delete word->best_choice;
  word->best_choice = new WORD_CHOICE;
  // With length 3 and ends_in_stop set, the ids are letter, letter, full stop. Length 0 leaves the
  // choice empty.
  for (int32_t k = 0; k < r.length; ++k)
    word->best_choice->append_unichar_id(k == r.length - 1 && r.ends_in_stop
                                             ? log().full_stop_id
                                             : log().letter_id,
                                         1, 0, 0, 0, 1.0f, r.certainty);
  word->best_choice->permuter = r.permuter;
  word->best_choice->certainty = r.certainty;
  word->reject_map.initialise(static_cast<int16_t>(r.length));
  // Both bounds matter: 5 rejects on a word of length 3 mark positions 0 to 2 and stop there.
  for (int32_t k = 0; k < r.rejects && k < r.length; ++k) word->reject_map[static_cast<int16_t>(k)].setrej_poor_certainty();
  return 1;
}

// Leaves the choice alone, so the first pass's reading stands after the second.
int second_pass(Recognizer*, sdk_instance* instance, WERD_RES* word, TEXT_BLOCK* block, TEXT_ROW* row) {
  {
    std::lock_guard<std::mutex> hold(log().lock);
    log().second_instances.insert(instance);
  }
  EXPECT_NE(row, nullptr);
  EXPECT_NE(block, nullptr);
  log().add(named("second", word));
  return 1;
}

int adaption_check(Recognizer*, sdk_instance*, WERD_RES* word, uint16_t mode, uint8_t* adaptable) {
  log().add(named("check", word) + " mode " + std::to_string(mode));
  *adaptable = log().adaptable;
  return 1;
}

// These steps share one signature and only log, so the macro needs just the function name and its
// label.
#define SAMPLE_STEP(fn, label)                                                                      \
  int fn(Recognizer*, sdk_instance*, WERD_RES* word, SAMPLE_CLUSTER_LIST*, CHAR_SAMPLE_LIST*) { \
    log().add(named(label, word));                                                                  \
    return 1;                                                                                       \
  }
SAMPLE_STEP(gather_chars, "gather_chars")
SAMPLE_STEP(gather_ms, "gather_ms")
SAMPLE_STEP(recheck_rejects, "recheck_rejects")
SAMPLE_STEP(recheck_ms, "recheck_ms")

int every_stop(WERD_RES* word) {
  log().add(named("every_stop", word));
  return 1;
}
int doubtful_stops(sdk_instance*, WERD_RES* word) {
  log().add(named("doubtful_stops", word));
  return 1;
}
int empty_lists(sdk_instance*) {
  log().add("empty_lists");
  return 1;
}

int slant(sdk_instance*, WERD* word, int32_t*, int32_t height_limit, void**) {
  log().add("slant " + std::to_string(word->rerow_value) + " limit " + std::to_string(height_limit));
  size_t i = size_t(word->rerow_value);
  // A word beyond the table keeps the slant fields it had. Each entry present must hold at least
  // three numbers, since those are read without a further check.
  if (i < log().slants.size()) {
    word->slant_state = static_cast<uint8_t>(log().slants[i][0]);
    word->slant_left = static_cast<int16_t>(log().slants[i][1]);
    word->slant_right = static_cast<int16_t>(log().slants[i][2]);
    // Light and score are set only as a pair: an entry of five numbers gives both, one of three or
    // four gives neither.
    if (log().slants[i].size() > 4) {
      word->slant_light = static_cast<uint8_t>(log().slants[i][3]);
      word->slant_score = static_cast<uint8_t>(log().slants[i][4]);
    }
  }
  return 1;
}

// Writes its arguments down as text and leaves the outline unmoved. The factor is rounded to two
// decimals, so 0.126 is logged as 0.13.
int shear(CHAIN_OUTLINE* outline, int16_t left, int16_t right, int32_t*, int32_t reference_y, BOX16*, float factor,
          int32_t offset, uint8_t* stop) {
  char text[96];
  snprintf(text, sizeof text, "%d %d %d ref %d %.2f %d %d", outline->box.left, left, right, reference_y, factor,
           offset, *stop);
  log().shears.push_back(text);
  return 1;
}

int refit(sdk_instance*, TEXT_ROW*, int32_t, WERD* word, Recognizer*) {
  log().add("refit " + std::to_string(word->rerow_value));
  return 1;
}

int fuzzy(Recognizer*, sdk_instance*, PROGRESS_MONITOR*, int32_t count, PAGE_RESULT*) {
  log().add("fuzzy " + std::to_string(count));
  return 1;
}

// Reports every character as unchanged and matching, so a word of length 3 gives 3 and 3; only the
// accepted count follows the reject map.
int word_quality(sdk_instance*, WERD_RES* word, ROW_RES*, int16_t* unchanged, int16_t* matches, int16_t* accepted) {
  log().add(named("word_quality", word));
  *unchanged = word->reject_map.length();
  *matches = word->reject_map.length();
  *accepted = static_cast<int16_t>(word->reject_map.accept_count());
  return 1;
}
int outline_errors(sdk_instance*, WERD_RES* word, int16_t* count) {
  log().add(named("outline_errors", word));
  *count = 0;
  return 1;
}
int page_quality(Recognizer*, sdk_instance*, PAGE_RESULT_ITERATOR*, uint8_t good) {
  log().add("page_quality " + std::to_string(good));
  // Keeps the flag of the latest call; the constructor's 255 remains if this step never ran.
  log().good_quality_seen = good;
  return 1;
}
int fonts(Recognizer*, PAGE_RESULT_ITERATOR*) {
  log().add("fonts");
  return 1;
}
int output(Recognizer*, sdk_instance*, PAGE_RESULT_ITERATOR*, uint8_t room, const BOX16* target) {
  log().add(std::string("output ") + std::to_string(room) + (target ? " target" : ""));
  return 1;
}

}  // namespace

// Changes the engine itself, so with an engine passed in by the caller the doubles stay in place
// after the LoopPage is gone.
void install_doubles(sdk_engine* engine) {
  PAGE_PASS_STEPS& s = engine->page_pass_steps;
  s.recognize_word_first_pass = &first_pass;
  s.run_word_second_pass = &second_pass;
  s.check_word_for_adaption = &adaption_check;
  s.gather_char_samples = &gather_chars;
  s.gather_m_samples = &gather_ms;
  s.recheck_rejects_by_clusters = &recheck_rejects;
  s.recheck_m_by_clusters = &recheck_ms;
  s.reject_every_full_stop = &every_stop;
  s.reject_doubtful_full_stops = &doubtful_stops;
  s.empty_adaption_lists = &empty_lists;
  s.detect_word_slant = &slant;
  s.shear_outline = &shear;
  s.refit_owned_word = &refit;
  s.fix_fuzzy_space_runs = &fuzzy;
  s.word_blob_and_match_quality = &word_quality;
  s.word_outline_errors = &outline_errors;
  s.reject_by_page_quality = &page_quality;
  s.vote_page_fonts = &fonts;
  s.write_page_output = &output;
}

// The engine reference is bound either to the caller's engine or to the page's own, which is
// declared first and so already exists.
LoopPage::LoopPage(int rows, int words_per_row, bool with_doubles, sdk_engine* use)
    : engine(use ? *use : own_engine) {
  CallLog& l = log();
  {
    std::lock_guard<std::mutex> hold(l.lock);
    l.calls.clear();
    l.progress.clear();
    l.readings.clear();
    l.slants.clear();
    l.shears.clear();
    l.first_instances.clear();
    l.second_instances.clear();
    l.first_scripts.clear();
    l.monitor = nullptr;
    l.fail_first_at = -1;
    l.adaptable = 1;
    l.good_quality_seen = 255;
  }
  // The instance is set up before the steps are chosen, so the choice below is the last write to
  // the step table here.
  EXPECT_EQ(instance.init(&engine), 1);
  // Without doubles the loop sees only the steps a bare step record holds.
  if (with_doubles) install_doubles(&engine);
  else engine.page_pass_steps = PAGE_PASS_STEPS();
  set.unichar_insert(" ");
  set.unichar_insert("a");
  set.unichar_insert(".");
  recogniser.current_char_set = &set;
  // The ids can be looked up only once the characters are in the set; the first-pass double builds
  // its words from these two.
  l.letter_id = set.unichar_to_id("a");
  l.full_stop_id = set.unichar_to_id(".");
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("b", 1, 0, 20, 0, 0, 32000, 32000);
  int index = 0;
  for (int r = 0; r < rows; ++r) {
    TEXT_ROW* row = new TEXT_ROW;
    const int32_t starts[2] = {-32000, 32000};
    // Rows go down the page 40 apart with boxes 20 high: row 0 spans 30000 to 30020 and row 1
    // spans 29960 to 29980.
    int16_t base = static_cast<int16_t>(30000 - 40 * r);
    const double flat[3] = {0.0, 0.0, double(base)};
    row->init_from_spline(1, starts, flat, 0, 20, 20.0f, 8.0f, -6.0f);
    // The index runs on across rows: with two words per row, the second row starts at 2.
    for (int k = 0; k < words_per_row; ++k, ++index) {
      C_BLOB_LIST blobs;
      for (int b = 0; b < 3; ++b) {
        C_BLOB* blob = nullptr;
        // Boxes are 20 wide with gaps of 5, so word 0 covers 0 to 70 and word 1 starts at 100,
        // leaving a wider gap of 30 between words.
        int16_t left = static_cast<int16_t>(100 * k + 25 * b);
        C_BLOB::from_box(BOX16(left, base, static_cast<int16_t>(left + 20), static_cast<int16_t>(base + 20)), &blob,
                         1.0f, 1.0f);
        blobs.append_element(blob);
      }
      WERD* word = new WERD;
      word->init(&blobs, k == 0 ? 0 : 1, "", 0);
      // This number is how the doubles recognise the word later, so it must match the order of the
      // log's tables.
      word->rerow_value = index;
      row->words.append_element(word);
    }
    block->rows.append_element(row);
  }
  blocks.append_element(block);
  // The results are made from the blocks, so this comes after every row and word is in place.
  EXPECT_EQ(page.init(&blocks), 1);
}

}  // namespace page_loop_test
