// Byte tests shared by the preparation tools (ASCII case only).
#ifndef VK_HTM_HTMLBYTES_H
#define VK_HTM_HTMLBYTES_H

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace htmlbytes {

inline uint8_t Lower(uint8_t c) { return c >= 'A' && c <= 'Z' ? static_cast<uint8_t>(c + 32) : c; }
inline bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsWordByte(uint8_t c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

inline bool EqualNoCase(const char* a, const char* b, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (Lower(static_cast<uint8_t>(a[i])) != Lower(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// The text starts at p (ASCII case ignored) and fits before end.
inline bool AtNoCase(const char* p, const char* end, const char* word) {
  size_t n = std::strlen(word);
  return static_cast<size_t>(end - p) >= n && EqualNoCase(p, word, n);
}

// The same, case-sensitive.
inline bool AtExact(const char* p, const char* end, const char* word) {
  size_t n = std::strlen(word);
  return static_cast<size_t>(end - p) >= n && std::memcmp(p, word, n) == 0;
}

}  // namespace htmlbytes

#endif
