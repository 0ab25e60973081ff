#include <gif_lib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <memory>

#include "ByteReader.h"
#include "CodecLibrary.h"
#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

// giflib is opened by the first GIF picture.
#define VKFIL_GIF_ENTRIES(X) \
  X(DGifCloseFile) X(DGifExtensionToGCB) X(DGifGetCode) X(DGifGetCodeNext) X(DGifGetExtension)      \
  X(DGifGetExtensionNext) X(DGifGetImageDesc) X(DGifGetLine) X(DGifGetRecordType) X(DGifOpen)                      \
  X(DGifSavedExtensionToGCB) X(DGifSlurp) X(EGifCloseFile) X(EGifGCBToExtension) X(EGifOpen)        \
  X(EGifPutExtension) X(EGifPutImageDesc) X(EGifPutLine) X(EGifPutScreenDesc) X(EGifSetGifVersion)  \
  X(GifFreeMapObject) X(GifMakeMapObject) X(GifQuantizeBuffer)
VKFIL_CODEC_TABLE(GifLibrary, Gif, VKFIL_GIF_ENTRIES, "libgif.so.7", "libgif.so")

// Below, every call goes through the table; the entry points check that it
// loaded before the first.
#define DGifCloseFile Gif()->DGifCloseFile
#define DGifExtensionToGCB Gif()->DGifExtensionToGCB
#define DGifGetCode Gif()->DGifGetCode
#define DGifGetCodeNext Gif()->DGifGetCodeNext
#define DGifGetExtension Gif()->DGifGetExtension
#define DGifGetExtensionNext Gif()->DGifGetExtensionNext
#define DGifGetImageDesc Gif()->DGifGetImageDesc
#define DGifGetLine Gif()->DGifGetLine
#define DGifGetRecordType Gif()->DGifGetRecordType
#define DGifOpen Gif()->DGifOpen
#define DGifSavedExtensionToGCB Gif()->DGifSavedExtensionToGCB
#define DGifSlurp Gif()->DGifSlurp
#define EGifCloseFile Gif()->EGifCloseFile
#define EGifGCBToExtension Gif()->EGifGCBToExtension
#define EGifOpen Gif()->EGifOpen
#define EGifPutExtension Gif()->EGifPutExtension
#define EGifPutImageDesc Gif()->EGifPutImageDesc
#define EGifPutLine Gif()->EGifPutLine
#define EGifPutScreenDesc Gif()->EGifPutScreenDesc
#define EGifSetGifVersion Gif()->EGifSetGifVersion
#define GifFreeMapObject Gif()->GifFreeMapObject
#define GifMakeMapObject Gif()->GifMakeMapObject
#define GifQuantizeBuffer Gif()->GifQuantizeBuffer

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  if (count < 0) return 0;
  return static_cast<int>(static_cast<PassingInput*>(gif->UserData)->Read(out, static_cast<size_t>(count)));
}

int WriteToVector(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + count);
  } catch (...) {
    return 0;
  }
  return count;
}

struct DecoderCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

// One LZW code of at least one bit stands for at most 4096 pixels, so no
// byte of image data can yield more than this many pixels.
constexpr int64_t kMaxPixelsPerByte = 8 * 4096;

// Walks the blocks before the library decodes anything: a frame or screen
// larger than the file's bytes could ever fill marks the file as damaged, so
// a short file cannot make the decoder allocate for pixels it does not hold.
// Blocks the walk does not reach are left to the library. Without frames,
// only the screen is measured: a decode of rows allocates none for a frame,
// and no frame of more pixels than its bytes can code decodes to its end.
bool PlausibleSizes(const uint8_t* data, size_t size, bool frames, const PageIndex* index) {
  ByteReader r(data, size);
  size_t handedBack = 0;
  uint16_t sw = 0, sh = 0;
  uint8_t flags = 0, skip = 0;
  if (!r.Skip(6) || !r.U16(sw) || !r.U16(sh) || !r.U8(flags) || !r.U8(skip) || !r.U8(skip)) return true;
  const int64_t budget = static_cast<int64_t>(size) * kMaxPixelsPerByte;
  if (int64_t(sw) * sh > budget) return false;
  if (!frames) return true;
  if ((flags & 0x80) && !r.Skip(3u << ((flags & 7) + 1))) return true;
  auto subBlocks = [&](int64_t& bytes) -> bool {
    for (;;) {
      HandBackPassed(index, handedBack, r.Position());
      uint8_t n = 0;
      if (!r.U8(n)) return false;
      if (!n) return true;
      bytes += n;
      if (!r.Skip(n)) {
        bytes -= n - static_cast<int64_t>(r.Remaining());
        return false;
      }
    }
  };
  for (;;) {
    uint8_t kind = 0;
    if (!r.U8(kind) || kind == 0x3B) return true;
    int64_t bytes = 0;
    if (kind == 0x21) {
      if (!r.Skip(1) || !subBlocks(bytes)) return true;
    } else if (kind == 0x2C) {
      uint16_t fw = 0, fh = 0;
      uint8_t local = 0;
      if (!r.Skip(4) || !r.U16(fw) || !r.U16(fh) || !r.U8(local)) return true;
      if ((local & 0x80) && !r.Skip(3u << ((local & 7) + 1))) return true;
      const bool whole = r.Skip(1) && subBlocks(bytes);
      if (int64_t(fw) * fh > bytes * kMaxPixelsPerByte) return false;
      if (!whole) return true;
    } else {
      return true;
    }
  }
}

int DepthForColors(int colors) { return colors <= 2 ? 1 : colors <= 16 ? 4 : 8; }

void SetDetails(ImageDetails& details, int32_t frames) {
  details.codec = Codec::Gif;
  details.format = VK_FMT_GIF;
  details.pages = frames;
  std::strcpy(details.compression, "LZW");
}

using GifHandle = std::unique_ptr<GifFileType, DecoderCloser>;

// The decoder over in, once the file's sizes are found plausible (frames:
// every frame's before any is decoded; a walk that reads the whole file).
int OpenGif(PassingInput& input, GifHandle& gif, bool frames) {
  if (!Gif()) return VK_ERR_NOT_AVAILABLE;
  const MemoryInput& in = input.in;
  if (in.size < 6 || std::memcmp(in.data, "GIF8", 4) != 0) return VK_ERR_FORMAT;
  if (!PlausibleSizes(in.data, in.size, frames, input.index)) return VK_ERR_FORMAT;
  int err = 0;
  gif.reset(DGifOpen(&input, ReadFromMemory, &err));
  if (!gif) return VK_ERR_FORMAT;
  if (static_cast<int64_t>(gif->SWidth) * gif->SHeight > kMaxPixels) return VK_ERR_FORMAT;
  return VK_SUCCESS;
}

// What a description needs of frame `page` (1-based), taken from the block
// structure: the coded pixels are passed over, never decoded, so a short
// file of large frames costs no more to describe than its bytes.
int GifDescribe(GifFileType* gif, int32_t page, Picture& pic, ImageDetails& details) {
  int frames = 0, colors = 0, transparent = NO_TRANSPARENT_COLOR, pending = NO_TRANSPARENT_COLOR;
  int32_t frameWidth = 0, frameHeight = 0;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif, &type) != GIF_OK) return VK_ERR_FORMAT;
    GifByteType* block = nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      if (DGifGetExtension(gif, &code, &block) != GIF_OK) return VK_ERR_FORMAT;
      GraphicsControlBlock gcb;
      if (code == GRAPHICS_EXT_FUNC_CODE && block && DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
        pending = gcb.TransparentColor;
      while (block)
        if (DGifGetExtensionNext(gif, &block) != GIF_OK) return VK_ERR_FORMAT;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif) != GIF_OK) return VK_ERR_FORMAT;
      if (++frames == page) {
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map) return VK_ERR_FORMAT;
        colors = map->ColorCount;
        transparent = pending;
        frameWidth = gif->Image.Width;
        frameHeight = gif->Image.Height;
      }
      pending = NO_TRANSPARENT_COLOR;  // a control block belongs to the frame after it
      int codeSize = 0;
      if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return VK_ERR_FORMAT;
      while (block)
        if (DGifGetCodeNext(gif, &block) != GIF_OK) return VK_ERR_FORMAT;
    }
  }
  if (frames < 1) return VK_ERR_FORMAT;
  if (page > frames) return VK_ERR_PAGE_RANGE;
  SetDetails(details, frames);
  pic.transparentIndex = transparent < colors ? transparent : -1;
  return pic.Allocate(gif->SWidth > 0 ? gif->SWidth : frameWidth, gif->SHeight > 0 ? gif->SHeight : frameHeight,
                      DepthForColors(colors));
}

// The frame's colours, as many entries as an 8-bit picture has.
void SetPalette(Picture& pic, const ColorMapObject* map) {
  pic.palette.assign(256, VK_RGBQUAD{});
  for (int i = 0; i < map->ColorCount && i < 256; ++i)
    pic.palette[i] = VK_RGBQUAD{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red, 0};
}

// What the screen shows where the frame does not reach.
int FillIndex(const GifFileType* gif, int transparent, int colors) {
  const int fill = transparent != NO_TRANSPARENT_COLOR ? transparent : gif->SBackGroundColor;
  return fill < colors ? fill : 0;
}

// A frame the whole decode would refuse to hold.
bool FrameSizeHeld(const GifImageDesc& frame) {
  return frame.Width > 0 && frame.Height > 0 && frame.Width <= INT_MAX / frame.Height;
}

// The whole decode takes a frame's transparency from the first graphics
// control block of those since the frame before it.
struct FrameControl {
  bool seen = false;
  int transparent = NO_TRANSPARENT_COLOR;
};

int ReadExtension(GifFileType* gif, FrameControl* control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) != GIF_OK) return VK_ERR_FORMAT;
  if (control && code == GRAPHICS_EXT_FUNC_CODE && block && !control->seen) {
    control->seen = true;
    GraphicsControlBlock gcb;
    if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) control->transparent = gcb.TransparentColor;
  }
  while (block)
    if (DGifGetExtensionNext(gif, &block) != GIF_OK) return VK_ERR_FORMAT;
  return VK_SUCCESS;
}

// A frame after the one shown is still decoded, as the whole decode does:
// damage in it fails the file.
int PassOverFrame(GifFileType* gif, std::vector<GifPixelType>& line) {
  const GifImageDesc& frame = gif->Image;
  line.resize(static_cast<size_t>(frame.Width));
  for (int y = 0; y < frame.Height; ++y)
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return VK_ERR_FORMAT;
  return VK_SUCCESS;
}

// The screen rows of the first frame, each composed and packed as the whole
// decode's picture holds it. An interlaced frame's rows come in four passes,
// the last after half of the frame: it is decoded whole.
int SendFirstFrame(GifFileType* gif, const FrameControl& control, Picture& head, const PictureRowSink& rows) {
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!map) return VK_ERR_FORMAT;
  if (frame.Interlace) return VK_ERR_NOT_AVAILABLE;
  const int32_t w = gif->SWidth > 0 ? gif->SWidth : frame.Width;
  const int32_t h = gif->SHeight > 0 ? gif->SHeight : frame.Height;
  const int colors = map->ColorCount;
  const int depth = DepthForColors(colors);
  head.headerOnly = true;
  int st = head.Allocate(w, h, depth);
  if (st != VK_SUCCESS) return st;
  SetPalette(head, map);
  head.palette.resize(1u << depth);
  head.transparentIndex = control.transparent < colors ? control.transparent : -1;
  const uint8_t fill = static_cast<uint8_t>(FillIndex(gif, control.transparent, colors));
  std::vector<uint8_t> indices(static_cast<size_t>(w)), packed(static_cast<size_t>(head.stride));
  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  int32_t y = 0;
  auto send = [&](const GifPixelType* src) -> int {
    std::fill(indices.begin(), indices.end(), fill);
    for (int32_t x = 0; src && x < frame.Width && frame.Left + x < w; ++x)
      indices[frame.Left + x] = src[x] < colors ? src[x] : 0;
    // The bits past the last pixel stay as allocated: zero.
    if (depth == 8) std::memcpy(packed.data(), indices.data(), indices.size());
    else for (int32_t x = 0; x < w; ++x) PutIndex(packed.data(), x, depth, indices[x]);
    return rows(head, packed.data(), y++);
  };
  while (st == VK_SUCCESS && y < std::min<int32_t>(frame.Top, h)) st = send(nullptr);
  for (int32_t fy = 0; st == VK_SUCCESS && fy < frame.Height; ++fy) {
    if (DGifGetLine(gif, line.data(), frame.Width) != GIF_OK) return VK_ERR_FORMAT;
    if (frame.Top + fy < h) st = send(line.data());
  }
  while (st == VK_SUCCESS && y < h) st = send(nullptr);
  return st;
}

}  // namespace

int GifDecode(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
              const PageIndex* index) {
  PassingInput in{{data, size, 0}, index};
  GifHandle gif;
  const int opened = OpenGif(in, gif, true);
  if (opened != VK_SUCCESS) return opened;
  if (page < 1) page = 1;
  if (pic.headerOnly) return GifDescribe(gif.get(), page, pic, details);
  if (DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1) return VK_ERR_FORMAT;
  if (page > gif->ImageCount) return VK_ERR_PAGE_RANGE;
  const SavedImage& frame = gif->SavedImages[page - 1];
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  if (!map || !frame.RasterBits) return VK_ERR_FORMAT;
  GraphicsControlBlock gcb;
  gcb.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif.get(), page - 1, &gcb);
  const int32_t w = gif->SWidth > 0 ? gif->SWidth : frame.ImageDesc.Width;
  const int32_t h = gif->SHeight > 0 ? gif->SHeight : frame.ImageDesc.Height;
  const int depth = DepthForColors(map->ColorCount);
  SetDetails(details, gif->ImageCount);
  const int transparent = gcb.TransparentColor < map->ColorCount ? gcb.TransparentColor : -1;
  int st = pic.Allocate(w, h, 8);
  if (st != VK_SUCCESS) return st;
  // The rows' padding stays zero, as a file's row padding should.
  const int fill = FillIndex(gif.get(), gcb.TransparentColor, map->ColorCount);
  for (int32_t y = 0; y < h; ++y) std::memset(pic.Row(y), fill, static_cast<size_t>(w));
  const int32_t left = frame.ImageDesc.Left, top = frame.ImageDesc.Top;
  for (int32_t y = 0; y < frame.ImageDesc.Height; ++y) {
    if (top + y < 0 || top + y >= h) continue;
    const GifByteType* src = frame.RasterBits + static_cast<size_t>(y) * frame.ImageDesc.Width;
    uint8_t* dst = pic.Row(top + y);
    for (int32_t x = 0; x < frame.ImageDesc.Width; ++x) {
      if (left + x < 0 || left + x >= w) continue;
      dst[left + x] = src[x] < map->ColorCount ? src[x] : 0;
    }
  }
  SetPalette(pic, map);
  pic.transparentIndex = transparent;
  if (depth < 8) {
    Picture narrow;
    st = ConvertDepthIndexed(pic, depth, narrow);
    if (st != VK_SUCCESS) return st;
    pic = std::move(narrow);
  }
  return VK_SUCCESS;
}

int GifDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                  const PictureRowSink& rows, const PageIndex* index) {
  PassingInput in{{data, size, 0}, index};
  GifHandle gif;
  // Rows go out as the file is read, front to back, its pages handed back
  // behind: no walk of the whole file first.
  int st = OpenGif(in, gif, false);
  if (st != VK_SUCCESS) return st;
  FrameControl control;
  int frames = 0;
  std::vector<GifPixelType> line;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(gif.get(), &type) != GIF_OK) return VK_ERR_FORMAT;
    if (type == EXTENSION_RECORD_TYPE) {
      st = ReadExtension(gif.get(), frames == 0 ? &control : nullptr);
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) != GIF_OK || !FrameSizeHeld(gif->Image)) return VK_ERR_FORMAT;
      st = ++frames == 1 ? SendFirstFrame(gif.get(), control, head, rows) : PassOverFrame(gif.get(), line);
    }
    if (st != VK_SUCCESS) return st;
  }
  if (frames < 1) return VK_ERR_FORMAT;
  SetDetails(details, frames);
  return VK_SUCCESS;
}

int32_t GifRowDepth(const uint8_t* data, size_t size) {
  // Frame 1's descriptor decides; its first row ends the probe.
  return FirstRowDepth([&](Picture& head, ImageDetails& details, const PictureRowSink& rows) {
    return GifDecodeRows(data, size, head, details, rows);
  });
}

int GifEncode(const Picture& src, std::vector<uint8_t>& out) {
  if (!Gif()) return VK_ERR_NOT_AVAILABLE;
  // Indices of one byte per pixel plus a palette of a power-of-two size.
  const int32_t w = src.width, h = src.height;
  std::vector<uint8_t> indices(static_cast<size_t>(w) * h);
  std::vector<GifColorType> colors;
  int transparent = -1;
  if (src.bpp <= 8) {
    Picture wide;
    int st = ConvertDepthIndexed(src, 8, wide);
    if (st != VK_SUCCESS) return st;
    for (int32_t y = 0; y < h; ++y) std::memcpy(&indices[static_cast<size_t>(y) * w], wide.Row(y), w);
    for (size_t i = 0; i < (1u << src.bpp); ++i) {
      const VK_RGBQUAD q = i < src.palette.size() ? src.palette[i] : VK_RGBQUAD{};
      colors.push_back(GifColorType{q.rgbRed, q.rgbGreen, q.rgbBlue});
    }
    transparent = src.transparentIndex;
  } else {
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * 4);
    std::map<uint32_t, uint8_t> seen;
    bool exact = true;
    for (int32_t y = 0; y < h && exact; ++y) {
      RowToBgra(src, y, bgra.data());
      for (int32_t x = 0; x < w; ++x) {
        const uint32_t key = bgra[4 * x] | (bgra[4 * x + 1] << 8) | (bgra[4 * x + 2] << 16);
        auto it = seen.find(key);
        if (it == seen.end()) {
          if (seen.size() == 256) { exact = false; break; }
          it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
          colors.push_back(GifColorType{bgra[4 * x + 2], bgra[4 * x + 1], bgra[4 * x]});
        }
        indices[static_cast<size_t>(y) * w + x] = it->second;
      }
    }
    if (!exact) {
      std::vector<GifByteType> r(indices.size()), g(indices.size()), b(indices.size());
      for (int32_t y = 0; y < h; ++y) {
        RowToBgra(src, y, bgra.data());
        for (int32_t x = 0; x < w; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          b[i] = bgra[4 * x], g[i] = bgra[4 * x + 1], r[i] = bgra[4 * x + 2];
        }
      }
      int count = 256;
      colors.assign(256, GifColorType{0, 0, 0});
      if (GifQuantizeBuffer(static_cast<unsigned>(w), static_cast<unsigned>(h), &count, r.data(), g.data(),
                            b.data(), indices.data(), colors.data()) != GIF_OK)
        return VK_ERR_NO_MEMORY;
      colors.resize(count);
    }
  }
  int bits = 1;
  while ((1u << bits) < colors.size()) ++bits;
  colors.resize(1u << bits, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(1 << bits, colors.data());
  if (!map) return VK_ERR_NO_MEMORY;
  out.clear();
  int err = 0;
  GifFileType* gif = EGifOpen(&out, WriteToVector, &err);
  if (!gif) {
    GifFreeMapObject(map);
    return VK_ERR_NO_MEMORY;
  }
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, bits, 0, map) == GIF_OK;
  if (ok && transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = transparent;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
  for (int32_t y = 0; ok && y < h; ++y)
    ok = EGifPutLine(gif, &indices[static_cast<size_t>(y) * w], w) == GIF_OK;
  if (EGifCloseFile(gif, &err) != GIF_OK) ok = false;
  GifFreeMapObject(map);
  return ok ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

}  // namespace vkfil

// Sources joined after this one in a unity batch see the library's own names.
#undef DGifCloseFile
#undef DGifExtensionToGCB
#undef DGifGetCode
#undef DGifGetCodeNext
#undef DGifGetExtension
#undef DGifGetExtensionNext
#undef DGifGetImageDesc
#undef DGifGetLine
#undef DGifGetRecordType
#undef DGifOpen
#undef DGifSavedExtensionToGCB
#undef DGifSlurp
#undef EGifCloseFile
#undef EGifGCBToExtension
#undef EGifOpen
#undef EGifPutExtension
#undef EGifPutImageDesc
#undef EGifPutLine
#undef EGifPutScreenDesc
#undef EGifSetGifVersion
#undef GifFreeMapObject
#undef GifMakeMapObject
#undef GifQuantizeBuffer
