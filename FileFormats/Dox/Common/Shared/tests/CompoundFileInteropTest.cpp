// Interoperability with Python's olefile: files written here are read by
// olefile (strict about defects), and LibreOffice documents (committed
// fixtures) are read here stream by stream and compared with olefile's view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include <unistd.h>

#include "CfbTestSupport.h"

namespace {

// What olefile reports about a file. Paths have no leading slash, and ok turns true only after the
// whole dump has been read, so callers check it before they use the rest.
struct OleView {
  bool ok = false;
  std::vector<std::string> storages;
  std::map<std::string, Bytes> streams;
  std::string root_clsid;
};

// Falls back to the current directory, so the tests then have to be started from the folder that
// holds the fixtures and the dump script.
std::string SourceDir() {
  const char* dir = getenv("VK_TEST_SOURCE_DIR");
  return dir ? dir : ".";
}

// An empty variable counts as unset here, because an empty command name could not be run.
std::string Python() {
  const char* configured = getenv("VK_PYTHON");
  return configured && *configured ? configured : "python3";
}

// Two digits make one byte, so "0aff" gives 0x0A and 0xFF. An empty text gives no bytes, which is
// how an empty stream arrives; characters that are not hexadecimal make std::stoi throw.
Bytes FromHex(const std::string& hex) {
  Bytes out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  return out;
}

// Runs the dump script on the file and parses its output, one record per line with tabs between
// the fields. D names a storage, R gives the class id of the root, and S gives a stream's name,
// size and content in hexadecimal. A script that fails, as it does on a file it rejects, leaves ok
// false.
OleView ViewWithOlefile(const std::string& path) {
  OleView view;
  const std::string out = path + ".olefile.txt";
  const std::string command =
      Python() + " '" + SourceDir() + "/olefile_dump.py' '" + path + "' '" + out + "'";
  if (std::system(command.c_str()) != 0) return view;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string kind, name;
    std::getline(fields, kind, '\t');
    std::getline(fields, name, '\t');
    if (kind == "D") view.storages.push_back(name);
    if (kind == "R") view.root_clsid = name;
    if (kind == "S") {
      std::string size, hex;
      std::getline(fields, size, '\t');
      std::getline(fields, hex, '\t');
      view.streams[name] = FromHex(hex);
      // The size is sent apart from the content, so a line that was cut short is noticed instead
      // of being compared as a shorter stream.
      if (view.streams[name].size() != std::stoull(size)) return view;
    }
  }
  remove(out.c_str());
  view.ok = true;
  return view;
}

std::string WriteTemp(const std::string& name, const Bytes& bytes) {
  const std::string path = TempPath(name);
  // The temporary stream is closed at the end of the statement, so the whole content is on disk
  // before another process opens the path.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return path;
}

// Kept apart so that a missing module shows up as one clear failure beside those of the tests that
// depend on it.
TEST(CfbInteropTest, OlefileIsAvailable) {
  const std::string command = Python() + " -c 'import olefile'";
  ASSERT_EQ(std::system(command.c_str()), 0) << "python3-olefile is needed by these tests";
}

class LibreOfficeFixture : public ::testing::TestWithParam<const char*> {};

// Opens the fixture by path and compares it with olefile's view in three ways: the list of
// streams, each stream read whole, and each stream read byte by byte.
TEST_P(LibreOfficeFixture, EveryStreamMatchesOlefile) {
  const std::string path = SourceDir() + "/fixtures/" + GetParam();
  const OleView view = ViewWithOlefile(path);
  ASSERT_TRUE(view.ok);
  // Without streams the loops below would pass without comparing anything.
  ASSERT_FALSE(view.streams.empty());

  CfbFile* file = nullptr;
  CfbFile_NewFromPath(&file, path.c_str());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, false));
  std::vector<std::string> ours;
  CfbFile_ListAllStreams(ours, &file, "/");
  std::vector<std::string> theirs;
  // Our listing starts each path with a slash, so one is added here. The map already yields its
  // keys in order and a common prefix does not change that, so only our own list needs sorting.
  for (const auto& s : view.streams) theirs.push_back("/" + s.first);
  std::sort(ours.begin(), ours.end());
  EXPECT_EQ(ours, theirs);
  for (const auto& s : view.streams) {
    EXPECT_EQ(ReadWholeStream(&file, s.first), s.second) << s.first;
    // Byte reads through the cache agree too.
    CfbStream* stream = nullptr;
    CfbFile_OpenStreamTo(&stream, &file, s.first, false, 0);
    ASSERT_NE(stream, nullptr);
    Bytes bytes;
    // The result stays an int until it has been tested: a negative value marks the end, while the
    // data byte 0xFF arrives as 255.
    for (int c; (c = CfbStream_GetByte(stream)) >= 0;) bytes.push_back(static_cast<uint8_t>(c));
    EXPECT_EQ(bytes, s.second) << s.first;
    CfbStream_Free(stream);
  }
  CfbFile_Delete(&file);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LibreOfficeFixture, ::testing::Values("short.doc", "long.doc", "sheet.xls"));

// A file opened for writing and flushed rewrites its first directory sector:
// the property-set streams keep their real names there.
TEST(CfbInteropTest, RewrittenDirectoryKeepsRealNames) {
  const std::string source = SourceDir() + "/fixtures/short.doc";
  const OleView before = ViewWithOlefile(source);
  ASSERT_TRUE(before.ok);
  // Makes sure the fixture has a name with a leading control character; otherwise the comparison
  // after rewriting would prove nothing about such names.
  ASSERT_EQ(before.streams.count("\x05SummaryInformation"), 1u);
  std::ifstream in(source, std::ios::binary);
  MemoryFile memory(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), true);
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
  // Nothing was changed through the storage, so whatever differs afterwards comes from opening and
  // flushing alone.
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  const std::string path = WriteTemp("cfb_rewritten.doc", memory.Finish());
  const OleView after = ViewWithOlefile(path);
  ASSERT_TRUE(after.ok);
  // Compares whole maps, so a lost, renamed or altered stream would fail.
  EXPECT_EQ(after.streams, before.streams);
  remove(path.c_str());
}

// Content written through the storage and what olefile must find.
struct Written {
  std::map<std::string, Bytes> streams;
  // Filled in by each test itself, since WriteStream records only the streams and not the storages
  // created on the way to them.
  std::vector<std::string> storages;
};

// Creates the stream, writes the data in pieces of the given size and records it in the model.
// With 9000 bytes and a chunk of 77 there are 117 writes, the last of 68 bytes. A failed ASSERT
// leaves only this helper; the calling test goes on.
void WriteStream(CfbFile** file, Written& model, const std::string& path, const Bytes& data,
                 size_t chunk = 0) {
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, file, path, true, 0);
  ASSERT_NE(s, nullptr) << path;
  // A chunk of 0 means one write of everything. For empty data it becomes 1 so that the step is
  // never zero; the loop does not run then, but the stream has been created.
  if (chunk == 0) chunk = data.size() ? data.size() : 1;
  for (size_t at = 0; at < data.size(); at += chunk)
    CfbStream_WriteIfOpen(s, data.data() + at, std::min(chunk, data.size() - at));
  CfbStream_Free(s);
  model.streams[path] = data;
}

// Writes the bytes to a temporary file, lets olefile read it and compares the result with the
// model: names first, then contents, then storages in sorted order. An empty class id skips the
// check of the root.
void ExpectOlefileSees(const std::string& name, const Bytes& bytes, const Written& model,
                       const std::string& clsid = "") {
  const std::string path = WriteTemp(name, bytes);
  const OleView view = ViewWithOlefile(path);
  ASSERT_TRUE(view.ok) << name << ": olefile refused the file";
  std::vector<std::string> expected_names, seen_names;
  for (const auto& s : model.streams) expected_names.push_back(s.first);
  for (const auto& s : view.streams) seen_names.push_back(s.first);
  EXPECT_EQ(seen_names, expected_names) << name;
  for (const auto& s : model.streams) {
    // Uses find because a missing name has already been reported above; the remaining streams are
    // still compared.
    auto it = view.streams.find(s.first);
    if (it != view.streams.end()) {
      EXPECT_EQ(it->second, s.second) << name << ": " << s.first;
    }
  }
  std::vector<std::string> storages = view.storages;
  std::sort(storages.begin(), storages.end());
  std::vector<std::string> expected_storages = model.storages;
  std::sort(expected_storages.begin(), expected_storages.end());
  EXPECT_EQ(storages, expected_storages) << name;
  if (!clsid.empty()) {
    EXPECT_EQ(view.root_clsid, clsid) << name;
  }
  remove(path.c_str());
}

// Covers both places a stream can live and both ways of writing, in one piece and in chunks, as
// well as nested storages and one storage with many children.
TEST(CfbInteropTest, OlefileReadsWhatWeWrite) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandleMode(&file, memory.handle(), CfbDocKind::WordProcessing);
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  Written model;
  WriteStream(&file, model, "WordDocument", PatternBytes(70000, 1), 1000);
  WriteStream(&file, model, "1Table", PatternBytes(1873, 2));
  // Exactly the cutoff: only streams below 4096 bytes go to the mini stream, so this one belongs
  // in ordinary sectors.
  WriteStream(&file, model, "Data", PatternBytes(4096, 3));
  WriteStream(&file, model, "Tiny", PatternBytes(1, 4));
  WriteStream(&file, model, "Empty", {});
  WriteStream(&file, model, "ObjectPool/_1234/Contents", PatternBytes(300, 5));
  WriteStream(&file, model, "ObjectPool/_1234/Big", PatternBytes(9000, 6), 77);
  WriteStream(&file, model, "ObjectPool/Other", PatternBytes(64, 7));
  model.storages = {"ObjectPool", "ObjectPool/_1234"};
  // The sizes run from 0 to 39 * 37 = 1443 bytes, so all forty stay below the cutoff and the first
  // is empty.
  for (int i = 0; i < 40; ++i)
    WriteStream(&file, model, "Many/Stream" + std::to_string(i), PatternBytes(i * 37, 100 + i));
  model.storages.push_back("Many");
  CfbFile_Flush(&file);
  // The storage is deleted before Finish is called, as it works on the handle that Finish closes.
  CfbFile_Delete(&file);
  ExpectOlefileSees("cfb_written.doc", memory.Finish(), model, "00020906-0000-0000-C000-000000000046");
}

TEST(CfbInteropTest, OlefileReadsFilesWithADifat) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandleMode(&file, memory.handle(), CfbDocKind::Spreadsheet);
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  Written model;
  // With 512-byte sectors one FAT sector maps 128 sectors, or 64 KiB, and the header has room for
  // 109 FAT sectors, about 6.8 MiB. These 9 MiB need at least 144 of them, so the rest must be
  // listed in a DIFAT.
  WriteStream(&file, model, "Workbook", PatternBytes(9 * 1024 * 1024, 8), 65536);
  WriteStream(&file, model, "Small", PatternBytes(2000, 9));
  // Checked before the comparison, so that a smaller stream or larger sectors could not quietly
  // turn this into a test without a DIFAT.
  ASSERT_GT(file->difat_sectors.size(), 1u);
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  ExpectOlefileSees("cfb_difat.xls", memory.Finish(), model, "00020806-0000-0000-C000-000000000046");
}

// Writes a file, closes it and changes it in a second session, so that growing, shrinking and
// deleting work on structures loaded from bytes and not on those left in memory.
TEST(CfbInteropTest, OlefileReadsFilesChangedAfterwards) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  Written model;
  WriteStream(&file, model, "A", PatternBytes(3000, 1));
  WriteStream(&file, model, "B", PatternBytes(12000, 2));
  WriteStream(&file, model, "S/C", PatternBytes(500, 3));
  WriteStream(&file, model, "S/D", PatternBytes(5000, 4));
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);

  // Reopen for writing: grow one stream across the cutoff, shrink another
  // back below it, delete a storage, add new entries.
  MemoryFile again(memory.Finish(), true);
  CfbFile_NewFromHandle(&file, again.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
  CfbStream* s = nullptr;
  CfbFile_OpenStreamTo(&s, &file, "A", false, 0);
  const Bytes more = PatternBytes(6000, 5);
  // Moves to the old end so that the write appends: 3000 + 6000 = 9000 bytes, which takes "A"
  // across the cutoff of 4096.
  CfbStream_Seek(s, 3000);
  CfbStream_WriteIfOpen(s, more.data(), more.size());
  CfbStream_Free(s);
  model.streams["A"].insert(model.streams["A"].end(), more.begin(), more.end());
  CfbFile_OpenStreamTo(&s, &file, "B", false, 0);
  // From 12000 bytes down to 1000, so "B" has to move the other way, into the mini stream.
  CfbStream_SetSize(s, 1000);
  CfbStream_Free(s);
  model.streams["B"].resize(1000);
  // Deleting the storage must take both of its streams along, so the model drops S/C and S/D as
  // well.
  ASSERT_TRUE(CfbFile_DeleteEntry(&file, "S"));
  model.streams.erase("S/C");
  model.streams.erase("S/D");
  WriteStream(&file, model, "T/E", PatternBytes(40, 6));
  model.storages = {"T"};
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  ExpectOlefileSees("cfb_changed.cfb", again.Finish(), model);
}

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The default is relative, so it depends on the directory the tests are started from.
std::string FixtureScripts() {
  const char* dir = getenv("VK_FIXTURE_SCRIPTS");
  return dir ? dir : "../../../../../scripts/fixtures";
}

// Each component of a path without its leading control character.
std::string ShortForm(const std::string& path) {
  std::string out;
  bool start = true;
  for (char c : path) {
    // Drops at most one control character per component, so "A/" followed by 0x05 and "B" becomes
    // "A/B". Without the cast, bytes from 0x80 up would be negative where char is signed and would
    // be dropped too.
    if (!(start && static_cast<uint8_t>(c) < 32)) out += c;
    start = c == '/';
  }
  return out;
}

// Changes case byte by byte within Latin-1, for example 0xFC to 0xDC, and leaves the signs 0xD7
// and 0xF7 alone. 0xDF and 0xFF stay too, having no partner in the range. It does not suit UTF-8
// names, whose bytes it would shift as if they were letters.
std::string ChangeCase(const std::string& path, bool up) {
  std::string out = path;
  for (char& c : out) {
    const uint8_t b = static_cast<uint8_t>(c);
    const bool lower = (b >= 'a' && b <= 'z') || (b >= 0xE0 && b <= 0xFE && b != 0xF7);
    const bool upper = (b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDE && b != 0xD7);
    if (up && lower) c = static_cast<char>(b - 0x20);
    if (!up && upper) c = static_cast<char>(b + 0x20);
  }
  return out;
}

// Files that our script writes with the format's name order, checked by
// olefile: every stream opens by its real name, its short form and in
// another letter case, and holds what olefile reads.
TEST(CfbInteropTest, NamesOfIndependentlyWrittenFilesResolve) {
  const std::string dir = TempPath("cfb_names");
  const std::string command =
      Python() + " '" + FixtureScripts() + "/make_cfb_name_fixtures.py' '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  for (const char* name : {"package_object.cfb", "vba_project.cfb", "latin1_names.cfb"}) {
    const std::string path = dir + "/" + name;
    const OleView view = ViewWithOlefile(path);
    ASSERT_TRUE(view.ok) << name;
    // Guards against a script that writes next to nothing, which would let the loops below pass.
    ASSERT_GE(view.streams.size(), 6u) << name;
    OpenedCfb opened(FileBytes(path));
    ASSERT_TRUE(opened.ok) << name;
    std::vector<std::string> ours, theirs;
    CfbFile_ListAllStreams(ours, &opened.file, "/");
    for (const auto& s : view.streams) theirs.push_back("/" + s.first);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, theirs) << name;
    for (const auto& s : view.streams) {
      // Each stream is asked for in four forms: its real name, without the control character, in
      // upper case and in lower case. All four must give the same content.
      for (const std::string& asked : {s.first, ShortForm(s.first), ChangeCase(s.first, true),
                                       ChangeCase(s.first, false)}) {
        EXPECT_EQ(opened.Read(asked), s.second) << name << ": " << asked;
      }
    }
    remove(path.c_str());
  }
  // rmdir removes only an empty directory, so every file the script made has to go first.
  remove((dir + "/wide_names.cfb").c_str());  // its own test reads it
  rmdir(dir.c_str());
}

// Names beyond Latin-1 (Cyrillic, Greek, CJK, Hangul, a character beyond
// the BMP) written by our script and checked by olefile: each opens by name,
// in another letter case too, and a file opened for writing and flushed, then
// changed through such names, keeps every other name and stream.
TEST(CfbInteropTest, NamesBeyondLatin1OpenAndSurviveRewriting) {
  // A folder of its own, because the other test that runs the same script removes its files at the
  // end.
  const std::string dir = TempPath("cfb_wide_names");
  const std::string command =
      Python() + " '" + FixtureScripts() + "/make_cfb_name_fixtures.py' '" + dir + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string path = dir + "/wide_names.cfb";
  const OleView before = ViewWithOlefile(path);
  ASSERT_TRUE(before.ok);
  // The exact number ties the test to the script: a name added there or lost by olefile is noticed
  // here.
  ASSERT_EQ(before.streams.size(), 13u);
  ASSERT_EQ(before.storages, std::vector<std::string>{"Папка"});
  const Bytes original = FileBytes(path);
  {
    OpenedCfb opened(original);
    ASSERT_TRUE(opened.ok);
    std::vector<std::string> ours, theirs;
    CfbFile_ListAllStreams(ours, &opened.file, "/");
    for (const auto& s : before.streams) theirs.push_back("/" + s.first);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, theirs);
    for (const auto& s : before.streams) EXPECT_EQ(opened.Read(s.first), s.second) << s.first;
    // Pairs of the form asked for and the real name. They vary letter case, leave out the control
    // character in one part of a path, add a leading slash, and include a Latin-1 name given as
    // plain bytes.
    const std::pair<const char*, const char*> other_forms[] = {
        {"ДАННЫЕ", "Данные"}, {"данные", "Данные"}, {"ОТЧЁТ", "Отчёт"}, {"ΣΟΦΊΑ", "σοφία"},
        {"ѐЖ", "Ѐж"}, {"папка/ФАЙЛ", "Папка/файл"}, {"Папка/Сводка", "Папка/\x05Сводка"},
        {"ПАПКА/\x05сводка", "Папка/\x05Сводка"}, {"/ПАПКА/자료", "Папка/자료"}, {"DATA", "Data"},
        {"\xDC" "BER", "\xFC" "ber"}};
    for (const auto& [asked, real] : other_forms) EXPECT_EQ(opened.Read(asked), before.streams.at(real)) << asked;
    // Near misses that must not open: a name cut by one letter, the first character of a longer
    // name, a name that exists only in the root, and UTF-8 cut short, which is read as Latin-1.
    for (const char* missing : {"Данны", "一", "データー", "Папка/Данные", "\xD0\x94\xD0"}) {
      EXPECT_FALSE(CfbFile::Exists(&opened.file, missing)) << missing;
    }
  }

  // Opened for writing and flushed: the first directory sector (which holds
  // 文書 and 一覧) is written back.
  MemoryFile rewritten(original, true);
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, rewritten.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
  // Flushed without any change, so names and contents must come back exactly as they were.
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  const Bytes flushed = rewritten.Finish();
  const std::string flushed_path = WriteTemp("cfb_wide_flushed.cfb", flushed);
  const OleView after = ViewWithOlefile(flushed_path);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.streams, before.streams);
  EXPECT_EQ(after.storages, before.storages);
  remove(flushed_path.c_str());

  // Changed through such names: one deleted (the tree relinked), one added
  // in a new storage; olefile checks every tree's order.
  MemoryFile changed(flushed, true);
  CfbFile_NewFromHandle(&file, changed.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, true, false));
  Written model;
  model.streams = before.streams;
  model.storages = {"Папка", "新規"};
  // Deletes by the upper-case form, while the model is keyed by the real name and so erases that
  // one.
  ASSERT_TRUE(CfbFile_DeleteEntry(&file, "ОТЧЁТ"));
  model.streams.erase("Отчёт");
  // Creates the storage and a stream of 5000 bytes in ordinary sectors. The next line adds 70
  // bytes, which go to the mini stream, to a storage that was already there.
  WriteStream(&file, model, "新規/ストリーム", PatternBytes(5000, 41));
  WriteStream(&file, model, "Папка/Ещё", PatternBytes(70, 42));
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  ExpectOlefileSees("cfb_wide_changed.cfb", changed.Finish(), model);
  remove(path.c_str());
  // The script writes all of its fixtures on each run, so the ones not used here are removed too
  // before rmdir.
  for (const char* other : {"package_object.cfb", "vba_project.cfb", "latin1_names.cfb"})
    remove((dir + "/" + other).c_str());
  rmdir(dir.c_str());
}

// What we write with such names is in the format's order (the dump checks
// every tree) and reads back under every form of the names.
TEST(CfbInteropTest, OlefileFindsOurTreesInTheFormatsOrder) {
  MemoryFile memory;
  CfbFile* file = nullptr;
  CfbFile_NewFromHandle(&file, memory.handle());
  ASSERT_TRUE(CfbFile_OpenPtr(&file, false, true));
  Written model;
  // Numbers the streams from 1 and sets their sizes, from 400 bytes for the first to 6100 for the
  // twentieth. They pass the cutoff between 4000 and 4300, so both kinds of storage occur, and no
  // two sizes are equal.
  uint32_t seed = 1;
  // Mixed on purpose: control characters in front, upper and lower case, accented letters, short
  // and long names. "dir" stands both in the root and in VBA, where the two must stay separate
  // streams.
  for (const char* path : {"\x01" "CompObj", "Package", "\x05SummaryInformation", "\x03ObjInfo", "dir", "VBA/dir",
                           "VBA/_VBA_PROJECT", "VBA/ThisDocument", "VBA/x1", "VBA/_1", "zeta", "Beta", "alfa",
                           "Gamma", "\xFC" "ber", "\xDD" "ber", "\xE4pfel", "apfel", "\xFF", "z"})
    WriteStream(&file, model, path, PatternBytes(100 + seed * 300, seed), 0), ++seed;
  model.storages = {"VBA"};
  // Creating a name that differs only in case opens the existing stream.
  CfbStream* again = nullptr;
  CfbFile_OpenStreamTo(&again, &file, "PACKAGE", true, 0);
  ASSERT_NE(again, nullptr);
  // "Package" is the second name and holds 100 + 2 * 300 = 700 bytes. A size of 0 would mean that
  // a new, empty stream had been created beside it.
  EXPECT_EQ(CfbStream::Size(again), model.streams["Package"].size());
  CfbStream_Free(again);
  CfbFile_Flush(&file);
  CfbFile_Delete(&file);
  const Bytes bytes = memory.Finish();
  ExpectOlefileSees("cfb_names_written.cfb", bytes, model);
  OpenedCfb reread(bytes);
  ASSERT_TRUE(reread.ok);
  for (const auto& s : model.streams) {
    EXPECT_EQ(reread.Read(s.first), s.second) << s.first;
    // Drops the control character and changes the case at once, so both rules of the lookup have
    // to work together.
    EXPECT_EQ(reread.Read(ChangeCase(ShortForm(s.first), true)), s.second) << s.first;
  }
}

}  // namespace
