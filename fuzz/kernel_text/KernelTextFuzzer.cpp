// Code-page and UTF conversion over hostile bytes. The first byte picks a
// code page and flags; the rest is narrow text converted to wide and back,
// measured first and written into exactly the measured room and into a room
// one short; the same bytes also go through the UTF-8 helpers, and as 16-
// and 32-bit units through the wide converters.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "vkkrn_memory.h"
#include "vkkrn_text.h"

namespace {

const uint32_t kCodePages[] = {0,    1,    3,    65001, 65000, 1200,  1201,  874,   932,   936,   949,
                               950,  1250, 1251, 1252,  1253,  1254,  1255,  1256,  1257,  1258,  1361,
                               437,  850,  866,  20127, 20866, 21866, 28591, 28592, 28605, 28606, 10000,
                               54936, 51932, 50220, 12345};

void NarrowToWideAndBack(uint32_t codePage, uint32_t flags, const char* text, int count) {
  const int need = MultiByteToWideChar(codePage, flags, text, count, nullptr, 0);
  if (need <= 0 || need > (1 << 22)) return;
  std::vector<wchar_t> wide(static_cast<size_t>(need));
  const int got = MultiByteToWideChar(codePage, flags, text, count, wide.data(), need);
  if (got != need) std::abort();  // the measured room must be enough
  if (need > 1) MultiByteToWideChar(codePage, flags, text, count, wide.data(), need - 1);
  int usedDefault = 0;
  const int back = WideCharToMultiByte(codePage, 0, wide.data(), got, nullptr, 0, nullptr, &usedDefault);
  if (back > 0 && back <= (1 << 24)) {
    std::vector<char> narrow(static_cast<size_t>(back));
    if (WideCharToMultiByte(codePage, 0, wide.data(), got, narrow.data(), back, "?", &usedDefault) != back)
      std::abort();
  }
  std::vector<char> utf8(static_cast<size_t>(got) * 4 + 1);
  V_WideToUTF8(wide.data(), got, utf8.data(), static_cast<int>(utf8.size()));
  char small[3];
  V_WideToUTF8(wide.data(), got, small, sizeof small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  const uint32_t codePage = kCodePages[(data[0] & 0x7F) % (sizeof kCodePages / sizeof kCodePages[0])];
  const uint32_t flags = (data[0] & 0x80) ? VK_MB_ERR_INVALID_CHARS : 0;
  const std::vector<char> text(data + 1, data + size);
  const int count = static_cast<int>(text.size());
  NarrowToWideAndBack(codePage, flags, text.data(), count);

  // Zero-terminated forms: count -1 and the UTF-8 helpers.
  std::vector<char> terminated(text);
  terminated.push_back('\0');
  NarrowToWideAndBack(codePage, flags, terminated.data(), -1);
  if (wchar_t* wide = V_WideFromUTF8(terminated.data())) V_LocalFree(wide, __LINE__, __FILE__);
  std::vector<char> copy(terminated.size() * 3 + 1);
  V_UTF8ToUTF8(terminated.data(), copy.data(), static_cast<int>(copy.size()));
  char tiny[2];
  V_UTF8ToUTF8(terminated.data(), tiny, sizeof tiny);
  for (const char* p = text.data(), *end = p + count; p < end;) {
    const char* next = V_CharNextUTF8(p, static_cast<int>(end - p));
    if (next <= p || next > end) std::abort();
    p = next;
  }

  // The bytes as UTF-16 units and as 32-bit units, lone surrogates and all.
  std::vector<uint16_t> units(text.size() / 2);
  if (!units.empty()) std::memcpy(units.data(), text.data(), units.size() * 2);
  const int need16 = UTF16ToMultiByte(codePage, units.data(), static_cast<int>(units.size()), nullptr, 0);
  if (need16 > 0 && need16 <= (1 << 22)) {
    std::vector<char> out(static_cast<size_t>(need16));
    UTF16ToMultiByte(codePage, units.data(), static_cast<int>(units.size()), out.data(), need16);
  }
  std::vector<wchar_t> wide(text.size() / sizeof(wchar_t));
  if (!wide.empty()) std::memcpy(wide.data(), text.data(), wide.size() * sizeof(wchar_t));
  std::vector<char> out(wide.size() * 8 + 1);
  int usedDefault = 0;
  WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), out.data(),
                      static_cast<int>(out.size()), nullptr, &usedDefault);
  V_WideToUTF8(wide.data(), static_cast<int>(wide.size()), out.data(), static_cast<int>(out.size()));
  for (const wchar_t *p = wide.data(), *end = p + wide.size(); p < end;) {
    const wchar_t* next = V_CharNextUTF16(p, static_cast<int>(end - p));
    if (next <= p || next > end) std::abort();
    p = next;
  }
  return 0;
}
