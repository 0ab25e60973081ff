// Font-coverage questions an engine answers for font-embedding callers.
#include <cstring>

#include "Guard.h"
#include "DrawEngine.h"
#include "FontFace.h"
#include "FontImpl.h"
#include "vkstatus.h"

namespace vkdrw {

namespace {

// Joins surrogate pairs and refuses a lone half: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. On failure out may already hold the characters before the bad unit, so it may be used
// only after true.
bool DecodeUtf16(const uint16_t* units, int32_t count, std::vector<uint32_t>& out) {
  if (!units || count <= 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      return false;
    }
    out.push_back(c);
  }
  return true;
}

}  // namespace

// Answers 1 when a fallback face is found for the character and 0 otherwise, also for zero,
// surrogates and values above 0x10FFFF.
int32_t EngineImpl::Slot73(void*, uint32_t character, int32_t, int32_t, uint32_t* sizeOut) {
  return Guard([&]() -> int32_t {
    if (!sizeOut) return 0;
    *sizeOut = 0;
    if (character == 0 || character > 0x10FFFF || (character >= 0xD800 && character < 0xE000)) return 0;
    return FaceTable::Instance().FallbackFor(character, 0) ? 1 : 0;
  });
}

// Asks the font's own face only: one character without a glyph makes the answer 0, even if a
// fallback face has it.
int32_t EngineImpl::Slot74(Font* font, const uint16_t* units, int32_t count) {
  return Guard([&]() -> int32_t {
    auto* f = dynamic_cast<FontImpl*>(font);
    std::vector<uint32_t> cps;
    if (!f || !DecodeUtf16(units, count, cps)) return VK_ERR_INVALID_PARAMETER;
    for (uint32_t c : cps)
      if (!f->face()->Glyph(c)) return 0;
    return 1;
  });
}

// One face has to cover the whole text; it is not split between faces.
int32_t EngineImpl::Slot75(const uint16_t* units, int32_t count, char* faceName, int32_t capacity) {
  return Guard([&]() -> int32_t {
    std::vector<uint32_t> cps;
    if (!faceName || capacity <= 0 || !DecodeUtf16(units, count, cps)) return VK_ERR_INVALID_PARAMETER;
    const Face* face = FaceTable::Instance().FaceCovering(cps);
    if (!face) return VK_ERR_NOT_AVAILABLE;
    return CopyName(face->family, faceName, capacity);
  });
}

}  // namespace vkdrw
