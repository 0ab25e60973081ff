/*
 * Feeds short XML pieces to the chart element readers and checks the fields they fill, with
 * lengths turned into pixels at 96 dpi. ChartElementXml parses a piece and supplies a drawing
 * context with known theme fonts; ReadAxisResult builds on it to read a whole axis and release
 * what the axis holds. Several tests preset a field or reuse a result, so that a value the reader
 * wrote can be told from one that was there before. Enumerated settings are compared as the plain
 * numbers the readers store.
 */
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "ChartReaders.h"
#include "NumFmt.h"

namespace {

// Keeps the document and the context together, since the nodes from root() are valid only while
// the document lives.
struct ChartElementXml {
  pugi::xml_document doc;
  ChartDrawContext context;
  // The c: and a: prefixes are mostly undeclared in these pieces. That works because pugixml does
  // not resolve namespaces and treats a prefix as part of the name. EXPECT is used because the
  // ASSERT macros return from the function, which a constructor does not allow.
  explicit ChartElementXml(const std::string& xml) {
    EXPECT_TRUE(doc.load_string(xml.c_str())) << xml;
    std::memset(&context, 0, sizeof context);
    context.dpi = 96;
    context.scale = 1;
    // At 41 characters this name is longer than the 31 that a font's face name keeps, so a +mn-lt
    // reference shows the cut. Neither theme font is Calibri, so a test that finds Calibri has
    // found the readers' own default.
    std::strcpy(context.minorFont, "Minor Face That Is Longer Than Thirty-One");
    std::strcpy(context.majorFont, "Cambria");
  }
  pugi::xml_node root() const { return doc.first_child(); }
};

TEST(ChartElementReaders, Layouts) {
  ChartElementXml automatic("<c:layout/>");
  ChartLayout layout{};
  // A layout without a manualLayout child is a success, not an error, and is marked automatic. The
  // modes are still filled in: 2 for the position and 1 for the size.
  EXPECT_EQ(Chart_ReadManualLayout(automatic.root(), &layout), 1);
  EXPECT_EQ(layout.automatic, 1);
  EXPECT_EQ(layout.xMode, 2);
  EXPECT_EQ(layout.wMode, 1);
  ChartElementXml manual("<c:layout><c:manualLayout><c:layoutTarget val='outer'/><c:x val='0.1'/><c:y val='0.2'/>"
                         "<c:yMode val='factor'/><c:w val='0.5'/><c:h val='0.4'/><c:hMode val='edge'/></c:manualLayout></c:layout>");
  ChartLayout m{};
  // Preset to 1 so that the 0 expected below can only come from reading layoutTarget 'outer'.
  m.innerTarget = 1;
  EXPECT_EQ(Chart_ReadManualLayout(manual.root(), &m), 1);
  EXPECT_EQ(m.automatic, 0);
  EXPECT_EQ(m.innerTarget, 0);
  EXPECT_EQ(m.x, 0.1);
  // x has no mode element and gets 2, the value that 'edge' gives for hMode below. yMode says
  // 'factor' and gets 1, and the missing wMode gets 1 as well.
  EXPECT_EQ(m.xMode, 2);
  EXPECT_EQ(m.yMode, 1);
  EXPECT_EQ(m.wMode, 1);
  EXPECT_EQ(m.hMode, 2);
  // A null node is reported as -13, unlike an empty layout element, which reads as automatic.
  EXPECT_EQ(Chart_ReadManualLayout(pugi::xml_node(), &m), -13);
}

TEST(ChartElementReaders, ShapeProperties) {
  const struct {
    const char* xml;
    // Widths go from EMU to pixels at 9525 per pixel: 28575 gives 3, and 6350, two thirds of a
    // pixel, gives 1. The largest width is cut to 20116800 EMU, which is 2112 pixels. Style 5 is
    // no line and 0 a solid one. Fill kind 0 is a solid colour and 1 is none, where fillAuto tells
    // a missing fill (1) from an explicit noFill (0).
    int style, width, lineAuto, widthAuto, fillKind, fillAuto;
    // Stored as alpha, blue, green, red from the top byte down, so 4F81BD becomes 0xFFBD814F. A
    // gradient is reduced to a solid fill, here with the colour of its single stop.
    uint32_t fillColour;
  } cases[] = {
      {"<c:spPr><a:ln w='6350'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln></c:spPr>", 0, 1, 0, 0, 1, 1, 0},
      {"<c:spPr><a:ln w='28575'><a:solidFill><a:srgbClr val='000000'/></a:solidFill></a:ln></c:spPr>", 0, 3, 0, 0, 1, 1, 0},
      {"<c:spPr><a:solidFill><a:srgbClr val='4F81BD'/></a:solidFill><a:ln><a:noFill/></a:ln></c:spPr>", 5, 0, 0, 0, 0, 0,
       0xFFBD814Fu},
      {"<c:spPr><a:noFill/></c:spPr>", 5, 0, 1, 0, 1, 0, 0},
      {"<c:spPr><a:gradFill><a:gsLst><a:gs><a:srgbClr val='00FF00'/></a:gs></a:gsLst></a:gradFill>"
       "<a:ln><a:prstDash val='dash'/></a:ln></c:spPr>",
       0, 1, 1, 1, 0, 0, 0xFF00FF00u},
      {"<c:spPr><a:ln w='2147483647'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill></a:ln></c:spPr>", 0, 2112, 0,
       0, 1, 1, 0},  // clamped to the widest line
  };
  for (const auto& c : cases) {
    ChartElementXml xml(c.xml);
    ChartLineFill lf{};
    ASSERT_EQ(Chart_ReadSpPrLine(xml.root(), &lf, &xml.context), 1) << c.xml;
    EXPECT_EQ(lf.lineStyle, c.style) << c.xml;
    EXPECT_EQ(lf.lineWidth, c.width) << c.xml;
    EXPECT_EQ(lf.lineAuto, c.lineAuto) << c.xml;
    EXPECT_EQ(lf.widthAuto, c.widthAuto) << c.xml;
    EXPECT_EQ(lf.fill.kind, c.fillKind) << c.xml;
    EXPECT_EQ(lf.fillAuto, c.fillAuto) << c.xml;
    // Rows without a solid fill list 0 only as a filler, so their colour is not compared.
    if (c.fillKind == 0) {
      EXPECT_EQ(lf.fill.colour, c.fillColour) << c.xml;
    }
  }
}

TEST(ChartElementReaders, MarkersLabelsAndTicks) {
  ChartElementXml autoSymbol("<c:marker><c:symbol val='auto'/><c:size val='5'/></c:marker>");
  ChartMarker marker{};
  EXPECT_EQ(Chart_ReadMarker(autoSymbol.root(), &marker, &autoSymbol.context), 1);
  EXPECT_EQ(marker.symbol, 0);
  // Five points are 5 * 96 / 72 = 6.67 pixels, rounded to 7.
  EXPECT_EQ(marker.size, 7);
  ChartElementXml noSymbol("<c:marker/>");
  // The marker still holds 0 and 7 from the read above, so 11 and 9 show that the reader writes
  // its own defaults when symbol and size are missing.
  EXPECT_EQ(Chart_ReadMarker(noSymbol.root(), &marker, &noSymbol.context), 1);
  EXPECT_EQ(marker.symbol, 11);
  EXPECT_EQ(marker.size, 9);
  ChartElementXml star("<c:marker><c:symbol val='star'/></c:marker>");
  Chart_ReadMarker(star.root(), &marker, &star.context);
  EXPECT_EQ(marker.symbol, 5);

  ChartElementXml labels("<c:dLbls><c:showVal val='0'/><c:delete val='1'/></c:dLbls>");
  ChartDataLabels dl{};
  EXPECT_EQ(Chart_ReadDataLabels(labels.root(), &dl), 1);
  EXPECT_EQ(dl.showVal, 0);
  // showCatName is missing from the XML and the struct began as zero, so the reader itself turns a
  // missing flag on. The delete flag does not stop the other flags from being read.
  EXPECT_EQ(dl.showCatName, 1);
  EXPECT_EQ(dl.deleted, 1);

  // Starts at a value the test never expects, so the 3 for 'cross' must have been written by the
  // reader.
  int32_t tick = 9;
  ChartElementXml cross("<x val='cross'/>");
  Chart_ReadTickMark(cross.root(), &tick);
  EXPECT_EQ(tick, 3);
  ChartElementXml odd("<x val='sideways'/>");
  Chart_ReadTickMark(odd.root(), &tick);
  EXPECT_EQ(tick, 3);
}

TEST(ChartElementReaders, TextAndRunProperties) {
  ChartElementXml txPr("<c:txPr><a:bodyPr rot='-5400000'/><a:p><a:pPr><a:defRPr sz='1400' b='1' i='1' u='sng' "
                       "strike='sngStrike'><a:solidFill><a:schemeClr val='tx1'/></a:solidFill><a:latin typeface='+mn-lt'/>"
                       "</a:defRPr></a:pPr></a:p></c:txPr>");
  ChartTextProps props{};
  EXPECT_EQ(Chart_ReadTextProps(txPr.root(), &props, &txPr.context), 1);
  // Rotation is given in 60000ths of a degree: -5400000 is -90, which is stored as 270.
  EXPECT_EQ(props.rotation, 270);
  // sz is in hundredths of a point, so 1400 is 14 points, or 14 * 96 / 72 = 18.67 pixels.
  // logHeight is the same height rounded and negated.
  EXPECT_NEAR(props.runProps.font.height, 18.67, 0.01);
  EXPECT_EQ(props.runProps.font.logHeight, -19);
  EXPECT_EQ(props.runProps.font.weight, 700);
  EXPECT_EQ(props.runProps.font.italic, 1);
  EXPECT_EQ(props.runProps.font.underline, 1);
  EXPECT_EQ(props.runProps.font.strikeout, 1);
  EXPECT_EQ(props.runProps.sizePt, 14);
  EXPECT_EQ(std::string(props.runProps.font.faceName), std::string("Minor Face That Is Longer Than Thirty-One").substr(0, 31));
  EXPECT_EQ(props.runProps.noFill, 0);
  // An explicit vert='horz' wins over rot, so the same -90 degrees now gives 0.
  ChartElementXml vertical("<c:txPr><a:bodyPr rot='-5400000' vert='horz'/></c:txPr>");
  ChartTextProps v{};
  Chart_ReadTextProps(vertical.root(), &v, &vertical.context);
  EXPECT_EQ(v.rotation, 0);
  // A size that is huge, negative or not a number must not make the read fail. It still returns 1,
  // with a height of at least 0 and at most 4000 points.
  for (const char* size : {"1000000000", "-500", "abc"}) {
    ChartElementXml hostile(std::string("<a:defRPr sz='") + size + "'/>");
    ChartRunProps run{};
    EXPECT_EQ(Chart_ReadRunProps(hostile.root(), &run, &hostile.context), 1);
    EXPECT_GE(run.font.height, 0) << size;
    EXPECT_LE(run.sizePt, 4000) << size;
  }
}

TEST(ChartElementReaders, Titles) {
  ChartElementXml rich("<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>Sales</a:t></a:r></a:p>"
                       "<a:p><a:pPr><a:defRPr sz='1200'/></a:pPr><a:r><a:rPr b='0'/><a:t>2024</a:t></a:r></a:p>"
                       "</c:rich></c:tx><c:overlay val='0'/></c:title>");
  ChartTitle* title = ChartTitle_New();
  ASSERT_EQ(Chart_ReadTitle(title, rich.root(), &rich.context, 0), 1);
  // Paragraphs are joined with nothing between them, so the length is 5 + 4 = 9. The split
  // survives only in the paragraphs array.
  EXPECT_STREQ(title->text, "Sales2024");
  EXPECT_EQ(title->textLength, 9);
  EXPECT_EQ(title->hasText, 1);
  EXPECT_EQ(title->paragraphCount, 2);
  EXPECT_EQ(title->layout.automatic, 1);
  // Title text is bold and 18 points unless the XML says otherwise. The second paragraph overrides
  // both, at different levels: its defRPr sets 12 points, which is 16 pixels, and the run's b='0'
  // brings the weight down to 400.
  EXPECT_EQ(title->textProps.runProps.font.weight, 700);
  EXPECT_NEAR(title->paragraphs[0].runs[0].runProps.font.height, 24, 1e-9);  // 18 points
  EXPECT_NEAR(title->paragraphs[1].runs[0].runProps.font.height, 16, 1e-9);
  EXPECT_STREQ(title->paragraphs[1].runs[0].runProps.font.faceName, "Calibri");
  EXPECT_EQ(title->paragraphs[1].runs[0].runProps.font.weight, 400);
  ChartTitle_Delete(title);

  // For a linked title the text comes from the cached point, while the sheet name is taken out of
  // the formula. The cached text still becomes a paragraph with one run.
  ChartElementXml ref("<c:title><c:tx><c:strRef><c:f>Sheet1!$A$1</c:f><c:strCache><c:pt idx='0'><c:v>Revenue</c:v>"
                      "</c:pt></c:strCache></c:strRef></c:tx></c:title>");
  title = ChartTitle_New();
  ASSERT_EQ(Chart_ReadTitle(title, ref.root(), &ref.context, 10), 1);
  EXPECT_STREQ(title->text, "Revenue");
  EXPECT_STREQ(title->range.sheet, "Sheet1");
  EXPECT_EQ(title->paragraphs[0].runCount, 1);
  ChartTitle_Delete(title);

  // A paragraph without runs still gets one run, which carries the endParaRPr size of 9 points,
  // although the title counts as having no text.
  ChartElementXml empty("<c:title><c:tx><c:rich><a:p><a:endParaRPr sz='900'/></a:p></c:rich></c:tx></c:title>");
  title = ChartTitle_New();
  ASSERT_EQ(Chart_ReadTitle(title, empty.root(), &empty.context, 0), 1);
  EXPECT_EQ(title->hasText, 0);
  EXPECT_EQ(title->paragraphs[0].runCount, 1);
  EXPECT_EQ(title->paragraphs[0].runs[0].runProps.sizePt, 9);
  ChartTitle_Delete(title);
}

TEST(ChartElementReaders, Legend) {
  const struct {
    const char* xml;
    int position;
  } cases[] = {{"<c:legend/>", 3},
               {"<c:legend><c:legendPos val='b'/></c:legend>", 0},
               {"<c:legend><c:legendPos val='tr'/></c:legend>", 1},
               {"<c:legend><c:legendPos val='xyz'/></c:legend>", 3}};
  for (const auto& c : cases) {
    ChartElementXml xml(c.xml);
    ChartLegend* legend = ChartLegend_New();
    // Set before the read because 3 is the expected result both for a missing legendPos and for
    // the unknown 'xyz'.
    legend->position = 3;
    EXPECT_EQ(Chart_ReadLegend(legend, xml.root(), &xml.context), 1);
    EXPECT_EQ(legend->position, c.position) << c.xml;
    EXPECT_STREQ(legend->textProps.runProps.font.faceName, "Calibri");
    // The default of 10 points in pixels: 10 * 96 / 72 = 13.333.
    EXPECT_NEAR(legend->textProps.runProps.font.height, 13.333, 0.001);
    ChartLegend_Delete(legend);
  }
  // The legend's own txPr comes after its entries in the XML, yet the second entry is expected to
  // take its red. Entry text therefore has to build on the finished legend text, whatever the
  // order of the elements. The entry overrides only the size, 8 points or 10.667 pixels.
  ChartElementXml entries("<c:legend><c:legendEntry><c:idx val='2'/><c:delete val='1'/></c:legendEntry><c:legendEntry>"
                          "<c:idx val='3'/><c:txPr><a:p><a:pPr><a:defRPr sz='800'/></a:pPr></a:p></c:txPr></c:legendEntry>"
                          "<c:txPr><a:p><a:pPr><a:defRPr><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
                          "</a:defRPr></a:pPr></a:p></c:txPr></c:legend>");
  ChartLegend* legend = ChartLegend_New();
  ASSERT_EQ(Chart_ReadLegend(legend, entries.root(), &entries.context), 1);
  ASSERT_EQ(legend->entryCount, 2);
  // idx is the number written in the XML, not the place in the array: the first entry here has idx
  // 2.
  EXPECT_EQ(legend->entries[0].idx, 2u);
  EXPECT_EQ(legend->entries[0].deleted, 1);
  EXPECT_EQ(legend->entries[1].hasTextProps, 1);
  EXPECT_EQ(legend->entries[1].textProps.runProps.fill.colour, 0xFF0000FFu);  // the legend's colour
  EXPECT_STREQ(legend->entries[1].textProps.runProps.font.faceName, "Calibri");
  EXPECT_NEAR(legend->entries[1].textProps.runProps.font.height, 10.667, 0.001);
  ChartLegend_Delete(legend);
}

// Reads one axis and keeps the XML, the axis and the returned status together. xml is declared
// first so that it is parsed before the constructor body reads from it.
struct ReadAxisResult {
  ChartElementXml xml;
  ChartAxis axis;
  int status;
  explicit ReadAxisResult(const std::string& text) : xml(text) {
    // The defaults must be in place before the read, since elements missing from the XML do not
    // set their fields.
    axis.SetConstructionDefaults();
    status = Chart_ReadAxis(&axis, &xml.context, xml.root(), 10);
  }
  // Releases by hand the title and format code that the axis points to. The title can be null
  // here, as when an automatically placed one is dropped.
  ~ReadAxisResult() {
    ChartTitle_Delete(axis.title);
    ChartMem_Free(axis.formatCode);
  }
};

TEST(ChartElementReaders, TickLabelPositions) {
  const struct {
    const char* xml;
    // before differs from after wherever the reader must write, and equals it in the last row,
    // where an unknown word leaves the field alone. A missing val counts as nextTo, which is 3.
    int32_t before, after;
  } cases[] = {
      {"<c:tickLblPos val='none'/>", 3, 0},   {"<c:tickLblPos val='low'/>", 0, 1},
      {"<c:tickLblPos val='high'/>", 0, 2},   {"<c:tickLblPos val='nextTo'/>", 0, 3},
      {"<c:tickLblPos/>", 0, 3},              {"<c:tickLblPos val='sideways'/>", 2, 2},
  };
  for (const auto& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(c.xml));
    ChartAxis axis{};
    axis.tickLabelPos = c.before;
    Chart_ReadTickLabelPos(&axis, doc.first_child());
    EXPECT_EQ(axis.tickLabelPos, c.after) << c.xml;
  }
  // There is no result to compare: the test passes if the call returns with a null axis and an
  // empty node.
  Chart_ReadTickLabelPos(nullptr, pugi::xml_node());
}

TEST(ChartElementReaders, Axes) {
  ReadAxisResult bare("<c:valAx><c:axId val='7'/><c:crossAx val='9'/></c:valAx>");
  EXPECT_EQ(bare.status, 1);
  EXPECT_EQ(bare.axis.kind, 3);
  // Without a delete element the axis counts as deleted, which is why the later pieces that want a
  // visible axis write delete='0'.
  EXPECT_EQ(bare.axis.deleted, 1);
  EXPECT_EQ(bare.axis.tickLabelPos, 3);
  EXPECT_STREQ(bare.axis.formatCode, "General");
  EXPECT_EQ(bare.axis.formatClass, 0);
  EXPECT_EQ(bare.axis.axisId, 7u);
  EXPECT_EQ(bare.axis.crossAxisId, 9u);
  EXPECT_EQ(bare.axis.line.lineColour, 0xFF868686u);
  EXPECT_STREQ(bare.axis.textProps.runProps.font.faceName, "Calibri");
  EXPECT_EQ(bare.axis.textProps.runProps.font.height, 13);

  ReadAxisResult full("<c:catAx xmlns:c='c' xmlns:a='a'><c:axId val='1'/><c:scaling><c:orientation val='maxMin'/>"
                      "<c:max val='50'/><c:logBase val='10'/></c:scaling><c:delete val='0'/><c:axPos val='l'/>"
                      "<c:majorGridlines/><c:numFmt formatCode='yyyy-mm-dd' sourceLinked='0'/><c:majorTickMark val='out'/>"
                      "<c:tickLblPos val='nextTo'/><c:crosses val='max'/><c:lblOffset val='100'/><c:tickLblSkip val='0'/>"
                      "<c:dispUnits><c:builtInUnit val='thousands'/></c:dispUnits>"
                      "<c:txPr><a:p><a:pPr><a:defRPr sz='900'><a:solidFill><a:srgbClr val='FF0000'/></a:solidFill>"
                      "</a:defRPr></a:pPr></a:p></c:txPr>"
                      "<c:title><c:tx><c:rich><a:p><a:r><a:t>Revenue</a:t></a:r></a:p></c:rich></c:tx></c:title></c:catAx>");
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.axis.deleted, 0);
  EXPECT_EQ(full.axis.position, 2);
  // The position decides the direction: 'l' makes even a category axis vertical, while the date
  // axis at 'b' below is horizontal.
  EXPECT_EQ(full.axis.horizontal, 0);
  EXPECT_EQ(full.axis.orientation, 1);
  EXPECT_EQ(full.axis.maxSet, 1);
  EXPECT_EQ(full.axis.max, 50);
  EXPECT_EQ(full.axis.logBase, 10);
  EXPECT_EQ(full.axis.hasMajorGridlines, 1);
  EXPECT_EQ(full.axis.majorGridlines.lineColour, 0xFF868686u);
  // The date format code sets the format class, and on this category axis it also marks the
  // categories as dates.
  EXPECT_EQ(full.axis.formatClass, kNumFmtDateTime);
  EXPECT_EQ(full.axis.categoryDates, 1);
  EXPECT_EQ(full.axis.majorTickMark, 2);
  EXPECT_EQ(full.axis.tickLabelPos, 3);
  EXPECT_EQ(full.axis.crosses, 1);
  EXPECT_EQ(full.axis.labelOffset, 100);
  // A skip of 0 is raised to 1.
  EXPECT_EQ(full.axis.tickLabelSkip, 1);
  EXPECT_EQ(full.axis.displayUnit, 1000);
  EXPECT_EQ(full.axis.title, nullptr);  // automatic layout: dropped
  // Colour and size but no typeface: opaque black Calibri at the default size.
  EXPECT_STREQ(full.axis.textProps.runProps.font.faceName, "Calibri");
  EXPECT_EQ(full.axis.textProps.runProps.fill.colour, 0xFF000000u);
  EXPECT_EQ(full.axis.textProps.runProps.font.height, 13);

  // Typeface and size but no fill (as LibreOffice writes its axes): the
  // labels are opaque black in that face, not transparent.
  ReadAxisResult faced("<c:catAx xmlns:c='c' xmlns:a='a'><c:axId val='1'/><c:delete val='0'/>"
                       "<c:tickLblPos val='nextTo'/><c:txPr><a:bodyPr/><a:lstStyle/><a:p><a:pPr>"
                       "<a:defRPr b='0' sz='900'><a:latin typeface='Arial'/></a:defRPr></a:pPr></a:p></c:txPr></c:catAx>");
  EXPECT_EQ(faced.status, 1);
  EXPECT_STREQ(faced.axis.textProps.runProps.font.faceName, "Arial");
  EXPECT_EQ(faced.axis.textProps.runProps.fill.colour, 0xFF000000u);
  EXPECT_EQ(faced.axis.textProps.runProps.fill.kind, 0);

  // The same title as in the full axis, but with a manual layout, and this time it is kept. The x
  // value alone is enough for that.
  ReadAxisResult placed("<c:valAx xmlns:c='c' xmlns:a='a'><c:title><c:tx><c:rich><a:p><a:r><a:t>Revenue</a:t></a:r></a:p>"
                        "</c:rich></c:tx><c:layout><c:manualLayout><c:x val='0.1'/></c:manualLayout></c:layout></c:title>"
                        "<c:crossBetween val='between'/><c:majorUnit val='5'/></c:valAx>");
  ASSERT_NE(placed.axis.title, nullptr);
  EXPECT_STREQ(placed.axis.title->text, "Revenue");
  EXPECT_EQ(placed.axis.crossBetween, 0);
  EXPECT_EQ(placed.axis.majorUnit, 5);
  // axPos comes after baseTimeUnit here and is still read.
  ReadAxisResult date("<c:dateAx><c:baseTimeUnit val='months'/><c:axPos val='b'/></c:dateAx>");
  EXPECT_EQ(date.axis.kind, 1);
  EXPECT_EQ(date.axis.baseTimeUnit, 1);
  EXPECT_EQ(date.axis.horizontal, 1);
}

}  // namespace
