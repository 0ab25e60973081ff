// BLOB_CHOICE: one classification of one blob; WORD_CHOICE: one reading of a
// whole word with per-character values, rating (a cost, summed) and
// certainty (a confidence, the word keeps the lowest).
#ifndef ENGINE_CHOICES_H
#define ENGINE_CHOICES_H

#include <float.h>
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "ccutil/engine_string.h"
#include "ccutil/link_lists.h"

class CHAR_CODE_SET;

constexpr uint8_t kPermuterMixed = 10;  // joined from parts of different codes

struct BLOB_CHOICE final : SLINK {
  uint64_t reserved = 0;
  int32_t reserved32 = 0;
  int32_t unichar_id = -1;
  uint8_t config = 0;
  int16_t reserved16 = 0;
  float rating = FLT_MAX;
  float certainty = -FLT_MAX;
  int32_t script_id = -1;
  int16_t value_a = 0;
  int16_t value_c = 0;
  int16_t value_b = 0;

  BLOB_CHOICE() = default;  // the blank choice
  BLOB_CHOICE(int32_t id, uint8_t config_in, int32_t script, int16_t a, int16_t b, float rating_in,
              float certainty_in, int16_t c);
  void copy_from(const BLOB_CHOICE& other);

  static int copier(const SLINK* source, SLINK** out);

  // Made and dropped some hundred thousand times a page: a thread keeps the
  // ones it frees for its next ones instead of the C library.
  static void* operator new(size_t size);
  static void* operator new(size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* choice) noexcept;
  static void operator delete(void* choice, const std::nothrow_t&) noexcept;
};

struct BLOB_CHOICE_LIST : SLINK_LIST {
  BLOB_CHOICE_LIST() = default;
  ~BLOB_CHOICE_LIST() { clear(); }
  void clear();  // the thread's kept choices found once for the whole list
  int deep_copy(const BLOB_CHOICE_LIST& source) { return SLINK_LIST::deep_copy(source, &BLOB_CHOICE::copier); }
  BLOB_CHOICE* first_choice() const { return static_cast<BLOB_CHOICE*>(first()); }

  // Destroyer of a list held by pointer: its choices, then the head.
  static void delete_list(void* list);
  // Copying a list of lists element by element is refused: an empty head is
  // made and "Can't assign to lists" reported. 1, or 2.
  static int refuse_copy(const void* source, void** out);
};

// Per character, the blob choices it was built from.
typedef PTR_LIST BLOB_CHOICE_LIST_CLIST;

struct WORD_CHOICE {
  int32_t* unichar_ids = nullptr;
  uint8_t* blob_counts = nullptr;
  int16_t* value_a = nullptr;
  int16_t* value_b = nullptr;
  int16_t* value_c = nullptr;
  int32_t capacity = 0;
  int32_t length_ = 0;
  float rating = 0;
  float certainty_sum = 0;
  float certainty = 0;
  uint8_t permuter = 0;
  uint8_t mark = 0;
  BLOB_CHOICE_LIST_CLIST* blob_choices = nullptr;
  STRING text;
  STRING unichar_lengths;  // one byte a character: its UTF-8 length
  void* reserved = nullptr;

  WORD_CHOICE() = default;
  ~WORD_CHOICE();
  WORD_CHOICE(const WORD_CHOICE&) = delete;

  int32_t length() const { return length_; }
  int init_capacity(int32_t n);
  // As init_capacity(n); a word that already has arrays for n entries
  // keeps them (cleared) and its texts' blocks, for a word reused from one
  // call to the next.
  int reset_capacity(int32_t n);
  // Lengths that do not fit the text (a character of 0 or more than 24
  // bytes, or one that runs past its end) are refused with -13.
  int init(const char* utf8, const char* lengths, uint8_t permuter_in, const int16_t* values_a,
           const int16_t* values_b, float rating_in, float certainty_in, const int16_t* values_c,
           const CHAR_CODE_SET* set);
  int from_text(const char* utf8, const CHAR_CODE_SET* set);
  int append_unichar_id(int32_t id, uint8_t blob_count, int16_t a, int16_t b, int16_t c, float rating_in,
                        float certainty_in);
  int insert_unichar_id(int32_t id, uint8_t blob_count, int32_t index);
  // A run outside the word is reported and nothing changes (-13).
  int remove_unichar_ids(int32_t start, int32_t count);
  bool contains_unichar_id(int32_t id) const;
  int string_and_lengths(const CHAR_CODE_SET* set, STRING* text_out, STRING* lengths_out) const;
  int operator+=(const WORD_CHOICE& other);
  int operator=(const WORD_CHOICE& other);
  void set_blob_choices(BLOB_CHOICE_LIST_CLIST* choices);
  void release_blob_choices(bool free_them);

  static void destroyer(void* choice);
  static int copier(const void* source, void** out);

 private:
  void free_arrays();
  void clear_reading();  // an empty reading over the arrays it has
  int grow();  // doubles the arrays; a failure changes nothing
  int grow_to(int32_t needed);
};

// Deep copy of a collection of per-character lists; 1, or 2 (nothing made).
int copy_blob_choices(const BLOB_CHOICE_LIST_CLIST* source, BLOB_CHOICE_LIST_CLIST** out);
void delete_blob_choices(BLOB_CHOICE_LIST_CLIST* choices);

#endif
