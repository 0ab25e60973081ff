// PCL raster graphics: rows decoded by compression method into one buffer,
// turned into a 1-bit bitmap object at the raster origin when any other
// command arrives. Width and row count are bounded by the page.
#include <cmath>
#include <cstring>

#include "PclState.h"
#include "vkbitmap.h"
#include "vkkrn_loader.h"
#include "vkstatus.h"

namespace {

// The rows of one raster may not pass the page at the raster's resolution.
double MaxRows(const PclInterpreterState* s) {
  // Page sizes are in 1/300 inch, so dividing by 300 and multiplying by the resolution gives rows.
  // A 3300-unit page at 75 dpi allows 3300 / 300 * 75 + 1 = 826 rows. An unset resolution counts
  // as 75, as it does throughout the raster code.
  const double res = s->raster.resolution > 0 ? s->raster.resolution : 75;
  return std::fmin(kPclMaxPageDots, s->pageLength) / 300 * res + 1;
}
double MaxWidth(const PclInterpreterState* s) {
  const double res = s->raster.resolution > 0 ? s->raster.resolution : 75;
  // The reset's 6000 pixels stay allowed: rows are bounded in bytes either way.
  return std::fmax(6000, std::fmin(kPclMaxPageDots, std::fmax(s->pageWidth, s->pageLength)) / 300 * res + 8);
}

int32_t RowLength(const PclInterpreterState* s) {
  double w = s->raster.width;
  // The negated comparison catches zero and negative widths and would also catch NaN, so a row is
  // at least one byte long and AppendRow never divides by zero.
  if (!(w >= 1)) w = 1;
  return static_cast<int32_t>((w + 7) / 8);
}

// Fixes the raster's origin from the cursor at this moment and drops held rows, so callers flush
// first if pending rows must survive. Later cursor moves don't shift the origin, apart from a row
// skip, which rewrites originY itself.
void StartRaster(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  r.active = 1;
  r.rows.clear();
  r.rowsTransferred = 0;
  r.originX = s->leftBoundary + s->appliedLeft + s->cursorX;
  r.originY = s->topOffset + s->topMargin + s->cursorY;
}

// Appends one decoded row; false once the raster holds as many rows as the page allows.
bool AppendRow(PclInterpreterState* s, const uint8_t* row, int32_t len) {
  PclRasterState& r = s->raster;
  // The row count is derived from the buffer size, so all held rows must share one length. That is
  // why a width change flushes the raster before it takes effect.
  const size_t rowsHeld = r.rows.size() / static_cast<size_t>(len);
  if (static_cast<double>(rowsHeld) >= MaxRows(s)) return false;
  r.rows.insert(r.rows.end(), row, row + len);
  return true;
}

// Methods 1, 2 and unencoded clear the row before writing. Method 3 edits what the row already
// holds, so the caller must put the previous row there first. Method 4 leaves the row untouched.
// Method 5 would fall into the unencoded case, so callers keep it away from here.
int32_t Decode(int32_t method, const uint8_t* d, int32_t n, uint8_t* row, int32_t len, int32_t* got) {
  switch (method) {
    case 1: return DecodeRunLength(d, n, row, len, got);
    case 2: return DecodeTiffPackBits(d, n, row, len, got);
    case 3: return DecodeDeltaRow(d, n, row, len, got);
    case 4: *got = 0; return 0;
    default: return DecodeUnencoded(d, n, row, len, got);
  }
}

// A negative height means that no height is in force. It only counts further below zero here, so
// the size test in HandleRasterData, which needs a height of 0 or more, stays off.
void CountRow(PclRasterState& r, double n) {
  r.rowsTransferred += n;
  if (r.height < 0) r.height -= n;
}

// Decodes one transfer into one row, or into many for method 5. Rows that are refused for width or
// page length still return success, so the rest of the job goes on.
int AppendMonoRow(PclInterpreterState* s, const uint8_t* data, int32_t n) {
  PclRasterState& r = s->raster;
  if (!r.active) StartRaster(s);
  // Rows wider than the page at this resolution are refused.
  if (!(r.width >= 1) || r.width > MaxWidth(s)) return VK_SUCCESS;
  const int32_t len = RowLength(s);
  std::vector<uint8_t> row(static_cast<size_t>(len));
  // Copies the last held row as the base for a delta or repeated row. The first row of a raster
  // has no predecessor and starts from zeros.
  auto seed = [&]() {
    if (r.rows.size() >= static_cast<size_t>(len)) std::memcpy(row.data(), &r.rows[r.rows.size() - len], len);
    else std::memset(row.data(), 0, row.size());
  };
  if (r.method != 5) {
    if (r.method == 3) seed();
    int32_t got = 0;
    Decode(r.method, data, n, row.data(), len, &got);
    // A row that decodes to nothing is a blank row: the rows below keep their place.
    if (got <= 0 && r.method != 3) std::memset(row.data(), 0, row.size());
    if (r.method != 4 && !AppendRow(s, row.data(), len)) return VK_SUCCESS;
    CountRow(r, 1);
    return VK_SUCCESS;
  }
  // Adaptive: blocks of a type byte and a 16-bit count.
  int32_t i = 0;
  const double before = r.rowsTransferred;
  // A block needs its full three-byte header. The bytes 00 00 02 FF 0F give type 0 and count 2,
  // hence one unencoded row FF 0F, after which i is 5 and the loop ends.
  while (i + 3 <= n) {
    const uint8_t type = data[i];
    // High byte first. For types 0 to 3 the count is a number of data bytes, for types 4 and 5 a
    // number of rows with no data following.
    int32_t count = (data[i + 1] << 8) | data[i + 2];
    i += 3;
    if (type <= 3) {
      // A block that claims more than the transfer holds is cut to the remaining bytes, which
      // keeps the decoder inside the data.
      if (count > n - i) count = n - i;
      if (type == 3) seed();
      int32_t got = 0;
      Decode(type, data + i, count, row.data(), len, &got);
      i += count;
      if (got <= 0 && type != 3) std::memset(row.data(), 0, row.size());
      if (!AppendRow(s, row.data(), len)) break;
      CountRow(r, 1);
    } else if (type == 4 || type == 5) {
      // Type 4 adds count blank rows, type 5 repeats the previous row count times. The row is
      // prepared once and appended in the loop.
      if (type == 4) std::memset(row.data(), 0, row.size());
      else seed();
      bool full = false;
      for (int32_t k = 0; k < count; ++k)
        if (!AppendRow(s, row.data(), len)) {
          full = true;
          break;
        }
      CountRow(r, count);
      if (full) break;
    }
  }
  r.method = 5;
  // As soon as a block has transferred rows, the height becomes the running row total and is no
  // longer negative.
  if (r.rowsTransferred > before) r.height = r.rowsTransferred;
  return VK_SUCCESS;
}

// Adds a bitmap object at the raster origin; the cursor moves below it.
int PlaceRasterBitmap(PclInterpreterState* s, VecRasterObject* o, int32_t width, int32_t rows) {
  PclRasterState& r = s->raster;
  // Page units per raster pixel: at 150 dpi each pixel covers 300 / 150 = 2 units.
  const double scale = 300.0 / (r.resolution > 0 ? r.resolution : 75);
  const double w = width * scale, h = rows * scale;
  const double x = r.startAtCursor ? r.originX : s->leftBoundary + s->appliedLeft;
  const double y = r.originY;
  // The drawing's y axis runs upwards while PCL's runs down, hence the subtraction. With a page
  // length of 3300, y 300 and h 200, the top edge lies at 3000 and the bottom edge at 2800.
  o->p1 = {x, s->pageLength - y, 0, 0};
  o->p2 = {x + w, s->pageLength - y - h, 0, 0};
  if (s->sourceTransparent || s->patternTransparent) o->header.flags |= kRasterTransparent;
  int st = EnsurePclLayer(s);
  if (st == VK_SUCCESS) {
    VecObject handle{};
    st = V_VecAddObjectA(s->drawing, &s->layer, VEC_KIND_RASTER, o, &handle);
    if (st == VK_SUCCESS) {
      ++s->bitmapObjects;
      ++s->rasterObjects;
    }
  }
  // Inverts the originY formula of StartRaster, so that a raster started next at the cursor begins
  // directly below this one.
  s->cursorY = y + h - s->topOffset - s->topMargin;
  return st;
}

// The convert pointer lies inside the library, so both are cleared together. Calling this with
// nothing loaded does no harm.
void ReleaseConverter(PclRasterState& r) {
  if (r.converterLibrary) FreeLibrary(r.converterLibrary);
  r.converterLibrary = nullptr;
  r.convert = nullptr;
}

// Pixels per CMYK row, or 0 when the row must be refused. Without a set width the row runs from
// the raster origin to the page's right edge: a page width of 2550, an origin of 300 and 150 dpi
// give (2550 - 300) * 150 / 300 = 1125.
int32_t CmykWidth(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  double w = r.colourWidth > 0 ? r.colourWidth
                               : (s->pageWidth - r.originX) * (r.resolution > 0 ? r.resolution : 75) / 300;
  if (!(w >= 1) || w > MaxWidth(s)) return 0;
  return static_cast<int32_t>(w);
}

// One plane of a CMYK row into the plane buffer at the running position.
void CmykPlane(PclInterpreterState* s, const uint8_t* data, int32_t n) {
  PclRasterState& r = s->raster;
  const int32_t w = CmykWidth(s);
  if (w <= 0) return;
  if (r.planes.size() != static_cast<size_t>(4 * w)) r.planes.assign(static_cast<size_t>(4 * w), 0);
  if (r.planePos >= 4 * w) {
    std::fill(r.planes.begin(), r.planes.end(), 0);
    r.planePos = 0;
  }
  uint8_t* at = &r.planes[static_cast<size_t>(r.planePos)];
  // The seed keeps all four planes of the previous row in the same layout, so planePos finds the
  // matching plane in both buffers.
  if (r.method == 3) {
    if (r.seed.size() == r.planes.size()) std::memcpy(at, &r.seed[static_cast<size_t>(r.planePos)], w);
    else std::memset(at, 0, static_cast<size_t>(w));
  }
  int32_t got = 0;
  if (r.method != 5) Decode(r.method, data, n, at, w, &got);
  r.planePos += w;
}

// The transfer that ends a row also carries its last plane. That plane is stored first, then the
// four planes are merged, converted and appended to the image.
int CmykRow(PclInterpreterState* s, const uint8_t* data, int32_t n) {
  PclRasterState& r = s->raster;
  if (!r.active) StartRaster(s);
  CmykPlane(s, data, n);
  const int32_t w = CmykWidth(s);
  if (w <= 0 || r.planes.size() != static_cast<size_t>(4 * w)) return VK_SUCCESS;
  // The first accepted row fixes the image width. Rows of another width are dropped, since the
  // image buffer is addressed with a single stride.
  if (r.imageWidth != 0 && r.imageWidth != w) return VK_SUCCESS;
  if (static_cast<double>(r.imageRows) >= MaxRows(s)) return VK_SUCCESS;
  r.imageWidth = w;
  // Saved before the planes are cleared below, because the next row's delta planes build on it.
  r.seed = r.planes;
  // Planes C, M, Y, K interleaved, each pixel rotated to M, Y, K, C.
  std::vector<uint8_t> pixels(static_cast<size_t>(4 * w)), rgb(static_cast<size_t>(3 * w));
  for (int32_t i = 0; i < w; ++i) {
    pixels[4 * i] = r.planes[static_cast<size_t>(w + i)];
    pixels[4 * i + 1] = r.planes[static_cast<size_t>(2 * w + i)];
    pixels[4 * i + 2] = r.planes[static_cast<size_t>(3 * w + i)];
    pixels[4 * i + 3] = r.planes[static_cast<size_t>(i)];
  }
  r.planePos = 0;
  std::fill(r.planes.begin(), r.planes.end(), 0);
  // The pointer needs no null test: r.cmyk is set only when the function was found, and wherever
  // the library is released r.cmyk is cleared or set anew.
  if (r.convert(pixels.data(), rgb.data(), w, 2, 0) != VK_SUCCESS) return VK_SUCCESS;
  r.image.insert(r.image.end(), rgb.begin(), rgb.end());
  ++r.imageRows;
  return VK_SUCCESS;
}

// Follows the same rule as CmykWidth, with 0 again meaning that the row is refused.
int32_t RgbWidth(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  const double res = r.resolution > 0 ? r.resolution : 75;
  double w = r.colourWidth > 0 ? r.colourWidth : (s->pageWidth - r.originX) * res / 300;
  if (!(w >= 1) || w > MaxWidth(s)) return 0;
  return static_cast<int32_t>(w);
}

// Skipped rows before the width is known wait for the first row that gives it.
bool DeferBlankRow(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  if (r.imageWidth != 0 || r.colourWidth > 0) return false;
  if (static_cast<double>(r.pendingBlankRows) < MaxRows(s)) ++r.pendingBlankRows;
  return true;
}

// Turns the counted rows into white pixels at the top of a still empty image. It replaces the
// buffer, so callers run it before they take the image size or a pointer into it.
void AddPendingBlankRows(PclRasterState& r, int32_t w) {
  if (r.pendingBlankRows <= 0 || r.imageRows != 0) return;
  r.image.assign(static_cast<size_t>(3) * w * r.pendingBlankRows, 255);
  r.imageRows = r.pendingBlankRows;
  r.pendingBlankRows = 0;
}

// Palette colour (blue, green, red) of an index; an unassigned palette has the
// default colours of its size.
void PaletteColour(const PclColourState& c, int32_t bits, int32_t index, uint8_t* bgr) {
  if (c.paletteAssigned || bits > 8) {
    std::memcpy(bgr, c.palette.entries[index & 255], 3);
    return;
  }
  // The constants are 0xRRGGBB and the low byte is written first, so 0xFF0000 comes out as the
  // bytes 0, 0, 255, which is red in BGR order.
  static const uint32_t kEight[8] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  static const uint32_t kFour[4] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
  // Stays white for an index of 8 or more in a palette without assigned colours.
  uint32_t v = 0xFFFFFF;
  if (bits <= 1) v = index ? 0x000000 : 0xFFFFFF;
  else if (bits == 2) v = kFour[index & 3];
  else if (index < 8) v = kEight[index];
  bgr[0] = static_cast<uint8_t>(v);
  bgr[1] = static_cast<uint8_t>(v >> 8);
  bgr[2] = static_cast<uint8_t>(v >> 16);
}

// Colour rows by plane (ESC * v # W encodings 0 and 2, ESC * r 3 U and -3 U),
// or by pixel (encodings 1 and 3) once a raster starts.
void ConfigureColourRaster(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  if (r.cmyk || r.rgb) return;
  r.planesPerRow = 0;
  r.planeColours = 0;
  // The three-plane simple colour modes win over the palette of the current colour state.
  if (r.simpleColour == 3 || r.simpleColour == -3) {
    r.rgb = 1;
    r.rgbBits = 3;
    r.planesPerRow = 3;
    r.planeColours = r.simpleColour == 3 ? 1 : 2;
    r.colourMode = 1;
    return;
  }
  const PclColourState& c = s->colour[s->colourIndex];
  if (!c.colourMode) return;
  const int32_t enc = c.palette.encoding;
  if (enc == 3 || enc == 1) {
    r.rgb = 1;
    r.rgbBits = enc == 3 ? 24 : c.palette.bitsPerIndex;
  } else if (enc == 0 || enc == 2) {
    r.rgb = 1;
    r.planesPerRow = enc == 2 ? 3 : c.palette.bitsPerIndex;
    r.rgbBits = r.planesPerRow;
    // The value picks the source of a pixel's colour: 0 looks the index up in the palette, 1
    // treats the planes as red, green and blue, 2 as cyan, magenta and yellow.
    r.planeColours = enc == 0 ? 0 : c.palette.colourSpace == 1 ? 2 : 1;
  } else {
    return;
  }
  r.colourMode = 1;
}

// One plane of a planar colour row into the plane buffer at the running position.
void ColourPlane(PclInterpreterState* s, const uint8_t* data, int32_t n) {
  PclRasterState& r = s->raster;
  if (!r.active) StartRaster(s);
  const int32_t w = RgbWidth(s);
  if (w <= 0) return;
  const int32_t len = (w + 7) / 8;
  const size_t size = static_cast<size_t>(len) * r.planesPerRow;
  // A change of width or plane count makes the collected planes useless, so collection restarts at
  // the first plane.
  if (r.planes.size() != size) {
    r.planes.assign(size, 0);
    r.planePos = 0;
  }
  // Planes beyond the configured count are passed over.
  if (static_cast<size_t>(r.planePos) + len > size) return;
  uint8_t* at = &r.planes[static_cast<size_t>(r.planePos)];
  // A delta plane is decoded over the same plane of the previous row, or over zeros when no seed
  // of this size exists.
  if (r.method == 3) {
    if (r.seed.size() == size) std::memcpy(at, &r.seed[static_cast<size_t>(r.planePos)], len);
    else std::memset(at, 0, static_cast<size_t>(len));
  }
  int32_t got = 0;
  if (r.method != 5 && r.method != 4) Decode(r.method, data, n, at, len, &got);
  else std::memset(at, 0, static_cast<size_t>(len));
  r.planePos += len;
}

// The planes collected for one row become pixels: plane j gives bit j of each index.
void PlanarRow(PclInterpreterState* s, const uint8_t* data, int32_t n, bool blank) {
  PclRasterState& r = s->raster;
  if (!r.active) StartRaster(s);
  const int32_t w = RgbWidth(s);
  if (w <= 0 || static_cast<double>(r.imageRows) >= MaxRows(s)) return;
  if (r.imageWidth != 0 && r.imageWidth != w) return;
  const int32_t len = (w + 7) / 8;
  const size_t size = static_cast<size_t>(len) * r.planesPerRow;
  // Has to come before the image size is read below, as it may replace the whole buffer.
  AddPendingBlankRows(r, w);
  r.imageWidth = w;
  const size_t at = r.image.size();
  r.image.resize(at + static_cast<size_t>(3) * w);
  uint8_t* out = &r.image[at];
  if (blank) {
    // Skipped rows are white, as for rows by pixel.
    std::memset(out, 255, static_cast<size_t>(3) * w);
    // Planes already collected for this row are thrown away, so that they can't mix with those of
    // the next one.
    r.planes.assign(size, 0);
    r.planePos = 0;
    ++r.imageRows;
    return;
  }
  // The data that ends the row is its last plane; earlier ones came in through separate plane
  // transfers. Planes not sent stay zero.
  ColourPlane(s, data, n);
  if (r.planes.size() != size) r.planes.assign(size, 0);
  r.seed = r.planes;
  const PclColourState& c = s->colour[s->colourIndex];
  const uint8_t* planes = r.planes.data();
  // Each distinct index is looked up once.
  uint8_t lut[256][3];
  const int32_t indices = 1 << r.planesPerRow;
  for (int32_t i = 0; i < indices; ++i) {
    if (r.planeColours == 0) {
      PaletteColour(c, r.planesPerRow, i, lut[i]);
    } else {
      const bool cmy = r.planeColours == 2;
      for (int32_t k = 0; k < 3; ++k) {
        // The output order is blue, green, red, so k = 0 reads bit 2. Index 1 gives 0, 0, 255
        // (red) for RGB planes and 255, 255, 0 (cyan) for CMY planes, where a set bit removes
        // light.
        const bool on = (i >> (2 - k)) & 1;  // bit 0 red (cyan), bit 2 blue (yellow)
        lut[i][k] = (on != cmy) ? 255 : 0;
      }
    }
  }
  for (int32_t x = 0; x < w; ++x) {
    // The leftmost pixel is the highest bit: pixel 10 is bit 5 of byte 1 in its plane.
    const size_t byte = static_cast<size_t>(x >> 3);
    const int32_t bit = 7 - (x & 7);
    int32_t index = 0;
    for (int32_t j = 0; j < r.planesPerRow; ++j) index |= ((planes[static_cast<size_t>(j) * len + byte] >> bit) & 1) << j;
    std::memcpy(out + 3 * x, lut[index], 3);
  }
  r.planePos = 0;
  std::fill(r.planes.begin(), r.planes.end(), 0);
  ++r.imageRows;
}

// One row of a colour raster (direct by pixel or indexed by pixel) into BGR.
void RgbRow(PclInterpreterState* s, const uint8_t* data, int32_t n, bool blank) {
  PclRasterState& r = s->raster;
  if (!r.active) StartRaster(s);
  if (blank && DeferBlankRow(s)) return;
  if (r.planesPerRow > 0) {
    PlanarRow(s, data, n, blank);
    return;
  }
  const int32_t w = RgbWidth(s);
  if (w <= 0 || static_cast<double>(r.imageRows) >= MaxRows(s)) return;
  if (r.imageWidth != 0 && r.imageWidth != w) return;
  AddPendingBlankRows(r, w);
  r.imageWidth = w;
  // Computed in 64 bits, as width times bits per pixel could overflow 32. A row of 10 pixels at 4
  // bits takes (40 + 7) / 8 = 5 bytes.
  const int32_t len = static_cast<int32_t>((static_cast<int64_t>(w) * r.rgbBits + 7) / 8);
  // The seed must have exactly the row's length, since a delta row starts as a copy of it and is
  // then written up to len.
  if (r.seed.size() != static_cast<size_t>(len)) r.seed.assign(static_cast<size_t>(len), 0);
  std::vector<uint8_t> row(static_cast<size_t>(len), 0);
  if (!blank) {
    if (r.method == 3) row = r.seed;
    int32_t got = 0;
    if (r.method != 5) Decode(r.method, data, n, row.data(), len, &got);
  }
  // A blank row stores zeros here, so a delta row after it starts from nothing rather than from
  // the row before the gap.
  r.seed = row;
  const PclColourState& c = s->colour[s->colourIndex];
  const size_t at = r.image.size();
  r.image.resize(at + static_cast<size_t>(3) * w);
  uint8_t* out = &r.image[at];
  for (int32_t x = 0; x < w; ++x) {
    if (blank) {
      out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = 255;
    } else if (r.rgbBits == 24) {
      // The transfer holds red, green, blue; the bitmap wants blue first.
      out[3 * x] = row[3 * x + 2];
      out[3 * x + 1] = row[3 * x + 1];
      out[3 * x + 2] = row[3 * x];
    } else {
      const int64_t bit = static_cast<int64_t>(x) * r.rgbBits;
      // Pixels are packed from the high bits down. At 4 bits, pixel 0 has shift 4 and pixel 1 has
      // shift 8 - 4 - 4 = 0, the low half of the byte.
      const int32_t shift = 8 - r.rgbBits - static_cast<int32_t>(bit % 8);
      const int32_t index = shift >= 0 ? (row[static_cast<size_t>(bit / 8)] >> shift) & ((1 << r.rgbBits) - 1) : 0;
      PaletteColour(c, r.rgbBits, index, out + 3 * x);
    }
  }
  ++r.imageRows;
}

}  // namespace

// Builds a 24-bit bitmap from the collected rows, places it and clears the colour state. Without
// rows only the clearing happens.
int EndColorRaster(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  int st = VK_SUCCESS;
  if (r.imageRows > 0 && r.imageWidth > 0 && s->drawing) {
    s->flagsA |= kFlagAMarked;
    VecRasterObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_RASTER;
    o.bitmap.uStructSize = sizeof o.bitmap;
    st = V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, r.imageWidth, r.imageRows,
                        24, VK_ORDER_BGR, nullptr, 1, nullptr, 0);
    for (int32_t y = 0; y < r.imageRows && st == VK_SUCCESS; ++y) {
      const int put = V_PutBitmapRow(&o.bitmap.bitmap, &r.image[static_cast<size_t>(y) * 3 * r.imageWidth], y,
                                     static_cast<uint32_t>(3 * r.imageWidth));
      if (put < 0) st = put;
    }
    // Pattern transparency lets the page show through the image's white.
    if (st == VK_SUCCESS && s->patternTransparent) {
      o.bitmap.bitmap.Flags |= VK_BMF_TRANSPARENT;
      o.bitmap.bitmap.TransparentColor = 0xFFFFFF;
    }
    if (st == VK_SUCCESS) st = PlaceRasterBitmap(s, &o, r.imageWidth, r.imageRows);
    V_FreeBitmap(&o.bitmap.bitmap);
  }
  // Runs after a failure too, so no rows leak into the next raster. The simple colour choice and
  // the set width are kept and apply to the next one.
  r.image.clear();
  r.image.shrink_to_fit();
  r.planes.clear();
  r.seed.clear();
  r.planePos = r.imageRows = r.imageWidth = r.pendingBlankRows = 0;
  r.active = 0;
  if (r.cmyk) ReleaseConverter(r);
  r.cmyk = 0;
  r.rgb = 0;
  r.planesPerRow = 0;
  r.colourMode = 0;
  return st;
}

// Short data is padded with zeros and long data is cut at len, while got reports the bytes
// supplied. Callers pass a pointer to an empty string when there is no data, so the copy never
// sees null.
int32_t DecodeUnencoded(const uint8_t* d, int32_t n, uint8_t* row, int32_t len, int32_t* got) {
  std::memset(row, 0, static_cast<size_t>(len));
  std::memcpy(row, d, static_cast<size_t>(n < len ? n : len));
  *got = n;
  return len;
}

// Data is pairs of repeat count less one and value: 02 FF 00 0F decodes to FF FF FF 0F. An odd
// length is refused with got 0, which the monochrome path turns into a blank row.
int32_t DecodeRunLength(const uint8_t* d, int32_t n, uint8_t* row, int32_t len, int32_t* got) {
  std::memset(row, 0, static_cast<size_t>(len));
  *got = 0;
  if (n % 2) return 0;
  int32_t o = 0;
  for (int32_t i = 0; i + 1 < n && o < len; i += 2)
    for (int32_t k = 0; k <= d[i] && o < len; ++k) row[o++] = d[i + 1];
  *got = o;
  return len;
}

// A control byte below 128 is followed by that many plus one literal bytes; above 128 the next
// byte is repeated 257 minus control times; 128 itself does nothing. FE AA 01 10 20 decodes to AA
// AA AA 10 20.
int32_t DecodeTiffPackBits(const uint8_t* d, int32_t n, uint8_t* row, int32_t len, int32_t* got) {
  std::memset(row, 0, static_cast<size_t>(len));
  int32_t o = 0, i = 0;
  while (i < n && o < len) {
    const uint8_t c = d[i++];
    if (c < 128) {
      for (int32_t k = 0; k <= c && i < n && o < len; ++k) row[o++] = d[i++];
    } else if (c > 128) {
      if (i >= n) break;
      const uint8_t v = d[i++];
      for (int32_t k = 0; k < 257 - c && o < len; ++k) row[o++] = v;
    }
  }
  *got = o;
  return len;
}

// The row must hold the previous row on entry, and bytes that no command touches stay as they
// were. The top three bits of a command are the count less one, the low five the offset: 41 AA BB
// CC keeps byte 0 and replaces bytes 1 to 3.
int32_t DecodeDeltaRow(const uint8_t* d, int32_t n, uint8_t* row, int32_t len, int32_t* got) {
  int32_t o = 0, i = 0;
  while (n - i >= 2 && o < len) {
    const uint8_t c = d[i++];
    int32_t offset = c & 0x1F;
    const int32_t count = (c >> 5) + 1;
    // An offset of 31 is extended by the bytes that follow, up to and including the first that
    // isn't 255: 31, FF, 05 gives 31 + 255 + 5 = 291.
    if (offset == 31) {
      while (i < n) {
        const uint8_t b = d[i++];
        offset += b;
        if (b != 255) break;
      }
    }
    // An offset past the row's end stops decoding, and the rest of the row keeps the previous
    // row's bytes.
    if (offset > len - o) {
      o = len;
      break;
    }
    o += offset;
    for (int32_t k = 0; k < count && i < n && o < len; ++k) row[o++] = d[i++];
  }
  *got = o;
  return len;
}

// The library has to be released before the state is overwritten, or its handle would be lost. The
// converter name and the last set resolution outlive the reset.
void ResetRasterState(PclInterpreterState* s) {
  const char* name = s->raster.converterName;
  ReleaseConverter(s->raster);
  s->raster = PclRasterState{};
  s->raster.converterName = name;
  s->raster.resolution = s->rasterResolution > 0 ? s->rasterResolution : 75;
}

// Turns the held monochrome rows into a bitmap object. It must run before anything that changes
// the width, resolution or cursor, since those decide how the rows are split and placed.
int FlushPendingRaster(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  if (r.rows.empty()) {
    // A colour image goes on over other commands until its raster ends.
    if (!r.rgb) r.active = 0;
    return VK_SUCCESS;
  }
  r.active = 0;
  s->flagsA |= kFlagAMarked;
  const int32_t len = RowLength(s);
  const int32_t rows = static_cast<int32_t>(r.rows.size() / static_cast<size_t>(len));
  // Finds the rightmost byte column with ink in any row. Each row is searched from its right end
  // only as far as the best column so far.
  int32_t last = -1;
  for (int32_t y = 0; y < rows; ++y)
    for (int32_t x = len - 1; x > last; --x)
      if (r.rows[static_cast<size_t>(y) * len + x]) {
        last = x;
        break;
      }
  // The bitmap is cut to whole bytes: a last inked column of 4 gives 40 pixels. A raster without
  // ink still gets 8, so the bitmap is never zero wide.
  const int32_t width = (last + 1) * 8 < 8 ? 8 : (last + 1) * 8;
  int st = VK_SUCCESS;
  if (s->drawing && rows > 0) {
    VK_RGBQUAD palette[2] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
    VecRasterObject o{};
    V_VecInitObject(&o.header);
    o.header.uStructSize = sizeof o;
    o.header.kind = VEC_KIND_RASTER;
    o.bitmap.uStructSize = sizeof o.bitmap;
    st = V_CreateBitmap(&o.bitmap.bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, width, rows, 1, 0, palette,
                        1, nullptr, 0);
    if (st == VK_SUCCESS) {
      const int32_t bytes = (width + 7) / 8;
      for (int32_t y = 0; y < rows && st == VK_SUCCESS; ++y) {
        const int put = V_PutBitmapRow(&o.bitmap.bitmap, &r.rows[static_cast<size_t>(y) * len], y,
                                       static_cast<uint32_t>(bytes));
        if (put < 0) st = put;
      }
    }
    // White, shading and cross-hatch patterns fill the raster's ink.
    static const uint16_t kWhite[16] = {};
    // Other pattern types give null, which leaves the ink solid black and skips the fill.
    const uint16_t* pattern = s->patternType == 1   ? kWhite
                              : s->patternType == 2 ? GetShadingPattern(s->patternId)
                              : s->patternType == 3 ? GetCrossHatchPattern(s->patternId)
                                                    : nullptr;
    BITMAPHANDLE& bm = o.bitmap.bitmap;
    // Source transparency: the white (index 0) pixels let the page show through.
    bool keyed = s->sourceTransparent != 0;
    if (st == VK_SUCCESS && pattern && keyed && !s->patternTransparent) {
      // An opaque pattern paints its white cells over what lies below, the
      // source's white stays see-through: the ink before the fill becomes
      // the alpha channel.
      keyed = false;
      BITMAPHANDLE mask{};
      // The copy must be taken before the fill, while the set bits still mark the ink. The palette
      // given to it makes ink white and background black, that is opaque and see-through once used
      // as alpha.
      st = V_CopyBitmap(&mask, &bm, sizeof(BITMAPHANDLE), 0);
      if (st == VK_SUCCESS) {
        VK_RGBQUAD alpha[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
        st = V_PutBitmapColors(&mask, 0, 2, alpha);
        if (st == VK_SUCCESS) st = FillBitmapWithPattern(&bm, pattern, 0);
        // Alpha needs a 32-bit bitmap, so the conversion comes after the 1-bit pattern fill and
        // before the alpha is set.
        if (st == VK_SUCCESS) st = V_ColorResBitmap(&bm, nullptr, sizeof(BITMAPHANDLE), 32, 0, nullptr, nullptr, 0);
        if (st == VK_SUCCESS) st = V_SetBitmapAlpha(&bm, &mask);
        V_FreeBitmap(&mask);
      }
    } else if (st == VK_SUCCESS && pattern) {
      st = FillBitmapWithPattern(&bm, pattern, 0);
    }
    if (st == VK_SUCCESS && keyed) {
      bm.Flags |= VK_BMF_TRANSPARENT;
      bm.TransparentColor = static_cast<int32_t>(VK_PALETTEINDEX(0));
    }
    if (st == VK_SUCCESS) st = PlaceRasterBitmap(s, &o, width, rows);
    V_FreeBitmap(&o.bitmap.bitmap);
  }
  // The rows are dropped even if building the bitmap failed, and the height goes back to unset for
  // the next raster.
  r.rows.clear();
  r.rows.shrink_to_fit();
  r.rowsTransferred = 0;
  r.height = -1;
  return st;
}

int HandleRasterControl(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    switch (g.terminator) {
      case 'a': {
        // Pending rows are placed first because StartRaster discards them and moves the origin.
        int st = FlushPendingRaster(s);
        if (r.rgb && st == VK_SUCCESS) st = EndColorRaster(s);
        if (st != VK_SUCCESS) return st;
        // With 1 or 3 the image begins at the cursor; with other values PlaceRasterBitmap uses the
        // left boundary.
        r.startAtCursor = g.intValue == 1 || g.intValue == 3;
        StartRaster(s);
        ConfigureColourRaster(s);
        s->flagsA |= kFlagAMarked;
        break;
      }
      case 's': {
        // Held rows are split by the old width, so they must be placed before it changes.
        const int st = FlushPendingRaster(s);
        if (st != VK_SUCCESS) return st;
        r.width = g.intValue;
        // A colour image keeps the width of its first row.
        if (!(r.rgb && r.imageRows > 0)) r.colourWidth = g.intValue > 0 ? g.intValue : 0;
        break;
      }
      case 't': r.height = g.intValue; break;
      case 'b':
      case 'c': {
        int st = FlushPendingRaster(s);
        if ((r.cmyk || r.rgb) && st == VK_SUCCESS) st = EndColorRaster(s);
        if (r.cmyk) ReleaseConverter(r);
        r.cmyk = 0;
        r.colourMode = 0;
        if (st != VK_SUCCESS) return st;
        break;
      }
      case 'u':
        if (!g.isInteger) break;
        if (g.intValue == -4) {
          // CMYK rows need the colour-conversion library; without it they are dropped.
          if (!r.converterLibrary && r.converterName) {
            r.converterLibrary = LoadLibrary(r.converterName);
            if (r.converterLibrary)
              r.convert = reinterpret_cast<int (*)(const uint8_t*, uint8_t*, int32_t, int32_t, int32_t)>(
                  GetProcAddress(r.converterLibrary, "V_ConvertColorSpace"));
            if (!r.convert) ReleaseConverter(r);
          }
          // If the converter couldn't be loaded, this stays 1 while r.cmyk is 0, and that pair is
          // what makes HandleRasterData drop the rows instead of reading them as monochrome.
          r.colourMode = 1;
          r.cmyk = r.convert ? 1 : 0;
        } else if (g.intValue == 3 || g.intValue == -3) {
          // Three planes of fixed RGB or CMY colours, from the next raster on.
          r.simpleColour = g.intValue;
          r.colourMode = 0;
        } else {
          // One plane (1 or -1) is monochrome; other plane counts are passed over.
          r.simpleColour = 0;
          r.colourMode = g.intValue == 1 || g.intValue == -1 ? 0 : 1;
        }
        break;
      default: break;
    }
  }
  return VK_SUCCESS;
}

// Rows already held belong to the old resolution and are placed before it changes, otherwise they
// would be scaled by the new one.
int HandleRasterResolution(PclInterpreterState* s) {
  int st = FlushPendingRaster(s);
  if (st != VK_SUCCESS) return st;
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    if (g.terminator != 'r') continue;
    const int32_t v = g.intValue;
    s->raster.resolution = v <= 0 ? 75 : v;
    // Kept outside the raster state as well, which is how ResetRasterState can restore it.
    s->rasterResolution = s->raster.resolution;
    if (!(v == 0 || v == 75 || v == 100 || v == 150 || v == 200 || v == 300 || v == 600)) break;
  }
  return VK_SUCCESS;
}

int HandleRasterData(PclInterpreterState* s) {
  PclRasterState& r = s->raster;
  for (int32_t i = 0; i < s->seq.groupCount; ++i) {
    const ParameterGroup& g = s->seq.groups[i];
    int st = VK_SUCCESS;
    switch (g.terminator) {
      case 'm': {
        const int32_t m = g.intValue;
        // Values outside 1 to 5 select unencoded data.
        r.method = m >= 1 && m <= 5 ? m : 0;
        break;
      }
      case 'y': {
        if (r.rgb && r.active) {
          // Skipped rows of a colour raster are white rows of its image.
          const double n = std::fmin(std::fmax(g.value, 0), MaxRows(s));
          for (int32_t k = 0; k < static_cast<int32_t>(n); ++k) RgbRow(s, nullptr, 0, true);
          // A delta row after the skip starts from zeros.
          std::fill(r.seed.begin(), r.seed.end(), 0);
          break;
        }
        st = FlushPendingRaster(s);
        // Rows of the raster resolution, in the page's 300-a-inch units.
        const double rows = std::fmax(-1e6, std::fmin(1e6, g.value));
        // Three rows at 75 dpi move the cursor by 3 * 300 / 75 = 12 units. Negative values move it
        // up.
        const double dy = rows * 300.0 / (r.resolution > 0 ? r.resolution : 75);
        s->cursorY += dy;
        r.originY = s->topOffset + s->topMargin + s->cursorY;
        break;
      }
      case 'v':
        // Data may arrive without a start command, so the colour setup is done here before the
        // path is chosen.
        if (!r.active && !r.cmyk && !r.rgb) ConfigureColourRaster(s);
        if (r.rgb && r.planesPerRow > 0) {
          ColourPlane(s, g.data ? g.data : reinterpret_cast<const uint8_t*>(""), g.data && g.intValue > 0 ? g.intValue : 0);
          break;
        }
        if (r.cmyk) {
          if (!r.active) StartRaster(s);
          CmykPlane(s, g.data ? g.data : reinterpret_cast<const uint8_t*>(""), g.data && g.intValue > 0 ? g.intValue : 0);
        }
        break;
      case 'w': {
        if (!r.active && !r.cmyk && !r.rgb) ConfigureColourRaster(s);
        if (r.rgb) {
          RgbRow(s, g.data ? g.data : reinterpret_cast<const uint8_t*>(""), g.data && g.intValue > 0 ? g.intValue : 0,
                 false);
          break;
        }
        if (r.cmyk) {
          st = CmykRow(s, g.data ? g.data : reinterpret_cast<const uint8_t*>(""), g.data && g.intValue > 0 ? g.intValue : 0);
          break;
        }
        if (r.colourMode) break;
        const int32_t n = g.data ? g.intValue : 0;
        // With a height in force, a transfer far larger than the raster could need is ignored:
        // height 10 and width 96 accept up to 10 * 100 = 1000 bytes.
        if (r.height >= 0 && n > r.height * (r.width + 4)) break;
        st = AppendMonoRow(s, g.data ? g.data : reinterpret_cast<const uint8_t*>(""), n < 0 ? 0 : n);
        break;
      }
      default: break;
    }
    if (st != VK_SUCCESS) return st;
  }
  return VK_SUCCESS;
}
