// The passes over a page recording before SVG output: drawn underlines and
// strike lines become glyph decorations (their drawing is dropped), and
// content inside external links is wrapped in link nodes.
#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "PdfSvg.h"
#include "PdfSvgInternal.h"

namespace svg_passes_detail {

using namespace vk_svg;  // NOLINT: node commands and records

constexpr float kTol = 3.0f;
constexpr size_t kClipStackSize = 96;
// Corners crowded into one cell belong to a figure; no pairwise test there.
constexpr size_t kCrowdedCell = 16;

struct GlyphRec {
  float x, base, r, h, H;
  uint32_t deco;  // index into the node's decoration bytes
  bool space, cont;
};

struct TextGlyphs {
  std::vector<GlyphRec> g;
  bool built = false;
  bool sorted = true;  // x never decreasing: binary search allowed
};

// Glyph box and advance; false when the font cannot say (then empty box,
// zero advance).
bool GlyphMetrics(fz_context* ctx, fz_font* font, int gid, fz_matrix trm, int wmode, fz_rect* box, float* adv) {
  bool ok = true;
  *box = fz_empty_rect;
  *adv = 0;
  fz_try(ctx) {
    *box = fz_bound_glyph(ctx, font, gid, trm);
    *adv = fz_advance_glyph(ctx, font, gid, wmode);
  }
  fz_catch(ctx) ok = false;
  return ok;
}

bool InRange(float v, float lo, float hi) { return v >= lo && v <= hi; }

bool IsSpaceCode(int ucs) { return ucs == ' ' || ucs == 0xA0 || ucs == '\t' || ucs == 0x3000; }

void BuildGlyphs(fz_context* ctx, const DecoItem& item, TextGlyphs* out) {
  out->built = true;
  const fz_text* text = item.text;
  if (!text) return;
  const fz_matrix ctm = item.transform;
  fz_matrix ctmLinear = ctm;
  ctmLinear.e = ctmLinear.f = 0;
  uint32_t di = 0;
  float lastX = -INFINITY;
  for (const fz_text_span* span = text->head; span; span = span->next) {
    fz_matrix tm = span->trm;
    tm.e = tm.f = 0;
    fz_rect fb = fz_font_bbox(ctx, span->font);
    fb.x0 = std::max(fb.x0, 0.0f);
    fb.y0 = std::max(fb.y0, 0.0f);
    const fz_rect hb = fz_transform_rect(fb, fz_concat(tm, ctmLinear));
    const float H = hb.y1 - hb.y0;
    for (int i = 0; i < span->len; ++i, ++di) {
      const fz_text_item& it = span->items[i];
      GlyphRec rec{};
      rec.deco = di;
      tm.e = it.x;
      tm.f = it.y;
      const fz_matrix full = fz_concat(tm, ctm);
      rec.x = full.e;
      rec.base = full.f;
      rec.H = H;
      rec.cont = it.gid < 0;
      rec.space = IsSpaceCode(it.ucs);
      if (!rec.cont) {
        fz_rect box;
        float adv;
        GlyphMetrics(ctx, span->font, it.gid, full, span->wmode, &box, &adv);
        const fz_point av = fz_transform_vector(fz_make_point(adv, 0), fz_concat(tm, ctmLinear));
        rec.r = rec.x + av.x;
        if (!fz_is_empty_rect(box)) {
          rec.r = std::max(rec.r, box.x1);
          rec.h = box.y1 - box.y0;
        }
        if (rec.x < lastX) out->sorted = false;
        lastX = rec.x;
      } else {
        rec.r = rec.x;
      }
      out->g.push_back(rec);
    }
  }
}

bool SameColour(const VSvgRecording* list, const DecoItem& a, const DecoItem& b) {
  if (a.ncolor != b.ncolor) return false;
  for (int i = 0; i < a.ncolor; ++i)
    if (list->colors[a.color + i] != list->colors[b.color + i]) return false;
  return true;
}

bool NarrowX(const fz_rect& r) { return r.x1 - r.x0 <= kTol; }
bool NarrowY(const fz_rect& r) { return r.y1 - r.y0 <= kTol; }
bool IsDot(const fz_rect& r) { return NarrowX(r) && NarrowY(r); }
bool IsVertical(const fz_rect& r) { return NarrowX(r) && !NarrowY(r); }
float Slope(const fz_rect& r) {
  const float w = r.x1 - r.x0;
  return w > 0 ? (r.y1 - r.y0) / w : INFINITY;
}

// Whether the touching candidate b makes line a part of a figure.
bool Connected(const fz_rect& a, const fz_rect& b) {
  if (IsVertical(a)) return !NarrowX(b) || IsDot(b);
  if (IsVertical(b)) return true;
  const float sa = Slope(a), sb = Slope(b);
  if (std::isinf(sa) || std::isinf(sb)) return std::isinf(sa) != std::isinf(sb);
  return std::fabs(sa - sb) >= 0.1f;
}

bool Touch(const fz_rect& a, const fz_rect& b) {
  const fz_point ca[2] = {{a.x0, a.y0}, {a.x1, a.y1}};
  const fz_point cb[2] = {{b.x0, b.y0}, {b.x1, b.y1}};
  for (const fz_point& p : ca)
    for (const fz_point& q : cb)
      if (std::fabs(p.x - q.x) <= kTol && std::fabs(p.y - q.y) <= kTol) return true;
  return false;
}

int64_t CellKey(float x, float y) {
  const double cx = std::floor(std::max(-1e9, std::min(1e9, double(x))) / kTol);
  const double cy = std::floor(std::max(-1e9, std::min(1e9, double(y))) / kTol);
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<int64_t>(cx)) << 32) ^
                              (static_cast<uint64_t>(static_cast<int64_t>(cy)) & 0xffffffffu));
}

// Step 5: candidates that meet another at a corner without continuing it
// leave the set, and so do candidates touching those. Corners are found
// through a sorted cell table, so this stays near n log n.
void RemoveFigureLines(std::vector<DecoItem>& items, const std::vector<size_t>& lines) {
  struct CornerEntry {
    int64_t key;
    uint32_t line;  // index into lines
  };
  std::vector<CornerEntry> corners;
  corners.reserve(lines.size() * 2);
  for (uint32_t i = 0; i < lines.size(); ++i) {
    const fz_rect& r = items[lines[i]].b;
    corners.push_back({CellKey(r.x0, r.y0), i});
    corners.push_back({CellKey(r.x1, r.y1), i});
  }
  std::sort(corners.begin(), corners.end(),
            [](const CornerEntry& a, const CornerEntry& b) { return a.key < b.key || (a.key == b.key && a.line < b.line); });
  // Each occupied cell's run of corners, found through an open-addressed
  // hash of the cell keys: one probe or two instead of a binary search for
  // each of the 18 cells a line looks at. The key lives in its slot, so a
  // probe touches one cache line rather than two.
  struct CellRun {
    int64_t key;
    uint32_t begin, end;  // into corners; end 0: an empty slot
  };
  size_t cellCount = 0;
  for (size_t at = 0; at < corners.size(); ++at)
    cellCount += at == 0 || corners[at].key != corners[at - 1].key;
  size_t slotCount = 16;
  while (slotCount < cellCount * 2) slotCount *= 2;
  const size_t mask = slotCount - 1;
  auto mix = [](int64_t key) {
    uint64_t h = static_cast<uint64_t>(key);
    h = (h ^ (h >> 33)) * 0xFF51AFD7ED558CCDull;
    h = (h ^ (h >> 33)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 33);
  };
  // Most cells a line looks at are empty: a bit per cell key hash (four per
  // slot, small enough to stay in cache) answers those without a probe.
  const size_t filterMask = slotCount * 4 - 1;
  std::vector<uint64_t> filter(slotCount / 16, 0);
  uint64_t* filterData = filter.data();
  std::vector<CellRun> slots(slotCount, CellRun{0, 0, 0});
  CellRun* slotData = slots.data();
  for (uint32_t at = 0; at < corners.size();) {
    uint32_t end = at + 1;
    while (end < corners.size() && corners[end].key == corners[at].key) ++end;
    const uint64_t h = mix(corners[at].key);
    const size_t bit = static_cast<size_t>(h >> 32) & filterMask;
    filterData[bit >> 6] |= uint64_t(1) << (bit & 63);
    size_t s = static_cast<size_t>(h) & mask;
    while (slotData[s].end) s = (s + 1) & mask;
    slotData[s] = {corners[at].key, at, end};
    at = end;
  }
  auto findCell = [slotData, filterData, mask, filterMask, &mix](int64_t key) -> const CellRun* {
    const uint64_t h = mix(key);
    const size_t bit = static_cast<size_t>(h >> 32) & filterMask;
    if (!((filterData[bit >> 6] >> (bit & 63)) & 1)) return nullptr;
    for (size_t s = static_cast<size_t>(h) & mask;; s = (s + 1) & mask) {
      const CellRun& c = slotData[s];
      if (!c.end) return nullptr;
      if (c.key == key) return &c;
    }
  };
  const CornerEntry* cornerData = corners.data();
  std::vector<uint8_t> removed(lines.size(), 0);
  // Neighbours of line i: every line with a corner in the 3 x 3 cells around
  // one of its corners; f(j) for each, false from f stops the walk.
  auto forNeighbours = [&](uint32_t i, auto&& f) {
    const fz_rect& r = items[lines[i]].b;
    const fz_point pts[2] = {{r.x0, r.y0}, {r.x1, r.y1}};
    for (const fz_point& p : pts) {
      for (int dx = -1; dx <= 1; ++dx) {
        for (int dy = -1; dy <= 1; ++dy) {
          const CellRun* cell = findCell(CellKey(p.x + dx * kTol, p.y + dy * kTol));
          if (!cell) continue;
          if (cell->end - cell->begin > kCrowdedCell) {
            if (!f(cornerData[cell->begin].line, true)) return;
            continue;
          }
          for (uint32_t k = cell->begin; k != cell->end; ++k)
            if (cornerData[k].line != i && !f(cornerData[k].line, false)) return;
        }
      }
    }
  };
  std::vector<uint32_t> queue;
  for (uint32_t i = 0; i < lines.size(); ++i) {
    forNeighbours(i, [&](uint32_t j, bool crowded) {
      const fz_rect& a = items[lines[i]].b;
      const fz_rect& b = items[lines[j]].b;
      if (crowded) {
        // Corners crowded near one point: a hatch or a figure.
        if (!removed[i]) queue.push_back(i);
        removed[i] = 1;
        return false;
      }
      if (Touch(a, b) && Connected(a, b)) {
        if (!removed[i]) queue.push_back(i);
        if (!removed[j]) queue.push_back(j);
        removed[i] = removed[j] = 1;
      }
      return true;
    });
  }
  // Spread to candidates touching removed ones.
  while (!queue.empty()) {
    const uint32_t i = queue.back();
    queue.pop_back();
    forNeighbours(i, [&](uint32_t j, bool crowded) {
      if (crowded) return true;  // its lines went in the first walk
      if (!removed[j] && Touch(items[lines[i]].b, items[lines[j]].b)) {
        removed[j] = 1;
        queue.push_back(j);
      }
      return true;
    });
  }
  for (uint32_t i = 0; i < lines.size(); ++i)
    if (removed[i]) items[lines[i]].kind = 0;
}

struct GlyphRef {
  uint32_t text;  // index into the text order
  uint32_t glyph;
};

struct LineScan {
  VSvgRecording* list;
  std::vector<size_t>& texts;  // item indices sorted by y0
  std::vector<TextGlyphs>& glyphs;
  fz_context* ctx;
};

// The next glyph after k in the text on the same baseline, or null.
const GlyphRec* NextOnBaseline(const TextGlyphs& tg, size_t k) {
  for (size_t j = k + 1; j < tg.g.size(); ++j) {
    if (tg.g[j].cont) continue;
    return std::fabs(tg.g[j].base - tg.g[k].base) <= kTol ? &tg.g[j] : nullptr;
  }
  return nullptr;
}

// Steps 6 to 11 for one line: true when it became a decoration.
bool DecorateLine(LineScan& scan, DecoItem& line, const std::vector<float>& textY0, float maxExtent,
                  std::vector<size_t>& cands, std::vector<GlyphRef>& runs) {
  std::vector<DecoItem>& items = scan.list->items;
  const fz_rect L = line.b;
  const float th = L.y1 - L.y0;
  cands.clear();
  runs.clear();
  auto first = std::lower_bound(textY0.begin(), textY0.end(), L.y1 - maxExtent);
  for (size_t k = static_cast<size_t>(first - textY0.begin()); k < textY0.size() && textY0[k] < L.y0; ++k) {
    const DecoItem& T = items[scan.texts[k]];
    const float h = T.b.y1 - T.b.y0;
    if (!InRange(L.y0, T.b.y0 - kTol, T.b.y1 + h / 6 + kTol) || !InRange(L.y1, T.b.y0 - kTol, T.b.y1 + h / 6 + kTol))
      continue;
    if (T.b.y1 + kTol < L.y0) continue;
    if (T.b.x1 + kTol < L.x0 || T.b.x0 - kTol > L.x1) continue;
    if (!SameColour(scan.list, T, line)) continue;
    cands.push_back(k);
  }
  if (cands.empty()) return false;
  std::sort(cands.begin(), cands.end(),
            [&](size_t a, size_t b) { return items[scan.texts[a]].b.x0 < items[scan.texts[b]].b.x0; });
  float cursor = L.x0;
  int runKind = 0;  // 1 underline, 2 line-through
  uint8_t runStrike = 0;
  bool covered = false, gap = false;
  size_t spaces = 0, solid = 0;
  // The glyph examined last (passing the band tests), to join spaces.
  bool lastWasAdded = false;
  float lastBase = 0;
  for (size_t c = 0; c < cands.size() && !covered && !gap; ++c) {
    const size_t k = cands[c];
    const DecoItem& T = items[scan.texts[k]];
    if (T.b.x0 - kTol > cursor) break;
    TextGlyphs& tg = scan.glyphs[k];
    if (!tg.built) BuildGlyphs(scan.ctx, T, &tg);
    std::vector<uint8_t>& deco =
        scan.list->decorations[static_cast<size_t>(scan.list->nodes[static_cast<size_t>(T.node)].extra)];
    size_t j = 0;
    if (tg.sorted) {
      j = static_cast<size_t>(std::lower_bound(tg.g.begin(), tg.g.end(), L.x0 - 1,
                                               [](const GlyphRec& g, float x) { return g.x < x; }) -
                              tg.g.begin());
    }
    bool spanStart = true;
    for (; j < tg.g.size(); ++j) {
      const GlyphRec& g = tg.g[j];
      if (g.cont) continue;
      if (g.x >= L.x1 - 0.8f) {
        if (tg.sorted) break;
        continue;
      }
      if (g.x < L.x0 - 1) continue;
      const bool firstInSpan = spanStart;
      spanStart = false;
      if (th > g.H / 6) continue;
      const uint8_t byte = deco[g.deco];
      const int lt = (byte & kVSvgLineThroughMask) >> kVSvgLineThroughShift;
      if ((byte & 0x0F) || lt == 2) continue;
      const float base = g.base;
      const bool ul = lt == 0 && L.y0 > base && InRange(L.y0, base - kTol, base + g.H / 6 + kTol) &&
                      InRange(L.y1, base - kTol, base + g.H / 6 + kTol);
      bool st = false;
      if (!ul && L.y1 < base) {
        const float lo = base - 0.7f * g.H - kTol, hi = base - 0.2f * g.H + kTol;
        st = InRange(L.y0, lo, hi) && InRange(L.y1, lo, hi);
        if (st && !g.space) {
          const float glo = base - 0.75f * g.h - kTol, ghi = base - 0.25f * g.h + kTol;
          st = InRange(L.y0, glo, ghi) && InRange(L.y1, glo, ghi);
        }
      }
      if (!ul && !st) {
        lastWasAdded = false;
        continue;
      }
      const int want = ul ? 1 : 2;
      if (runKind && runKind != want) {
        lastWasAdded = false;
        continue;
      }
      if (g.x > cursor + kTol) {
        gap = true;
        break;
      }
      if (g.space) {
        const bool joined = lastWasAdded && std::fabs(lastBase - base) <= kTol;
        if (!joined && !(want == 2 && firstInSpan)) {
          lastWasAdded = false;
          continue;
        }
      }
      if (!runKind) {
        runKind = want;
        runStrike = static_cast<uint8_t>(lt == 1 ? 2 : 1);
      }
      if (want == 2 && (lt == 1 ? 2 : 1) != runStrike) {
        lastWasAdded = false;
        continue;
      }
      runs.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(j)});
      (g.space ? spaces : solid)++;
      lastWasAdded = true;
      lastBase = base;
      const GlyphRec* next = NextOnBaseline(tg, j);
      float moved = cursor;
      if (next && g.space && next->space) {
        moved = cursor;
      } else if (next) {
        moved = next->x < g.r ? std::min(next->x, L.x1) : g.r;
      } else {
        moved = g.r > T.b.x1 ? std::min(T.b.x1, L.x1) : g.r;
      }
      cursor = std::max(cursor, moved);
      if (cursor + 0.8f >= L.x1) {
        covered = true;
        break;
      }
    }
  }
  const bool enough = covered || (L.x1 - cursor < 3.5f && th <= kTol);
  if (!enough || runs.empty()) return false;
  const GlyphRec& head = scan.glyphs[runs.front().text].g[runs.front().glyph];
  const GlyphRec& tail = scan.glyphs[runs.back().text].g[runs.back().glyph];
  if (!(!head.space && !tail.space) && !(7 * solid >= 3 * spaces)) return false;
  for (const GlyphRef& ref : runs) {
    const DecoItem& T = items[scan.texts[ref.text]];
    std::vector<uint8_t>& deco =
        scan.list->decorations[static_cast<size_t>(scan.list->nodes[static_cast<size_t>(T.node)].extra)];
    const TextGlyphs& tg = scan.glyphs[ref.text];
    // The glyph and the extra characters of its ligature.
    for (size_t j = ref.glyph; j < tg.g.size() && (j == ref.glyph || tg.g[j].cont); ++j) {
      uint8_t& byte = deco[tg.g[j].deco];
      if (runKind == 1)
        byte = static_cast<uint8_t>((byte & ~0x0F) | kVSvgUnderline);
      else
        byte = static_cast<uint8_t>((byte & ~kVSvgLineThroughMask) | (runStrike << kVSvgLineThroughShift));
    }
  }
  if (line.node >= 0 && static_cast<size_t>(line.node) < scan.list->nodes.size())
    scan.list->nodes[static_cast<size_t>(line.node)].cmd = kVSvgNotDrawn;
  line.kind = 0;
  return true;
}

bool MergeTextSpans(fz_context* ctx, VSvgRecording* list) {
  try {
    std::vector<DecoItem>& items = list->items;
    if (items.empty()) return true;
    std::vector<size_t> texts, lines;
    for (size_t i = 0; i < items.size(); ++i) {
      DecoItem& it = items[i];
      it.top = it.b.y0;
      if (it.kind == 0 && it.text) {
        texts.push_back(i);
      } else if (it.kind == 1) {
        if (IsDot(it.b))
          it.kind = 0;
        else
          lines.push_back(i);
      }
    }
    if (texts.empty() || lines.empty()) return true;
    RemoveFigureLines(items, lines);
    std::sort(texts.begin(), texts.end(), [&](size_t a, size_t b) {
      return items[a].b.y0 < items[b].b.y0 || (items[a].b.y0 == items[b].b.y0 && items[a].b.x0 < items[b].b.x0);
    });
    std::sort(lines.begin(), lines.end(), [&](size_t a, size_t b) {
      return items[a].b.y0 < items[b].b.y0 || (items[a].b.y0 == items[b].b.y0 && items[a].b.x0 < items[b].b.x0);
    });
    std::vector<float> textY0(texts.size());
    float maxExtent = kTol;
    for (size_t k = 0; k < texts.size(); ++k) {
      const fz_rect& b = items[texts[k]].b;
      textY0[k] = b.y0;
      maxExtent = std::max(maxExtent, (b.y1 - b.y0) * 7 / 6 + kTol);
    }
    std::vector<TextGlyphs> glyphs(texts.size());
    LineScan scan{list, texts, glyphs, ctx};
    std::vector<size_t> cands;
    std::vector<GlyphRef> runs;
    for (size_t li : lines) {
      if (items[li].kind != 1) continue;
      DecorateLine(scan, items[li], textY0, maxExtent, cands, runs);
    }
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

float Area(const fz_rect& r) { return fz_is_empty_rect(r) ? 0.0f : (r.x1 - r.x0) * (r.y1 - r.y0); }

bool MostlyInside(const fz_rect& r, const fz_rect& link) {
  const float a = Area(r);
  return a > 0 && Area(fz_intersect_rect(r, link)) > 0.9f * a;
}

// A drawn node as the link pass sees it: its rectangle within the clip and
// its place among the nodes that carry the link state.
struct LinkCandidate {
  float cx, cy;
  fz_rect r;
  uint32_t rank;
};

struct LinkMarker {
  uint32_t node;  // spliced before this node (the node count: at the end)
  uint8_t cmd;
  int32_t uri;
};

bool ClosesLink(uint8_t cmd) {
  switch (cmd) {
    case kClipPath:
    case kClipStrokePath:
    case kClipText:
    case kClipStrokeText:
    case kClipImageMask:
    case kPopClip:
    case kBeginMask:
    case kEndMask:
    case kFillShade:
    case kBeginGroup:
    case kEndGroup:
    case kBeginTile:
    case kEndTile:
    case kBeginLayer:
    case kEndLayer:
      return true;
    default:
      return false;
  }
}

bool IsLinkContent(uint8_t cmd) {
  return cmd == kFillPath || cmd == kStrokePath || cmd == kFillImage || cmd == kFillImageMask || cmd == kFillText ||
         cmd == kStrokeText || cmd == kIgnoreText;
}

// All links at once: the clip state of every node is worked out once, nodes
// are found by their centres (a rectangle 90 % inside another has its centre
// inside), and the link nodes are spliced in one rebuild. Link after link,
// each link's nodes go after those already before a node, as splicing link
// by link would place them.
bool ApplyLinks(VSvgRecording* list, fz_context* ctx, fz_link* links) {
  try {
    list->items.clear();
    std::vector<SvgNode>& nodes = list->nodes;
    std::vector<uint32_t> stateNodes;  // node index of each state-carrying node, by rank
    std::vector<LinkCandidate> cands;
    fz_rect stack[kClipStackSize];
    size_t depth = 0, stored = 0;
    fz_rect clip = fz_infinite_rect;
    for (uint32_t i = 0; i < nodes.size(); ++i) {
      const SvgNode& n = nodes[i];
      if (ClosesLink(n.cmd)) {
        stateNodes.push_back(i);
        if (n.cmd == kPopClip) {
          if (depth > 0) {
            --depth;
            if (depth < stored) stored = depth;
            clip = stored ? stack[stored - 1] : fz_infinite_rect;
          }
        } else if (n.cmd <= kClipImageMask || n.cmd == kBeginMask) {
          // Past the stack's depth the top entry keeps being narrowed.
          clip = fz_intersect_rect(n.rect, clip);
          if (stored < kClipStackSize)
            stack[stored++] = clip;
          else
            stack[kClipStackSize - 1] = clip;
          ++depth;
        }
      } else if (IsLinkContent(n.cmd)) {
        const fz_rect r = fz_intersect_rect(n.rect, clip);
        if (fz_is_empty_rect(r)) continue;
        cands.push_back({(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2, r, static_cast<uint32_t>(stateNodes.size())});
        stateNodes.push_back(i);
      }
    }
    std::sort(cands.begin(), cands.end(), [](const LinkCandidate& a, const LinkCandidate& b) { return a.cx < b.cx; });
    std::vector<LinkMarker> markers;
    std::vector<uint32_t> inside;
    for (fz_link* link = links; link; link = link->next) {
      if (!link->uri || !*link->uri || !fz_is_external_link(ctx, link->uri)) continue;
      const fz_rect lr = link->rect;
      if (fz_is_empty_rect(lr)) continue;
      inside.clear();
      auto lo = std::lower_bound(cands.begin(), cands.end(), lr.x0,
                                 [](const LinkCandidate& c, float x) { return c.cx < x; });
      for (auto it = lo; it != cands.end() && it->cx <= lr.x1; ++it)
        if (it->cy >= lr.y0 && it->cy <= lr.y1 && MostlyInside(it->r, lr)) inside.push_back(it->rank);
      if (inside.empty()) continue;
      std::sort(inside.begin(), inside.end());
      list->strings.emplace_back(link->uri);
      const int32_t uri = static_cast<int32_t>(list->strings.size() - 1);
      for (size_t k = 0; k < inside.size();) {
        size_t e = k;
        while (e + 1 < inside.size() && inside[e + 1] == inside[e] + 1) ++e;
        markers.push_back({stateNodes[inside[k]], kVSvgBeginLink, uri});
        const uint32_t after = inside[e] + 1;
        markers.push_back({after < stateNodes.size() ? stateNodes[after] : static_cast<uint32_t>(nodes.size()),
                           kVSvgEndLink, -1});
        k = e + 1;
      }
    }
    if (markers.empty()) return true;
    std::stable_sort(markers.begin(), markers.end(),
                     [](const LinkMarker& a, const LinkMarker& b) { return a.node < b.node; });
    std::vector<SvgNode> out;
    out.reserve(nodes.size() + markers.size());
    size_t m = 0;
    for (uint32_t i = 0; i <= nodes.size(); ++i) {
      for (; m < markers.size() && markers[m].node == i; ++m) {
        SvgNode marker;
        marker.cmd = marker.kept = markers[m].cmd;
        marker.extra = markers[m].uri;
        out.push_back(marker);
      }
      if (i < nodes.size()) out.push_back(nodes[i]);
    }
    nodes.swap(out);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace svg_passes_detail

void svg_merge_text_spans(fz_context* ctx, VSvgRecording* list) {
  if (!list) return;
  if (!svg_passes_detail::MergeTextSpans(ctx, list)) fz_throw(ctx, FZ_ERROR_MEMORY, "decoration pass out of memory");
}

void svg_apply_page_links(fz_context* ctx, VSvgRecording* list, fz_link* links) {
  const bool ok = !list || svg_passes_detail::ApplyLinks(list, ctx, links);
  fz_drop_link(ctx, links);
  if (!ok) fz_throw(ctx, FZ_ERROR_MEMORY, "link pass out of memory");
}
