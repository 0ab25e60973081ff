// Integer templates: per class quantised line-segment prototypes grouped
// into configurations, with the class pruner and prototype pruner look-up
// tables that the matcher reads. The bit layouts are binding for the matcher
// and the stored file.
#ifndef ENGINE_INTPROTO_H
#define ENGINE_INTPROTO_H

#include <stddef.h>
#include <stdint.h>

#include "classify/protos.h"

class Classifier;

constexpr int MAX_NUM_CLASSES = 8192;
constexpr int MAX_NUM_CLASS_PRUNERS = 256;
constexpr int CLASSES_PER_PRUNER = 32;
constexpr int MAX_NUM_PROTOS = 512;
constexpr int PROTOS_PER_PROTO_SET = 64;
constexpr int MAX_NUM_PROTO_SETS = 8;
constexpr int MAX_NUM_CONFIGS = 64;
constexpr int NUM_CP_BUCKETS = 24;
constexpr int NUM_PP_BUCKETS = 64;
constexpr int NUM_PP_PARAMS = 3;
constexpr int WERDS_PER_CP_VECTOR = 2;
constexpr int WERDS_PER_PP_VECTOR = 2;
constexpr int WERDS_PER_CONFIG_VEC = 2;
constexpr int PRUNER_X = 0, PRUNER_Y = 1, PRUNER_DIRECTION = 2;

typedef uint32_t CLASS_PRUNER_TABLE[NUM_CP_BUCKETS][NUM_CP_BUCKETS][NUM_CP_BUCKETS][WERDS_PER_CP_VECTOR];
typedef uint32_t PROTO_PRUNER_TABLE[NUM_PP_PARAMS][NUM_PP_BUCKETS][WERDS_PER_PP_VECTOR];

struct INTEGER_PROTO {
  int8_t A;
  uint8_t B;
  int8_t C;
  uint8_t direction;
  uint32_t configs[WERDS_PER_CONFIG_VEC];
};

struct INTEGER_PROTO_SET {
  PROTO_PRUNER_TABLE pruner;
  INTEGER_PROTO protos[PROTOS_PER_PROTO_SET];
};

struct INTEGER_CLASS {
  uint16_t proto_count;
  uint8_t proto_set_count;
  uint8_t config_count;
  INTEGER_PROTO_SET* proto_sets[MAX_NUM_PROTO_SETS];
  uint8_t* proto_lengths;  // 64 per set in use
  uint16_t config_lengths[MAX_NUM_CONFIGS];
  int32_t font_set_id;
};

struct INTEGER_TEMPLATES {
  int32_t class_count;
  int32_t pruner_count;
  INTEGER_CLASS* classes[MAX_NUM_CLASSES];
  CLASS_PRUNER_TABLE* class_pruners[MAX_NUM_CLASS_PRUNERS];
  // The class pruner's tables four side by side (a cell's 8 bytes of each
  // table in 32 bytes, so one load serves four tables); null when not made.
  // Once made they follow every change the template functions make (a
  // table written directly leaves them stale). keeps_pruner_groups: made
  // (again) by MarkProtoInClassPruner when missing.
  uint64_t* pruner_groups;
  bool keeps_pruner_groups;
  // The class pruner tables are counted as classes are appended but made
  // only by MakeClassPrunerTables (an adapted set nothing is learnt into
  // keeps none: its pruner finds no class, as from zero tables where a zero
  // cell votes nothing).
  bool pruners_on_demand;
};

// Class-pruner field of class c: table c / 32, word (c % 32) / 16, bits at 2 * (c % 16).
inline int class_pruner_table_of(int class_id) { return class_id / CLASSES_PER_PRUNER; }
inline int class_pruner_word_of(int class_id) { return (class_id % CLASSES_PER_PRUNER) / 16; }
inline int class_pruner_shift_of(int class_id) { return 2 * (class_id % 16); }

// Template memory: zeroed kernel blocks, counted in the kernel's accounting
// and refused under its limit like every engine allocation.
void* template_block(size_t bytes);
void* template_regrow(void* block, size_t old_bytes, size_t new_bytes);
void template_free(void* block);

int NewIntegerTemplates(INTEGER_TEMPLATES** out);
void FreeIntegerTemplates(INTEGER_TEMPLATES* templates);
int NewIntegerClass(int max_protos, int max_configs, INTEGER_CLASS** out);
void FreeIntegerClass(INTEGER_CLASS* cls);
int AppendIntegerClass(INTEGER_TEMPLATES* templates, int class_id, INTEGER_CLASS* cls);
// The zeroed tables still missing of templates made with pruners_on_demand,
// after which tables are made as classes are appended; ENGINE_OK, or
// ENGINE_NO_MEMORY with nothing changed.
int MakeClassPrunerTables(INTEGER_TEMPLATES* templates);
int AppendIntegerConfig(INTEGER_CLASS* cls);
int AppendIntegerProto(INTEGER_CLASS* cls, int* proto_id);
// Adds one zeroed prototype set; 1, or 2 (nothing changed) when out of memory.
int AddIntegerProtoSet(INTEGER_CLASS* cls);
void QuantiseProto(const FLOAT_PROTO* proto, int proto_id, INTEGER_CLASS* cls);
void SetConfigOfProtos(const uint32_t* proto_bits, int config, INTEGER_CLASS* cls);
void MarkProtoInProtoPruner(const FLOAT_PROTO* proto, int proto_id, INTEGER_CLASS* cls);
void MarkProtoInClassPruner(const FLOAT_PROTO* proto, int class_id, INTEGER_TEMPLATES* templates);
constexpr int kClassPrunerCells = NUM_CP_BUCKETS * NUM_CP_BUCKETS * NUM_CP_BUCKETS;
// Table t's 64 bits of the groups' first cell (cell k's are 4 * k further).
inline uint64_t* PrunerGroupLane(const INTEGER_TEMPLATES* templates, int t) {
  return templates->pruner_groups + static_cast<size_t>(t / 4) * kClassPrunerCells * 4 + t % 4;
}
// The bytes of the groups of `tables` tables (a last partial group whole).
inline size_t PrunerGroupBytes(int tables) {
  return static_cast<size_t>(tables + 3) / 4 * kClassPrunerCells * 4 * sizeof(uint64_t);
}
// Makes templates->pruner_groups from the tables and sets
// keeps_pruner_groups (left null when memory is short: the pruner reads the
// tables one by one then).
void PreparePrunerGroups(INTEGER_TEMPLATES* templates);
void DropPrunerGroups(INTEGER_TEMPLATES* templates);
// Raises one class's 2-bit vote to at least `vote` in column x, rows
// y_start..y_end and directions direction_start..direction_end (round the
// circle when the end is the smaller); rows and the column are clipped to
// the table.
void RaiseClassPrunerCells(CLASS_PRUNER_TABLE* table, int word, int shift, uint32_t vote, int x, int y_start,
                           int y_end, int direction_start, int direction_end);
// Deep copy of the templates (the font tables are the caller's).
int CopyIntegerTemplatesData(const INTEGER_TEMPLATES* source, INTEGER_TEMPLATES** out);
// Deep copy of a classifier's static templates; the destination classifier
// then looks its fonts up in the source's tables, which the source alone
// releases (so the source must outlive the destination's use of them).
int CopyIntegerTemplates(Classifier* destination, const Classifier* source, const INTEGER_TEMPLATES* templates,
                         INTEGER_TEMPLATES** out);
// The destination looks its fonts up in the source's tables (as above).
void BorrowTemplateFonts(Classifier* destination, const Classifier* source);

inline INTEGER_PROTO* proto_for_id(INTEGER_CLASS* cls, int id) {
  return &cls->proto_sets[id / PROTOS_PER_PROTO_SET]->protos[id % PROTOS_PER_PROTO_SET];
}
inline int class_pruner_vote(const INTEGER_TEMPLATES* templates, int class_id, int x, int y, int d) {
  const CLASS_PRUNER_TABLE* table = templates->class_pruners[class_pruner_table_of(class_id)];
  if (!table) return 0;
  return ((*table)[x][y][d][class_pruner_word_of(class_id)] >> class_pruner_shift_of(class_id)) & 3;
}

#endif
