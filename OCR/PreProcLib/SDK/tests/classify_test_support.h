// Test and benchmark helpers of the classifier: segmentation blobs from
// point rings, glyph bitmaps rendered by glyph_samples.py turned into
// blobs through the engine's chain outlines and polygonal approximation, and
// integer templates built from the outline features of training glyphs.
#ifndef ENGINE_TEST_CLASSIFY_SUPPORT_H
#define ENGINE_TEST_CLASSIFY_SUPPORT_H

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ccstruct/chain_outline.h"
#include "ccstruct/poly_blob.h"
#include "ccstruct/seg_records.h"
#include "classify/classifier.h"
#include "classify/classify_context.h"
#include "classify/feature_extract.h"
#include "classify/intmatcher.h"
#include "classify/intproto.h"
#include "trainer/glyph_rings.h"

namespace classify_test {

struct Ring {
  std::vector<std::pair<int, int>> points;
  std::vector<bool> hidden;  // optional, per point: the edge starting there
};

using glyph_rings::FreeBlob;

// A blob of sibling outlines, each a closed ring of the given points.
inline CHOP_BLOB* MakeBlob(const std::vector<Ring>& rings) {
  CHOP_BLOB* blob = new_blob_record();
  CHOP_OUTLINE** tail = &blob->first_outline;
  for (const Ring& ring : rings) {
    if (ring.points.empty()) continue;
    CHOP_OUTLINE* outline = new_outline_record();
    *tail = outline;
    tail = &outline->next_outline;
    EDGE_POINT* first = nullptr;
    EDGE_POINT* prev = nullptr;
    for (size_t i = 0; i < ring.points.size(); ++i) {
      EDGE_POINT* p = new_edge_point();
      p->x = static_cast<int16_t>(ring.points[i].first);
      p->y = static_cast<int16_t>(ring.points[i].second);
      p->hidden = i < ring.hidden.size() && ring.hidden[i] ? 1 : 0;
      if (!first) first = p;
      if (prev) {
        prev->next_point = p;
        p->prev_point = prev;
      }
      prev = p;
    }
    prev->next_point = first;
    first->prev_point = prev;
    for (EDGE_POINT* p = first;;) {
      p->step_x = static_cast<int16_t>(p->next_point->x - p->x);
      p->step_y = static_cast<int16_t>(p->next_point->y - p->y);
      p = p->next_point;
      if (p == first) break;
    }
    outline->first_point = first;
  }
  return blob;
}

struct Glyph {
  int font = 0;
  float size = 0;
  int code = 0;
  int width = 0, height = 0, baseline_row = 0, x_height = 0;
  std::vector<uint8_t> bits;  // row 0 at the top
  bool at(int x, int row) const {
    return x >= 0 && row >= 0 && x < width && row < height && bits[static_cast<size_t>(row) * width + x];
  }
};

inline std::vector<Glyph> LoadGlyphs(const std::string& path) {
  std::vector<Glyph> glyphs;
  FILE* f = fopen(path.c_str(), "r");
  if (!f) return glyphs;
  char line[4096];
  while (fgets(line, sizeof(line), f)) {
    Glyph g;
    if (sscanf(line, "glyph %d %f %d %d %d %d %d", &g.font, &g.size, &g.code, &g.width, &g.height, &g.baseline_row,
               &g.x_height) != 7)
      continue;
    g.bits.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int r = 0; r < g.height && fgets(line, sizeof(line), f); ++r)
      for (int x = 0; x < g.width && line[x]; ++x) g.bits[static_cast<size_t>(r) * g.width + x] = line[x] == '1';
    glyphs.push_back(std::move(g));
  }
  fclose(f);
  return glyphs;
}

// The glyph as a blob in baseline-normalised units: baseline at y = 64,
// x-height 128 units, through the engine's chain outline and polygonal
// approximation.
inline CHOP_BLOB* GlyphBlob(const Glyph& g) {
  std::vector<Ring> rings;
  for (auto& points : glyph_rings::GlyphRings(g)) rings.push_back(Ring{std::move(points), {}});
  return MakeBlob(rings);
}

// A classifier whose character set holds " " (id 0, the no-class) and the
// given characters in order.
inline void SetUpCharacters(Classifier* classifier, const std::string& chars) {
  classifier->char_set.unichar_insert(" ");
  for (char c : chars) {
    char text[2] = {c, 0};
    classifier->char_set.unichar_insert(text);
  }
  classifier->current_char_set = &classifier->char_set;
}

// Templates: class 0 empty, class i + 1 for chars[i]; one configuration per
// training font made of that glyph's outline features, taken as prototypes.
struct MergeTolerance {
  float position = 0.0f, direction = 0.0f, length = 0.0f;  // 0: no sharing
};

// Sharing as close pieces of different fonts merge in training.
constexpr MergeTolerance kSharedPieces = {0.06f, 0.05f, 0.1f};

inline bool Near(const FLOAT_PROTO& a, const FLOAT_PROTO& b, const MergeTolerance& t) {
  float turn = fabsf(a.direction - b.direction);
  if (turn > 0.5f) turn = 1.0f - turn;
  return fabsf(a.x - b.x) < t.position && fabsf(a.y - b.y) < t.position && turn < t.direction &&
         fabsf(a.length - b.length) < t.length;
}

inline INTEGER_TEMPLATES* BuildTemplates(const CLASSIFY_CONTEXT& base_context, const std::vector<Glyph>& training,
                                         const std::string& chars, int* dropped_protos,
                                         MergeTolerance merge = MergeTolerance()) {
  CLASSIFY_CONTEXT context = base_context;
  context.outline_norm_mode = kBaselineNormMode;
  INTEGER_TEMPLATES* templates = nullptr;
  NewIntegerTemplates(&templates);
  int dropped = 0;
  std::vector<FLOAT_PROTO> marks;
  for (size_t c = 0; c <= chars.size(); ++c) {
    INTEGER_CLASS* cls = nullptr;
    NewIntegerClass(0, 0, &cls);
    cls->font_set_id = -1;
    if (c > 0) {
      for (const Glyph& g : training) {
        if (g.code != static_cast<unsigned char>(chars[c - 1])) continue;
        CHOP_BLOB* blob = GlyphBlob(g);
        FLOAT_FEATURE_SET* features = nullptr;
        ExtractOutlineStepFeatures(&context, blob, &features);
        FreeBlob(blob);
        if (!features) continue;
        uint32_t bits[MAX_NUM_PROTOS / 32] = {};
        int config = cls->config_count < MAX_NUM_CONFIGS ? AppendIntegerConfig(cls) : -1;
        for (int i = 0; config >= 0 && i < features->count; ++i) {
          const float* f = features->features[i]->params;
          FLOAT_PROTO proto;
          proto.x = f[0];
          proto.y = f[1] - 0.25f;  // the matcher centres y as it centres x
          proto.length = f[2];
          proto.direction = f[3];
          fill_line_equation(&proto);
          // A piece another font already has (same place, direction and
          // length within a little) is shared, as a trainer's clustering
          // would make it.
          int id = -1;
          for (size_t m = 0; m < marks.size(); ++m)
            if (Near(marks[m], proto, merge)) id = static_cast<int>(m);
          if (id >= 0) {
            bits[id / 32] |= 1u << (id % 32);
            continue;
          }
          AppendIntegerProto(cls, &id);
          if (id < 0) {
            ++dropped;
            continue;
          }
          QuantiseProto(&proto, id, cls);
          MarkProtoInProtoPruner(&proto, id, cls);
          bits[id / 32] |= 1u << (id % 32);
          marks.push_back(proto);
        }
        if (config >= 0) SetConfigOfProtos(bits, config, cls);
        FreeFeatureSet(features);
      }
    }
    AppendIntegerClass(templates, static_cast<int>(c), cls);
    for (const FLOAT_PROTO& proto : marks) MarkProtoInClassPruner(&proto, static_cast<int>(c), templates);
    marks.clear();
  }
  if (dropped_protos) *dropped_protos = dropped;
  return templates;
}

struct Ranked {
  int class_id;
  float rating;
};

// Classes in rating order (best first) for the blob's baseline features.
inline std::vector<Ranked> Classify(const Classifier* classifier, INT_MATCHER* matcher, const CLASSIFY_CONTEXT& context,
                                    const INTEGER_TEMPLATES* templates, const CHOP_BLOB* blob) {
  std::vector<Ranked> ranked;
  static thread_local INTEGER_FEATURE baseline[kMaxIntFeatures], normalised[kMaxIntFeatures];
  FEATURE_SUMMARY summary;
  if (!ExtractIntFeat(&context.intfx, blob, baseline, normalised, &summary)) return ranked;
  static thread_local PRUNER_RESULT results[MAX_NUM_CLASSES];
  int kept = PruneClasses(classifier, matcher, templates, summary.baseline_count, baseline, nullptr, nullptr, results);
  uint16_t blob_length = static_cast<uint16_t>(summary.length > 65535 ? 65535 : summary.length);
  for (int i = 0; i < kept; ++i) {
    INT_RESULT match;
    MatchClass(matcher, templates->classes[results[i].class_id], kAllProtosOn, kAllConfigsOn, blob_length,
               summary.baseline_count, baseline, 0, &match);
    ranked.push_back(Ranked{results[i].class_id, match.rating});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) { return a.rating < b.rating; });
  return ranked;
}

}  // namespace classify_test

#endif
