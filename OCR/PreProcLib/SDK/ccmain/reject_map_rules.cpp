/*
 * Fills the reject map of one word, where entry i stands for character i of the best choice, blob
 * i of the output word and choice list i. make_reject_map drives the rest: the character fix-ups
 * run first because later steps read the best choice they work on, then the word is marked done or
 * not, and then the map is sized and flagged by the rules of the engine's reject mode. The edge
 * and hyphen checks come last, and the hyphen check may still change the text. Status 1 means
 * carry on; a bad mode setting is reported through the instance error while the status stays 1.
 */
#include "ccmain/reject_map_rules.h"

#include <string.h>

#include <algorithm>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/confusion_fixups.h"
#include "ccmain/text_pattern.h"
#include "ccmain/word_blob_boxes.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {
constexpr int kBadRejectMode = -1531;
constexpr int kBadDoneMode = -1530;

// recheck_context in reject_refinements.cpp tests the same three codes by hand, so a change here
// has to be made there too.
bool dictionary_permuter(uint8_t permuter) { return permuter == 6 || permuter == 8 || permuter == 9; }
bool trusted_permuter(uint8_t permuter) { return permuter == 5 || dictionary_permuter(permuter); }

bool text_has_space(WORD_CHOICE* choice) { return strchr(choice->text.string(), ' ') != nullptr; }

std::vector<BOX16> blob_boxes(const WERD* w) { return word_blob_boxes(w); }

// Positions of the map in step with the characters of the text.
template <typename F>
void for_each_char(WORD_CHOICE* choice, int16_t map_length, F f) {
  // Each byte of the lengths string is the byte count of one character, so lengths 1, 3, 1 put the
  // characters at offsets 0, 1 and 4. The loop ends at the shortest of lengths, map and text,
  // which keeps the index valid for the map.
  const char* text = choice->text.string();
  const char* lengths = choice->unichar_lengths.string();
  int32_t n = choice->unichar_lengths.length(), text_length = choice->text.length(), at = 0;
  for (int32_t i = 0; i < n && i < map_length && at < text_length; ++i) {
    f(i, text + at);
    at += static_cast<uint8_t>(lengths[i]);
  }
}

// Null stands for every way a choice can be missing: no array, an index past count, no list at
// that place, or a list without a first choice.
const BLOB_CHOICE* first_choice(BLOB_CHOICE_LIST* const* choices, int32_t count, int32_t i) {
  return choices && i < count && choices[i] ? choices[i]->first_choice() : nullptr;
}
}  // namespace

// The type is looked at whatever the status says, so set it before the call.
int safe_dict_word(sdk_instance* instance, const WORD_CHOICE* choice, int32_t* type) {
  int status = dict_word_type(instance, choice, type);
  if (*type == 7) *type = 0;
  return status;
}

// A word whose permuter is not a dictionary one is reported as not dangerous without asking the
// hook, so a missing hook is a failure for dictionary words only. The hook answers in the opposite
// sense, and the flag starts at 1, so a hook that leaves it alone means no danger.
int has_dangerous_ambiguity(sdk_instance* instance, WERD_RES* word, bool* dangerous) {
  *dangerous = false;
  if (!dictionary_permuter(word->best_choice->permuter)) return 1;
  if (!instance->ambiguity_hook) return VK_ERR_NOT_AVAILABLE;
  uint8_t no_dangerous = 1;
  int status = instance->ambiguity_hook(instance->ambiguity_context, instance, word->best_choice, &no_dangerous);
  if (status != 1) return status;
  *dangerous = no_dangerous == 0;
  return 1;
}

// Mode 0 copies the accepted flag. The other modes start from an accepted word without spaces,
// which on pass 1 must also be free of a 1/I/l conflict, and modes 2 to 5 then ask for more. A
// mode outside 0 to 5 sets the instance error and leaves word->done as it was.
int decide_word_done(sdk_instance* instance, WERD_RES* word, int32_t pass) {
  const int32_t mode = instance->engine->done_mode;
  if (mode < 0 || mode > 5) {
    sdk_set_instance_error(instance, kBadDoneMode, nullptr);
    return 1;
  }
  const uint8_t permuter = word->best_choice->permuter;
  if (mode == 0) {
    word->done = word->accepted;
    return 1;
  }
  bool done = word->accepted && !text_has_space(word->best_choice);
  if (done && pass == 1) {
    uint8_t conflict = 0;
    // make_reject_map has not yet sized the map for this reading, and this call passes false where
    // the later one passes true.
    int status = one_ell_conflict(instance, word, false, &conflict);
    if (status != 1) return status;
    done = !conflict;
  }
  if (done) {
    switch (mode) {
      case 2:
        done = pass == 2 || trusted_permuter(permuter);
        break;
      case 3:
        done = trusted_permuter(permuter);
        break;
      case 4:
      case 5: {
        bool dangerous = false;
        int status = has_dangerous_ambiguity(instance, word, &dangerous);
        if (status != 1) return status;
        // Mode 4 applies this test on pass 1 only, mode 5 on both passes. In mode 4 on pass 2 the
        // hook has still been asked, so its failure ends the step even though its answer is not
        // used.
        if (mode == 5 || pass == 1) done = trusted_permuter(permuter) && !dangerous;
        break;
      }
      default:
        break;
    }
  }
  word->done = done ? 1 : 0;
  return 1;
}

void reject_blank_positions(WERD_RES* word) {
  for_each_char(word->best_choice, word->reject_map.length(), [&](int32_t i, const char* c) {
    if (*c == ' ') word->reject_map[static_cast<int16_t>(i)].setrej_recog_failure();
  });
}

// Splits the word's certainties at their widest gap and returns the middle of it. Certainties -1,
// -6 and -1.5 sort to -6, -1.5, -1; the widest gap is 4.5 above -6, so the threshold is -3.75 and
// only the -6 falls below it.
float poor_match_threshold(BLOB_CHOICE_LIST* const* choices, int32_t count) {
  std::vector<float> certainties;
  for (int32_t i = 0; i < count; ++i)
    if (const BLOB_CHOICE* c = first_choice(choices, count, i)) certainties.push_back(c->certainty);
  if (certainties.empty()) return 0.0f;
  std::sort(certainties.begin(), certainties.end());
  // With one or two values, or with all values equal, no gap is taken and the threshold stays 1
  // below the lowest, so nothing is rejected. Three or more values that differ put at least the
  // lowest below the threshold. Of equal gaps the lowest one wins.
  float base = certainties[0] - 1.0f, gap = 0.0f;
  if (certainties.size() > 2) {
    for (size_t i = 0; i + 1 < certainties.size(); ++i) {
      if (certainties[i + 1] - certainties[i] > gap) {
        gap = certainties[i + 1] - certainties[i];
        base = certainties[i];
      }
    }
  }
  return base + gap * 0.5f;
}

void reject_poor_choices(WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count) {
  const float threshold = poor_match_threshold(choices, count);
  for_each_char(word->best_choice, word->reject_map.length(), [&](int32_t i, const char* c) {
    const BLOB_CHOICE* best = first_choice(choices, count, i);
    REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
    // A position without a choice counts as a recognition failure, so a null array or a short
    // count rejects the characters it does not cover.
    if (*c == ' ' || !best)
      flags.setrej_recog_failure();
    else if (threshold > best->certainty)
      flags.setrej_poor_certainty();
  });
}

void reject_near_edge_blobs(sdk_instance* instance, WERD_RES* word) {
  const BITMAP_IMAGE* image = instance->page_image;
  if (!image || !word->source_word || !word->outword) return;  // no page to be near the edge of
  const int32_t b = instance->engine->image_border, W = image->xsize, H = image->ysize;
  const BOX16 box = word->source_word->bounding_box();
  // The source word's box is in page coordinates, so a word wholly inside the border is settled
  // here without mapping any blob.
  if (box.left >= b && box.bottom >= b && box.right + b < W && box.top + b < H) return;
  std::vector<BOX16> boxes = blob_boxes(word->outword);
  const NORM_TRANSFORM& n = word->denorm;
  for (int32_t i = 0; i < static_cast<int32_t>(boxes.size()) && i < word->reject_map.length(); ++i) {
    const BOX16& r = boxes[i];
    // The output word's boxes are in normalised coordinates and go back to the page through the
    // transform. Mapping a y also takes an x, for which the middle of the blob serves.
    const float mid = 0.5f * (r.left + r.right);
    // Same limits as for the whole word: with a border of 2 and a width of 100, a right edge at 97
    // passes and one at 98 is rejected.
    if (n.x(r.left) < b || n.y(r.bottom, mid) < b || n.x(r.right) + b > W - 1 || n.y(r.top, mid) + b > H - 1)
      word->reject_map[static_cast<int16_t>(i)].setrej_edge();
  }
}

// Compares the width to height ratio of each free-standing blob with what a full stop or hyphen
// should show. A low ratio of 1 or less turns the check off.
int check_hyphen_shapes(sdk_instance* instance, WERD_RES* word) {
  const sdk_engine& engine = *instance->engine;
  if (!(engine.hyphen_low_ratio > 1.0)) return 1;
  const CHAR_CODE_SET* set = instance->current_char_set;
  if (!set) return 1;
  const int32_t hyphen = set->unichar_to_id("-");
  const bool hyphen_usable = hyphen >= 0 && hyphen < set->slot_count && set->slots[hyphen].enabled;
  const float scale = word->denorm.scale_factor();
  std::vector<BOX16> boxes = blob_boxes(word->outword);
  WORD_CHOICE* choice = word->best_choice;
  const int32_t n = std::min<int32_t>({choice->length(), static_cast<int32_t>(boxes.size()), word->reject_map.length()});
  bool changed = false;
  // The two 9999 sentinels let the first and last blobs pass the neighbour test on their open
  // side.
  int32_t previous_right = -9999;
  for (int32_t i = 0; i < n; ++i) {
    const BOX16& box = boxes[i];
    const int32_t next_left = i + 1 < static_cast<int32_t>(boxes.size()) ? boxes[i + 1].left : 9999;
    const int32_t width = box.null_box() ? 0 : box.right - box.left, height = box.null_box() ? 0 : box.top - box.bottom;
    // Touching or overlapping blobs are skipped, since their width need not belong to one mark.
    // The boxes are in normalised units, hence the scale on the minimum width.
    const bool examined = width > 8 * scale && box.left > previous_right && box.right < next_left && height > 0;
    previous_right = box.right;
    if (!examined) continue;
    const double ratio = static_cast<double>(width) / height;
    REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
    int32_t& id = choice->unichar_ids[i];
    // With limits of 1.5 and 1.8, a full stop of ratio 1.6 keeps its id but is rejected, while a
    // hyphen of 1.6 is left alone and one of 1.4 is rejected.
    if (set->eq(id, ".")) {
      if (ratio >= engine.hyphen_high_ratio && hyphen_usable) {
        id = hyphen;
        changed = true;
        if (flags.rejected()) flags.setrej_shape_accept();
      }
      if (ratio > engine.hyphen_low_ratio && !flags.rejected()) flags.setrej_shape();
    } else if (id == hyphen) {
      if (ratio >= engine.hyphen_high_ratio && flags.rejected()) flags.setrej_shape_accept();
      if (ratio <= engine.hyphen_low_ratio && !flags.rejected()) flags.setrej_shape();
    }
  }
  if (!changed) return 1;
  // Only the ids were changed above, so text and lengths must be rebuilt to agree with them.
  return choice->string_and_lengths(set, &choice->text, &choice->unichar_lengths);
}

int make_reject_map(sdk_instance* instance, WERD_RES* word, BLOB_CHOICE_LIST* const* choices, int32_t count,
                    int32_t pass) {
  if (!instance || !instance->engine || !word || !word->best_choice) return -13;
  const sdk_engine& engine = *instance->engine;
  int status = fix_zero_and_oh(instance, word);
  if (status != 1) return status;
  fix_bar_ell_one(instance, word, choices, count);
  status = fix_dotless_i(instance, word, choices, count);
  if (status != 1) return status;
  status = decide_word_done(instance, word, pass);
  if (status != 1) return status;
  int32_t characters = word->best_choice->unichar_lengths.length();
  // Text beyond INT16_MAX characters has no map entries, which is why the loops over ids also stop
  // at the map's length.
  status = word->reject_map.initialise(static_cast<int16_t>(std::min<int32_t>(characters, INT16_MAX)));
  if (status != 1) return status;
  reject_blank_positions(word);

  // Mode 0 compares certainties only for words not yet done; a done word carries just its blanks
  // at this point.
  if (engine.reject_mode == 0) {
    if (!word->done) reject_poor_choices(word, choices, count);
  } else if (engine.reject_mode == 5) {
    const float scale = word->denorm.scale_factor();
    // A larger scale means smaller print. With a minimum of 10, a scale of 8 gives 16 and the
    // other rules run, while a scale of 16 gives 8 and the whole word is rejected. A scale of zero
    // or less never reaches the division.
    if (scale > 0 && static_cast<float>(engine.min_sane_xheight) >= 128.0f / scale) {
      word->reject_map.rej_word_perm();  // the x-height is too small: every position
    } else {
      uint8_t conflict = 0;
      status = one_ell_conflict(instance, word, true, &conflict);
      if (status != 1) return status;
      if (engine.reject_not_accepted && !word->accepted) word->reject_map.rej_word_flagged(instance->settings);
      if (engine.reject_with_blanks && text_has_space(word->best_choice))
        word->reject_map.rej_word_space(instance->settings);
      if (engine.reject_by_permuter) {
        const uint8_t permuter = word->best_choice->permuter;
        bool passes = dictionary_permuter(permuter);
        if (passes && engine.permuter_needs_sensible_text) {
          int32_t pattern = 0;
          status = classify_word_text_pattern(instance->current_char_set, instance, word->best_choice->text.string(),
                                              word->best_choice->unichar_lengths.string(), &pattern);
          if (status != 1) return status;
          passes = pattern != TEXT_PATTERN_NONE;
        }
        // Permuter 5 does not reject the whole word: at most its letters are flagged, and only
        // those with no earlier reason against them.
        if (!passes && permuter == 5) {
          if (engine.reject_alphas_in_numbers) {
            const CHAR_CODE_SET* set = instance->current_char_set;
            for (int32_t i = 0; i < word->best_choice->length() && i < word->reject_map.length(); ++i) {
              int32_t id = word->best_choice->unichar_ids[i];
              REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
              if (!flags.rejected() && set && id >= 0 && id < set->slot_count && set->slots[id].is_alpha)
                flags.setrej_permuter();
            }
          }
        } else if (!passes) {
          word->reject_map.rej_word_permuter(instance->settings);
        }
      }
    }
  } else {
    // The blanks are already flagged, but the edge and hyphen checks are skipped, and the caller
    // learns of it only from the instance error.
    sdk_set_instance_error(instance, kBadRejectMode, nullptr);
    return 1;
  }
  // A negative border switches the edge check off; a border of 0 still rejects blobs that reach
  // outside the page.
  if (engine.image_border >= 0) reject_near_edge_blobs(instance, word);
  return check_hyphen_shapes(instance, word);
}

void reject_mostly_rejects(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !instance->engine || !word) return;
  const int16_t length = word->reject_map.length();
  if (length <= 0) return;
  // The empty map has returned above, so the division is sound. The limit itself counts: 4
  // rejected out of 8 meets a fraction of 0.5.
  const float rejected = static_cast<float>(length - word->reject_map.accept_count()) / length;
  if (rejected >= instance->engine->mostly_reject_fraction) word->reject_map.rej_word_mostly_rejects(instance->settings);
}

// Counts only letters and digits that are still accepted, so a fully rejected word gives 0, the
// value no_alphanum_rule acts on. A missing word, choice or character set also gives 0.
int16_t count_alphanums(const sdk_instance* instance, const WERD_RES* word) {
  if (!instance || !word || !word->best_choice) return 0;
  const CHAR_CODE_SET* set = instance->current_char_set;
  REJECT_MAP& map = const_cast<REJECT_MAP&>(word->reject_map);
  int16_t n = 0;
  for (int32_t i = 0; i < word->best_choice->length() && i < map.length(); ++i) {
    int32_t id = word->best_choice->unichar_ids[i];
    if (map[static_cast<int16_t>(i)].rejected() || !set || id < 0 || id >= set->slot_count) continue;
    if (set->slots[id].is_alpha || set->slots[id].is_digit) ++n;
  }
  return n;
}
