/*
 * Holds a bitmap whose rows live in memory, come from a file through a sliding band, or pass
 * through a descriptor's callbacks, and moves pixels between those rows and lines of one or three
 * bytes per pixel. Line access first runs a bounds check, which may slide the band, then finds the
 * row's bytes, and after a change hands the row back. The highest y is stored first, so row y sits
 * ymax - 1 - y rows into the buffer. The captured flag decides who frees the buffers, and bpp 0
 * marks an empty image.
 */
#include "ccstruct/bitmap_image.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "Engine/sdk_instance.h"
#include "ccstruct/image_descriptor.h"
#include "vkstatus.h"

namespace {
// Smallest size in bytes asked of a PIXEL_LINE: a line of 100 grey pixels needs 100 bytes but
// still asks for 12600.
constexpr int32_t kMinLineAllocation = 12600;

// Each byte of a bilevel row as its eight pixels, one byte each (first pixel
// in the lowest byte, as memcpy stores it on this little-endian target).
struct UNPACKED_BYTES {
  uint64_t bytes[256];
  UNPACKED_BYTES() {
    for (int v = 0; v < 256; ++v) {
      uint64_t out = 0;
      // Example: v = 0xA0 has pixels 0 and 2 set, so out becomes 0x10001, stored as the bytes 1,
      // 0, 1, 0, 0, 0, 0, 0.
      for (int k = 0; k < 8; ++k) out |= static_cast<uint64_t>((v >> (7 - k)) & 1) << (8 * k);
      bytes[v] = out;
    }
  }
};
const UNPACKED_BYTES kUnpackedBytes;
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "unpacked bytes are stored little-endian");

bool valid_depth(int32_t depth) {
  return depth == 1 || depth == 2 || depth == 4 || depth == 5 || depth == 6 || depth == 8 || depth == 24;
}
}  // namespace

// Bytes per row with no padding beyond the last byte, or -1 for a bad shape or a result above
// INT32_MAX. Depths 5 and 6 take a whole byte per pixel. Ten pixels need 2 bytes at depth 1, 5 at
// depth 4, 10 at depth 5 and 30 at depth 24.
int32_t line_size(int32_t width, int32_t height, int32_t depth) {
  // The depth check must come before the divisions below, where a depth of 0 would divide by zero.
  if (width <= 0 || height <= 0 || !valid_depth(depth)) return -1;
  int64_t bytes = depth > 8 ? (static_cast<int64_t>(width) * depth + 7) / 8
                            : (static_cast<int64_t>(width) + 8 / depth - 1) / (8 / depth);
  return bytes > INT32_MAX ? -1 : static_cast<int32_t>(bytes);
}

BITMAP_IMAGE::BITMAP_IMAGE(const sdk_instance* instance)
    : resolution(instance ? instance->default_resolution : 300) {}

// Frees the buffers only if the image owns them, then resets the fields that lead to pixels. Sizes
// keep their old values; bpp 0 is what makes later access fail.
void BITMAP_IMAGE::destroy() {
  if (!captured) {
    free(image);
    free(row_buffer);
  }
  image = nullptr;
  row_buffer = nullptr;
  descriptor = nullptr;
  // captured covers the two buffers, not the file: an open fd is closed here either way, so two
  // images must not hold the same one.
  if (fd >= 0) close(fd);
  fd = -1;
  bpp = 0;
  captured = false;
}

// bytespp is the size of a pixel once unpacked: 1 for every depth up to 8, 3 for depth 24.
void BITMAP_IMAGE::set_depth(int32_t depth) {
  bpp = static_cast<uint8_t>(depth);
  bps = static_cast<uint8_t>(depth == 24 ? 8 : depth);
  bytespp = static_cast<uint8_t>((depth + 7) / 8);
}

// Drops what the image held and takes the shape of new rows, all in the
// buffer; the caller then says whose the rows are.
void BITMAP_IMAGE::adopt(const sdk_instance* instance, int32_t width, int32_t height, int32_t depth,
                         int32_t bytes) {
  // Must run before the fields are set, since it clears bpp. It also leaves captured false, so
  // create need not set it.
  destroy();
  if (instance) resolution = instance->default_resolution;
  set_depth(depth);
  xsize = width;
  ysize = height;
  line_bytes = bytes;
  bufheight = ymax = height;
  ymin = 0;
}

// A return of 1 does not prove that rows exist: a bad shape also returns 1 and is told apart only
// by *invalid = 255. Success leaves *invalid untouched, so the caller clears it first. Failed
// allocation returns 2.
int BITMAP_IMAGE::create(const sdk_instance* instance, int32_t width, int32_t height, int32_t depth,
                         uint8_t* invalid) {
  int32_t bytes = line_size(width, height, depth);
  if (bytes < 0) {
    if (invalid) *invalid = 255;
    return 1;
  }
  // Allocated before adopt drops the old rows, so a failure leaves the image as it was. The new
  // rows start zeroed.
  uint8_t* buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(height), static_cast<size_t>(bytes)));
  if (!buffer) return 2;
  adopt(instance, width, height, depth, bytes);
  image = buffer;
  return 1;
}

// The caller keeps ownership of the buffer, which must hold height rows of line_size bytes and
// outlive its use here. Success is 0, not the 1 that create returns.
int BITMAP_IMAGE::capture(const sdk_instance* instance, uint8_t* buffer, int32_t width, int32_t height,
                          int32_t depth) {
  int32_t bytes = line_size(width, height, depth);
  if (bytes < 0 || !buffer) return -1;
  adopt(instance, width, height, depth, bytes);
  captured = true;
  image = buffer;
  return 0;
}

// Sets up a one-bit image with no pixel memory: image stays null, which sends row access to the
// descriptor. The pointer d is kept, so the descriptor must outlive the image, and buffer must
// hold bytes_per_line bytes.
int BITMAP_IMAGE::wrap_descriptor(const sdk_instance* instance, const ENGINE_IMAGE_DESCRIPTOR* d,
                                  uint8_t* buffer) {
  if (!d || !buffer || d->bytes_per_line < 0 || line_size(d->width, d->height, 1) < 0 ||
      d->bytes_per_line < line_size(d->width, d->height, 1) || !d->read_row)
    return -1;
  adopt(instance, d->width, d->height, 1, d->bytes_per_line);
  captured = true;
  descriptor = d;
  row_buffer = buffer;
  return 0;
}

int BITMAP_IMAGE::wrap_descriptor_own(const sdk_instance* instance, const ENGINE_IMAGE_DESCRIPTOR* d,
                                      uint8_t* flag) {
  if (!d || d->bytes_per_line <= 0) {
    if (flag) *flag = 255;
    return VK_ERR_INVALID_PARAMETER;
  }
  uint8_t* buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(d->bytes_per_line), 1));
  if (!buffer) return 2;
  if (wrap_descriptor(instance, d, buffer) != 0) {
    // The wrap refuses before it stores anything, so the buffer is still referenced only here.
    free(buffer);
    if (flag) *flag = 255;
    return VK_ERR_INVALID_PARAMETER;
  }
  captured = false;  // the row buffer is ours; the pixels stay the descriptor's
  return 1;
}

// From destroy() onward the image owns the file and closes it. On the earlier returns (bad
// parameter, no memory) the file stays open and remains the caller's.
int BITMAP_IMAGE::open_band(const sdk_instance* instance, int file, int32_t width, int32_t height, int32_t depth,
                            int32_t band_height, int32_t gap) {
  int32_t bytes = line_size(width, height, depth);
  // A band of one row cannot work: load_rows ends the band at row + bufheight / 2, which would
  // then exclude the requested row.
  if (bytes < 0 || file < 0 || band_height < 2 || band_height > height || gap < 0) return VK_ERR_INVALID_PARAMETER;
  uint8_t* buffer = static_cast<uint8_t*>(calloc(static_cast<size_t>(band_height), static_cast<size_t>(bytes)));
  if (!buffer) return 2;
  destroy();
  if (instance) resolution = instance->default_resolution;
  set_depth(depth);
  image = buffer;
  xsize = width;
  ysize = height;
  line_bytes = bytes;
  bufheight = band_height;
  row_gap = gap;
  fd = file;
  ymin = ymax = height;  // nothing read yet
  uint8_t failed = 0;
  int status = load_rows(height - 1, &failed);
  if (status == 1 && failed) status = VK_ERR_FILE_READ;
  return status;
}

// Slides the band so that it holds the given row, keeping the overlap and reading the rest. With
// 100 rows, a band of 20 at [80, 100) and row 79, the new band is [69, 89): rows 80 to 88 move to
// the front and rows 79 to 69 are read. A failed read still returns 1 and sets *failed, so callers
// must test both.
int BITMAP_IMAGE::load_rows(int32_t row, uint8_t* failed) {
  if (!image || bufheight <= 0 || row < 0 || row >= ysize) return VK_ERR_BAD_POSITION;
  int32_t new_ymax = row + bufheight / 2;
  if (new_ymax > ysize) new_ymax = ysize;
  // Near the bottom the band is pushed up to stay full: with 20 rows, row 3 gives 13, raised to
  // 20, so the band is [0, 20).
  if (new_ymax < bufheight) new_ymax = bufheight < ysize ? bufheight : ysize;
  int32_t new_ymin = new_ymax - bufheight < 0 ? 0 : new_ymax - bufheight;
  // Rows that stay in the band move to their new place.
  int32_t keep_from = ymin > new_ymin ? ymin : new_ymin, keep_to = ymax < new_ymax ? ymax : new_ymax;
  // The source offset uses the old ymax, so the move must precede the update of the bounds. The
  // ranges may overlap, hence memmove.
  if (keep_from < keep_to)
    memmove(image + static_cast<int64_t>(new_ymax - keep_to) * line_bytes,
            image + static_cast<int64_t>(ymax - keep_to) * line_bytes,
            static_cast<size_t>(keep_to - keep_from) * static_cast<size_t>(line_bytes));
  else
    keep_from = keep_to = new_ymax;
  ymin = new_ymin;
  ymax = new_ymax;
  bool short_read = fd < 0;
  for (int32_t y = new_ymax - 1; y >= new_ymin && !short_read; --y) {
    if (y >= keep_from && y < keep_to) continue;
    int64_t file_row = ysize - 1 - y;
    // row_gap bytes follow each row in the file. The offset is worked out in 64 bits, and pread
    // ignores the file position.
    off_t at = static_cast<off_t>(file_row * (static_cast<int64_t>(line_bytes) + row_gap));
    ssize_t got = pread(fd, row_of(y), static_cast<size_t>(line_bytes), at);
    if (got != line_bytes) short_read = true;
  }
  if (short_read) {
    if (failed) *failed = 255;
    return 1;
  }
  // Once row 0 is in the band no lower row is left to load, so the file is no longer needed.
  if (ymin == 0 && fd >= 0) {
    close(fd);
    fd = -1;
  }
  return 1;
}

// Admits a run of pixels and makes sure its row is in memory. Rows at or above ymax are refused,
// as the band does not move back up, so a banded image has to be read from high y to low. Loading
// shifts the buffer, so row pointers taken earlier no longer point at the same row.
int BITMAP_IMAGE::check_legal_access(int32_t x, int32_t y, int32_t length) {
  // The run must end inside the row: x + length - 1 < width.
  if (bpp == 0 || x < 0 || x >= xsize || y < 0 || y >= ysize || y >= ymax || length < 0 ||
      static_cast<int64_t>(x) + length > xsize)
    return VK_ERR_BAD_POSITION;
  if (y < ymin) {
    uint8_t failed = 0;
    int status = load_rows(y, &failed);
    if (status == 1 && failed) return VK_ERR_FILE_READ;
    if (status == 1 && (y < ymin || y >= ymax)) return VK_ERR_BAD_POSITION;
    return status;
  }
  return 1;
}

// Expects y to have passed check_legal_access. For a descriptor the row lands in the shared
// row_buffer and lasts only until the next call.
int BITMAP_IMAGE::source_row(int32_t y, uint8_t** row) {
  if (image) {
    *row = row_of(y);
    return 1;
  }
  if (!descriptor || !row_buffer) return VK_ERR_BAD_POSITION;
  int status = descriptor->read_row(ymax - 1 - y, row_buffer, line_bytes, descriptor->context);
  if (status != 1) return status;
  *row = row_buffer;
  return 1;
}

// Completes a change made through source_row. Memory rows were edited in place; a descriptor row
// must still be in row_buffer, so no other row may be fetched in between.
int BITMAP_IMAGE::write_back(int32_t y) {
  if (image) return 1;
  if (!descriptor->write_row) return VK_ERR_NOT_AVAILABLE;
  return descriptor->write_row(ymax - 1 - y, row_buffer, line_bytes, descriptor->context);
}

// Coordinates outside the image are clamped to the nearest edge pixel. A 24-bit image returns
// success with the value 0.
int BITMAP_IMAGE::get_pixel(int32_t x, int32_t y, uint8_t* value) {
  *value = 0;
  if (bpp == 0) return VK_ERR_BAD_POSITION;
  x = x < 0 ? 0 : x >= xsize ? xsize - 1 : x;
  y = y < 0 ? 0 : y >= ysize ? ysize - 1 : y;
  if (bpp == 24) return 1;
  // Read straight from the row: a line buffer per pixel costs an allocation
  // each time, and callers walk whole pages pixel by pixel.
  int status = check_legal_access(x, y, 1);
  if (status != 1) return status;
  uint8_t* row = nullptr;
  status = source_row(y, &row);
  if (status != 1) return status;
  if (bpp > 4) {
    *value = row[static_cast<int64_t>(x) * bytespp];
  } else {
    // Example at depth 2, x = 5: byte 1, shift 8 - 2 * 2 = 4, so bits 5 and 4 are taken.
    const int per_byte = 8 / bpp, mask = (1 << bpp) - 1;
    *value = static_cast<uint8_t>((row[x / per_byte] >> (8 - bpp * (x % per_byte + 1))) & mask);
  }
  return 1;
}

// Copies the run into the line's own buffer with margin white pixels on both sides. The first
// image pixel is therefore at pixels[margin * bytespp].
int BITMAP_IMAGE::get_line(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line, int32_t margin) {
  int status = check_legal_access(x, y, width);
  if (status != 1) return status;
  if (margin < 0) return VK_ERR_INVALID_PARAMETER;
  int32_t count = width < xsize - x ? width : xsize - x;
  int64_t size = (2 * static_cast<int64_t>(margin) + count) * bytespp;
  if (size > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  status = line->reserve(static_cast<int32_t>(size < kMinLineAllocation ? kMinLineAllocation : size));
  if (status != 1) return status;
  uint8_t* row = nullptr;
  status = source_row(y, &row);
  if (status != 1) return status;
  return unpack_line(row, x, count, line, margin);
}

// True only when the whole image can be reached without changing the object. A band that does not
// span all rows fails even after its file is closed.
bool BITMAP_IMAGE::concurrent_lines() const {
  // Rows loaded from a file in bands move the band: not from two threads.
  if (fd >= 0 || ymin != 0 || ymax != ysize) return false;
  if (image) return true;
  return descriptor && descriptor->concurrent_reads && descriptor->read_row;
}

// Like source_row, but fills the caller's buffer instead of the shared one and so changes no
// member. The buffer needs line_bytes bytes and may be null for an image in memory.
int BITMAP_IMAGE::source_row_into(int32_t y, uint8_t* buffer, uint8_t** row) const {
  if (image) {
    *row = row_of(y);
    return 1;
  }
  if (!descriptor || !buffer) return VK_ERR_BAD_POSITION;
  int status = descriptor->read_row(ymax - 1 - y, buffer, line_bytes, descriptor->context);
  if (status != 1) return status;
  *row = buffer;
  return 1;
}

// Variant of get_line for parallel readers: each thread must bring its own line and its own
// row_buffer.
int BITMAP_IMAGE::get_line_into(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line, uint8_t* row_buffer) {
  if (!concurrent_lines()) return VK_ERR_NOT_AVAILABLE;
  // As check_legal_access, without loading rows (none are to load here).
  if (bpp == 0 || x < 0 || x >= xsize || y < 0 || y >= ysize || width < 0 || static_cast<int64_t>(x) + width > xsize)
    return VK_ERR_BAD_POSITION;
  const int32_t count = width;
  const int64_t size = static_cast<int64_t>(count) * bytespp;
  if (size > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  int status = line->reserve(static_cast<int32_t>(size < kMinLineAllocation ? kMinLineAllocation : size));
  if (status != 1) return status;
  uint8_t* row = nullptr;
  status = source_row_into(y, row_buffer, &row);
  if (status != 1) return status;
  return unpack_line(row, x, count, line, 0);
}

// Expects the line to be reserved for count pixels plus both margins. Depths up to 4 become one
// byte per pixel holding the raw value, not scaled to 255.
int BITMAP_IMAGE::unpack_line(const uint8_t* row, int32_t x, int32_t count, PIXEL_LINE* line, int32_t margin) const {
  uint8_t white = white_value(bpp);
  uint8_t* out = line->buffer;
  size_t margin_bytes = static_cast<size_t>(margin) * bytespp;
  memset(out, white, margin_bytes);
  out += margin_bytes;
  if (bpp > 4) {
    memcpy(out, row + static_cast<int64_t>(x) * bytespp, static_cast<size_t>(count) * bytespp);
  } else if (bpp == 1) {
    // Bilevel rows are what outline extraction reads line by line: whole
    // bytes at a time once the run is byte-aligned.
    int32_t i = 0;
    // Example with x = 5, count = 20: three single pixels reach x = 8, two table entries give 16
    // more, and the last loop adds one.
    for (; i < count && ((x + i) & 7); ++i) out[i] = static_cast<uint8_t>((row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1);
    for (; i + 8 <= count; i += 8) memcpy(out + i, &kUnpackedBytes.bytes[row[(x + i) >> 3]], 8);
    for (; i < count; ++i) out[i] = static_cast<uint8_t>((row[(x + i) >> 3] >> (7 - ((x + i) & 7))) & 1);
  } else {
    int per_byte = 8 / bpp, mask = (1 << bpp) - 1;
    for (int32_t i = 0; i < count; ++i) {
      int32_t px = x + i;
      int shift = 8 - bpp * (px % per_byte + 1);
      out[i] = static_cast<uint8_t>((row[px / per_byte] >> shift) & mask);
    }
  }
  memset(out + static_cast<size_t>(count) * bytespp, white, margin_bytes);
  line->pixels = line->buffer;
  line->bpp = static_cast<int8_t>(bpp);
  return 1;
}

// For whole-byte pixels in memory no copy is made: line->pixels points into the image, so writing
// through it changes the image at once. The pointer holds until the band moves or the rows are
// freed. Other cases fall back to a copy.
int BITMAP_IMAGE::fast_get_line(int32_t x, int32_t y, int32_t width, PIXEL_LINE* line) {
  if (bpp > 4 && width > 0 && image) {
    int status = check_legal_access(x, y, width);
    if (status != 1) return status;
    line->pixels = row_of(y) + static_cast<int64_t>(x) * bytespp;
    line->bpp = static_cast<int8_t>(bpp);
    return 1;
  }
  return get_line(x, y, width, line, 0);
}

// Writes a line into a row, converting between three-byte and one-byte pixels. offset counts
// bytes, not pixels, so skipping a margin of 4 in a 24-bit line takes 12.
int BITMAP_IMAGE::put_line(int32_t x, int32_t y, int32_t width, const PIXEL_LINE* line, int32_t offset) {
  int status = check_legal_access(x, y, width);
  if (status != 1) return status;
  if (offset < 0 || !line->pixels) return VK_ERR_INVALID_PARAMETER;
  int32_t count = width < xsize - x ? width : xsize - x;
  if (count <= 0) return 1;
  uint8_t* row = nullptr;
  status = source_row(y, &row);
  if (status != 1) return status;
  const uint8_t* in = line->pixels + offset;
  bool wide_line = line->bpp == 24;
  if (wide_line && bpp == 24) {
    // The line may point into this very row after fast_get_line, so the ranges can overlap.
    memmove(row + static_cast<int64_t>(x) * 3, in, static_cast<size_t>(count) * 3);
  } else if (bpp == 24) {
    uint8_t* out = row + static_cast<int64_t>(x) * 3;
    for (int32_t i = 0; i < count; ++i) out[3 * i] = out[3 * i + 1] = out[3 * i + 2] = in[i];
  } else if (bpp > 4) {
    uint8_t* out = row + x;
    if (wide_line)
      for (int32_t i = 0; i < count; ++i) out[i] = in[3 * i + 1];
    else
      memmove(out, in, static_cast<size_t>(count));
  } else {
    int per_byte = 8 / bpp, mask = (1 << bpp) - 1;
    // A 24-bit line gives the middle of its three bytes as the grey value.
    int step = wide_line ? 3 : 1, first = wide_line ? 1 : 0;
    for (int32_t i = 0; i < count; ++i) {
      int32_t px = x + i;
      int shift = 8 - bpp * (px % per_byte + 1);
      uint8_t& b = row[px / per_byte];
      // Neighbouring pixels in the byte are kept, and the value is cut to the depth, not scaled:
      // at depth 4, 0x1F is stored as 0xF.
      b = static_cast<uint8_t>((b & ~(mask << shift)) | ((in[i * step + first] & mask) << shift));
    }
  }
  return write_back(y);
}

// Counterpart of fast_get_line: if the pixels lie outside the line's own buffer they are taken to
// be the image row itself, already changed, and nothing is copied.
int BITMAP_IMAGE::fast_put_line(int32_t x, int32_t y, int32_t width, const PIXEL_LINE* line) {
  if (width <= 0) return 1;
  if (bpp > 4 && !(line->pixels >= line->buffer && line->pixels < line->buffer + line->buffer_size)) return 1;
  return put_line(x, y, width, line, 0);
}

// Collects pixels from y upward, out[i] being row y + i, with white margins at both ends. Unlike
// get_line, it marks packed depths as 8 in line->bpp.
int BITMAP_IMAGE::get_column(int32_t x, int32_t y, int32_t height, PIXEL_LINE* line, int32_t margin) {
  int status = check_legal_access(x, y, 1);
  if (status != 1) return status;
  if (margin < 0 || height < 0) return VK_ERR_INVALID_PARAMETER;
  int32_t count = height < ysize - y ? height : ysize - y;
  int64_t size = (2 * static_cast<int64_t>(margin) + count) * bytespp;
  if (size > INT32_MAX) return VK_ERR_INVALID_PARAMETER;
  status = line->reserve(static_cast<int32_t>(size < kMinLineAllocation ? kMinLineAllocation : size));
  if (status != 1) return status;
  uint8_t white = white_value(bpp);
  size_t margin_bytes = static_cast<size_t>(margin) * bytespp;
  memset(line->buffer, white, margin_bytes);
  uint8_t* out = line->buffer + margin_bytes;
  for (int32_t i = 0; i < count; ++i) {
    // Checked per row because a band may end inside the column: if a band of 20 was just loaded
    // for y = 50, it covers [40, 60), and an eleventh row returns VK_ERR_BAD_POSITION.
    status = check_legal_access(x, y + i, 1);
    if (status != 1) return status;
    uint8_t* row = nullptr;
    status = source_row(y + i, &row);
    if (status != 1) return status;
    if (bpp == 24) {
      memcpy(out + 3 * i, row + static_cast<int64_t>(x) * 3, 3);
    } else if (bpp > 4) {
      out[i] = row[x];
    } else {
      int per_byte = 8 / bpp;
      out[i] = static_cast<uint8_t>((row[x / per_byte] >> (8 - bpp * (x % per_byte + 1))) & ((1 << bpp) - 1));
    }
  }
  memset(out + static_cast<size_t>(count) * bytespp, white, margin_bytes);
  line->pixels = line->buffer;
  line->bpp = static_cast<int8_t>(bpp == 24 ? 24 : 8);
  return 1;
}

// Writes upward from y, one row at a time, with offset in bytes as in put_line. An error midway
// leaves the rows before it changed.
int BITMAP_IMAGE::put_column(int32_t x, int32_t y, int32_t height, const PIXEL_LINE* line, int32_t offset) {
  int status = check_legal_access(x, y, 1);
  if (status != 1) return status;
  if (offset < 0 || height < 0 || !line->pixels) return VK_ERR_INVALID_PARAMETER;
  int32_t count = height < ysize - y ? height : ysize - y;
  const uint8_t* in = line->pixels + offset;
  bool wide_line = line->bpp == 24;
  for (int32_t i = 0; i < count; ++i) {
    status = check_legal_access(x, y + i, 1);
    if (status != 1) return status;
    uint8_t* row = nullptr;
    status = source_row(y + i, &row);
    if (status != 1) return status;
    uint8_t value = wide_line ? in[3 * i + 1] : in[i];
    if (bpp == 24) {
      uint8_t* px = row + static_cast<int64_t>(x) * 3;
      if (wide_line)
        memcpy(px, in + 3 * i, 3);
      else
        px[0] = px[1] = px[2] = value;
    } else if (bpp > 4) {
      row[x] = value;
    } else {
      int per_byte = 8 / bpp, mask = (1 << bpp) - 1, shift = 8 - bpp * (x % per_byte + 1);
      uint8_t& b = row[x / per_byte];
      b = static_cast<uint8_t>((b & ~(mask << shift)) | ((value & mask) << shift));
    }
    status = write_back(y + i);
    if (status != 1) return status;
  }
  return 1;
}

int BITMAP_IMAGE::invert_image() {
  if (bpp == 0) return VK_ERR_BAD_POSITION;
  PIXEL_LINE line;
  uint8_t mask = white_value(bpp);
  for (int32_t y = 0; y < ysize; ++y) {
    int status = fast_get_line(0, y, xsize, &line);
    if (status != 1) return status;
    // XOR with the white value swaps 0 and white. Where the line points into the image this
    // already edits it, and fast_put_line then has nothing to do.
    for (int32_t i = 0; i < xsize * bytespp; ++i) line.pixels[i] ^= mask;
    status = fast_put_line(0, y, xsize, &line);
    if (status != 1) return status;
  }
  return 1;
}

// Adds value to every byte of the region, so all three bytes of a 24-bit pixel. Unlike the line
// methods it refuses a region that leaves the image before touching any row.
int BITMAP_IMAGE::add_to_region(int32_t x, int32_t y, int32_t width, int32_t height, uint8_t value) {
  if (bpp == 0 || x < 0 || y < 0 || width < 0 || height < 0 || static_cast<int64_t>(x) + width > xsize ||
      static_cast<int64_t>(y) + height > ysize)
    return VK_ERR_BAD_POSITION;
  if (value == 0 || width == 0) return 1;
  PIXEL_LINE line;
  for (int32_t r = y; r < y + height; ++r) {
    int status = fast_get_line(x, r, width, &line);
    if (status != 1) return status;
    // Sums wrap: 250 + 10 gives 4. Packed depths wrap at their own size when put_line masks them,
    // so 3 + 2 at depth 2 gives 1.
    for (int32_t i = 0; i < width * bytespp; ++i) line.pixels[i] = static_cast<uint8_t>(line.pixels[i] + value);
    status = fast_put_line(x, r, width, &line);
    if (status != 1) return status;
  }
  return 1;
}

// Here y counts buffer rows from the start of memory, so 0 is the row with the highest y in the
// band. The bytes are copied still packed, and no rows are loaded.
int BITMAP_IMAGE::get_raw_row(int32_t y, int32_t width, uint8_t* destination, int32_t byte_offset) {
  int64_t bytes = (static_cast<int64_t>(width) * bpp + 7) / 8;
  if (!image || !destination || y < 0 || y >= bufheight || width < 0 || byte_offset < 0 ||
      byte_offset + bytes > line_bytes)
    return VK_ERR_BAD_POSITION;
  memcpy(destination, image + static_cast<int64_t>(y) * line_bytes + byte_offset, static_cast<size_t>(bytes));
  return 1;
}

// Copies pointers and the fd, not pixels. Both images then share them, so the caller must settle
// at once who frees and closes.
void BITMAP_IMAGE::copy_fields(const BITMAP_IMAGE& o) {
  bpp = o.bpp;
  bps = o.bps;
  bytespp = o.bytespp;
  interpretation = o.interpretation;
  captured = o.captured;
  xsize = o.xsize;
  ysize = o.ysize;
  resolution = o.resolution;
  image = o.image;
  line_bytes = o.line_bytes;
  bufheight = o.bufheight;
  fd = o.fd;
  row_gap = o.row_gap;
  ymin = o.ymin;
  ymax = o.ymax;
  descriptor = o.descriptor;
  row_buffer = o.row_buffer;
}

// Moves ownership here: other still points at the rows but will neither free them nor close the
// file. If other had only borrowed its rows, this image borrows them too.
void BITMAP_IMAGE::take_over(BITMAP_IMAGE* other) {
  // Without this test, destroy would free the rows about to be copied.
  if (other == this) return;
  destroy();
  copy_fields(*other);
  other->captured = true;
  other->fd = -1;
}

// Shares the rows while other keeps ownership, so other must outlive this use. An open file does
// move here: this image closes it, and other can load no more rows.
void BITMAP_IMAGE::borrow(BITMAP_IMAGE* other) {
  if (other == this) return;
  destroy();
  copy_fields(*other);
  captured = true;
  other->fd = -1;
}
