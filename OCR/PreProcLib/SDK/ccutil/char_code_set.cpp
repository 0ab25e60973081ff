/*
 * Keeps a table of character texts with their properties, where a character's id is its slot
 * index, and a byte trie that leads from a text back to its id. unichar_insert enters a text in
 * both; loading and appending go through it before they fill in properties and script. Scripts are
 * interned names, and the null script has to be registered first so that it gets id 0. Malformed
 * input is reported through ok with status ENGINE_OK, while other statuses stand for failures such
 * as lack of memory. Inserting, loading, clearing and listing characters draw a new flags_version.
 */
#include "ccutil/char_code_set.h"

#include <atomic>
#include <new>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_string.h"
#include "ccutil/error_code.h"

namespace {

constexpr int kLineSize = 256;
constexpr int kBinaryScriptSize = 63;
constexpr int kBinaryRecordSize = kCharCodeTextMax + 4 + kBinaryScriptSize + 4;  // 95

// Frees the children of all 256 nodes before the array itself; the recursion goes as deep as the
// longest inserted text has bytes.
void free_nodes(CHAR_CODE_MAP_NODE* nodes) {
  if (!nodes) return;
  for (int i = 0; i < 256; ++i) free_nodes(nodes[i].children);
  delete[] nodes;
}

int32_t read_le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// Keeps the newline in the buffer. A line longer than size - 1 is cut there, and the next call
// continues with its rest. A last line without a newline still counts; false means that nothing
// was read.
bool sdk_file_read_line(SDK_FILE* file, char* buffer, int size) {
  if (!file || !buffer || size < 2) return false;
  int used = 0;
  while (used < size - 1) {
    char c;
    if (file->read(&c, 1) != 1) break;
    buffer[used++] = c;
    if (c == '\n') break;
  }
  buffer[used] = 0;
  return used > 0;
}

// ---- CHAR_CODE_MAP ----

void CHAR_CODE_MAP::clear() {
  free_nodes(root_);
  root_ = nullptr;
}

// Walks one 256-node array per byte and creates arrays on the way: for "ab" the id lands in
// root_[97].children[98]. A text inserted again takes the new id. If memory runs out, the arrays
// made so far stay linked and are freed by clear().
int CHAR_CODE_MAP::insert(const char* text, int id) {
  if (!text || !*text) return ENGINE_OK;
  CHAR_CODE_MAP_NODE** array = &root_;
  CHAR_CODE_MAP_NODE* node = nullptr;
  for (const uint8_t* p = reinterpret_cast<const uint8_t*>(text); *p; ++p) {
    if (!*array) {
      *array = new (std::nothrow) CHAR_CODE_MAP_NODE[256];
      if (!*array) return ENGINE_NO_MEMORY;
    }
    node = &(*array)[*p];
    array = &node->children;
  }
  node->id = id;
  return ENGINE_OK;
}

// Stops at length or at a zero byte, whichever comes first. The node returned may be just the
// prefix of a longer text, so callers must still check that its id is not negative.
const CHAR_CODE_MAP_NODE* CHAR_CODE_MAP::find(const char* text, int length) const {
  if (!text || length <= 0) return nullptr;
  const CHAR_CODE_MAP_NODE* array = root_;
  const CHAR_CODE_MAP_NODE* node = nullptr;
  for (int i = 0; i < length && text[i]; ++i) {
    if (!array) return nullptr;
    // Bytes from 128 up would index below the array if char is signed, hence the cast.
    node = &array[static_cast<uint8_t>(text[i])];
    array = node->children;
  }
  return node;
}

bool CHAR_CODE_MAP::contains(const char* text) const {
  const CHAR_CODE_MAP_NODE* node = text ? find(text, static_cast<int>(strlen(text))) : nullptr;
  return node && node->id >= 0;
}

bool CHAR_CODE_MAP::contains_len(const char* text, int length) const {
  const CHAR_CODE_MAP_NODE* node = find(text, length);
  return node && node->id >= 0;
}

int CHAR_CODE_MAP::unichar_to_id(const char* text) const {
  const CHAR_CODE_MAP_NODE* node = text ? find(text, static_cast<int>(strlen(text))) : nullptr;
  return node ? node->id : -1;
}

int CHAR_CODE_MAP::unichar_to_id_len(const char* text, int length) const {
  const CHAR_CODE_MAP_NODE* node = find(text, length);
  return node ? node->id : -1;
}

// Length of the shortest known text at the start of text, 0 if there is none. With "a" and "ab" in
// the map, "abc" gives 1.
int CHAR_CODE_MAP::minmatch(const char* text) const {
  if (!text) return 0;
  const CHAR_CODE_MAP_NODE* array = root_;
  for (int i = 0; text[i]; ++i) {
    if (!array) return 0;
    const CHAR_CODE_MAP_NODE* node = &array[static_cast<uint8_t>(text[i])];
    if (node->id >= 0) return i + 1;
    array = node->children;
  }
  return 0;
}

// ---- fragments ----

int parse_char_fragment(const char* text, CHAR_FRAGMENT** fragment) {
  *fragment = nullptr;
  // Text that is not a fragment is no error: it returns ENGINE_OK and leaves fragment null. Just a
  // failed allocation gives another status.
  if (!text) return ENGINE_OK;
  size_t length = strlen(text);
  // The shortest form has six bytes, as in "|a|0|2".
  if (length <= 5 || text[0] != '|' || text[1] == '|') return ENGINE_OK;
  size_t pos = 1;
  // Steps over whole UTF-8 characters to the second bar. In "|ab|1|2" pos ends at 3, whole is 2,
  // and index 1 and count 2 follow.
  while (pos < length && text[pos] != '|') {
    int32_t n = utf8_length_of(static_cast<uint8_t>(text[pos]));
    if (n == 0 || pos + n > length) return ENGINE_OK;
    pos += n;
  }
  size_t whole = pos - 1;
  if (pos >= length || whole < 1 || whole > kCharCodeTextMax) return ENGINE_OK;
  const char* p = text + pos + 1;
  // strtol would accept blanks and signs, so the first character of both numbers is checked to be
  // a digit.
  if (*p < '0' || *p > '9') return ENGINE_OK;
  char* end = nullptr;
  long index = strtol(p, &end, 10);
  if (*end != '|' || end[1] < '0' || end[1] > '9') return ENGINE_OK;
  long count = strtol(end + 1, &end, 10);
  if (*end != 0) return ENGINE_OK;
  CHAR_FRAGMENT* made = static_cast<CHAR_FRAGMENT*>(calloc(1, sizeof(CHAR_FRAGMENT)));
  if (!made) return ENGINE_NO_MEMORY;
  memcpy(made->text, text + 1, whole);
  made->piece_index = static_cast<int16_t>(index);
  made->piece_count = static_cast<int16_t>(count);
  *fragment = made;
  return ENGINE_OK;
}

// ---- CHAR_CODE_SET ----

void CHAR_CODE_SET::release_content() {
  // Goes up to the capacity, not the count: unused slots come zeroed from calloc, and freeing
  // their null fragment does nothing.
  for (int i = 0; i < slot_capacity && slots; ++i) free(slots[i].fragment);
  free(slots);
  slots = nullptr;
  for (int i = 0; i < script_count; ++i) free(scripts[i]);
  free(scripts);
  scripts = nullptr;
  slot_count = slot_capacity = script_count = script_capacity = 0;
  text_map.reset();
  flags_changed();
}

namespace {
// One counter shared by all sets, so two sets never draw the same version. Relaxed order suffices
// because the numbers have to be distinct and order no other memory. The first number drawn is 1.
std::atomic<uint64_t> g_last_flags_version{0};
}  // namespace

void CHAR_CODE_SET::flags_changed() {
  flags_version = g_last_flags_version.fetch_add(1, std::memory_order_relaxed) + 1;
}

void CHAR_CODE_SET::clear() { release_content(); }

int CHAR_CODE_SET::unichar_to_id(const char* text) const {
  if (!text || !text_map.contains(text)) return -1;
  return text_map.unichar_to_id(text);
}

int CHAR_CODE_SET::unichar_to_id_len(const char* text, int length) const {
  if (!text || length < 1 || length > kCharCodeTextMax || !text_map.contains_len(text, length)) return -1;
  return text_map.unichar_to_id_len(text, length);
}

const char* CHAR_CODE_SET::id_to_unichar(int id) const {
  // -1 stands for "no character" and has a text of its own; other ids out of range give null,
  // which eq() treats as unequal.
  if (id == -1) return kInvalidCharText;
  if (id < 0 || id >= slot_count) return nullptr;
  return slots[id].text;
}

bool CHAR_CODE_SET::contains_unichar(const char* text) const { return text && text_map.contains(text); }

bool CHAR_CODE_SET::contains_unichar_len(const char* text, int length) const {
  return text && length > 0 && text_map.contains_len(text, length);
}

bool CHAR_CODE_SET::eq(int id, const char* text) const {
  if (!text) return false;
  const char* own = id_to_unichar(id);
  return own && strcmp(own, text) == 0;
}

// Byte length of the next character to take from text, 0 if none starts here. It begins with the
// shortest match and lengthens it while the rest starts with no known text. With "a", "ab" and "c"
// known, "abc" first tries 1, finds nothing starting at "b", goes on to "ab", sees "c" follow and
// returns 2.
int CHAR_CODE_SET::step(const char* text) const {
  int m = text_map.minmatch(text);
  if (m == 0 || m > kCharCodeTextMax) return m;
  int n = m;
  while (n <= kCharCodeTextMax) {
    if (text[n] == 0 || text_map.minmatch(text + n) > 0) return n;
    do {
      ++n;
    } while (text[n] != 0 && n <= kCharCodeTextMax && !text_map.contains_len(text, n));
  }
  // Past the 24-byte limit no split was found, so the shortest match stands.
  return m;
}

int CHAR_CODE_SET::script_id_of(const char* name) const {
  if (!name) return 0;
  for (int i = 0; i < script_count; ++i)
    if (strcmp(scripts[i], name) == 0) return i;
  // An unknown name gives 0, the same as the null script, so the result does not show whether the
  // name is registered.
  return 0;
}

const char* CHAR_CODE_SET::script_name(int script_id) const {
  return script_id >= 0 && script_id < script_count ? scripts[script_id] : null_script_name;
}

// The same bit layout as set_properties reads: an upper-case letter is 1 + 4 = 5.
uint32_t CHAR_CODE_SET::property_bits(int id) const {
  if (id < 0 || id >= slot_count) return 0;
  const CHAR_CODE_SLOT& s = slots[id];
  return (s.is_alpha ? 1u : 0u) | (s.is_lower ? 2u : 0u) | (s.is_upper ? 4u : 0u) | (s.is_digit ? 8u : 0u) |
         (s.is_punctuation ? 16u : 0u);
}

// Returns the id of a name already present, otherwise stores a private copy that release_content
// frees. Ids follow the order of registration.
int CHAR_CODE_SET::register_script(const char* name, int* id) {
  if (id) *id = 0;
  if (!name) return ENGINE_OK;
  for (int i = 0; i < script_count; ++i)
    if (strcmp(scripts[i], name) == 0) {
      if (id) *id = i;
      return ENGINE_OK;
    }
  // Grows one entry early: with capacity 8 the array doubles to 16 when seven names are held.
  if (script_capacity == 0 || script_count + 1 >= script_capacity) {
    int capacity = script_capacity == 0 ? 8 : script_capacity * 2;
    char** grown = static_cast<char**>(malloc(sizeof(char*) * capacity));
    if (!grown) return ENGINE_NO_MEMORY;
    if (script_count) memcpy(grown, scripts, sizeof(char*) * script_count);
    free(scripts);
    scripts = grown;
    script_capacity = capacity;
  }
  size_t length = strlen(name);
  char* copy = static_cast<char*>(malloc(length + 1));
  if (!copy) return ENGINE_NO_MEMORY;
  memcpy(copy, name, length + 1);
  scripts[script_count] = copy;
  if (id) *id = script_count;
  // Counted last, so a failed allocation above leaves the list as it was.
  ++script_count;
  return ENGINE_OK;
}

// Replaces the slot array by one of the given capacity; pointers and references to slots are
// invalid afterwards. A capacity below the used count changes nothing, and on failure the old
// array stays in use.
int CHAR_CODE_SET::grow_slots(int capacity) {
  if (capacity < slot_count) return ENGINE_OK;
  CHAR_CODE_SLOT* grown = static_cast<CHAR_CODE_SLOT*>(calloc(capacity > 0 ? capacity : 1, sizeof(CHAR_CODE_SLOT)));
  if (!grown) return ENGINE_NO_MEMORY;
  // The fragment pointers move with the bytes, so the old array is freed without freeing its
  // fragments.
  if (slot_count) memcpy(grown, slots, sizeof(CHAR_CODE_SLOT) * slot_count);
  for (int i = slot_count; i < capacity; ++i) {
    // On a set without scripts this is the first name registered, which gives the null script the
    // id 0 that set_script_ids checks.
    int status = register_script(null_script_name, &grown[i].script_id);
    if (status != ENGINE_OK) {
      free(grown);
      return status;
    }
  }
  // Spare slots of the old array may hold nothing owned; fragments live only in used slots.
  free(slots);
  slots = grown;
  slot_capacity = capacity;
  return ENGINE_OK;
}

int CHAR_CODE_SET::grow_slots_to_at_least(int capacity) {
  return slot_capacity < capacity ? grow_slots(capacity) : ENGINE_OK;
}

// Null, empty, known and overlong texts all return ENGINE_OK without a new slot; a caller that
// needs the id has to look it up afterwards and handle -1.
int CHAR_CODE_SET::unichar_insert(const char* text) {
  if (!text || !*text || text_map.contains(text)) return ENGINE_OK;
  size_t length = strlen(text);
  if (length > static_cast<size_t>(kCharCodeTextMax)) {
    fprintf(stderr, "Utf8 buffer too big, size=%d for %s\n", static_cast<int>(length), text);
    return ENGINE_OK;
  }
  if (slot_count == slot_capacity) {
    // Capacity goes 8, 16, 32 and so on. This must precede taking the slot reference, which
    // growing would leave dangling.
    int status = grow_slots(slot_count == 0 ? 8 : slot_count * 2);
    if (status != ENGINE_OK) return status;
  }
  CHAR_CODE_SLOT& slot = slots[slot_count];
  int script = 0;
  int status = register_script(null_script_name, &script);
  if (status != ENGINE_OK) return status;
  CHAR_FRAGMENT* fragment = nullptr;
  // Done before the slot is touched, so a failure up to here adds no character.
  status = parse_char_fragment(text, &fragment);
  if (status != ENGINE_OK) return status;
  free(slot.fragment);
  memset(&slot, 0, sizeof slot);
  memcpy(slot.text, text, length + 1);
  slot.script_id = script;
  slot.fragment = fragment;
  // A piece takes the script of its whole character if that is known: "|m|0|2" gets the script of
  // "m".
  if (fragment && text_map.contains(fragment->text))
    slot.script_id = slots[text_map.unichar_to_id(fragment->text)].script_id;
  slot.enabled = true;
  int id = slot_count++;
  flags_changed();
  return text_map.insert(text, id);
}

// Overwrites all five flags and also clears is_char_sequence. The id is used as an index directly,
// so the caller must pass one inside the slot array.
void CHAR_CODE_SET::set_properties(int id, uint32_t bits) {
  CHAR_CODE_SLOT& s = slots[id];
  s.is_alpha = bits & 1;
  s.is_lower = bits & 2;
  s.is_upper = bits & 4;
  s.is_digit = bits & 8;
  s.is_punctuation = bits & 16;
  s.is_char_sequence = false;
}

// Has to run after the scripts are registered. A script that the set does not use gets 0, the id
// of the null script.
void CHAR_CODE_SET::set_script_ids() {
  null_sid = script_id_of(null_script_name);
  engine_check(null_sid == 0, "null_sid_ == 0", __FILE__, __LINE__);
  common_sid = script_id_of("Common");
  latin_sid = script_id_of("Latin");
  cyrillic_sid = script_id_of("Cyrillic");
  greek_sid = script_id_of("Greek");
  han_sid = script_id_of("Han");
}

// Reads count entries into slots first.. through read_entry(text, bits,
// script, other_case) -> parsed?; the slot of each entry is its line number.
template <typename READER>
int CHAR_CODE_SET::read_entries(int first, int count, READER&& read_entry, bool* ok) {
  for (int i = 0; i < count; ++i) {
    int slot = first + i;
    char text[kLineSize];
    char script[kBinaryScriptSize + 1];
    uint32_t bits = 0;
    // Without a field of its own, a character is its own other case.
    int other_case = slot;
    strcpy(script, null_script_name);
    if (!read_entry(text, &bits, script, &other_case, slot)) {
      *ok = false;
      return ENGINE_OK;
    }
    // Fields are separated by blanks, so the space character cannot stand for itself and is
    // spelled "NULL"; write_text does the reverse.
    int status = unichar_insert(strcmp(text, "NULL") == 0 ? " " : text);
    if (status != ENGINE_OK) return status;
    // Must follow the insertion, which zeroes the slot.
    set_properties(slot, bits);
    slots[slot].other_case_id = other_case;
    status = register_script(script, &slots[slot].script_id);
    if (status != ENGINE_OK) return status;
    slots[slot].enabled = true;
  }
  // The insertions drew versions before the properties were set, so a last one marks the finished
  // state.
  flags_changed();
  return ENGINE_OK;
}

namespace {

// One text-form line: "%s %x %63s %d", falling back to fewer fields.
bool parse_text_entry(const char* line, char* text, uint32_t* bits, char* script, int* other_case, int own_id) {
  unsigned int value = 0;
  int other = own_id;
  // "A 5 Latin 12" fills four fields: alphabetic and upper case, script Latin, other case 12. "A
  // 5" fills two, leaving the script "NULL" and the other case at own_id. Fewer than two fields
  // make the line invalid. The widths 255 and 63 match the caller's buffers.
  int filled = sscanf(line, "%255s %x %63s %d", text, &value, script, &other);
  if (filled == 4) {
    *bits = value;
    *other_case = other;
    return true;
  }
  if (filled == 3) {
    *bits = value;
    *other_case = own_id;
    return true;
  }
  if (filled == 2) {
    strcpy(script, "NULL");
    *bits = value;
    *other_case = own_id;
    return true;
  }
  return false;
}

}  // namespace

int CHAR_CODE_SET::load_from_file(SDK_FILE* file, bool binary, bool* ok) {
  bool local_ok = false;
  // Gives the code below a target to write to even if the caller does not ask for the result.
  if (!ok) ok = &local_ok;
  *ok = false;
  // The old content goes first, so a null or unreadable file leaves the set empty.
  release_content();
  null_sid = common_sid = latin_sid = cyrillic_sid = greek_sid = han_sid = 0;
  if (!file) return ENGINE_OK;
  int count = 0;
  if (binary) {
    uint8_t raw[4];
    if (file->read(raw, 4) != 4) return ENGINE_OK;
    count = read_le32(raw);
  } else {
    char line[kLineSize];
    if (!sdk_file_read_line(file, line, kLineSize) || sscanf(line, "%d", &count) != 1) return ENGINE_OK;
  }
  // Refused whole: the ambiguity and classifier tables hold this many ids.
  if (count > kCharCodeSetMaxSize) return ENGINE_OK;
  // Reserves all slots at once, so that read_entries can address a slot by its line number without
  // growing in between.
  if (count > slot_capacity) {
    int status = grow_slots(count);
    if (status != ENGINE_OK) return status;
  }
  *ok = true;
  int status;
  if (binary) {
    status = read_entries(0, count, [&](char* text, uint32_t* bits, char* script, int* other_case, int) {
      uint8_t record[kBinaryRecordSize];
      if (file->read(record, kBinaryRecordSize) != kBinaryRecordSize) return false;
      // Layout of the 95 bytes: text 0 to 23, property bits 24 to 27, script 28 to 90, other case
      // 91 to 94. Text and script may fill their fields completely, so the terminators are added
      // here.
      memcpy(text, record, kCharCodeTextMax);
      text[kCharCodeTextMax] = 0;
      *bits = static_cast<uint32_t>(read_le32(record + kCharCodeTextMax));
      memcpy(script, record + kCharCodeTextMax + 4, kBinaryScriptSize);
      script[kBinaryScriptSize] = 0;
      *other_case = read_le32(record + kCharCodeTextMax + 4 + kBinaryScriptSize);
      return true;
    }, ok);
  } else {
    status = read_entries(0, count, [&](char* text, uint32_t* bits, char* script, int* other_case, int slot) {
      char line[kLineSize];
      return sdk_file_read_line(file, line, kLineSize) &&
             parse_text_entry(line, text, bits, script, other_case, slot);
    }, ok);
  }
  // A bad entry ends the load with ok false. The entries before it stay in the set, and the script
  // ids stay 0.
  if (status != ENGINE_OK || !*ok) {
    if (status != ENGINE_OK) *ok = false;
    return status;
  }
  set_script_ids();
  return ENGINE_OK;
}

// Writes the text form that load_from_file reads. The enabled and is_char_sequence flags are not
// part of it.
int CHAR_CODE_SET::write_text(FILE* stream) const {
  if (!stream) return ENGINE_OK;
  fprintf(stream, "%d\n", slot_count);
  for (int i = 0; i < slot_count; ++i) {
    const CHAR_CODE_SLOT& s = slots[i];
    fprintf(stream, "%s %x %s %d\n", strcmp(s.text, " ") == 0 ? "NULL" : s.text, property_bits(i),
            script_name(s.script_id), s.other_case_id);
  }
  return ENGINE_OK;
}

int CHAR_CODE_SET::append_from_file(FILE* stream, bool* ok) {
  bool local_ok = false;
  if (!ok) ok = &local_ok;
  *ok = false;
  if (!stream) return ENGINE_OK;
  char line[kLineSize];
  int count = 0;
  if (!fgets(line, kLineSize, stream) || sscanf(line, "%d", &count) != 1) return ENGINE_OK;
  // The -1 is for the skipped first line: 100 present characters and a count of 51 make 150.
  if (count > kCharCodeSetMaxSize || slot_count + count - 1 > kCharCodeSetMaxSize) return ENGINE_OK;
  // The appended file's first line (its space) is read and then skipped:
  // entries go to the ids that follow the present ones.
  int base = slot_count;
  // A count of 1 means that the file holds just the line to be skipped; nothing is added and ok
  // becomes true.
  if (count > 1) {
    if (!fgets(line, kLineSize, stream)) return ENGINE_OK;
    int status = grow_slots_to_at_least(base + count - 1);
    if (status != ENGINE_OK) return status;
    *ok = true;
    status = read_entries(base, count - 1, [&](char* text, uint32_t* bits, char* script, int* other_case, int slot) {
      char entry[kLineSize];
      return fgets(entry, kLineSize, stream) && parse_text_entry(entry, text, bits, script, other_case, slot);
    }, ok);
    if (status != ENGINE_OK) {
      *ok = false;
      return status;
    }
    // Entries appended before the bad line remain in the set.
    if (!*ok) return ENGINE_OK;
  }
  set_script_ids();
  *ok = true;
  return ENGINE_OK;
}

// An empty or null whitelist enables everything; otherwise just the listed characters. The
// blacklist is applied last and therefore wins: with a, b and c in the set, whitelist "abc" and
// blacklist "b" leave a and c.
void CHAR_CODE_SET::set_black_and_whitelist(const char* blacklist, const char* whitelist) {
  bool all = !whitelist || !*whitelist;
  for (int i = 0; i < slot_count; ++i) slots[i].enabled = all;
  auto walk = [this](const char* list, bool value) {
    for (size_t pos = 0; list[pos];) {
      // The list has no separators, so step() decides where each character ends. Where no known
      // text starts, the walk moves on by one byte.
      int n = step(list + pos);
      if (n > 0) {
        int id = unichar_to_id_len(list + pos, n);
        if (id >= 0) slots[id].enabled = value;
        pos += n;
      } else {
        ++pos;
      }
    }
  };
  if (!all) walk(whitelist, true);
  if (blacklist) walk(blacklist, false);
  flags_changed();
}
