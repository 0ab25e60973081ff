// BIFF record reading over the redirected stream handle.
#include "RECORDS.h"

#include <cstring>
#include <cwctype>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace records_detail {

// The stream call takes a 32-bit length, so larger requests are split into pieces of 1 GiB. A
// short read counts as a failure, and the buffer may then be partly filled.
int ReadExact(VKRHANDLE handle, void* buffer, uint64_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  while (n) {
    const int32_t part = n > 0x40000000u ? 0x40000000 : static_cast<int32_t>(n);
    if (V_RedirectedRead(handle, p, part) != part) return VK_ERR_FILE_READ;
    p += part;
    n -= static_cast<uint64_t>(part);
  }
  return VK_SUCCESS;
}

// Moves relative to the current position. A negative n goes back, which the string readers use to
// return a byte they have looked at.
int Skip(VKRHANDLE handle, int64_t n) {
  return V_RedirectedSeek(handle, n, VK_SEEK_CUR) < 0 ? VK_ERR_FILE_SEEK : VK_SUCCESS;
}

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// One zeroed unit more than asked for: callers fill count units and the text is terminated without
// further work.
int32_t* NewChars(uint64_t count) {
  return static_cast<int32_t*>(V_LocalAllocInit(static_cast<size_t>(count) + 1, sizeof(int32_t), __LINE__, __FILE__));
}

// Characters widen sixteen at a time (every text of a workbook passes here).
void Widen(const uint8_t* __restrict bytes, uint64_t units, bool wide, int32_t* __restrict out) {
  uint64_t i = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  if (wide) {
    // A block is taken only while a full one is left, so nothing past the text is read. Of 20
    // narrow characters, 16 go through a block and the loop at the end does the other 4.
    for (; i + 8 <= units; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(v, zero));
    }
  } else {
    for (; i + 16 <= units; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      // Interleaving with zero widens twice: the byte 41 becomes 0041 and then 00000041. The low
      // half is stored first, which keeps the characters in order.
      const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(lo, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(lo, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpacklo_epi16(hi, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 12), _mm_unpackhi_epi16(hi, zero));
    }
  }
#endif
  if (wide) {
    for (; i < units; ++i) out[i] = Le16(bytes + 2 * i);
  } else {
    for (; i < units; ++i) out[i] = bytes[i];
  }
}

// How many units from text[i] on are below 0x80 (blocks of 16, then one by one).
size_t AsciiRun(const int32_t* text, size_t i, size_t units) {
  const size_t from = i;
#ifdef __SSE2__
  const __m128i high = _mm_set1_epi32(~0x7F);
  for (; i + 16 <= units; i += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(text + i);
    // The sixteen units are joined with OR, so one bit above the low seven in any of them shows in
    // the result. The block is then left to the loop below, which finds the exact unit.
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(p), _mm_loadu_si128(p + 1)),
                                     _mm_or_si128(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(any, high), _mm_setzero_si128())) != 0xFFFF) break;
  }
#endif
  while (i < units && static_cast<uint32_t>(text[i]) < 0x80) ++i;
  return i - from;
}

// Narrows n units known to be below 0x80.
void NarrowAscii(const int32_t* __restrict text, size_t n, char* __restrict out) {
  size_t i = 0;
#ifdef __SSE2__
  for (; i + 16 <= n; i += 16) {
    const __m128i* p = reinterpret_cast<const __m128i*>(text + i);
    // Both packing steps saturate values that do not fit. Below 0x80 they change nothing, which is
    // why the caller must have checked the range first.
    const __m128i a = _mm_packs_epi32(_mm_loadu_si128(p), _mm_loadu_si128(p + 1));
    const __m128i b = _mm_packs_epi32(_mm_loadu_si128(p + 2), _mm_loadu_si128(p + 3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
  }
#endif
  for (; i < n; ++i) out[i] = static_cast<char>(text[i]);
}

// Reads units characters of one width straight from the stream.
int ReadUnits(VKRHANDLE handle, uint64_t units, bool wide, int32_t* out) {
  uint8_t piece[2 * 1024];
  // Either width fills the 2048-byte buffer. A narrow text of 3000 characters is read as 2048 and
  // then 952.
  const uint64_t per = wide ? 1024 : 2048;
  while (units) {
    const uint64_t n = units < per ? units : per;
    const int status = ReadExact(handle, piece, n * (wide ? 2 : 1));
    if (status != VK_SUCCESS) return status;
    Widen(piece, n, wide, out);
    out += n;
    units -= n;
  }
  return VK_SUCCESS;
}

// Writes one to four bytes without a terminator and returns how many: 0x20AC gives E2 82 AC.
// Surrogates and values above 0x10FFFF are not checked here, so the caller has to replace them
// first.
size_t Utf8Of(uint32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | c >> 6);
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | c >> 12);
    out[1] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | c >> 18);
  out[1] = static_cast<char>(0x80 | (c >> 12 & 0x3F));
  out[2] = static_cast<char>(0x80 | (c >> 6 & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

}  // namespace records_detail

namespace rd = records_detail;

// The whole record was read ahead, so the stream stands beyond what was used. It is put back right
// after the last byte consumed, as if the reads had gone to the stream directly.
BiffRecordReader::~BiffRecordReader() {
  if (span_) {
    V_RedirectedSeek(handle_, start_ + static_cast<int64_t>(cursor_), VK_SEEK_SET);
    V_LocalFree(span_, __LINE__, __FILE__);
  }
  if (parts_) V_LocalFree(parts_, __LINE__, __FILE__);
}

// The one place where the cursor moves forward over the buffered record, apart from ReadChars. A
// null target skips. The cursor never passes spanLength_, so the subtraction cannot wrap.
int BiffRecordReader::Take(uint8_t* out, uint64_t n) {
  if (n > spanLength_ - cursor_) return VK_ERR_FILE_READ;
  if (out) std::memcpy(out, span_ + cursor_, static_cast<size_t>(n));
  cursor_ += n;
  return VK_SUCCESS;
}

int BiffRecordReader::Back(uint64_t n) {
  if (n > cursor_) return VK_ERR_FILE_SEEK;
  cursor_ -= n;
  return VK_SUCCESS;
}

// The stream must stand at the first byte of the record's data. The record and the continuations
// behind it are read into one buffer, and the other methods work from that. A second call frees
// what the first one allocated.
int BiffRecordReader::Init(VKRHANDLE handle, const BiffHeader& record) {
  if (handle == 0 || handle == VK_INVALID_RHANDLE) return VK_ERR_INVALID_PARAMETER;
  if (parts_) V_LocalFree(parts_, __LINE__, __FILE__);
  parts_ = nullptr;
  // With true, records of the same type that follow directly are joined as well, not just
  // continuation records.
  const int status = BiffCollectContinues(handle, record, true, &parts_, &partCount_);
  if (status != VK_SUCCESS) return status;
  handle_ = handle;
  record_ = record;
  start_ = V_RedirectedSeek(handle, 0, VK_SEEK_CUR);
  spanLength_ = record.length;
  // The buffer also holds the 4-byte header of each continuation, while total_ counts data alone.
  // A record of 100 with a continuation of 50 gives a span of 154 and a total of 150.
  for (int32_t i = 0; i < partCount_; ++i) spanLength_ += 4u + parts_[i].length;
  if (span_) V_LocalFree(span_, __LINE__, __FILE__);
  span_ = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(spanLength_) + 1, 1, __LINE__, __FILE__));
  if (!span_) return VK_ERR_NO_MEMORY;
  cursor_ = 0;
  if (start_ < 0 || rd::ReadExact(handle, span_, spanLength_) != VK_SUCCESS) {
    V_LocalFree(span_, __LINE__, __FILE__);
    // A null span also tells the destructor that there is no stream position to restore.
    span_ = nullptr;
    return VK_ERR_FILE_READ;
  }
  // Part -1 is the record itself; from 0 on, the parts are its continuations.
  part_ = -1;
  position_ = 0;
  partLength_ = record.length;
  total_ = record.length;
  for (int32_t i = 0; i < partCount_; ++i) total_ += parts_[i].length;
  consumed_ = 0;
  return VK_SUCCESS;
}

// True once the current part is used up and none follows. A following part counts even if its
// length is 0.
bool BiffRecordReader::PartEmpty() const { return position_ >= partLength_ && part_ + 1 >= partCount_; }

int BiffRecordReader::NextPart() {
  if (part_ + 1 >= partCount_) return VK_ERR_FORMAT;
  ++part_;
  partLength_ = parts_[part_].length;
  position_ = 0;
  // Passes the continuation's header. consumed_ is left alone, because it is compared with totals
  // that leave headers out.
  return Take(nullptr, 4);
}

// Reads across part boundaries: 10 bytes with 4 left in the part are taken as 4, a step to the
// next part, then 6. Empty parts are passed by the same loop. A null buffer skips the bytes.
int BiffRecordReader::Read(void* buffer, uint64_t n) {
  auto* p = static_cast<uint8_t*>(buffer);
  uint64_t remaining = n;
  while (remaining) {
    if (position_ >= partLength_) {
      const int status = NextPart();
      if (status != VK_SUCCESS) return status;
      continue;
    }
    const uint64_t d = partLength_ - position_ < remaining ? partLength_ - position_ : remaining;
    const int status = Take(p, d);
    if (status != VK_SUCCESS) return status;
    position_ += d;
    remaining -= d;
    consumed_ += d;
    if (p) p += d;
  }
  return VK_SUCCESS;
}

int BiffRecordReader::ReadBytes(void* buffer, uint64_t n) {
  // At the end of the data even a request for 0 bytes fails, which sets this apart from Read.
  if (PartEmpty()) return VK_ERR_FORMAT;
  if (n == 0) return VK_SUCCESS;
  return Read(buffer, n);
}

// Reads count characters, which may continue in further parts and change width there. With 8 bytes
// left, a wide text of 10 gives 4 characters; if the next part starts with option 0, the other 6
// take one byte each.
int BiffRecordReader::ReadChars(int32_t* out, uint32_t count, int highByte) {
  bool wide = highByte != 0;
  while (count) {
    if (position_ >= partLength_) {
      int status = NextPart();
      if (status != VK_SUCCESS) return status;
      // A part that continues a character run starts with its option byte.
      uint8_t option = 0;
      if (partLength_ > 0) {
        status = Take(&option, 1);
        if (status != VK_SUCCESS) return status;
        if (option <= 1) {
          wide = option == 1;
          ++position_;
          // total_ includes the option byte, so it has to be counted as consumed, or the remaining
          // length would come out one too high.
          ++consumed_;
        } else {
          // A value above 1 is no option byte but already text. It is given back, and the width
          // stays as it was.
          status = Back(1);
          if (status != VK_SUCCESS) return status;
        }
      }
      continue;
    }
    const uint64_t want = uint64_t{count} * (wide ? 2 : 1);
    const uint64_t size = partLength_ - position_ < want ? partLength_ - position_ : want;
    // A wide character may not be divided between two parts, so an odd number of bytes is a format
    // error.
    if (size > kBiffMaxPiece || (wide && size % 2)) return VK_ERR_FORMAT;
    if (size > spanLength_ - cursor_) return VK_ERR_FILE_READ;
    const uint64_t units = wide ? size / 2 : size;
    rd::Widen(span_ + cursor_, units, wide, out);
    cursor_ += size;
    out += units;
    count -= static_cast<uint32_t>(units);
    position_ += size;
    consumed_ += size;
  }
  return VK_SUCCESS;
}

// Undoes the last n data bytes, across one part boundary at most. It is used to return a byte or a
// count that turned out to mean something else.
int BiffRecordReader::StepBack(uint64_t n) {
  if (consumed_ < n) return VK_ERR_INVALID_PARAMETER;
  if (position_ >= n) {
    const int status = Back(n);
    if (status != VK_SUCCESS) return status;
    position_ -= n;
  } else {
    if (part_ < 0) return VK_ERR_INVALID_PARAMETER;
    // Back over the continuation header into the previous part.
    const int status = Back(n + 4);
    if (status != VK_SUCCESS) return status;
    // One byte into a continuation, stepping back 2 moves the cursor by 6, header included. With a
    // previous part of 100 the new position is 1 + 100 - 2 = 99.
    const uint64_t old = position_;
    --part_;
    partLength_ = part_ < 0 ? record_.length : parts_[part_].length;
    position_ = old + partLength_ - n;
  }
  consumed_ -= n;
  return VK_SUCCESS;
}

void BiffFreeChars(int32_t** chars) {
  if (chars && *chars) {
    V_LocalFree(*chars, __LINE__, __FILE__);
    *chars = nullptr;
  }
}

// Leaves the string empty but usable, so it can be passed to BiffReadRichString again.
void BiffFreeRichString(BiffRichString* text) {
  if (!text) return;
  BiffFreeChars(&text->chars);
  text->capacity = 0;
  text->length = 0;
  if (text->runs) V_LocalFree(text->runs, __LINE__, __FILE__);
  text->runs = nullptr;
  text->runCount = 0;
}

int BiffReadCharsIfAny(BiffRecordReader* reader, int32_t* out, uint32_t count, int highByte) {
  // The end of the data is tested before the count, so an empty text at the very end is also an
  // error.
  if (!out || !reader || reader->PartEmpty()) return VK_ERR_FORMAT;
  if (count == 0) return VK_SUCCESS;
  return reader->ReadChars(out, count, highByte);
}

// Reads a character count, a flag byte, an optional run count and extended size, then the
// characters, the 4-byte runs and the extended data. The caller keeps one BiffRichString for many
// calls, and its character buffer is reused as long as the next text fits.
int BiffReadRichString(BiffRecordReader* reader, BiffRichString* text) {
  if (!reader || !text) return VK_ERR_INVALID_PARAMETER;
  if (reader->PartEmpty()) return VK_ERR_FORMAT;
  uint8_t head[3];
  int status = reader->Read(head, 3);
  if (status != VK_SUCCESS) return status;
  const uint16_t cch = rd::Le16(head);
  const uint8_t flags = head[2];
  uint16_t runs = 0;
  if (flags & 0x08) {
    uint8_t b[2];
    if (reader->PartEmpty()) return VK_ERR_FORMAT;
    status = reader->Read(b, 2);
    if (status != VK_SUCCESS) return status;
    runs = rd::Le16(b);
  }
  int32_t extended = 0;
  if (flags & 0x04) {
    uint8_t b[4];
    status = reader->Read(b, 4);
    if (status != VK_SUCCESS) return status;
    std::memcpy(&extended, b, 4);
    if (extended < 0) return VK_ERR_INVALID_PARAMETER;
  }
  if (text->runs) V_LocalFree(text->runs, __LINE__, __FILE__);
  text->runs = nullptr;
  text->runCount = 0;
  text->length = 0;
  // Equal is already too small, since the terminator needs a unit of its own.
  if (text->chars && text->capacity <= cch) BiffFreeRichString(text);
  if (cch == 0) {
    if (text->chars) text->chars[0] = 0;
    return VK_SUCCESS;
  }
  // Characters take at least a byte each: more than the record holds is a lie.
  if (cch > reader->Remaining()) return VK_ERR_FORMAT;
  if (!text->chars) {
    // At least 256 units, so that short texts following each other share one buffer. A text of 300
    // gets 301.
    text->capacity = cch < 255u ? 256u : cch + 1u;
    text->chars = static_cast<int32_t*>(V_LocalAlloc(text->capacity, sizeof(int32_t), __LINE__, __FILE__));
    if (!text->chars) {
      text->capacity = 0;
      return VK_ERR_NO_MEMORY;
    }
  }
  text->chars[cch] = 0;
  status = reader->ReadChars(text->chars, cch, flags & 0x01);
  if (status != VK_SUCCESS) {
    // A partly read text is thrown away together with its buffer, so the caller does not find half
    // a string.
    BiffFreeRichString(text);
    return status;
  }
  text->length = cch;
  if (runs) {
    // Checked before allocating: the runs cannot take more bytes than the record still has. A
    // failure from here on leaves the characters in place.
    if (uint64_t{runs} * 4 > reader->Remaining()) return VK_ERR_FORMAT;
    text->runs = static_cast<uint8_t*>(V_LocalAlloc(size_t{runs} * 4, 1, __LINE__, __FILE__));
    if (!text->runs) return VK_ERR_NO_MEMORY;
    if (reader->PartEmpty()) return VK_ERR_FORMAT;
    status = reader->Read(text->runs, uint64_t{runs} * 4);
    if (status != VK_SUCCESS) return status;
    // Set last, so a failed read leaves the count at 0. The block itself is then still attached,
    // and the next call or BiffFreeRichString releases it.
    text->runCount = runs;
  }
  // The extended data is not kept, but it must be passed over for the reader to stand at the next
  // string.
  if (extended > 0) return reader->Read(nullptr, static_cast<uint64_t>(extended));
  return VK_SUCCESS;
}

// Walks over the headers after the record, lists those that continue it, and returns the stream to
// where it was. The stream must stand at the record's data. The list belongs to the caller and is
// null when nothing follows.
int BiffCollectContinues(VKRHANDLE handle, const BiffHeader& record, bool sameType, BiffHeader** parts,
                         int32_t* count) {
  *parts = nullptr;
  *count = 0;
  const int64_t start = V_RedirectedSeek(handle, 0, VK_SEEK_CUR);
  if (start < 0) return VK_ERR_FILE_SEEK;
  int status = rd::Skip(handle, record.length);
  if (status != VK_SUCCESS) return status;
  int32_t capacity = 0;
  for (;;) {
    uint8_t head[4];
    // Another header has to follow even the last part, because that is what ends the walk. A
    // stream that stops here is therefore an error, and the list collected so far is dropped.
    if (V_RedirectedRead(handle, head, 4) != 4) {
      if (*parts) V_LocalFree(*parts, __LINE__, __FILE__);
      *parts = nullptr;
      *count = 0;
      return VK_ERR_FILE_READ;
    }
    BiffHeader h{rd::Le16(head), rd::Le16(head + 2)};
    if (!(h.type == kBiffContinue || (sameType && h.type == record.type))) break;
    if (*count + 1 > capacity) {
      capacity = capacity ? capacity * 2 : 8;
      void* grown = V_LocalRealloc(*parts, size_t(capacity) * sizeof(BiffHeader), __LINE__, __FILE__);
      if (!grown) {
        if (*parts) V_LocalFree(*parts, __LINE__, __FILE__);
        *parts = nullptr;
        *count = 0;
        return VK_ERR_NO_MEMORY;
      }
      *parts = static_cast<BiffHeader*>(grown);
    }
    (*parts)[(*count)++] = h;
    status = rd::Skip(handle, h.length);
    if (status != VK_SUCCESS) return status;
  }
  return V_RedirectedSeek(handle, start, VK_SEEK_SET) == start ? VK_SUCCESS : VK_ERR_FILE_SEEK;
}

// Joins the record and its continuations into one buffer without their headers. With strings set,
// an option byte at the start of a continuation is left out too. A record without data succeeds
// with a null buffer and length 0.
int BiffReadWholeRecord(VKRHANDLE handle, const BiffHeader& record, bool strings, uint8_t** buffer,
                        uint32_t* length) {
  BiffHeader* parts = nullptr;
  int32_t count = 0;
  int status = BiffCollectContinues(handle, record, false, &parts, &count);
  if (status != VK_SUCCESS) return status;
  uint64_t total = record.length;
  for (int32_t i = 0; i < count; ++i) total += parts[i].length;
  if (*buffer) V_LocalFree(*buffer, __LINE__, __FILE__);
  *buffer = nullptr;
  *length = 0;
  if (total == 0 || total > 0xFFFFFFFFu) {
    if (parts) V_LocalFree(parts, __LINE__, __FILE__);
    return total == 0 ? VK_SUCCESS : VK_ERR_FORMAT;
  }
  uint8_t* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(total), 1, __LINE__, __FILE__));
  if (!data) {
    if (parts) V_LocalFree(parts, __LINE__, __FILE__);
    return VK_ERR_NO_MEMORY;
  }
  uint64_t at = 0;
  status = rd::ReadExact(handle, data, record.length);
  at += record.length;
  for (int32_t i = 0; status == VK_SUCCESS && i < count; ++i) {
    // The parts were measured beforehand, so their headers hold nothing new and are skipped.
    status = rd::Skip(handle, 4);
    uint64_t n = parts[i].length;
    if (status == VK_SUCCESS && strings && n > 0) {
      uint8_t first = 0;
      status = rd::ReadExact(handle, &first, 1);
      --n;
      // A first byte of 0 or 1 is taken as the option byte, anything else as text and stored. A
      // record of 100 with a continuation of 50 then fills 149 bytes of the 150 allocated.
      if (first < 2) {
        --total;  // an option byte: dropped
      } else {
        data[at++] = first;
      }
    }
    if (status == VK_SUCCESS) status = rd::ReadExact(handle, data + at, n);
    at += n;
  }
  if (parts) V_LocalFree(parts, __LINE__, __FILE__);
  if (status != VK_SUCCESS) {
    V_LocalFree(data, __LINE__, __FILE__);
    return status;
  }
  *buffer = data;
  *length = static_cast<uint32_t>(total);
  return VK_SUCCESS;
}

// have is what lies in memory and available what the record still allows. Exceeding the second is
// a format error, running out of the first a read error. out needs room for 256 units: up to 255
// characters and the terminator.
int BiffParseShortString(const uint8_t* bytes, uint64_t have, uint64_t available, int32_t* out, uint32_t* count,
                          uint64_t* consumed) {
  *count = 0;
  if (consumed) *consumed = 0;
  if (available < 2) return VK_ERR_FORMAT;
  if (have < 2) return VK_ERR_FILE_READ;
  const uint8_t cch = bytes[0];
  bool wide = bytes[1] & 1;
  uint64_t used = 2, left = available - 2;
  if (cch == 0) {
    if (consumed) *consumed = used;
    return VK_SUCCESS;
  }
  // With 6 bytes available and a count of 5, the 4 bytes after an option byte would not do, but 6
  // is exactly 5 + 1. The characters then start at the second byte, one byte each.
  if (left < cch && available == uint64_t{cch} + 1) {
    // No option byte: the second byte was the first character.
    wide = false;
    used = 1;
    left = available - 1;
  }
  const uint64_t size = uint64_t{cch} * (wide ? 2 : 1);
  if (left < size) return VK_ERR_FORMAT;
  if (have < used + size) return VK_ERR_FILE_READ;
  rd::Widen(bytes + used, cch, wide, out);
  out[cch] = 0;
  *count = cch;
  if (consumed) *consumed = used + size;
  return VK_SUCCESS;
}

// Reads a string with an 8-bit count and leaves the stream right after it. An empty string
// succeeds and does not touch *chars.
int BiffReadShortString(VKRHANDLE handle, uint64_t available, int32_t** chars, uint64_t* consumed) {
  if (consumed) *consumed = 0;
  if (available < 2) return VK_ERR_FORMAT;
  // One read of all the string can take, then back to its end.
  uint8_t bytes[kBiffShortStringBytes];
  const int32_t want =
      available < sizeof(bytes) ? static_cast<int32_t>(available) : static_cast<int32_t>(sizeof(bytes));
  const int32_t got = V_RedirectedRead(handle, bytes, want);
  int32_t units[256];
  uint32_t count = 0;
  uint64_t used = 0;
  const int status =
      BiffParseShortString(bytes, got < 0 ? 0 : static_cast<uint64_t>(got), available, units, &count, &used);
  // A string that is there replaces what *chars held, even when it fails.
  if (got >= 2 && bytes[0] != 0) BiffFreeChars(chars);
  if (status != VK_SUCCESS) return status;
  // The read took more than the string needed. With 40 bytes read and a narrow string of 3
  // characters, 5 are used and the stream goes back by 35.
  if (got != static_cast<int32_t>(used) &&
      V_RedirectedSeek(handle, static_cast<int64_t>(used) - got, VK_SEEK_CUR) < 0)
    return VK_ERR_FILE_SEEK;
  if (consumed) *consumed = used;
  if (count == 0) return VK_SUCCESS;
  *chars = rd::NewChars(count);
  if (!*chars) return VK_ERR_NO_MEMORY;
  std::memcpy(*chars, units, size_t{count} * sizeof(int32_t));
  return VK_SUCCESS;
}

// Reads a text from the stream directly, within text->available bytes. The character count is
// either given by the caller or stored in front of the text.
int BiffReadString16(VKRHANDLE handle, BiffString* text, uint64_t* consumed) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  uint64_t used = 0, a = text->available;
  uint32_t cch = 0;
  int status;
  if (text->lengthGiven) {
    if (text->givenLength < 1) return VK_SUCCESS;
    cch = static_cast<uint32_t>(text->givenLength);
    if (a == 0) return VK_ERR_FORMAT;
  } else {
    if (a < 2) return VK_ERR_FORMAT;
    uint8_t b[2];
    status = rd::ReadExact(handle, b, 2);
    if (status != VK_SUCCESS) return status;
    cch = rd::Le16(b);
    // With a maximum of 255, the bytes 05 41 read as 0x4105, which is too large. The second byte
    // then goes back to the stream and 5 alone is the count.
    if (text->maxLength != 0 && static_cast<uint32_t>(text->maxLength) < cch) {
      // An 8-bit count (the older record form).
      status = rd::Skip(handle, -1);
      if (status != VK_SUCCESS) return status;
      cch = b[0];
      used = 1;
    } else {
      used = 2;
    }
    a -= used;
    if (cch == 0) {
      if (consumed) *consumed = used;
      return rd::Skip(handle, 1);
    }
    if (a == 0) return VK_ERR_FORMAT;
  }
  uint8_t option = 0;
  status = rd::ReadExact(handle, &option, 1);
  if (status != VK_SUCCESS) return status;
  bool wide = false;
  // Anything above 1 is the first character, not an option byte; it is read again as text, one
  // byte per character.
  if (option > 1) {
    status = rd::Skip(handle, -1);
    if (status != VK_SUCCESS) return status;
  } else {
    wide = option == 1;
    ++used;
    --a;
  }
  BiffFreeChars(&text->chars);
  // Nothing is left after the option byte: this counts as success, with the old text freed and
  // chars null.
  if (a == 0) {
    if (consumed) *consumed = used;
    return VK_SUCCESS;
  }
  const uint64_t bytes = uint64_t{cch} * (wide ? 2 : 1);
  // Compared before allocating, so a count larger than the record cannot ask for the memory.
  if (a < bytes) return VK_ERR_FORMAT;
  text->chars = rd::NewChars(cch);
  if (!text->chars) return VK_ERR_NO_MEMORY;
  status = rd::ReadUnits(handle, cch, wide, text->chars);
  if (status != VK_SUCCESS) {
    BiffFreeChars(&text->chars);
    return status;
  }
  if (consumed) *consumed = used + bytes;
  return VK_SUCCESS;
}

// This form has no option byte: a 16-bit count, then two bytes per character. A count of 0 leaves
// *chars as it was. A count of 3 needs 8 bytes available.
int BiffReadWideString(VKRHANDLE handle, uint64_t available, int32_t** chars) {
  if (available <= 1) return VK_ERR_FORMAT;
  uint8_t b[2];
  int status = rd::ReadExact(handle, b, 2);
  if (status != VK_SUCCESS) return status;
  const uint16_t count = rd::Le16(b);
  if (count == 0) return VK_SUCCESS;
  if (available - 2 < uint64_t{count} * 2) return VK_ERR_FORMAT;
  BiffFreeChars(chars);
  *chars = rd::NewChars(count);
  if (!*chars) return VK_ERR_NO_MEMORY;
  status = rd::ReadUnits(handle, count, true, *chars);
  if (status != VK_SUCCESS) BiffFreeChars(chars);
  return status;
}

// Reads through a record reader, so the text may run on into continuation records. A caller that
// is already inside such a record passes its reader; otherwise one is made for this call.
int BiffReadXLString(VKRHANDLE handle, const BiffHeader& record, uint64_t used, BiffString* text,
                     BiffRecordReader* reader) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  BiffRecordReader* own = nullptr;
  if (!reader) {
    own = new (std::nothrow) BiffRecordReader();
    if (!own) return VK_ERR_NO_MEMORY;
    BiffHeader rest = record;
    // The stream already stands used bytes into the record, so the reader covers just the rest: 8
    // used of 20 leave 12.
    rest.length = static_cast<uint16_t>(used < record.length ? record.length - used : 0);
    const int status = own->Init(handle, rest);
    if (status != VK_SUCCESS) {
      delete own;
      return status;
    }
    reader = own;
  }
  int status = VK_SUCCESS;
  uint32_t length = 0;
  if (text->lengthGiven) {
    length = text->givenLength < 1 ? 0 : static_cast<uint32_t>(text->givenLength);
  } else {
    uint8_t b[2];
    status = reader->ReadBytes(b, 2);
    if (status == VK_SUCCESS) {
      const uint16_t cch = rd::Le16(b);
      // A 16-bit count above the maximum, or above the size of all the data, cannot be right. The
      // two bytes are then given back, and the first one alone is the count.
      if ((text->maxLength == 0 || static_cast<uint16_t>(text->maxLength) >= cch) && reader->Total() >= cch) {
        length = cch;
      } else {
        status = reader->StepBack(2);
        uint8_t one = 0;
        if (status == VK_SUCCESS) status = reader->Read(&one, 1);
        length = one;
      }
    }
  }
  if (status == VK_SUCCESS && length > 0) {
    uint8_t option = 0;
    status = reader->ReadBytes(&option, 1);
    int wide = 0;
    if (status == VK_SUCCESS) {
      if (option > 1) status = reader->StepBack(1);
      else wide = option;
    }
    if (status == VK_SUCCESS) {
      // The old text goes before the length is checked, so a failure from here on leaves chars
      // null. With a length of 0 this is not reached and the old text stays.
      BiffFreeChars(&text->chars);
      if (length > reader->Remaining()) status = VK_ERR_FORMAT;
    }
    if (status == VK_SUCCESS) {
      text->chars = rd::NewChars(length);
      status = text->chars ? reader->ReadChars(text->chars, length, wide) : VK_ERR_NO_MEMORY;
      if (status != VK_SUCCESS) BiffFreeChars(&text->chars);
    }
  }
  // The reader's destructor puts the stream right after the text. When the caller passed a reader,
  // own is null and nothing happens.
  delete own;
  return status;
}

// Reads a table of 6-byte entries, then the data of the complex ones, which lies behind the table
// in the same order. Once the list exists the result is a success even if the data breaks off: the
// entries read up to then are kept.
int BiffReadShapeProperties(BiffRecordReader* reader, const OfficeArtHeader& header, BiffShapeProperty** properties,
                            int32_t* count) {
  if (!reader || !properties || !count) return VK_ERR_INVALID_PARAMETER;
  BiffFreeShapeProperties(properties, count);
  // The count is in the upper 12 bits: 0x0353 gives 0x35, which is 53 properties.
  const uint32_t n = header.verInstance >> 4;
  if (n == 0) {
    if (reader->PartEmpty()) return VK_ERR_FORMAT;
    return reader->Read(nullptr, header.length);
  }
  // Each property takes 6 bytes of the record: a count beyond it is a lie.
  if (uint64_t{n} * 6 > reader->Remaining()) return VK_ERR_FORMAT;
  auto* list = static_cast<BiffShapeProperty*>(V_LocalAllocInit(n, sizeof(BiffShapeProperty), __LINE__, __FILE__));
  if (!list) return VK_ERR_NO_MEMORY;
  *properties = list;
  *count = static_cast<int32_t>(n);
  uint8_t* fixed = static_cast<uint8_t*>(V_LocalAlloc(size_t{n} * 6, 1, __LINE__, __FILE__));
  if (!fixed) return VK_SUCCESS;
  int status = reader->Read(fixed, uint64_t{n} * 6);
  for (uint32_t i = 0; status == VK_SUCCESS && i < n; ++i) {
    const uint16_t id = rd::Le16(fixed + 6 * i);
    int32_t op;
    std::memcpy(&op, fixed + 6 * i + 2, 4);
    // The two top bits are flags and the rest is the number: 0xC104 gives id 0x104 with both flags
    // set.
    list[i].id = id & 0x3FFF;
    list[i].blipId = (id >> 14) & 1;
    list[i].complex = (id >> 15) & 1;
    list[i].value = op;
  }
  V_LocalFree(fixed, __LINE__, __FILE__);
  if (status != VK_SUCCESS) return VK_SUCCESS;
  for (uint32_t i = 0; i < n; ++i) {
    BiffShapeProperty& p = list[i];
    if (!p.complex || p.value == 0) continue;
    // Leaves the loop instead of going on to the next entry: the data blocks follow each other
    // without markers, so after an unusable length the start of the next one is unknown.
    if (p.value < 0) break;
    uint64_t length = static_cast<uint32_t>(p.value);
    uint8_t arrayHeader[6] = {};
    const bool isArray = length > 6;
    if (isArray) {
      if (reader->Read(arrayHeader, 6) != VK_SUCCESS) break;
      // With this element size the stored length does not count the 6-byte array header, so it is
      // added: 40 becomes 46. The header has been read by then, which is why the next test leaves
      // it out.
      if (rd::Le16(arrayHeader + 4) == 0xFFF0) length += 6;
      if (length - 6 > reader->Remaining()) break;  // longer than the record
    } else if (length > reader->Remaining()) {
      break;
    }
    uint8_t* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length), 1, __LINE__, __FILE__));
    if (!data) break;
    uint64_t at = 0;
    if (isArray) {
      std::memcpy(data, arrayHeader, 6);
      at = 6;
    }
    if (reader->Read(data + at, length - at) != VK_SUCCESS) {
      V_LocalFree(data, __LINE__, __FILE__);
      break;
    }
    // data is set only after a complete read. An entry marked complex may therefore have null
    // data, while its value still holds the stored length.
    p.data = data;
    p.value = static_cast<int32_t>(length);
  }
  return VK_SUCCESS;
}

// The count must be the one that came with the list, because it is what finds the data blocks to
// free before the list itself.
void BiffFreeShapeProperties(BiffShapeProperty** properties, int32_t* count) {
  if (!properties || !*properties) {
    if (count) *count = 0;
    return;
  }
  for (int32_t i = 0; count && i < *count; ++i)
    if ((*properties)[i].data) V_LocalFree((*properties)[i].data, __LINE__, __FILE__);
  V_LocalFree(*properties, __LINE__, __FILE__);
  *properties = nullptr;
  if (count) *count = 0;
}

double BiffFixedToDouble(int32_t value) {
  // The low half is a fraction that is added even to negative numbers: 0x00018000 is 1.5, and
  // 0xFFFF8000 is -1 + 0.5 = -0.5.
  return static_cast<double>(value & 0xFFFF) / 65536.0 + static_cast<double>(static_cast<int16_t>(value >> 16));
}

// Two indexes give opaque white; all others give opaque black.
uint32_t XlsSystemColour(uint32_t index) { return index == 0x41 || index == 0x4E ? 0xFFFFFFFFu : 0xFF000000u; }

// Returns a pointer into the given text and changes nothing in it. The end is known only through
// the length: "  ab " gives the address of the a and 2, with the trailing space still behind it.
const int32_t* XlsTrimSpaces(const int32_t* text, size_t* length) {
  if (!text) {
    if (length) *length = 0;
    return text;
  }
  while (*text && std::iswspace(static_cast<wint_t>(*text))) ++text;
  size_t n = XlsWideLength(text);
  while (n > 0 && std::iswspace(static_cast<wint_t>(text[n - 1]))) --n;
  if (length) *length = n;
  return text;
}

size_t XlsWideLength(const int32_t* text) {
  size_t n = 0;
  while (text && text[n]) ++n;
  return n;
}

// The output needs 4 bytes per unit and one for the terminator. Returns the number of bytes
// without the terminator.
size_t XlsWideToUtf8Into(char* out, const int32_t* text, size_t units) {
  // The bytes written never alias the characters read (restrict lets the
  // compiler keep them in registers across the stores).
  char* __restrict dst = out;
  const int32_t* __restrict src = text;
  size_t n = 0;
  for (size_t i = 0; i < units; ++i) {
    // Most texts are ASCII: whole blocks of it are narrowed at once.
    const size_t run = rd::AsciiRun(src, i, units);
    if (run) {
      rd::NarrowAscii(src + i, run, dst + n);
      n += run;
      i += run;
      if (i >= units) break;
    }
    uint32_t c = static_cast<uint32_t>(src[i]);
    if (c < 0x80) {
      dst[n++] = static_cast<char>(c);
      continue;
    }
    // Surrogate pairs read as two units join into one code point.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && static_cast<uint32_t>(text[i + 1]) >= 0xDC00 &&
        static_cast<uint32_t>(text[i + 1]) <= 0xDFFF) {
      // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The second unit is then
      // skipped, or it would be taken for a lone surrogate.
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<uint32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
      // A surrogate without its partner and a value beyond Unicode have no valid encoding; the
      // replacement character stands in for them.
      c = 0xFFFD;
    }
    n += rd::Utf8Of(c, out + n);
  }
  out[n] = '\0';
  return n;
}

// *out must be null or a block from the same allocator, since it is freed first. A null or empty
// text leaves it null, so the caller gets no empty string.
int XlsWideToUtf8(char** out, const int32_t* text) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  if (*out) V_LocalFree(*out, __LINE__, __FILE__);
  *out = nullptr;
  if (!text) return VK_SUCCESS;
  const size_t units = XlsWideLength(text);
  // Code points above the 16-bit range take 4 bytes for one unit.
  char* buffer = static_cast<char*>(V_LocalAlloc(units * 4 + 1, 1, __LINE__, __FILE__));
  if (!buffer) return VK_ERR_NO_MEMORY;
  if (XlsWideToUtf8Into(buffer, text, units) == 0) {
    V_LocalFree(buffer, __LINE__, __FILE__);
    return 0;
  }
  *out = buffer;
  return VK_SUCCESS;
}

int XlsUtf16ToUtf8(char** out, const uint16_t* units, size_t count) {
  if (!units || count == 0) return VK_SUCCESS;
  int32_t* wide = rd::NewChars(count);
  if (!wide) return VK_ERR_NO_MEMORY;
  // Surrogate pairs stay two units here and are joined in XlsWideToUtf8Into. The text ends at the
  // first zero unit, even if count goes further.
  for (size_t i = 0; i < count; ++i) wide[i] = units[i];
  const int status = XlsWideToUtf8(out, wide);
  V_LocalFree(wide, __LINE__, __FILE__);
  return status;
}

// Unlike realloc, a failure frees the old block, so the result can be assigned straight to the old
// pointer without a leak. A count times size that would overflow is treated as such a failure.
void* XlsRealloc(void* block, size_t count, size_t size) {
  if (size && count > SIZE_MAX / size) {
    if (block) V_LocalFree(block, __LINE__, __FILE__);
    return nullptr;
  }
  void* grown = V_LocalReallocInit(block, V_LocalSize(block), count * size, __LINE__, __FILE__);
  if (!grown && block) V_LocalFree(block, __LINE__, __FILE__);
  return grown;
}
