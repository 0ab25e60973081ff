/*
 * Renders glyphs with FreeType into coverage images and keeps them in one process-wide map behind
 * a lock. RenderGlyphInto asks the shared Renderer for an image and stores it with its key in the
 * caller's slot, which keeps the image alive from then on. A glyph that cannot be rendered gives
 * an empty image, not a null pointer, and that is cached too.
 */
#include "GlyphCache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb.h>

#include <cmath>
#include <mutex>
#include <unordered_map>

#include "FontFace.h"

namespace vkdrw {

namespace {

// FreeType faces for rendering, one per face, used under the cache lock.
class Renderer {
 public:
  static Renderer& Instance() {
    static Renderer* r = new Renderer;  // lives as long as the process
    return *r;
  }

  std::shared_ptr<const GlyphImage> Get(const GlyphKey& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    // Images still held by a slot survive this through their shared pointers; others are rendered
    // again when next asked for.
    if (cache_.size() > 65536) cache_.clear();  // bound memory on long runs
    auto image = Render(key);
    cache_.emplace(key, image);
    return image;
  }

 private:
  FT_Face FaceFor(const Face* face) {
    auto it = faces_.find(face);
    if (it != faces_.end()) return it->second;
    FT_Face ft = nullptr;
    if (!library_ && FT_Init_FreeType(&library_)) library_ = nullptr;
    unsigned len = 0;
    // FreeType reads the font from this memory without copying it, so the blob's bytes must stay
    // in place as long as the FT_Face.
    const char* data = hb_blob_get_data(face->blob, &len);
    if (library_ && data &&
        FT_New_Memory_Face(library_, reinterpret_cast<const FT_Byte*>(data), FT_Long(len), face->index, &ft))
      ft = nullptr;
    // A failure is stored as null too, so the face is not opened again for every glyph.
    faces_[face] = ft;
    return ft;
  }

  std::shared_ptr<const GlyphImage> Render(const GlyphKey& k) {
    auto image = std::make_shared<GlyphImage>();
    FT_Face ft = FaceFor(k.face);
    // At 72 dpi a point is a pixel, so size64 is the pixel size in 64ths: 12 pixels is 768.
    if (!ft || FT_Set_Char_Size(ft, 0, k.size64(), 72, 72)) return image;
    FT_Vector delta{k.phase() * 16, 0};  // quarter pixels in 26.6
    FT_Set_Transform(ft, nullptr, &delta);
    const FT_Int32 flags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP | (k.antialias() ? 0 : FT_LOAD_TARGET_MONO);
    if (FT_Load_Glyph(ft, k.glyph(), flags)) return image;
    if (k.style() & FontStyleItalic) FT_GlyphSlot_Oblique(ft->glyph);
    if (k.style() & FontStyleBold) FT_GlyphSlot_Embolden(ft->glyph);
    if (FT_Render_Glyph(ft->glyph, k.antialias() ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO)) return image;
    const FT_Bitmap& b = ft->glyph->bitmap;
    image->left = ft->glyph->bitmap_left;
    image->top = ft->glyph->bitmap_top;
    image->width = int32_t(b.width);
    image->height = int32_t(b.rows);
    image->coverage.assign(size_t(b.width) * b.rows + kCoveragePadding, 0);
    for (unsigned y = 0; y < b.rows; ++y) {
      const unsigned char* src = b.buffer + int64_t(y) * b.pitch;
      uint8_t* dst = &image->coverage[size_t(y) * b.width];
      // Monochrome rows hold eight pixels per byte, highest bit first: x = 10 is bit 5 of byte 1.
      for (unsigned x = 0; x < b.width; ++x)
        dst[x] = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : src[x];
    }
    image->spans.assign(size_t(b.rows) * 2, 0);
    for (unsigned y = 0; y < b.rows; ++y) {
      const uint8_t* row = &image->coverage[size_t(y) * b.width];
      int32_t first = 0, end = int32_t(b.width);
      while (first < end && !row[first]) ++first;
      while (end > first && !row[end - 1]) --end;
      // An empty row leaves both at the width; the pair is stored as 0, 0 instead.
      if (first == end) first = end = 0;
      image->spans[size_t(y) * 2] = first;
      image->spans[size_t(y) * 2 + 1] = end;
    }
    return image;
  }

  std::mutex mutex_;
  FT_Library library_ = nullptr;
  std::unordered_map<const Face*, FT_Face> faces_;
  std::unordered_map<GlyphKey, std::shared_ptr<const GlyphImage>, GlyphKeyHash> cache_;
};

}  // namespace

GlyphFront& ThreadGlyphFront() {
  static thread_local GlyphFront front;
  return front;
}

const GlyphImage* RenderGlyphInto(GlyphFront::Slot& slot, const GlyphKey& key) {
  slot.image = Renderer::Instance().Get(key);
  slot.key = key;
  return slot.image.get();
}

}  // namespace vkdrw
