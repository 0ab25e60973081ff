// The naming table: selection rules and the rebuilt table, read by FreeType and fontTools.
#include <gtest/gtest.h>


#include "DocWrtTtf/VName.h"
#include "TtfTestSupport.h"
#include FT_SFNT_NAMES_H
#include "vkkrn.h"

using namespace ttftest;

namespace {

std::string Name(TtfFontHandle* h, int id, int language = -2) {
  char* text = nullptr;
  int rc = V_TtfGetFontName(h, id, language, &text);
  if (rc != 1) return "<" + std::to_string(rc) + ">";
  std::string s = text ? text : "<none>";
  if (text) V_LocalFree(text, VK_SRC);
  return s;
}

TEST(TtfName, InstalledFontNamesMatchFreeType) {
  for (size_t i = 0; i < kFontCount; ++i) {
    TtfFontHandle h{};
    ASSERT_EQ(1, V_TtfReadfontdirectoryFromFile(&h, kFonts[i].path, kFonts[i].face));
    FreeTypeFace ft(kFonts[i].path, kFonts[i].face);
    EXPECT_EQ(ft.face()->family_name, Name(&h, 1)) << kFonts[i].path;
    EXPECT_EQ(FT_Get_Postscript_Name(ft.face()), Name(&h, 6)) << kFonts[i].path;
    // A name id the font lacks is no error: the call returns 1 and leaves the text null.
    EXPECT_EQ("<none>", Name(&h, 300));
    int32_t style = -1;
    ASSERT_EQ(1, V_TtfGetFontSetting(&h, 2, &style, 4));
    // Bit 0 of the style setting is bold, compared with FreeType's own flag.
    EXPECT_EQ((ft.face()->style_flags & FT_STYLE_FLAG_BOLD) ? 1 : 0, style & 1) << kFonts[i].path;
    V_TtfFontObjectDestroy(&h);
  }
}

// A naming table made here: header, records and string storage.
std::vector<uint8_t> MakeTable(const std::vector<std::array<uint16_t, 4>>& records, const std::vector<std::string>& strings) {
  // Each record takes 12 bytes after the 6-byte header, so with two records the string storage
  // starts at byte 30. There must be a string for every record, because both lists are read by the
  // same index.
  std::vector<uint8_t> t(6 + 12 * records.size());
  PutBe16(&t[2], static_cast<uint16_t>(records.size()));
  PutBe16(&t[4], static_cast<uint16_t>(t.size()));
  std::string storage;
  for (size_t i = 0; i < records.size(); ++i) {
    uint8_t* r = &t[6 + 12 * i];
    // The four values are platform, encoding, language and name id, in table order. The string's
    // length and its offset within the storage follow them.
    for (int k = 0; k < 4; ++k) PutBe16(r + 2 * k, records[i][k]);
    PutBe16(r + 8, static_cast<uint16_t>(strings[i].size()));
    PutBe16(r + 10, static_cast<uint16_t>(storage.size()));
    storage += strings[i];
  }
  t.insert(t.end(), storage.begin(), storage.end());
  return t;
}

// Big-endian UTF-16 for ASCII text only: a zero byte goes in front of each character.
std::string Utf16(const char* ascii) {
  std::string s;
  for (; *ascii; ++ascii) {
    s += '\0';
    s += *ascii;
  }
  return s;
}

// Does for a bare VName what Name does for a font handle, so the rules can be tested without a
// font.
std::string Get(VName& name, int id, int language) {
  char* text = nullptr;
  int rc = name.GetName(id, language, &text);
  if (rc != 1) return "<" + std::to_string(rc) + ">";
  std::string s = text ? text : "<none>";
  if (text) V_LocalFree(text, VK_SRC);
  return s;
}

// Gives the VName its own writable copy of the table, which SelectionRules later changes in place.
void Load(VName& name, const std::vector<uint8_t>& table) {
  name.bytes = static_cast<uint8_t*>(V_LocalAlloc(table.size(), 1, VK_SRC));
  std::memcpy(name.bytes, table.data(), table.size());
  name.length = static_cast<uint32_t>(table.size());
}

TEST(TtfName, SelectionRules) {
  {
    VName n;
    Load(n, MakeTable({{3, 1, 0x409, 1}, {1, 0, 0, 1}}, {Utf16("Windows"), "Mac"}));
    // Language -2 prefers the Macintosh record even though it comes second; -1 and the explicit
    // 0x409 both lead to the Windows one.
    EXPECT_EQ("Mac", Get(n, 1, -2));
    EXPECT_EQ("Windows", Get(n, 1, -1));
    EXPECT_EQ("Windows", Get(n, 1, 0x409));
  }
  {
    VName n;
    Load(n, MakeTable({{3, 1, 0x407, 1}, {3, 1, 0x409, 1}, {3, 1, 0x40C, 1}}, {Utf16("De"), Utf16("Us"), Utf16("Fr")}));
    // Without a Macintosh record, -2 takes US English (0x409) ahead of the German record that
    // stands first.
    EXPECT_EQ("Us", Get(n, 1, -2));
    EXPECT_EQ("Fr", Get(n, 1, 0x40C));
  }
  {
    VName n;
    Load(n, MakeTable({{3, 1, 0x407, 1}, {3, 1, 0x40C, 1}}, {Utf16("De"), Utf16("Fr")}));
    // With neither Macintosh nor US English present, the first record for the id is used.
    EXPECT_EQ("De", Get(n, 1, -2));
  }
  {
    VName n;
    // The zero character in the middle ends the returned text, so "cd" is never seen.
    std::string embedded = Utf16("Ab") + std::string("\0\0", 2) + Utf16("cd");
    Load(n, MakeTable({{3, 1, 0x409, 1}, {3, 1, 0x409, 2}}, {embedded, Utf16("x")}));
    EXPECT_EQ("Ab", Get(n, 1, -2));
    // A string one byte past the end gives -52 when the walk reaches it.
    PutBe16(n.bytes + 6 + 12 + 8, static_cast<uint16_t>(n.length - Be16(n.bytes + 4) - Be16(n.bytes + 6 + 12 + 10) + 1));
    EXPECT_EQ("<-52>", Get(n, 2, -2));
  }
  VName none;
  // No table was loaded, which is reported as an error and not as a missing name.
  EXPECT_EQ("<-30>", Get(none, 1, -2));
}

TEST(TtfName, SetFontNameBuildsEighteenRecords) {
  std::vector<uint8_t> bytes = ReadFile(DejaVuSans());
  ScopedFont h;
  ASSERT_EQ(1, V_TtfFontLoadFromBuffer(&h, bytes.data(), bytes.size(), 0));
  // A null family is refused, while a null style is accepted and becomes "Regular".
  EXPECT_EQ(VK_ERR_NULL_POINTER, V_TtfSetFontName(&h, nullptr, nullptr));
  char family[] = "Arial";
  ASSERT_EQ(1, V_TtfSetFontName(&h, family, nullptr));
  EXPECT_EQ("Arial", Name(&h, 1));
  // The full name joins family and style with a space, the PostScript name with a hyphen.
  EXPECT_EQ("Arial Regular", Name(&h, 4));
  EXPECT_EQ("Arial-Regular", Name(&h, 6));
  EXPECT_EQ("Version 1.00", Name(&h, 5));
  int status;
  std::vector<uint8_t> saved = SaveToMemory(&h, &status);
  ASSERT_EQ(1, status);
  uint32_t offset, length;
  ASSERT_TRUE(FindTable(saved, "name", &offset, &length));
  EXPECT_EQ(18, Be16(&saved[offset + 2]));
  // The strings start right behind the records, at 6 + 216 = 222.
  EXPECT_EQ(6 + 18 * 12, Be16(&saved[offset + 4]));
  EXPECT_EQ(6, Be16(&saved[offset + 6 + 8]));        // Macintosh family with its NUL
  // 72 bytes are six records of 12, so this is the length of record 6: five letters and a zero at
  // two bytes each make 12.
  EXPECT_EQ(12, Be16(&saved[offset + 6 + 72 + 8]));  // Windows family, UTF-16 with its zero
  FreeTypeFace ft(saved);
  ASSERT_TRUE(ft.ok());
  EXPECT_STREQ("Arial", ft.face()->family_name);
  EXPECT_STREQ("Regular", ft.face()->style_name);
  // The stored strings count their terminating zero, which FreeType's
  // PostScript-name check refuses; fontTools reads them below.

  char wide[] = "F\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80";
  // The family mixes one, two and four byte UTF-8 sequences, to show how each record kind stores
  // them.
  char style[] = "Bold";
  ASSERT_EQ(1, V_TtfSetFontName(&h, wide, style));
  EXPECT_EQ("F\xc3\xbc\xc3\x9f \xf0\x9f\x98\x80", Name(&h, 1, 0));  // Macintosh: bytes as given
  std::string dir = TempDir();
  ASSERT_EQ(1, V_TtfFontSave(&h, (dir + "/named.ttf").c_str()));
  std::string out;
  ASSERT_EQ(0, RunPython("print_names.py", {dir + "/named.ttf"}, &out)) << out;
  // The character above U+FFFF keeps its low 16 bits in the Windows records.
  EXPECT_EQ("1 F\\xfc\\xdf \\uf600\n4 F\\xfc\\xdf \\uf600 Bold\n6 F\\xfc\\xdf \\uf600-Bold\n", out);
}

TEST(TtfName, EmptyFamilyGivesSpaceAndHyphen) {
  VName n;
  // An empty family is accepted where a null one is not, and the separators are still put in front
  // of the style. No table has to be loaded first.
  ASSERT_EQ(1, n.SetFontName("", nullptr));
  EXPECT_EQ(" Regular", Get(n, 4, 0));
  EXPECT_EQ("-Regular", Get(n, 6, 0x409));
}

}  // namespace
