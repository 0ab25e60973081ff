// Four-component and CIELab decode colour, and the ICC transform of an
// embedded profile. The library converters take a buffer of their own per
// MCU, so worker threads may share one handle.
#include "Swcu/CUCMYK.h"

#include <string.h>

#include "Ici/DctCodec.h"
#include "TifCom/TifComColor.h"
#include "vkclrcnv.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace {

// Turns the coefficient-decoded sample blocks of one MCU into BGR or grey pixel rows for
// four-component and Lab images, and gathers an embedded ICC profile and runs it over finished
// rows. The open functions try to bind the colour library and leave their handles in the codec;
// the choose functions then read those handles and pick a library or a built-in row converter, so
// opening has to come first. Row converters read the codec without changing it and fetch samples
// through one sampler that undoes subsampling. Profile chunks must be collected before a converter
// or transform is opened from them, and the release functions give the handles back.
constexpr uint32_t kCmykFlagColourFax = 0x2000;
// Sizes the stack buffers of the library converters, so McuWidthPx must not exceed it there.
constexpr int32_t kCmykMaxMcuPixels = 32;  // the widest converter MCU (4 x 8)

inline int32_t CmykClamp8(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }
// Takes a 14-bit sum to 8 bits with saturation: 16383 >> 6 is 255, and larger sums are caught
// before the shift.
inline int32_t CmykLevel(int32_t sum) { return sum < 0 ? 0 : sum >= 16384 ? 255 : sum >> 6; }
// Moves a signed 16-bit sample to 0..16383: -32768 gives 0, 0 gives 8192 and 32767 gives 16383.
// The mask wraps rather than clamps, so the input has to stay in that range.
inline int32_t CmykY14(int32_t v) { return ((v >> 2) + 8192) & 16383; }

// Value (x, y) of component c of an MCU, replicated from its sampling.
struct CmykSampler {
  const int32_t* blocks;
  int32_t count;
  // The defaults of 1 keep the division and block arithmetic valid for components the constructor
  // does not fill.
  int32_t offset[4] = {}, h[4] = {1, 1, 1, 1}, v[4] = {1, 1, 1, 1};
  int32_t hmax = 1, vmax = 1;

  // Blocks lie component after component, 64 values each. With sampling 2x2, 1x1, 1x1, 2x2 the
  // offsets are 0, 256, 320 and 384. A sampling factor of zero or less counts as 1, which also
  // keeps hmax and vmax above zero for the divisions in At.
  CmykSampler(const DctCodec* codec, const int32_t* b) : blocks(b), count(codec->ComponentsInFrame) {
    int32_t at = 0;
    for (int32_t c = 0; c < count && c < 4; c++) {
      h[c] = codec->HSampling[c] > 0 ? codec->HSampling[c] : 1;
      v[c] = codec->VSampling[c] > 0 ? codec->VSampling[c] : 1;
      offset[c] = at;
      at += 64 * h[c] * v[c];
      hmax = h[c] > hmax ? h[c] : hmax;
      vmax = v[c] > vmax ? v[c] : vmax;
    }
  }
  // A missing fourth component reads 0x7FFF (stored 255).
  int32_t At(int32_t c, int32_t x, int32_t y) const {
    if (c >= count)
      return 0x7FFF;
    // Scales the MCU position down to the component's own grid: with h 1 and hmax 2, pixels 6 and
    // 7 both read column 3.
    const int32_t sx = x * h[c] / hmax, sy = y * v[c] / vmax;
    // Picks the block first, then the value in it. For a 2x2 component, position (9, 10) is in
    // block 1 * 2 + 1 = 3, at 3 * 64 + 2 * 8 + 1 = 209 past the offset.
    return blocks[offset[c] + ((sy >> 3) * h[c] + (sx >> 3)) * 64 + (sy & 7) * 8 + (sx & 7)];
  }
  // Rounded, as the grey and colour converters round: a floored sample
  // would darken every level by half a step.
  int32_t Stored(int32_t c, int32_t x, int32_t y) const { return CmykClamp8(((At(c, x, y) + 128) >> 8) + 128); }
};

// Ink of the pixel's four components (0 = none): Adobe streams store ink
// inverted, and their YCCK colour decodes straight to ink.
void InkOf(const DctCodec* codec, const CmykSampler& s, int32_t x, int32_t y, uint8_t* ink) {
  const bool adobe = (codec->Flags & kDctFlagAdobe) != 0;
  // The reader takes any non-zero Adobe transform of four components as YCCK.
  if ((codec->Flags2 & 0x80) || (adobe && codec->AdobeTransform != 0)) {
    const ChromaTables& t = DecodeChromaTables();
    const int32_t y14 = CmykY14(s.At(0, x, y));
    // Chroma becomes a 10-bit two's complement index, so negative values land in the upper half of
    // the tables: -64 >> 6 is -1, which masks to 1023.
    const int32_t cb = (s.At(1, x, y) >> 6) & 1023, cr = (s.At(2, x, y) >> 6) & 1023;
    ink[0] = static_cast<uint8_t>(CmykLevel(y14 + t.red[cr]));
    ink[1] = static_cast<uint8_t>(CmykLevel(y14 + ((t.greenCb[cb] + t.greenCr[cr]) >> 12)));
    ink[2] = static_cast<uint8_t>(CmykLevel(y14 + t.blue[cb]));
    // Black bypasses the colour transform and is always inverted on this path. A missing fourth
    // component is stored as 255 and so gives no black ink.
    ink[3] = static_cast<uint8_t>(255 - s.Stored(3, x, y));
  } else {
    for (int32_t c = 0; c < 4; c++) {
      const int32_t v = s.Stored(c, x, y);
      ink[c] = static_cast<uint8_t>(adobe ? 255 - v : v);
    }
  }
  // This flag reverses the ink sense after either path above, so it acts on top of the Adobe
  // inversion and can cancel it.
  if (codec->Flags & 0x4000000)
    for (int32_t c = 0; c < 4; c++)
      ink[c] = static_cast<uint8_t>(255 - ink[c]);
}

// The library's plain rule, built in: each channel is white less its ink
// and the black ink.
void RowsFromBlocksCmyk(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  // Needs no library handle. Rows are written in BGR order, and with a step of 4 the fourth byte
  // of each pixel is left as it was.
  CmykSampler s(codec, blocks);
  const int32_t step = codec->PixelCode;
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    uint8_t* out = rows[y];
    for (int32_t x = 0; x < codec->McuWidthPx; x++, out += step) {
      uint8_t ink[4];
      InkOf(codec, s, x, y, ink);
      // Yellow sets blue, magenta green and cyan red. Inks 0, 100, 200 and 50 give blue 5, green
      // 105 and red 205; the clamp catches ink sums above 255.
      out[0] = static_cast<uint8_t>(CmykClamp8(255 - ink[2] - ink[3]));
      out[1] = static_cast<uint8_t>(CmykClamp8(255 - ink[1] - ink[3]));
      out[2] = static_cast<uint8_t>(CmykClamp8(255 - ink[0] - ink[3]));
    }
  }
}

// Copies packed BGR into pixels of the given step; bytes beyond the third of each pixel stay
// untouched.
void ClrSpreadBgr(const uint8_t* bgr, uint8_t* out, int32_t width, int32_t step) {
  if (step == 3) {
    memcpy(out, bgr, static_cast<size_t>(width) * 3);
    return;
  }
  for (int32_t x = 0; x < width; x++)
    out[x * step] = bgr[3 * x], out[x * step + 1] = bgr[3 * x + 1], out[x * step + 2] = bgr[3 * x + 2];
}

// Gathers a row of ink, converts it in one library call and spreads the result. The buffers are
// local, so concurrent calls share only the handle.
void RowsFromBlocksCmykLibrary(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  CmykSampler s(codec, blocks);
  uint8_t ink[kCmykMaxMcuPixels * 4], bgr[kCmykMaxMcuPixels * 3];
  const int32_t w = codec->McuWidthPx;
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    for (int32_t x = 0; x < w; x++)
      InkOf(codec, s, x, y, ink + 4 * x);
    // A failed conversion gives a black row instead of uninitialised stack bytes, since this
    // function has no way to return an error.
    if (TifComClrConvert(codec->ConverterHandle, ink, bgr, w, 1, 0, 0) != 1)
      memset(bgr, 0, sizeof bgr);
    ClrSpreadBgr(bgr, rows[y], w, codec->PixelCode);
  }
}

void RowsFromBlocksLab(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  CmykSampler s(codec, blocks);
  // With fewer than three components only the first is read, as lightness.
  const bool grey = codec->ComponentsInFrame < 3;
  const int32_t step = codec->PixelCode;
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    uint8_t* out = rows[y];
    for (int32_t x = 0; x < codec->McuWidthPx; x++) {
      if (grey) {
        const uint8_t level = static_cast<uint8_t>(LabGreyLevel(s.Stored(0, x, y)));
        // One-byte output exists for grey alone; wider pixels get the same level in all three
        // channels.
        if (step == 1)
          out[x] = level;
        else
          out[x * step] = out[x * step + 1] = out[x * step + 2] = level;
      } else {
        LabPixelToBgr(codec, s.Stored(0, x, y), s.Stored(1, x, y), s.Stored(2, x, y), out + x * step);
      }
    }
  }
}

void RowsFromBlocksLabLibrary(const DctCodec* codec, const int32_t* blocks, uint8_t** rows) {
  CmykSampler s(codec, blocks);
  uint8_t lab[kCmykMaxMcuPixels * 3];
  const int32_t w = codec->McuWidthPx;
  for (int32_t y = 0; y < codec->McuHeightPx; y++) {
    for (int32_t x = 0; x < w; x++)
      for (int32_t c = 0; c < 3; c++)
        lab[3 * x + c] = static_cast<uint8_t>(s.Stored(c, x, y));
    // Converts in place, which fits because Lab input and BGR output both take three bytes per
    // pixel.
    if (TifComClrConvert(codec->ConverterHandle, lab, lab, w, 1, 0, 0) != 1)
      memset(lab, 0, sizeof lab);
    ClrSpreadBgr(lab, rows[y], w, codec->PixelCode);
  }
}

// Clears the whole structure first, so a second call also drops any profile set by ClrUseProfile.
// That function must therefore run after this one.
void ClrBaseOptions(VK_CLR_OPTIONS* o, int32_t mode) {
  memset(o, 0, sizeof *o);
  o->uStructSize = sizeof *o;
  o->Mode = mode;
  o->Pair[0] = 32, o->Pair[1] = 63;
}

// Stores the pointer without copying the bytes, so the profile must stay allocated while the
// options are in use.
void ClrUseProfile(VK_CLR_OPTIONS* o, const void* profile, uint32_t size) {
  o->SourceProfile.uStructSize = sizeof(VK_CLR_PROFILE_REF);
  o->SourceProfile.Profile = profile;
  o->SourceProfile.Size = size;
}

int32_t OpenCmykDecodeConverter(DctCodec* c) {
  if (TifComBindColorConverter(nullptr) != 1) {
    // Without the library this is no error: clearing the bit makes ChooseFourComponentConverter
    // take the built-in rule.
    c->Flags2 &= static_cast<uint8_t>(~0x10);
    return 0;
  }
  VK_CLR_OPTIONS o;
  int32_t r = 0;
  if (c->IccProfile && c->IccProfileSize) {
    ClrBaseOptions(&o, VK_CLR_MODE_PROFILE);
    ClrUseProfile(&o, c->IccProfile, c->IccProfileSize);
    r = TifComClrInit(&c->ConverterHandle, VK_CLR_KIND_CMYK, VK_CLR_KIND_BGR, &o);
    if (r != 1)
      c->ConverterHandle = nullptr;
  }
  // Reached without a profile or when the profile was refused; the plain mode then replaces it, so
  // a bad profile alone does not stop the decode.
  if (r != 1) {
    ClrBaseOptions(&o, VK_CLR_MODE_PLAIN);
    r = TifComClrInit(&c->ConverterHandle, VK_CLR_KIND_CMYK, VK_CLR_KIND_BGR, &o);
    if (r != 1) {
      c->ConverterHandle = nullptr;
      // Zero means success to the caller, so a zero from the failed open is replaced by an error
      // code.
      return r == 0 ? VK_ERR_WHITESPACE_CODE : r;  // -3: no reason given
    }
  }
  return 0;
}

// Like the CMYK opener it falls back to built-in colour when the library cannot be bound, but
// there is no second mode to try if the open itself fails.
int32_t OpenLabDecodeConverter(DctCodec* c) {
  if (TifComBindColorConverter(nullptr) != 1) {
    c->Flags2 &= static_cast<uint8_t>(~0x10);
    return 0;
  }
  VK_CLR_OPTIONS o;
  ClrBaseOptions(&o, VK_CLR_MODE_LAB);
  const int32_t ill = c->LabIlluminant;
  // Illuminants 1 and 8 select 65, 2 selects 75, and any other value selects 50.
  o.WhitePoint = ill == 1 || ill == 8 ? 65 : ill == 2 ? 75 : 50;
  for (int32_t i = 0; i < 6; i++)
    o.Gamut[i] = c->LabGamut[i];
  const int32_t r = TifComClrInit(&c->ConverterHandle, VK_CLR_KIND_LAB, VK_CLR_KIND_BGR, &o);
  if (r != 1) {
    c->ConverterHandle = nullptr;
    return r;
  }
  return 0;
}

// Failure is recorded in IccOpenStatus and not returned, so decoding goes on without the
// transform. The codec receives the object only when preparation returns 1.
void OpenIccTransform(DctCodec* c) {
  if (!c->IccProfile || !c->IccProfileSize)
    return;
  IccTransform* t = static_cast<IccTransform*>(V_LocalAllocInit(1, sizeof(IccTransform), __LINE__, __FILE__));
  if (!t) {
    c->IccOpenStatus = VK_ERR_NO_MEMORY;
    return;
  }
  const int32_t r = PrepareIccTransform(t, 0, c->IccProfile, c->IccProfileSize);
  c->IccOpenStatus = r;
  if (r == 1) {
    t->Status = 1;
    // Registered only once it is usable; ReleaseIccTransform undoes this before freeing the block.
    V_ResourceAdd(VK_RESOURCE_OBJECT, t, __LINE__, __FILE__);
    c->IccTransform = t;
  } else {
    V_LocalFree(t, __LINE__, __FILE__);
  }
}

// The casts come before the shifts so that a top byte of 0x80 or more does not shift into the sign
// bit of an int.
uint32_t IccBe32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

}  // namespace

// Appends one APP2 profile segment to the codec's buffer in call order. Segments that do not
// qualify return 0 like stored ones; only a size limit or a failed allocation gives an error.
int32_t CmpCollectIccChunk(DctCodec* c, int32_t marker, int32_t length, const uint8_t* payload, int32_t resync) {
  (void)resync;
  if (marker != 0xE2 || length <= 139 || !payload || memcmp(payload, "ICC_PROFILE", 11) != 0)
    return 0;
  // Normally skips the terminated signature plus the chunk number and chunk count.
  uint32_t from = 14;
  // An ICC profile starts with its own size. If a 3144-byte profile follows the 11 signature bytes
  // directly, the length is 3155 and the test matches.
  if (static_cast<int64_t>(IccBe32(payload + 11)) + 11 == length)
    from = 11;  // a profile stored right after the signature
  const uint32_t n = static_cast<uint32_t>(length) - from;
  // Summed in 64 bits so the limit checks see the true total and not a wrapped one.
  const uint64_t size = static_cast<uint64_t>(c->IccProfileSize) + n;
  // More profile than the stream holds cannot be real.
  if ((c->IccProfileLimit > 0 && size > static_cast<uint64_t>(c->IccProfileLimit)) || size > (1u << 30))
    return VK_ERR_NO_MEMORY;
  if (size > c->IccProfileCapacity) {
    // Doubles from 64 KiB: 60000 bytes held plus 10000 new ones need 70000, so the capacity
    // becomes 131072. The 1 GiB cap above keeps the doubled value within 32 bits.
    uint64_t capacity = c->IccProfileCapacity ? c->IccProfileCapacity : 65536;
    while (capacity < size)
      capacity *= 2;
    uint8_t* grown = static_cast<uint8_t*>(V_LocalAlloc(static_cast<size_t>(capacity), 1, __LINE__, __FILE__));
    if (!grown)
      return VK_ERR_NO_MEMORY;
    if (c->IccProfileSize)
      memcpy(grown, c->IccProfile, c->IccProfileSize);
    // The old block goes only after its bytes are copied; a failed allocation above leaves the
    // collected profile as it was.
    V_LocalFree(c->IccProfile, __LINE__, __FILE__);
    c->IccProfile = grown;
    c->IccProfileCapacity = static_cast<uint32_t>(capacity);
  }
  memcpy(static_cast<uint8_t*>(c->IccProfile) + c->IccProfileSize, payload + from, n);
  c->IccProfileSize = static_cast<uint32_t>(size);
  return 0;
}

// Returns 1 when the handle is ready, 2 when there is no profile or it is not an RGB one, and
// otherwise an error or the library's own result. Handle is null on every result but 1.
int32_t PrepareIccTransform(IccTransform* t, int32_t flag, const void* profile, uint32_t size) {
  t->Handle = nullptr;
  if (flag)
    return VK_ERR_ICC_FLAGS;
  if (!profile || !size)
    return 2;
  if (TifComBindColorConverter(nullptr) != 1)
    return VK_ERR_ICC_NOT_BOUND;
  VK_ICC_PROFILE info;
  memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  int32_t r = TifComFillIccProfile(&info, profile, size);
  if (r != 1)
    return r;
  // The colour space must be read before the profile information is released on the next line.
  const bool rgb = memcmp(info.ColorSpace, "RGB ", 4) == 0;
  TifComFreeIccProfile(&info);
  if (!rgb)
    return 2;
  VK_CLR_OPTIONS o;
  ClrBaseOptions(&o, VK_CLR_MODE_PROFILE);
  ClrUseProfile(&o, profile, size);
  // BGR on both sides lets ApplyIccTransform convert rows in place.
  r = TifComClrInit(&t->Handle, VK_CLR_KIND_BGR, VK_CLR_KIND_BGR, &o);
  if (r != 1)
    t->Handle = nullptr;
  return r;
}

void ApplyIccTransform(IccTransform* t, uint8_t* row, int32_t width, int32_t bytesPerPixel) {
  if (!t || t->Status != 1 || bytesPerPixel != 3 || !t->Handle)
    return;
  // A failure replaces Status, so the check at the top skips all later rows; rows already
  // converted stay converted.
  const int32_t r = TifComClrConvert(t->Handle, row, row, width, 1, 0, 0);
  if (r != 1)
    t->Status = r;
}

// Does nothing when the library bit is clear or only coefficients are wanted. Colour-fax images
// with fewer than three components need no handle, since ChooseLabConverter gives them the
// built-in converter.
int32_t OpenDecodeColourConverters(DctCodec* c) {
  if (!(c->Flags2 & 0x10) || c->CoefficientsOnly)
    return 0;
  if (c->Flags & kCmykFlagColourFax)
    return c->ComponentsInFrame >= 3 ? OpenLabDecodeConverter(c) : 0;
  // Adobe-marked three-component files are RGB: their profile applies.
  if (c->ComponentsInFrame == 4)
    return OpenCmykDecodeConverter(c);
  // An existing transform is kept, so a repeated call does not leak or replace it.
  if (!c->IccTransform)
    OpenIccTransform(c);
  return 0;
}

int32_t OpenLosslessIccTransform(DctCodec* c) {
  // Lossless colour-fax samples are not RGB; everything else is, or grey.
  if ((c->Flags2 & 0x10) && !c->CoefficientsOnly && !(c->Flags & kCmykFlagColourFax) && !c->IccTransform)
    OpenIccTransform(c);
  return 0;
}

// Clearing the handle makes a repeated call do nothing and sends the choose functions back to the
// built-in converters.
void ReleaseDecodeColourConverter(DctCodec* c) {
  if (c->ConverterHandle)
    TifComClrFree(c->ConverterHandle);
  c->ConverterHandle = nullptr;
}

void ReleaseIccTransform(DctCodec* c) {
  IccTransform* t = static_cast<IccTransform*>(c->IccTransform);
  if (!t)
    return;
  V_ResourceRemove(VK_RESOURCE_OBJECT, t, __LINE__, __FILE__);
  // The library handle is kept inside the block, so it has to be freed first.
  if (t->Handle)
    TifComClrFree(t->Handle);
  V_LocalFree(t, __LINE__, __FILE__);
  c->IccTransform = nullptr;
}

// Null means the pixel layout is not supported: four components can only go to 3 or 4 bytes per
// pixel.
DecodeConverter ChooseFourComponentConverter(const DctCodec* c) {
  if (c->PixelCode != 3 && c->PixelCode != 4)
    return nullptr;
  return (c->Flags2 & 0x10) && c->ConverterHandle ? RowsFromBlocksCmykLibrary : RowsFromBlocksCmyk;
}

// Grey input also allows one byte per pixel and never uses the library, even when a handle is
// open.
DecodeConverter ChooseLabConverter(const DctCodec* c) {
  if (c->ComponentsInFrame < 3)
    return c->PixelCode == 1 || c->PixelCode == 3 || c->PixelCode == 4 ? RowsFromBlocksLab : nullptr;
  if (c->PixelCode != 3 && c->PixelCode != 4)
    return nullptr;
  return (c->Flags2 & 0x10) && c->ConverterHandle ? RowsFromBlocksLabLibrary : RowsFromBlocksLab;
}

void LabPixelToBgr(const DctCodec* codec, int32_t d, int32_t sa, int32_t sb, uint8_t* bgr) {
  const int32_t* g = codec->LabGamut;
  // The gamut holds an offset and a range for each channel: with offset 0 and range 100, a stored
  // 255 becomes L = 100.
  float L = static_cast<float>(d - g[0]) * static_cast<float>(g[1]) / 255.0f;
  float a = static_cast<float>(sa - g[2]) * static_cast<float>(g[3]) / 255.0f;
  float b = static_cast<float>(sb - g[4]) * static_cast<float>(g[5]) / 255.0f;
  float fy, Y;
  if (codec->LabIlluminant == 8) {
    fy = (L + 16.0f) / 116.0f;
    Y = 255.0f * fy * fy * fy;
  } else {
    // Stretches lightness so that 11.171234 becomes 0 and about 92.368 becomes 100; values outside
    // are held at the end points. The a and b corrections grow linearly with Lp and meet the fixed
    // end values, so there is no jump at either limit.
    const float Lp = (L - 11.171234f) * 100.0f / 81.19675f;
    float aCorr, bCorr;
    if (Lp >= 100.0f) {
      fy = 1.0f, Y = 255.0f, aCorr = 0.652877f, bCorr = 4.0012283f;
    } else if (Lp < 0.0f) {
      fy = 0.13793103f, Y = 255.0f * fy * fy * fy, aCorr = 0.242278f, bCorr = 0.0f;
    } else {
      fy = (Lp + 16.0f) / 116.0f, Y = 255.0f * fy * fy * fy;
      aCorr = 0.00410599f * Lp + 0.242278f, bCorr = 0.04001228f * Lp;
    }
    a = a - aCorr;
    b = b + bCorr;
  }
  // Undoes the Lab cube roots: 0.002 is 1/500 and 0.005 is 1/200, and cubing then gives X and Z on
  // a scale near 255.
  const float tx = 0.002f * a + fy, tz = fy - 0.005f * b;
  const float X = 250.155f * tx * tx * tx;
  const float Z = 300.135f * tz * tz * tz;
  const double y = Y, z = Z;
  const double red = static_cast<double>(1.91f * X) - 0.534 * y - 0.289 * z;
  const double green = static_cast<double>(-0.984f * X) + 1.999 * y - 0.028 * z;
  const double blue = static_cast<double>(0.058f * X) - 0.119 * y + 0.902 * z;
  // Clamps before the cast and drops the fraction. For illuminant 8 with L = 100 and a = b = 0,
  // red and blue come to about 254.89 and are stored as 254, while green exceeds 255 and is held
  // there.
  auto level = [](double v) { return static_cast<uint8_t>(v <= 0.0 ? 0 : v >= 255.0 ? 255 : static_cast<int32_t>(v)); };
  bgr[0] = level(blue), bgr[1] = level(green), bgr[2] = level(red);
}

// Uses the same lightness stretch as LabPixelToBgr but takes the sample as 0..100 directly,
// without LabGamut. A sample of 128 is about 50.2, stretches to 48.06 and gives 122; samples up to
// 28 give 0 and those from 236 give 255.
int32_t LabGreyLevel(int32_t d) {
  const float Lp = (static_cast<float>(d) * 100.0f / 255.0f - 11.171234f) * 100.0f / 81.19675f;
  if (Lp < 0.0f)
    return 0;
  if (Lp >= 100.0f)
    return 255;
  return CmykClamp8(static_cast<int32_t>(2.55f * Lp));
}
