// A document page written to a BMP or PNG file as the plug-in hands over
// its bands: each row is coded when it arrives, so a conversion holds a
// band of the page rather than the page (a PNG's filtered colour rows
// aside, which libdeflate codes in one piece).
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "ByteSink.h"
#include "Picture.h"
#include "PngWriter.h"
#include "RowSink.h"
#include "vkstatus.h"

namespace vkfil {

class HostDocument;
struct PageParams;

class PageFileWriter : public BandConsumer {
 public:
  // format: VK_FMT_BMP or VK_FMT_PNG; resolution > 0 is stored in place of
  // the page's own.
  PageFileWriter(ByteSink& sink, int32_t format, int32_t resolution);
  static bool Writes(int32_t format);
  // Depths asked of a page (0: the picture's own) whose rows the writer
  // takes as drawn; the rest are the whole save's conversions.
  static bool TakesDepth(int32_t bpp);

  int Rows(const BITMAPHANDLE& page, const uint8_t* rows, int32_t row, int32_t count) override;
  // VK_SUCCESS once every row of the page is in the file.
  int Finish();
  // Pages of a kind the whole-page save converts (deep, 16-bit or alpha
  // pixels), or rows sent out of order or again: nothing usable was
  // written and the page is to be saved whole instead.
  bool Declined() const { return m_declined; }
  // The first failure to write, VK_SUCCESS when none.
  int WriteFailure() const { return m_failure; }

 private:
  int Start(const BITMAPHANDLE& page);
  int Decline();
  int Fail(int status);
  int FlushBmpBand();

  ByteSink& m_sink;
  int32_t m_format;
  int32_t m_resolution;
  bool m_started = false;
  bool m_declined = false;
  int m_failure = VK_SUCCESS;
  Picture m_header;  // sizes, depth, palette, resolution; no pixels
  int32_t m_order = 0;
  size_t m_packed = 0;
  int32_t m_next = 0;  // the row expected next
  PngRowWriter m_png;
  // BMP rows are stored bottom-up: a band of them is gathered in file order
  // and written in one piece at its place.
  std::vector<uint8_t> m_band;
  int32_t m_bandRows = 0;
  int32_t m_bandFirst = 0;
  int32_t m_inBand = 0;
  uint64_t m_rowsAt = 0;
};

// The roads page saves took since the process started, for the host's own
// tests: coded as drawn to the end (whatever the status), or whole, asked
// up front or after the rows were declined at the first (declined counts
// those too).
struct PageSaveRoads {
  std::atomic<uint64_t> asDrawn{0};
  std::atomic<uint64_t> whole{0};
  std::atomic<uint64_t> declined{0};
};
PageSaveRoads& PageSaveRoadCounts();

// The page params names saved to path in format with resolution as
// V_SaveBitmapA saves it, BMP and PNG rows coded as they are drawn; a
// failure leaves no file. *declined: nothing was written because the page
// is to be saved whole (PageFileWriter::Declined).
int SavePageAsDrawn(HostDocument& doc, PageParams params, const char* path, int32_t format, int32_t resolution,
                    bool* declined);

}  // namespace vkfil
