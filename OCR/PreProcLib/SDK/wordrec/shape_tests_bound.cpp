// Bindings of the shape tests the rule bases call that the table did not
// bind yet; each adapts the table's argument record to the test's own
// form (outline arrays through `out`, flags and outputs through a, b, out
// and out2).
#include "Engine/sdk_instance.h"
#include "wordrec/arch_leg_tests.h"
#include "wordrec/arch_stem_tests.h"
#include "wordrec/bar_arm_tests.h"
#include "wordrec/bowl_letter_tests.h"
#include "wordrec/bowl_stem_tests.h"
#include "wordrec/column_profile.h"
#include "wordrec/crossing_run_tests.h"
#include "wordrec/diagonal_stroke_tests.h"
#include "wordrec/edge_run_tests.h"
#include "wordrec/hole_band_tests.h"
#include "wordrec/hole_centre_tests.h"
#include "wordrec/hole_pair_tests.h"
#include "wordrec/ink_sum_tests.h"
#include "wordrec/one_l_tests.h"
#include "wordrec/open_diagonal_tests.h"
#include "wordrec/punctuation_tests.h"
#include "wordrec/ring_tests.h"
#include "wordrec/shape_test_table.h"
#include "wordrec/side_profile.h"
#include "wordrec/split_finders.h"
#include "wordrec/two_z_tests.h"
#include "wordrec/v_y_tests.h"

namespace {

// Sits in the unnamed namespace, as the adapters do, so the same names can exist in another source
// file without a clash at link time. Values outside the 16-bit range wrap: 65536 becomes 0.
int16_t s16(int32_t v) { return static_cast<int16_t>(v); }
// Takes the record pointer itself and uses arrow access, unlike INSTANCE_FORM, which wants the
// dereferenced record. The parameter is not parenthesised and is expanded six times, so pass a
// plain variable name.
#define INSTANCE_ARGS(a) a->instance, a->outline, s16(a->left), s16(a->bottom), s16(a->width), s16(a->height)
// The same box without the instance, for tests that work from the outline alone.
#define OUTLINE_ARGS(a) a->outline, s16(a->left), s16(a->bottom), s16(a->width), s16(a->height)
// Reinterprets out without any check, so each adapter tests a->out for null before calling this.
// The caller must really have stored an array of outline pointers there; a wrong type would
// compile unnoticed.
CHOP_OUTLINE* const* outlines(const SHAPE_TEST_ARGS* a) { return static_cast<CHOP_OUTLINE* const*>(a->out); }

// A null outline is answered here with 0 and never reaches the test. The single-outline adapters
// in this file all keep this rule, so a caller can't tell "no outline" from "test said no" by the
// result.
int t57(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_57(OUTLINE_ARGS(a)) : 0; }
int t58(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_58(OUTLINE_ARGS(a)) : 0; }
int t60(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_60(OUTLINE_ARGS(a)) : 0; }
int t63(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_63(OUTLINE_ARGS(a)) : 0; }
int t64(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_64(OUTLINE_ARGS(a)) : 0; }
int t65(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_65(OUTLINE_ARGS(a)) : 0; }
int t66(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_66(OUTLINE_ARGS(a)) : 0; }
int t69(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_69(OUTLINE_ARGS(a)) : 0; }
int t71(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_71(OUTLINE_ARGS(a)) : 0; }
int t72(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_72(OUTLINE_ARGS(a)) : 0; }
int t73(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_73(OUTLINE_ARGS(a)) : 0; }
int t74(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_74(OUTLINE_ARGS(a)) : 0; }
int t96(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_96(OUTLINE_ARGS(a)) : 0; }
int t109(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_109(OUTLINE_ARGS(a)) : 0; }
int t137(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_137(OUTLINE_ARGS(a)) : 0; }
int t138(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_138(OUTLINE_ARGS(a)) : 0; }
int t139(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_139(OUTLINE_ARGS(a)) : 0; }
// From here on the tests also receive the instance. It can be null, because run_shape_test accepts
// a null instance, and only the outline is checked.
int t115(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_115(INSTANCE_ARGS(a)) : 0; }
int t117(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_117(INSTANCE_ARGS(a)) : 0; }
int t121(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_121(INSTANCE_ARGS(a)) : 0; }
int t124(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_124(INSTANCE_ARGS(a)) : 0; }
int t128(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_128(INSTANCE_ARGS(a)) : 0; }
int t129(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_129(INSTANCE_ARGS(a)) : 0; }
int t130(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_130(INSTANCE_ARGS(a)) : 0; }
int t136(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_136(INSTANCE_ARGS(a)) : 0; }
int t148(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_148(INSTANCE_ARGS(a)) : 0; }
int t161(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_161(INSTANCE_ARGS(a)) : 0; }
int t162(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_162(INSTANCE_ARGS(a)) : 0; }
int t182(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_182(INSTANCE_ARGS(a)) : 0; }
int t183(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_183(INSTANCE_ARGS(a)) : 0; }
int t192(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_192(INSTANCE_ARGS(a)) : 0; }
int t193(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_193(INSTANCE_ARGS(a)) : 0; }
int t195(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_195(INSTANCE_ARGS(a)) : 0; }
int t208(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_208(INSTANCE_ARGS(a)) : 0; }
int t210(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_210(INSTANCE_ARGS(a)) : 0; }
int t213(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_213(INSTANCE_ARGS(a)) : 0; }
int t214(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_214(INSTANCE_ARGS(a)) : 0; }
int t216(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_216(INSTANCE_ARGS(a)) : 0; }
int t217(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_217(INSTANCE_ARGS(a)) : 0; }
int t219(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_219(INSTANCE_ARGS(a)) : 0; }
int t233(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_233(INSTANCE_ARGS(a)) : 0; }
int t235(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_235(INSTANCE_ARGS(a)) : 0; }
int t243(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_243(INSTANCE_ARGS(a)) : 0; }
// && binds tighter than ?:, so this gives 1 only when there is an outline and the test answers
// non-zero. Reducing the answer to 0 or 1 also keeps it intact under the low-byte mask in
// run_shape_test.
int t244(const SHAPE_TEST_ARGS* a) { return a->outline && char_shape_test_244(INSTANCE_ARGS(a)) ? 1 : 0; }
// Uses the instance as a scratch area.
int t3(const SHAPE_TEST_ARGS* a) {
  if (!a->outline) return 0;
  // The record holds the instance as const, while this test takes a writable one. The object
  // behind the pointer must therefore not be defined const, and calls sharing one instance should
  // not overlap in time.
  return char_shape_test_3(const_cast<sdk_instance*>(a->instance), a->outline, s16(a->left), s16(a->bottom),
                           s16(a->width), s16(a->height));
}
// Thinnest column between a and b: the column to `out`, the thickness to
// `out2` (int32_t each, null allowed); 1 when one was found.
int t48(const SHAPE_TEST_ARGS* a) {
  // Leaves before anything is written, so with a null outline out and out2 keep their old
  // contents.
  if (!a->outline) return 0;
  // The column comes back as 16 bits but the caller's slot is 32 bits wide. Going through a local
  // widens it properly; handing the test the caller's slot directly would set only half of it.
  int16_t column = 0;
  int32_t thickness = 0;
  const bool found =
      char_shape_test_48(a->outline, s16(a->left), s16(a->width), a->a, a->b, &column, &thickness);
  // Both outputs are written even when nothing was found, and then hold 0 unless the test changed
  // them. Only the return value tells whether they mean anything.
  if (a->out) *static_cast<int32_t*>(a->out) = column;
  if (a->out2) *static_cast<int32_t*>(a->out2) = thickness;
  return found ? 1 : 0;
}
int t56(const SHAPE_TEST_ARGS* a) {
  // Width is left out: this test takes the left edge and the vertical extent only. t59 below drops
  // left as well.
  return a->outline ? char_shape_test_56(a->outline, s16(a->left), s16(a->bottom), s16(a->height)) : 0;
}
int t59(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_59(a->outline, s16(a->bottom), s16(a->height)) : 0; }
// The narrow-upper-hole flag goes to `out` (a byte), null allowed.
int t61(const SHAPE_TEST_ARGS* a) {
  if (!a->outline) return 0;
  // Preset so that the byte stored through out is defined even if the test leaves the flag alone.
  // The early return above skips the store, so a null outline leaves the caller's byte as it was.
  uint8_t narrow = 0;
  const int r = char_shape_test_61(OUTLINE_ARGS(a), &narrow);
  if (a->out) *static_cast<uint8_t*>(a->out) = narrow;
  return r;
}
int t62(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_62(a->outline) : 0; }
int t68(const SHAPE_TEST_ARGS* a) {
  // Comparing with zero before the cast makes any non-zero a arrive as 1. A plain cast would turn
  // 256 into 0 and lose the flag.
  return a->outline ? char_shape_test_68(OUTLINE_ARGS(a), static_cast<uint8_t>(a->a != 0)) : 0;
}
int t77(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_77(a->outline) : 0; }
int t78(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_78(a->outline, s16(a->width)) : 0; }
int t151(const SHAPE_TEST_ARGS* a) {
  return a->outline ? char_shape_test_151(OUTLINE_ARGS(a), static_cast<uint8_t>(a->a != 0)) : 0;
}
// Here a is a value rather than a flag, so it is passed on without a comparison or a cast.
int t203(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_203(INSTANCE_ARGS(a), a->a) : 0; }
// out is handed over untyped and unchecked, null included; what it has to point to is settled by
// the test, not by this adapter. t212 does the same.
int t211(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_211(INSTANCE_ARGS(a), a->out) : 0; }
int t212(const SHAPE_TEST_ARGS* a) { return a->outline ? char_shape_test_212(INSTANCE_ARGS(a), a->out) : 0; }
// Tests of several outlines take them as a null-terminated array in `out`.
int t100(const SHAPE_TEST_ARGS* a) {
  // The guard moves from outline to out, because the array carries the shapes; a->outline and the
  // instance are not used here. An array whose first entry is the terminator still passes this
  // check.
  if (!a->out) return 0;
  return char_shape_test_100(s16(a->left), s16(a->bottom), s16(a->width), s16(a->height), outlines(a));
}
// Passes a->outline along with the array but checks only the array, so the test can be given a
// null outline. t133 works the same way.
int t101(const SHAPE_TEST_ARGS* a) { return a->out ? char_shape_test_101(INSTANCE_ARGS(a), outlines(a)) : 0; }
int t104(const SHAPE_TEST_ARGS* a) {
  if (!a->out) return 0;
  return char_shape_test_104(s16(a->left), s16(a->bottom), s16(a->width), s16(a->height), outlines(a));
}
int t106(const SHAPE_TEST_ARGS* a) {
  // Width is not part of this test's parameters, so the record's width is ignored.
  return a->out ? char_shape_test_106(s16(a->left), s16(a->bottom), s16(a->height), outlines(a)) : 0;
}
int t133(const SHAPE_TEST_ARGS* a) { return a->out ? char_shape_test_133(INSTANCE_ARGS(a), outlines(a)) : 0; }

}  // namespace

// Writes only the slots listed here and leaves the other slots and the context alone, so a table
// that doesn't start from a copy must be zeroed before the call. An earlier binding of one of
// these numbers is replaced. The indices are not checked: a new number must stay below
// kShapeTestCount, which is 270.
void bind_rule_base_tests(SHAPE_TEST_TABLE* t) {
  t->tests[3] = t3;
  t->tests[48] = t48;
  t->tests[56] = t56;
  t->tests[57] = t57;
  t->tests[58] = t58;
  t->tests[59] = t59;
  t->tests[60] = t60;
  t->tests[61] = t61;
  t->tests[62] = t62;
  t->tests[63] = t63;
  t->tests[64] = t64;
  t->tests[65] = t65;
  t->tests[66] = t66;
  t->tests[68] = t68;
  t->tests[69] = t69;
  t->tests[71] = t71;
  t->tests[72] = t72;
  t->tests[73] = t73;
  t->tests[74] = t74;
  t->tests[77] = t77;
  t->tests[78] = t78;
  t->tests[96] = t96;
  t->tests[100] = t100;
  t->tests[101] = t101;
  t->tests[104] = t104;
  t->tests[106] = t106;
  t->tests[109] = t109;
  t->tests[115] = t115;
  t->tests[117] = t117;
  t->tests[121] = t121;
  t->tests[124] = t124;
  t->tests[128] = t128;
  t->tests[129] = t129;
  t->tests[130] = t130;
  t->tests[133] = t133;
  t->tests[136] = t136;
  t->tests[137] = t137;
  t->tests[138] = t138;
  t->tests[139] = t139;
  t->tests[148] = t148;
  t->tests[151] = t151;
  t->tests[161] = t161;
  t->tests[162] = t162;
  t->tests[182] = t182;
  t->tests[183] = t183;
  t->tests[192] = t192;
  t->tests[193] = t193;
  t->tests[195] = t195;
  t->tests[203] = t203;
  t->tests[208] = t208;
  t->tests[210] = t210;
  t->tests[211] = t211;
  t->tests[212] = t212;
  t->tests[213] = t213;
  t->tests[214] = t214;
  t->tests[216] = t216;
  t->tests[217] = t217;
  t->tests[219] = t219;
  t->tests[233] = t233;
  t->tests[235] = t235;
  t->tests[243] = t243;
  t->tests[244] = t244;
}

// Every number this file binds.
const int kRuleBaseTestNumbers[] = {3, 48, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 68, 69, 71, 72, 73, 74, 77, 78, 96, 100, 101, 104, 106, 109, 115, 117, 121, 124, 128, 129, 130, 133, 136, 137, 138, 139, 148, 151, 161, 162, 182, 183, 192, 193, 195, 203, 208, 210, 211, 212, 213, 214, 216, 217, 219, 233, 235, 243, 244};
// Worked out here because only the initialiser fixes the array's size; the header declares it with
// empty brackets, where sizeof can't be used. With 62 entries of 4 bytes this is 248 / 4 = 62.
const int kRuleBaseTestCount = sizeof kRuleBaseTestNumbers / sizeof kRuleBaseTestNumbers[0];
