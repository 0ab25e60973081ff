// The built English language data, read back through the engine's own
// readers: container table (both forms), character set, ambiguities and the
// word-graph components byte for byte.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"
#include "ccutil/language_data.h"

namespace {

std::string DataDir() {
  const char* dir = getenv("LANGDATA_DIR");
  return dir ? dir : "langdata";
}

// A file that cannot be opened gives an empty string, not an error, so callers check for emptiness
// before they compare.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Form {
  const char* name;
  std::string file;
  std::string components;  // directory of the component files packed into it
  bool binary;
};

// The order matters: the binary form comes first, and the header test takes Forms()[0] as the file
// with a signature.
std::vector<Form> Forms() {
  return {{"binary header", DataDir() + "/VORK.en.bin", DataDir() + "/binary", true},
          {"plain", DataDir() + "/plain/VORK.en.bin", DataDir(), false}};
}

// Collects the entries filed under one id. The links form a ring, so the walk ends when it is back
// at the first one. An id out of range or a null list gives no entries; a list that exists must
// hold at least one link, as the loop visits before it tests.
std::vector<const AmbigSpec*> Entries(const AmbigSpec_LIST_VECTOR& lists, int id) {
  std::vector<const AmbigSpec*> out;
  if (id < 0 || id >= lists.size() || !lists[id]) return out;
  const SLINK* p = lists[id]->first();
  do {
    out.push_back(static_cast<const AmbigSpec*>(p));
    p = p->next;
  } while (p != lists[id]->first());
  return out;
}

// Returns void because the ASSERT macros need that. A failure ends this helper only, not the test
// that called it.
void LoadSet(LanguageDataManager& manager, CHAR_CODE_SET* set) {
  ASSERT_TRUE(manager.seek_to_component(LANGDATA_UNICHARSET));
  bool ok = false;
  ASSERT_EQ(set->load_from_file(manager.data_file(), manager.binary_header(), &ok), 1);
  ASSERT_TRUE(ok);
}

TEST(LangDataRoundTrip, BothFormsHoldTheSameCharacterSet) {
  // Kept outside the loop so that both sets outlive their managers and can be compared afterwards.
  CHAR_CODE_SET sets[2];
  std::vector<Form> forms = Forms();
  for (int f = 0; f < 2; ++f) {
    SCOPED_TRACE(forms[f].name);
    LanguageDataManager manager;
    manager.Init(nullptr, forms[f].file.c_str());
    ASSERT_NE(manager.data_file(), nullptr);
    EXPECT_EQ(manager.binary_header(), forms[f].binary);
    // Ten are the seven kinds that ComponentsComeBackByteForByte extracts plus inttemp, pffmtable
    // and normproto.
    EXPECT_EQ(manager.entry_count(), 10);
    // The classifier components sit between the ambiguities and the word graphs.
    EXPECT_GT(manager.offset(LANGDATA_INTTEMP), manager.offset(LANGDATA_UNICHARAMBIGS));
    EXPECT_GT(manager.offset(LANGDATA_NORMPROTO), manager.offset(LANGDATA_PFFMTABLE));
    LoadSet(manager, &sets[f]);
    ASSERT_EQ(sets[f].slot_count, 108);
    EXPECT_STREQ(sets[f].id_to_unichar(0), " ");
    EXPECT_EQ(sets[f].script_id_of("NULL"), 0);
    EXPECT_NE(sets[f].latin_sid, 0);
    EXPECT_NE(sets[f].common_sid, 0);
  }
  const CHAR_CODE_SET& set = sets[0];
  for (int id = 0; id < 108; ++id) {
    SCOPED_TRACE(id);
    EXPECT_STREQ(set.id_to_unichar(id), sets[1].id_to_unichar(id));
    EXPECT_EQ(set.property_bits(id), sets[1].property_bits(id));
    EXPECT_EQ(set.slots[id].other_case_id, sets[1].slots[id].other_case_id);
    // Scripts are compared by name, so the two sets may number them differently.
    EXPECT_STREQ(set.script_name(set.slots[id].script_id), sets[1].script_name(sets[1].slots[id].script_id));
  }
  // Places fixed by the engine's raw-id rules, and the properties they read.
  struct {
    int id;
    const char* text;
    uint32_t bits;
  } const pinned[] = {{34, ".", 16}, {56, "0", 8}, {68, "D", 5}, {3, "a", 3},
                      {97, "'", 16}, {107, "\xEF\xAC\x81", 3}, {79, "\xE2\x80\x98", 16}, {73, "$", 0}};
  for (const auto& p : pinned) {
    EXPECT_STREQ(set.id_to_unichar(p.id), p.text) << p.id;
    EXPECT_EQ(set.property_bits(p.id), p.bits) << p.id;
  }
  int a = set.unichar_to_id("a"), A = set.unichar_to_id("A");
  // The case link runs both ways between a letter pair; a character without a partner, such as
  // "7", points to itself.
  EXPECT_EQ(set.slots[a].other_case_id, A);
  EXPECT_EQ(set.slots[A].other_case_id, a);
  EXPECT_EQ(set.slots[set.unichar_to_id("7")].other_case_id, set.unichar_to_id("7"));
  EXPECT_EQ(set.script_name(set.slots[a].script_id), std::string("Latin"));
  EXPECT_EQ(set.script_name(set.slots[set.unichar_to_id("$")].script_id), std::string("Common"));
}

TEST(LangDataRoundTrip, AmbiguitiesLoadWithoutNewWholeCharacters) {
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    LanguageDataManager manager;
    manager.Init(nullptr, form.file.c_str());
    ASSERT_NE(manager.data_file(), nullptr);
    CHAR_CODE_SET set;
    // The set must be filled before the ambiguities: their reader is handed it and appends
    // fragments to it, which is why ids from 108 up are examined below.
    LoadSet(manager, &set);
    ASSERT_TRUE(manager.seek_to_component(LANGDATA_UNICHARAMBIGS));
    UnicharAmbigs ambigs;
    ASSERT_EQ(ambigs.LoadUnicharAmbigs(nullptr, manager.data_file(), form.binary,
                                       manager.component_end(LANGDATA_UNICHARAMBIGS), &set),
              1);
    // Every correct text was already a character: loading adds fragments only.
    for (int id = 108; id < set.slot_count; ++id) EXPECT_NE(set.slots[id].fragment, nullptr) << set.id_to_unichar(id);
    int r = set.unichar_to_id("r"), n = set.unichar_to_id("n"), m = set.unichar_to_id("m");
    bool found = false;
    // Entries are filed under the first wrong character, so "rn" for "m" is looked up under r,
    // with a wrong_count of 2 and n as the second id. Its correct text is also held as two
    // fragments, pieces 0 and 1 of "m".
    for (const AmbigSpec* ambig : Entries(ambigs.ambiguity_lists, r)) {
      if (ambig->wrong_count != 2 || ambig->wrong_ids[1] != n) continue;
      found = true;
      EXPECT_EQ(ambig->correct_id, m);
      EXPECT_STREQ(set.id_to_unichar(ambig->correct_fragment_ids[0]), "|m|0|2");
      EXPECT_STREQ(set.id_to_unichar(ambig->correct_fragment_ids[1]), "|m|1|2");
    }
    EXPECT_TRUE(found);
    // Doubled quotes are replaced outright; a lower/upper pair of one letter is a case ambiguity.
    int quote = set.unichar_to_id("'");
    std::vector<const AmbigSpec*> replace = Entries(ambigs.replace_lists, quote);
    ASSERT_EQ(replace.size(), 1u);
    EXPECT_EQ(replace[0]->correct_id, set.unichar_to_id("\""));
    bool case_pair = false;
    // The entry sought replaces the single character "c" by "C"; case_pair turns true only if that
    // entry also has the type CASE_AMBIG.
    for (const AmbigSpec* ambig : Entries(ambigs.ambiguity_lists, set.unichar_to_id("c")))
      if (ambig->wrong_count == 1 && ambig->correct_id == set.unichar_to_id("C")) case_pair = ambig->type == CASE_AMBIG;
    EXPECT_TRUE(case_pair);
    // Each table line must end up in exactly one of the two list groups. With 51 newlines in the
    // table, one for the version line, the total has to be 50.
    int total = 0;
    for (int id = 0; id < ambigs.ambiguity_lists.size(); ++id) total += int(Entries(ambigs.ambiguity_lists, id).size());
    for (int id = 0; id < ambigs.replace_lists.size(); ++id) total += int(Entries(ambigs.replace_lists, id).size());
    std::string table = ReadFile(DataDir() + "/eng.unicharambigs");
    EXPECT_EQ(total, int(std::count(table.begin(), table.end(), '\n')) - 1);  // every line but v1
  }
}

TEST(LangDataRoundTrip, ComponentsComeBackByteForByte) {
  const char* kinds[] = {"config", "unicharset", "unicharambigs", "punc-dawg", "word-dawg", "number-dawg", "freq-dawg"};
  for (const Form& form : Forms()) {
    SCOPED_TRACE(form.name);
    LanguageDataManager manager;
    manager.Init(nullptr, form.file.c_str());
    ASSERT_NE(manager.data_file(), nullptr);
    for (const char* kind : kinds) {
      SCOPED_TRACE(kind);
      std::string expected = ReadFile(form.components + "/eng." + kind);
      // Without this, two failed reads would compare equal as empty strings.
      ASSERT_FALSE(expected.empty());
      // Extracted into the working directory under a name that differs by form, and removed after
      // the comparison.
      std::string out = std::string(form.binary ? "headed" : "plain") + ".extracted." + kind;
      bool success = false;
      ASSERT_EQ(manager.extract_component(out.c_str(), &success), 1);
      ASSERT_TRUE(success);
      EXPECT_EQ(ReadFile(out), expected);
      remove(out.c_str());
    }
    // Word graphs open with the byte-order mark and the size of this set.
    std::string graph = ReadFile(form.components + "/eng.word-dawg");
    // Ten bytes at least, so the indexes below are in range.
    ASSERT_GE(graph.size(), 10u);
    EXPECT_EQ(graph[0], 42);
    // The low byte of the size in little-endian order; 108 fits a signed char, so it compares
    // directly.
    EXPECT_EQ(graph[2], 108);
  }
}

TEST(LangDataRoundTrip, BinaryHeaderIsCheckedAndKeptWhenReplacing) {
  std::string headed = ReadFile(Forms()[0].file);
  // The cases below cut at offsets up to 60, and substr throws when its start lies past the end.
  ASSERT_GT(headed.size(), 102u);
  ASSERT_EQ(headed.compare(0, 14, "VORK_OCR_BIN1;"), 0);
  // The signature takes bytes 0 to 13 and the version bytes 14 to 17. The first case swaps in
  // version 2; its string needs the explicit length 4, or it would stop at the first zero byte.
  struct {
    const char* name;
    std::string bytes;
    // Also the expected binary_header(): a container that is refused must not report a header
    // either.
    bool opens;
  } const cases[] = {
      {"version 2", headed.substr(0, 14) + std::string("\x02\0\0\0", 4) + headed.substr(18), false},
      {"header only", headed.substr(0, 18), false},
      {"signature cut short", headed.substr(0, 10), false},
      {"table cut short", headed.substr(0, 60), false},
      {"whole", headed, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file. The whole container has to stay last, because the
    // replacement step below reads case.bin again.
    WriteFile("case.bin", c.bytes);
    LanguageDataManager manager;
    manager.Init(nullptr, "case.bin");
    EXPECT_EQ(manager.data_file() != nullptr, c.opens);
    EXPECT_EQ(manager.binary_header(), c.opens);
  }
  // A replacement keeps the header, so the binary set still reads as binary.
  WriteFile("eng.config", "# replaced\n");
  {
    // The braces end this manager before another one opens the file it wrote.
    LanguageDataManager manager;
    manager.Init(nullptr, "case.bin");
    const char* files[] = {"eng.config"};
    bool success = false;
    ASSERT_EQ(manager.replace_components("replaced.bin", files, 1, &success), 1);
    ASSERT_TRUE(success);
  }
  LanguageDataManager manager;
  manager.Init(nullptr, "replaced.bin");
  ASSERT_NE(manager.data_file(), nullptr);
  EXPECT_TRUE(manager.binary_header());
  CHAR_CODE_SET set;
  LoadSet(manager, &set);
  EXPECT_EQ(set.slot_count, 108);
  // The length of "# replaced\n": ten characters and the newline.
  EXPECT_EQ(manager.component_size(LANGDATA_CONFIG), 11);
  // Ended by hand so that the container is closed before its file is removed.
  manager.End();
  remove("case.bin");
  remove("replaced.bin");
  remove("eng.config");
}

}  // namespace
