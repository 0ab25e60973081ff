#include "PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>
#if VK_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

#include "vkstatus.h"

namespace vkfil {
namespace {

constexpr size_t kIdatBytes = size_t(1) << 16;

void PutBe32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

bool PutChunk(ByteSink& sink, const char* type, const uint8_t* data, size_t size) {
  uint8_t head[8];
  PutBe32(head, static_cast<uint32_t>(size));
  std::memcpy(head + 4, type, 4);
  uLong crc = crc32(0, head + 4, 4);
  if (size) crc = crc32(crc, data, static_cast<uInt>(size));
  uint8_t tail[4];
  PutBe32(tail, static_cast<uint32_t>(crc));
  return sink.Put(head, 8) && (!size || sink.Put(data, size)) && sink.Put(tail, 4);
}

// One row in PNG's sample order: R,G,B[,A] from B,G,R[,A], 16-bit samples
// big-endian, alpha opaque where the picture has none; packed rows as they are.
void PngRow(const uint8_t* in, int32_t width, int bpp, bool hasAlpha, uint8_t* out, size_t rowBytes) {
  switch (bpp) {
    case 24:
      for (int32_t x = 0; x < width; ++x, in += 3, out += 3) out[0] = in[2], out[1] = in[1], out[2] = in[0];
      return;
    case 32:
      for (int32_t x = 0; x < width; ++x, in += 4, out += 4)
        out[0] = in[2], out[1] = in[1], out[2] = in[0], out[3] = hasAlpha ? in[3] : 0xFF;
      return;
    case 48:
    case 64: {
      const int channels = bpp / 16;
      for (int32_t x = 0; x < width; ++x, in += 2 * channels, out += 2 * channels) {
        for (int c = 0; c < 3; ++c) out[2 * c] = in[2 * (2 - c) + 1], out[2 * c + 1] = in[2 * (2 - c)];
        if (channels == 4) {
          out[6] = hasAlpha ? in[7] : 0xFF;
          out[7] = hasAlpha ? in[6] : 0xFF;
        }
      }
      return;
    }
    default: std::memcpy(out, in, rowBytes);
  }
}

// Filter 1 (Sub) or 2 (Up) of raw against prior, whichever leaves the
// smaller sum of signed differences: libpng's measure over two filters
// instead of five.
int FilterColourRow(const uint8_t* raw, const uint8_t* prior, size_t n, size_t pixelBytes, uint8_t* sub,
                    uint8_t* up) {
  uint32_t subSum = 0, upSum = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t s = static_cast<uint8_t>(raw[i] - (i >= pixelBytes ? raw[i - pixelBytes] : 0));
    const uint8_t u = static_cast<uint8_t>(raw[i] - prior[i]);
    sub[i] = s;
    up[i] = u;
    subSum += s < 128 ? s : 256 - s;
    upSum += u < 128 ? u : 256 - u;
  }
  return upSum <= subSum ? 2 : 1;
}

}  // namespace

// The zlib stream of the IDAT chunks, handed to the sink a chunk at a time.
class PngZlibIdat {
 public:
  explicit PngZlibIdat(ByteSink& sink) : m_sink(sink), m_out(kIdatBytes) {}
  ~PngZlibIdat() {
    if (m_started) deflateEnd(&m_z);
  }
  bool Start(int level, int strategy) {
    std::memset(&m_z, 0, sizeof m_z);
    m_started = deflateInit2(&m_z, level, Z_DEFLATED, 15, 8, strategy) == Z_OK;
    m_z.next_out = m_out.data();
    m_z.avail_out = static_cast<uInt>(m_out.size());
    return m_started;
  }
  // One filtered row (its filter byte first); a status.
  int Add(const uint8_t* data, size_t size) { return Deflate(data, size, Z_NO_FLUSH); }
  int Finish() {
    const int st = Deflate(nullptr, 0, Z_FINISH);
    if (st != VK_SUCCESS) return st;
    return m_z.avail_out == m_out.size() || Emit() ? VK_SUCCESS : VK_ERR_FILE_WRITE;
  }

 private:
  int Deflate(const uint8_t* data, size_t size, int flush) {
    m_z.next_in = const_cast<Bytef*>(data);
    m_z.avail_in = static_cast<uInt>(size);
    for (;;) {
      const int st = deflate(&m_z, flush);
      if (st == Z_STREAM_ERROR) return VK_ERR_NO_MEMORY;
      if (m_z.avail_out == 0 && !Emit()) return VK_ERR_FILE_WRITE;
      if (flush == Z_FINISH ? st == Z_STREAM_END : m_z.avail_in == 0 && m_z.avail_out != 0) return VK_SUCCESS;
    }
  }
  bool Emit() {
    const size_t used = m_out.size() - m_z.avail_out;
    const bool ok = PutChunk(m_sink, "IDAT", m_out.data(), used);
    m_z.next_out = m_out.data();
    m_z.avail_out = static_cast<uInt>(m_out.size());
    return ok;
  }
  ByteSink& m_sink;
  std::vector<uint8_t> m_out;
  z_stream m_z;
  bool m_started = false;
};

// Bilevel, grey and palette rows take one fixed filter (Up: a row like the
// one above becomes zeros) and run-length deflate, streamed row by row (on
// rendered pages 0.35x libpng's time at 0.9x its size). Colour rows are
// filtered by FilterColourRow, then deflated: with libdeflate a filtered
// page of at most wholePageBytes is compressed in one call (its output
// streamed as IDAT chunks), 0.3-0.4x libpng's time at its size, where
// zlib's streamed lazy levels need 0.55x and its fast ones make files
// 1.2-1.9x larger.
struct PngRowWriter::State {
  State(ByteSink& s, size_t whole) : sink(s), wholePageBytes(whole), idat(s) {}
  ~State() {
#if VK_HAVE_LIBDEFLATE
    if (compressor) libdeflate_free_compressor(compressor);
#endif
  }
  ByteSink& sink;
  size_t wholePageBytes;
  PngZlibIdat idat;
  bool started = false;
  bool rgbRows = false;  // 24-bit rows already in PNG's R,G,B order
  bool packed = false;
  int32_t width = 0, height = 0, bpp = 0;
  bool hasAlpha = false;
  size_t rowBytes = 0, pixelBytes = 0;
  int32_t added = 0;
  // Packed rows: the filtered row and the raw row above it.
  std::vector<uint8_t> row, above;
  // Colour rows: this row and the one above in PNG's order, both filters.
  std::vector<uint8_t> raw, prior, sub, up;
  // The whole filtered colour page, when libdeflate codes it in one piece.
  std::unique_ptr<uint8_t[]> filtered;
#if VK_HAVE_LIBDEFLATE
  libdeflate_compressor* compressor = nullptr;
#endif
};

PngRowWriter::PngRowWriter(ByteSink& sink, size_t wholePageBytes) : m_state(new State(sink, wholePageBytes)) {}

PngRowWriter::~PngRowWriter() = default;

int PngRowWriter::Start(const Picture& pic, bool rgbRows) {
  State& s = *m_state;
  if (s.started) return VK_ERR_BAD_POSITION;
  s.rgbRows = rgbRows && pic.bpp == 24;
  if (pic.width <= 0 || pic.height <= 0) return VK_ERR_EMPTY_BITMAP;
  const int bpp = pic.bpp;
  int type = 0, depth = 8;
  std::vector<uint8_t> plte, trns;
  if (bpp <= 8) {
    depth = bpp;
    if (!pic.IsGreyPalette() || pic.transparentIndex >= 0) {
      type = 3;
      for (const VK_RGBQUAD& q : pic.palette) plte.insert(plte.end(), {q.rgbRed, q.rgbGreen, q.rgbBlue});
      if (pic.transparentIndex >= 0 && pic.transparentIndex < static_cast<int>(pic.palette.size())) {
        trns.assign(static_cast<size_t>(pic.transparentIndex) + 1, 255);
        trns[pic.transparentIndex] = 0;
      }
    }
  } else if (bpp == 24 || bpp == 32 || bpp == 48 || bpp == 64) {
    depth = bpp >= 48 ? 16 : 8;
    type = (bpp == 32 || bpp == 64) ? 6 : 2;
  } else {
    return VK_ERR_UNSUPPORTED_DEPTH;
  }
  s.started = true;
  ByteSink& sink = s.sink;
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint8_t ihdr[13];
  PutBe32(ihdr, static_cast<uint32_t>(pic.width));
  PutBe32(ihdr + 4, static_cast<uint32_t>(pic.height));
  ihdr[8] = static_cast<uint8_t>(depth);
  ihdr[9] = static_cast<uint8_t>(type);
  ihdr[10] = ihdr[11] = ihdr[12] = 0;
  if (!sink.Put(kSignature, 8) || !PutChunk(sink, "IHDR", ihdr, sizeof ihdr)) return VK_ERR_FILE_WRITE;
  if (pic.xdpi > 0 && pic.ydpi > 0) {
    uint8_t phys[9];
    PutBe32(phys, static_cast<uint32_t>(pic.xdpi / 0.0254 + 0.5));
    PutBe32(phys + 4, static_cast<uint32_t>(pic.ydpi / 0.0254 + 0.5));
    phys[8] = 1;  // per metre
    if (!PutChunk(sink, "pHYs", phys, sizeof phys)) return VK_ERR_FILE_WRITE;
  }
  if (type == 3 && !PutChunk(sink, "PLTE", plte.data(), plte.size())) return VK_ERR_FILE_WRITE;
  if (!trns.empty() && !PutChunk(sink, "tRNS", trns.data(), trns.size())) return VK_ERR_FILE_WRITE;

  const size_t channels = type == 6 ? 4 : type == 2 ? 3 : 1;
  s.width = pic.width;
  s.height = pic.height;
  s.bpp = bpp;
  s.hasAlpha = pic.hasAlpha;
  s.packed = bpp <= 8;
  s.rowBytes = s.packed ? (static_cast<size_t>(pic.width) * bpp + 7) / 8
                        : static_cast<size_t>(pic.width) * channels * (depth / 8);
  s.pixelBytes = channels * (depth / 8);
  if (s.packed) {
    s.row.assign(s.rowBytes + 1, 0);
    s.row[0] = 2;
    s.above.assign(s.rowBytes, 0);
    return s.idat.Start(Z_BEST_SPEED, Z_RLE) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
  }
  s.raw.assign(s.rowBytes, 0);
  s.prior.assign(s.rowBytes, 0);
  s.sub.assign(s.rowBytes + 1, 0);
  s.up.assign(s.rowBytes + 1, 0);
#if VK_HAVE_LIBDEFLATE
  const size_t total = (s.rowBytes + 1) * static_cast<size_t>(pic.height);
  if (total <= s.wholePageBytes) {
    s.filtered.reset(new (std::nothrow) uint8_t[total]);
    s.compressor = s.filtered ? libdeflate_alloc_compressor(kPngDeflateLevel) : nullptr;
    if (!s.compressor) s.filtered.reset();
  }
  if (s.filtered) return VK_SUCCESS;
#endif
  return s.idat.Start(4, Z_DEFAULT_STRATEGY) ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

int PngRowWriter::AddRow(const uint8_t* in) {
  State& s = *m_state;
  if (!s.started || !in || s.added >= s.height) return VK_ERR_BAD_POSITION;
  const size_t n = s.rowBytes;
  if (s.packed) {
    for (size_t i = 0; i < n; ++i) s.row[i + 1] = static_cast<uint8_t>(in[i] - s.above[i]);
    std::memcpy(s.above.data(), in, n);
    ++s.added;
    return s.idat.Add(s.row.data(), s.row.size());
  }
  if (s.rgbRows) std::memcpy(s.raw.data(), in, n);
  else PngRow(in, s.width, s.bpp, s.hasAlpha, s.raw.data(), n);
  const int filter = FilterColourRow(s.raw.data(), s.prior.data(), n, s.pixelBytes, s.sub.data() + 1, s.up.data() + 1);
  std::vector<uint8_t>& chosen = filter == 2 ? s.up : s.sub;
  chosen[0] = static_cast<uint8_t>(filter);
  s.raw.swap(s.prior);
  const size_t y = static_cast<size_t>(s.added++);
  if (s.filtered) {
    std::memcpy(s.filtered.get() + y * (n + 1), chosen.data(), n + 1);
    return VK_SUCCESS;
  }
  return s.idat.Add(chosen.data(), chosen.size());
}

int PngRowWriter::Finish() {
  State& s = *m_state;
  if (!s.started || s.added != s.height) return VK_ERR_BAD_POSITION;
#if VK_HAVE_LIBDEFLATE
  if (s.filtered) {
    const size_t total = (s.rowBytes + 1) * static_cast<size_t>(s.height);
    const size_t bound = libdeflate_zlib_compress_bound(s.compressor, total);
    std::unique_ptr<uint8_t[]> packed(new (std::nothrow) uint8_t[bound]);
    const size_t size = packed ? libdeflate_zlib_compress(s.compressor, s.filtered.get(), total, packed.get(), bound) : 0;
    libdeflate_free_compressor(s.compressor);
    s.compressor = nullptr;
    if (!size) return VK_ERR_NO_MEMORY;
    s.filtered.reset();
    for (size_t at = 0; at < size; at += kIdatBytes)
      if (!PutChunk(s.sink, "IDAT", packed.get() + at, std::min(kIdatBytes, size - at))) return VK_ERR_FILE_WRITE;
    return PutChunk(s.sink, "IEND", nullptr, 0) ? VK_SUCCESS : VK_ERR_FILE_WRITE;
  }
#endif
  const int st = s.idat.Finish();
  if (st != VK_SUCCESS) return st;
  return PutChunk(s.sink, "IEND", nullptr, 0) ? VK_SUCCESS : VK_ERR_FILE_WRITE;
}

int PngWrite(const Picture& pic, ByteSink& sink, size_t wholePageBytes) {
  PngRowWriter writer(sink, wholePageBytes);
  int st = writer.Start(pic);
  for (int32_t y = 0; y < pic.height && st == VK_SUCCESS; ++y) st = writer.AddRow(pic.Row(y));
  return st == VK_SUCCESS ? writer.Finish() : st;
}

}  // namespace vkfil
