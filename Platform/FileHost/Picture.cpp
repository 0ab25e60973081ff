/*
 * Holds pixel memory and converts pictures between depths. PixelStore either owns a block from the
 * kernel allocator or borrows someone else's, and its operations keep track of which one must be
 * freed. Picture::Allocate checks the limits and sets up the geometry for the conversions, which
 * write into a separate output picture. They read the source either as palette indices or as rows
 * widened to 8-bit BGRA, while the red-blue swap works in place.
 */
#include "Picture.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <unordered_map>
#include <utility>

#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace vkfil {

// The borrowed mark is not carried over: a copy of a borrowed store owns its bytes, which is what
// Own builds on.
PixelStore::PixelStore(const PixelStore& other) {
  if (other.m_size == 0) return;
  m_data = static_cast<uint8_t*>(V_LocalAlloc(other.m_size, 1, __LINE__, __FILE__));
  if (!m_data) throw std::bad_alloc();
  std::memcpy(m_data, other.m_data, other.m_size);
  m_size = other.m_size;
}

// The copy is made first, so if memory runs out the exception leaves this store unchanged.
PixelStore& PixelStore::operator=(const PixelStore& other) {
  if (this != &other) {
    PixelStore copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// The block and its borrowed mark move together and the source is left empty, so an owned block
// has one store to free it. Without the self test, clear would free the very block being moved.
PixelStore& PixelStore::operator=(PixelStore&& other) noexcept {
  if (this != &other) {
    clear();
    m_data = other.m_data;
    m_size = other.m_size;
    m_borrowed = other.m_borrowed;
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_borrowed = false;
  }
  return *this;
}

// A borrowed block is only forgotten, since its lender frees it.
void PixelStore::clear() {
  if (m_data && !m_borrowed) V_LocalFree(m_data, __LINE__, __FILE__);
  m_data = nullptr;
  m_size = 0;
  m_borrowed = false;
}

// No bytes are copied, so the lender must keep them alive for as long as the store points at them.
// Writing through the store before Own would change the lender's memory. Null or empty input
// leaves an empty store.
void PixelStore::Borrow(const uint8_t* data, size_t n) {
  clear();
  if (!data || n == 0) return;
  m_data = const_cast<uint8_t*>(data);
  m_size = n;
  m_borrowed = true;
}

void PixelStore::Own() {
  if (!m_borrowed) return;
  PixelStore copy(*this);
  *this = std::move(copy);
}

// Zero filling is left to the allocator; other values are set here. Replace returns false for n ==
// 0, which keeps memset away from an empty store.
void PixelStore::assign(size_t n, uint8_t v) {
  if (!Replace(n, v == 0) || v == 0) return;
  std::memset(m_data, v, n);
}

// The contents are undefined until the caller has written all n bytes.
void PixelStore::AssignUninitialised(size_t n) { Replace(n, false); }

// Old contents are not carried over, and both blocks exist for a moment. False means that the
// store is now empty.
bool PixelStore::Replace(size_t n, bool zeroed) {
  if (n == 0) {
    clear();
    return false;
  }
  // A fresh block before the old one goes: on failure the store is kept.
  auto* fresh = static_cast<uint8_t*>(zeroed ? V_LocalAllocInit(n, 1, __LINE__, __FILE__)
                                             : V_LocalAlloc(n, 1, __LINE__, __FILE__));
  if (!fresh) throw std::bad_alloc();
  clear();
  m_data = fresh;
  m_size = n;
  return true;
}

void PixelStore::resize(size_t n) {
  if (n == m_size) return;
  // A borrowed block belongs to its lender and must not be reallocated, so the store first takes a
  // copy of its own.
  Own();
  if (n == 0) {
    clear();
    return;
  }
  auto* grown = static_cast<uint8_t*>(V_LocalReallocInit(m_data, m_size, n, __LINE__, __FILE__));
  if (!grown) throw std::bad_alloc();
  m_data = grown;
  m_size = n;
}

// The caller takes over the block and must free it with V_LocalFree. Borrowed bytes are copied
// first, so the result is never the lender's memory; an empty store gives null.
uint8_t* PixelStore::Release() {
  Own();
  uint8_t* out = m_data;
  m_data = nullptr;
  m_size = 0;
  return out;
}

bool IsSupportedDepth(int32_t bpp) {
  switch (bpp) {
    case 1: case 2: case 4: case 8: case 16: case 24: case 32: case 48: case 64:
      return true;
    default:
      return false;
  }
}

// Rows are rounded up to four bytes: 10 pixels of 24 bits are 240 bits, and (240 + 31) / 32 * 4
// gives 32 bytes. The products are taken in 64 bits so that large sizes cannot wrap past the
// limits. A refused size returns before any field has changed.
int Picture::Allocate(int32_t w, int32_t h, int32_t depth) {
  if (w <= 0 || h <= 0 || !IsSupportedDepth(depth)) return VK_ERR_BAD_POSITION;
  if (static_cast<int64_t>(w) * h > kMaxPixels) return VK_ERR_BAD_POSITION;
  // Kernel bitmaps address their storage with 31-bit sizes.
  if ((static_cast<int64_t>(w) * depth + 31) / 32 * 4 * h > INT32_MAX) return VK_ERR_BAD_POSITION;
  width = w;
  height = h;
  bpp = depth;
  stride = StrideFor(w, depth);
  try {
    if (headerOnly) pixels.clear();
    else pixels.assign(static_cast<size_t>(stride) * h, 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // A palette that already has 1 << depth entries stays, and ConvertDepthIndexed relies on this by
  // sizing its palette beforehand. Any other length is replaced by zeroed entries.
  if (depth <= 8 && palette.size() != (1u << depth)) palette.assign(1u << depth, VK_RGBQUAD{});
  if (depth > 8) palette.clear();
  return VK_SUCCESS;
}

// Wants the exact ramp that SetGreyPalette writes: at 2 bits 0, 85, 170, 255, at 4 bits steps of
// 17. A reversed or slightly uneven ramp does not count as grey.
bool Picture::IsGreyPalette() const {
  if (bpp > 8 || palette.size() != (1u << bpp)) return false;
  const int levels = 1 << bpp;
  for (int i = 0; i < levels; ++i) {
    const int v = i * 255 / (levels - 1);
    const VK_RGBQUAD& q = palette[i];
    if (q.rgbRed != v || q.rgbGreen != v || q.rgbBlue != v) return false;
  }
  return true;
}

// bpp must already hold an indexed depth, as the number of entries comes from it; ConvertDepth
// therefore calls this after Allocate.
void Picture::SetGreyPalette() {
  const int levels = 1 << bpp;
  palette.resize(levels);
  for (int i = 0; i < levels; ++i) {
    const uint8_t v = static_cast<uint8_t>(i * 255 / (levels - 1));
    palette[i] = VK_RGBQUAD{v, v, v, 0};
  }
}

// The leftmost pixel sits in the highest bits. At 2 bits, x = 5 is in byte 1 with a shift of 6 - 2
// * 1 = 4; at 4 bits, odd pixels take the low half.
static inline int IndexAt(const uint8_t* row, int32_t x, int32_t bpp) {
  switch (bpp) {
    case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2: return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4: return (row[x >> 1] >> (x & 1 ? 0 : 4)) & 15;
    default: return row[x];
  }
}

// out must have room for 4 * width bytes. Alpha is 255 except where the source has real alpha or a
// pixel has the transparent index.
void RowToBgra(const Picture& pic, int32_t y, uint8_t* out) {
  const uint8_t* row = pic.Row(y);
  const int32_t w = pic.width;
  switch (pic.bpp) {
    case 1: case 2: case 4: case 8:
      for (int32_t x = 0; x < w; ++x) {
        const int i = IndexAt(row, x, pic.bpp);
        // Files can hold indices beyond a short palette; those read as black instead of past its
        // end.
        const VK_RGBQUAD q = i < static_cast<int>(pic.palette.size()) ? pic.palette[i] : VK_RGBQUAD{};
        out[4 * x] = q.rgbBlue;
        out[4 * x + 1] = q.rgbGreen;
        out[4 * x + 2] = q.rgbRed;
        out[4 * x + 3] = i == pic.transparentIndex ? 0 : 255;
      }
      break;
    case 16:
      for (int32_t x = 0; x < w; ++x) {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        // Five bits are stretched to eight with rounding: 31 gives 255, and 16 gives (4080 + 15) /
        // 31 = 132. The top bit of the word is not used.
        out[4 * x] = static_cast<uint8_t>(((v & 31) * 255 + 15) / 31);
        out[4 * x + 1] = static_cast<uint8_t>((((v >> 5) & 31) * 255 + 15) / 31);
        out[4 * x + 2] = static_cast<uint8_t>((((v >> 10) & 31) * 255 + 15) / 31);
        out[4 * x + 3] = 255;
      }
      break;
    case 24:
      for (int32_t x = 0; x < w; ++x) {
        std::memcpy(out + 4 * x, row + 3 * x, 3);
        out[4 * x + 3] = 255;
      }
      break;
    case 32:
      for (int32_t x = 0; x < w; ++x) {
        std::memcpy(out + 4 * x, row + 4 * x, 4);
        if (!pic.hasAlpha) out[4 * x + 3] = 255;
      }
      break;
    case 48: case 64: {
      const int n = pic.bpp / 16;
      for (int32_t x = 0; x < w; ++x) {
        for (int c = 0; c < n; ++c) out[4 * x + c] = row[2 * (n * x + c) + 1];  // high byte
        // With three channels the loop above leaves the fourth byte unwritten, so it has to be set
        // here.
        if (n == 3 || !pic.hasAlpha) out[4 * x + 3] = 255;
      }
      break;
    }
  }
}

// The weights add up to 1000 and the 500 rounds, so white gives exactly 255 and black 0.
static inline int Luma(const uint8_t* bgra) {
  return (bgra[2] * 299 + bgra[1] * 587 + bgra[0] * 114 + 500) / 1000;
}

int ConvertDepth(const Picture& in, int32_t bpp, Picture& out) {
  if (!IsSupportedDepth(bpp)) return VK_ERR_UNSUPPORTED_DEPTH;
  // out is cleared before in is read, so converting a picture onto itself would lose the source.
  if (&in == &out) return VK_ERR_INVALID_PARAMETER;
  out = Picture{};
  out.xdpi = in.xdpi;
  out.ydpi = in.ydpi;
  if (bpp == in.bpp) {
    try {
      out = in;
    } catch (const std::bad_alloc&) {
      return VK_ERR_NO_MEMORY;
    }
    return VK_SUCCESS;
  }
  // Indexed to a deeper indexed depth keeps the palette.
  const bool keepIndices = in.bpp <= 8 && bpp <= 8 && bpp > in.bpp;
  if (keepIndices) out.palette = in.palette;
  int st = out.Allocate(in.width, in.height, bpp);
  if (st != VK_SUCCESS) return st;
  if (keepIndices) {
    out.palette.resize(1u << bpp, VK_RGBQUAD{});
    out.transparentIndex = in.transparentIndex;
    for (int32_t y = 0; y < in.height; ++y)
      for (int32_t x = 0; x < in.width; ++x) PutIndex(out.Row(y), x, bpp, IndexAt(in.Row(y), x, in.bpp));
    return VK_SUCCESS;
  }
  if (bpp <= 8) out.SetGreyPalette();
  // Alpha can come from a transparent palette index too: RowToBgra gives those pixels 0.
  out.hasAlpha = (bpp == 32 || bpp == 64) && (in.hasAlpha || in.transparentIndex >= 0);
  std::vector<uint8_t> bgra;
  try {
    bgra.resize(static_cast<size_t>(in.width) * 4);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  for (int32_t y = 0; y < in.height; ++y) {
    RowToBgra(in, y, bgra.data());
    uint8_t* row = out.Row(y);
    for (int32_t x = 0; x < in.width; ++x) {
      const uint8_t* p = &bgra[4 * x];
      switch (bpp) {
        case 1: PutIndex(row, x, 1, Luma(p) >= 128); break;
        case 2: case 4: case 8: {
          const int levels = (1 << bpp) - 1;
          // Rounds to the nearest step of the grey palette. At 2 bits, luma 128 gives (384 + 127)
          // / 255 = 2, which stands for 170, and 127 gives 1, which stands for 85.
          PutIndex(row, x, bpp, (Luma(p) * levels + 127) / 255);
          break;
        }
        case 16: {
          // Keeps the upper five bits of each channel, blue lowest; 255 becomes 31, which
          // RowToBgra turns back into 255.
          const int v = (p[0] >> 3) | ((p[1] >> 3) << 5) | ((p[2] >> 3) << 10);
          row[2 * x] = static_cast<uint8_t>(v);
          row[2 * x + 1] = static_cast<uint8_t>(v >> 8);
          break;
        }
        case 24: std::memcpy(row + 3 * x, p, 3); break;
        case 32:
          std::memcpy(row + 4 * x, p, 3);
          row[4 * x + 3] = out.hasAlpha ? p[3] : 0;
          break;
        case 48: case 64: {
          const int n = bpp / 16;
          for (int c = 0; c < n; ++c) {
            // The same byte goes into both halves, which multiplies by 257, so 255 becomes the
            // full 65535.
            row[2 * (n * x + c)] = p[c];
            row[2 * (n * x + c) + 1] = p[c];
          }
          if (n == 4 && !out.hasAlpha) row[2 * (4 * x + 3)] = row[2 * (4 * x + 3) + 1] = 255;
          break;
        }
      }
    }
  }
  return VK_SUCCESS;
}

// Works in two passes: the first collects the distinct colours and gives up with VK_ERR_FORMAT
// when they exceed the palette, the second writes the indices. out is not touched until the first
// has succeeded. Alpha plays no part in the comparison.
int ConvertToExactPalette(const Picture& in, int32_t bpp, Picture& out) {
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8) return VK_ERR_UNSUPPORTED_DEPTH;
  if (&in == &out) return VK_ERR_INVALID_PARAMETER;
  const size_t limit = size_t(1) << bpp;
  auto colourAt = [](const uint8_t* p) { return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; };
  std::vector<uint32_t> colours;  // 0x00RRGGBB
  std::unordered_map<uint32_t, int> index;
  std::vector<uint8_t> bgra;
  try {
    bgra.resize(static_cast<size_t>(in.width) * 4);
    for (int32_t y = 0; y < in.height; ++y) {
      RowToBgra(in, y, bgra.data());
      // No 24-bit colour can equal this start value, so the first pixel always reaches the map.
      uint32_t last = 0xFFFFFFFFu;
      for (int32_t x = 0; x < in.width; ++x) {
        const uint32_t c = colourAt(&bgra[4 * static_cast<size_t>(x)]);
        // last spares a map lookup while the most recently added colour repeats. The 0 stored here
        // is a placeholder; the real index is known after sorting.
        if (c == last || !index.emplace(c, 0).second) continue;
        last = c;
        // Tested before adding, so at 1 bit the third distinct colour is the one refused.
        if (colours.size() == limit) return VK_ERR_FORMAT;
        colours.push_back(c);
      }
    }
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
  // Darkest first, so black and white come out as the usual grey ramp.
  auto luma = [](uint32_t c) { return 299 * (c >> 16 & 255) + 587 * (c >> 8 & 255) + 114 * (c & 255); };
  // Colours of equal luma keep the order in which they first appeared, which makes the palette
  // repeatable for the same picture.
  std::stable_sort(colours.begin(), colours.end(), [&](uint32_t a, uint32_t b) { return luma(a) < luma(b); });
  for (size_t i = 0; i < colours.size(); ++i) index[colours[i]] = static_cast<int>(i);
  out = Picture{};
  out.xdpi = in.xdpi;
  out.ydpi = in.ydpi;
  int st = out.Allocate(in.width, in.height, bpp);
  if (st != VK_SUCCESS) return st;
  out.palette.assign(limit, VK_RGBQUAD{});
  for (size_t i = 0; i < colours.size(); ++i)
    out.palette[i] = VK_RGBQUAD{uint8_t(colours[i]), uint8_t(colours[i] >> 8), uint8_t(colours[i] >> 16), 0};
  for (int32_t y = 0; y < in.height; ++y) {
    RowToBgra(in, y, bgra.data());
    for (int32_t x = 0; x < in.width; ++x) PutIndex(out.Row(y), x, bpp, index[colourAt(&bgra[4 * static_cast<size_t>(x)])]);
  }
  return VK_SUCCESS;
}

// Keeps index values rather than matching colours: going from 8 to 4 bits, the palette is cut to
// its first 16 entries and index 18 becomes 18 & 15 = 2. It suits pictures whose indices already
// fit the new depth.
int ConvertDepthIndexed(const Picture& in, int32_t bpp, Picture& out) {
  if (in.bpp > 8 || bpp > 8 || &in == &out) return VK_ERR_INVALID_PARAMETER;
  out = Picture{};
  out.xdpi = in.xdpi;
  out.ydpi = in.ydpi;
  out.palette = in.palette;
  out.palette.resize(1u << bpp, VK_RGBQUAD{});
  int st = out.Allocate(in.width, in.height, bpp);
  if (st != VK_SUCCESS) return st;
  // A transparent index outside the new range is dropped, since masking could otherwise make
  // another entry transparent.
  out.transparentIndex = in.transparentIndex < (1 << bpp) ? in.transparentIndex : -1;
  const int mask = (1 << bpp) - 1;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x) PutIndex(out.Row(y), x, bpp, IndexAt(in.Row(y), x, in.bpp) & mask);
  return VK_SUCCESS;
}

// Swaps whole samples: bytes 0 and 2 at 24 bits, bytes 0-1 with 4-5 at 48. Other depths are left
// alone, and a second call restores the row.
void SwapRedBlueRow(uint8_t* row, int32_t width, int32_t bpp) {
  const int n = bpp == 24 ? 3 : bpp == 32 ? 4 : bpp == 48 ? 3 : bpp == 64 ? 4 : 0;
  if (!n) return;
  const int sample = bpp >= 48 ? 2 : 1;
  for (int32_t x = 0; x < width; ++x) {
    uint8_t* px = row + static_cast<size_t>(x) * n * sample;
    for (int b = 0; b < sample; ++b) std::swap(px[b], px[2 * sample + b]);
  }
}

// Palettes are not changed, so indexed pictures come out as they went in.
void SwapRedBlue(Picture& pic) {
  for (int32_t y = 0; y < pic.height; ++y) SwapRedBlueRow(pic.Row(y), pic.width, pic.bpp);
}

}  // namespace vkfil
