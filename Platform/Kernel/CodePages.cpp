// Windows code-page conversion over iconv. UTF-8 (and the ANSI/OEM pages,
// which are UTF-8 on this platform) is converted directly; iconv descriptors
// are cached per thread since they carry state.
#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <unordered_map>

#include "KernelFiles.h"
#include "Utf.h"
#include "vkkrn_text.h"

using namespace vkkrn;

namespace {

const char* CharsetOf(uint32_t cp) {
  switch (cp) {
    case 65000: return "UTF-7";
    case 1200: return "UTF-16LE";
    case 1201: return "UTF-16BE";
    case 874: return "WINDOWS-874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "JOHAB";
    case 437: return "CP437";
    case 850: return "CP850";
    case 866: return "CP866";
    case 10000: return "MACINTOSH";
    case 20127: return "ANSI_X3.4-1968";
    case 20866: return "KOI8-R";
    case 21866: return "KOI8-U";
    case 20932: case 51932: return "EUC-JP";
    case 20936: return "GB2312";
    case 51949: return "EUC-KR";
    case 50220: return "ISO-2022-JP";
    case 50225: return "ISO-2022-KR";
    case 54936: return "GB18030";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28600: return "ISO-8859-10";
    case 28603: return "ISO-8859-13";
    case 28604: return "ISO-8859-14";
    case 28605: return "ISO-8859-15";
    case 28606: return "ISO-8859-16";
    default: return nullptr;
  }
}

bool IsUtf8Page(uint32_t cp) { return cp == 65001 || cp == 0 || cp == 1 || cp == 3; }

// Per-thread descriptors: key = code page, low bit of the map = direction.
class Converters {
 public:
  ~Converters() {
    for (auto& entry : cache_) iconv_close(entry.second);
  }
  // Descriptor reset to its initial state, or (iconv_t)-1.
  iconv_t Get(uint32_t cp, bool toUnicode) {
    const uint64_t key = uint64_t(cp) << 1 | (toUnicode ? 1 : 0);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      const char* cs = CharsetOf(cp);
      if (!cs) return reinterpret_cast<iconv_t>(-1);
      iconv_t cd = toUnicode ? iconv_open("UTF-32LE", cs) : iconv_open(cs, "UTF-32LE");
      if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
      it = cache_.emplace(key, cd).first;
    }
    iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    return it->second;
  }

 private:
  std::unordered_map<uint64_t, iconv_t> cache_;
};

thread_local Converters t_converters;

// Bytes of code page cp to code points. False on unknown page, or on invalid
// input when strict.
bool Decode(uint32_t cp, const char* text, size_t n, bool strict, std::u32string& out) {
  if (IsUtf8Page(cp)) return Utf8ToCodePoints(text, n, strict, out);
  iconv_t cd = t_converters.Get(cp, true);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(text);
  size_t inLeft = n;
  char32_t chunk[256];
  while (inLeft > 0) {
    char* o = reinterpret_cast<char*>(chunk);
    size_t oLeft = sizeof chunk;
    const size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(chunk, (sizeof chunk - oLeft) / sizeof(char32_t));
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      if (strict) return false;
      out += kReplacement;  // EILSEQ or a sequence cut at the end
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  // Pages such as 1255 and 1258 hold a character back for combining marks.
  char* o = reinterpret_cast<char*>(chunk);
  size_t oLeft = sizeof chunk;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(chunk, (sizeof chunk - oLeft) / sizeof(char32_t));
  return true;
}

bool AppendRaw(iconv_t cd, char** in, size_t* inLeft, std::string& out, int* failed) {
  char chunk[256];
  char* o = chunk;
  size_t oLeft = sizeof chunk;
  const size_t r = iconv(cd, in, inLeft, &o, &oLeft);
  out.append(chunk, sizeof chunk - oLeft);
  *failed = r == static_cast<size_t>(-1) ? errno : 0;
  return r != static_cast<size_t>(-1) || errno == E2BIG;
}

// Code points to bytes of cp; unmappable ones become defaultChar ("?").
bool Encode(uint32_t cp, const std::u32string& codes, const char* defaultChar, bool* usedDefault,
            std::string& out) {
  if (IsUtf8Page(cp)) {
    for (char32_t c : codes) AppendUtf8(out, c);
    return true;
  }
  iconv_t cd = t_converters.Get(cp, false);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* in = const_cast<char*>(reinterpret_cast<const char*>(codes.data()));
  size_t inLeft = codes.size() * sizeof(char32_t);
  const std::string fallback = defaultChar && *defaultChar ? std::string(defaultChar, 1) : "?";
  while (inLeft > 0) {
    int failed;
    if (AppendRaw(cd, &in, &inLeft, out, &failed)) continue;
    // Unmappable (or a value iconv refuses): substitute and go on.
    static const char32_t question = U'?';
    std::u32string sub;
    for (char ch : fallback) sub += static_cast<unsigned char>(ch);
    char* s = const_cast<char*>(reinterpret_cast<const char*>(sub.empty() ? &question : sub.data()));
    size_t sLeft = (sub.empty() ? 1 : sub.size()) * sizeof(char32_t);
    int ignored;
    while (sLeft > 0 && AppendRaw(cd, &s, &sLeft, out, &ignored)) {
    }
    if (usedDefault) *usedDefault = true;
    in += sizeof(char32_t);
    inLeft -= sizeof(char32_t);
  }
  // Shift back to the initial state (UTF-7, ISO-2022).
  char tail[16];
  char* o = tail;
  size_t oLeft = sizeof tail;
  iconv(cd, nullptr, nullptr, &o, &oLeft);
  out.append(tail, sizeof tail - oLeft);
  return true;
}

int Fail(int error) {
  SetLastIoError(error);
  return 0;
}

// Copies n results into out (size outSize) with the measure-then-convert rule.
template <typename T>
int Deliver(const T* data, size_t n, T* out, int outSize) {
  if (n > static_cast<size_t>(INT32_MAX)) return Fail(E2BIG);
  if (outSize == 0 || !out) return static_cast<int>(n);
  if (n > static_cast<size_t>(outSize)) return Fail(ERANGE);
  if (n) memcpy(out, data, n * sizeof(T));
  return static_cast<int>(n);
}

}  // namespace

int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* text, int count,
                        wchar_t* out, int outSize) {
  if (!text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out))
    return Fail(EINVAL);
  try {
    const size_t n = count == -1 ? strlen(text) + 1 : static_cast<size_t>(count);
    std::u32string codes;
    if (!Decode(codePage, text, n, (flags & VK_MB_ERR_INVALID_CHARS) != 0, codes))
      return Fail(CharsetOf(codePage) || IsUtf8Page(codePage) ? EILSEQ : EINVAL);
    static_assert(sizeof(wchar_t) == sizeof(char32_t), "32-bit wide characters");
    return Deliver(reinterpret_cast<const wchar_t*>(codes.data()), codes.size(), out, outSize);
  } catch (...) {
    return Fail(ENOMEM);
  }
}

namespace {

int EncodeOut(uint32_t codePage, const std::u32string& codes, char* out, int outSize,
              const char* defaultChar, int* usedDefault) {
  std::string bytes;
  bool used = false;
  if (!Encode(codePage, codes, defaultChar, &used, bytes)) return Fail(EINVAL);
  if (usedDefault) *usedDefault = used ? 1 : 0;
  return Deliver(bytes.data(), bytes.size(), out, outSize);
}

}  // namespace

int WideCharToMultiByte(uint32_t codePage, uint32_t, const wchar_t* text, int count, char* out,
                        int outSize, const char* defaultChar, int* usedDefault) {
  if (!text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out))
    return Fail(EINVAL);
  try {
    const size_t n = count == -1 ? wcslen(text) + 1 : static_cast<size_t>(count);
    std::u32string codes;
    UnitsToCodePoints(reinterpret_cast<const char32_t*>(text), n, codes);
    return EncodeOut(codePage, codes, out, outSize, defaultChar, usedDefault);
  } catch (...) {
    return Fail(ENOMEM);
  }
}

int UTF16ToMultiByte(uint32_t codePage, const uint16_t* text, int count, char* out, int outSize) {
  if (!text || count == 0 || count < -1 || outSize < 0 || (outSize > 0 && !out))
    return Fail(EINVAL);
  try {
    size_t n = static_cast<size_t>(count);
    if (count == -1)
      for (n = 0; text[n]; ++n) {
      }
    if (count == -1) ++n;
    std::u32string units(text, text + n);
    std::u32string codes;
    UnitsToCodePoints(units.data(), units.size(), codes);
    return EncodeOut(codePage, codes, out, outSize, nullptr, nullptr);
  } catch (...) {
    return Fail(ENOMEM);
  }
}
