// Zone and character colours: recognition reads a black-and-white copy of
// the page, so what it calls ground or ink is looked up in the page's own
// colours and reduced to three levels a channel.
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrPreprocess.h"
#include "OcrSettingManager.h"
#include "OcrThreading.h"
#include "OcrZone.h"
#include "OcrZoneCollection.h"
#include "PageImage.h"
#include "ZonePostProcessing.h"
#include "vkbitmap.h"
#include "vkkrn_threads.h"
#include "vkworkthreads.h"

namespace vkocr {

namespace zone_colour_detail {

// Sixteen grey levels become sixteen colours: each level doubled twice
// fills its pixel's four bytes, byte 3 is cleared.
void GreyLevelColours(const uint8_t* levels, int32_t width, uint32_t* colours) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
  int32_t x = 0;
  for (; x + 16 <= width; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(levels + x));
    const __m128i low = _mm_unpacklo_epi8(v, v), high = _mm_unpackhi_epi8(v, v);
    __m128i* out = reinterpret_cast<__m128i*>(colours + x);
    _mm_storeu_si128(out, _mm_and_si128(_mm_unpacklo_epi16(low, low), rgb));
    _mm_storeu_si128(out + 1, _mm_and_si128(_mm_unpackhi_epi16(low, low), rgb));
    _mm_storeu_si128(out + 2, _mm_and_si128(_mm_unpacklo_epi16(high, high), rgb));
    _mm_storeu_si128(out + 3, _mm_and_si128(_mm_unpackhi_epi16(high, high), rgb));
  }
  for (; x < width; ++x) colours[x] = levels[x] * 0x010101u;  // Pack(v, v, v)
}

int32_t AddGroundFours(const uint32_t* ground, const uint32_t* colours, int32_t from, int32_t to, bool rejected,
                       int64_t sums[4]) {
  const __m128i low = _mm_set1_epi32(0xFF), zero = _mm_setzero_si128();
  const __m128i flip = rejected ? _mm_set1_epi32(-1) : zero;
  __m128i channels = zero, counts = zero;
  int32_t x = from;
  for (; x + 3 <= to; x += 4) {
    const __m128i g = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ground + x));
    const __m128i groundLanes = _mm_xor_si128(_mm_cmpeq_epi32(_mm_and_si128(g, low), low), flip);
    const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colours + x)), groundLanes);
    const __m128i pairs = _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpackhi_epi8(c, zero));
    channels =
        _mm_add_epi32(channels, _mm_add_epi32(_mm_unpacklo_epi16(pairs, zero), _mm_unpackhi_epi16(pairs, zero)));
    counts = _mm_sub_epi32(counts, groundLanes);
  }
  int32_t lane[4], count[4];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(lane), channels);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(count), counts);
  for (int i = 0; i < 3; ++i) sums[i] += lane[i];
  sums[3] += int64_t(count[0]) + count[1] + count[2] + count[3];
  return x;
}

GreyDistance::GreyDistance(uint32_t g) {
  for (int i = 0; i < 3; ++i) {
    const int32_t c = static_cast<int32_t>((g >> (8 * i)) & 0xFF);
    s += c;
    q += c * c;
  }
}

}  // namespace zone_colour_detail

namespace {

enum : uint32_t { kEndOfWord = 4 };
constexpr uint32_t kWhite = 0xFFFFFF;

int32_t Channel(uint32_t c, int i) { return static_cast<int32_t>((c >> (8 * i)) & 0xFF); }
uint32_t Pack(int32_t r, int32_t g, int32_t b) {
  return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}
int32_t Level(int32_t x) { return std::min(255, (x + 64) & ~0x7F); }
uint32_t Quantize(uint32_t c) { return Pack(Level(Channel(c, 0)), Level(Channel(c, 1)), Level(Channel(c, 2))); }
int64_t Distance2(uint32_t a, uint32_t b) {
  int64_t d = 0;
  for (int i = 0; i < 3; ++i) d += static_cast<int64_t>(Channel(a, i) - Channel(b, i)) * (Channel(a, i) - Channel(b, i));
  return d;
}

// Boyer-Moore majority vote, except that at count 1 a new value replaces
// the candidate.
struct Vote {
  uint32_t candidate = 0;
  int32_t count = 0;
  void Add(uint32_t value) {
    if (count == 0) candidate = value, count = 1;
    else if (value == candidate) ++count;
    else if (count == 1) candidate = value;
    else --count;
  }
};

// Whole rows of a bitmap, 256 of them kept by row number.
class RowCache {
 public:
  // Without memory for the rows the cache stays unready.
  void Init(size_t bytes) {
    try {
      data_.assign(bytes * kRows, 0);
      bytes_ = bytes;
      tags_.fill(-1);
    } catch (const std::bad_alloc&) {
      bytes_ = 0;
    }
  }
  bool Ready() const { return bytes_ > 0; }
  const uint8_t* Row(const BITMAPHANDLE* bitmap, int32_t y) {
    const size_t slot = static_cast<size_t>(y) % kRows;
    uint8_t* row = &data_[slot * bytes_];
    if (tags_[slot] != y) {
      if (V_GetBitmapRow(bitmap, row, y, static_cast<uint32_t>(bytes_)) <= 0) {
        tags_[slot] = -1;
        return nullptr;
      }
      tags_[slot] = y;
    }
    return row;
  }

 private:
  static constexpr size_t kRows = 256;
  size_t bytes_ = 0;
  std::vector<uint8_t> data_;
  std::array<int32_t, kRows> tags_{};
};

bool Upright24(const BITMAPHANDLE* b) {
  return (b->ViewPerspective == 1 || b->ViewPerspective == 0) && b->BitsPerPixel == 24 &&
         (b->Order == VK_ORDER_BGR || b->Order == VK_ORDER_RGB) && b->BytesPerLine > 0;
}

// Whole rows of an upright page bitmap as the colours V_GetPixelColor gives
// (indexed depths through their palette, 24-bit as stored), 64 rows kept:
// character boxes read each pixel twice and neighbours share rows, so a
// row is unpacked once instead of a pixel lookup each time.
class ColourRowCache {
 public:
  static constexpr size_t kRows = 64;  // a line of text; several readers keep theirs at once

  // Depths it cannot unpack, and a failed allocation, leave it unready.
  void Init(const BITMAPHANDLE* b) {
    if ((b->ViewPerspective != 1 && b->ViewPerspective != 0) || b->BytesPerLine <= 0 || b->Width <= 0) return;
    const int bpp = b->BitsPerPixel;
    if (bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8) {
      const int entries = 1 << bpp;
      if (b->Palette) {
        VK_RGBQUAD palette[256];
        if (V_GetBitmapColors(b, 0, entries, palette) != entries) return;
        for (int i = 0; i < entries; ++i) lut_[i] = Pack(palette[i].rgbRed, palette[i].rgbGreen, palette[i].rgbBlue);
      } else {
        for (int i = 0; i < entries; ++i) {
          const int32_t v = i * 255 / (entries - 1);
          lut_[i] = Pack(v, v, v);
        }
      }
      greyLevels_ = bpp == 8;
      for (int i = 0; i < entries && greyLevels_; ++i) greyLevels_ = lut_[i] == Pack(i, i, i);
      grey_ = true;
      for (int i = 0; i < entries && grey_; ++i) grey_ = lut_[i] == (lut_[i] & 0xFF) * 0x010101u;
    } else if (!Upright24(b)) {
      return;
    }
    try {
      raw_.assign(static_cast<size_t>(b->BytesPerLine), 0);
      data_.assign(static_cast<size_t>(b->Width) * kRows, 0);
      // Below 8 bits a byte's pixels come out whole from a table: a
      // character's rows are unpacked across the page's width.
      if (bpp < 8) {
        const int perByte = 8 / bpp, mask = (1 << bpp) - 1;
        byteColours_.assign(256 * static_cast<size_t>(perByte), 0);
        for (int v = 0; v < 256; ++v)
          for (int i = 0; i < perByte; ++i)
            byteColours_[static_cast<size_t>(v * perByte + i)] = lut_[(v >> (8 - bpp * (i + 1))) & mask];
      }
    } catch (const std::bad_alloc&) {
      return;
    }
    tags_.fill(-1);
    bitmap_ = b;
  }
  bool Ready() const { return bitmap_ != nullptr; }
  // Every colour of its rows is a grey (three equal channels).
  bool Grey() const { return bitmap_ != nullptr && grey_; }
  // Row y (inside the bitmap), or null where it cannot be read.
  const uint32_t* Row(int32_t y) {
    const size_t slot = static_cast<size_t>(y) % kRows;
    uint32_t* out = &data_[slot * static_cast<size_t>(bitmap_->Width)];
    if (tags_[slot] == y) return out;
    tags_[slot] = -1;
    if (V_GetBitmapRow(bitmap_, raw_.data(), y, static_cast<uint32_t>(raw_.size())) <= 0) return nullptr;
    const uint8_t* p = raw_.data();
    const int32_t width = bitmap_->Width;
    switch (bitmap_->BitsPerPixel) {
      case 8:
        if (greyLevels_)
          zone_colour_detail::GreyLevelColours(p, width, out);
        else
          for (int32_t x = 0; x < width; ++x) out[x] = lut_[p[x]];
        break;
      case 24:
        if (bitmap_->Order == VK_ORDER_BGR)
          for (int32_t x = 0; x < width; ++x, p += 3) out[x] = Pack(p[2], p[1], p[0]);
        else
          for (int32_t x = 0; x < width; ++x, p += 3) out[x] = Pack(p[0], p[1], p[2]);
        break;
      default: {  // 1, 2 or 4 bits, most significant first
        const int bpp = bitmap_->BitsPerPixel, perByte = 8 / bpp, mask = (1 << bpp) - 1;
        const int32_t whole = width / perByte;
        for (int32_t i = 0; i < whole; ++i)
          std::memcpy(out + static_cast<size_t>(i) * perByte, &byteColours_[static_cast<size_t>(p[i]) * perByte],
                      sizeof(uint32_t) * static_cast<size_t>(perByte));
        for (int32_t x = whole * perByte; x < width; ++x) {
          const int shift = 8 - bpp * (x % perByte + 1);
          out[x] = lut_[(p[x / perByte] >> shift) & mask];
        }
      }
    }
    tags_[slot] = y;
    return out;
  }

 private:
  const BITMAPHANDLE* bitmap_ = nullptr;
  std::array<uint32_t, 256> lut_{};
  std::vector<uint32_t> byteColours_;  // below 8 bits: each byte value's pixels
  std::vector<uint8_t> raw_;
  std::vector<uint32_t> data_;
  std::array<int32_t, kRows> tags_{};
  bool greyLevels_ = false;  // 8 bits whose table is grey level v -> (v, v, v)
  bool grey_ = false;        // a table of greys only
};

// A processing row as Rows gives it: bits of a 1-bit bitmap, else colours.
struct GroundRow {
  const uint8_t* bits = nullptr;
  const uint32_t* colours = nullptr;
};

class ColourReader {
 public:
  ColourReader(OcrPage* page, bool mobile)
      : page_(page->Image()->PageBitmap()), processing_(page->Image()->ProcessingBitmap()),
        s_(page->Image()->ZoningScale()), mobile_(mobile) {
    view_ = page_->ViewPerspective;
    // An upright page is read a row at a time; the rows of a text line
    // stay at hand while its characters are read.
    rows_.Init(page_);
    upright24_ = Upright24(page_);
    // A grey page is often its own processing bitmap: its rows serve both.
    const bool samePixels = processing_ == page_ ||
                            (processing_->Data == page_->Data && processing_->Width == page_->Width &&
                             processing_->Height == page_->Height && processing_->BitsPerPixel == page_->BitsPerPixel &&
                             processing_->BytesPerLine == page_->BytesPerLine && processing_->Order == page_->Order &&
                             processing_->Palette == page_->Palette && processing_->ViewPerspective == page_->ViewPerspective);
    // A 1-bit upright processing bitmap is read a row at a time.
    VK_RGBQUAD palette[2] = {};
    if (processing_->BitsPerPixel == 1 && processing_->ViewPerspective == 1 && processing_->BytesPerLine > 0) {
      // Ground is bit 1 without a palette, else where the second entry is white.
      const int entries = processing_->Palette ? V_GetBitmapColors(processing_, 0, 2, palette) : 0;
      groundBit_ = entries >= 2 && palette[1].rgbRed != 255 ? 0 : 1;
      ground_.Init(static_cast<size_t>(processing_->BytesPerLine));
      fast_ = ground_.Ready();
    } else if (samePixels) {
      groundRows_ = &rows_;
    } else {
      groundColours_.Init(processing_);
    }
    const bool sideways = view_ >= 5 && view_ <= 8;
    width_ = sideways ? page_->Height : page_->Width;
    height_ = sideways ? page_->Width : page_->Height;
    groundColours24_ = groundRows_->Ready() && Upright24(processing_);
  }
  ColourReader(const ColourReader&) = delete;
  ColourReader& operator=(const ColourReader&) = delete;
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }

  // Ground in the processing bitmap: white, or black in a zone that was
  // mostly rejected (its text was read as ground).
  bool Ground(int32_t x, int32_t y, bool rejected) const {
    const int32_t px = std::clamp(static_cast<int32_t>(x * s_), 0, processing_->Width - 1);
    const int32_t py = std::clamp(static_cast<int32_t>(y * s_), 0, processing_->Height - 1);
    bool white;
    if (fast_) {
      const uint8_t* row = ground_.Row(processing_, py);
      const int bit = row ? (row[static_cast<size_t>(px >> 3)] >> (7 - (px & 7))) & 1 : 0;
      white = bit == groundBit_;
    } else if (groundColours24_) {
      const uint32_t* row = groundRows_->Row(py);
      white = row && (row[px] & 0xFF) == 255;
    } else {
      const int32_t v = V_GetPixelColor(processing_, py, px);
      white = v >= 0 && (v & 0xFF) == 255;
    }
    return rejected ? !white : white;
  }
  // The page colour at a page point, corrected for phone images.
  uint32_t Colour(int32_t x, int32_t y) const { return Correct(Raw(x, y)); }
  // Row y of both bitmaps, where their pixels coincide (scale 1, both
  // upright and read through row caches); false where they do not.
  bool Rows(int32_t y, GroundRow* ground, const uint32_t** colour) const {
    if (s_ != 1.0 || (view_ != 1 && view_ != 0) || !rows_.Ready() || !(fast_ || groundRows_->Ready())) return false;
    if (y < 0 || y >= page_->Height || y >= processing_->Height || processing_->Width < page_->Width) return false;
    if (fast_) {
      ground->bits = ground_.Row(processing_, y);
      if (!ground->bits) return false;
      *colour = rows_.Row(y);
      return *colour != nullptr;
    }
    // Rows first: where both caches are one, the ground row is the colour row.
    *colour = rows_.Row(y);
    ground->colours = groundRows_->Row(y);
    return *colour && ground->colours;
  }
  // Ground(x, y) and Colour(x, y) on the rows Rows gave (x inside the page).
  bool GroundAt(const GroundRow& row, int32_t x, bool rejected) const {
    const bool white = fast_ ? ((row.bits[static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) == groundBit_
                             : (row.colours[x] & 0xFF) == 255;
    return rejected ? !white : white;
  }
  uint32_t ColourAt(const uint32_t* row, int32_t x) const { return Correct(row[x]); }
  // How GroundAt reads: bits (and which bit is white), or colours; and
  // whether colours are corrected.
  bool GroundBits() const { return fast_; }
  // The colours Rows gives are greys.
  bool GreyRows() const { return rows_.Grey(); }
  int GroundBit() const { return groundBit_; }
  bool Mobile() const { return mobile_; }
  uint32_t Correct(uint32_t c) const {
    if (!mobile_) return c;
    int32_t v[3];
    for (int i = 0; i < 3; ++i) v[i] = static_cast<int32_t>(255 * std::cbrt(Channel(c, i) / 255.0)) & 0xFF;
    return Pack(v[0], v[1], v[2]);
  }

 private:
  uint32_t Raw(int32_t x, int32_t y) const {
    VK_POINT p = {x, y};
    if (view_ != 1 && view_ != 0) V_PointToBitmap(page_, &p);
    // Lone pixels of other depths (a zone's middle column) are cheaper
    // looked up than their rows unpacked.
    if (upright24_ && rows_.Ready()) {
      if (p.x < 0 || p.x >= page_->Width || p.y < 0 || p.y >= page_->Height) return kWhite;
      const uint32_t* row = rows_.Row(p.y);
      return row ? row[p.x] : kWhite;
    }
    const int32_t v = V_GetPixelColor(page_, p.y, p.x);
    return v < 0 ? kWhite : static_cast<uint32_t>(v) & 0xFFFFFF;
  }
  const BITMAPHANDLE* page_;
  const BITMAPHANDLE* processing_;
  double s_;
  bool mobile_;
  int32_t view_ = 1, width_ = 0, height_ = 0;
  bool fast_ = false, upright24_ = false;
  int groundBit_ = 1;
  mutable RowCache ground_;  // 1 bit
  mutable ColourRowCache groundColours_;  // other depths
  ColourRowCache* groundRows_ = &groundColours_;  // or the page's rows
  bool groundColours24_ = false;
  mutable ColourRowCache rows_;
};

struct Average {
  int64_t sum[3] = {0, 0, 0};
  int64_t count = 0;
  void Add(uint32_t c) {
    for (int i = 0; i < 3; ++i) sum[i] += Channel(c, i);
    ++count;
  }
  uint32_t Value() const {
    return count ? Pack(static_cast<int32_t>(sum[0] / count), static_cast<int32_t>(sum[1] / count),
                        static_cast<int32_t>(sum[2] / count))
                 : kWhite;
  }
};

// Cosine of the angle between two colours as vectors; black points along (1, 1, 1).
double Cosine(uint32_t a, uint32_t b) {
  double va[3], vb[3], dot = 0, na = 0, nb = 0;
  for (int i = 0; i < 3; ++i) {
    va[i] = (a & 0xFFFFFF) ? Channel(a, i) : 1;
    vb[i] = (b & 0xFFFFFF) ? Channel(b, i) : 1;
    dot += va[i] * vb[i], na += va[i] * va[i], nb += vb[i] * vb[i];
  }
  return dot / std::sqrt(na * nb);
}

struct CharacterColour {
  bool read = false;  // its box lies on the page
  uint32_t colour = 0;
  int64_t farthest = -1;  // D1 of its farthest ink pixel
  uint32_t farthestColour = 0;
};

struct Cell {
  bool ink = false;
  uint32_t colour = 0;
  int64_t d1 = -1, d2 = -1;
};

// Distance2 in 32 bits (three squares of at most 255 each fit).
int32_t Distance2Narrow(uint32_t a, uint32_t b) {
  const int32_t d0 = Channel(a, 0) - Channel(b, 0), d1 = Channel(a, 1) - Channel(b, 1),
                d2 = Channel(a, 2) - Channel(b, 2);
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// One row of a character box on rows that coincide (ColourReader::Rows),
// with the reader's choices fixed at compile time: Ground and ink reads are
// the per-pixel ones, so every sum and every cell is the same.
template <bool kBits, bool kMobile, bool kGrey = false>
struct BoxRow {
  const ColourReader& reader;
  const GroundRow& ground;
  const uint32_t* colours;
  bool rejected;
  // Ground pixels are those GroundAt answers true for.
  bool Ground(int32_t x) const {
    const bool white = kBits ? ((ground.bits[static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1) == reader.GroundBit()
                             : (ground.colours[x] & 0xFF) == 255;
    return white != rejected;
  }
  uint32_t Colour(int32_t x) const { return kMobile ? reader.Correct(colours[x]) : colours[x]; }
  void AddGround(int32_t from, int32_t to, Average& average) const {
    int64_t s0 = 0, s1 = 0, s2 = 0, n = 0;
    int32_t x = from;
    if (!kBits && !kMobile) {
      int64_t sums[4] = {0, 0, 0, 0};
      x = zone_colour_detail::AddGroundFours(ground.colours, colours, from, to, rejected, sums);
      s0 = sums[0], s1 = sums[1], s2 = sums[2], n = sums[3];
    }
    for (; x <= to; ++x)
      if (Ground(x)) {
        const uint32_t c = Colour(x);
        s0 += Channel(c, 0), s1 += Channel(c, 1), s2 += Channel(c, 2), ++n;
      }
    average.sum[0] += s0, average.sum[1] += s1, average.sum[2] += s2, average.count += n;
  }
  // Ink of x in [from, to]; x below split is the band's left cell.
  void AddInk(int32_t from, int32_t split, int32_t to, uint32_t g1, uint32_t g2, Cell* band,
              CharacterColour& out) const {
    // A byte of eight ground bits holds no ink.
    const uint8_t groundByte = (reader.GroundBit() != 0) != rejected ? 0xFF : 0x00;
    // A grey's Distance2Narrow from its one channel: the same integers.
    const zone_colour_detail::GreyDistance grey1(g1), grey2(g2);
    for (int32_t x = from; x <= to; ++x) {
      if (kBits && (x & 7) == 0 && x + 7 <= to && ground.bits[static_cast<size_t>(x >> 3)] == groundByte) {
        x += 7;
        continue;
      }
      if (Ground(x)) continue;
      const uint32_t c = Colour(x);
      int32_t d1, d2;
      if (kGrey) {
        const int32_t v = static_cast<int32_t>(c & 0xFF);
        d1 = grey1(v);
        d2 = grey2(v);
      } else {
        d1 = Distance2Narrow(c, g1);
        d2 = Distance2Narrow(c, g2);
      }
      Cell& cell = band[x >= split ? 1 : 0];
      if (d1 > cell.d1 && d2 > cell.d2) cell = {true, c, d1, d2};
      if (d1 > out.farthest) out.farthest = d1, out.farthestColour = c;
    }
  }
};

template <bool kBits, bool kMobile>
void AddGroundRow(const ColourReader& reader, const GroundRow& ground, const uint32_t* colours, const OcrRect& b,
                  bool rejected, Average& average) {
  BoxRow<kBits, kMobile>{reader, ground, colours, rejected}.AddGround(b.left, b.right, average);
}

template <bool kBits, bool kMobile, bool kGrey = false>
void AddInkRow(const ColourReader& reader, const GroundRow& ground, const uint32_t* colours, const OcrRect& b,
               int32_t split, bool rejected, uint32_t g1, uint32_t g2, Cell* band, CharacterColour& out) {
  BoxRow<kBits, kMobile, kGrey>{reader, ground, colours, rejected}.AddInk(b.left, split, b.right, g1, g2, band, out);
}

CharacterColour ReadCharacter(const ColourReader& reader, const OcrRect& b, bool rejected, uint32_t zoneGround,
                              uint32_t zoneGroundRaw) {
  CharacterColour out;
  Average ground;
  GroundRow groundRow;
  const uint32_t* colourRow = nullptr;
  const bool bits = reader.GroundBits(), mobile = reader.Mobile();
  auto addGround = bits ? (mobile ? AddGroundRow<true, true> : AddGroundRow<true, false>)
                        : (mobile ? AddGroundRow<false, true> : AddGroundRow<false, false>);
  // Grey rows (not corrected) take the grey distances.
  const bool grey = !mobile && reader.GreyRows();
  auto addInk = bits ? (mobile ? AddInkRow<true, true> : grey ? AddInkRow<true, false, true> : AddInkRow<true, false>)
                     : (mobile ? AddInkRow<false, true> : grey ? AddInkRow<false, false, true> : AddInkRow<false, false>);
  // A box no taller than the row caches that reads every row directly
  // finds its rows where the ground pass left them (each row a slot of its
  // own, nothing read in between): the ink pass takes them from here.
  struct KeptRow {
    GroundRow ground;
    const uint32_t* colour;
  };
  KeptRow kept[ColourRowCache::kRows];
  bool keep = static_cast<int64_t>(b.bottom) - b.top < static_cast<int64_t>(ColourRowCache::kRows);
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    if (reader.Rows(y, &groundRow, &colourRow)) {
      if (keep) kept[y - b.top] = {groundRow, colourRow};
      addGround(reader, groundRow, colourRow, b, rejected, ground);
      continue;
    }
    keep = false;
    for (int32_t x = b.left; x <= b.right; ++x)
      if (reader.Ground(x, y, rejected)) ground.Add(reader.Colour(x, y));
  }
  const int64_t area = static_cast<int64_t>(b.right - b.left + 1) * (b.bottom - b.top + 1);
  uint32_t g1 = zoneGround, g2 = zoneGroundRaw;
  if (ground.count > 0 && ground.count > area / 10) g1 = g2 = Quantize(ground.Value());
  const int32_t w = std::max(1, b.right - b.left + 1), h = std::max(1, b.bottom - b.top + 1);
  // (x - left) * 2 >= w from here on: the right half.
  const int32_t split = b.left + (w + 1) / 2;
  Cell cells[6];
  for (int32_t y = b.top; y <= b.bottom; ++y) {
    bool direct = true;
    if (keep) {
      groundRow = kept[y - b.top].ground;
      colourRow = kept[y - b.top].colour;
    } else {
      direct = reader.Rows(y, &groundRow, &colourRow);
    }
    // Cells: two across (left and right half), three down.
    Cell* band = cells + std::min(2, (y - b.top) * 3 / h) * 2;
    if (direct) {
      addInk(reader, groundRow, colourRow, b, split, rejected, g1, g2, band, out);
      continue;
    }
    for (int32_t x = b.left; x <= b.right; ++x) {
      if (reader.Ground(x, y, rejected)) continue;
      const uint32_t c = reader.Colour(x, y);
      const int64_t d1 = Distance2(c, g1), d2 = Distance2(c, g2);
      Cell& cell = band[(x - b.left) * 2 >= w ? 1 : 0];
      if (d1 > cell.d1 && d2 > cell.d2) cell = {true, c, d1, d2};
      if (d1 > out.farthest) out.farthest = d1, out.farthestColour = c;
    }
  }
  // Cells without ink take no part.
  Vote vote;
  uint32_t darkest = 0, f1 = 0, f2 = 0;
  int32_t darkestLevel = 256;
  bool anyInk = false, darkestSet = false;
  int64_t best1 = -1, best2 = -1;
  for (Cell& cell : cells) {
    if (!cell.ink) continue;
    anyInk = true;
    const uint32_t q = Quantize(cell.colour);
    vote.Add(q);
    const int32_t top = std::max({Channel(q, 0), Channel(q, 1), Channel(q, 2)});
    if (q != 0 && top < darkestLevel) darkest = q, darkestLevel = top, darkestSet = true;
    if (cell.d1 > best1) best1 = cell.d1, f1 = q;
    if (cell.d2 > best2) best2 = cell.d2, f2 = q;
  }
  if (!anyInk) return out;  // black
  if (!darkestSet) darkest = 0;
  uint32_t colour = vote.candidate;
  if ((vote.count < 3 || Distance2(colour, f1) <= 16129) && colour != f1 && (darkest == f1 || darkest == f2))
    colour = darkest;
  out.colour = colour;
  return out;
}

// Readers at once: the recognition's thread limit, one on a single-threaded run.
int ColourThreads(OcrPage* page) {
  if (OcrThread_SingleThreaded()) return 1;
  int32_t maximum = 0;
  if (page->Engine()->GetSettingManager()->GetIntegerValue("Recognition.Threading.MaximumThreads", &maximum) != 1)
    maximum = 0;
  int cores = VKThreadToolsManaged::GetCoreCount();
  if (cores <= 0) cores = 1;
  if (maximum == 1) return 1;
  return maximum > 1 && maximum < cores ? maximum : cores;
}

// A zone's ground as its characters are read against it.
struct ZoneGround {
  bool active = false;  // its characters are read
  bool rejected = false;
  uint32_t ground = 0, groundRaw = 0;
};

// What a reading depends on outside the zone: both bitmaps as the reader
// takes them, the scale between them and the mobile correction.
std::array<int64_t, 22> ColourSource(OcrPage* page, bool mobile) {
  std::array<int64_t, 22> print{};
  size_t k = 0;
  for (const BITMAPHANDLE* b : {page->Image()->PageBitmap(), page->Image()->ProcessingBitmap()}) {
    print[k++] = static_cast<int64_t>(reinterpret_cast<intptr_t>(b));
    if (!b) {
      k += 9;
      continue;
    }
    print[k++] = static_cast<int64_t>(reinterpret_cast<intptr_t>(b->Data));
    print[k++] = static_cast<int64_t>(reinterpret_cast<intptr_t>(b->Palette));
    print[k++] = b->Width;
    print[k++] = b->Height;
    print[k++] = b->BitsPerPixel;
    print[k++] = b->BytesPerLine;
    print[k++] = b->Order;
    print[k++] = b->ViewPerspective;
    print[k++] = static_cast<int64_t>(b->Flags);
  }
  const double scale = page->Image()->ZoningScale();
  std::memcpy(&print[k++], &scale, sizeof(scale));
  print[k++] = mobile ? 1 : 0;
  return print;
}

bool SameRect(const OcrRect& a, const OcrRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A zone's ground: its middle row and middle column's ground pixels into
// samples, their average (raw) and its quantized form.
void ReadZoneGround(const ColourReader& reader, const OcrRect& zb, bool rejected, std::vector<uint32_t>& samples,
                    uint32_t* groundRaw, uint32_t* ground) {
  samples.clear();
  const int32_t my = std::clamp((zb.top + zb.bottom) / 2, 0, reader.Height() - 1);
  const int32_t mx = std::clamp((zb.left + zb.right) / 2, 0, reader.Width() - 1);
  // The middle row through the row caches where they serve it (the same
  // pixels as one by one).
  GroundRow groundRow;
  const uint32_t* colourRow = nullptr;
  const int32_t from = std::max(zb.left, 0), to = std::min(zb.right, reader.Width() - 1);
  if (from <= to && reader.Rows(my, &groundRow, &colourRow)) {
    for (int32_t x = from; x <= to; ++x)
      if (reader.GroundAt(groundRow, x, rejected)) samples.push_back(reader.ColourAt(colourRow, x));
  } else {
    for (int32_t x = from; x <= to; ++x)
      if (reader.Ground(x, my, rejected)) samples.push_back(reader.Colour(x, my));
  }
  for (int32_t y = std::max(zb.top, 0); y <= std::min(zb.bottom, reader.Height() - 1); ++y)
    if (reader.Ground(mx, y, rejected)) samples.push_back(reader.Colour(mx, y));
  Average groundAverage;
  for (uint32_t c : samples) groundAverage.Add(c);
  *groundRaw = samples.empty() ? kWhite : groundAverage.Value();
  *ground = Quantize(*groundRaw);
}

bool InsideReader(const ColourReader& r, const OcrRect& b) {
  return !(b.left < 0 || b.top < 0 || b.right >= r.Width() || b.bottom >= r.Height() || b.left > b.right ||
           b.top > b.bottom);
}

// The early reading of zone z that still holds for a ground, or null.
const ZoneColourReading* EarlyFor(const std::vector<ZoneColourReading>* early, uint32_t z,
                                  const std::array<int64_t, 22>& source) {
  if (!early || z >= early->size()) return nullptr;
  const ZoneColourReading& e = (*early)[z];
  return e.done && e.source == source ? &e : nullptr;
}

// The colour of every character of the active zones into read, zone z's
// from first[z] on. The characters are shared out in runs of neighbours
// between up to threads readers, each with its own rows; reader reads the
// first run.
void ReadCharacters(OcrPage* page, bool mobile, const ColourReader& reader, const OcrPageCharactersRecord& results,
                    uint32_t zones, const std::vector<ZoneGround>& grounds,
                    const std::vector<const ZoneColourReading*>& early, int threads,
                    std::vector<CharacterColour>& read, std::vector<size_t>& first) {
  struct Item {
    uint32_t zone, index;
    size_t slot;
  };
  std::vector<Item> items;
  first.assign(zones, 0);
  size_t slots = 0;
  for (uint32_t z = 0; z < zones; ++z) {
    first[z] = slots;
    if (grounds[z].active) slots += results.Zones[z].Count;
  }
  read.assign(slots, CharacterColour());
  for (uint32_t z = 0; z < zones; ++z) {
    const ZoneGround& g = grounds[z];
    if (!g.active) continue;
    // An early reading holds where the character was read from the same
    // box against the same ground.
    const ZoneColourReading* e = early[z];
    if (e && (e->rejected != g.rejected || e->ground != g.ground || e->groundRaw != g.groundRaw)) e = nullptr;
    for (uint32_t i = 0; i < results.Zones[z].Count; ++i) {
      const size_t slot = first[z] + i;
      if (e && i < e->characters.size() && SameRect(e->characters[i].bounds, results.Zones[z].Characters[i].Bounds)) {
        const ZoneColourReading::Character& c = e->characters[i];
        read[slot].read = c.read;
        read[slot].colour = c.colour;
        read[slot].farthest = c.farthest;
        read[slot].farthestColour = c.farthestColour;
        continue;
      }
      items.push_back({z, i, slot});
    }
  }
  auto readRun = [&](const ColourReader& r, size_t from, size_t to) {
    for (size_t k = from; k < to; ++k) {
      const ZoneGround& g = grounds[items[k].zone];
      const OcrRect& b = results.Zones[items[k].zone].Characters[items[k].index].Bounds;
      if (!InsideReader(r, b)) continue;
      CharacterColour& out = read[items[k].slot];
      out = ReadCharacter(r, b, g.rejected, g.ground, g.groundRaw);
      out.read = true;
    }
  };
  constexpr size_t kRunLength = 256;  // fewer characters are not worth a thread
  const size_t runs = std::min<size_t>(static_cast<size_t>(std::max(threads, 1)),
                                       std::max<size_t>(1, items.size() / kRunLength));
  const size_t share = (items.size() + runs - 1) / runs;
  auto from = [&](size_t k) { return std::min(items.size(), k * share); };
  auto to = [&](size_t k) { return std::min(items.size(), k * share + share); };
  std::vector<uint8_t> done(runs, 0);
  vk::OnWorkThreads(runs, [&](size_t k) {
    if (k == 0) {
      readRun(reader, from(0), to(0));
      return;
    }
    try {
      const ColourReader own(page, mobile);
      readRun(own, from(k), to(k));
      done[k] = 1;
    } catch (...) {
    }
  });
  // Runs whose own reader could not be made, or that failed, are read again
  // here with the caller's.
  for (size_t k = 1; k < runs; ++k)
    if (!done[k]) readRun(reader, from(k), to(k));
}

}  // namespace

// A page's colour reader kept between parts of early readings.
class ZoneColourReader {
 public:
  ZoneColourReader(OcrPage* page, bool mobile) : reader(page, mobile), mobile(mobile) {}
  const ColourReader reader;
  const bool mobile;
};

void ZoneColourReaderFree::operator()(ZoneColourReader* reader) const { delete reader; }

ZoneColourReaderHandle PagesHelper_MakeZoneColourReader(OcrPage* page, bool mobile) {
  if (!page || !PageImageInStep(page)) return ZoneColourReaderHandle();
  try {
    return ZoneColourReaderHandle(new ZoneColourReader(page, mobile));
  } catch (const std::bad_alloc&) {
    return ZoneColourReaderHandle();
  }
}

namespace zone_colours_early_detail {

// The caller's reader, else one made into `own`; null when none can be made.
ZoneColourReader* ReaderOrOwn(OcrPage* page, bool mobile, ZoneColourReader* reader, ZoneColourReaderHandle& own) {
  if (reader) return reader;
  own = PagesHelper_MakeZoneColourReader(page, mobile);
  return own.get();
}

}  // namespace zone_colours_early_detail

bool PagesHelper_BeginZoneColoursEarly(OcrPage* page, ZoneColourReader* reader, const OcrRect& zoneBounds,
                                      bool rejected, size_t count, bool mobile, ZoneColourReading* out) {
  if (!out) return false;
  out->done = false;
  out->characters.clear();
  if (!page || !PageImageInStep(page) || (reader && reader->mobile != mobile)) return false;
  try {
    ZoneColourReaderHandle own;
    reader = zone_colours_early_detail::ReaderOrOwn(page, mobile, reader, own);
    if (!reader) return false;
    out->source = ColourSource(page, mobile);
    out->zoneBounds = zoneBounds;
    out->rejected = rejected;
    std::vector<uint32_t> samples;
    ReadZoneGround(reader->reader, out->zoneBounds, out->rejected, samples, &out->groundRaw, &out->ground);
    out->characters.resize(count);
  } catch (const std::bad_alloc&) {
    out->characters.clear();
    out->characters.shrink_to_fit();
    return false;
  }
  return true;
}

bool PagesHelper_ReadCharacterColoursEarly(OcrPage* page, ZoneColourReader* reader, const OcrCharacterRecord* characters,
                                           size_t from, size_t to, bool mobile, ZoneColourReading* out) {
  if (!page || !out || from > to || to > out->characters.size() || (!characters && to > from) ||
      !PageImageInStep(page) || (reader && reader->mobile != mobile))
    return false;
  try {
    ZoneColourReaderHandle own;
    reader = zone_colours_early_detail::ReaderOrOwn(page, mobile, reader, own);
    if (!reader) return false;
    const ColourReader& r = reader->reader;
    for (size_t i = from; i < to; ++i) {
      const OcrRect& b = characters[i].Bounds;
      CharacterColour cc;
      if (InsideReader(r, b)) {
        cc = ReadCharacter(r, b, out->rejected, out->ground, out->groundRaw);
        cc.read = true;
      }
      out->characters[i] = {b, cc.read, cc.colour, cc.farthest, cc.farthestColour};
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int32_t OcrPage_DetectPageColors(OcrPage* page, uint32_t* color) {
  if (!page || !color || !PageImageInStep(page)) return 1;
  int32_t mobile = 0;
  page->Engine()->GetSettingManager()->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &mobile);
  const ColourReader reader(page, mobile != 0);
  // About fifty rows, every column of each.
  const int32_t step = reader.Height() < 50 ? 1 : reader.Height() / 50;
  // Each row's ground colours, in the order both passes read them.
  std::vector<uint32_t> grounds;
  GroundRow groundRow;
  const uint32_t* colourRow = nullptr;
  try {
    for (int32_t y = 0; y < reader.Height(); y += step) {
      if (reader.Rows(y, &groundRow, &colourRow)) {
        for (int32_t x = 0; x < reader.Width(); ++x)
          if (reader.GroundAt(groundRow, x, false)) grounds.push_back(Quantize(reader.ColourAt(colourRow, x)));
        continue;
      }
      for (int32_t x = 0; x < reader.Width(); ++x)
        if (reader.Ground(x, y, false)) grounds.push_back(Quantize(reader.Colour(x, y)));
    }
  } catch (const std::bad_alloc&) {
    *color = kWhite;
    return 1;
  }
  Vote vote;
  for (uint32_t c : grounds) vote.Add(c);
  const int64_t ground = static_cast<int64_t>(grounds.size());
  const int64_t agree = std::count(grounds.begin(), grounds.end(), vote.candidate);
  *color = ground > 0 && agree >= ground / 2 ? vote.candidate : kWhite;
  return 1;
}

int32_t PagesHelper_DetectColors(OcrPage* page, OcrPageCharactersRecord* results) {
  if (!page || !results) return -13;
  if (!PageImageInStep(page)) return 1;
  OcrSettingManager* settings = page->Engine()->GetSettingManager();
  int32_t mobile = 0, modify = 0;
  settings->GetBooleanValue("Recognition.Preprocess.MobileImagePreprocess", &mobile);
  settings->GetBooleanValue("Recognition.ModifyProcessingImage", &modify);
  const ColourReader reader(page, mobile != 0);
  const uint32_t zones = std::min<uint32_t>(results->Count, static_cast<uint32_t>(page->Zones()->Size()));
  int32_t uniform = 1;
  const int threads = ColourThreads(page);
  try {
    std::vector<ZoneGround> grounds(zones);
    std::vector<const ZoneColourReading*> early(zones, nullptr);
    const std::vector<ZoneColourReading>* readings =
        page->EarlyColours() ? &page->EarlyColours()->Finished() : nullptr;
    const std::array<int64_t, 22> source = readings ? ColourSource(page, mobile != 0) : std::array<int64_t, 22>{};
    std::vector<uint32_t> samples;
    for (uint32_t z = 0; z < zones; ++z) {
      OcrZoneCharactersRecord& list = results->Zones[z];
      OcrZoneEntry& entry = *page->Zones()->Entry(static_cast<int32_t>(z));
      if (list.Count == 0 || (entry.markedBoxes && modify)) continue;
      const bool rejected = entry.mostlyRejected != 0;
      const OcrRect& zb = entry.zone.Bounds;
      early[z] = EarlyFor(readings, z, source);
      // Zone ground: its middle row and middle column (read early where the
      // zone is the same and no cell needs the samples).
      uint32_t groundRaw = 0, ground = 0;
      if (early[z] && entry.cellCount == 0 && SameRect(early[z]->zoneBounds, zb) && early[z]->rejected == rejected) {
        groundRaw = early[z]->groundRaw;
        ground = early[z]->ground;
      } else {
        ReadZoneGround(reader, zb, rejected, samples, &groundRaw, &ground);
      }
      entry.zone.BackColor = ground;
      if (entry.cellCount > 0) {
        for (int i = 0; i < 3 && !samples.empty(); ++i) {
          std::array<int64_t, 256> histogram{};
          for (uint32_t c : samples) ++histogram[static_cast<size_t>(Channel(c, i))];
          const int32_t m = static_cast<int32_t>(std::max_element(histogram.begin(), histogram.end()) - histogram.begin());
          int64_t near = 0;
          for (int32_t v = std::max(m - 5, 0); v < std::min(m + 5, 256); ++v) near += histogram[static_cast<size_t>(v)];
          if (near < static_cast<int64_t>(0.75 * samples.size())) uniform = 0;
        }
        for (uint32_t i = 0; i < entry.cellCount; ++i) {
          entry.cells[i].BackgroundColor = ground;
          entry.cells[i].BackgroundFillStyle = 2 - uniform;
        }
      }
      grounds[z] = {true, rejected, ground, groundRaw};
    }
    // Every zone's characters at once, then each zone on from them.
    std::vector<CharacterColour> read;
    std::vector<size_t> first;
    ReadCharacters(page, mobile != 0, reader, *results, zones, grounds, early, threads, read, first);
    for (uint32_t z = 0; z < zones; ++z) {
      if (!grounds[z].active) continue;
      OcrZoneCharactersRecord& list = results->Zones[z];
      OcrZoneEntry& entry = *page->Zones()->Entry(static_cast<int32_t>(z));
      const uint32_t ground = grounds[z].ground;
      Average text;
      int64_t zoneFarthest = -1;
      uint32_t zoneFarthestColour = 0;
      // Taken in order, as one reader would.
      for (uint32_t i = 0; i < list.Count; ++i) {
        const CharacterColour& cc = read[first[z] + i];
        if (!cc.read) continue;
        list.Characters[i].Color = cc.colour;
        for (int k = 0; k < 3; ++k) text.sum[k] += Channel(cc.colour, k);
        if (cc.farthest > zoneFarthest) zoneFarthest = cc.farthest, zoneFarthestColour = cc.farthestColour;
      }
      text.count = list.Count;
      entry.zone.ForeColor = Quantize(text.Value());
      if (zoneFarthest >= 0) {
        const uint32_t T = Quantize(zoneFarthestColour);
        for (uint32_t i = 0; i < list.Count; ++i) {
          OcrCharacterRecord& c = list.Characters[i];
          if (Cosine(c.Color, T) > 0.85) c.Color = T;
          if (Channel(c.Color, 0) < 128 && Channel(c.Color, 1) < 128 && Channel(c.Color, 2) < 128) c.Color = 0;
        }
        entry.zone.ForeColor = T;
      }
      for (uint32_t i = 0; i < list.Count; ++i) list.Characters[i].BackgroundColor = ground;

      // Words agree on one colour; an uncertain word takes its nearer certain neighbour's.
      struct Word {
        uint32_t first, last;
        bool certain;
      };
      std::vector<Word> words;
      for (uint32_t i = 0, first = 0; i < list.Count; ++i)
        if ((list.Characters[i].Positions & kEndOfWord) || i + 1 == list.Count) {
          Vote vote;
          for (uint32_t k = first; k <= i; ++k) vote.Add(list.Characters[k].Color);
          const bool certain = vote.count > 1;
          if (certain)
            for (uint32_t k = first; k <= i; ++k) list.Characters[k].Color = vote.candidate;
          words.push_back({first, i, certain});
          first = i + 1;
        }
      auto distance = [&](const Word& a, const Word& b) {
        int64_t best = INT64_MAX;
        for (uint32_t p : {a.first, a.last})
          for (uint32_t q : {b.first, b.last}) {
            const OcrRect& x = list.Characters[p].Bounds;
            const OcrRect& y = list.Characters[q].Bounds;
            best = std::min(best, std::max<int64_t>(std::llabs(static_cast<int64_t>(x.left) - y.left),
                                                    std::llabs(static_cast<int64_t>(x.top) - y.top)));
          }
        return best;
      };
      for (size_t w = 0; w < words.size(); ++w) {
        if (words[w].certain) continue;
        int64_t before = -1, after = -1;
        for (size_t k = w; k-- > 0;)
          if (words[k].certain) {
            before = static_cast<int64_t>(k);
            break;
          }
        for (size_t k = w + 1; k < words.size(); ++k)
          if (words[k].certain) {
            after = static_cast<int64_t>(k);
            break;
          }
        uint32_t colour;
        bool settled = true;
        if (before >= 0 && after >= 0) {
          const uint32_t cb = list.Characters[words[static_cast<size_t>(before)].first].Color;
          const uint32_t ca = list.Characters[words[static_cast<size_t>(after)].first].Color;
          colour = cb == ca || !(distance(words[static_cast<size_t>(after)], words[w]) <
                                 distance(words[static_cast<size_t>(before)], words[w]))
                       ? cb
                       : ca;
        } else if (before >= 0 || after >= 0) {
          colour = list.Characters[words[static_cast<size_t>(before >= 0 ? before : after)].first].Color;
        } else {
          Average own;
          for (uint32_t k = words[w].first; k <= words[w].last; ++k) own.Add(list.Characters[k].Color);
          colour = Quantize(own.Value());
          settled = false;
        }
        for (uint32_t k = words[w].first; k <= words[w].last; ++k) list.Characters[k].Color = colour;
        words[w].certain = settled;
      }
    }
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 1;
}

}  // namespace vkocr
