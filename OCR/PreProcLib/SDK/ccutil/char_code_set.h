// CHAR_CODE_SET: the language's character set (id <-> UTF-8 text, property
// flags, script, other-case partner) with CHAR_CODE_MAP, the byte trie that
// finds a text's id without comparing whole texts.
#ifndef ENGINE_CHAR_CODE_SET_H
#define ENGINE_CHAR_CODE_SET_H

#include <stdint.h>
#include <stdio.h>

struct SDK_FILE;

constexpr int kCharCodeTextMax = 24;
// Later tables (ambiguities, classifier) are sized for this many characters.
constexpr int kCharCodeSetMaxSize = 8192;
constexpr const char* kInvalidCharText = "__INV_UNICHAR__";

// Reads one line (at most size - 1 bytes, newline kept) from an engine file;
// false at the end of the file with nothing read.
bool sdk_file_read_line(SDK_FILE* file, char* buffer, int size);

struct CHAR_CODE_MAP_NODE {
  CHAR_CODE_MAP_NODE* children = nullptr;  // 256 nodes or null
  int id = -1;
};

class CHAR_CODE_MAP {
 public:
  CHAR_CODE_MAP() = default;
  ~CHAR_CODE_MAP() { clear(); }
  CHAR_CODE_MAP(const CHAR_CODE_MAP&) = delete;
  CHAR_CODE_MAP& operator=(const CHAR_CODE_MAP&) = delete;

  void clear();
  void reset() { clear(); }
  int insert(const char* text, int id);  // 1, or 2
  bool contains(const char* text) const;
  bool contains_len(const char* text, int length) const;
  int unichar_to_id(const char* text) const;
  int unichar_to_id_len(const char* text, int length) const;
  int minmatch(const char* text) const;

 private:
  const CHAR_CODE_MAP_NODE* find(const char* text, int length) const;
  CHAR_CODE_MAP_NODE* root_ = nullptr;
};

struct CHAR_FRAGMENT {
  char text[kCharCodeTextMax + 1];
  int16_t piece_index;
  int16_t piece_count;
};

struct CHAR_CODE_SLOT {
  char text[kCharCodeTextMax + 1];
  bool is_alpha;
  bool is_lower;
  bool is_upper;
  bool is_digit;
  bool is_punctuation;
  bool is_char_sequence;
  bool enabled;
  int script_id;
  int other_case_id;
  CHAR_FRAGMENT* fragment;
};

class CHAR_CODE_SET {
 public:
  CHAR_CODE_SET() { flags_changed(); }
  ~CHAR_CODE_SET() { clear(); }
  CHAR_CODE_SET(const CHAR_CODE_SET&) = delete;
  CHAR_CODE_SET& operator=(const CHAR_CODE_SET&) = delete;

  void clear();

  int unichar_to_id(const char* text) const;
  int unichar_to_id_len(const char* text, int length) const;
  const char* id_to_unichar(int id) const;
  bool contains_unichar(const char* text) const;
  bool contains_unichar_len(const char* text, int length) const;
  bool eq(int id, const char* text) const;
  int step(const char* text) const;
  int script_id_of(const char* name) const;
  const char* script_name(int script_id) const;
  uint32_t property_bits(int id) const;

  int unichar_insert(const char* text);
  int register_script(const char* name, int* id);
  int grow_slots(int capacity);
  int grow_slots_to_at_least(int capacity);
  void set_black_and_whitelist(const char* blacklist, const char* whitelist);
  // Gives the slots' enabled and fragment flags a new `flags_version`; code
  // that writes a slot's flags itself calls it after.
  void flags_changed();

  // The binary form is chosen by the caller from the language data's header.
  int load_from_file(SDK_FILE* file, bool binary, bool* ok);
  int write_text(FILE* stream) const;
  int append_from_file(FILE* stream, bool* ok);

  CHAR_CODE_SLOT* slots = nullptr;
  CHAR_CODE_MAP text_map;
  int slot_count = 0;
  int slot_capacity = 0;
  // Unique over the process: what was made with one set's flags holds
  // while the number stays (a set made at a freed one's address has
  // another).
  uint64_t flags_version = 0;
  char** scripts = nullptr;
  int script_count = 0;
  int script_capacity = 0;
  const char* null_script_name = "NULL";
  int null_sid = 0;
  int common_sid = 0;
  int latin_sid = 0;
  int cyrillic_sid = 0;
  int greek_sid = 0;
  int han_sid = 0;

 private:
  void release_content();
  void set_script_ids();
  void set_properties(int id, uint32_t bits);
  template <typename READER>
  int read_entries(int first, int count, READER&& read_entry, bool* ok);
};

// A fragment text reads |whole|index|count; returns 1 (fragment or null) or 2.
int parse_char_fragment(const char* text, CHAR_FRAGMENT** fragment);

#endif
