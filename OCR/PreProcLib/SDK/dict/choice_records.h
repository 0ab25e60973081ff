// Blob and word choices as the dictionary reads and builds them: a blob's
// classification answers (best first) and a word's reading with its rating
// (a cost that adds up) and certainty (the lowest of its characters).
#ifndef ENGINE_CHOICE_RECORDS_H
#define ENGINE_CHOICE_RECORDS_H

#include <float.h>
#include <stdint.h>

#include "ccutil/engine_string.h"
#include "ccutil/link_lists.h"

class CHAR_CODE_SET;

struct BLOB_CHOICE : SLINK {
  int64_t reserved = 0;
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

  BLOB_CHOICE() = default;
  BLOB_CHOICE(int32_t id, uint8_t configuration, int32_t script, int16_t a, int16_t b, float rating_value,
              float certainty_value, int16_t c);
  void copy_from(const BLOB_CHOICE& other);
};

typedef SLINK_LIST BLOB_CHOICE_LIST;
typedef SLINK_ITERATOR BLOB_CHOICE_IT;

inline BLOB_CHOICE* first_choice(const BLOB_CHOICE_LIST* list) {
  return list ? static_cast<BLOB_CHOICE*>(list->first()) : nullptr;
}
// The choice after c in its list, or null after the last.
inline BLOB_CHOICE* next_choice(const BLOB_CHOICE_LIST* list, const BLOB_CHOICE* c) {
  return c == list->last ? nullptr : static_cast<BLOB_CHOICE*>(c->next);
}
void delete_blob_choice(SLINK* element);
// Frees the choices of a list held by pointer and the list head.
void delete_blob_choice_list(BLOB_CHOICE_LIST* list);
// Appends a copy of choice at the end of list; 1 or 2.
int append_blob_choice(BLOB_CHOICE_LIST* list, const BLOB_CHOICE& choice);

class WORD_CHOICE {
 public:
  WORD_CHOICE() = default;
  ~WORD_CHOICE();
  WORD_CHOICE(const WORD_CHOICE&) = delete;

  int init_capacity(int32_t capacity);  // 1, or 2
  int append_unichar_id(int32_t id, uint8_t blob_count, int16_t a, int16_t b, int16_t c, float rating_value,
                        float certainty_value);
  int remove_unichar_ids(int32_t start, int32_t count);  // 1, or 0 for a run outside the word
  bool contains_unichar_id(int32_t id) const;
  int string_and_lengths(const CHAR_CODE_SET& set, STRING* text_out, STRING* lengths_out) const;
  int operator+=(const WORD_CHOICE& other);
  int operator=(const WORD_CHOICE& other);

  int32_t length() const { return length_; }
  int32_t unichar_id(int32_t index) const { return unichar_ids[index]; }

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
  PTR_LIST* blob_choices = nullptr;
  STRING text;
  STRING unichar_lengths;

 private:
  int grow_to(int32_t needed);
};

#endif
