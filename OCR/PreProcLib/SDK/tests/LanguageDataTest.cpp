#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/language_data.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {

class LanguageData : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/ldataXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const {
    struct stat st;
    return stat(Path(name).c_str(), &st) == 0;
  }
  // Header with the given count and offsets, then the body.
  static std::string Container(int32_t count, const std::vector<int64_t>& offsets, const std::string& body) {
    std::string out(reinterpret_cast<const char*>(&count), 4);
    for (int64_t o : offsets) out.append(reinterpret_cast<const char*>(&o), 8);
    return out + body;
  }
  std::string dir_;
};

TEST_F(LanguageData, CombineThenReadEveryComponent) {
  Write("x.config", "cfg 1\n");
  Write("x.unicharset", "3\nNULL\na\n");
  Write("x.inttemp", std::string("\0\1\2\3binary", 10));
  Write("x.pffmtable", "a 12\n");
  Write("x.normproto", "no final newline");  // copied whole all the same
  Write("x.freq-dawg", "dawg");
  LanguageDataManager builder;
  bool success = false;
  ASSERT_EQ(builder.combine_component_files(Path("x.").c_str(), Path("VORK.x.bin").c_str(), &success), ENGINE_OK);
  ASSERT_TRUE(success);

  LanguageDataManager reader;
  reader.Init(nullptr, Path("VORK.x.bin").c_str());
  ASSERT_NE(reader.data_file(), nullptr);
  EXPECT_EQ(reader.entry_count(), 10);
  EXPECT_EQ(reader.offset(LANGDATA_CONFIG), 84);
  EXPECT_EQ(reader.offset(LANGDATA_UNICHARAMBIGS), -1);
  EXPECT_EQ(reader.component_end(LANGDATA_FREQ_DAWG), -1);
  const char* kinds[] = {"config", "unicharset", "inttemp", "pffmtable", "normproto", "freq-dawg"};
  for (const char* kind : kinds) {
    std::string out = std::string("out.") + kind;
    bool ok = false;
    ASSERT_EQ(reader.extract_component(Path(out).c_str(), &ok), ENGINE_OK) << kind;
    EXPECT_TRUE(ok);
    EXPECT_EQ(Read(out), Read(std::string("x.") + kind)) << kind;
  }
  bool ok = true;
  EXPECT_EQ(reader.extract_component(Path("out.word-dawg").c_str(), &ok), ENGINE_NO);
  EXPECT_FALSE(ok);
  EXPECT_FALSE(Exists("out.word-dawg"));
  EXPECT_EQ(reader.extract_component(Path("out.nokind").c_str(), &ok), VK_ERR_INVALID_PARAMETER);
  EXPECT_FALSE(Exists("out.nokind"));
}

TEST_F(LanguageData, CombineRefusesIncompleteSetsAndLeavesNoFile) {
  struct Case {
    std::vector<std::string> kinds;
    bool success;
  } cases[] = {
      {{"config"}, false},
      {{"unicharset", "inttemp", "pffmtable"}, false},
      {{"unicharset", "inttemp", "normproto"}, false},
      {{"unicharset", "inttemp", "pffmtable", "normproto"}, true},
      {{"unicharset"}, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string prefix = "s" + std::to_string(n++) + ".";
    for (const std::string& kind : c.kinds) Write(prefix + kind, "x\n");
    LanguageDataManager m;
    bool success = !c.success;
    ASSERT_EQ(m.combine_component_files(Path(prefix).c_str(), Path(prefix + "bin").c_str(), &success), ENGINE_OK);
    EXPECT_EQ(success, c.success) << prefix;
    EXPECT_EQ(Exists(prefix + "bin"), c.success) << prefix;
  }
  LanguageDataManager m;
  bool success = true;
  EXPECT_EQ(m.combine_component_files(Path("s4.").c_str(), "/nonexistent/dir/out.bin", &success), ENGINE_OK);
  EXPECT_FALSE(success);
}

TEST_F(LanguageData, OtherByteOrderAndShortTables) {
  // Count 9: kind 9 is absent; the last present component runs to the end.
  std::vector<int64_t> offsets = {-1, 76, -1, -1, -1, -1, -1, 80, -1};
  Write("nine.bin", Container(9, offsets, "abcdEFGHIJ"));
  LanguageDataManager m;
  m.Init(nullptr, Path("nine.bin").c_str());
  ASSERT_NE(m.data_file(), nullptr);
  EXPECT_EQ(m.entry_count(), 9);
  EXPECT_EQ(m.offset(LANGDATA_FREQ_DAWG), -1);
  EXPECT_EQ(m.component_end(LANGDATA_UNICHARSET), 79);
  EXPECT_EQ(m.component_size(LANGDATA_WORD_DAWG), 6);

  std::string swapped;
  uint32_t count = reverse32(9);
  swapped.append(reinterpret_cast<const char*>(&count), 4);
  for (int64_t o : offsets) {
    uint64_t r = reverse64(uint64_t(o));
    swapped.append(reinterpret_cast<const char*>(&r), 8);
  }
  Write("swapped.bin", swapped + "abcdEFGHIJ");
  LanguageDataManager s;
  s.Init(nullptr, Path("swapped.bin").c_str());
  ASSERT_NE(s.data_file(), nullptr);
  EXPECT_TRUE(s.swapped());
  for (int k = 0; k < LANGDATA_KIND_COUNT; ++k) EXPECT_EQ(s.offset(k), m.offset(k)) << k;
  bool ok = false;
  ASSERT_EQ(s.extract_component(Path("w.word-dawg").c_str(), &ok), ENGINE_OK);
  EXPECT_EQ(Read("w.word-dawg"), "EFGHIJ");
}

TEST_F(LanguageData, MalformedTablesAreRefused) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short count", std::string("\1\0", 2)},
      {"negative count", Container(-3, {}, "abc")},
      {"count 11", Container(11, std::vector<int64_t>(11, -1), "")},
      {"short table", Container(10, {84, 90}, "")},
      {"offset inside the table", Container(2, {4, -1}, "abcdef")},
      {"offset beyond the end", Container(2, {20, 500}, "abcdef")},
      {"offsets out of order", Container(3, {26, 20, -1}, "abcdefghij")},
      {"negative offset", Container(1, {-2}, "abc")},
  };
  for (const Case& c : cases) {
    Write("bad.bin", c.bytes);
    LanguageDataManager m;
    m.Init(nullptr, Path("bad.bin").c_str());
    EXPECT_EQ(m.data_file(), nullptr) << c.what;
    EXPECT_EQ(m.entry_count(), 0) << c.what;
    EXPECT_FALSE(m.seek_to_component(0)) << c.what;
  }
  LanguageDataManager missing;
  missing.Init(nullptr, Path("nothing.bin").c_str());
  EXPECT_EQ(missing.data_file(), nullptr);
}

TEST_F(LanguageData, ReplaceKeepsTheRestAndSkipsUnknownSuffixes) {
  Write("r.unicharset", "u\n");
  Write("r.inttemp", "TT");
  Write("r.pffmtable", "p\n");
  Write("r.normproto", "n\n");
  LanguageDataManager builder;
  bool success = false;
  builder.combine_component_files(Path("r.").c_str(), Path("r.bin").c_str(), &success);
  ASSERT_TRUE(success);
  Write("new.inttemp", "NEW TEMPLATES");
  Write("new.readme", "not a component");
  LanguageDataManager m;
  m.Init(nullptr, Path("r.bin").c_str());
  ASSERT_NE(m.data_file(), nullptr);
  std::string a = Path("new.inttemp"), b = Path("new.readme");
  const char* files[] = {a.c_str(), b.c_str()};
  ASSERT_EQ(m.replace_components(Path("r2.bin").c_str(), files, 2, &success), ENGINE_OK);
  ASSERT_TRUE(success);
  LanguageDataManager r;
  r.Init(nullptr, Path("r2.bin").c_str());
  ASSERT_NE(r.data_file(), nullptr);
  bool ok = false;
  r.extract_component(Path("o.inttemp").c_str(), &ok);
  EXPECT_EQ(Read("o.inttemp"), "NEW TEMPLATES");
  r.extract_component(Path("o.normproto").c_str(), &ok);
  EXPECT_EQ(Read("o.normproto"), "n\n");
  EXPECT_EQ(r.offset(LANGDATA_CONFIG), -1);
}

TEST_F(LanguageData, RedirectedFileThroughInstance) {
  Write("u.unicharset", "u\n");
  Write("u.word-dawg", "WORDS");
  LanguageDataManager builder;
  bool success = false;
  builder.combine_component_files(Path("u.").c_str(), Path("u.bin").c_str(), &success);
  ASSERT_TRUE(success);
  sdk_instance instance;
  LanguageDataManager m;
  m.Init(&instance, Path("u.bin").c_str());
  ASSERT_NE(m.data_file(), nullptr);
  EXPECT_TRUE(m.data_file()->redirected);
  ASSERT_TRUE(m.seek_to_component(LANGDATA_WORD_DAWG));
  char buffer[8] = {};
  EXPECT_EQ(m.data_file()->read(buffer, 8), 5);
  EXPECT_STREQ(buffer, "WORDS");
  bool ok = false;
  ASSERT_EQ(m.extract_component(Path("e.unicharset").c_str(), &ok), ENGINE_OK);
  EXPECT_EQ(Read("e.unicharset"), "u\n");
}

TEST(LanguageDataKinds, FromFileNames) {
  struct Case {
    const char* name;
    bool found;
    int kind;
    bool text;
  } cases[] = {
      {"eng.unicharset", true, LANGDATA_UNICHARSET, true},
      {"dir.v2/eng.word-dawg", true, LANGDATA_WORD_DAWG, false},
      {"eng.", false, 0, false},
      {"unicharset", false, 0, false},
      {"eng.unicharset.bak", false, 0, false},
  };
  for (const Case& c : cases) {
    int kind = -1;
    bool text = false;
    EXPECT_EQ(LanguageDataManager::kind_from_file_name(c.name, &kind, &text), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(text, c.text);
    }
  }
}

TEST(LanguageDataCopy, StreamBytes) {
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  std::string data(5000, 'k');
  fwrite(data.data(), 1, data.size(), in);
  rewind(in);
  ASSERT_EQ(copy_stream_bytes(in, out, false, 1234), ENGINE_OK);
  ASSERT_EQ(copy_stream_bytes(in, out, true, 0), ENGINE_OK);  // the rest
  EXPECT_EQ(ftell(out), 5000);
  fclose(in);
  fclose(out);
}

}  // namespace
