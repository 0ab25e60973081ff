/*
 * Implements a growable byte string and a fixed-size UTF-8 character text. header_ points either
 * to the inline header, which owns no heap memory, or to one malloc'd block holding header and
 * text. Methods that depend on the length call refresh() first, because string() and operator[]
 * mark it unknown. Writers either swap in an exact-size block through take_text or grow the
 * present one through reserve. For records, prep_serialise and dump write count and bytes, and
 * de_dump turns them back into a live string.
 */
#include "ccutil/engine_string.h"

#include <limits.h>
#include <stddef.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

// An empty string costs no allocation: capacity and stored length are 0, and the zero bytes lie
// right behind the inline header, where text() points.
STRING::STRING() : header_(&inline_.header), inline_{} {}

STRING::~STRING() { release(); }

void STRING::release() {
  if (!is_inline()) free(header_);
  header_ = &inline_.header;
}

// Engine-wide strings are read by several instances at once, and reading
// one caches its length: every access to the cached length is atomic, and
// each caller works on its own copy of the value.
namespace {
int32_t load_length(const STRING_HEADER* header) { return __atomic_load_n(&header->stored_length, __ATOMIC_RELAXED); }
void store_length(STRING_HEADER* header, int32_t value) {
  __atomic_store_n(&header->stored_length, value, __ATOMIC_RELAXED);
}
}  // namespace

// An unknown length is counted up to the first zero: "abc" gives 3 + 1 = 4. Whoever wrote through
// a handed-out pointer must therefore have left a zero inside the block.
int32_t STRING::refresh() {
  int32_t stored = load_length(header_);
  if (stored == -1) {
    stored = static_cast<int32_t>(strlen(header_->text())) + 1;
    store_length(header_, stored);
  }
  return stored;
}

int32_t STRING::stored_length() const { return load_length(header_); }

// Changes the capacity, not the text. With capacity 6, a request for 8 gives 12 and one for 20
// gives 20. The sum is done in 64 bits so that doubling cannot overflow.
int STRING::reserve(int32_t size) {
  if (header_->capacity >= size) return ENGINE_OK;
  int64_t capacity = header_->capacity == 0 ? int64_t(size) + 1 : int64_t(header_->capacity) * 2;
  if (capacity < size) capacity = size;
  if (capacity > INT32_MAX - int64_t(sizeof(STRING_HEADER))) return ENGINE_NO_MEMORY;
  auto* grown = static_cast<STRING_HEADER*>(malloc(sizeof(STRING_HEADER) + static_cast<size_t>(capacity)));
  if (!grown) return ENGINE_NO_MEMORY;
  const int32_t stored = refresh();
  grown->capacity = static_cast<int32_t>(capacity);
  grown->stored_length = stored;
  if (stored > 0) memcpy(grown->text(), header_->text(), stored);
  // The old block may go only now, after its text has been copied; every failure above returns
  // with the string intact.
  release();
  header_ = grown;
  return ENGINE_OK;
}

// Copies before it releases, so text may point into this string's own block, and a failed malloc
// keeps the old value. With stored 0, text is not read and may be null.
int STRING::take_text(const char* text, int32_t stored) {
  auto* made = static_cast<STRING_HEADER*>(malloc(sizeof(STRING_HEADER) + (stored > 0 ? stored : 1)));
  if (!made) return ENGINE_NO_MEMORY;
  made->capacity = stored;
  made->stored_length = stored;
  if (stored > 0) memcpy(made->text(), text, stored);
  release();
  header_ = made;
  return ENGINE_OK;
}

int STRING::copy_from(const STRING& other) {
  // The const_cast is there because refresh() may write the cached length, though the text stays
  // the same.
  STRING& source = const_cast<STRING&>(other);
  const int32_t stored = source.refresh();
  return take_text(source.header_->text(), stored);
}

int STRING::from_text(const char* text) {
  // Null and "" stay distinct: null stores length 0 and string() then returns null, while ""
  // stores length 1 and yields an empty text.
  if (!text) return take_text(nullptr, 0);
  size_t n = strlen(text);
  if (n >= INT32_MAX - 16) return ENGINE_NO_MEMORY;
  return take_text(text, static_cast<int32_t>(n) + 1);
}

int32_t STRING::length() {
  const int32_t stored = refresh();
  return stored > 0 ? stored - 1 : 0;
}

// The pointer holds until a call replaces or frees the block.
char* STRING::string() {
  if (refresh() == 0) return nullptr;
  // The caller may write through the pointer: the length is known no more.
  store_length(header_, -1);
  return header_->text();
}

// Unlike string(), this does not return null for a string without text, and index is not checked
// against the length.
char* STRING::operator[](int32_t index) {
  store_length(header_, -1);
  return header_->text() + index;
}

bool STRING::contains(char c) {
  const int32_t stored = refresh();
  // The search covers stored - 1 bytes, leaving out the terminator; asking for the zero character
  // gives false.
  return c != 0 && stored > 0 && memchr(header_->text(), c, stored - 1) != nullptr;
}

bool STRING::operator==(STRING& other) {
  const int32_t stored = refresh();
  // Lengths are compared first, so memcmp stays inside both blocks. A string that never held text
  // (0) differs from "" (1).
  return stored == other.refresh() && memcmp(header_->text(), other.header_->text(), stored) == 0;
}

bool STRING::operator!=(STRING& other) { return !(*this == other); }

bool STRING::operator!=(const char* text) {
  const int32_t stored = refresh();
  // Null equals both stored lengths 0 and 1, whereas "" equals 1 alone.
  if (!text) return stored > 1;
  size_t n = strlen(text);
  return !(int64_t(stored) == int64_t(n) + 1 && memcmp(header_->text(), text, n + 1) == 0);
}

int STRING::operator=(const STRING& other) {
  if (&other == this) return ENGINE_OK;
  STRING& source = const_cast<STRING&>(other);
  const int32_t stored = source.refresh();
  // Reserve before touching the length, so a failure leaves the old value.
  if (header_->capacity < stored) {
    int status = take_text(source.header_->text(), stored);
    return status;
  }
  // A block that is large enough is reused, so its capacity does not shrink here.
  if (stored > 0) memmove(header_->text(), source.header_->text(), stored);
  store_length(header_, stored);
  return ENGINE_OK;
}

int STRING::assign_text(const char* text) {
  if (!text) return take_text(nullptr, 0);
  size_t n = strlen(text);
  if (n >= INT32_MAX - 16) return ENGINE_NO_MEMORY;
  int32_t stored = static_cast<int32_t>(n) + 1;
  if (header_->capacity < stored) return take_text(text, stored);
  // text may be a tail of this same string, hence memmove; on the other path take_text copies
  // before it frees.
  memmove(header_->text(), text, stored);
  store_length(header_, stored);
  return ENGINE_OK;
}

// Appending 2 bytes to "ab": u is 3, reserve asks for 6, at is 2, the new bytes overwrite the old
// terminator, a zero goes to index 4 and the stored length becomes 5.
int STRING::append_bytes(const char* bytes, int32_t n) {
  const int32_t u = refresh();
  if (int64_t(u) + n + 1 > INT32_MAX - 16) return ENGINE_NO_MEMORY;
  // The bytes may live in this string's own header, which reserve may free.
  bool own = bytes >= header_->text() && bytes < header_->text() + (header_->capacity > 0 ? header_->capacity : 1);
  ptrdiff_t own_offset = own ? bytes - header_->text() : 0;
  int status = reserve(u + n + 1);
  if (status != ENGINE_OK) return status;
  // reserve may have moved the text, so a source inside this string is found again by its offset.
  // This lets a string be appended to itself.
  if (own) bytes = header_->text() + own_offset;
  int32_t at = u < 1 ? 0 : u - 1;
  memmove(header_->text() + at, bytes, n);
  header_->text()[at + n] = 0;
  store_length(header_, at + n + 1);
  return ENGINE_OK;
}

int STRING::append_string(const STRING& other) {
  STRING& source = const_cast<STRING&>(other);
  const int32_t stored = source.refresh();
  // A source that never held text changes nothing, but appending one that holds "" gives a target
  // without text the stored length 1.
  if (stored == 0) return ENGINE_OK;
  return append_bytes(source.header_->text(), stored - 1);
}

int STRING::operator+=(const char* text) {
  if (!text || !*text) return ENGINE_OK;
  size_t n = strlen(text);
  if (n >= INT32_MAX - 16) return ENGINE_NO_MEMORY;
  return append_bytes(text, static_cast<int32_t>(n));
}

int STRING::append_char(char c) {
  if (c == 0) return ENGINE_OK;
  return append_bytes(&c, 1);
}

// "p" and 7 append "p7". If adding the digits fails, text stays appended.
int STRING::add_str_int(const char* text, int32_t value) {
  int status = *this += text;
  if (status != ENGINE_OK) return status;
  char digits[21];
  snprintf(digits, sizeof digits, "%d", value);
  return *this += digits;
}

// The sum is built in a local string, so result may be left or right itself, and a failure leaves
// it unchanged.
int STRING::plus(const STRING& left, const STRING& right, STRING* result) {
  STRING made;
  int status = made.copy_from(left);
  if (status == ENGINE_OK) status = made.append_string(right);
  if (status != ENGINE_OK) return status;
  return *result = made;
}

int STRING::plus_char(char c, STRING* result) const {
  STRING made;
  int status = made.copy_from(*this);
  if (status == ENGINE_OK) status = made.append_char(c);
  if (status != ENGINE_OK) return status;
  return *result = made;
}

void STRING::prep_serialise(STRING* image) {
  int64_t count = refresh();
  // From here on the image's header_ holds a count: until de_dump has run on it, no other method
  // and no destructor may, since they would take the count for an address.
  memcpy(&image->header_, &count, sizeof count);
}

// Writes the terminator as well. The text must not change after prep_serialise, or the bytes would
// no longer match the count in the image.
int STRING::dump(FILE* stream) {
  const int32_t stored = refresh();
  if (stored <= 0) return ENGINE_OK;
  size_t n = static_cast<size_t>(stored);
  return write_record_bytes(stream, header_->text(), n) == n ? ENGINE_OK : VK_ERR_FILE_WRITE;
}

int STRING::de_dump(FILE* stream) {
  int64_t count;
  memcpy(&count, &header_, sizeof count);  // a count, never a pointer
  // Must come before any return: release() would otherwise pass the count to free().
  header_ = &inline_.header;
  inline_ = {};
  if (count < 0 || count > INT32_MAX - 16) return VK_ERR_FORMAT;
  if (count == 0) return ENGINE_OK;
  size_t want = static_cast<size_t>(count), have = 0, cap = 0;
  char small[256];
  if (want <= sizeof small) {  // the usual word or name: no work buffer
    if (read_record_bytes(stream, small, want) != want) return VK_ERR_FILE_READ;
    // Four bytes "abc" plus zero give length 3 and stored length 4. Bytes after the first zero are
    // read from the stream but dropped.
    size_t length = strnlen(small, want);
    if (length < want) return take_text(small, static_cast<int32_t>(length) + 1);
    int status = take_text(nullptr, 0);
    return status == ENGINE_OK ? append_bytes(small, static_cast<int32_t>(want)) : status;
  }
  // Read in bounded steps so a hostile count cannot make us allocate more
  // than the stream really holds.
  char* buffer = nullptr;
  while (have < want) {
    size_t step = want - have < (size_t(1) << 20) ? want - have : (size_t(1) << 20);
    if (have + step > cap) {
      size_t next = cap ? cap * 2 : step;
      if (next < have + step) next = have + step;
      // Clipping to want still leaves room, as have + step never exceeds want. For 3 MiB the
      // capacity goes 1, 2, then 3 MiB instead of 4.
      if (next > want) next = want;
      char* grown = static_cast<char*>(realloc(buffer, next));
      if (!grown) {
        // A failed realloc leaves the old block allocated, so it is freed here.
        free(buffer);
        return ENGINE_NO_MEMORY;
      }
      buffer = grown;
      cap = next;
    }
    if (read_record_bytes(stream, buffer + have, step) != step) {
      free(buffer);
      return VK_ERR_FILE_READ;
    }
    have += step;
  }
  size_t text_length = strnlen(buffer, want);
  int status;
  if (text_length == want) {  // no terminator stored: keep the bytes, add one
    status = take_text(nullptr, 0);
    if (status == ENGINE_OK) status = append_bytes(buffer, static_cast<int32_t>(want));
  } else {
    status = take_text(buffer, static_cast<int32_t>(text_length) + 1);
  }
  free(buffer);
  return status;
}

// Judges the lead byte alone: 0xC3 gives 2, while continuation bytes (0x80 to 0xBF) and 0xF8
// upwards give 0. A zero byte counts as length 1.
int32_t utf8_length_of(uint8_t byte) {
  if (byte < 0x80) return 1;
  if (byte < 0xC0) return 0;
  if (byte < 0xE0) return 2;
  if (byte < 0xF0) return 3;
  if (byte < 0xF8) return 4;
  return 0;
}

CHAR_CODE::CHAR_CODE() : bytes{} {}

// Keeps the leading whole characters, stopping at a zero, a malformed or cut sequence, or one that
// would pass 24 bytes. A negative length means zero-terminated text.
CHAR_CODE::CHAR_CODE(const char* utf8, int32_t length) : bytes{} {
  if (!utf8) return;
  const auto* text = reinterpret_cast<const uint8_t*>(utf8);
  if (length < 0) length = static_cast<int32_t>(strnlen(utf8, kSize));
  int32_t used = 0;
  while (used < length) {
    int32_t n = utf8_length_of(text[used]);
    if (n == 0 || text[used] == 0 || used + n > kSize || used + n > length) break;
    bool whole = true;
    for (int32_t k = 1; k < n; ++k)
      if ((text[used + k] & 0xC0) != 0x80) whole = false;
    if (!whole) break;
    used += n;
  }
  memcpy(bytes, text, used);
  // The last byte doubles as the length: C3 A9 stores 2 there. Eight three-byte characters fill
  // all 24 bytes, and length() reads their last byte, being above 23, as 24.
  if (used < kSize) bytes[kSize - 1] = static_cast<uint8_t>(used);
}

// 0x20AC becomes E2 82 AC with length 3. Code point 0 gives length 1, and values above 0x10FFFF
// give an empty code.
CHAR_CODE CHAR_CODE::from_code_point(uint32_t cp) {
  CHAR_CODE code;
  int32_t n;
  if (cp < 0x80) {
    code.bytes[0] = static_cast<uint8_t>(cp);
    n = 1;
  } else if (cp < 0x800) {
    code.bytes[0] = static_cast<uint8_t>(0xC0 | (cp >> 6));
    code.bytes[1] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    code.bytes[0] = static_cast<uint8_t>(0xE0 | (cp >> 12));
    code.bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    code.bytes[2] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 3;
  } else if (cp <= 0x10FFFF) {
    code.bytes[0] = static_cast<uint8_t>(0xF0 | (cp >> 18));
    code.bytes[1] = static_cast<uint8_t>(0x80 | ((cp >> 12) & 0x3F));
    code.bytes[2] = static_cast<uint8_t>(0x80 | ((cp >> 6) & 0x3F));
    code.bytes[3] = static_cast<uint8_t>(0x80 | (cp & 0x3F));
    n = 4;
  } else {
    return code;
  }
  code.bytes[kSize - 1] = static_cast<uint8_t>(n);
  return code;
}

uint32_t CHAR_CODE::first_uni(const char* utf8) {
  if (!utf8) return 0;
  const auto* t = reinterpret_cast<const uint8_t*>(utf8);
  int32_t n = utf8_length_of(t[0]);
  // Stopping at the first zero keeps the reads below inside the text. E2 82 AC gives 0x20AC; 0 is
  // returned for null, empty or cut text and for a bad lead byte.
  for (int32_t k = 1; k < n; ++k)
    if (t[k] == 0) return 0;  // the text ends inside the sequence
  switch (n) {
    case 1: return t[0];
    case 2: return ((t[0] & 0x1Fu) << 6) | (t[1] & 0x3Fu);
    case 3: return ((t[0] & 0x0Fu) << 12) | ((t[1] & 0x3Fu) << 6) | (t[2] & 0x3Fu);
    case 4: return ((t[0] & 0x07u) << 18) | ((t[1] & 0x3Fu) << 12) | ((t[2] & 0x3Fu) << 6) | (t[3] & 0x3Fu);
    default: return 0;
  }
}

// The caller owns the text and releases it with free(); out is written only on success.
int CHAR_CODE::to_text(char** out) const {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  int32_t n = length();
  char* text = static_cast<char*>(malloc(n + 1));
  if (!text) return ENGINE_NO_MEMORY;
  memcpy(text, bytes, n);
  text[n] = 0;
  *out = text;
  return ENGINE_OK;
}
