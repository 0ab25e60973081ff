/*
 * Builds and copies the answers for one blob and the reading of a whole word. A word keeps five
 * parallel arrays that share one capacity and one length_, and grow_to enlarges them together
 * before append, += or = writes past the old end. Its rating is a running sum and its certainty a
 * running minimum, updated as characters arrive. The text strings are separate state: appending or
 * removing ids does not touch them, and string_and_lengths produces text from the ids on request.
 * Most failures come back as status codes that callers must pass on.
 */
#include "dict/choice_records.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "vkstatus.h"

BLOB_CHOICE::BLOB_CHOICE(int32_t id, uint8_t configuration, int32_t script, int16_t a, int16_t b, float rating_value,
                         float certainty_value, int16_t c)
    : unichar_id(id), config(configuration), rating(rating_value), certainty(certainty_value), script_id(script),
      value_a(a), value_c(c), value_b(b) {}

// The link is cleared rather than copied, so the copy belongs to no list until it is appended to
// one.
void BLOB_CHOICE::copy_from(const BLOB_CHOICE& other) {
  next = nullptr;
  reserved = 0;
  reserved32 = 0;
  unichar_id = other.unichar_id;
  config = other.config;
  rating = other.rating;
  certainty = other.certainty;
  script_id = other.script_id;
  value_a = other.value_a;
  value_b = other.value_b;
  value_c = other.value_c;
}

// Has the signature internal_clear expects; the cast makes delete act on the full BLOB_CHOICE
// rather than its SLINK base.
void delete_blob_choice(SLINK* element) { delete static_cast<BLOB_CHOICE*>(element); }

void delete_blob_choice_list(BLOB_CHOICE_LIST* list) {
  if (!list) return;
  // The elements go first, since the head is the only way to reach them.
  list->internal_clear(delete_blob_choice);
  delete list;
}

int append_blob_choice(BLOB_CHOICE_LIST* list, const BLOB_CHOICE& choice) {
  BLOB_CHOICE* copy = new (std::nothrow) BLOB_CHOICE;
  if (!copy) return ENGINE_NO_MEMORY;
  copy->copy_from(choice);
  list->append_element(copy);
  return ENGINE_OK;
}

// Frees the five arrays; blob_choices is not released here.
WORD_CHOICE::~WORD_CHOICE() {
  free(unichar_ids);
  free(blob_counts);
  free(value_a);
  free(value_b);
  free(value_c);
}

// Resets the word as well as allocating, so earlier contents are lost even when the allocation
// fails. blob_choices keeps its value.
int WORD_CHOICE::init_capacity(int32_t wanted) {
  if (wanted < 0) return VK_ERR_INVALID_PARAMETER;
  free(unichar_ids);
  free(blob_counts);
  free(value_a);
  free(value_b);
  free(value_c);
  unichar_ids = nullptr;
  blob_counts = nullptr;
  value_a = value_b = value_c = nullptr;
  capacity = 0;
  length_ = 0;
  rating = 0;
  certainty_sum = 0;
  // Starts above any real certainty, so the first appended character sets the minimum.
  certainty = FLT_MAX;
  permuter = 0;
  mark = 0;
  text.assign_text("");
  unichar_lengths.assign_text("");
  // malloc(0) may return null, which would look like lack of memory, so at least one element is
  // requested while capacity still records 0.
  size_t n = wanted > 0 ? static_cast<size_t>(wanted) : 1;
  unichar_ids = static_cast<int32_t*>(malloc(n * sizeof(int32_t)));
  blob_counts = static_cast<uint8_t*>(malloc(n));
  value_a = static_cast<int16_t*>(malloc(n * sizeof(int16_t)));
  value_b = static_cast<int16_t*>(malloc(n * sizeof(int16_t)));
  value_c = static_cast<int16_t*>(malloc(n * sizeof(int16_t)));
  // One failure drops all five, leaving an empty word with capacity 0 instead of a partial set of
  // arrays.
  if (!unichar_ids || !blob_counts || !value_a || !value_b || !value_c) {
    free(unichar_ids);
    free(blob_counts);
    free(value_a);
    free(value_b);
    free(value_c);
    unichar_ids = nullptr;
    blob_counts = nullptr;
    value_a = value_b = value_c = nullptr;
    return ENGINE_NO_MEMORY;
  }
  capacity = wanted;
  return ENGINE_OK;
}

template <typename T>
static bool grow_array(T** array, int32_t old_capacity, int32_t new_capacity) {
  // The old array is released only after the new one exists, so a failure leaves the caller's data
  // in place.
  T* grown = static_cast<T*>(malloc(static_cast<size_t>(new_capacity) * sizeof(T)));
  if (!grown) return false;
  if (*array && old_capacity > 0) memcpy(grown, *array, static_cast<size_t>(old_capacity) * sizeof(T));
  free(*array);
  *array = grown;
  return true;
}

// Doubles from the current capacity, or from 8 when there is none: capacity 10 with 25 needed goes
// to 20, then 40. It never shrinks.
int WORD_CHOICE::grow_to(int32_t needed) {
  int32_t target = capacity > 0 ? capacity : 8;
  while (target < needed) {
    // Doubling beyond this point would overflow int32_t.
    if (target > INT32_MAX / 2) return ENGINE_NO_MEMORY;
    target *= 2;
  }
  if (target == capacity) return ENGINE_OK;
  // If a later array fails, the earlier ones are already larger, but capacity keeps the old value
  // that all five still satisfy.
  if (!grow_array(&unichar_ids, capacity, target) || !grow_array(&blob_counts, capacity, target) ||
      !grow_array(&value_a, capacity, target) || !grow_array(&value_b, capacity, target) ||
      !grow_array(&value_c, capacity, target))
    return ENGINE_NO_MEMORY;
  capacity = target;
  return ENGINE_OK;
}

// Certainties -1 and -4 give a certainty of -4 and a certainty_sum of -5, while ratings 1.5 and 2
// add up to 3.5.
int WORD_CHOICE::append_unichar_id(int32_t id, uint8_t blob_count, int16_t a, int16_t b, int16_t c,
                                   float rating_value, float certainty_value) {
  if (length_ >= capacity) {
    int status = grow_to(length_ + 1);
    if (status != ENGINE_OK) return status;
  }
  unichar_ids[length_] = id;
  blob_counts[length_] = blob_count;
  value_a[length_] = a;
  value_b[length_] = b;
  value_c[length_] = c;
  ++length_;
  rating += rating_value;
  certainty_sum += certainty_value;
  if (certainty_value < certainty) certainty = certainty_value;
  return ENGINE_OK;
}

// Closes the gap in all five arrays: with length 6, start 1 and count 2, the tail of 3 moves from
// index 3 to index 1. rating, certainty and the strings keep their values, so a caller that needs
// them to match must update them.
int WORD_CHOICE::remove_unichar_ids(int32_t start, int32_t count) {
  if (!ENGINE_CHECK(start >= 0 && count >= 0 && start + count <= length_)) return ENGINE_NO;
  int32_t tail = length_ - start - count;
  memmove(unichar_ids + start, unichar_ids + start + count, tail * sizeof(int32_t));
  memmove(blob_counts + start, blob_counts + start + count, tail);
  memmove(value_a + start, value_a + start + count, tail * sizeof(int16_t));
  memmove(value_b + start, value_b + start + count, tail * sizeof(int16_t));
  memmove(value_c + start, value_c + start + count, tail * sizeof(int16_t));
  length_ -= count;
  return ENGINE_OK;
}

bool WORD_CHOICE::contains_unichar_id(int32_t id) const {
  for (int32_t i = 0; i < length_; ++i)
    if (unichar_ids[i] == id) return true;
  return false;
}

// lengths_out may be null. It receives one char per id holding that piece's byte count, so pieces
// of 1 and 3 bytes append the values 1 and 3. An id without text contributes kInvalidCharText,
// which keeps both outputs in step.
int WORD_CHOICE::string_and_lengths(const CHAR_CODE_SET& set, STRING* text_out, STRING* lengths_out) const {
  int status = text_out->assign_text("");
  if (status == ENGINE_OK && lengths_out) status = lengths_out->assign_text("");
  for (int32_t i = 0; status == ENGINE_OK && i < length_; ++i) {
    const char* piece = set.id_to_unichar(unichar_ids[i]);
    if (!piece) piece = kInvalidCharText;
    status = *text_out += piece;
    if (status == ENGINE_OK && lengths_out) status = lengths_out->append_char(static_cast<char>(strlen(piece)));
  }
  return status;
}

int WORD_CHOICE::operator+=(const WORD_CHOICE& other) {
  // Growing first means a failure here leaves the word unchanged.
  int status = grow_to(length_ + other.length_);
  if (status != ENGINE_OK) return status;
  for (int32_t i = 0; i < other.length_; ++i) {
    unichar_ids[length_ + i] = other.unichar_ids[i];
    blob_counts[length_ + i] = other.blob_counts[i];
    value_a[length_ + i] = other.value_a[i];
    value_b[length_ + i] = other.value_b[i];
    value_c[length_ + i] = other.value_c[i];
  }
  length_ += other.length_;
  rating += other.rating;
  certainty_sum += other.certainty;
  if (other.certainty < certainty) certainty = other.certainty;
  // An unset permuter takes the other's value, and two different set values become 10,
  // PERMUTER_COMPOUND: 6 joined with 5 gives 10.
  if (permuter == 0)
    permuter = other.permuter;
  else if (other.permuter != 0 && other.permuter != permuter)
    permuter = 10;
  // The ids and scores are already merged by now, so an error status from here concerns the
  // strings alone.
  status = text.append_string(other.text);
  if (status == ENGINE_OK) status = unichar_lengths.append_string(other.unichar_lengths);
  return status;
}

// Copies contents into this word's own arrays, reusing them when they are large enough.
// blob_choices is not copied.
int WORD_CHOICE::operator=(const WORD_CHOICE& other) {
  if (this == &other) return ENGINE_OK;
  int status = grow_to(other.length_);
  if (status != ENGINE_OK) return status;
  // An empty source may have null arrays, which must not be handed to memcpy.
  if (other.length_ > 0) {
    memcpy(unichar_ids, other.unichar_ids, other.length_ * sizeof(int32_t));
    memcpy(blob_counts, other.blob_counts, other.length_);
    memcpy(value_a, other.value_a, other.length_ * sizeof(int16_t));
    memcpy(value_b, other.value_b, other.length_ * sizeof(int16_t));
    memcpy(value_c, other.value_c, other.length_ * sizeof(int16_t));
  }
  length_ = other.length_;
  rating = other.rating;
  certainty = other.certainty;
  certainty_sum = other.certainty_sum;
  permuter = other.permuter;
  mark = other.mark;
  // STRING assignment yields a status code, not a reference, so this stores the outcome of copying
  // the text.
  status = text = other.text;
  if (status == ENGINE_OK) status = unichar_lengths = other.unichar_lengths;
  return status;
}
