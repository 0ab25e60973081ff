#include "ccmain/word_output.h"

#include <stdio.h>
#include <string.h>

#include <new>
#include <string>

#include "Engine/sdk_instance.h"
#include "ccmain/reject_map_rules.h"
#include "ccmain/text_pattern.h"
#include "ccmain/word_chars_output.h"
#include "ccstruct/choices.h"
#include "ccstruct/page_result.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/werd.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

namespace {

const CHAR_CODE_SLOT* slot_of(const sdk_instance* instance, int32_t id) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  return set && id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
}

bool is_space_id(const sdk_instance* instance, int32_t id) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  return set && id >= 0 && id < set->slot_count && strcmp(set->id_to_unichar(id), " ") == 0;
}

void accept(REJECT_FLAGS& flags) { flags.setrej_minimal_rej_accept(); }

// Drops the first character of a word with its map entry, blob and choice list.
int drop_first_character(sdk_instance* instance, WERD_RES* word) {
  WORD_CHOICE* choice = word->best_choice;
  int status = choice->remove_unichar_ids(0, 1);
  if (status != 1) return status;
  if (choice->blob_choices && !choice->blob_choices->is_empty()) {
    SLINK_ITERATOR it(&choice->blob_choices->cells);
    PTR_CELL* cell = static_cast<PTR_CELL*>(it.extract());
    BLOB_CHOICE_LIST::delete_list(cell->data);
    delete cell;
  }
  status = choice->string_and_lengths(instance->current_char_set, &choice->text, &choice->unichar_lengths);
  if (status != 1) return status;
  if (word->reject_map.length() > 0) {
    status = word->reject_map.remove_pos(0);
    if (status != 1) return status;
  }
  if (word->outword && !word->outword->blobs.is_empty()) {
    SLINK_ITERATOR it(&word->outword->blobs);
    POLY_BLOB::destroyer(it.extract());
  }
  return 1;
}

// The garbage path: a reject marker or a line break instead of the word.
int output_garbage_word(sdk_instance* instance, WERD_RES* word, uint8_t line_end_code, bool last_of_unit) {
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  const WERD* source = word->source_word;
  const bool line_start = source && source->flag(W_FIRST_IN_ROW);
  const bool ends_line = source && source->flag(W_LAST_IN_ROW);
  const bool blanks = source && source->blank_count > 0;
  const bool fuzzy = source && (source->flags & kWordFuzzySpaces) != 0;
  std::string map_text, replacement;
  auto line_break = [&]() {
    map_text += '\n';
    replacement += static_cast<char>(line_end_code);
    instance->prev_rejected = 0;
    instance->prev_line_ended = 1;
    instance->prev_space_end = 0;
  };
  auto marker = [&]() {
    if (s.accept_all_rejects || s.suspect_grade == 0) {
      map_text += '1';
      replacement += s.reject_marker[0];
    } else {
      map_text += '0';
      replacement.append("\x14\x01\x01\x02\x01\x01", 6);
    }
    instance->prev_space_end = 1;
    instance->prev_rejected = 1;
    instance->prev_line_ended = 0;
    instance->prev_unit_closed = 0;
    if (ends_line || last_of_unit) line_break();
  };
  bool space_due = !line_start && blanks && !fuzzy && (!instance->prev_rejected || word->garbage_mode == 1);
  if (space_due) {
    map_text += '1';
    replacement += ' ';
    marker();
  } else if (word->garbage_mode != 3 && !instance->prev_space_end) {
    marker();
  } else if (last_of_unit) {
    if (instance->prev_unit_closed)
      marker();
    else
      line_break();
  } else if (ends_line && !instance->prev_line_ended) {
    line_break();
  }
  if (s.write_map_file && instance->map_file) fputs(map_text.c_str(), instance->map_file);
  WORD_CHOICE* made = new (std::nothrow) WORD_CHOICE;
  if (!made) return 2;
  int status = made->from_text(replacement.c_str(), instance->current_char_set);
  if (status != 1) {
    delete made;
    return status;
  }
  delete word->third_choice;
  word->third_choice = made;
  if (last_of_unit) instance->prev_unit_closed = 1;
  return 1;
}

bool char_is_digit(const sdk_instance* instance, const char* text, int32_t length) {
  const CHAR_CODE_SET* set = instance->current_char_set;
  if (!set) return false;
  const CHAR_CODE_SLOT* slot = slot_of(instance, set->unichar_to_id_len(text, length));
  return slot && slot->is_digit;
}

}  // namespace

int32_t count_alpha_ids(const sdk_instance* instance, const WORD_CHOICE* choice) {
  int32_t n = 0;
  for (int32_t i = 0; choice && i < choice->length(); ++i) {
    const CHAR_CODE_SLOT* slot = slot_of(instance, choice->unichar_ids[i]);
    n += slot && slot->is_alpha;
  }
  return n;
}

int32_t count_alnum_ids(const sdk_instance* instance, const WORD_CHOICE* choice) {
  int32_t n = 0;
  for (int32_t i = 0; choice && i < choice->length(); ++i) {
    const CHAR_CODE_SLOT* slot = slot_of(instance, choice->unichar_ids[i]);
    n += slot && (slot->is_alpha || slot->is_digit);
  }
  return n;
}

bool numeric_like(const sdk_instance* instance, const char* text, const char* lengths) {
  if (!instance || !text || !lengths) return false;
  const int32_t n = static_cast<int32_t>(strlen(lengths));
  int32_t pos = 0, offset = 0;
  auto len = [&](int32_t i) { return static_cast<int32_t>(static_cast<uint8_t>(lengths[i])); };
  auto one_byte_in = [&](int32_t i, int32_t at, const char* set) {
    return i < n && len(i) == 1 && text[at] && strchr(set, text[at]) != nullptr;
  };
  if (one_byte_in(pos, offset, "(")) offset += len(pos++);
  if (one_byte_in(pos, offset, "$+-.")) offset += len(pos++);
  if (pos == n) return true;
  bool after_digit = false;
  while (pos < n) {
    if (char_is_digit(instance, text + offset, len(pos))) {
      after_digit = true;
    } else if (after_digit && one_byte_in(pos, offset, ",-.") && pos + 1 < n &&
               char_is_digit(instance, text + offset + 1, len(pos + 1))) {
      after_digit = false;
    } else {
      break;
    }
    offset += len(pos++);
  }
  if (pos == n) return after_digit;
  if (!after_digit) return false;
  const char* rest = text + offset;
  return strcmp(rest, "%") == 0 || strcmp(rest, ")") == 0 || strcmp(rest, "%)") == 0;
}

int32_t word_first_accepted_id(const sdk_instance* instance, WERD_RES* word) {
  for (int16_t i = 0; i < word->reject_map.length() && i < word->best_choice->length(); ++i)
    if (!word->reject_map[i].rejected()) return word->best_choice->unichar_ids[i];
  const CHAR_CODE_SET* set = instance->current_char_set;
  return set ? set->unichar_to_id(instance->engine->reject_marker) : -1;
}

int mark_word_suspects(sdk_instance* instance, WERD_RES* word) {
  if (!instance || !instance->engine || !word || !word->best_choice) return VK_ERR_INVALID_PARAMETER;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  REJECT_MAP& map = word->reject_map;
  WORD_CHOICE* choice = word->best_choice;
  const int16_t n = map.length() < choice->length() ? map.length() : static_cast<int16_t>(choice->length());
  if (s.suspect_grade == 0) {
    for (int16_t i = 0; i < n; ++i)
      if (map[i].rejected()) accept(map[i]);
    return 1;
  }
  if (s.suspect_grade > 2 || s.suspect_grade < 0) return 1;

  int32_t dict_type = 0;
  int status = safe_dict_word(instance, choice, &dict_type);
  if (status != 1) return status;
  if (dict_type > 0 && count_alpha_ids(instance, choice) > s.suspect_short_length) {
    for (int16_t i = 0; i < n; ++i) {
      const CHAR_CODE_SLOT* slot = slot_of(instance, choice->unichar_ids[i]);
      if (map[i].rejected() && slot && slot->is_alpha) accept(map[i]);
    }
  }
  const double per_char = choice->length() > 0 ? static_cast<double>(choice->rating) / choice->length() : 0.0;
  if (per_char >= s.suspect_rating_limit) return 1;
  if (word->whole_word_accepted || per_char < s.suspect_certainty_limit) {
    for (int16_t i = 0; i < n; ++i)
      if (map[i].rejected() && !is_space_id(instance, choice->unichar_ids[i])) accept(map[i]);
  }
  const uint16_t area_rejects = REJECT_FLAGS::R_DOC | REJECT_FLAGS::R_BLOCK | REJECT_FLAGS::R_ROW;
  for (int16_t i = 0; i < n; ++i)
    if (map[i].rejected() && (map[i].words[1] & area_rejects)) accept(map[i]);
  if (s.suspect_grade != 1) return 1;

  // The 1/I/l conflict and its re-check.
  const uint16_t conflicts = REJECT_FLAGS::R_CONFLICT_CHAR | REJECT_FLAGS::R_CONFLICT_NO_ALNUM;
  if (!s.suspect_short_only || choice->length() <= s.suspect_short_length) {
    const uint16_t flags = static_cast<uint16_t>(conflicts | (s.suspect_short_only ? 0 : REJECT_FLAGS::R_MM));
    for (int16_t i = 0; i < n; ++i)
      if (map[i].rejected() && (map[i].words[0] & flags)) accept(map[i]);
  }
  int32_t pattern = 0;
  status = classify_word_text_pattern(instance->current_char_set, instance, choice->text.string(),
                                      choice->unichar_lengths.string(), &pattern);
  if (status != 1) return status;
  if (pattern == TEXT_PATTERN_NONE &&
      !numeric_like(instance, choice->text.string(), choice->unichar_lengths.string()))
    return 1;
  if (choice->length() > s.suspect_short_length) {
    for (int16_t i = 0; i < n; ++i) {
      if (!map[i].rejected()) continue;
      if (!map[i].perm_rejected() || (map[i].words[0] & (conflicts | REJECT_FLAGS::R_MM))) accept(map[i]);
    }
  }
  return 1;
}

int output_word(sdk_instance* instance, PAGE_RESULT_ITERATOR* iterator, uint8_t line_end_code, bool last_of_unit,
                bool write_records) {
  if (!instance || !instance->engine || !iterator) return VK_ERR_INVALID_PARAMETER;
  WERD_RES* word = iterator->word;
  if (!word || !word->best_choice || word->best_choice->length() == 0 || word->best_choice->text.length() == 0 ||
      word->best_choice->unichar_lengths.length() == 0)
    return 1;
  const OUTPUT_ENGINE_SETTINGS& s = *instance->engine;
  if (word->garbage_mode != 0 && !s.output_garbage_words && !s.mark_unrecognised)
    return output_garbage_word(instance, word, line_end_code, last_of_unit);

  const WERD* source = word->source_word;
  const bool repeat_code = s.write_repeat_codes && source && source->flag(kWordRepeatedChar);
  const bool blanks = source && source->blank_count > 0;
  instance->prev_rejected = 0;
  instance->prev_line_ended = line_end_code ? 1 : 0;
  instance->prev_unit_closed = last_of_unit ? 1 : 0;

  WORD_CHOICE* choice = word->best_choice;
  if (s.drop_initial_space && instance->prev_space_end && !blanks && !repeat_code &&
      is_space_id(instance, choice->unichar_ids[0])) {
    int status = drop_first_character(instance, word);
    if (status != 1) return status;
  }

  if (line_end_code || repeat_code) {
    instance->prev_space_end = 0;
  } else if (word->reject_map.length() == 0) {
    if (blanks) instance->prev_space_end = 0;
  } else {
    instance->prev_space_end = choice->length() > 0 && is_space_id(instance, choice->unichar_ids[choice->length() - 1]);
  }
  if (choice->length() == 0) return 1;  // only the dropped space was there

  if (!engine_check(choice->length() == word->reject_map.length(),
                    "word->best_choice->length() == word->reject_map.length()", __FILE__, __LINE__))
    return VK_ERR_INVALID_PARAMETER;
  int status = mark_word_suspects(instance, word);
  if (status != 1) return status;

  STRING text, lengths;
  if (repeat_code) {
    int32_t id = word_first_accepted_id(instance, word);
    const char* shown = instance->current_char_set && id >= 0 ? instance->current_char_set->id_to_unichar(id) : "";
    std::string bytes = std::string("|^~R") + shown;
    std::string lens = "\x01\x01\x01\x01";
    lens += static_cast<char>(strlen(shown));
    status = text.assign_text(bytes.c_str());
    if (status == 1) status = lengths.assign_text(lens.c_str());
  } else {
    status = choice->string_and_lengths(instance->current_char_set, &text, &lengths);
    for (int16_t i = 0; status == 1 && i < word->reject_map.length(); ++i) {
      REJECT_FLAGS& flags = word->reject_map[i];
      if (!flags.rejected()) continue;
      if (s.accept_all_rejects || (instance->accept_non_space && !is_space_id(instance, choice->unichar_ids[i])))
        accept(flags);
    }
  }
  if (status != 1) return status;

  const char* shown = text.string();
  bool count_only = strcmp(shown, "~") == 0 || strcmp(shown, " ") == 0 || !write_records;
  if (!count_only) {
    const TEXT_BLOCK* block = iterator->block ? iterator->block->block : nullptr;
    status = output_word_chars(instance, word, block, iterator->row, &text, &lengths, instance->current_char_set);
    if (status != 1) return status;
  }
  instance->output_word_count += 1;
  instance->output_char_count += choice->length();
  return 1;
}
