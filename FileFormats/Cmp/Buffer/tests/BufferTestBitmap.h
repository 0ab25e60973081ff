// Source bitmaps, their save through fltSaveCMP, their load back through
// fltLoadCMP and a libjpeg error trap, shared by this folder's tests (one
// unity executable: inline, one name).
#pragma once

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "Buffer/CmpCmyk.h"
#include "CMP/CmpFilter.h"
#include "CMP/CmpSave.h"
#include "TifCom/TifComColor.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkstatus.h"

namespace buffer_test_support {

// A colour-converter handle freed whatever happens.
struct ConverterHandle {
  void* h = nullptr;
  ~ConverterHandle() {
    if (h)
      TifComClrFree(h);
  }
};

// A conventional top-left 24-bit BGR handle over caller-held rows.
inline BITMAPHANDLE Bgr24Bitmap(std::vector<uint8_t>& bgr, int width, int height, int stride, int dpi) {
  BITMAPHANDLE bm;
  memset(&bm, 0, sizeof bm);
  bm.uStructSize = VK_BITMAPHANDLE_SIZE;
  bm.Data = bgr.data();
  bm.BytesPerLine = stride;
  bm.Width = width;
  bm.Height = height;
  bm.BitsPerPixel = 24;
  bm.DataSize = static_cast<int64_t>(bgr.size());
  bm.Flags = VK_BMF_ALLOCATED | VK_BMF_CONVENTIONAL;
  bm.ViewPerspective = VK_VIEW_TOPLEFT;
  bm.Order = VK_ORDER_BGR;
  if (dpi)
    bm.XResolution = bm.YResolution = dpi;
  return bm;
}

inline int SaveBitmapCmp(const BITMAPHANDLE* bm, const std::string& path, int32_t format, int32_t quality) {
  FilterSaveRecord r;
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = const_cast<BITMAPHANDLE*>(bm);
  r.Format = format;
  r.Quality = quality;
  return fltSaveCMP(&r);
}

// Smooth colour, so halved chroma loses little, inside the gamut the
// colour-fax segments declare (b from -75 to 125: no deep blue).
struct SmoothBgr {
  std::vector<uint8_t> bgr;
  BITMAPHANDLE bm;
  SmoothBgr(int width, int height, int dpi) {
    const int stride = (width * 3 + 3) & ~3;
    bgr.resize(static_cast<size_t>(stride) * height);
    for (int y = 0; y < height; y++)
      for (int x = 0; x < width; x++) {
        uint8_t* px = &bgr[static_cast<size_t>(y) * stride + x * 3];
        px[0] = static_cast<uint8_t>(170 - x - y), px[1] = static_cast<uint8_t>(50 + y * 3);
        px[2] = static_cast<uint8_t>(40 + x * 3);
      }
    bm = Bgr24Bitmap(bgr, width, height, stride, dpi);
  }
  SmoothBgr(const SmoothBgr&) = delete;  // bm points into bgr
  SmoothBgr& operator=(const SmoothBgr&) = delete;
  const uint8_t* Pixel(int x, int y) const { return &bgr[static_cast<size_t>(y) * bm.BytesPerLine + x * 3]; }
  int Save(const std::string& path, int32_t format, int32_t quality) const {
    return SaveBitmapCmp(&bm, path, format, quality);
  }
};

// Rows a file load hands back through its row callback.
struct LoadedRows {
  std::vector<uint8_t> pixels;
  size_t rowBytes = 0;
};

inline int LoadedRowSink(FilterFileInfo*, BITMAPHANDLE*, uint8_t* rows, uint32_t, int32_t row, int32_t count,
                         void* user) {
  LoadedRows* out = static_cast<LoadedRows*>(user);
  if (static_cast<size_t>(row + count) * out->rowBytes > out->pixels.size())
    return VK_ERR_BAD_POSITION;
  memcpy(&out->pixels[static_cast<size_t>(row) * out->rowBytes], rows, static_cast<size_t>(count) * out->rowBytes);
  return 1;
}

inline FilterLoadOptions CodecLoadOptions(uint32_t flags, uint32_t flags2 = 0) {
  FilterLoadOptions o;
  memset(&o, 0, sizeof o);
  o.uStructSize = sizeof o;
  o.CodecFlags = flags;
  o.CodecFlags2 = flags2;
  return o;
}

// Width x height rows of bpp bits through the file road; options and the
// region (x, y, width, height) only where given.
inline int32_t LoadCmpFile(const std::string& path, int width, int height, int bpp, LoadedRows* out,
                           int32_t* loadStatus, FilterLoadOptions* options = nullptr, bool region = false,
                           int x = 0, int y = 0) {
  BITMAPHANDLE bitmap;
  V_InitBitmap(&bitmap, sizeof(bitmap), width, height, bpp);
  out->rowBytes = static_cast<size_t>(width * bpp + 7) / 8;
  out->pixels.assign(out->rowBytes * height, 0);
  FilterFileInfo info;
  memset(&info, 0, sizeof info);
  FilterLoadRecord r;
  memset(&r, 0, sizeof r);
  r.FileName = path.c_str();
  r.Bitmap = &bitmap;
  r.Callback = LoadedRowSink;
  r.UserData = out;
  r.FileInfo = &info;
  r.LoadStatus = 1;
  r.Options = options;
  if (region)
    r.RegionFlag = 1, r.RegionLeft = x, r.RegionTop = y, r.RegionWidth = width, r.RegionHeight = height;
  const int32_t status = fltLoadCMP(&r);
  *loadStatus = r.LoadStatus;
  V_FreeBitmap(&bitmap);
  return status;
}

// The largest byte difference of two buffers; 1000 when their sizes differ.
inline int MaxDiff(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size())
    return 1000;
  int worst = 0;
  for (size_t i = 0; i < a.size(); i++)
    worst = std::max(worst, abs(a[i] - b[i]));
  return worst;
}

// libjpeg's error_exit jumps back to the caller's setjmp.
struct LibjpegTrap {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};
inline void LibjpegTrapExit(j_common_ptr c) { longjmp(reinterpret_cast<LibjpegTrap*>(c->err)->jump, 1); }

// A scratch folder under TMPDIR, removed with everything in it however the
// test ends.
struct ScratchDir {
  std::string path;
  explicit ScratchDir(const char* prefix) {
    const char* tmp = getenv("TMPDIR");
    std::string t = std::string(tmp ? tmp : "/tmp") + "/" + prefix + "_XXXXXX";
    if (mkdtemp(&t[0]))
      path = t;
  }
  ~ScratchDir() {
    if (!path.empty())
      system(("rm -rf '" + path + "'").c_str());
  }
};

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Four 8-bit planes saved as one CMYK JPEG or TIFF (format 391-396).
inline int32_t SaveCmykPlanes(const std::string& path, BITMAPHANDLE* planes, int32_t format, int32_t quality,
                              const FilterSaveOptions* options = nullptr) {
  CmpCmykSaveRecord s;
  memset(&s, 0, sizeof s);
  s.FileName = path.c_str();
  s.Planes = planes;
  s.BitsPerPixel = 8;
  s.Format = format;
  s.Quality = quality;
  s.Options = options;
  return fltSaveCMYKArrayCMP(&s);
}

}  // namespace buffer_test_support
