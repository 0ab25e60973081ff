/*
 * Tests the engine's string type and its UTF-8 character record, from plain editing to reading
 * back stored bytes. A string may be unused, with a null text, or empty, with a text of length 0,
 * and several tests depend on that difference. Operations report a status instead of throwing, so
 * each step is asserted before its result is read. Equality with plain text is tested as a false
 * "!=". The storage tests keep strings in raw byte buffers, and therefore run the destructor by
 * hand.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_string.h"
#include "vkstatus.h"

namespace {

TEST(EngineString, NeverUsedAgainstEmpty) {
  STRING never, empty;
  EXPECT_EQ(never.length(), 0);
  EXPECT_EQ(never.string(), nullptr);
  ASSERT_EQ(empty.assign_text(""), ENGINE_OK);
  EXPECT_EQ(empty.length(), 0);
  ASSERT_NE(empty.string(), nullptr);
  EXPECT_STREQ(empty.string(), "");
  // Two strings tell unused from empty, and so does comparing with "". Comparing with a null
  // pointer does not: neither state differs from it.
  EXPECT_FALSE(never == empty);
  EXPECT_TRUE(never != "");
  EXPECT_FALSE(never != nullptr);
  EXPECT_FALSE(empty != nullptr);
  EXPECT_FALSE(empty != "");
}

TEST(EngineString, WriteAccessRemeasures) {
  STRING s;
  ASSERT_EQ(s.assign_text("abcdef"), ENGINE_OK);
  *s[3] = 0;
  // The index operator hands out a pointer into the text, so the string cannot see the write. The
  // length has to be measured again: the zero at index 3 cuts "abcdef" to "abc".
  EXPECT_EQ(s.length(), 3);
  EXPECT_FALSE(s != "abc");
  EXPECT_TRUE(s.contains('b'));
  EXPECT_FALSE(s.contains('e'));
  // The terminator is not part of the text, so looking for 0 finds nothing.
  EXPECT_FALSE(s.contains(0));
}

TEST(EngineString, AppendForms) {
  STRING s;
  ASSERT_EQ(s.append_char('x'), ENGINE_OK);
  ASSERT_EQ(s += "y", ENGINE_OK);
  ASSERT_EQ(s.append_char('z'), ENGINE_OK);
  EXPECT_EQ(s.length(), 3);
  // Appending a zero character succeeds but adds nothing.
  ASSERT_EQ(s.append_char(0), ENGINE_OK);
  EXPECT_EQ(s.length(), 3);
  ASSERT_EQ(s.add_str_int("ab", -12), ENGINE_OK);
  EXPECT_FALSE(s != "xyzab-12");
  // A null text adds only the number, so 7 lands straight after "-12" and the text ends in "-127",
  // nine characters in all.
  ASSERT_EQ(s.add_str_int(nullptr, 7), ENGINE_OK);
  EXPECT_FALSE(s != "xyzab-127");
  STRING never;
  ASSERT_EQ(s.append_string(never), ENGINE_OK);
  EXPECT_EQ(s.length(), 9);
}

// Appending a string to itself must read the text before the header moves.
TEST(EngineString, AppendToItself) {
  STRING s;
  ASSERT_EQ(s.from_text("abc"), ENGINE_OK);  // exact-size header: the append must grow
  ASSERT_EQ(s.append_string(s), ENGINE_OK);
  EXPECT_FALSE(s != "abcabc");
  // Five doublings of the 6 characters give 6 * 32 = 192. The tail from index 3 then adds 189, for
  // 381 in total.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(s.append_string(s), ENGINE_OK);
  EXPECT_EQ(s.length(), 6 * 32);
  ASSERT_EQ(s += s.string() + 3, ENGINE_OK);  // a tail of its own text
  EXPECT_EQ(s.length(), 6 * 32 + 6 * 32 - 3);
}

TEST(EngineString, AssignCopyPlus) {
  STRING a, b, c;
  ASSERT_EQ(a.from_text("left"), ENGINE_OK);
  ASSERT_EQ(b.copy_from(a), ENGINE_OK);
  EXPECT_TRUE(a == b);
  ASSERT_EQ(b.assign_text("right"), ENGINE_OK);
  ASSERT_EQ(STRING::plus(a, b, &c), ENGINE_OK);
  EXPECT_FALSE(c != "leftright");
  // The result goes into the string being read, so the source must still be intact while the new
  // text is built.
  ASSERT_EQ(c.plus_char('!', &c), ENGINE_OK);
  EXPECT_FALSE(c != "leftright!");
  ASSERT_EQ(c = a, ENGINE_OK);
  EXPECT_TRUE(c == a);
  ASSERT_EQ(c = c, ENGINE_OK);
  EXPECT_FALSE(c != "left");
  // Assigning null brings back the unused state, with a null text, and not an empty text.
  ASSERT_EQ(c.assign_text(nullptr), ENGINE_OK);
  EXPECT_EQ(c.string(), nullptr);
  STRING never;
  ASSERT_EQ(a = never, ENGINE_OK);
  EXPECT_EQ(a.stored_length(), 0);
}

// A record holding a string, stored as its byte image followed by the text.
struct NAMED {
  int32_t id;
  STRING name;
};

// The record's bytes are written first and the text after them, and reading must follow the same
// order. The string is prepared in the copied image, so the live record keeps its own text and can
// still dump it.
TEST(EngineString, SerialiseThroughRecordImage) {
  NAMED record;
  record.id = 9;
  ASSERT_EQ(record.name.assign_text("block one"), ENGINE_OK);
  alignas(NAMED) unsigned char image[sizeof(NAMED)];
  memset(image, 0, sizeof image);
  memcpy(image, &record, sizeof record);
  record.name.prep_serialise(&reinterpret_cast<NAMED*>(image)->name);
  FILE* f = tmpfile();
  ASSERT_NE(f, nullptr);
  fwrite(image, sizeof image, 1, f);
  ASSERT_EQ(record.name.dump(f), ENGINE_OK);
  rewind(f);
  alignas(NAMED) unsigned char read_image[sizeof(NAMED)];
  ASSERT_EQ(fread(read_image, sizeof read_image, 1, f), 1u);
  auto* back = reinterpret_cast<NAMED*>(read_image);
  ASSERT_EQ(back->name.de_dump(f), ENGINE_OK);
  EXPECT_EQ(back->id, 9);
  EXPECT_FALSE(back->name != "block one");
  // The record lies in a plain byte array, so nothing destroys the string when the test ends.
  back->name.~STRING();
  fclose(f);
}

// A count from the file is a claim, never an allocation size or a pointer.
TEST(EngineString, HostileStoredCounts) {
  // A negative count and 2^40 are refused by their value alone. 2^30 passes that check but fails
  // on reading, since just 5 bytes follow, and 6 fails the same way with 3 bytes there.
  struct Case {
    int64_t count;
    const char* bytes;
    int status;
  } cases[] = {
      {-5, "", VK_ERR_FORMAT},
      {int64_t(1) << 40, "", VK_ERR_FORMAT},
      {1 << 30, "short", VK_ERR_FILE_READ},
      {6, "abc", VK_ERR_FILE_READ},
      {3, "abc", ENGINE_OK},  // no terminator stored: kept whole
  };
  for (const Case& c : cases) {
    FILE* f = tmpfile();
    ASSERT_NE(f, nullptr);
    fputs(c.bytes, f);
    rewind(f);
    alignas(STRING) unsigned char image[sizeof(STRING)];
    // The filler leaves nonsense in the header beyond the count, so de_dump must set those fields
    // and not use what it finds.
    memset(image, 0xA5, sizeof image);
    memcpy(image, &c.count, sizeof c.count);
    auto* s = reinterpret_cast<STRING*>(image);
    EXPECT_EQ(s->de_dump(f), c.status) << c.count;
    if (c.status == ENGINE_OK) EXPECT_FALSE(*s != "abc");
    else EXPECT_EQ(s->stored_length(), 0);
    // Runs after failed reads too, so a failure must leave a string that can be destroyed.
    s->~STRING();
    fclose(f);
  }
}

TEST(CharCode, BuildsWholeCharacters) {
  // The length -1 means the text runs to its terminator. 0xC3 needs a continuation byte and "(" is
  // not one, so just the "a" is kept.
  CHAR_CODE a("a\xC3(", -1);  // broken continuation after the first character
  EXPECT_EQ(a.length(), 1);
  EXPECT_EQ(a.bytes[0], 'a');
  EXPECT_EQ(a.bytes[1], 0);
  std::string long_text = "abcdefghijklmnopqrstuv\xE2\x82\xAC";  // 22 + 3 bytes
  CHAR_CODE cut(long_text.c_str(), int32_t(long_text.size()));
  // The record holds 24 bytes. The three-byte character would end at 25, so it is left out whole
  // instead of being split.
  EXPECT_EQ(cut.length(), 22);
  std::string full(24, 'q');
  CHAR_CODE whole(full.c_str(), 24);
  EXPECT_EQ(whole.length(), 24);
  EXPECT_EQ(whole.bytes[23], 'q');
  CHAR_CODE empty("", 0);
  EXPECT_EQ(empty.length(), 0);
  CHAR_CODE stop("\xC3\xA9xyz", 3);  // stops after the character reaching the length
  EXPECT_EQ(stop.length(), 3);
}

TEST(CharCode, CodePointsRoundTrip) {
  // The values cover encodings of one, two, three and four bytes, ending with the highest Unicode
  // code point.
  for (uint32_t cp : {0x41u, 0xE9u, 0x20ACu, 0x1F600u, 0x10FFFFu}) {
    CHAR_CODE code = CHAR_CODE::from_code_point(cp);
    EXPECT_EQ(CHAR_CODE::first_uni(reinterpret_cast<const char*>(code.bytes)), cp);
    char* text = nullptr;
    ASSERT_EQ(code.to_text(&text), ENGINE_OK);
    EXPECT_EQ(strlen(text), size_t(code.length()));
    // to_text allocates the copy, and the caller releases it with free.
    free(text);
  }
  EXPECT_EQ(CHAR_CODE::from_code_point(0x20AC).length(), 3);
  EXPECT_EQ(CHAR_CODE::from_code_point(0x110000).length(), 0);
  // 0x80 is a continuation byte and cannot start a character, so the answer is 0, as for a
  // sequence that is cut short.
  EXPECT_EQ(CHAR_CODE::first_uni("\x80"), 0u);
  EXPECT_EQ(CHAR_CODE::first_uni("\xE2"), 0u);  // ends inside the sequence
  EXPECT_EQ(utf8_length_of(0xF8), 0);
  EXPECT_EQ(utf8_length_of(0xF4), 4);
}

}  // namespace
