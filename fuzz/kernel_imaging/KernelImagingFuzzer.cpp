// Drives kernel bitmap operations from fuzz bytes: a small bitmap of any
// depth, view and content, then a script of operations with arbitrary
// arguments. Nothing may crash, leak or touch memory it does not own.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "vkbitmap.h"

namespace {

// Bounds-checked reader over the fuzz input; reads past the end give 0.
class Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
  int32_t I16() { return static_cast<int16_t>(U8() | U8() << 8); }
  uint32_t U32() { return U8() | U8() << 8 | U8() << 16 | static_cast<uint32_t>(U8()) << 24; }
  // Copies at most what is left and leaves the rest of out untouched. The position never passes
  // the size, so the subtraction cannot wrap.
  size_t Take(uint8_t* out, size_t n) {
    const size_t k = n < size_ - pos_ ? n : size_ - pos_;
    if (k) std::memcpy(out, data_ + pos_, k);
    pos_ += k;
    return k;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

const int kDepths[] = {1, 2, 4, 8, 16, 24, 32, 48, 64};

// Runs one operation chosen by the next byte. Most statuses are ignored because refusing odd
// arguments is a valid outcome, and the bitmap is changed in place, so each step meets what
// earlier ones left.
void RunOne(BITMAPHANDLE* b, Reader& in) {
  switch (in.U8() % 22) {
    case 0: V_RotateBitmap(b, in.I16() * 3, in.U8() & 3, in.U32()); break;
    case 1: V_SizeBitmap(b, in.U8() % 70, in.U8() % 70, in.U8() % 5); break;
    // Source and destination are the same bitmap, so the conversion has to work in place.
    case 2: V_ColorResBitmap(b, b, VK_BITMAPHANDLE_SIZE, kDepths[in.U8() % 9], in.U32(), nullptr, nullptr, in.U8()); break;
    case 3: {
      BITMAPHANDLE other{};
      if (V_CopyBitmap(&other, b, VK_BITMAPHANDLE_SIZE, 0) == VK_SUCCESS) {
        V_InvertBitmap(&other);
        // The remainder keeps the sign, so positions run from -79 to 79 and can lie outside either
        // bitmap.
        V_CombineBitmap(b, in.I16() % 80, in.I16() % 80, in.U8(), in.U8(), &other, in.I16() % 80, in.I16() % 80,
                        in.U32() & 0x1FFF, 0);
        V_FreeBitmap(&other);
      }
      break;
    }
    case 4: {
      // Braces read the four values in order; they may be negative or reversed.
      const VK_RECT r{in.I16(), in.I16(), in.I16(), in.I16()};
      V_SetBitmapRgnRect(b, &r, in.U8() % 8);
      break;
    }
    case 5: {
      VK_POINT pts[6];
      // At most 6 points, which is the size of the array; zero points are also tried.
      const int n = in.U8() % 7;
      for (int i = 0; i < n; ++i) pts[i] = VK_POINT{in.I16(), in.I16()};
      V_SetBitmapRgnPolygon(b, pts, n, in.U8() % 8);
      break;
    }
    case 6: V_FillBitmap(b, in.U32()); break;
    case 7: V_ContBrightIntBitmap(b, in.I16() % 1100, in.I16() % 1100, in.I16() % 1100, 0); break;
    case 8: V_AutoBinaryBitmap(b, 0); break;
    case 9: V_HalfToneBitmap(b, in.U8() % 3); break;
    case 10: V_TrimBitmap(b, in.I16() % 70, in.I16() % 70, in.I16() % 70, in.I16() % 70); break;
    case 11: V_ChangeBitmapViewPerspective(nullptr, b, VK_BITMAPHANDLE_SIZE, in.U8() % 10); break;
    case 12: V_FlipBitmap(b); break;
    case 13: V_ReverseBitmap(b); break;
    case 14: {
      BITMAPHANDLE alpha{};
      if (V_GetBitmapAlpha(b, &alpha, VK_BITMAPHANDLE_SIZE) == VK_SUCCESS) {
        V_SetBitmapAlpha(b, &alpha);
        V_FreeBitmap(&alpha);
      }
      break;
    }
    case 15: {
      uint32_t count = 0;
      V_GetBitmapColorCount(b, &count, 0);
      V_IsGrayScaleBitmap(b);
      V_BitmapHasMeaningfulAlpha(b);
      break;
    }
    case 16: V_GrayScaleBitmap(b, in.U8() % 2 ? 16 : 8); break;
    case 17: V_SetBitmapRgnColor(b, in.U32(), in.U8() % 8); break;
    case 18: {
      // Lengths are taken modulo 64, so they stop at 63 and stay inside the row, while the
      // coordinates are unrestricted.
      uint8_t row[64];
      V_GetBitmapRowCol(b, row, in.I16(), in.I16(), in.U8() % sizeof(row));
      V_PutBitmapRow(b, row, in.I16(), in.U8() % sizeof(row));
      V_PutPixelColor(b, in.I16(), in.I16(), in.U32());
      break;
    }
    case 19: V_SetBitmapAlphaValues(b, in.U8()); break;
    case 20: V_SwapColors(b, 0); break;
    default: {
      BITMAPHANDLE part{};
      // The requested piece can start before the bitmap or reach far past it, with offsets from
      // -69 to 69 and extents up to 255.
      if (V_CopyBitmapRect(&part, b, VK_BITMAPHANDLE_SIZE, in.I16() % 70, in.I16() % 70, in.U8(), in.U8()) == VK_SUCCESS) {
        V_ResizeBitmap(&part, b, in.U8() % 5);
        V_FreeBitmap(&part);
      }
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in(data, size);
  BITMAPHANDLE b{};
  // Sizes run from 1 to 48. Empty input still gives a case: 1 x 1 at depth 1, with order 0 and
  // view 1.
  const int width = 1 + in.U8() % 48, height = 1 + in.U8() % 48, bpp = kDepths[in.U8() % 9];
  const int order = in.U8() & 1, view = 1 + in.U8() % 8;
  if (V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, bpp, order, nullptr, view,
                     nullptr, 0) != VK_SUCCESS)
    return 0;
  in.Take(b.Data, static_cast<size_t>(b.DataSize));
  // A palette takes four bytes per colour: 8 bytes at depth 1, 1024 at depth 8. Above 8 the final
  // factor makes the length zero, and the inner choice avoids shifting by as much as 64, which
  // would be undefined.
  if (b.Palette) in.Take(reinterpret_cast<uint8_t*>(b.Palette), (size_t{4} << (bpp <= 8 ? bpp : 0)) * (bpp <= 8));
  // The step limit bounds the time of a case. An operation that starts on the last bytes reads
  // zeros for its missing arguments.
  for (int step = 0; step < 24 && in.More(); ++step) RunOne(&b, in);
  V_FreeBitmap(&b);
  return 0;
}
