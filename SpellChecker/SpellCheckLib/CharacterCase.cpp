/*
 * Classifies letters by case and converts between cases, with a direct path for ASCII. Beyond
 * ASCII, the case tests ask ICU and then narrow its answer to Unicode 9.0, while the conversions
 * look only at the two tables from CaseTables.inc. A character without a table entry is returned
 * unchanged. CharIsAlpha takes ICU's answer as it is, so a letter newer than 9.0 can be alphabetic
 * while being neither upper nor lower case.
 */
#include "CharacterCase.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace vkspellchecker {
namespace Internal {

namespace {

struct CasePair {
  int32_t key;
  int32_t value;
};

#include "CaseTables.inc"

// Letter classes follow the Unicode 9.0 database; ICU carries a later one.
const UVersionInfo kPinnedVersion = {9, 0, 0, 0};

bool AssignedByPinnedVersion(UChar32 c) {
  UVersionInfo age;
  u_charAge(c, age);
  for (int i = 0; i < U_MAX_VERSION_LENGTH; ++i) {
    if (age[i] != kPinnedVersion[i]) return age[i] < kPinnedVersion[i];
  }
  return true;
}

// The Georgian Mkhedruli letters were Lo until capitals were added for them.
bool RecategorisedSincePinned(UChar32 c) {
  return (c >= 0x10D0 && c <= 0x10FA) || (c >= 0x10FD && c <= 0x10FF);
}

bool HasCategory(wchar_t c, int8_t category) {
  if (c < 0 || c > 0x10FFFF) return false;
  if (RecategorisedSincePinned(c)) return false;
  if (u_charType(c) != category) return false;
  return AssignedByPinnedVersion(c);
}

// The binary search needs the table sorted by ascending key.
template <size_t N>
wchar_t Find(const CasePair (&table)[N], wchar_t c) {
  const CasePair* end = table + N;
  const CasePair* it = std::lower_bound(table, end, (int32_t)c,
                                        [](const CasePair& p, int32_t k) { return p.key < k; });
  return it != end && it->key == (int32_t)c ? (wchar_t)it->value : c;
}

}  // namespace

bool CharIsLower(wchar_t c) {
  if (c >= L'a' && c <= L'z') return true;
  if (c < 0x80) return false;
  return HasCategory(c, U_LOWERCASE_LETTER);
}

bool CharIsUpper(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return true;
  if (c < 0x80) return false;
  return HasCategory(c, U_UPPERCASE_LETTER);
}

bool CharIsAlpha(wchar_t c) {
  if (c < 0x80) return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  if (c > 0x10FFFF) return false;
  return u_isalpha(c) != 0;
}

wchar_t CharToLower(wchar_t c) {
  if (c < 0x80) return c >= L'A' && c <= L'Z' ? c + 32 : c;
  return Find(kUpperToLower, c);
}

wchar_t CharToUpper(wchar_t c) {
  if (c < 0x80) return c >= L'a' && c <= L'z' ? c - 32 : c;
  return Find(kLowerToUpper, c);
}

}  // namespace Internal
}  // namespace vkspellchecker
