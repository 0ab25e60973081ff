// The engine's parameter table: block sizes and types, names, defaults, and
// the values start-up leaves.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Engine/engine_parameters.h"

// Walks the table once with a running index, while block and position count up beside it. A row
// that is added, dropped or moved puts each later row out of step, so the sizes here must change
// together with the table.
TEST(EngineParameters, EveryParameterHasOneUniqueNameInBlockOrder) {
  std::set<std::string> names;
  const char blocks[] = "ABCDEFG";
  // The seven sizes add up to 534, which must equal kEngineParameterCount after the loop.
  const int sizes[] = {75, 78, 68, 109, 91, 89, 24};
  int at = 0;
  for (int b = 0; b < 7; ++b) {
    for (int position = 1; position <= sizes[b]; ++position, ++at) {
      const ENGINE_PARAMETER_INFO& info = kEngineParameters[at];
      ASSERT_EQ(info.block, blocks[b]);
      ASSERT_EQ(info.position, position);
      // The name starts with the block letter and the position.
      std::string prefix = std::string(1, char(blocks[b] - 'A' + 'a')) + std::to_string(position);
      std::string name = info.name;
      EXPECT_EQ(name.compare(0, prefix.size(), prefix), 0) << name;
      // After the prefix the name must end or go on with an underscore. Without this, a name
      // starting "a75" would pass at position 7, as it also starts with "a7".
      EXPECT_TRUE(name.size() == prefix.size() || name[prefix.size()] == '_') << name;
      EXPECT_TRUE(names.insert(name).second) << name;
      // Both lookups are compared by address, so they must hand back the table's own row and not a
      // copy.
      EXPECT_EQ(engine_parameter_find(info.name), &info);
      EXPECT_EQ(engine_parameter_at(info.block, info.position), &info);
    }
  }
  EXPECT_EQ(at, kEngineParameterCount);
  EXPECT_EQ(engine_parameter_find("no_such"), nullptr);
  EXPECT_EQ(engine_parameter_find(nullptr), nullptr);
  // One step past each end: the blocks stop at G, and block A has 75 positions.
  EXPECT_EQ(engine_parameter_at('H', 1), nullptr);
  EXPECT_EQ(engine_parameter_at('A', 76), nullptr);
}

// Reads the members of a newly built parameter set, with no reset call first, so the constructor
// alone must give these defaults.
TEST(EngineParameters, FixedRolesAndTextsHoldTheirDefaults) {
  ENGINE_PARAMETERS p;
  EXPECT_EQ(engine_parameter_at('A', 73)->type, ENGINE_PARAM_INT32);
  EXPECT_EQ(engine_parameter_at('D', 73)->type, ENGINE_PARAM_FUNCTION);
  EXPECT_EQ(p.a1_startup_flag, 1);
  EXPECT_EQ(p.a4_startup_ratio, 0.15);
  EXPECT_EQ(p.a69_instance_flag, 0);
  EXPECT_EQ(p.a70_instance_value, 39);
  EXPECT_EQ(p.a71_instance_flag_2, 0);
  EXPECT_EQ(p.a72_enable_caps_caps, 0);
  EXPECT_EQ(p.a73_tradeoff, 1);
  EXPECT_EQ(p.a75_recognize_font_attributes, 1);
  // The default hook is called here, so it has to point at a real function that returns zero.
  EXPECT_EQ(p.d73_numeric_hook(), 0.0);
  struct {
    STRING* text;
    const char* want;
  } texts[] = {
      {&p.a3_startup_text, ""},
      {&p.a5_exception_suffix, ".exp"},
      {&p.a18_punctuation_set, ",.;:'~@*"},
      {&p.a49_opening_marks, "('`\""},
      {&p.a50_closing_punctuation, ").,;:?!"},
      {&p.a51_closing_marks, ")'`\""},
      {&p.b1_bar_chars, "%| "},
      {&p.b2_multi_piece_chars, "ij!?%\":;"},
      {&p.b57_sentence_marks, ".,"},
      {&p.b68_full_height_chars, "!#$%&()/12346789?ABDEFGHIKLNQRT[]\\bdfhkl"},
      {&p.b69_x_height_chars, "acegmnopqrsuvwxyz"},
      {&p.b70_round_top_chars, "aenqr"},
      {&p.b71_case_ambiguous_chars, "cCmMoO05sSuUvVwWxXzZ"},
      {&p.b72_descender_case_chars, "pPyY"},
      {&p.b73_ascender_chars, "!#$%&()/0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZ[]\\bdfhkl{|}"},
      {&p.b74_descender_chars, "gjpqy"},
      {&p.b75_baseline_chars, "!#$%&01246789?ABCDEFGHIKLMNORSTUVWXYZabcdehiklmnorstuvwxz"},
      {&p.b76_dotted_chars, "ijt"},
      {&p.b77_symmetric_chars, "()35JQ[]\\/{}|"},
      {&p.c10_tilde_char, "~"},
      {&p.c61_dash_chars, "-?="},
      {&p.c62_dash_star_chars, "-?*="},
      {&p.c63_conflict_chars, "Il1[]"},
      {&p.c64_s_like_chars, "Ss$"},
      {&p.c65_line_chars, "-_~"},
      {&p.c66_punctuation_chars, "!'+`()-./\\<>;:^_;~\""},
      {&p.c67_punctuation_comma_chars, "!'+`()-./\\<>;:^_,~\""},
      {&p.d80_empty_text, ""},
  };
  for (auto& t : texts) {
    // A string that was never assigned gives a null pointer, which EXPECT_STREQ treats as
    // different from "". Both forms count as empty here.
    const char* held = t.text->string();
    EXPECT_STREQ(held ? held : "", t.want);
  }
  // A changed value goes back to its default with the start-up reset.
  p.a73_tradeoff = 2;
  // One number with a role, one text and one plainly numbered flag are changed, so the reset is
  // seen to restore texts as well as numbers.
  p.a5_exception_suffix.assign_text(".x");
  p.b7 = 1;
  ASSERT_EQ(p.reset_for_startup(), 1);
  EXPECT_EQ(p.a73_tradeoff, 1);
  EXPECT_STREQ(p.a5_exception_suffix.string(), ".exp");
  EXPECT_EQ(p.b7, 0);
}
