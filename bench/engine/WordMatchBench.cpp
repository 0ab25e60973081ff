// The word matcher on the words of OCR test pages (Liberation Serif and
// DejaVu Sans, 12 pt, 300 dpi): clean pages and pages drawn with negative
// tracking so that neighbouring glyphs touch. Each word is cut into its
// blobs (ink components) and read by match_word with the English language
// data, once with chopping and the best-first search and once without.
// Anchors: ocrad and gocr on the same pages, scored by the test-page tool.
// Goals: character error rate at most 0.5 x the better anchor on clean
// pages and 1 x on touching pages; chopping and search cut word errors on
// touching pages by 30 % or more and add at most 0.5 % on clean pages; the
// matcher's time over a page's words at most 3 x ocrad's time for the page;
// whole letters (blobs holding one character) that come out of the word as
// two characters or more: at most 2 % of the whole letters on touching pages.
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
#include "ocrtruth_anchors.h"
#include "ccmain/char_tables.h"
#include "ccstruct/chop_blob.h"
#include "ccutil/language_data.h"
#include "touching_pairs.h"
#include "wordrec/matchtab.h"
#include "wordrec/word_match.h"

namespace {

void Fail(const char* what) {
  fprintf(stderr, "%s\n", what);
  exit(2);
}

struct PageWord {
  int page = 0;
  std::string text;
  std::vector<touching_pairs::Record> blobs;
  std::vector<int> glyphs;           // per blob, how many characters it holds
  std::vector<std::string> letters;  // per blob, those characters
};

// The word's text cut into characters, a blob's worth at a time.
void SplitLetters(PageWord* w) {
  size_t at = 0;
  for (int n : w->glyphs) {
    std::string letters;
    for (int i = 0; i < n && at < w->text.size(); ++i) {
      size_t end = at + 1;
      while (end < w->text.size() && (static_cast<unsigned char>(w->text[end]) & 0xC0) == 0x80) ++end;
      letters += w->text.substr(at, end - at);
      at = end;
    }
    w->letters.push_back(letters);
  }
}

std::vector<PageWord> LoadWords(const std::string& path) {
  std::vector<PageWord> words;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return words;
  static char line[1 << 16];
  while (fgets(line, sizeof(line), f)) {
    int page, index, blobs, width, height, baseline, x_height;
    char hex[512], glyphs[512] = "";
    if (sscanf(line, "word %d %d %d %d %d %d %d %511s %511s", &page, &index, &blobs, &width, &height, &baseline,
               &x_height, hex, glyphs) < 8)
      continue;
    PageWord w;
    w.page = page;
    for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) {
      unsigned v = 0;
      sscanf(hex + i, "%2x", &v);
      w.text += static_cast<char>(v);
    }
    for (char* p = glyphs; *p;) {
      char* end = nullptr;
      w.glyphs.push_back(static_cast<int>(strtol(p, &end, 10)));
      p = *end == ',' ? end + 1 : end;
      if (end == p && *p) break;
    }
    if (static_cast<int>(w.glyphs.size()) == blobs) SplitLetters(&w);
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

struct Score {
  long chars = 0, char_errors = 0, words = 0, word_errors = 0;
  long whole_letters = 0, whole_letters_cut = 0;
  long pairs = 0, pairs_split = 0;  // blobs holding two characters, and those read as two or more
  long spans_counted = 0, spans_guessed = 0;  // words whose pieces match the choice's blob counts, or not
  std::string cut_letters;  // the letters cut, one a time
  double cut_rate() const { return whole_letters ? double(whole_letters_cut) / whole_letters : 0; }
  double seconds = 0;
  double cer() const { return chars ? double(char_errors) / chars : 0; }
  double wer() const { return words ? double(word_errors) / words : 0; }
};

// Left and right edge of a blob.
std::pair<int, int> Span(const CHOP_BLOB* blob) {
  TPOINT top_left, bottom_right;
  blob_bounding_box(blob, &top_left, &bottom_right);
  return {top_left.x, bottom_right.x};
}

// The x span of each character of the choice: its pieces are the word's
// blobs in order, blob_counts of them a character (or one each when the
// counts do not add up to the pieces).
bool CharacterSpans(const CHOP_WORD* word, const WORD_CHOICE& chosen, std::vector<std::pair<int, int>>* spans) {
  std::vector<std::pair<int, int>> pieces;
  for (const CHOP_BLOB* b = word->first_blob; b; b = b->next_blob) pieces.push_back(Span(b));
  int total = 0;
  for (int i = 0; i < chosen.length(); ++i) total += chosen.blob_counts ? chosen.blob_counts[i] : 1;
  const bool counted = total == static_cast<int>(pieces.size());
  size_t at = 0;
  for (int i = 0; i < chosen.length() && at < pieces.size(); ++i) {
    int n = counted && chosen.blob_counts ? std::max<int>(1, chosen.blob_counts[i]) : 1;
    std::pair<int, int> span = pieces[at];
    for (int k = 1; k < n && at + k < pieces.size(); ++k) {
      span.first = std::min(span.first, pieces[at + k].first);
      span.second = std::max(span.second, pieces[at + k].second);
    }
    at += n;
    spans->push_back(span);
  }
  return counted;
}

// Whole letters of the word that came out as two characters or more: a
// character belongs to the blob that holds its centre.
void CountCutLetters(const PageWord& w, const std::vector<std::pair<int, int>>& blobs,
                     const std::vector<std::pair<int, int>>& chars, Score* s) {
  if (w.letters.size() != blobs.size()) return;
  for (size_t b = 0; b < blobs.size(); ++b) {
    if (w.glyphs[b] != 1 && w.glyphs[b] != 2) continue;
    int inside = 0;
    for (const auto& c : chars) {
      int centre2 = c.first + c.second;
      if (centre2 >= 2 * blobs[b].first && centre2 <= 2 * blobs[b].second) ++inside;
    }
    if (w.glyphs[b] == 2) {
      ++s->pairs;
      s->pairs_split += inside >= 2;
      continue;
    }
    ++s->whole_letters;
    if (inside >= 2) {
      ++s->whole_letters_cut;
      s->cut_letters += w.letters[b];
    }
  }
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
  // The best reading of the word; with `spans`, each character's left and
  // right edge from the pieces it was read from.
  std::string Read(CHOP_WORD* word, std::vector<std::pair<int, int>>* spans = nullptr, bool* counted = nullptr) {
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
      if (spans) {
        const bool c = CharacterSpans(word, chosen, spans);
        if (counted) *counted = c;
      }
    }
    if (vector) {
      for (int i = 0; i < vector->size(); ++i) delete_blob_choice_list((*vector)[i]);
      delete vector;
    }
    return text;
  }
};

// Reads every word; the time counts match_word only, not the making of the
// blobs from the page's ink.
Score ReadAll(Matcher* m, const std::vector<PageWord>& words, bool chop) {
  m->instance.chop_enabled = chop;
  m->instance.chop_enabled_for_page = chop;
  m->instance.association_enabled = chop;
  std::vector<CHOP_WORD> built;
  for (const PageWord& w : words) built.push_back(Matcher::Build(w));
  std::vector<std::vector<std::pair<int, int>>> blob_spans(words.size()), char_spans(words.size());
  for (size_t i = 0; i < words.size(); ++i)
    for (const CHOP_BLOB* b = built[i].first_blob; b; b = b->next_blob) blob_spans[i].push_back(Span(b));
  std::vector<std::string> got(words.size());
  Score s;
  auto t0 = std::chrono::steady_clock::now();
  std::vector<char> counted(words.size(), 0);
  for (size_t i = 0; i < words.size(); ++i) {
    bool c = false;
    got[i] = m->Read(&built[i], &char_spans[i], &c);
    counted[i] = c;
  }
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  for (size_t i = 0; i < words.size(); ++i) {
    int e = EditDistance(got[i], words[i].text);
    s.chars += static_cast<long>(words[i].text.size());
    s.char_errors += e;
    ++s.words;
    s.word_errors += e != 0;
    CountCutLetters(words[i], blob_spans[i], char_spans[i], &s);
    ++(counted[i] ? s.spans_counted : s.spans_guessed);
    Matcher::Free(&built[i]);
  }
  return s;
}

// How many whole letters came out cut, and which letters those were.
void PrintCutLetters(const Score& s, const char* route) {
  std::vector<std::pair<int, std::string>> counts;
  std::string letters = s.cut_letters;
  for (size_t at = 0; at < letters.size();) {
    size_t end = at + 1;
    while (end < letters.size() && (static_cast<unsigned char>(letters[end]) & 0xC0) == 0x80) ++end;
    std::string letter = letters.substr(at, end - at);
    auto it = std::find_if(counts.begin(), counts.end(), [&](const auto& c) { return c.second == letter; });
    if (it == counts.end())
      counts.push_back({1, letter});
    else
      ++it->first;
    at = end;
  }
  std::sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  printf("  whole letters cut, %s: %ld of %ld (%.2f %%)", route, s.whole_letters_cut, s.whole_letters,
         100 * s.cut_rate());
  for (size_t i = 0; i < counts.size() && i < 8; ++i) printf(" %s %d", counts[i].second.c_str(), counts[i].first);
  printf("\n");
  printf("  touching pairs read as two characters or more, %s: %ld of %ld; words whose pieces follow the choice's "
         "blob counts: %ld of %ld\n",
         route, s.pairs_split, s.pairs, s.spans_counted, s.spans_counted + s.spans_guessed);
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
    PrintCutLetters(with_chop[s], "chopping and search");
    PrintCutLetters(plain[s], "without");
    if (s == 1) {
      const bool cut_ok = with_chop[s].cut_rate() <= 0.02;
      printf("  whole letters cut in the words read with chopping and search: %.2f %% (goal <= 2 %%) %s\n",
             100 * with_chop[s].cut_rate(), cut_ok ? "ok" : "MISS");
      met = met && cut_ok;
    }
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
