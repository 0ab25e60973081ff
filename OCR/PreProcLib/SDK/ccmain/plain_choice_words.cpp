/*
 * Converts readings between the engine's id-based word choices and plain string records, and hands
 * them to the dictionary. from_plain_choice is the shared step: keep_better_choice and
 * log_plain_choice build a temporary word choice through it and drop that choice if it fails. In
 * the other direction plain_choices_of_word turns the blob choices of each position into
 * one-character records, which the caller owns.
 */
#include "ccmain/plain_choice_words.h"

#include <new>
#include <string.h>

#include "ccmain/plain_choice.h"
#include "ccstruct/choices.h"
#include "ccutil/char_code_set.h"
#include "classify/classifier.h"

namespace {

constexpr int kMaxCharacterBytes = 24;
constexpr int kChoicesPerWord = 40;

void free_plain_list(PLAIN_CHOICE_LIST* list) {
  if (!list) return;
  for (int i = 0; i < list->size(); ++i) PLAIN_CHOICE_free((*list)[i]);
  delete list;
}

}  // namespace

// Characters are appended as they are checked, so a failure midway leaves the earlier ones in the
// word.
int from_plain_choice(const PLAIN_CHOICE* plain, const CHAR_CODE_SET* set, WORD_CHOICE* word) {
  if (!plain) return 1;
  if (!set || !word) return -13;
  const char* text = plain->text ? plain->text : "";
  const char* lengths = plain->lengths ? plain->lengths : "";
  size_t text_length = strlen(text);
  size_t offset = 0;
  for (size_t n = 0; lengths[n]; ++n) {
    // Read as unsigned, so a byte above 127 does not turn negative. Lengths 1, 2, 1 take the
    // characters at offsets 0, 1 and 3.
    size_t bytes = static_cast<uint8_t>(lengths[n]);
    // The lengths come with the choice: one that leaves the text is refused.
    if (bytes == 0 || offset + bytes > text_length) return -13;
    int id = set->unichar_to_id_len(text + offset, static_cast<int>(bytes));
    if (id < 0) return -13;
    // A zero byte ends the counts as a string, so characters from there on get one piece.
    uint8_t pieces = plain->piece_counts && strlen(plain->piece_counts) > n
                         ? static_cast<uint8_t>(plain->piece_counts[n]) : 1;
    int status = word->append_unichar_id(id, pieces, 0, 0, 0, 0.0f, 0.0f);
    if (status != 1) return status;
    offset += bytes;
  }
  word->rating = plain->rating;
  word->certainty = plain->certainty;
  word->permuter = plain->origin;
  word->mark = plain->fragment_mark;
  return 1;
}

// Takes ownership of plain on every path once out is valid; word is deleted only after its
// replacement is complete.
int keep_better_choice(const CHAR_CODE_SET* set, WORD_CHOICE* word, PLAIN_CHOICE* plain, WORD_CHOICE** out) {
  if (!out) return -13;
  *out = word;
  if (!plain) return 1;
  if (word && (plain->rating > word->rating || !plain->text)) {
    PLAIN_CHOICE_free(plain);
    return 1;
  }
  if (!plain->text) {  // no word to keep and nothing to build from
    PLAIN_CHOICE_free(plain);
    return 1;
  }
  WORD_CHOICE* made = new (std::nothrow) WORD_CHOICE;
  int status = made ? made->init_capacity(8) : 2;
  if (status == 1) status = from_plain_choice(plain, set, made);
  if (status != 1) {
    // The word choice stays when the plain one cannot be turned into one.
    delete made;
    PLAIN_CHOICE_free(plain);
    return status;
  }
  delete word;
  PLAIN_CHOICE_free(plain);
  *out = made;
  return 1;
}

int text_is_dictionary_word(Classifier* recogniser, const char* text, bool numbers_ok, int32_t* code) {
  if (!recogniser || !text || !code) return -13;
  *code = 0;
  WORD_CHOICE word;
  int status = word.from_text(text, &recogniser->classes());
  if (status != 1) return status;
  return recogniser->dict.valid_word(word, numbers_ok, code);
}

int log_plain_choice(Classifier* recogniser, sdk_instance* instance, const PLAIN_CHOICE* plain) {
  if (!recogniser || !plain) return -13;
  WORD_CHOICE word;
  int status = word.init_capacity(8);
  if (status == 1) status = from_plain_choice(plain, &recogniser->classes(), &word);
  if (status != 1) return status;
  return recogniser->dict.LogNewChoice(instance, word, nullptr, false, 1.0f);
}

int plain_choices_of_word(Classifier* recogniser, BLOB_CHOICE_LIST* const* lists, int32_t count,
                          const CHAR_CODE_SET* set, GenericVector<PLAIN_CHOICE_LIST*>** out) {
  if (!out) return -13;
  *out = nullptr;
  if (!recogniser || !set || count < 0 || (count > 0 && !lists)) return -13;
  auto* result = new (std::nothrow) GenericVector<PLAIN_CHOICE_LIST*>;
  if (!result || result->reserve(kChoicesPerWord) != 1) {
    delete result;
    return 2;
  }
  int status = 1;
  for (int32_t i = 0; i < count && status == 1; ++i) {
    auto* list = new (std::nothrow) PLAIN_CHOICE_LIST;
    if (!list) {
      status = 2;
      break;
    }
    // The list joins the result before it is filled, so one call at the end frees whatever was
    // built when a later step fails.
    if (result->push_back(list) != 1) {
      delete list;
      status = 2;
      break;
    }
    // A position without choices keeps its empty list, so index i of the result still matches
    // lists[i].
    if (!lists[i]) continue;
    const BLOB_CHOICE* first = lists[i]->first_choice();
    const BLOB_CHOICE* c = first;
    if (!c) continue;
    do {
      char character[kMaxCharacterBytes + 1] = {};
      const char* name = set->id_to_unichar(c->unichar_id);
      // The buffer is zeroed and one byte longer than the copy limit, so the text stays
      // terminated; a longer name is cut at 24 bytes.
      if (name) strncpy(character, name, kMaxCharacterBytes);
      char lengths[2] = {static_cast<char>(strlen(character)), 0};
      PLAIN_CHOICE* plain = PLAIN_CHOICE_new();
      if (!plain) {
        status = 2;
        break;
      }
      // Needed before set, which would otherwise free the unset pointers of a malloc'd record.
      plain->clear();
      plain->origin = 0;
      status = plain->set(character, lengths, c->config, 0, "\1", c->rating, c->certainty);
      if (status == 1) status = list->push_back(plain);
      if (status != 1) {
        PLAIN_CHOICE_free(plain);
        break;
      }
      // The choices form a ring, so the walk ends on returning to the first.
      c = static_cast<const BLOB_CHOICE*>(c->next);
    } while (c != first);
  }
  if (status != 1) {
    free_plain_choice_lists(result);
    return status;
  }
  *out = result;
  return 1;
}

void free_plain_choice_lists(GenericVector<PLAIN_CHOICE_LIST*>* lists) {
  if (!lists) return;
  for (int i = 0; i < lists->size(); ++i) free_plain_list((*lists)[i]);
  delete lists;
}
