// The trained classifier components read back through the engine's readers
// from both packed containers, recognise isolated glyphs of two faces that
// were never trained, and come out byte for byte the same when trained again.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"
#include "classify/class_cutoffs.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/intfx.h"
#include "classify/intmatcher.h"
#include "classify/intproto.h"
#include "classify/inttemp_file.h"
#include "classify/normmatch.h"
#include "glyph_blob.h"
#include "trainer_core.h"

namespace {

// The fallback serves only an unset variable; one set to an empty string is returned as it is.
std::string Env(const char* name, const char* fallback) {
  const char* v = getenv(name);
  return v ? v : fallback;
}
std::string DataDir() { return Env("LANGDATA_DIR", "langdata"); }

// The training list's faces by the name the trainer gives them (file, and
// "+features" when drawn with OpenType features): italic bit 1, bold bit 2.
std::vector<std::pair<std::string, int>> TrainingFaceStyles() {
  std::vector<std::pair<std::string, int>> faces;
  // A list that cannot be opened yields no faces, which the size check in
  // ComponentsReadBackFromBothContainers turns into a failure.
  std::ifstream in(Env("TRAINER_DIR", ".") + "/eng_faces.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    size_t from = 0;
    // Pushes the fields that end in a tab; the line after the loop adds the rest. A line with two
    // tabs therefore gives three fields, and empty fields keep their place.
    for (size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      fields.push_back(line.substr(from, tab - from));
    fields.push_back(line.substr(from));
    // File, italic and bold are required; the fourth field, the features, may be absent.
    if (fields.size() < 3) continue;
    // For example, file "F.ttf" with features "liga" becomes "F.ttf+liga", while an empty fourth
    // field leaves "F.ttf".
    const std::string name = fields.size() > 3 && !fields[3].empty() ? fields[0] + "+" + fields[3] : fields[0];
    // Only the exact text "1" sets a style, so "1" and "1" give 3 and anything else counts as off.
    faces.emplace_back(name, (fields[1] == "1" ? 1 : 0) | (fields[2] == "1" ? 2 : 0));
  }
  return faces;
}

// Gives an empty string when the file cannot be opened, so an equality check needs a separate
// check that the content is not empty.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What Load reads from one container. It owns the templates and the prototypes and frees them on
// destruction; the null defaults let a load that stopped half-way be destroyed too. Do not copy
// it: two copies would free the same pointers, and current_char_set points into the object itself.
struct Loaded {
  Classifier classifier;
  INTEGER_TEMPLATES* templates = nullptr;
  NORM_PROTO_SET* norms = nullptr;
  // The cut-offs as the file gives them, kept signed and unclamped so that the two forms can be
  // compared.
  std::vector<int16_t> stored = std::vector<int16_t>(MAX_NUM_CLASSES, 0);
  // The form PruneClasses takes. Load's last step overwrites the whole vector, so 1000 remains
  // only if Load stopped early.
  std::vector<uint16_t> cutoffs = std::vector<uint16_t>(MAX_NUM_CLASSES, 1000);
  ~Loaded() {
    if (templates) FreeIntegerTemplates(templates);
    if (norms) free_norm_protos(norms);
  }
};

// Fills one Loaded from a packed container. The character set comes first because the templates,
// prototypes and cut-offs are read against it. A failed ASSERT leaves only this function, so
// callers check HasFatalFailure() before they touch the data.
void Load(const std::string& file, Loaded* out) {
  LanguageDataManager manager;
  manager.Init(nullptr, file.c_str());
  ASSERT_NE(manager.data_file(), nullptr) << file;
  bool binary = manager.binary_header();
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_UNICHARSET));
  bool ok = false;
  ASSERT_EQ(out->classifier.char_set.load_from_file(manager.data_file(), binary, &ok), 1);
  ASSERT_TRUE(ok);
  out->classifier.current_char_set = &out->classifier.char_set;
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_INTTEMP));
  // The null path and false leave the MICR digit merge off, so these are the templates as stored;
  // DigitMergeTakesTheMicrPrototypes passes a path and true instead.
  ASSERT_EQ(ReadIntegerTemplates(&out->classifier, nullptr, manager.data_file(), nullptr, false, &out->templates), 1);
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_NORMPROTO));
  ASSERT_EQ(read_norm_protos(nullptr, &out->classifier.char_set, manager.data_file(),
                             manager.component_end(LANGDATA_NORMPROTO), binary, &out->norms),
            1);
  ASSERT_GT(manager.component_size(LANGDATA_PFFMTABLE), 0);
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_PFFMTABLE));
  ASSERT_EQ(read_class_cutoffs(&out->classifier, manager.data_file(), manager.component_end(LANGDATA_PFFMTABLE),
                               binary, out->stored.data()),
            1);
  // Negative values become 0 before the cast; otherwise -1 would turn into 65535.
  for (size_t i = 0; i < out->stored.size(); ++i) out->cutoffs[i] = static_cast<uint16_t>(std::max<int16_t>(out->stored[i], 0));
}

// Renders the held-out glyphs once for the whole suite, as the script is run through a shell. The
// tests share them and the temporary directory, where the retraining test also puts its output.
class TrainedClassifier : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char pattern[] = "/tmp/trained_classifier_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = new std::string(pattern);
    std::string glyphs = *dir_ + "/held_out.glyphs";
    std::string command = Env("LANGDATA_PYTHON", "python3") + " " + Env("TRAINER_DIR", ".") +
                          "/render_glyphs.py --charset " + DataDir() + "/eng.unicharset --faces " +
                          Env("TRAINER_DIR", ".") + "/heldout_faces.tsv --sizes 10,11,12 --jobs 2 --out " + glyphs +
                          " --only 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // An ASSERT that fails from here on leaves set-up early with dir_ already set, and tear-down
    // then still removes the directory.
    ASSERT_EQ(system(command.c_str()), 0) << command;
    held_out_ = new std::vector<trainer::Glyph>();
    std::vector<trainer::Face> faces;
    ASSERT_TRUE(trainer::LoadGlyphFile(glyphs, &faces, held_out_));
  }
  static void TearDownTestSuite() {
    // dir_ is null if mkdtemp failed. Deleting null pointers does nothing, so the rest needs no
    // check.
    if (dir_) {
      std::string command = "rm -rf " + *dir_;
      if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << *dir_;
    }
    delete dir_;
    delete held_out_;
    dir_ = nullptr;
    held_out_ = nullptr;
  }
  static std::string* dir_;
  static std::vector<trainer::Glyph>* held_out_;
};
std::string* TrainedClassifier::dir_ = nullptr;
std::vector<trainer::Glyph>* TrainedClassifier::held_out_ = nullptr;

TEST_F(TrainedClassifier, ComponentsReadBackFromBothContainers) {
  // Gathers one vector per container, compared after the loop.
  std::vector<std::vector<int16_t>> cutoffs_of_forms;
  for (const char* file : {"/VORK.en.bin", "/plain/VORK.en.bin"}) {
    SCOPED_TRACE(file);
    Loaded data;
    Load(DataDir() + file, &data);
    // An ASSERT inside Load returns from Load only; without this line the test would go on with
    // null templates.
    if (HasFatalFailure()) return;
    cutoffs_of_forms.push_back(data.stored);
    int size = data.classifier.char_set.slot_count;
    EXPECT_EQ(data.templates->class_count, size);
    // Every character but the no-class has a trained class with configurations.
    int trained = 0;
    // Starts at 1 to pass over the no-class.
    for (int c = 1; c < size; ++c)
      if (data.templates->classes[c] && data.templates->classes[c]->config_count > 0) ++trained;
    // Allows two characters without a class: with 108 slots, at least 105 of the 107 after the
    // no-class must be trained.
    EXPECT_GE(trained, size - 3);
    const INTEGER_CLASS* a = data.templates->classes[data.classifier.char_set.unichar_to_id("a")];
    ASSERT_NE(a, nullptr);
    EXPECT_GE(a->config_count, 60);
    EXPECT_LE(a->config_count, MAX_NUM_CONFIGS);
    EXPECT_GT(a->proto_count, 20);
    // Fonts: the faces that own configurations, in the list's order, with
    // the list's styles (all four of them), within the engine's 128 font ids.
    const std::vector<std::pair<std::string, int>> listed = TrainingFaceStyles();
    ASSERT_GE(listed.size(), 64u);
    const int named = data.classifier.font_info_table.count;
    // A class cannot use more faces than are named, because each of its configurations belongs to
    // one font.
    ASSERT_GE(named, a->config_count);
    ASSERT_LE(named, 128);
    ASSERT_LE(static_cast<size_t>(named), listed.size());
    int styles[4] = {0, 0, 0, 0};
    // Moves forward only, which is what checks the order. If the list is A, B, C, the names A, C
    // are found, but C, A runs off the end looking for A and fails.
    size_t at = 0;
    for (int i = 0; i < named; ++i) {
      const std::string name = data.classifier.font_info_table.entries[i].name;
      while (at < listed.size() && listed[at].first != name) ++at;
      ASSERT_LT(at, listed.size()) << name << " is not in the training list, or out of its order";
      // The mask keeps the italic and bold bits; other property bits are not compared.
      EXPECT_EQ(data.classifier.font_info_table.entries[i].properties & 3, listed[at].second) << name;
      // The index is 0 to 3, since TrainingFaceStyles sets no other bits.
      ++styles[listed[at].second];
    }
    for (int style = 0; style < 4; ++style) EXPECT_GE(styles[style], 12) << "style " << style;
    const FontSet* set = data.classifier.font_set_table.get(a->font_set_id);
    ASSERT_NE(set, nullptr);
    // The font set holds one entry for each configuration of the class.
    EXPECT_EQ(set->size, a->config_count);
    // Cut-offs: an expected feature count for every trained class, fewer than its samples have.
    int x = data.classifier.char_set.unichar_to_id("x");
    EXPECT_GT(data.cutoffs[static_cast<size_t>(x)], 5);
    EXPECT_LT(data.cutoffs[static_cast<size_t>(x)], 1000);
    // Normalisation prototypes: one elliptical prototype per trained class; "x" sits lower than "X".
    ASSERT_EQ(data.norms->param_count, 4);
    int upper_x = data.classifier.char_set.unichar_to_id("X");
    ASSERT_NE(data.norms->protos[x], nullptr);
    ASSERT_NE(data.norms->protos[upper_x], nullptr);
    // The data of the list's first node is read as the class's prototype.
    const PROTOTYPE* px = static_cast<const PROTOTYPE*>(data.norms->protos[x]->data);
    const PROTOTYPE* pX = static_cast<const PROTOTYPE*>(data.norms->protos[upper_x]->data);
    EXPECT_LT(px->mean[kCharNormY], pX->mean[kCharNormY]);
    EXPECT_GT(px->variance.elliptical[kCharNormY], 0.0f);
  }
  ASSERT_EQ(cutoffs_of_forms.size(), 2u);
  // Compares the raw stored values, so a difference that clamping would hide still shows.
  EXPECT_EQ(cutoffs_of_forms[0], cutoffs_of_forms[1]);
}

// Isolated glyphs of Carlito and Caladea at 10, 11 and 12 pt: their
// character-normalised features pruned with the trained cut-offs and
// normalisation values, then matched.
TEST_F(TrainedClassifier, HeldOutFacesAreRecognised) {
  Loaded data;
  Load(DataDir() + "/VORK.en.bin", &data);
  if (HasFatalFailure()) return;
  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  init_classify_context(&context, &settings, &random);
  INT_MATCHER* matcher = nullptr;
  ASSERT_EQ(new_int_matcher(&settings, &matcher), 1);
  // Two faces, three sizes and 62 letters and digits make 372 glyphs. A glyph lost in rendering
  // would otherwise shift the rates unseen.
  ASSERT_EQ(held_out_->size(), 2u * 3 * 62);
  std::vector<INTEGER_FEATURE> baseline(kMaxIntFeatures), normalised(kMaxIntFeatures);
  std::vector<PRUNER_RESULT> results(MAX_NUM_CLASSES);
  std::vector<uint8_t> norm_array(MAX_NUM_CLASSES);
  int top1 = 0, top3 = 0, shape_top1 = 0;
  std::string misses;
  for (const trainer::Glyph& g : *held_out_) {
    CHOP_BLOB* blob = trainer::GlyphBlob(g);
    FEATURE_SUMMARY summary;
    // Starts null so that the clean-up after the block can tell whether a set was allocated, even
    // when a condition failed half-way.
    FLOAT_FEATURE_SET* norm = nullptr;
    // Stays empty when extraction fails or nothing survives pruning; the glyph then counts as a
    // miss and is listed as "none".
    std::vector<std::pair<float, int>> ranked;
    if (ExtractIntFeat(&context.intfx, blob, baseline.data(), normalised.data(), &summary) &&
        ExtractNormalisationFeature(&context, blob, &norm) == 1 && norm && norm->count == 1) {
      // Fills one value per class, used twice below: as a whole by PruneClasses, then one by one
      // by MatchClass.
      FillNormArray(&context, data.norms, norm->features[0], data.templates, norm_array.data());
      // Shape alone (no normalisation values or cut-offs), for the figure.
      int shape_kept = PruneClasses(&data.classifier, matcher, data.templates, summary.normalised_count,
                                    normalised.data(), nullptr, nullptr, results.data());
      // Lower ratings are better. If no candidate rates below 2.0, best_id stays -1 and the glyph
      // counts as a miss.
      float best = 2.0f;
      int best_id = -1;
      for (int i = 0; i < shape_kept; ++i) {
        INT_RESULT match;
        MatchClass(matcher, data.templates->classes[results[i].class_id], kAllProtosOn, kAllConfigsOn,
                   static_cast<uint16_t>(std::min<int32_t>(summary.length, 65535)), summary.normalised_count,
                   normalised.data(), 0, &match);
        if (match.rating < best) {
          best = match.rating;
          best_id = results[i].class_id;
        }
      }
      shape_top1 += best_id == g.class_id;
      // Reuses results, which the shape-only pass has finished with. This second pass adds the
      // normalisation values and cut-offs, and only it feeds the ranking.
      int kept = PruneClasses(&data.classifier, matcher, data.templates, summary.normalised_count, normalised.data(),
                              norm_array.data(), data.cutoffs.data(), results.data());
      // Capped before narrowing: a length of 70000 becomes 65535 instead of wrapping to 4464.
      uint16_t length = static_cast<uint16_t>(std::min<int32_t>(summary.length, 65535));
      for (int i = 0; i < kept; ++i) {
        INT_RESULT match;
        MatchClass(matcher, data.templates->classes[results[i].class_id], kAllProtosOn, kAllConfigsOn, length,
                   summary.normalised_count, normalised.data(), norm_array[results[i].class_id], &match);
        ranked.emplace_back(match.rating, results[i].class_id);
      }
    }
    // Outside the block above, because norm can be set even when its count was not 1.
    if (norm) FreeFeatureSet(norm);
    trainer::FreeGlyphBlob(blob);
    // Best rating first. The stable sort keeps the pruner's order among equal ratings, so ties do
    // not vary from run to run.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first < b.first; });
    // A right answer in first place adds to both counters; in second or third place it adds to
    // top3 only.
    for (size_t k = 0; k < ranked.size() && k < 3; ++k)
      if (ranked[k].second == g.class_id) {
        top1 += k == 0;
        ++top3;
      }
    if (ranked.empty() || ranked[0].second != g.class_id)
      misses += std::string(" ") + data.classifier.char_set.id_to_unichar(g.class_id) + "->" +
                (ranked.empty() ? "none" : data.classifier.char_set.id_to_unichar(ranked[0].second));
  }
  free_int_matcher(matcher);
  double n = static_cast<double>(held_out_->size());
  printf("held-out glyphs %zu: top-1 %.4f, top-3 %.4f (shape alone: top-1 %.4f)\nmisses:%s\n", held_out_->size(),
         top1 / n, top3 / n, shape_top1 / n, misses.c_str());
  // With 372 glyphs this asks for at least 335 right first answers, and the next line for at least
  // 361 within the first three.
  EXPECT_GE(top1 / n, 0.90);
  EXPECT_GE(top3 / n, 0.97);
}

// Training again from the same glyphs gives the same bytes.
TEST_F(TrainedClassifier, TrainingIsDeterministic) {
  std::vector<std::string> texts;
  ASSERT_TRUE(trainer::ReadCharsetTexts(DataDir() + "/eng.unicharset", &texts));
  std::vector<trainer::Face> faces;
  std::vector<trainer::Glyph> glyphs;
  // The stored training glyphs, not the held-out ones the fixture rendered.
  ASSERT_TRUE(trainer::LoadGlyphFile(DataDir() + "/training/eng.glyphs", &faces, &glyphs));
  trainer::TrainingResult result;
  std::string error;
  ASSERT_TRUE(trainer::Train(texts, faces, glyphs, &result, &error)) << error;
  std::string prefix = *dir_ + "/eng.";
  // The first prefix takes the plain components and the second the binary ones, so eng.inttemp and
  // eng.b.inttemp lie side by side in the temporary directory.
  ASSERT_TRUE(trainer::WriteComponents(result, texts, prefix, prefix + "b.", &error)) << error;
  for (const char* kind : {"inttemp", "pffmtable", "normproto"}) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(ReadFile(prefix + kind), ReadFile(DataDir() + "/eng." + kind));
    EXPECT_EQ(ReadFile(prefix + "b." + kind), ReadFile(DataDir() + "/binary/eng." + kind));
    // Two unreadable files would pass the comparisons above as equal empty strings.
    EXPECT_FALSE(ReadFile(prefix + kind).empty());
  }
  ASSERT_TRUE(trainer::WriteClassTables(result, *dir_ + "/VORK.en.bin2", *dir_ + "/plain.bin2", &error)) << error;
  EXPECT_EQ(ReadFile(*dir_ + "/VORK.en.bin2"), ReadFile(DataDir() + "/VORK.en.bin2"));
  EXPECT_EQ(ReadFile(*dir_ + "/plain.bin2"), ReadFile(DataDir() + "/plain/VORK.en.bin2"));
  EXPECT_FALSE(ReadFile(*dir_ + "/VORK.en.bin2").empty());
}

// The special-mode files: MICR digits at the ids the digit merge reads
// (the four E-13B symbols without a font stay empty) and the MRZ set.
TEST(SpecialModeData, BothFormsReadBack) {
  // The characters in trained must have configurations, a prototype and a cut-off below 1000;
  // those in empty must be in the set but have no protos.
  struct Case {
    const char* file;
    std::vector<std::string> trained, empty;
  } cases[] = {
      {"VORK.Micr.bin", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, {"\u2446", "\u2447", "\u2448", "\u2449"}},
      {"VORK.Mrz.bin", {"0", "9", "A", "M", "Z", "<"}, {}},
  };
  for (const Case& c : cases)
    for (const char* form : {"/", "/plain/"}) {
      SCOPED_TRACE(std::string(form) + c.file);
      Loaded data;
      Load(DataDir() + form + c.file, &data);
      if (HasFatalFailure()) return;
      for (const std::string& text : c.trained) {
        int id = data.classifier.char_set.unichar_to_id(text.c_str());
        // Id 0 is the no-class. The check also keeps a failed lookup from being used as an index
        // below.
        ASSERT_GT(id, 0) << text;
        EXPECT_GT(data.templates->classes[id]->config_count, 0) << text;
        EXPECT_NE(data.norms->protos[id], nullptr) << text;
        EXPECT_LT(data.cutoffs[static_cast<size_t>(id)], 1000) << text;
      }
      for (const std::string& text : c.empty) {
        int id = data.classifier.char_set.unichar_to_id(text.c_str());
        ASSERT_GT(id, 0) << text;
        // An untrained character still has a class entry, with zero protos, so it can be
        // dereferenced.
        EXPECT_EQ(data.templates->classes[id]->proto_count, 0) << text;
      }
    }
  Loaded micr;
  Load(DataDir() + "/VORK.Micr.bin", &micr);
  if (HasFatalFailure()) return;
  // The position in the array is the id expected: "3" at 2, "2" at 3, and so on to "6" at 13. Null
  // places are not checked.
  const char* at_ids[] = {nullptr, nullptr, "3", "2", "1", "7", "8", "4", "0", "5", "9", nullptr, nullptr, "6"};
  for (int id = 0; id < 14; ++id) {
    if (!at_ids[id]) continue;
    EXPECT_EQ(micr.classifier.char_set.unichar_to_id(at_ids[id]), id) << at_ids[id];
  }
}

// Reading the English templates in text recognition merges the MICR
// classes of "3", "8", "4", "9" and "6" into the English classes.
TEST(SpecialModeData, DigitMergeTakesTheMicrPrototypes) {
  // Both are loaded with the merge off; english gives the proto counts before merging and micr
  // what each digit could add.
  Loaded micr, english;
  Load(DataDir() + "/VORK.Micr.bin", &micr);
  Load(DataDir() + "/VORK.en.bin", &english);
  if (HasFatalFailure()) return;
  LanguageDataManager manager;
  manager.Init(nullptr, (DataDir() + "/VORK.en.bin").c_str());
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_INTTEMP));
  Classifier classifier;
  bool ok = false;
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_UNICHARSET));
  ASSERT_EQ(classifier.char_set.load_from_file(manager.data_file(), true, &ok), 1);
  classifier.current_char_set = &classifier.char_set;
  // Needed again because loading the character set moved the file position. The set has to be in
  // place before the templates are read.
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_INTTEMP));
  INTEGER_TEMPLATES* merged = nullptr;
  std::string micr_path = DataDir() + "/VORK.Micr.bin";
  ASSERT_EQ(ReadIntegerTemplates(&classifier, nullptr, manager.data_file(), micr_path.c_str(), true, &merged), 1);
  int grew = 0;
  // "0" is the control: both sets have it, but its count must stay as it was.
  for (const char* digit : {"3", "8", "4", "9", "6", "0"}) {
    int id = english.classifier.char_set.unichar_to_id(digit);
    int micr_id = micr.classifier.char_set.unichar_to_id(digit);
    int before = english.templates->classes[id]->proto_count;
    int extra = micr.templates->classes[micr_id]->proto_count;
    // A merge is expected only if the sum stays below MAX_NUM_PROTOS; otherwise the class must
    // keep its own protos and no part of the MICR ones.
    bool merges = strcmp(digit, "0") != 0 && before + extra < MAX_NUM_PROTOS;
    EXPECT_EQ(merged->classes[id]->proto_count, merges ? before + extra : before) << digit;
    grew += merges;
  }
  // Guards against a run in which every digit was over the limit and nothing was merged at all.
  EXPECT_GT(grew, 0);
  FreeIntegerTemplates(merged);
}

// Malformed glyph files, classes outside the character set and outputs
// that cannot be written fail without leaving a component behind.
TEST(TrainerInput, BadInputFailsCleanly) {
  char pattern[] = "/tmp/trainer_input_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  std::string dir = pattern;
  // Each text breaks one rule. The fourth number after "glyph" is the width and the fifth the
  // height; a hex digit covers four pixels, so "ff" fills a width of 8 but is too short for 16,
  // and a height of 2 lacks its second row.
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"face out of order", "face 1 0 0 A.ttf\n"},
      {"glyph of an unknown face", "face 0 0 0 A.ttf\nglyph 1 10 1 8 1 1 1\nff\n"},
      {"short row", "face 0 0 0 A.ttf\nglyph 0 10 1 16 1 1 1\nff\n"},
      {"not hex", "face 0 0 0 A.ttf\nglyph 0 10 1 8 1 1 1\nzz\n"},
      {"rows missing", "face 0 0 0 A.ttf\nglyph 0 10 1 8 2 1 1\nff\n"},
      {"huge glyph", "face 0 0 0 A.ttf\nglyph 0 10 1 99999 1 1 1\nff\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case rewrites this one file, so a case cannot read what an earlier one left.
    std::string path = dir + "/bad.glyphs";
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fputs(c.text, f);
    fclose(f);
    std::vector<trainer::Face> faces;
    std::vector<trainer::Glyph> glyphs;
    EXPECT_FALSE(trainer::LoadGlyphFile(path, &faces, &glyphs));
  }
  std::vector<trainer::Face> faces;
  std::vector<trainer::Glyph> glyphs;
  EXPECT_FALSE(trainer::LoadGlyphFile(dir + "/absent", &faces, &glyphs));

  // A glyph of class 3 against a set of three characters.
  std::vector<std::string> texts = {"NULL", "a", "b"};
  faces = {trainer::Face{"A.ttf", false, false}};
  trainer::Glyph g;
  // The first id out of range: three texts allow 0 to 2.
  g.class_id = 3;
  g.width = g.height = 8;
  g.x_height = 8;
  g.baseline_row = 8;
  // One entry per pixel, 8 by 8, all set: a solid square.
  g.bits.assign(64, 1);
  glyphs = {g};
  std::string error;
  {
    // In its own scope, so the result of the refused training is not used by the steps below.
    trainer::TrainingResult result;
    EXPECT_FALSE(trainer::Train(texts, faces, glyphs, &result, &error));
    EXPECT_FALSE(error.empty());
  }
  // The same glyph now belongs to "a", so one class is trained while "b" has no sample.
  glyphs[0].class_id = 1;
  trainer::TrainingResult result;
  ASSERT_TRUE(trainer::Train(texts, faces, glyphs, &result, &error)) << error;
  EXPECT_EQ(result.trained_classes, 1);
  // The directory does not exist, so neither form can be created.
  EXPECT_FALSE(trainer::WriteComponents(result, texts, dir + "/missing/eng.", dir + "/missing/b.", &error));
  // Written: the one trained class's cut-off, and no temporary file stays.
  ASSERT_TRUE(trainer::WriteComponents(result, texts, dir + "/eng.", dir + "/eng.b.", &error)) << error;
  EXPECT_FALSE(ReadFile(dir + "/eng.pffmtable").empty());
  // One line per trained class, the character and its cut-off; "b" has no line.
  EXPECT_EQ(ReadFile(dir + "/eng.pffmtable"), "a " + std::to_string(result.cutoffs[1]) + "\n");
  std::string command = "ls " + dir + " | grep -c tmp";
  // grep exits with 1 when it counts no matching line, so a non-zero status means that no name
  // contains "tmp".
  EXPECT_NE(system((command + " >/dev/null").c_str()), 0) << "a temporary file stayed";
  command = "rm -rf " + dir;
  EXPECT_EQ(system(command.c_str()), 0);
}

}  // namespace
