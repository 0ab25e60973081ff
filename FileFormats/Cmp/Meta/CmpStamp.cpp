// fltGetStampCMP: the thumbnail of a JPEG file without decoding its image,
// from JFIF and JFXX APP0 segments, the Exif block's second IFD (JPEG or
// uncompressed RGB/YCbCr) and a Photoshop APP13 thumbnail resource.
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "CMP/CmpFilter.h"
#include "CMP/CmpHeader.h"
#include "Meta/CmpMetaRecords.h"
#include "Meta/CmpMetadata.h"
#include "Meta/CmpStamp.h"
#include "TifCom/TifCom.h"
#include "TifCom/TifComIfd.h"
#include "vkbitmap.h"
#include "vkexport.h"
#include "vkkrn_io.h"

namespace {

// Distinct from 0, which the segment readers return for "no thumbnail here", and from the negative
// statuses.
constexpr int32_t kStampFound = 1;

// Ends a memory redirection however the decode ends.
class MemoryRedirect {
 public:
  MemoryRedirect(const uint8_t* data, size_t size) {
    V_GetUniqueRedirectFileNameA(name_);
    // The buffer is registered under a unique name, so the filter can open it like a file. The
    // data pointer must stay valid while this object lives.
    ok_ = V_StartRedirectToBuffer(&handle_, name_, VK_RTB_INITIAL_DATA, data, static_cast<int64_t>(size), static_cast<int64_t>(size)) == 1;
  }
  ~MemoryRedirect() {
    if (ok_)
      V_StopRedirectToBuffer(handle_, nullptr, nullptr, nullptr);
  }
  bool ok() const { return ok_; }
  const char* name() const { return name_; }

 private:
  char name_[64] = {};
  VKRHANDLE handle_ = VK_INVALID_RHANDLE;
  bool ok_ = false;
};

// Load callback: stores `count` rows starting at row `first`. The rows are taken as packed without
// padding, so a 24-bit row of 5 pixels steps 15 bytes.
int StoreRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* rows, uint32_t, int32_t first, int32_t count, void*) {
  uint32_t bytes = static_cast<uint32_t>((bitmap->Width * bitmap->BitsPerPixel + 7) / 8);
  for (int32_t i = 0; i < count; i++)
    if (V_PutBitmapRow(bitmap, rows + static_cast<size_t>(i) * bytes, first + i, bytes) < 0)
      return VK_ERR_FILE_WRITE;
  return 1;
}

// Creates the bitmap and, when `rows` is given, copies packed rows top first. With null rows the
// pixels are left for a later decode. Used with 8 and 24 bits, where width * bpp / 8 is exact.
int32_t MakeBitmap(BITMAPHANDLE* bitmap, int32_t width, int32_t height, int32_t bpp, int32_t order,
                   const VK_RGBQUAD* palette, const uint8_t* rows) {
  if (V_CreateBitmap(bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, width, height, bpp, order, palette, 1,
                     nullptr, 0) != 1)
    return VK_ERR_NO_MEMORY;
  uint32_t bytes = static_cast<uint32_t>(width * bpp / 8);
  for (int32_t y = 0; rows && y < height; y++)
    V_PutBitmapRow(bitmap, rows + static_cast<size_t>(y) * bytes, y, bytes);
  return kStampFound;
}

}  // namespace

// Runs the filter twice over the memory file: fltInfoCMP for the size and depth the bitmap needs,
// then fltLoadCMP, which delivers the pixels through StoreRow.
int32_t CmpLoadStampFromMemory(BITMAPHANDLE* bitmap, const uint8_t* data, size_t size, int32_t order) {
  MemoryRedirect redirect(data, size);
  if (!redirect.ok())
    return VK_ERR_NO_MEMORY;
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  FilterInfoRecord query;
  memset(&query, 0, sizeof query);
  query.FileName = redirect.name();
  query.FileInfo = &info;
  // The information query works on an open handle, closed before its status is tested so that no
  // return leaks it. The load below goes by name instead.
  VKRHANDLE file = V_RedirectedOpenA(redirect.name(), 0x8000, 0x100);
  if (file == VK_INVALID_RHANDLE)
    return VK_ERR_FILE_NOT_OPENED;
  query.File = static_cast<int64_t>(file);
  int32_t status = fltInfoCMP(&query);
  V_RedirectedClose(file);
  if (status != 1)
    return status;
  int32_t bpp = info.BitsPerPixel == 8 ? 8 : 24;
  if (info.BitsPerPixel != 8 && info.BitsPerPixel != 24)
    return VK_ERR_UNSUPPORTED_DEPTH;
  if (MakeBitmap(bitmap, info.Width, info.Height, bpp, order, nullptr, nullptr) != kStampFound)
    return VK_ERR_NO_MEMORY;
  if (bpp == 8)
    V_CreateBitmapGrayPalette(bitmap);
  FilterLoadRecord load;
  memset(&load, 0, sizeof load);
  load.FileName = redirect.name();
  load.Bitmap = bitmap;
  load.Callback = StoreRow;
  load.FileInfo = &info;
  load.LoadStatus = 1;
  status = fltLoadCMP(&load);
  if (status != 1) {
    // The bitmap already exists when decoding fails. It is freed and its flag cleared because
    // GetStamp takes a set flag as proof that a stamp was found.
    V_FreeBitmap(bitmap);
    bitmap->Flags &= ~VK_BMF_ALLOCATED;
    return status;
  }
  return kStampFound;
}

namespace {

uint8_t Clamp(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The thumbnail IFD's description: 0, -9 for more than 5 samples, -12 or
// -11 for a subsampling other than 2 x 1.
int32_t Describe(TifComExif& x, ExifThumbnailDescription* d) {
  TifComIfd& t = x.thumbnail;
  // Element i of a SHORT (3) or LONG (4) tag. An absent tag, too few values or another type gives
  // `missing`. The top bit is masked off, so a stored value never comes out negative and cannot be
  // mistaken for the -1 of an absent size.
  auto value = [&](uint16_t tag, uint32_t i, int32_t missing) -> int32_t {
    TifComEntry* e = t.Find(tag);
    if (!e || i >= e->count)
      return missing;
    uint32_t v = e->type == 3 ? x.U16(e->data.data() + i * 2) : e->type == 4 ? x.U32(e->data.data() + i * 4) : 0;
    return e->type == 3 || e->type == 4 ? static_cast<int32_t>(v & 0x7FFFFFFF) : missing;
  };
  *d = ExifThumbnailDescription();
  d->Width = value(256, 0, -1), d->Height = value(257, 0, -1);
  d->SamplesPerPixel = value(277, 0, 1);
  if (d->SamplesPerPixel > 5)
    return VK_ERR_FORMAT;
  for (int32_t i = 0; i < d->SamplesPerPixel; i++) {
    // Samples without a depth of their own take the first one's: a single value 8 with three
    // samples gives 8, 8, 8 and TotalBits 24. Without the tag each sample counts 1 bit.
    int32_t bits = value(258, static_cast<uint32_t>(i), value(258, 0, 1));
    d->BitsPerSample[i] = bits == 0 ? 8 : bits;
    d->TotalBits += d->BitsPerSample[i];
  }
  d->Compression = value(259, 0, 1);
  d->Photometric = value(262, 0, 2);
  d->PlanarConfiguration = value(284, 0, 1);
  d->Orientation = value(274, 0, 1);
  d->YCbCrSubsampling[0] = value(530, 0, 2), d->YCbCrSubsampling[1] = value(530, 1, 2);
  // The check applies only when the tag is present; an absent tag keeps the 2 x 2 default and
  // passes. A stored 2 x 2 gives VK_ERR_BAD_DESCRIPTOR, a stored 3 x 1 VK_ERR_BAD_POSITION.
  if (t.Find(530)) {
    TifComEntry* e = t.Find(530);
    if (e->type != 3 || e->count != 2)
      return VK_ERR_BAD_DESCRIPTOR;
    int32_t h = d->YCbCrSubsampling[0], v = d->YCbCrSubsampling[1];
    if (!(h == 2 && v == 1))
      return h == 1 || h == 4 || (h == 2 && (v == 2 || v == 4)) ? VK_ERR_BAD_DESCRIPTOR : VK_ERR_BAD_POSITION;
  }
  return 0;
}

// An uncompressed IFD1 thumbnail: chunky 24-bit RGB, or YCbCr in 2 x 1 data
// units (Y0, Y1, Cb, Cr; the default coefficients and reference range),
// top row first; anything else -142.
int32_t RawExifThumbnail(TifComExif& x, BITMAPHANDLE* bitmap) {
  ExifThumbnailDescription d;
  int32_t status = Describe(x, &d);
  if (status != 0)
    return status;
  // Also catches the -1 of a missing width or height, so GetBytesPerRead below gets a positive
  // width and its result can be cast to size_t.
  if (d.Width < 1 || d.Height < 1 || d.Width > 65535 || d.Height > 65535)
    return VK_ERR_CMP_STAMP;
  // YCbCr needs the subsampling tag itself: Describe lets a present tag through only as 2 x 1, the
  // layout the loop below unpacks, whereas the default would be 2 x 2.
  if (d.Orientation != 1 || d.TotalBits != 24 || d.SamplesPerPixel != 3 || d.PlanarConfiguration != 1 ||
      (d.Photometric != 2 && d.Photometric != 6) || (d.Photometric == 6 && !x.thumbnail.Find(530)))
    return VK_ERR_CMP_142;
  std::vector<uint8_t> data;
  // The strips are joined first, so a row may be addressed by y * rowBytes wherever the strip
  // borders fall.
  for (const std::vector<uint8_t>& s : x.stripThumbnail)
    data.insert(data.end(), s.begin(), s.end());
  const size_t width = static_cast<size_t>(d.Width), height = static_cast<size_t>(d.Height);
  // For 160 pixels this is 480 bytes of RGB, or 80 units of 4 bytes = 320 of YCbCr.
  const size_t rowBytes = static_cast<size_t>(GetBytesPerRead(&d));
  if (data.size() < rowBytes * height)
    return VK_ERR_FILE_READ;
  std::vector<uint8_t> rgb(width * height * 3);
  if (d.Photometric == 2) {
    memcpy(rgb.data(), data.data(), rgb.size());
  } else {
    for (size_t y = 0; y < height; y++) {
      const uint8_t* p = data.data() + y * rowBytes;
      // One unit of 4 bytes covers two pixels sharing Cb and Cr. An odd width of 5 takes 3 units,
      // and the inner loop drops the last unit's second Y.
      for (size_t ux = 0; ux * 2 < width; ux++, p += 4) {
        int cb = p[2] - 128, cr = p[3] - 128;
        for (size_t i = 0; i < 2 && ux * 2 + i < width; i++) {
          int v = p[i];
          uint8_t* o = &rgb[(y * width + ux * 2 + i) * 3];
          // Adding 0.5 rounds before the cast: v = 100 and cr = 20 give 128.54, stored as 128.
          // Clamp catches results outside 0..255.
          o[0] = Clamp(static_cast<int>(v + 1.402 * cr + 0.5));
          o[1] = Clamp(static_cast<int>(v - 0.344136 * cb - 0.714136 * cr + 0.5));
          o[2] = Clamp(static_cast<int>(v + 1.772 * cb + 0.5));
        }
      }
    }
  }
  return MakeBitmap(bitmap, d.Width, d.Height, 24, VK_ORDER_RGB, nullptr, rgb.data());
}

// JFIF and JFXX APP0 thumbnails.
int32_t App0Thumbnail(const std::vector<uint8_t>& p, BITMAPHANDLE* bitmap) {
  if (p.size() > 13 && memcmp(p.data(), "JFIF\0", 5) == 0) {
    uint32_t w = p[12], h = p[13];
    if (w == 0 || h == 0 || p.size() < 14 + size_t(w) * h * 3)
      return 0;
    // Bytes 5 and 6 hold the JFIF version: 1.01 selects BGR order, any other version RGB.
    int32_t order = ((p[5] << 8) | p[6]) == 0x0101 ? VK_ORDER_BGR : VK_ORDER_RGB;
    return MakeBitmap(bitmap, int32_t(w), int32_t(h), 24, order, nullptr, p.data() + 14);
  }
  if (p.size() > 7 && memcmp(p.data(), "JFXX\0", 5) == 0) {
    // Byte 5 is the extension code: 0x10 holds a JPEG stream from byte 6 on, 0x11 a 768-byte
    // palette and index rows, 0x13 RGB rows. Other codes, and pixel data shorter than its
    // dimensions need, end in 0.
    if (p[5] == 0x10)
      return CmpLoadStampFromMemory(bitmap, p.data() + 6, p.size() - 6, VK_ORDER_BGR);
    uint32_t w = p[6], h = p[7];
    if (w == 0 || h == 0)
      return 0;
    if (p[5] == 0x13 && p.size() >= 8 + size_t(w) * h * 3)
      return MakeBitmap(bitmap, int32_t(w), int32_t(h), 24, VK_ORDER_RGB, nullptr, p.data() + 8);
    if (p[5] == 0x11 && p.size() >= 8 + 768 + size_t(w) * h) {
      VK_RGBQUAD palette[256];
      // The palette is stored as R, G, B while the initializer starts with the third byte: entry 1
      // takes bytes 13, 12 and 11.
      for (int i = 0; i < 256; i++)
        palette[i] = {p[8 + i * 3 + 2], p[8 + i * 3 + 1], p[8 + i * 3], 0};
      return MakeBitmap(bitmap, int32_t(w), int32_t(h), 8, VK_ORDER_RGB, palette, p.data() + 8 + 768);
    }
  }
  return 0;
}

// Dots per inch of the file's JFIF density, 0 when it gives none.
int32_t Dpi(int32_t units, int32_t value) { return units == 1 ? value : units == 2 ? (value * 254 + 50) / 100 : 0; }

// A CMP file's stamp block: width, height, 8 or 24 bits, a palette for 8
// bits, then rows top row first, colour order 0.
int32_t CmpFileStamp(const char* path, BITMAPHANDLE* bitmap) {
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return VK_ERR_FILE_NOT_OPENED;
  uint8_t headBytes[kCmpNewFormBytes + 3];
  const ssize_t got = pread(fd, headBytes, sizeof headBytes, 0);
  CmpHeaderInfo h;
  int32_t status = got < 0 ? VK_ERR_FILE_READ : CmpParseHeader(headBytes, static_cast<size_t>(got), &h);
  std::vector<uint8_t> block;
  if (status == 0 && h.StampSize >= 3) {
    // At most 255 x 255 pixels of 24 bits: the block is read only when its
    // head says it fits.
    uint8_t stampHead[3];
    if (pread(fd, stampHead, 3, h.StampOffset) != 3) {
      status = VK_ERR_FILE_READ;
    } else {
      const int64_t w = stampHead[0], ht = stampHead[1], bpp = stampHead[2];
      // Computed in 64 bits from the block's own head: 100 x 80 at 8 bits needs 3 + 768 + 8000 =
      // 8771 bytes. If that exceeds StampSize, or the depth or size is unusable, the block stays
      // empty and VK_ERR_CMP_STAMP follows.
      const int64_t need = 3 + (bpp == 8 ? 768 : 0) + w * ht * (bpp / 8);
      if ((bpp == 8 || bpp == 24) && w > 0 && ht > 0 && need <= h.StampSize) {
        block.resize(static_cast<size_t>(need));
        if (pread(fd, block.data(), block.size(), h.StampOffset) != static_cast<ssize_t>(block.size()))
          status = VK_ERR_FILE_READ;
      }
    }
  }
  close(fd);
  if (status != 0)
    return status;
  if (block.empty())
    return VK_ERR_CMP_STAMP;
  const int32_t w = block[0], ht = block[1], bpp = block[2];
  int32_t made;
  if (bpp == 24) {
    made = MakeBitmap(bitmap, w, ht, 24, VK_ORDER_RGB, nullptr, block.data() + 3);
  } else {
    VK_RGBQUAD palette[256];
    for (int i = 0; i < 256; i++)
      palette[i] = {block[3 + i * 3 + 2], block[3 + i * 3 + 1], block[3 + i * 3], 0};
    made = MakeBitmap(bitmap, w, ht, 8, VK_ORDER_RGB, palette, block.data() + 3 + 768);
  }
  if (made != kStampFound)
    return VK_ERR_NO_MEMORY;
  if (h.XResolution > 0 && h.YResolution > 0)
    bitmap->XResolution = h.XResolution, bitmap->YResolution = h.YResolution;
  bitmap->ViewPerspective = 1;
  return VK_SUCCESS;
}

int32_t GetStamp(CmpStampRecord* r) {
  if (!r || !r->FileName || !r->Bitmap)
    return VK_ERR_INVALID_PARAMETER;
  // CMP files are taken out first, since CmpReadMetaHead without its `cmp` argument does not walk
  // them.
  if (CmpIsCmpFile(r->FileName)) {
    r->Bitmap->Flags &= ~VK_BMF_ALLOCATED;
    return CmpFileStamp(r->FileName, r->Bitmap);
  }
  JpegHead head;
  int32_t status = CmpReadMetaHead(r->FileName, &head, VK_ERR_FILE_NOT_OPENED);
  if (status != 0)
    return status;
  BITMAPHANDLE* bitmap = r->Bitmap;
  // The flag is the search's result, so one left set by the caller would look like a stamp.
  // Nothing is freed here: the record must not own pixels on entry.
  bitmap->Flags &= ~VK_BMF_ALLOCATED;
  int32_t units = 0, xDensity = 0, yDensity = 0;
  status = VK_ERR_CMP_STAMP;
  // Segments are tried in file order and the first thumbnail that decodes ends the search. A
  // density therefore counts only if its JFIF segment comes no later than that thumbnail.
  for (const JpegSegment& s : head.segments) {
    const std::vector<uint8_t>& p = s.payload;
    int32_t found = 0;
    if (s.marker == 0xE0) {
      if (p.size() >= 12 && memcmp(p.data(), "JFIF\0", 5) == 0)
        units = p[7], xDensity = (p[8] << 8) | p[9], yDensity = (p[10] << 8) | p[11];
      found = App0Thumbnail(p, bitmap);
    } else if (CmpIsExifSegment(s)) {
      TifComExif x;
      if (TifComReadIfdFromBuffer(p.data() + 6, p.size() - 6, &x) == VK_SUCCESS && x.hasThumbnail) {
        if (!x.jpegThumbnail.empty())
          found = CmpLoadStampFromMemory(bitmap, x.jpegThumbnail.data(), x.jpegThumbnail.size(), VK_ORDER_BGR);
        else if (!x.stripThumbnail.empty())
          found = RawExifThumbnail(x, bitmap);
      }
    } else if (s.marker == 0xED && p.size() > 13) {
      const uint8_t* data = p.data();
      // The lookup takes pointer and size by address and narrows them to the resource, so both are
      // set back to the whole payload before the second number is tried.
      int32_t size = static_cast<int32_t>(p.size());
      // The thumbnail resource: a 28-byte header, then a JFIF stream.
      if ((TifComFindPhotoshopResource(&data, &size, 1036) == 1 ||
           (data = p.data(), size = static_cast<int32_t>(p.size()), TifComFindPhotoshopResource(&data, &size, 1033) == 1)) &&
          size > 28)
        found = CmpLoadStampFromMemory(bitmap, data + 28, static_cast<size_t>(size - 28), VK_ORDER_BGR);
    }
    if (found == kStampFound && (bitmap->Flags & VK_BMF_ALLOCATED))
      break;
    // The last decoding failure is kept and reported if no later segment succeeds; "no stamp" does
    // not overwrite it.
    if (found < 0 && found != VK_ERR_CMP_STAMP)
      status = found;  // a thumbnail that would not decode
  }
  if (!(bitmap->Flags & VK_BMF_ALLOCATED))
    return status;
  // Both densities must convert: units 2 with 118 dots per centimetre gives (118 * 254 + 50) / 100
  // = 300. Otherwise the bitmap keeps the resolution it has.
  if (Dpi(units, xDensity) > 0 && Dpi(units, yDensity) > 0)
    bitmap->XResolution = Dpi(units, xDensity), bitmap->YResolution = Dpi(units, yDensity);
  bitmap->ViewPerspective = 1;
  return VK_SUCCESS;
}

}  // namespace

extern "C" VK_EXPORT int GetBytesPerRead(const ExifThumbnailDescription* d) {
  if (!d || d->Width < 0)
    return VK_ERR_INVALID_PARAMETER;
  int64_t width = d->Width;
  // Other than for YCbCr, the pixel bits without the extra samples are rounded up to whole bytes:
  // 5 pixels of 1 bit take 1 byte.
  if (d->Photometric != 6)
    return static_cast<int>((width * (d->TotalBits - d->ExtraSampleBits) + 7) / 8);
  int64_t h = d->YCbCrSubsampling[0] > 0 ? d->YCbCrSubsampling[0] : 2;
  int64_t v = d->YCbCrSubsampling[1] > 0 ? d->YCbCrSubsampling[1] : 2;
  // A data unit holds h * v luma samples and one Cb and Cr, and a partial unit counts whole: width
  // 5 at 2 x 1 gives 3 * 4 = 12 bytes, at 2 x 2 it gives 3 * 6 = 18.
  return static_cast<int>((width + h - 1) / h * (h * v + 2));
}

extern "C" VK_EXPORT int fltGetStampCMP(CmpStampRecord* record) {
  // The guard turns exceptions, such as a failed vector allocation, into a status, so none crosses
  // the C interface.
  return CmpMetaGuard([&] { return GetStamp(record); });
}
