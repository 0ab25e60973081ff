/*
 * Lets rule code run a shape test by number, whatever that test's own parameter list looks like.
 * Small adapters with one common signature unpack the shared argument record, narrow the box to 16
 * bits and call the real test. The built-in table is filled during static initialisation, first
 * with the adapters here and then by two binder functions. At run time a number goes through
 * run_shape_test, which picks the instance's table or the built-in one, stamps the record and
 * masks the result to a byte. Outputs that don't fit in that byte travel through the record's out
 * pointer.
 */
#include "wordrec/shape_test_table.h"

#include "Engine/sdk_instance.h"
#include "wordrec/arch_leg_tests.h"
#include "wordrec/bar_arm_tests.h"
#include "wordrec/bowl_stem_tests.h"
#include "wordrec/dot_stem_tests.h"
#include "wordrec/f_tests.h"
#include "wordrec/hole_centre_tests.h"
#include "wordrec/hole_band_tests.h"
#include "wordrec/hole_pair_tests.h"
#include "wordrec/one_l_tests.h"
#include "wordrec/open_bowl_tests.h"
#include "wordrec/open_diagonal_tests.h"
#include "wordrec/outline_measures.h"
#include "wordrec/profile_features.h"
#include "wordrec/punctuation_tests.h"
#include "wordrec/ring_tests.h"
#include "wordrec/side_profile.h"
#include "wordrec/t_tests.h"
#include "wordrec/t_verdict.h"
#include "wordrec/three_five_s_tests.h"
#include "wordrec/zone_raster.h"

namespace {

// Keeps the low 16 bits, so a box value must lie in -32768 to 32767 to arrive unchanged; 40000
// would reach a test as -25536.
int16_t s16(int32_t v) { return static_cast<int16_t>(v); }

// Uses dot access, so an adapter holding a pointer passes (*a) with its own parentheses. A bare *a
// would expand to *a.instance, which dereferences the member instead of the record.
#define INSTANCE_FORM(a) a.instance, a.outline, s16(a.left), s16(a.bottom), s16(a.width), s16(a.height)
#define OUTLINE_FORM(a) a.outline, s16(a.left), s16(a.bottom), s16(a.width), s16(a.height)

int t67(const SHAPE_TEST_ARGS* a) { return char_shape_test_67(OUTLINE_FORM((*a))); }
int t76(const SHAPE_TEST_ARGS* a) { return char_shape_test_76(a->outline, s16(a->width)); }
// The edge grid: a = columns, b = rows, out = the 64-wide grid.
int t93(const SHAPE_TEST_ARGS* a) {
  // The grid is the only output: the adapter returns 0 with or without one, so the return value
  // tells the caller nothing.
  if (!a->out) return 0;
  char_shape_test_93(a->instance, a->outline, static_cast<int32_t*>(a->out), s16(a->left), s16(a->bottom),
                     s16(a->width), s16(a->height), s16(a->a), s16(a->b));
  return 0;
}
int t94(const SHAPE_TEST_ARGS* a) { return char_shape_test_94(INSTANCE_FORM((*a))); }
int t116(const SHAPE_TEST_ARGS* a) {
  return char_shape_test_116(INSTANCE_FORM((*a)), static_cast<int32_t*>(a->out));
}
int t120(const SHAPE_TEST_ARGS* a) { return char_shape_test_120(INSTANCE_FORM((*a))); }
int t142(const SHAPE_TEST_ARGS* a) { return char_shape_test_142(INSTANCE_FORM((*a))); }
// The cast keeps the low byte of a, so 256 arrives as 0. t187 and t226 compare with zero instead,
// and there 256 counts as set.
int t145(const SHAPE_TEST_ARGS* a) { return char_shape_test_145(INSTANCE_FORM((*a)), static_cast<uint8_t>(a->a)); }
int t168(const SHAPE_TEST_ARGS* a) { return char_shape_test_168(INSTANCE_FORM((*a))); }
int t171(const SHAPE_TEST_ARGS* a) { return char_shape_test_171(INSTANCE_FORM((*a))); }
int t186(const SHAPE_TEST_ARGS* a) { return char_shape_test_186(INSTANCE_FORM((*a))); }
int t70(const SHAPE_TEST_ARGS* a) { return char_shape_test_70(OUTLINE_FORM((*a))); }
int t75(const SHAPE_TEST_ARGS* a) { return char_shape_test_75(OUTLINE_FORM((*a)), static_cast<uint8_t>(a->a)); }
int t95(const SHAPE_TEST_ARGS* a) { return char_shape_test_95(INSTANCE_FORM((*a))); }
int t102(const SHAPE_TEST_ARGS* a) { return char_shape_test_102(INSTANCE_FORM((*a))); }
// Tests of several outlines take them through `out` (an array of outlines).
int t105(const SHAPE_TEST_ARGS* a) {
  // Only the array pointer is checked; its entries and a->outline go on as they are.
  if (!a->out) return 0;
  return char_shape_test_105(INSTANCE_FORM((*a)), static_cast<CHOP_OUTLINE* const*>(a->out));
}
int t110(const SHAPE_TEST_ARGS* a) {
  if (!a->out) return 0;
  return char_shape_test_110(INSTANCE_FORM((*a)), static_cast<CHOP_OUTLINE* const*>(a->out));
}
int t118(const SHAPE_TEST_ARGS* a) { return char_shape_test_118(INSTANCE_FORM((*a))); }
int t119(const SHAPE_TEST_ARGS* a) { return char_shape_test_119(INSTANCE_FORM((*a)), static_cast<uint8_t>(a->a)); }
int t123(const SHAPE_TEST_ARGS* a) { return char_shape_test_123(INSTANCE_FORM((*a))); }
int t125(const SHAPE_TEST_ARGS* a) { return char_shape_test_125(INSTANCE_FORM((*a))); }
int t126(const SHAPE_TEST_ARGS* a) {
  if (!a->out) return 0;
  return char_shape_test_126(INSTANCE_FORM((*a)), static_cast<CHOP_OUTLINE* const*>(a->out));
}
int t132(const SHAPE_TEST_ARGS* a) { return char_shape_test_132(INSTANCE_FORM((*a))); }
int t150(const SHAPE_TEST_ARGS* a) { return char_shape_test_150(INSTANCE_FORM((*a)), static_cast<uint8_t>(a->a)); }
int t157(const SHAPE_TEST_ARGS* a) { return char_shape_test_157(INSTANCE_FORM((*a))); }
int t160(const SHAPE_TEST_ARGS* a) { return char_shape_test_160(INSTANCE_FORM((*a))); }
int t176(const SHAPE_TEST_ARGS* a) { return char_shape_test_176(INSTANCE_FORM((*a))); }
int t178(const SHAPE_TEST_ARGS* a) { return char_shape_test_178(INSTANCE_FORM((*a))); }
int t179(const SHAPE_TEST_ARGS* a) { return char_shape_test_179(INSTANCE_FORM((*a))); }
int t180(const SHAPE_TEST_ARGS* a) { return char_shape_test_180(INSTANCE_FORM((*a))); }

int t113(const SHAPE_TEST_ARGS* a) { return char_shape_test_113(INSTANCE_FORM((*a))); }
int t134(const SHAPE_TEST_ARGS* a) { return char_shape_test_134(INSTANCE_FORM((*a)), static_cast<int32_t*>(a->out)); }
int t169(const SHAPE_TEST_ARGS* a) { return char_shape_test_169(INSTANCE_FORM((*a))); }
int t173(const SHAPE_TEST_ARGS* a) { return char_shape_test_173(INSTANCE_FORM((*a))); }
int t187(const SHAPE_TEST_ARGS* a) { return char_shape_test_187(INSTANCE_FORM((*a)), a->a != 0, a->b != 0); }
// 188 answers a flag; its letter comes through `out` (a byte), null allowed.
int t188(const SHAPE_TEST_ARGS* a) {
  // Starts at 0 so that out receives a defined byte even if the test sets no letter. The byte is
  // written on a miss too, so it has to be read together with the return value.
  char letter = 0;
  bool hit = char_shape_test_188(INSTANCE_FORM((*a)), &letter, a->a != 0);
  if (a->out) *static_cast<uint8_t*>(a->out) = static_cast<uint8_t>(letter);
  return hit ? 1 : 0;
}
int t198(const SHAPE_TEST_ARGS* a) { return char_shape_test_198(INSTANCE_FORM((*a)), a->a); }
int t199(const SHAPE_TEST_ARGS* a) { return char_shape_test_199(INSTANCE_FORM((*a)), a->a); }
int t200(const SHAPE_TEST_ARGS* a) { return char_shape_test_200(INSTANCE_FORM((*a))); }
int t206(const SHAPE_TEST_ARGS* a) {
  if (!a->out) return 0;
  return char_shape_test_206(INSTANCE_FORM((*a)), static_cast<CHOP_OUTLINE* const*>(a->out));
}
int t224(const SHAPE_TEST_ARGS* a) { return char_shape_test_224(INSTANCE_FORM((*a))); }
int t226(const SHAPE_TEST_ARGS* a) { return char_shape_test_226(INSTANCE_FORM((*a)), a->a != 0); }
int t230(const SHAPE_TEST_ARGS* a) {
  // The test needs somewhere to put both flags, but they are dropped here; only the return value
  // gets back to the caller.
  char s_flag = 0, five_flag = 0;
  return char_shape_test_230(INSTANCE_FORM((*a)), &s_flag, &five_flag);
}
int t231(const SHAPE_TEST_ARGS* a) { return char_shape_test_231(INSTANCE_FORM((*a))); }
int t234(const SHAPE_TEST_ARGS* a) { return char_shape_test_234(INSTANCE_FORM((*a))); }
int t236(const SHAPE_TEST_ARGS* a) { return char_shape_test_236(INSTANCE_FORM((*a))); }
int t237(const SHAPE_TEST_ARGS* a) { return char_shape_test_237(INSTANCE_FORM((*a))); }
// Measures of one outline, as integers (truncated).
int t238(const SHAPE_TEST_ARGS* a) { return a->outline ? static_cast<int>(char_shape_test_238(a->outline)) : 0; }
int t239(const SHAPE_TEST_ARGS* a) { return a->outline ? static_cast<int>(char_shape_test_239(a->outline)) : 0; }
int t240(const SHAPE_TEST_ARGS* a) { return a->outline ? static_cast<int>(char_shape_test_240(a->outline)) : 0; }
int t242(const SHAPE_TEST_ARGS* a) { return a->outline ? static_cast<int>(char_shape_test_242(a->outline)) : 0; }

// The blob's profile feature record into `out`.
int t223(const SHAPE_TEST_ARGS* a) {
  // out must point to a BLOB_PROFILE_FEATURES, which the cast from a void pointer can't check. The
  // return is 0 whether or not the record was filled.
  if (!a->out) return 0;
  char_shape_test_223(INSTANCE_FORM((*a)), 0, static_cast<BLOB_PROFILE_FEATURES*>(a->out));
  return 0;
}

SHAPE_TEST_TABLE make_builtin() {
  // Clears every slot and the context first. run_shape_test relies on a null slot to recognise a
  // number with no test, so without the initialiser it could call through an indeterminate
  // pointer.
  SHAPE_TEST_TABLE t = {};
  t.tests[67] = t67;
  t.tests[76] = t76;
  t.tests[93] = t93;
  t.tests[94] = t94;
  t.tests[116] = t116;
  t.tests[120] = t120;
  t.tests[142] = t142;
  t.tests[145] = t145;
  t.tests[168] = t168;
  t.tests[171] = t171;
  t.tests[186] = t186;
  t.tests[70] = t70;
  t.tests[75] = t75;
  t.tests[95] = t95;
  t.tests[102] = t102;
  t.tests[105] = t105;
  t.tests[110] = t110;
  t.tests[118] = t118;
  t.tests[119] = t119;
  t.tests[123] = t123;
  t.tests[125] = t125;
  t.tests[126] = t126;
  t.tests[132] = t132;
  t.tests[150] = t150;
  t.tests[157] = t157;
  t.tests[160] = t160;
  t.tests[176] = t176;
  t.tests[178] = t178;
  t.tests[179] = t179;
  t.tests[180] = t180;
  t.tests[113] = t113;
  t.tests[134] = t134;
  t.tests[169] = t169;
  t.tests[173] = t173;
  t.tests[187] = t187;
  t.tests[188] = t188;
  t.tests[198] = t198;
  t.tests[199] = t199;
  t.tests[200] = t200;
  t.tests[206] = t206;
  t.tests[224] = t224;
  t.tests[226] = t226;
  t.tests[230] = t230;
  t.tests[231] = t231;
  t.tests[234] = t234;
  t.tests[236] = t236;
  t.tests[237] = t237;
  t.tests[238] = t238;
  t.tests[239] = t239;
  t.tests[240] = t240;
  t.tests[242] = t242;
  t.tests[223] = t223;
  // The binders write into the same array, so a number bound twice keeps its last binding. The
  // numbers of bind_rule_base_tests don't overlap those set above.
  bind_second_block_tests(&t);
  bind_rule_base_tests(&t);
  return t;
}

// Filled by a function call, in no fixed order relative to static initialisers in other source
// files. One that runs a test earlier can find the table still zeroed and get 0.
const SHAPE_TEST_TABLE kBuiltin = make_builtin();

}  // namespace

// Points at static storage that the caller must not free; a variant table starts from a copy.
const SHAPE_TEST_TABLE* builtin_shape_tests() { return &kBuiltin; }

// args is a copy, so the fields stamped below don't change the caller's record, while writes
// through out and out2 do reach the caller's buffers.
int run_shape_test(const sdk_instance* instance, int number, SHAPE_TEST_ARGS args) {
  if (number < 0 || number >= kShapeTestCount) return 0;
  // A null instance is accepted and uses the built-in table; the adapters then receive a null
  // instance too. An installed table replaces the built-in one whole: an empty slot in it gives 0,
  // with no fallback.
  const SHAPE_TEST_TABLE* table = instance && instance->shape_tests ? instance->shape_tests : &kBuiltin;
  SHAPE_TEST_FN fn = table->tests[number];
  if (!fn) return 0;
  // Instance, context and number are overwritten whatever the caller put there, so the test sees
  // the values that belong to the table actually chosen.
  args.instance = instance;
  args.context = table->context;
  args.number = number;
  // Results lie in 0 to 255: 300 becomes 44, -1 becomes 255, and 256 becomes 0, which reads like a
  // miss.
  return fn(&args) & 0xFF;
}
