#include <csetjmp>
#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>
#include <jerror.h>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FilterModule.h"
#include "FilterRegistry.h"
#include "HostError.h"
#include "ImageCodecs.h"
#include "vkfil.h"
#include "vkstatus.h"

// The plug-in's frame record, passed on by pointer only; the call's type
// must be the plug-in's own.
struct CmpFrameDescriptor;

namespace vkfil {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
  bool truncated;
};

void ErrorExit(j_common_ptr cinfo) {
  longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings stay quiet; running out of data is a truncated file, which the
// library would otherwise pad with grey and call a success.
void Quiet(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  if (level < 0 && err->pub.msg_code == JWRN_JPEG_EOF) err->truncated = true;
}

// Toolkit quality factor: 2 best .. 255 smallest; 0 or less = default.
int LibjpegQuality(int32_t factor) {
  if (factor <= 0) return 85;
  if (factor < 2) factor = 2;
  if (factor > 255) factor = 255;
  int q = 100 - (factor - 2) * 99 / 253;
  return q < 1 ? 1 : q;
}

}  // namespace

namespace {

// With rows, pic gets the header only and each decoded row goes to rows as
// it comes, packed; a failure of rows stops the decode with its status.
int DecodeWithLibjpeg(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details, int* components,
                      const PictureRowSink* rows = nullptr) {
  if (size < 3 || data[0] != 0xFF || data[1] != 0xD8 || data[2] != 0xFF) return VK_ERR_FORMAT;
  jpeg_decompress_struct cinfo;
  ErrorManager err;
  std::vector<uint8_t> cmyk, line;
  int refused = VK_SUCCESS;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Quiet;
  err.truncated = false;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return VK_ERR_FORMAT;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  const bool grey = cinfo.num_components == 1;
  const bool fourComponents = cinfo.num_components == 4;
  if (components) *components = cinfo.num_components;
  if (grey) cinfo.out_color_space = JCS_GRAYSCALE;
  else if (fourComponents) cinfo.out_color_space = JCS_CMYK;
  else cinfo.out_color_space = JCS_EXT_BGR;
  // Progressive files decode every scan in jpeg_start_decompress; the
  // output sizes alone come from the header.
  const bool decode = !pic.headerOnly;
  if (decode) jpeg_start_decompress(&cinfo);
  else jpeg_calc_output_dimensions(&cinfo);
  if (rows) pic.headerOnly = true;
  const int allocated = pic.Allocate(static_cast<int32_t>(cinfo.output_width),
                                     static_cast<int32_t>(cinfo.output_height), grey ? 8 : 24);
  if (allocated != VK_SUCCESS) {
    jpeg_destroy_decompress(&cinfo);
    return VK_ERR_NO_MEMORY;
  }
  if (grey) pic.SetGreyPalette();
  if (cinfo.density_unit == 1) pic.xdpi = cinfo.X_density, pic.ydpi = cinfo.Y_density;
  else if (cinfo.density_unit == 2)
    pic.xdpi = static_cast<int32_t>(cinfo.X_density * 2.54 + 0.5),
    pic.ydpi = static_cast<int32_t>(cinfo.Y_density * 2.54 + 0.5);
  if (fourComponents) cmyk.resize(static_cast<size_t>(cinfo.output_width) * 4);
  if (rows) line.resize(static_cast<size_t>(cinfo.output_width) * (grey ? 1 : 3));
  const bool inverted = cinfo.saw_Adobe_marker;
  while (decode && cinfo.output_scanline < cinfo.output_height) {
    const int32_t y = static_cast<int32_t>(cinfo.output_scanline);
    uint8_t* out = rows ? line.data() : pic.Row(y);
    JSAMPROW row = fourComponents ? cmyk.data() : out;
    jpeg_read_scanlines(&cinfo, &row, 1);
    if (fourComponents) {
      for (JDIMENSION x = 0; x < cinfo.output_width; ++x) {
        int c = cmyk[4 * x], m = cmyk[4 * x + 1], ye = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
        if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
        out[3 * x] = static_cast<uint8_t>(ye * k / 255);
        out[3 * x + 1] = static_cast<uint8_t>(m * k / 255);
        out[3 * x + 2] = static_cast<uint8_t>(c * k / 255);
      }
    }
    // The rows already handed on stay correct: a file cut short is told
    // after the last row, as for the whole decode.
    if (rows && (refused = (*rows)(pic, line.data(), y)) != VK_SUCCESS) {
      jpeg_destroy_decompress(&cinfo);
      return refused;
    }
  }
  const bool progressive = jpeg_has_multiple_scans(&cinfo);
  int format = VK_FMT_JPEG;
  if (!grey && cinfo.comp_info[0].h_samp_factor == 2)
    format = cinfo.comp_info[0].v_samp_factor == 2 ? VK_FMT_JPEG_420 : VK_FMT_JPEG_422;
  if (decode) jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  if (err.truncated) return VK_ERR_FORMAT;
  details.codec = Codec::Jpeg;
  details.format = format;
  details.pages = 1;
  std::strcpy(details.compression, progressive ? "Progressive JPEG" : "JPEG");
  return VK_SUCCESS;
}

// The JPEG plug-in's decoder of streams in memory (its fltLoadBuffer), and
// its flag for decoding over damaged data.
constexpr uint32_t kTolerantDecode = 0x1000000;
using LoadBufferProc = int (*)(const uint8_t* stream, int64_t size, uint8_t* pixels, int32_t format, int32_t width,
                               int32_t height, int32_t bitsPerPixel, const ::CmpFrameDescriptor* frame,
                               uint32_t flags);
using InfoProc = int (*)(FilterInfoRecord* record);
// Its band decode of the same pixels (fltLoadBufferBands): each band's
// packed rows go to the output as they are decoded.
using BandOutputProc = int (*)(void* user, const uint8_t* rows, int32_t first, int32_t count);
using LoadBandsProc = int (*)(const uint8_t* stream, int64_t size, int32_t width, int32_t height,
                              int32_t bitsPerPixel, uint32_t flags, BandOutputProc output, void* user,
                              int32_t* passedOver);

struct PluginCalls {
  LoadBufferProc load = nullptr;
  InfoProc info = nullptr;
  LoadBandsProc bands = nullptr;  // null: a plug-in that decodes whole only
};

// The plug-in is looked for once: a host without it decodes every file
// itself, and the search leaves no failure text behind.
bool FindPlugin(std::shared_ptr<FilterModule>& module, PluginCalls& calls) {
  static std::atomic<int> state{0};  // 0 not looked for, 1 installed, 2 absent
  if (state.load(std::memory_order_acquire) == 2) return false;
  FilterEntry entry;
  if (!FilterRegistry::Instance().ByFormat(VK_FMT_JPEG, entry)) {
    state.store(2, std::memory_order_release);
    return false;
  }
  const std::string kept = HostErrorText();
  if (FilterModule::Get(entry, module) != VK_SUCCESS ||
      !(calls.load = reinterpret_cast<LoadBufferProc>(module->Symbol("fltLoadBuffer"))) ||
      !(calls.info = reinterpret_cast<InfoProc>(module->Symbol("fltInfoCMP")))) {
    module.reset();
    if (kept.empty()) ClearHostError();
    else HostError(VK_ERR_FORMAT, "%s", kept.c_str());  // the caller's text, not ours
    state.store(2, std::memory_order_release);
    return false;
  }
  calls.bands = reinterpret_cast<LoadBandsProc>(module->Symbol("fltLoadBufferBands"));
  state.store(1, std::memory_order_release);
  return true;
}

// The strict decode's failures after which the tolerant decode's page
// stands: damaged entropy data make a page, as libjpeg draws them; a file
// cut short (no EOI at its end) stays refused.
bool TolerantPageStands(int strict, const uint8_t* data, size_t size) {
  const bool whole = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  return strict == VK_ERR_CODEC_DAMAGED || strict == VK_ERR_JPEG_RESTART || (strict == VK_ERR_FILE_READ && whole);
}

bool FindPluginDecoder(std::shared_ptr<FilterModule>& module, LoadBufferProc& load) {
  PluginCalls calls;
  if (!FindPlugin(module, calls)) return false;
  load = calls.load;
  return true;
}

}  // namespace

namespace {

// The frame header of a stream the host's library cannot read: lossless
// (SOF3) 8-bit grey or colour, lossless grey of 2 to 16 bits and 12-bit DCT
// grey (SOF1, SOF2), whose samples come as 16-bit grey (a 48-bit picture).
// Sizes, components and precision from the marker walk.
bool PluginFrame(const uint8_t* data, size_t size, Picture& head, ImageDetails& details, int* components,
                 int* precision) {
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
  for (size_t at = 2; at + 4 <= size;) {
    if (data[at] != 0xFF) return false;
    const uint8_t marker = data[at + 1];
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;
    const size_t length = static_cast<size_t>(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || at + 2 + length > size) return false;
    if (marker == 0xC3 || marker == 0xC1 || marker == 0xC2) {
      if (length < 8) return false;
      const uint8_t* f = data + at + 4;
      const int32_t height = f[1] << 8 | f[2], width = f[3] << 8 | f[4], count = f[5];
      const bool lossless = marker == 0xC3;
      const bool wide = count == 1 && (lossless ? f[0] >= 2 && f[0] <= 16 && f[0] != 8 : f[0] == 12);
      if (width < 1 || height < 1 || (count != 1 && count != 3) || !(wide || (lossless && f[0] == 8))) return false;
      head.width = width;
      head.height = height;
      head.bpp = wide ? 48 : count == 1 ? 8 : 24;
      *components = count;
      *precision = f[0];
      details.codec = Codec::Jpeg;
      details.format = VK_FMT_JPEG;
      details.pages = 1;
      std::strcpy(details.compression, lossless ? "Lossless JPEG" : "JPEG");
      return true;
    }
    if ((marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)) return false;
    at += 2 + length;
  }
  return false;
}

// Grey of more than 8 bits through the plug-in's 16-bit rows, widened to the
// host's 16-bit samples (a P-bit value v becomes round(v x 65535 / (2^P - 1)))
// and repeated into the three samples of a 48-bit picture.
int DecodeWideGrey(LoadBufferProc load, const uint8_t* data, size_t size, const Picture& head, int precision,
                   Picture& pic) {
  std::vector<uint16_t> samples(static_cast<size_t>(head.width) * static_cast<size_t>(head.height));
  int st = load(data, static_cast<int64_t>(size), reinterpret_cast<uint8_t*>(samples.data()), 0, head.width,
                head.height, 16, nullptr, 0);
  if (st == VK_ERR_CODEC_DAMAGED || st == VK_ERR_JPEG_RESTART)
    st = load(data, static_cast<int64_t>(size), reinterpret_cast<uint8_t*>(samples.data()), 0, head.width,
              head.height, 16, nullptr, kTolerantDecode);
  if (st != VK_SUCCESS) return st == VK_ERR_NO_MEMORY ? st : VK_ERR_FORMAT;
  if (pic.Allocate(head.width, head.height, 48) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  pic.xdpi = head.xdpi;
  pic.ydpi = head.ydpi;
  const uint32_t top = (1u << precision) - 1;
  for (int32_t y = 0; y < head.height; ++y) {
    uint8_t* row = pic.Row(y);
    for (int32_t x = 0; x < head.width; ++x) {
      const uint32_t v = samples[static_cast<size_t>(y) * static_cast<size_t>(head.width) + static_cast<size_t>(x)];
      const uint32_t wide = ((v > top ? top : v) * 65535u + top / 2) / top;
      for (int c = 0; c < 3; ++c) {
        row[6 * x + 2 * c] = static_cast<uint8_t>(wide);
        row[6 * x + 2 * c + 1] = static_cast<uint8_t>(wide >> 8);
      }
    }
  }
  return VK_SUCCESS;
}

}  // namespace

namespace {

// Grey and colour frames are the plug-in's; CMYK ones keep the host's own
// ink conversion.
bool PluginTakes(int components) { return components == 1 || components == 3; }

// Who decodes a file's rows: the host's library, the plug-in's bands, or
// nobody (the plug-in decodes the file whole); Unreadable is a header the
// host's library refuses with no plug-in to turn to. `module` keeps the
// plug-in loaded for `bands`, `probe` keeps the header.
enum class RowDecoder { Host, PluginBands, Whole, Unreadable };

RowDecoder RowDecoderFor(const uint8_t* data, size_t size, std::shared_ptr<FilterModule>& module,
                         LoadBandsProc& bands, Picture& probe, ImageDetails& details) {
  PluginCalls calls;
  const bool plugin = FindPlugin(module, calls);
  // A frame the host's library cannot read (lossless, wide grey) is the
  // plug-in's whole decode.
  probe.headerOnly = true;
  int components = 0;
  if (DecodeWithLibjpeg(data, size, probe, details, &components) != VK_SUCCESS)
    return plugin ? RowDecoder::Whole : RowDecoder::Unreadable;
  if (!plugin || !PluginTakes(components)) return RowDecoder::Host;
  bands = calls.bands;
  return bands ? RowDecoder::PluginBands : RowDecoder::Whole;
}

}  // namespace

bool PluginDecodesWhole(const uint8_t* data, size_t size) {
  std::shared_ptr<FilterModule> module;
  LoadBandsProc bands = nullptr;
  Picture probe;
  ImageDetails details;
  return RowDecoderFor(data, size, module, bands, probe, details) == RowDecoder::Whole;
}

int32_t JpegRowDepth(const uint8_t* data, size_t size) {
  std::shared_ptr<FilterModule> module;
  LoadBandsProc bands = nullptr;
  Picture probe;
  ImageDetails details;
  const RowDecoder road = RowDecoderFor(data, size, module, bands, probe, details);
  return road == RowDecoder::Host || road == RowDecoder::PluginBands ? probe.bpp : 0;
}

int JpegDecode(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  return DecodeWithLibjpeg(data, size, pic, details, nullptr);
}

int JpegDecodeFile(const uint8_t* data, size_t size, Picture& pic, ImageDetails& details) {
  std::shared_ptr<FilterModule> module;
  LoadBufferProc load = nullptr;
  if (!FindPluginDecoder(module, load)) return JpegDecode(data, size, pic, details);
  // The header (sizes, resolution, format id) as the host has always told it;
  // a lossless frame, which the host's library cannot read, is the plug-in's.
  Picture head;
  head.headerOnly = true;
  int components = 0, precision = 8;
  int st = DecodeWithLibjpeg(data, size, pic.headerOnly ? pic : head, details, &components);
  if (st != VK_SUCCESS && !PluginFrame(data, size, head, details, &components, &precision)) return st;
  if (pic.headerOnly) {
    if (st == VK_SUCCESS) return st;
    if (pic.Allocate(head.width, head.height, head.bpp) != VK_SUCCESS) return VK_ERR_NO_MEMORY;
    if (head.bpp == 8) pic.SetGreyPalette();
    return VK_SUCCESS;
  }
  if (!PluginTakes(components)) return JpegDecode(data, size, pic, details);
  if (head.bpp == 48) return DecodeWideGrey(load, data, size, head, precision, pic);
  const int32_t bpp = components == 1 ? 8 : 24;
  st = pic.Allocate(head.width, head.height, bpp);
  if (st != VK_SUCCESS) return VK_ERR_NO_MEMORY;
  if (bpp == 8) pic.SetGreyPalette();
  pic.xdpi = head.xdpi;
  pic.ydpi = head.ydpi;
  // The plug-in writes rows without padding; padded rows are copied over.
  const size_t tight = (static_cast<size_t>(head.width) * bpp + 7) / 8;
  std::vector<uint8_t> packed;
  uint8_t* target = pic.pixels.data();
  if (tight != static_cast<size_t>(pic.stride)) {
    packed.resize(tight * static_cast<size_t>(head.height));
    target = packed.data();
  }
  st = load(data, static_cast<int64_t>(size), target, 0, head.width, head.height, bpp, nullptr, 0);
  // The plug-in's tolerant decode paints the MCUs it lost and goes on.
  if (TolerantPageStands(st, data, size))
    st = load(data, static_cast<int64_t>(size), target, 0, head.width, head.height, bpp, nullptr, kTolerantDecode);
  if (st != VK_SUCCESS) {
    pic.pixels.clear();
    // Damage is told as the host's own decoder tells it.
    return st == VK_ERR_NO_MEMORY ? st : VK_ERR_FORMAT;
  }
  if (!packed.empty())
    for (int32_t y = 0; y < head.height; ++y) std::memcpy(pic.Row(y), packed.data() + tight * y, tight);
  return VK_SUCCESS;
}

namespace {

// JpegDecodeFile's plug-in pixels of a grey or colour frame, band by band:
// one tolerant decode, whose report of the damage it went on over decides
// as the strict decode and its tolerant retry do.
int DecodePluginBands(LoadBandsProc bands, const uint8_t* data, size_t size, const Picture& head,
                      const PictureRowSink& rows) {
  struct Target {
    const Picture& head;
    const PictureRowSink& rows;
    size_t tight;
    int refused;
  } target{head, rows, (static_cast<size_t>(head.width) * head.bpp + 7) / 8, VK_SUCCESS};
  const BandOutputProc output = [](void* user, const uint8_t* band, int32_t first, int32_t count) -> int {
    Target& t = *static_cast<Target*>(user);
    for (int32_t i = 0; i < count && t.refused == VK_SUCCESS; ++i)
      t.refused = t.rows(t.head, band + t.tight * static_cast<size_t>(i), first + i);
    return t.refused;
  };
  int32_t passed = 0;
  int st = bands(data, static_cast<int64_t>(size), head.width, head.height, head.bpp, kTolerantDecode, output,
                 &target, &passed);
  if (target.refused != VK_SUCCESS) return target.refused;
  if (st == VK_ERR_NOT_AVAILABLE) return st;
  if (st == VK_SUCCESS && passed != 0 && !TolerantPageStands(passed, data, size)) st = passed;
  // The rows already handed on stay; damage is told as the whole decode
  // tells it.
  if (st != VK_SUCCESS) return st == VK_ERR_NO_MEMORY ? st : VK_ERR_FORMAT;
  return VK_SUCCESS;
}

}  // namespace

int JpegDecodeFileRows(const uint8_t* data, size_t size, Picture& head, ImageDetails& details,
                       const PictureRowSink& rows) {
  std::shared_ptr<FilterModule> module;
  LoadBandsProc bands = nullptr;
  Picture probe;
  switch (RowDecoderFor(data, size, module, bands, probe, details)) {
    case RowDecoder::Whole: return VK_ERR_NOT_AVAILABLE;
    case RowDecoder::PluginBands: head = std::move(probe); return DecodePluginBands(bands, data, size, head, rows);
    case RowDecoder::Host: case RowDecoder::Unreadable: break;  // the library's decode tells its failure
  }
  head.headerOnly = false;
  return DecodeWithLibjpeg(data, size, head, details, nullptr, &rows);
}

bool IsPluginJpegFormat(int32_t format) {
  switch (format) {
    case VK_FMT_JPEG: case VK_FMT_JPEG_420: case VK_FMT_JPEG_422: case 98: case 101: case 171: case 172: case 173:
    case 182: case 391: case 392: case 393: return true;
    default: return false;
  }
}

int JpegDescribeFile(int64_t file, const FilterLoadOptions* options, FilterFileInfo& info) {
  std::shared_ptr<FilterModule> module;
  PluginCalls calls;
  if (!FindPlugin(module, calls)) return VK_ERR_NOT_AVAILABLE;
  FilterInfoRecord record;
  std::memset(&record, 0, sizeof record);
  record.File = file;
  record.FileInfo = &info;
  record.Options = const_cast<FilterLoadOptions*>(options);  // read only
  std::memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  const int st = calls.info(&record);
  return st == VK_SUCCESS ? VK_SUCCESS : st < 0 ? st : VK_ERR_FORMAT;
}

namespace {

int WriteJpeg(const Picture* const pic, int32_t quality, std::vector<uint8_t>& out) {
  const bool writeGrey = pic->bpp == 8;
  jpeg_compress_struct cinfo;
  ErrorManager err;
  unsigned char* buffer = nullptr;
  unsigned long length = 0;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = ErrorExit;
  err.pub.emit_message = Quiet;
  err.truncated = false;
  if (setjmp(err.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return VK_ERR_FILE_WRITE;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, &buffer, &length);
  cinfo.image_width = static_cast<JDIMENSION>(pic->width);
  cinfo.image_height = static_cast<JDIMENSION>(pic->height);
  cinfo.input_components = writeGrey ? 1 : 3;
  cinfo.in_color_space = writeGrey ? JCS_GRAYSCALE : JCS_EXT_BGR;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, LibjpegQuality(quality), TRUE);
  if (pic->xdpi > 0 && pic->ydpi > 0 && pic->xdpi < 65536 && pic->ydpi < 65536) {
    cinfo.density_unit = 1;
    cinfo.X_density = static_cast<UINT16>(pic->xdpi);
    cinfo.Y_density = static_cast<UINT16>(pic->ydpi);
  }
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pic->Row(static_cast<int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  try {
    out.assign(buffer, buffer + length);
  } catch (...) {
    std::free(buffer);
    return VK_ERR_NO_MEMORY;
  }
  std::free(buffer);
  return VK_SUCCESS;
}

}  // namespace

int JpegEncode(const Picture& src, int32_t quality, std::vector<uint8_t>& out) {
  const bool grey = src.bpp == 8 && src.IsGreyPalette();
  if (grey || src.bpp == 24) return WriteJpeg(&src, quality, out);
  Picture converted;
  int st = ConvertDepth(src, src.bpp <= 8 && src.IsGreyPalette() ? 8 : 24, converted);
  return st == VK_SUCCESS ? WriteJpeg(&converted, quality, out) : st;
}

}  // namespace vkfil
