/*
 * Keeps classifier results at two levels: single-blob choices in circular linked lists, and
 * whole-word readings in parallel arrays. Choice records come from and return to a per-thread
 * store of kept blocks, both singly and when a list is cleared. A word's five arrays lie in one
 * allocation owned through its id pointer, so they are allocated, grown and freed together, and
 * the entries below length_ form the reading. A word also owns its collection of per-character
 * choice lists, which is deep-copied with it. Status results are 1 for success, 2 for no memory
 * and VK_ERR_INVALID_PARAMETER for refused arguments.
 */
#include "ccstruct/choices.h"

#include <stdlib.h>
#include <string.h>

#include <new>
#include <type_traits>

#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "ccutil/kept_blocks.h"
#include "vkstatus.h"

// The third value comes last in the parameters, after the certainty, not beside a and b. The link
// and the reserved fields keep their defaults.
BLOB_CHOICE::BLOB_CHOICE(int32_t id, uint8_t config_in, int32_t script, int16_t a, int16_t b, float rating_in,
                         float certainty_in, int16_t c)
    : unichar_id(id),
      config(config_in),
      rating(rating_in),
      certainty(certainty_in),
      script_id(script),
      value_a(a),
      value_c(c),
      value_b(b) {}

// Copies the classification only. The link is cleared because the copy belongs to no list yet, so
// calling this on a choice that is still linked would cut its list. reserved16 is left as it was.
void BLOB_CHOICE::copy_from(const BLOB_CHOICE& o) {
  next = nullptr;
  reserved = 0;
  reserved32 = 0;
  unichar_id = o.unichar_id;
  config = o.config;
  rating = o.rating;
  certainty = o.certainty;
  script_id = o.script_id;
  value_a = o.value_a;
  value_b = o.value_b;
  value_c = o.value_c;
}

namespace choices_detail {
// Serves only as a template argument, which gives choices a KeptBlocks type of their own.
struct BlobChoiceTag;
// 192 KB a thread at most.
using KeptChoices = KeptBlocks<BlobChoiceTag, sizeof(BLOB_CHOICE), 4096>;
}  // namespace choices_detail

// The kept blocks all have the size of one choice, so a request of another size must go to malloc.
void* BLOB_CHOICE::operator new(size_t size) {
  void* p = size == sizeof(BLOB_CHOICE) ? choices_detail::KeptChoices::take() : malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}

// Gives null instead of throwing, which the copying code relies on to return status 2.
void* BLOB_CHOICE::operator new(size_t size, const std::nothrow_t&) noexcept {
  return size == sizeof(BLOB_CHOICE) ? choices_detail::KeptChoices::take() : malloc(size);
}

// No size arrives here, so every block is kept as one of choice size. That holds because
// BLOB_CHOICE is final and no larger derived object can be deleted through it.
void BLOB_CHOICE::operator delete(void* choice) noexcept { choices_detail::KeptChoices::keep(choice); }

// The language calls this form only when a constructor throws after the nothrow new.
void BLOB_CHOICE::operator delete(void* choice, const std::nothrow_t&) noexcept {
  choices_detail::KeptChoices::keep(choice);
}

static_assert(std::is_trivially_destructible<BLOB_CHOICE>::value, "a dropped choice needs no destructor");

// Returns before looking up the thread's store when there is nothing to drop. Otherwise the lookup
// is done once and the lambda hands each element straight to that store, without running a
// destructor.
void BLOB_CHOICE_LIST::clear() {
  if (is_empty()) return;
  choices_detail::KeptChoices::List& kept = choices_detail::KeptChoices::mine();
  clear_each([&kept](SLINK* choice) { choices_detail::KeptChoices::keep(kept, choice); });
}

// Element copier for SLINK_LIST::deep_copy. On failure *out stays null.
int BLOB_CHOICE::copier(const SLINK* source, SLINK** out) {
  *out = nullptr;
  BLOB_CHOICE* copy = new (std::nothrow) BLOB_CHOICE;
  if (!copy) return 2;
  const BLOB_CHOICE* o = static_cast<const BLOB_CHOICE*>(source);
  copy->copy_from(*o);
  // copy_from zeroes or skips the reserved fields, so a full copy has to carry them over
  // afterwards. The link stays null.
  copy->reserved = o->reserved;
  copy->reserved32 = o->reserved32;
  copy->reserved16 = o->reserved16;
  *out = copy;
  return 1;
}

void BLOB_CHOICE_LIST::delete_list(void* list) { delete static_cast<BLOB_CHOICE_LIST*>(list); }

// The empty head is made before the error is reported, so a caller that gets control back with 1
// holds a valid list of its own. The source is never read.
int BLOB_CHOICE_LIST::refuse_copy(const void*, void** out) {
  *out = new (std::nothrow) BLOB_CHOICE_LIST;
  if (!*out) return 2;
  CANT_ASSIGN_LISTS.error("BLOB_CHOICE_LIST", ERR_ABORT, nullptr);
  return 1;
}

// Each cell's data is a list owned by the collection. Those lists go first, through delete_list,
// because deleting the head alone would lose the pointers to them.
void delete_blob_choices(BLOB_CHOICE_LIST_CLIST* choices) {
  if (!choices) return;
  choices->internal_deep_clear(&BLOB_CHOICE_LIST::delete_list);
  delete choices;
}

// The source must not be null. *out is set only once the whole copy stands, so a failure leaves it
// null and frees everything made so far.
int copy_blob_choices(const BLOB_CHOICE_LIST_CLIST* source, BLOB_CHOICE_LIST_CLIST** out) {
  *out = nullptr;
  BLOB_CHOICE_LIST_CLIST* made = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
  if (!made) return 2;
  SLINK* first = source->cells.first();
  // The list is circular: the last cell links back to the first, which is what ends the walk.
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(static_cast<PTR_CELL*>(p)->data);
    BLOB_CHOICE_LIST* copy = new (std::nothrow) BLOB_CHOICE_LIST;
    // A cell without a list still gets an empty one, so the copy keeps one entry per character and
    // positions stay in step.
    int status = copy ? (list ? copy->deep_copy(*list) : 1) : 2;
    if (status == 1) status = made->append(copy);
    if (status != 1) {
      // The failed list was not taken into the collection, so it is deleted separately; deleting
      // null is harmless.
      delete copy;
      delete_blob_choices(made);
      return status;
    }
  }
  *out = made;
  return 1;
}

// Word choices.

WORD_CHOICE::~WORD_CHOICE() {
  free_arrays();
  release_blob_choices(true);
}

// The other four pointers point into the block of unichar_ids and must never be freed themselves.
// They are cleared with it so that none is left dangling.
void WORD_CHOICE::free_arrays() {
  free(unichar_ids);  // the one block of all five
  unichar_ids = nullptr;
  blob_counts = nullptr;
  value_a = value_b = value_c = nullptr;
  capacity = 0;
  length_ = 0;
}

namespace choices_detail {
// The five arrays of a word share one block (ids, the three values, then
// the blob counts, so each starts aligned): words are made and dropped a
// few hundred thousand times a page.
constexpr size_t kBytesPerEntry = sizeof(int32_t) + 3 * sizeof(int16_t) + sizeof(uint8_t);

// Start of each array inside one block of 11 bytes an entry. For count 8 the block has 88 bytes:
// ids at 0, a at 32, b at 48, c at 64 and counts at 80. Descending element size keeps every start
// aligned for odd counts too.
struct Arrays {
  int32_t* ids;
  uint8_t* counts;
  int16_t *a, *b, *c;
};

// count < 2^31: no overflow.
bool allocate_arrays(size_t count, bool zeroed, Arrays* out) {
  // Zeroed by hand: this C library's calloc skips its per-thread cache.
  void* block = malloc(count * kBytesPerEntry);
  if (!block) return false;
  asm("" : "+r"(block));  // else the compiler folds malloc and memset back into calloc
  if (zeroed) memset(block, 0, count * kBytesPerEntry);
  char* p = static_cast<char*>(block);
  out->ids = reinterpret_cast<int32_t*>(p);
  out->a = reinterpret_cast<int16_t*>(p + count * sizeof(int32_t));
  out->b = out->a + count;
  out->c = out->b + count;
  out->counts = reinterpret_cast<uint8_t*>(out->c + count);
  return true;
}
}  // namespace choices_detail

// Drops the old arrays and reading before allocating, so status 2 leaves a word without arrays,
// while a negative n changes nothing. For n = 0 one entry is allocated but capacity stays 0, so
// unichar_ids is not null and the first append still grows.
int WORD_CHOICE::init_capacity(int32_t n) {
  if (n < 0) return VK_ERR_INVALID_PARAMETER;
  free_arrays();
  size_t count = n > 0 ? static_cast<size_t>(n) : 1;
  choices_detail::Arrays arrays;
  if (!choices_detail::allocate_arrays(count, true, &arrays)) return 2;
  unichar_ids = arrays.ids;
  blob_counts = arrays.counts;
  value_a = arrays.a;
  value_b = arrays.b;
  value_c = arrays.c;
  capacity = n;
  clear_reading();
  return 1;
}

// The certainty starts at FLT_MAX because append_unichar_id keeps the minimum: the first
// character's value then always replaces it. The rating starts at 0 because it is summed. The
// arrays themselves are not touched.
void WORD_CHOICE::clear_reading() {
  length_ = 0;
  rating = 0;
  certainty_sum = 0;
  certainty = FLT_MAX;
  permuter = 0;
  mark = 0;
  release_blob_choices(true);
  text.assign_text("");
  unichar_lengths.assign_text("");
}

// The arrays are reused only on an exact match of capacity; a word that has grown from 8 to 16 is
// allocated afresh when 8 is asked for.
int WORD_CHOICE::reset_capacity(int32_t n) {
  if (n <= 0 || n != capacity || !unichar_ids) return init_capacity(n);
  // One memset from the ids clears all five arrays, since they are contiguous and n equals the
  // capacity the block was laid out for.
  memset(unichar_ids, 0, static_cast<size_t>(n) * choices_detail::kBytesPerEntry);
  clear_reading();
  return 1;
}

// Capacity goes 0, 8, 16, 32 and so on. The guard refuses a doubling that would overflow int32_t.
// Entries past the old capacity are not zeroed, so callers must fill an entry before length_
// covers it.
int WORD_CHOICE::grow() {
  if (capacity > INT32_MAX / 2) return 2;
  int32_t grown = capacity > 0 ? capacity * 2 : 8;
  // A failure leaves the word as it was.
  choices_detail::Arrays arrays;
  if (!choices_detail::allocate_arrays(static_cast<size_t>(grown), false, &arrays)) return 2;
  // Each array is copied separately because its offset depends on the capacity: a starts at byte
  // 32 for 8 entries but at byte 64 for 16. A plain realloc would leave the values in the wrong
  // places.
  if (unichar_ids && capacity > 0) {
    size_t n = static_cast<size_t>(capacity);
    memcpy(arrays.ids, unichar_ids, n * sizeof(int32_t));
    memcpy(arrays.counts, blob_counts, n);
    memcpy(arrays.a, value_a, n * sizeof(int16_t));
    memcpy(arrays.b, value_b, n * sizeof(int16_t));
    memcpy(arrays.c, value_c, n * sizeof(int16_t));
  }
  free(unichar_ids);
  unichar_ids = arrays.ids;
  blob_counts = arrays.counts;
  value_a = arrays.a;
  value_b = arrays.b;
  value_c = arrays.c;
  capacity = grown;
  return 1;
}

// Doubles until needed fits: from 8, a need of 20 goes through 16 to 32. If a later doubling
// fails, the earlier ones remain, with the reading intact.
int WORD_CHOICE::grow_to(int32_t needed) {
  while (capacity < needed) {
    int status = grow();
    if (status != 1) return status;
  }
  return 1;
}

// Replaces the reading with one entry per character, each counted as one blob. Without lengths
// every byte is taken as a character. With "abc" and lengths 1, 2 there are two entries, looked up
// at offset 0 for one byte and at offset 1 for two. Value arrays that are given must hold an entry
// per character. Without a set every id is -1.
int WORD_CHOICE::init(const char* utf8, const char* lengths, uint8_t permuter_in, const int16_t* values_a,
                      const int16_t* values_b, float rating_in, float certainty_in, const int16_t* values_c,
                      const CHAR_CODE_SET* set) {
  const char* s = utf8 ? utf8 : "";
  int32_t bytes = static_cast<int32_t>(strlen(s));
  if (bytes == 0) {
    int status = init_capacity(8);
    if (status != 1) return status;
  } else {
    int32_t n = lengths ? static_cast<int32_t>(strlen(lengths)) : bytes;
    // The lengths must cover the text exactly: one that runs past it would
    // have the character set read beyond the caller's bytes.
    int64_t total = 0;
    for (int32_t i = 0; lengths && i < n; ++i) {
      uint8_t b = static_cast<uint8_t>(lengths[i]);
      // Refusal comes before init_capacity, so bad lengths leave the old reading in place.
      if (b < 1 || b > kCharCodeTextMax) return VK_ERR_INVALID_PARAMETER;
      total += b;
    }
    if (lengths && total > bytes) return VK_ERR_INVALID_PARAMETER;
    int status = init_capacity(n);
    if (status != 1) return status;
    int32_t offset = 0;
    for (int32_t i = 0; i < n; ++i) {
      int32_t b = lengths ? static_cast<uint8_t>(lengths[i]) : 1;
      unichar_ids[i] = set ? set->unichar_to_id_len(s + offset, b) : -1;
      blob_counts[i] = 1;
      value_a[i] = values_a ? values_a[i] : 0;
      value_b[i] = values_b ? values_b[i] : 0;
      value_c[i] = values_c ? values_c[i] : 0;
      offset += b;
    }
    length_ = n;
  }
  // These must follow init_capacity, which resets them through clear_reading.
  rating = rating_in;
  certainty = certainty_in;
  permuter = permuter_in;
  certainty_sum = 0;
  mark = 0;
  return 1;
}

// Splits the text with the character set's step function and passes the lengths to init. Null or
// empty text, a missing set, or text that cannot be split to its end gives an empty word with the
// worst rating and certainty. The status is still 1, so callers must look at the length or the
// rating.
int WORD_CHOICE::from_text(const char* utf8, const CHAR_CODE_SET* set) {
  const char* s = utf8 ? utf8 : "";
  int32_t bytes = static_cast<int32_t>(strlen(s));
  STRING lengths;
  bool whole = bytes > 0 && set;
  for (int32_t at = 0; whole && at < bytes;) {
    int step = set->step(s + at);
    if (step <= 0) {
      whole = false;
      break;
    }
    int status = lengths.append_char(static_cast<char>(step));
    if (status != 1) return status;
    at += step;
    // A last step that passes the terminator would make init look up bytes beyond the text. This
    // also ends the loop.
    if (at > bytes) whole = false;
  }
  if (whole) return init(s, lengths.string(), 0, nullptr, nullptr, 0.0f, 0.0f, nullptr, set);
  int status = init_capacity(8);
  if (status != 1) return status;
  rating = FLT_MAX;
  certainty = -FLT_MAX;
  return 1;
}

// The rating and certainty given are those of this character alone: the rating is added to the
// word's, and the certainty lowers the word's only if it is smaller.
int WORD_CHOICE::append_unichar_id(int32_t id, uint8_t blob_count, int16_t a, int16_t b, int16_t c,
                                   float rating_in, float certainty_in) {
  if (length_ >= capacity) {
    int status = grow();
    if (status != 1) return status;
  }
  unichar_ids[length_] = id;
  blob_counts[length_] = blob_count;
  value_a[length_] = a;
  value_b[length_] = b;
  value_c[length_] = c;
  ++length_;
  rating += rating_in;
  certainty_sum += certainty_in;
  if (certainty_in < certainty) certainty = certainty_in;
  return 1;
}

// An index equal to length_ appends. Rating and certainty stay unchanged, and the new entry's
// three values are 0.
int WORD_CHOICE::insert_unichar_id(int32_t id, uint8_t blob_count, int32_t index) {
  if (!ENGINE_CHECK(index >= 0 && index <= length_)) return VK_ERR_INVALID_PARAMETER;
  if (length_ >= capacity) {
    int status = grow();
    if (status != 1) return status;
  }
  // With 3 entries and index 1, two entries move up by one. The ranges overlap, hence memmove, and
  // the growth above guarantees room for the last one.
  size_t tail = static_cast<size_t>(length_ - index);
  memmove(unichar_ids + index + 1, unichar_ids + index, tail * sizeof(int32_t));
  memmove(blob_counts + index + 1, blob_counts + index, tail);
  memmove(value_a + index + 1, value_a + index, tail * sizeof(int16_t));
  memmove(value_b + index + 1, value_b + index, tail * sizeof(int16_t));
  memmove(value_c + index + 1, value_c + index, tail * sizeof(int16_t));
  unichar_ids[index] = id;
  blob_counts[index] = blob_count;
  value_a[index] = value_b[index] = value_c[index] = 0;
  ++length_;
  return 1;
}

// Rating, certainty and the stored texts are not adjusted; a caller that takes a character off
// must restore them itself.
int WORD_CHOICE::remove_unichar_ids(int32_t start, int32_t num) {
  // The check guards the move: a run outside the word would move memory
  // that is not the word's.
  if (!ENGINE_CHECK(start >= 0 && start + num <= length_) || num < 0) return VK_ERR_INVALID_PARAMETER;
  size_t tail = static_cast<size_t>(length_ - start - num);
  // The dictionary's walk takes its last character off half a million
  // times a page: nothing follows it to move.
  if (tail > 0) {
    memmove(unichar_ids + start, unichar_ids + start + num, tail * sizeof(int32_t));
    memmove(blob_counts + start, blob_counts + start + num, tail);
    memmove(value_a + start, value_a + start + num, tail * sizeof(int16_t));
    memmove(value_b + start, value_b + start + num, tail * sizeof(int16_t));
    memmove(value_c + start, value_c + start + num, tail * sizeof(int16_t));
  }
  length_ -= num;
  return 1;
}

bool WORD_CHOICE::contains_unichar_id(int32_t id) const {
  for (int32_t i = 0; i < length_; ++i)
    if (unichar_ids[i] == id) return true;
  return false;
}

// Rebuilds the text from the ids and does not use the stored text member. An id without text adds
// nothing. The first failing status ends the loop and leaves partial output.
int WORD_CHOICE::string_and_lengths(const CHAR_CODE_SET* set, STRING* text_out, STRING* lengths_out) const {
  if (!set || !text_out) return VK_ERR_INVALID_PARAMETER;
  int status = text_out->assign_text("");
  if (status == 1 && lengths_out) status = lengths_out->assign_text("");
  for (int32_t i = 0; status == 1 && i < length_; ++i) {
    const char* piece = set->id_to_unichar(unichar_ids[i]);
    if (!piece) piece = "";
    status = *text_out += piece;
    if (status == 1 && lengths_out) status = lengths_out->append_char(static_cast<char>(strlen(piece)));
  }
  return status;
}

// Joining a word to itself is refused, as the loop over the blob choices would append to the very
// list it walks. A failure after the arrays have grown can leave the characters joined but the
// texts or choices incomplete.
int WORD_CHOICE::operator+=(const WORD_CHOICE& other) {
  if (&other == this) return VK_ERR_INVALID_PARAMETER;
  int status = grow_to(length_ + other.length_);
  if (status != 1) return status;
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
  // Code 0 counts as unset: 0 with 3 gives 3, 3 with 0 stays 3, and 3 with 5 gives kPermuterMixed.
  if (permuter == 0)
    permuter = other.permuter;
  else if (other.permuter != 0 && other.permuter != permuter)
    permuter = kPermuterMixed;
  status = text.append_string(other.text);
  if (status == 1) status = unichar_lengths.append_string(other.unichar_lengths);
  if (status != 1 || !other.blob_choices) return status;
  if (!blob_choices) {
    blob_choices = new (std::nothrow) BLOB_CHOICE_LIST_CLIST;
    if (!blob_choices) return 2;
  }
  SLINK* first = other.blob_choices->cells.first();
  for (SLINK* p = first; p; p = p->next == first ? nullptr : p->next) {
    const BLOB_CHOICE_LIST* list = static_cast<const BLOB_CHOICE_LIST*>(static_cast<PTR_CELL*>(p)->data);
    BLOB_CHOICE_LIST* copy = new (std::nothrow) BLOB_CHOICE_LIST;
    status = copy ? (list ? copy->deep_copy(*list) : 1) : 2;
    if (status == 1) status = blob_choices->append(copy);
    if (status != 1) {
      delete copy;
      return status;
    }
  }
  return 1;
}

// Reuses this word's arrays when they are large enough, so capacity may stay above the source's.
// Growing comes first, so running out of memory there leaves the old reading untouched.
int WORD_CHOICE::operator=(const WORD_CHOICE& other) {
  if (&other == this) return 1;
  int status = grow_to(other.length_);
  if (status != 1) return status;
  if (other.length_ > 0) {
    size_t n = static_cast<size_t>(other.length_);
    memcpy(unichar_ids, other.unichar_ids, n * sizeof(int32_t));
    memcpy(blob_counts, other.blob_counts, n);
    memcpy(value_a, other.value_a, n * sizeof(int16_t));
    memcpy(value_b, other.value_b, n * sizeof(int16_t));
    memcpy(value_c, other.value_c, n * sizeof(int16_t));
  }
  length_ = other.length_;
  rating = other.rating;
  certainty = other.certainty;
  certainty_sum = other.certainty_sum;
  permuter = other.permuter;
  mark = other.mark;
  status = text.copy_from(other.text);
  if (status == 1) status = unichar_lengths.copy_from(other.unichar_lengths);
  // The old choices are dropped even when a text copy failed, so they never remain beside another
  // word's characters.
  release_blob_choices(true);
  if (status != 1 || !other.blob_choices) return status;
  return copy_blob_choices(other.blob_choices, &blob_choices);
}

// Takes ownership of the collection. Setting the one already held returns early, since releasing
// it first would leave a pointer to freed lists.
void WORD_CHOICE::set_blob_choices(BLOB_CHOICE_LIST_CLIST* choices) {
  if (choices == blob_choices) return;
  release_blob_choices(true);
  blob_choices = choices;
}

// With false the collection is only let go, and whoever else holds it must free it.
void WORD_CHOICE::release_blob_choices(bool free_them) {
  if (free_them) delete_blob_choices(blob_choices);
  blob_choices = nullptr;
}

void WORD_CHOICE::destroyer(void* choice) { delete static_cast<WORD_CHOICE*>(choice); }

int WORD_CHOICE::copier(const void* source, void** out) {
  *out = nullptr;
  WORD_CHOICE* copy = new (std::nothrow) WORD_CHOICE;
  if (!copy) return 2;
  // Gives the copy arrays even when the source word is empty, because assignment allocates nothing
  // for length 0.
  int status = copy->init_capacity(8);
  if (status == 1) status = (*copy = *static_cast<const WORD_CHOICE*>(source));
  if (status != 1) {
    delete copy;
    return status;
  }
  *out = copy;
  return 1;
}
