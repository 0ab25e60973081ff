// Every shape test with the characters it confirms and their look-alikes,
// run on glyph blobs the way the decision functions call it (outline
// arrays in list order, no instance: recognition image type 0).
#ifndef ENGINE_TEST_SHAPE_GLYPH_TABLE_H
#define ENGINE_TEST_SHAPE_GLYPH_TABLE_H

#include <string>
#include <vector>

#include "shape_builders.h"
#include "wordrec/bowl_stem_tests.h"
#include "wordrec/crossing_run_tests.h"
#include "wordrec/dot_stem_tests.h"
#include "wordrec/hole_band_tests.h"
#include "wordrec/hole_pair_tests.h"
#include "wordrec/one_l_tests.h"
#include "wordrec/open_bowl_tests.h"
#include "wordrec/open_diagonal_tests.h"
#include "wordrec/ring_tests.h"
#include "wordrec/seven_tests.h"
#include "wordrec/side_profile.h"
#include "wordrec/t_tests.h"
#include "wordrec/two_z_tests.h"

namespace shape_test {

using ShapeRunner = int (*)(const Shape& s);

// One shape test with the glyphs it is judged on. Measure looks a glyph's code up in targets
// first, so a character listed in both strings counts as a target, and a glyph in neither is
// skipped. Both strings must be non-null, since they are copied into std::string. As run is a
// plain function pointer, the lambdas in the tables capture nothing and take all they need from
// the Shape.
struct ShapeTestEntry {
  const char* name;
  const char* targets;     // glyphs whose own code the test should answer
  const char* lookalikes;  // glyphs that must not get any target code
  ShapeRunner run;
  // Matched to targets by position, so it needs one character per target. The entry "73 v on V"
  // pairs "V" with "v": a V glyph answered 'v' is accepted, while a U glyph answered 'v' is a
  // false acceptance.
  const char* answers = nullptr;  // code expected for each target, when not the target itself
};

// The array is shared by all calls on a thread and refilled by each, so a result holds until the
// next call there, and its outlines until the Shape is destroyed. nth returns null past the end of
// the list, so a blob of two outlines gives {first, second, nullptr}. Outlines after the third are
// left out.
inline CHOP_OUTLINE* const* Outlines(const Shape& s) {
  static thread_local CHOP_OUTLINE* list[3];
  for (int i = 0; i < 3; ++i) list[i] = s.nth(i);
  return list;
}

// Expands inside the lambdas below and relies on their parameter being called s. There is no
// trailing comma, so a test with further parameters can list them after the macro.
#define SHAPE_ARGS s.first(), s.l(), s.b(), s.w(), s.h()
// For tests that take the instance as their first parameter; null is passed there.
#define SHAPE_IARGS nullptr, s.first(), s.l(), s.b(), s.w(), s.h()

// The table is built on the first call and stays unchanged until the program ends, so references
// to its entries remain valid. Being local to the function, it does not depend on the order in
// which globals are initialised.
inline const std::vector<ShapeTestEntry>& ShapeTestTable() {
  // The lambdas bring tests with differing parameters to the one ShapeRunner signature, with the
  // extra arguments fixed per entry. The runners for 76 and 168 compare the whole returned value
  // and turn anything but 'r' or 'E' into 0, before Measure cuts answers to a byte.
  static const std::vector<ShapeTestEntry> table = {
      {"57 G", "G", "6CcOQS0e", [](const Shape& s) { return char_shape_test_57(SHAPE_ARGS); }},
      {"58 S", "S", "58s3gZ2", [](const Shape& s) { return char_shape_test_58(SHAPE_ARGS); }},
      {"61 8/B", "8B", "03ES&gR%", [](const Shape& s) { return char_shape_test_61(SHAPE_ARGS, nullptr); }},
      {"70 a", "a", "oedqg6@", [](const Shape& s) { return char_shape_test_70(SHAPE_ARGS); }},
      {"102 6/5", "65", "bS9e0G", [](const Shape& s) { return char_shape_test_102(SHAPE_IARGS); }},
      {"99 6", "6", "bdeo09G", [](const Shape& s) { return char_shape_test_99(SHAPE_IARGS, Outlines(s)); }},
      {"100 2", "2", "zZ7S", [](const Shape& s) { return char_shape_test_100(s.l(), s.b(), s.w(), s.h(), Outlines(s)); }},
      {"101 0", "0", "oODQ", [](const Shape& s) { return char_shape_test_101(SHAPE_IARGS, Outlines(s)); }},
      {"67 u", "u", "nhrmv", [](const Shape& s) { return char_shape_test_67(SHAPE_ARGS); }},
      {"75 c", "c", "eoaG", [](const Shape& s) { return char_shape_test_75(SHAPE_ARGS, 0); }},
      {"73 v", "v", "yuwr", [](const Shape& s) { return char_shape_test_73(SHAPE_ARGS); }},
      {"59 w", "w", "vmnux", [](const Shape& s) { return char_shape_test_59(s.first(), s.b(), s.h()); }},
      {"94 w/v", "wv", "xyuk", [](const Shape& s) { return char_shape_test_94(SHAPE_IARGS); }},
      {"95 /", "/", "l1I7", [](const Shape& s) { return char_shape_test_95(SHAPE_IARGS); }},
      {"96 / \\", "/\\", "l1I7", [](const Shape& s) { return char_shape_test_96(SHAPE_ARGS); }},
      {"97 7", "7", "1T?2Z4", [](const Shape& s) { return char_shape_test_97(SHAPE_IARGS); }},
      {"98 7", "7", "1T?2Z4", [](const Shape& s) { return char_shape_test_98(SHAPE_IARGS); }},
      {"104 2", "2", "zZ7S3", [](const Shape& s) { return char_shape_test_104(s.l(), s.b(), s.w(), s.h(), Outlines(s)); }},
      {"109 7/2/z", "72z", "Z5S3", [](const Shape& s) { return char_shape_test_109(SHAPE_ARGS); }},
      {"108 2/z", "2z", "Z3", [](const Shape& s) { return char_shape_test_108(SHAPE_IARGS); }},
      {"76 r", "r", "n", [](const Shape& s) { return char_shape_test_76(s.first(), s.w()) == 'r' ? 'r' : 0; }},
      {"77 P", "P", "F", [](const Shape& s) { return char_shape_test_77(s.first()); }},
      {"78 f", "f", "tlr1", [](const Shape& s) { return char_shape_test_78(s.first(), s.w()); }},
      {"168 E", "E", "C", [](const Shape& s) { return char_shape_test_168(SHAPE_IARGS) == 'E' ? 'E' : 0; }},
      {"73 v on V", "V", "UYW", [](const Shape& s) { return char_shape_test_73(SHAPE_ARGS); }, "v"},
      {"105 8", "8", "0BgSR3&%", [](const Shape& s) { return char_shape_test_105(SHAPE_IARGS, Outlines(s)); }},
      {"106 8", "8", "0BgSR3&%", [](const Shape& s) { return char_shape_test_106(s.l(), s.b(), s.h(), Outlines(s)); }},
      {"133 8", "8", "0BgSR3&%", [](const Shape& s) { return char_shape_test_133(SHAPE_IARGS, Outlines(s)); }},
      {"132 8", "8", "0BgSR3&%", [](const Shape& s) { return char_shape_test_132(SHAPE_IARGS); }},
      {"115 8", "8", "0BgSR3&%6", [](const Shape& s) { return char_shape_test_115(SHAPE_IARGS); }},
      {"131 0", "0", "8BoOQ", [](const Shape& s) { return char_shape_test_131(SHAPE_IARGS); }},
      {"121 o/a", "oa", "ceOQ0D", [](const Shape& s) { return char_shape_test_121(SHAPE_IARGS); }},
      {"122 U/D/0", "UD0", "OoQC", [](const Shape& s) { return char_shape_test_122(SHAPE_IARGS); }},
      {"123 0", "0", "ODQo", [](const Shape& s) { return char_shape_test_123(SHAPE_IARGS); }},
      {"125 O", "O", "0DQo", [](const Shape& s) { return char_shape_test_125(SHAPE_IARGS); }},
      {"126 O", "O", "0DQ", [](const Shape& s) { return char_shape_test_126(SHAPE_IARGS, Outlines(s)); }},
      {"157 @/o", "@o", "0eOQ", [](const Shape& s) { return char_shape_test_157(SHAPE_IARGS); }},
      {"160 o", "o", "ecaO0", [](const Shape& s) { return char_shape_test_160(SHAPE_IARGS); }},
      {"161 o", "o", "ecaO0", [](const Shape& s) { return char_shape_test_161(SHAPE_IARGS); }},
      {"119 a", "a", "odgqe", [](const Shape& s) { return char_shape_test_119(SHAPE_IARGS, 0); }},
      {"120 a", "a", "odgqe", [](const Shape& s) { return char_shape_test_120(SHAPE_IARGS); }},
      {"155 6/a/e", "6ae", "bdo9g", [](const Shape& s) { return char_shape_test_155(SHAPE_IARGS, nullptr); }},
      {"162 d/a", "da", "bqgo", [](const Shape& s) { return char_shape_test_162(SHAPE_IARGS); }},
      {"171 b", "b", "dpqho6", [](const Shape& s) { return char_shape_test_171(SHAPE_IARGS); }},
      {"183 q/d", "qd", "gbpao", [](const Shape& s) { return char_shape_test_183(SHAPE_IARGS); }},
      {"110 e/G", "eG", "ocCO6", [](const Shape& s) { return char_shape_test_110(SHAPE_IARGS, Outlines(s)); }},
      {"118 c", "c", "eoa", [](const Shape& s) { return char_shape_test_118(SHAPE_IARGS); }},
      {"158 c", "c", "eoaG(", [](const Shape& s) { return char_shape_test_158(SHAPE_IARGS); }},
      {"178 e/c", "ec", "oaGs", [](const Shape& s) { return char_shape_test_178(SHAPE_IARGS); }},
      {"179 c/e", "ce", "oaGs", [](const Shape& s) { return char_shape_test_179(SHAPE_IARGS); }},
      {"180 e", "e", "oacs", [](const Shape& s) { return char_shape_test_180(SHAPE_IARGS); }},
      {"142 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_142(SHAPE_IARGS); }},
      {"143 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_143(SHAPE_IARGS); }},
      {"144 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_144(SHAPE_IARGS, 1); }},
      {"145 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_145(SHAPE_IARGS, 0); }},
      {"146 t", "t", "fl1i+", [](const Shape& s) { return char_shape_test_146(SHAPE_IARGS); }},
      {"150 1/l", "1l", "Iti|7j", [](const Shape& s) { return char_shape_test_150(SHAPE_IARGS, 1); }},
      {"151 1/l", "1l", "Iti|7j", [](const Shape& s) { return char_shape_test_151(SHAPE_ARGS, 1); }},
      {"116 i", "i", "lj1I!", [](const Shape& s) { return char_shape_test_116(SHAPE_IARGS, nullptr); }},
      {"153 ?", "?", "i!j", [](const Shape& s) { return char_shape_test_153(SHAPE_IARGS); }},
      {"176 i/j", "ij", "l1!", [](const Shape& s) { return char_shape_test_176(SHAPE_IARGS); }},
      {"185 i", "i", "j!l1", [](const Shape& s) { return char_shape_test_185(SHAPE_IARGS); }},
      {"186 i", "i", "j!l1", [](const Shape& s) { return char_shape_test_186(SHAPE_IARGS); }},
  };
  return table;
}

#undef SHAPE_ARGS
#undef SHAPE_IARGS

// Tallies for one entry. A target that gets no answer and one that gets a wrong answer both show
// up just as the gap between targets and accepted.
struct Acceptance {
  int targets = 0, accepted = 0, lookalikes = 0, false_accepted = 0;
  // The cast keeps the division from truncating: 45 accepted of 50 gives 0.9, not 0. With no
  // targets the rate is 0 as well, so check the count before reading 0 as a failing test.
  double target_rate() const { return targets ? static_cast<double>(accepted) / targets : 0; }
  double false_rate() const { return lookalikes ? static_cast<double>(false_accepted) / lookalikes : 0; }
};

// Runs one entry over the glyph blobs of the given sizes.
inline Acceptance Measure(const ShapeTestEntry& e, const std::vector<Glyph>& glyphs, const std::vector<Shape*>& shapes,
                          float min_size, float max_size) {
  // shapes runs parallel to glyphs: shapes[i] must be built from glyphs[i], and there must be at
  // least as many shapes as glyphs.
  Acceptance a;
  std::string targets = e.targets, lookalikes = e.lookalikes, answers = e.answers ? e.answers : e.targets;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    const Glyph& g = glyphs[i];
    // Both size limits are inclusive. A glyph that rendered to no outline is left out of the
    // counts, as the tests would be handed a null first outline.
    if (g.size < min_size || g.size > max_size || !shapes[i]->blob->first_outline) continue;
    // The lookup uses one byte of the code, so table characters and glyph codes are expected to
    // fit in a byte. The index found here also selects the expected answer below.
    size_t index = targets.find(static_cast<char>(g.code));
    bool target = index != std::string::npos;
    bool lookalike = lookalikes.find(static_cast<char>(g.code)) != std::string::npos;
    if (!target && !lookalike) continue;
    // Just the low byte of the result is the character code; higher bits are ignored.
    int answer = e.run(*shapes[i]) & 0xff;
    if (target) {
      ++a.targets;
      // A target must get its own answer, not merely one from the list. For "94 w/v", a w glyph
      // answered 'v' is a miss, and it is not added to false_accepted either. The cast to uint8_t
      // keeps the comparison right for characters above 127 where char is signed.
      if (answer == static_cast<uint8_t>(answers[index])) ++a.accepted;
    } else {
      ++a.lookalikes;
      // Any of the entry's answers is wrong for a look-alike: under "94 w/v", an x glyph answered
      // 'w' or 'v' counts, while 0 or some other code does not.
      if (answer != 0 && answers.find(static_cast<char>(answer)) != std::string::npos) ++a.false_accepted;
    }
  }
  return a;
}

// Upright regular and bold faces of the OCR test pages' families.
inline const char* ShapeFaces() {
  // A comma-separated list without spaces, because RenderGlyphs puts its fonts argument into the
  // command line unquoted. The adjacent literals join into one string, so each line but the last
  // must end in a comma or two file names would fuse.
  return "DejaVuSans.ttf,DejaVuSans-Bold.ttf,DejaVuSerif.ttf,DejaVuSerif-Bold.ttf,LiberationSans-Regular.ttf,"
         "LiberationSans-Bold.ttf,LiberationSerif-Regular.ttf,LiberationSerif-Bold.ttf,LiberationMono-Regular.ttf,"
         "LiberationMono-Bold.ttf,NotoSans-Regular.ttf,NotoSans-Bold.ttf,NotoSerif-Regular.ttf,NotoSerif-Bold.ttf,"
         "FreeSans.ttf,FreeSansBold.ttf,FreeSerif.ttf,FreeSerifBold.ttf,FreeMono.ttf,FreeMonoBold.ttf,"
         "NimbusSans-Regular.otf,NimbusSans-Bold.otf,NimbusRoman-Regular.otf,NimbusRoman-Bold.otf,"
         "NimbusMonoPS-Regular.otf,NimbusMonoPS-Bold.otf,C059-Roman.otf,C059-Bold.otf";
}

// Every character the table names.
inline std::string ShapeCharacters() {
  // Characters are kept once, in the order first met, so that no glyph is rendered and counted
  // twice. The targets of the first entries, G, S, 8B, a, 65, 6, 2 and 0, give "GS8Ba6520", the
  // second 6 being dropped.
  std::string chars;
  for (const ShapeTestEntry& e : ShapeTestTable())
    for (const char* c = e.targets; *c; ++c)
      if (chars.find(*c) == std::string::npos) chars += *c;
  // Look-alikes follow once all targets are in, and add just the characters that are no entry's
  // target.
  for (const ShapeTestEntry& e : ShapeTestTable())
    for (const char* c = e.lookalikes; *c; ++c)
      if (chars.find(*c) == std::string::npos) chars += *c;
  return chars;
}

}  // namespace shape_test

#endif
