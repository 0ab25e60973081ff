// Templates built from the outline features of one glyph per class and
// training font classify the glyphs of two held-out fonts; templates written
// and read back classify exactly alike.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "Engine/sdk_instance.h"
#include "classify/inttemp_file.h"
#include "classify_test_support.h"
#include "inttemp_writer.h"

using namespace classify_test;

namespace {

// The 62 characters fix the counts expected below: one sample per character, font and size, and 63
// classes in the built templates, one more than there are characters.
const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kTrainingFonts[] =
    "DejaVuSans.ttf,DejaVuSerif.ttf,LiberationSans-Regular.ttf,LiberationSerif-Regular.ttf,FreeSans.ttf,"
    "FreeSerif.ttf,NotoSans-Regular.ttf,NotoSerif-Regular.ttf";
const char kHeldOutFonts[] = "Carlito-Regular.ttf,Caladea-Regular.ttf";

// Runs the sample script through the shell and loads the text file it writes. The font and size
// lists are comma-separated without spaces, so each stays one argument. A non-zero exit gives an
// empty vector, which the size assertions in SetUp turn into a failure.
std::vector<Glyph> Render(const std::string& dir, const char* name, const char* fonts, const char* sizes) {
  const char* python = getenv("ENGINE_PYTHON");
  std::string out = dir + "/" + name;
  std::string command = std::string(python ? python : "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " + out +
                        " " + fonts + " " + sizes;
  if (system(command.c_str()) != 0) return {};
  return LoadGlyphs(out);
}

// rankings holds one list of class ids per glyph, in input order, so two runs over the same glyphs
// can be compared with a plain ==.
struct Scores {
  int total = 0, top1 = 0, top3 = 0;
  std::vector<std::vector<int>> rankings;
};

Scores Score(const Classifier& classifier, INT_MATCHER* matcher, const CLASSIFY_CONTEXT& context,
             const INTEGER_TEMPLATES* templates, const std::vector<Glyph>& glyphs, std::string* misses) {
  Scores s;
  for (const Glyph& g : glyphs) {
    CHOP_BLOB* blob = GlyphBlob(g);
    std::vector<Ranked> ranked = Classify(&classifier, matcher, context, templates, blob);
    FreeBlob(blob);
    // The expected id is looked up in the classifier passed in, so its character set has to number
    // the characters as the templates do.
    int truth = classifier.char_set.unichar_to_id(std::string(1, static_cast<char>(g.code)).c_str());
    std::vector<int> ids;
    for (const Ranked& r : ranked) ids.push_back(r.class_id);
    s.rankings.push_back(ids);
    ++s.total;
    // A hit at rank 0 counts for top1 and top3 alike; a ranking shorter than three is read as far
    // as it goes.
    for (size_t k = 0; k < ids.size() && k < 3; ++k) {
      if (ids[k] != truth) continue;
      if (k == 0) ++s.top1;
      ++s.top3;
    }
    // An empty ranking is a miss too and is printed as none.
    if (misses && (ids.empty() || ids[0] != truth)) {
      char line[64];
      snprintf(line, sizeof(line), " %c(font %d, %gpt)->%s", g.code, g.font, g.size,
               ids.empty() ? "none" : classifier.char_set.id_to_unichar(ids[0]));
      *misses += line;
    }
  }
  return s;
}

class GlyphClassifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into its argument, so this has to be a writable array.
    char pattern[] = "/tmp/glyph_classify_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    training_ = Render(dir_, "training.txt", kTrainingFonts, "12");
    held_out_ = Render(dir_, "held_out.txt", kHeldOutFonts, "10,11,12");
    // Eight fonts at one size give 8 x 62 = 496 glyphs; two fonts at three sizes give 2 x 3 x 62 =
    // 372. Lost samples stop the test here instead of distorting the scores.
    ASSERT_EQ(training_.size(), 8u * 62);
    ASSERT_EQ(held_out_.size(), 2u * 3 * 62);
    SetUpCharacters(&classifier_, kChars);
    init_classify_context(&context_, &settings_, &random_);
    ASSERT_EQ(new_int_matcher(&settings_, &matcher_), 1);
  }
  void TearDown() override {
    // gtest runs TearDown after a fatal failure in SetUp as well, so matcher_ may still be its
    // initial null here.
    free_int_matcher(matcher_);
    std::string command = "rm -rf " + dir_;
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << dir_;
  }

  std::string dir_;
  std::vector<Glyph> training_, held_out_;
  CLASSIFY_SETTINGS settings_;
  ENGINE_RANDOM random_;
  CLASSIFY_CONTEXT context_;
  Classifier classifier_;
  INT_MATCHER* matcher_ = nullptr;
};

// The parameter picks the tolerance for merging pieces: true takes kSharedPieces, false the value
// of MergeTolerance().
class GlyphClassifyTemplates : public GlyphClassifyTest, public ::testing::WithParamInterface<bool> {};

// Every training piece its own prototype, or close pieces of fonts shared.
TEST_P(GlyphClassifyTemplates, HeldOutFontsAreRecognised) {
  int dropped = 0;
  INTEGER_TEMPLATES* templates =
      BuildTemplates(context_, training_, kChars, &dropped, GetParam() ? kSharedPieces : MergeTolerance());
  ASSERT_NE(templates, nullptr);
  EXPECT_EQ(templates->class_count, 63);
  EXPECT_EQ(dropped, 0);
  std::string misses;
  Scores s = Score(classifier_, matcher_, context_, templates, held_out_, &misses);
  double top1 = static_cast<double>(s.top1) / s.total, top3 = static_cast<double>(s.top3) / s.total;
  printf("held-out glyphs %d: top-1 %.4f, top-3 %.4f\nmisses:%s\n", s.total, top1, top3, misses.c_str());
  // Of 372 glyphs at least 354 must rank first and 369 within the first three, which allows 18 and
  // 3 misses.
  EXPECT_GE(top1, 0.95);
  EXPECT_GE(top3, 0.99);

  // Written and read back, the templates classify every glyph alike.
  std::string path = dir_ + "/inttemp";
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(WriteIntegerTemplates(out, templates, &classifier_, classifier_.char_set.slot_count, 4), 1);
  // Closing flushes the buffered bytes, so it has to come before the file is opened for reading.
  fclose(out);
  SDK_FILE* in = sdk_file_open_stdio(path.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  // A fresh classifier set up from the same kChars, so that its class ids can be compared with
  // those of the first run.
  Classifier reader;
  SetUpCharacters(&reader, kChars);
  INTEGER_TEMPLATES* read = nullptr;
  ASSERT_EQ(ReadIntegerTemplates(&reader, nullptr, in, nullptr, false, &read), 1);
  sdk_file_close(nullptr, in);
  Scores again = Score(reader, matcher_, context_, read, held_out_, nullptr);
  // Whole rankings are compared, so a change of order below the first place fails too.
  EXPECT_EQ(again.rankings, s.rankings);
  FreeIntegerTemplates(read);
  FreeIntegerTemplates(templates);
}

INSTANTIATE_TEST_SUITE_P(Sharing, GlyphClassifyTemplates, ::testing::Bool());

}  // namespace
