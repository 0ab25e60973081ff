// STRING: the engine's byte string (length kept beside the characters, grows
// by doubling, status 2 on allocation failure) and CHAR_CODE, the fixed
// 24-byte text of one character.
#ifndef ENGINE_STRING_H
#define ENGINE_STRING_H

#include <stdint.h>
#include <stdio.h>

struct STRING_HEADER {
  int32_t capacity;
  int32_t stored_length;  // with the terminating zero; 0 never held text; -1 unknown
  char* text() { return reinterpret_cast<char*>(this + 1); }
};

class STRING {
 public:
  STRING();
  ~STRING();
  STRING(const STRING&) = delete;  // headers are owned: copy with copy_from

  int copy_from(const STRING& other);
  int from_text(const char* text);

  int32_t length();
  char* string();
  char* operator[](int32_t index);
  bool contains(char c);
  bool operator==(STRING& other);
  bool operator!=(STRING& other);
  bool operator!=(const char* text);

  int operator=(const STRING& other);
  int assign_text(const char* text);
  int append_string(const STRING& other);
  int operator+=(const char* text);
  int append_char(char c);
  int add_str_int(const char* text, int32_t value);
  static int plus(const STRING& left, const STRING& right, STRING* result);
  int plus_char(char c, STRING* result) const;

  // Serialisation inside a record image: prep_serialise writes the stored
  // length into the header-pointer slot of the image (a STRING inside it).
  void prep_serialise(STRING* image);
  int dump(FILE* stream);
  int de_dump(FILE* stream);  // on a STRING read back as part of an image

  int32_t stored_length() const;

 private:
  int32_t refresh();  // the stored length, worked out if unknown
  int reserve(int32_t size);
  int take_text(const char* text, int32_t stored);  // exact-size heap header
  int append_bytes(const char* bytes, int32_t n);   // n without the zero
  void release();
  bool is_inline() const { return header_ == &inline_.header; }

  STRING_HEADER* header_;
  struct {
    STRING_HEADER header;
    char zeros[8];
  } inline_;
};

int32_t utf8_length_of(uint8_t byte);

struct CHAR_CODE {
  static constexpr int kSize = 24;
  uint8_t bytes[kSize];

  CHAR_CODE();
  CHAR_CODE(const char* utf8, int32_t length);
  static CHAR_CODE from_code_point(uint32_t code_point);
  static uint32_t first_uni(const char* utf8);
  int32_t length() const { return bytes[kSize - 1] > kSize - 1 ? kSize : bytes[kSize - 1]; }
  int to_text(char** out) const;
};
static_assert(sizeof(CHAR_CODE) == 24, "CHAR_CODE is 24 bytes");

#endif
