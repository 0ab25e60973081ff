// Exported entry points of the file host.
#include <sys/stat.h>
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <new>

#include "BitmapBridge.h"
#include "FilterModule.h"
#include "FilterRegistry.h"
#include "HostDocument.h"
#include "HostError.h"
#include "HostOptions.h"
#include "HostServices.h"
#include "ImageCodecs.h"
#include "IocaDecoder.h"
#include "PageFileWriter.h"
#include "RedirectedFile.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_loader.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"
#include "vkvkrn.h"

using namespace vkfil;

// Turns C calls into work on page documents, picture codecs and format plug-ins, answering with a
// status code and, for many failures, an error text that V_FileHostLastError returns. One-shot
// calls open a HostDocument, use it and drop it, while the document calls share the record
// declared here, which owns the open document and keeps its path, password source and status
// record for later calls. A save goes to the plug-in that owns the format, to the CMP plug-in, or
// to the host's own encoders, in that order of preference. Vector drawings handed out sit in a
// table under a lock until the caller gives them back. V_FileHostOpenA makes the record and
// V_FileHostClose ends it.
struct VkFileHostDocument {
  std::unique_ptr<HostDocument> doc;
  std::string path;
  // Borrowed from the caller of V_FileHostOpenA, as is the status record below: both must stay
  // valid for as long as calls on this document may use them.
  PasswordSource* password = nullptr;
  StatusCallbackRecord* status = nullptr;
};

namespace {

// Pages count from 1. Null options, a number below 1 and the first-page alias all give page 1, so
// PageNumber 0 loads the first page. The upper end is not checked here, because the page count is
// not known at this point.
int32_t RequestedPage(const FilterLoadOptions* options) {
  if (!options || options->PageNumber < 1 || options->PageNumber == VK_PAGE_FIRST_ALIAS) return 1;
  return options->PageNumber;
}

int ValidBitmapArgs(BITMAPHANDLE* bitmap, uint32_t size) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  // The size comes from the caller's argument, so a caller built with another record layout is
  // turned away before a byte of its record is read or written.
  if (size != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  return VK_SUCCESS;
}

// Shared by the loads from a path and from memory. The record size is judged before the depth, and
// depth 0 passes as "no depth asked", which the loaders resolve later.
int ValidLoadArgs(const void* source, BITMAPHANDLE* bitmap, uint32_t size, int32_t bpp) {
  if (!source) return VK_ERR_INVALID_PARAMETER;
  const int st = ValidBitmapArgs(bitmap, size);
  if (st != VK_SUCCESS) return st;
  return bpp != 0 && !IsSupportedDepth(bpp) ? VK_ERR_UNSUPPORTED_DEPTH : VK_SUCCESS;
}

// An unknown order value does not fail the load: anything but VK_ORDER_RGB is taken as BGR.
int32_t OrderFor(int32_t order) { return order == VK_ORDER_RGB ? VK_ORDER_RGB : VK_ORDER_BGR; }

// The picture a save codes: the bitmap at the asked depth.
int PictureToSave(BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, Picture& pic) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  if (bpp != 0 && !IsSupportedDepth(bpp)) return VK_ERR_UNSUPPORTED_DEPTH;
  // Save-only formats have no codec that reads them.
  const bool saveOnly = format == VK_FMT_RAW_SAMPLES || format == VK_FMT_JPEG2000 || format == VK_FMT_JBIG2;
  // The three save-only formats must skip this lookup, since it would find no codec and refuse
  // formats that can be written.
  if (!saveOnly && CodecForFormat(format) == Codec::None)
    return HostError(VK_ERR_NOT_AVAILABLE, "image format %d is not available", format);
  // The encoders only read: the picture borrows the page's rows when it can.
  int st = BitmapToPicture(bitmap, pic, true);
  if (st != VK_SUCCESS) return st;
  // Depth 0, or the depth the picture already has, leaves it as it is, possibly still borrowing
  // the bitmap's rows.
  if (bpp != 0 && bpp != pic.bpp) {
    Picture converted;
    // A drawing of few colours keeps them at a lower depth; only pictures
    // with more colours than the depth holds become grey.
    st = bpp <= 8 && (pic.bpp > 8 || bpp < pic.bpp) ? ConvertToExactPalette(pic, bpp, converted) : VK_ERR_FORMAT;
    // VK_ERR_FORMAT also stands for "no exact palette was tried". A 24-bit picture asked at 4 bits
    // tries the palette first and comes here only if that answers VK_ERR_FORMAT, while a raise
    // from 1 to 8 bits comes here directly. Other errors from the palette step end the save.
    if (st == VK_ERR_FORMAT) st = ConvertDepth(pic, bpp, converted);
    if (st != VK_SUCCESS) return st;
    pic = std::move(converted);
  }
  return VK_SUCCESS;
}

int EncodeBitmap(BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality, bool alphaOnly,
                 std::vector<uint8_t>& out) {
  // Checked here because the alpha-only path passes depth 0 to PictureToSave, which would
  // otherwise let an unsupported depth through unnoticed.
  if (alphaOnly && bpp != 0 && !IsSupportedDepth(bpp)) return VK_ERR_UNSUPPORTED_DEPTH;
  // May borrow the bitmap's rows, so it is used up within this call and only the coded bytes in
  // out leave it.
  Picture pic;
  const int st = PictureToSave(bitmap, format, alphaOnly ? 0 : bpp, pic);
  if (st != VK_SUCCESS) return st;
  return alphaOnly ? RawSamplesEncode(pic, true, out) : EncodeImage(pic, format, quality, out);
}

// Formats a plug-in writes rather than a picture codec (a presentation of
// page pictures, a print file): the plug-in that owns the format.
bool PluginForSave(int32_t format, FilterEntry& entry) {
  const bool saveOnly = format == VK_FMT_RAW_SAMPLES || format == VK_FMT_JPEG2000 || format == VK_FMT_JBIG2;
  // The registry is asked last, so entry means something only when the answer is true. A format
  // the host has a codec for is never claimed here; SaveEncoded decides separately whether the CMP
  // plug-in takes it.
  return !saveOnly && CodecForFormat(format) == Codec::None && FilterRegistry::Instance().ByFormat(format, entry);
}

// The page handed to the owner's fltSave with the host's picture encoder.
// The CMP plug-in's row pipeline: the page as a top-down picture of the
// depth asked (8 grey or palette, else 24-bit B, G, R), one row per fetch.
struct CmpSaveRows {
  // Filled by CmpSavePrepare and read by CmpSaveFetchRow through the working bitmap, whose Data
  // points into it. It must therefore live until the plug-in's save has returned.
  Picture pic;
};

// Called back by the plug-in before it fetches rows. The source is only read, the working bitmap
// is overwritten completely, and hostValue1 carries the address of the CmpSaveRows that
// SaveThroughPlugin put in the record.
int CmpSavePrepare(BITMAPHANDLE* source, BITMAPHANDLE* working, int32_t bpp, uint32_t*, int32_t, int32_t,
                   uint64_t hostValue1, uint64_t, void*) {
  CmpSaveRows* rows = reinterpret_cast<CmpSaveRows*>(hostValue1);
  if (!rows || !source || !working) return VK_ERR_INVALID_PARAMETER;
  int st = BitmapToPicture(source, rows->pic);
  if (st != VK_SUCCESS) return st;
  // 12- and 16-bit saves take 16-bit grey rows as they are (the picture
  // holds them as three equal 16-bit channels).
  if ((bpp == 12 || bpp == 16) && source->BitsPerPixel == 16 && (source->Flags & VK_BMF_GRAY16)) {
    Picture grey;
    st = grey.Allocate(rows->pic.width, rows->pic.height, 16);
    if (st != VK_SUCCESS) return st;
    for (int32_t y = 0; y < grey.height; ++y) {
      const uint8_t* in = rows->pic.Row(y);
      uint8_t* out = grey.Row(y);
      // Keeps the first of three equal channels: an input pixel takes 6 bytes and an output pixel
      // 2. For x = 2, bytes 12 and 13 of the input row become bytes 4 and 5 of the output row.
      for (int32_t x = 0; x < grey.width; ++x) out[2 * x] = in[6 * x], out[2 * x + 1] = in[6 * x + 1];
    }
    // The working bitmap is described only after this move, so that Data points at the rows that
    // stay alive in rows->pic and not at the local picture.
    rows->pic = std::move(grey);
    std::memset(working, 0, sizeof *working);
    working->uStructSize = VK_BITMAPHANDLE_SIZE;
    working->Data = rows->pic.pixels.data();
    working->BytesPerLine = rows->pic.stride;
    working->Width = rows->pic.width;
    working->Height = rows->pic.height;
    working->BitsPerPixel = 16;
    working->Flags = VK_BMF_GRAY16;
    working->ViewPerspective = VK_VIEW_TOPLEFT;
    working->Order = VK_ORDER_BGR;
    working->XResolution = source->XResolution;
    working->YResolution = source->YResolution;
    return VK_SUCCESS;
  }
  // Only 8 is kept as asked; all else reaching this point becomes 24. That covers 0, 4 and 32, and
  // also 12 or 16 when the source is not a 16-bit grey bitmap.
  const int32_t depth = bpp == 8 ? 8 : 24;
  if (rows->pic.bpp != depth) {
    Picture converted;
    st = ConvertDepth(rows->pic, depth, converted);
    if (st != VK_SUCCESS) return st;
    rows->pic = std::move(converted);
  }
  // An 8-bit sample can be any value up to 255, so a shorter palette is filled up: one of 16
  // entries gains 240 more. This has to come before the palette's address is taken below, because
  // growing it may move it.
  if (depth == 8) rows->pic.palette.resize(256);
  std::memset(working, 0, sizeof *working);
  working->uStructSize = VK_BITMAPHANDLE_SIZE;
  working->Data = rows->pic.pixels.data();
  working->BytesPerLine = rows->pic.stride;
  working->Width = rows->pic.width;
  working->Height = rows->pic.height;
  working->BitsPerPixel = depth;
  // A grey palette is left out, so the samples go over as plain grey. Otherwise the pointer leads
  // into rows->pic and lives as long as that does.
  working->Palette = depth == 8 && !rows->pic.IsGreyPalette() ? rows->pic.palette.data() : nullptr;
  working->ViewPerspective = VK_VIEW_TOPLEFT;
  working->Order = VK_ORDER_BGR;
  working->XResolution = source->XResolution;
  working->YResolution = source->YResolution;
  return VK_SUCCESS;
}

int CmpSaveFetchRow(BITMAPHANDLE* working, uint8_t* row, int32_t index, int32_t count, uint32_t, uint64_t, uint64_t,
                    void*) {
  // Only whole runs inside the page are served. With a height of 100, index 96 takes a count of 4,
  // but a count of 8 would end at 104 and is refused.
  if (!working || !row || index < 0 || count < 1 || index + count > working->Height) return VK_ERR_BAD_POSITION;
  // The rows lie top-down in one block, so a run of them is a single copy, padding included, and
  // row must have room for count times BytesPerLine bytes. The widening before the multiplication
  // keeps offsets of large pages from overflowing 32 bits.
  std::memcpy(row, working->Data + static_cast<size_t>(index) * working->BytesPerLine,
              static_cast<size_t>(working->BytesPerLine) * count);
  return VK_SUCCESS;
}

// Nothing to release: the rows belong to the CmpSaveRows in SaveEncoded's frame, which frees them
// when it goes out of scope.
int CmpSaveFinish(BITMAPHANDLE*, void*) { return VK_SUCCESS; }

// Formats whose saves go to the CMP plug-in's fltSave.
bool IsCmpSaveFormat(int32_t format) {
  switch (format) {
    case 5: case 20: case 165: case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: case 98: case 101:
    case 171: case 172: case 173: case 182: case 391: case 392: case 393: return true;
    default: return false;
  }
}

// The owner's fltSave with the host's bitmap-to-memory service, one call at a
// time where the plug-in asks for that.
int CallSave(const FilterEntry& entry, FilterSaveRecord& record) {
  // Holds a share in the module for the whole call, so the object with the save pointer and the
  // lock cannot go away while the plug-in is writing.
  std::shared_ptr<FilterModule> module;
  int st = FilterModule::Get(entry, module, record.FileName);
  if (st != VK_SUCCESS) return st;
  if (!module->save)
    return HostError(VK_ERR_NOT_AVAILABLE, "the plug-in %s writes no files of format %d", entry.library.c_str(),
                     record.Format);
  // Set here because both callers clear their record first; this way neither picture nor vector
  // saves can miss it.
  record.BitmapToMemory = reinterpret_cast<BitmapToGlobalFunction>(GetHostService(VK_SVC_BITMAP_TO_GLOBAL));
  // Made unlocked and taken only for plug-ins registered as VK_CONCURRENT_GLOBAL; it is released
  // on every way out, exceptions included. The lock belongs to the module, so different plug-ins
  // do not wait for each other, and being recursive it lets the same thread enter again.
  std::unique_lock<std::recursive_mutex> alone(module->processLock, std::defer_lock);
  if (entry.concurrency == VK_CONCURRENT_GLOBAL) alone.lock();
  st = module->save(&record);
  return st == VK_SUCCESS ? st : HostError(st, "cannot write %s", record.FileName);
}

// With rows, the plug-in gets the three row callbacks and may be asked for 12 bits; without them
// it gets the bitmap alone. The bitmap is checked here because this path does not go through
// PictureToSave.
int SaveThroughPlugin(const FilterEntry& entry, const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp,
                      int32_t quality, uint32_t flags, FilterSaveOptions* options,
                      CmpSaveRows* rows = nullptr) {
  if (!bitmap) return VK_ERR_INVALID_PARAMETER;
  if (bitmap->uStructSize != VK_BITMAPHANDLE_SIZE) return VK_ERR_RECORD_SIZE;
  // 12-bit samples are the JPEG plug-in's own depth.
  if (bpp != 0 && !IsSupportedDepth(bpp) && !(rows && bpp == 12)) return VK_ERR_UNSUPPORTED_DEPTH;
  FilterSaveRecord record;
  // Cleared so that whatever is not set below reads as zero or null, the row callbacks above all
  // when there are no rows.
  std::memset(&record, 0, sizeof record);
  record.FileName = name;
  record.Bitmap = bitmap;
  record.BitsPerPixel = bpp;
  record.Format = format;
  record.SaveFlags = flags;
  record.Quality = quality;
  record.Options = options;
  if (rows) {
    record.Prepare = CmpSavePrepare;
    record.FetchRow = CmpSaveFetchRow;
    record.Finish = CmpSaveFinish;
    // The address travels as a plain integer and comes back as hostValue1 in CmpSavePrepare. It is
    // good only while this save runs.
    record.HostValue1 = reinterpret_cast<uint64_t>(rows);
  }
  return CallSave(entry, record);
}

// Tries the ways to write in order: the plug-in that alone knows the format, the CMP plug-in,
// streamed PNG or BMP, and last a full encode in memory. An alpha-only save goes straight to the
// last. Reordering these steps changes which encoder writes a given format.
int SaveEncoded(const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                bool alphaOnly, uint32_t flags = 0, FilterSaveOptions* options = nullptr) {
  if (!name || !*name) return VK_ERR_INVALID_PARAMETER;
  FilterEntry owner;
  if (!alphaOnly && PluginForSave(format, owner))
    return SaveThroughPlugin(owner, name, bitmap, format, bpp, quality, flags, options);
  // The codec plug-in writes its formats; without it the host's own JPEG
  // encoder still writes plain JPEG. The plug-in writes a file beside the
  // target and renames it, which a memory-redirected name cannot take: the
  // host encodes those itself.
  // The host's quality 0 is its default, which its own encoder writes (the
  // plug-in's 0 is lossless: asked for by VK_SO_JPEG_LOSSLESS).
  const bool lossless = options && (options->Flags & VK_SO_JPEG_LOSSLESS);
  // For a format the host can code, quality 0 without the lossless flag goes to the host's
  // encoder, quality 75 goes to the plug-in as 75, and the lossless flag goes to the plug-in as 0
  // whatever quality was given.
  const bool defaultQuality = quality <= 0 && !lossless && CodecForFormat(format) != Codec::None;
  if (!alphaOnly && !defaultQuality && IsCmpSaveFormat(format) && V_UsesRedirectIO(name, 0) == 0 &&
      FilterRegistry::Instance().ByFormat(format, owner)) {
    std::shared_ptr<FilterModule> module;
    const bool present = FilterModule::Get(owner, module, name) == VK_SUCCESS && module->save;
    // A failed look for the plug-in is not yet a failed save, so its error text must not linger
    // when the host's encoder goes on to succeed.
    if (!present) ClearHostError();
    // Entered without a usable plug-in too when the host has no codec for the format: the call
    // then fails inside CallSave with the proper status, and the return below passes it on.
    if (present || CodecForFormat(format) == Codec::None) {
      CmpSaveRows rows;
      const int st = SaveThroughPlugin(owner, name, bitmap, format, bpp, lossless ? 0 : quality, flags, options, &rows);
      // What the plug-in does not write yet (lossless, progressive) the host's
      // encoder still writes as before.
      if (st != VK_ERR_NOT_AVAILABLE || CodecForFormat(format) == Codec::None) return st;
      ClearHostError();
    }
  }
  // The host's own encoder writes no lossless JPEG.
  if (!alphaOnly && IsCmpSaveFormat(format) && lossless)
    return HostError(VK_ERR_NOT_AVAILABLE, "lossless JPEG files are written by the JPEG plug-in only");
  // PNG and BMP rows go to the file as they are coded, from the page itself
  // where it is stored as the file wants it; a failure removes the file.
  const bool png = CodecForFormat(format) == Codec::Png;
  if (!alphaOnly && (png || format == VK_FMT_BMP)) {
    Picture pic;
    int st = PictureToSave(bitmap, format, bpp, pic);
    if (st != VK_SUCCESS) return st;
    // Refused before the file is opened, so an empty picture leaves an existing target as it was.
    if (pic.width <= 0 || pic.height <= 0) return VK_ERR_EMPTY_BITMAP;
    st = WriteFileStreamed(name, [&](ByteSink& sink) { return png ? PngEncodeTo(pic, sink) : BmpEncodeTo(pic, sink); });
    return st == VK_SUCCESS ? st : HostError(st, "cannot write %s", name);
  }
  // Remaining formats, and alpha masks, are coded whole in memory.
  std::vector<uint8_t> bytes;
  // Encode fully before the file is touched: a failure leaves nothing.
  int st = EncodeBitmap(bitmap, format, bpp, quality, alphaOnly, bytes);
  if (st != VK_SUCCESS) return st;
  st = WriteWholeFile(name, bytes.data(), bytes.size());
  if (st != VK_SUCCESS) return HostError(st, "cannot write %s", name);
  return VK_SUCCESS;
}

// Drawings the host made for callers, by address: only these are freed.
std::mutex g_drawingsLock;
// Callers hold g_drawingsLock around each use of the table, not just around the call that returns
// it. The map is allocated once and never destroyed, so a drawing can still be returned while
// static objects are being torn down.
std::unordered_map<void*, VectorHold>& Drawings() {
  static auto* drawings = new std::unordered_map<void*, VectorHold>();
  return *drawings;
}

// The formats a plug-in writes from a vector drawing.
bool IsVectorSaveFormat(int32_t format) {
  return format == VK_FMT_DXF_R12 || format == VK_FMT_DXF || format == VK_FMT_HPGL || format == VK_FMT_PCL;
}

int SaveVector(const char* path, void* drawing, int32_t format) {
  if (!path || !*path || !drawing) return VK_ERR_INVALID_PARAMETER;
  FilterEntry owner;
  if (!IsVectorSaveFormat(format))
    return HostError(VK_ERR_FORMAT, "format %d is not written from a drawing (58 and 290 DXF, 137 HP-GL/2, 251 PCL)",
                     format);
  // Asked after the format test so the two failures stay apart: VK_ERR_FORMAT for a format that is
  // never written from a drawing, VK_ERR_NOT_AVAILABLE for one whose plug-in is absent.
  if (!FilterRegistry::Instance().ByFormat(format, owner))
    return HostError(VK_ERR_NOT_AVAILABLE, "no plug-in writes format %d", format);
  FilterSaveRecord record;
  std::memset(&record, 0, sizeof record);
  record.FileName = path;
  record.Format = format;
  record.VersionWord = 1;
  record.SaveKind = 1;
  // Takes the place of the picture: Bitmap stays null from the clearing above, as do the row
  // callbacks.
  record.VectorDrawing = drawing;
  return CallSave(owner, record);
}

// Decodes one page of a picture held in memory with the host's codecs, without opening a
// HostDocument. The info record is optional and is filled only when its stated size covers the
// basic fields.
int LoadPicturePage(const uint8_t* data, size_t size, int32_t page, BITMAPHANDLE* bitmap, int32_t bpp,
                    int32_t order, FilterFileInfo* info) {
  Picture pic;
  ImageDetails details;
  int st = DecodeImageFile(data, size, page, pic, details);
  if (st != VK_SUCCESS) return st;
  st = PictureToBitmap(std::move(pic), bitmap, bpp, OrderFor(order), VK_VIEW_TOPLEFT);
  if (st != VK_SUCCESS) return st;
  if (info && info->uStructSize >= VK_FILEINFO_SIZE_BASIC) {
    info->Format = details.format;
    info->Width = pic.width;
    info->Height = pic.height;
    // Taken from the finished bitmap, so after a conversion this tells the depth delivered and not
    // the depth stored in the file.
    info->BitsPerPixel = bitmap->BitsPerPixel;
    info->PageNumber = page;
    info->TotalPages = details.pages;
    info->XResolution = bitmap->XResolution;
    info->YResolution = bitmap->YResolution;
    if (pic.transparentIndex >= 0 || pic.hasAlpha) info->Flags |= VK_FI_TRANSPARENT;
  }
  return VK_SUCCESS;
}

// An image segment of a print stream (the AFP plug-in's IOCA images).
int LoadIocaSegment(const uint8_t* data, size_t size, BITMAPHANDLE* bitmap, int32_t bpp, int32_t order,
                    FilterFileInfo* info) {
  Picture pic;
  int st = IocaDecode(data, size, pic);
  if (st != VK_SUCCESS) return st;
  // Noted before the picture is moved into the bitmap, since its fields are not to be relied on
  // afterwards.
  const int32_t width = pic.width, height = pic.height;
  std::memset(bitmap, 0, sizeof *bitmap);
  st = PictureToBitmap(std::move(pic), bitmap, bpp, OrderFor(order), VK_VIEW_TOPLEFT);
  if (st != VK_SUCCESS) return st;
  // No null test is needed: the one caller comes here only after reading the segment format out of
  // this same record.
  info->Width = width;
  info->Height = height;
  info->BitsPerPixel = bitmap->BitsPerPixel;
  info->XResolution = bitmap->XResolution;
  info->YResolution = bitmap->YResolution;
  return VK_SUCCESS;
}

// Opens the file, loads one page and closes the file again on return. The callback, when given,
// goes along as the page's row receiver.
int LoadAnyPage(const char* path, BITMAPHANDLE* bitmap, int32_t bpp, int32_t order, RowCallback callback,
                FilterLoadOptions* options, FilterFileInfo* info) {
  OpenParams params;
  params.options = options;
  std::unique_ptr<HostDocument> doc;
  int st = HostDocument::Open(path, params, doc);
  if (st != VK_SUCCESS) return st;
  PageParams page;
  page.page = RequestedPage(options);
  // With no depth asked, a picture passes 0 and keeps its own depth, while a document that has to
  // be drawn gets 24 bits.
  page.bpp = bpp > 0 ? bpp : (doc->IsImage() ? 0 : 24);
  page.order = OrderFor(order);
  page.forward = callback;
  page.options = options;
  // Cleared only once the file is open, so a failed open leaves the caller's record untouched.
  std::memset(bitmap, 0, sizeof *bitmap);
  st = doc->LoadPage(page, bitmap);
  if (st != VK_SUCCESS) return st;
  if (info && info->uStructSize >= VK_FILEINFO_SIZE_BASIC) {
    const uint32_t size = info->uStructSize;
    // The first four bytes are the caller's own record size and are kept. The smaller of the two
    // sizes bounds the copy, so a caller that states a larger record does not make it read past
    // the host's.
    std::memcpy(reinterpret_cast<uint8_t*>(info) + 4, reinterpret_cast<const uint8_t*>(&doc->Info()) + 4,
                std::min<size_t>(size, sizeof(FilterFileInfo)) - 4);
    // Set after the copy, which would overwrite it: the caller learns the page that was loaded.
    info->PageNumber = page.page;
  }
  return VK_SUCCESS;
}

}  // namespace

// Exceptions must not cross the C interface, so the entry points that do real work put their body
// between this pair. The first macro opens a block that only the second closes, hence they are
// used together.
#define VK_GUARD_BEGIN try {
// The handler for std::bad_alloc has to stand before the catch-all, or running out of memory would
// be reported as VK_ERR_EXCEPTION.
#define VK_GUARD_END                  \
  }                                   \
  catch (const std::bad_alloc&) {     \
    return VK_ERR_NO_MEMORY;          \
  }                                   \
  catch (...) {                       \
    return VK_ERR_EXCEPTION;          \
  }

VK_API(int) V_FileInfoA(const char* path, FilterFileInfo* info, uint32_t infoSize, uint32_t flags,
                        FilterLoadOptions* options) {
  VK_GUARD_BEGIN
  ClearHostError();
  if (!path || !info) return VK_ERR_INVALID_PARAMETER;
  // Sizes from the basic record up to the full one are taken, so callers with a shorter record
  // still work, but the argument and the size inside the record must agree.
  if (infoSize < VK_FILEINFO_SIZE_BASIC || infoSize > VK_FILEINFO_SIZE || info->uStructSize != infoSize)
    return VK_ERR_RECORD_SIZE;
  OpenParams params;
  // Format and Flags are inputs at this point: the expected format and the request flags are read
  // before the final copy replaces the record's contents.
  params.expectedFormat = info->Format;
  params.slotFlags = flags & VK_INFO_TOTAL_PAGES ? VK_SLOT_COUNT_PAGES : 0;
  params.options = options;
  params.infoFlags = info->Flags;
  std::unique_ptr<HostDocument> doc;
  int st = HostDocument::Open(path, params, doc);
  if (st != VK_SUCCESS) return st;
  // Starts behind the size field and stops at the caller's size, so a shorter record gets just its
  // leading fields. Since this is the last step, a failed open changes nothing in the record.
  std::memcpy(reinterpret_cast<uint8_t*>(info) + 4, reinterpret_cast<const uint8_t*>(&doc->Info()) + 4, infoSize - 4);
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileInfoMemoryA(const void* data, FilterFileInfo* info, uint32_t infoSize, uint64_t length,
                              uint32_t flags, FilterLoadOptions* options) {
  VK_GUARD_BEGIN
  ClearHostError();
  if (!data || !info || length == 0) return VK_ERR_INVALID_PARAMETER;
  if (infoSize < VK_FILEINFO_SIZE_BASIC || infoSize > VK_FILEINFO_SIZE || info->uStructSize != infoSize)
    return VK_ERR_RECORD_SIZE;
  // Uses the function the host also offers in its service table, so this entry point and users of
  // that service get the same answer.
  auto getter = reinterpret_cast<InfoFromMemoryFunction>(GetHostService(VK_SVC_INFO_FROM_MEMORY));
  return getter(data, info, infoSize, length, flags, options);
  VK_GUARD_END
}

VK_API(int) V_LoadBitmapA(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order,
                          FilterLoadOptions* options, FilterFileInfo* info) {
  VK_GUARD_BEGIN
  ClearHostError();
  const int st = ValidLoadArgs(path, bitmap, bitmapSize, bpp);
  return st == VK_SUCCESS ? LoadAnyPage(path, bitmap, bpp, order, nullptr, options, info) : st;
  VK_GUARD_END
}

// Differs from V_LoadBitmapA in handing rows to a callback and giving back no file information.
// The unnamed flags argument is ignored.
VK_API(int) V_LoadFileA(const char* path, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp, int32_t order,
                        uint32_t, RowCallback callback, FilterLoadOptions* options) {
  VK_GUARD_BEGIN
  ClearHostError();
  const int st = ValidLoadArgs(path, bitmap, bitmapSize, bpp);
  return st == VK_SUCCESS ? LoadAnyPage(path, bitmap, bpp, order, callback, options, nullptr) : st;
  VK_GUARD_END
}

VK_API(int) V_LoadBitmapMemoryA(const void* data, BITMAPHANDLE* bitmap, uint32_t bitmapSize, int32_t bpp,
                                int32_t order, uint64_t length, FilterLoadOptions* options, FilterFileInfo* info) {
  VK_GUARD_BEGIN
  if (length == 0) return VK_ERR_INVALID_PARAMETER;
  const int st = ValidLoadArgs(data, bitmap, bitmapSize, bpp);
  if (st != VK_SUCCESS) return st;
  // Format is an input here: a bare image segment is decoded only because the caller names it so,
  // and this must come before the codec detection that follows.
  if (info && info->uStructSize >= VK_FILEINFO_SIZE_BASIC && info->Format == kIocaSegmentFormat)
    return LoadIocaSegment(static_cast<const uint8_t*>(data), static_cast<size_t>(length), bitmap, bpp, order, info);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Only pictures the host's codecs recognise load from memory. The test runs before the bitmap is
  // cleared, so data of an unknown kind leaves the record as it was.
  if (DetectCodec(bytes, static_cast<size_t>(length)) == Codec::None) return VK_ERR_FORMAT;
  std::memset(bitmap, 0, sizeof *bitmap);
  return LoadPicturePage(bytes, static_cast<size_t>(length), RequestedPage(options), bitmap, bpp, order, info);
  VK_GUARD_END
}

VK_API(int) V_SaveBitmapA(const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                          FilterSaveOptions* options) {
  VK_GUARD_BEGIN
  ClearHostError();
  return SaveEncoded(name, bitmap, format, bpp, quality, false, 0, options);
  VK_GUARD_END
}

VK_API(int) V_SaveFileA(const char* name, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                        uint32_t flags) {
  VK_GUARD_BEGIN
  ClearHostError();
  // Flag 8 with bare samples: the alpha channel as an 8-bit mask.
  const bool alphaOnly = format == VK_FMT_RAW_SAMPLES && (flags & 8u);
  // The mask has a fixed depth, so the depth asked is dropped instead of being checked or applied.
  return SaveEncoded(name, bitmap, format, alphaOnly ? 0 : bpp, quality, alphaOnly, flags);
  VK_GUARD_END
}

// Only the host's encoders serve this call; a format that needs a plug-in ends with
// VK_ERR_NOT_AVAILABLE. On success the block belongs to the caller, and on failure the outputs
// stay null and zero once both pointers have passed the check.
VK_API(int) V_SaveBitmapMemoryA(void** handle, BITMAPHANDLE* bitmap, int32_t format, int32_t bpp, int32_t quality,
                                uint64_t* size) {
  VK_GUARD_BEGIN
  if (!handle || !size) return VK_ERR_INVALID_PARAMETER;
  *handle = nullptr;
  *size = 0;
  std::vector<uint8_t> bytes;
  int st = EncodeBitmap(bitmap, format, bpp, quality, false, bytes);
  if (st != VK_SUCCESS) return st;
  // A movable block is a handle and not an address, so it has to be locked before the bytes can be
  // copied in and unlocked before it is handed over.
  VKHANDLE block = V_GlobalAlloc(VK_GMEM_MOVEABLE, bytes.size());
  if (!block) return VK_ERR_NO_MEMORY;
  void* p = WinGlobalLock(block);
  if (!p) {
    // The caller has not been given the handle yet, so nobody else could free the block.
    V_GlobalFree(block);
    return VK_ERR_NO_MEMORY;
  }
  std::memcpy(p, bytes.data(), bytes.size());
  WinGlobalUnlock(block);
  *handle = block;
  *size = bytes.size();
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_RegisterFilter(const FilterRegistration* registration) {
  VK_GUARD_BEGIN
  if (!registration) return VK_ERR_INVALID_PARAMETER;
  return FilterRegistry::Instance().Register(*registration);
  VK_GUARD_END
}

VK_API(int) V_FileHostShutdown(void) {
  VK_GUARD_BEGIN
  FilterModule::UnloadAll();
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileHostOpenA(const char* path, PasswordSource* password, StatusCallbackRecord* status,
                            VkFileHostDocument** document) {
  VK_GUARD_BEGIN
  ClearHostError();
  if (!document) return VK_ERR_INVALID_PARAMETER;
  *document = nullptr;
  if (!path || !*path) return VK_ERR_INVALID_PARAMETER;
  // Owned here until the open succeeds; an early return or an exception frees the half-built
  // record, and only release() passes it to the caller.
  std::unique_ptr<VkFileHostDocument> d(new VkFileHostDocument());
  // A copy of the path, needed later when the file is opened again for document-core output, named
  // in messages or lent to an attachment record.
  d->path = path;
  d->password = password;
  d->status = status;
  OpenParams params;
  params.password = password;
  params.status = status;
  // The count waits for the first call that needs it: a document only
  // converted to the document core is laid out once, by that conversion.
  params.slotFlags = VK_SLOT_COUNT_PAGES | VK_SLOT_COUNT_LATER;
  params.slideFlags = ThreadSlideFlags();
  int st = HostDocument::Open(path, params, d->doc);
  if (st != VK_SUCCESS) return st;
  *document = d.release();
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileHostGetInfo(VkFileHostDocument* document, FilterFileInfo* info, uint32_t infoSize) {
  VK_GUARD_BEGIN
  if (!document || !document->doc || !info) return VK_ERR_INVALID_PARAMETER;
  if (infoSize < VK_FILEINFO_SIZE_BASIC || infoSize > VK_FILEINFO_SIZE || info->uStructSize != infoSize)
    return VK_ERR_RECORD_SIZE;
  ClearHostError();
  // The open put off counting the pages, so it has to happen before the information is read. A
  // failure in the count is therefore reported here and not by V_FileHostOpenA.
  const int st = document->doc->EnsureCounted(document->password, document->status);
  if (st != VK_SUCCESS) return st;
  const FilterFileInfo described = document->doc->DescribedInfo();
  std::memcpy(reinterpret_cast<uint8_t*>(info) + 4, reinterpret_cast<const uint8_t*>(&described) + 4, infoSize - 4);
  return VK_SUCCESS;
  VK_GUARD_END
}

namespace {

// A load request's checks and the page parameters it asks for.
int PageRequest(VkFileHostDocument* document, const FileHostLoadRequest* request, PageParams& page) {
  if (!document || !document->doc || !request) return VK_ERR_INVALID_PARAMETER;
  // Callers built before RenderFlags joined the record pass the shorter size.
  constexpr uint32_t kWithoutFlags = offsetof(FileHostLoadRequest, RenderFlags);
  if (request->uStructSize != sizeof(FileHostLoadRequest) && request->uStructSize != kWithoutFlags)
    return VK_ERR_RECORD_SIZE;
  // Depth 0 passes, as in the one-shot loads, and is resolved a few lines below.
  if (request->BitsPerPixel != 0 && !IsSupportedDepth(request->BitsPerPixel)) return VK_ERR_UNSUPPORTED_DEPTH;
  if (request->Settings.uStructSize != 0 && request->Settings.uStructSize != VK_RENDERSETTINGS_SIZE)
    return VK_ERR_RECORD_SIZE;
  page.page = request->Page;
  page.bpp = request->BitsPerPixel > 0 ? request->BitsPerPixel : (document->doc->IsImage() ? 0 : 24);
  page.order = OrderFor(request->Order);
  // Points into the caller's request, so the request must stay in place until the page has been
  // loaded. A size of 0 in the settings means none were given.
  page.settings = request->Settings.uStructSize ? &request->Settings : nullptr;
  page.forward = request->Callback;
  page.user = request->UserData;
  // A status record or password source in the request wins over the document's own, for this call
  // only.
  page.status = request->Status ? request->Status : document->status;
  page.password = request->Password ? request->Password : document->password;
  page.engine = request->Engine;
  // The shorter record ends where RenderFlags begins, so reading the field there would run past
  // the caller's memory.
  page.renderFlags = request->uStructSize == sizeof(FileHostLoadRequest) ? request->RenderFlags : 0;
  return VK_SUCCESS;
}

}  // namespace

VK_API(int) V_FileHostLoadPage(VkFileHostDocument* document, const FileHostLoadRequest* request,
                               BITMAPHANDLE* bitmap) {
  VK_GUARD_BEGIN
  ClearHostError();
  PageParams page;
  int st = PageRequest(document, request, page);
  if (st != VK_SUCCESS) return st;
  // A page may be drawn into an engine in place of a bitmap. If both are given, the engine wins:
  // the bitmap is cleared but gets no picture.
  if (!bitmap && !request->Engine) return VK_ERR_INVALID_PARAMETER;
  if (bitmap) std::memset(bitmap, 0, sizeof *bitmap);
  // Counts with the same password and status as the load itself, in case the request brought its
  // own.
  st = document->doc->EnsureCounted(page.password, page.status);
  if (st != VK_SUCCESS) return st;
  return document->doc->LoadPage(page, request->Engine ? nullptr : bitmap);
  VK_GUARD_END
}

namespace {

// Whether a page save can code rows as they are drawn, answered before
// anything is drawn or written: pages of a depth the writer takes, pictures
// decoded row by row, a file of the host's own, and for BMP, whose bottom-up
// rows go at their places, a regular file (a pipe or device cannot seek).
bool StreamsPageSave(const HostDocument& doc, const PageParams& page, const char* path, int32_t format) {
  if (!PageFileWriter::Writes(format) || !PageFileWriter::TakesDepth(page.bpp)) return false;
  if (doc.IsImage() && !doc.StreamsImageRows(page)) return false;
  if (V_UsesRedirectIO(path, 0) != 0) return false;
  if (format != VK_FMT_BMP) return true;
  struct stat info;
  // A failed stat is taken as a file that does not exist yet, which will be created as a regular
  // one, so only an existing pipe, device or directory rules streaming out.
  return ::stat(path, &info) != 0 || S_ISREG(info.st_mode);
}

}  // namespace

VK_API(int) V_FileHostSavePageA(VkFileHostDocument* document, const FileHostLoadRequest* request, const char* path,
                                int32_t format, int32_t resolution) {
  VK_GUARD_BEGIN
  ClearHostError();
  PageParams page;
  int st = PageRequest(document, request, page);
  if (st != VK_SUCCESS) return st;
  // An engine is refused because a save needs pixels, and a page drawn into an engine yields none.
  if (!path || !*path || request->Engine || resolution < 0) return VK_ERR_INVALID_PARAMETER;
  st = document->doc->EnsureCounted(page.password, page.status);
  if (st != VK_SUCCESS) return st;
  // Tallies which way each save took: rows as drawn, declined, or the whole page at once. A
  // declined save counts twice, once as declined and once as whole.
  PageSaveRoads& roads = PageSaveRoadCounts();
  if (StreamsPageSave(*document->doc, page, path, format)) {
    bool declined = false;
    st = SavePageAsDrawn(*document->doc, page, path, format, resolution, &declined);
    // Only a declined attempt goes on to the whole-page way. Any other failure is final and is
    // returned without a second try.
    if (!declined) {
      // Relaxed order is enough, as the counter is a mere tally and no other data depends on it.
      roads.asDrawn.fetch_add(1, std::memory_order_relaxed);
      return st;
    }
    roads.declined.fetch_add(1, std::memory_order_relaxed);
    // The declined attempt may have left an error text, which would be misleading if the
    // whole-page save succeeds.
    ClearHostError();
  }
  roads.whole.fetch_add(1, std::memory_order_relaxed);
  BITMAPHANDLE bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  st = document->doc->LoadPage(page, &bitmap);
  if (st != VK_SUCCESS) return st;
  // Resolution 0 keeps what the page load set; 300 stamps both axes with 300. The pixels are not
  // scaled here.
  if (resolution > 0) bitmap.XResolution = bitmap.YResolution = resolution;
  // Depth 0 because the page was already loaded at the depth asked, and quality 0 for the default.
  // The bitmap is freed below whether or not the write succeeded.
  st = SaveEncoded(path, &bitmap, format, 0, 0, false);
  V_FreeBitmap(&bitmap);
  return st;
  VK_GUARD_END
}

namespace {

// The page load of a plug-in that makes its document-core output from
// fltLoad: a recording engine of the document-core kind (10) tells it so,
// and the output record rides as the load's memory target.
int LoadDocCoreThroughPage(VkFileHostDocument* document, DocCoreOutputRecord* output) {
  // Loaded at run time, so the host also runs where the document core is not installed.
  void* module = LoadLibrary("libvkdoccore.so");
  using CreateDocument = int32_t (*)(void**);
  using CreateAlias = int32_t (*)(void*, int32_t, void**);
  using DestroyEngine = int32_t (*)(void*);
  using DeleteHandle = int32_t (*)(void*);
  auto createDocument = module ? reinterpret_cast<CreateDocument>(GetProcAddress(module, "V_DC_CreateDocument")) : nullptr;
  auto createAlias = module ? reinterpret_cast<CreateAlias>(GetProcAddress(module, "V_DC_CreateDrawEngineAlias")) : nullptr;
  auto destroyEngine = module ? reinterpret_cast<DestroyEngine>(GetProcAddress(module, "V_DC_DestroyDrawEngine")) : nullptr;
  auto deleteHandle = module ? reinterpret_cast<DeleteHandle>(GetProcAddress(module, "V_DC_DeleteHandle")) : nullptr;
  // One test covers both a missing library and a missing export, because a null module leaves all
  // four pointers null.
  if (!createDocument || !createAlias || !destroyEngine || !deleteHandle) {
    if (module) FreeLibrary(module);
    return HostError(VK_ERR_NOT_AVAILABLE, "the document core is not installed");
  }
  void* recorded = nullptr;
  void* engine = nullptr;
  int st = createDocument(&recorded);
  if (st == VK_SUCCESS) st = createAlias(recorded, 10, &engine);
  if (st == VK_SUCCESS) {
    PageParams page;
    page.page = 1;
    page.engine = engine;
    page.memoryTarget = reinterpret_cast<uint64_t>(output);
    page.status = document->status;
    page.password = document->password;
    // Page 1 is requested whatever the document's length, but the deferred count still comes
    // first, as in the other page loads.
    st = document->doc->EnsureCounted(page.password, page.status);
    if (st == VK_SUCCESS) st = document->doc->LoadPage(page, nullptr);
  }
  // The order matters: first the engine, then the document it was made on, and the library last,
  // because both cleanup functions live in it. The null tests cover a creation that stopped
  // halfway.
  if (engine) destroyEngine(engine);
  if (recorded) deleteHandle(recorded);
  FreeLibrary(module);
  return st;
}

}  // namespace

VK_API(int) V_FileHostLoadDocCore(VkFileHostDocument* document, DocCoreOutputRecord* output) {
  VK_GUARD_BEGIN
  ClearHostError();
  if (!document || !document->doc || !output) return VK_ERR_INVALID_PARAMETER;
  if (output->uStructSize != VK_DOCCOREOUTPUT_SIZE) return VK_ERR_RECORD_SIZE;
  if (document->doc->IsImage()) return HostError(VK_ERR_NOT_AVAILABLE, "pictures have no document form");
  // The host makes the document-core engine when the caller brings none,
  // and destroys it after the call.
  void* made = nullptr;
  using CreateEngine = int (*)(void**);
  using DestroyEngine = int (*)(void*);
  // Kept outside the block below because it is needed again at the end, when the engine made here
  // is destroyed.
  DestroyEngine destroy = nullptr;
  void* module = nullptr;
  if (!output->Engine) {
    module = LoadLibrary("libvkdoccore.so");
    auto create = module ? reinterpret_cast<CreateEngine>(GetProcAddress(module, "V_DC_CreateDocumentEngine")) : nullptr;
    destroy = module ? reinterpret_cast<DestroyEngine>(GetProcAddress(module, "V_DC_DestroyDocumentEngine")) : nullptr;
    if (!create || !destroy) {
      if (module) FreeLibrary(module);
      return HostError(VK_ERR_NOT_AVAILABLE, "the document core is not installed");
    }
    int st = create(&made);
    if (st != VK_SUCCESS) {
      FreeLibrary(module);
      return st;
    }
    // Lent to the caller's record for this call only and taken out again at the end.
    output->Engine = made;
  }
  OpenParams params;
  params.password = document->password;
  params.status = document->status;
  params.docCore = output;
  // The record may already show output from earlier calls, so only a change counts as success: 3
  // before and 5 after means something was emitted, 3 and 3 means nothing.
  const uint64_t before = output->Delivered;
  bool handled = false;
  int st = document->doc->EmitDocCore(params, &handled);
  // If the open document could not take the request itself, the file is opened a second time with
  // the output record in the parameters, and that open does the work. Its status replaces the
  // first one.
  if (!handled) {
    std::unique_ptr<HostDocument> doc;
    st = HostDocument::Open(document->path.c_str(), params, doc);
  }
  // A plug-in without a document form answers its information and emits
  // nothing: that is no document, not an empty success.
  // (Plug-ins may fill a copy of the record: a file target is judged by
  // its size.)
  struct stat written;
  auto emittedNow = [&]() {
    return output->OutputFile ? stat(output->OutputFile, &written) == 0 && written.st_size > 0
                              : output->Delivered != before;
  };
  // Mail plug-ins hand their body document to the host's document-core
  // loaders from fltLoad, given the document-core engine (their fltInfo
  // refuses the request).
  const int32_t format = document->doc->Info().Format;
  // The retry needs all three: a "not available" answer, no output so far, and one of the mail
  // formats. Without the output test a partly delivered document could be sent twice.
  if (st == VK_ERR_NOT_AVAILABLE && !emittedNow() &&
      (format == VK_FMT_PST || format == VK_FMT_MSG || format == VK_FMT_MIME)) {
    ClearHostError();
    st = LoadDocCoreThroughPage(document, output);
  }
  // Asked again because the mail retry may have delivered something since the first test.
  const bool emitted = emittedNow();
  if (st == VK_SUCCESS && !emitted)
    st = HostError(VK_ERR_NOT_AVAILABLE, "%s: this kind of file has no document form here", document->path.c_str());
  // True only when the engine was made here; a caller's own engine is left alone. The engine goes
  // before the library that holds its destroy function, and the caller's field is cleared so it
  // does not keep a dead pointer.
  if (made) {
    destroy(made);
    output->Engine = nullptr;
    FreeLibrary(module);
  }
  return st;
  VK_GUARD_END
}

namespace {

// The record's file name, when the caller left it null, is the document's
// own for the call only (no pointer into the document stays behind).
template <typename Record>
int ForwardAttachmentCall(VkFileHostDocument* document, Record* record, const char* exportName) {
  if (!document || !document->doc || !record) return VK_ERR_INVALID_PARAMETER;
  if (document->doc->IsImage()) return HostError(VK_ERR_NOT_AVAILABLE, "pictures have no attachments");
  // Remembers whether the caller gave a name, so that only a borrowed one is taken back after the
  // call.
  const bool named = record->fileName != nullptr;
  if (!named) record->fileName = document->path.c_str();
  const int st = document->doc->CallRecordExport(exportName, record);
  if (!named) record->fileName = nullptr;
  // Rewrites the plain status into a text with the file's name; other results of the plug-in pass
  // through unchanged.
  if (st == VK_ERR_NOT_AVAILABLE) return HostError(st, "%s: this kind of file has no attachments", document->path.c_str());
  return st;
}

}  // namespace

VK_API(int) V_FileHostExtractAttachment(VkFileHostDocument* document, AttachmentExtractRecord* record) {
  VK_GUARD_BEGIN
  ClearHostError();
  return ForwardAttachmentCall(document, record, "fltExtractAttachment");
  VK_GUARD_END
}

VK_API(int) V_FileHostGetAttachmentInfo(VkFileHostDocument* document, AttachmentInfoRequest* request) {
  VK_GUARD_BEGIN
  ClearHostError();
  return ForwardAttachmentCall(document, request, "fltGetAttachmentInfo");
  VK_GUARD_END
}

VK_API(int) V_FileHostGetMetaData(VkFileHostDocument* document, MetaDataItem* items, int32_t capacity,
                                  int32_t* count) {
  VK_GUARD_BEGIN
  ClearHostError();
  // Null items are allowed together with capacity 0, which lets a caller ask for the count alone.
  if (!document || !document->doc || !count || capacity < 0 || (capacity > 0 && !items))
    return VK_ERR_INVALID_PARAMETER;
  *count = 0;
  std::vector<MetaDataItem> found;
  const int st = document->doc->ReadMetaData(document->password, found);
  if (st != VK_SUCCESS) return st;
  // With 5 items found and room for 3, three are copied, count says 5 and the answer is
  // VK_ERR_BUFFER_TOO_SMALL, so the caller can come back with a larger array. With nothing found,
  // even capacity 0 succeeds.
  const int32_t n = std::min<int32_t>(capacity, static_cast<int32_t>(found.size()));
  std::copy(found.begin(), found.begin() + n, items);
  *count = static_cast<int32_t>(found.size());
  return n < static_cast<int32_t>(found.size()) ? VK_ERR_BUFFER_TOO_SMALL : VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileHostLoadVector(VkFileHostDocument* document, int32_t page, void** drawing) {
  VK_GUARD_BEGIN
  ClearHostError();
  if (!drawing) return VK_ERR_INVALID_PARAMETER;
  *drawing = nullptr;
  if (!document || !document->doc) return VK_ERR_INVALID_PARAMETER;
  PageParams params;
  params.page = page;
  params.status = document->status;
  params.password = document->password;
  int st = document->doc->EnsureCounted(params.password, params.status);
  if (st != VK_SUCCESS) return st;
  // Pairs the drawing with the function that frees its contents, which is why the whole hold is
  // stored and not the pointer alone.
  VectorHold hold;
  st = document->doc->LoadVector(params, hold);
  if (st != VK_SUCCESS) return st;
  // Adding to the table can run out of memory. The caller has no pointer yet, so the drawing would
  // be lost; it is freed here and the exception goes on to the guard, which turns it into a
  // status.
  try {
    std::lock_guard<std::mutex> lock(g_drawingsLock);
    Drawings().emplace(hold.drawing, hold);
  } catch (...) {
    hold.free(hold.drawing);
    delete hold.drawing;
    throw;
  }
  *drawing = hold.drawing;
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileHostFreeVector(void* drawing) {
  VK_GUARD_BEGIN
  if (!drawing) return VK_SUCCESS;
  // Lives outside the locked block so that the drawing is freed after the lock is released and a
  // slow free does not hold up other threads.
  VectorHold hold;
  {
    std::lock_guard<std::mutex> lock(g_drawingsLock);
    auto it = Drawings().find(drawing);
    // Only addresses in the table are accepted, so freeing the same drawing a second time gives an
    // error instead of touching released memory.
    if (it == Drawings().end()) return VK_ERR_INVALID_PARAMETER;
    // Moved out before the erase, which destroys the entry. As both happen under one lock, two
    // threads freeing the same drawing cannot both get it.
    hold = std::move(it->second);
    Drawings().erase(it);
  }
  // Contents first, then the record itself: the free function still needs the record that the
  // delete below removes.
  hold.free(hold.drawing);
  delete hold.drawing;
  return VK_SUCCESS;
  VK_GUARD_END
}

VK_API(int) V_FileHostSaveVectorA(const char* path, void* drawing, int32_t format) {
  VK_GUARD_BEGIN
  ClearHostError();
  return SaveVector(path, drawing, format);
  VK_GUARD_END
}

VK_API(int) V_FileHostClose(VkFileHostDocument* document) {
  VK_GUARD_BEGIN
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // Closes the HostDocument with the record. Drawings loaded from the document remain in the table
  // and still need V_FileHostFreeVector.
  delete document;
  return VK_SUCCESS;
  VK_GUARD_END
}

// Many entry points clear the text as they start, so it should be read right after the call that
// failed.
VK_API(const char*) V_FileHostLastError(void) { return HostErrorText(); }
