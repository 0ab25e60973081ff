// The object behind a font handle: its source (an installed font through the
// drawing library, a font file or a copy of a buffer), table loading, the
// big-endian field access every table uses and the writing of a font file.
#ifndef VK_DOCWRT_TTF_FONTOBJ_H
#define VK_DOCWRT_TTF_FONTOBJ_H

#include <cstdint>

#include "DocWrtTtf/Cmap.h"
#include "DocWrtTtf/FontTable.h"
#include "DocWrtTtf/GlyphTables.h"
#include "DocWrtTtf/TtfParser.h"
#include "DocWrtTtf/VName.h"
#include "vkdocwrt_ttf.h"

namespace vkdrw {
class Engine;
class Font;
}  // namespace vkdrw

struct TtfSaveOptions {
  uint32_t omitCvt = 0;
  uint32_t omitFpgm = 0;
  uint32_t omitPrep = 0;
};

constexpr uint32_t kTtfWriteBufferSize = 1024;

class FontObj {
 public:
  uint32_t busy = 0;
  int32_t mode = 0;
  vkdrw::Engine* engine = nullptr;
  vkdrw::Font* drawingFont = nullptr;
  uint32_t readPos[kTableIdCount] = {};
  uint32_t outputOpen = 0;
  VKRHANDLE output = VK_INVALID_RHANDLE;
  AccountedBuffer writeBuffer{kTtfWriteBufferSize};
  uint32_t writeFree = kTtfWriteBufferSize;
  LOGFONT request{};
  uint32_t sourceOpened = 0;
  TtfParser parser;
  TtfTableRecord* records = nullptr;
  uint32_t sfntVersion = 0;
  uint16_t numTables = 0, searchRange = 0, entrySelector = 0, rangeShift = 0;
  uint32_t fontStart = 0;
  uint32_t fontLength = 0;
  VHead head;
  VHhea hhea;
  VMaxp maxp;
  VLoca loca;
  VHmtx hmtx;
  VGlyp glyf;
  VCmap cmap;
  VFpgm fpgm;
  VCvt cvt;
  VName name;
  VOs2 os2;
  VPrep prep;

  FontObj() = default;
  ~FontObj();
  FontObj(const FontObj&) = delete;
  FontObj& operator=(const FontObj&) = delete;

  void SetRequest(const LOGFONT* logFont, int32_t sourceMode);
  int AttachBuffer(const uint8_t* data, uint64_t length, int32_t face);
  int AttachFile(const char* path, int32_t face);
  int OpenSource();
  void CloseSource();
  void ReleaseSource();
  void BeginAccess();
  void EndAccess() { busy = 0; }

  // Reads at the table's read position; a null buffer asks the table's size.
  int ReadTableData(uint32_t id, void* out, uint32_t length, int64_t* count);
  int ReadTableDataAt(uint32_t id, uint32_t offset, void* out, uint32_t length);
  // Sets the table's read position to 0 and asks its size.
  int TableLength(uint32_t id, uint32_t* length);
  // Big-endian value of 1 to 4 bytes; bytes past the table's end read as 0.
  int ReadValue(uint32_t id, uint32_t size, uint32_t* value);
  int ReadU16(uint32_t id, uint16_t* value);
  int ReadU32(uint32_t id, uint32_t* value) { return ReadValue(id, 4, value); }
  int ReadArray16(uint32_t id, uint16_t* out, uint32_t count);
  int ReadFields(uint32_t id, const uint8_t* types, uint32_t fieldCount, void* record);
  void SetReadPos(uint32_t id, uint32_t position) { readPos[id] = position; }
  uint32_t ReadPos(uint32_t id) const { return readPos[id]; }
  // Bytes of the table from its read position to its end (for count checks).
  uint64_t Remaining(uint32_t id);

  int WriteFields(const uint8_t* types, uint32_t fieldCount, const void* record);
  int Write(const void* bytes, uint32_t count);
  int WriteU8(uint32_t value);
  int WriteU16(uint32_t value);
  int WriteU24(uint32_t value);
  int WriteU32(uint32_t value);
  int WriteArray16(const uint16_t* values, uint32_t count);
  int WriteZeros(uint32_t count);
  int PadTo4(uint32_t tableLength) { return tableLength % 4 ? WriteZeros(4 - tableLength % 4) : 1; }

  int ReadDirectory();
  int LoadTables();
  int OpenOutput(const char* path);
  int64_t Tell();
  int Flush();
  int Seek(int64_t position);
  int ReadBack(void* out, uint32_t count);
  int CloseOutput();
  int Save(const char* path, const TtfSaveOptions& options);
  int SaveToBuffer(void** buffer, int64_t* size, const TtfSaveOptions& options);
  int WriteDirectory(const TtfSaveOptions& options, bool secondPass);
  uint32_t ComputeFileChecksum();
  // Big-endian word sum of length bytes of the output from start.
  uint32_t SumOutput(int64_t start, uint64_t length);
  int Release();
  int GetFontSetting(int32_t kind, void* record, int32_t size);
  int Subset(const uint16_t* glyphs, uint16_t count);
  int KeepComponents(uint16_t composite, uint32_t* highest);
  int AddGlyph(uint32_t code, uint32_t glyph, const void* data, int32_t dataLength);

 private:
  // Whole tables of a drawing-library font while its source is open.
  AccountedBuffer drawingTables_[kTableIdCount];
  uint32_t drawingTableLoaded_[kTableIdCount] = {};
  int DrawingRead(uint32_t id, void* out, uint32_t length, int64_t* count);
  const TtfTableRecord* cachedRecord_[kTableIdCount] = {};
  uint32_t recordsCached_ = 0;
  // Position of the output file itself (the buffered bytes come after it):
  // kept here so that asking for the position costs no system call.
  int64_t outputFilePos_ = 0;
};

// Style flags and em size of a request, shared by the glyph lookup and the
// drawing-library source.
uint32_t TtfRequestStyle(const LOGFONT& request);
double TtfRequestEmSize(vkdrw::Engine* engine, const LOGFONT& request);
// A drawing engine of the default kind, or a status (DrawingEngine.cpp).
int TtfCreateEngine(vkdrw::Engine** engine);
void TtfDestroyEngine(vkdrw::Engine* engine);

#endif
