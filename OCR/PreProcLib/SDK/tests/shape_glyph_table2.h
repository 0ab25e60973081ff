// The second set of shape tests with the characters they confirm and their
// look-alikes, run on glyph blobs as the decision functions call them.
#ifndef ENGINE_TEST_SHAPE_GLYPH_TABLE2_H
#define ENGINE_TEST_SHAPE_GLYPH_TABLE2_H

#include <string>
#include <vector>

#include "shape_glyph_table.h"
#include "wordrec/arch_leg_tests.h"
#include "wordrec/bar_arm_tests.h"
#include "wordrec/diagonal_stroke_tests.h"
#include "wordrec/bowl_letter_tests.h"
#include "wordrec/edge_run_tests.h"
#include "wordrec/f_tests.h"
#include "wordrec/hole_centre_tests.h"
#include "wordrec/ink_sum_tests.h"
#include "wordrec/m_tests.h"
#include "wordrec/punctuation_tests.h"
#include "wordrec/three_five_s_tests.h"
#include "wordrec/v_y_tests.h"
#include "wordrec/t_verdict.h"

namespace shape_test {

// Defined again because shape_glyph_table.h undefines its own macros after its table; these are
// removed after this table too, so the short names do not reach the including tests. The width and
// height from BlobBox count both edge coordinates: a blob made from Rect(0, 10, 12, 30) passes its
// first outline, then 0, 10, 13 and 21.
#define SHAPE_ARGS s.first(), s.l(), s.b(), s.w(), s.h()
// The null instance comes first and the height last, so arguments such as Outlines(s), a flag or
// another null can follow directly, as many entries below do.
#define SHAPE_IARGS nullptr, s.first(), s.l(), s.b(), s.w(), s.h()

// The entries have the same type as those of the first table, so Measure runs them unchanged. None
// of them sets answers, so a target glyph is accepted here just when the low byte of the result is
// the glyph's own character. The table is built on the first call and then shared by all callers,
// who can keep references to its entries.
inline const std::vector<ShapeTestEntry>& ShapeTestTable2() {
  // The role of a character belongs to the entry, not to the table. An O glyph is a look-alike
  // under "210 0", where the answer '0' is a false acceptance. Under "211 0/O/D" it is a target
  // that must be answered 'O', and '0' is a miss. Test 226 is listed twice, with its last argument
  // false and then true, and the entry's name tells the two apart. The runner for 188 uses the
  // result as a yes or no and supplies 'f' itself, since Measure compares character codes and a
  // bare 1 would not match.
  static const std::vector<ShapeTestEntry> table = {
      {"134 u/n", "un", "hmvyao", [](const Shape& s) { return char_shape_test_134(SHAPE_IARGS, nullptr); }},
      {"136 u/n/a", "una", "hmoe", [](const Shape& s) { return char_shape_test_136(SHAPE_IARGS); }},
      {"137 u/n", "un", "hmvyao", [](const Shape& s) { return char_shape_test_137(SHAPE_ARGS); }},
      {"148 n", "n", "hmur", [](const Shape& s) { return char_shape_test_148(SHAPE_IARGS); }},
      {"169 h", "h", "bnkl", [](const Shape& s) { return char_shape_test_169(SHAPE_IARGS); }},
      {"159 m", "m", "nwuMW", [](const Shape& s) { return char_shape_test_159(SHAPE_IARGS); }},
      {"129 M", "M", "NWHm", [](const Shape& s) { return char_shape_test_129(SHAPE_IARGS); }},
      {"128 w", "w", "vWmx", [](const Shape& s) { return char_shape_test_128(SHAPE_IARGS); }},
      {"130 W", "W", "VMNw", [](const Shape& s) { return char_shape_test_130(SHAPE_IARGS); }},
      {"117 y/g", "yg", "vqj9", [](const Shape& s) { return char_shape_test_117(SHAPE_IARGS); }},
      {"181 l/x", "lx", "IiXk", [](const Shape& s) { return char_shape_test_181(SHAPE_IARGS); }},
      {"182 x/l", "xl", "IiXk", [](const Shape& s) { return char_shape_test_182(SHAPE_IARGS); }},
      {"113 E/F", "EF", "LBPT", [](const Shape& s) { return char_shape_test_113(SHAPE_IARGS); }},
      {"114 F/r", "Fr", "PEn", [](const Shape& s) { return char_shape_test_114(SHAPE_IARGS); }},
      {"140 E", "E", "BFLC", [](const Shape& s) { return char_shape_test_140(SHAPE_IARGS, nullptr); }},
      {"138 L", "L", "EIt", [](const Shape& s) { return char_shape_test_138(SHAPE_ARGS); }},
      {"139 L", "L", "EIt", [](const Shape& s) { return char_shape_test_139(SHAPE_ARGS); }},
      {"141 f", "f", "tlI1", [](const Shape& s) { return char_shape_test_141(SHAPE_IARGS); }},
      {"184 S", "S", "Z5", [](const Shape& s) { return char_shape_test_184(SHAPE_IARGS); }},
      {"173 &", "&", "8B%", [](const Shape& s) { return char_shape_test_173(SHAPE_IARGS); }},
      {"187 f", "f", "tlr1F", [](const Shape& s) { return char_shape_test_187(SHAPE_IARGS, false, false); }},
      {"188 f", "f", "tlr1F",
       [](const Shape& s) { return char_shape_test_188(SHAPE_IARGS, nullptr, true) ? static_cast<int>('f') : 0; }},
      {"189 f", "f", "tlr1F", [](const Shape& s) { return char_shape_test_189(SHAPE_IARGS); }},
      {"224 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_224(SHAPE_IARGS); }},
      {"226 t/f", "tf", "l1i+r", [](const Shape& s) { return char_shape_test_226(SHAPE_IARGS, false); }},
      {"226 t/f slant", "tf", "l1i+r", [](const Shape& s) { return char_shape_test_226(SHAPE_IARGS, true); }},
      {"197 t", "t", "7fl1", [](const Shape& s) { return char_shape_test_197(SHAPE_IARGS); }},
      {"191 R/P/9", "RP9", "BbDpqe8", [](const Shape& s) { return char_shape_test_191(SHAPE_IARGS); }},
      {"192 R/9", "R9", "BPp8g", [](const Shape& s) { return char_shape_test_192(SHAPE_IARGS); }},
      {"193 p", "p", "PRqbg9", [](const Shape& s) { return char_shape_test_193(SHAPE_IARGS); }},
      {"194 p", "p", "PRqbg9", [](const Shape& s) { return char_shape_test_194(SHAPE_IARGS); }},
      {"205 R", "R", "PBKpk", [](const Shape& s) { return char_shape_test_205(SHAPE_IARGS); }},
      {"203 6/9", "69", "bdeopqg0", [](const Shape& s) { return char_shape_test_203(SHAPE_IARGS, 0); }},
      {"206 6", "6", "9bo0", [](const Shape& s) { return char_shape_test_206(SHAPE_IARGS, Outlines(s)); }},
      {"210 0", "0", "ODQo", [](const Shape& s) { return char_shape_test_210(SHAPE_IARGS); }},
      {"231 6", "6", "9bo0", [](const Shape& s) { return char_shape_test_231(SHAPE_IARGS); }},
      {"233 0", "0", "ODQoC", [](const Shape& s) { return char_shape_test_233(SHAPE_IARGS); }},
      {"234 0", "0", "ODQo", [](const Shape& s) { return char_shape_test_234(SHAPE_IARGS); }},
      {"235 0/D", "0D", "OQo", [](const Shape& s) { return char_shape_test_235(SHAPE_IARGS); }},
      {"216 0/Q", "0Q", "ODo", [](const Shape& s) { return char_shape_test_216(SHAPE_IARGS); }},
      {"211 0/O/D", "0OD", "QoC", [](const Shape& s) { return char_shape_test_211(SHAPE_IARGS, nullptr); }},
      {"212 0/O/D", "0OD", "QoC", [](const Shape& s) { return char_shape_test_212(SHAPE_IARGS, nullptr); }},
      {"213 Z/2", "Z2", "z7S", [](const Shape& s) { return char_shape_test_213(SHAPE_IARGS); }},
      {"214 W/M/H", "WMH", "NmwU", [](const Shape& s) { return char_shape_test_214(SHAPE_IARGS); }},
      {"196 n/u", "nu", "hmoa", [](const Shape& s) { return char_shape_test_196(SHAPE_IARGS); }},
      {"195 -", "-", "_=~.", [](const Shape& s) { return char_shape_test_195(SHAPE_IARGS); }},
      {"198 (", "(", ")[{l1|", [](const Shape& s) { return char_shape_test_198(SHAPE_IARGS, 0); }},
      {"199 )", ")", "(]}l1|", [](const Shape& s) { return char_shape_test_199(SHAPE_IARGS, 0); }},
      {"208 <", "<", "(Kk{c", [](const Shape& s) { return char_shape_test_208(SHAPE_IARGS); }},
      {"217 /", "/", "l1I7\\", [](const Shape& s) { return char_shape_test_217(SHAPE_IARGS); }},
      {"219 /", "/", "l1I7\\", [](const Shape& s) { return char_shape_test_219(SHAPE_IARGS); }},
      {"228 m", "m", "nwuMWr", [](const Shape& s) { return char_shape_test_228(SHAPE_IARGS, false, nullptr); }},
      {"229 m", "m", "nwuMW", [](const Shape& s) { return char_shape_test_229(SHAPE_IARGS); }},
      {"230 3/5/s", "35s", "S8629B", [](const Shape& s) { return char_shape_test_230(SHAPE_IARGS, nullptr, nullptr); }},
      {"236 3", "3", "58SB29", [](const Shape& s) { return char_shape_test_236(SHAPE_IARGS); }},
      {"237 3", "3", "58SB29", [](const Shape& s) { return char_shape_test_237(SHAPE_IARGS); }},
      {"243 v/y", "vy", "uwrVYx", [](const Shape& s) { return char_shape_test_243(SHAPE_IARGS); }},
  };
  return table;
}

#undef SHAPE_ARGS
#undef SHAPE_IARGS

// Every character the second table names.
inline std::string ShapeCharacters2() {
  // Duplicates are dropped within this table alone, so characters such as 't' are also in
  // ShapeCharacters. To measure both tables on one set of glyphs, merge the two strings without
  // repeats, or shared characters would be listed twice.
  std::string chars;
  // Both lists of an entry are taken before the next entry, unlike in ShapeCharacters, where all
  // targets come first. The entry for 134 gives "unhmvyao", the one for 136 adds just 'e', the one
  // for 137 adds nothing and the one for 148 adds 'r'. Since the string is derived from the table,
  // a new entry brings its characters along. Glyphs rendered from a string that lacks an entry's
  // characters would leave its counts, and so its rates, at 0.
  for (const ShapeTestEntry& e : ShapeTestTable2())
    for (const char* list : {e.targets, e.lookalikes})
      for (const char* c = list; *c; ++c)
        if (chars.find(*c) == std::string::npos) chars += *c;
  return chars;
}

}  // namespace shape_test

#endif
