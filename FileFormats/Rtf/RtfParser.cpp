/*
 * Turns the bytes of an RTF file into paragraphs of text runs. RtfParser_ParseFile prepares the
 * document, runs RtfParser_Parse over the body, then either emits the result or numbers and
 * paginates it. Parse takes one token at a time: braces push and pop the group state, control
 * words go to RtfTranslator_DispatchToken, and other bytes are put back and collected by
 * RtfParser_ReadTextPiece, which decodes them and appends UTF-8 to the current paragraph. What one
 * token changes for the next travels in RtfParserState, above all in its group.
 */
#include "RtfParser.h"

#include "RtfDocCore.h"

#include "RtfLayout.h"

#include <atomic>
#include <cstring>

#include "RtfFilter.h"
#include "RtfLists.h"
#include "RtfNotes.h"
#include "RtfMemory.h"
#include "RtfModel.h"
#include "RtfStrings.h"
#include "RtfTranslator.h"
#include "vkstatus.h"
#include "OfficeUtf8Text.h"

namespace {
std::atomic<int64_t> g_parseCount{0};

// A run takes no more text once it holds this many bytes. The test looks at the length before the
// append, so a run can end up longer than this by one piece.
constexpr uint32_t kMergeLimit = 100000;

bool IsLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// ReadControlWord marks these symbols literal and ScanPlain accepts them as text, so both must use
// the same set. If ScanPlain refused one that Parse had stepped back for, the loop would meet the
// same backslash again and never move on.
bool IsLiteralEscape(uint8_t c) {
  return c == '{' || c == '|' || c == '}' || c == '~' || c == '-' || c == ':' || c == '\\' || c == '_';
}

int HexValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code page text bytes of these properties are written in.
int32_t TextCodePage(const RtfDocument* document, const RtfCharProps& props) {
  // The run's code page wins over the document's. Zero or less counts as not set, and Windows-1252
  // is the last resort.
  if (props.codePage > 0) return props.codePage;
  if (document->codePage > 0) return document->codePage;
  return 1252;
}

// Sorts a byte by the associated font it takes: 0 when there is no choice to make, 1 for low and 2
// for high bytes. A non-breaking space counts as high although ScanPlain stores it as a plain
// space, hence the separate flag.
int PieceClass(const RtfParserState* state, uint8_t byte, bool tilde) {
  const RtfGroupState& g = state->group;
  if (g.assocMode == 0 || (g.lowFont == g.highFont && g.lowFontSize == g.highFontSize)) return 0;
  return (byte & 0x80) || tilde ? 2 : 1;
}

// Holds raw mode for one scope, whichever return leaves it. The destructor sets raw to 0 rather
// than to its earlier value, so using this inside another raw stretch would end that stretch too.
struct ReaderRawMode {
  explicit ReaderRawMode(RtfInputReader* r) : reader(r) { reader->raw = 1; }
  ~ReaderRawMode() { reader->raw = 0; }
  RtfInputReader* reader;
};
}  // namespace

int64_t RtfParser_ParseCount() { return g_parseCount.load(); }

// Only the two buffers belong to the reader; the file handle is not closed here.
RtfInputReader::~RtfInputReader() {
  RtfMem_Free(buffer, __LINE__);
  RtfMem_Free(piece, __LINE__);
}

// Refills the window when it is used up, then hands out one byte. Outside raw mode line breaks are
// dropped here, so one call may move Tell() by more than one; callers that want to step back must
// take the position before the call.
int RtfInputReader::ReadByte(uint8_t* out) {
  for (;;) {
    if (index >= fill) {
      if (bufferFilePos >= fileSize) return VK_ERR_FILE_READ;
      if (!buffer) {
        buffer = static_cast<uint8_t*>(RtfMem_Alloc(kRtfWindowSize, __LINE__));
        if (!buffer) return RtfMem_Failed(kRtfWindowSize);
      }
      // The last window is shorter: a file of 5000 bytes is loaded as 4096 and then 904.
      const int64_t n = fileSize - bufferFilePos < kRtfWindowSize ? fileSize - bufferFilePos : kRtfWindowSize;
      // The file is positioned before each load, so the reader does not depend on where other
      // users of the handle left it.
      if (V_RedirectedSeek(file, bufferFilePos, VK_SEEK_SET) != bufferFilePos) return VK_ERR_FILE_READ;
      if (V_RedirectedRead(file, buffer, static_cast<int32_t>(n)) != n) return VK_ERR_FILE_READ;
      fill = n;
      index = 0;
      bufferFilePos += n;
    }
    const uint8_t b = buffer[index++];
    if (!raw && (b == '\r' || b == '\n')) continue;
    *out = b;
    return VK_SUCCESS;
  }
}

int64_t RtfInputReader::Seek(int64_t offset, int mode) {
  int64_t target = offset;
  if (mode == 1) target = Tell() + offset;
  else if (mode == 2) target = fileSize + offset;
  // The end of the file itself is a valid target; the next ReadByte then reports the end.
  if (target < 0 || target > fileSize) return VK_ERR_FILE_READ;
  const int64_t start = bufferFilePos - fill;
  // A target inside the loaded window only moves the index, which keeps the frequent one- and
  // two-byte steps back cheap. Otherwise the window is emptied with bufferFilePos on the target,
  // so Tell() is right at once and the next ReadByte loads from there.
  if (target >= start && target <= bufferFilePos) {
    index = target - start;
  } else {
    bufferFilePos = target;
    fill = 0;
    index = 0;
  }
  return target;
}

int64_t Rtf_FileSize(VKRHANDLE file) {
  if (file == VK_INVALID_RHANDLE || file == 0) return VK_ERR_FILE_READ;
  // Goes to the last byte, reads it and takes the position after it as the size, which also proves
  // that the end can be read. An empty file has no last byte and is reported as a read error. The
  // file is left at its start.
  const int64_t last = V_RedirectedSeek(file, -1, VK_SEEK_END);
  if (last < 0) return VK_ERR_FILE_READ;
  uint8_t byte = 0;
  if (V_RedirectedRead(file, &byte, 1) != 1) return VK_ERR_FILE_READ;
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_CUR);
  V_RedirectedSeek(file, 0, VK_SEEK_SET);
  return size < 0 ? static_cast<int64_t>(VK_ERR_FILE_READ) : size;
}

int RtfParser_ReadHexPair(RtfInputReader* reader, uint8_t* out) {
  uint8_t a = 0, b = 0;
  int status = reader->ReadByte(&a);
  // With raw off the reader skips line breaks, so the two digits of a pair may stand on different
  // lines.
  if (status == VK_SUCCESS) status = reader->ReadByte(&b);
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
  const int hi = HexValue(a), lo = HexValue(b);
  if (hi < 0 || lo < 0) return VK_ERR_FORMAT;
  *out = static_cast<uint8_t>(hi * 16 + lo);
  return VK_SUCCESS;
}

// Called with the backslash already read. A letter starts a word with an optional number; any
// other byte is a one-character symbol. Input that ends before the byte after a word or number is
// an error, even if the word is complete.
int RtfParser_ReadControlWord(RtfInputReader* reader, RtfParserState* state, RtfToken* token) {
  std::memset(token, 0, sizeof *token);
  // Line breaks must be seen here: one ends a control word, and one directly after the backslash
  // is a token of its own.
  ReaderRawMode rawMode(reader);
  uint8_t c = 0;
  int status = reader->ReadByte(&c);
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
  if (IsLetter(c)) {
    int n = 0;
    while (IsLetter(c)) {
      // Longer words are rejected as a format error. The memset above has already supplied the
      // closing 0 of the text.
      if (n >= 29) return VK_ERR_FORMAT;
      token->text[n++] = static_cast<char>(c);
      status = reader->ReadByte(&c);
      if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    }
    bool negative = false;
    if (c == '-') {
      negative = true;
      status = reader->ReadByte(&c);
      if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    }
    int digits = 0;
    uint64_t value = 0;
    bool saturated = false;
    while (IsDigit(c)) {
      if (digits >= 19) return VK_ERR_FORMAT;
      ++digits;
      const uint64_t d = c - '0';
      // Tested before multiplying, so value never passes INT64_MAX. Nineteen digits can still be
      // too many: 9999999999999999999 saturates at its last digit.
      if (value > (static_cast<uint64_t>(INT64_MAX) - d) / 10) saturated = true;
      else value = value * 10 + d;
      status = reader->ReadByte(&c);
      if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    }
    if (saturated) value = static_cast<uint64_t>(INT64_MAX);
    // A single space belongs to the word and is swallowed; any other delimiter is put back, as it
    // may start the next token or be text.
    if (c != ' ' && reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
    if (digits > 0) {
      // The parameter is the low 32 bits, negated in unsigned arithmetic where wrapping is
      // defined: for -5, 0u - 5 is 0xFFFFFFFB, which the memcpy stores as the bits of -5.
      const uint32_t low = static_cast<uint32_t>(value & 0xFFFFFFFFu);
      const uint32_t signedLow = negative ? 0u - low : low;
      std::memcpy(&token->param, &signedLow, sizeof token->param);
      token->hasParam = 1;
    }
    RtfParser_LookupKeyword(token);
    return VK_SUCCESS;
  }
  token->text[0] = static_cast<char>(c);
  RtfParser_LookupKeyword(token);
  if (token->keyword.id == kRtfKw_Ignorable) {
    state->group.ignorable = 1;
  } else if (token->keyword.id == kRtfKw_Hex) {
    // Data mode 2 makes the next RtfParser_ReadTextPiece read hexadecimal digits instead of
    // characters.
    state->group.dataMode = 2;
  } else if (IsLiteralEscape(c)) {
    token->literal = 1;
  } else if (c == '\n' || c == '\r') {
    token->newline = 1;
  }
  return VK_SUCCESS;
}

int RtfParser_ReadWordKeepMode(RtfInputReader* reader, RtfParserState* state, RtfToken* token) {
  const int32_t mode = state->group.dataMode;
  const int status = RtfParser_ReadControlWord(reader, state, token);
  // Put back after a failed read as well, so the caller's mode never changes.
  state->group.dataMode = mode;
  return status;
}

int RtfParser_ReadWordKeepState(RtfInputReader* reader, RtfParserState* state, RtfToken* token) {
  const int32_t ignorable = state->group.ignorable;
  const int status = RtfParser_ReadWordKeepMode(reader, state, token);
  state->group.ignorable = ignorable;
  return status;
}

int RtfParser_ReadPlainText(RtfInputReader* reader, char* out, int32_t limit, int32_t* kept, int64_t* length) {
  int32_t n = 0;
  int64_t all = 0;
  for (;;) {
    // Taken before the read so that the delimiter, and any line breaks skipped on the way to it,
    // can be read again by the caller.
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    const int status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) return RtfParser_EndOfInput(status);
    if (b == '{' || b == '}' || b == '\\') {
      reader->Seek(pos, 0);
      break;
    }
    // Bytes past the limit are still read and counted, so the input position does not depend on
    // the buffer size. The closing 0 is written only on success; after an error `out` is not
    // terminated.
    if (out && n < limit) out[n++] = static_cast<char>(b);
    ++all;
  }
  if (out) out[n] = 0;
  if (kept) *kept = n;
  if (length) *length = all;
  return VK_SUCCESS;
}

int RtfParser_PushGroup(RtfDocument* document, RtfParserState* state) {
  // Every brace copies the whole state: depth and bytes stay bounded.
  if (state->depth >= kRtfMaxGroupDepth) return VK_ERR_FORMAT;
  // The size is checked against the story's total before anything is allocated, and added to it
  // only after the copy has succeeded.
  const int64_t bytes = RtfGroupState_Bytes(&state->group);
  if (state->groupBytes + bytes > kRtfMaxGroupBytes) return VK_ERR_NO_MEMORY;
  auto* saved = RtfMem_New<RtfGroupState>(__LINE__);
  if (!saved) return RtfMem_Failed(sizeof(RtfGroupState));
  const int status = RtfGroupState_Copy(saved, &state->group);
  if (status != VK_SUCCESS) {
    RtfMem_Free(saved, __LINE__);
    return status;
  }
  // The copy on the stack is the outer group's state; state->group stays in use as the inner
  // group's and so inherits every property.
  saved->below = state->groupStack;
  state->groupStack = saved;
  state->groupBytes += bytes;
  // A new group starts with plain text. The outer group's mode is in the saved copy and returns
  // with RtfParser_PopGroup.
  state->group.dataMode = 0;
  ++state->depth;
  (void)document;
  return VK_SUCCESS;
}

int RtfParser_PopGroup(RtfParserState* state) {
  // Counted down even when nothing is saved, which is how Parse notices a surplus closing brace:
  // the depth becomes -1.
  --state->depth;
  // These belong to the parser state, not to the saved group, so they are cleared by hand: what a
  // group began with them does not go on after its brace.
  state->borderTarget = 0;
  state->inDefPap = state->inDefChp = 0;
  state->ptabFill = 0;
  RtfGroupState* saved = state->groupStack;
  if (!saved) return VK_SUCCESS;
  // Must be measured before the saved state is released; the clamp keeps rounding or changed array
  // sizes from leaving a negative total.
  state->groupBytes -= RtfGroupState_Bytes(saved);
  if (state->groupBytes < 0) state->groupBytes = 0;
  // The nested-table row belongs to the story, not to the group.
  const RtfRowProps nestedRow = state->group.nestedRowProps;
  RtfCellProps* nestedCells = state->group.nestedCells;
  const int32_t nestedCount = state->group.nestedCellCount;
  const int32_t nestedCapacity = state->group.nestedCellCapacity;
  // The inner group's arrays are released, then the saved state is copied over with its pointers.
  // The arrays now belong to state->group, so the saved block is freed alone, without its arrays.
  // nestedCells is carried across by pointer and has to survive this call.
  RtfGroupState_FreeArrays(&state->group);
  std::memcpy(&state->group, saved, sizeof state->group);
  state->group.below = nullptr;
  state->group.nestedRowProps = nestedRow;
  state->group.nestedCells = nestedCells;
  state->group.nestedCellCount = nestedCount;
  state->group.nestedCellCapacity = nestedCapacity;
  state->groupStack = saved->below;
  RtfMem_Free(saved, __LINE__);
  return VK_SUCCESS;
}

namespace {
int AppendPiece(RtfDocument* document, RtfParserState* state, RtfParagraph* paragraph, const char* utf8,
                size_t length, const RtfCharProps& props, bool mergeable);
}  // namespace

int RtfParser_AppendText(RtfDocument* document, RtfParserState* state, const char* utf8, size_t length,
                         int32_t pieceClass, bool mergeable) {
  // Settles the font before anything is stored, then passes the text to AppendPiece whole or split
  // by script. An empty text goes through whole, since the splitting loop would append nothing for
  // it.
  RtfParagraph* paragraph = state->curParagraph;
  if (!paragraph || !utf8) return VK_ERR_FORMAT;
  // Keeps the length within int32_t for the casts below.
  if (length > 0x7FFFFFF0u) return VK_ERR_FORMAT;
  // The properties the text has: a piece of low- or high-ANSI characters
  // takes its associated font.
  RtfCharProps props;
  RtfCharProps_Copy(&props, &state->group.charProps);
  const RtfGroupState& g = state->group;
  if (g.assocMode != 0) {
    // A negative associated font means none was given, and the run's own font stays.
    if (pieceClass == 1 && g.lowFont >= 0) props.font = g.lowFont;
    const int16_t cp = props.codePage;
    // Text in the Hebrew and Arabic code pages 1255 and 1256 keeps the run's font even for high
    // characters.
    if (pieceClass == 2 && g.highFont >= 0 && cp != 1255 && cp != 1256) props.font = g.highFont;
  }
  if (length == 0 || !props.eastAsianFontSet || props.eastAsianFont == props.font)
    return AppendPiece(document, state, paragraph, utf8, length, props, mergeable);
  // East-Asian characters take the double-byte font, the rest the run's own.
  const int16_t western = props.font;
  const int32_t total = static_cast<int32_t>(length);
  int32_t start = 0;
  // Each round takes the longest stretch of one script: two Latin letters, two Han characters and
  // a digit become three pieces. The loop moves by whole UTF-8 characters, so no piece ends inside
  // one, and it needs DocxUtf8CharLength to return at least 1.
  while (start < total) {
    const int32_t first = DocxUtf8CharLength(utf8 + start, total - start);
    const bool eastAsian = DocxHasEastAsianText(utf8 + start, first) != 0;
    int32_t end = start + first;
    while (end < total) {
      const int32_t n = DocxUtf8CharLength(utf8 + end, total - end);
      if ((DocxHasEastAsianText(utf8 + end, n) != 0) != eastAsian) break;
      end += n;
    }
    props.font = eastAsian ? props.eastAsianFont : western;
    const int status = AppendPiece(document, state, paragraph, utf8 + start, static_cast<size_t>(end - start), props,
                                   mergeable);
    if (status != VK_SUCCESS) return status;
    start = end;
  }
  return VK_SUCCESS;
}

namespace {
int AppendPiece(RtfDocument* document, RtfParserState* state, RtfParagraph* paragraph, const char* utf8,
                size_t length, const RtfCharProps& props, bool mergeable) {
  // Text joins the last run only if nothing that is kept per run would differ: properties, field
  // depth and deletion mark. In right-to-left paragraphs each piece keeps its own run.
  if (mergeable && paragraph->runCount > 0) {
    RtfRun& last = paragraph->runs[paragraph->runCount - 1];
    if (last.kind == kRtfRunText && last.text && last.text->length < kMergeLimit &&
        RtfCharProps_Equal(&last.charProps, &props) && last.fieldDepth == state->fieldDepth &&
        !state->group.paraProps.rtl && last.deleted == static_cast<uint32_t>(state->group.deleted)) {
      RtfText* text = last.text;
      // The extra byte is the closing 0, which capacity counts and length does not. With 5 bytes
      // in a capacity of 6, adding 6 needs 12, just what doubling gives; one more byte needs 13
      // and grows it to 24.
      const size_t need = static_cast<size_t>(text->length) + length + 1;
      if (need > text->capacity) {
        size_t grown = static_cast<size_t>(text->capacity) * 2;
        if (grown < need) grown = need;
        char* bigger = static_cast<char*>(RtfMem_Realloc(text->utf8, grown, __LINE__));
        if (!bigger) return RtfMem_Failed(grown);
        text->utf8 = bigger;
        text->capacity = static_cast<uint32_t>(grown);
      }
      std::memcpy(text->utf8 + text->length, utf8, length);
      text->length += static_cast<uint32_t>(length);
      text->utf8[text->length] = 0;
      return VK_SUCCESS;
    }
  }
  // Room in the array is made first and runCount is raised last, so a failed allocation in between
  // leaves the paragraph with the runs it had.
  int status = RtfArray_GrowRuns(&paragraph->runs, paragraph->runCount, &paragraph->runCapacity,
                                 &document->memoryCounter);
  if (status != VK_SUCCESS) return status;
  auto* text = RtfMem_New<RtfText>(__LINE__);
  if (!text) return RtfMem_Failed(sizeof(RtfText));
  text->utf8 = static_cast<char*>(RtfMem_Alloc(length + 1, __LINE__));
  if (!text->utf8) {
    RtfMem_Free(text, __LINE__);
    return RtfMem_Failed(length + 1);
  }
  std::memcpy(text->utf8, utf8, length);
  text->length = static_cast<uint32_t>(length);
  text->capacity = static_cast<uint32_t>(length + 1);
  RtfRun& run = paragraph->runs[paragraph->runCount];
  std::memset(&run, 0, sizeof run);
  run.kind = kRtfRunText;
  run.text = text;
  run.fieldDepth = static_cast<int16_t>(state->fieldDepth);
  RtfCharProps_Copy(&run.charProps, &props);
  run.deleted = static_cast<uint32_t>(state->group.deleted);
  ++paragraph->runCount;
  return VK_SUCCESS;
}
}  // namespace

namespace {
// Collects one plain text piece into the reader's piece buffer.
int ScanPlain(RtfParserState* state, RtfInputReader* reader, int32_t start, int32_t* count, int32_t* pieceClass) {
  // May start at 1, when ReadTextPiece has put a pending lead byte in front.
  int32_t n = start;
  // -1 until the first byte sets the class. A byte of another class is put back and ends the
  // piece, because a piece gets a single font.
  int32_t cls = -1;
  while (n < kRtfMaxPiece) {
    const int64_t pos = reader->Tell();
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    // Input that ends inside plain text is an error, while Parse accepts an end between tokens.
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
    bool tilde = false;
    // Left for Parse, which treats a tab as the \tab control word.
    if (b == '{' || b == '}' || b == '\t') {
      reader->Seek(pos, 0);
      break;
    }
    if (b == '\\') {
      uint8_t c = 0;
      // Raw mode keeps a line break after the backslash visible; skipping it would join the
      // backslash to the first character of the next line.
      reader->raw = 1;
      status = reader->ReadByte(&c);
      reader->raw = 0;
      if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FILE_READ;
      if (!IsLiteralEscape(c)) {
        reader->Seek(pos, 0);
        break;
      }
      // An optional hyphen shows only where a line breaks: no text here.
      if (c == '-') continue;
      tilde = c == '~';
      // A non-breaking hyphen is a hyphen in the text.
      b = tilde ? ' ' : (c == '_' ? '-' : c);
    } else if (b == 0) {
      continue;
    }
    const int32_t byteClass = PieceClass(state, b, tilde);
    if (cls < 0) {
      cls = byteClass;
    } else if (byteClass != cls) {
      reader->Seek(pos, 0);
      break;
    }
    reader->piece[n++] = b;
  }
  *count = n;
  *pieceClass = cls < 0 ? 0 : cls;
  return VK_SUCCESS;
}

// A chain of \'hh escapes; the first \' is already read.
int ScanHex(RtfParserState* state, RtfInputReader* reader, int32_t start, int32_t* count, int32_t* pieceClass) {
  int32_t n = start;
  uint8_t byte = 0;
  int status = RtfParser_ReadHexPair(reader, &byte);
  if (status != VK_SUCCESS) return status;
  // The first pair fixes the class for the whole chain. A later pair of another class is put back
  // together with its backslash, so Parse meets it as a new escape.
  const int32_t cls = PieceClass(state, byte, false);
  reader->piece[n++] = byte;
  while (n < kRtfMaxPiece) {
    const int64_t pos = reader->Tell();
    uint8_t b = 0, c = 0;
    status = reader->ReadByte(&b);
    if (status != VK_SUCCESS) {
      // The end of the file after a complete pair ends the chain.
      reader->Seek(pos, 0);
      break;
    }
    if (b != '\\') {
      reader->Seek(pos, 0);
      break;
    }
    reader->raw = 1;
    status = reader->ReadByte(&c);
    reader->raw = 0;
    if (status != VK_SUCCESS || c != '\'') {
      reader->Seek(pos, 0);
      break;
    }
    status = RtfParser_ReadHexPair(reader, &byte);
    if (status != VK_SUCCESS) return status;
    if (PieceClass(state, byte, false) != cls) {
      reader->Seek(pos, 0);
      break;
    }
    reader->piece[n++] = byte;
  }
  *count = n;
  *pieceClass = cls;
  return VK_SUCCESS;
}
}  // namespace

int RtfParser_ReadTextPiece(RtfDocument* document, RtfInputReader* reader, RtfParserState* state) {
  if (!reader->piece) {
    // The scanners stop at kRtfMaxPiece bytes; the buffer is allocated once and reused for every
    // piece.
    reader->piece = static_cast<uint8_t*>(RtfMem_Alloc(kRtfMaxPiece + 2, __LINE__));
    if (!reader->piece) return RtfMem_Failed(kRtfMaxPiece + 2);
  }
  // A double-byte character whose lead byte ended the piece before.
  int32_t start = 0;
  // Example with code page 932 and different low and high fonts: the pairs 83 and 5C differ in
  // class, so the first piece holds only the lead byte 83. It is kept here, and the next piece
  // decodes 83 5C as one character.
  if (state->pendingLead >= 0) {
    reader->piece[0] = static_cast<uint8_t>(state->pendingLead);
    start = 1;
    state->pendingLead = -1;
  }
  int32_t count = 0, pieceClass = 0;
  const bool hex = state->group.dataMode == 2;
  int status = hex ? ScanHex(state, reader, start, &count, &pieceClass)
                   : ScanPlain(state, reader, start, &count, &pieceClass);
  // Reset on failure too. One \' covers one chain; the next needs its own escape.
  if (hex) state->group.dataMode = 0;
  if (status != VK_SUCCESS) return status;
  const int32_t codePage = TextCodePage(document, state->group.charProps);
  // A last byte that looks like a lead may be the second half of a character, so the piece is
  // walked from its front. In code page 932, 83 83 ends at 2 and is complete, while 41 83 ends at
  // 3, past the count of 2, so the 83 is held back.
  if (count > 0 && RtfText_IsLeadByte(codePage, reader->piece[count - 1])) {
    int32_t i = 0;
    while (i < count) i += RtfText_IsLeadByte(codePage, reader->piece[i]) ? 2 : 1;
    if (i > count) {
      state->pendingLead = reader->piece[count - 1];
      --count;
    }
  }
  if (count == 0) return VK_SUCCESS;
  size_t length = 0;
  char* utf8 = RtfText_DecodeBytes(codePage, reader->piece, static_cast<size_t>(count), &length);
  if (!utf8) return RtfMem_Failed(static_cast<size_t>(count) * 4 + 1);
  status = RtfParser_AppendText(document, state, utf8, length, pieceClass, true);
  RtfStr_Free(utf8);
  return status;
}

void RtfParser_FinishSection(RtfDocument* document, RtfParserState* state) {
  RtfSectionProps* props = &state->group.sectionProps;
  // Document defaults are filled in only for a section that has not been initialised yet.
  if (!props->initialised) RtfSection_InitFromDocument(props, &document->settings);
  if (document->renderSettings && document->renderSettings->PageSizeMode != 0) {
    RtfPageSetup setup{};
    RtfPage_SetupFromSettings(&setup, document->renderSettings, document->unitConvert, 150, 150, props);
    RtfSection_ApplyPageSetup(props, setup);
  }
  // Comes after the page setup, so the columns are worked out from the final page.
  RtfSection_SpreadColumns(props);
  if (document->sections && document->sectionCount > 0)
    RtfSectionProps_Copy(&document->sections[document->sectionCount - 1].props, props);
}

int RtfParser_FlushParagraph(RtfDocument* document, RtfParserState* state) {
  RtfParagraph* paragraph = state->curParagraph;
  if (!paragraph) return VK_SUCCESS;
  // The properties are stored before the paragraph becomes a content item. From then on the item
  // refers to it, so the story gets a new paragraph to write to.
  int status = RtfTranslator_StoreParagraphProps(state, paragraph);
  if (status != VK_SUCCESS) return status;
  status = RtfTranslator_AppendItem(document, state, kRtfItemParagraph, paragraph, nullptr, nullptr);
  if (status != VK_SUCCESS) return status;
  state->curParagraph = RtfParagraph_New();
  return state->curParagraph ? VK_SUCCESS : RtfMem_Failed(sizeof(RtfParagraph));
}

// Reads tokens until the outermost group closes or the input ends between tokens; whatever follows
// the last brace is not read. A story with noFinalFlush set keeps its last paragraph in
// curParagraph.
int RtfParser_Parse(RtfDocument* document, RtfInputReader* reader, RtfParserState* state) {
  if (!document || !state || !reader) return VK_ERR_FORMAT;
  for (;;) {
    uint8_t b = 0;
    int status = reader->ReadByte(&b);
    if (status == VK_ERR_NO_MEMORY) return status;
    if (status != VK_SUCCESS) break;  // the end of the file between tokens
    if (b == '\t') {
      RtfToken token{};
      token.text[0] = 0;
      token.keyword = kRtfKeywords[kRtfKw_tab];
      status = RtfTranslator_DispatchToken(document, reader, &token, state);
    } else if (b == '\\') {
      RtfToken token;
      status = RtfParser_ReadControlWord(reader, state, &token);
      if (status != VK_SUCCESS) return status;
      if (token.literal) {
        // Back to the backslash, so that ScanPlain sees the whole escape. Two bytes are exact
        // because the symbol was read in raw mode.
        if (reader->Seek(-2, 1) < 0) return VK_ERR_FILE_READ;
        status = RtfParser_ReadTextPiece(document, reader, state);
      } else {
        // A backslash at the end of a line acts as \par.
        if (token.newline) token.keyword = kRtfKeywords[kRtfKw_par];
        status = RtfTranslator_DispatchToken(document, reader, &token, state);
      }
    } else if (b == '{') {
      status = RtfParser_PushGroup(document, state);
    } else if (b == '}') {
      // Only the body's outermost group ends the document's section.
      if (state->depth == 1 && !state->noFinalFlush && state == document->body)
        RtfParser_FinishSection(document, state);
      status = RtfParser_PopGroup(state);
    } else {
      if (reader->Seek(-1, 1) < 0) return VK_ERR_FILE_READ;
      status = RtfParser_ReadTextPiece(document, reader, state);
    }
    // In an infoOnly parse, status 2 stops the reading early and counts as success; the last
    // paragraph is not flushed.
    if (status == 2 && document->infoOnly) return VK_SUCCESS;
    if (status != VK_SUCCESS) return status;
    if (state->depth == 0) break;
    if (state->depth < 0) return VK_ERR_FORMAT;
  }
  if (!state->noFinalFlush) {
    const int status = RtfParser_FlushParagraph(document, state);
    if (status != VK_SUCCESS) return status;
  }
  return Rtf_StatusCheck(document->statusRecord);
}

int RtfParser_ParseFile(VKRHANDLE file, RtfDocument* document) {
  int status = RtfDocument_Init(document);
  if (status != VK_SUCCESS) return status;
  const int64_t size = Rtf_FileSize(file);
  if (size < 0) return static_cast<int>(size);
  RtfInputReader reader;
  reader.file = file;
  reader.fileSize = size;
  document->body->footnotesAllowed = 1;
  g_parseCount.fetch_add(1);
  status = RtfParser_Parse(document, &reader, document->body);
  if (status != VK_SUCCESS) return status;
  // No layout is made for a caller that only wants the document's information.
  if (document->infoOnly) return VK_SUCCESS;
  if (!document->defaultCharPropsSeen) document->eastAsianBodyFont = 1;
  if (document->docCoreOutput) {
    // Emitted through the builder instead of paginated.
    document->docCoreFile = file;
    status = RtfDocCore_Emit(document);
    // The builder is released whether or not the output succeeded.
    document->builder.Release();
    return status;
  }
  // Each stage runs only if the one before succeeded. With the three passes below, the document is
  // paginated at most four times.
  status = RtfList_NumberParagraphs(document);
  if (status == VK_SUCCESS) status = RtfNotes_NumberMarks(document);
  if (status == VK_SUCCESS) status = RtfPageCalc_Paginate(document);
  // Numbers that restart on each page are known once the pages are; marks
  // whose length changed are laid out again, at most three times (the last
  // pages always fit the marks they show).
  for (int32_t pass = 0; status == VK_SUCCESS && pass < 3; ++pass) {
    bool resized = false;
    status = RtfNotes_NumberPageMarks(document, &resized);
    if (status != VK_SUCCESS || !resized) break;
    status = RtfPageCalc_Paginate(document);
  }
  return status;
}
