// The RTF tokenizer and read loop: a buffered reader over the host's file,
// control words and symbols, plain and hexadecimal text merged into runs,
// and the group states pushed and popped at every brace.
#ifndef VK_RTF_RTFPARSER_H
#define VK_RTF_RTFPARSER_H

#include <cstdint>

#include "RtfKeywords.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

struct RtfDocument;
struct RtfParserState;

constexpr int64_t kRtfWindowSize = 4096;
// Longest text piece read at once; longer text continues in the next piece.
constexpr int32_t kRtfMaxPiece = 32768;
// Deepest group nesting and most bytes of saved group states of a story.
constexpr int32_t kRtfMaxGroupDepth = 4096;
constexpr int64_t kRtfMaxGroupBytes = 256LL * 1024 * 1024;
// Most footnotes and endnotes a document keeps; later ones are read past.
constexpr int32_t kRtfMaxNotes = 10000;

struct RtfInputReader {
  VKRHANDLE file = VK_INVALID_RHANDLE;
  uint8_t* buffer = nullptr;
  int64_t bufferFilePos = 0;  // file offset just past the loaded window
  int64_t index = 0;          // next byte in the window
  int64_t fileSize = 0;
  int64_t fill = 0;  // valid bytes in the window
  int32_t raw = 0;   // 1: carriage returns and line feeds are returned too
  // Bytes a text piece collects (kRtfMaxPiece of them).
  uint8_t* piece = nullptr;

  ~RtfInputReader();
  // 1, -7 at the end of the file or on a short read, -1 without memory.
  int ReadByte(uint8_t* out);
  // Mode 0 absolute, 1 relative, 2 from the end; the new position or -7.
  int64_t Seek(int64_t offset, int mode);
  int64_t Tell() const { return bufferFilePos - fill + index; }
};

int64_t Rtf_FileSize(VKRHANDLE file);
int RtfParser_ParseFile(VKRHANDLE file, RtfDocument* document);
int RtfParser_Parse(RtfDocument* document, RtfInputReader* reader, RtfParserState* state);
int RtfParser_ReadControlWord(RtfInputReader* reader, RtfParserState* state, RtfToken* token);
int RtfParser_PushGroup(RtfDocument* document, RtfParserState* state);
int RtfParser_PopGroup(RtfParserState* state);
// Reads one text piece (plain, or hexadecimal in data mode 2) into the
// story's current paragraph.
int RtfParser_ReadTextPiece(RtfDocument* document, RtfInputReader* reader, RtfParserState* state);
// Appends UTF-8 text to the current paragraph: merged into the last run when
// it may be, else a new run (mergeable 0 always starts one). pieceClass 1 or
// 2 picks the associated low- or high-ANSI font.
int RtfParser_AppendText(RtfDocument* document, RtfParserState* state, const char* utf8, size_t length,
                         int32_t pieceClass, bool mergeable);
// Two hexadecimal digits after \' into a byte; -9 for other characters.
int RtfParser_ReadHexPair(RtfInputReader* reader, uint8_t* out);
// The section of the body when its outermost group closes.
void RtfParser_FinishSection(RtfDocument* document, RtfParserState* state);
// Stores the current paragraph as a content item (end of the parse).
int RtfParser_FlushParagraph(RtfDocument* document, RtfParserState* state);

// -7 for an end of input met inside a group (-1 when memory ran out).
inline int RtfParser_EndOfInput(int status) { return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ; }
// A control word read by a destination reader: the hex data mode the word
// may set is left as it was.
int RtfParser_ReadWordKeepMode(RtfInputReader* reader, RtfParserState* state, RtfToken* token);
// The same, and the group's ignorable flag (a \* the word may set) is kept too.
int RtfParser_ReadWordKeepState(RtfInputReader* reader, RtfParserState* state, RtfToken* token);
// Bytes up to a brace or backslash, which is put back. `out` (when given)
// keeps the first `limit` of them and a closing 0, so holds limit + 1 bytes;
// `kept` and `length` (when given) count the kept and all bytes.
int RtfParser_ReadPlainText(RtfInputReader* reader, char* out, int32_t limit, int32_t* kept, int64_t* length);

// Parses since the process started (for tests of the cache).
int64_t RtfParser_ParseCount();

#endif
