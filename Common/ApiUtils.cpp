// Small shared routines of ApiUtils: bounded copy, named-record lookup,
// XML child count, UTF-8 to wide conversion and an in-place sort of doubles.
#include "ApiUtils.h"

#include <pugixml.hpp>

#include <cstring>
#include <utility>

#include "vkkrn.h"

// Truncates rather than fails: at most capacity - 1 bytes are copied, so "abcdef" into a 4-byte
// buffer gives "abc". A null source yields an empty string.
void StrCopyBounded(char* destination, size_t capacity, const char* source) {
  if (!destination || capacity == 0) return;
  size_t n = 0;
  if (source)
    while (n + 1 < capacity && source[n]) ++n;
  if (n) std::memcpy(destination, source, n);
  destination[n] = '\0';
}

// The length of -1 makes both conversions count the terminator, so "ab" returns 3. With allocate
// equal to 1 the caller receives a new kernel block in *out; otherwise *out must already point to
// room for the whole converted text.
int Decrypter_Utf8ToWide(const char* text, wchar_t** out, int32_t allocate) {
  if (!text || !out) return VK_ERR_INVALID_PARAMETER;
  const int needed = MultiByteToWideChar(VK_CP_UTF8, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  if (allocate == 1) {
    auto* wide = static_cast<wchar_t*>(V_LocalAllocInit(static_cast<size_t>(needed) + 1, sizeof(wchar_t), VK_SRC));
    if (!wide) return VK_ERR_NO_MEMORY;
    *out = wide;
  }
  if (!*out) return VK_ERR_INVALID_PARAMETER;
  return MultiByteToWideChar(VK_CP_UTF8, 0, text, -1, *out, needed);
}

namespace {
struct NamedRecord {
  const char* name;
  unsigned char rest[32];
};
// The lookup steps through the caller's untyped memory by this size, so a changed layout would
// misread every record after the first.
static_assert(sizeof(NamedRecord) == 40, "named records are 40 bytes");
}  // namespace

void* NamedArray_Find(void* records, int32_t count, const char* name) {
  if (!records || count <= 0 || !name) return nullptr;
  auto* table = static_cast<NamedRecord*>(records);
  // The first match wins, and records without a name are passed over.
  for (int32_t i = 0; i < count; ++i)
    if (table[i].name && XlsxPartNamesEqual(table[i].name, name)) return &table[i];
  return nullptr;
}

int32_t Xml_CountChildren(const pugi::xml_node& node) {
  int32_t n = 0;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) ++n;
  return n;
}

namespace {

// Works on the half-open range [first, end), which must not be empty. With {3, 5, 1} the pivot is
// 3; 1 is swapped ahead of 5, then the pivot moves between them, giving {1, 3, 5} and index 1.
int32_t SortDoubles_Partition(double* values, int32_t first, int32_t end) {
  const double pivot = values[first];
  int32_t last = first;  // last index of the left part
  for (int32_t i = first + 1; i < end; ++i) {
    if (pivot >= values[i]) {
      ++last;
      std::swap(values[last], values[i]);
    }
  }
  std::swap(values[first], values[last]);
  return last;
}

}  // namespace

void SortDoubles(double* values, int32_t first, int32_t end) {
  if (!values) return;
  // Recurse into the smaller side only, so descending input cannot exhaust
  // the stack.
  while (first < end) {
    const int32_t p = SortDoubles_Partition(values, first, end);
    // The pivot at p is already in its final place and belongs to neither side, so each pass
    // shrinks the range by at least one.
    if (p - first < end - (p + 1)) {
      SortDoubles(values, first, p);
      first = p + 1;
    } else {
      SortDoubles(values, p + 1, end);
      end = p;
    }
  }
}
