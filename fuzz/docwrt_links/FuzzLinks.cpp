// The automatic link finder on any text: links lie inside the text, in
// order and never overlapping, whatever the characters.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "LinkFinder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  // Bytes as characters, two bytes above 0x7F making one wide character, so
  // letters beyond ASCII and stray surrogates both occur.
  std::wstring text;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] < 0x80 || i + 1 == size) {
      text.push_back(static_cast<wchar_t>(data[i]));
    } else {
      text.push_back(static_cast<wchar_t>((data[i] << 8) | data[i + 1]));
      ++i;
    }
  }
  size_t last = 0;
  for (const FoundLink& link : FindLinks(text.data(), text.size())) {
    if (link.start < last || link.end <= link.start || link.end > text.size()) std::abort();
    last = link.end;
  }
  return 0;
}
