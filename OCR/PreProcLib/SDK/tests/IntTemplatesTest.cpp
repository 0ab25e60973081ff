// Integer templates: class and prototype growth, quantising, and the marks a
// prototype leaves in the prototype and class pruners.
#include <gtest/gtest.h>
#include <string.h>

#include <memory>

#include "classify/intproto.h"
#include "proto_builders.h"
#include "vkkrn_memory.h"

namespace {

// Classes are appended in rising order from 0, since AppendIntegerClass ignores an id that isn't
// next. Each starts with one prototype set and no appended prototypes.
INTEGER_TEMPLATES* TemplatesWithClasses(int count) {
  INTEGER_TEMPLATES* t = nullptr;
  EXPECT_EQ(NewIntegerTemplates(&t), 1);
  for (int c = 0; c < count; ++c) {
    INTEGER_CLASS* cls = nullptr;
    EXPECT_EQ(NewIntegerClass(1, 1, &cls), 1);
    EXPECT_EQ(AppendIntegerClass(t, c, cls), 1);
  }
  return t;
}

// The class pruner's fill of one column as first written: each row walks
// the directions one by one, round the circle, until the end bucket.
void RaiseCellsOneByOne(CLASS_PRUNER_TABLE* table, int word, int shift, uint32_t vote, int column, int y_start,
                        int y_end, int direction_start, int direction_end) {
  // An outside column moves to the nearest edge, so -3 fills column 0 and 26 fills column 23. Rows
  // are cut instead: 20..30 becomes 20..23, and 9..3 fills nothing.
  int x = column < 0 ? 0 : (column > NUM_CP_BUCKETS - 1 ? NUM_CP_BUCKETS - 1 : column);
  if (y_start < 0) y_start = 0;
  if (y_end > NUM_CP_BUCKETS - 1) y_end = NUM_CP_BUCKETS - 1;
  if (y_end < y_start) return;
  for (int y = y_start; y <= y_end; ++y) {
    // The end test sits after the body because the range may wrap: 22 to 1 visits 22, 23, 0 and 1,
    // and equal ends visit one bucket.
    for (int d = direction_start;; d = (d + 1) % NUM_CP_BUCKETS) {
      uint32_t& cell = (*table)[x][y][d][word];
      // A cell is raised but never lowered: a vote of 2 leaves a 3 alone. The two-bit field is
      // cleared before the new vote goes in, so no old bit survives and the neighbouring fields
      // stay as they were.
      if (((cell >> shift) & 3u) < vote) cell = (cell & ~(3u << shift)) | (vote << shift);
      if (d == direction_end) break;
    }
  }
}

TEST(IntTemplatesTest, ClassPrunerFillsEqualTheCellByCellFill) {
  // The table is an array type, which std::make_unique can't create with a fixed bound, so a
  // struct wraps it. At 110,592 bytes each, the two tables are better off the stack, and they
  // start zeroed.
  struct PRUNER {
    CLASS_PRUNER_TABLE cells;
  };
  auto ours = std::make_unique<PRUNER>(), theirs = std::make_unique<PRUNER>();
  CLASS_PRUNER_TABLE* table = &ours->cells;
  CLASS_PRUNER_TABLE* reference = &theirs->cells;
  uint32_t seed = 91;
  auto next = [&]() {
    // The fixed seed makes the sequence of calls repeatable. The low bits of such a generator
    // repeat quickly, so the lowest eight are dropped.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  // Rows clipped at both ends, one row, none (end before start); columns
  // outside the table are clipped too.
  const int rows[][2] = {{3, 9}, {-4, 2}, {20, 30}, {7, 7}, {9, 3}, {0, 23}};
  int calls = 0, differ = 0;
  for (int start = 0; start < NUM_CP_BUCKETS; ++start) {
    for (int end = 0; end < NUM_CP_BUCKETS; ++end) {
      // Fresh noise now and then, so raises land on every vote.
      if (calls % 97 == 0) {
        uint32_t* cells = &(*table)[0][0][0][0];
        // One result has 24 bits; a second one shifted by 16 fills the top eight as well.
        for (size_t i = 0; i < sizeof(CLASS_PRUNER_TABLE) / sizeof(uint32_t); ++i) cells[i] = next() ^ (next() << 16);
        memcpy(reference, table, sizeof(CLASS_PRUNER_TABLE));
      }
      // Since 7 leaves 1 when divided by 6, the row range steps with start + end: start 2 and end
      // 3 give 17 % 6 = 5, the full range 0..23.
      const auto& r = rows[(start * 7 + end) % 6];
      // Columns run from -3 to 26, past both edges of the 24-column table.
      const int column = static_cast<int>(next() % 30) - 3;
      const int word = static_cast<int>(next() % WERDS_PER_CP_VECTOR), shift = 2 * static_cast<int>(next() % 16);
      const uint32_t vote = 1 + next() % 3;
      RaiseClassPrunerCells(table, word, shift, vote, column, r[0], r[1], start, end);
      RaiseCellsOneByOne(reference, word, shift, vote, column, r[0], r[1], start, end);
      ++calls;
      // The tables carry over from call to call, so one wrong fill can go on counting until the
      // next fresh noise. The first five reports are therefore the useful ones.
      if (memcmp(table, reference, sizeof(CLASS_PRUNER_TABLE)) != 0 && ++differ <= 5)
        ADD_FAILURE() << "directions " << start << ".." << end << " rows " << r[0] << ".." << r[1] << " column "
                      << column << " word " << word << " shift " << shift << " vote " << vote;
    }
  }
  EXPECT_EQ(differ, 0);
  EXPECT_EQ(calls, NUM_CP_BUCKETS * NUM_CP_BUCKETS);
}

TEST(IntTemplatesTest, ClassPrunerTablesComePerThirtyTwoClasses) {
  INTEGER_TEMPLATES* t = TemplatesWithClasses(1);
  EXPECT_EQ(t->pruner_count, 1);
  FreeIntegerTemplates(t);
  t = TemplatesWithClasses(33);
  EXPECT_EQ(t->pruner_count, 2);
  EXPECT_NE(t->class_pruners[1], nullptr);

  // Out of order: reported and ignored.
  INTEGER_CLASS* stray = nullptr;
  ASSERT_EQ(NewIntegerClass(1, 1, &stray), 1);
  // The status is 1 even though the class isn't taken, so it stays with the caller, who frees it
  // below.
  EXPECT_EQ(AppendIntegerClass(t, 40, stray), 1);
  EXPECT_EQ(t->class_count, 33);
  EXPECT_EQ(t->classes[40], nullptr);
  FreeIntegerClass(stray);
  FreeIntegerTemplates(t);
}

TEST(IntTemplatesTest, FailedTableRequestLeavesNoCountedTable) {
  // Thirty-two classes fill the first pruner table exactly, so the next append has to request
  // another.
  INTEGER_TEMPLATES* t = TemplatesWithClasses(32);
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(1, 1, &cls), 1);
  int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + 1024);  // no room for a 110,592-byte table
  // Status 2 reports the failed request. The class still belongs to the caller and the counts are
  // untouched, so the same append can be repeated once the limit is restored.
  EXPECT_EQ(AppendIntegerClass(t, 32, cls), 2);
  V_SetMemoryLimit(limit);
  EXPECT_EQ(t->pruner_count, 1);
  EXPECT_EQ(t->class_count, 32);
  EXPECT_EQ(AppendIntegerClass(t, 32, cls), 1);  // with memory it goes in
  EXPECT_EQ(t->pruner_count, 2);
  FreeIntegerTemplates(t);
}

TEST(IntTemplatesTest, PrototypesGrowBySetsUpTo512) {
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(0, 0, &cls), 1);
  EXPECT_EQ(cls->proto_set_count, 0);
  int id = 0;
  // A set holds 64 prototypes, so ids 0 to 63 share the first and id 64 opens the second.
  for (int i = 0; i < 64; ++i) ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  EXPECT_EQ(id, 63);
  EXPECT_EQ(cls->proto_set_count, 1);
  ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  EXPECT_EQ(id, 64);
  EXPECT_EQ(cls->proto_set_count, 2);
  for (int i = 65; i < 512; ++i) ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  EXPECT_EQ(id, 511);
  // A full class is not an error status: the call returns 1 and signals the refusal through id -1,
  // so callers must look at the id before using it.
  ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(cls->proto_count, 512);
  FreeIntegerClass(cls);
}

TEST(IntTemplatesTest, FailedSetRequestLeavesTheClassAsItWas) {
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(64, 1, &cls), 1);
  int id = 0;
  for (int i = 0; i < 64; ++i) ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  int64_t limit = V_GetMemoryLimit();
  V_SetMemoryLimit(V_GetMemoryInUse() + 256);  // room for the lengths, not for a set
  EXPECT_EQ(AppendIntegerProto(cls, &id), 2);
  V_SetMemoryLimit(limit);
  // The counts must not move although the lengths may already have grown; otherwise the retry
  // would skip id 64 or count a set that doesn't exist.
  EXPECT_EQ(cls->proto_count, 64);
  EXPECT_EQ(cls->proto_set_count, 1);
  ASSERT_EQ(AppendIntegerProto(cls, &id), 1);
  EXPECT_EQ(id, 64);
  EXPECT_EQ(cls->proto_set_count, 2);
  FreeIntegerClass(cls);
}

TEST(IntTemplatesTest, QuantisingAndConfigurations) {
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(2, 1, &cls), 1);
  int a, b;
  AppendIntegerProto(cls, &a);
  AppendIntegerProto(cls, &b);
  // The arguments are x, y, direction as a fraction of a turn, and length. The line satisfies A*x
  // + B*y + C = 0: here -1 * 0.25 + 0.25.
  FLOAT_PROTO horizontal = Proto(0.5f, 0.25f, 0.0f, 0.12f);
  EXPECT_FLOAT_EQ(horizontal.A, 0.0f);
  EXPECT_FLOAT_EQ(horizontal.B, -1.0f);
  EXPECT_FLOAT_EQ(horizontal.C, 0.25f);
  QuantiseProto(&horizontal, a, cls);
  const INTEGER_PROTO* p = proto_for_id(cls, a);
  EXPECT_EQ(p->A, 0);
  EXPECT_EQ(p->B, 255);  // 256 limited
  // C is scaled by 128: 0.25 gives 32. A uses the same factor below, where 0.7071 gives 90.5, cut
  // to 90.
  EXPECT_EQ(p->C, 32);
  EXPECT_EQ(p->direction, 0);
  // Lengths count in units of 0.05: 0.12 is 2.4 units, stored as 2, and the 10.0 below is 200.
  EXPECT_EQ(cls->proto_lengths[a], 2);
  FLOAT_PROTO diagonal = Proto(0.0f, 0.0f, 0.125f, 10.0f);
  EXPECT_NEAR(diagonal.A, 0.7071f, 1e-4);
  EXPECT_NEAR(diagonal.B, -0.7071f, 1e-4);
  QuantiseProto(&diagonal, b, cls);
  EXPECT_EQ(proto_for_id(cls, b)->A, 90);
  // Directions are in 256ths of a turn, so 0.125 becomes 32.
  EXPECT_EQ(proto_for_id(cls, b)->direction, 32);
  EXPECT_EQ(cls->proto_lengths[b], 200);
  int config = AppendIntegerConfig(cls);
  EXPECT_EQ(config, 0);
  uint32_t bits[1] = {0x3};
  SetConfigOfProtos(bits, config, cls);
  // Both bits of 0x3 are set, so the configuration's length is 2 + 200.
  EXPECT_EQ(cls->config_lengths[0], 202);
  EXPECT_EQ(proto_for_id(cls, a)->configs[0], 1u);
  FreeIntegerClass(cls);
}

TEST(IntTemplatesTest, CircularDirectionMarkWraps) {
  INTEGER_CLASS* cls = nullptr;
  ASSERT_EQ(NewIntegerClass(1, 1, &cls), 1);
  int id;
  AppendIntegerProto(cls, &id);
  FLOAT_PROTO p = Proto(0.0f, 0.0f, 0.98f, 0.1f);
  MarkProtoInProtoPruner(&p, id, cls);
  for (int bucket = 0; bucket < NUM_PP_BUCKETS; ++bucket) {
    bool marked = cls->proto_sets[0]->pruner[PRUNER_DIRECTION][bucket][0] & 1u;
    // Direction 0.98 is 62.7 in 64 buckets, and the mark reaches about eight buckets each way:
    // from 54 up to 63 and, past the wrap, from 0 to 6.
    EXPECT_EQ(marked, bucket >= 54 || bucket <= 6) << bucket;
  }
  FreeIntegerClass(cls);
}

TEST(IntTemplatesTest, ClassPrunerVotesOnlyGrow) {
  INTEGER_TEMPLATES* t = TemplatesWithClasses(3);
  FLOAT_PROTO first = Proto(0.0f, 0.0f, 0.0f, 0.2f);
  MarkProtoInClassPruner(&first, 2, t);
  // Feature cell of the prototype's centre: x, y bucket 12, direction 0.
  EXPECT_EQ(class_pruner_vote(t, 2, 12, 12, 0), 3);
  EXPECT_EQ(class_pruner_vote(t, 1, 12, 12, 0), 0);
  std::vector<int> before;
  for (int y = 0; y < 24; ++y) before.push_back(class_pruner_vote(t, 2, 12, y, 0));
  FLOAT_PROTO nearby = Proto(0.0f, 0.1f, 0.0f, 0.2f);  // its weakest pass reaches y = 0
  MarkProtoInClassPruner(&nearby, 2, t);
  // The second prototype votes weakly on cells the first may have marked strongly, so this column
  // would drop if marking overwrote votes instead of raising them.
  for (int y = 0; y < 24; ++y) EXPECT_GE(class_pruner_vote(t, 2, 12, y, 0), before[y]) << y;
  EXPECT_EQ(class_pruner_vote(t, 2, 12, 12, 0), 3);

  // Vertical, rising and falling prototypes vote at their centres.
  struct {
    float direction;
    int d_bucket;
  } cases[] = {{0.25f, 6}, {0.2f, 4}, {0.9f, 21}};
  for (const auto& c : cases) {
    INTEGER_TEMPLATES* u = TemplatesWithClasses(1);
    FLOAT_PROTO p = Proto(0.1f, -0.1f, c.direction, 0.3f);
    MarkProtoInClassPruner(&p, 0, u);
    int x = static_cast<int>((0.1f + 0.5f) * 24), y = static_cast<int>((-0.1f + 0.5f) * 24);
    EXPECT_EQ(class_pruner_vote(u, 0, x, y, c.d_bucket), 3) << c.direction;
    // Twelve buckets further is the opposite direction, wrapped round the circle: 21 becomes 33 %
    // 24 = 9.
    EXPECT_EQ(class_pruner_vote(u, 0, x, y, (c.d_bucket + 12) % 24), 0) << c.direction;
    FreeIntegerTemplates(u);
  }
  FreeIntegerTemplates(t);
}

TEST(IntTemplatesTest, CopyIsDeep) {
  INTEGER_TEMPLATES* t = TemplatesWithClasses(2);
  FLOAT_PROTO p = Proto(0.0f, 0.0f, 0.0f, 0.2f);
  MarkProtoInClassPruner(&p, 1, t);
  INTEGER_TEMPLATES* copy = nullptr;
  ASSERT_EQ(CopyIntegerTemplatesData(t, &copy), 1);
  EXPECT_EQ(copy->class_count, 2);
  EXPECT_NE(copy->class_pruners[0], t->class_pruners[0]);
  EXPECT_EQ(class_pruner_vote(copy, 1, 12, 12, 0), 3);
  // The source is freed before the copy is read again, so a class the two still shared would be
  // read after its release.
  FreeIntegerTemplates(t);
  EXPECT_EQ(copy->classes[1]->proto_set_count, 1);
  FreeIntegerTemplates(copy);
}

}  // namespace
