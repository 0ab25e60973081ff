// Package part names compare equal ignoring ASCII case.
#include <cctype>
#include <cstring>

#include "ApiUtils.h"
#include "vkkrn.h"

namespace {

// Lower-cased kernel copy, or null.
char* LowerCopy(const char* text) {
  const size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(V_LocalAlloc(n + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  for (size_t i = 0; i <= n; ++i) copy[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  return copy;
}

}  // namespace

int XlsxPartNamesEqual(const char* a, const char* b) {
  if (!a || !b || !*a || !*b) return 0;
  char* la = LowerCopy(a);
  char* lb = LowerCopy(b);
  const int equal = la && lb && std::strcmp(la, lb) == 0 ? 1 : 0;
  if (la) V_LocalFree(la, VK_SRC);
  if (lb) V_LocalFree(lb, VK_SRC);
  return equal;
}
