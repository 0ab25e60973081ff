// The PNG encoder of saves and conversions; its IDAT chunks go to a sink
// as they fill. Filters are chosen cheaply (Up for every bilevel, grey and
// palette row, the better of Sub and Up for a colour row) and deflate is
// fast (run-length zlib for packed rows, libdeflate for colour pages): most
// of a conversion's time used to go to libpng's adaptive filter search and
// zlib level 6. bench/png_writer holds the comparison.
#pragma once

#include <memory>

#include "ByteSink.h"
#include "Picture.h"

namespace vkfil {

// libdeflate's level for colour pages.
constexpr int kPngDeflateLevel = 6;
// Largest filtered colour page libdeflate codes in one piece (a 400 dpi A4
// page); a larger one is streamed through zlib, so a save never holds more
// than this beside the picture.
constexpr size_t kPngWholePageBytes = size_t(48) << 20;

// A PNG written a row at a time, top-down, as the rows are drawn. Start
// writes the header chunks from header's sizes, depth, palette and
// resolution (its pixels are not read); AddRow takes each row in the
// picture's layout (24-bit rows B,G,R, or R,G,B where Start is told
// rgbRows); Finish codes what is left and closes the file. Statuses
// as PngWrite's; VK_ERR_BAD_POSITION for a row too many or too few.
class PngRowWriter {
 public:
  explicit PngRowWriter(ByteSink& sink, size_t wholePageBytes = kPngWholePageBytes);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;
  int Start(const Picture& header, bool rgbRows = false);
  int AddRow(const uint8_t* row);
  int Finish();

 private:
  struct State;
  std::unique_ptr<State> m_state;
};

// Encodes pic (1, 2, 4, 8, 24, 32, 48 or 64 bits a pixel; 16-bit pictures
// are converted first by the caller). VK_ERR_FILE_WRITE when the sink
// refuses bytes, VK_ERR_NO_MEMORY when deflate cannot start.
int PngWrite(const Picture& pic, ByteSink& sink, size_t wholePageBytes = kPngWholePageBytes);

}  // namespace vkfil
