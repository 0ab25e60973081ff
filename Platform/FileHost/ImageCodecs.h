// Picture codecs of the host: PNG, JPEG, TIFF, BMP, GIF, WMF and EMF, over bytes in
// memory (file I/O happens elsewhere, through the kernel's redirection).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "ByteReader.h"
#include "ByteSink.h"
#include "Picture.h"
#include "vkfil.h"

namespace vkfil {

enum class Codec { None, Png, Jpeg, Tiff, Bmp, Gif, Wmf, Emf, Pict };

// What a decode tells besides the pixels.
struct ImageDetails {
  Codec codec = Codec::None;
  int32_t format = 0;     // host format id the file is reported as
  int32_t pages = 1;
  char compression[20] = {};
};

// What a multi-page file's first decode learns for the pages after it: where
// each TIFF page's directory starts, so that no page walks the chain again.
struct PageIndex {
  bool walked = false;
  std::vector<uint64_t> tiffDirectories;
  // Bytes the TIFF decoder has read through this index; pages may load at once.
  std::atomic<uint64_t> bytesRead{0};
  // Set where the bytes are a mapped file's: hands back the whole pages of
  // bytes [from, to), which a decoder reading front to back has passed, and
  // answers where the bytes not handed back begin (from again when none).
  std::function<size_t(size_t from, size_t to)> pagesRead;
};

// A reader of bytes front to back now at pos: with an index whose pagesRead
// is set, the pages before pos go back every MiB (the reader keeps copies
// of what it still needs).
inline void HandBackPassed(const PageIndex* index, size_t& handedBack, size_t pos) {
  constexpr size_t kBytesBetweenReturns = size_t(1) << 20;
  if (!index || !index->pagesRead || pos < handedBack || pos - handedBack < kBytesBetweenReturns) return;
  handedBack = index->pagesRead(handedBack, pos);
}

// A C library's input: bytes in memory, and for a mapped file the pages it
// has read past handed back as it goes (the library keeps what it needs).
struct PassingInput {
  MemoryInput in;
  const PageIndex* index = nullptr;
  size_t handedBack = 0;
  // Copies up to count bytes; the number copied.
  size_t Read(void* out, size_t count) {
    const size_t got = in.Read(out, count);
    HandBackPassed(index, handedBack, in.pos);
    return got;
  }
};

// A packed row y of the picture head describes (top-down); a status other
// than VK_SUCCESS stops the decode.
using PictureRowSink = std::function<int(const Picture& head, const uint8_t* row, int32_t y)>;

// The depth of the first row decodeRows hands its sink, the decode stopped
// there; 0 where it gives none.
int32_t FirstRowDepth(
    const std::function<int(Picture& head, ImageDetails& details, const PictureRowSink& rows)>& decodeRows);

Codec DetectCodec(const uint8_t* data, size_t size);
Codec CodecForFormat(int32_t format);

// Decodes page (1-based) into pic. VK_ERR_FORMAT for damaged or foreign data.
// With an index, pages after the first reuse what the first decode learnt.
int DecodeImage(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
                PageIndex* index = nullptr);
// The same for a picture file the host was asked to open (not a picture
// inside a document): JPEG files take JpegDecodeFile.
int DecodeImageFile(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
                    PageIndex* index = nullptr);
// Encodes pic as format (VK_FMT_*). VK_ERR_NOT_AVAILABLE for formats not here.
int EncodeImage(const Picture& pic, int32_t format, int32_t quality, std::vector<uint8_t>& out);

int PngDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details);
// The two roads PngDecode takes: a plain grey page read whole (false, pic
// untouched, for every file it does not take), else libpng. The whole read
// checks every chunk's and the stream's checksum, but its inflate reads the
// reserved length codes 286 and 287 and distance codes 30 and 31 where zlib
// refuses them: such a stream, with its checksum right, loads.
bool PngDecodePlainGrey(const uint8_t* data, size_t size, Picture& pic);
int PngDecodeWithLibpng(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details);
// The pixels PngDecode gives, handed to rows as libpng decodes them, head
// holding the sizes, depth, palette and resolution only.
// VK_ERR_NOT_AVAILABLE for the files to decode whole (interlaced, alpha,
// transparency, more than 24 bits a pixel) and for damaged ones, whose
// status the whole decode tells; rows may have gone out by then.
// With an index whose pagesRead is set, the file's pages go back as libpng
// reads past them.
int PngDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details, const PictureRowSink& rows,
                  const PageIndex* index = nullptr);
// The depth of the rows PngDecodeRows hands over, from the header and the
// first row; 0 where it would answer VK_ERR_NOT_AVAILABLE.
int32_t PngRowDepth(const uint8_t* data, size_t size);
int PngEncode(const Picture& pic, std::vector<uint8_t>& out);
// The same into a sink as the rows are coded (a file written as it goes).
int PngEncodeTo(const Picture& pic, ByteSink& sink);
int JpegDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details);
// A JPEG file's pixels come from the JPEG plug-in when it is installed
// (CMYK files excepted); without it, or for header reads, JpegDecode.
int JpegDecodeFile(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details);
// True where JpegDecodeFile's pixels come from the plug-in's whole decode
// (frames the host's library cannot read; every plug-in frame where the
// plug-in has no band decode): the JPEG files whose rows cannot be handed
// over as decoded.
bool PluginDecodesWhole(const uint8_t* data, size_t size);
// The depth of the rows JpegDecodeFileRows hands over, from the header; 0
// where the file is decoded whole.
int32_t JpegRowDepth(const uint8_t* data, size_t size);
// The pixels JpegDecodeFile gives, handed to rows as they are decoded (the
// plug-in's band by band), head holding the sizes, depth, palette and
// resolution only. VK_ERR_NOT_AVAILABLE for the files the plug-in decodes
// whole (nothing decoded) and for a progressive file whose passes come one
// after another (rows may have gone out by then).
int JpegDecodeFileRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                       const PictureRowSink& rows);
// A JPEG file's description from the plug-in's fltInfoCMP over the open
// redirected file (format ids 98/101 for Exif, view perspective, Exif
// resolution); VK_ERR_NOT_AVAILABLE without the plug-in.
int JpegDescribeFile(int64_t file, const FilterLoadOptions* options, FilterFileInfo& info);
// The format ids the JPEG plug-in reports for JPEG streams.
bool IsPluginJpegFormat(int32_t format);
int JpegEncode(const Picture& pic, int32_t quality, std::vector<uint8_t>& out);
int TiffDecode(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
               PageIndex* index = nullptr);
// The pixels TiffDecode gives, handed to rows scanline by scanline, head
// holding the sizes, depth, palette and resolution only.
// VK_ERR_NOT_AVAILABLE (nothing decoded) for the pages to decode whole:
// tiled, separate planes, 2 or 16-bit samples, alpha, and the colour kinds
// libtiff's RGBA reader converts. A damaged page's status is the whole
// decode's; rows may have gone out by then.
int TiffDecodeRows(const uint8_t* data, size_t size, int32_t page, Picture& head, ImageDetails& details,
                   PageIndex* index, const PictureRowSink& rows);
// The depth of the rows TiffDecodeRows hands over for the page, from its
// directory; 0 where it answers VK_ERR_NOT_AVAILABLE.
int32_t TiffRowDepth(const uint8_t* data, size_t size, int32_t page, PageIndex* index);
// compression: a libtiff COMPRESSION_* value (group3Options for G3);
// rawStrip hands back only the coded strip: bare CCITT or LZW data as PDF
// filters read it (samples R,G,B or palette indices as stored).
int TiffEncode(const Picture& pic, int compression, uint32_t group3Options, bool rawStrip,
               std::vector<uint8_t>& out);
int BmpDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details);
// The pixels BmpDecode gives, the file's rows handed over top-down as they
// are stored, head holding the header only. VK_ERR_NOT_AVAILABLE (nothing
// decoded) for the files to decode whole: RLE, 16 and 32 bits a pixel. A
// damaged file fails before its first row.
int BmpDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                  const PictureRowSink& rows);
// The depth of the rows BmpDecodeRows hands over, from the header; 0 where
// it answers VK_ERR_NOT_AVAILABLE.
int32_t BmpRowDepth(const uint8_t* data, size_t size);
int BmpEncode(const Picture& pic, std::vector<uint8_t>& out);
// The same, the rows going to sink as they are coded.
int BmpEncodeTo(const Picture& pic, ByteSink& sink);
// The file header, info header and palette of a BMP of pic (1, 4, 8, 16, 24
// or 32 bits a pixel); its rows follow bottom-up, pic.stride bytes each.
int BmpHeader(const Picture& pic, std::vector<uint8_t>& out);
// With an index whose pagesRead is set, the file's pages go back as they
// are passed (a description or a decode walks every frame).
int GifDecode(const uint8_t* data, size_t size, int32_t page, Picture& pic, ImageDetails& details,
              const PageIndex* index = nullptr);
// Frame 1's pixels GifDecode gives, handed to rows top-down as they are
// decoded, head holding the sizes, depth, palette and transparency only;
// the frames after it are decoded too, so a damaged file fails as the
// whole decode does (rows may have gone out by then). VK_ERR_NOT_AVAILABLE
// (nothing decoded) for an interlaced frame 1.
int GifDecodeRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                  const PictureRowSink& rows, const PageIndex* index = nullptr);
// The depth of the rows GifDecodeRows hands over, from frame 1's
// descriptor; 0 where it answers VK_ERR_NOT_AVAILABLE.
int32_t GifRowDepth(const uint8_t* data, size_t size);
int GifEncode(const Picture& pic, std::vector<uint8_t>& out);
// JP2 file; quality is the toolkit factor (2 best .. 255 smallest).
int Jpeg2000Encode(const Picture& pic, int32_t quality, std::vector<uint8_t>& out);
// JBIG2 generic region in the embedded form (page 1), black as 1.
int Jbig2Encode(const Picture& pic, std::vector<uint8_t>& out);
// Rows top-down, packed to whole bytes, R,G,B order (alphaOnly: the alpha
// samples of a 32-bit picture).
int RawSamplesEncode(const Picture& pic, bool alphaOnly, std::vector<uint8_t>& out);

}  // namespace vkfil
