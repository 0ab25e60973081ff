// The shape tests the rule bases call, by number, through one table: the
// built-in table binds each number to its test, and a caller (a test
// harness, a tuning run) may install its own. A number nothing is bound to
// answers 0, which no rule reads as a confirmation.
#ifndef ENGINE_SHAPE_TEST_TABLE_H
#define ENGINE_SHAPE_TEST_TABLE_H

#include <stdint.h>

struct CHOP_OUTLINE;
struct sdk_instance;

struct SHAPE_TEST_ARGS {
  const sdk_instance* instance;
  const CHOP_OUTLINE* outline;  // the blob's first outline (or the outlines a rule picked)
  int32_t left, bottom, width, height;
  int32_t a, b;          // further integer arguments (modes, columns, rows, ranges)
  void* out;             // further outputs (edge grid, result byte, ...)
  void* out2;
  void* context;         // the table's own context
  int32_t number;        // the test asked for
};

typedef int (*SHAPE_TEST_FN)(const SHAPE_TEST_ARGS* args);

constexpr int kShapeTestCount = 270;

struct SHAPE_TEST_TABLE {
  SHAPE_TEST_FN tests[kShapeTestCount];
  void* context;
};

const SHAPE_TEST_TABLE* builtin_shape_tests();
// Binds the tests of the second rule block into t.
void bind_second_block_tests(SHAPE_TEST_TABLE* t);
// Binds the other shape tests the rule bases call; the numbers it binds.
void bind_rule_base_tests(SHAPE_TEST_TABLE* t);
extern const int kRuleBaseTestNumbers[];
extern const int kRuleBaseTestCount;
// Runs test `number` of the instance's table; the result's low byte, or 0.
int run_shape_test(const sdk_instance* instance, int number, SHAPE_TEST_ARGS args);

#endif
