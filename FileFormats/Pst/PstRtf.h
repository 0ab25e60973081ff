// RTF bodies: the compressed-RTF property, HTML taken out of RTF that
// encapsulates it, the font table, RTF text with the header lines, and
// bitmap attachments as pictures.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pstmsg {

// [MS-OXRTFCP] property to RTF; RTF marked \fromhtml becomes its HTML
// (*kind 0), other RTF stays (*kind 1). 1, -9 (header, size, type, CRC)
// or -1. Failures while taking HTML out keep the RTF.
int RtfBody_Load(const uint8_t* property, size_t size, std::string& body, int32_t* kind);
// HTML out of \fromhtml RTF; 1, or a failure with `html` unusable.
int Rtf_ExtractHtml(const std::string& rtf, std::string& html);
// Spaces over empty "value" divs and control-character references.
void Html_CleanRtfHtml(std::string& html);
// Windows code page of an RTF \fcharset number; 0 when unknown.
uint32_t RtfCharset_CodePage(int charset);

struct RtfFontEntry {
  int32_t number = -1;
  uint32_t codePage = 0;  // 0: the document's ANSI code page
  int32_t charset = 0;
  std::string name;
};

struct RtfFontTable {
  std::vector<RtfFontEntry> entries;
  bool scanned = false;
  uint32_t ansiCodePage = 65001;
  int32_t defaultFont = 0;
  bool modified = false;
  int32_t nextFree = -1;
  size_t start = 0, end = 0;  // the table text's place in the RTF
  std::string text;           // "\fonttbl...}" or a whole group once fonts are added to none

  // 1, or -9 for an RTF without "\fonttbl" and "\from" (and no "{\rtf").
  int Scan(const char* rtf, size_t length);
  // From just after "\fonttbl" to after the group's closing brace.
  int ParseGroup(const char*& p, const char* end);
  int AddFont(const char* name, const char* family, uint32_t codePage, int32_t charset, int32_t* number);
  // 1, or -13 when the code page has no charset.
  int FontForCodePage(uint32_t codePage, int32_t* number);
  int DefaultFont(int32_t* number);
  const RtfFontEntry* FindById(int32_t number) const;
  bool FindByName(const char* name, int32_t* number) const;
};

struct RtfTextWriter {
  RtfFontTable fonts;
  std::string out;
  // UTF-8 text as RTF: specials escaped, other letters as \u in "Arial".
  int AppendText(const char* text, size_t length);
  // One header line; an empty value writes nothing. `address` may be null.
  int AddHeaderLine(const std::string& value, int label, const std::string* address, uint16_t language);
};

// Puts the rows (and the writer's font table when fonts were added) in
// front of the body's first "\pard". 1, or -74 for an empty body.
int Body_InsertRtfHeaderRows(std::string& body, const std::string& rows, const RtfFontTable* fonts);

// The header values of a message as RTF lines into an RTF body; a body
// whose font table cannot be read keeps no rows.
struct RtfHeaderValues {
  const std::string* sender = nullptr;
  const std::string* address = nullptr;
  const std::string* date = nullptr;
  const std::string* to = nullptr;
  const std::string* cc = nullptr;
  const std::string* bcc = nullptr;
  const std::string* subject = nullptr;
  const std::string* importance = nullptr;
  const std::string* attachments = nullptr;  // the listed names and sizes
};
int Body_InsertRtfHeaderBlock(std::string& body, const RtfHeaderValues& values, uint16_t language);

struct RtfPictInserter {
  std::string* body = nullptr;
  int64_t offset = -1;  // the backslash of the current " \objattph "
  // 1 when the BMP went in as a \pict group, 2 when nothing was done.
  int InsertBitmap(const uint8_t* bytes, size_t size, int enabled);
};

}  // namespace pstmsg
