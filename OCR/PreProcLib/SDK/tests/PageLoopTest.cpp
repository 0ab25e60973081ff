#include <gtest/gtest.h>

#include <time.h>

#include <string>
#include <vector>

#include "ccmain/page_loop.h"
#include "ccstruct/approximation_cache.h"
#include "ccstruct/c_blob.h"
#include "ccstruct/poly_blob.h"
#include "outline_builders.h"
#include "page_loop_support.h"

namespace {

using page_loop_test::LoopPage;
using page_loop_test::log;
using page_loop_test::Reading;

std::vector<std::string> calls_of(const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& c : log().calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

std::vector<int16_t> progress_of(const std::string& prefix) {
  std::vector<int16_t> out;
  for (size_t i = 0; i < log().calls.size(); ++i)
    if (log().calls[i].compare(0, prefix.size(), prefix) == 0) out.push_back(log().progress[i]);
  return out;
}

TEST(PageLoop, StepsRunInOrderWithTheirProgress) {
  LoopPage p(1, 4);
  p.instance.script_class = 2;
  p.engine.keep_word_spacing = 0;
  ASSERT_EQ(p.run(&p.monitor), 1);
  const std::vector<std::string> expected = {
      "slant 0 limit 22", "slant 1 limit 22", "slant 2 limit 22", "slant 3 limit 22", "empty_lists",
      "first 0",          "first 1",          "first 2",          "first 3",          "second 0",
      "second 1",         "second 2",         "second 3",         "fuzzy 4"};
  ASSERT_GE(log().calls.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(log().calls.begin(), log().calls.begin() + long(expected.size())), expected);
  EXPECT_EQ(calls_of("word_quality").size(), 4u);
  const std::vector<std::string> tail = {"page_quality 1", "fonts", "output 0"};
  EXPECT_EQ(std::vector<std::string>(log().calls.end() - 3, log().calls.end()), tail);
  EXPECT_EQ(progress_of("first"), (std::vector<int16_t>{42, 55, 67, 80}));
  EXPECT_EQ(progress_of("second"), (std::vector<int16_t>{82, 85, 87, 90}));
  EXPECT_EQ(progress_of("word_quality"), (std::vector<int16_t>{96, 97, 98, 100}));
  EXPECT_EQ(p.monitor.alive, 1);
  EXPECT_EQ(p.instance.word_count, 4);
  EXPECT_EQ(p.instance.dictionary_word_count, 4);  // origin code 8
  EXPECT_EQ(p.instance.page_confidence, 100);
  EXPECT_EQ(p.page.char_count, 12);
  EXPECT_EQ(p.instance.blob_quality_total, 12);
  EXPECT_EQ(p.instance.good_char_total, 12);
  EXPECT_EQ(p.instance.chop_enabled, 1);
}

TEST(PageLoop, ThePagesKeptApproximationsGoWithIt) {
  // A blob approximated on this thread (as the passes' word copies do) is
  // not kept past the page's loop, whatever it returns.
  for (int stop : {0, 1}) {
    ASSERT_EQ(page_loop_test::keep_one_approximation(), 1);
    LoopPage p(1, 2);
    if (stop) p.monitor.deadline = 1;  // long past: the loop ends early
    p.run(&p.monitor);
    EXPECT_EQ(approximation_cache_blobs(), 0u) << stop;
  }
}

TEST(PageLoop, RowChainsLeaveRowsApart) {
  LoopPage p(2, 3);
  ASSERT_EQ(p.run(&p.monitor), 1);
  PAGE_RESULT_ITERATOR it(&p.page);
  std::vector<std::string> links;
  for (WERD_RES* w = it.restart_page(); w; w = it.forward())
    links.push_back(std::to_string(w->prev_in_row ? page_loop_test::word_index(w->prev_in_row) : -1) + "<" +
                    std::to_string(page_loop_test::word_index(w)) + ">" +
                    std::to_string(w->next_in_row ? page_loop_test::word_index(w->next_in_row) : -1));
  EXPECT_EQ(links, (std::vector<std::string>{"-1<0>1", "0<1>2", "1<2>-1", "-1<3>4", "3<4>5", "4<5>-1"}));
}

TEST(PageLoop, DeadlineAndStopRequestEndTheLoopWithSuccess) {
  {
    LoopPage p(1, 4);
    p.monitor.deadline = 1;  // long past
    EXPECT_EQ(p.run(&p.monitor), 1);
    EXPECT_EQ(log().count("first"), 0);
    EXPECT_EQ(log().count("output"), 0);
  }
  {
    LoopPage p(1, 4);
    static int asked;
    asked = 0;
    p.monitor.abort_check = [](sdk_instance*, void* context, int32_t dictionary_words, void*) -> uint8_t {
      EXPECT_EQ(context, &asked);
      return ++asked == 3 && dictionary_words == 2 ? 1 : 0;
    };
    p.monitor.abort_context = &asked;
    EXPECT_EQ(p.run(&p.monitor), 1);
    EXPECT_EQ(log().count("first"), 2);
    EXPECT_EQ(log().count("second"), 0);
    EXPECT_EQ(log().count("output"), 0);
    // The callback switched off is not asked.
    LoopPage q(1, 4);
    q.monitor.abort_check = p.monitor.abort_check;
    q.monitor.abort_context = &asked;
    q.instance.progress_callback_off = 1;
    asked = 100;
    EXPECT_EQ(q.run(&q.monitor), 1);
    EXPECT_EQ(asked, 100);
    EXPECT_EQ(log().count("first"), 4);
  }
  {
    LoopPage p(1, 4);
    p.monitor.abort_check = [](sdk_instance*, void*, int32_t, void*) -> uint8_t { return 1; };
    EXPECT_EQ(p.run(&p.monitor, nullptr, 2), 1);  // the second pass stops too
    EXPECT_EQ(log().count("second"), 0);
  }
}

TEST(PageLoop, PassSelector) {
  struct Case {
    uint16_t passes;
    int first, second, output;
  } cases[] = {{0, 4, 4, 1}, {1, 4, 0, 0}, {2, 0, 4, 1}, {3, 0, 4, 0}};
  for (const Case& c : cases) {
    LoopPage p(1, 4);
    p.instance.word_count = 4;  // what an earlier first pass left
    EXPECT_EQ(p.run(&p.monitor, nullptr, c.passes), 1) << c.passes;
    EXPECT_EQ(log().count("first"), c.first) << c.passes;
    EXPECT_EQ(log().count("second"), c.second) << c.passes;
    EXPECT_EQ(log().count("output"), c.output) << c.passes;
  }
  // A later pass on an instance that never counted this page counts it.
  LoopPage fresh(1, 4);
  fresh.instance.word_count = 0;
  EXPECT_EQ(fresh.run(&fresh.monitor, nullptr, 2), 1);
  EXPECT_EQ(progress_of("second"), (std::vector<int16_t>{82, 85, 87, 90}));
  EXPECT_EQ(fresh.instance.word_count, 4);
  // Without a monitor the output waits for output_without_monitor.
  LoopPage quiet(1, 4);
  EXPECT_EQ(quiet.run(nullptr), 1);
  EXPECT_EQ(quiet.instance.word_count, 1);
  EXPECT_EQ(log().count("output"), 0);
  EXPECT_EQ(log().count("fonts"), 1);
  LoopPage told(1, 4);
  told.engine.output_without_monitor = 1;
  EXPECT_EQ(told.run(nullptr), 1);
  EXPECT_EQ(log().count("output"), 1);
}

TEST(PageLoop, PageConfidence) {
  struct Case {
    int words, dictionary;
    int32_t dictionary_length, other_length;
    int32_t cjk;
    int32_t confidence;
    bool second_pass;
  } cases[] = {
      {9, 0, 3, 1, 0, 100, true},    // too few words to judge
      {10, 10, 3, 1, 0, 100, true},  // every word in the dictionary
      {10, 3, 3, 3, 0, 50, true},    // 30 % of the words and of the characters
      {10, 2, 3, 1, 0, 59, true},    // 20 % of the words, 6 of 14 characters
      {10, 0, 3, 1, 0, 0, false},    // none: output without the passes
      {10, 1, 3, 1, 0, 41, false},   // 3 of 12 characters
      {10, 0, 3, 1, 1, 89, true},    // East Asian page
  };
  for (const Case& c : cases) {
    LoopPage p(1, c.words);
    p.instance.auto_second_pass = 1;
    p.instance.cjk_mode = c.cjk;
    for (int i = 0; i < c.words; ++i) {
      Reading r;
      r.permuter = i < c.dictionary ? 7 : 3;
      r.length = i < c.dictionary ? c.dictionary_length : c.other_length;
      log().readings.push_back(r);
    }
    EXPECT_EQ(p.run(&p.monitor, nullptr, c.second_pass ? 0 : 1), 1);
    EXPECT_EQ(p.instance.page_confidence, c.confidence) << c.words << " " << c.dictionary;
    EXPECT_EQ(p.instance.second_pass_score, c.confidence);
    EXPECT_EQ(log().count("second"), c.second_pass ? c.words : 0);
    EXPECT_EQ(log().count("fuzzy") + log().count("word_quality"), c.second_pass ? c.words : 0);
    // A low confidence writes the output even for the first pass only.
    EXPECT_EQ(log().count("output"), 1);
  }
}

TEST(PageLoop, TargetBoxKeepsTheLaterPassesInside) {
  LoopPage p(1, 4);
  // Word 1 spans x 100..170: centre 135; word 2 centre 235.
  BOX16 target(100, 0, 235, 32000);
  ASSERT_EQ(p.run(&p.monitor, &target), 1);
  EXPECT_EQ(calls_of("second"), (std::vector<std::string>{"second 1", "second 2"}));
  EXPECT_EQ(calls_of("word_quality"), (std::vector<std::string>{"word_quality 1", "word_quality 2"}));
  EXPECT_EQ(log().count("first"), 4);
  EXPECT_EQ(calls_of("output"), (std::vector<std::string>{"output 0 target"}));
}

TEST(PageLoop, FinalPassGateAndPageQuality) {
  struct Case {
    uint8_t permuter;
    float certainty;
    bool measured;
  } cases[] = {{7, -5.0f, false}, {7, -6.0f, true}, {3, -2.0f, true}, {3, -1.9f, false}, {5, -3.5f, true},
               {5, -2.5f, false}, {10, -2.5f, true}, {10, -2.0f, false}, {11, 0.0f, true}};
  for (const Case& c : cases) {
    LoopPage p(1, 1);
    Reading r;
    r.permuter = c.permuter;
    r.certainty = c.certainty;
    log().readings.push_back(r);
    ASSERT_EQ(p.run(&p.monitor), 1);
    EXPECT_EQ(log().count("word_quality"), c.measured ? 1 : 0) << int(c.permuter) << " " << c.certainty;
    EXPECT_EQ(p.page.char_count, c.measured ? 3 : 0);
    // A page without characters is never of good quality.
    EXPECT_EQ(log().good_quality_seen, c.measured ? 1 : 0);
  }
  // Rejects above 8 % make a poor page.
  LoopPage p(1, 2);
  Reading r;
  r.rejects = 1;
  log().readings = {r, Reading()};
  ASSERT_EQ(p.run(&p.monitor), 1);
  EXPECT_EQ(p.page.rej_count, 1);
  EXPECT_EQ(log().good_quality_seen, 0);
}

TEST(PageLoop, FullStopsAndAdaptionSteps) {
  LoopPage p(1, 2);
  p.engine.full_stop_reject_suspect = 1;
  p.engine.adaption.em_adaption_mode = 1;
  p.engine.char_adaption_enabled = 1;
  p.engine.adaption.char_adaption_mode = 1;
  Reading stop;
  stop.ends_in_stop = true;
  log().readings = {stop, Reading()};
  ASSERT_EQ(p.run(&p.monitor), 1);
  EXPECT_EQ(calls_of("doubtful_stops"), (std::vector<std::string>{"doubtful_stops 0"}));
  EXPECT_EQ(log().count("every_stop"), 0);
  EXPECT_EQ(calls_of("gather_ms"), (std::vector<std::string>{"gather_ms 0", "gather_ms 1"}));
  EXPECT_EQ(calls_of("recheck_ms").size(), 2u);
  EXPECT_EQ(calls_of("recheck_rejects").size(), 2u);
  // Collected after the second pass only (no pass-one adaption set).
  EXPECT_EQ(calls_of("gather_chars").size(), 2u);

  LoopPage q(1, 2);
  q.engine.full_stop_reject_all = 1;
  q.engine.char_adapt_after_pass1 = 1;
  q.engine.adaption.char_adaption_mode = 1;
  log().readings = {stop, stop};
  ASSERT_EQ(q.run(&q.monitor), 1);
  EXPECT_EQ(calls_of("every_stop").size(), 2u);
  EXPECT_EQ(calls_of("gather_chars"), (std::vector<std::string>{"gather_chars 0", "gather_chars 1"}));
  EXPECT_EQ(calls_of("recheck_rejects"), (std::vector<std::string>{"recheck_rejects 0", "recheck_rejects 1"}));

  // Adaption before the first pass: mode bits off during it, a second
  // reading with the clusters after it.
  LoopPage b(1, 1);
  b.engine.char_adapt_before_pass1 = 1;
  b.instance.adaption_mode_bits = 39;
  ASSERT_EQ(b.run(&b.monitor), 1);
  EXPECT_EQ(calls_of("first"), (std::vector<std::string>{"first 0", "first1 0"}));
  EXPECT_EQ(b.instance.adaption_mode_bits, 39);
  EXPECT_EQ(b.instance.accept_string_output, 1);
}

TEST(PageLoop, AdaptionTestRun) {
  for (uint8_t adaptable : {1, 0}) {
    LoopPage p(1, 1);
    p.instance.minimal_accept_adaption = 1;
    p.engine.adaptable_test_mode = 0x10003;
    log().adaptable = adaptable;
    Reading r;
    r.rejects = 2;
    log().readings = {r};
    ASSERT_EQ(p.run(&p.monitor), 1);
    EXPECT_EQ(calls_of("check"), (std::vector<std::string>{"check 0 mode 3"}));
    PAGE_RESULT_ITERATOR it(&p.page);
    WERD_RES* w = it.restart_page();
    ASSERT_NE(w, nullptr);
    if (adaptable) {
      EXPECT_EQ(w->reject_map.accept_count(), 3);  // the two rejects accepted again
    } else {
      EXPECT_EQ(w->reject_map.accept_count(), 0);
    }
    // No second pass, spaces, final pass or quality rejection in such a run.
    EXPECT_EQ(log().count("second"), 0);
    EXPECT_EQ(log().count("word_quality"), 0);
    EXPECT_EQ(log().count("page_quality"), 0);
    EXPECT_EQ(log().count("fonts"), 1);
  }
  // The first-pass rejection switch turns the override off.
  LoopPage p(1, 1);
  p.engine.minimal_rejection_pass1 = 1;
  ASSERT_EQ(p.run(&p.monitor), 1);
  EXPECT_EQ(p.instance.minimal_rejection, 1);
  EXPECT_EQ(log().count("check"), 0);
}

TEST(PageLoop, SlantCorrection) {
  LoopPage p(1, 6);
  p.instance.script_class = 2;
  // upright, undecided between two upright words (left alone), upright,
  // slanted, undecided after it (sheared), undecided at the end of the page
  // (no next word: left alone).
  log().slants = {{0, 0, 70}, {2, 100, 170}, {0, 200, 270}, {1, 312, 370}, {2, 400, 470}, {2, 500, 570}};
  ASSERT_EQ(p.run(&p.monitor), 1);
  PAGE_RESULT_ITERATOR it(&p.page);
  std::vector<int> states;
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) states.push_back(w->source_word->slant_state);
  EXPECT_EQ(states, (std::vector<int>{0, 2, 0, 1, 1, 2}));
  // Word 3: shift (312 - 270) / 3 = 14; word 4: (400 - 370) / 3 = 10. Three
  // blobs each; the reference is the baseline at the outline's left edge.
  EXPECT_EQ(log().shears, (std::vector<std::string>{
                              "300 298 370 ref 30000 -0.24 0 0", "325 298 370 ref 30000 -0.24 0 0",
                              "350 298 370 ref 30000 -0.24 0 0", "400 390 470 ref 30000 -0.24 0 0",
                              "425 390 470 ref 30000 -0.24 0 0", "450 390 470 ref 30000 -0.24 0 0"}));
  // Other languages measure no slant.
  LoopPage q(1, 2);
  q.instance.script_class = 4;
  ASSERT_EQ(q.run(&q.monitor), 1);
  EXPECT_EQ(log().count("slant"), 0);
}

// A light lean is weighed against its own row only: row 0's light word
// stands beside two steep ones (and is sheared by the light factor); row
// 1's light words, whose row-mates are upright, become upright, though the
// page as a whole would not hold row 0's up either.
TEST(PageLoop, LightSlantsSettleWithTheirRow) {
  LoopPage p(2, 3);
  p.instance.script_class = 2;
  log().slants = {{2, 0, 70, 1, 66},   {1, 100, 170, 0, 20}, {1, 200, 270, 0, 20},
                  {2, 0, 70, 1, 66},   {0, 100, 170, 0, 90}, {2, 200, 270, 1, 62}};
  ASSERT_EQ(p.run(&p.monitor), 1);
  PAGE_RESULT_ITERATOR it(&p.page);
  std::vector<int> states, lights;
  for (WERD_RES* w = it.restart_page(); w; w = it.forward()) {
    states.push_back(w->source_word->slant_state);
    lights.push_back(w->source_word->slant_light);
  }
  // Word 0 stays undecided and is then corrected (state 1) with its light mark.
  EXPECT_EQ(states, (std::vector<int>{1, 1, 1, 0, 0, 0}));
  EXPECT_EQ(lights, (std::vector<int>{1, 0, 0, 0, 0, 0}));
  std::vector<std::string> factors;
  for (const std::string& s : log().shears) factors.push_back(s.substr(s.find(" -0.") + 1, 5));
  EXPECT_EQ(factors, (std::vector<std::string>{"-0.17", "-0.17", "-0.17", "-0.24", "-0.24", "-0.24", "-0.24",
                                               "-0.24", "-0.24"}));
  // Thick strokes on small rows make a leaning word upright: its light mark
  // goes with its lean, though its row-mates (their scores clear) would
  // have held it.
  LoopPage t(1, 3);
  t.instance.script_class = 2;
  for_each_element<TEXT_BLOCK>(t.blocks, [](TEXT_BLOCK* b) {
    for_each_element<TEXT_ROW>(b->rows, [](TEXT_ROW* r) {
      r->x_height = 16.0f;
      for_each_element<WERD>(r->words, [](WERD* w) {
        for_each_element<C_BLOB>(w->blobs, [](C_BLOB* blob) {
          const BOX16 box = blob->bounding_box();
          blob->outlines.append_element(MakeRect(box.left, box.bottom, box.right, box.top));
        });
      });
    });
  });
  log().slants = {{2, 0, 70, 1, 66}, {1, 100, 170, 0, 20}, {1, 200, 270, 0, 20}};
  ASSERT_EQ(t.run(&t.monitor), 1);
  PAGE_RESULT_ITERATOR ti(&t.page);
  for (WERD_RES* w = ti.restart_page(); w; w = ti.forward()) {
    EXPECT_GT(static_cast<C_BLOB*>(w->source_word->blobs.first())->stroke_width(), 3.5f);
    EXPECT_EQ(w->source_word->slant_state, 0);
    EXPECT_EQ(w->source_word->slant_light, 0);
  }
  EXPECT_TRUE(log().shears.empty());
  // A light mark left on a word from before is cleared with its slant,
  // also where no slant is measured.
  LoopPage q(1, 3);
  q.instance.script_class = 4;
  PAGE_RESULT_ITERATOR qi(&q.page);
  for (WERD_RES* w = qi.restart_page(); w; w = qi.forward()) w->source_word->slant_light = 1;
  ASSERT_EQ(q.run(&q.monitor), 1);
  for (WERD_RES* w = qi.restart_page(); w; w = qi.forward()) EXPECT_EQ(w->source_word->slant_light, 0);
}

TEST(PageLoop, FailuresAndMissingSteps) {
  {
    LoopPage p(1, 4);
    log().fail_first_at = 2;
    EXPECT_EQ(p.run(&p.monitor), -1503);
    EXPECT_EQ(log().count("first"), 3);
    EXPECT_EQ(log().count("output"), 0);
  }
  {
    // Nothing connected but the steps already in the engine.
    LoopPage p(1, 2, false);
    EXPECT_EQ(p.run(&p.monitor), -16);
    p.instance.script_class = 2;
    EXPECT_EQ(p.run(&p.monitor), -16);  // the slant detection is missing first
  }
  {
    LoopPage p(1, 2);
    p.engine.page_pass_steps.run_word_second_pass = nullptr;
    EXPECT_EQ(p.run(&p.monitor), -16);
    EXPECT_EQ(log().count("first"), 2);
  }
  {
    // A page without words ends after counting them.
    LoopPage p(0, 0);
    EXPECT_EQ(p.run(&p.monitor), 1);
    EXPECT_TRUE(log().calls.empty());
  }
  LoopPage p(1, 1);
  EXPECT_EQ(recognize_page_words(&p.recogniser, nullptr, &p.page, nullptr, nullptr, 0), -13);
  EXPECT_EQ(recognize_page_words(&p.recogniser, &p.instance, nullptr, nullptr, nullptr, 0), -13);
}

TEST(PageLoop, ThreadedLoopHandsOverSmallPagesAndLaterPasses) {
  // The serial loop does the set-up once: the mode bits saved before the
  // first pass come back after it.
  LoopPage p(1, 2);
  p.engine.char_adapt_before_pass1 = 1;
  p.instance.adaption_mode_bits = 39;
  ASSERT_EQ(p.run_threaded(&p.recogniser, nullptr), 1);
  EXPECT_EQ(p.instance.adaption_mode_bits, 39);
  EXPECT_EQ(calls_of("first"), (std::vector<std::string>{"first 0", "first 1", "first1 0", "first1 1"}));
  EXPECT_EQ(p.instance.word_count, 1);
  // Passes after the first go to the serial loop, which recognises them.
  LoopPage q(1, 3);
  ASSERT_EQ(q.run_threaded(&q.recogniser, &q.monitor, nullptr, 2), 1);
  EXPECT_EQ(log().count("first"), 0);
  EXPECT_EQ(log().count("second"), 3);
  EXPECT_EQ(recognize_page_words_threaded(&q.recogniser, nullptr, &q.page, nullptr, nullptr, 0), -13);
}

}  // namespace
