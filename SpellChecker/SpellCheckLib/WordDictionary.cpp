#include "WordDictionary.h"

#include <string.h>
#include <wctype.h>

#include <algorithm>
#include <new>

#include "CharacterCase.h"
#include "StringTokenizer.h"
#include "TextLineReader.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkspellchecker {
namespace Internal {

namespace {

// One dictionary line as read: the raw record, its wide text after the line
// end was cut, and the same text trimmed of white space.
struct LineState {
  TextLine raw;
  wchar_t* wide = nullptr;
  int32_t wideCount = 0;
  std::wstring text;
  bool eof = false;
};

// Reads lines until a non-empty one or the end of the file.
int NextLine(TextLineReader* reader, LineState* s) {
  for (;;) {
    int st = TextLineReader_ReadLine(reader, &s->raw);
    if (st != VK_SUCCESS) return st;
    if (s->raw.isLast && s->raw.length == 0) {
      s->eof = true;
      s->text.clear();
      return VK_SUCCESS;
    }
    bool last = s->raw.isLast != 0;
    st = TextLineReader_TrimLineEnd(reader, &s->raw);
    if (st != VK_SUCCESS) return st;
    st = TextLineReader_LineToUtf16(reader, &s->raw, &s->wide, &s->wideCount);
    if (st != VK_SUCCESS) return st;
    // Lines are kept whole, whatever their length.
    const wchar_t* b = s->wide;
    const wchar_t* e = s->wide + s->wideCount;
    while (b < e && iswspace((wint_t)*b)) ++b;
    while (e > b && iswspace((wint_t)e[-1])) --e;
    s->text.assign(b, e);
    if (!s->text.empty()) return VK_SUCCESS;
    if (last) {
      s->eof = true;
      return VK_SUCCESS;
    }
  }
}

void CopyCut(wchar_t* out, int capacity, const wchar_t* text, size_t length) {
  size_t n = std::min(length, (size_t)capacity - 1);
  wmemcpy(out, text, n);
  out[n] = 0;
}

bool ParsePair(const std::wstring& line, ReplacementPair* pair) {
  size_t space = line.find(L' ');
  if (space == std::wstring::npos) return false;
  CopyCut(pair->from, kPairPartChars, line.data(), space);
  CopyCut(pair->to, kPairPartChars, line.data() + space + 1, line.size() - space - 1);
  return true;
}

bool AllDigits(const wchar_t* text, int length) {
  if (length <= 0) return false;
  for (int i = 0; i < length; ++i) {
    if (text[i] < L'0' || text[i] > L'9') return false;
  }
  return true;
}

// The number the digits give, at most INT32_MAX; 0 (no number) when any
// character is not a digit.
int32_t DecimalValue(const wchar_t* text, int length) {
  if (!AllDigits(text, length)) return 0;
  int64_t v = 0;
  for (int i = 0; i < length && i < 19; ++i) {
    v = v * 10 + (text[i] - L'0');
    if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  }
  return (int32_t)v;
}

uint16_t FlagNumberOf(const wchar_t* flag) {
  int length = (int)wcslen(flag);
  if (AllDigits(flag, length)) return (uint16_t)DecimalValue(flag, length);
  if (length >= 2) return (uint16_t)(((uint32_t)flag[0] * 256u + (uint32_t)flag[1]) & 0xFFFF);
  return KeyByte(flag[0], false);
}

// UTF-8 to wide characters; invalid sequences become U+FFFD and clear valid.
// Word lists are mostly ASCII: eight such bytes are copied at a time.
size_t DecodeUtf8(const uint8_t* in, size_t n, wchar_t* out, bool* valid) {
  *valid = true;
  size_t o = 0;
  size_t i = 0;
  while (i < n) {
    if (i + 8 <= n) {
      uint64_t eight;
      memcpy(&eight, in + i, 8);
      if ((eight & 0x8080808080808080ull) == 0) {
        for (int k = 0; k < 8; ++k) out[o + k] = in[i + k];
        o += 8;
        i += 8;
        continue;
      }
    }
    uint8_t b = in[i];
    if (b < 0x80) {
      out[o++] = b;
      ++i;
      continue;
    }
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? (b < 0xF0 ? 2 : -1) : b >= 0xC2 ? 1 : -1;
    uint32_t v = extra == 3 ? b & 7 : extra == 2 ? b & 15 : b & 31;
    bool ok = extra > 0;
    if (ok) {
      for (int k = 1; k <= extra; ++k) {
        if (i + (size_t)k >= n || (in[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        v = v << 6 | (in[i + k] & 0x3F);
      }
    }
    if (ok && ((extra == 2 && (v < 0x800 || (v >= 0xD800 && v <= 0xDFFF))) ||
               (extra == 3 && (v < 0x10000 || v > 0x10FFFF)))) {
      ok = false;
    }
    if (!ok) {
      *valid = false;
      out[o++] = 0xFFFD;
      ++i;
      continue;
    }
    out[o++] = (wchar_t)v;
    i += (size_t)extra + 1;
  }
  return o;
}

// The weight field as wcstol reads it: up to 18 plain digits cannot
// overflow, so they are summed here; anything else goes to wcstol.
int32_t WeightOf(const wchar_t* text, const wchar_t* end) {
  if (end - text > 19) end = text + 19;
  int64_t v = 0;
  const wchar_t* q = text;
  while (q < end && q - text < 18 && *q >= L'0' && *q <= L'9') v = v * 10 + (*q++ - L'0');
  if (q > text && (q == end || *q < L'0' || *q > L'9')) return (int32_t)v;
  wchar_t digits[20];
  int k = 0;
  for (const wchar_t* p = text; p < end; ++p) digits[k++] = *p;
  digits[k] = 0;
  return (int32_t)wcstol(digits, nullptr, 10);
}

uint64_t Mixed(uint64_t hash) {
  hash ^= hash >> 33;
  hash *= 0xff51afd7ed558ccdull;
  return hash ^ (hash >> 29);
}

// Bits of the key's hash that the bucket number leaves out, mixed.
uint32_t TagOf(uint64_t hash) { return (uint32_t)(Mixed(hash) >> 32); }

// Two bits of the filter in front of the index for a key's hash; the
// filter is a power of two long, so no division is needed.
void FilterBits(uint64_t hash, uint64_t bits, uint64_t* a, uint64_t* b) {
  uint64_t m = Mixed(hash);
  *a = m & (bits - 1);
  *b = (m >> 32) & (bits - 1);
}

// The bucket of a hash: the high half of a product instead of a remainder.
uint32_t BucketOf(uint64_t hash, int32_t count) {
  return (uint32_t)(((uint64_t)(uint32_t)(hash ^ (hash >> 32)) * (uint64_t)(uint32_t)count) >> 32);
}

// One character of a key's hash, at index i of the key.
inline uint64_t HashStep(uint64_t h, int i, wchar_t c) {
  const uint64_t v = (uint64_t)(int64_t)c;
  return i < 4 ? (h << 8) | v : (((h >> 27) & 31) | (h << 5)) ^ v;
}

}  // namespace

std::wstring ConvertText(const std::vector<ReplacementPair>& pairs, const wchar_t* text, size_t maxChars) {
  std::wstring out;
  const wchar_t* p = text;
  while (*p && out.size() < maxChars) {
    // The greatest from part that is not greater than the rest of the text.
    auto it = std::upper_bound(pairs.begin(), pairs.end(), p, [](const wchar_t* rest, const ReplacementPair& pair) {
      return wcscmp(rest, pair.from) < 0;
    });
    if (it != pairs.begin()) {
      const ReplacementPair& pair = *(it - 1);
      size_t n = wcslen(pair.from);
      if (n > 0 && wcsncmp(p, pair.from, n) == 0) {
        out.append(pair.to);
        p += n;
        continue;
      }
    }
    out.push_back(*p++);
  }
  if (out.size() > maxChars) out.resize(maxChars);
  return out;
}

WordDictionary::WordDictionary()
    : text_(nullptr), buckets_(nullptr), entries_(nullptr), wordCount_(0), bucketCount_(0) {
  alphabet_[0] = 0;
}

WordDictionary::~WordDictionary() {
  FreeIndex();
  V_LocalFree(text_, __LINE__, __FILE__);
}

void WordDictionary::FreeIndex() {
  V_LocalFree(buckets_, __LINE__, __FILE__);
  V_LocalFree(entries_, __LINE__, __FILE__);
  buckets_ = nullptr;
  entries_ = nullptr;
  filter_.clear();
  filterBits_ = 0;
  mixedCase_.clear();
  wordCount_ = 0;
  bucketCount_ = 0;
}

WordDictionary::Section WordDictionary::SectionOf(const std::wstring& line) {
  static const wchar_t* const kNames[] = {L"[Copyright]", L"[Try]", L"[InputConversion]", L"[OutputConversion]",
                                          L"[Aliases]", L"[Map]", L"[Replace]", L"[Prefix]", L"[Suffix]",
                                          L"[Phonetic]", L"[Words]", L"[UserWords]"};
  for (int i = 0; i < (int)(sizeof(kNames) / sizeof(kNames[0])); ++i) {
    if (line == kNames[i]) return (Section)i;
  }
  return kUnknownSection;
}

int WordDictionary::Load(const char* path) {
  if (!path) return VK_ERR_NO_SPELL_CHECKER;
  TextLineReader* reader = nullptr;
  if (TextLineReader_Create(&reader, VK_INVALID_RHANDLE, path, 3) != VK_SUCCESS) return VK_ERR_NO_SPELL_CHECKER;
  int st;
  try {
    st = ReadSections(reader);
  } catch (...) {
    TextLineReader_Free(reader);
    throw;
  }
  TextLineReader_Free(reader);
  return st;
}

int WordDictionary::ReadSections(TextLineReader* reader) {
  LineState s;
  Section section = kNoSection;
  for (;;) {
    int st = NextLine(reader, &s);
    if (st != VK_SUCCESS) return st;
    if (s.eof) return VK_ERR_FORMAT;  // no word list: not a dictionary
    if (s.text[0] == L'[') {
      Section next = SectionOf(s.text);
      if (next == kWords) {
        int64_t offset = 0;
        st = TextLineReader_GetCharOffset(reader, &s.raw, s.wide, s.wideCount, 0, &offset);
        if (st != VK_SUCCESS) return st;
        pendingWordsOffset_ = offset + TextLineReader_MarkLength(reader);
      }
      while (next == kPrefix || next == kSuffix) {
        st = ReadAffixSection(next, reader, &next);
        if (st != VK_SUCCESS) return st;
      }
      if (next == kEndOfFile) return VK_ERR_FORMAT;
      if (next == kWords) return ReadWords(reader, pendingWordsOffset_);
      section = next;
      continue;
    }
    const std::wstring& line = s.text;
    switch (section) {
      case kTry:
        if (line.size() >= 1024) return VK_ERR_FORMAT;
        wmemcpy(alphabet_, line.c_str(), line.size() + 1);
        break;
      case kInputConversion:
      case kOutputConversion:
      case kReplace: {
        ReplacementPair pair;
        if (ParsePair(line, &pair)) {
          (section == kReplace ? replacements_ : section == kInputConversion ? inputConversion_ : outputConversion_)
              .push_back(pair);
          if (section == kInputConversion && pair.from[0] && inputStarts_.find(pair.from[0]) == std::wstring::npos)
            inputStarts_.push_back(pair.from[0]);
        }
        break;
      }
      case kAliases: {
        std::vector<uint16_t> set;
        StringTokenizer tok;
        int tst = VK_SUCCESS;
        for (wchar_t* t = tok.Start(line.c_str(), L",", &tst); t; t = tok.Next(L","))
          set.push_back((uint16_t)wcstol(t, nullptr, 10));
        if (tst != VK_SUCCESS) return tst;
        flagSets_.push_back(std::move(set));
        break;
      }
      case kMap: {
        MapGroup group;
        CopyCut(group.chars, kMapGroupChars + 1, line.data(), line.size());
        mapGroups_.push_back(group);
        break;
      }
      default:
        break;
    }
  }
}

// Reads affix headers and rules until a header of another section; the
// [Words] header's line stays the reader's current line.
int WordDictionary::ReadAffixSection(Section section, TextLineReader* reader, Section* stoppedAt) {
  LineState s;
  StringTokenizer tok;
  int32_t headerFlag = 0;
  int32_t headerCross = 0;
  for (;;) {
    int st = NextLine(reader, &s);
    if (st != VK_SUCCESS) return st;
    if (s.eof) {
      prefixes_.BuildLists();
      suffixes_.BuildLists();
      *stoppedAt = kEndOfFile;
      return VK_SUCCESS;
    }
    if (s.text[0] == L'[') {
      Section next = SectionOf(s.text);
      if (next == kPrefix || next == kSuffix) {
        section = next;
        headerFlag = 0;
        headerCross = 0;
        continue;
      }
      prefixes_.BuildLists();
      suffixes_.BuildLists();
      if (next == kWords) {
        int64_t offset = 0;
        st = TextLineReader_GetCharOffset(reader, &s.raw, s.wide, s.wideCount, 0, &offset);
        if (st != VK_SUCCESS) return st;
        pendingWordsOffset_ = offset + TextLineReader_MarkLength(reader);
      }
      *stoppedAt = next;
      return VK_SUCCESS;
    }
    bool suffix = section == kSuffix;
    AffixTable& table = suffix ? suffixes_ : prefixes_;
    wchar_t* tokens[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = 0;
    int tst = VK_SUCCESS;
    for (wchar_t* t = tok.Start(s.text.c_str(), L" ", &tst); t; t = tok.Next(L" ")) {
      if (count < 4) tokens[count] = t;
      ++count;
    }
    if (tst != VK_SUCCESS) return tst;
    if (count < 3) continue;
    if (wcslen(tokens[0]) >= (size_t)kFlagNameChars) return VK_ERR_FORMAT;
    if (count == 3) {
      headerFlag = FlagNumberOf(tokens[0]);
      headerCross = wcscmp(tokens[1], L"Y") == 0 ? 1 : 0;
      ++table.headerCount;
      continue;
    }
    const wchar_t* strip = wcscmp(tokens[1], L"0") == 0 ? L"" : tokens[1];
    size_t stripLength = wcslen(strip);
    wchar_t* slash = wcschr(tokens[2], L'/');
    if (slash) *slash = 0;
    size_t affixLength = wcslen(tokens[2]);
    if (stripLength >= (size_t)kAffixTextChars || affixLength >= (size_t)kAffixTextChars) return VK_ERR_FORMAT;
    AffixRule* rule = new (std::nothrow) AffixRule();
    if (!rule) return VK_ERR_NO_MEMORY;
    V_ResourceAdd(VK_RESOURCE_OBJECT, rule, __LINE__, __FILE__);
    wcscpy(rule->flagName, tokens[0]);
    rule->flagNameLength = (int32_t)wcslen(tokens[0]);
    rule->flagValue = DecimalValue(rule->flagName, rule->flagNameLength);
    rule->flagNumber = (uint16_t)headerFlag;
    rule->crossProduct = headerCross;
    try {
      rule->SetTexts(tokens[2], (int)affixLength, strip, (int)stripLength, suffix);
      rule->CompileCondition(tokens[3], suffix);
    } catch (...) {
      V_ResourceRemove(VK_RESOURCE_OBJECT, rule, __LINE__, __FILE__);
      delete rule;
      throw;
    }
    table.Insert(rule, suffix);
  }
}

namespace {

const char kWordsHeader[] = "[Words]";
const size_t kWordPieceBytes = (size_t)1 << 16;

// Where a piece's decoding stops so that no character is cut: before a lead
// byte whose sequence runs past the piece's end (no valid sequence holds a
// lead byte inside it, so the whole text would split there too).
size_t WholeCharactersIn(const uint8_t* bytes, size_t n) {
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    uint8_t b = bytes[n - back];
    if ((b & 0xC0) == 0x80) continue;
    size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return length > back ? n - back : n;
  }
  return n;
}

}  // namespace

// The word list is read in pieces and decoded as they come, so the file is
// never held whole beside its text.
int WordDictionary::ReadWords(TextLineReader* reader, int64_t position) {
  VKRHANDLE h = TextLineReader_GetHandle(reader);
  int64_t end = V_RedirectedSeek(h, 0, VK_SEEK_END);
  if (end < 0 || V_RedirectedSeek(h, position, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
  int64_t size = end - position;
  if (size <= 0) return VK_ERR_FILE_READ;
  size_t first = (size_t)std::min<int64_t>(size, (int64_t)kWordPieceBytes);
  uint8_t* piece = (uint8_t*)V_LocalAlloc(kWordPieceBytes + 4, 1, __LINE__, __FILE__);
  if (!piece) return VK_ERR_NO_MEMORY;
  const uint8_t* found = V_RedirectedReadBig(h, piece, (int64_t)first) == (int64_t)first
                             ? (const uint8_t*)memmem(piece, first, kWordsHeader, 7)
                             : nullptr;
  if (!found) {
    // A header further on (or a short read) is settled by the whole file.
    V_LocalFree(piece, __LINE__, __FILE__);
    if (V_RedirectedSeek(h, position, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
    return ReadWordsWhole(h, size);
  }
  size_t start = (size_t)(found - piece) + 7;
  if (start < first && piece[start] == '\r') ++start;
  // A header ending the piece with the file going on: a carriage return
  // after it is not known yet.
  if (start == first && first < (size_t)size) {
    V_LocalFree(piece, __LINE__, __FILE__);
    if (V_RedirectedSeek(h, position, VK_SEEK_SET) < 0) return VK_ERR_FILE_SEEK;
    return ReadWordsWhole(h, size);
  }
  size_t n = (size_t)size - start;
  text_ = (wchar_t*)V_LocalAlloc(n + 1, sizeof(wchar_t), __LINE__, __FILE__);
  if (!text_) {
    V_LocalFree(piece, __LINE__, __FILE__);
    return VK_ERR_FILE_READ;
  }
  bool valid = true;
  size_t count = 0;
  size_t lines = 0;
  bool firstIsLineFeed = start < first && piece[start] == '\n';
  size_t have = first - start;  // bytes waiting at the piece's start
  memmove(piece, piece + start, have);
  int64_t left = size - (int64_t)first;
  int status = VK_SUCCESS;
  for (;;) {
    size_t whole = left > 0 ? WholeCharactersIn(piece, have) : have;
    for (const uint8_t* q = piece; q < piece + whole; ++q) {
      q = (const uint8_t*)memchr(q, '\n', (size_t)(piece + whole - q));
      if (!q) break;
      ++lines;
    }
    bool pieceValid = true;
    count += DecodeUtf8(piece, whole, text_ + count, &pieceValid);
    valid = valid && pieceValid;
    size_t rest = have - whole;
    memmove(piece, piece + whole, rest);
    if (left <= 0) break;
    size_t want = (size_t)std::min<int64_t>(left, (int64_t)(kWordPieceBytes - rest));
    if (V_RedirectedReadBig(h, piece + rest, (int64_t)want) != (int64_t)want) {
      status = VK_ERR_FILE_READ;
      break;
    }
    have = rest + want;
    left -= (int64_t)want;
  }
  V_LocalFree(piece, __LINE__, __FILE__);
  // Line feeds after the first character count the lines.
  if (firstIsLineFeed) --lines;
  return FinishWords(status, count, lines, valid);
}

int WordDictionary::ReadWordsWhole(VKRHANDLE h, int64_t size) {
  uint8_t* bytes = (uint8_t*)V_LocalAlloc((size_t)size + 1, 1, __LINE__, __FILE__);
  if (!bytes) return VK_ERR_NO_MEMORY;
  int64_t got = V_RedirectedReadBig(h, bytes, size);
  const uint8_t* found = got == size ? (const uint8_t*)memmem(bytes, (size_t)size, kWordsHeader, 7) : nullptr;
  if (!found) {
    V_LocalFree(bytes, __LINE__, __FILE__);
    return VK_ERR_FILE_READ;
  }
  const uint8_t* p = found + 7;
  const uint8_t* e = bytes + size;
  if (p < e && *p == '\r') ++p;
  size_t n = (size_t)(e - p);
  text_ = (wchar_t*)V_LocalAlloc(n + 1, sizeof(wchar_t), __LINE__, __FILE__);
  if (!text_) {
    V_LocalFree(bytes, __LINE__, __FILE__);
    return VK_ERR_FILE_READ;
  }
  // Line feeds are counted on the bytes: a byte 0x0A is always a line
  // feed of its own, never part of a longer character.
  size_t lines = 0;
  for (const uint8_t* q = p + 1; q < e; ++q) {
    q = (const uint8_t*)memchr(q, '\n', (size_t)(e - q));
    if (!q) break;
    ++lines;
  }
  bool valid = true;
  size_t count = DecodeUtf8(p, n, text_, &valid);
  V_LocalFree(bytes, __LINE__, __FILE__);
  return FinishWords(VK_SUCCESS, count, lines, valid);
}

int WordDictionary::FinishWords(int status, size_t count, size_t lines, bool valid) {
  text_[count] = 0;
  textLength_ = count;
  // A word list cut short (no word line, a last line without its line feed,
  // a character cut in two) is a damaged file, not a smaller dictionary.
  if (status == VK_SUCCESS &&
      (!valid || count == 0 || text_[0] != L'\n' || text_[count - 1] != L'\n' || lines == 0))
    status = VK_ERR_FORMAT;
  if (status != VK_SUCCESS) {
    V_LocalFree(text_, __LINE__, __FILE__);
    text_ = nullptr;
    textLength_ = 0;
    return status;
  }
  BuildIndex(lines);
  return VK_SUCCESS;
}

// One walk along each line finds its "/"s and line end and hashes its key;
// the weight is read without a copy where wcstol would read plain digits.
void WordDictionary::BuildIndex(size_t lines) {
  if (lines == 0 || text_[0] != L'\n' || lines > 0x7FFFFFFF) return;
  buckets_ = (int32_t*)V_LocalAllocInit(lines, sizeof(int32_t), __LINE__, __FILE__);
  entries_ = (WordEntry*)V_LocalAlloc(lines, sizeof(WordEntry), __LINE__, __FILE__);
  if (!buckets_ || !entries_) {
    FreeIndex();
    return;
  }
  bucketCount_ = (int32_t)lines;
  // Sixteen bits a word: one stem in a hundred that is not there passes.
  filterBits_ = 64;
  while (filterBits_ < (uint64_t)lines * 16) filterBits_ *= 2;
  filter_.assign((size_t)(filterBits_ / 64 + 1), 0);
  const wchar_t* p = text_;
  const wchar_t* end = text_ + textLength_;
  int32_t n = 0;
  while (p + 1 < end && n < bucketCount_) {
    const wchar_t* lf = p;
    const wchar_t* word = lf + 1;
    // The key (line feed, word, "/") is hashed on the way to the first "/".
    uint64_t hash = HashStep(0, 0, L'\n');
    int at = 1;
    const wchar_t* q = word;
    for (; at < 4 && q < end && *q != L'\n' && *q != L'/'; ++q) hash = HashStep(hash, at++, *q);
    for (; q < end && *q != L'\n' && *q != L'/'; ++q, ++at) hash = HashStep(hash, 4, *q);
    if (q == end) break;
    const wchar_t* s1 = *q == L'/' ? q : nullptr;
    const wchar_t* s2 = nullptr;
    const wchar_t* s3 = nullptr;
    const wchar_t* next = q;
    if (s1) {
      for (next = s1 + 1; next < end && *next != L'\n'; ++next) {
        if (*next == L'/') {
          if (!s2) {
            s2 = next;
          } else if (!s3) {
            s3 = next;
          }
        }
      }
      if (next == end) break;
    }
    // The key ends after its "/", or after the line feed of a line without one.
    hash = HashStep(hash, at, s1 ? L'/' : L'\n');
    WordEntry& entry = entries_[n];
    entry.line = lf;
    entry.flagsLength = 0;
    entry.weight = 1;
    entry.lineLength = (int32_t)(next - lf);
    if (s1) {
      entry.wordLength = (int32_t)(s1 - word);
      if (s2) {
        entry.flagsLength = (int32_t)(s2 - s1 - 1);
        if (s3) entry.weight = WeightOf(s3 + 1, next);
      }
      // Capitals inside a word ("MariaDB"): its all-capitals form is found
      // through the lower-case form.
      bool inner = false;
      for (const wchar_t* c = word + 1; c < s1; ++c) {
        const wchar_t ch = *c;
        if (((uint32_t)(ch - L'A') <= 25u || ch >= 0x80) && (ch < 0x80 || CharIsUpper(ch))) {
          inner = true;
          break;
        }
      }
      if (inner) {
        std::wstring lower(word, s1);
        for (wchar_t& c : lower) c = FoldLower(c);
        mixedCase_.insert(lower);
      }
    } else {
      entry.wordLength = (int32_t)(next - word);
    }
    entry.tag = TagOf(hash);
    if (s1) {
      uint64_t a, b;
      FilterBits(hash, filterBits_, &a, &b);
      filter_[a / 64] |= 1ull << (a % 64);
      filter_[b / 64] |= 1ull << (b % 64);
    }
    // The bucket waits in the link field until the chains are made.
    entry.next = (int32_t)BucketOf(hash, bucketCount_);
    ++n;
    p = next;
  }
  wordCount_ = n;
  // Chains keep file order (the first of equal keys is found first): made
  // from the last entry back, each entry goes in front of its bucket's chain.
  for (int32_t i = n - 1; i >= 0; --i) {
    int32_t& head = buckets_[entries_[i].next];
    entries_[i].next = head;
    head = i + 1;
  }
}

const WordEntry* WordDictionary::Find(const wchar_t* word, int length) const {
  return Find(word, length, nullptr, 0);
}

// The key is line feed, head, tail and "/", hashed as it goes: affix
// stripping hands over a stem in two pieces without building it.
const WordEntry* WordDictionary::Find(const wchar_t* head, int headLength, const wchar_t* tail,
                                      int tailLength) const {
  int length = headLength + tailLength;
  if (bucketCount_ == 0 || headLength < 0 || tailLength < 0 || length > kWordChars) return nullptr;
  uint64_t hash = 0;
  int at = 0;
  auto step = [&](wchar_t c) { hash = HashStep(hash, at++, c); };
  step(L'\n');
  for (int i = 0; i < headLength; ++i) step(head[i]);
  for (int i = 0; i < tailLength; ++i) step(tail[i]);
  step(L'/');
  // Most stems that affix stripping asks for are not words; the filter
  // answers them without reaching into the index.
  uint64_t a, b;
  FilterBits(hash, filterBits_, &a, &b);
  if (!((filter_[a / 64] >> (a % 64)) & 1) || !((filter_[b / 64] >> (b % 64)) & 1)) return nullptr;
  uint32_t tag = TagOf(hash);
  for (int32_t i = buckets_[BucketOf(hash, bucketCount_)]; i; i = entries_[i - 1].next) {
    const WordEntry* e = &entries_[i - 1];
    // An entry of this length has its "/" (or its line end) right after the
    // word, inside the line.
    if (e->tag == tag && e->wordLength == length && e->line[length + 1] == L'/' &&
        wmemcmp(e->line + 1, head, (size_t)headLength) == 0 &&
        wmemcmp(e->line + 1 + headLength, tail, (size_t)tailLength) == 0)
      return e;
  }
  return nullptr;
}

int WordDictionary::Lookup(const wchar_t* word, wchar_t* flags, int capacity, int32_t* weight) const {
  if (!word) return 0;
  const WordEntry* e = Find(word, (int)wcslen(word));
  if (!e) return 0;
  if (weight) *weight = e->weight;
  if (flags && capacity > 0) CopyCut(flags, capacity, e->Flags() ? e->Flags() : L"", (size_t)e->flagsLength);
  return 1;
}

namespace {

const size_t kFilterBits = (size_t)1 << 20;

uint64_t FilterHash(const wchar_t* word) {
  uint64_t h = 1469598103934665603ull;
  for (const wchar_t* p = word; *p; ++p) h = (h ^ (uint32_t)*p) * 1099511628211ull;
  return h;
}

}  // namespace

// Two bits of a bit filter per word: most words of a check are no user
// words, and the filter says so without touching the hash set.
void WordDictionary::MarkUserWord(const std::wstring& word) {
  if (userFilter_.empty()) userFilter_.assign(kFilterBits / 64, 0);
  uint64_t h = FilterHash(word.c_str());
  for (uint64_t bit : {h % kFilterBits, (h >> 32) % kFilterBits}) userFilter_[bit / 64] |= 1ull << (bit % 64);
}

int WordDictionary::IsUserWord(const wchar_t* word) const {
  if (userWords_.empty() || !word) return 0;
  uint64_t h = FilterHash(word);
  for (uint64_t bit : {h % kFilterBits, (h >> 32) % kFilterBits})
    if (!((userFilter_[bit / 64] >> (bit % 64)) & 1)) return 0;
  // A check asks this several times; the probe keeps its buffer.
  probe_.assign(word);
  return exactUserWords_.count(probe_) ? 1 : 0;
}

const std::vector<uint16_t>* WordDictionary::FlagSet(const wchar_t* flags, int length) const {
  int32_t number = DecimalValue(flags, length);
  if (number < 1 || (size_t)number > flagSets_.size()) return nullptr;
  return &flagSets_[(size_t)number - 1];
}

bool WordDictionary::FlagTest(const wchar_t* flags, int length, const AffixRule& rule) const {
  if (!flags || length <= 0) return false;
  if (AllDigits(flags, length)) {
    const std::vector<uint16_t>* set = FlagSet(flags, length);
    if (!set || rule.flagValue <= 0) return false;
    for (uint16_t f : *set)
      if (f == (uint16_t)rule.flagValue) return true;
    return false;
  }
  // Flag names of one rule share one width; matching only at multiples of
  // it keeps a two-character name from matching across two neighbours.
  int n = rule.flagNameLength;
  if (n <= 0) return false;
  for (int i = 0; i + n <= length; i += n) {
    if (wmemcmp(flags + i, rule.flagName, (size_t)n) == 0) return true;
  }
  return false;
}

namespace {

std::wstring FoldedCopy(const wchar_t* word) {
  std::wstring out;
  for (const wchar_t* p = word; *p; ++p) out.push_back(FoldLower(*p));
  return out;
}

}  // namespace

// The folded and the exact forms are kept in hash sets beside the list, so
// adding and testing cost the same with 20 words or 20,000.
int WordDictionary::AddUserWord(const wchar_t* word) {
  if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
  std::wstring entry(word, std::min(wcslen(word), (size_t)kWordChars - 1));
  if (!foldedUserWords_.insert(FoldedCopy(entry.c_str())).second) return VK_SUCCESS;
  exactUserWords_.insert(entry);
  MarkUserWord(entry);
  userWords_.push_back(entry);
  return VK_SUCCESS;
}

int WordDictionary::AddUserWords(const wchar_t* words) {
  if (!words) return VK_ERR_INVALID_PARAMETER;
  for (const wchar_t* w = words; *w; w += wcslen(w) + 1) AddUserWord(w);
  return VK_SUCCESS;
}

int WordDictionary::RemoveUserWord(const wchar_t* word) {
  if (!word || !*word) return VK_ERR_INVALID_PARAMETER;
  return RemoveUserWords(std::wstring(word, std::min(wcslen(word), (size_t)kWordChars - 1)).append(1, 0).c_str());
}

// One pass over the list whatever the number of words removed; the list
// holds each folded form once, so the first equal entry is the only one.
int WordDictionary::RemoveUserWords(const wchar_t* words) {
  if (!words) return VK_ERR_INVALID_PARAMETER;
  std::unordered_set<std::wstring> gone;
  for (const wchar_t* w = words; *w; w += wcslen(w) + 1) {
    std::wstring folded = FoldedCopy(std::wstring(w, std::min(wcslen(w), (size_t)kWordChars - 1)).c_str());
    if (foldedUserWords_.erase(folded)) gone.insert(folded);
  }
  if (gone.empty()) return VK_SUCCESS;
  auto keep = std::remove_if(userWords_.begin(), userWords_.end(), [&](const std::wstring& u) {
    if (!gone.count(FoldedCopy(u.c_str()))) return false;
    exactUserWords_.erase(u);
    return true;
  });
  userWords_.erase(keep, userWords_.end());
  return VK_SUCCESS;
}

int WordDictionary::AddReplacementPair(const wchar_t* text) {
  if (!text || !*text) return VK_ERR_INVALID_PARAMETER;
  ReplacementPair pair;
  if (!ParsePair(text, &pair)) return VK_SUCCESS;
  for (const ReplacementPair& p : replacements_)
    if (wcscmp(p.from, pair.from) == 0 && wcscmp(p.to, pair.to) == 0) return VK_SUCCESS;
  replacements_.push_back(pair);
  return VK_SUCCESS;
}

}  // namespace Internal
}  // namespace vkspellchecker
