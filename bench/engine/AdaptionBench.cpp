// Classification with adaption of a whole page: every blob of a degraded
// page in a held-out face (Caladea 10 pt, 300 dpi, blurred) classified, each
// word's best choice found by the dictionary, and the words the stopper
// accepts learnt into the adapted templates; timed beside ocrad reading the
// whole page.
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "Engine/sdk_instance.h"
#include "ccmain/language_setup.h"
#include "classify/classifier.h"
#include "boxed_blobs.h"
#include "classify_test_support.h"

using classify_test::Glyph;

namespace {

// Draws a page with the Python tools, groups its glyphs into words, sets up the classifier with
// English data, and reads the page in three learning rounds and once more without learning. For
// each word, read_page classifies the blobs into choice lists, lets the dictionary pick a reading,
// compares it with the truth and, when learning, hands adaptable words back to the classifier. The
// last pass relies on the templates left by the third round, since they are released only at the
// start of a round. The exit code is 0 within the goal, 1 on a miss, 2 when setup fails.
int Run(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The two vectors run in parallel, one entry per glyph. The blobs are reused by each pass and
// freed at the end of main.
struct Word {
  std::vector<CHOP_BLOB*> blobs;
  std::vector<int> truth;
};

}  // namespace

int main() {
  const std::string python = "/usr/bin/python3";
  char pattern[] = "/tmp/bench_adaption_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  const std::string page = dir + "/page0";
  // The single quotes are for the shell, so that the JSON reaches the script with its double
  // quotes intact.
  const std::string design = "'{\"kind\":\"prose\",\"font\":\"caladea\",\"size_pt\":10,\"dpi\":300}'";
  const std::string degrade = "'[{\"op\":\"blur\",\"sigma\":1.2}]'";
  if (Run(python + " " + VK_SOURCE_ROOT + "/tools/ocrtruth/truth.py page --design " + design + " --seed 41 --out " +
          page + " --degrade " + degrade + " > /dev/null") != 0 ||
      Run(python + " " + VK_SOURCE_ROOT + "/OCR/PreProcLib/SDK/tests/adapt_page_glyphs.py " + dir + "/words.txt " +
          page) != 0) {
    fprintf(stderr, "could not draw the page\n");
    return 2;
  }
  sdk_engine engine;
  sdk_instance instance;
  instance.init(&engine);
  instance.engine = &engine;
  std::unique_ptr<Classifier> owner(new Classifier);
  Classifier& c = *owner;
  const std::string data = std::string(VK_LANGDATA_DIR) + "/VORK.en.bin";
  c.language.assign_text("en");
  engine.data_file_names[DATA_FILE_LANGUAGE].assign_text(data.c_str());
  bool loaded = false;
  // The steps run left to right and stop at the first failure: language data, classifier,
  // dictionary, adaptive part. The separate flag matters because a return of 1 without it still
  // counts as a failure.
  if (load_engine_language_core(&c, &engine, nullptr, &loaded) != 1 || !loaded || c.init(&instance) != 1 ||
      c.dict.Load(&instance) != 1 || c.InitAdaptiveClassifier(&instance) != 1) {
    fprintf(stderr, "could not set the classifier up from %s\n", data.c_str());
    return 2;
  }

  std::vector<Word> words;
  int current = -1;
  size_t glyph_count = 0;
  for (const Glyph& g : classify_test::LoadGlyphs(dir + "/words.txt")) {
    // The font field serves as the word key here: a changed value opens a new word, so keys 0, 0,
    // 1 give one word of two glyphs and one of a single glyph. Glyphs of a word must therefore be
    // adjacent in the file.
    if (g.font != current) {
      words.emplace_back();
      current = g.font;
    }
    words.back().blobs.push_back(classify_test::BoxedGlyphBlob(g));
    char text[2] = {static_cast<char>(g.code), 0};
    // A code of 128 or more does not fit the one-character string, so its truth is -1 rather than
    // an id looked up from a broken text.
    words.back().truth.push_back(g.code < 128 ? c.char_set.unichar_to_id(text) : -1);
    ++glyph_count;
  }

  // One page: classification and learning timed apart from the permuters.
  int errors = 0, learnt = 0;
  double classify_time = 0, learn_time = 0;
  auto read_page = [&](bool learn) {
    // The totals live outside the lambda and are reset here, so after a call they describe the
    // latest pass alone.
    errors = learnt = 0;
    classify_time = learn_time = 0;
    if (learn) c.prepare_pass1(&instance);
    else c.prepare_pass2(&instance);
    for (Word& w : words) {
      BLOB_CHOICE_LIST_VECTOR lists;
      auto start = vkbench::Clock::now();
      for (CHOP_BLOB* blob : w.blobs) {
        // The vector holds plain pointers; these lists are deleted at the end of the word, after
        // the dictionary and the learning step are done.
        BLOB_CHOICE_LIST* choices = new BLOB_CHOICE_LIST;
        lists.push_back(choices);
        c.AdaptiveClassifier(&instance, blob, nullptr, choices);
      }
      classify_time += vkbench::Seconds(start);
      WORD_CHOICE best, raw;
      best.init_capacity(static_cast<int32_t>(w.blobs.size()) + 1);
      raw.init_capacity(static_cast<int32_t>(w.blobs.size()) + 1);
      // The largest float stands for no reading found yet.
      best.rating = raw.rating = FLT_MAX;
      float limit = 1000.0f;
      c.dict.InitChoiceAccum();
      c.dict.permute_characters(&instance, lists, &best, &raw, &limit);
      // Falls back to the raw reading when the dictionary leaves the best one empty.
      const WORD_CHOICE& read = best.length() ? best : raw;
      // Goes by the truth's length: a reading of 4 correct characters for a word of 5 is one
      // error, and surplus characters add none.
      for (size_t i = 0; i < w.truth.size(); ++i)
        if (static_cast<int>(i) >= read.length() || read.unichar_ids[i] != w.truth[i]) ++errors;
      if (learn && best.length()) {
        start = vkbench::Clock::now();
        // Learning receives just the first blob, so the word is chained for it. The links are cut
        // again afterwards, leaving stand-alone blobs for the next pass to classify.
        for (size_t i = 0; i + 1 < w.blobs.size(); ++i) w.blobs[i]->next_blob = w.blobs[i + 1];
        bool adaptable = false;
        c.word_is_adaptable(&instance, w.blobs[0], best, raw, &adaptable);
        if (adaptable && c.AdaptToWord(&instance, w.blobs[0], nullptr, best, raw, nullptr) == 1) ++learnt;
        for (CHOP_BLOB* b : w.blobs) b->next_blob = nullptr;
        learn_time += vkbench::Seconds(start);
      }
      for (int i = 0; i < lists.size(); ++i) delete lists[i];
    }
  };
  double ours = 1e9, whole = 1e9, learning = 0;
  int first_errors = 0, first_learnt = 0;
  for (int round = 0; round < 3; ++round) {
    c.release_adapted_templates(&instance);  // every round starts unadapted
    auto start = vkbench::Clock::now();
    read_page(true);
    double total = vkbench::Seconds(start);
    // Both figures come from the same round, so the learning share belongs to the printed sum. The
    // whole-page time is minimised separately and may stem from another round.
    if (classify_time + learn_time < ours) {
      ours = classify_time + learn_time;
      learning = learn_time;
    }
    if (total < whole) whole = total;
    // Overwritten each round, so the report shows the third round's figures.
    first_errors = errors;
    first_learnt = learnt;
  }
  read_page(false);
  const std::string ocrad = "ocrad -q " + page + ".png > /dev/null";
  // This time includes starting the shell and the ocrad process.
  double anchor = vkbench::Best(3, [&] { Run(ocrad); });

  printf("adaption: %zu words, %zu glyphs of a blurred Caladea 10 pt page at 300 dpi; words learnt %d; character "
         "errors %d in the first pass, %d after adaption\n",
         words.size(), glyph_count, first_learnt, first_errors, errors);
  const CLASSIFIER_COUNTERS& n = instance.classifier.counters;
  printf("  classes matched per call: static %.1f, adapted %.1f; prototypes in the static templates: %d\n",
         n.static_calls ? static_cast<double>(n.static_pruned) / n.static_calls : 0.0,
         n.adapted_calls ? static_cast<double>(n.adapted_pruned) / n.adapted_calls : 0.0, [&] {
           int protos = 0;
           for (int k = 0; k < c.static_templates->class_count; ++k)
             if (c.static_templates->classes[k]) protos += c.static_templates->classes[k]->proto_count;
           return protos;
         }());
  printf("  ours (classification of every blob and learning): %.4f s, of which learning %.4f s (with the dictionary's "
         "permuters: %.4f s)\n",
         ours, learning, whole);
  printf("  anchor: ocrad whole page: %.4f s  (%s)\n", anchor, ocrad.c_str());
  printf("  ratio ours/anchor: %.3f (goal <= 1.5)\n", ours / anchor);

  for (Word& w : words)
    for (CHOP_BLOB* b : w.blobs) classify_test::FreeBlob(b);
  Run("rm -rf " + dir);
  return ours <= 1.5 * anchor ? 0 : 1;
}
