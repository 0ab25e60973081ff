// Text-props objects kept per distinct record: every run must still carry
// exactly its own record, whatever was kept, replaced or laid over before.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "DocBuilder.h"
#include "DocBuilderFixture.h"
#include "DocCoreReads.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"

namespace doc_builder_kept_props_test {


// What a run must read back.
struct KeptPropsExpect {
  uint32_t size;
  int32_t bold, italic;
  uint32_t strike;
  std::string family, link;
  int red;  // -1: the default black
};

DocBuilderTextProps KeptPropsRecord(uint32_t size, int32_t bold, int32_t strike, const char* family,
                                    const char* link, int red) {
  DocBuilderTextProps run;
  std::memset(&run, 0x5A, sizeof run);  // bytes past the texts' ends must not matter
  run.size = size;
  run.bold = bold;
  run.italic = 0;
  run.underline = 0;
  run.strike = strike;
  run.script = 0;
  run.highlight = 0;
  run.shadingKind = 0;
  run.color = red >= 0 ? red : 0;
  std::strcpy(run.family, family);
  std::strcpy(run.hyperlink, link);
  return run;
}

class DocBuilderKeptProps : public doc_builder_fixture::DocBuilderFixture {
 protected:
  void SetUp() override {
    DocBuilderFixture::SetUp();
    ASSERT_NO_FATAL_FAILURE(Begin(nullptr));
  }

  // One paragraph of one run per record (null: the defaults alone); an
  // overlay is set over its record in the same run.
  void Run(const char* text, const DocBuilderTextProps* record, const DocBuilderTextProps* overlay = nullptr) {
    ASSERT_EQ(builder_.NewParagraph(), 1);
    ASSERT_EQ(builder_.NewTextProps(), 1);
    if (record) {
      ASSERT_EQ(builder_.SetTextProps(record), 1);
    }
    if (overlay) {
      ASSERT_EQ(builder_.SetTextProps(overlay), 1);
    }
    ASSERT_EQ(builder_.AddText(text), 1);
    ASSERT_EQ(builder_.ApplyTextProps(), 1);
    ASSERT_EQ(builder_.EndParagraph(), 1);
  }

  // The runs of the exported document, in order, checked against expect.
  void Check(const std::vector<std::pair<std::string, KeptPropsExpect>>& expect) {
    ASSERT_NO_FATAL_FAILURE(Export());
    doc_core_reads::Handle blocks, it;
    ASSERT_EQ(V_DC_GetELEMENT(section_.h, "content", blocks.out()), 1);
    ASSERT_EQ(V_DC_IterateElementChildren(blocks.h, it.out()), 1);
    size_t seen = 0;
    for (; V_DC_MoreElementChildren(it.h) == 1; V_DC_NextElementChild(it.h)) {
      doc_core_reads::Handle block, runs, runIt, run;
      V_DC_GetElementChild(it.h, block.out());
      if (V_DC_GetELEMENT(block.h, "content", runs.out()) != 1) continue;
      if (V_DC_IterateElementChildren(runs.h, runIt.out()) != 1 || V_DC_MoreElementChildren(runIt.h) != 1) continue;
      V_DC_GetElementChild(runIt.h, run.out());
      char text[64] = {}, family[160] = {}, link[160] = {};
      int32_t length = 0;
      if (V_DC_GetSTRING(run.h, "text", text, sizeof text, &length) != 1 || !text[0]) continue;
      ASSERT_LT(seen, expect.size()) << "an extra run " << text;
      const KeptPropsExpect& want = expect[seen].second;
      SCOPED_TRACE(expect[seen].first);
      EXPECT_EQ(text, expect[seen].first);
      uint32_t size = 0, strike = 99;
      int32_t bold = -1, italic = -1;
      V_DC_GetUINT32(run.h, "_fontSize", &size);
      V_DC_GetBOOL(run.h, "_bold", &bold);
      V_DC_GetBOOL(run.h, "_italic", &italic);
      V_DC_GetUINT32(run.h, "_strikethrough", &strike);
      V_DC_GetSTRING(run.h, "_fontFamily", family, sizeof family, &length);
      if (V_DC_GetSTRING(run.h, "_hyperlink", link, sizeof link, &length) != 1) link[0] = 0;
      DocCoreColor colour = {};
      V_DC_GetCOLOR(run.h, "_color", &colour);
      EXPECT_EQ(size, want.size);
      EXPECT_EQ(bold != 0, want.bold != 0);
      EXPECT_EQ(italic != 0, want.italic != 0);
      EXPECT_EQ(strike, want.strike);
      EXPECT_EQ(std::string(family), want.family);
      EXPECT_EQ(std::string(link), want.link);
      EXPECT_EQ(colour.red, want.red < 0 ? 0 : want.red);
      ++seen;
    }
    EXPECT_EQ(seen, expect.size());
  }

};

TEST_F(DocBuilderKeptProps, EveryRunCarriesItsOwnRecordThroughRepeatsOverlaysAndReplacements) {
  const DocBuilderTextProps a = KeptPropsRecord(12, 1, 0, "Liberation Serif", "", -1);
  const DocBuilderTextProps b = KeptPropsRecord(12, 1, 0, "Liberation Serif", "https://example.org/", -1);
  const DocBuilderTextProps c = KeptPropsRecord(9, 0, 2, "Liberation Sans", "", 0x40);
  const DocBuilderTextProps overlay = KeptPropsRecord(20, 0, 0, "Liberation Mono", "", -1);
  const KeptPropsExpect wantA = {12, 1, 0, 0, "Liberation Serif", "", -1};
  const KeptPropsExpect wantB = {12, 1, 0, 0, "Liberation Serif", "https://example.org/", -1};
  const KeptPropsExpect wantC = {9, 0, 0, 2, "Liberation Sans", "", 0x40};
  // The overlay sets no strike: the run keeps c's.
  const KeptPropsExpect wantOver = {20, 0, 0, 2, "Liberation Mono", "", 0x40};
  const KeptPropsExpect wantBare = {11, 0, 0, 0, "Arial", "", -1};
  std::vector<std::pair<std::string, KeptPropsExpect>> expect;
  Run("a1", &a);
  expect.push_back({"a1", wantA});
  Run("b1", &b);
  expect.push_back({"b1", wantB});
  Run("c1", &c);
  expect.push_back({"c1", wantC});
  Run("over", &c, &overlay);
  expect.push_back({"over", wantOver});
  Run("c2", &c);
  expect.push_back({"c2", wantC});
  Run("bare", nullptr);
  expect.push_back({"bare", wantBare});
  Run("a2", &a);
  expect.push_back({"a2", wantA});
  // More distinct records than are kept: the oldest give way, a comes back.
  for (uint32_t k = 0; k < 40; ++k) {
    const DocBuilderTextProps sized = KeptPropsRecord(30 + k, 0, 0, "Liberation Sans", "", -1);
    const std::string text = "s" + std::to_string(k);
    Run(text.c_str(), &sized);
    expect.push_back({text, {30 + k, 0, 0, 0, "Liberation Sans", "", -1}});
    if (k % 8 == 7) {
      Run(("a" + text).c_str(), &a);
      expect.push_back({"a" + text, wantA});
    }
  }
  Run("c3", &c);
  expect.push_back({"c3", wantC});
  Run("bare2", nullptr);
  expect.push_back({"bare2", wantBare});
  Check(expect);
}

// The runs of one record share one object's attributes: without that, every
// run would hold a set of attributes of its own.
TEST_F(DocBuilderKeptProps, RunsOfOneRecordAddNoAttributesOfTheirOwn) {
  const DocBuilderTextProps a = KeptPropsRecord(12, 1, 1, "Liberation Serif", "https://example.org/", 0x20);
  Run("first", &a);
  const int64_t before = V_ResourceCount(0);
  constexpr int kRuns = 50;
  for (int k = 0; k < kRuns; ++k) Run("again", &a);
  const int64_t perRun = (V_ResourceCount(0) - before) / kRuns;
  // A paragraph and a run with their own attributes come to 11; a set of
  // text props of its own brings 10 more.
  EXPECT_LE(perRun, 14) << "live objects per run";
}

}  // namespace doc_builder_kept_props_test
