// Zones of every construct measured and drawn: placements, spacing, the
// stretched symbols, limits of rows and cells, the off-screen path, hostile
// trees, and measured boxes against the painted ink.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "OMML/OmmlLayout.h"
#include "OmmlTestEngines.h"
#include "OmmlTestTrees.h"
#include "vkkrn_memory.h"

namespace {

using omml_test::FontUnits;
using omml_test::ImagesOf;
using omml_test::MathEngines;
using omml_test::NewRecord;
using omml_test::RunList;
using omml_test::TextsOf;

const OmmlParser kTemplate = omml_test::DefaultTemplate();

// ---- builders of elements appended to a list ----

OmmlNary* AddNary(OmmlElementList* list, uint32_t op, const char* sub, const char* sup,
                  const char* base) {
  auto* n = NewRecord<OmmlNary>();
  kTemplate.InitNary(n);
  OmmlEncodeChar(n->naryChr, sizeof n->naryChr, op);
  // A null text leaves that part as InitNary set it, so a test can omit a limit or put its own
  // list there later.
  if (sub) n->sub = RunList(sub);
  if (sup) n->sup = RunList(sup);
  if (base) n->e = RunList(base);
  return omml_test::Append(list, kOmmlNary, n);
}

// As the measurements below show, type 0 is stacked with a bar, 1 takes no space, 2 sets both
// parts side by side around a slash, and 3 is stacked without a bar.
OmmlFraction* AddFraction(OmmlElementList* list, int32_t type, const char* num, const char* den) {
  auto* f = NewRecord<OmmlFraction>();
  kTemplate.InitFraction(f);
  f->fracType = type;
  f->num = RunList(num);
  f->den = RunList(den);
  return omml_test::Append(list, kOmmlFraction, f);
}

OmmlDelimiter* AddDelimiter(OmmlElementList* list, int args) {
  auto* d = NewRecord<OmmlDelimiter>();
  kTemplate.InitDelimiter(d);
  // Each list is filled right after it is appended, because the next append receives the address
  // of the args pointer and may move the array. With args 0 the caller adds its own lists.
  for (int i = 0; i < args; ++i) omml_test::FillInline(OmmlAppendInlineList(&d->args, &d->argCount), "a");
  return omml_test::Append(list, kOmmlDelimiter, d);
}

OmmlRadical* AddRadical(OmmlElementList* list, const char* base, const char* degree) {
  auto* r = NewRecord<OmmlRadical>();
  kTemplate.InitRadical(r);
  r->e = RunList(base);
  if (degree) r->deg = RunList(degree);
  return omml_test::Append(list, kOmmlRadical, r);
}

OmmlMatrix* AddMatrix(OmmlElementList* list, int rows, int columns) {
  auto* m = NewRecord<OmmlMatrix>();
  kTemplate.InitMatrix(m);
  // Every cell shows its row number modulo 10. One digit keeps a cell to a single text call, so
  // the number of texts equals the number of cells drawn.
  for (int r = 0; r < rows; ++r) {
    OmmlMatrixRow* row = OmmlAppendMatrixRow(m);
    for (int c = 0; c < columns; ++c)
      omml_test::FillInline(OmmlAppendInlineList(&row->cells, &row->cellCount), std::to_string(r % 10));
  }
  return omml_test::Append(list, kOmmlMatrix, m);
}

OmmlEqArray* AddEqArray(OmmlElementList* list, int rows) {
  auto* a = NewRecord<OmmlEqArray>();
  kTemplate.InitEqArray(a);
  // Each row draws three pieces, x, = and 1, which the row-limit test relies on.
  for (int r = 0; r < rows; ++r) omml_test::FillInline(OmmlAppendInlineList(&a->rows, &a->rowCount), "x=1");
  return omml_test::Append(list, kOmmlEqArray, a);
}

// For element types that need only their base initialised. The element is in the list before its
// own parts are set, so the caller must fill them before measuring.
template <class T>
T* AddSimple(OmmlElementList* list, int32_t kind) {
  auto* el = NewRecord<T>();
  kTemplate.InitElementBase(&el->base);
  return omml_test::Append(list, kind, el);
}

// A zone, its engines and the picture loader of the file host.
struct TestZone {
  // Must precede the zone, which keeps a pointer to the measuring engine made here.
  MathEngines engines;
  OmmlZone* zone;
  explicit TestZone(int inlineMath = 0, int width = 1600, int height = 1200)
      : engines(width, height) {
    zone = omml_test::NewZone(engines.measure, 150, inlineMath);
    // Without a loader the symbol pictures would be sized but not recorded, and the image checks
    // would find nothing.
    zone->pictureLoader = V_LoadBitmapMemoryA;
  }
  ~TestZone() { omml_test::FreeZone(zone); }
  OmmlElementList* root() { return zone->root; }
  // Returns void so that ASSERT can be used. A failure leaves only this function, and the calling
  // test runs on.
  void Draw(double x = 100, double y = 100) {
    ASSERT_EQ(Omml_MeasureZone(engines.measure, zone), 1);
    ASSERT_EQ(Omml_DrawZone(&engines.rec, zone, x, y), 1);
  }
};

TEST(OmmlZone, EmptyZoneMeasuresAndDrawsNothing) {
  MathEngines engines;
  // A value-initialised zone has no root list. Measuring and both ways of drawing must accept that
  // and answer 1, while a null zone pointer is an error.
  OmmlZone zone{};
  EXPECT_EQ(Omml_MeasureZone(engines.measure, &zone), 1);
  EXPECT_EQ(Omml_DrawZone(&engines.rec, &zone, 0, 0), 1);
  EXPECT_EQ(Omml_DrawZoneToBitmap(&engines.rec, &zone, 0xffffff, 0, 0), 1);
  EXPECT_EQ(zone.width, 0);
  EXPECT_TRUE(engines.rec.calls.empty());
  EXPECT_EQ(Omml_MeasureZone(engines.measure, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(Omml_DrawZone(&engines.rec, nullptr, 0, 0), VK_ERR_INVALID_PARAMETER);
}

TEST(OmmlZone, IntegralTakesSubSupLimitsAndItsSmallestPicture) {
  TestZone t;
  AddNary(t.root(), 0x222b, "0", "1", "x");
  t.Draw();
  const auto images = ImagesOf(t.engines.rec);
  ASSERT_EQ(images.size(), 1u);
  // 4600 units are about 49.13 pixels, and the picture's proportions of 932 to 3120 make it about
  // 14.68 wide.
  EXPECT_NEAR(images[0].height, FontUnits(4600), 1e-3);
  EXPECT_NEAR(images[0].width, FontUnits(4600) * 932 / 3120, 1e-3);
  const auto texts = TextsOf(t.engines.rec);
  ASSERT_EQ(texts.size(), 3u);  // upper limit, lower limit, base
  // The limits are recorded in a space scaled by 0.73, so the factor brings them back to page
  // pixels. The upper limit then sits 700 units, about 7.48 pixels, to the right of the lower one.
  const double upperX = texts[0].x * 0.73, lowerX = texts[1].x * 0.73;
  EXPECT_NEAR(upperX - lowerX, FontUnits(700), 1.5);
  EXPECT_NEAR(upperX, images[0].x + images[0].width + FontUnits(455), 1.5);
  EXPECT_LT(texts[0].y * 0.73, texts[1].y * 0.73);
}

TEST(OmmlZone, IntegralGrowsWithATallBase) {
  TestZone t;
  OmmlNary* n = AddNary(t.root(), 0x222b, nullptr, nullptr, nullptr);
  n->grow = 1;
  // The base is built by hand because AddNary can only make a single run.
  n->e = OmmlNewList();
  AddMatrix(n->e, 6, 1);
  t.Draw();
  const auto images = ImagesOf(t.engines.rec);
  ASSERT_EQ(images.size(), 1u);
  // Makes sure the base is taller than the smallest picture; otherwise the next check could not
  // tell growth from the minimum.
  EXPECT_GT(n->e->height, FontUnits(4600));
  EXPECT_NEAR(images[0].height, n->e->height, 1e-3);
}

TEST(OmmlZone, SummationTakesCentredLimits) {
  TestZone t;
  AddNary(t.root(), 0x2211, "i=1", "n", "x");
  t.Draw();
  const auto images = ImagesOf(t.engines.rec);
  ASSERT_EQ(images.size(), 1u);
  const auto& img = images[0];
  EXPECT_NEAR(img.height, FontUnits(4000), 1e-3);
  // The element is needed for the widths of its limits, which are already scaled, whereas the
  // recorded x still has to be multiplied by 0.73.
  auto* n = static_cast<OmmlNary*>(t.root()->items[0].element);
  const double centre = img.x + img.width / 2;
  const auto texts = TextsOf(t.engines.rec);
  ASSERT_GE(texts.size(), 4u);
  // The upper limit's one run and the lower limit's first piece.
  EXPECT_NEAR(texts[0].x * 0.73 + n->sup->width / 2, centre, 1.5);
  EXPECT_NEAR(texts[1].x * 0.73 + n->sub->width / 2, centre, 1.5);
  EXPECT_LT(texts[0].y * 0.73, img.y);
  // The lower limit i=1 gives three pieces, so texts[1] is its left edge and the base is found as
  // the last text.
  EXPECT_GT(texts[1].y * 0.73, img.y + img.height);
  // A medium space before the base.
  EXPECT_NEAR(texts.back().x, img.x + img.width + FontUnits(455), 1e-3);
}

TEST(OmmlZone, InlineNaryIsTextWithSubSupLimits) {
  TestZone t(1);
  AddNary(t.root(), 0x2211, "0", "1", "x");
  t.Draw();
  EXPECT_TRUE(ImagesOf(t.engines.rec).empty());
  const auto texts = TextsOf(t.engines.rec);
  // The operator itself is now a text, followed by the two limits and the base.
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "\xe2\x88\x91");
}

TEST(OmmlZone, NaryInsideAFractionUsesScriptPlacement) {
  TestZone t;
  OmmlFraction* f = AddFraction(t.root(), 0, "a", "b");
  AddNary(f->num, 0x2211, "0", "1", "x");
  t.Draw();
  // Measuring marks the numerator's list, and the operator inside it is then drawn as a character
  // although the zone is in display mode.
  EXPECT_EQ(f->num->scriptFlag, 1);
  EXPECT_TRUE(ImagesOf(t.engines.rec).empty());  // drawn as text
}

TEST(OmmlZone, DelimiterGrowsIntoMirroredPictures) {
  TestZone t;
  OmmlDelimiter* d = AddDelimiter(t.root(), 0);
  AddMatrix(OmmlAppendInlineList(&d->args, &d->argCount), 4, 2);
  t.Draw();
  const auto images = ImagesOf(t.engines.rec);
  ASSERT_EQ(images.size(), 2u);
  EXPECT_NEAR(images[0].height, d->height, 1e-3);
  EXPECT_NEAR(images[1].height, d->height, 1e-3);
  EXPECT_NEAR(images[0].width, d->height * 759 / 3658, 1e-3);
  // The closing picture ends exactly at the right edge of the delimiter, which was drawn at x =
  // 100.
  EXPECT_NEAR(images[1].x + images[1].width, 100 + d->width, 1e-3);
}

TEST(OmmlZone, ShortDelimiterIsTextAndSeparatorsCountTwice) {
  TestZone t;
  OmmlDelimiter* d = AddDelimiter(t.root(), 3);
  t.Draw();
  EXPECT_TRUE(ImagesOf(t.engines.rec).empty());
  const auto texts = TextsOf(t.engines.rec);
  // Three arguments, two separators between them and two brackets make seven texts, with the
  // separators at indexes 2 and 4.
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[0].text, "(");
  EXPECT_EQ(texts[2].text, "\xe2\x94\x82");
  EXPECT_EQ(texts[6].text, ")");
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &d->base, 150);
  DrawTextSize open{0, 0}, close{0, 0}, bar{0, 0};
  Omml_MeasureChar(t.engines.measure, "(", &desc, &open);
  Omml_MeasureChar(t.engines.measure, ")", &desc, &close);
  Omml_MeasureChar(t.engines.measure, "\xe2\x94\x82", &desc, &bar);
  // Three arguments leave two gaps, hence two bar widths. All arguments hold the same letter, so
  // the first one's width stands for each.
  EXPECT_NEAR(d->width, open.width + close.width + 2 * bar.width + 3 * d->args[0].width, 1e-6);
}

TEST(OmmlZone, DelimiterWithoutPictureEnlargesItsFont) {
  TestZone t;
  OmmlDelimiter* d = AddDelimiter(t.root(), 0);
  // U+27E8 has no picture, so the opening side must fall back to a larger font while the closing
  // bracket still gets its picture.
  OmmlEncodeChar(d->begChr, sizeof d->begChr, 0x27e8);
  AddMatrix(OmmlAppendInlineList(&d->args, &d->argCount), 4, 1);
  t.Draw();
  EXPECT_EQ(ImagesOf(t.engines.rec).size(), 1u);  // only ")"
  // Some font is made at least half as large again as the element's.
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &d->base, 150);
  // Converts the height from pixels to points at the drawing engine's resolution, to compare it
  // with the em sizes the recorder wrote.
  const double normalEm = desc.height * 72 / t.engines.canvas.engine->GetDpi();
  double largest = 0;
  for (const std::string& call : t.engines.rec.With("font ")) {
    const size_t at = call.rfind(" em ");
    if (at != std::string::npos) largest = std::max(largest, std::fabs(std::stod(call.substr(at + 4))));
  }
  // 1.5 is the smallest factor that Omml_ScaledFontSize gives in the steps tested for it.
  EXPECT_GE(largest, 1.5 * normalEm - 1e-6);
}

TEST(OmmlZone, FunctionSpacing) {
  struct Case {
    const char* before;
    int spaces;
  };
  // A function gets one medium space after a digit, after an operator and at the start of the zone
  // alike.
  for (const Case& c : {Case{"2", 1}, Case{"+", 1}, Case{nullptr, 1}}) {
    TestZone t;
    if (c.before) omml_test::AddRun(t.root(), c.before);
    auto* f = AddSimple<OmmlFunction>(t.root(), kOmmlFunction);
    f->fName = RunList("sin");
    f->e = RunList("x");
    ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
    // Without a preceding run, item 0 is the function itself and must not be cast to a run.
    const double runWidth = c.before ? static_cast<OmmlRun*>(t.root()->items[0].element)->width : 0;
    EXPECT_NEAR(t.zone->width - runWidth - f->width, c.spaces * FontUnits(455), 1e-6) << (c.before ? c.before : "-");
  }
}

TEST(OmmlZone, StructureAfterOrdinaryRunHasNoSpaceAfterOperatorOne) {
  // A box gets no space after a letter but one after a trailing operator. That space belongs to
  // the zone and not to the run's width, which is why it remains after the subtraction.
  for (const auto& c : {std::make_pair("a", 0), std::make_pair("a+", 1)}) {
    TestZone t;
    omml_test::AddRun(t.root(), c.first);
    auto* box = AddSimple<OmmlBox>(t.root(), kOmmlBox);
    box->e = RunList("b");
    ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
    const double run = static_cast<OmmlRun*>(t.root()->items[0].element)->width;
    EXPECT_NEAR(t.zone->width - run - box->width, c.second * FontUnits(455), 1e-6) << c.first;
  }
}

TEST(OmmlZone, BarsAndBorderBoxesUseWholePoints) {
  TestZone t;
  auto* bar = NewRecord<OmmlBar>();
  kTemplate.InitBar(bar);
  bar->barPos = 0;
  bar->e = RunList("x");
  omml_test::Append(t.root(), kOmmlBar, bar);
  t.Draw();
  // The size of 21 half-points is cut to 10 whole points here, giving about 1.35 pixels, where
  // FontUnits(133) with 10.5 points would give 1.42.
  const double tenPoints = 133 / 2048.0 * 10 / 72 * 150;
  EXPECT_NEAR(bar->height - bar->e->height, 2 * tenPoints, 1e-9);
  EXPECT_EQ(t.engines.rec.With("pen ff000000 dash 0 width 1").size(), 1u);

  // Hiding the top side keeps the frame's top edge (the sides start there)
  // but draws no line along it.
  for (int hide : {0, 1}) {
    TestZone b;
    auto* box = AddSimple<OmmlBorderBox>(b.root(), kOmmlBorderBox);
    box->e = RunList("x");
    box->hideTop = hide;
    ASSERT_EQ(Omml_MeasureZone(b.engines.measure, b.zone), 1);
    ASSERT_EQ(Omml_DrawZone(b.engines.canvas.engine, b.zone, 100, 100), 1);
    // One side of the frame takes 611 units at 10 points, about 6.2 pixels. Hiding the top removes
    // one such side from the height and leaves the width alone.
    const double d = (345 + 133 + 133) / 2048.0 * 10 / 72 * 150;
    EXPECT_NEAR(box->height - box->e->height, hide ? d : 2 * d, 1e-9);
    EXPECT_NEAR(box->width - box->e->width, 2 * d, 1e-9);
    int l, top, r, bottom;
    ASSERT_TRUE(b.engines.InkBox(&l, &top, &r, &bottom));
    // The baseline lies at 100 plus the zone's ascent; going up by the base's ascent and one side
    // d reaches the top edge, with or without a line on it.
    EXPECT_NEAR(top, 100 + b.zone->ascent - (d + box->e->ascent), 1.0) << hide;
    int dark = 0;
    // Starts and stops three pixels inside the frame so that the vertical sides do not count as
    // part of the top line.
    for (int x = l + 3; x < r - 3; ++x) dark += (b.engines.canvas.Rgb(x, top) & 0xff) < 160;
    if (hide) EXPECT_EQ(dark, 0);
    else EXPECT_GE(dark, r - l - 8);
  }
}

struct FractionCase {
  int32_t type;
  bool inlineZone;
  // Set for the type that must measure as nothing.
  bool zero;
};

class OmmlFractionCase : public testing::TestWithParam<FractionCase> {};

TEST_P(OmmlFractionCase, MeasuresByType) {
  const FractionCase& c = GetParam();
  TestZone t(c.inlineZone ? 1 : 0);
  OmmlFraction* f = AddFraction(t.root(), c.type, "a", "b");
  t.Draw();
  // An inline zone shrinks the numerator to 0.73; a display zone keeps full size.
  EXPECT_DOUBLE_EQ(f->num->scale, c.inlineZone ? 0.73 : 1.0);
  if (c.zero) {
    EXPECT_EQ(f->width, 0);
    EXPECT_EQ(f->height, 0);
    return;
  }
  EXPECT_GT(f->width, 0);
  if (c.type == 2) {
    EXPECT_NEAR(f->height, std::max(f->num->height, f->den->height), 1e-9);
    const auto texts = TextsOf(t.engines.rec);
    ASSERT_GE(texts.size(), 1u);
    // The slash is drawn before either part, at the numerator's right edge.
    EXPECT_EQ(texts[0].text, "/");
    EXPECT_NEAR(texts[0].x, 100 + f->num->width, 1e-3);
  } else {
    // The two gaps of 260 and 585 units add about 9.03 pixels to the parts, and only type 0 adds
    // another 133 units, about 1.42 pixels, for its bar.
    EXPECT_NEAR(f->height, f->num->height + f->den->height + FontUnits(260) + FontUnits(585) +
                               (c.type == 0 ? FontUnits(133) : 0),
                1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OmmlFractionCase,
                         testing::Values(FractionCase{0, false, false}, FractionCase{0, true, false},
                                         FractionCase{1, false, true}, FractionCase{2, false, false},
                                         FractionCase{3, false, false}));

struct SpacingCase {
  int64_t rule;
  int32_t spacing;
  double gap;  // pixels; negative: a multiple of the line height
};

class OmmlRowSpacing : public testing::TestWithParam<SpacingCase> {};

TEST_P(OmmlRowSpacing, EquationArrayRows) {
  const SpacingCase& c = GetParam();
  TestZone t;
  OmmlEqArray* a = AddEqArray(t.root(), 4);
  a->rowSpacingRule = c.rule;
  a->rowSpacing = c.spacing;
  ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
  DrawFontDesc desc;
  Omml_MakeFontDesc(&desc, nullptr, &a->base, 150);
  DrawTextSize line{0, 0};
  // A carriage return is measured to get the height of a line in the array's own font.
  Omml_MeasureChar(t.engines.measure, "\r", &desc, &line);
  const double gap = c.gap >= 0 ? c.gap : -c.gap * line.height;
  // The gap is a minimum distance between rows, so a taller row keeps its own height. The last row
  // has no successor and takes no gap.
  const double row = std::max(a->rows[0].height, gap);
  EXPECT_NEAR(a->rowHeight[0], row, 1e-9);
  EXPECT_NEAR(a->rowHeight[3], a->rows[3].height, 1e-9);
  EXPECT_NEAR(a->height, 3 * row + a->rows[3].height, 1e-9);
}

// Under rule 3 the unit changes above 100: 100 is read as points, 208.3 pixels, but 101 as
// twentieths of a point, about 10.5 pixels. Rule 4 counts half lines, so 3 means 1.5. Rule 2 is
// two lines, and rule 0 is one line whatever the spacing says.
INSTANTIATE_TEST_SUITE_P(Table, OmmlRowSpacing,
                         testing::Values(SpacingCase{3, 100, 100 / 72.0 * 150},
                                         SpacingCase{3, 101, 101 / 1440.0 * 150},
                                         SpacingCase{4, 3, -1.5}, SpacingCase{2, 0, -2},
                                         SpacingCase{0, 50, -1}));

TEST(OmmlZone, LargeMatrixShowsSixteenRowsAndCells) {
  TestZone t;
  OmmlMatrix* m = AddMatrix(t.root(), 20, 20);
  t.Draw();
  EXPECT_EQ(m->maxColumns, 16);
  const auto texts = TextsOf(t.engines.rec);
  // 16 rows of 16 cells, out of the 400 in the tree.
  EXPECT_EQ(texts.size(), 256u);
  EXPECT_GT(m->width, 0);
  TestZone e;
  OmmlEqArray* a = AddEqArray(e.root(), 20);
  e.Draw();
  // 16 of the 20 rows, with three pieces each.
  EXPECT_EQ(TextsOf(e.engines.rec).size(), 16u * 3);
  EXPECT_GT(a->height, 0);
}

TEST(OmmlZone, MatrixColumnsShareOneAlignment) {
  for (int32_t jc : {0, 1, 2}) {
    TestZone t;
    OmmlMatrix* m = AddMatrix(t.root(), 2, 2);
    m->mcJc = jc;
    OmmlElementList& wide = m->rows[0].cells[0];
    // Adds a second run to cell (0, 0), so that column 0 becomes wider than row 1 needs and the
    // alignment shows.
    omml_test::AddRun(&wide, "wwww");
    t.Draw();
    const auto texts = TextsOf(t.engines.rec);
    // Row 1's cell 0 is narrower than the column.
    const double narrow = m->rows[1].cells[0].width;
    const double expected = 100 + (jc == 1 ? (m->colWidth[0] - narrow) / 2 : jc == 2 ? m->colWidth[0] - narrow : 0);
    // Both cells of row 1 show "1", so the right one is found by its position rather than by its
    // index.
    bool found = false;
    for (const auto& text : texts)
      if (text.text == "1" && std::fabs(text.x - expected) < 1e-3) found = true;
    EXPECT_TRUE(found) << jc;
  }
}

TEST(OmmlZone, RadicalWithoutDegreeIsBasePlusSignWide) {
  TestZone t;
  OmmlRadical* r = AddRadical(t.root(), "x", nullptr);
  t.Draw();
  // The measured width takes the sign's proportions from the base height alone.
  EXPECT_NEAR(r->width, r->e->width + r->e->height * 902 / 1728, 1e-9);
  const auto images = ImagesOf(t.engines.rec);
  ASSERT_EQ(images.size(), 1u);
  // The picture is also 198 units, about 2.11 pixels, taller than the base, so it is painted about
  // 1.1 pixels wider than measured. The ink test allows for this.
  const double tu = FontUnits(133) + FontUnits(65);
  EXPECT_NEAR(images[0].height, r->e->height + tu, 1e-3);
}

TEST(OmmlZone, GroupCharacterBelowItsBaseByDefault) {
  TestZone t;
  auto* g = NewRecord<OmmlGroupChar>();
  kTemplate.InitGroupChar(g);
  g->e = RunList("a+b");
  omml_test::Append(t.root(), kOmmlGroupChar, g);
  t.Draw();
  const auto texts = TextsOf(t.engines.rec);
  ASSERT_GE(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "\xe2\x8f\x9f");
  EXPECT_FALSE(t.engines.rec.With("format 0 2 ").empty());  // bottom-anchored
  // The text is anchored at its bottom, so its y is the lower edge of the whole group: the top of
  // the base plus the group's height.
  EXPECT_NEAR(texts[0].y, 100 + t.zone->ascent - g->e->ascent + g->height, 1e-3);
}

TEST(OmmlZone, LimitWiderThanBaseStartsAtX) {
  TestZone t;
  auto* l = AddSimple<OmmlLimit>(t.root(), kOmmlLowerLimit);
  l->e = RunList("a");
  l->lim = RunList("n=1,2,3,4");
  t.Draw();
  const auto texts = TextsOf(t.engines.rec);
  ASSERT_GE(texts.size(), 2u);
  // The base is centred over the wider limit and moves right by half the difference, while the
  // limit itself starts at the element's x of 100.
  EXPECT_NEAR(texts[0].x, 100 + (l->lim->width - l->e->width) / 2, 1e-3);
  EXPECT_NEAR(texts[1].x * 0.73, 100, 1.0);
}

TEST(OmmlZone, ScriptWithoutBaseIsNothing) {
  TestZone t;
  auto* s = AddSimple<OmmlSub>(t.root(), kOmmlSubScript);
  s->sub = RunList("i");
  t.Draw();
  // With no base the whole element collapses, and the subscript that is present is not drawn
  // either.
  EXPECT_EQ(s->width, 0);
  EXPECT_EQ(s->height, 0);
  EXPECT_TRUE(TextsOf(t.engines.rec).empty());
}

TEST(OmmlZone, ScaledListsComposeAndRestoreTheTransform) {
  TestZone t;
  auto* outer = AddSimple<OmmlSub>(t.root(), kOmmlSubScript);
  outer->e = RunList("a");
  outer->sub = OmmlNewList();
  auto* inner = AddSimple<OmmlSub>(outer->sub, kOmmlSubScript);
  inner->e = RunList("b");
  inner->sub = RunList("c");
  t.Draw();
  vkdrw::Matrix m{};
  // Every scaled list must put back the transform it changed, or whatever is drawn next would
  // shrink too.
  t.engines.rec.GetTransform(&m);
  EXPECT_DOUBLE_EQ(m.m11, 1.0);
  EXPECT_DOUBLE_EQ(m.m22, 1.0);
  // The inner subscript's run is drawn at 0.73 x 0.73 of its size.
  const auto texts = TextsOf(t.engines.rec);
  ASSERT_EQ(texts.size(), 3u);
  // The inner element's width already includes the factor of the list it sits in, so the outer
  // subscript must not apply 0.73 again.
  EXPECT_NEAR(outer->sub->width, inner->width, 1e-9);
  EXPECT_NEAR(inner->width, 0.73 * (inner->e->width + inner->sub->width), 1e-9);
  // The stored scale is relative to the parent list; only the drawing transform multiplies the
  // two, to 0.5329.
  EXPECT_DOUBLE_EQ(inner->sub->scale, 0.73);
  EXPECT_GT(texts[2].x * 0.73 * 0.73, texts[1].x * 0.73);
}

// ---- off-screen path ----

struct OffscreenCase {
  double outputDpi;
  double storedDpi;
};

class OmmlOffscreen : public testing::TestWithParam<OffscreenCase> {};

TEST_P(OmmlOffscreen, PaintsAtAWholeFactorAtLeastOne) {
  const OffscreenCase& c = GetParam();
  TestZone t;
  t.engines.rec.kind = 10;
  AddFraction(t.root(), 0, "a", "b");
  t.zone->outputDpi = c.outputDpi;
  ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
  ASSERT_EQ(Omml_DrawZoneToBitmap(&t.engines.rec, t.zone, 0xffffff, 50, 60), 1);
  // Drawing writes the resolution it used back into the zone.
  EXPECT_DOUBLE_EQ(t.zone->outputDpi, c.storedDpi);
  const auto images = ImagesOf(t.engines.rec);
  // The recorder sees one image and no text, because the parts are painted on a separate bitmap.
  // The image is placed at the zone's measured size, whatever the bitmap's resolution.
  ASSERT_EQ(images.size(), 1u);
  EXPECT_DOUBLE_EQ(images[0].x, 50);
  EXPECT_NEAR(images[0].width, t.zone->width, 1e-3);
  EXPECT_NEAR(images[0].height, t.zone->height, 1e-3);
  EXPECT_TRUE(TextsOf(t.engines.rec).empty());
  int l, tp, r, b;
  ASSERT_TRUE(t.engines.InkBox(&l, &tp, &r, &b));
  EXPECT_GE(l, 50);
  EXPECT_LE(r, 50 + int(std::ceil(t.zone->width)));
}

// The zone's own resolution is 150, so 300 paints at factor 2 and 450 at factor 3, while 0 and 96
// are raised to 150, factor 1.
INSTANTIATE_TEST_SUITE_P(Table, OmmlOffscreen,
                         testing::Values(OffscreenCase{300, 300}, OffscreenCase{0, 150},
                                         OffscreenCase{96, 150}, OffscreenCase{150, 150},
                                         OffscreenCase{450, 450}));

TEST(OmmlZone, VeryWideOffscreenZoneIsDrawnDirectly) {
  TestZone t;
  t.engines.rec.kind = 10;
  std::string longText(100000, 'W');
  omml_test::AddRun(t.root(), longText);
  ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
  EXPECT_GT(t.zone->width, 1e6);
  // Taken after measuring, so the comparison covers only what drawing allocates.
  const int64_t before = V_GetMemoryInUse();
  EXPECT_EQ(Omml_DrawZoneToBitmap(&t.engines.rec, t.zone, 0xffffff, 0, 0), 1);
  // No image means that no bitmap was used; the call still has to succeed.
  EXPECT_TRUE(ImagesOf(t.engines.rec).empty());
  EXPECT_EQ(V_GetMemoryInUse(), before);
}

// ---- hostile trees ----

TEST(OmmlZone, DeepNestingIsCutOff) {
  TestZone t;
  OmmlElementList* list = t.root();
  // Puts the run beneath 10000 nested boxes. Layout must stop before reaching it, and the zone
  // then measures 0 and still draws with success.
  for (int i = 0; i < 10000; ++i) {
    auto* box = AddSimple<OmmlBox>(list, kOmmlBox);
    box->e = OmmlNewList();
    list = box->e;
  }
  omml_test::AddRun(list, "x");
  t.Draw();
  EXPECT_TRUE(TextsOf(t.engines.rec).empty());
  EXPECT_EQ(t.zone->width, 0);
}

TEST(OmmlZone, HostileSizesStayBounded) {
  for (int32_t size : {0, 1, 3276, INT32_MAX, -5}) {
    TestZone t;
    AddNary(t.root(), 0x2211, "0", "n", "x");
    AddDelimiter(t.root(), 2);
    AddRadical(t.root(), "y", "3");
    omml_test::AddRun(t.root(), "a+b");
    // Every element of the tree takes the size.
    std::function<void(OmmlElementList*)> resize = [&](OmmlElementList* l) {
      if (!l) return;
      for (int i = 0; i < l->count; ++i) {
        // Stays null for kinds the switch does not handle, and those keep their size.
        auto* base = static_cast<OmmlRunBase*>(nullptr);
        switch (l->items[i].kind) {
          case kOmmlNary: {
            auto* n = static_cast<OmmlNary*>(l->items[i].element);
            base = &n->base;
            resize(n->e), resize(n->sub), resize(n->sup);
            break;
          }
          case kOmmlDelimiter: {
            auto* d = static_cast<OmmlDelimiter*>(l->items[i].element);
            base = &d->base;
            for (int a = 0; a < d->argCount; ++a) resize(&d->args[a]);
            break;
          }
          case kOmmlRadical: {
            auto* r = static_cast<OmmlRadical*>(l->items[i].element);
            base = &r->base;
            resize(r->e), resize(r->deg);
            break;
          }
          case kOmmlRun: base = &static_cast<OmmlRun*>(l->items[i].element)->base; break;
        }
        if (base) base->size = size;
      }
    };
    resize(t.root());
    const int64_t memory = V_GetMemoryInUse();
    ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1) << size;
    EXPECT_TRUE(std::isfinite(t.zone->width)) << size;
    // Holds for INT32_MAX as well, so the size must be limited before it enters the widths.
    EXPECT_LT(t.zone->width, 1e6) << size;
    ASSERT_EQ(Omml_DrawZone(&t.engines.rec, t.zone, 10, 10), 1) << size;
    EXPECT_EQ(V_GetMemoryInUse(), memory) << size;
    // Sizes of zero or less make the elements vanish and are not treated as errors.
    if (size <= 0) {
      EXPECT_TRUE(TextsOf(t.engines.rec).empty()) << size;
      EXPECT_EQ(t.zone->width, 0) << size;
    }
  }
}

TEST(OmmlZone, HugeRunAndManyArgumentsFinish) {
  TestZone t;
  // A million characters and, below, 100000 arguments must both be cut short for the test to
  // finish in reasonable time.
  std::string text(1000000, 'x');
  omml_test::AddRun(t.root(), text);
  OmmlDelimiter* d = AddDelimiter(t.root(), 100000);
  ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
  ASSERT_EQ(Omml_DrawZone(&t.engines.rec, t.zone, 0, 0), 1);
  EXPECT_GT(d->width, 0);
  // Only the first characters of the run are laid out.
  EXPECT_LE(static_cast<OmmlRun*>(t.root()->items[0].element)->width,
            kOmmlMaxRunChars * FontUnits(2048) * 1.5);
}

TEST(OmmlZone, EveryZoneFreesToTheStartingCounts) {
  // Both counts are taken before the block, whose end destroys the zone and its engines, so
  // anything left over shows as a difference.
  const int64_t memory = V_GetMemoryInUse();
  const int64_t resources = V_ResourceCount(0);
  {
    TestZone t;
    AddNary(t.root(), 0x222b, "0", "1", "x");
    AddNary(t.root(), 0x2211, "0", "1", "x");
    AddFraction(t.root(), 0, "a", "b");
    AddRadical(t.root(), "x", "3");
    AddMatrix(t.root(), 3, 3);
    AddEqArray(t.root(), 4);
    OmmlDelimiter* d = AddDelimiter(t.root(), 0);
    AddMatrix(OmmlAppendInlineList(&d->args, &d->argCount), 3, 1);
    t.Draw();
    // The same tree goes through the bitmap path as well, so that its temporary memory and
    // resources are counted too.
    t.engines.rec.kind = 10;
    EXPECT_EQ(Omml_DrawZoneToBitmap(&t.engines.rec, t.zone, 0xffffff, 0, 0), 1);
  }
  EXPECT_EQ(V_GetMemoryInUse(), memory);
  EXPECT_EQ(V_ResourceCount(0), resources);
}

// ---- measured box against painted ink ----

struct InkCase {
  const char* name;
  std::function<void(OmmlElementList*)> build;
  // Allows the extra width of a painted radical sign.
  bool radical;
};

class OmmlInkCase : public testing::TestWithParam<InkCase> {};

TEST_P(OmmlInkCase, MeasuredBoxHoldsTheInk) {
  const InkCase& c = GetParam();
  TestZone t;
  c.build(t.root());
  ASSERT_EQ(Omml_MeasureZone(t.engines.measure, t.zone), 1);
  // Draws on the canvas without the recorder, at 200, which leaves room for ink outside the box to
  // show up on the left and above.
  ASSERT_EQ(Omml_DrawZone(t.engines.canvas.engine, t.zone, 200, 200), 1);
  int l, tp, r, b;
  ASSERT_TRUE(t.engines.InkBox(&l, &tp, &r, &b)) << c.name;
  double extra = 0;
  // The sign is measured from the base height but painted 198 units taller, which makes it about
  // 1.1 pixels wider. The other limits allow two pixels.
  if (c.radical) extra = (FontUnits(133) + FontUnits(65)) * 902 / 1728;
  EXPECT_GE(l, 200 - 2) << c.name;
  EXPECT_GE(tp, 200 - 2) << c.name;
  EXPECT_LE(r, 200 + t.zone->width + 2 + extra) << c.name;
  EXPECT_LE(b, 200 + t.zone->height + 2) << c.name;
}

// The names become test name suffixes through the last lambda, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, OmmlInkCase,
    testing::Values(
        InkCase{"run", [](OmmlElementList* l) { omml_test::AddRun(l, "x-y=z"); }, false},
        InkCase{"fraction", [](OmmlElementList* l) { AddFraction(l, 0, "a+b", "c"); }, false},
        InkCase{"nobar", [](OmmlElementList* l) { AddFraction(l, 3, "a", "c"); }, false},
        InkCase{"linear", [](OmmlElementList* l) { AddFraction(l, 2, "a", "c"); }, false},
        InkCase{"integral", [](OmmlElementList* l) { AddNary(l, 0x222b, "0", "1", "x"); }, false},
        InkCase{"sum", [](OmmlElementList* l) { AddNary(l, 0x2211, "i=1", "n", "i"); }, false},
        InkCase{"radical", [](OmmlElementList* l) { AddRadical(l, "x+1", nullptr); }, true},
        InkCase{"degree", [](OmmlElementList* l) { AddRadical(l, "x", "3"); }, true},
        InkCase{"matrix", [](OmmlElementList* l) { AddMatrix(l, 3, 3); }, false},
        InkCase{"eqarray", [](OmmlElementList* l) { AddEqArray(l, 4); }, false},
        InkCase{"delimiter", [](OmmlElementList* l) {
                  OmmlDelimiter* d = AddDelimiter(l, 0);
                  AddMatrix(OmmlAppendInlineList(&d->args, &d->argCount), 3, 1);
                }, false},
        InkCase{"subsup", [](OmmlElementList* l) {
                  auto* s = AddSimple<OmmlSubSup>(l, kOmmlSubSupScript);
                  s->e = RunList("x");
                  s->sub = RunList("i");
                  s->sup = RunList("2");
                }, false}),
    [](const testing::TestParamInfo<InkCase>& info) { return std::string(info.param.name); });

}  // namespace
