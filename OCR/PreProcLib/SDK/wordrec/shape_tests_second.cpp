// Bindings of the shape tests the second rule block calls.
#include "Engine/sdk_instance.h"
#include "wordrec/bar_arm_tests.h"
#include "wordrec/bowl_letter_tests.h"
#include "wordrec/bowl_stem_tests.h"
#include "wordrec/diagonal_stroke_tests.h"
#include "wordrec/dot_stem_tests.h"
#include "wordrec/hole_pair_tests.h"
#include "wordrec/open_bowl_tests.h"
#include "wordrec/arch_leg_tests.h"
#include "wordrec/three_five_s_tests.h"
#include "wordrec/two_z_tests.h"
#include "wordrec/f_tests.h"
#include "wordrec/hole_band_tests.h"
#include "wordrec/ink_sum_tests.h"
#include "wordrec/m_tests.h"
#include "wordrec/ring_tests.h"
#include "wordrec/seven_tests.h"
#include "wordrec/shape_cuts.h"
#include "wordrec/shape_test_table.h"
#include "wordrec/split_finders.h"
#include "wordrec/t_tests.h"
#include "wordrec/t_verdict.h"

namespace {

// Keeps the low 16 bits on ordinary two's complement targets: 300 passes unchanged, 40000 arrives
// as -25536. Box values therefore have to lie within -32768..32767 before they reach a wrapper.
int16_t s16(int32_t v) { return static_cast<int16_t>(v); }
// Expands to six arguments in the order the shape tests declare them, so extra arguments can
// follow it in a call. The parameter is substituted unparenthesised and six times over, so pass a
// plain pointer name, not an expression.
#define INSTANCE_ARGS(a) a->instance, a->outline, s16(a->left), s16(a->bottom), s16(a->width), s16(a->height)

// Wrappers of this plain form give every test the one signature the table stores; the result goes
// back unchanged, and `out`, `out2` and `a` are ignored.
int t97(const SHAPE_TEST_ARGS* a) { return char_shape_test_97(INSTANCE_ARGS(a)); }
// The pair of outlines comes through `out`.
int t99(const SHAPE_TEST_ARGS* a) {
  // Here `out` is an input, unlike in the wrappers below that write through it. Without the pair
  // the test is not run and the answer is 0.
  if (!a->out) return 0;
  return char_shape_test_99(INSTANCE_ARGS(a), static_cast<CHOP_OUTLINE* const*>(a->out));
}
// The rejecting-path flag goes to `out` (an int32_t), null allowed.
int t140(const SHAPE_TEST_ARGS* a) {
  // A local takes the flag, so the test gets a valid address even when the caller passed no `out`,
  // and 0 is reported if the test leaves the flag alone.
  int32_t detached = 0;
  int r = char_shape_test_140(INSTANCE_ARGS(a), &detached);
  if (a->out) *static_cast<int32_t*>(a->out) = detached;
  return r;
}
int t141(const SHAPE_TEST_ARGS* a) { return char_shape_test_141(INSTANCE_ARGS(a)); }
int t146(const SHAPE_TEST_ARGS* a) { return char_shape_test_146(INSTANCE_ARGS(a)); }
// The flag is one byte wide here, against four in t140. `out` is untyped, so the caller must point
// it at storage of the width this particular test writes.
int t155(const SHAPE_TEST_ARGS* a) {
  uint8_t flag = 0;
  int r = char_shape_test_155(INSTANCE_ARGS(a), &flag);
  if (a->out) *static_cast<uint8_t*>(a->out) = flag;
  return r;
}
int t189(const SHAPE_TEST_ARGS* a) { return char_shape_test_189(INSTANCE_ARGS(a)); }
int t191(const SHAPE_TEST_ARGS* a) { return char_shape_test_191(INSTANCE_ARGS(a)); }
int t194(const SHAPE_TEST_ARGS* a) { return char_shape_test_194(INSTANCE_ARGS(a)); }
int t197(const SHAPE_TEST_ARGS* a) { return char_shape_test_197(INSTANCE_ARGS(a)); }
// a = long legs; the mid-height crossing count goes to `out` (an int16_t).
int t228(const SHAPE_TEST_ARGS* a) {
  // Starts at 0 so the caller never reads an unset count.
  int16_t count = 0;
  int r = char_shape_test_228(INSTANCE_ARGS(a), a->a != 0, &count);
  if (a->out) *static_cast<int16_t*>(a->out) = count;
  return r;
}

int t114(const SHAPE_TEST_ARGS* a) { return char_shape_test_114(INSTANCE_ARGS(a)); }
int t122(const SHAPE_TEST_ARGS* a) { return char_shape_test_122(INSTANCE_ARGS(a)); }
// `a` is cut to its low byte: 255 survives, 256 becomes 0.
int t144(const SHAPE_TEST_ARGS* a) { return char_shape_test_144(INSTANCE_ARGS(a), static_cast<uint8_t>(a->a)); }
int t181(const SHAPE_TEST_ARGS* a) { return char_shape_test_181(INSTANCE_ARGS(a)); }
int t184(const SHAPE_TEST_ARGS* a) { return char_shape_test_184(INSTANCE_ARGS(a)); }
int t196(const SHAPE_TEST_ARGS* a) { return char_shape_test_196(INSTANCE_ARGS(a)); }
int t229(const SHAPE_TEST_ARGS* a) { return char_shape_test_229(INSTANCE_ARGS(a)); }
int t98(const SHAPE_TEST_ARGS* a) { return char_shape_test_98(INSTANCE_ARGS(a)); }
int t108(const SHAPE_TEST_ARGS* a) { return char_shape_test_108(INSTANCE_ARGS(a)); }
int t131(const SHAPE_TEST_ARGS* a) { return char_shape_test_131(INSTANCE_ARGS(a)); }
int t153(const SHAPE_TEST_ARGS* a) { return char_shape_test_153(INSTANCE_ARGS(a)); }
int t158(const SHAPE_TEST_ARGS* a) { return char_shape_test_158(INSTANCE_ARGS(a)); }
int t159(const SHAPE_TEST_ARGS* a) { return char_shape_test_159(INSTANCE_ARGS(a)); }
int t205(const SHAPE_TEST_ARGS* a) { return char_shape_test_205(INSTANCE_ARGS(a)); }
// The s/5 test hands back its two flags through `out` and `out2` (bytes).
int t230(const SHAPE_TEST_ARGS* a) {
  char s_flag = 0, five_flag = 0;
  int r = char_shape_test_230(INSTANCE_ARGS(a), &s_flag, &five_flag);
  // Each output is checked separately, so a caller may ask for either flag alone.
  if (a->out) *static_cast<uint8_t*>(a->out) = static_cast<uint8_t>(s_flag);
  if (a->out2) *static_cast<uint8_t*>(a->out2) = static_cast<uint8_t>(five_flag);
  return r;
}
// These take the instance as a scratch area.
#define MUTABLE_ARGS(a) const_cast<sdk_instance*>(a->instance), a->outline, s16(a->left), s16(a->bottom), \
                        s16(a->width), s16(a->height)
// The const is cast away because these tests may write to the instance. It must be an object that
// was not created const, and its scratch contents can differ after the call.
int t2(const SHAPE_TEST_ARGS* a) { return char_shape_test_2(MUTABLE_ARGS(a)); }
int t4(const SHAPE_TEST_ARGS* a) { return char_shape_test_4(MUTABLE_ARGS(a)); }
// Any true result becomes exactly 1, so callers cannot tell different true values apart.
int t47(const SHAPE_TEST_ARGS* a) { return char_shape_test_47(MUTABLE_ARGS(a)) ? 1 : 0; }

}  // namespace

// Stores each wrapper at the index equal to its test number, which is how a caller selects it.
// Slots not named here keep their previous content, so the table has to be initialised elsewhere.
// The indices are distinct, so the order of the assignments does not matter.
void bind_second_block_tests(SHAPE_TEST_TABLE* t) {
  t->tests[97] = t97;
  t->tests[99] = t99;
  t->tests[140] = t140;
  t->tests[141] = t141;
  t->tests[146] = t146;
  t->tests[155] = t155;
  t->tests[189] = t189;
  t->tests[191] = t191;
  t->tests[194] = t194;
  t->tests[197] = t197;
  t->tests[228] = t228;
  t->tests[2] = t2;
  t->tests[4] = t4;
  t->tests[47] = t47;
  t->tests[114] = t114;
  t->tests[122] = t122;
  t->tests[144] = t144;
  t->tests[181] = t181;
  t->tests[184] = t184;
  t->tests[196] = t196;
  t->tests[229] = t229;
  t->tests[98] = t98;
  t->tests[108] = t108;
  t->tests[131] = t131;
  t->tests[153] = t153;
  t->tests[158] = t158;
  t->tests[159] = t159;
  t->tests[205] = t205;
  // The highest index written here; the array needs at least 231 entries.
  t->tests[230] = t230;
}
