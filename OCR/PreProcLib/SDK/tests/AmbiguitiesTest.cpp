/*
 * Ambiguity tables, as text or binary bytes, are loaded from memory into UnicharAmbigs, and the
 * lists filed under each first wrong character are inspected. A character set has to be loaded
 * first, because the table is resolved against it and loading adds fragments and character
 * sequences to it. For that reason each test starts with its own set. WriteTable and Dump turn the
 * loaded lists back into bytes or readable text for the round trips. The last test reads both
 * components from a combined language-data file on disk.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/ambiguities.h"
#include "ccutil/char_code_set.h"
#include "ccutil/error_code.h"
#include "ccutil/language_data.h"

#include <fstream>

namespace {

// Presents a string as an open SDK_FILE. The stream reads straight from the buffer of data, so
// data must stay unchanged while the stream is open; the destructor closes the stream before the
// string goes away.
struct MemoryFile {
  // An empty input is given one zero byte, so that the stream always has a buffer of at least one
  // byte. Reading that byte away leaves the stream with nothing more to deliver.
  explicit MemoryFile(const std::string& bytes) : data(bytes.empty() ? std::string(1, '\0') : bytes) {
    file.stream = fmemopen(&data[0], bytes.empty() ? 0 + 1 : data.size(), "rb");
    if (bytes.empty()) fgetc(file.stream);  // positioned at the end: nothing to read
  }
  ~MemoryFile() { fclose(file.stream); }
  std::string data;
  SDK_FILE file;
};

const char kSet[] =
    "15\nNULL 0\nr 3 Latin 1\nn 3 Latin 2\nm 3 Latin 3\na 3 Latin 4\nb 3 Latin 5\nc 3 Latin 6\n"
    "5 8 Common 7\n3 8 Common 8\n7 8 Common 9\ni 3 Latin 11\nI 5 Latin 10\nl 3 Latin 12\nx 3 Latin 13\n"
    "\xC3\xA9 3 Latin 14\n";

// Returns void because the ASSERT macros need it. A failed assertion leaves only this helper, and
// the calling test goes on.
void LoadSet(CHAR_CODE_SET* set) {
  MemoryFile mf(kSet);
  bool ok = false;
  ASSERT_EQ(set->load_from_file(&mf.file, false, &ok), 1);
  ASSERT_TRUE(ok);
}

// Passes -1 where the language-data test passes the end of its component, so these tables run to
// the end of the stream. The set is changed by the call.
int Load(UnicharAmbigs* ambigs, CHAR_CODE_SET* set, const std::string& bytes, bool binary,
         const sdk_engine* engine = nullptr) {
  MemoryFile mf(bytes);
  return ambigs->LoadUnicharAmbigs(engine, &mf.file, binary, -1, set);
}

// Walks a circular list once, stopping when it comes back to the first node. An id past the end or
// a null list gives an empty result; id must not be negative, and a list that exists must hold an
// entry. The pointers stay owned by the lists, so they are valid only as long as those are.
std::vector<const AmbigSpec*> Entries(const AmbigSpec_LIST_VECTOR& lists, int id) {
  std::vector<const AmbigSpec*> out;
  if (id >= lists.size() || !lists[id]) return out;
  const SLINK* p = lists[id]->first();
  do {
    out.push_back(static_cast<const AmbigSpec*>(p));
    p = p->next;
  } while (p != lists[id]->first());
  return out;
}

// Splits a correct text into characters of the set, shortest entries first.
std::vector<std::string> Split(const CHAR_CODE_SET& set, const char* text) {
  std::vector<std::string> out;
  while (*text) {
    int n = set.step(text);
    // A step of zero or less would keep the loop on the same byte forever, so one byte is taken as
    // a character instead.
    if (n <= 0) n = 1;
    out.emplace_back(text, n);
    text += n;
  }
  return out;
}

// Writes the table in the text or the binary form (version 1), list by list.
std::string WriteTable(const UnicharAmbigs& ambigs, const CHAR_CODE_SET& set, bool binary) {
  // Both forms are built in the same walk, and the flag only selects which one is returned. A
  // binary record is the wrong count, the wrong characters, the correct count, the correct
  // characters and the type.
  std::string text = "v1\n", bin;
  int count = 0;
  // Writes the lowest byte first whatever the machine's byte order; the shift is done on an
  // unsigned value so that negative numbers are well defined.
  auto put = [&bin](int32_t v) {
    for (int i = 0; i < 4; ++i) bin.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
  };
  // Every character takes exactly four bytes, padded with zeros or cut, so records need no
  // separators.
  auto put_char = [&bin](const std::string& c) {
    char b[4] = {};
    memcpy(b, c.data(), c.size() < 4 ? c.size() : 4);
    bin.append(b, 4);
  };
  for (const AmbigSpec_LIST_VECTOR* lists : {&ambigs.replace_lists, &ambigs.ambiguity_lists}) {
    for (int id = 0; id < lists->size(); ++id) {
      for (const AmbigSpec* e : Entries(*lists, id)) {
        ++count;
        // The correct side is stored as a single id even when it has several characters. The entry
        // for "bc" is split into b and c again, giving back the line "1 a 2 b c 1".
        std::vector<std::string> correct = Split(set, set.id_to_unichar(e->correct_id));
        text += std::to_string(e->wrong_count);
        put(e->wrong_count);
        for (int i = 0; i < e->wrong_count; ++i) {
          text += std::string(" ") + set.id_to_unichar(e->wrong_ids[i]);
          put_char(set.id_to_unichar(e->wrong_ids[i]));
        }
        text += " " + std::to_string(correct.size());
        put(static_cast<int32_t>(correct.size()));
        for (const std::string& c : correct) {
          text += " " + c;
          put_char(c);
        }
        // A case ambiguity is found again by the loader from a definite one.
        int type = e->type == CASE_AMBIG ? DEFINITE_AMBIG : e->type;
        text += " " + std::to_string(type) + "\n";
        put(type);
      }
    }
  }
  if (!binary) return text;
  // The number of records is known only after the walk, yet it stands before them. The swap moves
  // the records into head and leaves bin empty, so put, which writes to bin, can produce version
  // and count, and the records are then added behind.
  std::string head;
  std::swap(bin, head);
  put(1);
  put(count);
  return bin + head;
}

// Everything the table holds, as text, for comparisons.
std::string Dump(const UnicharAmbigs& ambigs, const CHAR_CODE_SET& set) {
  // Follows the -1 terminators and not the stored counts, so a misplaced terminator changes the
  // text. Names are written instead of ids, which lets tables loaded into different sets be
  // compared. The first line of kTable appears as "r,n, -> m [|m|0|2,|m|1|2,] 0".
  std::string out;
  for (const AmbigSpec_LIST_VECTOR* lists : {&ambigs.replace_lists, &ambigs.ambiguity_lists}) {
    out += "--\n";
    for (int id = 0; id < lists->size(); ++id)
      for (const AmbigSpec* e : Entries(*lists, id)) {
        for (int i = 0; e->wrong_ids[i] != -1; ++i) out += std::string(set.id_to_unichar(e->wrong_ids[i])) + ",";
        out += std::string(" -> ") + set.id_to_unichar(e->correct_id) + " [";
        for (int i = 0; e->correct_fragment_ids[i] != -1; ++i)
          out += std::string(set.id_to_unichar(e->correct_fragment_ids[i])) + ",";
        out += "] " + std::to_string(e->type) + "\n";
      }
  }
  return out;
}

// Good lines are mixed with ones to be skipped: eleven wrong characters, the unknown q, and a last
// line that breaks off. The line for 5 7 stands before the one for 5 3, so the expected order can
// come only from sorting.
const char kTable[] =
    "v1\n"
    "2 r n 1 m 0\n"
    "1 i 1 I 2\n"
    "1 l 1 I 2\n"
    "1 a 2 b c 1\n"
    "11 a a a a a a a a a a a 1 m 0\n"
    "2 a q 1 m 0\n"
    "1 5 1 x 0\n"
    "2 5 7 1 x 0\n"
    "2 5 3 1 x 0\n"
    "1 \xC3\xA9 1 x 3\n"
    "1 m\n";

TEST(Ambiguities, TableEdgeCases) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  UnicharAmbigs ambigs;
  ASSERT_EQ(Load(&ambigs, &set, kTable, false), 1);

  // r n -> m: the two fragments of m become characters.
  std::vector<const AmbigSpec*> r = Entries(ambigs.ambiguity_lists, set.unichar_to_id("r"));
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->wrong_count, 2);
  EXPECT_EQ(r[0]->correct_id, set.unichar_to_id("m"));
  // A fragment is named by its character, its index and the number of parts. The number of wrong
  // characters decides the parts: r and n stand for two halves of m.
  EXPECT_EQ(r[0]->correct_fragment_ids[0], set.unichar_to_id("|m|0|2"));
  EXPECT_EQ(r[0]->correct_fragment_ids[1], set.unichar_to_id("|m|1|2"));
  EXPECT_EQ(r[0]->correct_fragment_ids[2], -1);
  ASSERT_NE(set.slots[set.unichar_to_id("|m|1|2")].fragment, nullptr);

  // i/I is a case ambiguity, l/I stays definite.
  std::vector<const AmbigSpec*> i = Entries(ambigs.ambiguity_lists, set.unichar_to_id("i"));
  ASSERT_EQ(i.size(), 1u);
  EXPECT_EQ(i[0]->type, CASE_AMBIG);
  std::vector<const AmbigSpec*> l = Entries(ambigs.ambiguity_lists, set.unichar_to_id("l"));
  ASSERT_EQ(l.size(), 1u);
  EXPECT_EQ(l[0]->type, DEFINITE_AMBIG);

  // a -> b c: a replace ambiguity, bc a character sequence.
  std::vector<const AmbigSpec*> a = Entries(ambigs.replace_lists, set.unichar_to_id("a"));
  ASSERT_EQ(a.size(), 1u);
  int bc = set.unichar_to_id("bc");
  // "bc" is not in kSet, so a valid id shows that loading inserted it.
  ASSERT_GE(bc, 0);
  EXPECT_TRUE(set.slots[bc].is_char_sequence);
  EXPECT_TRUE(Entries(ambigs.ambiguity_lists, set.unichar_to_id("a")).empty());  // 11 and "q" skipped

  // Sorted by wrong sequence: (5), (5 3), (5 7).
  std::vector<const AmbigSpec*> five = Entries(ambigs.ambiguity_lists, set.unichar_to_id("5"));
  ASSERT_EQ(five.size(), 3u);
  // The terminator -1 is lower than any id, so a sequence comes before its own extensions. After
  // that ids decide: 3 is entry 8 and 7 is entry 9.
  EXPECT_EQ(five[0]->wrong_count, 1);
  EXPECT_EQ(five[1]->wrong_ids[1], set.unichar_to_id("3"));
  EXPECT_EQ(five[2]->wrong_ids[1], set.unichar_to_id("7"));

  // Other types stay as read; a line without its type is skipped.
  std::vector<const AmbigSpec*> e = Entries(ambigs.ambiguity_lists, set.unichar_to_id("\xC3\xA9"));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0]->type, 3);
  EXPECT_TRUE(Entries(ambigs.ambiguity_lists, set.unichar_to_id("m")).empty());
}

TEST(Ambiguities, NoVersionLineAndNoTypes) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  UnicharAmbigs ambigs;
  // The first line is already a record here, and the entry under x shows that looking for a
  // version line did not swallow it. Without the type column, the type is 0.
  ASSERT_EQ(Load(&ambigs, &set, "1 x 1 a\n1 a 1 b\n", false), 1);
  EXPECT_EQ(Entries(ambigs.ambiguity_lists, set.unichar_to_id("x")).size(), 1u);
  EXPECT_EQ(Entries(ambigs.ambiguity_lists, set.unichar_to_id("a")).size(), 1u);
  EXPECT_EQ(Entries(ambigs.ambiguity_lists, set.unichar_to_id("a"))[0]->type, 0);
}

TEST(Ambiguities, TextAndBinaryRoundTrips) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  UnicharAmbigs ambigs;
  ASSERT_EQ(Load(&ambigs, &set, kTable, false), 1);
  std::string dump = Dump(ambigs, set);
  std::string text = WriteTable(ambigs, set, false);
  for (bool binary : {false, true}) {
    CHAR_CODE_SET again_set;
    // Loading extends the set, so each pass starts from a new one. Equal slot counts then show
    // that the reloaded table added as many entries as the original did.
    LoadSet(&again_set);
    UnicharAmbigs again;
    ASSERT_EQ(Load(&again, &again_set, WriteTable(ambigs, set, binary), binary), 1);
    EXPECT_EQ(Dump(again, again_set), dump) << binary;
    EXPECT_EQ(again_set.slot_count, set.slot_count);
    // The reloaded table is written as text in both passes, so the binary form is held to the same
    // reference.
    EXPECT_EQ(WriteTable(again, again_set, false), text);
  }
}

TEST(Ambiguities, MalformedBinary) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  {
    UnicharAmbigs ambigs;
    // Three bytes cannot fill the four-byte version number, and this is an error for the caller,
    // unlike the bad records below, where loading still returns 1.
    EXPECT_EQ(Load(&ambigs, &set, std::string("\x01\x00\x00", 3), true), -7);
  }
  {
    // count claims a million records; the file ends after a bad one.
    std::string bytes("\x01\x00\x00\x00\x40\x42\x0f\x00\x0b\x00\x00\x00", 12);
    UnicharAmbigs ambigs;
    EXPECT_EQ(Load(&ambigs, &set, bytes, true), 1);
    // Not even an empty list may remain for a rejected record, because Entries expects each
    // existing list to have a node.
    for (int id = 0; id < ambigs.ambiguity_lists.size(); ++id) EXPECT_EQ(ambigs.ambiguity_lists[id], nullptr);
  }
  {
    // A wrong count of 0 is skipped as in the text form.
    std::string bytes("\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12);
    UnicharAmbigs ambigs;
    EXPECT_EQ(Load(&ambigs, &set, bytes, true), 1);
  }
  {
    // The hook takes a plain function pointer, so the lambda cannot capture and needs a static
    // string. That string outlives the test body, hence the clear before use.
    static std::string logged;
    logged.clear();
    set_error_log_hook([](const char* line, int8_t) { logged += line; });
    UnicharAmbigs ambigs;
    EXPECT_EQ(Load(&ambigs, &set, "", false), 1);  // reported, not fatal
    // The hook is shared by the whole process, so it is removed before later tests can log through
    // it.
    set_error_log_hook(nullptr);
    EXPECT_NE(logged.find("Assert failed"), std::string::npos) << logged;
    EXPECT_NE(logged.find("strlen(buffer) > 0"), std::string::npos) << logged;
  }
}

TEST(Ambiguities, DefiniteIdsWhenEnabled) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  sdk_engine engine;
  engine.use_definite_ambiguities = true;
  UnicharAmbigs ambigs;
  ASSERT_EQ(Load(&ambigs, &set, "v1\n1 l 1 I 2\n1 l 1 i 2\n1 x 1 a 0\n", false, &engine), 1);
  GenericVector<int>* ids = ambigs.definite_ids[set.unichar_to_id("l")];
  ASSERT_NE(ids, nullptr);
  ASSERT_EQ(ids->size(), 2);
  // The ids keep the order of the table lines: I, entry 11, comes before i, entry 10. The type 0
  // line for x leaves its slot null.
  EXPECT_EQ((*ids)[0], set.unichar_to_id("I"));
  EXPECT_EQ((*ids)[1], set.unichar_to_id("i"));
  EXPECT_EQ(ambigs.definite_ids[set.unichar_to_id("x")], nullptr);
}

TEST(Ambiguities, WrongSideMayNameAFragmentFiledEarlier) {
  CHAR_CODE_SET set;
  LoadSet(&set);
  UnicharAmbigs ambigs;
  // The first line adds the fragments of m to the set, which allows the second to use one as its
  // wrong character. Reversing the lines would make the name unknown when it is looked up.
  ASSERT_EQ(Load(&ambigs, &set, "2 r n 1 m\n1 |m|1|2 1 x\n", false), 1);
  int fragment = set.unichar_to_id("|m|1|2");
  // Ids 0 to 14 come from kSet, so anything added by loading starts at 15.
  ASSERT_GE(fragment, 15);
  EXPECT_EQ(Entries(ambigs.ambiguity_lists, fragment).size(), 1u);
}

TEST(Ambiguities, CopyAndOrder) {
  AmbigSpec a, b;
  a.wrong_ids[0] = 5;
  a.wrong_ids[1] = -1;
  b.wrong_ids[0] = 5;
  b.wrong_ids[1] = 3;
  b.wrong_ids[2] = -1;
  const AmbigSpec* pa = &a;
  const AmbigSpec* pb = &b;
  // The comparison takes pointers to pointers, as a sort over an array of entries passes them.
  // Here (5) against (5 3) is decided at the second place, where -1 is below 3.
  EXPECT_EQ(ambig_spec_order(&pa, &pb), -1);
  EXPECT_EQ(ambig_spec_order(&pb, &pa), 1);
  EXPECT_EQ(ambig_spec_order(&pa, &pa), 0);

  CHAR_CODE_SET set;
  LoadSet(&set);
  UnicharAmbigs ambigs;
  ASSERT_EQ(Load(&ambigs, &set, kTable, false), 1);
  AmbigSpec_LIST copy;
  AmbigSpec_LIST* five = ambigs.ambiguity_lists[set.unichar_to_id("5")];
  ASSERT_EQ(copy_ambig_list(*five, &copy), 1);
  EXPECT_EQ(copy.length(), 3);
  // Different first nodes show that the entries were duplicated, so freeing the copy does not
  // touch the table.
  EXPECT_NE(copy.first(), five->first());
  EXPECT_EQ(static_cast<AmbigSpec*>(copy.first())->wrong_count, 1);
  AmbigSpec_LIST_VECTOR holder;
  holder.push_back(new AmbigSpec_LIST);
  holder[0]->last = copy.last;
  // The nodes now belong to the list in holder. Clearing the old pointer leaves them with one
  // owner before free_ambig_lists deletes them and sets the slot to null.
  copy.last = nullptr;
  free_ambig_lists(&holder);
  EXPECT_EQ(holder[0], nullptr);
}

// Both components read through the language-data reader: the table stops at
// its component's end, before the next component's bytes.
TEST(Ambiguities, FromALanguageDataFile) {
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a pointer to a literal.
  char dir[] = "/tmp/ambigXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string base = std::string(dir) + "/t.";
  // Each temporary stream is closed at the end of its statement, so the components are complete on
  // disk before they are combined.
  std::ofstream(base + "unicharset", std::ios::binary) << kSet;
  std::ofstream(base + "unicharambigs", std::ios::binary) << "v1\n2 r n 1 m 0\n1 a 1 b 1\n";
  std::ofstream(base + "pffmtable", std::ios::binary) << "1 x 1 c 0\n";  // would file a third entry
  LanguageDataManager builder;
  bool success = false;
  ASSERT_EQ(builder.combine_component_files(base.c_str(), (base + "bin").c_str(), &success), 1);
  ASSERT_TRUE(success);
  LanguageDataManager reader;
  reader.Init(nullptr, (base + "bin").c_str());
  ASSERT_NE(reader.data_file(), nullptr);
  // The set has to be read before the ambiguities, although both come from the same reader,
  // because the table's characters are looked up in it.
  ASSERT_TRUE(reader.seek_to_component(LANGDATA_UNICHARSET));
  CHAR_CODE_SET set;
  bool ok = false;
  ASSERT_EQ(set.load_from_file(reader.data_file(), false, &ok), 1);
  ASSERT_TRUE(ok);
  EXPECT_EQ(set.slot_count, 15);
  ASSERT_TRUE(reader.seek_to_component(LANGDATA_UNICHARAMBIGS));
  UnicharAmbigs ambigs;
  ASSERT_EQ(ambigs.LoadUnicharAmbigs(nullptr, reader.data_file(), false,
                                     reader.component_end(LANGDATA_UNICHARAMBIGS), &set),
            1);
  EXPECT_EQ(Entries(ambigs.ambiguity_lists, set.unichar_to_id("r")).size(), 1u);
  EXPECT_EQ(Entries(ambigs.replace_lists, set.unichar_to_id("a")).size(), 1u);
  // An entry under x could come only from the bytes of the following component, so its absence
  // shows that the end position was respected.
  EXPECT_TRUE(Entries(ambigs.ambiguity_lists, set.unichar_to_id("x")).empty());
  reader.End();
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
