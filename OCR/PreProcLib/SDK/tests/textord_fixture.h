// An engine and instance for the text-ordering tests, with helpers that scan
// ASCII art into outlines and nest them.
#ifndef ENGINE_TEST_TEXTORD_FIXTURE_H
#define ENGINE_TEST_TEXTORD_FIXTURE_H

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ocr_page_image.h"
#include "textord/blob_nesting.h"
#include "textord/crack_scan.h"

// Turns ASCII art into outlines and blobs through one engine instance kept for the fixture's life.
// Nest runs Scan into a temporary outline list, then passes that list on with block_blobs as the
// target; Blobs and OutlineCount serve to inspect blobs. Both steps take their box from the first
// string's length, so the art needs at least one row.
struct TextordFixture {
  sdk_engine engine;
  sdk_instance instance;
  C_BLOB_LIST block_blobs;
  TextordFixture() { instance.init(&engine); }

  // Outlines of the art (normal loops only; tiny ones go to small_blobs).
  int Scan(const std::vector<std::string>& art, CHAIN_OUTLINE_LIST* out) {
    auto image = MakeArtImage(&instance, art);
    SLINK_ITERATOR sink(out);
    instance.outline_sink = &sink;
    BOX16 box(0, 0, int16_t(art[0].size()), int16_t(art.size()));
    int status = scan_area_cracks(&instance, image.get(), box, box, nullptr, nullptr);
    // The sink is a local, so the instance must drop its address before this returns.
    instance.outline_sink = nullptr;
    return status;
  }
  int Nest(const std::vector<std::string>& art) {
    CHAIN_OUTLINE_LIST outlines;
    int status = Scan(art, &outlines);
    if (status != 1) return status;
    BOX16 box(0, 0, int16_t(art[0].size()), int16_t(art.size()));
    NESTING_TARGET target{box, box, &block_blobs};
    return nest_outlines_into_blobs(&instance, target, ICOORD(box.left, box.bottom), ICOORD(box.right, box.top),
                                    &outlines, box.top);
  }
  static std::vector<C_BLOB*> Blobs(const C_BLOB_LIST& list) {
    std::vector<C_BLOB*> v;
    for_each_element<C_BLOB>(list, [&](C_BLOB* b) { v.push_back(b); });
    return v;
  }
  static int OutlineCount(const C_BLOB* blob) {
    int n = 0;
    std::vector<const CHAIN_OUTLINE_LIST*> stack{&blob->outlines};
    // Each pass counts one list and queues its outlines' child lists, so depth is no limit: an
    // outline holding a hole that holds an island gives 3.
    while (!stack.empty()) {
      const CHAIN_OUTLINE_LIST* l = stack.back();
      stack.pop_back();
      for_each_element<CHAIN_OUTLINE>(*l, [&](CHAIN_OUTLINE* o) {
        ++n;
        stack.push_back(&o->children);
      });
    }
    return n;
  }
};

// Art helpers.
inline std::vector<std::string> BlankArt(int width, int height) {
  return std::vector<std::string>(size_t(height), std::string(size_t(width), '.'));
}
// Nothing is clipped, so the rectangle must lie inside the art. Left 10 and width 180 fill columns
// 10 to 189.
inline void FillArt(std::vector<std::string>* art, int left, int top, int width, int height, char c = '#') {
  for (int r = top; r < top + height; ++r)
    for (int x = left; x < left + width; ++x) (*art)[size_t(r)][size_t(x)] = c;
}

#endif
