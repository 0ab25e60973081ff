// Font parser fuzz target: load every face the bytes claim (at most two),
// query, subset, save; and read the same bytes as a file through a memory
// redirection.
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "vkdocwrt_ttf.h"
#include "vkkrn.h"

// Uses a handle the caller has created and still destroys. Strings returned by the name query are
// released with V_LocalFree, the saved font with V_GlobalFree; the two must not be swapped.
static void Exercise(TtfFontHandle* h) {
  for (uint32_t c : {0x20u, 0x41u, 0xE9u, 0x416u, 0x4E00u, 0xFFFFu, 0x1F600u}) V_TtfUnicharToGID(h, c);
  for (uint32_t g : {0u, 1u, 2u, 3u, 5u, 300u}) V_TtfGIDtoUnichar(h, g);
  TtfFontMetrics metrics;
  V_TtfGetFontSetting(h, 1, &metrics, 73);
  int32_t value;
  V_TtfGetFontSetting(h, 0, &value, 4);
  V_TtfGetFontSetting(h, 2, &value, 4);
  V_TtfFontEmbeddable2(h);
  for (int id : {1, 6}) {
    char* text = nullptr;
    if (V_TtfGetFontName(h, id, -2, &text) == 1 && text) V_LocalFree(text, VK_SRC);
  }
  // The count passed to the subset call must match the eight ids here. Saving comes afterwards, so
  // the reload below sees the font as subsetting left it.
  uint16_t glyphs[] = {1, 2, 3, 4, 5, 8, 13, 40};
  V_TtfFontSubset(h, glyphs, 8);
  void* saved = nullptr;
  int64_t size = 0;
  if (V_TtfFontSaveToBuffer(h, &saved, &size) == 1 && saved) {
    // What we wrote must load again.
    TtfFontHandle again{};
    V_TtfFontObjectCreate(&again);
    // The status is not tested, so the lookup also runs on a font that failed to reload. The saved
    // bytes are freed only after this second font is destroyed, so it never outlives its source.
    V_TtfFontLoadFromBuffer(&again, static_cast<const uint8_t*>(saved), static_cast<uint64_t>(size), 0);
    V_TtfUnicharToGID(&again, 0x41);
    V_TtfFontObjectDestroy(&again);
    V_GlobalFree(saved);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int face = 0; face < 2; ++face) {
    TtfFontHandle h{};
    V_TtfFontObjectCreate(&h);
    // A load that didn't return 1 but left magic set is exercised too, which covers partly loaded
    // fonts.
    if (V_TtfFontLoadFromBuffer(&h, data, size, face) == 1 || h.magic) Exercise(&h);
    V_TtfFontObjectDestroy(&h);
    TtfFontHandle dir{};
    if (V_TtfReadfontdirectoryFromBuffer(&dir, data, size, face) == 1) {
      char* text = nullptr;
      if (V_TtfGetFontName(&dir, 1, -2, &text) == 1 && text) V_LocalFree(text, VK_SRC);
      V_TtfFontObjectDestroy(&dir);
    }
  }
  VKRHANDLE redirect = 0;
  // The calls below find the bytes by this name, so the redirection must stay up until both have
  // returned.
  if (size && V_StartRedirectToBuffer(&redirect, "FuzzTtfFont", VK_RTB_INITIAL_DATA, data,
                                      static_cast<int64_t>(size), static_cast<int64_t>(size)) == 1) {
    TtfFontInfo info;
    if (V_TtfGetFontInfo("FuzzTtfFont", &info, 12) == 1) {
      int32_t count = 0;
      uint32_t* ranges = nullptr;
      if (V_TtfGetUnicodeSegments("FuzzTtfFont", 0, &count, &ranges) == 1 && ranges) V_LocalFree(ranges, VK_SRC);
    }
    V_StopRedirectToBuffer(redirect, nullptr, nullptr, nullptr);
  }
  return 0;
}
