// Seams on touching glyph pairs of OCR test pages drawn with tracking -1 to
// -3 px in eight fonts (30 pages, over 3,000 pairs), by the general seam
// search alone and by the character rules (the general search where they
// have none), each blob routed by its reading against templates of the eight
// training fonts: how often the pieces then read right, how often a whole
// letter would be cut, and that every seam undoes exactly. Goals: the rules
// route at most the general search's time over the same blobs, and the
// search over every blob of two pages of touching text at most 0.5 of
// ocrad's time for those pages. A third route hands each blob, read with
// the English language data, to the chop improvement step, which keeps or
// undoes its cut: whole letters cut after it at most 2 %, family cut recall
// at least the general search's per family and at least 0.8 overall.
#include <float.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "BenchTiming.h"
#include "english_word_matcher.h"
#include "classify_test_support.h"
#include "touching_pairs.h"
#include "ccmain/char_tables.h"
#include "ccutil/language_data.h"
#include "dict/choice_access.h"
#include "wordrec/char_rules.h"
#include "wordrec/chop_improve.h"
#include "wordrec/chop_loop.h"
#include "wordrec/matchtab.h"
#include "wordrec/word_match.h"

using namespace classify_test;

namespace {

const char kChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
const char kTrainingFonts[] =
    "DejaVuSans.ttf,DejaVuSerif.ttf,LiberationSans-Regular.ttf,LiberationSerif-Regular.ttf,FreeSans.ttf,"
    "FreeSerif.ttf,NotoSans-Regular.ttf,NotoSerif-Regular.ttf";

int Run(const std::string& command) {
  int status = system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Reader {
  Classifier classifier;
  CLASSIFY_SETTINGS settings;
  ENGINE_RANDOM random;
  CLASSIFY_CONTEXT context;
  INTEGER_TEMPLATES* templates = nullptr;
  INT_MATCHER* matcher = nullptr;

  int best(const CHOP_BLOB* blob) {
    std::vector<Ranked> ranked = Classify(&classifier, matcher, context, templates, blob);
    if (ranked.empty()) return -1;
    const char* text = classifier.char_set.id_to_unichar(ranked[0].class_id);
    return text && text[0] && !text[1] ? static_cast<unsigned char>(text[0]) : -1;
  }
};

struct Tally {
  int pairs = 0, seams = 0, read_right = 0, at_boundary = 0;
  void add(bool seam, bool right, bool boundary) {
    ++pairs;
    seams += seam;
    read_right += right;
    at_boundary += boundary;
  }
};

// Characters the chop drivers hand to the character rules.
bool has_rules(int c) { return c > 0 && strchr("MmdnHLaewNhWR68b&fJE", c) != nullptr; }

// The seam for a blob read as `reading`: the character's rules first, the
// general search when they have none.
int SeamFor(sdk_instance* instance, CHOP_BLOB* blob, int reading, bool rules, CHOP_SEAM** seam) {
  *seam = nullptr;
  if (rules && has_rules(reading)) {
    char text[2] = {static_cast<char>(reading), 0};
    int status = chop_by_character_rules(instance, blob, text, 0, seam);
    if (status != 1) return status;
    if (*seam == kSeamNoRule) {
      *seam = nullptr;
    } else {
      if (*seam == kSeamWholeCharacter) *seam = nullptr;
      return 1;
    }
  }
  return find_blob_seam(instance, blob, seam);
}

bool NearBoundary(const touching_pairs::Record& r, const CHOP_SEAM* seam) {
  float boundary = r.boundary * r.scale();
  float x = seam->first_split ? 0.5f * (seam->first_split->end_a->x + seam->first_split->end_b->x) : seam->cut_x;
  return x > boundary - 2 * r.scale() && x < boundary + 2 * r.scale();
}

// The improvement step sees ratings and certainties of the English data.
using LanguageReader = EnglishWordMatcher;

// One blob through the improvement step as the chop loop hands it over:
// its best choice (text, rating, certainty), generation 0. On a cut the
// word holds the blob and its right piece.
struct Improved {
  bool classified = false, selected = false, cut = false, right = false, boundary = false;
  int reading = -1;
  float certainty = 0;
  std::string pieces;  // how the pieces of a cut read, "l+r"
  int splits = -1;     // of the kept seam; 0 for a division
};

std::string ReadingOf(LanguageReader* lr, CHOP_BLOB* previous, CHOP_BLOB* blob, CHOP_BLOB* next) {
  BLOB_CHOICE_LIST* list = nullptr;
  std::string text = "?";
  if (classify_segment_blob(&lr->recognizer, &lr->instance, previous, blob, next, &list) == 1 && first_choice(list)) {
    const char* t = lr->recognizer.char_set.id_to_unichar(first_choice(list)->unichar_id);
    if (t && *t) text = t;
  }
  if (list) delete_blob_choice_list(list);
  return text;
}

// With `select`, only a blob the chop loop's selection would pick (doubtful,
// not left alone for its character) reaches the step.
Improved ImproveOne(LanguageReader* lr, Reader* reader, const touching_pairs::Record& r, bool select) {
  Improved out;
  clear_match_table(&lr->instance);  // boxes of different pages' blobs coincide
  CHOP_WORD word = {};
  word.first_blob = touching_pairs::BlobOf(r);
  word.blob_count = 1;
  BLOB_CHOICE_LIST* list = nullptr;
  const BLOB_CHOICE* best = nullptr;
  if (classify_segment_blob(&lr->recognizer, &lr->instance, nullptr, word.first_blob, nullptr, &list) == 1)
    best = first_choice(list);
  SEAM_ARRAY* seams = nullptr;
  if (best && new_seam_array(&seams) == 1) {
    out.classified = true;
    const char* text = lr->recognizer.char_set.id_to_unichar(best->unichar_id);
    text = text ? text : "";
    out.reading = text[0] && !text[1] ? static_cast<unsigned char>(text[0]) : -1;
    out.certainty = best->certainty;
    out.selected = true;
    if (select) {
      BLOB_CHOICE_LIST_VECTOR one;
      WORD_MATCH_DEPS deps;
      deps.recognizer = &lr->recognizer;
      deps.charset = &lr->recognizer.char_set;
      const char* picked = "";
      int32_t id = -1, generation = 0, index = -1;
      float cw = 0, rw = 0;
      if (one.push_back(list) == 1)
        pick_blob_to_chop(deps, &lr->instance, one, &picked, &id, FLT_MAX, &cw, &rw, &generation, &index);
      out.selected = index == 0;
    }
    CHOP_IMPROVE_INPUT in;
    in.text = text;
    in.code = static_cast<int8_t>(text[0]);
    in.char_id = best->unichar_id;
    in.cw = best->certainty;
    in.rw = best->rating;
    in.generation = 0;
    CHOP_SEAM* seam = nullptr;
    uint8_t left = 0, right = 0;
    if (out.selected &&
        improve_chop_of_blob(&lr->instance, &word, 0, seams, in, &lr->recognizer, &lr->recognizer.char_set, &seam,
                             &left, &right) == 1 &&
        seam) {
      CHOP_BLOB* blob = word.first_blob;
      CHOP_BLOB* piece = blob->next_blob;
      out.cut = piece != nullptr;
      out.splits = seam_split_count(seam);
      if (piece) out.pieces = ReadingOf(lr, nullptr, blob, piece) + "+" + ReadingOf(lr, blob, piece, nullptr);
      if (piece && r.kind == "pair") {
        out.boundary = NearBoundary(r, seam);
        out.right = reader->best(blob) == r.first && reader->best(piece) == r.second;
      }
      release_seam(seam);
    }
    release_seam_array(seams);
  }
  if (list) delete_blob_choice_list(list);
  for (CHOP_BLOB* b = word.first_blob; b;) {
    CHOP_BLOB* next = b->next_blob;
    wordrec_test::FreeBlob(b);
    b = next;
  }
  return out;
}

}  // namespace

int main() {
  const std::string python = "/usr/bin/python3";
  char pattern[] = "/tmp/bench_seams_XXXXXX";
  if (!mkdtemp(pattern)) return 2;
  const std::string dir = pattern;
  const std::string truth_py = std::string(VK_SOURCE_ROOT) + "/tools/ocrtruth/truth.py";
  const std::string pairs_py = std::string(VK_SOURCE_ROOT) + "/OCR/PreProcLib/SDK/tests/touching_pairs.py";
  if (!touching_pairs::MakeRecords(truth_py, pairs_py, dir + "/pairs", 30, dir + "/pairs.txt") ||
      Run(python + " " + VK_SOURCE_ROOT + "/OCR/PreProcLib/SDK/tests/glyph_samples.py " + dir + "/training.txt " +
          kTrainingFonts + " 12") != 0) {
    fprintf(stderr, "could not draw the pages or the training glyphs\n");
    return 2;
  }
  std::vector<touching_pairs::Record> records = touching_pairs::Load(dir + "/pairs.txt");
  std::vector<Glyph> training = LoadGlyphs(dir + "/training.txt");

  Reader reader;
  init_classify_context(&reader.context, &reader.settings, &reader.random);
  SetUpCharacters(&reader.classifier, kChars);
  reader.templates = BuildTemplates(reader.context, training, kChars, nullptr, kSharedPieces);
  if (!reader.templates || new_int_matcher(&reader.settings, &reader.matcher) != 1) return 2;

  wordrec_test::Engine e;
  // Two routes: the general seam search alone, and the character rules
  // (with the general search where they have none).
  Tally route[2];
  std::map<std::string, Tally> by_pair[2];
  int wholes = 0, whole_cut[2] = {}, not_restored = 0, applied = 0;
  std::vector<int> readings;
  for (const touching_pairs::Record& r : records) {
    CHOP_BLOB* probe = touching_pairs::BlobOf(r);
    readings.push_back(reader.best(probe));
    wordrec_test::FreeBlob(probe);
  }
  for (int rules = 0; rules < 2; ++rules) {
    for (size_t n = 0; n < records.size(); ++n) {
      const touching_pairs::Record& r = records[n];
      CHOP_BLOB* blob = touching_pairs::BlobOf(r);
      CHOP_SEAM* seam = nullptr;
      bool found = SeamFor(&e.instance, blob, readings[n], rules == 1, &seam) == 1 && seam;
      if (r.kind == "whole") {
        wholes += rules == 0;
        whole_cut[rules] += found;
      } else if (r.kind == "pair") {
        bool right = false, boundary = false;
        if (found) {
          boundary = NearBoundary(r, seam);
          std::vector<EDGE_POINT*> starts;
          auto before = touching_pairs::Rings(blob, &starts);
          CHOP_BLOB* piece = new_blob_record();
          if (apply_seam_to_blob(blob, piece, seam) == 1) {
            ++applied;
            right = reader.best(blob) == r.first && reader.best(piece) == r.second;
            if (rejoin_blob_pieces(blob, piece, seam) != 1) ++not_restored;
            for (size_t i = 0; i < starts.size(); ++i)
              if (wordrec_test::Snapshot(starts[i]) != before[i]) ++not_restored;
          }
        }
        route[rules].add(found, right, boundary);
        std::string name = {static_cast<char>(r.first), static_cast<char>(r.second)};
        by_pair[rules][name].add(found, right, boundary);
      }
      release_seam(seam);
      wordrec_test::FreeBlob(blob);
    }
  }
  const Tally& all = route[1];
  printf("seams: %d touching pairs from 30 OCR test pages (8 fonts, 12 pt, 300 dpi, tracking -1 to -3 px);\n"
         "  blobs read by templates of the eight training fonts\n",
         all.pairs);
  for (int rules = 0; rules < 2; ++rules) {
    const Tally& t = route[rules];
    printf("  %s: a seam in %d (%.1f%%), at the glyphs' boundary (+-2 px) %d (%.1f%%), both pieces read right %d "
           "(%.1f%%)\n",
           rules ? "character rules, else general search" : "general seam search alone", t.seams,
           100.0 * t.seams / t.pairs, t.at_boundary, 100.0 * t.at_boundary / t.pairs, t.read_right,
           100.0 * t.read_right / t.pairs);
  }
  printf("  whole m M w W H d n h: %d; given a seam: general search %d (%.1f%%), character rules route %d (%.1f%%)\n",
         wholes, whole_cut[0], 100.0 * whole_cut[0] / (wholes ? wholes : 1), whole_cut[1],
         100.0 * whole_cut[1] / (wholes ? wholes : 1));
  printf("  seams applied and undone: %d, rings not restored exactly: %d\n", applied, not_restored);
  for (const char* family : {"rn", "ri", "nn", "tt", "fi", "ck", "mm", "ni", "vv", "cl", "ln", "ll"}) {
    auto g = by_pair[0].find(family), c = by_pair[1].find(family);
    if (g == by_pair[0].end()) continue;
    printf("  %s: %d pairs; at the boundary: general %d, rules %d; read right: general %d, rules %d\n", family,
           g->second.pairs, g->second.at_boundary, c->second.at_boundary, g->second.read_right,
           c->second.read_right);
  }

  // The improvement step: it picks the route by the blob's reading and
  // keeps or undoes the cut by classifying the pieces.
  bool improvement_met = false;
  {
    LanguageReader lr;
    if (!lr.ok) {
      fprintf(stderr, "the English language data did not set up\n");
      return 2;
    }
    for (int select = 0; select < 2; ++select) {
      Tally step;
      std::map<std::string, Tally> step_by_pair;
      int step_wholes = 0, step_whole_cut = 0, unclassified = 0, selected = 0, wholes_selected = 0;
      std::map<int, std::array<int, 2>> whole_by_letter;  // blobs, cut
      std::map<std::string, int> piece_readings;  // letter:left+right/splits of cut whole letters
      std::map<int, std::array<int, 2>> whole_cut_reading;  // cut whole letters by reading: count, certainty sum*100
      for (const touching_pairs::Record& r : records) {
        Improved o = ImproveOne(&lr, &reader, r, select == 1);
        selected += o.selected;
        unclassified += !o.classified;
        if (r.kind == "whole") {
          ++step_wholes;
          wholes_selected += o.selected;
          step_whole_cut += o.cut;
          auto& w = whole_by_letter[r.first];
          ++w[0];
          w[1] += o.cut;
          if (o.cut) {
            ++piece_readings[std::string(1, static_cast<char>(r.first)) + ":" + o.pieces + "/" +
                             std::to_string(o.splits)];
            auto& c = whole_cut_reading[o.reading];
            ++c[0];
            c[1] += static_cast<int>(-100 * o.certainty);
          }
        } else if (r.kind == "pair") {
          step.add(o.cut, o.right, o.boundary);
          std::string name = {static_cast<char>(r.first), static_cast<char>(r.second)};
          step_by_pair[name].add(o.cut, o.right, o.boundary);
        }
      }
      const double whole_rate = step_wholes ? double(step_whole_cut) / step_wholes : 0;
      printf("  improvement step, %s (English language data, generation 0; %d blobs not classified, %d handed over):\n",
             select ? "blobs the chop loop's selection picks" : "every blob", unclassified, selected);
      printf("    pairs cut %d (%.1f%%), at the boundary %d (%.1f%%), both pieces read right %d (%.1f%%)\n", step.seams,
             100.0 * step.seams / step.pairs, step.at_boundary, 100.0 * step.at_boundary / step.pairs, step.read_right,
             100.0 * step.read_right / step.pairs);
      printf("    whole letters handed over %d; cut: %d of %d (%.2f%%, goal <= 2%%) %s; by letter (cut/blobs):",
             wholes_selected, step_whole_cut, step_wholes, 100 * whole_rate, whole_rate <= 0.02 ? "ok" : "MISS");
      for (const auto& w : whole_by_letter) printf(" %c %d/%d", w.first, w.second[1], w.second[0]);
      printf("\n    cut whole letters by their reading (count, mean certainty):");
      for (const auto& c : whole_cut_reading)
        printf(" %c %d %.2f", c.first > 0 ? c.first : '?', c.second[0], -0.01 * c.second[1] / c.second[0]);
      std::vector<std::pair<int, std::string>> common;
      for (const auto& p : piece_readings) common.push_back({-p.second, p.first});
      std::sort(common.begin(), common.end());
      printf("\n      commonest pieces of cut whole letters (letter:left+right/splits count):");
      for (size_t k = 0; k < common.size() && k < 14; ++k) printf(" %s %d", common[k].second.c_str(), -common[k].first);
      printf("\n");
      bool families_met = true;
      int family_pairs = 0, family_cut = 0, family_boundary = 0;
      for (const char* family : {"rn", "ri", "nn", "tt", "fi", "ck", "mm", "ni", "vv", "cl", "ln", "ll"}) {
        auto g = by_pair[0].find(family), i = step_by_pair.find(family);
        if (g == by_pair[0].end() || i == step_by_pair.end()) continue;
        // Recall: a cut after which both pieces read right.
        const bool ok = i->second.read_right >= g->second.read_right;
        families_met = families_met && ok;
        family_pairs += i->second.pairs;
        family_cut += i->second.read_right;
        family_boundary += i->second.at_boundary;
        printf("    %s: %d pairs; cut %d; at the boundary: general %d, step %d; read right: general %d, step %d %s\n",
               family, i->second.pairs, i->second.seams, g->second.at_boundary, i->second.at_boundary,
               g->second.read_right, i->second.read_right, ok ? "ok" : "MISS");
      }
      const double recall = family_pairs ? double(family_cut) / family_pairs : 0;
      printf("    family cut recall (both pieces read right) overall: %.3f (goal >= 0.8) %s; per family >= general: %s;"
             " cut at the boundary (+-2 px): %.3f\n",
             recall, recall >= 0.8 ? "ok" : "MISS", families_met ? "ok" : "MISS",
             family_pairs ? double(family_boundary) / family_pairs : 0.0);
      if (select) improvement_met = whole_rate <= 0.02 && recall >= 0.8 && families_met;
    }
  }

  // What the rules answer, by reading, over every blob.
  std::map<int, std::array<int, 4>> outcomes;  // seam, none, whole, no rule
  for (size_t n = 0; n < records.size(); ++n) {
    if (!has_rules(readings[n])) continue;
    CHOP_BLOB* blob = touching_pairs::BlobOf(records[n]);
    char text[2] = {static_cast<char>(readings[n]), 0};
    CHOP_SEAM* seam = nullptr;
    if (chop_by_character_rules(&e.instance, blob, text, 0, &seam) == 1) {
      auto& o = outcomes[readings[n]];
      if (seam == kSeamNoRule)
        ++o[3];
      else if (seam == kSeamWholeCharacter)
        ++o[2];
      else if (seam)
        ++o[0], release_seam(seam);
      else
        ++o[1];
    }
    wordrec_test::FreeBlob(blob);
  }
  printf("  rule outcomes by reading (seam/none/whole/no rule):");
  for (const auto& o : outcomes) printf(" %c %d/%d/%d/%d", o.first, o.second[0], o.second[1], o.second[2], o.second[3]);
  printf("\n");

  // Time: every blob of one page of touching text.
  if (!touching_pairs::MakeRecords(truth_py, pairs_py, dir + "/page", 2, dir + "/blobs.txt", true)) return 2;
  std::vector<touching_pairs::Record> blobs_of_page = touching_pairs::Load(dir + "/blobs.txt");
  double ours = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::vector<CHOP_BLOB*> blobs;
    for (const auto& r : blobs_of_page) blobs.push_back(touching_pairs::BlobOf(r));
    double t = vkbench::Best(1, [&] {
      for (CHOP_BLOB* b : blobs) {
        CHOP_SEAM* seam = nullptr;
        find_blob_seam(&e.instance, b, &seam);
        release_seam(seam);
      }
    });
    ours = std::min(ours, t);
    for (CHOP_BLOB* b : blobs) wordrec_test::FreeBlob(b);
  }
  // The rules route against the general search, over the pair blobs.
  double per_route[2] = {1e9, 1e9};
  for (int rules = 0; rules < 2; ++rules) {
    for (int round = 0; round < 3; ++round) {
      std::vector<CHOP_BLOB*> blobs;
      for (const auto& r : records) blobs.push_back(touching_pairs::BlobOf(r));
      double t = vkbench::Best(1, [&] {
        for (size_t n = 0; n < blobs.size(); ++n) {
          CHOP_SEAM* seam = nullptr;
          SeamFor(&e.instance, blobs[n], readings[n], rules == 1, &seam);
          if (seam) release_seam(seam);
        }
      });
      per_route[rules] = std::min(per_route[rules], t);
      for (CHOP_BLOB* b : blobs) wordrec_test::FreeBlob(b);
    }
  }
  printf("  character rules route: %.4f s over %zu blobs; general search alone: %.4f s (goal: rules <= general)\n",
         per_route[1], records.size(), per_route[0]);
  const std::string ocrad = "ocrad -q " + dir + "/page/page0.png " + dir + "/page/page1.png > /dev/null";
  double anchor = vkbench::Best(3, [&] { Run(ocrad); });
  printf("  ours (find_blob_seam on each of the %zu blobs of two pages of touching text): %.4f s\n", blobs_of_page.size(),
         ours);
  printf("  anchor: ocrad whole pages: %.4f s  (%s)\n", anchor, ocrad.c_str());
  printf("  ratio ours/anchor: %.3f (goal <= 0.5)\n", ours / anchor);

  free_int_matcher(reader.matcher);
  FreeIntegerTemplates(reader.templates);
  Run("rm -rf " + dir);
  return ours <= 0.5 * anchor && not_restored == 0 && per_route[1] <= per_route[0] && improvement_met ? 0 : 1;
}
