// The word matcher on the words of OCR test pages (Liberation Serif and
// DejaVu Sans, 12 pt, 300 dpi): clean pages and pages drawn with negative
// tracking so that neighbouring glyphs touch. Each word is cut into its
// blobs (ink components) and read by match_word with the English language
// data, once with chopping and the best-first search and once without.
// Anchors: ocrad and gocr on the same pages, scored by the test-page tool.
// Goals: character error rate at most 0.5 x the better anchor on clean
// pages and 1 x on touching pages; chopping and search cut word errors on
// touching pages by 30 % or more and add at most 0.5 % on clean pages; the
// matcher's time over a page's words at most 3 x ocrad's time for the page.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BenchTiming.h"
#include "english_word_matcher.h"
#include "ccmain/char_tables.h"
#include "ccutil/language_data.h"
#include "touching_pairs.h"
#include "wordrec/matchtab.h"
#include "wordrec/word_match.h"

namespace {

int Run(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  exit(2);
}

struct PageWord {
  int page = 0;
  std::string text;
  std::vector<touching_pairs::Record> blobs;
};

std::vector<PageWord> LoadWords(const std::string& path) {
  std::vector<PageWord> words;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return words;
  static char line[1 << 16];
  while (fgets(line, sizeof(line), f)) {
    int page, index, blobs, width, height, baseline, x_height;
    char hex[512];
    if (sscanf(line, "word %d %d %d %d %d %d %d %511s", &page, &index, &blobs, &width, &height, &baseline, &x_height,
               hex) != 8)
      continue;
    PageWord w;
    w.page = page;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
      unsigned v = 0;
      sscanf(hex + i, "%2x", &v);
      w.text += static_cast<char>(v);
    }
    for (int b = 0; b < blobs; ++b) {
      touching_pairs::Record r;
      r.kind = "blob";
      r.width = width;
      r.height = height;
      r.baseline_row = baseline;
      r.x_height = x_height;
      r.bits.assign(static_cast<size_t>(width) * height, 0);
      for (int row = 0; row < height && fgets(line, sizeof(line), f); ++row)
        for (int x = 0; x < width && line[x]; ++x) r.bits[static_cast<size_t>(row) * width + x] = line[x] == '1';
      w.blobs.push_back(std::move(r));
    }
    words.push_back(std::move(w));
  }
  fclose(f);
  return words;
}

int Levenshtein(const std::string& a, const std::string& b) {
  std::vector<int> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      int up = row[j];
      row[j] = std::min(std::min(row[j] + 1, row[j - 1] + 1), diagonal + (a[i - 1] == b[j - 1] ? 0 : 1));
      diagonal = up;
    }
  }
  return row[b.size()];
}

struct Matcher : EnglishWordMatcher {
  // The word's blobs as the word matcher receives them.
  static CHOP_WORD Build(const PageWord& w) {
    CHOP_WORD word = {};
    CHOP_BLOB** tail = &word.first_blob;
    for (const touching_pairs::Record& r : w.blobs) {
      *tail = touching_pairs::BlobOf(r);
      tail = &(*tail)->next_blob;
    }
    word.blob_count = static_cast<int32_t>(w.blobs.size());
    return word;
  }
  static void Free(CHOP_WORD* word) {
    for (CHOP_BLOB* b = word->first_blob; b;) {
      CHOP_BLOB* next = b->next_blob;
      wordrec_test::FreeBlob(b);
      b = next;
    }
    word->first_blob = nullptr;
  }
  // The best reading of the word.
  std::string Read(CHOP_WORD* word) {
    WORD_CHOICE best, raw;
    best.init_capacity(8);
    raw.init_capacity(8);
    BLOB_CHOICE_LIST_VECTOR* vector = nullptr;
    WORD_MATCH_OUTS outs;
    std::string text;
    if (match_word(&recognizer, &instance, word, nullptr, &best, &raw, false, false, false, outs, false, &vector) ==
        1) {
      const WORD_CHOICE& chosen = best.length() ? best : raw;
      for (int i = 0; i < chosen.length(); ++i) {
        const char* t = recognizer.char_set.id_to_unichar(chosen.unichar_ids[i]);
        text += t ? t : "";
      }
    }
    if (vector) {
      for (int i = 0; i < vector->size(); ++i) delete_blob_choice_list((*vector)[i]);
      delete vector;
    }
    return text;
  }
};

struct Score {
  long chars = 0, char_errors = 0, words = 0, word_errors = 0;
  double seconds = 0;
  double cer() const { return chars ? double(char_errors) / chars : 0; }
  double wer() const { return words ? double(word_errors) / words : 0; }
};

// Reads every word; the time counts match_word only, not the making of the
// blobs from the page's ink.
Score ReadAll(Matcher* m, const std::vector<PageWord>& words, bool chop) {
  m->instance.chop_enabled = chop;
  m->instance.chop_enabled_for_page = chop;
  m->instance.association_enabled = chop;
  std::vector<CHOP_WORD> built;
  for (const PageWord& w : words) built.push_back(Matcher::Build(w));
  std::vector<std::string> got(words.size());
  Score s;
  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < words.size(); ++i) got[i] = m->Read(&built[i]);
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (size_t i = 0; i < words.size(); ++i) {
    int e = Levenshtein(got[i], words[i].text);
    s.chars += static_cast<long>(words[i].text.size());
    s.char_errors += e;
    ++s.words;
    s.word_errors += e != 0;
    Matcher::Free(&built[i]);
  }
  return s;
}

// ocrad's and gocr's character error rates on the pages of a folder.
bool Anchors(const std::string& dir, double* ocrad, double* gocr) {
  std::string out = dir + "/floor.txt";
  std::string command = std::string(VK_PYTHON) + " " + VK_OCRTRUTH + " floor " + dir + " --json | " + VK_PYTHON +
                        " -c 'import json,sys; d=json.load(sys.stdin); print(d[\"ocrad\"][\"cer\"], d[\"gocr\"][\"cer\"])' > " +
                        out;
  if (Run(command) != 0) return false;
  FILE* f = fopen(out.c_str(), "r");
  if (!f) return false;
  bool ok = fscanf(f, "%lf %lf", ocrad, gocr) == 2;
  fclose(f);
  return ok;
}

}  // namespace

int main() {
  Matcher m;
  if (!m.ok) Fail("the English language data did not set up");
  struct Set {
    const char* name;
    const char* tracking;
    double goal;  // times the better anchor
  } sets[] = {{"clean", "0", 0.5}, {"touching", "-0.07", 1.0}};
  const char* fonts[] = {"liberation-serif", "dejavu-sans"};
  bool met = true;
  Score with_chop[2], plain[2];
  double anchor_time = 0, page_time = 0;
  for (int s = 0; s < 2; ++s) {
    char pattern[] = "/tmp/bench-words-XXXXXX";
    if (!mkdtemp(pattern)) Fail("no temporary folder");
    const std::string dir = pattern;
    std::string pages;
    int n = 0;
    for (const char* font : fonts) {
      for (int seed = 1; seed <= 2; ++seed, ++n) {
        std::string base = dir + "/page" + std::to_string(n);
        std::string design = std::string("{\"kind\":\"prose\",\"font\":\"") + font +
                             "\",\"size_pt\":12,\"dpi\":300,\"tracking_em\":" + sets[s].tracking + "}";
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
    with_chop[s] = ReadAll(&m, words, true);
    plain[s] = ReadAll(&m, words, false);
    const double better = std::min(ocrad, gocr);
    printf("%s pages (%d, %ld words, %ld characters):\n", sets[s].name, n, with_chop[s].words, with_chop[s].chars);
    printf("  ours, chopping and search: CER %.4f  WER %.4f  (%.3f s)\n", with_chop[s].cer(), with_chop[s].wer(),
           with_chop[s].seconds);
    printf("  ours, without:             CER %.4f  WER %.4f  (%.3f s)\n", plain[s].cer(), plain[s].wer(),
           plain[s].seconds);
    printf("  anchor: %s floor %s --json: ocrad CER %.4f, gocr CER %.4f\n", VK_OCRTRUTH, dir.c_str(), ocrad, gocr);
    const double ratio = better > 0 ? with_chop[s].cer() / better : 0;
    const bool ok = with_chop[s].cer() <= sets[s].goal * better;
    printf("  ratio ours/better anchor: %.3f (goal <= %.1f) %s\n", ratio, sets[s].goal, ok ? "ok" : "MISS");
    met = met && ok;
    if (s == 1) {
      // Time: the matcher over one page's words against ocrad on that page.
      std::vector<PageWord> first;
      for (const PageWord& w : words)
        if (w.page == 0) first.push_back(w);
      page_time = 1e9;
      for (int round = 0; round < 3; ++round) page_time = std::min(page_time, ReadAll(&m, first, true).seconds);
      const std::string ocrad_page = "ocrad -q " + dir + "/page0.png > /dev/null";
      anchor_time = vkbench::Best(3, [&] { Run(ocrad_page); });
      printf("time: match_word over page 0's %zu words %.4f s; anchor: %s %.4f s; ratio %.3f (goal <= 3) %s\n",
             first.size(), page_time, ocrad_page.c_str(), anchor_time, page_time / anchor_time,
             page_time <= 3 * anchor_time ? "ok" : "MISS");
      met = met && page_time <= 3 * anchor_time;
    }
    Run("rm -rf " + dir);
  }
  const double cut = plain[1].word_errors ? 1.0 - double(with_chop[1].word_errors) / plain[1].word_errors : 0;
  const double regression = with_chop[0].wer() - plain[0].wer();
  printf("touching word errors cut by chopping and search: %.1f %% (goal >= 30 %%) %s\n", 100 * cut,
         cut >= 0.3 ? "ok" : "MISS");
  printf("clean word error change: %+.2f %% (goal <= +0.5 %%) %s\n", 100 * regression,
         regression <= 0.005 ? "ok" : "MISS");
  met = met && cut >= 0.3 && regression <= 0.005;
  return met ? 0 : 1;
}
