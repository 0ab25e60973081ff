/*
 * Drives a CHAR_CODE_SET through text and binary loads, inserts, look-ups, enabling lists and an
 * append, all on bytes held in memory. Load wraps the bytes in a MemoryFile and hands back the
 * parser's verdict, while WriteText and WriteBinary turn a set back into bytes, so a round trip is
 * checked by comparing strings. Ids are positions in the component, starting at 0, and an entry's
 * other-case number is such an id. Several tests reuse one set, so their steps depend on what the
 * earlier ones left in it.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "ccutil/char_code_set.h"

namespace unit_CharCodeSetTest {

namespace {

// An engine file over bytes held in memory.
struct MemoryFile {
  // The bytes are copied into data before the stream opens, since fmemopen reads from the given
  // buffer itself. Empty input passes a null buffer of size 1, because some C libraries refuse a
  // size of 0.
  explicit MemoryFile(const std::string& bytes) : data(bytes) {
    file.stream = fmemopen(data.empty() ? nullptr : &data[0], data.empty() ? 1 : data.size(), "rb");
  }
  ~MemoryFile() {
    if (file.stream) fclose(file.stream);
  }
  // Backs the open stream, so it must not be changed or moved until the destructor has closed it.
  std::string data;
  SDK_FILE file;
};

// The buffer and size are reliable only after a flush or close, so the stream is closed before the
// string is built. The buffer is malloc memory that has to be freed here.
std::string WriteText(const CHAR_CODE_SET& set) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* out = open_memstream(&buffer, &size);
  EXPECT_EQ(set.write_text(out), 1);
  fclose(out);
  std::string text(buffer, size);
  free(buffer);
  return text;
}

// Low byte first: 8193, which is 0x2001, becomes 01 20 00 00. The unsigned cast keeps the right
// shift of a negative value portable.
void PutLe32(std::string* out, int32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
}

// The binary component, written by the test from a set.
std::string WriteBinary(const CHAR_CODE_SET& set) {
  // After the 4-byte count each record takes 95 bytes: 24 of text, 4 of properties, 63 of script
  // name and 4 of other-case id. The zeroed arrays pad short strings; a text of exactly 24 bytes
  // fills its field and leaves no terminator, and none may be longer.
  std::string out;
  PutLe32(&out, set.slot_count);
  for (int i = 0; i < set.slot_count; ++i) {
    char text[24] = {};
    const char* t = strcmp(set.slots[i].text, " ") == 0 ? "NULL" : set.slots[i].text;
    memcpy(text, t, strlen(t));
    out.append(text, 24);
    PutLe32(&out, static_cast<int32_t>(set.property_bits(i)));
    char script[63] = {};
    const char* s = set.script_name(set.slots[i].script_id);
    memcpy(script, s, strlen(s));
    out.append(script, 63);
    PutLe32(&out, set.slots[i].other_case_id);
  }
  return out;
}

// Keeps two results apart: the status, which has to be 1 even for malformed bytes, and ok, which
// tells whether the component was accepted.
bool Load(CHAR_CODE_SET* set, const std::string& bytes, bool binary) {
  MemoryFile mf(bytes);
  bool ok = false;
  EXPECT_EQ(set->load_from_file(&mf.file, binary, &ok), 1);
  return ok;
}

// The last field links cases by id: a (id 1) and A (id 5) name each other, while ab (id 3) names
// itself.
const char kLatin[] =
    "10\n"
    "NULL 0 NULL 0\n"
    "a 3 Latin 5\n"
    "b 3 Latin 6\n"
    "ab 1 Latin 3\n"
    "\xC3\xA9 3 Latin 7\n"
    "A 5 Latin 1\n"
    "B 5 Latin 2\n"
    "\xC3\x89 5 Latin 4\n"
    "5 8 Common 8\n"
    ", 10 Common 9\n";

TEST(CharCodeSet, TextComponentRoundTripsUnchanged) {
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, kLatin, false));
  EXPECT_EQ(set.slot_count, 10);
  EXPECT_STREQ(set.id_to_unichar(0), " ");
  EXPECT_EQ(set.unichar_to_id("\xC3\xA9"), 4);
  EXPECT_EQ(set.slots[5].other_case_id, 1);
  EXPECT_TRUE(set.slots[5].is_upper);
  EXPECT_TRUE(set.slots[9].is_punctuation);
  EXPECT_EQ(set.null_sid, 0);
  EXPECT_EQ(set.latin_sid, 1);
  EXPECT_EQ(set.common_sid, 2);
  // No entry names a Han script, so this id stays 0, the same as NULL. The named scripts are
  // numbered in order of first appearance.
  EXPECT_EQ(set.han_sid, 0);
  EXPECT_EQ(WriteText(set), kLatin);

  // Binary form of the same set loads back to the same text.
  CHAR_CODE_SET again;
  ASSERT_TRUE(Load(&again, WriteBinary(set), true));
  EXPECT_EQ(WriteText(again), kLatin);
  EXPECT_EQ(WriteBinary(again), WriteBinary(set));
}

// Whatever is kept with a set's flags holds while its version stays: each
// change to the flags takes a number no set had before, and only a change
// does.
TEST(CharCodeSet, EveryChangeOfTheFlagsTakesANewVersion) {
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, kLatin, false));
  struct Step {
    const char* name;
    void (*change)(CHAR_CODE_SET*);
    bool changes;
  };
  // The steps run in this order on one set: the known text relies on the load above, and the final
  // look-up finds nothing because clear has just run.
  const Step steps[] = {
      {"a new text", [](CHAR_CODE_SET* s) { s->unichar_insert("|x|0|2"); }, true},
      {"a known text", [](CHAR_CODE_SET* s) { s->unichar_insert("a"); }, false},
      {"a whitelist", [](CHAR_CODE_SET* s) { s->set_black_and_whitelist(nullptr, "ab"); }, true},
      {"the same whitelist again", [](CHAR_CODE_SET* s) { s->set_black_and_whitelist(nullptr, "ab"); }, true},
      {"a blacklist", [](CHAR_CODE_SET* s) { s->set_black_and_whitelist("b", nullptr); }, true},
      {"a slot written by hand",
       [](CHAR_CODE_SET* s) {
         s->slots[1].enabled = false;
         s->flags_changed();
       },
       true},
      {"a load", [](CHAR_CODE_SET* s) { EXPECT_TRUE(Load(s, kLatin, false)); }, true},
      {"a failed load", [](CHAR_CODE_SET* s) { EXPECT_FALSE(Load(s, "2\na 3 Latin 0\n", false)); }, true},
      {"clear", [](CHAR_CODE_SET* s) { s->clear(); }, true},
      {"a look-up", [](CHAR_CODE_SET* s) { EXPECT_EQ(s->unichar_to_id("a"), -1); }, false},
  };
  std::vector<uint64_t> seen = {set.flags_version};
  for (const Step& step : steps) {
    const uint64_t before = set.flags_version;
    step.change(&set);
    if (!step.changes) {
      EXPECT_EQ(set.flags_version, before) << step.name;
      continue;
    }
    // Compared with all earlier versions, not just the last one: a number that came back would
    // make outdated data kept under it look current.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), set.flags_version), 0) << step.name;
    seen.push_back(set.flags_version);
  }
  EXPECT_EQ(set.slot_count, 0);

  // A set made where a freed one lived has another version.
  alignas(CHAR_CODE_SET) unsigned char place[sizeof(CHAR_CODE_SET)];
  // Placement new puts both sets at the same address, so only the version can tell them apart.
  CHAR_CODE_SET* first = new (place) CHAR_CODE_SET;
  const uint64_t was = first->flags_version;
  first->~CHAR_CODE_SET();
  CHAR_CODE_SET* second = new (place) CHAR_CODE_SET;
  EXPECT_NE(second->flags_version, was);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), second->flags_version), 0);
  second->~CHAR_CODE_SET();
}

TEST(CharCodeSet, LineFormsAndScripts) {
  CHAR_CODE_SET set;
  // "NULL 0" alone: space, no properties, script NULL, its own other case.
  ASSERT_TRUE(Load(&set, "3\nNULL 0\nx 3 Latin\ny 3\n", false));
  EXPECT_STREQ(set.id_to_unichar(0), " ");
  // A missing other-case field defaults to the entry's own id, and the writer then spells it out:
  // x at id 1 gains a 1, y at id 2 gains NULL and 2.
  EXPECT_EQ(set.slots[1].other_case_id, 1);
  EXPECT_EQ(set.slots[2].script_id, 0);
  EXPECT_EQ(WriteText(set), "3\nNULL 0 NULL 0\nx 3 Latin 1\ny 3 NULL 2\n");

  // Latin named for id 0 still leaves NULL as script 0.
  ASSERT_TRUE(Load(&set, "1\nq 3 Latin 0\n", false));
  EXPECT_EQ(set.null_sid, 0);
  EXPECT_EQ(set.latin_sid, 1);
  // The second load replaced the three earlier entries instead of adding to them.
  EXPECT_EQ(set.slot_count, 1);
}

TEST(CharCodeSet, MalformedComponents) {
  struct Case {
    std::string bytes;
    bool binary;
    bool ok;
    int count;
  } cases[] = {
      {"", false, false, 0},
      {"x\n", false, false, 0},
      {"3\nNULL 0\na\n", false, false, 1},   // one field: stop
      {"3\nNULL 0\n", false, false, 1},      // short
      {"0\n", false, true, 0},
      {"-4\n", false, true, 0},
      {"8193\nNULL 0\n", false, false, 0},   // larger than later tables
      {std::string("\x01\x00", 2), true, false, 0},
      {std::string("\x01\x00\x00\x00", 4) + std::string(50, 'a'), true, false, 0},
      {std::string("\x01\x20\x00\x00", 4), true, false, 0},  // 8193
  };
  for (const Case& c : cases) {
    CHAR_CODE_SET set;
    // The entry put in beforehand shows that a load discards the old contents even when it fails.
    // A count of 1 in the table means that the slots read before the fault are kept.
    set.unichar_insert("zz");
    EXPECT_EQ(Load(&set, c.bytes, c.binary), c.ok) << c.bytes;
    EXPECT_EQ(set.slot_count, c.count) << c.bytes;
  }
}

TEST(CharCodeSet, LimitAcceptsExactly8192) {
  // The accepted side of the limit, next to the refused 8193 above; the last entry gets id 8191.
  std::string text = "8192\n";
  for (int i = 0; i < 8192; ++i) text += "c" + std::to_string(i) + " 1\n";
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, text, false));
  EXPECT_EQ(set.slot_count, 8192);
  EXPECT_EQ(set.unichar_to_id("c8191"), 8191);
}

TEST(CharCodeSet, Binary24ByteText) {
  std::string bytes;
  PutLe32(&bytes, 1);
  // Fills the text field completely, so the file holds no terminator for it. The comparison below
  // reads up to a NUL and passes only if the set supplies one.
  std::string text(24, 'w');
  bytes += text;
  PutLe32(&bytes, 1);
  bytes += std::string(63, '\0');
  PutLe32(&bytes, 0);
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, bytes, true));
  EXPECT_EQ(std::string(set.id_to_unichar(0)), text);
}

TEST(CharCodeSet, LookupsAndInvalid) {
  CHAR_CODE_SET set;
  // Id -1 has a printable name that maps back to -1; other ids without a slot give a null pointer.
  EXPECT_STREQ(set.id_to_unichar(-1), "__INV_UNICHAR__");
  EXPECT_EQ(set.id_to_unichar(0), nullptr);
  EXPECT_EQ(set.id_to_unichar(-2), nullptr);
  EXPECT_EQ(set.unichar_to_id("__INV_UNICHAR__"), -1);
  EXPECT_EQ(set.unichar_to_id(nullptr), -1);
  EXPECT_TRUE(set.eq(-1, "__INV_UNICHAR__"));
  ASSERT_EQ(set.unichar_insert("abc"), 1);
  // Only the first 3 bytes count, so abcd finds abc at id 0. Lengths of 0 or above the 24-byte
  // limit find nothing.
  EXPECT_EQ(set.unichar_to_id_len("abcd", 3), 0);
  EXPECT_EQ(set.unichar_to_id_len("abcd", 25), -1);
  EXPECT_EQ(set.unichar_to_id_len("abcd", 0), -1);
  EXPECT_FALSE(set.contains_unichar_len("abc", 0));
  EXPECT_TRUE(set.contains_unichar_len("ab\0x", 9) == false);
  EXPECT_FALSE(set.eq(0, nullptr));
  EXPECT_FALSE(set.eq(7, "abc"));
  EXPECT_TRUE(set.eq(0, "abc"));

  testing::internal::CaptureStderr();
  // The return value is a status, not an id: it is 1 for a 25-byte text that is reported and left
  // out, and 1 for a duplicate that adds no slot.
  EXPECT_EQ(set.unichar_insert("0123456789012345678901234"), 1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Utf8 buffer too big, size=25 for"), std::string::npos);
  EXPECT_EQ(set.slot_count, 1);
  EXPECT_EQ(set.unichar_insert("abc"), 1);
  EXPECT_EQ(set.slot_count, 1);
}

TEST(CharCodeSet, Fragments) {
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, "2\nNULL 0\na 3 Latin 1\n", false));
  // A fragment is written as text, piece index and piece count. It takes its script from the whole
  // character, so a has to be in the set first.
  ASSERT_EQ(set.unichar_insert("|a|1|3"), 1);
  const CHAR_CODE_SLOT& s = set.slots[set.unichar_to_id("|a|1|3")];
  ASSERT_NE(s.fragment, nullptr);
  EXPECT_STREQ(s.fragment->text, "a");
  EXPECT_EQ(s.fragment->piece_index, 1);
  EXPECT_EQ(s.fragment->piece_count, 3);
  EXPECT_EQ(s.script_id, set.latin_sid);
  // A malformed fragment is not an error: the status stays 1 and the pointer becomes null.
  // Starting from a non-null value proves that the parser writes it.
  for (const char* text : {"|a|1|3x", "||1|3", "|a|1", "|a|x|3", "|\x80|1|3"}) {
    CHAR_FRAGMENT* f = reinterpret_cast<CHAR_FRAGMENT*>(1);
    EXPECT_EQ(parse_char_fragment(text, &f), 1);
    EXPECT_EQ(f, nullptr) << text;
  }
}

TEST(CharCodeSet, Step) {
  struct Case {
    std::vector<const char*> entries;
    const char* text;
    int step;
  } cases[] = {
      {{"a", "b", "ab"}, "ab", 1},
      {{"a", "ab"}, "ab", 2},
      {{"a"}, "ax", 2},
      {{"a"}, "xa", 0},
      {{"a"}, "", 0},
  };
  // With b in the set, ab splits into a and b, so the step is 1; without it, ab has to be taken
  // whole, giving 2. For ax the expected 2 is the length of the whole text, so a non-zero step
  // does not prove that an entry of that length exists.
  for (const Case& c : cases) {
    CHAR_CODE_SET set;
    for (const char* e : c.entries) ASSERT_EQ(set.unichar_insert(e), 1);
    EXPECT_EQ(set.step(c.text), c.step) << c.text;
  }
}

TEST(CharCodeSet, BlackAndWhitelist) {
  CHAR_CODE_SET set;
  for (const char* e : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "a", "b", "Z"}) set.unichar_insert(e);
  auto enabled = [&] {
    int n = 0;
    for (int i = 0; i < set.slot_count; ++i) n += set.slots[i].enabled;
    return n;
  };
  set.set_black_and_whitelist(nullptr, "0123456789");
  EXPECT_EQ(enabled(), 10);
  EXPECT_FALSE(set.slots[set.unichar_to_id("a")].enabled);
  // Of the 10 whitelisted digits the blacklist removes 5, which leaves 9: a character in both
  // lists is disabled.
  set.set_black_and_whitelist("5", "0123456789");
  EXPECT_EQ(enabled(), 9);
  EXPECT_FALSE(set.slots[set.unichar_to_id("5")].enabled);
  set.set_black_and_whitelist(nullptr, "");
  // All 13 are enabled again, including the 5 blacklisted before, so each call replaces the
  // earlier lists.
  EXPECT_EQ(enabled(), 13);
}

TEST(CharCodeSet, AppendSkipsTheSpaceLine) {
  CHAR_CODE_SET set;
  ASSERT_TRUE(Load(&set, "2\nNULL 0\na 3 Latin 1\n", false));
  FILE* in = fmemopen(const_cast<char*>("3\nNULL 0\n\xD0\xB4 3 Cyrillic 2\n\xD0\x94 5 Cyrillic 1\n"), 38, "r");
  ASSERT_NE(in, nullptr);
  bool ok = false;
  EXPECT_EQ(set.append_from_file(in, &ok), 1);
  fclose(in);
  EXPECT_TRUE(ok);
  // The two entries loaded before keep ids 0 and 1, and the appended letters follow as 2 and 3.
  EXPECT_EQ(set.slot_count, 4);
  EXPECT_EQ(set.unichar_to_id("\xD0\xB4"), 2);
  EXPECT_TRUE(set.slots[3].is_upper);
  EXPECT_EQ(set.cyrillic_sid, set.slots[2].script_id);
}

}  // namespace

}  // namespace unit_CharCodeSetTest
