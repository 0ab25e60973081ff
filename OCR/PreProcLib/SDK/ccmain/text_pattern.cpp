/*
 * Sorts a word's text into one of the TEXT_PATTERN classes by walking its characters from the
 * left. classify_word_text_pattern checks that the byte lengths fit the text, tries word_pattern,
 * and turns to abbreviation when that finds nothing. Both take the CHAR_WALK by value, so the
 * second try starts again at the first character. Letter case comes from the character set, while
 * punctuation is compared as single bytes with the engine's settings.
 */
#include "ccmain/text_pattern.h"

#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"

namespace {
constexpr int32_t kMaxPatternCharacters = 20;

// A walk over the characters of a text by their byte lengths.
struct CHAR_WALK {
  const CHAR_CODE_SET* set;
  const char* text;
  const uint8_t* lengths;
  int32_t count;
  int32_t index = 0;
  int32_t offset = 0;

  bool ended() const { return index >= count; }
  int32_t length() const { return ended() ? 0 : lengths[index]; }
  const char* at() const { return text + offset; }
  bool one_byte() const { return length() == 1; }
  void skip() {
    offset += length();
    ++index;
  }
  // Null at the end, without a set or for an unknown character, which then counts as neither upper
  // nor lower case.
  const CHAR_CODE_SLOT* slot() const {
    if (ended() || !set) return nullptr;
    int id = set->unichar_to_id_len(at(), length());
    return id >= 0 && id < set->slot_count ? &set->slots[id] : nullptr;
  }
  bool upper() const {
    const CHAR_CODE_SLOT* s = slot();
    return s && s->is_upper;
  }
  bool lower() const {
    const CHAR_CODE_SLOT* s = slot();
    return s && s->is_lower;
  }
  // strchr also finds the terminating zero, so a zero byte is ruled out first.
  bool one_byte_in(const char* characters) const {
    return one_byte() && *at() != 0 && strchr(characters, *at()) != nullptr;
  }
};

// The walk must end exactly after the optional parts. With min_initial_letters at most 5,
// "Smith's" is one capital, four small letters and the possessive, hence TEXT_PATTERN_CAPITALISED.
int32_t word_pattern(CHAR_WALK walk, const OUTPUT_ENGINE_SETTINGS& settings) {
  if (walk.text[0] != 0 && !walk.ended() && walk.one_byte_in(settings.opening_punct_chars)) walk.skip();
  const int32_t first = walk.index;
  int32_t capitals = 0;
  while (!walk.ended() && walk.upper()) {
    walk.skip();
    ++capitals;
  }
  int32_t type = TEXT_PATTERN_UPPER;
  if (capitals <= 1) {
    while (!walk.ended() && walk.lower()) walk.skip();
    if (walk.index - first < settings.min_initial_letters) return TEXT_PATTERN_NONE;
    if (walk.one_byte()) {
      if (*walk.at() == '-') {
        walk.skip();
        // A hyphen may end the text; otherwise two or more small letters must follow it.
        if (!walk.ended()) {
          int32_t after = 0;
          while (!walk.ended() && walk.lower()) {
            walk.skip();
            ++after;
          }
          if (after < 2) return TEXT_PATTERN_NONE;
        }
      } else if (*walk.at() == '\'' && walk.index + 1 < walk.count && walk.lengths[walk.index + 1] == 1 &&
                 walk.at()[1] == 's') {
        walk.skip();
        walk.skip();
      }
    }
    type = capitals == 1 ? TEXT_PATTERN_CAPITALISED : TEXT_PATTERN_LOWER;
  }
  if (!walk.ended() && walk.one_byte_in(settings.trailing_punct_chars1)) walk.skip();
  if (!walk.ended() && walk.one_byte() && walk.index > 0) {
    const char* previous = walk.at() - walk.lengths[walk.index - 1];
    // A doubled mark is refused: with '.' in trailing_punct_chars1, "end.." skips the first stop
    // and then meets the same byte again.
    if (walk.lengths[walk.index - 1] == 1 && *previous == *walk.at()) return TEXT_PATTERN_NONE;
    if (walk.one_byte_in(settings.trailing_punct_chars2)) walk.skip();
  }
  return walk.ended() ? type : TEXT_PATTERN_NONE;
}

// Letters of one case, each followed by a one-byte full stop.
int32_t abbreviation(CHAR_WALK walk) {
  if (walk.ended() || walk.text[0] == 0) return TEXT_PATTERN_NONE;
  const bool upper = walk.upper();
  if (!upper && !walk.lower()) return TEXT_PATTERN_NONE;
  while (!walk.ended()) {
    if (upper ? !walk.upper() : !walk.lower()) return TEXT_PATTERN_NONE;
    walk.skip();
    if (walk.ended() || !walk.one_byte() || *walk.at() != '.') return TEXT_PATTERN_NONE;
    walk.skip();
  }
  return upper ? TEXT_PATTERN_UPPER_ABBREVIATION : TEXT_PATTERN_LOWER_ABBREVIATION;
}
}  // namespace

int classify_word_text_pattern(const CHAR_CODE_SET* set, const sdk_instance* instance, const char* text,
                               const char* lengths, int32_t* result) {
  if (!result) return -13;
  *result = TEXT_PATTERN_NONE;
  if (!set || !instance || !instance->engine || !text || !lengths) return -13;
  // Each byte of lengths is one character's length and strlen stops at a zero, so no character in
  // the walk has length zero.
  size_t count = strlen(lengths);
  if (count > static_cast<size_t>(kMaxPatternCharacters)) return 1;
  // Lengths must stay inside the text: a character past its end is no word.
  size_t text_length = strlen(text), total = 0;
  for (size_t i = 0; i < count; ++i) total += static_cast<uint8_t>(lengths[i]);
  if (total > text_length) return 1;
  CHAR_WALK walk{set, text, reinterpret_cast<const uint8_t*>(lengths), static_cast<int32_t>(count)};
  const OUTPUT_ENGINE_SETTINGS& settings = *instance->engine;
  *result = word_pattern(walk, settings);
  // "U.S." fails as a word, for too few letters or for the characters left over, and is matched
  // here as two pairs of letter and stop.
  if (*result == TEXT_PATTERN_NONE) *result = abbreviation(walk);
  return 1;
}
