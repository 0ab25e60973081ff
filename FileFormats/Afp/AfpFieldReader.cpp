// One MO:DCA structured field at a time: the three prefix forms, the
// introducer and its extension, and the image-document check of streams
// whose fields carry no X'5A'.
#include <cstring>

#include "AfpDocument.h"
#include "FilterContract.h"
#include "vkkrn.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// Parses structured field introducers from the document's file and supplies the exact read and
// seek calls that the parsing rests on. ReadStructuredFieldHeader first polls the host, then reads
// an introducer, and for an unprefixed Begin Document field also searches its triplets, which can
// start a scan of the fields that follow. Status 1 means an ordinary unprefixed field, and other
// values go straight back to the caller. The file position is shared state, so helpers that look
// ahead put it back.
constexpr uint16_t kFieldBeginDocument = 0xA8A8;
constexpr uint16_t kFieldBeginImageObject = 0xA8FB;

// Reads one introducer without the image-document check, so that the scan
// for an image object cannot start another scan.
int ReadIntroducer(AfpDocument* d, StructuredFieldHeader* h) {
  std::memset(h, 0, sizeof *h);
  uint8_t first = 0;
  int status = AfpReadExact(d, &first, 1);
  if (status != 1) return status;
  if (first == 0x5A) {
    h->prefixLength = 1;
  } else {
    uint8_t two[2];
    status = AfpReadExact(d, two, 2);
    if (status != 1) return status;
    if (two[1] == 0x5A) {
      h->prefixLength = 3;
    } else {
      // Neither the first nor the third byte was 0x5A, so the three bytes already belong to the
      // introducer and are read again.
      if (AfpSeek(d, AfpTell(d) - 3) != 1) return kAfpShortRead;
      h->prefixLength = 0;
    }
  }
  h->start = AfpTell(d) - h->prefixLength;
  uint8_t intro[8];
  status = AfpReadExact(d, intro, 8);
  if (status != 1) return status;
  h->length = static_cast<uint16_t>(intro[0] << 8 | intro[1]);
  h->classCode = intro[2];
  h->code = static_cast<uint16_t>(intro[3] << 8 | intro[4]);
  h->flags = intro[5];
  h->reserved = static_cast<uint16_t>(intro[6] << 8 | intro[7]);
  if (h->classCode != 0xD3) return kAfpMalformed;
  // One unsigned test checks both ends: lengths 8 to 32767 pass, while 5 wraps to 65533 and fails.
  if (static_cast<uint16_t>(h->length - 8) > 0x7FF7) return kAfpMalformed;
  if (h->flags & 0x80) {
    uint8_t ext = 0;
    status = AfpReadExact(d, &ext, 1);
    if (status != 1) return status;
    if (ext == 0) return kAfpMalformed;
    if (h->length < ext + 8) return kAfpMalformed;
    h->extensionLength = ext;
    // The extension length counts its own byte, already read: a value of 4 skips 3 more, and 1
    // needs no seek.
    if (ext > 1 && AfpSeek(d, AfpTell(d) + ext - 1) != 1) return kAfpShortRead;
  }
  // 2 reports a prefixed field, which makes both callers stop before their image-document work.
  return h->prefixLength ? 2 : 1;
}

// Returns the size of the whole file, not what is left after the position. It is measured once by
// reading the last byte, then kept in fileSize, and the position is restored.
int64_t RemainingFileLength(AfpDocument* d) {
  if (d->fileSize >= 0) return d->fileSize;
  const int64_t here = AfpTell(d);
  if (V_RedirectedSeek(d->file, -1, 2) < 0) return kAfpShortRead;
  uint8_t last;
  if (V_RedirectedRead(d->file, &last, 1) != 1) return kAfpShortRead;
  d->fileSize = AfpTell(d);
  AfpSeek(d, here);
  return d->fileSize;
}

// 1 when a Begin Image Object follows; the position is left where it ends.
int ScanForImageObject(AfpDocument* d) {
  const int64_t end = RemainingFileLength(d);
  if (end < 0) return static_cast<int>(end);
  StructuredFieldHeader h;
  while (AfpTell(d) < end) {
    // A prefixed field or a failed read ends the scan as "not found" rather than as an error.
    if (ReadIntroducer(d, &h) != 1) return 0;
    if (h.code == kFieldBeginImageObject) return 1;
    if (AfpSeek(d, h.End()) != 1) return 0;
  }
  return 0;
}

int CheckDocumentInterchangeSet(AfpDocument* d, const StructuredFieldHeader& h) {
  const int32_t length = h.DataLength();
  if (length > 65534) return kAfpMalformed;
  if (length <= 0) return 1;
  const int64_t dataStart = AfpTell(d);
  auto* data = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(length), 1, VK_SRC));
  if (!data) return VK_ERR_NO_MEMORY;
  int status = AfpReadExact(d, data, length);
  int result = 1;
  if (status != 1) {
    result = status;
  } else if (length > 10) {
    for (int32_t i = 10; i < length;) {
      const int32_t tripletLength = data[i];
      // A zero length would never advance i and the loop would not end.
      if (tripletLength == 0) break;
      if (i + 1 < length && data[i + 1] == 0x18 && tripletLength >= 5 && i + 4 < length && data[i + 3] == 0x0C &&
          data[i + 4] == 0x00) {
        const int found = ScanForImageObject(d);
        // 8 tells the caller that an image object follows; without one the document is treated as
        // ordinary.
        result = found < 0 ? found : (found ? 8 : 1);
        break;
      }
      i += tripletLength;
    }
  }
  V_LocalFree(data, VK_SRC);
  // Both the read and the scan move the position, so the caller gets it back at the start of the
  // field's data.
  AfpSeek(d, dataStart);
  return result;
}

}  // namespace

// Adds the field's size, counted from its prefix, to a running total that is bounded by a multiple
// of the file size plus a slack. This limits the work when the same bytes are walked repeatedly.
int AfpCountNestedField(AfpDocument* d, const StructuredFieldHeader& h) {
  d->nestedBytes += h.End() - h.start;
  const int64_t size = RemainingFileLength(d);
  if (size < 0) return static_cast<int>(size);
  return d->nestedBytes > kAfpNestedBytesTimes * size + kAfpNestedBytesSlack ? kAfpMalformed : 1;
}

int64_t AfpTell(const AfpDocument* d) { return V_RedirectedSeek(d->file, 0, 1); }

int AfpSeek(AfpDocument* d, int64_t offset) {
  if (offset < 0) return kAfpShortRead;
  return V_RedirectedSeek(d->file, offset, 0) == offset ? 1 : kAfpShortRead;
}

// A partial read counts as failure, though the buffer may then be partly written. A count of zero
// or less succeeds without touching the file.
int AfpReadExact(AfpDocument* d, void* buffer, int32_t count) {
  if (count <= 0) return 1;
  return V_RedirectedRead(d->file, buffer, count) == count ? 1 : kAfpShortRead;
}

// Data beyond capacity stays unread: with 300 bytes and a capacity of 256, the position is left 44
// bytes short of the end of the data.
int AfpReadFieldData(AfpDocument* d, uint8_t* buffer, int32_t capacity, int32_t* length) {
  const int32_t n = d->header.DataLength();
  *length = n < capacity ? n : capacity;
  if (n < 0) return kAfpMalformed;
  return AfpReadExact(d, buffer, *length);
}

int ReadStructuredFieldHeader(AfpDocument* d, StructuredFieldHeader* h) {
  // Every field read asks whether the host wants the work stopped, so a
  // long page answers a stop within one field's work.
  if (d->loadRecord) {
    const int stop = Filter_PollStatus(d->loadRecord->Status);
    if (stop != VK_SUCCESS) return stop;
  }
  const int status = ReadIntroducer(d, h);
  if (status != 1) return status;
  if (h->code == kFieldBeginDocument) {
    const int checked = CheckDocumentInterchangeSet(d, *h);
    if (checked != 1) return checked;
  }
  return 1;
}
