// Integer feature extraction, class pruning and prototype matching of every
// glyph of an OCR test page (Carlito 11 pt, 300 dpi), against templates of
// eight training fonts, timed beside ocrad reading the whole page.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "BenchTiming.h"
#include "classify_test_support.h"

using namespace classify_test;

namespace {

const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Carlito, the font of the test page, is not in this list, so the classifier is scored on a
// typeface its templates were not built from.
const char kTrainingFonts[] =
    "DejaVuSans.ttf,DejaVuSerif.ttf,LiberationSans-Regular.ttf,LiberationSerif-Regular.ttf,FreeSans.ttf,"
    "FreeSerif.ttf,NotoSans-Regular.ttf,NotoSerif-Regular.ttf";

// system() returns a wait status, not an exit code. A command that did not exit normally becomes
// -1, so callers need only compare with 0.
int Run(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main() {
  const std::string python = "/usr/bin/python3";
  char pattern[] = "/tmp/bench_features_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  const std::string page = dir + "/page";
  // The single quotes are part of the string: they make the shell pass the JSON, double quotes
  // included, as one argument.
  const std::string design = "'{\"kind\":\"prose\",\"font\":\"carlito\",\"size_pt\":11,\"dpi\":300}'";
  // The order matters for the first two commands: page_glyphs.py is given the .png and .json under
  // the path that truth.py was told to write to. The || chain stops at the first command that
  // fails.
  if (Run(python + " " + VK_SOURCE_ROOT + "/tools/ocrtruth/truth.py page --design " + design + " --seed 3 --out " + page +
          " > /dev/null") != 0 ||
      Run(python + " " + VK_SOURCE_ROOT + "/bench/engine/page_glyphs.py " + page + ".png " + page + ".json " + dir +
          "/page.txt") != 0 ||
      Run(python + " " + VK_SOURCE_ROOT + "/OCR/PreProcLib/SDK/tests/glyph_samples.py " + dir + "/training.txt " +
          kTrainingFonts + " 12") != 0) {
    fprintf(stderr, "could not draw the page or the training glyphs\n");
    return 2;
  }
  std::vector<Glyph> glyphs = LoadGlyphs(dir + "/page.txt");
  std::vector<Glyph> training = LoadGlyphs(dir + "/training.txt");

  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  init_classify_context(&context, &settings, &random);
  Classifier classifier;
  SetUpCharacters(&classifier, kChars);
  INTEGER_TEMPLATES* templates = BuildTemplates(context, training, kChars, nullptr, kSharedPieces);
  INT_MATCHER* matcher = nullptr;
  if (!templates || new_int_matcher(&settings, &matcher) != 1) return 2;
  std::vector<CHOP_BLOB*> blobs;
  // The blobs are built before timing starts, so the measure covers classification and the lookup
  // of the true id, not the making of outlines. They are held as raw pointers until FreeBlob at
  // the end.
  for (const Glyph& g : glyphs) blobs.push_back(GlyphBlob(g));

  int right = 0, scored = 0;
  double ours = vkbench::Best(5, [&] {
    // The lambda runs several times over the same glyphs; without this reset the printed counts
    // would add up over the runs.
    right = scored = 0;
    for (size_t i = 0; i < blobs.size(); ++i) {
      std::vector<Ranked> ranked = Classify(&classifier, matcher, context, templates, blobs[i]);
      int truth = classifier.char_set.unichar_to_id(std::string(1, static_cast<char>(glyphs[i].code)).c_str());
      // Glyphs whose character has no positive id in the set are left out of the score, but they
      // have already been classified, so their time still counts.
      if (truth <= 0) continue;
      ++scored;
      // Only the first-ranked class counts as right; an empty ranking is scored as a miss.
      if (!ranked.empty() && ranked[0].class_id == truth) ++right;
    }
  });
  const std::string ocrad = "ocrad -q " + page + ".png > /dev/null";
  // The anchor's time includes starting the shell and ocrad and reading the image, none of which
  // our side has to do.
  double anchor = vkbench::Best(5, [&] { Run(ocrad); });

  int protos = 0;
  for (int c = 0; c < templates->class_count; ++c) protos += templates->classes[c]->proto_count;
  printf("features: %zu glyphs of a Carlito 11 pt page at 300 dpi; letters and digits right: %d of %d; templates: %d prototypes\n",
         glyphs.size(), right, scored, protos);
  printf("  ours (integer features, class pruner, matcher): %.4f s\n", ours);
  printf("  anchor: ocrad whole page: %.4f s  (%s)\n", anchor, ocrad.c_str());
  printf("  ratio ours/anchor: %.3f (goal <= 1)\n", ours / anchor);

  for (CHOP_BLOB* b : blobs) FreeBlob(b);
  free_int_matcher(matcher);
  FreeIntegerTemplates(templates);
  Run("rm -rf " + dir);
  // Only speed decides between 0 and 1; the recognition score is printed but not tested. Exit code
  // 2 is kept for a setup that failed.
  return ours <= anchor ? 0 : 1;
}
