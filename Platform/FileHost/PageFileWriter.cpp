/*
 * Codes a page into a BMP or PNG file while its rows are still being delivered. SavePageAsDrawn
 * passes a writer to the page load as its band consumer; the first call of Rows writes the file
 * header, later ones add rows strictly in order, and Finish completes the file. PNG rows go
 * straight to the row writer, while BMP rows collect in a band that is written at its bottom-up
 * place. A writer can end in two lasting states: declined, which asks for the whole-page save, or
 * failed, which keeps the first error.
 */
#include "PageFileWriter.h"

#include <algorithm>
#include <cstring>

#include "HostDocument.h"
#include "HostError.h"
#include "ImageCodecs.h"
#include "RedirectedFile.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace vkfil {
namespace {

// Bytes of BMP rows gathered before one write.
constexpr size_t kBmpBandBytes = size_t(1) << 18;

}  // namespace

PageFileWriter::PageFileWriter(ByteSink& sink, int32_t format, int32_t resolution)
    : m_sink(sink), m_format(format), m_resolution(resolution), m_png(sink) {}

bool PageFileWriter::Writes(int32_t format) { return format == VK_FMT_BMP || format == VK_FMT_PNG; }

// Start tests the depth again on the page itself, because 0 does not say which depth will arrive.
bool PageFileWriter::TakesDepth(int32_t bpp) { return bpp == 0 || bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24; }

// The abort status stops the delivery; the flag, not the status, tells SavePageAsDrawn that this
// was a refusal rather than an error.
int PageFileWriter::Decline() {
  m_declined = true;
  return VK_ERR_USER_ABORT;
}

// Passes the status through, success included, so it can wrap a call directly. Later errors do not
// replace the first one.
int PageFileWriter::Fail(int status) {
  if (status != VK_SUCCESS && m_failure == VK_SUCCESS) m_failure = status;
  return status;
}

// The header the whole-page save writes: that of the kernel bitmap the
// page's rows would be collected into.
int PageFileWriter::Start(const BITMAPHANDLE& page) {
  const int32_t bpp = page.BitsPerPixel;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return Decline();
  if (page.Flags & VK_BMF_GRAY16) return Decline();
  if (page.Order != VK_ORDER_BGR && page.Order != VK_ORDER_RGB && bpp == 24) return Decline();
  // One row is enough to learn the palette and resolution of the page's bitmap without allocating
  // the page.
  BITMAPHANDLE one;
  int st = CreatePageBitmap(&one, page, VK_VIEW_TOPLEFT, 1);
  if (st != VK_SUCCESS) return Fail(st);
  // With headerOnly set, Allocate fills in the sizes, stride and palette length but reserves no
  // pixels. The palette must have its 1 << bpp entries before the colours are read into it.
  m_header.headerOnly = true;
  st = m_header.Allocate(page.Width, page.Height, bpp);
  m_header.headerOnly = false;
  if (st == VK_SUCCESS && bpp <= 8) {
    V_GetBitmapColors(&one, 0, 1 << bpp, m_header.palette.data());
    // The copy made for the palette carries no transparency: the page's.
    if ((page.Flags & VK_BMF_TRANSPARENT) && (page.TransparentColor & 0x01000000))
      m_header.transparentIndex = page.TransparentColor & 0xFF;
  }
  m_header.xdpi = m_resolution > 0 ? m_resolution : one.XResolution;
  m_header.ydpi = m_resolution > 0 ? m_resolution : one.YResolution;
  // Freed before the status is looked at, so the error return does not leak it.
  V_FreeBitmap(&one);
  if (st != VK_SUCCESS) return Fail(st == VK_ERR_BAD_POSITION ? VK_ERR_UNSUPPORTED_DEPTH : st);
  m_order = page.Order;
  // Incoming rows are packed to whole bytes, without the stride's padding: 5 pixels of 24 bits are
  // 15 bytes here and 16 in the file.
  m_packed = (static_cast<size_t>(page.Width) * bpp + 7) / 8;
  m_started = true;
  if (m_format == VK_FMT_PNG) return Fail(m_png.Start(m_header, bpp == 24 && m_order == VK_ORDER_RGB));
  std::vector<uint8_t> header;
  st = BmpHeader(m_header, header);
  if (st != VK_SUCCESS) return Fail(st);
  if (!m_sink.Put(header.data(), header.size())) return Fail(VK_ERR_FILE_WRITE);
  m_rowsAt = header.size();
  const size_t stride = static_cast<size_t>(m_header.stride);
  // A stride of 1000 gives 262144 / 1000 = 262 rows to a band. Rows longer than the band size
  // still get one, and a short page gets no more than its height.
  m_bandRows = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(m_header.height),
                                                     std::max<size_t>(1, kBmpBandBytes / stride)));
  // Zeroed once: the row padding stays zero.
  m_band.assign(stride * static_cast<size_t>(m_bandRows), 0);
  return VK_SUCCESS;
}

// The band's rows, bottom-up as the file stores them, at their place.
int PageFileWriter::FlushBmpBand() {
  if (m_inBand == 0) return VK_SUCCESS;
  const size_t stride = static_cast<size_t>(m_header.stride);
  const int32_t n = m_inBand;
  // With 10 rows and bands of 4, rows 0 to 3 go to file slots 6 to 9. The last band holds 2 rows
  // with m_bandFirst 8, so it goes to slot 0 and is taken from the end of the buffer, where a
  // part-filled band lies.
  const uint64_t at = m_rowsAt + static_cast<uint64_t>(m_header.height - m_bandFirst - n) * stride;
  const uint8_t* from = m_band.data() + static_cast<size_t>(m_bandRows - n) * stride;
  if (!m_sink.PutAt(at, from, static_cast<size_t>(n) * stride)) return Fail(VK_ERR_FILE_WRITE);
  m_bandFirst += n;
  m_inBand = 0;
  return VK_SUCCESS;
}

int PageFileWriter::Rows(const BITMAPHANDLE& page, const uint8_t* rows, int32_t row, int32_t count) {
  if (m_declined) return VK_ERR_USER_ABORT;
  if (m_failure != VK_SUCCESS) return m_failure;
  if (!m_started) {
    if (row != 0) return Decline();
    const int st = Start(page);
    if (st != VK_SUCCESS) return st;
  }
  // The header is already fixed by the first band, so a page that changes shape, or a row that is
  // skipped or repeated, cannot be fitted in.
  if (page.Width != m_header.width || page.Height != m_header.height || page.BitsPerPixel != m_header.bpp ||
      page.Order != m_order || row != m_next)
    return Decline();
  const size_t stride = static_cast<size_t>(m_header.stride);
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* in = rows + static_cast<size_t>(i) * m_packed;
    if (m_format == VK_FMT_PNG) {
      const int st = m_png.AddRow(in);
      if (st != VK_SUCCESS) return Fail(st);
      continue;
    }
    // The band fills from its last slot upwards, so that its rows already stand in file order when
    // it is flushed.
    uint8_t* out = m_band.data() + static_cast<size_t>(m_bandRows - 1 - m_inBand) * stride;
    // BMP stores B,G,R.
    if (m_header.bpp == 24 && m_order == VK_ORDER_RGB)
      for (size_t x = 0; x + 2 < m_packed; x += 3) out[x] = in[x + 2], out[x + 1] = in[x + 1], out[x + 2] = in[x];
    else
      std::memcpy(out, in, m_packed);
    if (++m_inBand == m_bandRows) {
      const int st = FlushBmpBand();
      if (st != VK_SUCCESS) return st;
    }
  }
  m_next += count;
  return VK_SUCCESS;
}

int PageFileWriter::Finish() {
  if (m_declined) return VK_ERR_USER_ABORT;
  if (m_failure != VK_SUCCESS) return m_failure;
  // Delivery can end with success and still be short, so the row count decides whether the page is
  // complete.
  if (!m_started || m_next != m_header.height)
    return HostError(VK_ERR_NO_OUTPUT, "the plug-in delivered %d of %d rows", m_next, m_header.height);
  // For BMP this writes the last, part-filled band; if the rows ended exactly on a band, nothing
  // is left to write.
  return Fail(m_format == VK_FMT_PNG ? m_png.Finish() : FlushBmpBand());
}

// One set for the process, created on first use; the atomic members let saves on several threads
// count without a lock.
PageSaveRoads& PageSaveRoadCounts() {
  static PageSaveRoads counts;
  return counts;
}

// params is a private copy, so the pointer to the local writer does not reach the caller's own
// parameters.
int SavePageAsDrawn(HostDocument& doc, PageParams params, const char* path, int32_t format, int32_t resolution,
                    bool* declined) {
  *declined = false;
  return WriteFileStreamed(path, [&](ByteSink& sink) -> int {
    PageFileWriter writer(sink, format, resolution);
    params.bands = &writer;
    const int st = doc.LoadPage(params, nullptr);
    // A picture its decoder cannot hand over row by row is decoded whole.
    if (writer.Declined() || (doc.IsImage() && st == VK_ERR_NOT_AVAILABLE)) {
      *declined = true;
      return VK_ERR_USER_ABORT;
    }
    // Checked before st, so a write error is reported as such whatever status the page load made
    // of it.
    if (writer.WriteFailure() != VK_SUCCESS) return HostError(writer.WriteFailure(), "cannot write %s", path);
    return st != VK_SUCCESS ? st : writer.Finish();
  });
}

}  // namespace vkfil
