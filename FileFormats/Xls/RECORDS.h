// BIFF record reading: a record and its continuation parts read as one run
// of bytes, the string forms of the format (8-bit and 16-bit characters,
// option bytes repeated after each part boundary), OfficeArt property
// tables, and small conversions the readers and painters share. Texts come
// out as zero-terminated arrays of 32-bit characters (V_LocalFree).
#ifndef VK_XLS_RECORDS_H
#define VK_XLS_RECORDS_H

#include <cstddef>
#include <cstdint>

#include "vkkrn_io.h"

constexpr uint16_t kBiffContinue = 0x003C;
// The largest record body; no character piece is longer.
constexpr uint32_t kBiffMaxPiece = 8224;

struct BiffHeader {
  uint16_t type = 0;
  uint16_t length = 0;
};

class BiffRecordReader {
public:
  BiffRecordReader() = default;
  ~BiffRecordReader();
  BiffRecordReader(const BiffRecordReader&) = delete;
  BiffRecordReader& operator=(const BiffRecordReader&) = delete;

  // The stream stands at the record's first data byte; continuation parts
  // (CONTINUE and same-type records) are collected and the record with its
  // parts is read into memory in one go (the stream is unbuffered). When the
  // reader goes, the stream stands after the bytes it consumed.
  int Init(VKRHANDLE handle, const BiffHeader& record);
  // Reads n bytes (skips them when buffer is null) across part boundaries.
  int Read(void* buffer, uint64_t n);
  int ReadBytes(void* buffer, uint64_t n);
  // count characters; at each new part its first byte 0 or 1 sets the width.
  int ReadChars(int32_t* out, uint32_t count, int highByte);
  int StepBack(uint64_t n);

  uint64_t Total() const { return total_; }
  uint64_t Consumed() const { return consumed_; }
  uint64_t Remaining() const { return total_ - consumed_; }
  bool PartEmpty() const;

private:
  int NextPart();
  int Take(uint8_t* out, uint64_t n);
  int Back(uint64_t n);
  VKRHANDLE handle_ = 0;
  int64_t start_ = 0;      // stream offset of the record's first data byte
  uint8_t* span_ = nullptr;  // the record and its parts as stored, headers included
  uint64_t spanLength_ = 0;
  uint64_t cursor_ = 0;
  int32_t partCount_ = 0;
  int32_t part_ = -1;  // -1: the record itself
  uint64_t position_ = 0;
  uint64_t partLength_ = 0;
  uint64_t total_ = 0;
  uint64_t consumed_ = 0;
  BiffHeader record_;
  BiffHeader* parts_ = nullptr;
};

// A string request and its result.
struct BiffString {
  int32_t lengthGiven = 0;
  int16_t givenLength = 0;
  int16_t maxLength = 0;
  uint64_t available = 0;
  int32_t* chars = nullptr;
};

struct BiffRichString {
  uint16_t runCount = 0;
  uint8_t* runs = nullptr;  // runCount entries {ich u16, ifnt u16} as stored
  int32_t* chars = nullptr;
  // Characters chars has room for: a table reader reuses one buffer for all
  // its strings (then chars holds the last string until freed).
  uint32_t capacity = 0;
  uint32_t length = 0;  // characters of the last string read (chars may hold a 0 inside)
};

#pragma pack(push, 1)
struct BiffShapeProperty {
  uint16_t id;
  int32_t value;  // op, or the complex data length
  int32_t blipId;
  int32_t complex;
  uint8_t* data;
};
#pragma pack(pop)
static_assert(sizeof(BiffShapeProperty) == 14 + sizeof(void*), "packed shape property");

struct OfficeArtHeader {
  uint16_t verInstance = 0;
  uint16_t type = 0;
  uint32_t length = 0;
};

void BiffFreeChars(int32_t** chars);
void BiffFreeRichString(BiffRichString* text);
int BiffReadRichString(BiffRecordReader* reader, BiffRichString* text);
int BiffReadCharsIfAny(BiffRecordReader* reader, int32_t* out, uint32_t count, int highByte);

// Stream-level reading within one record.
// *parts (V_LocalFree) receives *count continuation headers.
int BiffCollectContinues(VKRHANDLE handle, const BiffHeader& record, bool sameType, BiffHeader** parts,
                         int32_t* count);
int BiffReadWholeRecord(VKRHANDLE handle, const BiffHeader& record, bool strings, uint8_t** buffer,
                        uint32_t* length);
int BiffReadShortString(VKRHANDLE handle, uint64_t available, int32_t** chars, uint64_t* consumed);
// The most bytes a short string (8-bit count, option byte) takes.
constexpr uint32_t kBiffShortStringBytes = 2 + 2 * 255;
// The same over bytes in memory (have of them; available is what the record
// leaves for the string): out (room for 256) takes *count characters and a 0.
int BiffParseShortString(const uint8_t* bytes, uint64_t have, uint64_t available, int32_t* out, uint32_t* count,
                         uint64_t* consumed);
int BiffReadString16(VKRHANDLE handle, BiffString* text, uint64_t* consumed);
int BiffReadWideString(VKRHANDLE handle, uint64_t available, int32_t** chars);
int BiffReadXLString(VKRHANDLE handle, const BiffHeader& record, uint64_t used, BiffString* text,
                     BiffRecordReader* reader);
int BiffReadShapeProperties(BiffRecordReader* reader, const OfficeArtHeader& header, BiffShapeProperty** properties,
                            int32_t* count);
void BiffFreeShapeProperties(BiffShapeProperty** properties, int32_t* count);

// Small shared operations.
double BiffFixedToDouble(int32_t value);
uint32_t XlsSystemColour(uint32_t index);
const int32_t* XlsTrimSpaces(const int32_t* text, size_t* length);
size_t XlsWideLength(const int32_t* text);
// *out (V_LocalFree) takes the UTF-8 form: 1, 0 when nothing came out, -1.
int XlsWideToUtf8(char** out, const int32_t* text);
// The UTF-8 form of units characters into out (room for units × 3 + 1
// bytes: the widened units of a file never need more), terminated; returns
// the bytes written.
size_t XlsWideToUtf8Into(char* out, const int32_t* text, size_t units);
int XlsUtf16ToUtf8(char** out, const uint16_t* units, size_t count);
void* XlsRealloc(void* block, size_t count, size_t size);

#endif
