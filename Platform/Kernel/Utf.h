// UTF-8 / UTF-16 / code point helpers shared by the text services.
#ifndef VKKRN_UTF_H
#define VKKRN_UTF_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace vkkrn {

constexpr char32_t kReplacement = 0xFFFD;

inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
inline bool IsScalar(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// Length of the valid UTF-8 sequence at text (1..4), or 0 when invalid or
// cut short; *code gets the code point.
size_t DecodeUtf8(const unsigned char* text, size_t left, char32_t* code);
// Appends c (a scalar value) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);
// Decodes UTF-8; invalid bytes become U+FFFD (one per byte) or fail when strict.
bool Utf8ToCodePoints(const char* text, size_t n, bool strict, std::u32string& out);
// Joins surrogate pairs stored one per unit; lone ones become U+FFFD.
void UnitsToCodePoints(const char32_t* units, size_t n, std::u32string& out);

}  // namespace vkkrn

#endif
