// Adaption to the page's characters: samples gathered from well-read words
// drawn on a page, and the doubtful characters of other words checked
// against their clusters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <memory>

#include "api/recognizer.h"
#include "ccstruct/quad_spline.h"
#include "ccstruct/text_block.h"
#include "ccmain/char_samples.h"
#include "ccmain/page_adaption.h"
#include "drawn_glyphs.h"
#include "reject_word_support.h"

namespace unit_PageAdaptionTest {

namespace {

using drawn_glyphs::Page;

struct PageAdaption : reject_test::RejectWordTest {
  Recognizer recogniser;
  BITMAP_IMAGE page_image{nullptr};
  SAMPLE_CLUSTER_LIST clusters;
  CHAR_SAMPLE_LIST waiting;
  std::vector<WERD_RES*> words;

  void SetUp() override {
    RejectWordTest::SetUp();
    instance.engine = &engine;
    instance.page_image = &page_image;
    settings().char_adaption_mode = 0x02;  // the dictionary's verdict
    settings().em_adaption_mode = 0x02;
  }
  void TearDown() override {
    for (WERD_RES* w : words) {
      w->source_word = nullptr;
      delete w;
    }
  }
  PAGE_ADAPTION_SETTINGS& settings() { return engine.adaption; }

  // A word read as `text` whose characters are the boxes drawn on the page;
  // the output word is in page coordinates already.
  WERD_RES* word(const std::string& text, const std::vector<BOX16>& boxes, bool acceptable = true) {
    auto* w = new WERD_RES;
    words.push_back(w);
    std::vector<std::vector<float>> b;
    for (const BOX16& box : boxes) b.push_back({float(box.left), float(box.bottom), float(box.right), float(box.top)});
    make_boxed(w, text, 0, b);
    w->source_word = w->outword;
    w->acceptable = acceptable;
    return w;
  }
  // The same with its output word baseline-normalised for a row whose
  // baseline is page row 8 and whose x-height is 30, as the passes leave it.
  std::vector<std::unique_ptr<WERD>> page_words;
  TEXT_ROW row;
  WERD_RES* normalised_word(const std::string& text, const std::vector<BOX16>& boxes, bool acceptable = true) {
    if (row.x_height == 0) {
      int32_t starts[2] = {-1000, 30000};
      double coefficients[3] = {0, 0, 8};
      QUAD_SPLINE flat;
      EXPECT_EQ(flat.build(1, starts, coefficients), 1);
      EXPECT_EQ(row.init_from_baseline(flat, 0, 0, 30, 15, -9), 1);
    }
    WERD_RES* w = word(text, boxes, acceptable);
    page_words.emplace_back(w->outword);
    w->source_word = w->outword;
    w->outword = nullptr;
    EXPECT_EQ(1, w->source_word->clone(&w->outword));
    EXPECT_EQ(1, w->outword->baseline_normalise_row(&instance, &row, &w->denorm));
    EXPECT_TRUE(w->outword->flag(W_NORMALISED));
    return w;
  }
  int gather(WERD_RES* w) { return gather_char_samples(&recogniser, &instance, w, &clusters, &waiting); }
  int recheck(WERD_RES* w) { return recheck_rejects_by_clusters(&recogniser, &instance, w, &clusters, &waiting); }
  int samples() {
    int n = waiting.length();
    for_each_element<SAMPLE_CLUSTER>(clusters, [&](SAMPLE_CLUSTER* c) { n += c->samples.length(); });
    return n;
  }
  // Four good words of rings and crosses on one page (rings of two sizes).
  std::vector<WERD_RES*> good_words(Page* page) {
    std::vector<WERD_RES*> out;
    for (int k = 0; k < 4; ++k) {
      const int x = 5 + k * 110;
      out.push_back(word("oxo", {page->draw('o', x, 8, 30, 30), page->draw('x', x + 35, 8, 30, 30),
                                 page->draw('o', x + 70, 8, 31, 31)}));
    }
    return out;
  }
};

bool mm_rejected(WERD_RES* w, int i) { return (w->reject_map[int16_t(i)].words[0] & REJECT_FLAGS::R_MM) != 0; }
bool mm_accepted(WERD_RES* w, int i) { return (w->reject_map[int16_t(i)].words[1] & REJECT_FLAGS::A_MM) != 0; }

}  // namespace

TEST_F(PageAdaption, AdaptabilityFollowsTheModeBits) {
  WERD_RES* w = word("ox", {BOX16(0, 0, 4, 4), BOX16(5, 0, 9, 4)}, false);
  struct Case {
    uint16_t mode;
    uint8_t acceptable, classifier_adaptable, permuter;
    bool want;
  } cases[] = {
      {0x00, 1, 1, 5, false},  {0x01, 0, 1, 0, true},  {0x01, 1, 0, 0, false}, {0x02, 1, 0, 0, true},
      {0x03, 0, 1, 0, true},   {0x04, 1, 1, 5, false}, {0x06, 1, 0, 8, true},  {0x06, 1, 0, 7, false},
      {0x0A, 1, 0, 0, true},
  };
  for (const Case& k : cases) {
    w->acceptable = k.acceptable;
    w->classifier_adaptable = k.classifier_adaptable;
    w->best_choice->permuter = k.permuter;
    bool adaptable = !k.want;
    ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, w, k.mode, &adaptable));
    EXPECT_EQ(adaptable, k.want) << std::hex << k.mode << " " << int(k.permuter);
  }
  bool adaptable = true;
  // A space in the text (bit 3) and a 1/l/I conflict (bit 4).
  WERD_RES* spaced = word("o x", {BOX16(0, 0, 4, 4), BOX16(4, 0, 5, 4), BOX16(5, 0, 9, 4)});
  ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, spaced, 0x02, &adaptable));
  EXPECT_TRUE(adaptable);
  ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, spaced, 0x0A, &adaptable));
  EXPECT_FALSE(adaptable);
  WERD_RES* strokes = word("Il", {BOX16(0, 0, 2, 8), BOX16(4, 0, 6, 8)});
  ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, strokes, 0x12, &adaptable));
  EXPECT_FALSE(adaptable);
  // Characters of several pieces.
  w->acceptable = 1;
  w->best_choice->blob_counts[0] = 1;
  w->best_choice->blob_counts[1] = 2;
  ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, w, 0x02, &adaptable));
  EXPECT_TRUE(adaptable);
  settings().adapt_multi_piece_chars = false;
  ASSERT_EQ(1, check_word_for_adaption(&recogniser, &instance, w, 0x02, &adaptable));
  EXPECT_FALSE(adaptable);
  EXPECT_LT(check_word_for_adaption(&recogniser, &instance, w, 0x02, nullptr), 0);
}

// Good words give samples that cluster by shape; a doubtful character is
// accepted when it matches a cluster of its own character and rejected
// when it does not.
TEST_F(PageAdaption, DoubtfulCharactersAreCheckedAgainstTheClusters) {
  Page page(600, 120);
  std::vector<WERD_RES*> good = good_words(&page);
  // The doubtful word: a ring read as 'o', a cross read as 'o', a ring read
  // as 'x', and a ring read as 'o' that is permanently rejected.
  WERD_RES* doubtful = word("ooxo", {page.draw('o', 5, 60, 30, 30), page.draw('x', 40, 60, 30, 30),
                                     page.draw('o', 75, 60, 31, 31), page.draw('o', 110, 60, 30, 30)},
                           false);
  page.render(&page_image);
  for (WERD_RES* w : good) ASSERT_EQ(1, gather(w));
  EXPECT_EQ(samples(), 12);
  // Nothing waits, yet the clusters decide their characters before the
  // recheck uses them.
  EXPECT_TRUE(waiting.is_empty());
  for (int i = 0; i < 4; ++i) doubtful->reject_map[int16_t(i)].setrej_poor_certainty();
  doubtful->reject_map[3].setrej_recog_failure();
  ASSERT_EQ(1, recheck(doubtful));
  EXPECT_TRUE(waiting.is_empty());
  std::vector<char> chars;
  for_each_element<SAMPLE_CLUSTER>(clusters, [&](SAMPLE_CLUSTER* c) { chars.push_back(c->character); });
  EXPECT_EQ(chars, (std::vector<char>{'o', 'x'}));
  EXPECT_TRUE(mm_accepted(doubtful, 0));
  EXPECT_FALSE(mm_rejected(doubtful, 0));
  EXPECT_TRUE(mm_rejected(doubtful, 1));
  EXPECT_TRUE(mm_rejected(doubtful, 2));
  EXPECT_FALSE(mm_accepted(doubtful, 3) || mm_rejected(doubtful, 3));
  EXPECT_FALSE(doubtful->reject_map[0].rejected());
  // With minimal acceptance the accept flag is the minimal-rejection one;
  // with every reject checked, the permanent one too.
  instance.minimal_accept_adaption = 1;
  settings().adapt_all_rejects = true;
  WERD_RES* again = word("oo", {BOX16(5, 60, 35, 90), BOX16(110, 60, 140, 90)}, false);
  again->reject_map[0].setrej_poor_certainty();
  again->reject_map[1].setrej_recog_failure();
  ASSERT_EQ(1, recheck(again));
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(again->reject_map[int16_t(i)].words[1] & REJECT_FLAGS::A_MINIMAL_REJ) << i;
    EXPECT_FALSE(mm_accepted(again, i)) << i;
  }
}

// Output words as the passes leave them, in normalised space, are mapped
// back to the page before their characters are cut.
TEST_F(PageAdaption, NormalisedOutputWordsAreMappedBackToThePage) {
  Page page(600, 60);
  std::vector<WERD_RES*> good;
  for (int k = 0; k < 4; ++k) {
    const int x = 5 + k * 110;
    good.push_back(normalised_word("oxo", {page.draw('o', x, 8, 30, 30), page.draw('x', x + 35, 8, 30, 30),
                                           page.draw('o', x + 70, 8, 31, 31)}));
  }
  WERD_RES* doubtful = normalised_word("oo", {page.draw('o', 450, 8, 30, 30), page.draw('x', 490, 8, 30, 30)}, false);
  page.render(&page_image);
  for (WERD_RES* w : good) ASSERT_EQ(1, gather(w));
  EXPECT_EQ(samples(), 12);
  auto* first = static_cast<SAMPLE_CLUSTER*>(clusters.first());
  EXPECT_EQ(static_cast<CHAR_SAMPLE*>(first->samples.first())->image()->xsize, 30);
  doubtful->reject_map[0].setrej_poor_certainty();
  doubtful->reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(1, recheck(doubtful));
  EXPECT_TRUE(mm_accepted(doubtful, 0));
  EXPECT_TRUE(mm_rejected(doubtful, 1));
  // The word result's own output word stays normalised.
  EXPECT_TRUE(doubtful->outword->flag(W_NORMALISED));
}

TEST_F(PageAdaption, OnlyGoodWordsGiveSamples) {
  Page page(600, 200);
  std::vector<WERD_RES*> good = good_words(&page);
  // One third of an inch (100 rows at 300 dpi) is still text; one more row
  // is not. (A box polygon's outline box is one row taller than the box.)
  WERD_RES* third = word("l", {page.draw('l', 460, 8, 30, 99)});
  WERD_RES* taller = word("l", {page.draw('l', 500, 8, 30, 100)});
  page.render(&page_image);
  good[0]->reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(1, gather(good[0]));  // a rejected position
  EXPECT_EQ(samples(), 0);
  good[1]->acceptable = 0;
  ASSERT_EQ(1, gather(good[1]));  // not adaptable
  EXPECT_EQ(samples(), 0);
  settings().char_adaption_mode = 0;
  ASSERT_EQ(1, gather(good[2]));  // mode 0
  EXPECT_EQ(samples(), 0);
  settings().adapt_by_reject_map = true;
  ASSERT_EQ(1, gather(good[2]));
  EXPECT_EQ(samples(), 3);
  settings().adapt_by_reject_map = false;
  settings().char_adaption_mode = 2;
  ASSERT_EQ(1, gather(taller));
  EXPECT_EQ(samples(), 3);
  ASSERT_EQ(1, gather(third));
  EXPECT_EQ(samples(), 4);
  // Marks left out on request.
  settings().skip_non_adaption_chars = true;
  WERD_RES* stop = word("o.", {BOX16(5, 8, 35, 38), BOX16(340, 8, 370, 38)});
  ASSERT_EQ(1, gather(stop));
  EXPECT_EQ(samples(), 5);
}

TEST_F(PageAdaption, MeasurementModeRejectsBadWordsAndTakesNothing) {
  Page page(600, 120);
  std::vector<WERD_RES*> good = good_words(&page);
  page.render(&page_image);
  settings().cluster_input_test = true;
  good[0]->reject_map[1].setrej_poor_certainty();
  ASSERT_EQ(1, gather(good[0]));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(good[0]->reject_map[int16_t(i)].words[0] & REJECT_FLAGS::R_RECOG_FAILURE);
  ASSERT_EQ(1, gather(good[1]));
  EXPECT_EQ(samples(), 0);
  EXPECT_FALSE(good[1]->reject_map[0].rejected());
  settings().cluster_input_test = false;
  ASSERT_EQ(1, gather(good[1]));
  settings().cluster_input_test = true;
  ASSERT_EQ(1, recheck(good[0]));  // does nothing
  EXPECT_FALSE(mm_rejected(good[0], 1) || mm_accepted(good[0], 1));
}

TEST_F(PageAdaption, MsAndRnPairs) {
  Page page(600, 120);
  settings().adapt_rn_as_m = true;
  // "warn": the r and n blobs drawn as the two halves of one m shape.
  std::vector<WERD_RES*> good;
  for (int k = 0; k < 3; ++k) {
    const int x = 5 + k * 150;
    good.push_back(word("warn", {page.draw('x', x, 8, 30, 30), page.draw('o', x + 35, 8, 30, 30),
                                 page.draw('l', x + 70, 8, 14, 30), page.draw('l', x + 86, 8, 14, 30)}));
  }
  WERD_RES* doubtful = word("rn", {page.draw('l', 5, 60, 14, 30), page.draw('l', 21, 60, 14, 30)}, false);
  WERD_RES* wrong = word("m", {page.draw('o', 60, 60, 30, 30)}, false);
  page.render(&page_image);
  for (WERD_RES* w : good)
    ASSERT_EQ(1, gather_m_samples(&recogniser, &instance, w, &clusters, &waiting));
  EXPECT_EQ(samples(), 3);
  ASSERT_EQ(clusters.length(), 1);
  auto* cluster = static_cast<SAMPLE_CLUSTER*>(clusters.first());
  auto* first = static_cast<CHAR_SAMPLE*>(cluster->samples.first());
  EXPECT_EQ(first->character(), 'r');
  EXPECT_EQ(first->image()->xsize, 20);  // the ink of both halves
  doubtful->reject_map[0].setrej_poor_certainty();
  ASSERT_EQ(1, recheck_m_by_clusters(&recogniser, &instance, doubtful, &clusters, &waiting));
  EXPECT_TRUE(mm_accepted(doubtful, 0));
  EXPECT_TRUE(mm_accepted(doubtful, 1));
  ASSERT_EQ(1, recheck_m_by_clusters(&recogniser, &instance, wrong, &clusters, &waiting));
  EXPECT_TRUE(mm_rejected(wrong, 0));
}

TEST_F(PageAdaption, RejectingEveryMNeedsNoClusters) {
  Page page(200, 60);
  WERD_RES* w = word("mam", {page.draw('o', 5, 8, 20, 20), page.draw('o', 30, 8, 20, 20),
                             page.draw('o', 55, 8, 20, 20)});
  page.render(&page_image);
  settings().em_reject_all = true;
  ASSERT_EQ(1, gather_m_samples(&recogniser, &instance, w, &clusters, &waiting));
  EXPECT_EQ(samples(), 0);
  ASSERT_EQ(1, recheck_m_by_clusters(&recogniser, &instance, w, &clusters, &waiting));
  EXPECT_TRUE(mm_rejected(w, 0));
  EXPECT_FALSE(mm_rejected(w, 1));
  EXPECT_TRUE(mm_rejected(w, 2));
}

TEST_F(PageAdaption, SuspectMsAreNotOneOutline) {
  WERD_RES* w = word("mm", {BOX16(0, 0, 10, 10), BOX16(12, 0, 22, 10)}, false);
  auto* second = static_cast<POLY_BLOB*>(w->outword->blobs.first()->next);
  second->outlines.append_element(reject_test::Box(24, 0, 26, 10));
  EXPECT_FALSE(m_is_suspect(w, 0));
  EXPECT_TRUE(m_is_suspect(w, 1));
  EXPECT_FALSE(m_is_suspect(w, 5));
  ASSERT_EQ(1, reject_doubtful_m(&recogniser, &instance, w));
  EXPECT_FALSE(mm_rejected(w, 0));
  EXPECT_TRUE(mm_rejected(w, 1));
  WERD_RES* good = word("mm", {BOX16(0, 0, 10, 10), BOX16(12, 0, 22, 10)});
  static_cast<POLY_BLOB*>(good->outword->blobs.first())->outlines.append_element(reject_test::Box(24, 0, 26, 10));
  ASSERT_EQ(1, reject_doubtful_m(&recogniser, &instance, good));  // adaptable: left alone
  EXPECT_FALSE(mm_rejected(good, 0));
  reject_every_m(good);
  EXPECT_TRUE(mm_rejected(good, 0) && mm_rejected(good, 1));
}

// The single-precision ratio is compared with the double limit.
TEST_F(PageAdaption, ElongatedFullStopsAreSuspect) {
  struct Case {
    BOX16 box;
    bool want;
  } cases[] = {
      {BOX16(0, 0, 5, 6), true},    // 1.2000000477 > 1.2
      {BOX16(0, 0, 6, 7), false},   // 1.1667
      {BOX16(0, 0, 6, 5), true},
      {BOX16(0, 0, 5, 5), false},
      {BOX16(0, 0, 0, 4), true},    // a zero side
  };
  for (const Case& k : cases) {
    WERD_RES* w = word("a.", {BOX16(20, 0, 24, 4), k.box});
    auto* stop = static_cast<POLY_BLOB*>(w->outword->blobs.first()->next);
    static_cast<OUTLINE*>(stop->outlines.first())->box = k.box;
    EXPECT_EQ(full_stop_is_suspect(&instance, w, 1), k.want) << k.box.right << "x" << k.box.top;
    reject_doubtful_full_stops(&instance, w);
    EXPECT_EQ(mm_rejected(w, 1), k.want);
    EXPECT_FALSE(mm_rejected(w, 0));
  }
  WERD_RES* w = word("..", {BOX16(0, 0, 5, 5), BOX16(6, 0, 11, 5)});
  reject_every_full_stop(w);
  EXPECT_TRUE(mm_rejected(w, 0) && mm_rejected(w, 1));
}

// A reject map shorter than the text: positions past it are reported and
// left alone.
TEST_F(PageAdaption, ShortRejectMapIsNotOverrun) {
  Page page(200, 60);
  WERD_RES* w = word("mom", {page.draw('o', 5, 8, 20, 20), page.draw('o', 30, 8, 20, 20),
                             page.draw('o', 55, 8, 20, 20)},
                     false);
  page.render(&page_image);
  ASSERT_EQ(1, w->reject_map.initialise(1));
  w->reject_map[0].setrej_poor_certainty();
  reject_every_m(w);
  EXPECT_TRUE(mm_rejected(w, 0));
  reject_every_full_stop(w);
  ASSERT_EQ(1, gather(w));
  ASSERT_EQ(1, recheck(w));
  EXPECT_LT(gather(nullptr), 0);
}

TEST_F(PageAdaption, BlobMSamplesBorrowTheOutputWordsBlobs) {
  Page page(200, 60);
  WERD_RES* w = word("am", {page.draw('o', 5, 8, 20, 20), page.draw('x', 30, 8, 20, 20)});
  page.render(&page_image);
  settings().adapt_by_image = false;
  ASSERT_EQ(1, gather_m_samples(&recogniser, &instance, w, &clusters, &waiting));
  ASSERT_EQ(samples(), 1);
  auto* cluster = static_cast<SAMPLE_CLUSTER*>(clusters.first());
  EXPECT_EQ(cluster->kind, SAMPLE_CLUSTER::kBlobSamples);
  auto* sample = static_cast<CHAR_SAMPLE*>(cluster->samples.first());
  EXPECT_EQ(sample->image(), nullptr);
  EXPECT_EQ(sample->blob(), static_cast<POLY_BLOB*>(w->outword->blobs.first()->next));
  EXPECT_EQ(sample->normalisation(), &w->denorm);
  EXPECT_EQ(sample->character(), 'm');
}

}  // namespace unit_PageAdaptionTest
