// The colour-converter library over Little CMS 2. Plain CMYK uses one fixed
// ink rule both ways (exact inverses on the colours the reverse rule
// produces); CIELab bytes are coded with the caller's gamut and taken
// relative to the caller's white point, adapted to the D50 connection space
// by Bradford, to and from sRGB; ICC sources go to sRGB, perceptually.
#include <lcms2.h>
#include <string.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "vkclrcnv.h"
#include "vkstatus.h"

namespace {

const uint32_t kMagic = 0x434C5243;  // "CRLC": a handle of ours
// No one-pixel cache: worker threads share a handle.
const cmsUInt32Number kFlags = cmsFLAGS_NOCACHE;

// State behind a handle, fixed once V_ClrInitA succeeds; conversions only read it. A null
// Transform means the plain ink rule, which needs no lcms.
struct Converter {
  uint32_t Magic = kMagic;
  int32_t Source = 0, Destination = 0, Mode = 0;
  // Three pairs, for L, a and b in turn: the byte offset, then the range that 255 byte steps
  // cover.
  double Gamut[6] = {};
  cmsCIEXYZ White = {};   // the Lab white point, Y = 1
  cmsHTRANSFORM Transform = nullptr;
};

int32_t BytesPerPixel(int32_t kind) { return kind == VK_CLR_KIND_CMYK ? 4 : 3; }

// Any code other than 65 or 75 yields D50; Build has already refused values outside 50, 65 and 75.
cmsCIEXYZ WhiteOf(int32_t code) {
  cmsCIExyY xyY = *cmsD50_xyY();
  if (code == 65)
    xyY = {0.3127, 0.3290, 1.0};
  else if (code == 75)
    xyY = {0.29902, 0.31485, 1.0};
  cmsCIEXYZ xyz;
  cmsxyY2XYZ(&xyz, &xyY);
  return xyz;
}

// Rounds to nearest, halves upward, then clamps: 127.5 gives 128, -3 gives 0 and 300 gives 255.
// The clamp must precede the cast, as converting an out-of-range double to uint8_t is undefined.
uint8_t Clamp8(double v) {
  const double r = std::floor(v + 0.5);
  return static_cast<uint8_t>(r < 0 ? 0 : r > 255 ? 255 : r);
}

// A broken profile is only a failed open (lcms logs nothing by default).
cmsHPROFILE OpenProfile(const void* bytes, uint64_t size) {
  // The upper limit also keeps the size within the 32-bit count lcms takes.
  if (!bytes || size < 132 || size > (uint64_t{1} << 30))
    return nullptr;
  return cmsOpenProfileFromMem(bytes, static_cast<cmsUInt32Number>(size));
}

// Checks the combination of kinds and mode and creates the transform it needs. Returns 1 or an
// error code; the caller disposes of the converter on error.
int32_t Build(Converter* c, const VK_CLR_OPTIONS* o) {
  const int32_t s = c->Source, d = c->Destination;
  if (s == VK_CLR_KIND_CMYK && d == VK_CLR_KIND_BGR && o->Mode == VK_CLR_MODE_PLAIN)
    return 1;
  if (s == VK_CLR_KIND_BGR && d == VK_CLR_KIND_CMYK && o->Mode == VK_CLR_MODE_PLAIN)
    return 1;
  if (o->Mode == VK_CLR_MODE_LAB && ((s == VK_CLR_KIND_LAB && d == VK_CLR_KIND_BGR) ||
                                     (s == VK_CLR_KIND_BGR && d == VK_CLR_KIND_LAB))) {
    if (o->WhitePoint != 50 && o->WhitePoint != 65 && o->WhitePoint != 75)
      return VK_ERR_INVALID_PARAMETER;
    for (int i = 0; i < 6; i++)
      c->Gamut[i] = o->Gamut[i];
    // The ranges must be positive because the conversion to Lab divides by them.
    if (o->Gamut[1] <= 0 || o->Gamut[3] <= 0 || o->Gamut[5] <= 0)
      return VK_ERR_INVALID_PARAMETER;
    c->White = WhiteOf(o->WhitePoint);
    // The XYZ profile works in D50-relative doubles, so lcms handles only the step between XYZ and
    // sRGB; Lab coding and white point adaptation are done per pixel in ConvertChunk.
    cmsHPROFILE xyz = cmsCreateXYZProfile(), srgb = cmsCreate_sRGBProfile();
    if (xyz && srgb)
      c->Transform = s == VK_CLR_KIND_LAB
                         ? cmsCreateTransform(xyz, TYPE_XYZ_DBL, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, kFlags)
                         : cmsCreateTransform(srgb, TYPE_BGR_8, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, kFlags);
    // A finished transform no longer needs its profiles, so they are closed whether or not it was
    // created.
    if (xyz)
      cmsCloseProfile(xyz);
    if (srgb)
      cmsCloseProfile(srgb);
    return c->Transform ? 1 : VK_ERR_NO_MEMORY;
  }
  if (o->Mode == VK_CLR_MODE_PROFILE && d == VK_CLR_KIND_BGR && (s == VK_CLR_KIND_CMYK || s == VK_CLR_KIND_BGR)) {
    const VK_CLR_PROFILE_REF& ref = o->SourceProfile;
    if (ref.uStructSize != sizeof(VK_CLR_PROFILE_REF))
      return VK_ERR_INVALID_PARAMETER;
    cmsHPROFILE in = OpenProfile(ref.Profile, ref.Size);
    if (!in)
      return VK_ERR_INVALID_PARAMETER;
    const cmsColorSpaceSignature want = s == VK_CLR_KIND_CMYK ? cmsSigCmykData : cmsSigRgbData;
    // A profile of the wrong colour space would make lcms read pixels with the wrong channel
    // layout. A mismatch leaves srgb null, which skips the transform and ends in the parameter
    // error below.
    cmsHPROFILE srgb = cmsGetColorSpace(in) == want ? cmsCreate_sRGBProfile() : nullptr;
    if (srgb)
      c->Transform = cmsCreateTransform(in, s == VK_CLR_KIND_CMYK ? TYPE_CMYK_8 : TYPE_BGR_8, srgb, TYPE_BGR_8,
                                        INTENT_PERCEPTUAL, kFlags);
    const bool spaceOk = srgb != nullptr;
    cmsCloseProfile(in);
    if (srgb)
      cmsCloseProfile(srgb);
    if (!spaceOk)
      return VK_ERR_INVALID_PARAMETER;
    return c->Transform ? 1 : VK_ERR_INVALID_PARAMETER;
  }
  return VK_ERR_INVALID_PARAMETER;
}

// One chunk of pixels; `in` never overlaps `out`.
void ConvertChunk(const Converter* c, const uint8_t* in, uint8_t* out, int32_t n) {
  // The order of the tests matters. CMYK with a profile has a Transform, so it passes the first
  // branch and reaches the plain lcms call at the end, as does BGR with a profile. The caller must
  // keep n at 256 or less, the size of the XYZ arrays.
  const int32_t s = c->Source, d = c->Destination;
  if (s == VK_CLR_KIND_CMYK && !c->Transform) {
    // Ink adds to black: each channel is 255 - min(255, ink + K).
    for (int32_t i = 0; i < n; i++, in += 4, out += 3) {
      const int32_t k = in[3];
      // Output order is B, G, R, so yellow is used first. C 100, M 50, Y 0, K 20 gives B 235, G
      // 185, R 135.
      out[0] = static_cast<uint8_t>(255 - std::min(255, in[2] + k));
      out[1] = static_cast<uint8_t>(255 - std::min(255, in[1] + k));
      out[2] = static_cast<uint8_t>(255 - std::min(255, in[0] + k));
    }
    return;
  }
  if (d == VK_CLR_KIND_CMYK) {
    // K takes the darkness all channels share; C, M, Y the rest.
    for (int32_t i = 0; i < n; i++, in += 3, out += 4) {
      const int32_t b = in[0], g = in[1], r = in[2];
      // No channel exceeds the maximum, so the subtractions below cannot go negative. B 235, G
      // 185, R 135 gives K 20, then C 100, M 50, Y 0.
      const int32_t k = 255 - std::max(r, std::max(g, b));
      out[0] = static_cast<uint8_t>(255 - r - k);
      out[1] = static_cast<uint8_t>(255 - g - k);
      out[2] = static_cast<uint8_t>(255 - b - k);
      out[3] = static_cast<uint8_t>(k);
    }
    return;
  }
  const double* g = c->Gamut;
  if (s == VK_CLR_KIND_LAB) {
    cmsCIEXYZ xyz[256];
    for (int32_t i = 0; i < n; i++, in += 3) {
      cmsCIELab lab;
      // With offset 128 and range 255, byte 128 decodes to 0 and byte 28 to -100.
      lab.L = (in[0] - g[0]) * g[1] / 255.0;
      lab.a = (in[1] - g[2]) * g[3] / 255.0;
      lab.b = (in[2] - g[4]) * g[5] / 255.0;
      cmsCIEXYZ own;
      cmsLab2XYZ(&c->White, &own, &lab);
      // Lab was decoded against the caller's white, while the transform expects D50, so each
      // colour is adapted before the call.
      cmsAdaptToIlluminant(&xyz[i], &c->White, cmsD50_XYZ(), &own);
    }
    cmsDoTransform(c->Transform, xyz, out, static_cast<cmsUInt32Number>(n));
    return;
  }
  if (d == VK_CLR_KIND_LAB) {
    cmsCIEXYZ xyz[256];
    cmsDoTransform(c->Transform, in, xyz, static_cast<cmsUInt32Number>(n));
    for (int32_t i = 0; i < n; i++, out += 3) {
      cmsCIEXYZ own;
      // Mirrors the Lab input branch: lcms delivers D50 values, which are moved to the caller's
      // white before Lab is computed against it.
      cmsAdaptToIlluminant(&own, cmsD50_XYZ(), &c->White, &xyz[i]);
      cmsCIELab lab;
      cmsXYZ2Lab(&c->White, &lab, &own);
      // Inverse of the decoding above; colours outside the gamut are clamped to the nearest byte.
      out[0] = Clamp8(lab.L * 255.0 / g[1] + g[0]);
      out[1] = Clamp8(lab.a * 255.0 / g[3] + g[2]);
      out[2] = Clamp8(lab.b * 255.0 / g[5] + g[4]);
    }
    return;
  }
  // Only profile conversions get this far, and lcms maps source bytes to BGR directly.
  cmsDoTransform(c->Transform, in, out, static_cast<cmsUInt32Number>(n));
}

Converter* Own(void* handle) {
  Converter* c = static_cast<Converter*>(handle);
  return c && c->Magic == kMagic ? c : nullptr;
}

}  // namespace

// The caller owns the returned handle and releases it with V_ClrFree. Once both pointers are
// checked the handle is nulled, so it stays null on every later error.
VK_API(int32_t) V_ClrInitA(void** handle, int32_t sourceKind, int32_t destinationKind, const VK_CLR_OPTIONS* options) {
  if (!handle || !options)
    return VK_ERR_NULL_POINTER;
  *handle = nullptr;
  if (options->uStructSize != sizeof(VK_CLR_OPTIONS))
    return VK_ERR_RECORD_SIZE;
  Converter* c = new (std::nothrow) Converter;
  if (!c)
    return VK_ERR_NO_MEMORY;
  c->Source = sourceKind, c->Destination = destinationKind, c->Mode = options->Mode;
  const int32_t status = Build(c, options);
  if (status != 1) {
    if (c->Transform)
      cmsDeleteTransform(c->Transform);
    delete c;
    return status;
  }
  *handle = c;
  return 1;
}

// Pixels are read and written as one packed run of width times height, with no padding between
// rows. A zero width or height succeeds without touching the buffers.
VK_API(int32_t) V_ClrConvert(void* handle, const void* source, void* destination, int32_t width, int32_t height,
                             int32_t reserved1, int32_t reserved2) {
  const Converter* c = Own(handle);
  if (!c || !source || !destination)
    return VK_ERR_NULL_POINTER;
  if (width < 0 || height < 0 || reserved1 != 0 || reserved2 != 0)
    return VK_ERR_INVALID_PARAMETER;
  const int32_t inBytes = BytesPerPixel(c->Source), outBytes = BytesPerPixel(c->Destination);
  // Widened before multiplying, since the product of two 32-bit sizes can overflow.
  const int64_t pixels = static_cast<int64_t>(width) * height;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(destination);
  // Chunks through a copy, so the destination may be the source; when
  // pixels grow (colour to ink) in one buffer, the writes would overtake
  // the reads, so the whole source is copied first.
  std::vector<uint8_t> whole;
  // True only if the pixels grow and the two ranges overlap. In one buffer the first 256 pixels
  // would write 1024 bytes when only 768 had been read, destroying the source of the next chunk.
  if (outBytes > inBytes && out < in + pixels * inBytes && in < out + pixels * outBytes) {
    whole.assign(in, in + pixels * inBytes);
    in = whole.data();
  }
  // Sized for the widest pixel, four bytes. When both buffers start at the same address and pixels
  // do not grow, a chunk's writes stay within bytes already copied here.
  uint8_t copy[256 * 4];
  for (int64_t done = 0; done < pixels;) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(256, pixels - done));
    memcpy(copy, in + done * inBytes, static_cast<size_t>(n) * inBytes);
    ConvertChunk(c, copy, out + done * outBytes, n);
    done += n;
  }
  return 1;
}

VK_API(int32_t) V_ClrFree(void* handle) {
  Converter* c = Own(handle);
  if (!c)
    return VK_ERR_NULL_POINTER;
  if (c->Transform)
    cmsDeleteTransform(c->Transform);
  c->Magic = 0;
  delete c;
  return 1;
}

// Reports that no profile is available for any handle, after clearing whichever outputs were
// given.
VK_API(int32_t) V_ClrGetEmbeddedProfile(void* handle, void** profile, uint32_t* size) {
  (void)handle;
  if (profile)
    *profile = nullptr;
  if (size)
    *size = 0;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int32_t) V_FillICCProfileStructure(VK_ICC_PROFILE* structure, const void* bytes, uint32_t size) {
  if (!structure || !bytes)
    return VK_ERR_NULL_POINTER;
  if (structure->uStructSize != sizeof(VK_ICC_PROFILE))
    return VK_ERR_RECORD_SIZE;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (size < 132)
    return VK_ERR_INVALID_PARAMETER;
  // ICC headers are big-endian. The buffer may be longer than the declared size; only the declared
  // part is opened.
  const uint32_t declared = (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
  if (declared < 132 || declared > size || memcmp(p + 36, "acsp", 4) != 0)
    return VK_ERR_INVALID_PARAMETER;
  // Opened before the structure is written, so a refused profile leaves the caller's record
  // unchanged.
  cmsHPROFILE h = OpenProfile(bytes, declared);
  if (!h)
    return VK_ERR_INVALID_PARAMETER;
  // The first four bytes are left as the caller set them; everything after is cleared.
  memset(reinterpret_cast<uint8_t*>(structure) + 4, 0, sizeof(VK_ICC_PROFILE) - 4);
  memcpy(structure->ColorSpace, p + 16, 4);
  memcpy(structure->DeviceClass, p + 12, 4);
  // Kept as the raw header word: bytes 4, 48, 0, 0 become 0x04300000.
  structure->Version = (uint32_t{p[8]} << 24) | (uint32_t{p[9]} << 16) | (uint32_t{p[10]} << 8) | p[11];
  structure->Size = declared;
  // The open profile now belongs to the structure until V_FreeICCProfile closes it.
  structure->Internal = h;
  return 1;
}

VK_API(int32_t) V_FreeICCProfile(VK_ICC_PROFILE* structure) {
  if (!structure)
    return VK_ERR_NULL_POINTER;
  if (structure->Internal)
    cmsCloseProfile(static_cast<cmsHPROFILE>(structure->Internal));
  // Makes a repeated call harmless: it finds nothing to close and still returns 1. The descriptive
  // fields keep their values.
  structure->Internal = nullptr;
  return 1;
}
