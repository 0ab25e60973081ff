// A hand-built page for the page loops: blocks of rows of words whose blobs
// are boxes, and step doubles that read each word as told by a table and
// write down every call, so the loops' order, counts, progress and choices
// can be checked without recognition.
#ifndef ENGINE_TEST_PAGE_LOOP_SUPPORT_H
#define ENGINE_TEST_PAGE_LOOP_SUPPORT_H

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "api/recognizer.h"
#include "ccmain/page_loop.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "Engine/sdk_instance.h"

namespace page_loop_test {

// Approximates a box on this thread as the passes' word copies do: the
// thread then keeps one blob's approximation (1, else 0).
int keep_one_approximation();

// How the first-pass double reads word i (in page order).
struct Reading {
  uint8_t permuter = 8;
  float certainty = -6.0f;
  int32_t length = 3;
  int32_t rejects = 0;  // leading positions rejected
  bool ends_in_stop = false;
};

struct CallLog {
  std::mutex lock;
  std::vector<std::string> calls;
  std::vector<int16_t> progress;
  std::vector<Reading> readings;
  PROGRESS_MONITOR* monitor = nullptr;
  int32_t full_stop_id = -1;
  int32_t letter_id = 0;
  int fail_first_at = -1;  // word index whose first pass fails with -1503
  uint8_t adaptable = 1;
  uint8_t good_quality_seen = 255;
  // Slant the detection double gives word i: state, left, right, and
  // optionally light and score.
  std::vector<std::vector<int>> slants;
  std::vector<std::string> shears;
  // Instances the first and second pass ran on (workers of the threaded loop).
  std::set<const sdk_instance*> first_instances;
  std::set<const sdk_instance*> second_instances;
  // Script classes of the instances the first pass ran on.
  std::set<int32_t> first_scripts;

  void add(const std::string& call) {
    std::lock_guard<std::mutex> hold(lock);
    calls.push_back(call);
    if (monitor) progress.push_back(monitor->progress);
  }
  int count(const std::string& prefix) {
    int n = 0;
    for (const std::string& c : calls) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
};

CallLog& log();

// Index of a word by its box (left / 100 + 10 * row).
int word_index(const WERD_RES* word);

void install_doubles(sdk_engine* engine);

struct LoopPage {
  sdk_engine own_engine;
  sdk_engine& engine;
  sdk_instance instance;
  CHAR_CODE_SET set;
  Recognizer recogniser;
  TEXT_BLOCK_LIST blocks;
  PAGE_RESULT page;
  PROGRESS_MONITOR monitor;

  // rows x words_per_row words, each of three box blobs.
  LoopPage(int rows, int words_per_row, bool with_doubles = true, sdk_engine* use = nullptr);
  int run(PROGRESS_MONITOR* m, const BOX16* target = nullptr, uint16_t passes = 0) {
    log().monitor = m;
    return recognize_page_words(&recogniser, &instance, &page, m, target, passes);
  }
  int run_threaded(Recognizer* main, PROGRESS_MONITOR* m, const BOX16* target = nullptr, uint16_t passes = 0) {
    // Workers write the monitor under the main instance's lock, which the
    // steps do not hold: the threaded log keeps no progress.
    log().monitor = nullptr;
    return recognize_page_words_threaded(main, &instance, &page, m, target, passes);
  }
};

}  // namespace page_loop_test

#endif
