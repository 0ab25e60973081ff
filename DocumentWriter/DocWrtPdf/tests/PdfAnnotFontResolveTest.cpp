#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PdfAnnotFontTestSupport.h"
#include "vkkrn.h"

using namespace annot_test;

namespace {

struct Request : FontRequest {
  Request(const char* familyText, uint8_t wanted, int32_t fontKind = kAnnotFontComposite) {
    SetBufferText(&family, familyText);
    style = wanted;
    kind = fontKind;
  }
};

}  // namespace

TEST(PdfAnnotFontResolve, GenericFamiliesHaveAliases) {
  EXPECT_STREQ("Arial", PdfFontFamilyAlias("sans-serif"));
  EXPECT_STREQ("Arial", PdfFontFamilyAlias("SANS-Serif"));
  EXPECT_STREQ("Times New Roman", PdfFontFamilyAlias("Serif"));
  EXPECT_EQ(nullptr, PdfFontFamilyAlias("monospace"));
  EXPECT_EQ(nullptr, PdfFontFamilyAlias(nullptr));
  Request r("x", 0);
  r.SetFamily("serif");
  EXPECT_STREQ("Times New Roman", r.FamilyText());
  r.SetFamily(r.FamilyText());  // its own text: unchanged
  EXPECT_STREQ("Times New Roman", r.FamilyText());
}

TEST(PdfAnnotFontResolve, InstalledFamilyResolvesDirectly) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  Request r("DejaVu Sans", 0);
  ASSERT_EQ(1, f->ResolveRequest(&r));
  PdfFontRecord* rec = f->Record(r.fontIndex);
  ASSERT_NE(nullptr, rec);
  EXPECT_STREQ("DejaVu Sans", rec->FamilyText());
  EXPECT_STREQ("DejaVuSans0", rec->NameText());  // composite, name ends like the family
  EXPECT_STREQ("DejaVu Sans", r.FamilyText());
}

TEST(PdfAnnotFontResolve, QuotedFamilyLoadsWithoutQuotesAndSpaces) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  Request r("'DejaVu Serif'", 0, kAnnotFontSimple);
  ASSERT_EQ(1, f->ResolveRequest(&r));
  PdfFontRecord* rec = f->Record(r.fontIndex);
  EXPECT_STREQ("DejaVu Serif", rec->FamilyText());
  EXPECT_STREQ("DejaVuSerif", rec->NameText());
}

TEST(PdfAnnotFontResolve, BoldTriesTheStyledTokenFirst) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  Request r("DejaVu Sans", kRequestBold, kAnnotFontSimple);
  ASSERT_EQ(1, f->ResolveRequest(&r));
  PdfFontRecord* rec = f->Record(r.fontIndex);
  // "DejaVu Sans,Bold": the drawing font of "DejaVu Sans" in bold, named without spaces.
  EXPECT_STREQ("DejaVu Sans,Bold", rec->FamilyText());
  EXPECT_STREQ("DejaVuSans,Bold", rec->BaseFontText());
  EXPECT_STREQ("DejaVu Sans,Bold", r.FamilyText());
  EXPECT_EQ(kAnnotStyleBold, rec->style & 3);
}

TEST(PdfAnnotFontResolve, CommaListTriesEachPart) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  Request r("NoSuchFamilyXyz,DejaVu Serif", 0, kAnnotFontSimple);
  ASSERT_EQ(1, f->ResolveRequest(&r));
  EXPECT_STREQ("DejaVu Serif", r.FamilyText());
  EXPECT_STREQ("DejaVu Serif", f->Record(r.fontIndex)->FamilyText());
  MissingFontEntry* e = f->FindMissingEntry("NoSuchFamilyXyz");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(0, e->familyState);
  // The rest keeps its space: " DejaVu Serif" is not the name of any face, so
  // it is registered as missing and the request goes on to the font mapper.
  Request s("NoSuchFamilyXyz, DejaVu Serif", 0, kAnnotFontSimple);
  ASSERT_EQ(1, f->ResolveRequest(&s));
  ASSERT_NE(nullptr, f->FindMissingEntry(" DejaVu Serif"));
  EXPECT_EQ(0, f->FindMissingEntry(" DejaVu Serif")->familyState);
}

TEST(PdfAnnotFontResolve, AMissingFamilyIsRememberedAndFallsBack) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  Request r("NoSuchFamilyXyz", 0, kAnnotFontSimple);
  ASSERT_EQ(1, f->ResolveRequest(&r));  // the font mapper or "Arial"
  ASSERT_NE(nullptr, f->FindMissingEntry("NoSuchFamilyXyz"));
  const uint64_t before = f->Count();
  EXPECT_EQ(2, f->ResolveFamily(&r, "NoSuchFamilyXyz", 1));  // no font made
  EXPECT_EQ(before, f->Count());
  // Resolving "Arial" without the name check always finds a font.
  Request a("Arial", 0, kAnnotFontSimple);
  EXPECT_EQ(1, f->ResolveFamily(&a, "Arial", 0));
}

TEST(PdfAnnotFontResolve, BoldItalicOnAFamilyWithOnlyBoldKeepsBold) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  // Noto Kufi Arabic has a regular and a bold face only.
  Request r("Noto Kufi Arabic", kRequestBold | kRequestItalic, kAnnotFontComposite);
  ASSERT_EQ(1, f->ResolveRequest(&r));
  EXPECT_TRUE(r.style & kRequestBold);
  EXPECT_FALSE(r.style & kRequestItalic);
  EXPECT_TRUE(r.fallback & 0x40);
  EXPECT_EQ(1, (r.style >> 2) & 3);  // bold state
  EXPECT_EQ(0, (r.style >> 6) & 3);  // bold-italic state
  PdfFontRecord* rec = f->Record(r.fontIndex);
  EXPECT_EQ(kAnnotStyleBold, rec->style & 3);
  MissingFontEntry* e = f->FindMissingEntry("Noto Kufi Arabic");
  ASSERT_NE(nullptr, e);
  EXPECT_EQ(1, e->familyState);
  EXPECT_EQ(0, e->boldItalicState);
}

TEST(PdfAnnotFontResolve, RegistryEntries) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  EXPECT_EQ(nullptr, f->FindMissingEntry("A"));
  ASSERT_EQ(1, f->MarkFamilyMissing("A"));
  ASSERT_EQ(1, f->MarkFamilyMissing("A"));
  EXPECT_EQ(1u, f->missing.Count());
  ASSERT_EQ(1, f->MarkFamilyMissing(""));  // unnamed entries match nothing
  EXPECT_EQ(2u, f->missing.Count());
  EXPECT_EQ(nullptr, f->FindMissingEntry(""));
  const uint8_t italic = kRequestItalic, bold = kRequestBold;
  ASSERT_EQ(1, f->MarkStyleMissing("B", nullptr, &italic));
  MissingFontEntry* b = f->FindMissingEntry("B");
  ASSERT_NE(nullptr, b);
  EXPECT_EQ(1, b->familyState);
  EXPECT_EQ(0, b->italicState);
  EXPECT_EQ(2, b->boldState);
  ASSERT_EQ(1, f->MarkStyleMissing("B", nullptr, &bold));
  EXPECT_EQ(0, f->FindMissingEntry("B")->boldState);
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->MarkStyleMissing("B", nullptr, nullptr));
}

TEST(PdfAnnotFontResolve, CharacterFallBackLoadsACoveringInstalledFont) {
  if (!FileExists(kWenQuanYi)) GTEST_SKIP() << "no CJK font installed";
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  const uint8_t regular = 0;
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans", "DejaVuSans", kAnnotFontComposite, &regular, &index, 1));
  FontRecordRef ref{99, 99};
  // Covered by the record already there.
  ASSERT_EQ(1, f->FindFontForCharacter(0x416, 0, 0, 0, &ref));
  EXPECT_EQ(0u, ref.index);
  // U+4E00 is in no record: an installed font that covers it becomes one.
  ASSERT_EQ(1, f->FindFontForCharacter(0x4E00, 0, 0, 0, &ref));
  ASSERT_EQ(1u, ref.index);
  EXPECT_EQ(kAnnotFontComposite, ref.kind);
  PdfFontRecord* rec = f->Record(1);
  EXPECT_TRUE(rec->style & kAnnotStyleFallback);
  EXPECT_NE(0, rec->GetGlyphId(0x4E00));
  EXPECT_EQ(nullptr, std::strchr(rec->NameText(), ' '));
  // Asking again finds the record just made.
  ASSERT_EQ(1, f->FindFontForCharacter(0x4E00, 0, 0, 0, &ref));
  EXPECT_EQ(1u, ref.index);
  EXPECT_EQ(2u, f->Count());
  EXPECT_NE(nullptr, f->collection);
  // Another CJK character: a record that has its glyph.
  ASSERT_EQ(1, f->FindFontForCharacter(0x4E8C, 0, 0, 0, &ref));
  EXPECT_NE(0, f->Record(ref.index)->GetGlyphId(0x4E8C));
}

TEST(PdfAnnotFontResolve, CharacterBelow256GivesASimpleRecord) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  FontRecordRef ref{0, 0};
  ASSERT_EQ(1, f->FindFontForCharacter(0xE9, 0, 0, 0, &ref));
  EXPECT_EQ(kAnnotFontSimple, ref.kind);
  EXPECT_EQ(kAnnotFontSimple, f->Record(ref.index)->kind);
}

TEST(PdfAnnotFontResolve, ACharacterNoFontCoversIsReportedNotDropped) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  FontRecordRef ref{5, 5};
  // U+10FFFD is a private-use character of plane 16 that no installed font maps.
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->FindFontForCharacter(0x10FFFD, 0, 0, 0, &ref));
  EXPECT_EQ(0u, f->Count());
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->FindFontForCharacter(0x41, 0, 0, 0, nullptr));
}

TEST(PdfAnnotFontResolve, CompatibleFontCallbackChecksItsArguments) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  CompatibleFontSearch s{3, 0, nullptr, 0, f.get()};
  EXPECT_EQ(VK_ERR_NULL_POINTER, PdfFontFactory::CompatibleFontCallback(nullptr, nullptr, "x", 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, PdfFontFactory::CompatibleFontCallback(&s, nullptr, nullptr, 0));
  // An unreadable candidate is skipped.
  EXPECT_EQ(1, PdfFontFactory::CompatibleFontCallback(&s, nullptr, "/nonexistent.ttf", 0));
  // A regular face for a bold-italic wish scores 1 and the search goes on.
  EXPECT_EQ(1, PdfFontFactory::CompatibleFontCallback(&s, nullptr, kDejaVuSans, 0));
  ASSERT_NE(nullptr, s.best);
  EXPECT_EQ(1, s.bestScore);
  // Bold and italic both match: the search stops.
  EXPECT_EQ(2, PdfFontFactory::CompatibleFontCallback(
                   &s, nullptr, "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf", 0));
  EXPECT_EQ(13, s.bestScore);
  f->engine->DisposeObject(s.best);
  int32_t style = -1;
  EXPECT_EQ(VK_ERR_NULL_POINTER, GetFontFileStyle(nullptr, 0, &style));
  ASSERT_EQ(1, GetFontFileStyle("/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf", 0, &style));
  EXPECT_EQ(3, style & 3);
}
