// The first pass on single words of clean OCR test pages (Liberation Serif
// and DejaVu Sans, 12 pt, 300 dpi). Each word is cut out of its page with
// its baseline and x-height (word_blobs.py), its blobs traced into outlines
// by the engine's edge extraction, and read by recognize_word_first_pass
// with the English language data under four row hypotheses on the word's
// line. Anchors: ocrad and gocr on the same pages, scored by the test-page
// tool. Goal: character error rate at most 0.5 x the better anchor.
//
// The page adaption's steps are not part of this measure: the bench's word
// test answers "not adaptable" and the cluster re-check is not asked for;
// the rejection's ambiguity question answers "none".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/char_tables.h"
#include "ccmain/first_pass.h"
#include "ccmain/language_setup.h"
#include "ccstruct/bitmap_image.h"
#include "ccmain/list_positions.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/language_data.h"
#include "english_setup.h"
#include "ocrtruth_anchors.h"
#include "textord/edge_extraction.h"
#include "wordrec/word_match.h"

namespace {

void Fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  exit(2);
}

struct Blob {
  std::vector<uint8_t> bits;  // the word's frame, this blob's ink only, row 0 at the top
};

struct PageWord {
  int page = 0;
  std::string text;
  int width = 0, height = 0, baseline_row = 0, x_height = 0;
  std::vector<Blob> blobs;
};

std::vector<PageWord> LoadWords(const std::string& path) {
  std::vector<PageWord> words;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return words;
  static char line[1 << 16];
  while (fgets(line, sizeof(line), f)) {
    int page, index, blobs;
    char hex[512], glyphs[512] = "";
    PageWord w;
    if (sscanf(line, "word %d %d %d %d %d %d %d %511s %511s", &page, &index, &blobs, &w.width, &w.height,
               &w.baseline_row, &w.x_height, hex, glyphs) < 8)
      continue;
    w.page = page;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
      unsigned v = 0;
      sscanf(hex + i, "%2x", &v);
      w.text += static_cast<char>(v);
    }
    for (int b = 0; b < blobs; ++b) {
      Blob blob;
      blob.bits.assign(static_cast<size_t>(w.width) * w.height, 0);
      for (int row = 0; row < w.height && fgets(line, sizeof(line), f); ++row)
        for (int x = 0; x < w.width && line[x]; ++x) blob.bits[static_cast<size_t>(row) * w.width + x] = line[x] == '1';
      w.blobs.push_back(std::move(blob));
    }
    words.push_back(std::move(w));
  }
  fclose(f);
  return words;
}

int NotAdaptable(Recognizer*, sdk_instance*, WERD_RES*, uint16_t, uint8_t* adaptable) {
  *adaptable = 0;
  return 1;
}

struct English {
  sdk_engine engine;
  sdk_instance instance;
  Recognizer recogniser;
  bool ok = false;
  English() {
    const std::string file = std::string(VK_LANGDATA_DIR) + "/VORK.en.bin";
    if (!SetUpEnglish(&recogniser, &engine, &instance, file,
                      [](Recognizer* r, sdk_instance* i) { return r->init_for_instance(i); }))
      return;
    instance.language_code = 2;
    instance.current_char_set = &recogniser.char_set;
    instance.dict_word_context = &recogniser;
    instance.dict_word_hook = [](void* context, sdk_instance*, const WORD_CHOICE* choice, int32_t* type) {
      return static_cast<Recognizer*>(context)->dict.valid_word(*choice, true, type);
    };
    instance.ambiguity_hook = [](void*, sdk_instance*, WORD_CHOICE*, uint8_t* no_dangerous) {
      *no_dangerous = 1;
      return 1;
    };
    engine.first_pass_steps.check_word_for_adaption = NotAdaptable;
    ok = enter_second_pass(&recogniser, &instance) == 1;
  }
};

// The word's blobs traced from its frame in one go (so that the engine's
// small-text decision sees the whole word); traced pieces that overlap in x
// by half the narrower one or more are one blob, as the cut says (the dot
// of an i). *scale: the factor the tracing applied to the word.
WERD* MakeWord(sdk_instance* instance, const PageWord& w, float* scale) {
  BITMAP_IMAGE image(instance);
  uint8_t invalid = 0;
  if (image.create(instance, w.width, w.height, 1, &invalid) != 1) Fail("no engine image");
  for (int r = 0; r < w.height; ++r) {
    uint8_t* row = image.row_of(w.height - 1 - r);
    memset(row, 0xFF, size_t(image.line_bytes));
    for (const Blob& b : w.blobs)
      for (int c = 0; c < w.width; ++c)
        if (b.bits[static_cast<size_t>(r) * w.width + c]) row[c / 8] &= uint8_t(~(0x80 >> (c % 8)));
  }
  TEXT_BLOCK block;
  block.init("", 1, 0, 0, 0, 0, int16_t(w.width), int16_t(w.height));
  instance->outline_cache_mode = 1;
  if (extract_edges(instance, &image, &block) != 1) Fail("edge extraction failed");
  std::vector<C_BLOB*> pieces;
  while (!block.blobs.is_empty()) pieces.push_back(static_cast<C_BLOB*>(list_unlink_at(&block.blobs, 0)));
  *scale = pieces.empty() ? 1.0f : pieces[0]->x_scale;
  std::sort(pieces.begin(), pieces.end(),
            [](C_BLOB* a, C_BLOB* b) { return a->bounding_box().left < b->bounding_box().left; });
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < pieces.size() && !merged; ++i)
      for (size_t j = i + 1; j < pieces.size() && !merged; ++j) {
        BOX16 a = pieces[i]->bounding_box(), b = pieces[j]->bounding_box();
        int overlap = std::min(a.right, b.right) - std::max(a.left, b.left);
        int narrow = std::min(a.right - a.left, b.right - b.left);
        if (2 * overlap < narrow) continue;
        SLINK_ITERATOR it(&pieces[i]->outlines);
        it.move_to_last();
        it.add_list_after(&pieces[j]->outlines);
        C_BLOB::destroyer(pieces[j]);
        pieces.erase(pieces.begin() + static_cast<long>(j));
        merged = true;
      }
  }
  C_BLOB_LIST blobs;
  for (C_BLOB* b : pieces) blobs.append_element(b);
  WERD* word = new WERD;
  if (word->init(&blobs, 1, "", 0) != 1) Fail("no word");
  return word;
}

void FlatLine(QUAD_SPLINE* spline, double y) {
  const int32_t xs[2] = {-32767, 32767};
  const double c[3] = {0, 0, y};
  if (spline->build(1, xs, c) != 1) Fail("no baseline");
}

struct Score {
  long chars = 0, char_errors = 0, words = 0, word_errors = 0, failed = 0;
  double seconds = 0;
  double cer() const { return chars ? double(char_errors) / chars : 0; }
  double wer() const { return words ? double(word_errors) / words : 0; }
};

// One word in a row of its own: the row's line and the word's four
// hypotheses on the word's baseline and x-height.
std::string ReadWord(English* e, const PageWord& w, double* seconds, bool* failed) {
  TEXT_ROW row;
  float scale = 1.0f;
  WERD* word = MakeWord(&e->instance, w, &scale);
  const double base = (w.height - w.baseline_row) * scale;
  const float x_height = w.x_height * scale;
  FlatLine(&row.baseline, base);
  row.x_height = x_height;
  row.ascender_rise = 0.4f * x_height;
  row.descender_drop = -0.35f * x_height;
  for (int k = 0; k < 5; ++k) {
    FlatLine(&word->line_fits[k].spline, base);
    word->line_fits[k].x_height = x_height;
    word->line_fits[k].ascender_rise = row.ascender_rise;
    word->line_fits[k].descender_drop = row.descender_drop;
  }
  row.words.append_element(word);
  WERD_RES result(word, x_height);
  auto t0 = std::chrono::steady_clock::now();
  int status = recognize_word_first_pass(&e->recogniser, &e->instance, &result, &row, nullptr, 0, nullptr, nullptr,
                                         nullptr);
  *seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *failed = status != 1;
  std::string text;
  if (result.best_choice)
    for (int i = 0; i < result.best_choice->length(); ++i) {
      const char* t = e->recogniser.char_set.id_to_unichar(result.best_choice->unichar_ids[i]);
      text += t ? t : "";
    }
  return text;
}

}  // namespace

int main() {
  English e;
  if (!e.ok) Fail("the English language data did not set up");
  char pattern[] = "/tmp/bench-first-pass-XXXXXX";
  if (!mkdtemp(pattern)) Fail("no temporary folder");
  const std::string dir = pattern;
  const char* fonts[] = {"liberation-serif", "dejavu-sans"};
  std::string pages;
  int n = 0;
  for (const char* font : fonts) {
    for (int seed = 1; seed <= 2; ++seed, ++n) {
      std::string base = dir + "/page" + std::to_string(n);
      std::string design = std::string("{\"kind\":\"prose\",\"font\":\"") + font +
                           "\",\"size_pt\":12,\"dpi\":300,\"tracking_em\":0}";
      if (Run(std::string(VK_PYTHON) + " " + VK_OCRTRUTH + " page --design '" + design + "' --seed " +
              std::to_string(seed) + " --out " + base + " > /dev/null") != 0)
        Fail("the OCR test-page tool failed");
      pages += " " + base + ".json";
    }
  }
  const std::string words_file = dir + "/words.txt";
  if (Run(std::string(VK_PYTHON) + " " + VK_SOURCE_ROOT + "/bench/engine/word_blobs.py " + words_file + pages) != 0)
    Fail("cutting the words failed");
  std::vector<PageWord> words = LoadWords(words_file);
  if (words.empty()) Fail("no words");
  double ocrad = 0, gocr = 0;
  if (!Anchors(dir, &ocrad, &gocr)) Fail("ocrad or gocr did not run (install ocrad and gocr)");
  Score s;
  std::vector<std::pair<std::string, std::string>> misses;
  for (const PageWord& w : words) {
    bool failed = false;
    std::string got = ReadWord(&e, w, &s.seconds, &failed);
    int errors = EditDistance(got, w.text);
    s.chars += static_cast<long>(w.text.size());
    s.char_errors += errors;
    ++s.words;
    s.word_errors += errors != 0;
    s.failed += failed;
    if (errors && misses.size() < 12) misses.push_back({w.text, got});
  }
  Run("rm -rf " + dir);
  const double better = std::min(ocrad, gocr);
  const double ratio = better > 0 ? s.cer() / better : 0;
  const bool ok = s.cer() <= 0.5 * better;
  printf("first pass on single words of clean pages (%d pages, %ld words, %ld characters, 300 dpi):\n", n, s.words,
         s.chars);
  printf("  ours, recognize_word_first_pass: CER %.4f  WER %.4f  (%.3f s, %.2f ms a word; %ld passes not ending 1)\n",
         s.cer(), s.wer(), s.seconds, 1000 * s.seconds / std::max<long>(1, s.words), s.failed);
  printf("  anchor: %s floor <pages> --json: ocrad CER %.4f, gocr CER %.4f (the same pages)\n", VK_OCRTRUTH, ocrad,
         gocr);
  printf("  ratio ours/better anchor: %.3f (goal <= 0.5) %s\n", ratio, ok ? "ok" : "MISS");
  printf("  some words read wrong (truth -> ours):");
  for (const auto& m : misses) printf(" %s->%s", m.first.c_str(), m.second.c_str());
  printf("\n");
  return ok ? 0 : 1;
}
