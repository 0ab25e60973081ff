// Language set-up: data-file names, the engine-wide load of the data our
// producer packs (both container forms), the fixed-character tables against
// the English character order table, the secondary class tables.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccmain/char_tables.h"
#include "ccmain/language_setup.h"
#include "ccutil/recogniser_base.h"

namespace {

std::string DataDir() {
  const char* dir = getenv("LANGDATA_DIR");
  return dir ? dir : "langdata";
}

// Directory lists are ";"-separated; index k is the k-th entry, the answer the next.
int32_t EnumerateList(const char* list, int32_t index, char* output, int32_t size) {
  std::vector<std::string> parts;
  std::stringstream in(list);
  for (std::string part; std::getline(in, part, ';');) parts.push_back(part);
  if (index < 0 || index >= int32_t(parts.size())) return 0;
  snprintf(output, size_t(size), "%s", parts[size_t(index)].c_str());
  return index + 1;
}

uint8_t FileExists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0 ? 1 : 0;
}

std::vector<std::string> g_requests;
int32_t AcceptingCallback(SdkFileRequest* request, void*) {
  g_requests.push_back(request->path);
  return request->code == 0 ? 1 : -5;
}
int32_t RefusingCallback(SdkFileRequest*, void*) { return -14; }

int StubStep(CommonBase*, sdk_engine*) { return 1; }

void UseDirectories(sdk_engine& engine, const std::string& list) {
  engine.enumerate_directory = EnumerateList;
  engine.file_exists = FileExists;
  ASSERT_EQ(1, engine.directory_list.assign_text(list.c_str()));
}

TEST(DataFileNames, Resolution) {
  char pattern[] = "/tmp/vkresolveXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string dir = pattern;
  mkdir((dir + "/a").c_str(), 0700);
  mkdir((dir + "/b").c_str(), 0700);
  std::ofstream(dir + "/b/VORK.en.bin") << "x";
  std::string long_dir = dir + "/" + std::string(228, 'd');  // 249 bytes: fits the enumerator, not with the name
  mkdir(long_dir.c_str(), 0700);
  std::ofstream(long_dir + "/VORK.Field.bin") << "x";

  struct Case {
    std::string list;
    const char* name;
    int status;
    std::string expected;
  } cases[] = {
      {dir + "/a;" + dir + "/b/", "en", 1, dir + "/b/VORK.en.bin"},  // first that exists; no doubled "/"
      {dir + "/a;" + dir + "/b", "Mrz", 1, dir + "/a/VORK.Mrz.bin"},  // none exists: the first candidate
      {"", "en", -10, ""},                                          // no directory at all
      {long_dir, "Field", 1, long_dir + "/VORK.Field.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    sdk_engine engine;
    UseDirectories(engine, c.list);
    STRING out;
    ASSERT_EQ(c.status, resolve_data_file_name(&engine, c.name, ".bin", &out));
    if (c.status == 1) {
      EXPECT_STREQ(c.expected.c_str(), out.string());
    }
  }
  std::system(("rm -rf " + dir).c_str());
}

TEST(DataFileNames, CallbackGivesBareNamesAndItsRefusal) {
  sdk_engine engine;
  UseDirectories(engine, "/nonexistent");
  engine.data_file_callback = AcceptingCallback;
  g_requests.clear();
  STRING out;
  ASSERT_EQ(1, resolve_data_file_name(&engine, "en", ".bin2", &out));
  EXPECT_STREQ("VORK.en.bin2", out.string());
  ASSERT_EQ(1u, g_requests.size());
  EXPECT_EQ("VORK.en.bin2", g_requests[0]);
  engine.data_file_callback = RefusingCallback;
  EXPECT_EQ(-14, resolve_data_file_name(&engine, "en", ".bin", &out));
}

// English character order: character -> id, from the role table.
std::map<std::string, int> CharsetOrder() {
  std::map<std::string, int> ids;
  const char* path = getenv("CHARSET_ORDER");
  std::ifstream in(path ? path : "eng_charset_order.tsv");
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.compare(0, 3, "id\t") == 0) continue;
    size_t tab = line.find('\t');
    size_t tab2 = line.find('\t', tab + 1);
    std::string ch = line.substr(tab + 1, tab2 - tab - 1);
    ids[ch == "NULL" ? " " : ch] = atoi(line.c_str());
  }
  return ids;
}

struct EngineSetUp {
  sdk_engine engine;
  CommonBase recogniser;
  int status = 0;
  explicit EngineSetUp(const std::string& directories, const char* language = "en", bool steps = true) {
    engine.enumerate_directory = EnumerateList;
    engine.file_exists = FileExists;
    if (steps) {
      engine.load_engine_graphs = StubStep;
      engine.load_classifier_templates = StubStep;
    }
    status = init_engine_language_data(&recogniser, &engine, directories.c_str(), language);
    close_language_data_file(&recogniser);
  }
};

TEST(EngineLanguageData, ProducerDataInBothFormsGivesTheSameEngineState) {
  std::map<std::string, int> order = CharsetOrder();
  ASSERT_GE(order.size(), 100u);
  EngineSetUp headed(DataDir());
  EngineSetUp plain(DataDir() + "/plain");
  ASSERT_EQ(1, headed.status);
  ASSERT_EQ(1, plain.status);
  EXPECT_EQ(DataDir() + "/VORK.en.bin", headed.engine.data_file_names[DATA_FILE_LANGUAGE].string());
  EXPECT_EQ(DataDir() + "/VORK.Micr.bin", std::string(headed.engine.data_file_names[DATA_FILE_MICR].string()));
  EXPECT_EQ(nullptr, headed.recogniser.data_reader.data_file());  // closed
  EXPECT_EQ(0, memcmp(&headed.engine.char_ids, &plain.engine.char_ids, sizeof(CHAR_ID_TABLE)));
  EXPECT_EQ(0, memcmp(&headed.engine.char_extents, &plain.engine.char_extents, sizeof(CHAR_EXTENT_TABLE)));
  EXPECT_EQ(headed.recogniser.char_set.slot_count, plain.recogniser.char_set.slot_count);

  // Every fixed character's id is the one the role table pins.
  const int32_t* ids = reinterpret_cast<const int32_t*>(&headed.engine.char_ids);
  for (int k = 0; k < kCharIdTableSize; ++k) {
    auto it = order.find(kCharIdTableCharacters[k]);
    int expected = it == order.end() ? -1 : it->second;
    EXPECT_EQ(expected, ids[k]) << "'" << kCharIdTableCharacters[k] << "'";
  }
  const CHAR_EXTENT_TABLE& ext = headed.engine.char_extents;
  EXPECT_EQ(192, ext.entries[order["a"]].top);
  EXPECT_EQ(224, ext.entries[order["t"]].top);
  EXPECT_EQ(0, ext.entries[order["y"]].bottom);
  EXPECT_EQ(1, ext.entries[order["7"]].alnum);
  EXPECT_EQ(80, ext.entries[order["+"]].bottom);
  EXPECT_EQ(277, ext.entries[order["|"]].top);
  EXPECT_EQ(0, ext.entries[order["!"]].top);  // not listed: nothing expected
  // The English class tables are set up; no companion file: they stay empty.
  EXPECT_EQ(1, headed.engine.class_tables.en.allocated);
  EXPECT_EQ(kClassTableCountEn, headed.engine.class_tables.en.class_count);
  EXPECT_EQ(0, headed.engine.class_tables.ja.allocated);
}

TEST(EngineLanguageData, Outcomes) {
  {
    EngineSetUp s(DataDir(), "en", false);  // graph and template loading not installed
    EXPECT_EQ(-16, s.status);
  }
  {
    EngineSetUp s("/nonexistent-dir", "en");
    EXPECT_EQ(-10, s.status);
  }
  {
    EngineSetUp s("", "en");
    EXPECT_EQ(-10, s.status);
  }
  {
    EngineSetUp s(DataDir(), nullptr);  // no language: "en" for the file, stored text stays empty
    EXPECT_EQ(1, s.status);
    EXPECT_STREQ("", s.engine.language_text.string());
    EXPECT_STREQ("en", s.recogniser.language.string());
    // The engine's extents follow its (empty) language text.
    const char zero[sizeof(CHAR_EXTENT_TABLE)] = {};
    EXPECT_EQ(0, memcmp(zero, &s.engine.char_extents, sizeof zero));
  }
}

TEST(EngineLanguageData, OversizedCharacterSetIsRefused) {
  char pattern[] = "/tmp/vkbigsetXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(pattern));
  std::string dir = pattern;
  // 8,193 characters: more than the classifier's class tables hold.
  std::string set = "8193\nNULL 0 Common 0\n";
  for (int i = 1; i < 8193; ++i) set += "c" + std::to_string(i) + " 0 Common " + std::to_string(i) + "\n";
  int32_t count = 10;
  int64_t offsets[10];
  for (int64_t& o : offsets) o = -1;
  offsets[1] = 4 + 8 * 10;
  std::ofstream out(dir + "/VORK.xx.bin", std::ios::binary);
  out.write(reinterpret_cast<const char*>(&count), 4);
  out.write(reinterpret_cast<const char*>(offsets), sizeof offsets);
  out << set;
  out.close();
  EngineSetUp s(dir, "xx");
  EXPECT_EQ(11, s.status);
  EXPECT_EQ(nullptr, s.recogniser.current_char_set);
  std::system(("rm -rf " + dir).c_str());
}

TEST(CharTables, IdsAndExtentsOfASmallSet) {
  CHAR_CODE_SET set;
  for (const char* c : {" ", "c", "y", "-", "X"}) set.unichar_insert(c);
  CHAR_ID_TABLE ids;
  ASSERT_EQ(1, fill_char_id_table(&set, &ids));
  EXPECT_EQ(set.unichar_to_id("c"), ids.c);
  EXPECT_EQ(set.unichar_to_id("X"), ids.X);  // the field list's own parameter name must not hide it
  EXPECT_EQ(set.unichar_to_id("-"), ids.hyphen);
  EXPECT_EQ(-1, ids.euro);  // absent: -1, the others unaffected
  CHAR_EXTENT_TABLE ext;
  struct {
    const char* language;
    int16_t y_bottom, y_top;
  } cases[] = {{"eng", 0, 192}, {"en", 0, 192}, {"de", 0, 0}, {nullptr, 0, 0}};
  for (const auto& c : cases) {
    ASSERT_EQ(1, fill_char_extent_table(&set, c.language, &ext));
    EXPECT_EQ(c.y_top, ext.entries[set.unichar_to_id("y")].top) << (c.language ? c.language : "none");
  }
  EXPECT_EQ(-13, fill_char_id_table(nullptr, &ids));
  EXPECT_EQ(-13, fill_char_extent_table(&set, "en", nullptr));
}

TEST(CharTables, IdsPastTheExtentTableAreSkipped) {
  CHAR_CODE_SET set;
  for (int i = 0; i < 310; ++i) set.unichar_insert(("w" + std::to_string(i)).c_str());
  set.unichar_insert("y");
  ASSERT_EQ(310, set.unichar_to_id("y"));
  CHAR_EXTENT_TABLE ext;
  ASSERT_EQ(1, fill_char_extent_table(&set, "en", &ext));
  const char zero[sizeof ext] = {};
  EXPECT_EQ(0, memcmp(zero, &ext, sizeof ext));
}

TEST(CharTables, InstanceTablesFollowTheLanguageCode) {
  CHAR_CODE_SET set;
  for (const char* c : {" ", "a"}) set.unichar_insert(c);
  sdk_engine engine;
  sdk_instance english, other;
  english.language_code = 2;
  other.language_code = 1;
  ASSERT_EQ(1, fill_instance_char_tables(&set, &english));
  ASSERT_EQ(1, fill_instance_char_tables(&set, &other));
  EXPECT_EQ(192, english.char_extents.entries[1].top);
  EXPECT_EQ(0, other.char_extents.entries[1].top);
  EXPECT_EQ(1, other.char_ids.a);
  ASSERT_EQ(1, engine.language_text.assign_text("de"));
  ASSERT_EQ(1, fill_engine_char_tables(&set, &engine));
  EXPECT_EQ(0, engine.char_extents.entries[1].top);
}

}  // namespace
