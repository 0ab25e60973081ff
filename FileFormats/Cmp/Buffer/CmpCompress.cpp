// Incremental compression: fltStartCompressBufferCMP, fltCompressBufferCMP
// and fltEndCompressBufferCMP. The encoder runs on a thread of its own that
// pulls rows; each input buffer is handed to it and taken back once every
// row of it has been read, so the caller may reuse the buffer on return.
#include <string.h>

#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "Buffer/CmpBuffer.h"
#include "CMP/CmpHeader.h"
#include "CMP/CmpSave.h"
#include "Ici/EncodeRun.h"
#include "Jfif/JFIFWRIT.h"
#include "vkexport.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace cmpcompress {
namespace {

// Joins a caller that pushes buffers of rows to an encoder that pulls single rows. Start checks
// the request, fills a CompressState and launches RunEncoder on the worker thread, where PullRow
// blocks until Compress supplies a band holding the wanted row. The two sides meet through one
// mutex and one condition variable. The finished stream stays in memory until End joins the worker
// and passes it to the output function. The calls must run in the order start, compress until the
// image's rows are covered, end, because End frees the state.
struct CompressState {
  BITMAPHANDLE image;
  CmpCompressOutput output;
  uint64_t outputUser;
  uint8_t* outputBuffer;
  uint64_t outputSize;
  int32_t bits;
  size_t rowBytes;
  int64_t height;        // rows of the image
  int64_t rowsPerInput;  // rows of each input buffer
  int64_t rowsGiven = 0;
  bool twoFields = false;
  bool lossless = false;
  EncodeRequest request;
  bool cmp = false;  // the stream is wrapped into a CMP file
  std::vector<uint8_t> listed;  // the options' marker list: segments to copy
  CmpWriteParams cmpParams;

  // Guards the fields from input to bytes while the worker runs. The fields above it that the
  // worker uses are set before the thread starts, so it reads them without the lock.
  std::mutex lock;
  std::condition_variable changed;
  const uint8_t* input = nullptr;  // the buffer of frame rows [bandFirst, bandEnd)
  int64_t bandFirst = 0, bandEnd = 0;
  // Starts at -1, below any band end, so the first Compress waits until the encoder has really
  // asked for a row past its buffer.
  int64_t wantRow = -1;  // the frame row the encoder waits for
  bool abort = false, done = false;
  int32_t status = 0;
  std::vector<uint8_t> bytes;
  std::thread worker;
};

// Runs on the worker as the encoder's row source. Bands only move forward, so rows must be asked
// for in ascending order.
int32_t PullRow(void* context, int32_t index, uint8_t* row) {
  CompressState* s = static_cast<CompressState*>(context);
  // Two-field output codes the even rows: one field.
  const int64_t frameRow = s->twoFields ? 2 * static_cast<int64_t>(index) : index;
  std::unique_lock<std::mutex> hold(s->lock);
  // The loop tests again after each wake-up, since one condition variable serves both sides.
  // Storing wantRow before notifying is what lets Compress see that its buffer is used up.
  while (!s->abort && !(s->input && frameRow >= s->bandFirst && frameRow < s->bandEnd)) {
    s->wantRow = frameRow;
    s->changed.notify_all();
    s->changed.wait(hold);
  }
  if (s->abort)
    return VK_ERR_CODEC_ENDED_EARLY;
  // The lock is still held during the copy, so Compress cannot return the buffer halfway through a
  // row. With band [16, 32) and two fields, index 9 is frame row 18, which lies two rows into the
  // buffer.
  const uint8_t* p = s->input + static_cast<size_t>(frameRow - s->bandFirst) * s->rowBytes;
  const int32_t w = s->image.Width;
  switch (s->bits) {
  case 8:
    memcpy(row, p, static_cast<size_t>(w));
    break;
  case 16:
    memcpy(row, p, static_cast<size_t>(w) * 2);
    break;
  default: {
    // Here n is 3 or 4. BGR is turned into RGB, and the fourth byte of a 32-bit pixel is dropped.
    const int32_t n = s->bits / 8;
    for (int32_t x = 0; x < w; x++)
      row[3 * x] = p[n * x + 2], row[3 * x + 1] = p[n * x + 1], row[3 * x + 2] = p[n * x];
  }
  }
  return 1;
}

void RunEncoder(CompressState* s) {
  std::vector<uint8_t> bytes;
  int32_t status;
  // An exception leaving a thread function would terminate the process, so each one becomes a
  // status.
  try {
    status = s->lossless ? EncodeLosslessJpeg(s->request, bytes) : EncodeBaselineJpeg(s->request, bytes);
    if (status == 0 && !s->cmp && !s->listed.empty())
      status = JpegInsertAfterAppSegments(bytes, s->listed);
    if (status == 0 && s->cmp) {
      std::vector<uint8_t> plain;
      plain.swap(bytes);
      status = CmpWrapJpeg(plain, s->cmpParams, bytes);
    }
  } catch (const std::bad_alloc&) {
    status = VK_ERR_NO_MEMORY;
  } catch (...) {
    status = VK_ERR_EXCEPTION;
  }
  // Result and done flag change under one lock, so a Compress that sees done also sees the final
  // status.
  std::lock_guard<std::mutex> hold(s->lock);
  s->bytes.swap(bytes);
  s->status = status;
  s->done = true;
  s->changed.notify_all();
}

// Setting abort wakes a worker blocked in PullRow; without it the join could wait forever. The
// worker must be gone before the delete because it uses the state. Also serves when the thread
// never started or was already joined.
void Destroy(CompressState* s) {
  {
    std::lock_guard<std::mutex> hold(s->lock);
    s->abort = true;
    s->changed.notify_all();
  }
  if (s->worker.joinable())
    s->worker.join();
  V_ResourceRemove(VK_RESOURCE_OBJECT, s, __LINE__, __FILE__);
  delete s;
}

int32_t Start(CmpCompressStart* r) {
  if (!r || !r->Image || !r->Output || !r->OutputBuffer)
    return VK_ERR_INVALID_PARAMETER;
  if (r->InputBufferSize == 0 || r->OutputBufferSize == 0)
    return VK_ERR_BAD_POSITION;
  const BITMAPHANDLE* im = r->Image;
  const int32_t bits = im->BitsPerPixel;
  if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return VK_ERR_INVALID_PARAMETER;
  if (bits != 8 && im->Order != VK_ORDER_BGR)
    return VK_ERR_BAD_POSITION;
  if (im->ViewPerspective != VK_VIEW_TOPLEFT)
    return VK_ERR_BAD_POSITION;
  if (r->Kind > 6)
    return VK_ERR_INVALID_PARAMETER;
  if (im->Width < 1 || im->Height < 1)
    return VK_ERR_INVALID_PARAMETER;
  if (im->Width > 65535 || im->Height > 65535)
    return VK_ERR_BAD_POSITION;
  // JPEG inside TIFF has no writer here.
  if (r->Kind == 2 || r->Kind == 4 || r->Kind == 6)
    return VK_ERR_NOT_AVAILABLE;
  const bool cmp = r->Kind == 0;
  if (cmp && bits == 16)
    return VK_ERR_UNSUPPORTED_DEPTH;
  static const int32_t kFormats[7] = {5, 10, 11, 21, 22, 23, 24};
  const int32_t format = kFormats[r->Kind];
  const int32_t paramBits = bits == 32 ? 24 : bits;
  int32_t quality = static_cast<int32_t>(r->Quality), pixelType = 0;
  // 16-bit data is accepted only with quality 0, which selects the lossless encoder below.
  if (paramBits == 16 && quality != 0)
    return VK_ERR_CODEC_QUALITY;
  int32_t offered = 0;
  // Two fields are offered to images taller than 8 rows.
  int32_t status = CmpCheckSaveParams(format, paramBits, &quality, &pixelType, im->Height > 8 ? &offered : nullptr);
  if (status != 0)
    return status;
  r->Quality = static_cast<uint32_t>(quality);
  // Input rows are packed, with no padding; the bitmap's own line stride plays no part.
  const size_t rowBytes = static_cast<size_t>(bits / 8) * static_cast<size_t>(im->Width);
  const uint64_t rowsPerInput = r->InputBufferSize / rowBytes;
  const bool twoFields = offered != 0 && im->Height > 8;
  // Each buffer must hold a multiple of 8 rows, or 16 with two fields, whose every second row is
  // skipped. At 24 bits and width 100 a row takes 300 bytes: 4800 bytes give 16 rows and suit
  // both, 2400 give 8 and fail with two fields.
  if (rowsPerInput == 0 || rowsPerInput % (twoFields ? 16 : 8) != 0)
    return VK_ERR_BAD_POSITION;

  // A malformed marker list refuses the start.
  std::vector<uint8_t> listed;
  if (const uint8_t* list = CmpSaveMarkerList(r->Options))
    if ((status = JpegMarkerListSegments(list, listed)) != 0)
      return status;
  CompressState* s = new (std::nothrow) CompressState();
  if (!s)
    return VK_ERR_NO_MEMORY;
  s->listed.swap(listed);
  V_ResourceAdd(VK_RESOURCE_OBJECT, s, __LINE__, __FILE__);
  s->image = *im;
  s->output = r->Output;
  s->outputUser = r->OutputUser;
  s->outputBuffer = r->OutputBuffer;
  s->outputSize = r->OutputBufferSize;
  s->bits = bits;
  s->rowBytes = rowBytes;
  s->height = im->Height;
  s->rowsPerInput = static_cast<int64_t>(rowsPerInput);
  s->twoFields = twoFields;
  s->lossless = quality == 0;
  EncodeRequest& rq = s->request;
  rq.Width = im->Width;
  // Rounds up so that an odd last row is coded: height 481 gives 241 rows, the last being frame
  // row 480.
  rq.Height = twoFields ? (im->Height + 1) / 2 : im->Height;
  rq.PixelType = pixelType;
  rq.Quality = quality;
  // Options of a smaller declared size are ignored here, so fields beyond their end are not read.
  const FilterSaveOptions* o = r->Options && r->Options->uStructSize >= VK_SAVE_OPTIONS_SIZE_32 ? r->Options : nullptr;
  const bool passes = o && o->ProgressivePasses > 1;
  // The pass count is capped at 10, so 25 becomes 10. A lossless stream has no passes and gets
  // Optimise instead.
  if (passes && !s->lossless)
    rq.Passes = o->ProgressivePasses > 10 ? 10 : o->ProgressivePasses;
  if (passes && s->lossless)
    rq.Optimise = true;
  rq.Optimise = rq.Optimise || (o && (o->ExtraFlags & 0x10));
  rq.XDensity = im->XResolution;
  rq.YDensity = im->YResolution;
  rq.Source = PullRow;
  rq.Context = s;
  if (cmp) {
    rq.Jfif = false;
    s->cmp = true;
    s->cmpParams.PixelType = pixelType;
    s->cmpParams.Width = im->Width;
    s->cmpParams.Height = im->Height;
    s->cmpParams.Quality = quality;
    s->cmpParams.XResolution = im->XResolution;
    s->cmpParams.YResolution = im->YResolution;
    s->cmpParams.Progressive = rq.Passes > 1;
    s->cmpParams.TwoFields = twoFields;
  }
  // Comes last, as the worker reads the state at once; it then blocks until the first Compress.
  try {
    s->worker = std::thread(RunEncoder, s);
  } catch (...) {
    Destroy(s);
    return VK_ERR_NO_MEMORY;
  }
  r->Handle = s;
  return VK_SUCCESS;
}

int32_t Compress(CmpCompressRecord* r) {
  if (!r || !r->Handle)
    return VK_ERR_INVALID_PARAMETER;
  if (!r->Input)
    return VK_ERR_NO_MEMORY;
  CompressState* s = static_cast<CompressState*>(r->Handle);
  std::unique_lock<std::mutex> hold(s->lock);
  // Once the encoder has ended, further buffers are not read and only its outcome is reported.
  if (s->done)
    return s->status < 0 ? s->status : VK_SUCCESS;
  s->input = r->Input;
  s->bandFirst = s->rowsGiven;
  s->bandEnd = s->rowsGiven + s->rowsPerInput;
  s->changed.notify_all();
  // Back once the encoder wants a row past this buffer, or has ended.
  while (!s->done && s->wantRow < s->bandEnd)
    s->changed.wait(hold);
  // The caller owns the buffer again from here, so the encoder must not find it.
  s->input = nullptr;
  s->rowsGiven += s->rowsPerInput;
  return s->done && s->status < 0 ? s->status : VK_SUCCESS;
}

int32_t End(void** handle) {
  if (!handle || !*handle)
    return VK_ERR_INVALID_PARAMETER;
  CompressState* s = static_cast<CompressState*>(*handle);
  *handle = nullptr;
  bool complete;
  {
    std::lock_guard<std::mutex> hold(s->lock);
    // The last buffer may reach past the image: height 20 with 8-row buffers takes three calls and
    // counts 24 rows.
    complete = s->rowsGiven >= s->height;
  }
  if (!complete) {
    Destroy(s);
    return VK_ERR_CODEC_ENDED_EARLY;
  }
  // Cannot hang on a missing row, as all rows were supplied. After the join, status and bytes are
  // read without the lock.
  s->worker.join();
  int32_t status = s->status < 0 ? s->status : VK_SUCCESS;
  // The stream leaves through the caller's output buffer, a buffer-full at
  // a time; an output function's other answer ends it with that answer.
  for (size_t at = 0; status == VK_SUCCESS && at < s->bytes.size();) {
    // A 10000-byte stream through a 4096-byte buffer leaves as 4096, 4096 and 1808 bytes.
    const size_t n = s->bytes.size() - at < s->outputSize ? s->bytes.size() - at : static_cast<size_t>(s->outputSize);
    memcpy(s->outputBuffer, s->bytes.data() + at, n);
    status = s->output(&s->image, s->outputBuffer, n, s->outputUser);
    at += n;
  }
  Destroy(s);
  return status;
}

}  // namespace
}  // namespace cmpcompress

extern "C" {

VK_EXPORT int fltStartCompressBufferCMP(CmpCompressStart* start) {
  // No C++ exception may cross the C interface, here or in the two functions below.
  try {
    return cmpcompress::Start(start);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltCompressBufferCMP(CmpCompressRecord* record) {
  try {
    return cmpcompress::Compress(record);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

VK_EXPORT int fltEndCompressBufferCMP(void** handle) {
  try {
    return cmpcompress::End(handle);
  } catch (...) {
    return VK_ERR_EXCEPTION;
  }
}

}  // extern "C"
