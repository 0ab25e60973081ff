/*
 * Corrects word spacing by trying other divisions of a row's words, reading each again and keeping
 * the best scored. fix_fuzzy_spaces takes the words out of a row, sends groups linked by fuzzy
 * gaps through fix_fuzzy_space_list, which joins step by step, and single words through
 * split_noisy_word, which splits at noise blobs. Both searches work on copies and replace the
 * caller's run only for a higher score. A word with no outword is one still to be read:
 * clear_results makes it so and match_current_words acts on it. An emptied working run tells the
 * search loops to stop.
 */
#include "ccmain/fuzzy_spaces.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/reject_map_rules.h"
#include "ccstruct/blob_kind.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/statistics.h"
#include "ccstruct/text_block.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

constexpr uint16_t kFuzzyGapFlags = 0xC00;   // fuzzy space, fuzzy non-space
constexpr uint16_t kRepeatedCharFlag = 0x200;
constexpr uint16_t kNoChoppingFlag = 0x100;
// Also the score handed to an accepted character, so that one passes as certain whatever its size.
constexpr float kCertainlyNotNoise = 102.4f;  // 0.8 x 128
constexpr int32_t kMaxNoiseBlobs = 512;
constexpr int32_t kMinNoiseBlobs = 5;
const char kScorePunct[] = "!\"`',.:;";
const char kUniformPunct[] = "\"`',.:;";

// A part is already represented by the combination standing before it; counting both would take
// the same characters twice.
bool visible(const WERD_RES* w) { return !w->combo_part; }
bool fuzzy_gap_before(const WERD_RES* w) { return w->source_word && (w->source_word->flags & kFuzzyGapFlags); }
bool dictionary_permuter(uint8_t p) { return p == 6 || p == 8 || p == 9; }

// The lengths string holds one byte count per character, and their sum gives the offset into the
// text. With lengths 1, 2, 1, index 2 starts at byte 3. An index out of range, -1 included, gives
// an empty string.
std::string char_at(WERD_RES* word, int32_t index) {
  if (!word->best_choice) return std::string();
  const char* text = word->best_choice->text.string();
  const char* lengths = word->best_choice->unichar_lengths.string();
  int32_t offset = 0;
  for (int32_t i = 0; lengths[i]; offset += static_cast<uint8_t>(lengths[i]), ++i)
    if (i == index) return std::string(text + offset, static_cast<size_t>(static_cast<uint8_t>(lengths[i])));
  return std::string();
}

int32_t char_count(WERD_RES* word) { return word->best_choice ? word->best_choice->unichar_lengths.length() : 0; }

bool is_conflict_char(const sdk_instance* instance, char c) {
  STRING& chars = const_cast<STRING&>(instance->settings.rej_conflict_chars);
  return c && chars.contains(c);
}

// Recognition results go; the word will be recognised again.
void clear_results(WERD_RES* w) {
  // The null outword matters beyond freeing memory: it is what makes match_current_words read the
  // word again.
  delete_werd(w->outword);
  w->outword = nullptr;
  delete w->best_choice;
  delete w->second_choice;
  delete w->third_choice;
  w->best_choice = w->second_choice = w->third_choice = nullptr;
  w->reject_map.initialise(0);
  w->done = 0;
  w->accepted = 0;
}

BOX16 word_box(const WERD_RES* w) { return w->source_word ? w->source_word->bounding_box() : BOX16(); }

// A combination result that owns a copy of the word; null when out of memory.
WERD_RES* new_combination(const WERD* word) {
  WERD* copy = nullptr;
  if (word->clone(&copy) != 1) return nullptr;
  WERD_RES* made = new (std::nothrow) WERD_RES(copy, 0.0f);
  if (!made) {
    delete_werd(copy);
    return nullptr;
  }
  // Marks the result as owner of its source word, here the fresh clone.
  made->is_combination = 1;
  return made;
}

// The whole copy is made before the target is freed, so running out of memory leaves the target as
// it was.
int deep_copy_run(const WORD_RUN& from, WORD_RUN* to) {
  WORD_RUN made;
  for (WERD_RES* w : from) {
    WERD_RES* c = copy_word_result(w);
    if (!c) {
      free_run(&made);
      return 2;
    }
    made.push_back(c);
  }
  free_run(to);
  *to = made;
  return 1;
}

TEXT_ROW* text_row(ROW_RES* row) { return row ? row->row : nullptr; }

}  // namespace

void free_run(WORD_RUN* run) {
  for (WERD_RES* w : *run) delete w;
  run->clear();
}

WERD_RES* copy_word_result(const WERD_RES* source) {
  WERD_RES* copy = new (std::nothrow) WERD_RES;
  if (!copy) return nullptr;
  // This assignment answers a status, not a reference; anything but 1 means the copy is incomplete
  // and has to go.
  if ((*copy = *source) != 1) {
    delete copy;
    return nullptr;
  }
  copy->x_height = source->x_height;
  return copy;
}

// A word marked done passes at once. Otherwise mode 1 asks for an accepted word, mode 2 also takes
// one without rejects, and mode 3 takes any; the text must then hold no space and the permuter be
// 5, 6, 8 or 9. Mode 0 leaves just the done mark.
bool spacing_word_done(const sdk_instance* instance, WERD_RES* word) {
  if (word->done) return true;
  const int32_t mode = instance->engine->spacing_done_mode;
  if (mode <= 0 || !word->best_choice) return false;
  bool no_rejects = word->reject_map.accept_count() == word->reject_map.length();
  if (!(word->accepted || (mode == 2 && no_rejects) || mode == 3)) return false;
  uint8_t p = word->best_choice->permuter;
  return !strchr(word->best_choice->text.string(), ' ') && (p == 5 || dictionary_permuter(p));
}

bool is_digit_or_number_punct(const sdk_instance* instance, WERD_RES* word, int32_t index) {
  std::string c = char_at(word, index);
  if (c.empty()) return false;
  // Without a character set, or for a character not in it, the id is -1 and only the punctuation
  // rule below can still say yes.
  const CHAR_CODE_SET* set = instance->current_char_set;
  int id = set ? set->unichar_to_id_len(c.data(), static_cast<int>(c.size())) : -1;
  if (set && id >= 0 && id < set->slot_count && set->slots[id].is_digit) return true;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  return s.number_punct_counts_as_digit && word->best_choice->permuter == 5 && strchr(s.number_punctuation, c[0]);
}

// Tests whether the widest gap between blobs is out of line with the others. Where there is
// nothing to judge by, with no output word, no histogram or no second gap size, the word counts as
// even.
bool uniformly_spaced(const sdk_instance* instance, WERD_RES* word, const TEXT_ROW* row) {
  if (!word->outword) return true;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  HISTOGRAM gaps;
  if (gaps.init(0, 128) != 1) return true;
  int32_t largest = -32767, largest_count = 0;
  int32_t previous_right = 0;
  bool first = true;
  int32_t i = 0;
  std::string previous_char;
  for_each_element<POLY_BLOB>(word->outword->blobs, [&](POLY_BLOB* blob) {
    BOX16 box = blob->bounding_box();
    std::string c = char_at(word, i++);
    if (!first) {
      bool punct = (!c.empty() && strchr(kUniformPunct, c[0])) ||
                   (!previous_char.empty() && strchr(kUniformPunct, previous_char[0]));
      if (!(s.uniform_spacing_skips_punct && punct)) {
        int32_t gap = box.left - previous_right;
        // The widest gap so far is held back with its count and enters the histogram only when a
        // wider one displaces it. Gaps of 10, 12, 30 and 11 leave 10, 12 and 11 in the histogram
        // and 30 outside, so the widest does not shift the average it is measured against.
        if (gap > largest) {
          if (largest_count > 0) gaps.add(largest < 0 ? 0 : (largest > 127 ? 127 : largest), largest_count);
          largest = gap;
          largest_count = 1;
        } else if (gap == largest) {
          ++largest_count;
        } else {
          gaps.add(gap < 0 ? 0 : (gap > 127 ? 127 : gap), 1);
        }
      }
    }
    first = false;
    previous_right = box.right;
    previous_char = c;
  });
  if (gaps.total() == 0) return true;
  if (row && row->x_height > 0) {
    // The row's measures are scaled to a height of 128 to compare with the output word's gaps.
    // Kerning 4, spacing 20 and x-height 32 allow (12 + 20) / 4 = 8, which scales to 32.
    int32_t allowed = (3 * row->kerning + row->spacing) / 4;
    if (largest <= allowed * 128.0f / row->x_height) return true;
  }
  // With one or two gaps a median says little, so the mean is taken. The widest gap may be up to
  // twice the centre: against a centre of 11, 22 passes and 30 does not.
  float centre = gaps.total() > 2 ? gaps.median() : gaps.mean();
  return largest <= 2.0f * centre;
}

// Each done word is worth its length, but its score is held in prev_score until the next word
// shows that the two do not belong together. For "1" followed by "5" both words lose their score
// and their done count, so the joined "15" can win. If every visible word is counted as done the
// score is kPerfectSpacing, which also holds for a run with no visible words.
int eval_word_spacing(sdk_instance* instance, const WORD_RUN& run, const TEXT_ROW* row, int16_t* score) {
  if (!instance || !instance->engine || !score) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  int32_t total = 0, prev_score = 0, done_count = 0, word_count = 0;
  bool prev_done = false, prev_ends_1 = false, prev_ends_digit = false;
  for (WERD_RES* word : run) {
    if (!visible(word)) continue;
    ++word_count;
    const bool done = spacing_word_done(instance, word);
    // A word without a reading cannot be joined to its neighbour, so the previous score is settled
    // and this word starts from zero.
    if (word->failed || !word->best_choice) {
      total += prev_score;
      if (prev_done) ++done_count;
      prev_score = 0;
      prev_done = false;
      prev_ends_1 = prev_ends_digit = false;
      continue;
    }
    const int32_t length = word->best_choice->length();
    const int32_t chars = char_count(word);
    const std::string first = char_at(word, 0);
    // In a done word only a real "1" counts; in an undone one any of the conflict characters is
    // taken as a possible "1".
    bool joined = (prev_ends_1 && is_digit_or_number_punct(instance, word, 0)) ||
                  (prev_ends_digit && !first.empty() &&
                   (done ? first == "1" : is_conflict_char(instance, first[0])));
    bool current_done = false;
    if (!joined) {
      total += prev_score;
      if (prev_done) ++done_count;
      current_done = done;
      if (current_done && s.check_uniform_spacing && word->best_choice->permuter != 5)
        current_done = uniformly_spaced(instance, word, row);
    }
    int32_t word_score = current_done ? length : 0;
    // Each pair of neighbours with a "1" in it adds a point, which favours keeping them in one
    // word: "117" has two such pairs and scores 3 + 2 = 5.
    if (current_done && s.score_joined_ones) {
      for (int32_t i = 0; i < chars; ++i)
        if ((i > 0 && char_at(word, i - 1) == "1") || (i > 0 && char_at(word, i) == "1")) ++word_score;
    }
    if (current_done && s.score_joined_punct) {
      for (int32_t i = 1; i < chars; ++i) {
        std::string here = char_at(word, i), before = char_at(word, i - 1);
        if (strchr(kScorePunct, before[0]) || strchr(kScorePunct, here[0])) ++word_score;
      }
    }
    prev_score = word_score;
    prev_done = current_done;
    const std::string last = char_at(word, chars - 1);
    prev_ends_digit = is_digit_or_number_punct(instance, word, chars - 1);
    prev_ends_1 = !last.empty() && (done ? last == "1" : is_conflict_char(instance, last[0]));
  }
  // No word follows the last one, so its held score is settled here.
  total += prev_score;
  if (prev_done) ++done_count;
  *score = done_count == word_count ? kPerfectSpacing : static_cast<int16_t>(total > 32767 ? 32767 : total);
  return 1;
}

// Words that still have their output word keep their reading, so after a join or split only the
// changed words cost a recognition. The missing hook is an error only once a word needs it.
int match_current_words(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block) {
  for (WERD_RES* word : *run) {
    if (!visible(word) || word->outword) continue;
    if (!instance->word_pass2_hook) return VK_ERR_NOT_AVAILABLE;
    int status = instance->word_pass2_hook(instance->word_pass2_context, instance, word, row, block);
    if (status != 1) return status;
  }
  return 1;
}

// Joins at every gap as small as the smallest, so one call may make several joins. With gaps of
// 12, 5, 9 and 5 both fives close, and the next call closes the 9. With fewer than two visible
// words there is nothing to join, and the run is emptied to end the caller's loop.
int join_closest_words(sdk_instance*, WORD_RUN* run) {
  int32_t smallest = 0x7fffffff;
  int32_t seen = 0;
  WERD_RES* previous = nullptr;
  for (WERD_RES* w : *run) {
    if (!visible(w)) continue;
    if (previous) {
      int32_t gap = word_box(w).left - word_box(previous).right;
      if (gap < smallest) smallest = gap;
    }
    previous = w;
    ++seen;
  }
  if (seen < 2) {
    free_run(run);
    return 1;
  }
  WORD_RUN out;
  WERD_RES* prev = nullptr;  // the last visible word kept
  for (size_t i = 0; i < run->size(); ++i) {
    WERD_RES* w = (*run)[i];
    if (!visible(w)) {
      out.push_back(w);
      continue;
    }
    if (!prev || word_box(w).left - word_box(prev).right > smallest) {
      out.push_back(w);
      prev = w;
      continue;
    }
    WERD_RES* combo = prev;
    // An existing combination is extended in place; a plain word is kept as a hidden part and a
    // combination with its own copy takes over.
    if (!prev->is_combination) {
      combo = new_combination(prev->source_word);
      if (!combo) {
        // What is not yet in out is still in run: hand everything back.
        for (size_t k = i; k < run->size(); ++k) out.push_back((*run)[k]);
        run->swap(out);
        return 2;
      }
      // The combination stands before the word it was made from.
      for (size_t k = out.size(); k-- > 0;)
        if (out[k] == prev) {
          out.insert(out.begin() + static_cast<long>(k), combo);
          break;
        }
      prev->combo_part = 1;
    }
    // The joined word becomes the right end of the combination, so its end-of-row mark has to move
    // along.
    combo->source_word->set_flag(W_LAST_IN_ROW, w->source_word->flag(W_LAST_IN_ROW));
    // A combination is used up by the join and deleted. A plain word is only copied from and stays
    // in the run, hidden as a part.
    if (w->is_combination) {
      combo->source_word->join_on(w->source_word);
      delete w;
    } else {
      int status = combo->source_word->copy_on(w->source_word);
      w->combo_part = 1;
      out.push_back(w);
      if (status != 1) {
        // Here w is already in out, so the rest starts one further on than in the failure above;
        // starting at i would list it twice.
        for (size_t k = i + 1; k < run->size(); ++k) out.push_back((*run)[k]);
        run->swap(out);
        return status;
      }
    }
    clear_results(combo);
    prev = combo;
  }
  run->swap(out);
  return 1;
}

// Starts from the finest division, scores it, and joins the closest words round by round. A
// division replaces the run only with a strictly higher score, so a tie keeps the earlier one. On
// failure the run still holds the best division found so far, and the working copies are freed on
// each way out.
int fix_fuzzy_space_list(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block) {
  int16_t best = 0;
  int status = eval_word_spacing(instance, *run, text_row(row), &best);
  if (status != 1 || best == kPerfectSpacing) return status;
  WORD_RUN working;
  for (WERD_RES* w : *run) {
    // Combinations are left out and the part marks cleared below, so the original single words are
    // visible again and no character appears twice.
    if (w->is_combination) continue;
    WERD_RES* c = copy_word_result(w);
    if (!c) {
      free_run(&working);
      return 2;
    }
    c->is_combination = 0;
    c->combo_part = 0;
    working.push_back(c);
  }
  while (status == 1 && best != kPerfectSpacing && !working.empty()) {
    status = match_current_words(instance, &working, row, block);
    int16_t score = 0;
    if (status == 1) status = eval_word_spacing(instance, working, text_row(row), &score);
    if (status != 1) break;
    if (score > best) {
      status = deep_copy_run(working, run);
      best = score;
    }
    if (status == 1 && score < kPerfectSpacing) status = join_closest_words(instance, &working);
  }
  free_run(&working);
  return status;
}

// The larger side of the biggest outline, so a low score points to noise. With the adjustment on,
// six or more outlines double it, and a box lying wholly above or below the band from 31 to 257
// halves it: a speck of size 30 with its top at 25 scores 15.
float blob_noise_score(const sdk_instance* instance, const POLY_BLOB* blob) {
  float largest = 0;
  int32_t outlines = 0;
  for_each_element<OUTLINE>(const_cast<POLY_BLOB*>(blob)->outlines, [&](OUTLINE* o) {
    ++outlines;
    if (o->box.null_box()) return;
    float size = static_cast<float>(o->box.right - o->box.left);
    float height = static_cast<float>(o->box.top - o->box.bottom);
    if (height > size) size = height;
    if (size > largest) largest = size;
  });
  if (instance->engine->noise_score_adjust) {
    if (outlines >= 6) largest *= 2;
    BOX16 box = blob->bounding_box();
    if (!(box.bottom < 257 && box.top > 31)) largest = static_cast<float>(static_cast<int32_t>(largest) / 2);
  }
  return largest;
}

// Looks for the smallest blob under the limit, away from the word's ends. With one certain blob
// asked for at each end and scores 102.4, 102.4, 20, 8, 102.4, positions 1 to 3 remain, and under
// a limit of 40 position 3 wins. It answers -1 for fewer than 5 or more than 512 blobs, too few
// certain ones, or no blob under the limit.
int32_t noisiest_blob(const sdk_instance* instance, WERD_RES* word, float* score) {
  *score = 9999;
  if (!word->outword) return -1;
  std::vector<float> scores;
  int32_t i = 0;
  for_each_element<POLY_BLOB>(word->outword->blobs, [&](POLY_BLOB* blob) {
    bool accepted = i < word->reject_map.length() && !word->reject_map[static_cast<int16_t>(i)].rejected();
    scores.push_back(accepted ? kCertainlyNotNoise : blob_noise_score(instance, blob));
    ++i;
  });
  const int32_t n = static_cast<int32_t>(scores.size());
  if (n > kMaxNoiseBlobs || n < kMinNoiseBlobs) return -1;
  const int32_t edge = instance->engine->noise_edge_blobs;
  int32_t start = 0, passed = 0;
  while (start < n && passed < edge)
    if (scores[static_cast<size_t>(start++)] >= kCertainlyNotNoise) ++passed;
  if (passed < edge) return -1;
  int32_t end = n - 1;
  passed = 0;
  while (end >= 0 && passed < edge)
    if (scores[static_cast<size_t>(end--)] >= kCertainlyNotNoise) ++passed;
  if (passed < edge || start > end) return -1;
  const float limit = static_cast<float>(128.0 * instance->engine->noise_small_outline_size);
  int32_t best = -1;
  for (int32_t k = start; k <= end; ++k) {
    if (scores[static_cast<size_t>(k)] < limit && (best < 0 || scores[static_cast<size_t>(k)] < *score)) {
      best = k;
      *score = scores[static_cast<size_t>(k)];
    }
  }
  if (best < 0) *score = 9999;
  return best;
}

// Cuts the run's noisiest word in two at its noise blob, which is destroyed: of blobs 0 to 6 with
// 3 as noise, 0 to 2 go to a new word and 4 to 6 stay. The source word is changed in place, so the
// run must own it. If no word has such a blob the run is emptied, which ends the caller's loop.
int break_noisiest_word(sdk_instance* instance, WORD_RUN* run) {
  size_t chosen = run->size();
  int32_t blob_index = -1;
  float best = 9999;
  for (size_t i = 0; i < run->size(); ++i) {
    float score = 9999;
    int32_t index = noisiest_blob(instance, (*run)[i], &score);
    if (index >= 0 && score < best) {
      best = score;
      chosen = i;
      blob_index = index;
    }
  }
  if (chosen == run->size()) {
    free_run(run);
    return 1;
  }
  WERD_RES* old = (*run)[chosen];
  WERD* source = old->source_word;
  const BLOB_KIND_OPS* ops = blob_ops(source->polygonal());
  WERD* front = nullptr;
  int status = source->copy_without_blobs(&front);
  if (status != 1) return status;
  WERD_RES* made = new (std::nothrow) WERD_RES(front, old->x_height);
  if (!made) {
    delete_werd(front);
    return 2;
  }
  made->is_combination = 1;
  // The blobs before the noisy one go to the new word; the noisy one goes.
  SLINK_ITERATOR it(&source->blobs);
  BOX16 noisy_box;
  for (int32_t k = 0; k < blob_index && it.data(); ++k) front->blobs.append_element(it.extract()), it.forward();
  if (it.data()) {
    SLINK* noisy = it.extract();
    // The box is taken before the blob is destroyed, as the rejected blobs are divided by it
    // below.
    noisy_box = ops->box(noisy);
    ops->destroyer(noisy);
  }
  SLINK_ITERATOR rit(&source->rejected_blobs);
  // The count is fixed at the start, because extracting blobs shortens the list during the walk.
  for (int32_t k = source->rejected_blobs.length(); k > 0 && rit.data(); --k) {
    if (ops->box(rit.data()).left < noisy_box.left)
      front->rejected_blobs.append_element(rit.extract());
    rit.forward();
  }
  // The row-end marks are corrected for the halves: the front one no longer ends the row, and the
  // rear one no longer begins it and gets one blank before it.
  front->set_flag(W_LAST_IN_ROW, false);
  source->set_flag(W_FIRST_IN_ROW, false);
  source->blank_count = 1;
  // The old reading covered the uncut word; with it cleared, both halves are read in the next
  // round.
  clear_results(old);
  run->insert(run->begin() + static_cast<long>(chosen), made);
  return 1;
}

// An accepted character adds one, a space or noise-sized blob takes one away, and a rejected
// character of normal size adds nothing. Eight accepted characters around one rejected speck score
// 7; split there into two counted words of four, they score 8. Words that are neither accepted,
// done nor in the dictionary are left out.
int eval_noise_spacing(sdk_instance* instance, const WORD_RUN& run, const TEXT_ROW* row, int16_t* score) {
  if (!instance->engine->noise_eval) return eval_word_spacing(instance, run, row, score);
  const float limit = static_cast<float>(128.0 * instance->engine->noise_small_outline_size);
  int32_t total = 0;
  for (WERD_RES* word : run) {
    if (!visible(word) || !word->best_choice) continue;
    bool counted = word->accepted || word->done || dictionary_permuter(word->best_choice->permuter);
    if (!counted) {
      int32_t type = 0;
      // The dictionary is asked only when the cheaper marks have not settled the matter.
      int status = safe_dict_word(instance, word->best_choice, &type);
      if (status != 1) return status;
      counted = type > 0;
    }
    if (!counted) continue;
    std::vector<POLY_BLOB*> blobs;
    if (word->outword) for_each_element<POLY_BLOB>(word->outword->blobs, [&](POLY_BLOB* b) { blobs.push_back(b); });
    for (int32_t i = 0; i < char_count(word); ++i) {
      bool noise = char_at(word, i) == " " ||
                   (static_cast<size_t>(i) < blobs.size() && blob_noise_score(instance, blobs[static_cast<size_t>(i)]) < limit);
      if (noise)
        --total;
      else if (i < word->reject_map.length() && !word->reject_map[static_cast<int16_t>(i)].rejected())
        ++total;
    }
  }
  *score = static_cast<int16_t>(total < 0 ? 0 : (total > 32767 ? 32767 : total));
  return 1;
}

int fix_noise_space_list(sdk_instance* instance, WORD_RUN* run, ROW_RES* row, BLOCK_RESULT* block) {
  int16_t best = 0;
  int status = eval_noise_spacing(instance, *run, text_row(row), &best);
  if (status != 1 || run->empty()) return status;
  // The working word owns a copy of its source, so splitting leaves the page's word alone.
  WORD_RUN working;
  // Only the first word of the run is worked on; the caller passes a run of one.
  WERD_RES* first = copy_word_result(run->front());
  if (!first) return 2;
  working.push_back(first);
  if (!first->is_combination) {
    WERD* source = nullptr;
    status = run->front()->source_word->clone(&source);
    if (status != 1) {
      free_run(&working);
      return status;
    }
    first->source_word = source;
    first->is_combination = 1;
  }
  // The unsplit word has already given the score to beat, so the first round begins with a split.
  status = break_noisiest_word(instance, &working);
  while (status == 1 && best != kPerfectSpacing && !working.empty()) {
    status = match_current_words(instance, &working, row, block);
    int16_t score = 0;
    if (status == 1) status = eval_noise_spacing(instance, working, text_row(row), &score);
    if (status != 1) break;
    if (score > best) {
      status = deep_copy_run(working, run);
      best = score;
    }
    if (status == 1 && score < kPerfectSpacing) status = break_noisiest_word(instance, &working);
  }
  free_run(&working);
  return status;
}

// count tells the caller how many words now stand at index, 1 if nothing changed, so that it can
// step over them. Repeated-character words, combinations, their parts and words without the
// no-chopping flag are left alone.
int split_noisy_word(sdk_instance* instance, WORD_RUN* run, size_t index, ROW_RES* row, BLOCK_RESULT* block,
                     size_t* count) {
  *count = 1;
  WERD_RES* word = (*run)[index];
  if (!instance->engine->split_noisy_words || !word->source_word) return 1;
  const WERD* source = word->source_word;
  if (source->flag(kRepeatedCharFlag) || word->is_combination || word->combo_part || !source->flag(kNoChoppingFlag))
    return 1;
  float score = 0;
  // Spares the copying and scoring when there is no blob to split at.
  if (noisiest_blob(instance, word, &score) < 0) return 1;
  // The rejected blobs in left-to-right order.
  const BLOB_KIND_OPS* ops = blob_ops(source->polygonal());
  SLINK_LIST& rejected = word->source_word->rejected_blobs;
  std::vector<SLINK*> sorted;
  for (SLINK* b = rejected.first(); b; b = b->next == rejected.first() ? nullptr : b->next) sorted.push_back(b);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [ops](SLINK* a, SLINK* b) { return ops->box(a).left < ops->box(b).left; });
  // The links are gathered in sorted before the list is emptied, since appending rewrites them.
  rejected.last = nullptr;
  for (SLINK* b : sorted) rejected.append_element(b);
  WORD_RUN one{word};
  int status = fix_noise_space_list(instance, &one, row, block);
  // The same pointer in a run of one means no split scored higher.
  if (one.size() == 1 && one[0] == word) return status;
  // The word was replaced by its best split (the old result went with the list).
  run->erase(run->begin() + static_cast<long>(index));
  run->insert(run->begin() + static_cast<long>(index), one.begin(), one.end());
  *count = one.size();
  return status;
}

int fix_fuzzy_spaces(sdk_instance* instance, int32_t word_count, PAGE_RESULT* page) {
  if (!instance || !instance->engine || !page) return VK_ERR_INVALID_PARAMETER;
  int32_t examined = 0;
  return for_each_element_status<BLOCK_RESULT>(page->block_results, [&](BLOCK_RESULT* block) {
    return for_each_element_status<ROW_RES>(block->row_results, [&](ROW_RES* row) {
      WORD_RUN words;
      for_each_element<WERD_RES>(row->word_results, [&](WERD_RES* w) { words.push_back(w); });
      // From here the vector alone holds the row's words. Errors therefore travel in status
      // instead of returning at once, so that the words are put back into the row in every case.
      row->word_results.last = nullptr;  // the row takes its words back at the end
      int status = 1;
      size_t i = 0;
      while (status == 1 && i < words.size()) {
        examined += 1;
        // Progress moves from 90 towards 95: with 200 words, the 100th step reports 90 + 500 / 200
        // = 92.
        report_alive(instance, static_cast<int16_t>(90 + (word_count > 0 ? 5 * examined / word_count : 0)));
        bool next_fuzzy = i + 1 < words.size() && fuzzy_gap_before(words[i + 1]);
        size_t count = 1;
        if (!next_fuzzy && !words[i]->is_combination) {
          status = split_noisy_word(instance, &words, i, row, block, &count);
          i += count;
          continue;
        }
        // The group runs on while the next word has a fuzzy gap before it. If the second and third
        // of four words have one, i is 0 and j becomes 2.
        size_t j = i;
        while (j + 1 < words.size() && fuzzy_gap_before(words[j + 1])) ++j;
        bool blobs = true;
        // One word without source blobs keeps the whole group as it is, for there would be nothing
        // to read again.
        for (size_t k = i; k <= j; ++k)
          if (!words[k]->source_word || words[k]->source_word->blobs.is_empty()) blobs = false;
        if (blobs) {
          WORD_RUN sub(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(j) + 1);
          status = fix_fuzzy_space_list(instance, &sub, row, block);
          // The old entries may point to words already freed by the replacement, so they are
          // dropped without being touched. The new group may differ in size, hence the step by
          // sub.size().
          words.erase(words.begin() + static_cast<long>(i), words.begin() + static_cast<long>(j) + 1);
          words.insert(words.begin() + static_cast<long>(i), sub.begin(), sub.end());
          i += sub.size();
        } else {
          i = j + 1;
        }
        if (status == 1 && i < words.size()) {
          status = split_noisy_word(instance, &words, i, row, block, &count);
          i += count;
        }
      }
      for (WERD_RES* w : words)
        if (w) row->word_results.append_element(w);
      return status;
    });
  });
}
