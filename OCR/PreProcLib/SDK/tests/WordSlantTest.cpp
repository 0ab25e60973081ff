// Word slant from outline turns: drawn upright, italic and sheared words,
// the shear that straightens them, the edge cases of the measure, and the
// page loop's outline shear, stroke width and word refit.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "ccstruct/outline_shear.h"
#include "ccstruct/werd.h"
#include "outline_builders.h"
#include "textord/word_lines.h"
#include "textord/word_refit.h"
#include "textord/word_slant.h"
#include "textord_fixture.h"
#include "vkstatus.h"

namespace unit_WordSlantTest {

namespace {

struct ScratchFree {
  void operator()(SLANT_SCRATCH* s) const { free(s); }
};

int CompareLeft(const void* a, const void* b) {
  const C_BLOB* x = *static_cast<C_BLOB* const*>(a);
  const C_BLOB* y = *static_cast<C_BLOB* const*>(b);
  return x->bounding_box().left - y->bounding_box().left;
}

std::vector<std::string> ArtOf(const cv::Mat& ink) {
  std::vector<std::string> art(ink.rows, std::string(ink.cols, '.'));
  for (int r = 0; r < ink.rows; ++r)
    for (int c = 0; c < ink.cols; ++c)
      if (ink.at<uint8_t>(r, c)) art[r][c] = '#';
  return art;
}

// A word of the drawn ink, blobs left to right, x-height in every line set.
struct InkWord {
  TextordFixture f;
  WERD* word = nullptr;
  int rows = 0;
  InkWord(const cv::Mat& ink, float x_height) {
    rows = ink.rows;
    EXPECT_EQ(f.Nest(ArtOf(ink)), 1);
    f.block_blobs.sort(&CompareLeft);
    word = new WERD;
    EXPECT_EQ(word->init(&f.block_blobs, 1, "", 0), 1);
    for (int i = 0; i < 4; ++i) word->line_fits[i].x_height = x_height;
  }
  ~InkWord() { delete_werd(word); }
  // Detection as the page loop calls it.
  int Detect(SLANT_SCRATCH** scratch) {
    int32_t work[4] = {};
    return detect_word_slant(&f.instance, word, work, rows + 2, scratch);
  }
  // The page loop's correction of a lone slanted word about its baseline.
  void Straighten(int baseline_y) {
    for_each_element<C_BLOB>(word->blobs, [&](C_BLOB* b) {
      if (b->blob_slant_mark != 0) return;
      for_each_element<CHAIN_OUTLINE>(b->outlines, [&](CHAIN_OUTLINE* o) {
        int32_t stop = 0;
        EXPECT_EQ(shear_outline(o, word->slant_left, word->slant_right, nullptr, baseline_y, nullptr,
                                slant_shear_factor(word), 0, &stop),
                  1);
      });
    });
  }
};

const char* kWords[] = {"minimum", "handling", "quality", "letters", "running", "bottom", "general", "summer",
                        "ruling",  "hollow",   "amount",  "between", "display", "proofs", "without", "northern"};

struct Style {
  const char* name;
  int font;
  double shear;  // x moved right per row above the baseline
};

constexpr int kBase = 70;  // baseline row of the drawn words

cv::Mat DrawWord(const char* text, const Style& s) {
  cv::Mat ink(100, 40 + 36 * static_cast<int>(strlen(text)), CV_8U, cv::Scalar(0));
  cv::putText(ink, text, cv::Point(10, kBase), s.font, 1.5, cv::Scalar(1), 2, cv::LINE_8);
  if (s.shear != 0) {
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, s.shear, -s.shear * kBase, 0, 1, 0);
    cv::Mat out;
    cv::warpAffine(ink, out, m, ink.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
    ink = out;
  }
  return ink;
}

float XHeightOf(int font) {
  cv::Mat ink(100, 100, CV_8U, cv::Scalar(0));
  cv::putText(ink, "xz", cv::Point(10, kBase), font, 1.5, cv::Scalar(1), 2, cv::LINE_8);
  return static_cast<float>(cv::boundingRect(ink).height);
}

struct Rates {
  int words = 0, slanted = 0, firm = 0, straightened = 0, light_left = 0;
};

Rates Measure(const Style& s, bool straighten) {
  Rates r;
  float xh = XHeightOf(s.font & 15);
  std::unique_ptr<SLANT_SCRATCH, ScratchFree> keep;
  SLANT_SCRATCH* scratch = nullptr;
  for (const char* text : kWords) {
    InkWord w(DrawWord(text, s), xh);
    EXPECT_EQ(w.Detect(&scratch), 1);
    ++r.words;
    r.slanted += w.word->slant_state != 0;
    r.firm += w.word->slant_state == 1;
    if (straighten && w.word->slant_state != 0) {
      w.Straighten(w.rows - kBase);
      EXPECT_EQ(w.Detect(&scratch), 1);
      r.straightened += w.word->slant_state == 0;
      r.light_left += w.word->slant_state != 0 && w.word->slant_light;
    }
  }
  keep.reset(scratch);
  return r;
}

TEST(WordSlant, ItalicAndShearedWordsAreSlantedUprightOnesNot) {
  const Style upright[] = {{"simplex", cv::FONT_HERSHEY_SIMPLEX, 0},
                           {"duplex", cv::FONT_HERSHEY_DUPLEX, 0},
                           {"complex", cv::FONT_HERSHEY_COMPLEX, 0},
                           {"triplex", cv::FONT_HERSHEY_TRIPLEX, 0}};
  // Straight strokes reach the measure's forward-turn density of 40% at a
  // lean of about 0.25: steeper shears are found by it, lighter ones by
  // their share of forward turns (the rates are printed).
  const Style steep[] = {{"simplex sheared 0.40", cv::FONT_HERSHEY_SIMPLEX, 0.40},
                         {"duplex sheared 0.40", cv::FONT_HERSHEY_DUPLEX, 0.40},
                         {"complex sheared 0.45", cv::FONT_HERSHEY_COMPLEX, 0.45},
                         {"triplex sheared 0.45", cv::FONT_HERSHEY_TRIPLEX, 0.45}};
  const Style mild[] = {{"complex italic", cv::FONT_HERSHEY_COMPLEX | cv::FONT_ITALIC, 0},
                        {"triplex italic", cv::FONT_HERSHEY_TRIPLEX | cv::FONT_ITALIC, 0},
                        {"simplex sheared 0.25", cv::FONT_HERSHEY_SIMPLEX, 0.25},
                        {"duplex sheared 0.30", cv::FONT_HERSHEY_DUPLEX, 0.30}};
  int up_words = 0, up_slanted = 0;
  for (const Style& s : upright) {
    Rates r = Measure(s, false);
    printf("%-22s upright words found slanted %d/%d\n", s.name, r.slanted, r.words);
    up_words += r.words;
    up_slanted += r.slanted;
  }
  Rates total[2];
  for (int k = 0; k < 2; ++k)
    for (const Style& s : k == 0 ? steep : mild) {
      Rates r = Measure(s, true);
      printf("%-22s slanted words found %d/%d (state 1: %d), upright after the shear %d/%d (light lean left %d)\n",
             s.name, r.slanted, r.words, r.firm, r.straightened, r.slanted, r.light_left);
      total[k].words += r.words;
      total[k].slanted += r.slanted;
      total[k].firm += r.firm;
      total[k].straightened += r.straightened;
      total[k].light_left += r.light_left;
    }
  printf("steep found %.3f (state 1 %.3f), mild found %.3f, upright found slanted %.3f, upright after the shear: "
         "steep %d/%d (light lean left %d), mild %d/%d (light lean left %d)\n",
         double(total[0].slanted) / total[0].words, double(total[0].firm) / total[0].words,
         double(total[1].slanted) / total[1].words, double(up_slanted) / up_words, total[0].straightened,
         total[0].slanted, total[0].light_left, total[1].straightened, total[1].slanted, total[1].light_left);
  EXPECT_EQ(up_slanted, 0);
  EXPECT_GE(total[0].slanted, total[0].words * 85 / 100);
  // After the page loop's shear no steep lean is left; of the milder leans,
  // straightened by their own factors, a little over half measure upright
  // (a steep shear less the steep factor may still lean lightly).
  const int found = total[0].slanted + total[1].slanted;
  const int lessened = total[0].straightened + total[0].light_left + total[1].straightened + total[1].light_left;
  EXPECT_GE(lessened, found * 95 / 100);
  EXPECT_GE(total[1].straightened, total[1].slanted / 2);
}

// Words of plain rectangles: no forward turn survives in a straight-sided box.
cv::Mat Bars(int count, int width, int height, double shear) {
  cv::Mat ink(height + 40, 20 + count * (width + 12), CV_8U, cv::Scalar(0));
  for (int i = 0; i < count; ++i) cv::rectangle(ink, cv::Rect(10 + i * (width + 12), 20, width, height), 1, cv::FILLED);
  if (shear != 0) {
    cv::Mat m = (cv::Mat_<double>(2, 3) << 1, shear, -shear * (20 + height), 0, 1, 0);
    cv::Mat out;
    cv::warpAffine(ink, out, m, ink.size(), cv::INTER_NEAREST | cv::WARP_INVERSE_MAP);
    ink = out;
  }
  return ink;
}

TEST(WordSlant, EdgeCases) {
  SLANT_SCRATCH* scratch = nullptr;
  std::unique_ptr<SLANT_SCRATCH, ScratchFree> keep;
  struct Case {
    const char* name;
    int count, width, height;
    double shear;
    float x_height;
    int state;
    int mark;  // every blob's mark, -1 not checked
  };
  const Case cases[] = {
      // Upright boxes: a forward turn at one corner, two backward: upright.
      {"upright bars", 5, 8, 30, 0, 20, 0, 0},
      // Slanted bars of x-height: counted, the word leans.
      {"short slanted bars", 5, 6, 20, 0.5, 24, 1, 0},
      // Two of them would qualify, but two blobs are too few to be sure.
      {"two short slanted bars", 2, 6, 20, 0.5, 24, 2, 0},
      // Tall steep strokes with hardly a backward turn are plain strokes:
      // left out, nothing counted.
      {"tall steep strokes", 4, 3, 40, 0.6, 15, 0, 1},
      // Wide ones always count, whatever their height.
      {"tall wide slanted boxes", 3, 30, 36, 0.5, 15, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InkWord w(Bars(c.count, c.width, c.height, c.shear), c.x_height);
    w.word->slant_score = 7;
    w.word->slant_aux = 9;
    w.word->slant_state = 3;
    ASSERT_EQ(w.Detect(&scratch), 1);
    EXPECT_EQ(w.word->slant_state, c.state);
    if (c.mark == 1) {  // nothing counted: the percentages keep their start values
      EXPECT_EQ(w.word->slant_score, 100);
      EXPECT_EQ(w.word->slant_aux, 0);
    }
    BOX16 box = w.word->bounding_box();
    EXPECT_EQ(w.word->slant_left, box.left);
    EXPECT_EQ(w.word->slant_right, box.right);
    if (c.mark >= 0)
      for_each_element<C_BLOB>(w.word->blobs, [&](C_BLOB* b) { EXPECT_EQ(b->blob_slant_mark, c.mark); });
  }
  keep.reset(scratch);
}

TEST(WordSlant, UnmeasuredWordsAndBadArguments) {
  InkWord w(Bars(3, 6, 20, 0.3), 24);
  SLANT_SCRATCH* scratch = nullptr;
  int32_t work[1] = {};
  // Without a work buffer (a page without outlines) the word is not measured.
  w.word->slant_state = 1;
  EXPECT_EQ(detect_word_slant(&w.f.instance, w.word, nullptr, 50, &scratch), 1);
  EXPECT_EQ(w.word->slant_state, 0);
  EXPECT_EQ(w.word->slant_left, 32767);
  EXPECT_EQ(w.word->slant_right, -1);
  EXPECT_EQ(w.word->slant_score, 100);
  EXPECT_EQ(scratch, nullptr);
  EXPECT_EQ(detect_word_slant(nullptr, w.word, work, 50, &scratch), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(detect_word_slant(&w.f.instance, nullptr, work, 50, &scratch), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(detect_word_slant(&w.f.instance, w.word, work, 50, nullptr), VK_ERR_INVALID_PARAMETER);
  // A word without blobs: nothing to count, limits from the empty walk.
  WERD empty;
  EXPECT_EQ(detect_word_slant(&w.f.instance, &empty, work, 50, &scratch), 1);
  EXPECT_EQ(empty.slant_state, 0);
  EXPECT_EQ(empty.slant_left, 32767);
  EXPECT_EQ(empty.slant_right, 0);
  free(scratch);
}

TEST(WordSlant, SlantFieldsTravelWithCopies) {
  InkWord w(Bars(5, 6, 20, 0.5), 24);
  SLANT_SCRATCH* scratch = nullptr;
  ASSERT_EQ(w.Detect(&scratch), 1);
  free(scratch);
  ASSERT_EQ(w.word->slant_state, 1);
  WERD* copy = nullptr;
  ASSERT_EQ(w.word->clone(&copy), 1);
  EXPECT_EQ(copy->slant_state, 1);
  EXPECT_EQ(copy->slant_left, w.word->slant_left);
  EXPECT_EQ(copy->slant_right, w.word->slant_right);
  EXPECT_EQ(copy->slant_score, w.word->slant_score);
  EXPECT_EQ(copy->slant_aux, w.word->slant_aux);
  EXPECT_EQ(copy->slant_light, w.word->slant_light);
  delete_werd(copy);
}

// A light lean stands only where most other words of its row (of three
// blobs or more) lean clearly: by a steep state or a backward-turn ratio of
// 60 or less.
TEST(WordSlant, LightLeansStandWithTheirRow) {
  struct Word {
    int bars;  // blobs
    int state, light, score;
  };
  struct Case {
    const char* name;
    std::vector<Word> row;
    std::vector<int> states;  // after the settling
  };
  const Case cases[] = {
      {"the others lean clearly", {{5, 2, 1, 66}, {5, 0, 0, 55}, {5, 1, 0, 20}}, {2, 0, 1}},
      {"light words hold no one up", {{5, 2, 1, 66}, {5, 2, 1, 62}, {5, 0, 0, 55}}, {0, 0, 0}},
      {"one light word among upright ones", {{5, 0, 0, 100}, {5, 2, 1, 66}, {5, 0, 0, 90}}, {0, 0, 0}},
      {"alone on its row", {{5, 2, 1, 66}}, {0}},
      {"a steep word stays", {{5, 1, 0, 20}, {5, 0, 0, 100}, {5, 0, 0, 100}}, {1, 0, 0}},
      {"short words are not counted", {{5, 2, 1, 66}, {2, 1, 0, 20}, {5, 0, 0, 50}}, {2, 1, 0}},
  };
  for (const Case& c : cases) {
    std::vector<std::unique_ptr<InkWord>> ink;
    std::vector<WERD*> words;
    for (const Word& w : c.row) {
      ink.push_back(std::make_unique<InkWord>(Bars(w.bars, 6, 20, 0), 24));
      WERD* word = ink.back()->word;
      word->slant_state = static_cast<uint8_t>(w.state);
      word->slant_light = static_cast<uint8_t>(w.light);
      word->slant_score = static_cast<uint8_t>(w.score);
      words.push_back(word);
    }
    settle_light_slants(words.data(), static_cast<int32_t>(words.size()));
    for (size_t i = 0; i < words.size(); ++i) {
      EXPECT_EQ(words[i]->slant_state, c.states[i]) << c.name << " word " << i;
      EXPECT_EQ(words[i]->slant_light, c.states[i] != 0 && c.row[i].light) << c.name << " word " << i;
    }
  }
  settle_light_slants(nullptr, 3);  // nothing to settle
}

// A scanline table that a taller outline finds too small is grown, never
// overrun (the shape pass fills one line per row of the outline).
TEST(WordSlant, ScanTableGrowsForTallerOutlines) {
  // The first of these words whose tall letters reach the letter-shape pass.
  const Style s{"duplex sheared 0.35", cv::FONT_HERSHEY_DUPLEX, 0.35};
  std::unique_ptr<InkWord> found;
  int32_t work[1] = {};
  SLANT_SCRATCH* scratch = nullptr;
  int state = 0;
  for (const char* text : {"kitful", "thrift", "hilltop", "fifth", "tuft"}) {
    auto w = std::make_unique<InkWord>(DrawWord(text, s), XHeightOf(cv::FONT_HERSHEY_DUPLEX));
    // No table: the letter-shape pass is skipped and nothing is made.
    ASSERT_EQ(detect_word_slant(&w->f.instance, w->word, work, 0, &scratch), 1);
    EXPECT_EQ(scratch, nullptr);
    state = w->word->slant_state;
    // A table of 3 lines is grown to the tallest outline looked at.
    ASSERT_EQ(detect_word_slant(&w->f.instance, w->word, work, 3, &scratch), 1);
    if (scratch) {
      found = std::move(w);
      break;
    }
  }
  ASSERT_NE(found, nullptr);
  InkWord& w = *found;
  EXPECT_NE(state, 0);
  EXPECT_GT(scratch->capacity, 3);
  int grown_state = w.word->slant_state;
  free(scratch);
  scratch = nullptr;
  ASSERT_EQ(detect_word_slant(&w.f.instance, w.word, work, 200, &scratch), 1);
  ASSERT_NE(scratch, nullptr);
  EXPECT_EQ(scratch->capacity, 200);
  EXPECT_EQ(w.word->slant_state, grown_state);
  EXPECT_TRUE(grown_state == state || grown_state == 0);
  free(scratch);
}

TEST(WordSlant, ScanRunsOfARectangle) {
  CHAIN_OUTLINE* o = MakeRect(10, 0, 16, 5);
  ASSERT_NE(o, nullptr);
  std::vector<SCAN_RUN> runs(5);
  fill_scan_runs(o, runs.data());
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[i].crossings, 2) << i;
    EXPECT_EQ(std::min(runs[i].x[0], runs[i].x[1]), 10);
    EXPECT_EQ(std::max(runs[i].x[0], runs[i].x[1]), 16);
  }
  EXPECT_EQ(runs[0].steps, 6);
  EXPECT_EQ(runs[4].steps, 6);
  EXPECT_EQ(runs[2].steps, 0);
  EXPECT_FALSE(test_stem_fork_shape(o, runs.data()));
  EXPECT_FALSE(test_rising_stem_shape(o, runs.data()));
  CHAIN_OUTLINE::destroyer(o);
  CHAIN_OUTLINE empty;
  EXPECT_FALSE(test_stem_fork_shape(&empty, runs.data()));
  EXPECT_FALSE(test_rising_stem_shape(&empty, runs.data()));
}

std::vector<uint8_t> CodesOf(const CHAIN_OUTLINE* o) {
  std::vector<uint8_t> v;
  for (int i = 0; i < o->stepcount; ++i) v.push_back(o->step_code(static_cast<int16_t>(i)));
  return v;
}

// The page loop's name for the outline shear: the same path as the
// outline's own, the work slots never written, a null outline refused.
TEST(OutlineShear, IsTheOutlineShear) {
  CHAIN_OUTLINE* a = MakeRect(10, 0, 14, 20);
  CHAIN_OUTLINE* b = MakeRect(10, 0, 14, 20);
  ASSERT_TRUE(a && b);
  int32_t stop = 0;
  std::vector<int32_t> work(a->stepcount, 0x5a5a5a5a);
  BOX16 out_a, out_b;
  EXPECT_EQ(shear_outline(a, 0, 100, work.data(), 3, &out_a, -0.24f, 0, &stop), 1);
  EXPECT_EQ(b->shear(0, 100, nullptr, 3, &out_b, -0.24f, 0, &stop), 1);
  EXPECT_EQ(CodesOf(a), CodesOf(b));
  EXPECT_EQ(a->box, b->box);
  EXPECT_EQ(a->start, b->start);
  EXPECT_EQ(out_a, out_b);
  EXPECT_FALSE(a->box == BOX16(10, 0, 14, 20));
  for (int32_t v : work) EXPECT_EQ(v, 0x5a5a5a5a);
  // Cannot fit between the limits: unchanged.
  BOX16 before = a->box;
  std::vector<uint8_t> codes = CodesOf(a);
  EXPECT_EQ(shear_outline(a, 0, 3, work.data(), -1000, nullptr, 0.5f, 0, &stop), 1);
  EXPECT_EQ(a->box, before);
  EXPECT_EQ(CodesOf(a), codes);
  EXPECT_EQ(shear_outline(nullptr, 0, 5, work.data(), 0, nullptr, 0.25f, 0, &stop), VK_ERR_INVALID_PARAMETER);
  CHAIN_OUTLINE::destroyer(a);
  CHAIN_OUTLINE::destroyer(b);
}

TEST(BlobStrokeWidth, MeanOfItsOutlines) {
  C_BLOB none;
  EXPECT_EQ(blob_stroke_width(&none), 1.0f);
  EXPECT_EQ(blob_stroke_width(nullptr), 1.0f);
  TextordFixture f;
  cv::Mat ink = Bars(1, 5, 40, 0);
  ASSERT_EQ(f.Nest(ArtOf(ink)), 1);
  ASSERT_EQ(f.block_blobs.length(), 1);
  EXPECT_NEAR(blob_stroke_width(f.block_blobs.first_blob()), 5.0f, 0.6f);
}

TEST(RefitOwnedWord, SameFitsAsTheWordLinesFromItsOwnRowSet) {
  const Style s{"duplex", cv::FONT_HERSHEY_DUPLEX, 0};
  InkWord a(DrawWord("hollow", s), 0), b(DrawWord("hollow", s), 0);
  TEXT_ROW row;
  QUAD_SPLINE baseline;
  double coeffs[3] = {0, 0, double(a.rows - kBase)};
  int32_t xs[2] = {-32000, 32000};
  ASSERT_EQ(baseline.build(1, xs, coeffs), 1);
  ASSERT_EQ(fit_word_lines(&a.f.instance, &row, nullptr, &baseline, 0, a.word, 12, -10, 22, 0, nullptr), 1);
  // The word's own row set as the stored values (the copy comes first).
  WORD_LINE_FIT& own = b.word->line_fits[ROW_LINES];
  ASSERT_EQ(own.assign(a.word->line_fits[ROW_LINES]), 1);
  ASSERT_EQ(refit_owned_word(&b.f.instance, &row, nullptr, &own.spline, 0, 12, -10, 22, 0, b.word, nullptr), 1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(a.word->line_fits[i].x_height, b.word->line_fits[i].x_height) << i;
    EXPECT_FLOAT_EQ(a.word->line_fits[i].spline.y(200), b.word->line_fits[i].spline.y(200)) << i;
  }
  EXPECT_EQ(a.word->current_line_fit - a.word->line_fits, b.word->current_line_fit - b.word->line_fits);
  // Mode 1 (no ascenders or descenders on the row): no set chosen.
  ASSERT_EQ(refit_owned_word(&b.f.instance, &row, nullptr, &baseline, 1, 12, -10, 22, 0, b.word, nullptr), 1);
  EXPECT_EQ(b.word->current_line_fit, nullptr);
  EXPECT_EQ(refit_owned_word(&b.f.instance, &row, nullptr, nullptr, 0, 12, -10, 22, 0, b.word, nullptr),
            VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(refit_owned_word(&b.f.instance, &row, nullptr, &baseline, 0, 12, -10, 22, 0, nullptr, nullptr),
            VK_ERR_INVALID_PARAMETER);
}

}  // namespace

}  // namespace unit_WordSlantTest
