/*
 * Reads a table of confusable character sequences, in text or binary form, and files its entries
 * in lists indexed by the id of the first wrong character. LoadUnicharAmbigs takes the header,
 * then parses one record at a time and hands it to file_entry, which adds the correct text and its
 * fragments to the character set and links the entry into a sorted list. The set must be loaded
 * first, since a record naming a character it lacks is dropped. The set grows while records are
 * read, so the id-indexed vectors are lengthened on demand. Linked entries belong to the lists
 * until clear() frees them.
 */
#include "ccutil/ambiguities.h"

#include <new>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"

namespace {

constexpr int kBinaryCharSize = 4;
constexpr int kHeaderUnreadable = -7;

// The lists know their elements as SLINK, so the cast is needed to delete the whole AmbigSpec.
void destroy_ambig_spec(SLINK* link) { delete static_cast<AmbigSpec*>(link); }

// Assembles the number from little-endian bytes, whatever the byte order of the machine. A short
// read leaves value untouched; ended may be null, as it is for the header.
bool read_int(SDK_FILE* file, int* value, bool* ended) {
  uint8_t raw[4];
  if (file->read(raw, 4) != 4) {
    if (ended) *ended = true;
    return false;
  }
  *value = static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                                static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24);
  return true;
}

// Ids a later line may name (fragments filed by earlier lines) can lie
// beyond the size the vectors were given at the start.
template <typename T>
int cover_index(GenericVector<T*>* vector, int index) {
  // With size 3 and index 5, three nulls are pushed and the size becomes 6. A null element means
  // that the id has no list yet.
  while (vector->size() <= index) {
    int status = vector->push_back(nullptr);
    if (status != ENGINE_OK) return status;
  }
  return ENGINE_OK;
}

}  // namespace

AmbigSpec::AmbigSpec() : correct_id(-1), type(NOT_AMBIG), wrong_count(0) {
  wrong_ids[0] = -1;
  correct_fragment_ids[0] = -1;
}

// Compares the wrong ids one by one up to the -1 that ends each array, so a sequence sorts before
// its own extensions: {5} < {5, 7} < {6}. Without the -1 in both arrays the loop would not stop.
int ambig_spec_order(const void* a, const void* b) {
  const AmbigSpec* x = *static_cast<const AmbigSpec* const*>(a);
  const AmbigSpec* y = *static_cast<const AmbigSpec* const*>(b);
  for (int i = 0;; ++i) {
    if (x->wrong_ids[i] == -1) return y->wrong_ids[i] == -1 ? 0 : -1;
    if (y->wrong_ids[i] == -1) return 1;
    if (x->wrong_ids[i] != y->wrong_ids[i]) return x->wrong_ids[i] < y->wrong_ids[i] ? -1 : 1;
  }
}

void free_ambig_lists(AmbigSpec_LIST_VECTOR* lists) {
  if (!lists) return;
  for (int i = 0; i < lists->size(); ++i) {
    AmbigSpec_LIST* list = (*lists)[i];
    if (!list) continue;
    // Frees the entries before the list head that leads to them. The vector keeps its length, with
    // null in place of each freed list.
    list->internal_clear(destroy_ambig_spec);
    delete list;
    (*lists)[i] = nullptr;
  }
}

int copy_ambig_list(const AmbigSpec_LIST& source, AmbigSpec_LIST* copy) {
  if (!copy) return ENGINE_OK;
  SLINK* p = source.first();
  if (!p) return ENGINE_OK;
  // The list is a ring: the walk ends on coming back to the first element, not on a null link.
  do {
    AmbigSpec* made = new (std::nothrow) AmbigSpec(*static_cast<const AmbigSpec*>(p));
    if (!made) {
      // A failed copy is emptied completely, including anything it held before the call.
      copy->internal_clear(destroy_ambig_spec);
      return ENGINE_NO_MEMORY;
    }
    // The copy constructor also copied the link, which still points into the source ring.
    made->next = nullptr;
    copy->append_element(made);
    p = p->next;
  } while (p != source.first());
  return ENGINE_OK;
}

// Splits the line in place, so its text is destroyed. With version 1, "2 r n 1 m 1" gives
// wrong_count 2, the ids of r and n followed by -1, correct_text "m" and type 1. On false the
// outputs may be partly filled.
bool parse_ambig_line(int version, const CHAR_CODE_SET& set, char* line, int* wrong_count, int* wrong_ids,
                      int* correct_count, char* correct_text, int* type) {
  size_t length = strlen(line);
  // The newline is not a separator here; left in place it would stick to the last token and spoil
  // its lookup.
  if (length > 0 && line[length - 1] == '\n') line[length - 1] = 0;
  char* save = nullptr;
  const char* sep = " \t";
  char* token = strtok_r(line, sep, &save);
  if (!token || sscanf(token, "%d", wrong_count) != 1 || *wrong_count < 1 || *wrong_count > kMaxAmbigSize)
    return false;
  for (int i = 0; i < *wrong_count; ++i) {
    token = strtok_r(nullptr, sep, &save);
    if (!token || !set.contains_unichar(token)) return false;
    wrong_ids[i] = set.unichar_to_id(token);
  }
  wrong_ids[*wrong_count] = -1;
  token = strtok_r(nullptr, sep, &save);
  if (!token || sscanf(token, "%d", correct_count) != 1 || *correct_count < 1 || *correct_count > kMaxAmbigSize)
    return false;
  correct_text[0] = 0;
  for (int i = 0; i < *correct_count; ++i) {
    token = strtok_r(nullptr, sep, &save);
    // The lookup also bounds the strcat: a text in the set has at most 24 bytes, and ten of them
    // plus the terminator fit kAmbigCorrectTextSize.
    if (!token || !set.contains_unichar(token)) return false;
    strcat(correct_text, token);
  }
  *type = NOT_AMBIG;
  if (version > 0) {
    token = strtok_r(nullptr, sep, &save);
    if (!token || sscanf(token, "%d", type) != 1) return false;
  }
  return true;
}

// One binary record; ended (when given) becomes true on a short read.
static bool read_binary_ambig_record(int version, const CHAR_CODE_SET& set, SDK_FILE* file, int* wrong_count,
                                     int* wrong_ids, int* correct_count, char* correct_text, int* type,
                                     bool* ended) {
  // The fifth byte stays zero, so a character that fills all four bytes is still terminated.
  char text[kBinaryCharSize + 1] = {};
  if (!read_int(file, wrong_count, ended) || *wrong_count < 1 || *wrong_count > kMaxAmbigSize) return false;
  for (int i = 0; i < *wrong_count; ++i) {
    if (file->read(text, kBinaryCharSize) != kBinaryCharSize) {
      *ended = true;
      return false;
    }
    if (!set.contains_unichar(text)) return false;
    wrong_ids[i] = set.unichar_to_id(text);
  }
  wrong_ids[*wrong_count] = -1;
  if (!read_int(file, correct_count, ended) || *correct_count < 1 || *correct_count > kMaxAmbigSize) return false;
  correct_text[0] = 0;
  for (int i = 0; i < *correct_count; ++i) {
    if (file->read(text, kBinaryCharSize) != kBinaryCharSize) {
      *ended = true;
      return false;
    }
    if (!set.contains_unichar(text)) return false;
    strcat(correct_text, text);
  }
  *type = NOT_AMBIG;
  if (version > 0 && !read_int(file, type, ended)) return false;
  return true;
}

bool read_binary_ambig(int version, const CHAR_CODE_SET& set, SDK_FILE* file, int* wrong_count, int* wrong_ids,
                       int* correct_count, char* correct_text, int* type) {
  bool ended = false;
  return file && read_binary_ambig_record(version, set, file, wrong_count, wrong_ids, correct_count, correct_text,
                                          type, &ended);
}

// Completes the entry and links it into the list of its first wrong id. On ENGINE_OK the list owns
// the entry; on any other status it is not linked and the caller must delete it. Texts already
// inserted into the set stay there in either case.
int UnicharAmbigs::file_entry(AmbigSpec_LIST_VECTOR* lists, int wrong_count, const int* wrong_ids,
                              int correct_count, const char* correct_text, int type, AmbigSpec* entry,
                              CHAR_CODE_SET* set) {
  entry->type = type;
  // For a one-to-one pair both ids are brought to lower case through other_case_id. If wrong is
  // "A" and correct is "a", both end at the id of "a" and the entry becomes CASE_AMBIG, whatever
  // type the record gave.
  if (wrong_count == 1 && correct_count == 1) {
    int wrong = wrong_ids[0];
    if (!set->slots[wrong].is_lower) wrong = set->slots[wrong].other_case_id;
    int correct = set->unichar_to_id(correct_text);
    if (correct >= 0 && !set->slots[correct].is_lower) correct = set->slots[correct].other_case_id;
    if (correct >= 0 && wrong == correct) entry->type = CASE_AMBIG;
  }
  for (int i = 0; i <= wrong_count; ++i) entry->wrong_ids[i] = i < wrong_count ? wrong_ids[i] : -1;
  entry->wrong_count = wrong_count;

  // Inserting may reallocate the slots, so they are indexed anew afterwards and no slot reference
  // may be held across this call.
  int status = set->unichar_insert(correct_text);
  if (status != ENGINE_OK) return status;
  entry->correct_id = set->unichar_to_id(correct_text);
  // A text the set cannot hold (over 24 bytes) leaves nothing to file.
  if (entry->correct_id < 0) return ENGINE_NO;
  if (correct_count > 1) set->slots[entry->correct_id].is_char_sequence = true;

  for (int j = 0; j < wrong_count; ++j) {
    int id = entry->correct_id;
    // With several wrong characters, each one stands for a piece of the correct text: r n for m
    // yields "|m|0|2" and "|m|1|2". A single wrong character uses correct_id itself.
    if (wrong_count > 1) {
      char fragment[kAmbigCorrectTextSize + 32];
      snprintf(fragment, sizeof fragment, "|%s%c%d%c%d", correct_text, '|', j, '|', wrong_count);
      status = set->unichar_insert(fragment);
      if (status != ENGINE_OK) return status;
      id = set->unichar_to_id(fragment);
      // The fragment has to fit 24 bytes too. A 20-byte correct text split in two makes 25 bytes,
      // is not inserted, and the entry is given up.
      if (id < 0) return ENGINE_NO;
    }
    entry->correct_fragment_ids[j] = id;
  }
  entry->correct_fragment_ids[wrong_count] = -1;

  // Must come before the element is taken by reference, since wrong_ids[0] may be an id created by
  // an earlier record.
  status = cover_index(lists, wrong_ids[0]);
  if (status != ENGINE_OK) return status;
  AmbigSpec_LIST*& list = (*lists)[wrong_ids[0]];
  if (!list) {
    list = new (std::nothrow) AmbigSpec_LIST;
    if (!list) return ENGINE_NO_MEMORY;
  }
  list->add_sorted(ambig_spec_order, entry);
  return ENGINE_OK;
}

int UnicharAmbigs::LoadUnicharAmbigs(const sdk_engine* engine, SDK_FILE* file, bool binary, int64_t end_offset,
                                     CHAR_CODE_SET* set) {
  if (!file || !set) return ENGINE_OK;
  // The slot count is taken once, before the records add texts to the set.
  for (int i = 0, n = set->slot_count; i < n; ++i) {
    int status = replace_lists.push_back(nullptr);
    if (status == ENGINE_OK) status = ambiguity_lists.push_back(nullptr);
    if (status == ENGINE_OK) status = definite_ids.push_back(nullptr);
    if (status != ENGINE_OK) return status;
  }
  char* buffer = static_cast<char*>(malloc(kAmbigLineSize));
  if (!buffer) return ENGINE_NO_MEMORY;
  int version = 0;
  int count = 0;
  bool pending = false;  // a text table whose first line is already an entry
  if (binary) {
    if (!read_int(file, &version, nullptr) || !read_int(file, &count, nullptr)) {
      free(buffer);
      return kHeaderUnreadable;
    }
  } else {
    bool got = sdk_file_read_line(file, buffer, kAmbigLineSize);
    engine_check(got && strlen(buffer) > 0, "fgets(buffer, kBufferSize, file->fp()) != NULL && strlen(buffer) > 0",
                 __FILE__, __LINE__);
    // A leading "v1" sets version 1, which makes a type field mandatory in each record. Any other
    // first line is an entry itself and is kept in buffer for the loop.
    if (got && buffer[0] == 'v')
      version = atoi(buffer + 1);
    else
      pending = got;
  }

  int wrong_ids[kMaxAmbigSize + 1];
  char correct_text[kAmbigCorrectTextSize];
  for (int record = 0;; ++record) {
    int wrong_count = 0, correct_count = 0, type = 0;
    bool parsed;
    if (binary) {
      if (record >= count) break;
      bool ended = false;
      parsed = read_binary_ambig_record(version, *set, file, &wrong_count, wrong_ids, &correct_count, correct_text,
                                        &type, &ended);
      if (ended) break;
    } else {
      if (!pending) {
        // Tested before reading, so a line that starts ahead of end_offset is read whole. A
        // negative offset reads on to the end of the file.
        if (end_offset >= 0 && file->tell() >= end_offset) break;
        if (!sdk_file_read_line(file, buffer, kAmbigLineSize)) break;
      }
      pending = false;
      parsed = parse_ambig_line(version, *set, buffer, &wrong_count, wrong_ids, &correct_count, correct_text, &type);
    }
    if (!parsed) continue;
    AmbigSpec* entry = new (std::nothrow) AmbigSpec;
    if (!entry) {
      free(buffer);
      return ENGINE_NO_MEMORY;
    }
    // The list is picked by the type in the record, not by entry->type, which file_entry may
    // change to CASE_AMBIG.
    int status = file_entry(type == REPLACE_AMBIG ? &replace_lists : &ambiguity_lists, wrong_count, wrong_ids,
                            correct_count, correct_text, type, entry, set);
    if (status == ENGINE_NO) {
      delete entry;
      continue;
    }
    if (status != ENGINE_OK) {
      delete entry;
      free(buffer);
      return status;
    }
    if (engine && engine->use_definite_ambiguities && wrong_count == 1 && correct_count == 1 &&
        type == DEFINITE_AMBIG) {
      // The entry already belongs to its list here, so a failure must not delete it. What was
      // filed before a failure stays until clear().
      status = cover_index(&definite_ids, wrong_ids[0]);
      if (status == ENGINE_OK) {
        GenericVector<int>*& ids = definite_ids[wrong_ids[0]];
        if (!ids) ids = new (std::nothrow) GenericVector<int>;
        status = ids ? ids->push_back(entry->correct_id) : ENGINE_NO_MEMORY;
      }
      if (status != ENGINE_OK) {
        free(buffer);
        return status;
      }
    }
  }
  free(buffer);
  return ENGINE_OK;
}

// The elements are freed before the vectors that hold their pointers are emptied. Calling it
// again, as the destructor does, finds empty vectors.
void UnicharAmbigs::clear() {
  free_ambig_lists(&replace_lists);
  free_ambig_lists(&ambiguity_lists);
  for (int i = 0; i < definite_ids.size(); ++i) delete definite_ids[i];
  definite_ids.clear();
  replace_lists.clear();
  ambiguity_lists.clear();
}
