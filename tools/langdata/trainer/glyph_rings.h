// Outline rings of a glyph bitmap, as the trainer and the classifier tests
// both make them: crack loops of the ink turned into the engine's chain
// outlines, approximated to polygons and scaled to baseline-normalised units
// (baseline at y = 64, x-height 128 units); and the release of a blob made
// of rings. G is any glyph record with width, height, baseline_row, x_height
// and at(x, row).
#ifndef LANGDATA_GLYPH_RINGS_H
#define LANGDATA_GLYPH_RINGS_H

#include <math.h>
#include <stdint.h>

#include <utility>
#include <vector>

#include "ccstruct/chain_outline.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/seg_records.h"

namespace glyph_rings {

// Crack loops of the glyph with the ink on their left, in y-up lattice
// coordinates (pixel (x, row) is the square [x, x+1] x [h-1-row, h-row]);
// each as a start and direction codes (0 -x, 1 -y, 2 +x, 3 +y).
struct CrackLoop {
  int x, y;
  std::vector<uint8_t> codes;
};

template <class G>
std::vector<CrackLoop> TraceCracks(const G& g) {
  int w = g.width, h = g.height;
  auto ink = [&](int x, int y) { return g.at(x, h - 1 - y); };  // y-up pixel
  // Outgoing edges per lattice vertex: bit per direction code.
  std::vector<uint8_t> out(static_cast<size_t>(w + 1) * (h + 1), 0);
  auto at = [&](int x, int y) -> uint8_t& { return out[static_cast<size_t>(y) * (w + 1) + x]; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (!ink(x, y)) continue;
      if (!ink(x, y - 1)) at(x, y) |= 1 << 2;          // bottom: +x
      if (!ink(x + 1, y)) at(x + 1, y) |= 1 << 3;      // right: +y
      if (!ink(x, y + 1)) at(x + 1, y + 1) |= 1 << 0;  // top: -x
      if (!ink(x - 1, y)) at(x, y + 1) |= 1 << 1;      // left: -y
    }
  static const int kDx[4] = {-1, 0, 1, 0}, kDy[4] = {0, -1, 0, 1};
  std::vector<CrackLoop> loops;
  for (int y = 0; y <= h; ++y)
    for (int x = 0; x <= w; ++x) {
      while (at(x, y)) {
        CrackLoop loop{x, y, {}};
        int cx = x, cy = y, previous = -1;
        do {
          uint8_t edges = at(cx, cy);
          int code = -1;
          if (previous >= 0) {
            // Turn left first: the ink stays 4-connected.
            static const int kLeftOf[4] = {1, 2, 3, 0}, kRightOf[4] = {3, 0, 1, 2};
            int order[3] = {kLeftOf[previous], previous, kRightOf[previous]};
            for (int c : order)
              if (edges & (1 << c)) {
                code = c;
                break;
              }
          }
          if (code < 0)
            for (int c = 0; c < 4; ++c)
              if (edges & (1 << c)) {
                code = c;
                break;
              }
          at(cx, cy) &= static_cast<uint8_t>(~(1 << code));
          loop.codes.push_back(static_cast<uint8_t>(code));
          cx += kDx[code];
          cy += kDy[code];
          previous = code;
        } while (cx != x || cy != y);
        loops.push_back(std::move(loop));
      }
    }
  return loops;
}

template <class G>
std::vector<std::vector<std::pair<int, int>>> GlyphRings(const G& g) {
  std::vector<std::vector<std::pair<int, int>>> rings;
  float scale = 128.0f / static_cast<float>(g.x_height > 0 ? g.x_height : 1);
  float baseline_y = static_cast<float>(g.height - g.baseline_row);
  for (const CrackLoop& loop : TraceCracks(g)) {
    if (loop.codes.size() < 4 || loop.codes.size() > 32000) continue;
    std::vector<uint8_t> directions(loop.codes.size());
    for (size_t i = 0; i < loop.codes.size(); ++i) directions[i] = static_cast<uint8_t>(32 * loop.codes[i]);
    CHAIN_OUTLINE chain;
    if (chain.from_directions(ICOORD(static_cast<int16_t>(loop.x), static_cast<int16_t>(loop.y)), directions.data(),
                              static_cast<int16_t>(directions.size())) != 1)
      continue;
    OUTLINE* polygon = nullptr;
    if (approximate_outline(&chain, static_cast<float>(g.x_height), &polygon) != 1 || !polygon) continue;
    std::vector<std::pair<int, int>> ring;
    for (DLINK* d = polygon->points.first();;) {
      const POLY_POINT* p = static_cast<const POLY_POINT*>(d);
      ring.emplace_back(static_cast<int>(lroundf(p->pos.x * scale)),
                        static_cast<int>(lroundf((p->pos.y - baseline_y) * scale + 64.0f)));
      d = d->next;
      if (d == polygon->points.first()) break;
    }
    OUTLINE::destroyer(polygon);
    rings.push_back(std::move(ring));
  }
  return rings;
}

// Frees a blob of point rings with its outlines and points.
inline void FreeBlob(CHOP_BLOB* blob) {
  if (!blob) return;
  for (CHOP_OUTLINE* o = blob->first_outline; o;) {
    CHOP_OUTLINE* next = o->next_outline;
    if (o->first_point) {
      EDGE_POINT* p = o->first_point->next_point;
      while (p && p != o->first_point) p = free_edge_point(p);
      free_edge_point(o->first_point);
    }
    free_outline_record(o);
    o = next;
  }
  free_blob_record(blob);
}

}  // namespace glyph_rings

#endif
