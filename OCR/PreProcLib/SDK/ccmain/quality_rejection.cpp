/*
 * Decides which characters and words of a recognised page stay rejected. Recognised blobs are
 * compared with a fresh, normalised copy of the source word; an unchanged box and the outline
 * count expected of the character speak for a good reading. quality_based_rejection drives the
 * work: on good pages it first takes back rejections and recounts, then rejects by page, block and
 * row percentages, puts rejected blobs back as spaces, and last marks words for crunching. The
 * counts held in the page, block and row records link the first two steps, so they must be current
 * before the second.
 */
#include "ccmain/quality_rejection.h"

#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/crunch_words.h"
#include "ccmain/text_pattern.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

constexpr float kNormalisedXHeight = 128.0f;
// Bounds the inner search when many copied blobs share a left edge; a counterpart further along
// than this is not found and the blob counts as changed.
constexpr int32_t kMaxSameEdgeCompares = 128;

std::vector<POLY_BLOB*> blobs_of(SLINK_LIST& list) {
  std::vector<POLY_BLOB*> out;
  for_each_element<POLY_BLOB>(list, [&](POLY_BLOB* b) { out.push_back(b); });
  return out;
}

// For each recognised blob: whether a blob of the fresh copy matches it.
std::vector<bool> unchanged_blobs(const std::vector<POLY_BLOB*>& recognised, const std::vector<POLY_BLOB*>& copy) {
  std::vector<bool> matched(recognised.size(), false);
  std::vector<BOX16> boxes;
  for (POLY_BLOB* b : copy) boxes.push_back(b->bounding_box());
  // j only moves forward, which relies on both lists running from left to right. With copied left
  // edges 10, 20, 20, 35, a recognised blob at 20 moves j to 1 and is compared with entries 1 and
  // 2. j stays on the first of equal edges, so the next blob at 20 sees them all again.
  size_t j = 0;
  for (size_t i = 0; i < recognised.size() && !copy.empty(); ++i) {
    BOX16 box = recognised[i]->bounding_box();
    while (j + 1 < copy.size() && boxes[j].left < box.left) ++j;
    int32_t compared = 0;
    for (size_t k = j; k < copy.size() && boxes[k].left == box.left && compared < kMaxSameEdgeCompares;
         ++k, ++compared) {
      if (blobs_match_exactly(recognised[i], copy[k])) {
        matched[i] = true;
        break;
      }
    }
  }
  return matched;
}

// The first byte of each character of the best choice.
std::vector<char> first_bytes(WERD_RES* word) {
  std::vector<char> out;
  if (!word->best_choice) return out;
  const char* text = word->best_choice->text.string();
  const char* lengths = word->best_choice->unichar_lengths.string();
  int32_t offset = 0;
  // The lengths string holds one byte per character and ends at zero. Lengths 1, 2, 1 pick the
  // bytes at 0, 1 and 3, so a multi-byte character is represented by its lead byte alone.
  for (int32_t i = 0; lengths[i]; ++i) {
    out.push_back(text[offset]);
    offset += static_cast<uint8_t>(lengths[i]);
  }
  return out;
}

// The outline errors of each recognised blob, against the character it was
// read as (none past the end of the text).
std::vector<int32_t> blob_outline_errors(const sdk_instance* instance, const std::vector<POLY_BLOB*>& recognised,
                                         WERD_RES* word) {
  std::vector<char> chars = first_bytes(word);
  std::vector<int32_t> errors;
  for (size_t i = 0; i < recognised.size(); ++i) {
    int32_t e = 0;
    // Blob i is taken to be character i. Past the end of the text the character is 0, for which
    // outline_error_count expects one outline.
    outline_error_count(instance, i < chars.size() ? chars[i] : 0, recognised[i]->outlines.length(), &e);
    errors.push_back(e);
  }
  return errors;
}

// Recognised blobs against a fresh copy: the match of each blob and its outline errors.
int compare_with_copy(sdk_instance* instance, WERD_RES* word, ROW_RES* row, std::vector<bool>* matched,
                      std::vector<int32_t>* errors) {
  matched->clear();
  errors->clear();
  // With nothing to compare, both vectors stay empty and the status is 1, so callers count zero
  // matches and change no flags.
  if (!word->outword || !word->source_word || word->source_word->blobs.is_empty()) return 1;
  WERD* copy = nullptr;
  int status = fresh_segmentation_copy(instance, word, row, &copy);
  if (status != 1) return status;
  std::vector<POLY_BLOB*> recognised = blobs_of(word->outword->blobs);
  *matched = unchanged_blobs(recognised, blobs_of(copy->blobs));
  // The copy's blobs are borrowed by the comparison above, so it can be deleted only now that the
  // result is held as plain flags.
  delete_werd(copy);
  *errors = blob_outline_errors(instance, recognised, word);
  return 1;
}

int acceptable_text(sdk_instance* instance, WERD_RES* word, int32_t* type) {
  *type = 0;
  // Without a reading the type stays 0, which the callers take as unacceptable text.
  if (!word->best_choice) return 1;
  return classify_word_text_pattern(instance->current_char_set, instance, word->best_choice->text.string(),
                                    word->best_choice->unichar_lengths.string(), type);
}

template <typename F>
int for_each_word_of_row(ROW_RES* row, F f) {
  // Words flagged combo_part are passed over with status 1, so f neither judges nor rejects them.
  return for_each_element_status<WERD_RES>(row->word_results, [&](WERD_RES* w) { return w->combo_part ? 1 : f(w); });
}

// Judging words of a rejected block or row.
struct JUDGE_RUN {
  sdk_instance* instance;
  bool good_quality;
  // These two fields carry over from one settle call to the next, so words must be passed in
  // reading order.
  bool prev_rejected = false;
  ROW_RES* prev_row = nullptr;

  // Sets *spare when a word may escape the rejection of its block or row. The perfect switch gates
  // everything: with it off, the good switch has no effect. A long enough word is spared if all
  // its characters are accepted or, failing that, if its text pattern is acceptable and every
  // character has a matching blob. The blob comparison comes last because it copies and normalises
  // the source word.
  int keep_rule(WERD_RES* word, ROW_RES* row, bool perfect, bool good, bool* spare) {
    const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
    *spare = false;
    if (!perfect) return 1;
    int32_t length = word->best_choice ? word->best_choice->length() : 0;
    if (length < s.keep_min_length) return 1;
    if (word->reject_map.accept_count() == word->reject_map.length()) {
      *spare = true;
      return 1;
    }
    if (!good) return 1;
    int32_t type = 0;
    int status = acceptable_text(instance, word, &type);
    if (status != 1 || type == 0) return status;
    int16_t match = 0, accepted = 0;
    status = word_char_quality(instance, word, row, &match, &accepted);
    if (status != 1) return status;
    *spare = match == length;
    return 1;
  }

  // On a good page, unless the rule is switched off, the rejected share of the word alone decides.
  // With 10 characters, 7 of them accepted, the share is 0.3: a limit of 0.25 rejects the word,
  // while a limit of 0.3 or more spares it. An empty map counts as a share of 0. Otherwise the
  // keep rules apply with the row's own switches.
  int row_rule(WERD_RES* word, ROW_RES* row, bool* spare) {
    const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
    if (s.row_fraction_rule_off != 1 && good_quality) {
      int32_t length = word->reject_map.length();
      float fraction = length ? static_cast<float>(length - word->reject_map.accept_count()) / length : 0.0f;
      *spare = !(fraction > s.row_fraction_limit);
      return 1;
    }
    return keep_rule(word, row, s.row_keep_perfect_words, s.row_keep_good_words, spare);
  }

  void settle(WERD_RES* word, ROW_RES* row, bool spare, bool in_block) {
    if (spare) {
      prev_rejected = false;
    } else {
      const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
      // The space is rejected only between two rejected neighbours in the same row that are one
      // blank apart, and the mark goes on the later word. A spared word in between breaks the
      // chain.
      if (s.reject_spaces_between_rejects && prev_rejected && prev_row == row && word->source_word &&
          word->source_word->blank_count == 1)
        word->reject_spaces = 1;
      if (in_block)
        word->reject_map.rej_word_block_rej(instance->settings);
      else
        word->reject_map.rej_word_row_rej(instance->settings);
      prev_rejected = true;
    }
    prev_row = row;
  }
};

// The count becomes a double before the multiplication, so large counts cannot overflow. The total
// must not be zero; callers test that first.
double percent(int32_t count, int32_t total) { return static_cast<double>(count) * 100.0 / total; }

}  // namespace

void outline_error_count(const sdk_instance* instance, char c, int32_t outline_count, int32_t* errors) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  // The test of c is needed because strchr finds the terminating zero when asked for character 0,
  // which would make a missing character look listed.
  if (c && strchr(s.no_outline_check_chars, c)) {
    *errors = 0;
    return;
  }
  // Extra and missing outlines count alike: a character listed for two outlines but found with 3
  // or with 1 gives one error, and an unlisted one found with 3 gives two.
  int32_t expected = c && strchr(s.two_outline_chars, c) ? 2 : 1;
  *errors = outline_count > expected ? outline_count - expected : expected - outline_count;
}

// Equal means the same four box edges and the same number of outlines; the outline points
// themselves are not compared.
bool blobs_match_exactly(const POLY_BLOB* a, const POLY_BLOB* b) {
  BOX16 x = a->bounding_box(), y = b->bounding_box();
  return x.left == y.left && x.right == y.right && x.bottom == y.bottom && x.top == y.top &&
         a->outlines.length() == b->outlines.length();
}

// Builds the word as it was before recognition, brought to the baseline-normalised form in which
// its blobs can be compared. On success the caller owns *out and releases it with delete_werd.
int fresh_segmentation_copy(sdk_instance* instance, WERD_RES* word, ROW_RES* row, WERD** out) {
  if (!instance || !word || !word->source_word || !row || !row->row || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  float scale = word->denorm.scale_factor();
  // Works back from the word's scale to the x-height it was normalised with: a scale of 4 gives
  // 128 / 4 = 32. Without a usable scale the row's x-height stands in. The same value goes to both
  // the copy and its normalisation, as another height would shift the boxes and spoil the match.
  float x_height = scale > 0.0f ? kNormalisedXHeight / scale : row->row->x_height;
  WERD* copy = nullptr;
  int status = word->source_word->poly_copy(&copy, x_height);
  if (status != 1) return status;
  NORM_TRANSFORM transform;
  status = copy->baseline_normalise_x(instance, row->row, &transform, x_height);
  if (status != 1) {
    delete_werd(copy);
    return status;
  }
  *out = copy;
  return 1;
}

int count_unchanged_blobs(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* count) {
  if (!instance || !word || !count) return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  // The vectors can throw when memory runs out; as in the other entry points using them, this is
  // turned into status 2.
  try {
    std::vector<bool> matched;
    std::vector<int32_t> errors;
    int status = compare_with_copy(instance, word, row, &matched, &errors);
    if (status != 1) return status;
    *count = static_cast<int16_t>(std::count(matched.begin(), matched.end(), true));
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

int word_outline_errors(sdk_instance* instance, WERD_RES* word, int32_t* errors) {
  if (!instance || !word || !errors) return VK_ERR_INVALID_PARAMETER;
  *errors = 0;
  if (!word->outword) return 1;
  try {
    for (int32_t e : blob_outline_errors(instance, blobs_of(word->outword->blobs), word)) *errors += e;
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

// Same comparison as word_blob_and_char_quality, with the count of unchanged blobs dropped.
int word_char_quality(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* match_count,
                      int16_t* accepted_match_count) {
  int16_t unchanged = 0;
  if (!match_count || !accepted_match_count) return VK_ERR_INVALID_PARAMETER;
  return word_blob_and_char_quality(instance, word, row, &unchanged, match_count, accepted_match_count);
}

// The three counts narrow step by step: unchanged blobs, those that also have no outline error,
// and those whose character is not rejected either. With 5 blobs, 4 unchanged, one of these with
// an outline error and another rejected, the results are 4, 3 and 2.
int word_blob_and_char_quality(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* unchanged_count,
                               int16_t* match_count, int16_t* accepted_match_count) {
  if (!instance || !word || !unchanged_count || !match_count || !accepted_match_count)
    return VK_ERR_INVALID_PARAMETER;
  *unchanged_count = *match_count = *accepted_match_count = 0;
  try {
    std::vector<bool> matched;
    std::vector<int32_t> errors;
    int status = compare_with_copy(instance, word, row, &matched, &errors);
    if (status != 1) return status;
    *unchanged_count = static_cast<int16_t>(std::count(matched.begin(), matched.end(), true));
    for (size_t i = 0; i < matched.size(); ++i) {
      if (!matched[i] || errors[i] != 0) continue;
      ++*match_count;
      // The map may be shorter than the list of blobs, so the index is checked before the flag is
      // read.
      if (static_cast<int16_t>(i) < word->reject_map.length() && !word->reject_map[static_cast<int16_t>(i)].rejected())
        ++*accepted_match_count;
    }
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

int accept_good_quality_chars(sdk_instance* instance, WERD_RES* word, ROW_RES* row) {
  if (!instance || !word) return VK_ERR_INVALID_PARAMETER;
  try {
    std::vector<bool> matched;
    std::vector<int32_t> errors;
    int status = compare_with_copy(instance, word, row, &matched, &errors);
    if (status != 1) return status;
    for (size_t i = 0; i < matched.size() && static_cast<int16_t>(i) < word->reject_map.length(); ++i) {
      REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
      // Two conditions must hold before the outlines are looked at: the blob is unchanged, and the
      // flags themselves permit acceptance on quality.
      if (!matched[i] || !flags.accept_if_good_quality(instance->settings)) continue;
      if (instance->engine->quality_accept_ignores_outlines || errors[i] == 0) flags.setrej_quality_accept();
    }
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

// Walks the page twice: first to take back rejections, then to rebuild the counts from the changed
// flags.
int unrej_good_quality_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  if (!instance || !instance->engine || !it || !it->page_res) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  for (WERD_RES* word = it->restart_page(); word; word = it->forward()) {
    if (s.quality_accept_all) {
      for (int16_t i = 0; i < word->reject_map.length(); ++i)
        if (word->reject_map[i].accept_if_good_quality(instance->settings)) word->reject_map[i].setrej_quality_accept();
      continue;
    }
    ROW_RES* row = it->row;
    if (!row || row->char_count <= 0) continue;
    // Row counts are not updated during this walk, so every word of a row is judged by the same
    // ratio, however many characters were accepted before it. 3 rejects among 20 characters give
    // 0.15.
    double ratio = static_cast<float>(row->rej_count) / row->char_count;
    if (ratio > s.row_reject_ratio_limit) continue;  // the whole row is left alone
    // Skips words with nothing to recover before the costlier text and blob checks.
    if (!word->reject_map.quality_recoverable_rejects(instance->settings)) continue;
    // Starts at 1 so that the test below passes when any text is allowed and no pattern is looked
    // up.
    int32_t type = 1;
    if (!s.quality_accept_any_text) {
      int status = acceptable_text(instance, word, &type);
      if (status != 1) return status;
    }
    if (type == 0) continue;
    int status = accept_good_quality_chars(instance, word, row);
    if (status != 1) return status;
  }
  // The counts again, each block and row cleared when first met.
  PAGE_RESULT* page = it->page_res;
  // doc_and_block_rejection works from these counts, so without the recount it would still act on
  // the rejections just taken back.
  page->char_count = page->rej_count = 0;
  BLOCK_RESULT* seen_block = nullptr;
  ROW_RES* seen_row = nullptr;
  for (WERD_RES* word = it->restart_page(); word; word = it->forward()) {
    // Comparing with the last block seen is enough only because the iterator delivers a block's
    // words together; coming back to a block later would clear its counts again.
    if (it->block != seen_block) {
      seen_block = it->block;
      seen_block->char_count = seen_block->rej_count = 0;
    }
    if (it->row != seen_row) {
      seen_row = it->row;
      seen_row->char_count = seen_row->rej_count = seen_row->whole_word_rej_count = 0;
    }
    it->rej_stat_word();
  }
  return 1;
}

// No keep rule is consulted here, whereas rejecting a block or a row can spare single words.
void reject_page_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it) {
  if (!instance || !it || !it->page_res) return;
  for (WERD_RES* word = it->restart_page(); word; word = it->forward())
    word->reject_map.rej_word_doc_rej(instance->settings);
  it->page_res->rejected = 1;
}

// Goes from coarse to fine and stops at the first level that rejects: the page, then each block,
// then each row of a block that passed. The limits must be exceeded, not just met: with a limit of
// 40, 45 rejects among 100 characters reject the page and 40 do not. Empty levels are skipped,
// which also avoids dividing by zero.
int doc_and_block_rejection(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, bool good_quality) {
  if (!instance || !instance->engine || !it || !it->page_res) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  PAGE_RESULT* page = it->page_res;
  if (page->char_count > 0 && percent(page->rej_count, page->char_count) > s.page_reject_percent) {
    reject_page_words(instance, it);
    return 1;
  }
  return for_each_element_status<BLOCK_RESULT>(page->block_results, [&](BLOCK_RESULT* block) {
    // One run serves the whole block, so its state passes from row to row; the row check in settle
    // keeps a space mark from joining words of different rows.
    JUDGE_RUN run{instance, good_quality};
    if (block->char_count > 0 && percent(block->rej_count, block->char_count) > s.block_reject_percent) {
      return for_each_element_status<ROW_RES>(block->row_results, [&](ROW_RES* row) {
        return for_each_word_of_row(row, [&](WERD_RES* word) {
          bool spare = false;
          int status = run.keep_rule(word, row, s.block_keep_perfect_words, s.block_keep_good_words, &spare);
          if (status == 1) run.settle(word, row, spare, true);
          return status;
        });
      });
    }
    return for_each_element_status<ROW_RES>(block->row_results, [&](ROW_RES* row) {
      if (row->char_count <= 0 || !(percent(row->rej_count, row->char_count) > s.row_reject_percent)) return 1;
      // A row whose rejects come largely from wholly rejected words is left as it is, since the
      // damage sits in those words. With 20 rejects, 15 of them in such words, the share is 75
      // percent: a limit of 70 leaves the row alone, a limit of 80 lets it be judged.
      if (row->rej_count > 0 && !(percent(row->whole_word_rej_count, row->rej_count) < s.row_whole_word_percent))
        return 1;
      // A fresh run for each row, so the first word has no rejected predecessor.
      JUDGE_RUN row_run{instance, good_quality};
      return for_each_word_of_row(row, [&](WERD_RES* word) {
        bool spare = false;
        int status = row_run.row_rule(word, row, &spare);
        if (status == 1) row_run.settle(word, row, spare, false);
        return status;
      });
    });
  });
}

// Puts the blobs that were set aside back among the recognised ones, each read as a rejected
// space. Text, lengths, reject map, blobs and blob choices must stay one to one, so the new
// versions are built beside the old and swapped in at the end.
int insert_rejected_blobs(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !word) return VK_ERR_INVALID_PARAMETER;
  WERD* recognised = word->outword;
  if (!recognised || !word->source_word || word->source_word->blobs.is_empty() || !word->best_choice) return 1;
  if (recognised->rejected_blobs.is_empty()) return 1;
  WORD_CHOICE* old_choice = word->best_choice;
  const int32_t n = old_choice->length();
  // A single index is used below for characters, map entries and blobs, so their numbers must
  // agree.
  if (!ENGINE_CHECK(word->reject_map.length() == n && recognised->blobs.length() == n)) return VK_ERR_INVALID_PARAMETER;
  // The merge below looks only at the head of each list, so the rejected blobs must run from left
  // to right too; equal left edges are ordered by bottom.
  int status = recognised->rejected_blobs.sort([](const void* a, const void* b) {
    BOX16 x = (*static_cast<POLY_BLOB* const*>(a))->bounding_box();
    BOX16 y = (*static_cast<POLY_BLOB* const*>(b))->bounding_box();
    if (x.left != y.left) return x.left < y.left ? -1 : 1;
    return (x.bottom > y.bottom) - (x.bottom < y.bottom);
  });
  if (status != 1) return status;
  const int32_t m = recognised->rejected_blobs.length();
  // A word that would grow too long keeps its reading, map and blobs; only the order of its
  // rejected list has changed.
  if (n + m > kMaxRebuiltWordLength) return 1;

  try {
    std::vector<POLY_BLOB*> good = blobs_of(recognised->blobs), bad = blobs_of(recognised->rejected_blobs);
    std::vector<void*> old_lists;
    if (old_choice->blob_choices) {
      PTR_ITERATOR pit(old_choice->blob_choices);
      // Copied to a vector so that the lists can be reached by old character position.
      for (int32_t i = 0; i < old_choice->blob_choices->length(); ++i, pit.forward()) old_lists.push_back(pit.data());
    }
    const char* text = old_choice->text.string();
    const char* lengths = old_choice->unichar_lengths.string();
    std::string new_text, new_lengths;
    std::vector<int32_t> from;  // old position, or -1 for a blob put back
    std::vector<POLY_BLOB*> order;
    std::vector<int32_t> offsets;
    // Byte offset of each character: lengths 1, 3, 1 give 0, 1, 4.
    for (int32_t i = 0, o = 0; i < n; o += static_cast<uint8_t>(lengths[i]), ++i) offsets.push_back(o);
    size_t g = 0, r = 0;
    while (g < good.size() || r < bad.size()) {
      // The blob further left goes first, and on equal edges the one put back. Good blobs at 10
      // and 40 read as "ab", with a rejected one at 25, give the text "a b" and from = 0, -1, 1.
      if (g < good.size() && (r >= bad.size() || good[g]->bounding_box().left < bad[r]->bounding_box().left)) {
        int32_t len = static_cast<uint8_t>(lengths[g]);
        new_text.append(text + offsets[g], static_cast<size_t>(len));
        new_lengths += static_cast<char>(len);
        from.push_back(static_cast<int32_t>(g));
        order.push_back(good[g++]);
      } else {
        new_text += ' ';
        new_lengths += '\x01';
        from.push_back(-1);
        order.push_back(bad[r++]);
      }
    }
    REJECT_MAP map;
    status = map.initialise(static_cast<int16_t>(n + m));
    if (status != 1) return status;
    for (size_t k = 0; k < from.size(); ++k) {
      if (from[k] >= 0)
        map[static_cast<int16_t>(k)] = word->reject_map[static_cast<int16_t>(from[k])];
      else
        map[static_cast<int16_t>(k)].setrej_crunch();  // a rejected blob put back
    }
    WORD_CHOICE* made = nullptr;
    BLOB_CHOICE_LIST_CLIST* lists = nullptr;
    if (new_text != text || new_lengths != lengths) {
      // The per-character values move along with their characters. A put-back blob gets 0, and so
      // does every position when the old choice lacks that array.
      std::vector<int16_t> a(from.size(), 0), b(from.size(), 0), c(from.size(), 0);
      for (size_t k = 0; k < from.size(); ++k) {
        if (from[k] < 0) continue;
        a[k] = old_choice->value_a ? old_choice->value_a[from[k]] : 0;
        b[k] = old_choice->value_b ? old_choice->value_b[from[k]] : 0;
        c[k] = old_choice->value_c ? old_choice->value_c[from[k]] : 0;
      }
      made = new (std::nothrow) WORD_CHOICE;
      if (!made) return 2;
      status = made->init(new_text.c_str(), new_lengths.c_str(), old_choice->permuter, a.data(), b.data(),
                          old_choice->rating, old_choice->certainty, c.data(), instance->current_char_set);
      if (status == 1)
        status = made->string_and_lengths(instance->current_char_set, &made->text, &made->unichar_lengths);
      // Blob choices are carried over only when there was one list per character; with any other
      // number the positions in from would not fit them.
      if (status == 1 && instance->engine->keep_blob_choices && old_choice->blob_choices &&
          old_lists.size() == static_cast<size_t>(n)) {
        // The old lists move over; a put-back blob gets an empty list so
        // that lists and characters stay one to one.
        lists = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
        status = lists ? 1 : 2;
        for (size_t k = 0; status == 1 && k < from.size(); ++k) {
          void* list = from[k] >= 0 ? old_lists[static_cast<size_t>(from[k])] : new (std::nothrow) BLOB_CHOICE_LIST;
          status = list ? lists->append(list) : 2;
          // An empty list that could not be appended is not yet in the collection, so the cleanup
          // below would miss it.
          if (status != 1 && from[k] < 0) BLOB_CHOICE_LIST::delete_list(list);
        }
      }
      if (status != 1) {
        if (lists) {
          // Only the empty lists made here belong to the new collection.
          PTR_ITERATOR pit(lists);
          for (size_t k = 0; k < static_cast<size_t>(lists->length()); ++k, pit.forward())
            if (from[k] < 0) BLOB_CHOICE_LIST::delete_list(pit.data());
          delete lists;
        }
        delete made;
        return status;
      }
    }
    // Everything that has to be allocated for the new reading is ready by now. The word's map,
    // blobs and choice are replaced only from here on, so an earlier failure leaves them in
    // agreement.
    status = (word->reject_map = map);
    if (status != 1) {
      delete made;
      return status;
    }
    // The blobs in their merged order; the put-back ones leave the rejected list.
    recognised->blobs.last = nullptr;  // every element is held in order
    recognised->rejected_blobs.last = nullptr;
    for (POLY_BLOB* blob : order) recognised->blobs.append_element(blob);
    if (made) {
      if (lists) {
        // The old lists now sit in the new collection too. Detaching them first keeps the deletion
        // of the old collection from taking them along, and the null pointer keeps the old choice
        // from reaching it again.
        old_choice->blob_choices->shallow_clear();
        delete old_choice->blob_choices;
        old_choice->blob_choices = nullptr;
        made->set_blob_choices(lists);
      }
      delete old_choice;
      word->best_choice = made;
    }
  } catch (const std::bad_alloc&) {
    return 2;
  }
  return 1;
}

// The order matters: recovering characters lowers the counts that the rejection step reads, and
// blobs are put back only after the percentages have been applied, so the added spaces do not
// weigh in them. Crunching comes last and sees the rebuilt words. The first status other than 1
// ends the work and is returned.
int quality_based_rejection(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, bool good_quality, float) {
  if (!instance || !instance->engine || !it || !it->page_res) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  int status = 1;
  if (s.unrej_good_quality && good_quality) status = unrej_good_quality_words(instance, it);
  if (status == 1) status = doc_and_block_rejection(instance, it, good_quality);
  for (WERD_RES* word = it->restart_page(); status == 1 && word; word = it->forward())
    status = insert_rejected_blobs(instance, word);
  if (status == 1 && s.tilde_crunching) {
    status = mark_crunch_words(instance, it);
    if (status == 1) status = mark_deletable_words(instance, it);
  }
  return status;
}
