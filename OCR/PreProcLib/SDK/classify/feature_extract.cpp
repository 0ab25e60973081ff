/*
 * Turns a blob's outlines into sets of float features, and pico features further into the
 * byte-sized form of INTEGER_FEATURE. The extractors convert the blob to float outlines, most of
 * them scale these, and then walk the circular point lists to turn steps into features. All of
 * them read one CLASSIFY_CONTEXT, which init_classify_context must have filled beforehand; the
 * random generator it points to moves on as micro features are extracted. A finished set passes to
 * the caller through the out parameter, while a set under construction is freed on failure.
 */
#include "classify/feature_extract.h"

#include <math.h>
#include <stdlib.h>

#include <algorithm>

#include "Engine/sdk_instance.h"
#include "classify/classify_context.h"
#include "classify/feature_outline.h"
#include "classify/intproto.h"
#include "classify/normmatch.h"

void init_classify_context(CLASSIFY_CONTEXT* context, const CLASSIFY_SETTINGS* settings, ENGINE_RANDOM* random) {
  // The settings are kept by pointer and must outlive the context.
  context->settings = settings;
  context->random = random;
  context->outline_norm_mode = kCharacterNormMode;
  // The reset must come before init_atan_table and the mask, since it would wipe out both.
  context->intfx = INTFX_STATE{};
  init_atan_table(&context->intfx);
  // As many low bits as distance_clip_bits: the default 14 gives 16384 - 1 = 16383. It is worked
  // out once, so a later change of the setting would not reach it.
  context->intfx.multiplier_mask = (1 << settings->distance_clip_bits) - 1;
  init_feature_defs(&context->defs);
}

namespace {

// Outlines are circular, so a lone point is its own successor. Such an outline has no step to
// measure.
bool has_two_points(FLOAT_OUTLINE outline) { return outline && outline->next != outline; }

// Frees the converted outlines on every way out of an extractor, early error returns included.
struct OutlineList {
  LIST list = nullptr;
  ~OutlineList() { FreeOutlines(list); }
};

// Adds a feature of the type with the given values; a full set drops it.
int add_values(FLOAT_FEATURE_SET* set, const FEATURE_TYPE_DESC* type, const float* values) {
  FLOAT_FEATURE* feature;
  if (NewFeature(type, &feature) != ENGINE_OK) return ENGINE_NO_MEMORY;
  // The caller's array must hold at least param_count values, in the order of the type's
  // parameters.
  for (int i = 0; i < type->param_count; ++i) feature->params[i] = values[i];
  AddFeature(set, feature);
  return ENGINE_OK;
}

// One stretch between two marked points: its midpoint, its length, and its direction as a fraction
// of a full turn. These are buffered first because the number of features is not known until all
// outlines are walked.
struct MICRO_FEATURE {
  float x, y, length, direction;
};

// A new set with room for `room` features and the blob's float outlines; a
// failure leaves no set behind.
int start_features(const CHOP_BLOB* blob, int room, FLOAT_FEATURE_SET** set, OutlineList* outlines) {
  int status = NewFeatureSet(room, set);
  if (status != ENGINE_OK) return status;
  status = ConvertBlob(blob, &outlines->list);
  if (status != ENGINE_OK) FreeFeatureSet(*set);
  return status;
}

}  // namespace

// Scales each outline about the blob's mean, marks where runs of one direction begin, and makes a
// feature of each stretch between neighbouring marks. A null blob, or one without integer
// features, gives an empty set and ENGINE_OK.
int ExtractMicroFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out) {
  const FEATURE_TYPE_DESC* type = context->defs.types[MICRO_FEATURE_TYPE];
  if (!blob) return NewFeatureSet(0, out);
  OutlineList outlines;
  int status = ConvertBlob(blob, &outlines.list);
  if (status != ENGINE_OK) return status;
  // One pair of buffers per thread, kept off the stack and overwritten by the next call on that
  // thread; here just the summary is wanted.
  static thread_local INTEGER_FEATURE baseline[kMaxIntFeatures], normalised[kMaxIntFeatures];
  FEATURE_SUMMARY summary;
  if (!ExtractIntFeat(&context->intfx, blob, baseline, normalised, &summary)) return NewFeatureSet(0, out);
  // A moment of 0 (every feature on one line) would give an endless scale.
  float x_scale = 0.2f / (summary.second_moment > 0 ? summary.second_moment : 1);
  // A first moment of 40 gives 0.2 / 40 = 0.005; a moment of 0 is replaced by 1 and gives 0.2.
  float y_scale = 0.2f / (summary.first_moment > 0 ? summary.first_moment : 1);
  const CLASSIFY_SETTINGS* s = context->settings;
  MICRO_FEATURE* micro = nullptr;
  int count = 0, capacity = 0;
  for (LIST list = outlines.list; list; list = list->next) {
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(list->data);
    if (!outline) continue;
    // Scaling comes before the directions are assigned: x and y have different factors, which
    // changes the slopes that the two limits are compared with.
    ScaleOutlineAbout(outline, summary.mean_x, summary.mean_y, x_scale, y_scale);
    AssignStepDirections(outline, s->horizontal_slope_limit, s->vertical_slope_limit);
    SmoothShortRuns(outline, s->noise_run_length);
    MarkRunStarts(outline);
    JitterMarkedPoints(*context->random, outline, x_scale, y_scale);
    if (!has_two_points(outline)) continue;
    LIST_CELL* first = NextMarkedPoint(outline);
    // Without a marked point to start from there is nothing to walk between, and the outline adds
    // no features.
    if (!point_of(first)->extremity) continue;
    LIST_CELL* a = first;
    // The end is tested after the step, so the closing stretch is included: marks A, B and C give
    // AB, BC and CA.
    do {
      LIST_CELL* b = NextMarkedPoint(a);
      if (count == capacity) {
        int grown = capacity ? capacity * 2 : 32;
        // The result goes into a second pointer because a failed realloc leaves the old block
        // allocated, and it must still be freed.
        MICRO_FEATURE* more = static_cast<MICRO_FEATURE*>(realloc(micro, sizeof(MICRO_FEATURE) * static_cast<size_t>(grown)));
        if (!more) {
          free(micro);
          return ENGINE_NO_MEMORY;
        }
        micro = more;
        capacity = grown;
      }
      const FLOAT_OUTLINE_POINT* pa = point_of(a);
      const FLOAT_OUTLINE_POINT* pb = point_of(b);
      micro[count++] = MICRO_FEATURE{(pa->x + pb->x) / 2, (pa->y + pb->y) / 2, DistanceBetween(pa, pb),
                                     NormalizedAngleFrom(pa, pb, 1.0f)};
      a = b;
    } while (a != first);
  }
  // The list is built at its front: the newest feature comes first.
  for (int i = 0; i < count; ++i) {
    // The values are thrown away, but the two draws per feature move the shared generator on.
    // Without them, every later draw, such as the jitter of the next blob, would come out
    // differently.
    uniform_random(*context->random, -0.5f, 0.5f);
    uniform_random(*context->random, -0.5f, 0.5f);
  }
  FLOAT_FEATURE_SET* set;
  status = NewFeatureSet(count, &set);
  if (status != ENGINE_OK) {
    free(micro);
    return status;
  }
  // Added from the last to the first to give that order; three features go in as 2, 1, 0. The room
  // equals the count, so none is dropped.
  for (int i = count - 1; i >= 0; --i) {
    float values[6] = {micro[i].x, micro[i].y, micro[i].length, micro[i].direction, 0.0f, 0.0f};
    if (add_values(set, type, values) != ENGINE_OK) {
      free(micro);
      FreeFeatureSet(set);
      return ENGINE_NO_MEMORY;
    }
  }
  free(micro);
  *out = set;
  return ENGINE_OK;
}

// Gives a set with a single feature that describes the whole blob: its height, length and two
// moments.
int ExtractNormalisationFeature(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out) {
  FLOAT_FEATURE_SET* set;
  OutlineList outlines;
  int status = start_features(blob, 1, &set, &outlines);
  if (status != ENGINE_OK) return status;
  static thread_local INTEGER_FEATURE baseline[kMaxIntFeatures], normalised[kMaxIntFeatures];
  FEATURE_SUMMARY summary;
  ExtractIntFeat(&context->intfx, blob, baseline, normalised, &summary);
  // Brings the summary to small fractions: a mean_y of 128 gives (128 - 64) / 256 = 0.25, and a
  // length of 2560 gives 2560 / 256 / 10 = 1.
  float values[4] = {(summary.mean_y - 64) / 256.0f, summary.length / 256.0f / 10.0f, summary.first_moment / 256.0f,
                     summary.second_moment / 256.0f};
  if (add_values(set, context->defs.types[CHAR_NORM_FEATURE_TYPE], values) != ENGINE_OK) {
    FreeFeatureSet(set);
    return ENGINE_NO_MEMORY;
  }
  *out = set;
  return ENGINE_OK;
}

// Makes one feature per visible outline step. The set has room for 100; add_values drops further
// ones and the call still succeeds.
int ExtractOutlineStepFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out) {
  const FEATURE_TYPE_DESC* type = context->defs.types[OUTLINE_FEATURE_TYPE];
  FLOAT_FEATURE_SET* set;
  OutlineList outlines;
  int status = start_features(blob, 100, &set, &outlines);
  if (status != ENGINE_OK) return status;
  float xs, ys;
  NormalizeFeatureOutlines(context, outlines.list, &xs, &ys);
  for (LIST list = outlines.list; list; list = list->next) {
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(list->data);
    if (!has_two_points(outline)) continue;
    LIST_CELL* cell = outline;
    do {
      const FLOAT_OUTLINE_POINT* p = point_of(cell);
      const FLOAT_OUTLINE_POINT* q = point_of(cell->next);
      // The flag on the end point decides for the step leading to it, so a step that starts at a
      // hidden point but ends at a visible one is kept.
      if (!q->hidden) {
        float values[4] = {(p->x + q->x) / 2, (p->y + q->y) / 2, DistanceBetween(p, q), NormalizedAngleFrom(p, q, 1.0f)};
        if (add_values(set, type, values) != ENGINE_OK) {
          FreeFeatureSet(set);
          return ENGINE_NO_MEMORY;
        }
      }
      cell = cell->next;
    } while (cell != outline);
  }
  // In baseline mode x is moved so that its mean, weighted by length, becomes 0. With x = 1 at
  // length 3 and x = 5 at length 1, the mean is 8 / 4 = 2 and the features move to -1 and 3.
  if (context->outline_norm_mode == kBaselineNormMode) {
    double weighted = 0.0, total = 0.0;
    for (int i = 0; i < set->count; ++i) {
      weighted += set->features[i]->params[0] * set->features[i]->params[2];
      total += set->features[i]->params[2];
    }
    // An empty set, or one whose steps all have length 0, is left as it is rather than divided by
    // 0.
    if (total > 0.0) {
      float mean = static_cast<float>(weighted / total);
      for (int i = 0; i < set->count; ++i) set->features[i]->params[0] -= mean;
    }
  }
  *out = set;
  return ENGINE_OK;
}

namespace feature_extract_detail {

// Pieces of the step p -> q: far-off points must not make more pieces than
// a set can hold.
int pico_pieces(const FLOAT_OUTLINE_POINT* p, const FLOAT_OUTLINE_POINT* q, double piece) {
  // Rounds to the nearest count, at least 1: with pieces of 0.05, a step of 0.12 gives 2, and one
  // of 0.02 gives 1 instead of 0. The limits are applied to the double, as converting one too
  // large for an int is undefined.
  double pieces = floor(DistanceBetween(p, q) / piece + 0.5);
  return pieces < 1.0 ? 1 : (pieces > 1000.0 ? 1000 : static_cast<int>(pieces));
}

// Calls step(p, q) for each visible step of the outlines, in order, while
// it answers true.
template <typename Step>
void each_visible_step(LIST outlines, Step step) {
  for (LIST list = outlines; list; list = list->next) {
    FLOAT_OUTLINE outline = static_cast<FLOAT_OUTLINE>(list->data);
    if (!has_two_points(outline)) continue;
    LIST_CELL* cell = outline;
    do {
      const FLOAT_OUTLINE_POINT* p = point_of(cell);
      const FLOAT_OUTLINE_POINT* q = point_of(cell->next);
      cell = cell->next;
      // A false answer ends the walk over all outlines, not just the current one.
      if (!q->hidden && !step(p, q)) return;
    } while (cell != outline);
  }
}

}  // namespace feature_extract_detail

// Cuts each visible step into pieces of about pico_piece_length and makes a feature of each
// piece's centre. Two walks with the same piece count do this: the first finds the size of the
// set, the second fills it.
int ExtractPicoPieceFeatures(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, FLOAT_FEATURE_SET** out) {
  using namespace feature_extract_detail;
  constexpr int kMaxPicoFeatures = 1000;
  const FEATURE_TYPE_DESC* type = context->defs.types[PICO_FEATURE_TYPE];
  OutlineList outlines;
  int status = ConvertBlob(blob, &outlines.list);
  if (status != ENGINE_OK) return status;
  float xs, ys;
  NormalizeFeatureOutlines(context, outlines.list, &xs, &ys);
  const double piece = context->settings->pico_piece_length;
  // The set gets room for just its pieces: a set of the largest size is a
  // large block, and asking for one per blob makes the C library sort its
  // small free blocks each time.
  int total = 0;
  each_visible_step(outlines.list, [&](const FLOAT_OUTLINE_POINT* p, const FLOAT_OUTLINE_POINT* q) {
    // Both terms are at most 1000, so the sum cannot overflow before it is capped.
    total = std::min(kMaxPicoFeatures, total + pico_pieces(p, q, piece));
    return total < kMaxPicoFeatures;
  });
  FLOAT_FEATURE_SET* set;
  status = NewFeatureSet(total, &set);
  if (status != ENGINE_OK) return status;
  status = ENGINE_OK;
  each_visible_step(outlines.list, [&](const FLOAT_OUTLINE_POINT* p, const FLOAT_OUTLINE_POINT* q) {
    const int n = pico_pieces(p, q, piece);
    // Half a step in from p lies the first centre: from x = 0 to 0.12 in 2 pieces, step_x is 0.06
    // and the centres are 0.03 and 0.09.
    float step_x = (q->x - p->x) / n, step_y = (q->y - p->y) / n;
    float x = p->x + step_x / 2, y = p->y + step_y / 2;
    float direction = NormalizedAngleFrom(p, q, 1.0f);
    // The room check matters when the total was capped: the last step may then have more pieces
    // than there are places left.
    for (int i = 0; i < n && set->count < set->room; ++i) {
      // The order is y, direction, x; the centring below and PicoToIntFeatures rely on x at index
      // 2.
      float values[3] = {y, direction, x};
      if (add_values(set, type, values) != ENGINE_OK) {
        status = ENGINE_NO_MEMORY;
        return false;
      }
      x += step_x;
      y += step_y;
    }
    return set->count < set->room;
  });
  if (status != ENGINE_OK) {
    FreeFeatureSet(set);
    return status;
  }
  // Here the mean of x is a plain one, with every piece counting the same whatever its length.
  if (context->outline_norm_mode == kBaselineNormMode && set->count > 0) {
    double sum = 0.0;
    for (int i = 0; i < set->count; ++i) sum += set->features[i]->params[2];
    float mean = static_cast<float>(sum / set->count);
    for (int i = 0; i < set->count; ++i) set->features[i]->params[2] -= mean;
  }
  *out = set;
  return ENGINE_OK;
}

static uint8_t byte_bucket(float v) {
  // Maps 0 to 1 onto a byte and holds what lies outside at the ends: 0.5 gives 128, 1.0 gives 255
  // and -0.1 gives 0.
  float b = floorf(v * 256.0f);
  return static_cast<uint8_t>(b < 0.0f ? 0 : (b > 255.0f ? 255 : b));
}

static uint8_t circular_bucket(float v) {
  // Directions wrap round instead of stopping at the ends: 1.0 gives 256 and so 0, and -0.25 gives
  // -64 and so 192. One turn is corrected; anything still outside is clamped.
  int b = static_cast<int>(floorf(v * 256.0f));
  if (b < 0) b += 256;
  else if (b >= 256) b -= 256;
  return static_cast<uint8_t>(b < 0 ? 0 : (b > 255 ? 255 : b));
}

int PicoToIntFeatures(const CLASSIFY_CONTEXT* context, const FLOAT_FEATURE_SET* picos, INTEGER_FEATURE* out) {
  // Moves y into the byte range: y = 0 becomes 128 in character mode and 64 in baseline mode. The
  // output array must have room for picos->count entries, as nothing here checks it.
  float offset = context->outline_norm_mode == kCharacterNormMode ? 0.5f : 0.25f;
  for (int i = 0; i < picos->count; ++i) {
    const float* p = picos->features[i]->params;
    out[i].x = byte_bucket(p[2] + 0.5f);
    out[i].y = byte_bucket(p[0] + offset);
    out[i].direction = circular_bucket(p[1]);
    out[i].spare = 0;
  }
  return picos->count;
}

void ZeroNormArray(const INTEGER_TEMPLATES* templates, uint8_t* norm_array) {
  for (int i = 0; i < templates->class_count; ++i) norm_array[i] = 0;
}

void FillNormArray(const CLASSIFY_CONTEXT* context, const NORM_PROTO_SET* protos, const FLOAT_FEATURE* char_norm,
                   const INTEGER_TEMPLATES* templates, uint8_t* norm_array) {
  // The packed match needs both arrays; otherwise, null prototypes included, norm_match is called.
  const bool packed = protos && protos->entries && protos->first_entry;
  for (int i = 0; i < templates->class_count; ++i) {
    float v = (packed ? norm_match_packed(context->settings, protos, i, char_norm)
                      : norm_match(context->settings, protos, i, char_norm)) *
              256.0f;
    // The match is scaled to a byte: 0.25 gives 64, and 1.0 gives 256, which is held at 255
    // because the cast would turn it into 0.
    norm_array[i] = static_cast<uint8_t>(v < 0.0f ? 0 : (v > 255.0f ? 255 : v));
  }
}

// Fills the micro and normalisation sets and leaves the other types as NewCharacterDescription
// made them. If one extractor fails, the whole description is freed, along with any set already
// extracted, and the out parameter is not written.
int ExtractCharacterDescription(const CLASSIFY_CONTEXT* context, const CHOP_BLOB* blob, CHARACTER_DESCRIPTION** out) {
  CHARACTER_DESCRIPTION* description;
  int status = NewCharacterDescription(&context->defs, &description);
  if (status != ENGINE_OK) return status;
  for (int type = 0; type < description->set_count; ++type) {
    if (type == MICRO_FEATURE_TYPE) status = ExtractMicroFeatures(context, blob, &description->sets[type]);
    else if (type == CHAR_NORM_FEATURE_TYPE) status = ExtractNormalisationFeature(context, blob, &description->sets[type]);
    else continue;
    if (status != ENGINE_OK) {
      FreeCharacterDescription(description);
      return status;
    }
  }
  *out = description;
  return ENGINE_OK;
}
