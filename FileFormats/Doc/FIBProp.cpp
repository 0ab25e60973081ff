// The file information block and the piece table.
#include "FIBProp.h"

#include <cstring>

#include "FIBPropStream.h"

using namespace docread;

// Reads the file information block from the Word stream and the piece table from the table stream
// into the reader, and frees the reader's tables. FIBProp_ReadFib has to run first, because the
// piece table's offset comes from the block it fills. Pieces and property blocks are attached to
// the reader before their contents are read, so after a failed read DocReader_FreeTables can still
// reach them. The helper here adds in 64 bits, so a huge step cannot wrap past the limit, and a
// refused step leaves the offset alone.
int32_t PropPars_AdvanceWithin(uint32_t* offset, uint32_t limit, uint32_t step) {
  if (!offset || static_cast<uint64_t>(*offset) + step > limit) return 0;
  *offset += step;
  return 1;
}

int32_t FIBProp_ReadFib(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  DocFib& fib = reader->fib;
  const VKRHANDLE h = reader->wordStream;
  if (!SeekTo(h, 0) || !ReadExact(h, fib.base, sizeof fib.base)) return VK_ERR_FILE_READ;
  // Each array follows its own element count, and the count is checked against the array's
  // capacity before the read. The reads are sequential from offset 0, so their order is the file's
  // layout.
  if (!ReadValue(h, &fib.csw) || fib.csw > kDocFibMaxW || !ReadExact(h, fib.rgW, 2u * fib.csw))
    return VK_ERR_FILE_READ;
  if (!ReadValue(h, &fib.cslw) || fib.cslw > kDocFibMaxLw || !ReadExact(h, fib.rgLw, 4u * fib.cslw))
    return VK_ERR_FILE_READ;
  if (!ReadValue(h, &fib.cbRgFcLcb) || fib.cbRgFcLcb > kDocFibMaxPairs ||
      !ReadExact(h, fib.rgFcLcb, 8u * fib.cbRgFcLcb))
    return VK_ERR_FILE_READ;
  if (!ReadValue(h, &fib.cswNew)) return VK_ERR_FILE_READ;
  if (reader->layout) reader->layout->ccpText = fib.rgLw[kFibCcpText];
  if (fib.cswNew != 0 && (!ReadValue(h, &fib.nFibNew) || !ReadValue(h, &fib.cswNewWord))) return VK_ERR_FILE_READ;
  // A non-zero nFibNew takes precedence over the 16-bit number at byte 2 of the base.
  reader->effectiveFib = fib.nFibNew != 0 ? fib.nFibNew : U16(fib.base + 2);
  return VK_SUCCESS;
}

int32_t FIBProp_ReadPieceTable(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  if (!SeekTo(h, reader->fib.fc(kFibClx))) return VK_ERR_FILE_READ;
  for (;;) {
    uint8_t clxt = 0;
    if (!ReadValue(h, &clxt)) return VK_ERR_FILE_READ;
    // The tag that ends the loop is already consumed, so the table's byte count comes next in the
    // stream.
    if (clxt != 1) break;
    int16_t cb = 0;
    if (!ReadValue(h, &cb) || cb < 0) return VK_ERR_FILE_READ;
    // Each Prc keeps its grpprl whole, whatever its stored length (up to 0x3FA2).
    int32_t status = VK_SUCCESS;
    auto* grown = static_cast<DocPrc*>(
        V_LocalReallocInit(reader->prcs, sizeof(DocPrc) * reader->prcCount, sizeof(DocPrc) * (reader->prcCount + 1),
                           __LINE__, __FILE__));
    if (!grown) return Doc_ReportAllocationFailure(sizeof(DocPrc) * (reader->prcCount + 1));
    // Stored at once because reallocation may have moved the block and left the old pointer
    // dangling.
    reader->prcs = grown;
    DocPrc& slot = grown[reader->prcCount];
    slot = DocPrc{cb, nullptr};
    if (cb > 0) {
      slot.grpprl = static_cast<uint8_t*>(Alloc(static_cast<size_t>(cb), &status));
      if (!slot.grpprl) return status;
    }
    // Counted before the read, so that a short read still leaves this buffer to be freed with the
    // others.
    ++reader->prcCount;
    if (!ReadExact(h, slot.grpprl, static_cast<uint32_t>(cb))) return VK_ERR_FILE_READ;
  }
  uint32_t lcb = 0;
  int32_t cp = 0;
  if (!ReadValue(h, &lcb) || !ReadValue(h, &cp)) return VK_ERR_FILE_READ;
  // The table holds n + 1 CPs of 4 bytes and n descriptors of 8, so lcb is 12n + 4: 40 bytes make
  // 3 pieces.
  const int64_t n = lcb >= 4 ? (static_cast<int64_t>(lcb) - 4) / 12 : 0;
  if (n < 1) return VK_SUCCESS;
  // The pieces' CPs and descriptors must lie in the table stream: bound the
  // count by what the stream holds before allocating.
  const int64_t here = V_RedirectedSeek(h, 0, VK_SEEK_CUR);
  const int64_t end = V_RedirectedSeek(h, 0, VK_SEEK_END);
  // The first CP is already read, which leaves 12 bytes for each piece. The seek back undoes the
  // jump to the end.
  if (here < 0 || end < here || n * 12 > end - here || !SeekTo(h, here)) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  DocPiece* first = nullptr;
  // New pieces are appended to a list that may already exist; first marks where this call's own
  // begin, so the later passes leave older pieces alone.
  DocPiece** link = reader->lastPiece ? &reader->lastPiece->next : &reader->pieces;
  for (int64_t i = 0; i < n; ++i) {
    auto* piece = static_cast<DocPiece*>(Alloc(sizeof(DocPiece), &status));
    if (!piece) return status;
    *link = piece;
    link = &piece->next;
    reader->lastPiece = piece;
    if (!first) first = piece;
  }
  int32_t previous = cp;
  for (DocPiece* p = first; p; p = p->next) {
    int32_t next = 0;
    if (!ReadValue(h, &next)) return VK_ERR_FILE_READ;
    // Each limit is also the next piece's start: CPs 0, 10, 25 give the pieces 0 to 10 and 10 to
    // 25.
    p->cpFirst = previous;
    p->cpLim = next;
    // CPs out of order make an empty piece rather than a wrapped length.
    const int64_t length = static_cast<int64_t>(next) - previous;
    // This is still a character count; the descriptor pass below turns it into bytes.
    p->byteLength = length > 0 ? static_cast<uint32_t>(length) : 0;
    previous = next;
  }
  for (DocPiece* p = first; p; p = p->next) {
    if (!ReadExact(h, p->pcd, sizeof p->pcd)) return VK_ERR_FILE_READ;
    const uint32_t fcCompressed = U32(p->pcd + 2);
    const uint32_t fc = fcCompressed & 0x3FFFFFFFu;
    // Bit 30 marks text of one byte per character, whose stored offset is doubled: 0x40000800
    // means offset 0x400, and the length needs no change.
    if (fcCompressed & 0x40000000u) {
      p->compressed = 1;
      p->fileOffset = fc >> 1;
    } else {
      p->compressed = 0;
      p->fileOffset = fc;
      // Two bytes per character; a doubling that would overflow stops at the largest 32-bit value.
      p->byteLength = p->byteLength > 0x7FFFFFFFu ? 0xFFFFFFFFu : p->byteLength * 2;
    }
  }
  return VK_SUCCESS;
}

void FIBProp_FreePieceTable(DocPiece* head) {
  while (head) {
    DocPiece* next = head->next;
    Free(head);
    head = next;
  }
}

// Pointers and counts are reset as their blocks go, so the reader holds no freed address
// afterwards. Each grpprl is freed before the array that holds its pointer.
void DocReader_FreeTables(DocReader* reader) {
  if (!reader) return;
  FIBProp_FreePieceTable(reader->pieces);
  reader->pieces = reader->lastPiece = nullptr;
  for (int32_t i = 0; i < reader->prcCount; ++i) Free(reader->prcs[i].grpprl);
  Free(reader->prcs);
  reader->prcs = nullptr;
  reader->prcCount = 0;
  FIBProp_FreeChpxBinTable(reader);
  FIBProp_FreePapxBinTable(reader);
  for (DocRun* r = reader->runs; r;) {
    // The link is read before the run that holds it is freed.
    DocRun* next = r->next;
    Free(r);
    r = next;
  }
  reader->runs = reader->runCursor = nullptr;
  reader->runCount = 0;
  reader->runMap.clear();
  FIBProp_FreeStyleSheet(reader->styles, reader->styleCount);
  reader->styles = nullptr;
  reader->styleCount = 0;
  FIBProp_FreeFontTable(reader->fonts, reader->fontCount);
  reader->fonts = nullptr;
  reader->fontCount = 0;
  FIBProp_FreeStoryTables(reader);
}
