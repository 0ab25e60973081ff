// The adaptive classifier over the built English data: set-up from the
// language data, classification of held-out glyphs, learning a degraded
// document in a held-out face, and the adapted templates' life cycle.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <float.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "ccstruct/choices.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/template_match_cache.h"
#include "boxed_blobs.h"
#include "classify_test_support.h"
#include "english_setup.h"
#include "vkkrn_memory.h"

using classify_test::Glyph;

namespace {

std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v ? v : fallback;
}

std::string Utf8(int code) {
  std::string s;
  if (code < 0x80) {
    s += static_cast<char>(code);
  } else if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
    s += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (code & 0x3F));
  }
  return s;
}

// An engine, an instance and a classifier set up from VORK.en.bin.
struct English {
  sdk_engine engine;
  sdk_instance instance;
  std::unique_ptr<Classifier> classifier{new Classifier};
  bool ok = false;
  explicit English(const std::string& file = Env("LANGDATA_DIR", "langdata") + "/VORK.en.bin",
                   bool use_stopper_rules = false, bool set_up = true) {
    engine.classifier.use_stopper_adaption_rules = use_stopper_rules;
    instance.init(&engine);
    instance.engine = &engine;
    Classifier& c = *classifier;
    c.language.assign_text("en");
    engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(file.c_str());
    bool loaded = false;
    if (load_engine_language_core(&c, &engine, nullptr, &loaded) != 1 || !loaded) return;
    if (c.init(&instance) != 1) return;
    if (!set_up) {
      ok = true;
      return;
    }
    if (c.dict.Load(&instance) != 1) return;
    ok = c.InitAdaptiveClassifier(&instance) == 1;
  }
  int Id(const std::string& text) const { return classifier->char_set.unichar_to_id(text.c_str()); }
  // Top choice of a blob, or -1 when classification failed.
  int Top(CHOP_BLOB* blob, BLOB_CHOICE_LIST* out = nullptr) {
    BLOB_CHOICE_LIST choices;
    if (classifier->AdaptiveClassifier(&instance, blob, nullptr, &choices) != 1 || choices.is_empty()) return -1;
    int id = choices.first_choice()->unichar_id;
    if (out) out->deep_copy(choices);
    return id;
  }
};

// Blobs of a word, linked as the word recogniser hands them over.
struct WordBlobs {
  std::vector<CHOP_BLOB*> blobs;
  std::vector<int> truth;  // character ids
  std::string text;
  ~WordBlobs() {
    for (CHOP_BLOB* b : blobs) classify_test::FreeBlob(b);
  }
  void Link() {
    for (size_t i = 0; i + 1 < blobs.size(); ++i) blobs[i]->next_blob = blobs[i + 1];
    if (!blobs.empty()) blobs.back()->next_blob = nullptr;
  }
  void Unlink() {
    for (CHOP_BLOB* b : blobs) b->next_blob = nullptr;
  }
};

int Shell(const std::string& command) { return system(command.c_str()); }

std::string MakeTempDir() {
  char pattern[] = "/tmp/adaptive_classifier_XXXXXX";
  return mkdtemp(pattern) ? std::string(pattern) : std::string();
}

using classify_test::BoxedGlyphBlob;

}  // namespace

// Held-out faces, isolated glyphs, through the whole classification entry
// with the templates, cut-offs and normalisation prototypes that the set-up
// loaded from the packed data.
TEST(AdaptiveClassifierEnglish, HeldOutGlyphsThroughTheEntry) {
  English e;
  ASSERT_TRUE(e.ok);
  EXPECT_TRUE(e.classifier->static_templates_loaded);
  ASSERT_NE(e.classifier->static_templates, nullptr);
  ASSERT_NE(e.classifier->adapted_templates, nullptr);
  EXPECT_EQ(e.classifier->adapted_templates->permanent_class_count, 0);
  int x = e.Id("x");
  EXPECT_GT(e.instance.classifier.static_cutoffs[x], 5);
  EXPECT_LT(e.instance.classifier.static_cutoffs[x], 1000);
  std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ASSERT_EQ(Shell(Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " + dir +
                "/held.txt Carlito-Regular.ttf,Caladea-Regular.ttf 10,11,12 " + kChars + " > /dev/null"),
            0);
  std::vector<Glyph> glyphs = classify_test::LoadGlyphs(dir + "/held.txt");
  Shell("rm -rf " + dir);
  ASSERT_EQ(glyphs.size(), 2u * 3 * 62);
  int right = 0;
  std::string misses;
  for (const Glyph& g : glyphs) {
    CHOP_BLOB* blob = BoxedGlyphBlob(g);
    int top = e.Top(blob);
    classify_test::FreeBlob(blob);
    int truth = e.Id(Utf8(g.code));
    if (top == truth) {
      ++right;
    } else {
      misses += " " + Utf8(g.code) + "->" + (top >= 0 ? e.classifier->char_set.id_to_unichar(top) : "?");
    }
  }
  double top1 = static_cast<double>(right) / glyphs.size();
  printf("held-out glyphs %zu through the classification entry: top-1 %.4f\nmisses:%s\n", glyphs.size(), top1,
         misses.c_str());
  // Character-normalised shapes leave 0/O and I/l to size alone, which the
  // normalisation prototypes tell apart only weakly: the misses are those.
  EXPECT_GE(top1, 0.97);
}

namespace {

// Words of degraded pages in a held-out face, cut out by their truth.
struct Document {
  std::vector<std::unique_ptr<WordBlobs>> words;
  size_t glyphs = 0;
};

bool MakeDocument(English* e, const std::string& dir, int pages, const std::string& design,
                  const std::string& degrade, Document* doc) {
  std::string bases;
  for (int p = 0; p < pages; ++p) {
    std::string base = dir + "/page" + std::to_string(p);
    std::string command = Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR +
                          "/../../../../tools/ocrtruth/truth.py page --design '" + design + "' --seed " +
                          std::to_string(41 + p) + " --out " + base + " --degrade '" + degrade + "' > /dev/null";
    if (Shell(command) != 0) return false;
    bases += " " + base;
  }
  std::string glyph_file = dir + "/words.txt";
  if (Shell(Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR + "/adapt_page_glyphs.py " + glyph_file + bases) !=
      0)
    return false;
  std::vector<Glyph> glyphs = classify_test::LoadGlyphs(glyph_file);
  int current = -1;
  for (const Glyph& g : glyphs) {
    if (g.font != current) {
      doc->words.emplace_back(new WordBlobs);
      current = g.font;
    }
    WordBlobs& w = *doc->words.back();
    w.blobs.push_back(BoxedGlyphBlob(g));
    w.text += Utf8(g.code);
    w.truth.push_back(e->Id(Utf8(g.code)));
    ++doc->glyphs;
  }
  return !doc->words.empty();
}

// Reads every word as recognition does: each blob classified, the word's
// best choice found by the dictionary's permuters (which keep the stopper's
// record); with learning on, the words the stopper finds adaptable are
// learnt. Returns the character errors of the best choices against the truth.
int ReadDocument(English* e, Document* doc, bool learn, int* adapted_words = nullptr) {
  int errors = 0;
  if (learn) e->classifier->prepare_pass1(&e->instance);
  else e->classifier->prepare_pass2(&e->instance);
  for (auto& word : doc->words) {
    BLOB_CHOICE_LIST_VECTOR lists;
    for (size_t i = 0; i < word->blobs.size(); ++i) {
      BLOB_CHOICE_LIST* choices = new BLOB_CHOICE_LIST;
      lists.push_back(choices);
      EXPECT_EQ(e->classifier->AdaptiveClassifier(&e->instance, word->blobs[i], nullptr, choices), 1);
    }
    WORD_CHOICE best, raw;
    best.init_capacity(static_cast<int32_t>(word->blobs.size()) + 1);
    raw.init_capacity(static_cast<int32_t>(word->blobs.size()) + 1);
    best.rating = raw.rating = FLT_MAX;
    float limit = 1000.0f;
    e->classifier->dict.InitChoiceAccum();
    EXPECT_EQ(e->classifier->dict.permute_characters(&e->instance, lists, &best, &raw, &limit), 1);
    const WORD_CHOICE& read = best.length() ? best : raw;
    std::vector<int> ids(read.unichar_ids, read.unichar_ids + read.length());
    int wrong = EditDistance(word->truth, ids);
    errors += wrong;
    if (learn && best.length()) {
      word->Link();
      bool adaptable = false;
      EXPECT_EQ(e->classifier->word_is_adaptable(&e->instance, word->blobs[0], best, raw, &adaptable), 1);
      if (adaptable) {
        EXPECT_EQ(e->classifier->AdaptToWord(&e->instance, word->blobs[0], nullptr, best, raw, nullptr), 1);
        if (adapted_words) ++*adapted_words;
      }
      word->Unlink();
    }
    for (int i = 0; i < lists.size(); ++i) delete lists[i];
  }
  return errors;
}

}  // namespace

// A degraded document in a held-out face: reading it again after learning
// the words the dictionary accepted makes markedly fewer character errors
// than the static templates alone.
TEST(AdaptiveClassifierEnglish, AdaptionCutsErrorsOnADegradedHeldOutDocument) {
  English e(Env("LANGDATA_DIR", "langdata") + "/VORK.en.bin", true);
  ASSERT_TRUE(e.ok);
  std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  Document doc;
  bool made = MakeDocument(&e, dir, 3, "{\"kind\":\"prose\",\"font\":\"caladea\",\"size_pt\":10,\"dpi\":300,"
                                       "\"page_in\":[8.5,4.0]}",
                           "[{\"op\":\"blur\",\"sigma\":1.2}]", &doc);
  Shell("rm -rf " + dir);
  ASSERT_TRUE(made);
  // Static templates only: learning off from the start.
  int static_errors = ReadDocument(&e, &doc, false);
  EXPECT_EQ(e.classifier->adapted_templates->permanent_class_count, 0);
  int adapted_words = 0;
  int first_pass_errors = ReadDocument(&e, &doc, true, &adapted_words);
  int adapted_errors = ReadDocument(&e, &doc, false);
  int permanent = e.classifier->adapted_templates->permanent_class_count;
  double n = static_cast<double>(doc.glyphs);
  printf("degraded held-out document: %zu words, %zu glyphs; words learnt %d, permanent classes %d\n"
         "character errors: static %d (%.4f), first pass with learning %d (%.4f), after adaption %d (%.4f); "
         "relative cut %.3f\n",
         doc.words.size(), doc.glyphs, adapted_words, permanent, static_errors, static_errors / n, first_pass_errors,
         first_pass_errors / n, adapted_errors, adapted_errors / n,
         static_errors > 0 ? 1.0 - static_cast<double>(adapted_errors) / static_errors : 0.0);
  EXPECT_GT(permanent, 20);
  EXPECT_GT(e.instance.classifier.counters.words_adapted, 0);
  EXPECT_LE(adapted_errors, static_errors * 0.8);
}

namespace {

std::string DataFile(const char* name) { return Env("LANGDATA_DIR", "langdata") + "/" + name; }

// The engine-wide static data read into `shared`, as the engine's set-up
// reads them for the instances to copy.
bool LoadSharedData(English& shared) {
  shared.classifier->data_reader.End();
  return shared.classifier->load_shared_classifier_data(&shared.engine, shared.classifier.get(),
                                                        DataFile("VORK.en.bin").c_str()) == 1;
}

// Glyphs of Caladea 12 pt drawn once for the learning tests.
class Learning : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string dir = MakeTempDir();
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(Shell(Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " + dir +
                    "/g.txt Caladea-Regular.ttf 12 oilIa > /dev/null"),
              0);
    glyphs_ = new std::vector<Glyph>(classify_test::LoadGlyphs(dir + "/g.txt"));
    Shell("rm -rf " + dir);
    ASSERT_EQ(glyphs_->size(), 5u);
  }
  static void TearDownTestSuite() {
    delete glyphs_;
    glyphs_ = nullptr;
  }
  static const Glyph& G(char c) {
    for (const Glyph& g : *glyphs_)
      if (g.code == c) return g;
    return glyphs_->front();
  }
  // The glyph's blob; `dotless` drops every row above the x-height so that an
  // "i" keeps one outline.
  static CHOP_BLOB* Blob(char c, bool dotless = false) {
    Glyph g = G(c);
    if (dotless) {
      int top = g.baseline_row - g.x_height - 1;
      for (int r = 0; r < top && r < g.height; ++r)
        for (int x = 0; x < g.width; ++x) g.bits[static_cast<size_t>(r) * g.width + x] = 0;
    }
    return BoxedGlyphBlob(g);
  }
  static bool Word(English& e, const std::string& text, WORD_CHOICE* word) {
    word->init_capacity(static_cast<int32_t>(text.size()) + 1);
    for (char c : text)
      if (word->append_unichar_id(e.Id(std::string(1, c)), 1, 0, 0, 0, 1.0f, -1.0f) != 1) return false;
    return true;
  }
  static std::vector<Glyph>* glyphs_;
};
std::vector<Glyph>* Learning::glyphs_ = nullptr;

struct Blobs {
  std::vector<CHOP_BLOB*> list;
  ~Blobs() {
    for (CHOP_BLOB* b : list) classify_test::FreeBlob(b);
  }
  CHOP_BLOB* Link() {
    for (size_t i = 0; i + 1 < list.size(); ++i) list[i]->next_blob = list[i + 1];
    return list.empty() ? nullptr : list[0];
  }
};

bool Learnt(English& e, char c) {
  const ADAPTED_CLASS* cls = e.classifier->adapted_templates->classes[e.Id(std::string(1, c))];
  return cls && !adapted_class_is_empty(cls);
}

}  // namespace

TEST_F(Learning, WhichCharactersOfAWordAreLearnt) {
  struct Case {
    const char* word;
    bool dotless_i;
    const char* learnt;
    const char* not_learnt;
  } cases[] = {
      {"Ill", false, "Il", ""},
      {"oil", false, "oil", ""},
      {"oil", true, "ol", "i"},  // an "i" of one outline is not learnt
      {"il", false, "l", "i"},   // nor one that starts the word
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word + std::string(c.dotless_i ? " dotless" : ""));
    English e;
    ASSERT_TRUE(e.ok);
    e.classifier->prepare_pass1(&e.instance);
    Blobs blobs;
    for (const char* p = c.word; *p; ++p) blobs.list.push_back(Blob(*p, *p == 'i' && c.dotless_i));
    WORD_CHOICE best;
    ASSERT_TRUE(Word(e, c.word, &best));
    ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.Link(), nullptr, best, best, nullptr), 1);
    for (const char* p = c.learnt; *p; ++p) EXPECT_TRUE(Learnt(e, *p)) << *p;
    for (const char* p = c.not_learnt; *p; ++p) EXPECT_FALSE(Learnt(e, *p)) << *p;
  }
}

// A letter the dictionary put in place of a clearly better lower-case reading
// of the shape is not learnt; one the shape itself reads, or one in place of
// a reading of another kind (a capital, a digit), is.
TEST_F(Learning, LettersTheDictionaryImposedOnTheShapeAreNotLearnt) {
  struct Case {
    char glyph;
    const char* best;
    const char* raw;
    bool learnt;
  } cases[] = {
      {'o', "a", "o", false},  // "a" chosen over a clear "o"
      {'a', "o", "a", false},
      {'o', "a", "a", true},   // the shape's own reading, right or wrong
      {'l', "I", "l", true},   // a capital in place of a lower-case reading
      {'I', "l", "I", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.glyph) + " read " + c.raw + " chosen " + c.best);
    English e;
    ASSERT_TRUE(e.ok);
    e.classifier->prepare_pass1(&e.instance);
    Blobs blobs;
    blobs.list.push_back(Blob(c.glyph));
    WORD_CHOICE best, raw;
    ASSERT_TRUE(Word(e, c.best, &best));
    ASSERT_TRUE(Word(e, c.raw, &raw));
    ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.Link(), nullptr, best, raw, nullptr), 1);
    EXPECT_EQ(Learnt(e, c.best[0]), c.learnt);
  }
}

TEST_F(Learning, WordsThatAreNeverLearnt) {
  English e;
  ASSERT_TRUE(e.ok);
  Blobs blobs;
  for (int i = 0; i < 41; ++i) blobs.list.push_back(Blob('a'));
  WORD_CHOICE long_word, short_word;
  ASSERT_TRUE(Word(e, std::string(41, 'a'), &long_word));
  ASSERT_TRUE(Word(e, "a", &short_word));
  CHOP_BLOB* first = blobs.Link();
  e.classifier->prepare_pass1(&e.instance);
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, first, nullptr, long_word, long_word, nullptr), 1);
  EXPECT_EQ(e.instance.classifier.counters.words_adapted, 0);
  EXPECT_FALSE(Learnt(e, 'a'));
  // Pass 2 learns nothing.
  e.classifier->prepare_pass2(&e.instance);
  CHOP_BLOB* last = blobs.list.back();
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, last, nullptr, short_word, short_word, nullptr), 1);
  EXPECT_FALSE(Learnt(e, 'a'));
  // Flags: only characters flagged "1" are learnt.
  e.classifier->prepare_pass1(&e.instance);
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, last, nullptr, short_word, short_word, "0"), 1);
  EXPECT_FALSE(Learnt(e, 'a'));
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, last, nullptr, short_word, short_word, "1"), 1);
  EXPECT_TRUE(Learnt(e, 'a'));
  // Three characters over four blobs are not adaptable; nor is an empty word.
  bool adaptable = true;
  WORD_CHOICE three, empty;
  ASSERT_TRUE(Word(e, "aaa", &three));
  blobs.list[4]->next_blob = nullptr;
  ASSERT_EQ(e.classifier->word_is_adaptable(&e.instance, first, three, three, &adaptable), 1);
  EXPECT_FALSE(adaptable);
  adaptable = true;
  ASSERT_EQ(e.classifier->word_is_adaptable(&e.instance, first, empty, empty, &adaptable), 1);
  EXPECT_FALSE(adaptable);
  EXPECT_EQ(e.classifier->word_is_adaptable(nullptr, first, three, three, &adaptable), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(e.classifier->AdaptToWord(nullptr, first, nullptr, three, three, nullptr), VK_ERR_INVALID_PARAMETER);
}

TEST_F(Learning, ThirdSightingMakesTheConfigurationPermanent) {
  English e;
  ASSERT_TRUE(e.ok);
  e.classifier->prepare_pass1(&e.instance);
  Blobs blobs;
  blobs.list.push_back(Blob('o'));
  WORD_CHOICE word;
  ASSERT_TRUE(Word(e, "o", &word));
  const ADAPTED_TEMPLATE_SET* set = e.classifier->adapted_templates;
  const ADAPTED_CLASS* cls = set->classes[e.Id("o")];
  for (int seen = 1; seen <= 3; ++seen) {
    ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
    if (seen < 3) {
      ASSERT_NE(cls->configs[0], nullptr);
      EXPECT_FALSE(config_is_permanent(cls, 0));
      EXPECT_EQ(static_cast<const TENTATIVE_CONFIG*>(cls->configs[0])->times_seen, seen);
      EXPECT_EQ(set->permanent_class_count, 0);
    }
  }
  EXPECT_TRUE(config_is_permanent(cls, 0));
  EXPECT_EQ(set->permanent_class_count, 1);
  EXPECT_EQ(cls->tentative_protos, nullptr);  // every prototype of the configuration became permanent
  // The permanent configuration keeps the static classes the sample is confused with, ended by -1.
  const int32_t* ambiguities = static_cast<const int32_t*>(cls->configs[0]);
  ASSERT_NE(ambiguities, nullptr);
  int n = 0;
  while (ambiguities[n] >= 0 && n < 100) ++n;
  EXPECT_LT(n, 100);
  // A good match of the confirmed sample agrees with the raw choice: both
  // matcher thresholds stand at 0.9 of 255.
  EXPECT_EQ(e.instance.classifier.matcher->good_proto_threshold, 229);
  EXPECT_EQ(e.instance.classifier.matcher->bad_feature_threshold, 229);
  // Classification now runs through the adapted templates and still reads "o".
  int64_t adapted_calls = e.instance.classifier.counters.adapted_calls;
  EXPECT_EQ(e.Top(blobs.list[0]), e.Id("o"));
  EXPECT_EQ(e.instance.classifier.counters.adapted_calls, adapted_calls + 1);
}

TEST_F(Learning, ThresholdsStayBetweenTheirLimits) {
  English e;
  ASSERT_TRUE(e.ok);
  Blobs blobs;
  for (char c : std::string("oil")) blobs.list.push_back(Blob(c));
  WORD_CHOICE best, raw, other;
  ASSERT_TRUE(Word(e, "oil", &best));
  ASSERT_TRUE(Word(e, "oil", &raw));
  ASSERT_TRUE(Word(e, "aIa", &other));
  float thresholds[3];
  ASSERT_EQ(e.classifier->adaption_thresholds(&e.instance, blobs.Link(), best, raw, thresholds), 1);
  for (float t : thresholds) EXPECT_FLOAT_EQ(t, 0.125f);
  ASSERT_EQ(e.classifier->adaption_thresholds(&e.instance, blobs.list[0], best, other, thresholds), 1);
  for (float t : thresholds) {
    EXPECT_GE(t, 0.02f);
    EXPECT_LE(t, 0.125f);
  }
  struct Case {
    float threshold;
    int value;
  } cases[] = {{0.125f, 229}, {0.02f, 249}, {0.1f, 229}, {0.05f, 242}};
  for (const Case& c : cases) {
    set_adaption_threshold(&e.instance, c.threshold);
    EXPECT_EQ(e.instance.classifier.matcher->good_proto_threshold, c.value) << c.threshold;
    EXPECT_EQ(e.instance.classifier.matcher->bad_feature_threshold, c.value) << c.threshold;
  }
}

TEST_F(Learning, CompareBlobs) {
  English e;
  ASSERT_TRUE(e.ok);
  Blobs blobs;
  blobs.list.push_back(Blob('o'));
  blobs.list.push_back(Blob('l'));
  blobs.list.push_back(new_blob_record());  // no outline: no pico features
  float self = -1, other = -1, none = -1;
  ASSERT_EQ(e.classifier->compare_blobs(&e.instance, blobs.list[0], nullptr, blobs.list[0], nullptr, &self), 1);
  ASSERT_EQ(e.classifier->compare_blobs(&e.instance, blobs.list[0], nullptr, blobs.list[1], nullptr, &other), 1);
  ASSERT_EQ(e.classifier->compare_blobs(&e.instance, blobs.list[0], nullptr, blobs.list[2], nullptr, &none), 1);
  EXPECT_LT(self, 1.0f);
  EXPECT_GT(other, self + 5.0f);
  EXPECT_EQ(none, FLT_MAX);
  EXPECT_EQ(e.classifier->compare_blobs(&e.instance, nullptr, nullptr, blobs.list[0], nullptr, &self),
            VK_ERR_INVALID_PARAMETER);
}

TEST_F(Learning, TooManyFailedAdaptationsStartAFreshSet) {
  English e;
  ASSERT_TRUE(e.ok);
  e.classifier->prepare_pass1(&e.instance);
  Blobs blobs;
  blobs.list.push_back(Blob('o'));
  WORD_CHOICE word;
  ASSERT_TRUE(Word(e, "o", &word));
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
  EXPECT_TRUE(Learnt(e, 'o'));
  e.instance.classifier.failed_adaptations = 149;
  EXPECT_EQ(e.Top(blobs.list[0]), e.Id("o"));
  EXPECT_TRUE(Learnt(e, 'o'));
  e.instance.classifier.failed_adaptations = 150;
  EXPECT_EQ(e.Top(blobs.list[0]), e.Id("o"));
  EXPECT_FALSE(Learnt(e, 'o'));
  EXPECT_EQ(e.instance.classifier.failed_adaptations, 0);
}

// Set-up: switched off, language data without templates, special modes
// with and without their data, and the copy from a shared recogniser.
TEST(ClassifierSetUp, SwitchedOffSetUpsTouchNothing) {
  English e(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(e.ok);
  e.engine.classifier.classifier_enabled = false;
  Classifier& c = *e.classifier;
  Classifier shared;
  EXPECT_EQ(c.InitAdaptiveClassifier(&e.instance), 1);
  EXPECT_EQ(c.init_for_language(&e.instance), 1);
  EXPECT_EQ(c.init_for_special_file(&e.instance, DataFile("VORK.Micr.bin").c_str()), 1);
  EXPECT_EQ(c.init_for_special_memory(&e.instance, &c, &shared), 1);
  EXPECT_EQ(c.load_shared_classifier_data(&e.engine, &c, DataFile("VORK.en.bin").c_str()), 1);
  EXPECT_EQ(c.static_templates, nullptr);
  EXPECT_EQ(c.adapted_templates, nullptr);
  EXPECT_EQ(c.all_protos_on, nullptr);
  EXPECT_EQ(c.norm_protos, nullptr);
}

TEST(ClassifierSetUp, LanguageDataWithoutTemplates) {
  std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  std::string file = dir + "/VORK.xx.bin";
  {
    English source(DataFile("VORK.en.bin"), false, false);
    ASSERT_TRUE(source.ok);
    FILE* out = fopen(file.c_str(), "w+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(fseek(out, kLanguageDataHeaderSize, SEEK_SET), 0);
    ASSERT_EQ(source.classifier->char_set.write_text(out), 1);
    int64_t offsets[LANGDATA_KIND_COUNT];
    for (int64_t& o : offsets) o = -1;
    offsets[LANGDATA_UNICHARSET] = kLanguageDataHeaderSize;
    ASSERT_EQ(write_component_table(offsets, out), 1);
  }
  English e(file, false, false);
  ASSERT_TRUE(e.ok);
  ASSERT_EQ(e.classifier->InitAdaptiveClassifier(&e.instance), 1);
  EXPECT_FALSE(e.classifier->static_templates_loaded);
  EXPECT_EQ(e.classifier->static_templates, nullptr);
  ASSERT_NE(e.classifier->all_protos_on, nullptr);
  EXPECT_EQ(e.classifier->all_protos_on[0], 0xFFFFFFFFu);
  EXPECT_EQ(e.classifier->all_configs_off[1], 0u);
  ASSERT_NE(e.classifier->adapted_templates, nullptr);
  EXPECT_EQ(e.classifier->adapted_templates->templates->class_count, e.classifier->char_set.slot_count);
  Shell("rm -rf " + dir);
}

TEST(ClassifierSetUp, RepeatedSetUpsReplaceWhatWasLoaded) {
  English e;
  ASSERT_TRUE(e.ok);
  // The data's faces that own configurations: more than a class's 64
  // configurations, within the 128 font ids; a second set-up replaces them.
  int faces = -1;
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(e.classifier->init_for_language(&e.instance), 1);
    EXPECT_TRUE(e.classifier->static_templates_loaded);
    EXPECT_NE(e.classifier->norm_protos, nullptr);
    if (round == 0) faces = e.classifier->font_info_table.count;
    EXPECT_EQ(e.classifier->font_info_table.count, faces);
    EXPECT_GT(faces, 64);
    EXPECT_LE(faces, 128);
    EXPECT_EQ(e.instance.feature_type_count, kFeatureTypeCount);
  }
  e.classifier->release_adapted_templates(&e.instance);
  EXPECT_EQ(e.classifier->adapted_templates, nullptr);
  e.classifier->EndAdaptiveClassifier(&e.instance);
  EXPECT_EQ(e.classifier->static_templates, nullptr);
  EXPECT_EQ(e.classifier->all_protos_on, nullptr);
  activate_word_matcher_mode(&e.instance);
  EXPECT_EQ(e.instance.classifier.word_matcher_mode, 32);
}

TEST(ClassifierSetUp, SpecialModesFromTheirOwnFiles) {
  struct Case {
    const char* file;
    int mode;
    bool loaded;
  } cases[] = {
      {"VORK.Micr.bin", 1, true},
      {"VORK.Mrz.bin", 2, true},
      // No field-data or CMC-7 data exist here: only their missing-data path.
      {"VORK.Field.bin", 3, false},
      {"VORK.Cmc7.bin", 4, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    English e(DataFile("VORK.en.bin"), false, false);
    ASSERT_TRUE(e.ok);
    e.classifier->data_reader.End();  // the mode's own file is opened and closed by the set-up
    e.instance.recognition_mode = c.mode;
    ASSERT_EQ(e.classifier->init_for_special_file(&e.instance, DataFile(c.file).c_str()), 1);
    EXPECT_EQ(e.classifier->static_templates_loaded, c.loaded);
    EXPECT_EQ(e.classifier->static_templates != nullptr, c.loaded);
    EXPECT_EQ(e.classifier->data_reader.data_file(), nullptr);
    EXPECT_NE(e.classifier->all_protos_on, nullptr);
    EXPECT_NE(e.classifier->adapted_templates, nullptr);
  }
}

TEST(ClassifierSetUp, CopyFromASharedRecogniser) {
  English shared(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(LoadSharedData(shared));
  ASSERT_TRUE(shared.classifier->static_templates_loaded);
  ASSERT_NE(shared.classifier->own_cutoffs, nullptr);
  EXPECT_EQ(shared.classifier->adapted_templates, nullptr);
  EXPECT_NE(shared.classifier->all_protos_on, nullptr);
  English e(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(e.ok);
  ASSERT_EQ(e.classifier->init_for_special_memory(&e.instance, e.classifier.get(), shared.classifier.get()), 1);
  ASSERT_NE(e.classifier->static_templates, nullptr);
  // The engine-wide templates are taken, not copied.
  ASSERT_NE(shared.classifier->static_templates_share, nullptr);
  EXPECT_EQ(e.classifier->static_templates, shared.classifier->static_templates);
  EXPECT_EQ(e.classifier->static_templates_share, shared.classifier->static_templates_share);
  EXPECT_EQ(shared.classifier->static_templates_share.use_count(), 2);
  int x = e.Id("x");
  EXPECT_EQ(e.instance.classifier.static_cutoffs[x], shared.classifier->own_cutoffs[x]);
  EXPECT_EQ(e.classifier->own_cutoffs[x], shared.classifier->own_cutoffs[x]);
  EXPECT_NE(e.classifier->norm_protos, nullptr);
  EXPECT_NE(e.classifier->adapted_templates, nullptr);
  // The copy classifies as the shared one would.
  std::string dir = MakeTempDir();
  ASSERT_EQ(Shell(Env("ENGINE_PYTHON", "python3") + " " + ENGINE_TEST_DIR + "/glyph_samples.py " + dir +
                  "/g.txt Caladea-Regular.ttf 12 x > /dev/null"),
            0);
  std::vector<Glyph> glyphs = classify_test::LoadGlyphs(dir + "/g.txt");
  Shell("rm -rf " + dir);
  ASSERT_EQ(glyphs.size(), 1u);
  CHOP_BLOB* blob = BoxedGlyphBlob(glyphs[0]);
  EXPECT_EQ(e.Top(blob), x);
  classify_test::FreeBlob(blob);
  e.classifier->EndAdaptiveClassifier(&e.instance);  // before the source that lends its font tables
}

namespace {

// A language data file of the English character set and templates, and the
// other classifier components only when asked for.
bool WritePartialData(const std::string& file, bool with_cutoffs, bool with_norms) {
  LanguageDataManager source;
  source.Init(nullptr, DataFile("plain/VORK.en.bin").c_str());
  if (!source.data_file() || source.binary_header()) return false;
  FILE* out = fopen(file.c_str(), "w+b");
  if (!out) return false;
  int64_t offsets[LANGDATA_KIND_COUNT];
  for (int64_t& o : offsets) o = -1;
  int64_t at = kLanguageDataHeaderSize;
  bool ok = fseek(out, at, SEEK_SET) == 0;
  for (int kind : {LANGDATA_UNICHARSET, LANGDATA_INTTEMP, LANGDATA_PFFMTABLE, LANGDATA_NORMPROTO}) {
    if ((kind == LANGDATA_PFFMTABLE && !with_cutoffs) || (kind == LANGDATA_NORMPROTO && !with_norms)) continue;
    int64_t size = source.component_size(kind);
    std::vector<char> bytes(static_cast<size_t>(size > 0 ? size : 0));
    ok = ok && size > 0 && source.seek_to_component(kind) && source.data_file()->read(bytes.data(), size) == size &&
         fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    offsets[kind] = at;
    at += size;
  }
  return write_component_table(offsets, out) == 1 && ok;
}

}  // namespace

// A missing cut-off or normalisation component is skipped, not read from
// the bytes of whatever follows.
TEST(ClassifierSetUp, MissingComponentsAreSkipped) {
  std::string dir = MakeTempDir();
  ASSERT_FALSE(dir.empty());
  struct Case {
    bool cutoffs, norms;
  } cases[] = {{false, true}, {true, false}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cutoffs) + std::to_string(c.norms));
    std::string file = dir + "/VORK.xx.bin";
    ASSERT_TRUE(WritePartialData(file, c.cutoffs, c.norms));
    English e(file, false, false);
    ASSERT_TRUE(e.ok);
    ASSERT_EQ(e.classifier->InitAdaptiveClassifier(&e.instance), 1);
    EXPECT_TRUE(e.classifier->static_templates_loaded);
    ASSERT_NE(e.classifier->static_templates, nullptr);
    int x = e.Id("x");
    if (c.cutoffs) {
      EXPECT_LT(e.instance.classifier.static_cutoffs[x], 1000);
    } else {
      EXPECT_EQ(e.instance.classifier.static_cutoffs[x], 1000);
    }
    EXPECT_EQ(e.classifier->norm_protos != nullptr, c.norms);
  }
  Shell("rm -rf " + dir);
}

// More than 255 permanent classes: the adapted templates are still matched.
TEST_F(Learning, AdaptedTemplatesStayInUsePast255PermanentClasses) {
  English e;
  ASSERT_TRUE(e.ok);
  e.classifier->prepare_pass1(&e.instance);
  Blobs blobs;
  blobs.list.push_back(Blob('o'));
  WORD_CHOICE word;
  ASSERT_TRUE(Word(e, "o", &word));
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
  ASSERT_EQ(e.classifier->adapted_templates->permanent_class_count, 1);
  e.classifier->adapted_templates->permanent_class_count = 256;  // as after 256 learnt classes
  int64_t adapted_calls = e.instance.classifier.counters.adapted_calls;
  EXPECT_EQ(e.Top(blobs.list[0]), e.Id("o"));
  EXPECT_EQ(e.instance.classifier.counters.adapted_calls, adapted_calls + 1);
}

namespace {

// A blob's choices as text: id, rating, certainty and configuration of each.
std::string ChoicesOf(English& e, CHOP_BLOB* blob) {
  BLOB_CHOICE_LIST choices;
  if (e.classifier->AdaptiveClassifier(&e.instance, blob, nullptr, &choices) != 1) return "failed";
  std::string out;
  char one[96];
  for (SLINK* l = choices.first(); l; l = l == choices.last ? nullptr : l->next) {
    const BLOB_CHOICE* c = static_cast<const BLOB_CHOICE*>(l);
    snprintf(one, sizeof one, "%d:%.9g/%.9g/%d ", c->unichar_id, c->rating, c->certainty, c->config);
    out += one;
  }
  return out;
}

}  // namespace

// A blob met again is answered from its kept static match, with exactly the
// choices it got the first time; a change to what the pruner reads (here the
// character set's enabled classes) is never answered from what was kept.
TEST_F(Learning, RepeatedBlobsReuseTheirStaticMatches) {
  English e;
  ASSERT_TRUE(e.ok);
  e.classifier->prepare_pass2(&e.instance);  // no learning: the static templates answer
  const std::string letters = "oilIa";
  auto read_all = [&](English& reader) {
    std::vector<std::string> out;
    for (char c : letters) {
      CHOP_BLOB* blob = Blob(c);
      out.push_back(ChoicesOf(reader, blob));
      classify_test::FreeBlob(blob);
    }
    return out;
  };
  const CLASSIFIER_COUNTERS& counters = e.instance.classifier.counters;
  std::vector<std::string> first = read_all(e);
  EXPECT_EQ(counters.static_matches_reused, 0);
  EXPECT_EQ(read_all(e), first);
  EXPECT_EQ(counters.static_matches_reused, static_cast<int64_t>(letters.size()));
  for (const std::string& c : first) EXPECT_NE(c, "failed");

  // Only "o", "i" and "l" enabled: "a" reads as a fresh instance reads it.
  auto only = [](English& reader, const char* whitelist) {
    CHAR_CODE_SET* set = reader.classifier->current_char_set ? reader.classifier->current_char_set
                                                              : &reader.classifier->char_set;
    set->set_black_and_whitelist(nullptr, whitelist);
  };
  only(e, "oil");
  CHOP_BLOB* a = Blob('a');
  std::string narrowed = ChoicesOf(e, a);
  EXPECT_EQ(counters.static_matches_reused, static_cast<int64_t>(letters.size()));
  English fresh;
  ASSERT_TRUE(fresh.ok);
  fresh.classifier->prepare_pass2(&fresh.instance);
  only(fresh, "oil");
  EXPECT_EQ(narrowed, ChoicesOf(fresh, a));
  EXPECT_NE(narrowed, first[4]);
  EXPECT_EQ(narrowed.find(std::to_string(e.Id("a")) + ":"), std::string::npos);

  // Everything enabled again: the first answer, matched afresh and then kept.
  only(e, nullptr);
  EXPECT_EQ(ChoicesOf(e, a), first[4]);
  EXPECT_EQ(ChoicesOf(e, a), first[4]);
  EXPECT_EQ(counters.static_matches_reused, static_cast<int64_t>(letters.size()) + 1);

  // A new set-up loads the templates again: nothing kept before is reused.
  ASSERT_EQ(e.classifier->InitAdaptiveClassifier(&e.instance), 1);
  e.classifier->prepare_pass2(&e.instance);
  const int64_t reused = counters.static_matches_reused;
  EXPECT_EQ(ChoicesOf(e, a), first[4]);
  EXPECT_EQ(counters.static_matches_reused, reused);
  classify_test::FreeBlob(a);
}

namespace {

// The blob moved up by `dy` units: the same shape higher on its row.
void ShiftOutlines(CHOP_OUTLINE* outline, int dy) {
  for (; outline; outline = outline->next_outline) {
    outline->box_top = static_cast<int16_t>(outline->box_top + dy);
    outline->box_bottom = static_cast<int16_t>(outline->box_bottom + dy);
    outline->start_point.y = static_cast<int16_t>(outline->start_point.y + dy);
    EDGE_POINT* p = outline->first_point;
    do {
      p->y = static_cast<int16_t>(p->y + dy);
      p = p->next_point;
    } while (p && p != outline->first_point);
    ShiftOutlines(outline->child_outlines, dy);
  }
}

}  // namespace

// The same glyph higher up has the same character-normalised features with
// another summary: its static classes are rated from the raw matches kept
// at the first meeting (not from the kept match, whose normalisation
// factors differ), and it reads as a fresh classifier reads it.
TEST_F(Learning, SameFeaturesWithAnotherSummaryReuseTheirRawMatches) {
  English e, fresh;
  ASSERT_TRUE(e.ok);
  ASSERT_TRUE(fresh.ok);
  e.classifier->prepare_pass2(&e.instance);
  fresh.classifier->prepare_pass2(&fresh.instance);
  const CLASSIFIER_COUNTERS& counters = e.instance.classifier.counters;
  for (char c : std::string("oaI")) {
    CHOP_BLOB* low = Blob(c);
    CHOP_BLOB* high = Blob(c);
    ShiftOutlines(high->first_outline, 8);
    const std::string low_read = ChoicesOf(e, low);
    ASSERT_NE(low_read, "failed");
    const int64_t raw = counters.raw_matches_reused, kept = counters.static_matches_reused;
    const std::string high_read = ChoicesOf(e, high);
    EXPECT_GT(counters.raw_matches_reused, raw) << c;
    EXPECT_EQ(counters.static_matches_reused, kept) << c;
    EXPECT_EQ(high_read, ChoicesOf(fresh, high)) << c;
    EXPECT_NE(high_read, low_read) << c;  // the summary counts
    classify_test::FreeBlob(low);
    classify_test::FreeBlob(high);
  }
}

// Instances whose templates copy one engine-wide set share their static raw
// matches: a glyph one instance read is rated from them in the next, which
// reads it as an instance with templates of its own does.
TEST_F(Learning, CopiesOfOneSharedSetShareTheirStaticRawMatches) {
  English shared(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(LoadSharedData(shared));
  ASSERT_NE(shared.classifier->shared_raw_matches, nullptr);
  English first(DataFile("VORK.en.bin"), false, false), second(DataFile("VORK.en.bin"), false, false), own;
  ASSERT_TRUE(first.ok && second.ok && own.ok);
  for (English* copy : {&first, &second}) {
    ASSERT_EQ(copy->classifier->init_for_special_memory(&copy->instance, copy->classifier.get(),
                                                        shared.classifier.get()),
              1);
    EXPECT_EQ(copy->classifier->shared_raw_matches, shared.classifier->shared_raw_matches);
  }
  EXPECT_EQ(own.classifier->shared_raw_matches, nullptr);
  for (English* reader : {&first, &second, &own}) reader->classifier->prepare_pass2(&reader->instance);
  const CLASSIFIER_COUNTERS& counters = second.instance.classifier.counters;
  auto read_shared = [&](const std::string& letters) {
    for (char c : letters) {
      CHOP_BLOB* blob = Blob(c);
      const std::string want = ChoicesOf(own, blob);
      EXPECT_NE(want, "failed") << c;
      EXPECT_EQ(ChoicesOf(first, blob), want) << c;
      const int64_t raw = counters.raw_matches_reused;
      EXPECT_EQ(ChoicesOf(second, blob), want) << c;
      EXPECT_GT(counters.raw_matches_reused, raw) << c;
      EXPECT_EQ(counters.static_matches_reused, 0) << c;
      classify_test::FreeBlob(blob);
    }
  };
  read_shared("oaI");
  {
    // Each blob's own matches past the limit start them afresh: the shared
    // ones stay in use.
    struct LIMIT_RESTORED {
      size_t was = set_template_match_cache_limit(1);
      ~LIMIT_RESTORED() { set_template_match_cache_limit(was); }
    } limit;
    read_shared("enu");
  }
  // Before the source that lends its font tables.
  first.classifier->EndAdaptiveClassifier(&first.instance);
  second.classifier->EndAdaptiveClassifier(&second.instance);
  EXPECT_EQ(second.classifier->shared_raw_matches, nullptr);
}

// An instance taking the engine-wide templates reads as one with a copy of
// its own (the road taken when the share could not be made), and ending
// either leaves the engine-wide templates to the others.
TEST_F(Learning, TakenStaticTemplatesReadAsACopy) {
  English shared(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(LoadSharedData(shared));
  ASSERT_NE(shared.classifier->static_templates_share, nullptr);
  English taken(DataFile("VORK.en.bin"), false, false), copied(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(taken.ok && copied.ok);
  ASSERT_EQ(taken.classifier->init_for_special_memory(&taken.instance, taken.classifier.get(), shared.classifier.get()),
            1);
  // Without a share the instance copies, as before there was one.
  std::shared_ptr<SHARED_STATIC_TEMPLATES> share = std::move(shared.classifier->static_templates_share);
  ASSERT_EQ(copied.classifier->init_for_special_memory(&copied.instance, copied.classifier.get(),
                                                      shared.classifier.get()),
            1);
  shared.classifier->static_templates_share = std::move(share);
  EXPECT_EQ(taken.classifier->static_templates, shared.classifier->static_templates);
  ASSERT_NE(copied.classifier->static_templates, nullptr);
  EXPECT_NE(copied.classifier->static_templates, shared.classifier->static_templates);
  EXPECT_EQ(copied.classifier->static_templates_share, nullptr);
  for (English* reader : {&taken, &copied}) reader->classifier->prepare_pass2(&reader->instance);
  std::string want_o;
  for (char c : std::string("oilIa")) {
    CHOP_BLOB* blob = Blob(c);
    const std::string want = ChoicesOf(copied, blob);
    if (c == 'o') want_o = want;
    EXPECT_NE(want, "failed") << c;
    EXPECT_EQ(ChoicesOf(taken, blob), want) << c;
    classify_test::FreeBlob(blob);
  }
  taken.classifier->EndAdaptiveClassifier(&taken.instance);
  copied.classifier->EndAdaptiveClassifier(&copied.instance);
  EXPECT_EQ(taken.classifier->static_templates, nullptr);
  EXPECT_EQ(taken.classifier->static_templates_share, nullptr);
  // The engine-wide set is whole after its takers are gone.
  ASSERT_NE(shared.classifier->static_templates_share, nullptr);
  EXPECT_EQ(shared.classifier->static_templates_share.use_count(), 1);
  EXPECT_EQ(shared.classifier->static_templates_share->templates, shared.classifier->static_templates);
  English again(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(again.ok);
  ASSERT_EQ(again.classifier->init_for_special_memory(&again.instance, again.classifier.get(), shared.classifier.get()),
            1);
  again.classifier->prepare_pass2(&again.instance);
  CHOP_BLOB* blob = Blob('o');
  EXPECT_EQ(ChoicesOf(again, blob), want_o);
  classify_test::FreeBlob(blob);
  again.classifier->EndAdaptiveClassifier(&again.instance);
}

// Templates read again while a share is held (a set-up that failed after
// the share was made leaves no masks, so the next load skips the end that
// would let the share go) are shared in their turn: instances taking them
// read as before, those holding the first set keep it whole, and nothing
// leaks (the ASan build checks).
TEST_F(Learning, TemplatesReadAgainWhileSharedAreShared) {
  English shared(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(LoadSharedData(shared));
  English before(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(before.ok);
  ASSERT_EQ(before.classifier->init_for_special_memory(&before.instance, before.classifier.get(),
                                                      shared.classifier.get()),
            1);
  const INTEGER_TEMPLATES* first = shared.classifier->static_templates;
  shared.classifier->free_masks();
  ASSERT_TRUE(LoadSharedData(shared));
  const auto& share = shared.classifier->static_templates_share;
  ASSERT_NE(share, nullptr);
  EXPECT_EQ(share->templates, shared.classifier->static_templates);
  EXPECT_NE(share, before.classifier->static_templates_share);
  EXPECT_EQ(before.classifier->static_templates, first);
  EXPECT_EQ(before.classifier->static_templates_share.use_count(), 1);
  English after(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(after.ok);
  ASSERT_EQ(after.classifier->init_for_special_memory(&after.instance, after.classifier.get(),
                                                     shared.classifier.get()),
            1);
  EXPECT_EQ(after.classifier->static_templates, shared.classifier->static_templates);
  for (English* reader : {&before, &after}) reader->classifier->prepare_pass2(&reader->instance);
  for (char c : std::string("oilIa")) {
    CHOP_BLOB* blob = Blob(c);
    const std::string want = ChoicesOf(before, blob);
    EXPECT_NE(want, "failed") << c;
    EXPECT_EQ(ChoicesOf(after, blob), want) << c;
    classify_test::FreeBlob(blob);
  }
  before.classifier->EndAdaptiveClassifier(&before.instance);
  after.classifier->EndAdaptiveClassifier(&after.instance);
  EXPECT_EQ(share.use_count(), 1);
}

// Copies of one set reading the same glyphs at once, on threads of their
// own, share the raw matches under their lock and read as alone.
TEST_F(Learning, CopiesReadingAtOnceReadAsAlone) {
  English shared(DataFile("VORK.en.bin"), false, false);
  ASSERT_TRUE(shared.ok);
  ASSERT_TRUE(LoadSharedData(shared));
  English own;
  ASSERT_TRUE(own.ok);
  own.classifier->prepare_pass2(&own.instance);
  const std::string letters = "oaIlie";
  std::vector<CHOP_BLOB*> blobs;
  std::vector<std::string> want;
  for (char c : letters) {
    blobs.push_back(Blob(c));
    want.push_back(ChoicesOf(own, blobs.back()));
  }
  constexpr int kReaders = 3;
  std::vector<std::unique_ptr<English>> copies;
  for (int r = 0; r < kReaders; ++r) {
    copies.emplace_back(new English(DataFile("VORK.en.bin"), false, false));
    English& copy = *copies.back();
    ASSERT_TRUE(copy.ok);
    ASSERT_EQ(copy.classifier->init_for_special_memory(&copy.instance, copy.classifier.get(), shared.classifier.get()),
              1);
    copy.classifier->prepare_pass2(&copy.instance);
  }
  // Each reader its own blobs of the same glyphs.
  std::vector<std::vector<CHOP_BLOB*>> own_blobs(kReaders);
  for (std::vector<CHOP_BLOB*>& list : own_blobs)
    for (char c : letters) list.push_back(Blob(c));
  std::vector<std::vector<std::string>> got(kReaders);
  std::vector<std::thread> readers;
  for (int r = 0; r < kReaders; ++r)
    readers.emplace_back([&, r] {
      // Each in its own order, so that they meet the same glyphs at once.
      const size_t reader = static_cast<size_t>(r);
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < blobs.size(); ++i) {
          const size_t at = (i + reader * 2) % blobs.size();
          got[reader].push_back(ChoicesOf(*copies[reader], own_blobs[reader][at]) + "@" + std::to_string(at));
        }
    });
  for (std::thread& t : readers) t.join();
  for (int r = 0; r < kReaders; ++r) {
    ASSERT_EQ(got[static_cast<size_t>(r)].size(), 3 * blobs.size());
    for (const std::string& read : got[static_cast<size_t>(r)]) {
      const size_t at = std::stoul(read.substr(read.rfind('@') + 1));
      EXPECT_EQ(read.substr(0, read.rfind('@')), want[at]) << r << " " << at;
    }
    copies[static_cast<size_t>(r)]->classifier->EndAdaptiveClassifier(&copies[static_cast<size_t>(r)]->instance);
  }
  for (CHOP_BLOB* blob : blobs) classify_test::FreeBlob(blob);
  for (std::vector<CHOP_BLOB*>& list : own_blobs)
    for (CHOP_BLOB* blob : list) classify_test::FreeBlob(blob);
}

// A worker drops its kept matches when its last pass ends: the instance then
// holds none, and a blob met again is matched afresh to the same choices and
// kept anew.
TEST_F(Learning, DroppedMatchesAreMatchedAfresh) {
  English e;
  ASSERT_TRUE(e.ok);
  e.classifier->prepare_pass2(&e.instance);
  CHOP_BLOB* a = Blob('a');
  const std::string first = ChoicesOf(e, a);
  ASSERT_NE(first, "failed");
  ASSERT_NE(e.instance.classifier.kept_matches, nullptr);
  const CLASSIFIER_COUNTERS& counters = e.instance.classifier.counters;
  drop_template_matches(&e.instance);
  EXPECT_EQ(e.instance.classifier.kept_matches, nullptr);
  drop_template_matches(&e.instance);  // nothing kept: nothing to do
  drop_template_matches(nullptr);
  const int64_t reused = counters.static_matches_reused;
  EXPECT_EQ(ChoicesOf(e, a), first);
  EXPECT_EQ(counters.static_matches_reused, reused);
  EXPECT_EQ(ChoicesOf(e, a), first);
  EXPECT_EQ(counters.static_matches_reused, reused + 1);
  classify_test::FreeBlob(a);
}

// Matches against the adapted templates are kept only while the set stays
// as it was: after every further learning step a blob is matched afresh
// (only a class the step left as it was is rated from its kept raw match)
// and reads as it does on a classifier that learnt the same without ever
// classifying in between.
TEST_F(Learning, AdaptedMatchesAreKeptOnlyUntilTheSetChanges) {
  English e, twin;
  ASSERT_TRUE(e.ok);
  ASSERT_TRUE(twin.ok);
  Blobs blobs;
  for (char c : std::string("oail")) blobs.list.push_back(Blob(c));
  auto learn = [&](English& reader, int index, const char* text) {
    reader.classifier->prepare_pass1(&reader.instance);
    WORD_CHOICE word;
    ASSERT_TRUE(Word(reader, text, &word));
    for (int seen = 0; seen < 3; ++seen)
      ASSERT_EQ(reader.classifier->AdaptToWord(&reader.instance, blobs.list[size_t(index)], nullptr, word, word,
                                               nullptr),
                1);
    reader.classifier->prepare_pass2(&reader.instance);
  };
  const CLASSIFIER_COUNTERS& counters = e.instance.classifier.counters;
  learn(e, 0, "o");
  learn(twin, 0, "o");
  ASSERT_EQ(e.classifier->adapted_templates->permanent_class_count, 1);
  const uint64_t version = e.classifier->adapted_templates->version;
  std::string first = ChoicesOf(e, blobs.list[1]);
  EXPECT_EQ(counters.adapted_matches_reused, 0);
  EXPECT_EQ(ChoicesOf(e, blobs.list[1]), first);
  EXPECT_EQ(counters.adapted_matches_reused, 1);
  EXPECT_EQ(e.classifier->adapted_templates->version, version);  // reading changes nothing
  ChoicesOf(e, blobs.list[0]);  // "o" against the adapted "o", kept raw

  // Learning "a" changes the set: "a" is matched afresh, as the twin reads
  // it; the unchanged "o" is rated from the raw matches kept before.
  learn(e, 1, "a");
  learn(twin, 1, "a");
  EXPECT_NE(e.classifier->adapted_templates->version, version);
  std::string after = ChoicesOf(e, blobs.list[1]);
  EXPECT_EQ(counters.adapted_matches_reused, 1);
  const int64_t raw = counters.raw_matches_reused;
  EXPECT_EQ(ChoicesOf(e, blobs.list[0]), ChoicesOf(twin, blobs.list[0]));
  EXPECT_EQ(counters.raw_matches_reused, raw + 1);
  EXPECT_EQ(counters.adapted_matches_reused, 1);
  EXPECT_EQ(after, ChoicesOf(twin, blobs.list[1]));
  EXPECT_NE(after, first);
  for (size_t i = 0; i < blobs.list.size(); ++i)
    EXPECT_EQ(ChoicesOf(e, blobs.list[i]), ChoicesOf(twin, blobs.list[i])) << i;
}

namespace {

// Both sets' class pruner tables and pruner groups, byte for byte; every
// table must exist (a set learnt into has made its tables).
void ExpectSamePruners(const ADAPTED_TEMPLATE_SET* got, const ADAPTED_TEMPLATE_SET* want) {
  const INTEGER_TEMPLATES* a = got->templates;
  const INTEGER_TEMPLATES* b = want->templates;
  EXPECT_FALSE(a->pruners_on_demand);
  ASSERT_EQ(a->pruner_count, b->pruner_count);
  bool votes = false;
  for (int t = 0; t < a->pruner_count; ++t) {
    ASSERT_NE(a->class_pruners[t], nullptr) << t;
    ASSERT_NE(b->class_pruners[t], nullptr) << t;
    EXPECT_EQ(memcmp(a->class_pruners[t], b->class_pruners[t], sizeof(CLASS_PRUNER_TABLE)), 0) << t;
    const uint32_t* words = &(*a->class_pruners[t])[0][0][0][0];
    for (size_t w = 0; w < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t) && !votes; ++w) votes = words[w] != 0;
  }
  EXPECT_TRUE(votes);  // something was learnt: equal zero tables would prove nothing
  ASSERT_EQ(a->pruner_groups != nullptr, b->pruner_groups != nullptr);
  if (a->pruner_groups) {
    EXPECT_EQ(memcmp(a->pruner_groups, b->pruner_groups, PrunerGroupBytes(a->pruner_count)), 0);
  }
}

// The classifier's set replaced by one made with its zeroed tables at once.
bool WithTablesFromTheStart(English& e) {
  e.classifier->release_adapted_templates(&e.instance);
  if (new_adapted_set(nullptr, e.classifier->classes().slot_count, &e.classifier->adapted_templates) != 1) return false;
  return !e.classifier->adapted_templates->templates->pruners_on_demand &&
         e.classifier->adapted_templates->templates->class_pruners[0] != nullptr;
}

}  // namespace

// A set that makes its class pruner tables at its first learning learns and
// reads as one made with them: after the same words, the same tables and
// groups, and the same choices and ratings for every blob.
TEST_F(Learning, TablesMadeAtTheFirstLearningLearnAsTablesMadeWithTheSet) {
  English late, eager;
  ASSERT_TRUE(late.ok);
  ASSERT_TRUE(eager.ok);
  ASSERT_TRUE(late.classifier->adapted_templates->templates->pruners_on_demand);
  ASSERT_EQ(late.classifier->adapted_templates->templates->class_pruners[0], nullptr);
  ASSERT_TRUE(WithTablesFromTheStart(eager));
  const struct {
    const char* text;
    int times;
  } words[] = {{"oil", 3}, {"a", 3}, {"Ia", 1}};  // o, i, l and a made permanent, I tentative
  std::vector<std::unique_ptr<Blobs>> kept;
  for (const auto& w : words) {
    kept.emplace_back(new Blobs);
    for (const char* p = w.text; *p; ++p) kept.back()->list.push_back(Blob(*p));
    CHOP_BLOB* first = kept.back()->Link();
    for (English* e : {&late, &eager}) {
      e->classifier->prepare_pass1(&e->instance);
      WORD_CHOICE word;
      ASSERT_TRUE(Word(*e, w.text, &word));
      for (int i = 0; i < w.times; ++i)
        ASSERT_EQ(e->classifier->AdaptToWord(&e->instance, first, nullptr, word, word, nullptr), 1) << w.text;
    }
  }
  ASSERT_EQ(late.classifier->adapted_templates->permanent_class_count, 4);
  ASSERT_EQ(eager.classifier->adapted_templates->permanent_class_count, 4);
  ExpectSamePruners(late.classifier->adapted_templates, eager.classifier->adapted_templates);
  late.classifier->prepare_pass2(&late.instance);
  eager.classifier->prepare_pass2(&eager.instance);
  for (const char* c = "oilIa"; *c; ++c) {
    for (bool dotless : {false, true}) {
      if (dotless && *c != 'i') continue;
      CHOP_BLOB* blob = Blob(*c, dotless);
      const int64_t adapted = late.instance.classifier.counters.adapted_calls;
      const std::string want = ChoicesOf(eager, blob);
      EXPECT_EQ(ChoicesOf(late, blob), want) << *c << dotless;
      EXPECT_EQ(late.instance.classifier.counters.adapted_calls, adapted + 1) << *c;  // the learnt set was read
      classify_test::FreeBlob(blob);
    }
  }
}

// Tables that cannot be made at the first learning (memory short for the
// first, second, third or fourth of them) fail that learning with the
// out-of-memory status and leave the set without tables, nothing learnt
// permanently and nothing kept; the next sighting learns as a set made with
// its tables does.
TEST_F(Learning, TablesThatCannotBeMadeLeaveTheSetAsItWas) {
  English e, eager;
  ASSERT_TRUE(e.ok);
  ASSERT_TRUE(eager.ok);
  ASSERT_TRUE(WithTablesFromTheStart(eager));
  Blobs blobs;
  blobs.list.push_back(Blob('o'));
  WORD_CHOICE word;
  ASSERT_TRUE(Word(e, "o", &word));
  e.classifier->prepare_pass1(&e.instance);
  eager.classifier->prepare_pass1(&eager.instance);
  for (int seen = 0; seen < 3; ++seen) {
    if (seen < 2) {
      ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
    }
    ASSERT_EQ(eager.classifier->AdaptToWord(&eager.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
  }
  const ADAPTED_TEMPLATE_SET* set = e.classifier->adapted_templates;
  const ADAPTED_CLASS* cls = set->classes[e.Id("o")];
  ASSERT_NE(cls->configs[0], nullptr);
  ASSERT_FALSE(config_is_permanent(cls, 0));
  const int64_t limit = V_GetMemoryLimit();
  const int64_t table = sizeof(CLASS_PRUNER_TABLE);
  for (int64_t room : {table / 2, table * 3 / 2, table * 5 / 2, table * 7 / 2}) {
    SCOPED_TRACE(testing::Message() << "room for " << room / double(table) << " tables");
    const int64_t in_use = V_GetMemoryInUse(), blocks = V_GetMemoryBlockCount();
    V_SetMemoryLimit(in_use + V_GetMemoryReserved() + room);
    const int status = e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr);
    V_SetMemoryLimit(limit);
    EXPECT_EQ(status, ENGINE_NO_MEMORY);
    EXPECT_TRUE(set->templates->pruners_on_demand);
    for (int t = 0; t < set->templates->pruner_count; ++t) EXPECT_EQ(set->templates->class_pruners[t], nullptr) << t;
    EXPECT_EQ(set->templates->pruner_groups, nullptr);
    EXPECT_EQ(set->permanent_class_count, 0);
    EXPECT_FALSE(config_is_permanent(cls, 0));
    EXPECT_NE(cls->tentative_protos, nullptr);
    EXPECT_EQ(V_GetMemoryInUse(), in_use);
    EXPECT_EQ(V_GetMemoryBlockCount(), blocks);
  }
  ASSERT_EQ(e.classifier->AdaptToWord(&e.instance, blobs.list[0], nullptr, word, word, nullptr), 1);
  EXPECT_TRUE(config_is_permanent(cls, 0));
  EXPECT_EQ(set->permanent_class_count, 1);
  ExpectSamePruners(set, eager.classifier->adapted_templates);
  e.classifier->prepare_pass2(&e.instance);
  eager.classifier->prepare_pass2(&eager.instance);
  EXPECT_EQ(ChoicesOf(e, blobs.list[0]), ChoicesOf(eager, blobs.list[0]));
}
