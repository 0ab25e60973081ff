// fltSave: the page picture through the host, the buffered streams, and
// where a presentation is written. Nothing reaches the target until the
// whole compound file is complete: a real file is written beside it and
// renamed over it, a redirected one is built in memory and copied in one go.
#include "PptSave.h"

#include <fcntl.h>
#include <sys/time.h>
#include <uuid/uuid.h>

#include <atomic>
#include <cstring>
#include <new>

#include "CompoundFile.h"
#include "SafeSave.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Indexed by stream kind: OpenStreams opens kind n into streams[n] under the n-th name, so this
// order must agree with the kPptSave constants that index c->streams.
constexpr const char* kStreamNames[3] = {"PowerPoint Document", "Current User", "Pictures"};

// One row per way of storing the page. blipType goes to the blip entry, recordType and instance
// into the picture's record header, and hostFormat tells the host's BitmapToMemory what to
// produce.
struct PictureKind {
  uint8_t blipType;
  uint16_t recordType;
  uint16_t instance;
  int32_t hostFormat;
};
// PptSave_WritePicture indexes this with c->pictureKind, so the rows must stay in the order of the
// kPptPicture constants.
constexpr PictureKind kPictureKinds[3] = {
    {5, 0xF01D, 0x46A, VK_FMT_JPEG}, {6, 0xF01E, 0x6E0, VK_FMT_PNG}, {7, 0xF01F, 0x7A8, VK_FMT_BMP}};

std::atomic<uint32_t> g_guidCounter{0};

// The compound file is made on a staged name and put in place at the end.
struct Staging {
  // In use only when memory is false; name and redirect belong to the in-memory case.
  SafeSave safe;
  bool memory = false;
  char name[VK_MAX_PATH] = {};
  // Valid only while a redirect is running. Whoever stops it resets or deletes it, so it is
  // stopped once.
  VKRHANDLE redirect = VK_INVALID_RHANDLE;
};

Staging* StagingOf(PptSaveContext* c) { return static_cast<Staging*>(c->staging); }

// Staging is hung on the context before anything can fail, so after an error at any later step
// CommitOutput and PptSave_Release still find what was begun. Callers therefore go on to
// CommitOutput even when this fails.
int32_t OpenOutput(PptSaveContext* c, const char* fileName) {
  Staging* st = new (std::nothrow) Staging();
  if (!st) return VK_ERR_NO_MEMORY;
  c->staging = st;
  const char* path = nullptr;
  if (V_UsesRedirectIO(fileName, 0)) {
    st->memory = true;
    if (V_GetUniqueRedirectFileNameA(st->name) != VK_SUCCESS ||
        V_StartRedirectToBuffer(&st->redirect, st->name, VK_RTB_KERNEL_BUFFER | VK_RTB_WRITE | VK_RTB_GROW, nullptr,
                                0, 0) != VK_SUCCESS)
      return VK_ERR_FILE_OPEN;
    path = st->name;
  } else {
    const int32_t status = st->safe.Begin(fileName);
    if (status != VK_SUCCESS) return VK_ERR_FILE_OPEN;
    path = st->safe.Path();
  }
  // Readable by its owner, and nothing of an older file left behind.
  c->handle = V_RedirectedOpenA(path, O_RDWR | O_CREAT | O_TRUNC, 0666);
  if (c->handle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  CfbFile_NewFromHandle(&c->file, c->handle);
  if (!c->file) return VK_ERR_FILE_WRITE;
  return CfbFile_OpenPtr(&c->file, true, true) ? VK_SUCCESS : VK_ERR_FILE_OPEN;
}

// Goes from the stream to the compound file to the handle, since each rests on the next.
// CommitOutput and PptSave_Release both come through here, and the resets keep the second pass
// from closing the handle again.
void CloseOld(PptSaveContext* c) {
  CfbStream_Free(c->oldPictures);
  c->oldPictures = nullptr;
  CfbFile_Delete(&c->oldFile);
  c->oldFile = nullptr;
  if (c->oldHandle != VK_INVALID_RHANDLE) V_RedirectedClose(c->oldHandle);
  c->oldHandle = VK_INVALID_RHANDLE;
}

void CloseOutput(PptSaveContext* c) {
  for (PptSaveStream& s : c->streams) {
    CfbStream_Free(s.stream);
    s.stream = nullptr;
  }
  CfbFile_Delete(&c->file);
  c->file = nullptr;
  if (c->handle != VK_INVALID_RHANDLE) V_RedirectedClose(c->handle);
  c->handle = VK_INVALID_RHANDLE;
}

// Puts the finished compound file in place, or drops it after a failure.
int32_t CommitOutput(PptSaveContext* c, const char* fileName, int32_t status) {
  // Runs after failures too, with their status. The flush needs the file still open, and both
  // files are closed before the target is replaced. Without staging, nothing was opened for output
  // and the status goes back unchanged.
  Staging* st = StagingOf(c);
  if (status == VK_SUCCESS && !CfbFile_Flush(&c->file)) status = VK_ERR_FILE_WRITE;
  CloseOutput(c);
  CloseOld(c);
  if (!st) return status;
  if (!st->memory) return st->safe.Finish(status);
  void* block = nullptr;
  int64_t size = 0, capacity = 0;
  // Stopping the redirect hands over the finished bytes as a block that this function owns and
  // frees below, whether or not they get written.
  if (st->redirect != VK_INVALID_RHANDLE) V_StopRedirectToBuffer(st->redirect, &block, &size, &capacity);
  st->redirect = VK_INVALID_RHANDLE;
  if (status == VK_SUCCESS) {
    // O_TRUNC empties the target, so this open is reached only with a complete image in block.
    const VKRHANDLE out = V_RedirectedOpenA(fileName, O_RDWR | O_CREAT | O_TRUNC, 0666);
    if (out == VK_INVALID_RHANDLE) {
      status = VK_ERR_FILE_OPEN;
    } else {
      if (V_RedirectedWriteBig(out, block, size) != size) status = VK_ERR_FILE_WRITE;
      V_RedirectedClose(out);
    }
  }
  if (block) V_GlobalFree(block);
  return status;
}

int32_t Grow(PptSaveStream* s, uint64_t needed) {
  if (needed <= s->capacity) return VK_SUCCESS;
  // Keeps the rounded capacity within 32 bits, the width it is stored in.
  if (needed > 0xFFFFFFFFull - kPptSaveBufferStep) return VK_ERR_NO_MEMORY;
  // Rounds up to whole steps: one byte more than a step takes two steps, exactly one step takes
  // one.
  const uint64_t capacity = (needed + kPptSaveBufferStep - 1) / kPptSaveBufferStep * kPptSaveBufferStep;
  void* grown = V_LocalReallocInit(s->buffer, s->capacity, static_cast<size_t>(capacity), __LINE__, __FILE__);
  if (!grown) return VK_ERR_NO_MEMORY;
  s->buffer = static_cast<uint8_t*>(grown);
  s->capacity = static_cast<uint32_t>(capacity);
  return VK_SUCCESS;
}

// The old pictures of an append, copied ahead of the new one.
int32_t CopyOldPictures(PptSaveContext* c) {
  PptSaveStream& s = c->streams[kPptSavePictures];
  // base is the length of the old stream, so 0 means there is nothing to carry over.
  if (!c->oldPictures || s.base == 0) return VK_SUCCESS;
  uint8_t chunk[65536];
  CfbStream_Seek(c->oldPictures, 0);
  CfbStream_Seek(s.stream, 0);
  for (int64_t left = s.base; left > 0;) {
    // The last chunk is the remainder: a base of 150000 is copied as 65536, 65536 and 18928 bytes.
    const uint64_t n = left < static_cast<int64_t>(sizeof chunk) ? static_cast<uint64_t>(left) : sizeof chunk;
    if (CfbStream_ReadIfOpen(c->oldPictures, chunk, n) != n) return VK_ERR_FILE_READ;
    if (CfbStream_WriteIfOpen(s.stream, chunk, n) != n) return VK_ERR_FILE_WRITE;
    left -= static_cast<int64_t>(n);
  }
  return VK_SUCCESS;
}

// Steps shared by a new file and an append, once the document records are
// set up: the picture, the slide, the streams.
int32_t BuildAndWrite(PptSaveContext* c) {
  // The picture comes first because it registers its blip entry in the context, which has to be
  // there before the records are written out.
  int32_t status = PptSave_WritePicture(c);
  if (status != VK_SUCCESS) return status;
  if ((status = PptSave_AddSlideEntry(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_AddSlide(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_WriteDocument(c)) != VK_SUCCESS) return status;
  // Only a negative result is an error here; the value is not compared with VK_SUCCESS as the
  // others are.
  if ((status = PptSave_AddPersistEntry(c, 1, 0)) < 0) return status;
  if ((status = PptSave_WriteMainMaster(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_WriteSlides(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_WriteEditRecords(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_WriteAt(&c->streams[kPptSaveDocument])) != VK_SUCCESS) return status;
  // Old pictures fill the stream from 0 to base, and the write after this one starts at base, so
  // the offsets of the old pictures stay valid.
  if ((status = CopyOldPictures(c)) != VK_SUCCESS) return status;
  if ((status = PptSave_WriteAt(&c->streams[kPptSavePictures])) != VK_SUCCESS) return status;
  return PptSave_WriteAt(&c->streams[kPptSaveCurrentUser]);
}

int32_t OpenStreams(PptSaveContext* c, int32_t existing) {
  for (int32_t kind = 0; kind < 3; ++kind) {
    const int32_t status = PptSave_OpenStream(c, &c->streams[kind], kind, existing);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}

}  // namespace

// Resets *s without freeing it, so s must not own a buffer or stream yet. The range check protects
// the index into kStreamNames.
int32_t PptSave_OpenStream(PptSaveContext* c, PptSaveStream* s, int32_t kind, int32_t existing) {
  if (kind < 0 || kind > 2) return VK_ERR_INVALID_PARAMETER;
  *s = PptSaveStream{};
  s->kind = kind;
  CfbFile_OpenStreamTo(&s->stream, &c->file, kStreamNames[kind], true, 0);
  if (!s->stream) return VK_ERR_FILE_WRITE;
  // The pictures of an append follow the old ones.
  if (existing && kind == kPptSavePictures && c->oldPictures)
    s->base = static_cast<int64_t>(CfbStream::Size(c->oldPictures));
  return Grow(s, kPptSaveBufferStep);
}

// Appends to the memory buffer at position and returns n, so callers compare the result with the
// length they passed. A length of zero counts as an error. Nothing reaches the compound file
// before PptSave_WriteAt.
int32_t PptSaveStream_Write(PptSaveStream* s, const void* bytes, int64_t n) {
  if (n <= 0) return VK_ERR_FILE_WRITE;
  const uint64_t end = static_cast<uint64_t>(s->position) + static_cast<uint64_t>(n);
  // The limit is on the place in the finished stream, not in the buffer: with base 0xFFFFFF00, a
  // write ending at 0x100 would reach 0x100000000 and is refused. Picture offsets are stored in 32
  // bits.
  if (s->base + static_cast<int64_t>(end) > 0xFFFFFFFFll) return VK_ERR_NO_MEMORY;
  if (Grow(s, end) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  std::memcpy(s->buffer + s->position, bytes, static_cast<size_t>(n));
  s->position = static_cast<int64_t>(end);
  // A write that ends below the mark leaves it alone, so PptSave_WriteAt still puts out the bytes
  // beyond it.
  if (end > s->highWater) s->highWater = static_cast<uint32_t>(end);
  return static_cast<int32_t>(n);
}

// Writes the buffer from its start up to highWater, wherever position stands, and places it at
// base.
int32_t PptSave_WriteAt(PptSaveStream* s) {
  CfbStream_Seek(s->stream, static_cast<uint64_t>(s->base));
  return CfbStream_WriteIfOpen(s->stream, s->buffer, s->highWater) == s->highWater ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

void PptSave_NewGuid(uint8_t out[16]) {
  uuid_t id;
  int made = uuid_generate_time_safe(id);
  // The call gives -1 when it could not guarantee uniqueness; one more try is made before falling
  // back.
  if (made == -1) made = uuid_generate_time_safe(id);
  if (made == 0) {
    std::memcpy(out, id, 16);
    return;
  }
  // Not safely unique: the time of day, made unique in this process.
  struct timeval now;
  gettimeofday(&now, nullptr);
  const int64_t parts[2] = {static_cast<int64_t>(now.tv_sec), static_cast<int64_t>(now.tv_usec)};
  std::memcpy(out, parts, 16);
  const uint32_t n = g_guidCounter.fetch_add(1);
  // On a little-endian machine bytes 12 to 15 are the upper half of the microseconds, which is
  // zero because they stay below 1000000. The counter thus costs no time digits and separates two
  // calls made in the same microsecond.
  std::memcpy(out + 12, &n, 4);
}

// Has the host encode the page, then buffers it as one record: 8 header bytes, the 16-byte id, one
// more byte, and the image. The blip entry gets the same id, offset and total size, so the two
// must be changed together.
int32_t PptSave_WritePicture(PptSaveContext* c) {
  const PictureKind& kind = kPictureKinds[c->pictureKind];
  FilterSaveRecord* r = c->record;
  if (!r->BitmapToMemory) return VK_ERR_INVALID_PARAMETER;
  int32_t quality = 2;
  // Clamped to 2 to 255: 0 becomes 2 and 300 becomes 255. The other kinds pass a fixed 2.
  if (c->pictureKind == kPptPictureJpeg) quality = r->Quality < 2 ? 2 : (r->Quality > 255 ? 255 : r->Quality);
  uint8_t uid[16];
  PptSave_NewGuid(uid);
  PptSaveStream& pictures = c->streams[kPptSavePictures];
  // Counted from the start of the whole stream, so in an append it includes the old pictures.
  const uint64_t offset = static_cast<uint64_t>(pictures.base + pictures.position);
  void* handle = nullptr;
  uint64_t size = 0;
  const int saved = r->BitmapToMemory(&handle, r->Bitmap, kind.hostFormat, c->bitsPerPixel, quality, &size, nullptr);
  if (saved <= 0) {
    if (handle) V_GlobalFree(handle);
    return saved;
  }
  auto* data = static_cast<const uint8_t*>(handle ? V_OsLockHandle(handle) : nullptr);
  if (!data) {
    if (handle) V_GlobalFree(handle);
    return VK_ERR_NO_MEMORY;
  }
  // A DIB is stored without its file header.
  const uint64_t skip = c->pictureKind == kPptPictureDib ? 14 : 0;
  int32_t status = VK_SUCCESS;
  if (size <= skip || offset + 25 + size > 0xFFFFFFFFull) status = VK_ERR_FORMAT;
  // Wraps when size is below skip, but status is then already VK_ERR_FORMAT and the value goes
  // unused.
  const uint32_t bytes = static_cast<uint32_t>(size - skip);
  if (status == VK_SUCCESS) status = PptSave_AddBlipEntry(c, static_cast<uint32_t>(offset), kind.blipType, 25 + bytes, uid);
  if (status == VK_SUCCESS) {
    uint8_t head[25];
    // The instance takes the upper 12 bits and the version below it is 0: 0x6E0 becomes 0x6E00.
    const uint16_t first = static_cast<uint16_t>(kind.instance << 4);
    std::memcpy(head, &first, 2);
    std::memcpy(head + 2, &kind.recordType, 2);
    // Counts what follows the 8-byte header: 16 id bytes, one more, and the image. A 1000-byte PNG
    // gives 1017 here and 1025 in the blip entry.
    const uint32_t length = 17 + bytes;
    std::memcpy(head + 4, &length, 4);
    std::memcpy(head + 8, uid, 16);
    head[24] = 0xFF;
    if (PptSaveStream_Write(&pictures, head, 25) != 25 || PptSaveStream_Write(&pictures, data + skip, bytes) != static_cast<int32_t>(bytes))
      status = VK_ERR_FILE_WRITE;
  }
  V_GlobalFree(handle);
  return status;
}

int32_t PptSave_WriteNewFile(const char* fileName, PptSaveContext* c) {
  int32_t status = PptSave_InitLists(c);
  if (status == VK_SUCCESS) status = OpenOutput(c, fileName);
  if (status == VK_SUCCESS) status = OpenStreams(c, 0);
  if (status == VK_SUCCESS) {
    int32_t width, height;
    PptSave_SlideSize(c->record->Bitmap->Width, c->record->Bitmap->Height, &width, &height);
    PptSave_InitDocument(c, width, height);
    status = PptSave_InitDrawingGroup(c);
  }
  if (status == VK_SUCCESS) status = BuildAndWrite(c);
  // Reached after any failure above, since this is what closes the output and drops the staged
  // file.
  return CommitOutput(c, fileName, status);
}

int32_t PptSave_AppendPage(const char* fileName, PptSaveContext* c) {
  // Read only: the presentation is rebuilt elsewhere and put in its place.
  c->oldHandle = V_RedirectedOpenA(fileName, O_RDONLY, 0);
  // VK_ERR_FILE_OPEN is a signal to Save, which then starts a new file. The early returns skip
  // CommitOutput and leave the old file to PptSave_Release.
  if (c->oldHandle == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  CfbFile_NewFromHandle(&c->oldFile, c->oldHandle);
  if (!c->oldFile) return VK_ERR_FILE_WRITE;
  if (!CfbFile_OpenPtr(&c->oldFile, false, false)) return VK_ERR_FILE_OPEN;
  // Must come before OpenStreams, which takes the base of the new picture from oldPictures.
  int32_t status = PptSave_ReadBack(c);
  if (status != VK_SUCCESS) return status;
  status = OpenOutput(c, fileName);
  if (status == VK_SUCCESS) status = OpenStreams(c, 1);
  if (status == VK_SUCCESS) status = BuildAndWrite(c);
  status = CommitOutput(c, fileName, status);
  // The presentation is there: failing to rewrite it must not start anew.
  return status == VK_ERR_FILE_OPEN ? VK_ERR_FILE_WRITE : status;
}

void PptSave_Release(PptSaveContext* c) {
  CloseOutput(c);
  CloseOld(c);
  if (Staging* st = StagingOf(c)) {
    // Still running only if CommitOutput did not stop it; the bytes are then thrown away.
    if (st->redirect != VK_INVALID_RHANDLE) {
      void* block = nullptr;
      V_StopRedirectToBuffer(st->redirect, &block, nullptr, nullptr);
      if (block) V_GlobalFree(block);
    }
    delete st;
  }
  c->staging = nullptr;
  for (uint8_t** owned : {&c->fbse, &c->foptProperties, &c->slideEntries, &c->slides})
    if (*owned) V_LocalFree(*owned, __LINE__, __FILE__);
  if (c->persist) V_LocalFree(c->persist, __LINE__, __FILE__);
  for (PptSaveStream& s : c->streams)
    if (s.buffer) V_LocalFree(s.buffer, __LINE__, __FILE__);
  // The record is the caller's and survives. All else returns to its defaults, so a second release
  // finds nothing to free and the context can serve another save.
  FilterSaveRecord* record = c->record;
  *c = PptSaveContext{};
  c->record = record;
}

namespace {

int32_t Save(FilterSaveRecord* r) {
  if (!r || !r->FileName || !*r->FileName || !r->Bitmap) return VK_ERR_INVALID_PARAMETER;
  // The size is checked before any other field of the bitmap is read.
  if (r->Bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  if (r->Bitmap->Width <= 0 || r->Bitmap->Height <= 0) return VK_ERR_INVALID_PARAMETER;
  PptSaveContext c;
  c.record = r;
  c.bitsPerPixel = r->BitsPerPixel;
  c.pictureKind = r->Format == 345 ? kPptPictureJpeg : (r->Format == 346 ? kPptPicturePng : kPptPictureDib);
  const int32_t page = r->Options ? r->Options->PageNumber : 0;
  // Pages 0 and 1 write a new file unless the flag bit is set; -1 and pages from 2 up append.
  const bool append = (r->SaveFlags & 4u) || page == -1 || page > 1;
  int32_t status;
  if (!append) {
    status = PptSave_WriteNewFile(r->FileName, &c);
    PptSave_Release(&c);
    return status;
  }
  status = PptSave_AppendPage(r->FileName, &c);
  PptSave_Release(&c);
  // No presentation there yet: this page starts one.
  if (status == VK_ERR_FILE_OPEN) {
    // PptSave_Release has reset both fields, so they are set again before the context is reused.
    c.bitsPerPixel = r->BitsPerPixel;
    c.pictureKind = r->Format == 345 ? kPptPictureJpeg : (r->Format == 346 ? kPptPicturePng : kPptPictureDib);
    status = PptSave_WriteNewFile(r->FileName, &c);
    PptSave_Release(&c);
  }
  return status;
}

}  // namespace

// Exceptions end here as status codes, because the caller is reached through a C interface.
extern "C" VK_EXPORT int fltSave(FilterSaveRecord* record) {
  try {
    return Save(record);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}
