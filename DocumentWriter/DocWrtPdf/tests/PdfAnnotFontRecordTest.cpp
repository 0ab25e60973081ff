/*
 * Exercises font records and the factory that holds them: loading by family and style, reuse,
 * composite variants, glyph lookup, metrics and reading font files. Each test makes its own
 * factory, in which records are addressed by an index that starts at 0. Expected glyph ids,
 * advances and boxes come from HarfBuzz reading the same installed file, while fake fonts supply
 * short, missing or unreadable data. Status 1 is success, and small values such as 2, 3 and 4 say
 * that a request was understood but gave no usable result. Two tests register extra faces with the
 * default engine's font manager and take them out again at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <unistd.h>

#include "PdfAnnotFontTestSupport.h"
#include "vkkrn.h"
#include "vkmatrix.h"

using namespace annot_test;

namespace {

// LoadFont takes the requested style by address, so these need storage of their own.
const uint8_t kRegular = 0, kBold = kRequestBold, kItalic = kRequestItalic;

}  // namespace

TEST(PdfAnnotFontFactory, CreatesItsEngineTagAndPrefix) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  ASSERT_TRUE(f);
  EXPECT_STREQ("PdfFont", f->tag);
  EXPECT_EQ(3, f->reserved16);
  EXPECT_NE(nullptr, f->engine);
  EXPECT_DOUBLE_EQ(1.0, f->scale);  // the engine is set to 72 dpi
  EXPECT_EQ("DocWrtFontFactory", Text(f->prefix));
  EXPECT_EQ(0u, f->Count());
  // Without a place to put the factory, creation reports a status instead of failing hard.
  EXPECT_EQ(VK_ERR_NULL_POINTER, PdfFontFactory::Create(nullptr, VK_SRC));
  PdfFontFactory::Destroy(VK_SRC, nullptr);  // nothing to do
}

TEST(PdfAnnotFontFactory, LoadsAnInstalledFontIntoARecord) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  // Starting at 99 shows that the load itself writes index 0.
  uint64_t index = 99;
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans", "DejaVuSans", kAnnotFontSimple, &kRegular, &index, 1));
  ASSERT_EQ(0u, index);
  PdfFontRecord* r = f->Record(0);
  EXPECT_STREQ("DejaVu Sans", r->FamilyText());
  EXPECT_STREQ("DejaVuSans", r->NameText());
  EXPECT_STREQ("DejaVuSans", r->BaseFontText());
  EXPECT_STREQ("{DocWrtFontFactory.DejaVuSans}", r->ObjectNameText());
  EXPECT_EQ(kAnnotFontSimple, r->kind);
  // 0xA8 is 10 10 10 00 in binary: above the two lowest bits lie three two-bit states, each
  // holding 2 for "not this style". A state of 1 means the style is present.
  EXPECT_EQ(kAnnotStyleAlways | 0xA8u, r->style);  // regular: every state "not this style"
  EXPECT_EQ(-1, r->reserved360);
  EXPECT_DOUBLE_EQ(12.0, r->emSize);
  HbFont hb(kDejaVuSans);
  EXPECT_EQ(hb.Upem(), r->unitsPerEm);
  EXPECT_EQ(int(hb.GlyphCount()), r->GetGlyphCount());
  ASSERT_NE(nullptr, r->hmtx);
  EXPECT_GT(r->hmtx->numberOfHMetrics, 0);
  // Ascent, descent and box are fractions of the em, not font units, and the descent is negative
  // below the baseline.
  EXPECT_GT(r->ascent, 0.5);
  EXPECT_LT(r->descent, 0.0);
  // Head box: DejaVu Sans reaches below -0.2 em and above 0.9 em.
  EXPECT_LT(r->box.bottom, -0.2);
  EXPECT_GT(r->box.top, 0.9);
}

TEST(PdfAnnotFontFactory, KeepsTheWholeFamilyTextAndAddsTheStyleSuffix) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  // The name check is on, yet the part behind the comma does not stop the match with the installed
  // DejaVu Sans.
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans,Bold", "DejaVuSans", kAnnotFontSimple, &kBold, &index, 1));
  PdfFontRecord* r = f->Record(index);
  EXPECT_STREQ("DejaVu Sans,Bold", r->FamilyText());
  EXPECT_STREQ("DejaVuSans,Bold", r->NameText());
  EXPECT_STREQ("DejaVuSans", r->BaseFontText());
  // The two lowest bits hold the plain bold and italic flags, and the next two hold the bold
  // state.
  EXPECT_EQ(kAnnotStyleBold, r->style & 3);
  EXPECT_EQ(1u, (r->style >> 2) & 3);  // bold state
  // The object name was made before the suffix.
  EXPECT_STREQ("{DocWrtFontFactory.DejaVuSans}", r->ObjectNameText());
  // The static inside the lambda keeps the combined style byte alive after the lambda returns its
  // address.
  ASSERT_EQ(1, f->LoadFont("DejaVu Serif", "DejaVuSerif-BoldItalic", kAnnotFontSimple,
                           [] { static uint8_t s = kBold | kItalic; return &s; }(), &index, 1));
  EXPECT_STREQ("DejaVuSerif-BoldItalic", f->Record(index)->NameText());  // has both words already
  // A name without the style word gets it behind a comma, so only the missing part is added.
  ASSERT_EQ(1, f->LoadFont("DejaVu Serif", "DejaVuSerif", kAnnotFontSimple, &kItalic, &index, 1));
  EXPECT_STREQ("DejaVuSerif,Italic", f->Record(index)->NameText());
}

TEST(PdfAnnotFontFactory, RefusesOtherFamiliesAndMissingStyles) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  // 4 means that the font which came back belongs to another family; 3, below, means that the
  // family matched but the style did not.
  EXPECT_EQ(4, f->LoadFont("NoSuchFamilyXyz", "NoSuchFamilyXyz", kAnnotFontSimple, &kRegular, &index, 1));
  // Noto Music has no bold face: the regular one comes back.
  EXPECT_EQ(3, f->LoadFont("Noto Music", "NotoMusic", kAnnotFontSimple, &kBold, &index, 1));
  // A refused load must leave no record behind, or later indices would shift.
  EXPECT_EQ(0u, f->Count());
  // Without the name check any font the drawing library offers is taken.
  EXPECT_EQ(1, f->LoadFont("NoSuchFamilyXyz", "NoSuchFamilyXyz", kAnnotFontSimple, &kRegular, &index, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->LoadFont(nullptr, "x", 1, &kRegular, &index, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->LoadFont("x", "x", 1, nullptr, &index, 0));
}

TEST(PdfAnnotFontFactory, CompositeNamesGetAZeroWhenTheyEndLikeTheFamily) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t a = 0, b = 0;
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans", "DejaVuSans", kAnnotFontComposite, &kRegular, &a, 1));
  // DejaVuSans ends the way its family DejaVu Sans does, so a 0 is added, and the object name
  // takes it too. It therefore differs from the object name of a simple record of the same font.
  // DejaVuSerifMT below ends in MT and stays as it is.
  EXPECT_STREQ("DejaVuSans0", f->Record(a)->NameText());
  EXPECT_STREQ("{DocWrtFontFactory.DejaVuSans0}", f->Record(a)->ObjectNameText());
  ASSERT_EQ(1, f->LoadFont("DejaVu Serif", "DejaVuSerifMT", kAnnotFontComposite, &kRegular, &b, 1));
  EXPECT_STREQ("DejaVuSerifMT", f->Record(b)->NameText());
}

TEST(PdfAnnotFontFactory, FindOrLoadReusesARecordOfTheSameFamilyAndKind) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t a = 0, b = 0, c = 0;
  ASSERT_EQ(1, f->FindOrLoadFont("DejaVu Sans", "DejaVuSans", 1, &kRegular, &a, 1));
  // The name "Other" plays no part here: family and kind already find the first record, so nothing
  // new is loaded.
  ASSERT_EQ(1, f->FindOrLoadFont("DejaVu Sans", "Other", 1, &kRegular, &b, 1));
  EXPECT_EQ(a, b);
  // The same family with another kind needs a record of its own, which brings the count to two.
  ASSERT_EQ(1, f->FindOrLoadFont("DejaVu Sans", "DejaVuSans", 0, &kRegular, &c, 1));
  EXPECT_NE(a, c);
  EXPECT_EQ(2u, f->Count());
  uint64_t d = 0;
  EXPECT_EQ(4, f->FindOrLoadFont("NoSuchFamilyXyz", "N", 1, &kRegular, &d, 1));
  // A failed search sets the index to all ones, so it cannot be taken for record 0.
  EXPECT_EQ(~uint64_t(0), d);
}

TEST(PdfAnnotFontRecord, GlyphIdsAdvancesAndBoxesAgreeWithHarfBuzz) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = LoadRecord(f.get(), "DejaVu Sans", "DejaVuSans", kAnnotFontComposite);
  ASSERT_NE(nullptr, r);
  HbFont hb(kDejaVuSans);
  for (uint32_t code : {0x41u, 0xE9u, 0x3A9u, 0x416u, 0x301u, 0x20ACu}) {
    SCOPED_TRACE(code);
    const unsigned g = hb.Glyph(code);
    ASSERT_NE(0u, g);
    EXPECT_EQ(g, r->GetGlyphId(int(code)));
    // HarfBuzz answers in font units and the record in fractions of the em, hence the division by
    // units per em.
    EXPECT_NEAR(double(hb.Advance(g)) / hb.Upem(), r->GetGlyphAdvance(code, g), 1e-9);
    int x0, y0, x1, y1;
    // Glyphs without an outline have no extents worth comparing, so their boxes are left out.
    if (hb.Extents(g, &x0, &y0, &x1, &y1) && x1 > x0) {
      GlyphBox b;
      ASSERT_EQ(1, r->GetGlyphBox(g, code, &b));
      EXPECT_NEAR(double(x0) / hb.Upem(), b.left, 1e-9);
      EXPECT_NEAR(double(y1) / hb.Upem(), b.top, 1e-9);
      EXPECT_NEAR(double(x1) / hb.Upem(), b.right, 1e-9);
    }
    // The way back from glyph to code must return the code that was looked up.
    EXPECT_EQ(code, r->GetCodeForGlyph(g));
  }
  // Not looked up at all: private use, non-characters, out of range.
  for (int code : {0, -5, 0xE000, 0xF8FF, 0xFFFF, 0xFFFE, 0x1FFFF, 0x110000, 0xD800}) EXPECT_EQ(0, r->GetGlyphId(code));
  // The advance of a glyph beyond numberOfHMetrics is the last advance.
  const uint32_t last = uint32_t(r->hmtx->numberOfHMetrics - 1);
  // Glyphs past the last full metric share its advance, as in monospaced runs at the end of a
  // font, so going 100 further changes nothing.
  EXPECT_DOUBLE_EQ(r->GetGlyphAdvance(0, last), r->GetGlyphAdvance(0, last + 100));
  // A glyph past the count has the font's box with the glyph's advance.
  GlyphBox b;
  ASSERT_EQ(1, r->GetGlyphBox(60000, 0, &b));
  EXPECT_DOUBLE_EQ(r->box.top, b.top);
  EXPECT_DOUBLE_EQ(r->box.bottom, b.bottom);
  EXPECT_EQ(VK_ERR_NULL_POINTER, r->GetGlyphBox(1, 0, nullptr));
}

TEST(PdfAnnotFontRecord, MetricsCapAndXHeight) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = LoadRecord(f.get(), "DejaVu Sans", "DejaVuSans", kAnnotFontSimple);
  ASSERT_NE(nullptr, r);
  // The metrics have to be filled before the fields below are read or cleared.
  ASSERT_EQ(1, r->EnsureMetrics());
  // The unary plus hands the macro a copy of the value, as it takes its arguments by reference,
  // which a field of a packed structure may not allow.
  EXPECT_NE(0u, +r->metrics.weightClass);
  // Kept before the fields are cleared, so that the measured heights can be held against the
  // font's own.
  const int32_t xHeight = r->metrics.xHeight, capHeight = r->metrics.capHeight;
  // DejaVu Sans has an old OS/2 table without cap height: the ratio is 0.71 then.
  EXPECT_DOUBLE_EQ(capHeight ? double(capHeight) / r->unitsPerEm : 0.71, r->GetCapHeightRatio());
  // Missing heights come from the glyph boxes of "x" and "M".
  r->metrics.xHeight = 0;
  r->metrics.capHeight = 0;
  r->EnsureXHeightCapHeight();
  HbFont hb(kDejaVuSans);
  int x0, y0, x1, y1;
  ASSERT_TRUE(hb.Extents(hb.Glyph('x'), &x0, &y0, &x1, &y1));
  EXPECT_EQ(y1, +r->metrics.xHeight);
  ASSERT_TRUE(hb.Extents(hb.Glyph('M'), &x0, &y0, &x1, &y1));
  EXPECT_EQ(y1, +r->metrics.capHeight);
  if (xHeight) {
    // Two font units of slack, since the outline top and the height stated in the table need not
    // agree exactly.
    EXPECT_NEAR(xHeight, +r->metrics.xHeight, 2);
  }
  if (capHeight) {
    EXPECT_NEAR(capHeight, +r->metrics.capHeight, 2);
  }
  // y1 still holds the top of "M" from the last extents call, so this check must stay behind it.
  EXPECT_DOUBLE_EQ(double(y1) / r->unitsPerEm, r->GetCapHeightRatio());
}

TEST(PdfAnnotFontRecord, UsedGlyphsStaySortedAndUnique) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = LoadRecord(f.get(), "DejaVu Sans", "DejaVuSans", kAnnotFontSimple);
  ASSERT_NE(nullptr, r);
  // Ten additions name seven different glyphs, in no order. Glyph 5 comes with 65 and then 66,
  // glyph 7 with 70 and then 72, glyph 9 with 90 and then 40; the first code of each is kept.
  const uint32_t adds[][2] = {{65, 5}, {66, 5}, {67, 3}, {90, 9}, {70, 7}, {71, 4}, {72, 7}, {73, 8}, {74, 6}, {40, 9}};
  for (const auto& a : adds) ASSERT_EQ(1, r->AddUsedGlyph(a[0], a[1]));
  ASSERT_EQ(7u, r->usedGlyphs.Count());
  const uint16_t glyphs[] = {3, 4, 5, 6, 7, 8, 9};
  const uint32_t codes[] = {67, 71, 65, 74, 70, 73, 90};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(glyphs[i], r->usedGlyphs[i].glyph);
    EXPECT_EQ(codes[i], r->usedGlyphs[i].code);
    EXPECT_EQ(codes[i], r->usedGlyphs[i].lastCode);
  }
  // Code 40 came with glyph 9, which was already stored under 90. It adds no entry but still
  // widens the character range down to 40.
  EXPECT_EQ(40u, r->firstChar);
  EXPECT_EQ(90u, r->lastChar);
  EXPECT_NE(0u, +r->metrics.weightClass);  // the first registration filled the metrics
}

TEST(PdfAnnotFontRecord, PicksTheFaceOfACollectionByFamily) {
  if (!FileExists(kWenQuanYi)) GTEST_SKIP() << "no CJK collection installed";
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  ASSERT_EQ(1, f->LoadFont("WenQuanYi Micro Hei Mono", "WenQuanYiMicroHeiMono", kAnnotFontComposite, &kRegular,
                           &index, 1));
  PdfFontRecord* r = f->Record(index);
  AccountedBuffer file(0);
  int32_t face = -1;
  ASSERT_EQ(1, r->ReadFontFile(&file, &face));
  // The Mono family is the second face of the collection, so its index is 1. The buffer holds the
  // whole collection, as its ttcf header shows, so the face index has to travel with it.
  EXPECT_EQ(1, face);
  EXPECT_EQ(0, std::memcmp(file.Bytes(), "ttcf", 4));
  HbFont hb(kWenQuanYi, 1);
  EXPECT_EQ(hb.Glyph(0x4E00), r->GetGlyphId(0x4E00));
  EXPECT_NE(0, r->GetGlyphId(0x4E00));
}

TEST(PdfAnnotFontRecord, VariantsShareTheDrawingFont) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  ASSERT_EQ(1, f->LoadFont("DejaVu Sans", "DejaVuSans", kAnnotFontSimple, &kRegular, &index, 1));
  PdfFontRecord* source = f->Record(index);
  // Gives the source a used glyph, so that the empty list of the variant below proves the list is
  // not carried over.
  ASSERT_EQ(1, source->AddUsedGlyph('A', source->GetGlyphId('A')));
  // The reference is input and output: it names the source record and comes back naming the
  // variant.
  FontRecordRef ref{index, kAnnotFontSimple};
  PdfFontRecord* v = nullptr;
  ASSERT_EQ(1, f->GetFontVariant(&ref, kAnnotFontComposite, &v));
  ASSERT_NE(nullptr, v);
  EXPECT_EQ(1u, ref.index);
  EXPECT_EQ(kAnnotFontComposite, ref.kind);
  EXPECT_STREQ("DejaVuSans0", v->NameText());
  EXPECT_STREQ("{DocWrtFontFactory.DejaVuSans0}", v->ObjectNameText());
  // Both records point at the same drawing font and hmtx table, which must therefore be released
  // only once; the shared flag on the variant tells the two apart.
  EXPECT_EQ(source->font, v->font);
  EXPECT_EQ(source->hmtx, v->hmtx);
  EXPECT_TRUE(v->style & kAnnotStyleShared);
  EXPECT_EQ(source->unitsPerEm, v->unitsPerEm);
  EXPECT_EQ(0u, v->usedGlyphs.Count());
  EXPECT_EQ(source->GetGlyphId(0x416), v->GetGlyphId(0x416));
  // Asking again finds it; asking for the simple kind finds the source.
  PdfFontRecord* again = nullptr;
  FontRecordRef ref2{0, kAnnotFontSimple};
  ASSERT_EQ(1, f->GetFontVariant(&ref2, kAnnotFontComposite, &again));
  EXPECT_EQ(v, again);
  // Starts out pointing at the variant, so finding the source shows that the pointer was really
  // replaced.
  PdfFontRecord* back = v;
  FontRecordRef ref3{1, kAnnotFontComposite};
  ASSERT_EQ(1, f->GetFontVariant(&ref3, kAnnotFontSimple, &back));
  EXPECT_EQ(source, back);
  PdfFontRecord* none = nullptr;
  FontRecordRef bad{17, 0};
  EXPECT_EQ(VK_ERR_INDEX_RANGE, f->GetFontVariant(&bad, 1, &none));
}

TEST(PdfAnnotFontRecord, FontFilesThatCannotBeReadGiveTheirStatus) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  // An hmtx shorter than numberOfHMetrics says fails the record; the font goes with it.
  {
    FakeFont* font = MakeFakeFont({500, 600});
    // Two metrics of four bytes each need 8 bytes, so 6 cut the second one short.
    font->tables[7].resize(6);
    uint64_t index = 0;
    bool taken = false;
    EXPECT_EQ(VK_ERR_TTF_HMTX, f->CreateFontRecord(font, "Fake", "Fake", 1, 0, &index, &taken));
    // Ownership passes to the factory even when the call fails, so the test must not free the font
    // itself.
    EXPECT_TRUE(taken);
    EXPECT_EQ(0u, f->Count());
  }
  // No hhea at all: the drawing library's status.
  {
    FakeFont* font = MakeFakeFont({500});
    font->tables.erase(1);
    uint64_t index = 0;
    bool taken = false;
    EXPECT_EQ(VK_ERR_NOT_AVAILABLE, f->CreateFontRecord(font, "Fake", "Fake", 1, 0, &index, &taken));
    EXPECT_TRUE(taken);
  }
  FakeFont* font = MakeFakeFont({500, 600, 700});
  uint64_t index = 0;
  ASSERT_EQ(1, f->CreateFontRecord(font, "Fake", "Fake", 1, 0, &index));
  PdfFontRecord* r = f->Record(index);
  EXPECT_EQ(1000, r->unitsPerEm);
  EXPECT_DOUBLE_EQ(0.8, r->box.top);
  EXPECT_DOUBLE_EQ(-0.2, r->box.bottom);
  // 600 of 1000 units is 0.6. Glyph 9 lies past the three metrics and takes the last advance, 0.7.
  EXPECT_DOUBLE_EQ(0.6, r->GetGlyphAdvance(0, 1));
  EXPECT_DOUBLE_EQ(0.7, r->GetGlyphAdvance(0, 9));
  AccountedBuffer file(0);
  int32_t face = 0;
  // The record still uses this very font object, so changing its file here changes what the record
  // reads next.
  font->file.assign(15, 0);
  EXPECT_EQ(VK_ERR_TTF_HMTX, r->ReadFontFile(&file, &face));
  EXPECT_EQ(VK_ERR_TTF_HMTX, r->EnsureTtfFont());
  font->fileFails = true;
  // A file that cannot be read at all reports a different status from one whose content is
  // unusable.
  EXPECT_EQ(VK_ERR_TTF_SHORT_DATA, r->EnsureTtfFont());
  // With no usable file the reverse lookup gives 0 and the cap height falls back to the fixed
  // ratio 0.71.
  EXPECT_EQ(0u, r->GetCodeForGlyph(3));
  EXPECT_DOUBLE_EQ(0.71, r->GetCapHeightRatio());
  // Without a TrueType object glyph ids come from the drawing library, in UTF-16.
  EXPECT_EQ(7, r->GetGlyphId(0x1F600));
  // A code above 0xFFFF goes to the drawing library as the surrogate pair D83D DE00, while "A"
  // below takes a single unit.
  ASSERT_EQ(2u, font->lastUnits.size());
  EXPECT_EQ(0xD83D, int(font->lastUnits[0]));
  EXPECT_EQ(0xDE00, int(font->lastUnits[1]));
  EXPECT_EQ(7, r->GetGlyphId('A'));
  EXPECT_EQ(1u, font->lastUnits.size());
  // A collection header whose faces lie outside the file.
  font->fileFails = false;
  font->file = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 12, 0xFF, 0xFF, 0xFF, 0xFF};
  // 2 says that no face could be chosen, which is not one of the error statuses.
  EXPECT_EQ(2, r->ReadFontFile(&file, &face));
  // A collection none of whose faces carries the family.
  if (FileExists(kWenQuanYi)) {
    font->fileFails = false;
    font->file = ReadFile(kWenQuanYi);
    EXPECT_EQ(2, r->ReadFontFile(&file, &face));
    EXPECT_EQ(2, r->EnsureTtfFont());
    // Both sides need the family name: the font reports it and the record looks for it. The
    // earlier 2 was not remembered, so the same record now loads.
    font->familyName = "WenQuanYi Micro Hei";
    SetBufferText(&r->family, "WenQuanYi Micro Hei");
    EXPECT_EQ(1, r->EnsureTtfFont());
    EXPECT_EQ(1, r->EnsureTtfFont());  // loaded once
  }
}

TEST(PdfAnnotFontRecord, GlyphRectsFollowTheMatrix) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  PdfFontRecord* r = LoadRecord(f.get(), "DejaVu Sans", "DejaVuSans", kAnnotFontSimple);
  ASSERT_NE(nullptr, r);
  GlyphBox plain;
  ASSERT_EQ(1, r->GetGlyphBox(r->GetGlyphId('M'), 'M', &plain));
  // Glyph 0 with a code looks the glyph up.
  GlyphBox byCode = r->GetGlyphRect(0, 'M', nullptr, nullptr);
  EXPECT_DOUBLE_EQ(plain.left, byCode.left);
  EXPECT_DOUBLE_EQ(plain.top, byCode.top);
  VK_MATRIX m;
  // Scales by 10 and moves by (100, 200): a left edge at 0.1 em would land at 101. Positive scales
  // keep bottom and top in their places.
  V_Matrix_Set(&m, 10, 0, 0, 10, 100, 200);
  GlyphBox out;
  const GlyphBox t = r->GetGlyphRect(r->GetGlyphId('M'), 'M', &out, &m);
  // The rectangle arrives both as the return value and through the pointer, and the two must
  // agree.
  EXPECT_DOUBLE_EQ(t.left, out.left);
  EXPECT_NEAR(100 + 10 * plain.left, t.left, 1e-9);
  EXPECT_NEAR(100 + 10 * plain.right, t.right, 1e-9);
  EXPECT_NEAR(200 + 10 * plain.bottom, t.bottom, 1e-9);
  EXPECT_NEAR(200 + 10 * plain.top, t.top, 1e-9);
}

TEST(PdfAnnotFontRecord, NullArgumentsGiveTheirStatus) {
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->CreateFontRecord(nullptr, "F", "F", 1, 0, &index));
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->FindOrLoadFont("F", nullptr, 1, &kRegular, &index, 1));
  FontRecordRef ref{0, 0};
  EXPECT_EQ(VK_ERR_NULL_POINTER, f->GetFontVariant(&ref, 1, nullptr));
  // The failed calls above left no record, so index 0 gives null.
  EXPECT_EQ(nullptr, f->Record(0));
  PdfFontRecord::Destroy(VK_SRC, nullptr);
  // A record without a drawing font answers without looking anything up.
  PdfFontRecord bare;
  EXPECT_EQ(0, bare.GetGlyphId('A'));
  EXPECT_EQ(0.0, bare.GetGlyphAdvance('A', 3));
  EXPECT_EQ(0, bare.GetGlyphCount());
  GlyphBox b;
  EXPECT_EQ(VK_ERR_NULL_POINTER, bare.GetGlyphBox(3, 'A', &b));
  AccountedBuffer file(0);
  int32_t face = 0;
  EXPECT_EQ(VK_ERR_NULL_POINTER, bare.ReadFontFile(&file, &face));
  EXPECT_EQ(VK_ERR_NULL_POINTER, bare.EnsureTtfFont());
  EXPECT_EQ(0u, bare.GetCodeForGlyph(3));
  bare.EnsureXHeightCapHeight();
  EXPECT_EQ(0, +bare.metrics.capHeight);
  FontFileData data{nullptr, 0, 0};
  // A missing output is an error, while a record with nothing to build gives 2, the same as one
  // without used glyphs.
  EXPECT_EQ(VK_ERR_NULL_POINTER, bare.BuildFontFile(nullptr, nullptr));
  EXPECT_EQ(2, bare.BuildFontFile(nullptr, &data));
  ShapedGlyphArray glyphs;
  uint64_t count = 0;
  EXPECT_EQ(VK_ERR_NULL_POINTER, bare.ShapeText("a", 1, &glyphs, &count, 0));
  AccountedBuffer marks(64);
  EXPECT_EQ(VK_ERR_NULL_POINTER, PdfMark::WriteFontObjects(&marks, nullptr, nullptr, 0));
  EXPECT_EQ(VK_ERR_NULL_POINTER, PdfMark::WriteSimpleWidths(nullptr, &bare));
}

TEST(PdfAnnotFontFactory, AnUnderlinedFaceIsNotARegularOne) {
  std::vector<uint8_t> file = ReadFile(kDejaVuSans);
  // The edit is made on a copy in memory, so the installed font stays untouched.
  ASSERT_TRUE(PatchTable16(&file, "head", 44, 4));  // macStyle: underline
  const std::string path = "/tmp/pdf-annot-underlined-" + std::to_string(getpid()) + ".ttf";
  ASSERT_TRUE(WriteFile(path, std::string(file.begin(), file.end())));
  vkdrw::FontManager* manager = nullptr;
  ASSERT_EQ(1, V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager));
  ASSERT_EQ(1, manager->RegisterFontFile("PdfAnnotUnderlinedFace", path.c_str()));
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  uint64_t index = 0;
  // The family matches, but an underlined face does not meet a request for a regular one, hence 3
  // and no record.
  EXPECT_EQ(3, f->LoadFont("PdfAnnotUnderlinedFace", "U", kAnnotFontSimple, &kRegular, &index, 1));
  EXPECT_EQ(0u, f->Count());
  vkdrw::Font* font = nullptr;
  ASSERT_EQ(1, f->engine->CreateFont(&font, nullptr, "PdfAnnotUnderlinedFace", 0, 12.0));
  // The style bits of the font itself show the underline as 4, which explains the refusal above.
  EXPECT_EQ(4u, GetFontStyleBits(f->engine, font));
  // The font is disposed of first, then its name is unregistered, and the file behind it is
  // deleted last.
  f->engine->DisposeObject(font);
  manager->UnregisterFont("PdfAnnotUnderlinedFace");
  std::remove(path.c_str());
}

TEST(PdfAnnotFontFactory, FontNamesMatchExactlyOrAsTheClassicEquivalents) {
  vkdrw::FontManager* manager = nullptr;
  ASSERT_EQ(1, V_Drw_GetFontManager(V_Drw_GetDefaultEngine(), &manager));
  // Registers DejaVu Sans under the name Arial, so the test does not depend on Arial being
  // installed.
  ASSERT_EQ(1, manager->RegisterFontFile("Arial", kDejaVuSans));
  FactoryPtr f = NewFactory();
  ASSERT_TRUE(f);
  vkdrw::Font* font = nullptr;
  ASSERT_EQ(1, f->engine->CreateFont(&font, nullptr, "Arial", 0, 12.0));
  EXPECT_TRUE(FontNameMatches(font, "Arial"));
  // Helvetica is accepted for a font called Arial, but the comparison minds case and Times is no
  // equivalent.
  EXPECT_TRUE(FontNameMatches(font, "Helvetica"));
  EXPECT_FALSE(FontNameMatches(font, "helvetica"));
  EXPECT_FALSE(FontNameMatches(font, "Times"));
  EXPECT_FALSE(FontNameMatches(font, "arial"));
  f->engine->DisposeObject(font);
  // Leaves the manager without the borrowed name, which would otherwise stay visible to later font
  // lookups.
  manager->UnregisterFont("Arial");
  // A font whose name cannot be read matches anything.
  FakeFont unnamed;
  unnamed.familyName = std::string(3000, 'x');  // longer than the name buffer
  EXPECT_TRUE(FontNameMatches(&unnamed, "Anything"));
}
