// The buffered line reader over a redirected file and the group reader that
// turns two lines into a typed group.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "dxf.h"

namespace vfdxf {

// Reads a redirected file in chunks, cuts it into lines and turns pairs of lines, a code and its
// value, into typed groups. The shared state is the DxfLineReader: Fill loads a chunk, ReadLine
// moves the cursor through it and leaves the line both raw and trimmed, and ParseValue converts
// the trimmed text by the type its code implies. Callers take a whole group with ReadGroup, or
// ReadCode followed by ReadValue. One line can be pushed back, which is how a reader stops at a
// group it does not own. The end of the data is no error here: it reads as empty lines with kOk.
uint32_t TextPool::Add(const char* s) {
  // Null and empty text share the reference 0 and add nothing to the pool.
  if (!s || !*s) return 0;
  // The offset is taken before the insert, so it marks where the copy starts. Unlike a pointer, it
  // stays valid when data_ grows and moves.
  const uint32_t ref = (uint32_t)data_.size();
  data_.insert(data_.end(), s, s + std::strlen(s) + 1);
  return ref;
}

bool SameText(const char* a, const char* b) { return strcasecmp(a, b) == 0; }

// Changes ASCII letters alone, so the result does not depend on the locale and bytes above 127
// pass through as they are.
std::string LowerName(const char* s) {
  std::string out(s);
  for (char& c : out) c = (char)((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return out;
}

// Measures what is left from the current position to the end, then seeks back, so reading starts
// where the caller left the file. An invalid handle or a failed seek leaves fileLeft at 0, and the
// reader then behaves as if the file were empty. The buffer is allocated later, by the first Fill.
int OpenLineReader(DxfLineReader* lr, VKRHANDLE file) {
  lr->file = file;
  lr->fileLeft = 0;
  if (file != VK_INVALID_RHANDLE) {
    const int64_t here = V_RedirectedSeek(file, 0, VK_SEEK_CUR);
    const int64_t end = V_RedirectedSeek(file, 0, VK_SEEK_END);
    if (here >= 0 && end >= here) lr->fileLeft = end - here;
    if (here >= 0) V_RedirectedSeek(file, here, VK_SEEK_SET);
  }
  lr->buffer.clear();
  lr->buffer.shrink_to_fit();
  lr->bufferLeft = 0;
  lr->cursor = 0;
  lr->pushedBack = 0;
  lr->rawLine[0] = lr->text[0] = 0;
  lr->rawLength = lr->textLength = 0;
  lr->chunkSize = kChunkSize;
  return kOk;
}

// Drops the buffer and the handle value but does not close the file, which stays with the caller.
// With both counts at 0, a later ReadLine gives empty lines.
void CloseLineReader(DxfLineReader* lr) {
  lr->buffer.clear();
  lr->buffer.shrink_to_fit();
  lr->file = (VKRHANDLE)-1;
  lr->fileLeft = 0;
  lr->bufferLeft = 0;
  lr->cursor = 0;
  lr->pushedBack = 0;
  lr->chunkSize = kChunkSize;
}

// Call it with bufferLeft at 0: the new bytes overwrite the buffer from its start.
static int Fill(DxfLineReader* lr) {
  const int64_t n = lr->fileLeft < lr->chunkSize ? lr->fileLeft : lr->chunkSize;
  if (n <= 0) return VK_ERR_FILE_READ;
  if (lr->buffer.empty()) {
    try {
      lr->buffer.resize((size_t)lr->chunkSize);
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
  }
  const int32_t got = V_RedirectedRead(lr->file, lr->buffer.data(), (int32_t)n);
  if (got <= 0) return VK_ERR_FILE_READ;
  // A short read is accepted. With 100 bytes left and 60 delivered, fileLeft becomes 40 and the
  // next call asks for the rest.
  lr->fileLeft -= got;
  lr->bufferLeft = got;
  lr->cursor = 0;
  return kOk;
}

// The next byte, or -1 at the end of the data; a failed refill is *status.
static int NextByte(DxfLineReader* lr, int* status) {
  if (lr->bufferLeft == 0) {
    if (lr->fileLeft <= 0) return -1;
    *status = Fill(lr);
    if (*status != kOk) return -1;
  }
  lr->bufferLeft--;
  // The unsigned cast keeps a byte of 0xFF at 255, apart from the -1 that means no byte.
  return (unsigned char)lr->buffer[(size_t)lr->cursor++];
}

static int PeekByte(DxfLineReader* lr, int* status) {
  if (lr->bufferLeft == 0) {
    if (lr->fileLeft <= 0) return -1;
    *status = Fill(lr);
    if (*status != kOk) return -1;
  }
  return (unsigned char)lr->buffer[(size_t)lr->cursor];
}

// Strips spaces at both ends but no tabs: "  10 " becomes "10", and a line of spaces becomes
// empty. rawLine keeps the spaces for values that need them.
static void Trim(DxfLineReader* lr) {
  const char* b = lr->rawLine;
  size_t n = (size_t)lr->rawLength;
  while (n > 0 && *b == ' ') b++, n--;
  while (n > 0 && b[n - 1] == ' ') n--;
  std::memcpy(lr->text, b, n);
  lr->text[n] = 0;
  lr->textLength = (int32_t)n;
}

// Hands out a pushed-back line first. Otherwise it gathers bytes, across refills if needed, up to
// LF, CR, CR LF or the end of the data. Since the end gives an empty line and kOk, loops over
// lines must test bufferLeft and fileLeft themselves to stop.
int ReadLine(DxfLineReader* lr) {
  if (lr->pushedBack) {
    lr->pushedBack = 0;
    std::memcpy(lr->rawLine, lr->savedRaw, (size_t)lr->savedRawLength + 1);
    std::memcpy(lr->text, lr->savedText, (size_t)lr->savedTextLength + 1);
    lr->rawLength = lr->savedRawLength;
    lr->textLength = lr->savedTextLength;
    return kOk;
  }
  int status = kOk;
  int n = 0;
  for (;;) {
    if (lr->bufferLeft == 0) {
      if (lr->fileLeft <= 0) break;  // the end of the data ends the line
      status = Fill(lr);
      if (status != kOk) break;
    }
    // The rest of the line within the buffer, up to its end.
    const char* from = lr->buffer.data() + lr->cursor;
    int32_t k = 0;
    while (k < lr->bufferLeft && from[k] != '\n' && from[k] != '\r') k++;
    // Tested before the copy, so rawLine cannot overflow. A longer line is an error and is not
    // cut.
    if (n + k > kLineMax) {
      status = VK_ERR_FILE_READ;
      break;
    }
    std::memcpy(lr->rawLine + n, from, (size_t)k);
    n += k;
    lr->cursor += k;
    lr->bufferLeft -= k;
    // No line end was found in this chunk, so the line goes on in the next: "12" at the end of one
    // and "34" at the start of the next give "1234".
    if (lr->bufferLeft == 0) continue;
    const char end = lr->buffer[(size_t)lr->cursor++];
    lr->bufferLeft--;
    // The LF of a CR LF pair may lie in the next chunk. PeekByte then refills the buffer, which is
    // harmless because the line has already been copied out.
    if (end == '\r' && PeekByte(lr, &status) == '\n') NextByte(lr, &status);
    break;
  }
  lr->rawLine[n] = 0;
  lr->rawLength = n;
  if (status != kOk) return status;
  Trim(lr);
  return kOk;
}

// Holds one line, so a second call before the next ReadLine fails. Directly after a successful
// ReadLine it succeeds, because that call leaves the slot empty.
int PushBack(DxfLineReader* lr) {
  if (lr->pushedBack) return VK_ERR_FORMAT;
  std::memcpy(lr->savedRaw, lr->rawLine, (size_t)lr->rawLength + 1);
  std::memcpy(lr->savedText, lr->text, (size_t)lr->textLength + 1);
  lr->savedRawLength = lr->rawLength;
  lr->savedTextLength = lr->textLength;
  lr->pushedBack = 1;
  return kOk;
}

// Text without leading digits, the empty line included, gives 0. The end of the data therefore
// looks like a code 0. Larger numbers are clamped to the int32_t range.
static int32_t ParseCode(const char* text) {
  const long v = std::strtol(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return (int32_t)v;
}

static bool LooksOutOfStep(const char* text) { return std::strpbrk(text, "%(){}!?^@#") != nullptr; }

// Maps a code to the type of its value, or -1 for a code not listed. The result 100 is a private
// mark that ParseValue turns into kTypeText. Codes 18 to 59 are plain doubles, so a 20 or 30 is
// part of a point only when ParseValue meets it after a point code.
static int TypeOfCode(int32_t c) {
  if (c == 1) return kTypePrimary;
  if (c == 0 || (c >= 2 && c <= 9) || c == 100 || c == 102 || (c >= 300 && c <= 309) || (c >= 999 && c <= 1009) ||
      c == -1)
    return kTypeText;
  if (c == 105 || (c >= 310 && c <= 369)) return 100;  // handle text, raw only
  if ((c >= 10 && c <= 17) || (c >= 210 && c <= 213)) return kTypePoint;
  if ((c >= 18 && c <= 59) || (c >= 140 && c <= 147) || (c >= 1010 && c <= 1059)) return kTypeDouble;
  if ((c >= 60 && c <= 79) || (c >= 170 && c <= 178) || (c >= 270 && c <= 275) || c == 370 ||
      (c >= 1060 && c <= 1070))
    return kTypeInt16;
  if ((c >= 90 && c <= 99) || (c >= 420 && c <= 429) || c == 1071) return kTypeInt32;
  if (c >= 280 && c <= 289) return kTypeInt8;
  return -1;
}

// Texts of at most 1023 characters: a line of exactly 1024 is cut.
static void CopyText(char* dst, const char* src, int32_t length) {
  const size_t n = length < kLineMax - 1 ? (size_t)length : (size_t)kLineMax - 1;
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Needs v of 0 or more. The digits come out last first, so 230 is collected as "032" and then
// written reversed.
static void Digits(int v, char* out) {
  char tmp[12];
  int n = 0;
  do tmp[n++] = (char)('0' + v % 10); while ((v /= 10) > 0);
  while (n > 0) *out++ = tmp[--n];
  *out = 0;
}

// Numbers beyond this magnitude (and nan, inf) are refused: no drawing uses
// them, and they would overflow the arithmetic that places objects.
static int ParseDouble(const char* text, double* out) {
  const double v = std::strtod(text, nullptr);
  if (!std::isfinite(v) || std::fabs(v) > 1e100) return VK_ERR_FORMAT;
  *out = v;
  return kOk;
}

// Expects the value line in lr->text already. A point code reads on through the lines after it, so
// the reader may move by more than one line.
static int ParseValue(DxfLineReader* lr, DxfGroup* g, int32_t code) {
  const int type = TypeOfCode(code);
  g->code = code;
  if (type < 0) return kOk;  // the record keeps what it held
  CopyText(g->rawText, lr->rawLine, lr->rawLength);
  CopyText(g->text, lr->text, lr->textLength);
  if (type == 100) {
    g->type = kTypeText;
    // Handles are offered through rawText alone; text is emptied.
    g->text[0] = 0;
    return kOk;
  }
  g->type = type;
  switch (type) {
    case kTypeInt8: g->int8Value = (int8_t)std::strtol(lr->text, nullptr, 10); break;
    case kTypeInt16: g->int16Value = (int16_t)std::strtol(lr->text, nullptr, 10); break;
    case kTypeInt32: g->int32Value = (int32_t)std::strtol(lr->text, nullptr, 10); break;
    case kTypeDouble: return ParseDouble(lr->text, &g->doubleValue);
    case kTypePoint: {
      double xyz[3] = {0, 0, 0};
      int st = ParseDouble(lr->text, &xyz[0]);
      if (st != kOk) return st;
      const int32_t base = code;
      char yCode[16], zCode[16];
      // The y and z codes lie 10 and 20 above the x code: 10 looks for "20" and "30", 210 for
      // "220" and "230".
      Digits(base + 10, yCode);
      Digits(base + 20, zCode);
      // Takes y and z in either order, and a missing one stays 0. The first line that is neither
      // is the next group's code line and goes back to the reader.
      for (;;) {
        st = ReadLine(lr);
        if (st != kOk) return st;
        double* dst = nullptr;
        if (std::strcmp(lr->text, yCode) == 0) dst = &xyz[1];
        else if (std::strcmp(lr->text, zCode) == 0) dst = &xyz[2];
        if (!dst) {
          st = PushBack(lr);
          if (st != kOk) return st;
          break;
        }
        st = ReadLine(lr);
        if (st != kOk) return st;
        st = ParseDouble(lr->text, dst);
        if (st != kOk) return st;
      }
      g->pointValue = VecPoint{xyz[0], xyz[1], xyz[2], 0};
      break;
    }
    default: break;
  }
  return kOk;
}

int ReadGroup(DxfLineReader* lr, DxfGroup* group) {
  int st = ReadLine(lr);
  if (st != kOk) return st;
  if (LooksOutOfStep(lr->text)) {
    // A value line out of step: the next line is the code line. With no
    // data left there is nothing to resynchronise on.
    if (lr->bufferLeft == 0 && lr->fileLeft <= 0 && !lr->pushedBack) return VK_ERR_FORMAT;
    st = ReadLine(lr);
    if (st != kOk) return st;
  }
  // The code must be parsed before the next ReadLine, which overwrites lr->text.
  const int32_t code = ParseCode(lr->text);
  st = ReadLine(lr);
  if (st != kOk) return st;
  return ParseValue(lr, group, code);
}

int ReadCode(DxfLineReader* lr, int32_t* code) {
  const int st = ReadLine(lr);
  if (st != kOk) return st;
  if (code) *code = ParseCode(lr->text);
  return kOk;
}

// A destination smaller than the value is left unchanged.
static void CopyNumber(const DxfGroup& g, void* dst, size_t size) {
  switch (g.type) {
    case kTypeInt8: if (size >= 1) std::memcpy(dst, &g.int8Value, 1); break;
    case kTypeInt16: if (size >= 2) std::memcpy(dst, &g.int16Value, 2); break;
    case kTypeInt32: if (size >= 4) std::memcpy(dst, &g.int32Value, 4); break;
    case kTypeDouble: if (size >= 8) std::memcpy(dst, &g.doubleValue, 8); break;
    default: break;
  }
}

// The second half of a ReadCode pair: code must be the one just read, as it decides how the line
// is parsed and what is written.
int ReadValue(DxfLineReader* lr, int32_t code, void* destination, size_t size) {
  int st = ReadLine(lr);
  if (st != kOk) return st;
  // A skipped value is not parsed: a point's y and z groups that follow are
  // skipped as groups of their own.
  if (!destination || size == 0) return kOk;
  DxfGroup g;
  st = ParseValue(lr, &g, code);
  if (st != kOk || !destination || size == 0) return st;
  const int type = TypeOfCode(code);
  if (type < 0) return kOk;
  if (g.type == kTypeText || g.type == kTypePrimary) {
    // These handles are stored as a number read in hexadecimal, so "1F" gives 31. Codes 310 to 330
    // and 105 are copied as text below.
    if (code >= 331 && code <= 369) {
      unsigned int v = 0;
      std::sscanf(g.rawText, "%x", &v);
      if (size >= 4) std::memcpy(destination, &v, 4);
    } else {
      // size is at least 1 here, so size - 1 cannot wrap. Longer text is cut: 8 bytes hold 7
      // characters and the terminator.
      const size_t n = strnlen(g.rawText, size - 1);
      std::memcpy(destination, g.rawText, n);
      static_cast<char*>(destination)[n] = 0;
    }
  } else if (g.type == kTypePoint) {
    // 28 bytes take the coordinates and the word after them, 24 the coordinates, 8 just x.
    if (size >= 28) std::memcpy(destination, &g.pointValue, 28);
    else if (size >= 24) std::memcpy(destination, &g.pointValue, 24);
    else if (size >= 8) std::memcpy(destination, &g.pointValue.x, 8);
  } else {
    CopyNumber(g, destination, size);
  }
  return kOk;
}

int ReadTextValue(DxfLineReader* lr, int32_t code, TextPool* pool, uint32_t* ref) {
  char text[kLineMax];
  // A code of unknown type writes nothing, so the text stays empty and the reference becomes 0.
  text[0] = 0;
  const int st = ReadValue(lr, code, text, sizeof(text));
  if (st != kOk) return st;
  try {
    *ref = pool->Add(text);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return kOk;
}

// Text comes trimmed here, while ReadValue copies the raw line. With a destination, size must be
// at least 1. A point needs 28 bytes, and its group is consumed even when that is refused.
int ReadTypedGroup(DxfLineReader* lr, void* destination, size_t size) {
  DxfGroup g;
  const int st = ReadGroup(lr, &g);
  if (st != kOk || !destination) return st;
  if (g.type == kTypePoint) {
    if (size < 28) return VK_ERR_NO_MEMORY;
    std::memcpy(destination, &g.pointValue, 28);
  } else if (g.type == kTypeText || g.type == kTypePrimary || TypeOfCode(g.code) < 0) {
    const size_t n = strnlen(g.text, size - 1);
    std::memcpy(destination, g.text, n);
    static_cast<char*>(destination)[n] = 0;
  } else {
    CopyNumber(g, destination, size);
  }
  return kOk;
}

// Leaves the code line of the next 0 group pushed back, so a following ReadGroup gets that group
// whole. It also returns kOk at the end of the data, where the empty line parses as 0.
int SkipToCode0(DxfLineReader* lr) {
  for (;;) {
    int32_t code = 0;
    int st = ReadCode(lr, &code);
    if (st != kOk) return st;
    if (code == 0) return PushBack(lr);
    st = ReadValue(lr, code, nullptr, 0);
    if (st != kOk) return st;
  }
}

// Unlike SkipToCode0, this consumes the group it stops at.
int SkipToEndTab(DxfLineReader* lr, const char* name) {
  DxfGroup g;
  for (;;) {
    const int st = ReadGroup(lr, &g);
    if (st != kOk) return st;
    if (g.code == 0 && SameText(g.text, name)) return kOk;
    // The end of the data reads as empty groups for ever.
    if (g.code == 0 && g.text[0] == 0 && lr->bufferLeft == 0 && lr->fileLeft <= 0) return VK_ERR_FORMAT;
  }
}

}  // namespace vfdxf
