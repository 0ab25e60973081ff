// The byte window over the caller's read and write callbacks, the byte-level
// operations of the marker reader and entropy decoder, and the bit writer.
#include <string.h>

#include "Ici/DctCodec.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace {

// Moves compressed data between the caller's callbacks and the codec in two layers. The lower one
// holds a single callback buffer, in which IoBase + IoSize - IoLeft is the stream position for
// reading and writing alike. The upper one (ByteWindow, ByteCursor, ByteEnd) borrows that buffer
// and works in it directly. On input TakeInput counts a lent window as consumed at once, so the
// true read position comes from InputPosition. On output bytes count only after IoControl commits
// them, which EnsureOutputSpace and FinishBits do. StartInput comes before reading, ResetBitWriter
// before the first bits are put.
uint32_t WindowSize(int64_t wanted) {
  // The result lies between 1 and kDctWindowMax, so a callback is asked for at least one byte.
  if (wanted <= 0)
    return 1;
  return wanted > kDctWindowMax ? static_cast<uint32_t>(kDctWindowMax) : static_cast<uint32_t>(wanted);
}

}  // namespace

void DctCodec::StartInput() {
  IoBase = 0;
  IoBuffer = IoCursor = nullptr;
  IoSize = IoLeft = 0;
  // With kDctWindowMax the next request becomes a full window; a smaller value lasts only until
  // TakeInput, ReloadAt or ReadBytes puts this one back.
  ReadAhead = kDctWindowMax;
  TileBytesLeft = kDctMaxInt;
  StreamLimit = INT64_MAX;
  ByteWindow = ByteCursor = ByteEnd = nullptr;
  InputState = 0;
  DataEnded = 0;
  MarkerSeen = 0;
  BitBuffer = 0;
  DecBitCount = 0;
  DecBitsFree = 32;
}

// With IoBase 1000, IoSize 500 and IoLeft 200 the next byte is at 1300.
int64_t DctCodec::IoPosition() const { return static_cast<int64_t>(IoBase + IoSize - IoLeft); }

int32_t DctCodec::ReadWindow(int64_t position, uint32_t wanted) {
  if (!ReadCallback)
    return VK_ERR_CODEC_NO_READ_CALLBACK;
  int64_t asked = -1;
  // Position -1 means go on where the last window ended. A position equal to that end is treated
  // the same, so the callback sees a sequential read and not a seek.
  if (position == -1 || static_cast<uint64_t>(position) == IoBase + IoSize) {
    IoBase += IoSize;
  } else {
    IoBase = static_cast<uint64_t>(position);
    asked = position;
  }
  IoSize = wanted;
  int32_t ended = 0;
  uint8_t* buffer = nullptr;
  int32_t status = ReadCallback(this, &buffer, asked, &IoSize, &ended);
  if (status != 0 || !buffer || IoSize == 0) {
    // IoBase has already moved, so zeroing both sizes leaves IoPosition at the start of the window
    // that was asked for. An empty buffer is an error only if the callback also reports the end.
    IoBuffer = IoCursor = buffer;
    IoSize = IoLeft = 0;
    if (status != 0)
      return status;
    return (ended || !buffer) ? VK_ERR_CODEC_34 : 0;
  }
  if (IoSize > wanted)  // a callback never hands out more than it was asked for
    IoSize = wanted;
  IoBuffer = IoCursor = buffer;
  IoLeft = IoSize;
  return 0;
}

int32_t DctCodec::SeekRead(int64_t position, int64_t sizeHint) {
  if (position == -1)
    position = IoPosition();
  if (position < 0)
    return VK_ERR_CODEC_34;
  uint64_t pos = static_cast<uint64_t>(position);
  uint64_t end = IoBase + IoSize;
  // Inside the loaded window a move in either direction only shifts the cursor; the callback is
  // not called.
  if (IoBuffer && IoSize && pos >= IoBase && pos < end) {
    uint32_t offset = static_cast<uint32_t>(pos - IoBase);
    IoCursor = IoBuffer + offset;
    IoLeft = IoSize - offset;
    return 0;
  }
  uint32_t wanted = WindowSize((sizeHint > 0 ? sizeHint : 0) + static_cast<int64_t>(ReadAhead));
  // Going back, or more than 511 bytes past the window, needs a real seek. Below that the gap is
  // read and dropped: with the window ending at 1500 and a target of 1600, 100 bytes are added to
  // the request and the cursor is moved over them.
  if (pos < end || pos > end + 511) {
    int32_t status = ReadWindow(position, wanted);
    if (status != 0)
      return status;
    return IoSize == 0 ? VK_ERR_CODEC_34 : 0;
  }
  // A short hop forward keeps the stream sequential.
  uint32_t gap = static_cast<uint32_t>(pos - end);
  int32_t status = ReadWindow(-1, WindowSize(static_cast<int64_t>(wanted) + gap));
  if (status != 0)
    return status;
  if (IoSize < gap)
    return VK_ERR_CODEC_34;
  IoCursor += gap;
  IoLeft -= gap;
  return 0;
}

int32_t DctCodec::SeekReadRelative(int64_t offset) { return SeekRead(IoPosition() + offset, 0); }

// Fetches again from the position even if it lies in the loaded window. IoBase is set one too high
// because a position equal to IoBase + IoSize would pass as sequential in ReadWindow and reach the
// callback as -1.
int32_t DctCodec::ReloadAt(int64_t position) {
  if (position < 0)
    return VK_ERR_CODEC_34;
  IoBase = static_cast<uint64_t>(position) + 1;  // the buffer now seems to end beyond the position
  IoSize = IoLeft = 0;
  IoBuffer = IoCursor = nullptr;
  int32_t status = ReadWindow(position, WindowSize(ReadAhead));
  ReadAhead = kDctWindowMax;
  if (status != 0)
    return status;
  return IoSize == 0 ? VK_ERR_CODEC_34 : 0;
}

// Copies across as many windows as the count needs. If the stream ends early the result is an
// error, and the bytes copied so far stay in the destination.
int32_t DctCodec::ReadBytes(void* destination, uint32_t count) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  int32_t status = SeekRead(-1, count);
  while (status == 0 && count > 0) {
    if (IoLeft == 0) {
      status = ReadWindow(-1, WindowSize(static_cast<int64_t>(count) + ReadAhead));
      if (status == 0 && IoLeft == 0)
        status = VK_ERR_CODEC_34;
      if (status != 0)
        break;
    }
    uint32_t n = count < IoLeft ? count : IoLeft;
    memcpy(out, IoCursor, n);
    out += n;
    IoCursor += n;
    IoLeft -= n;
    count -= n;
  }
  ReadAhead = kDctWindowMax;
  return status;
}

int32_t DctCodec::LimitInput(int64_t endPosition) {
  StreamLimit = endPosition;
  // A window that reaches past the new limit was fetched under the old one, so it is fetched again
  // from the current position. StreamLimit is set before that, because the callback receives the
  // codec.
  if (IoBuffer && endPosition >= 0 && static_cast<uint64_t>(endPosition) >= IoBase &&
      static_cast<uint64_t>(endPosition) < IoBase + IoSize)
    return ReloadAt(IoPosition());
  return 0;
}

// The state is request and reply in one: 0 asks for the next window, 3 first sets the byte budget
// TileBytesLeft from count, 2 moves by offset. On return 1 marks the last window.
int32_t DctCodec::TakeInput(uint8_t** window, int64_t offset, uint32_t* count, int32_t* state) {
  int32_t st = *state;
  int32_t status = 0;
  if (st == 2) {
    status = SeekReadRelative(offset);
    // A move forward spends budget as a read does; a negative offset gives it back.
    TileBytesLeft -= offset;
    ReadAhead = kDctWindowMax;
    return status;
  }
  if (st == 3) {
    TileBytesLeft = *count;
    st = 0;
  }
  if (st != 0)
    return VK_ERR_CODEC_59;
  *count = 0;
  if (TileBytesLeft > 0 && IoLeft == 0) {
    status = ReadWindow(-1, WindowSize(TileBytesLeft + static_cast<int64_t>(ReadAhead)));
    // The end of the stream is no failure here: it falls through with IoLeft at 0 and comes out as
    // an empty last window.
    if (status != 0 && status != VK_ERR_CODEC_34) {
      ReadAhead = kDctWindowMax;
      return status;
    }
    status = 0;
  }
  ReadAhead = kDctWindowMax;
  *window = IoCursor;
  if (TileBytesLeft <= 0 || IoLeft == 0) {
    *state = 1;
    return 0;
  }
  // A budget of 300 against 500 loaded bytes lends 300 and reports state 1; the other 200 stay in
  // the lower window.
  uint32_t n = TileBytesLeft < static_cast<int64_t>(IoLeft) ? static_cast<uint32_t>(TileBytesLeft) : IoLeft;
  if (n == TileBytesLeft)
    st = 1;
  TileBytesLeft -= n;
  IoLeft -= n;
  IoCursor += n;
  *count = n;
  *state = st;
  return 0;
}

// Unread bytes of the old window are not carried over. CopyWindowBytes comes here at the window's
// end, MoveCursor after a seek.
int32_t DctCodec::LoadNextWindow() {
  uint8_t* window = nullptr;
  uint32_t count = 0;
  int32_t state = 0;
  int32_t status = TakeInput(&window, 0, &count, &state);
  if (status != 0)
    return status;
  InputState = state;
  ByteWindow = ByteCursor = window;
  ByteEnd = window ? window + count : window;
  return 0;
}

// A target inside the window, its end included, costs only a pointer change. Otherwise the
// distance is taken from the window's end, where IoPosition stands: from byte 10 of a 100-byte
// window, a count of 200 becomes a seek of 110.
int32_t DctCodec::MoveCursor(int64_t count) {
  int64_t inWindow = (ByteCursor - ByteWindow) + count;
  int64_t windowSize = ByteEnd - ByteWindow;
  if (ByteWindow && inWindow >= 0 && inWindow <= windowSize) {
    ByteCursor = ByteWindow + inWindow;
    return 0;
  }
  // The byte layer stands at the window's end.
  uint8_t* window = nullptr;
  uint32_t n = 0;
  int32_t state = 2;
  int32_t status = TakeInput(&window, inWindow - windowSize, &n, &state);
  if (status != 0)
    return status;
  status = LoadNextWindow();
  if (status != 0)
    return status;
  // The flag is set here but not cleared, so a caller that moves back from the end resets it
  // itself.
  if (ByteCursor == ByteEnd && InputState == 1)
    DataEnded = 1;
  return 0;
}

// Running out of data is not an error: the result is 0, copied falls short and DataEnded is set.
// Callers that need the full count must compare copied.
int32_t DctCodec::CopyWindowBytes(uint8_t* destination, uint32_t count, uint32_t* copied) {
  *copied = 0;
  while (count > 0) {
    if (ByteCursor == ByteEnd) {
      if (InputState == 1) {
        DataEnded = 1;
        return 0;
      }
      int32_t status = LoadNextWindow();
      if (status != 0)
        return status;
      if (ByteCursor == ByteEnd) {
        if (InputState == 1) {
          DataEnded = 1;
          return 0;
        }
        return VK_ERR_FILE_READ;
      }
    }
    uint32_t avail = static_cast<uint32_t>(ByteEnd - ByteCursor);
    uint32_t n = count < avail ? count : avail;
    memcpy(destination, ByteCursor, n);
    destination += n;
    ByteCursor += n;
    count -= n;
    *copied += n;
  }
  return 0;
}

// A short read returns 0 just like a full one; DataEnded shows the difference.
int32_t DctCodec::ReadWindowBytes(uint8_t* destination, uint32_t count) {
  uint32_t copied = 0;
  return CopyWindowBytes(destination, count, &copied);
}

// Returns 1 with a byte, 0 at the end of the data with value left untouched, or the error status.
int32_t DctCodec::NextWindowByte(uint8_t* value) {
  uint32_t copied = 0;
  int32_t status = CopyWindowBytes(value, 1, &copied);
  if (status != 0)
    return status;
  return static_cast<int32_t>(copied);
}

int32_t DctCodec::ReadSegment() {
  uint8_t lengthBytes[2];
  uint32_t copied = 0;
  int32_t status = CopyWindowBytes(lengthBytes, 2, &copied);
  if (status != 0)
    return status;
  if (copied < 2)
    return VK_ERR_CODEC_SEGMENT_ENDED;
  // The length is big-endian and counts its own two bytes: 00 43 gives 67, so 65 bytes go to
  // SegmentBuffer.
  int32_t length = (lengthBytes[0] << 8) | lengthBytes[1];
  if (length < 2) {
    SegmentLength = length;
    return VK_ERR_CODEC_DAMAGED;
  }
  SegmentLength = length - 2;
  status = CopyWindowBytes(SegmentBuffer, static_cast<uint32_t>(SegmentLength), &copied);
  if (status != 0)
    return status;
  return copied < static_cast<uint32_t>(SegmentLength) ? VK_ERR_CODEC_SEGMENT_ENDED : 0;
}

// Reads a segment and checks its length by looking for a marker right behind it. After 0xDA
// entropy-coded data follows, so no marker is expected there.
int32_t DctCodec::SkipSegment(int32_t marker, int32_t tolerant) {
  bool check;
  if (marker == 0xC4 || marker == 0xD9 || marker == 0xDB || marker == 0xDD || marker == 0xFE ||
      (marker >= 0xC0 && marker <= 0xCF) || (marker >= 0xE0 && marker <= 0xEF))
    check = true;
  else if (marker == 0xDA)
    check = false;
  else
    return tolerant ? 0 : VK_ERR_CODEC_DAMAGED;
  int32_t status = ReadSegment();
  if (status != 0 || !check)
    return status;
  uint8_t next[2] = {0, 0};
  uint32_t copied = 0;
  status = CopyWindowBytes(next, 2, &copied);
  if (status != 0)
    return status;
  // Tolerant mode accepts FF C0 to FF DF as the next marker, strict mode FF with anything but 00
  // or FF. On a match the two bytes are given back, so the next read starts at that marker.
  bool marked = copied == 2 && next[0] == 0xFF &&
                (tolerant ? (next[1] >= 0xC0 && next[1] <= 0xDF) : (next[1] != 0x00 && next[1] != 0xFF));
  if (marked)
    return MoveCursor(-2);
  // Back to the segment's marker, so the caller can resynchronise from there.
  DataEnded = 0;
  // SegmentLength leaves out the length field, so 65 payload bytes and two test bytes make a move
  // of 69, which ends on the first length byte.
  status = MoveCursor(-(static_cast<int64_t>(SegmentLength) + 2 + copied));
  if (status != 0)
    return status;
  return tolerant ? 0 : VK_ERR_CODEC_DAMAGED;
}

// The lower layer stands at the end of the lent window, so what is unread there is taken off: 5000
// with 120 bytes unread gives 4880.
int64_t DctCodec::InputPosition() const { return IoPosition() + (ByteCursor - ByteEnd); }

int32_t DctCodec::SeekInput(int64_t position) {
  int32_t status = MoveCursor(position - InputPosition());
  if (status != 0)
    return status;
  // Worked out anew, because MoveCursor would leave an old end flag standing after a move back.
  DataEnded = ByteCursor == ByteEnd && InputState == 1 ? 1 : 0;
  return 0;
}

// Scans for the next restart marker and puts its number, 0 to 7, in RestartFound. A marker found
// by the scan stays unread, with the cursor on its code byte, and the next call consumes it
// without scanning. A result of 0 also covers the end of the data, which DataEnded shows.
int32_t DctCodec::Resynchronise() {
  if (MarkerSeen && ByteCursor < ByteEnd && *ByteCursor >= 0xD0 && *ByteCursor <= 0xD7) {
    RestartFound = *ByteCursor - 0xD0;
    ByteCursor++;
    MarkerSeen = 0;
    return 0;
  }
  MarkerSeen = 0;
  bool inFillRun = false;
  for (;;) {
    uint8_t b = 0;
    int32_t got = NextWindowByte(&b);
    if (got < 0)
      return got;
    if (got == 0) {
      DataEnded = 1;
      return inFillRun ? VK_ERR_FILE_READ : 0;
    }
    if (b != 0xFF && !inFillRun)
      continue;
    if (inFillRun && b != 0xFF) {
      inFillRun = false;
      continue;
    }
    uint8_t code = 0;
    got = NextWindowByte(&code);
    if (got < 0)
      return got;
    if (got == 0) {
      DataEnded = 1;
      return inFillRun ? VK_ERR_FILE_READ : 0;
    }
    if (code >= 0xD0 && code <= 0xD7) {
      MarkerSeen = 1;
      ByteCursor--;  // the code byte was just read, so it lies in this window
      RestartFound = code - 0xD0;
      return 0;
    }
    if (code == 0xD9) {
      DataEnded = 1;
      return 0;
    }
    // A new scan or a new restart interval ends the search as well, with the code byte left for
    // the caller.
    if (code == 0xDA || code == 0xDD) {
      RestartFound = 0;
      MarkerSeen = 1;
      ByteCursor--;
      return 0;
    }
    if (code == 0xFF) {
      // Fill bytes: the last 0xFF of the run is looked at with what follows.
      inFillRun = true;
      // In FF FF D3 the second FF is read again as the start of a marker, so D3 is found and
      // RestartFound becomes 3.
      ByteCursor--;
      continue;
    }
    inFillRun = false;
    // FF 00 is a stuffed data byte and D8 carries no length, so neither may be skipped as a
    // segment.
    if (code == 0x00 || code == 0xD8)
      continue;
    int32_t status = SkipSegment(code, 1);
    // For an implausible segment SkipSegment returns 0 with the cursor back on the length field,
    // and the scan runs on through those bytes.
    if (status == VK_ERR_CODEC_SEGMENT_ENDED || (status == 0 && DataEnded))
      return VK_ERR_FILE_READ;
    if (status != 0)
      return status;
  }
}

// Writing side.


namespace {

// The window the write callback handed out, or none (-34) when it gave none.
int32_t TakeWriteWindow(DctCodec* c, uint8_t* buffer, uint32_t size) {
  if (!buffer || size == 0) {
    c->IoBuffer = c->IoCursor = nullptr;
    c->IoSize = c->IoLeft = 0;
    return VK_ERR_CODEC_34;
  }
  c->IoBuffer = c->IoCursor = buffer;
  c->IoSize = c->IoLeft = size;
  return 0;
}

}  // namespace

// The size goes in as the bytes used and comes back as the size of the next window. With 1000 of
// 4096 bytes used the callback gets 1000 and position -1, and IoBase grows by 1000 only on
// success. Without a window the call passes IoBase as the position and a size of 0.
int32_t DctCodec::FlushWrite() {
  if (!WriteCallback)
    return VK_ERR_CODEC_34;
  uint32_t used = IoBuffer ? IoSize - IoLeft : 0;
  if (IoBuffer && used == 0 && IoLeft > 0)
    return 0;
  uint8_t* buffer = IoBuffer;
  uint32_t size = used;
  int32_t status = WriteCallback(this, &buffer, IoBuffer ? -1 : static_cast<int64_t>(IoBase), &size, 0);
  if (status != 0)
    return status;
  IoBase += used;
  return TakeWriteWindow(this, buffer, size);
}

int32_t DctCodec::SeekWrite(int64_t position) {
  int64_t current = IoPosition();
  if (position == -1 || position == current) {
    if (!IoBuffer || IoLeft == 0)
      return FlushWrite();
    return 0;
  }
  if (position < 0 || !WriteCallback)
    return VK_ERR_CODEC_34;
  // Pending bytes belong to the old position, so they go out before the callback hears of the new
  // one.
  if (IoBuffer && IoSize != IoLeft) {
    int32_t status = FlushWrite();
    if (status != 0)
      return status;
  }
  uint8_t* buffer = nullptr;
  uint32_t size = 0;
  int32_t status = WriteCallback(this, &buffer, position, &size, 0);
  if (status != 0)
    return status;
  IoBase = static_cast<uint64_t>(position);
  return TakeWriteWindow(this, buffer, size);
}

int32_t DctCodec::SeekWriteRelative(int64_t offset) { return SeekWrite(IoPosition() + offset); }

// Flushes only when it needs room, so the last bytes stay in the window until a later FlushWrite
// or SeekWrite.
int32_t DctCodec::WriteBytes(const void* source, uint32_t count) {
  const uint8_t* in = static_cast<const uint8_t*>(source);
  while (count > 0) {
    if (!IoBuffer || IoLeft == 0) {
      int32_t status = FlushWrite();
      if (status != 0)
        return status;
    }
    uint32_t n = count < IoLeft ? count : IoLeft;
    memcpy(IoCursor, in, n);
    IoCursor += n;
    IoLeft -= n;
    in += n;
    count -= n;
  }
  return 0;
}

// On output TileBytesLeft counts up what is written, while TakeInput counts it down.
int32_t DctCodec::WriteCounted(const void* source, uint32_t count) {
  TileBytesLeft += count;
  return WriteBytes(source, count);
}

int32_t DctCodec::WriteAt(int64_t position, const void* source, uint32_t count) {
  if (position != -1) {
    int32_t status = SeekWrite(position);
    if (status != 0)
      return status;
  }
  return WriteCounted(source, count);
}

int32_t DctCodec::TruncateOutput() {
  if (!WriteCallback)
    return VK_ERR_CODEC_34;
  uint32_t size = 0;
  return WriteCallback(this, nullptr, -1, &size, 5);
}

// The counterpart of TakeInput for output. In modes 0, 1 and 3 count comes in as the bytes the
// caller has already placed in the window and goes out as the room left; a count of 0 only fetches
// the window.
int32_t DctCodec::IoControl(uint8_t** window, int64_t offset, uint32_t* count, int32_t mode) {
  switch (mode) {
  case 0:
  case 1:
  case 3: {
    if (*count != 0) {
      if (*count > IoLeft)
        return VK_ERR_CODEC_59;
      TileBytesLeft += *count;
      IoCursor += *count;
      IoLeft -= *count;
    }
    if (!IoBuffer || IoLeft == 0) {
      int32_t status = FlushWrite();
      if (status != 0)
        return status;
    }
    *window = IoCursor;
    *count = IoLeft;
    return 0;
  }
  case 2:
    return SeekWriteRelative(offset);
  case 4:
    return FlushWrite();
  case 5:
    return TruncateOutput();
  default:
    return VK_ERR_CODEC_59;
  }
}

int32_t DctCodec::ResetBitWriter() {
  uint8_t* window = nullptr;
  uint32_t room = 0;
  int32_t status = IoControl(&window, 0, &room, 0);
  if (status != 0)
    return status;
  ByteWindow = ByteCursor = window;
  if (room)
    window[0] = 0;
  ByteEnd = window + room;
  BitBuffer = 0;
  EncBitsFree = 32;
  return 0;
}

// Commits the finished bytes and takes a new window if the rest is too small. PutBits stores at
// ByteCursor without testing for room, so space is secured beforehand, stuffed zeros included.
// Bits pending in BitBuffer are not touched.
int32_t DctCodec::EnsureOutputSpace(uint32_t bytes) {
  uint32_t used = static_cast<uint32_t>(ByteCursor - ByteWindow);
  uint8_t* window = nullptr;
  int32_t status = IoControl(&window, 0, &used, 0);
  if (status != 0)
    return status;
  ByteWindow = ByteCursor = window;
  ByteEnd = window + used;
  if (used >= bytes)
    return 0;
  status = FlushWrite();
  if (status != 0)
    return status;
  ByteWindow = ByteCursor = IoCursor;
  ByteEnd = IoCursor + IoLeft;
  return IoLeft >= bytes ? 0 : VK_ERR_CODEC_34;
}

// Writes the high byte first with a 00 after each FF: 12FF0034 becomes 12 FF 00 00 34. A word can
// therefore take up to 8 bytes.
void PutStuffedWord(uint8_t** cursor, uint32_t word) {
  uint8_t* p = *cursor;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t b = static_cast<uint8_t>(word >> shift);
    *p++ = b;
    if (b == 0xFF)
      *p++ = 0;
  }
  *cursor = p;
}

// Pending bits sit at the low end of BitBuffer. With 5 bits free and a length of 8, the upper 5
// bits complete a word and 3 stay pending, which leaves 29 free.
void DctCodec::PutBits(uint32_t code, int32_t length) {
  if (length <= 0)
    return;
  uint64_t masked = length >= 32 ? code : (code & ((1u << length) - 1));
  if (length < EncBitsFree) {
    BitBuffer = static_cast<uint32_t>((static_cast<uint64_t>(BitBuffer) << length) | masked);
    EncBitsFree -= length;
    return;
  }
  // Shifted in 64 bits because EncBitsFree can be 32, a distance that is undefined for a 32-bit
  // value.
  uint32_t word = static_cast<uint32_t>((static_cast<uint64_t>(BitBuffer) << EncBitsFree) |
                                        (masked >> (length - EncBitsFree)));
  PutStuffedWord(&ByteCursor, word);
  // The bits already written remain above the pending ones; later shifts and casts drop them.
  BitBuffer = static_cast<uint32_t>(masked);
  EncBitsFree += 32 - length;
}

// Pads with ones to a whole byte: 13 pending bits get 3 ones and leave as two bytes. With nothing
// pending no byte is written.
void DctCodec::FlushBitsToBytes() {
  int32_t pending = 32 - EncBitsFree;
  int32_t pad = (8 - pending % 8) % 8;
  if (pad) {
    BitBuffer = static_cast<uint32_t>((static_cast<uint64_t>(BitBuffer) << pad) | ((1u << pad) - 1));
    EncBitsFree -= pad;
    pending += pad;
  }
  while (pending >= 8) {
    uint8_t b = static_cast<uint8_t>(BitBuffer >> (pending - 8));
    *ByteCursor++ = b;
    if (b == 0xFF && StuffZeroAfterFF == 1)
      *ByteCursor++ = 0;
    pending -= 8;
  }
  EncBitsFree = 32;
  BitBuffer = 0;
}

// Commits the padded bytes, so that IoPosition is exact again; they may still wait in the window
// for a flush.
int32_t DctCodec::FinishBits() {
  FlushBitsToBytes();
  uint32_t used = static_cast<uint32_t>(ByteCursor - ByteWindow);
  uint8_t* window = nullptr;
  int32_t status = IoControl(&window, 0, &used, 1);
  if (status != 0)
    return status;
  ByteWindow = ByteCursor = window;
  ByteEnd = window + used;
  return 0;
}

// With stuffing off, the marker's FF gets no 00 behind it. The first flush also empties BitBuffer,
// so these 16 bits cannot fill a word and reach PutStuffedWord, which stuffs whatever the flag
// says.
void DctCodec::WriteMarker(int32_t marker) {
  FlushBitsToBytes();
  int32_t stuffing = StuffZeroAfterFF;
  StuffZeroAfterFF = 0;
  PutBits(0xFF, 8);
  PutBits(static_cast<uint32_t>(marker), 8);
  FlushBitsToBytes();
  StuffZeroAfterFF = stuffing;
}

// Gives the number of significant bits: 0 gives 0, 5 gives 3, 255 gives 8 and 1000 gives 10.
// Larger values stop at 16.
int32_t BitCategory(uint32_t value) {
  static const struct Table {
    uint8_t bits[256];
    Table() : bits() {
      for (int v = 1; v < 256; v++) {
        int n = 0;
        while ((v >> n) != 0)
          n++;
        bits[v] = static_cast<uint8_t>(n);
      }
    }
  } table;
  if (value < 256)
    return table.bits[value];
  int32_t bits = 9;
  while (bits < 16 && value >= (1u << bits))
    bits++;
  return bits;
}

// Returns 1 on success or when there is nothing to move. After an error part of the range may
// already have been moved.
int32_t MoveFileBytes(VKRHANDLE file, int64_t start, int64_t length, int64_t distance) {
  if (distance == 0 || length <= 0)
    return 1;
  const int32_t chunk = 32768;
  uint8_t* buffer = static_cast<uint8_t*>(V_LocalAlloc(1, chunk, __LINE__, __FILE__));
  if (!buffer)
    return VK_ERR_NO_MEMORY;
  int32_t result = 1;
  int64_t done = 0;
  while (done < length) {
    int32_t n = static_cast<int32_t>(length - done < chunk ? length - done : chunk);
    // Moving up copies from the end backwards, moving down from the start.
    int64_t at = distance > 0 ? start + length - done - n : start + done;
    if (V_RedirectedSeek(file, at, 0) != at || V_RedirectedRead(file, buffer, n) != n) {
      result = V_OsGetLastError(VK_ERR_FILE_WRITE);
      break;
    }
    if (V_RedirectedSeek(file, at + distance, 0) != at + distance) {
      result = V_OsGetLastError(VK_ERR_FILE_WRITE);
      break;
    }
    int32_t written = V_RedirectedWrite(file, buffer, n);
    if (written != n) {
      result = written < 0 ? written : V_OsGetLastError(VK_ERR_FILE_WRITE);
      break;
    }
    done += n;
  }
  // A downward move ends with the tail of the range, so the file pointer stands at start +
  // distance + length for the cut.
  if (result == 1 && distance < 0)
    V_RedirectedWrite(file, buffer, 0);  // cuts the file after the moved range
  V_LocalFree(buffer, __LINE__, __FILE__);
  return result;
}
