/*
 * Works over a reject map that already exists, changing single entries or the whole word.
 * refine_word_rejects runs the steps in a fixed order: the image re-check, which can lift
 * rejections, then the optional rules that add them, each seeing the marks left by the one before.
 * Characters are handled as separate strings taken from the best choice, and their index is also
 * the index into the map and the blobs. Apart from that, read_confusion_sets looks up a character
 * in a table that it loads once and keeps on the instance.
 */
#include "ccmain/reject_refinements.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/quality_rejection.h"
#include "ccmain/recheck_image.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/text_pattern.h"
#include "ccstruct/bitmap_image.h"
#include "ccstruct/choices.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/page_result.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kDocumentDictionary = 7;

// The test for a zero character is needed because strchr finds the terminator of any string, which
// would make "no answer" a member of every set.
bool in(const char* set, char c) { return c && set && strchr(set, c) != nullptr; }
bool in(STRING& set, char c) { return c && set.contains(c); }

// The characters of the best choice, each as its text.
std::vector<std::string> chars_of(WERD_RES* word) {
  std::vector<std::string> out;
  if (!word->best_choice) return out;
  const char* text = word->best_choice->text.string();
  const char* lengths = word->best_choice->unichar_lengths.string();
  // A zero byte ends the lengths, so no entry is empty and callers may read the first byte of each
  // without a check.
  for (int32_t i = 0, o = 0; lengths[i]; o += static_cast<uint8_t>(lengths[i]), ++i)
    out.emplace_back(text + o, static_cast<size_t>(static_cast<uint8_t>(lengths[i])));
  return out;
}

// Null covers a missing character set or best choice, a position past the text and an id outside
// the set, so alnum_at simply says no in these cases.
const CHAR_CODE_SLOT* slot_at(const sdk_instance* instance, WERD_RES* word, size_t i) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  if (!set || !word->best_choice || static_cast<int32_t>(i) >= word->best_choice->length()) return nullptr;
  int32_t id = word->best_choice->unichar_ids[i];
  return id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}

bool alnum_at(const sdk_instance* instance, WERD_RES* word, size_t i) {
  const CHAR_CODE_SLOT* slot = slot_at(instance, word, i);
  return slot && (slot->is_alpha || slot->is_digit);
}

// A position past the end of the map counts as not rejected.
bool rejected_at(WERD_RES* word, size_t i) {
  return static_cast<int16_t>(i) < word->reject_map.length() && word->reject_map[static_cast<int16_t>(i)].rejected();
}

}  // namespace

// A single character counts as repeated, so a caller that wants a real run checks the length too.
// An empty word skips the loop, never touches chars[0] and gives false.
bool repeated_char_word(WERD_RES* word) {
  std::vector<std::string> chars = chars_of(word);
  for (const std::string& c : chars)
    if (c != chars[0]) return false;
  return !chars.empty();
}

// A letter that is marked neither upper nor lower case gives false, as does an id outside the set.
bool is_cased_letter(const sdk_instance* instance, int32_t id) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  if (!set || id < 0 || id >= set->slot_count) return false;
  const CHAR_CODE_SLOT& slot = set->slots[id];
  return slot.is_alpha && (slot.is_upper || slot.is_lower);
}

// Gathers the facts about the word that image_recheck_decision weighs, once for all its
// characters. Everything starts as false, so a word without a best choice succeeds with no
// evidence in its favour.
int recheck_context(sdk_instance* instance, WERD_RES* word, ROW_RES* row, RECHECK_CONTEXT* context) {
  *context = RECHECK_CONTEXT();
  if (!word->best_choice) return 1;
  const uint8_t permuter = word->best_choice->permuter;
  context->dict_permuter = permuter == 6 || permuter == 8 || permuter == 9;
  if (context->dict_permuter) {
    // Only words with a dictionary permuter need the hook; for others dict_word stays false and a
    // missing hook does not matter.
    if (!instance->dict_word_hook) return VK_ERR_NOT_AVAILABLE;
    int32_t type = 0;
    int status = instance->dict_word_hook(instance->dict_word_context, instance, word->best_choice, &type);
    if (status != 1) return status;
    // Type 0 is no dictionary, and a hit in the document dictionary is not taken as evidence
    // either.
    context->dict_word = type > 0 && type != kDocumentDictionary;
  }
  int32_t pattern = 0;
  int status = classify_word_text_pattern(instance->current_char_set, instance, word->best_choice->text.string(),
                                          word->best_choice->unichar_lengths.string(), &pattern);
  if (status != 1) return status;
  context->acceptable = pattern != TEXT_PATTERN_NONE;
  int16_t match = 0, accepted = 0;
  status = word_char_quality(instance, word, row, &match, &accepted);
  if (status != 1) return status;
  // One unmatched character is enough to lose good quality for the whole word.
  context->good_quality = match == word->best_choice->unichar_lengths.length();
  return 1;
}

// Tries three kinds of support in turn: the best answer is the character itself, an answer shares
// a class of easily confused characters with it, or the second answer is the character. Agreement
// gives up to 3, the other two kinds at most 1.
int32_t image_recheck_decision(const sdk_instance* instance, char a1, double s1, char a2, double s2, char c,
                               const RECHECK_CONTEXT& x) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  STRING& conflicts = const_cast<STRING&>(instance->settings.rej_conflict_chars);
  // With a minimum of 0.5 and a ratio of 0.5, scores of 0.8 and 0.3 are confident because 0.4
  // exceeds 0.3; a second score of 0.45 makes them unsure.
  const bool confident = s1 > s.decision_min_score && s.decision_ratio * s1 > s2;
  const bool alnum = isalnum(static_cast<unsigned char>(c)) != 0;
  const auto text_level = [&]() { return x.acceptable ? 1 : (s.decision_needs_acceptable_text ? 0 : 1); };
  if (a1 && a1 == c) {
    if (confident) {
      if (s1 > s.decision_sure_score) return 3;
      // Between the minimum and the sure score, a setting can demand a letter or digit; above the
      // sure score any character gets 3.
      return s.decision_sure_needs_alnum && !alnum ? 0 : 3;
    }
    // An unsure agreement needs support from all sides: quality, permuter, text pattern and, if
    // set, the dictionary.
    bool same = x.good_quality && x.dict_permuter && alnum && (x.dict_word || !s.decision_same_needs_dict_word) &&
                x.acceptable;
    return same ? 2 : 0;
  }
  auto in_class = [&](int which, char a) {
    if (!a || !c) return false;
    switch (which) {
      case 0: return s.decision_use_conflict_class && in(conflicts, a) && in(conflicts, c);
      case 1: return s.decision_use_dash_class && in(s.decision_dash_chars, a) && in(s.decision_dash_chars, c);
      default: return s.decision_use_similar_class && in(s.decision_similar_chars, a) && in(s.decision_similar_chars, c);
    }
  };
  // The step says how far the answer is from the character, 1 being nearest. The best answer gives
  // 1 or 2 and is tried in every class before the second, which gives 3 or 4. A confident best
  // answer lowers the step for itself but raises it for the second, since it speaks for another
  // character.
  int32_t step = 0;
  for (int which = 0; which < 3 && !step; ++which)
    if (in_class(which, a1)) step = confident ? 1 : 2;
  for (int which = 0; which < 3 && !step; ++which)
    if (in_class(which, a2)) step = confident ? 4 : 3;
  if (!step) {
    // The second answer counts only while the best one is unsure, and only if the setting allows
    // it.
    if (a2 != c || !a2 || confident || !s.decision_accept_second_match) return 0;
    if (s.decision_needs_good_quality && !x.good_quality) return 0;
    if (s.decision_needs_dict_permuter && !x.dict_permuter) return 0;
    return text_level();
  }
  if (step > s.decision_max_level) return 0;
  // A character from the conflict set needs good quality even when the setting does not ask for
  // it.
  if (!x.good_quality && (s.decision_needs_good_quality || in(conflicts, c))) return 0;
  if (!x.dict_permuter && s.decision_needs_dict_permuter) return 0;
  if (!x.dict_word && s.decision_class_needs_dict_word) return 0;
  return text_level();
}

int image_recheck_rejects(sdk_instance* instance, WERD_RES* word, ROW_RES* row) {
  if (!word->best_choice || !word->outword) return 1;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  RECHECK_CONTEXT context;
  int status = recheck_context(instance, word, row, &context);
  if (status != 1) return status;
  std::vector<std::string> chars = chars_of(word);
  // Features are filled by blob position and read by character position, so unequal counts stop
  // the step before any flag changes. The instance error is set, but the status stays 1.
  if (static_cast<int32_t>(chars.size()) != word->outword->blobs.length()) {
    sdk_set_instance_error(instance, ENGINE_NO_MEMORY, L"image re-check: characters and blobs differ");
    return 1;
  }
  const int32_t cell_max = s.image_cell_width > s.image_cell_height ? s.image_cell_width : s.image_cell_height;
  // Scales the larger cell side by the x-height and rounds: a side of 40, an x-height of 24 and a
  // base of 32 give 30. A base of zero or less gives 0, which the next test turns away.
  const int32_t cell = s.image_cell_base > 0
                           ? static_cast<int32_t>(cell_max * word->x_height / s.image_cell_base + 0.5)
                           : 0;
  if (cell < 2 || cell_max < 2) return 1;
  // The first letter or digit, when it is a one-byte I or i, needs a surer answer.
  size_t first_alnum = chars.size();
  for (size_t i = 0; i < chars.size(); ++i)
    if (alnum_at(instance, word, i)) {
      first_alnum = i;
      break;
    }
  // Each character clipped from the page, drawn into its cell and read out
  // as the classifier's feature buffer.
  std::vector<std::vector<float>> features(chars.size());
  if (instance->page_image) {
    BLOB_ROW_SPANS_LIST spans;
    BOX_ROWS rows;
    BOX16 box;
    status = char_clip_word(instance, word, instance->page_image, &spans, &rows, &box);
    if (status != 1) return status;
    const bool light_on_dark = word->source_word && word->source_word->flag(W_INVERSE);
    const TEXT_ROW* text_row = row ? row->row : nullptr;
    BITMAP_IMAGE square(instance);
    size_t i = 0;
    int failure = 1;
    for_each_element<BLOB_ROW_SPANS>(spans, [&](BLOB_ROW_SPANS* piece) {
      // The position is taken before any return, so a skipped piece still uses up its place and
      // later pieces stay in step with their characters. The walk has no early exit, so the first
      // failure is kept and the remaining pieces do nothing.
      const size_t at = i++;
      if (failure != 1 || at >= chars.size()) return;
      if (piece->bad_box(instance->page_image->xsize, instance->page_image->ysize)) return;
      float offset = 0;
      failure = draw_recheck_cell(instance, *piece, rows, box, text_row, light_on_dark, cell, cell_max, &square,
                                  &offset);
      if (failure == 1) failure = image_recheck_char(instance, &square, offset, cell, &features[at]);
    });
    if (failure != 1) return failure;
  }
  for (size_t i = 0; i < chars.size(); ++i) {
    // No classifier reads the features yet: the answer is empty.
    int32_t level = image_recheck_decision(instance, 0, 0.0, 0, 0.0, chars[i][0], context);
    if (!rejected_at(word, i)) continue;
    REJECT_FLAGS& flags = word->reject_map[static_cast<int16_t>(i)];
    // A permanent rejection is not open to the re-check.
    if (flags.perm_rejected()) continue;
    bool needs_sure = i == first_alnum && (chars[i] == "I" || chars[i] == "i");
    if (needs_sure ? level >= s.image_accept_level : level > 0) flags.setrej_recheck_accept();
  }
  return 1;
}

// If the accepted letters and digits are all conflict characters, nothing else in the word
// supports them, and they are rejected. With a set of "1Il", "Il1" is marked but "Bill" is not; if
// the B of "Bl1" is already rejected, it no longer protects the rest.
void conflict_recheck(sdk_instance* instance, WERD_RES* word) {
  STRING& conflicts = instance->settings.rej_conflict_chars;
  std::vector<std::string> chars = chars_of(word);
  bool all_conflict = true, any = false;
  for (size_t i = 0; i < chars.size(); ++i) {
    if (rejected_at(word, i) || !alnum_at(instance, word, i)) continue;
    bool conflict = chars[i].size() == 1 && in(conflicts, chars[i][0]);
    all_conflict = all_conflict && conflict;
    any = any || conflict;
  }
  // With no accepted letter or digit all_conflict is still true, so the second flag is needed to
  // leave such a word alone.
  if (!all_conflict || !any) return;
  for (size_t i = 0; i < chars.size(); ++i)
    if (!rejected_at(word, i) && chars[i].size() == 1 && in(conflicts, chars[i][0]))
      word->reject_map[static_cast<int16_t>(i)].setrej_conflict_no_alnum();  // the re-check's mark
}

// Spreads each run of rejections outwards over neighbours found in the two dubious sets. With an
// apostrophe and bracket in both, a rejected x in "('x')" takes the whole word with it.
void mark_dubious_neighbours(sdk_instance* instance, WERD_RES* word) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  std::vector<std::string> chars = chars_of(word);
  const size_t n = chars.size() < static_cast<size_t>(word->reject_map.length()) ? chars.size()
                                                                                 : static_cast<size_t>(word->reject_map.length());
  size_t i = 0;
  while (i < n) {
    if (!rejected_at(word, i)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < n && rejected_at(word, end)) ++end;
    // The index is unsigned, so it is tested before it is lowered; the walk covers i - 1 down to 0
    // without wrapping.
    for (size_t k = i; k-- > 0;) {
      if (!in(s.dubious_before, chars[k][0])) break;
      word->reject_map[static_cast<int16_t>(k)].setrej_next_to_reject();
    }
    while (end < n && in(s.dubious_after, chars[end][0])) word->reject_map[static_cast<int16_t>(end++)].setrej_next_to_reject();
    i = end;
  }
}

// Rejects the whole word when no accepted letter or digit is left, unless it is an exempt single
// character or an exempt repeated one. The repeated one must also have every character both
// matched and accepted by the quality count.
int no_alphanum_rule(sdk_instance* instance, WERD_RES* word, ROW_RES* row) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  if (!word->best_choice || count_alphanums(instance, word) != 0) return 1;
  std::vector<std::string> chars = chars_of(word);
  if (chars.empty()) return 1;
  if (chars.size() == 1 && in(s.single_char_exempt, chars[0][0])) return 1;
  if (chars.size() > 1 && in(s.repeat_char_exempt, chars[0][0]) && repeated_char_word(word)) {
    int16_t match = 0, accepted = 0;
    int status = word_char_quality(instance, word, row, &match, &accepted);
    if (status != 1) return status;
    const int32_t length = static_cast<int32_t>(chars.size());
    if (match == length && accepted == length) return 1;  // a clean rule of dashes and the like
  }
  word->reject_map.rej_word_check(instance->settings);  // no letters or digits
  return 1;
}

int refine_word_rejects(sdk_instance* instance, WERD_RES* word, ROW_RES* row) {
  if (!instance || !instance->engine || !word) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  int status = image_recheck_rejects(instance, word, row);
  if (status != 1) return status;
  if (s.conflict_recheck) conflict_recheck(instance, word);
  if (s.mark_dubious) mark_dubious_neighbours(instance, word);
  // Runs after the two rules above so that their new rejections count towards the fraction.
  if (s.mostly_reject_mode == 1) reject_mostly_rejects(instance, word);
  if (s.no_alphanum_rule) status = no_alphanum_rule(instance, word, row);
  return status;
}

int read_confusion_sets(sdk_instance* instance, char character, STRING* out) {
  if (!instance || !instance->engine || !out) return VK_ERR_INVALID_PARAMETER;
  int status = out->assign_text("");
  if (status != 1) return status;
  // The flag is set only once the text is stored, so a failed load is tried again on the next
  // call. Tokens are kept one per line, which the search below relies on.
  if (!instance->confusion_sets_loaded) {
    std::string path = std::string(instance->engine->data_prefix) + "confsets";
    FILE* file = sdk_fopen(path.c_str(), "r", __LINE__, __FILE__);
    if (!file) {
      // The caller gets status 1 and an empty result here, so only the instance error tells this
      // from a character that is in no set.
      sdk_set_instance_error(instance, kConfusionFileError, L"cannot open the confusion sets");
      return 1;
    }
    std::string all;
    char token[256];
    // The width of 255 leaves room in the buffer for the terminator.
    while (fscanf(file, "%255s", token) == 1) {  // a longer token is read in pieces
      all += token;
      all += '\n';
    }
    sdk_fclose(file, __LINE__, __FILE__);
    status = instance->confusion_sets.assign_text(all.c_str());
    if (status != 1) return status;
    instance->confusion_sets_loaded = true;
  }
  const char* sets = instance->confusion_sets.string();
  for (const char* line = sets; *line;) {
    const char* end = strchr(line, '\n');
    size_t length = end ? static_cast<size_t>(end - line) : strlen(line);
    // The search is by single bytes and the first set in file order wins. A zero character loads
    // the table but finds nothing.
    if (character && memchr(line, character, length)) return out->assign_text(std::string(line, length).c_str());
    // The last line may lack a newline; stepping over one that is not there would pass the
    // terminator.
    line += length + (end ? 1 : 0);
  }
  return 1;
}
