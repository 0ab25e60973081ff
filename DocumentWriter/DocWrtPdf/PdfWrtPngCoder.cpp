/*
 * Encodes a 24-bit colour or 8-bit grey raster as a PNG in memory. Each row is put in top-down,
 * red-first form, filtered with the predictor that looks cheapest and fed to one zlib stream,
 * whose output grows the IDAT chunk directly in the result vector. A chunk is opened with a blank
 * length and closed once its data are in place, so one chunk must be closed before the next is
 * opened. Two row buffers swap roles, because filtering needs the unfiltered row above.
 */
#include "PdfWrtPngCoder.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

#include "vkbitmap.h"

namespace {

// Grey PNG samples carry no palette, so an 8-bit raster qualifies only if each index already
// equals its grey level. The palette must hold 256 entries.
bool IsGreyRamp(const BITMAPHANDLE* b) {
  if (!b->Palette) return false;
  for (int i = 0; i < 256; ++i) {
    const VK_RGBQUAD& e = b->Palette[i];
    if (e.rgbRed != i || e.rgbGreen != i || e.rgbBlue != i) return false;
  }
  return true;
}

// The weight the usual heuristic gives a filtered byte: read as signed.
inline uint32_t Weight(uint8_t v) { return static_cast<uint32_t>(std::abs(static_cast<int8_t>(v))); }

// Picks the neighbour nearest to a + b - c: for left 10, above 20 and corner 12 that is 18, the
// distances are 8, 2 and 6, and the result is 20. The PNG standard fixes the order for ties as a,
// b, c, and a decoder repeats it.
inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Writes the row with the filter whose output weighs least (None, Sub, Up,
// Average, Paeth), its type byte first. The loops stay free of branches so
// that the compiler can run them on vectors: this is the hot path of
// lossless pages. paeth is scratch room for n predictions.
void FilterRow(const uint8_t* row, const uint8_t* above, size_t n, size_t step, uint8_t* paeth, uint8_t* out) {
  // The first pixel has no left neighbour, so its prediction reduces to the byte above.
  for (size_t i = 0; i < step; ++i) paeth[i] = above[i];  // a = c = 0
  for (size_t i = step; i < n; ++i) paeth[i] = Paeth(row[i - step], above[i], above[i - step]);
  uint32_t none = 0, sub = 0, up = 0, average = 0, predicted = 0;
  for (size_t i = 0; i < n; ++i) none += Weight(row[i]);
  for (size_t i = 0; i < step; ++i) sub += Weight(row[i]);
  for (size_t i = step; i < n; ++i) sub += Weight(static_cast<uint8_t>(row[i] - row[i - step]));
  for (size_t i = 0; i < n; ++i) up += Weight(static_cast<uint8_t>(row[i] - above[i]));
  for (size_t i = 0; i < step; ++i) average += Weight(static_cast<uint8_t>(row[i] - (above[i] >> 1)));
  for (size_t i = step; i < n; ++i)
    average += Weight(static_cast<uint8_t>(row[i] - ((row[i - step] + above[i]) >> 1)));
  for (size_t i = 0; i < n; ++i) predicted += Weight(static_cast<uint8_t>(row[i] - paeth[i]));
  // The sums affect only the size of the output: the type byte names the filter used, so any
  // choice decodes to the same pixels. On a tie the lower number wins.
  const uint32_t sums[5] = {none, sub, up, average, predicted};
  int best = 0;
  for (int f = 1; f < 5; ++f)
    if (sums[f] < sums[best]) best = f;
  out[0] = static_cast<uint8_t>(best);
  uint8_t* o = out + 1;
  switch (best) {
    case 0:
      std::memcpy(o, row, n);
      break;
    case 1:
      for (size_t i = 0; i < step; ++i) o[i] = row[i];
      for (size_t i = step; i < n; ++i) o[i] = static_cast<uint8_t>(row[i] - row[i - step]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(row[i] - above[i]);
      break;
    case 3:
      for (size_t i = 0; i < step; ++i) o[i] = static_cast<uint8_t>(row[i] - (above[i] >> 1));
      for (size_t i = step; i < n; ++i) o[i] = static_cast<uint8_t>(row[i] - ((row[i - step] + above[i]) >> 1));
      break;
    default:
      for (size_t i = 0; i < n; ++i) o[i] = static_cast<uint8_t>(row[i] - paeth[i]);
      break;
  }
}

void PutBe32(std::vector<uint8_t>* out, uint32_t v) {
  const uint8_t bytes[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out->insert(out->end(), bytes, bytes + 4);
}

// A chunk whose data already sit at the end of out, after room for the
// length and type.
void CloseChunk(std::vector<uint8_t>* out, size_t start) {
  // The 8 bytes left out are the length and type fields. The checksum covers type and data but not
  // the length, hence length + 4.
  const uint32_t length = static_cast<uint32_t>(out->size() - start - 8);
  // p is used up before PutBe32 appends, as growing the vector can move its storage.
  uint8_t* p = out->data() + start;
  p[0] = uint8_t(length >> 24), p[1] = uint8_t(length >> 16), p[2] = uint8_t(length >> 8), p[3] = uint8_t(length);
  PutBe32(out, static_cast<uint32_t>(crc32(0, out->data() + start + 4, length + 4)));
}

// Returns an offset, not a pointer, since the vector may move before CloseChunk fills in the
// length.
size_t OpenChunk(std::vector<uint8_t>* out, const char* type) {
  const size_t start = out->size();
  out->insert(out->end(), 4, 0);
  out->insert(out->end(), type, type + 4);
  return start;
}

}  // namespace

// Input that cannot be coded is refused before out is touched; a failure during compression leaves
// out empty. Only a true result means a complete file.
bool pdfwrt_codePng(const BITMAPHANDLE* b, std::vector<uint8_t>* out) {
  if (!b || !out || !b->Data || b->Width <= 0 || b->Height <= 0) return false;
  const bool rgb = b->BitsPerPixel == 24;
  if (!rgb && !(b->BitsPerPixel == 8 && IsGreyRamp(b))) return false;
  if (b->ViewPerspective != VK_VIEW_TOPLEFT && b->ViewPerspective != VK_VIEW_BOTTOMLEFT) return false;
  const size_t step = rgb ? 3 : 1;
  const size_t n = static_cast<size_t>(b->Width) * step;
  // Lines may be padded beyond their pixels, but the buffer must hold every full line.
  if (b->BytesPerLine < 0 || static_cast<size_t>(b->BytesPerLine) < n ||
      b->DataSize < static_cast<int64_t>(b->BytesPerLine) * b->Height)
    return false;
  const bool swap = rgb && b->Order != VK_ORDER_RGB;  // PNG keeps red first
  const bool bottomUp = b->ViewPerspective == VK_VIEW_BOTTOMLEFT;

  z_stream z;
  std::memset(&z, 0, sizeof z);
  // Window bits of 15 give the zlib header that PNG requires, and Z_FILTERED tunes matching for
  // filtered rows.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED) != Z_OK) return false;
  out->clear();
  out->reserve(n * static_cast<size_t>(b->Height) / 8 + 4096);
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  out->insert(out->end(), kSignature, kSignature + 8);
  size_t chunk = OpenChunk(out, "IHDR");
  PutBe32(out, static_cast<uint32_t>(b->Width));
  PutBe32(out, static_cast<uint32_t>(b->Height));
  // Eight bits per sample, colour type 2 (RGB) or 0 (grey), then the standard compression and
  // filter methods and no interlacing.
  const uint8_t rest[5] = {8, static_cast<uint8_t>(rgb ? 2 : 0), 0, 0, 0};
  out->insert(out->end(), rest, rest + 5);
  CloseChunk(out, chunk);

  chunk = OpenChunk(out, "IDAT");
  std::vector<uint8_t> rows(2 * n), filtered(n + 1), paeth(n);
  uint8_t* above = rows.data();
  uint8_t* row = rows.data() + n;
  // The PNG standard treats the row above the first one as zeros.
  std::memset(above, 0, n);
  bool ok = true;
  for (int32_t y = 0; y < b->Height && ok; ++y) {
    // PNG stores the top row first: in a bottom-up raster of 100 rows, y = 0 reads stored row 99.
    const int32_t stored = bottomUp ? b->Height - 1 - y : y;
    const uint8_t* source = b->Data + static_cast<size_t>(stored) * static_cast<size_t>(b->BytesPerLine);
    if (swap) {
      for (size_t i = 0; i < n; i += 3) row[i] = source[i + 2], row[i + 1] = source[i + 1], row[i + 2] = source[i];
    } else {
      std::memcpy(row, source, n);
    }
    FilterRow(row, above, n, step, paeth.data(), filtered.data());
    z.next_in = filtered.data();
    z.avail_in = static_cast<uInt>(n + 1);
    // Only the last row finishes the stream; the earlier ones may leave output waiting inside
    // zlib.
    const int flush = y + 1 == b->Height ? Z_FINISH : Z_NO_FLUSH;
    int rc;
    do {
      const size_t used = out->size();
      const size_t room = n / 2 + 4096;
      out->resize(used + room);
      // Set anew on each pass, because the resize can move the buffer. The second resize trims
      // what deflate left unused.
      z.next_out = out->data() + used;
      z.avail_out = static_cast<uInt>(room);
      rc = deflate(&z, flush);
      out->resize(used + room - z.avail_out);
    } while (rc == Z_OK && (z.avail_in > 0 || (flush == Z_FINISH && rc != Z_STREAM_END)));
    // Z_BUF_ERROR only says that no progress was possible and is not fatal, but the last row must
    // reach the end of the stream.
    ok = rc == Z_OK || rc == Z_STREAM_END || rc == Z_BUF_ERROR;
    if (flush == Z_FINISH) ok = ok && rc == Z_STREAM_END;
    // The raw row just coded becomes the row above, and the older buffer is reused.
    std::swap(above, row);
  }
  deflateEnd(&z);
  // One IDAT chunk holds at most 2^31 - 1 bytes; pages come nowhere near.
  if (!ok || out->size() - chunk - 8 > 0x7FFFFFFFu) {
    out->clear();
    return false;
  }
  CloseChunk(out, chunk);
  // IEND has no data, so it is closed as soon as it is opened, with length 0.
  CloseChunk(out, OpenChunk(out, "IEND"));
  return true;
}
