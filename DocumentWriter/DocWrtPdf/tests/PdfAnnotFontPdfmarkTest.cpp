/*
 * Checks the pdfmark text that annotation fonts are written as, from single string, number and
 * Unicode tokens up to named objects, stream data and whole font dictionaries. Output is appended
 * to an AccountedBuffer and then compared as a whole or searched for fragments. The font tests
 * make a record in a factory, register used glyphs on it and then call WriteFontObjects, since the
 * widths, the character range and the ToUnicode map follow from those glyphs. Fake fonts with
 * chosen advances make the numbers predictable, while one test takes an installed font through
 * subsetting, tagging and output.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PdfAnnotFontTestSupport.h"
#include "vkkrn.h"

using namespace annot_test;

namespace {

// The length is passed separately, so control bytes reach the writer uncut. The check is an EXPECT
// because the fatal ASSERT macros only work in functions returning void.
std::string PdfString(const std::string& bytes) {
  AccountedBuffer b(64);
  EXPECT_EQ(1, PdfMark::AppendPdfString(&b, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  return Text(b);
}

// The search resumes behind the whole match, so overlapping matches count once. The part must not
// be empty, or the position would never advance.
size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// A record over a fake font with 1000 units per em and the given advances.
PdfFontRecord* FakeRecord(PdfFontFactory* f, const std::vector<uint16_t>& advances, int kind) {
  uint64_t index = 0;
  EXPECT_EQ(1, f->CreateFontRecord(MakeFakeFont(advances), "Fake", "FakeFont", kind, 0, &index));
  PdfFontRecord* r = f->Record(index);
  r->metrics.weightClass = 400;  // no TrueType object behind a fake font
  r->metrics.unitsPerEm = 1000;
  return r;
}

}  // namespace

TEST(PdfAnnotPdfmark, PdfStrings) {
  EXPECT_EQ("(AB) ", PdfString("AB"));
  // The control bytes 1 and 2 switch the whole string to hex, so even the letter A comes out as
  // 41. Tab and newline below stay in the literal form as escapes.
  EXPECT_EQ("<010241> ", PdfString(std::string("\x01\x02\x41", 3)));
  EXPECT_EQ("(a\\(b\\)) ", PdfString("a(b)"));
  // 0xE9 is 233, or 3*64 + 5*8 + 1, hence the octal escape 351.
  EXPECT_EQ("(x\\351y) ", PdfString("x\xE9y"));
  EXPECT_EQ("(text\\twith\\nbreaks\\\\) ", PdfString("text\twith\nbreaks\\"));
  EXPECT_EQ("() ", PdfString(""));
}

TEST(PdfAnnotPdfmark, NumbersAndUnicode) {
  AccountedBuffer b(64);
  // 3.0004 is whole to three decimals and prints as an integer, while 2.5 keeps all three
  // decimals.
  PdfMark::AppendNumber(&b, 3.0004);
  PdfMark::AppendNumber(&b, 2.5);
  PdfMark::AppendNumber(&b, -12);
  PdfMark::AppendKeyNumber(&b, "/ItalicAngle ", -11.5);
  EXPECT_EQ("3 2.500 -12 /ItalicAngle -11.500 \n", Text(b));
  AccountedBuffer u(64);
  // 0x1F600 needs a surrogate pair: less 0x10000 it is 0xF600, whose upper bits 0x3D give D83D and
  // whose lower ten bits 0x200 give DE00. Private use codes, non-characters and zero are written
  // as 0000.
  for (uint32_t c : {0x41u, 0x1F600u, 0xE000u, 0xFFFFu, 0u, 0xFFFEu}) PdfMark::AppendUnicodeHex(&u, c);
  EXPECT_EQ("<0041> <D83DDE00> <0000> <0000> <0000> <0000> ", Text(u));
}

TEST(PdfAnnotPdfmark, ObjectNames) {
  // One output buffer serves all the calls, so each result must replace the previous name and not
  // be appended to it.
  AccountedBuffer base(32), out(32);
  SetBufferText(&base, "{F.x}");
  ASSERT_EQ(1, PdfMark::MakeObjectName(&out, &base, "ToUnicode"));
  EXPECT_EQ("{F.x.ToUnicode}", Text(out));
  // A base without braces gets them, and text behind the closing brace is dropped, as the junk
  // case shows. An opening brace that is never closed is an error, and so is an empty base.
  SetBufferText(&base, "F");
  ASSERT_EQ(1, PdfMark::MakeObjectName(&out, &base, "Widths"));
  EXPECT_EQ("{F.Widths}", Text(out));
  SetBufferText(&base, "{F.a}junk");
  ASSERT_EQ(1, PdfMark::MakeObjectName(&out, &base, "s"));
  EXPECT_EQ("{F.a.s}", Text(out));
  SetBufferText(&base, "{F");
  EXPECT_EQ(VK_ERR_INDEX_RANGE, PdfMark::MakeObjectName(&out, &base, "s"));
  SetBufferText(&base, "");
  EXPECT_EQ(VK_ERR_INVALID_PARAMETER, PdfMark::MakeObjectName(&out, &base, "s"));
  // Names longer than any fixed buffer.
  const std::string longName = "{" + std::string(600, 'N') + "}";
  SetBufferText(&base, longName.c_str());
  ASSERT_EQ(1, PdfMark::MakeObjectName(&out, &base, "FontDescriptor"));
  // The opening brace and 600 letters make 601 characters, so the cut removes just the closing
  // brace before the suffix is added.
  EXPECT_EQ(longName.substr(0, 601) + ".FontDescriptor}", Text(out));
  AccountedBuffer longMarks(64), longDeclared(32);
  ASSERT_EQ(1, PdfMark::DeclareNamedObject(&longMarks, &longDeclared, &base, "W", "/array"));
  EXPECT_EQ("\n[/_objdef " + longName.substr(0, 601) + ".W} /type /array /OBJ pdfmark\n", Text(longMarks));
  AccountedBuffer marks(64), name(32);
  SetBufferText(&base, "{F}");
  ASSERT_EQ(1, PdfMark::DeclareNamedObject(&marks, &name, &base, "W", "/array"));
  EXPECT_EQ("\n[/_objdef {F.W} /type /array /OBJ pdfmark\n", Text(marks));
}

TEST(PdfAnnotPdfmark, LargeStreamsArePutInChunks) {
  const std::string data(17000000, 'a');
  AccountedBuffer b(1 << 20);
  // 17000000 bytes do not fit one string of 16777216 (2 to the power 24), so a second /PUT carries
  // the remaining 222784. The letter a needs no escape, which lets the text length stand for the
  // byte count.
  ASSERT_EQ(1, PdfMark::PutStringData(&b, "{S}", reinterpret_cast<const uint8_t*>(data.data()), data.size()));
  const std::string text = Text(b);
  ASSERT_EQ(2u, CountOf(text, " /PUT pdfmark\n"));
  // The searched prefix is 7 characters long, so adding 7 lands on the first data byte. The data
  // holds no parenthesis, so the next closing one ends the chunk.
  const size_t first = text.find("[ {S} (") + 7;
  const size_t firstEnd = text.find(')', first);
  EXPECT_EQ(16777216u, firstEnd - first);
  const size_t second = text.find("[ {S} (", firstEnd) + 7;
  EXPECT_EQ(222784u, text.find(')', second) - second);
  AccountedBuffer e(64);
  // No data still yields one /PUT with an empty string, and a null pointer is accepted with size
  // 0.
  ASSERT_EQ(1, PdfMark::PutStringData(&e, "{E}", nullptr, 0));
  EXPECT_EQ("[ {E} ()  /PUT pdfmark\n", Text(e));
}

TEST(PdfAnnotPdfmark, CompositeWidthsAndToUnicode) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  std::vector<uint16_t> advances(12, 250);
  advances[3] = advances[4] = 500;
  advances[5] = 600;
  PdfFontRecord* r = FakeRecord(f.get(), advances, kAnnotFontComposite);
  r->AddUsedGlyph(0x41, 3);
  r->AddUsedGlyph(0x42, 4);
  r->AddUsedGlyph(0x44, 5);
  r->AddUsedGlyph(0x20, 9);
  AccountedBuffer b(4096);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&b, r, nullptr, 0));
  const std::string t = Text(b);
  SCOPED_TRACE(t);
  // Glyphs 3 and 4 share the width 500 and form a first, last, width run; 5 and 9 stand alone and
  // use the bracketed form. At 1000 units per em the advances need no scaling.
  EXPECT_NE(std::string::npos, t.find("/W [ 3 4 500 5 [ 600 ] 9 [ 250 ] ] "));
  EXPECT_NE(std::string::npos, t.find("/Subtype /Type0\n"));
  EXPECT_NE(std::string::npos, t.find("/Encoding /Identity-H\n"));
  EXPECT_NE(std::string::npos, t.find("[/_objdef {DocWrtFontFactory.FakeFont.DescendantFont} /type /dict /OBJ"));
  EXPECT_NE(std::string::npos, t.find("/DescendantFonts [ {DocWrtFontFactory.FakeFont.DescendantFont} ]\n"));
  EXPECT_NE(std::string::npos, t.find("/ToUnicode {DocWrtFontFactory.FakeFont.ToUnicode}\n"));
  EXPECT_EQ(std::string::npos, t.find("FontFile2"));  // no font file given
  // The Latin codes used here give 32, the nonsymbolic flag. The last record of this test also
  // uses the Cyrillic code 0x416 and gets 4, symbolic.
  EXPECT_NE(std::string::npos, t.find("/Flags 32\n"));
  EXPECT_NE(std::string::npos, t.find("/FontBBox [ -99 -199 900 800 ]\n"));
  // The CMap: glyphs 3-5 in one range whose codes do not all follow, 9 alone.
  EXPECT_NE(std::string::npos, t.find("1 begincodespacerange <0003> <0009> endcodespacerange"));
  // The CMap is itself sent as a string, so its line breaks appear as a backslash and an n, unlike
  // the real newlines between dictionary entries.
  EXPECT_NE(std::string::npos, t.find("1 beginbfrange\\n<0003> <0005> [ <0041> <0042> <0044> ]\\nendbfrange"));
  EXPECT_NE(std::string::npos, t.find("1 beginbfchar\\n<0009> <0020> \\nendbfchar"));
  // Consecutive glyphs with consecutive codes: one range entry with its first code.
  PdfFontRecord* p = FakeRecord(f.get(), advances, kAnnotFontComposite);
  p->AddUsedGlyph(0x41, 3);
  p->AddUsedGlyph(0x42, 4);
  p->AddUsedGlyph(0x20, 7);
  AccountedBuffer pb(4096);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&pb, p, nullptr, 0));
  EXPECT_NE(std::string::npos, Text(pb).find("<0003> <0004> <0041> \\n"));
  EXPECT_NE(std::string::npos, Text(pb).find("<0007> <0020> \\n"));
  // Codes that do not follow each other: the range lists them.
  PdfFontRecord* q = FakeRecord(f.get(), advances, kAnnotFontComposite);
  q->AddUsedGlyph(0x41, 3);
  q->AddUsedGlyph(0x43, 4);
  q->AddUsedGlyph(0x416, 7);
  AccountedBuffer c(4096);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&c, q, nullptr, 0));
  EXPECT_NE(std::string::npos, Text(c).find("<0003> <0004> [ <0041> <0043> ]\\n"));
  EXPECT_NE(std::string::npos, Text(c).find("/Flags 4\n"));
}

TEST(PdfAnnotPdfmark, CMapBlocksHoldAHundredEntries) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = FakeRecord(f.get(), std::vector<uint16_t>(400, 500), kAnnotFontComposite);
  // Glyph ids 1, 3, 5 and so on up to 299 are never adjacent, so no range can form. The 150 single
  // entries split into a block of 100 and one of 50.
  for (uint32_t i = 0; i < 150; ++i) r->AddUsedGlyph(0x100 + i, 2 * i + 1);
  AccountedBuffer b(1 << 16);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&b, r, nullptr, 0));
  const std::string t = Text(b);
  EXPECT_EQ(1u, CountOf(t, "100 beginbfchar"));
  EXPECT_EQ(1u, CountOf(t, "50 beginbfchar"));
  EXPECT_EQ(0u, CountOf(t, "beginbfrange"));
}

TEST(PdfAnnotPdfmark, SimpleFontsCarryWidths) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = FakeRecord(f.get(), std::vector<uint16_t>{300, 400, 500, 600, 700, 800, 900, 1000}, 1);
  r->AddUsedGlyph(0x41, 7);  // the fake font maps every character to glyph 7
  r->AddUsedGlyph(0x43, 7);
  AccountedBuffer b(4096);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&b, r, nullptr, 0));
  const std::string t = Text(b);
  EXPECT_NE(std::string::npos, t.find("/Subtype /TrueType\n/BaseFont /FakeFont\n/Encoding /WinAnsiEncoding\n"));
  EXPECT_NE(std::string::npos, t.find("/FirstChar 65\n/LastChar 67\n"));
  // Code 66 was never used but lies between 65 and 67, so the array has three widths. Each is
  // 1000, the advance of glyph 7.
  EXPECT_NE(std::string::npos, t.find("[ {DocWrtFontFactory.FakeFont.Widths} 0 [1000 1000 1000 ] /PUTINTERVAL"));
  EXPECT_NE(std::string::npos, t.find("/Widths {DocWrtFontFactory.FakeFont.Widths}\n"));
  // Simple fonts have one-byte codes, so a last character of 300 is refused. So is 10, which lies
  // before the first character 65.
  r->lastChar = 300;
  EXPECT_EQ(VK_ERR_INDEX_RANGE, PdfMark::WriteSimpleWidths(&b, r));
  r->lastChar = 10;
  EXPECT_EQ(VK_ERR_INDEX_RANGE, PdfMark::WriteSimpleWidths(&b, r));
}

TEST(PdfAnnotPdfmark, FontFileIsASubsetFontToolsReads) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  const uint8_t regular = 0;
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans", "DejaVuSans", kAnnotFontComposite, &regular, &index, 1));
  PdfFontRecord* r = f->Record(index);
  FontFileData data{nullptr, 0, 0};
  EXPECT_EQ(2, r->BuildFontFile(nullptr, &data));  // nothing used yet
  for (uint32_t c : {0x41u, 0x3A9u, 0x416u}) r->AddUsedGlyph(c, r->GetGlyphId(int(c)));
  ASSERT_EQ(1, r->BuildFontFile(nullptr, &data));
  ASSERT_NE(nullptr, data.bytes);
  // The built bytes belong to the caller and go back through V_GlobalFree. The guard also frees
  // them when an ASSERT leaves the test early.
  std::unique_ptr<void, void (*)(void*)> owned(data.bytes, [](void* p) { V_GlobalFree(p); });
  EXPECT_EQ(data.size, data.size2);
  EXPECT_STREQ("DejaVuSans", r->BaseFontText());  // the PostScript name
  const std::string path = "/tmp/pdf-annot-subset-" + std::to_string(getpid()) + ".ttf";
  ASSERT_TRUE(WriteFile(path, std::string(static_cast<char*>(data.bytes), data.size)));
  std::string out;
  ASSERT_EQ(0, RunCommand("/usr/bin/python3 -c \"from fontTools.ttLib import TTFont; f=TTFont('" + path +
                       "'); c=f.getBestCmap(); print(sorted(c.keys()))\"",
                   &out));
  // The printed keys are decimal: 0x41 is 65, 0x3A9 is 937 and 0x416 is 1046.
  EXPECT_NE(std::string::npos, out.find("65"));
  EXPECT_NE(std::string::npos, out.find("937"));
  EXPECT_NE(std::string::npos, out.find("1046"));
  std::remove(path.c_str());
  // The tag is made from the finished subset, so it comes after the build, and before the output
  // so that /FontName carries it.
  ASSERT_EQ(1, f->MakeSubsetTag(index, &data));
  const std::string tagged = r->BaseFontText();
  // Six tag letters, the plus sign and the ten letters of DejaVuSans make 17.
  ASSERT_EQ(17u, tagged.size());
  EXPECT_EQ('+', tagged[6]);
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(tagged[i] >= 'A' && tagged[i] <= 'Z');
  AccountedBuffer b(1 << 16);
  ASSERT_EQ(1, PdfMark::WriteFontObjects(&b, r, static_cast<uint8_t*>(data.bytes), data.size));
  const std::string t = Text(b);
  // The object name keeps its untagged form; only the font name takes the tag.
  EXPECT_NE(std::string::npos, t.find("[ {DocWrtFontFactory.DejaVuSans0.FontDescriptor.FontFile2} << /Length1 " +
                                      std::to_string(data.size) + " >> /PUT pdfmark\n"));
  EXPECT_NE(std::string::npos, t.find("/FontName /" + tagged + "\n"));
}

TEST(PdfAnnotPdfmark, SubsetTagsDifferWithinAFactory) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* a = FakeRecord(f.get(), {500}, 0);
  PdfFontRecord* b = FakeRecord(f.get(), {500}, 0);
  uint8_t bytes[8] = {0, 0, 0, 1, 0, 0, 0, 2};  // the first half sums to 1
  FontFileData data{bytes, 8, 8};
  ASSERT_EQ(1, f->MakeSubsetTag(0, &data));
  EXPECT_STREQ("BAAAAA+FakeFont", a->BaseFontText());
  // The same bytes would give the same tag again, so the last letter moves from A to B to keep the
  // two fonts apart.
  ASSERT_EQ(1, f->MakeSubsetTag(1, &data));
  EXPECT_STREQ("BAAAAB+FakeFont", b->BaseFontText());
  // Only records 0 and 1 exist.
  EXPECT_EQ(VK_ERR_ATTRIBUTE_ABSENT, f->MakeSubsetTag(2, &data));
}

TEST(PdfAnnotPdfmark, RestrictedFontsAreNeitherSubsetNorSaved) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  std::vector<uint8_t> file = ReadFile(kDejaVuSans);
  ASSERT_GT(file.size(), 12u);
  // OS/2 fsType 2: restricted licence embedding.
  ASSERT_TRUE(PatchTable16(&file, "OS/2", 8, 2));
  FakeFont* font = MakeFakeFont({500});
  font->file = file;
  uint64_t index = 0;
  ASSERT_EQ(1, f->CreateFontRecord(font, "Fake", "Fake", 0, 0, &index));
  PdfFontRecord* r = f->Record(index);
  r->AddUsedGlyph(0x41, 36);
  int32_t callerStatus = 77;
  FontFileData data{nullptr, 0, 0};
  // 77 is an arbitrary marker: a refused build returns the status the caller passed in and leaves
  // the output empty.
  EXPECT_EQ(77, r->BuildFontFile(&callerStatus, &data));
  EXPECT_EQ(nullptr, data.bytes);
  EXPECT_EQ(2, V_TtfFontEmbeddable2(&r->ttf));
}
