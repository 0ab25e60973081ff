/*
 * Builds, fills, copies and frees the integer templates: per class, quantised prototypes in sets
 * with their bucket tables, and for all classes together the class pruner's tables of 2-bit votes.
 * A class is created, appended to the templates in id order, then given configurations and
 * prototypes; each prototype is quantised and marked in the prototype pruner and the class pruner.
 * The class pruner fill walks a padded rectangle round the prototype column by column and raises
 * votes in the cells it covers. The same votes may also be held in a second layout, the pruner
 * groups, which every vote change must keep in step with the tables.
 */
#include "classify/intproto.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "classify/classifier.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

// Callers here count on the block coming zeroed: counts, null pointers and empty tables are not
// written after allocation.
void* template_block(size_t bytes) { return V_LocalAllocInit(1, bytes, __LINE__, __FILE__); }
void* template_regrow(void* block, size_t old_bytes, size_t new_bytes) {
  return V_LocalReallocInit(block, old_bytes, new_bytes, __LINE__, __FILE__);
}
// Null is accepted, so the freeing code below can pass table and set slots that were never filled.
void template_free(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

namespace {
// For a block copied over whole at once: zeroing it first is wasted work.
void* intproto_copy_block(const void* source, size_t bytes) {
  void* block = V_LocalAlloc(1, bytes, __LINE__, __FILE__);
  if (block) memcpy(block, source, bytes);
  return block;
}

}  // namespace

int NewIntegerTemplates(INTEGER_TEMPLATES** out) {
  INTEGER_TEMPLATES* templates = static_cast<INTEGER_TEMPLATES*>(template_block(sizeof(INTEGER_TEMPLATES)));
  if (!templates) return ENGINE_NO_MEMORY;
  *out = templates;
  return ENGINE_OK;
}

// Frees everything the templates own: the classes, the pruner tables, the groups and the block
// itself. Half-built templates may come here too, as long as the counts cover every slot filled so
// far; null slots within the counts do no harm.
void FreeIntegerTemplates(INTEGER_TEMPLATES* templates) {
  if (!templates) return;
  for (int i = 0; i < templates->class_count && i < MAX_NUM_CLASSES; ++i) FreeIntegerClass(templates->classes[i]);
  for (int i = 0; i < templates->pruner_count && i < MAX_NUM_CLASS_PRUNERS; ++i) template_free(templates->class_pruners[i]);
  DropPrunerGroups(templates);
  template_free(templates);
}

// keeps_pruner_groups stays as it was, so a set that wanted groups gets them again from
// MarkProtoInClassPruner at the next prototype learnt.
void DropPrunerGroups(INTEGER_TEMPLATES* templates) {
  template_free(templates->pruner_groups);
  templates->pruner_groups = nullptr;
}

// Makes the groups afresh from the present tables. The wish is recorded before anything can fail
// or return early, so with no tables yet, or no memory, pruner_groups stays null and
// MarkProtoInClassPruner tries again later.
void PreparePrunerGroups(INTEGER_TEMPLATES* templates) {
  DropPrunerGroups(templates);
  templates->keeps_pruner_groups = true;
  const int tables = templates->pruner_count < MAX_NUM_CLASS_PRUNERS ? templates->pruner_count : MAX_NUM_CLASS_PRUNERS;
  if (tables <= 0) return;
  templates->pruner_groups = static_cast<uint64_t*>(template_block(PrunerGroupBytes(tables)));
  if (!templates->pruner_groups) return;
  for (int t = 0; t < tables; ++t) {
    const CLASS_PRUNER_TABLE* table = templates->class_pruners[t];
    if (!table) continue;
    const uint32_t* words = &(*table)[0][0][0][0];
    uint64_t* group = PrunerGroupLane(templates, t);
    // The block is zeroed (a missing table votes nothing); zero cells are
    // left unwritten, so a new set's empty tables fault in no pages of it.
    for (int cell = 0; cell < kClassPrunerCells; ++cell) {
      uint64_t value;
      // The cell's two 32-bit words become one 64-bit lane, the first word in the low half on a
      // little-endian processor. MarkProtoInClassPruner relies on this order when it works out its
      // shift into the lane.
      memcpy(&value, words + WERDS_PER_CP_VECTOR * cell, sizeof value);
      // Lanes of one table lie four apart, leaving room between them for the other tables that
      // share the group.
      if (value) group[4 * cell] = value;
    }
  }
}

// max_protos only reserves room: proto_count stays 0 and AppendIntegerProto hands out the ids.
// With 64 prototypes to a set, 65 asks for (65 + 63) / 64 = 2 sets, and 0 gives a class with no
// sets and no length array.
int NewIntegerClass(int max_protos, int /*max_configs*/, INTEGER_CLASS** out) {
  if (max_protos < 0 || max_protos > MAX_NUM_PROTOS) return VK_ERR_INVALID_PARAMETER;
  INTEGER_CLASS* cls = static_cast<INTEGER_CLASS*>(template_block(sizeof(INTEGER_CLASS)));
  if (!cls) return ENGINE_NO_MEMORY;
  int sets = (max_protos + PROTOS_PER_PROTO_SET - 1) / PROTOS_PER_PROTO_SET;
  if (sets > 0) {
    cls->proto_lengths = static_cast<uint8_t*>(template_block(static_cast<size_t>(sets) * PROTOS_PER_PROTO_SET));
    if (!cls->proto_lengths) {
      template_free(cls);
      return ENGINE_NO_MEMORY;
    }
  }
  for (int i = 0; i < sets; ++i) {
    INTEGER_PROTO_SET* set = static_cast<INTEGER_PROTO_SET*>(template_block(sizeof(INTEGER_PROTO_SET)));
    if (!set) {
      FreeIntegerClass(cls);
      return ENGINE_NO_MEMORY;
    }
    memset(set->pruner, 0, sizeof(set->pruner));
    cls->proto_sets[i] = set;
    // The count rises with each set attached, so a failure on a later one lets FreeIntegerClass
    // release exactly those made.
    cls->proto_set_count = static_cast<uint8_t>(i + 1);
  }
  *out = cls;
  return ENGINE_OK;
}

void FreeIntegerClass(INTEGER_CLASS* cls) {
  if (!cls) return;
  for (int i = 0; i < cls->proto_set_count && i < MAX_NUM_PROTO_SETS; ++i) template_free(cls->proto_sets[i]);
  template_free(cls->proto_lengths);
  template_free(cls);
}

// Ids must come as 0, 1, 2 and so on, because the id is also the index into classes. Once stored,
// cls belongs to the templates and FreeIntegerTemplates frees it.
int AppendIntegerClass(INTEGER_TEMPLATES* templates, int class_id, INTEGER_CLASS* cls) {
  if (class_id != templates->class_count) {
    fputs("Please make sure that classes are added to templates", stderr);
    fputs(" in increasing order of ClassIds\n", stderr);
    return ENGINE_OK;
  }
  if (class_id >= MAX_NUM_CLASSES) return VK_ERR_INVALID_PARAMETER;
  // True when the tables counted so far have no room for this id: the first class opens table 0,
  // and id CLASSES_PER_PRUNER opens table 1.
  if (class_id + 1 > CLASSES_PER_PRUNER * templates->pruner_count) {
    // A set whose tables come at its first learning counts a null table; any
    // other counts a table only once it exists (a failed request leaves no
    // counted null table behind).
    CLASS_PRUNER_TABLE* table = nullptr;
    if (!templates->pruners_on_demand) {
      table = static_cast<CLASS_PRUNER_TABLE*>(template_block(sizeof(CLASS_PRUNER_TABLE)));
      if (!table) return ENGINE_NO_MEMORY;
    }
    templates->class_pruners[templates->pruner_count++] = table;
    // The groups block is sized for the number of tables, so a new table needs the block made
    // again, not just another lane filled.
    if (table && templates->pruner_groups) PreparePrunerGroups(templates);
  }
  templates->classes[class_id] = cls;
  templates->class_count++;
  return ENGINE_OK;
}

// Gives a set with on-demand tables its real ones, which must happen before MarkProtoInClassPruner
// can record any vote. It is all or nothing: new tables wait in `made` until every one exists, so
// a failure frees them and leaves the templates as they were, still on demand.
int MakeClassPrunerTables(INTEGER_TEMPLATES* templates) {
  if (!templates->pruners_on_demand) return ENGINE_OK;
  CLASS_PRUNER_TABLE* made[MAX_NUM_CLASS_PRUNERS] = {};
  const int tables = templates->pruner_count < MAX_NUM_CLASS_PRUNERS ? templates->pruner_count : MAX_NUM_CLASS_PRUNERS;
  for (int t = 0; t < tables; ++t) {
    if (templates->class_pruners[t]) continue;
    made[t] = static_cast<CLASS_PRUNER_TABLE*>(template_block(sizeof(CLASS_PRUNER_TABLE)));
    if (made[t]) continue;
    for (int u = 0; u < t; ++u) template_free(made[u]);
    return ENGINE_NO_MEMORY;
  }
  for (int t = 0; t < tables; ++t)
    if (made[t]) templates->class_pruners[t] = made[t];
  templates->pruners_on_demand = false;
  // Groups already made hold zero lanes for the missing tables: still right.
  return ENGINE_OK;
}

// Returns the new configuration's index, or -1 when the class is full. Its length stays 0 until
// SetConfigOfProtos adds up its prototypes.
int AppendIntegerConfig(INTEGER_CLASS* cls) {
  int index = cls->config_count;
  if (index >= MAX_NUM_CONFIGS) return -1;
  cls->config_count++;
  cls->config_lengths[index] = 0;
  return index;
}

// Grows the length array and the sets by one set's worth of prototypes. proto_set_count goes up
// last, so after a failure the class still counts only sets that exist.
int AddIntegerProtoSet(INTEGER_CLASS* cls) {
  int sets = cls->proto_set_count;
  if (sets >= MAX_NUM_PROTO_SETS) return VK_ERR_INVALID_PARAMETER;
  uint8_t* lengths = static_cast<uint8_t*>(template_regrow(cls->proto_lengths, static_cast<size_t>(sets) * PROTOS_PER_PROTO_SET,
                                                          static_cast<size_t>(sets + 1) * PROTOS_PER_PROTO_SET));
  // The result is held apart until it is known to be good; assigning it straight to proto_lengths
  // would lose the old array on failure.
  if (!lengths) return ENGINE_NO_MEMORY;
  cls->proto_lengths = lengths;
  memset(lengths + sets * PROTOS_PER_PROTO_SET, 0, PROTOS_PER_PROTO_SET);
  INTEGER_PROTO_SET* set = static_cast<INTEGER_PROTO_SET*>(template_block(sizeof(INTEGER_PROTO_SET)));
  if (!set) return ENGINE_NO_MEMORY;
  cls->proto_sets[sets] = set;
  cls->proto_set_count = static_cast<uint8_t>(sets + 1);
  return ENGINE_OK;
}

// Hands out the next id with its length and configuration bits cleared. When the class is full the
// status is still ENGINE_OK and the id is -1, so callers must look at the id before using it.
int AppendIntegerProto(INTEGER_CLASS* cls, int* proto_id) {
  if (cls->proto_count >= MAX_NUM_PROTOS) {
    *proto_id = -1;
    return ENGINE_OK;
  }
  int id = cls->proto_count;
  // Ids 0 to 63 fit the first set; id 64 gives 65 > 64 and brings in a second one.
  if (id + 1 > PROTOS_PER_PROTO_SET * cls->proto_set_count) {
    int status = AddIntegerProtoSet(cls);
    if (status != ENGINE_OK) return status;
  }
  cls->proto_count++;
  cls->proto_lengths[id] = 0;
  INTEGER_PROTO* proto = proto_for_id(cls, id);
  proto->configs[0] = 0;
  proto->configs[1] = 0;
  *proto_id = id;
  return ENGINE_OK;
}

static int limit(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// Turns the float line into bytes. A and C are in steps of 1/128 with sign, so -0.5 becomes -64. B
// is stored negated in steps of 1/256, so -0.5 becomes 128. Values beyond the byte's range stop at
// its end instead of wrapping.
void QuantiseProto(const FLOAT_PROTO* proto, int proto_id, INTEGER_CLASS* cls) {
  INTEGER_PROTO* p = proto_for_id(cls, proto_id);
  p->A = static_cast<int8_t>(limit(static_cast<int>(floorf(proto->A * 128.0f)), -128, 127));
  p->B = static_cast<uint8_t>(limit(static_cast<int>(floorf(-proto->B * 256.0f)), 0, 255));
  p->C = static_cast<int8_t>(limit(static_cast<int>(floorf(proto->C * 128.0f)), -128, 127));
  float d = proto->direction * 256.0f;
  // A full turn is 256 steps, so 0.25 becomes 64. A direction of exactly 1.0 would be 256 and
  // becomes 0, the same angle; anything else out of range, NaN included, also becomes 0.
  p->direction = (d >= 0.0f && d < 256.0f) ? static_cast<uint8_t>(d) : 0;
  // Length is rounded to units of 0.05: 0.32 gives 6.4 + 0.5, so 6. It is kept to 1..255, so even
  // the shortest prototype adds something to its configuration's length.
  float length = floorf(proto->length / 0.05f + 0.5f);
  cls->proto_lengths[proto_id] = static_cast<uint8_t>(length < 1.0f ? 1 : (length > 255.0f ? 255 : length));
}

// Adds the configuration to every prototype whose bit is set in proto_bits, which must hold a bit
// for each of the proto_count prototypes. Run it after QuantiseProto, since the configuration's
// length is the sum of the quantised lengths.
void SetConfigOfProtos(const uint32_t* proto_bits, int config, INTEGER_CLASS* cls) {
  int word = config / 32;
  uint32_t mask = 1u << (config % 32);
  uint32_t total = 0;
  for (int i = 0; i < cls->proto_count; ++i) {
    if (!(proto_bits[i / 32] & (1u << (i % 32)))) continue;
    // Bits are only added, so a prototype can belong to several configurations. Configuration 35,
    // for example, is bit 3 of word 1.
    proto_for_id(cls, i)->configs[word] |= mask;
    total += cls->proto_lengths[i];
  }
  cls->config_lengths[config] = static_cast<uint16_t>(total);
}

// Sets the prototype's bit in every bucket from centre - spread to centre + spread, on an axis
// where 0..1 is the whole range. The ends are cut at the edges, and a span wholly outside marks
// nothing.
static void mark_linear(uint32_t (*row)[WERDS_PER_PP_VECTOR], int word, uint32_t bit, float centre, float spread) {
  int first = static_cast<int>(floorf((centre - spread) * NUM_PP_BUCKETS));
  int last = static_cast<int>(floorf((centre + spread) * NUM_PP_BUCKETS));
  if (first < 0) first = 0;
  if (last > NUM_PP_BUCKETS - 1) last = NUM_PP_BUCKETS - 1;
  for (int i = first; i <= last; ++i) row[i][word] |= bit;
}

// As mark_linear, but for an axis that closes on itself. Centre 0 with spread 0.125 starts at -1/8
// of the buckets, which wraps to 7/8, and runs through the last bucket and bucket 0 up to 1/8.
static void mark_circular(uint32_t (*row)[WERDS_PER_PP_VECTOR], int word, uint32_t bit, float centre, float spread) {
  if (spread > 0.5f) spread = 0.5f;
  int first = static_cast<int>(floorf((centre - spread) * NUM_PP_BUCKETS));
  if (first < 0) first += NUM_PP_BUCKETS;
  int last = static_cast<int>(floorf((centre + spread) * NUM_PP_BUCKETS));
  if (last > NUM_PP_BUCKETS - 1) last -= NUM_PP_BUCKETS;
  first = limit(first, 0, NUM_PP_BUCKETS - 1);
  last = limit(last, 0, NUM_PP_BUCKETS - 1);
  for (int i = first;; i = (i + 1) % NUM_PP_BUCKETS) {
    row[i][word] |= bit;
    // Tested after marking, so that a span of one bucket still marks it and a wrapped span, where
    // last is below first, still ends.
    if (i == last) break;
  }
}

// Marks where a feature may lie to be weighed against this prototype, separately for direction, x
// and y. The position is measured from the centre, hence the 0.5 added to reach the 0..1 bucket
// range.
void MarkProtoInProtoPruner(const FLOAT_PROTO* proto, int proto_id, INTEGER_CLASS* cls) {
  INTEGER_PROTO_SET* set = cls->proto_sets[proto_id / PROTOS_PER_PROTO_SET];
  int index = proto_id % PROTOS_PER_PROTO_SET;
  int word = index / 32;
  uint32_t bit = 1u << (index % 32);
  float angle = proto->direction * 6.2831855f;
  float s = fabsf(sinf(angle)), c = fabsf(cosf(angle));
  float half = proto->length * 0.5f + 0.025f;
  mark_circular(set->pruner[PRUNER_DIRECTION], word, bit, proto->direction, 0.125f);
  // The half-width along x is the larger of the line's own reach and the sideways tolerance of
  // 0.125 seen along x. A horizontal prototype of length 0.4 gets 0.2 + 0.025 = 0.225 in x and, by
  // the matching rule below, 0.125 in y.
  float x_spread = c * half > s * 0.125f ? c * half : s * 0.125f;
  mark_linear(set->pruner[PRUNER_X], word, bit, proto->x + 0.5f, x_spread);
  float y_spread = s * half > c * 0.125f ? s * half : c * 0.125f;
  mark_linear(set->pruner[PRUNER_Y], word, bit, proto->y + 0.5f, y_spread);
}

// ---- class pruner fill ----------------------------------------------------

namespace {

// What happens at a switch column: the lower edge turns a corner, the upper edge turns a corner,
// or the shape ends.
enum { kStartSwitch = 0, kEndSwitch = 1, kLastSwitch = 2 };

// Working fields are 32-bit: far-off prototypes must not wrap them.
struct PRUNER_SWITCH {
  // x and y are whole buckets. y_init is the new edge's height at the left side of column x, and
  // delta its change per column, both in 1/256 of a bucket.
  int type;
  int32_t x;
  int32_t y;
  int32_t y_init;
  int32_t delta;
};

// Walks the rectangle from left to right. y_start and y_end are the lower and upper edges in 1/256
// of a bucket for column x, and the deltas carry them to the next column.
struct PRUNER_FILLER {
  int next_switch;
  int direction_start, direction_end;
  int32_t x;
  int32_t y_start, y_end;
  int32_t start_delta, end_delta;
  PRUNER_SWITCH switches[3];
};

struct PRUNER_FILL {
  int32_t x, y_start, y_end;
  int direction_start, direction_end;
};

// Bound for values before they become int32_t, as converting a double that does not fit is
// undefined.
constexpr double kSpan = 1e9;

int32_t fl(double value) {
  double f = floor(value);
  if (!(f > -kSpan)) return static_cast<int32_t>(-kSpan);  // NaN included
  if (f > kSpan) return static_cast<int32_t>(kSpan);
  return static_cast<int32_t>(f);
}

// Rounds toward zero, so a slope and its negative get steps of equal size.
int32_t trunc_delta(double value) {
  if (!(value > -kSpan)) return static_cast<int32_t>(-kSpan);
  if (value > kSpan) return static_cast<int32_t>(kSpan);
  return static_cast<int32_t>(value);
}

// Brings a direction bucket back by one turn: -3 becomes 21 and 26 becomes 2. The final limit
// covers values more than a turn away.
int wrap_bucket(int bucket) {
  if (bucket < 0) bucket += NUM_CP_BUCKETS;
  else if (bucket > NUM_CP_BUCKETS - 1) bucket -= NUM_CP_BUCKETS;
  return limit(bucket, 0, NUM_CP_BUCKETS - 1);
}

// Sets up the walk over the prototype's rectangle, longer by end_pad at each end and wider by
// side_pad on each side. Near-axis directions become upright boxes with level edges; the others
// are tilted, with two corners between the leftmost and the rightmost one.
void init_filler(PRUNER_FILLER* filler, const FLOAT_PROTO* proto, float end_pad, float side_pad, float dir_pad) {
  constexpr float kYScale = NUM_CP_BUCKETS * 256.0f;  // 6144
  constexpr int32_t kYMax = NUM_CP_BUCKETS * 256 - 1;
  float d = proto->direction;
  float X = proto->x, Y = proto->y, H = proto->length / 2.0f, E = end_pad, W = side_pad;
  filler->direction_start = wrap_bucket(fl((d - dir_pad) * NUM_CP_BUCKETS));
  filler->direction_end = wrap_bucket(fl((d + dir_pad) * NUM_CP_BUCKETS));
  filler->next_switch = 0;
  PRUNER_SWITCH* sw = filler->switches;
  // A near-horizontal line would make the slope across it a division by almost zero. For length
  // 0.5 at the centre with pads 0.025 and 0.03, columns run from 0.225 * 24 = 5 to 0.775 * 24 = 18
  // and rows from 11 to 12.
  if (fabsf(d) < 0.0025f || fabsf(d - 0.5f) < 0.0025f) {
    filler->x = limit(fl((X - H - E + 0.5f) * NUM_CP_BUCKETS), 0, NUM_CP_BUCKETS - 1);
    filler->y_start = limit(fl((Y - W + 0.5f) * kYScale), 0, kYMax);
    filler->y_end = limit(fl((Y + W + 0.5f) * kYScale), 0, kYMax);
    filler->start_delta = filler->end_delta = 0;
    // The walk stops at the last switch without moving past it, so the other two entries are not
    // read and may stay unset.
    sw[0].type = kLastSwitch;
    sw[0].x = limit(fl((X + H + E + 0.5f) * NUM_CP_BUCKETS), 0, NUM_CP_BUCKETS - 1);
    return;
  }
  if (fabsf(d - 0.25f) < 0.0025f || fabsf(d - 0.75f) < 0.0025f) {
    filler->x = limit(fl((X - W + 0.5f) * NUM_CP_BUCKETS), 0, NUM_CP_BUCKETS - 1);
    filler->y_start = limit(fl((Y - H - E + 0.5f) * kYScale), 0, kYMax);
    filler->y_end = limit(fl((Y + H + E + 0.5f) * kYScale), 0, kYMax);
    filler->start_delta = filler->end_delta = 0;
    sw[0].type = kLastSwitch;
    sw[0].x = limit(fl((X + W + 0.5f) * NUM_CP_BUCKETS), 0, NUM_CP_BUCKETS - 1);
    return;
  }
  float angle = 2.0f * 3.1415927f * d;
  double s = fabsf(sinf(angle)), c = fabsf(cosf(angle));
  double Sx = X - (H + E) * c;
  bool rising = (d > 0.0f && d < 0.25f) || (d > 0.5f && d < 0.75f);
  double Sy = rising ? Y - (H + E) * s : Y + (H + E) * s;
  // (x0, y0) is the leftmost corner and (x1, y1) the other corner at the same end of the line. The
  // remaining two are their mirror images through the centre, x2 opposite x1 and x3 opposite x0.
  double x0 = Sx - W * s, y0 = rising ? Sy + W * c : Sy - W * c;
  double x1 = Sx + W * s, y1 = rising ? Sy - W * c : Sy + W * c;
  double x2 = 2.0 * X - x1, y2 = 2.0 * Y - y1;
  double x3 = 2.0 * X - x0;
  double c_over_s = c / s, s_over_c = s / c;
  filler->x = fl((x0 + 0.5) * NUM_CP_BUCKETS);
  // Distance from the leftmost corner to the right side of its column. Both edges spread apart
  // from that corner, so their widest heights in the column are found there.
  double a = (filler->x + 1) / static_cast<double>(NUM_CP_BUCKETS) - 0.5 - x0;
  int32_t x1b = fl((x1 + 0.5) * NUM_CP_BUCKETS), x2b = fl((x2 + 0.5) * NUM_CP_BUCKETS);
  double x1_into = x1 - (x1b / static_cast<double>(NUM_CP_BUCKETS) - 0.5);
  double x2_into = x2 - (x2b / static_cast<double>(NUM_CP_BUCKETS) - 0.5);
  PRUNER_SWITCH corner1, corner2;
  corner1.x = x1b;
  corner1.y = fl((y1 + 0.5) * NUM_CP_BUCKETS);
  corner2.x = x2b;
  corner2.y = fl((y2 + 0.5) * NUM_CP_BUCKETS);
  if (rising) {
    // When rising, the lower edge first falls across the line's end and then climbs along its
    // side, while the upper edge does the reverse. Each corner therefore takes over the other
    // edge's step. A slope of 1 is a step of 256, one bucket per column.
    filler->start_delta = -trunc_delta(c_over_s * 256);
    filler->end_delta = trunc_delta(s_over_c * 256);
    filler->y_start = fl((y0 - a * c_over_s + 0.5) * kYScale);
    filler->y_end = fl((y0 + a * s_over_c + 0.5) * kYScale);
    corner1.type = kStartSwitch;
    // Steps back from the corner to the left side of its column along the new edge, so that adding
    // one delta gives the height where the next column begins.
    corner1.y_init = fl((y1 - x1_into * s_over_c + 0.5) * kYScale);
    corner1.delta = filler->end_delta;
    corner2.type = kEndSwitch;
    corner2.y_init = fl((y2 + x2_into * c_over_s + 0.5) * kYScale);
    corner2.delta = filler->start_delta;
  } else {
    filler->start_delta = -trunc_delta(s_over_c * 256);
    filler->end_delta = trunc_delta(c_over_s * 256);
    filler->y_start = fl((y0 - a * s_over_c + 0.5) * kYScale);
    filler->y_end = fl((y0 + a * c_over_s + 0.5) * kYScale);
    corner1.type = kEndSwitch;
    corner1.y_init = fl((y1 + x1_into * s_over_c + 0.5) * kYScale);
    corner1.delta = filler->start_delta;
    corner2.type = kStartSwitch;
    corner2.y_init = fl((y2 - x2_into * c_over_s + 0.5) * kYScale);
    corner2.delta = filler->end_delta;
  }
  // next_fill looks only at the next switch, so they must be in order of x.
  if (x2 < x1) {
    sw[0] = corner2;
    sw[1] = corner1;
  } else {
    sw[0] = corner1;
    sw[1] = corner2;
  }
  sw[2].type = kLastSwitch;
  sw[2].x = fl((x3 + 0.5) * NUM_CP_BUCKETS);
  sw[2].y = sw[2].y_init = sw[2].delta = 0;
}

// The last switch's own column still has to be filled, so the walk is over only once x has gone
// past it.
bool filler_done(const PRUNER_FILLER* filler) {
  const PRUNER_SWITCH& sw = filler->switches[filler->next_switch];
  return sw.type == kLastSwitch && sw.x < filler->x;
}

// Gives the current column's rows and directions, then moves on one column. Call it only while
// filler_done is false.
void next_fill(PRUNER_FILLER* filler, PRUNER_FILL* fill) {
  fill->x = filler->x;
  fill->y_start = filler->y_start >> 8;
  fill->y_end = filler->y_end >> 8;
  fill->direction_start = filler->direction_start;
  fill->direction_end = filler->direction_end;
  // A loop, since both corners, and the end as well, can fall in one column of a steep or short
  // prototype.
  while (filler->next_switch < 3 && filler->switches[filler->next_switch].x <= filler->x) {
    const PRUNER_SWITCH& sw = filler->switches[filler->next_switch];
    fill->x = filler->x = sw.x;
    if (sw.type == kStartSwitch) {
      // In the corner's column the edge's extreme is the corner itself, so its bucket replaces the
      // stepped value.
      fill->y_start = sw.y;
      filler->start_delta = sw.delta;
      filler->y_start = sw.y_init;
    } else if (sw.type == kEndSwitch) {
      fill->y_end = sw.y;
      filler->end_delta = sw.delta;
      filler->y_end = sw.y_init;
    } else {
      break;
    }
    filler->next_switch++;
  }
  filler->x++;
  filler->y_start += filler->start_delta;
  filler->y_end += filler->end_delta;
}

}  // namespace

// `field(x, y, d)` raises one cell's field to `vote` where it is lower.
template <typename FIELD>
static void raise_cells(FIELD&& field, int x, int y_start, int y_end, int direction_start, int direction_end) {
  // A column off the page is counted in the nearest edge column, while rows off the page are cut
  // away; rows 25 to 30 become 25 to 23 and are dropped.
  x = limit(x, 0, NUM_CP_BUCKETS - 1);
  if (y_start < 0) y_start = 0;
  if (y_end > NUM_CP_BUCKETS - 1) y_end = NUM_CP_BUCKETS - 1;
  if (y_end < y_start) return;
  // The directions run from start to end, round past the last bucket when
  // the end comes first: one run up to the end or the last bucket, then the
  // rest from bucket 0.
  const int first = limit(direction_start, 0, NUM_CP_BUCKETS - 1);
  const int last = limit(direction_end, 0, NUM_CP_BUCKETS - 1);
  // Directions 22 to 1 run as 22, 23 and then 0, 1.
  const int upper = last >= first ? last : NUM_CP_BUCKETS - 1;
  for (int y = y_start; y <= y_end; ++y) {
    for (int d = first; d <= upper; ++d) field(x, y, d);
    if (last < first)
      for (int d = 0; d <= last; ++d) field(x, y, d);
  }
}

void RaiseClassPrunerCells(CLASS_PRUNER_TABLE* table, int word, int shift, uint32_t vote, int x, int y_start,
                           int y_end, int direction_start, int direction_end) {
  const uint32_t mask = 3u << shift, raised = vote << shift;
  raise_cells(
      [&](int cx, int cy, int cd) {
        uint32_t& cell = (*table)[cx][cy][cd][word];
        // A vote is only ever raised, so overlapping prototypes of a class leave the highest one,
        // and the neighbouring classes' fields in the word are kept.
        if ((cell & mask) < raised) cell = (cell & ~mask) | raised;
      },
      x, y_start, y_end, direction_start, direction_end);
}

// Learns one prototype into the class's 2-bit field, in the table and, when there are groups, in
// the same field there. An id out of range or a table not made yet leaves everything unchanged.
void MarkProtoInClassPruner(const FLOAT_PROTO* proto, int class_id, INTEGER_TEMPLATES* templates) {
  if (class_id < 0 || class_id >= MAX_NUM_CLASSES) return;
  CLASS_PRUNER_TABLE* table = templates->class_pruners[class_pruner_table_of(class_id)];
  if (!table) return;
  // Groups wanted but not made yet are made at the first prototype learnt:
  // a set nothing is learnt into is pruned from its empty tables.
  if (templates->keeps_pruner_groups && !templates->pruner_groups) PreparePrunerGroups(templates);
  int word = class_pruner_word_of(class_id), shift = class_pruner_shift_of(class_id);
  // The same field in the groups: this table's 64 bits of each cell.
  uint64_t* group = templates->pruner_groups ? PrunerGroupLane(templates, class_pruner_table_of(class_id)) : nullptr;
  // Word 1 with shift 6, for example, is bit 38 of the lane.
  const int group_shift = 32 * word + shift;
  // Three rectangles, each wider than the one before, give 3 votes near the prototype and 1 far
  // out. For direction 0.5 the direction buckets are 11 to 12, then 10 to 13, then 9 to 15.
  static const struct {
    uint32_t vote;
    float end_pad, side_pad, dir_pad;
  } kPasses[3] = {{3, 0.025f, 0.03f, 1.0f / 36}, {2, 0.025f, 0.06f, 2.0f / 36}, {1, 0.025f, 0.125f, 0.125f}};
  for (const auto& pass : kPasses) {
    PRUNER_FILLER filler;
    init_filler(&filler, proto, pass.end_pad, pass.side_pad, pass.dir_pad > 0.5f ? 0.5f : pass.dir_pad);
    // Far-off prototypes would walk many empty columns; a page has 24.
    for (int guard = 0; !filler_done(&filler) && guard < 4096; ++guard) {
      PRUNER_FILL fill;
      next_fill(&filler, &fill);
      RaiseClassPrunerCells(table, word, shift, pass.vote, fill.x, fill.y_start, fill.y_end, fill.direction_start,
                            fill.direction_end);
      if (!group) continue;
      const uint64_t mask = 3ull << group_shift, raised = static_cast<uint64_t>(pass.vote) << group_shift;
      raise_cells(
          [&](int cx, int cy, int cd) {
            uint64_t& cell = group[4 * ((cx * NUM_CP_BUCKETS + cy) * NUM_CP_BUCKETS + cd)];
            if ((cell & mask) < raised) cell = (cell & ~mask) | raised;
          },
          fill.x, fill.y_start, fill.y_end, fill.direction_start, fill.direction_end);
    }
  }
}

// Makes a deep copy that shares no block with the source. The counts are raised along the way so
// that FreeIntegerTemplates can clear up a partial copy, and *out is written only on success.
int CopyIntegerTemplatesData(const INTEGER_TEMPLATES* source, INTEGER_TEMPLATES** out) {
  INTEGER_TEMPLATES* copy = nullptr;
  if (NewIntegerTemplates(&copy) != ENGINE_OK) return ENGINE_NO_MEMORY;
  for (int t = 0; t < source->pruner_count; ++t) {
    if (!source->class_pruners[t]) continue;
    copy->class_pruners[t] =
        static_cast<CLASS_PRUNER_TABLE*>(intproto_copy_block(source->class_pruners[t], sizeof(CLASS_PRUNER_TABLE)));
    copy->pruner_count = t + 1;
    if (!copy->class_pruners[t]) {
      FreeIntegerTemplates(copy);
      return ENGINE_NO_MEMORY;
    }
  }
  // Missing tables at the end were skipped above, so the full count is set here.
  copy->pruner_count = source->pruner_count;
  // Lack of memory for the groups does not fail the copy: with keeps_pruner_groups copied as well,
  // the first prototype learnt makes them from the tables.
  if (source->pruner_groups) {
    copy->pruner_groups =
        static_cast<uint64_t*>(intproto_copy_block(source->pruner_groups, PrunerGroupBytes(source->pruner_count)));
  }
  copy->keeps_pruner_groups = source->keeps_pruner_groups;
  copy->pruners_on_demand = source->pruners_on_demand;
  for (int c = 0; c < source->class_count; ++c) {
    const INTEGER_CLASS* from = source->classes[c];
    // Counted before the slot is filled; a null class stays null in the copy, so ids keep their
    // places.
    copy->class_count = c + 1;
    if (!from) continue;
    INTEGER_CLASS* to = static_cast<INTEGER_CLASS*>(template_block(sizeof(INTEGER_CLASS)));
    if (!to) {
      FreeIntegerTemplates(copy);
      return ENGINE_NO_MEMORY;
    }
    copy->classes[c] = to;
    to->proto_count = from->proto_count;
    to->config_count = from->config_count;
    memcpy(to->config_lengths, from->config_lengths, sizeof(to->config_lengths));
    to->font_set_id = from->font_set_id;
    if (from->proto_set_count > 0) {
      size_t bytes = static_cast<size_t>(from->proto_set_count) * PROTOS_PER_PROTO_SET;
      to->proto_lengths = static_cast<uint8_t*>(intproto_copy_block(from->proto_lengths, bytes));
      if (!to->proto_lengths) {
        FreeIntegerTemplates(copy);
        return ENGINE_NO_MEMORY;
      }
    }
    for (int s = 0; s < from->proto_set_count; ++s) {
      to->proto_sets[s] =
          static_cast<INTEGER_PROTO_SET*>(intproto_copy_block(from->proto_sets[s], sizeof(INTEGER_PROTO_SET)));
      if (!to->proto_sets[s]) {
        FreeIntegerTemplates(copy);
        return ENGINE_NO_MEMORY;
      }
      to->proto_set_count = static_cast<uint8_t>(s + 1);
    }
  }
  copy->class_count = source->class_count;
  *out = copy;
  return ENGINE_OK;
}

int CopyIntegerTemplates(Classifier* destination, const Classifier* source, const INTEGER_TEMPLATES* templates,
                         INTEGER_TEMPLATES** out) {
  if (!destination || !source || !templates || !out) return VK_ERR_INVALID_PARAMETER;
  int status = CopyIntegerTemplatesData(templates, out);
  if (status != ENGINE_OK) return status;
  // The copied classes keep their font_set_id values, which index the source's font tables, so the
  // destination needs those tables too. They are left alone when the copy fails.
  BorrowTemplateFonts(destination, source);
  return ENGINE_OK;
}

void BorrowTemplateFonts(Classifier* destination, const Classifier* source) {
  destination->font_info_table.borrow(source->font_info_table);
  destination->font_set_table.borrow(source->font_set_table);
}
