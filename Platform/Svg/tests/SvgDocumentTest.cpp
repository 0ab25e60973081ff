// Loading, hostile input, selection, copies, flattening, merging, bounds,
// transform lists, path data and embedded pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "SvgTestSupport.h"
#include "vkbitmap.h"

namespace {

// Returns the load result unchecked, so that tests can expect failures as well as successes. The
// length is passed explicitly, without the terminator.
int32_t Load(const std::string& text, Doc& d) {
  return V_SvgLoadDocumentMemory(text.data(), uint32_t(text.size()), &d.h, 0);
}

// Single quotes keep the markup readable inside C++ strings. The xlink prefix is declared here
// because some bodies use xlink:href.
const char kNs[] = "xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink'";

// Passing attrs replaces the default 100 x 50 size instead of adding to it, which the bounds tests
// depend on.
std::string Svg(const std::string& body, const std::string& attrs = "width='100' height='50'") {
  return std::string("<svg ") + kNs + " " + attrs + ">" + body + "</svg>";
}

}  // namespace

TEST(SvgDocument, MalformedAndHostileInputIsRefused) {
  // The 100000 groups are all closed properly, so a refusal can only come from the nesting itself
  // and not from mismatched tags.
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "<g>";
  for (int i = 0; i < 100000; ++i) deep += "</g>";
  // Each level multiplies by eight: one &d; would expand to 8 x 8 x 8 x 10 = 5120 characters, and
  // the six in the text to 30720.
  const std::string laughs =
      "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;'>"
      "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;'>]>"
      "<svg xmlns='http://www.w3.org/2000/svg'><text>&d;&d;&d;&d;&d;&d;</text></svg>";
  const struct { const char* name; std::string text; int32_t rc; } cases[] = {
      {"not xml", "hello", VK_ERR_FORMAT},
      {"truncated", "<svg xmlns='http://www.w3.org/2000/svg'><rect", VK_ERR_FORMAT},
      {"not svg", "<html/>", VK_ERR_FORMAT},
      {"deep nesting", Svg(deep), VK_ERR_FORMAT},
      {"mismatched", "<svg><g></svg>", VK_ERR_FORMAT},
      {"entities stay unexpanded", laughs, 1},
  };
  for (const auto& c : cases) {
    Doc d;
    EXPECT_EQ(Load(c.text, d), c.rc) << c.name;
    // The handle must be null exactly when loading fails, so a caller never has to free anything
    // after an error.
    EXPECT_EQ(d.h == nullptr, c.rc != 1) << c.name;
    // Only the entity case loads. Its text keeps the six references as written, 18 characters,
    // which is far below the limit of 64.
    if (c.rc == 1) {
      Selection t(d.h, "//text");
      ASSERT_EQ(t.nodes.size(), 1u);
      Element e(t.nodes[0]);
      EXPECT_LT(std::strlen(e.e.pszText), 64u);  // no expansion
    }
  }
  // Argument errors and a file that can't be opened have their own codes, apart from
  // VK_ERR_FORMAT, and leave the handle null too.
  Doc d;
  EXPECT_EQ(V_SvgLoadDocumentMemory(nullptr, 4, &d.h, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SvgLoadDocumentMemory("<svg/>", 6, nullptr, 0), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SvgLoadDocument("/nonexistent/dir/x.svg", &d.h, 0), VK_ERR_FILE_OPEN);
  EXPECT_EQ(d.h, nullptr);
}

TEST(SvgDocument, HugeAndBrokenValuesStayFinite) {
  Doc d;
  // Mixes numbers too large for a double (1e400, 1e999), one that just fits (1e308), a negative
  // width, plain words and 'nan'. The document must still load, because bad values are a matter
  // for the single attribute and not for the whole file.
  ASSERT_EQ(Load(Svg("<rect x='1e400' y='abc' width='-5' height='1e308'/>"
                     "<path d='M 0 0 L 10 10 Q garbage'/><polygon points='1,2 3'/>"
                     "<circle r='nan'/><text x='1e999'>t</text>",
                     "width='1e400' height='50'"), d), 1);
  VKSVGBOUNDS b{};
  ASSERT_EQ(V_SvgGetBounds(d.h, &b, 0), 1);
  EXPECT_EQ(b.bValid, 0u);  // width does not parse: bounds must be calculated
  Selection all(d.h, "*");
  // The rect, path, polygon, circle and text, in document order; the indexes below rely on that
  // order.
  ASSERT_EQ(all.nodes.size(), 5u);
  for (HVKSVGNODE n : all.nodes) {
    Element e(n);
    ASSERT_EQ(e.rc, 1);
    for (double g : e.e.dGeometry) EXPECT_TRUE(std::isfinite(g));
  }
  Element path(all.nodes[1]);
  // The move and the line survive, and the unreadable Q is dropped.
  EXPECT_EQ(path.e.nSegments, 2);  // what came before the fault
  Element poly(all.nodes[2]);
  // '1,2 3' holds one full pair; the lone 3 makes no point.
  EXPECT_EQ(poly.e.nPoints, 1);
  // Calculating bounds changes a document, so it is done on the copy, and the original must still
  // report none.
  Doc copy;
  ASSERT_EQ(V_SvgCopyDocument(d.h, &copy.h), 1);
  ASSERT_EQ(V_SvgCalculateBounds(copy.h, 0), 1);
  ASSERT_EQ(V_SvgGetBounds(d.h, &b, 0), 1);
  EXPECT_EQ(b.bValid, 0u);  // the original is untouched
}

TEST(SvgDocument, UseChainsAreFlattenedWithinBounds) {
  Doc d;
  ASSERT_EQ(Load(Svg("<defs><rect id='r' width='4' height='4' fill='red'/></defs>"
                     "<use xlink:href='#r' x='10' y='20'/>"), d), 1);
  // Starts at -1 so that a call which returns 1 without writing the result would be noticed.
  int32_t flat = -1;
  ASSERT_EQ(V_SvgIsFlatDocument(d.h, &flat), 1);
  EXPECT_EQ(flat, 0);
  Doc f;
  ASSERT_EQ(V_SvgFlatDocument(d.h, &f.h, 0), 1);
  ASSERT_EQ(V_SvgIsFlatDocument(f.h, &flat), 1);
  EXPECT_EQ(flat, 1);
  // The use element turns into a group carrying its x and y as a translation, with the referenced
  // rect inside it.
  Selection g(f.h, "/svg/g");
  ASSERT_EQ(g.nodes.size(), 1u);
  Element ge(g.nodes[0]);
  ASSERT_EQ(ge.e.nTransforms, 1);
  EXPECT_EQ(ge.e.pTransforms[0].nType, VKSVG_TF_TRANSLATE);
  EXPECT_DOUBLE_EQ(ge.e.pTransforms[0].dValues[1], 20);
  // The query runs relative to the group, which shows that the rect was placed in it and not
  // merely somewhere in the document.
  Selection rect(g.nodes[0], "rect");
  ASSERT_EQ(rect.nodes.size(), 1u);

  // Self reference and exponential fan-out fail instead of growing.
  Doc self, selfFlat;
  ASSERT_EQ(Load(Svg("<g id='a'><use href='#a'/></g>"), self), 1);
  EXPECT_EQ(V_SvgFlatDocument(self.h, &selfFlat.h, 0), 1);
  // Each group uses the one before it twice, so full expansion of l29 alone would need 2^29 rects,
  // over 500 million. The source stays tiny and loads normally; only flattening has to give up,
  // and it must not hand out a partial document.
  std::string fan = "<g id='l0'><rect width='1' height='1'/></g>";
  for (int i = 1; i < 30; ++i)
    fan += "<g id='l" + std::to_string(i) + "'><use href='#l" + std::to_string(i - 1) + "'/><use href='#l" +
           std::to_string(i - 1) + "'/></g>";
  Doc bomb, bombFlat;
  ASSERT_EQ(Load(Svg(fan), bomb), 1);
  EXPECT_EQ(V_SvgFlatDocument(bomb.h, &bombFlat.h, 0), VK_ERR_FORMAT);
  EXPECT_EQ(bombFlat.h, nullptr);
}

TEST(SvgDocument, TransformListsAndStyles) {
  Doc d;
  // Values arrive in three ways here: inherited from the group, as attributes, and through the
  // style attribute.
  ASSERT_EQ(Load(Svg("<g fill='#00ff00' font-family=\"'DejaVu Serif', serif\" font-size='20'>"
                     "<rect transform='translate(5,6) scale(2) rotate(30 1 2) matrix(1 2 3 4 5 6)' "
                     "style='opacity:0.5; stroke: rgb(255,0,0); stroke-width:3; stroke-dasharray:2 1' width='1' height='1'/>"
                     "<text x='1 2 3' y='4' fill='currentColor' color='blue' clip-path='url(#c)'>abc</text>"
                     "</g><clipPath id='c'><rect width='9' height='9'/></clipPath>"), d), 1);
  Selection r(d.h, "//rect");
  Element e(r.nodes[0]);
  // All four transforms are kept as separate entries in written order, not multiplied into one
  // matrix.
  ASSERT_EQ(e.e.nTransforms, 4);
  const int32_t types[4] = {VKSVG_TF_TRANSLATE, VKSVG_TF_SCALE, VKSVG_TF_ROTATE, VKSVG_TF_MATRIX};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(e.e.pTransforms[i].nType, types[i]);
  EXPECT_DOUBLE_EQ(e.e.pTransforms[1].dValues[1], 2);  // scale(2) = scale(2 2)
  // rotate(30 1 2) is stored as angle, centre x, centre y, so index 2 holds the centre's y.
  EXPECT_DOUBLE_EQ(e.e.pTransforms[2].dValues[2], 2);
  EXPECT_DOUBLE_EQ(e.e.Style.dOpacity, 0.5);
  // An opacity that was never set reads as NaN, which keeps it distinct from an explicit 0.
  // V_SvgGetOpacity treats it as 1, hence the 0.5 below.
  EXPECT_TRUE(std::isnan(e.e.Style.dFillOpacity));
  VKSVGLOGPEN pen{};
  VKSVGLOGBRUSH brush{};
  ASSERT_EQ(V_SvgGetLogPen(&e.e, &pen), 1);
  // The dash array makes the pen style 1. Colours keep red in the low byte, so rgb(255,0,0)
  // becomes 0x0000FF.
  EXPECT_EQ(pen.lopnStyle, 1u);
  EXPECT_EQ(pen.lopnWidthX, 3);
  EXPECT_EQ(pen.lopnColor, 0x0000FFu);
  ASSERT_EQ(V_SvgGetLogBrush(&e.e, &brush), 1);
  EXPECT_EQ(brush.lbColor, 0x00FF00u);  // inherited fill
  double o = 0;
  ASSERT_EQ(V_SvgGetOpacity(&e.e, &o), 1);
  EXPECT_DOUBLE_EQ(o, 0.5);

  Selection t(d.h, "//text");
  Element te(t.nodes[0]);
  // Only the first family of the list is reported, without its quotes. It comes from the group, as
  // does the font size that appears below as height -20.
  EXPECT_STREQ(te.e.Style.pszFontFamily, "DejaVu Serif");
  EXPECT_STREQ(te.e.pszClipRef, "c");
  VKSVGLOGFONT lf{};
  ASSERT_EQ(V_SvgGetLogFont(&te.e, &lf), 1);
  EXPECT_EQ(lf.lfHeight, -20);
  V_SvgFreeLogFontData(&lf);
  VKSVGLOGBRUSH tb{};
  EXPECT_EQ(V_SvgGetLogBrush(&te.e, &tb), 1);  // text: hollow brush
  Element fillOf(t.nodes[0]);
  // The paint kind still says currentColor while the colour is already resolved.
  EXPECT_EQ(fillOf.e.Style.nFillKind, VKSVG_PAINT_CURRENT);
  EXPECT_EQ(fillOf.e.Style.uFillColor, 0xFF0000u);  // blue from color=
  vkdrw::Engine* m = nullptr;
  ASSERT_EQ(V_Drw_Create(1, &m), 1);
  VKSVGTEXTDATA data{};
  // The call compares this field with the record size and refuses anything else.
  data.uStructSize = sizeof data;
  ASSERT_EQ(V_SvgGetTextElementData(&te.e, m, &data), 1);
  ASSERT_EQ(data.nGlyphs, 3);
  // x has one entry per character, so the second glyph sits at 2. y has a single entry, and the
  // later glyphs stay on that line.
  EXPECT_DOUBLE_EQ(data.pGlyphs[1].dX, 2);
  EXPECT_DOUBLE_EQ(data.pGlyphs[2].dY, 4);
  EXPECT_GT(data.pGlyphs[2].dWidth, 5);
  V_SvgFreeTextElementData(&data);
  V_Drw_Destroy(m);
  EXPECT_EQ(V_SvgGetTextElementData(&e.e, m, &data), VK_ERR_INVALID_PARAMETER);  // not a text
}

TEST(SvgDocument, PathDataOfEveryCommand) {
  Doc d;
  // Mixes absolute and relative commands, numbers without separators and both smooth forms, so
  // each command depends on the current point left by the one before.
  ASSERT_EQ(Load(Svg("<path d='M10 10 h5 v5 l-5 0 z m 20 0 c 1 1 2 2 3 3 s 4 4 5 5 Q 40 40 45 45 T 50 50 "
                     "A 5 5 0 0 1 60 50 H 70 V 80 L 1e2-2Z'/>"), d), 1);
  Selection p(d.h, "path");
  Element e(p.nodes[0]);
  const int32_t types[] = {VKSVG_SEG_MOVE, VKSVG_SEG_LINE, VKSVG_SEG_LINE, VKSVG_SEG_LINE, VKSVG_SEG_CLOSE,
                           VKSVG_SEG_MOVE, VKSVG_SEG_CUBIC, VKSVG_SEG_CUBIC, VKSVG_SEG_QUAD, VKSVG_SEG_QUAD};
  // Guards the fixed indexes below. It is a lower bound because the number of curves made from the
  // arc is left open.
  ASSERT_GE(e.e.nSegments, 14);
  for (size_t i = 0; i < sizeof types / sizeof *types; ++i) EXPECT_EQ(e.e.pSegments[i].nType, types[i]) << i;
  // The close returns the current point to (10, 10), so 'm 20 0' lands on x = 30 and not 25 or 20.
  EXPECT_DOUBLE_EQ(e.e.pSegments[5].Points[0].x, 30);  // relative move after close starts at the figure start
  EXPECT_DOUBLE_EQ(e.e.pSegments[7].Points[0].x, 34);  // reflected control point: 2 x 33 - 32
  // T mirrors the control point of the preceding Q: 2 x 45 - 40 = 50.
  EXPECT_DOUBLE_EQ(e.e.pSegments[9].Points[0].x, 50);  // reflected quadratic control
  // The final segment is the close, so the line is the one before it. In '1e2-2' the minus sign
  // starts a new number, giving (100, -2).
  const VKSVGSEGMENT& last = e.e.pSegments[e.e.nSegments - 2];
  EXPECT_DOUBLE_EQ(last.Points[0].x, 100);
  EXPECT_DOUBLE_EQ(last.Points[0].y, -2);
  // The arc ends exactly at its end point.
  int arcEnd = -1;
  // H 70 directly follows the arc, so the segment before the first line to x = 70 is the arc's
  // last curve. V 80 also has x = 70, which is why the search stops at the first match.
  for (int i = 0; i < e.e.nSegments; ++i)
    if (e.e.pSegments[i].nType == VKSVG_SEG_LINE && e.e.pSegments[i].Points[0].x == 70) { arcEnd = i - 1; break; }
  ASSERT_GT(arcEnd, 0);
  EXPECT_EQ(e.e.pSegments[arcEnd].nType, VKSVG_SEG_CUBIC);
  EXPECT_NEAR(e.e.pSegments[arcEnd].Points[2].x, 60, 1e-9);
}

TEST(SvgDocument, MergeRenamesClashingIdsAndCopiesAreIndependent) {
  Doc a, b;
  // Both documents use the id 'c' for different clip paths, told apart by their size, and each has
  // a rect that refers to its own.
  ASSERT_EQ(Load(Svg("<clipPath id='c'><rect width='1' height='1'/></clipPath><rect clip-path='url(#c)'/>"), a), 1);
  ASSERT_EQ(Load(Svg("<clipPath id='c'><rect width='2' height='2'/></clipPath><rect clip-path='url(#c)'/>"), b), 1);
  Doc copy;
  // Has to be taken before the merge, since it later shows that merging into the original leaves
  // an earlier copy alone.
  ASSERT_EQ(V_SvgCopyDocument(a.h, &copy.h), 1);
  ASSERT_EQ(V_SvgMergeDocuments(a.h, b.h, 0), 1);
  // A document can't be merged into itself.
  EXPECT_EQ(V_SvgMergeDocuments(a.h, a.h, 0), VK_ERR_INVALID_PARAMETER);
  Selection clips(a.h, "//clipPath");
  ASSERT_EQ(clips.nodes.size(), 2u);
  char id[32];
  ASSERT_EQ(V_SvgGetNodeAttrValue(clips.nodes[1], "id", id, sizeof id), 1);
  EXPECT_STRNE(id, "c");
  // Merged content sits in a group under the root, while the first document's own rect is a direct
  // child of svg. This path therefore finds just the one that was brought in.
  Selection merged(a.h, "/svg/g/rect");
  ASSERT_EQ(merged.nodes.size(), 1u);
  Element e(merged.nodes[0]);
  // The reference follows the rename, so the merged rect is still clipped by its own clip path.
  EXPECT_STREQ(e.e.pszClipRef, id);
  Selection copyClips(copy.h, "//clipPath");
  EXPECT_EQ(copyClips.nodes.size(), 1u);
  HVKSVGITERATOR it = nullptr;
  // A malformed query is reported as a bad parameter and leaves the iterator null.
  EXPECT_EQ(V_SvgSelectNodesA(a.h, "//[", &it), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(it, nullptr);
}

TEST(SvgDocument, BoundsFromSizeViewBoxOrContent) {
  // The view box decides width and height when there is one, and the physical size then sets the
  // resolution: 2550 units over 8.5 in is 300. Without it, lengths convert at 96 per inch, so 72pt
  // becomes 96.
  const struct { const char* attrs; uint32_t valid; double w, h, xres; } cases[] = {
      {"width='8.5in' height='11in' viewBox='0 0 2550 3300'", 1, 2550, 3300, 300},
      {"width='200' height='100'", 1, 200, 100, 96},
      {"width='72pt' height='36pt'", 1, 96, 48, 96},
      {"viewBox='10 20 30 40'", 1, 30, 40, 96},
      {"width='100%' height='100%'", 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Doc d;
    ASSERT_EQ(Load(Svg("<rect x='5' y='6' width='10' height='20'/>", c.attrs), d), 1) << c.attrs;
    VKSVGBOUNDS b{};
    ASSERT_EQ(V_SvgGetBounds(d.h, &b, 0), 1);
    EXPECT_EQ(b.bValid, c.valid) << c.attrs;
    // Percentages give no size of their own, so the bounds have to come from the content, here the
    // rect at (5, 6) measuring 10 x 20.
    if (!c.valid) {
      ASSERT_EQ(V_SvgCalculateBounds(d.h, 0), 1);
      ASSERT_EQ(V_SvgGetBounds(d.h, &b, 0), 1);
      EXPECT_EQ(b.bValid, 1u);
      EXPECT_DOUBLE_EQ(b.dX, 5);
      EXPECT_DOUBLE_EQ(b.dHeight, 20);
      continue;
    }
    EXPECT_DOUBLE_EQ(b.dWidth, c.w) << c.attrs;
    EXPECT_DOUBLE_EQ(b.dHeight, c.h) << c.attrs;
    EXPECT_NEAR(b.dXResolution, c.xres, 1e-9) << c.attrs;
  }
  Doc d;
  // With no view box and no content the base transform is expected to scale by 1 and not to shift.
  ASSERT_EQ(Load(Svg(""), d), 1);
  VK_MATRIX m{};
  ASSERT_EQ(V_SvgGetBaseTransform(d.h, &m), 1);
  EXPECT_EQ(m.m11, 1);
  EXPECT_EQ(m.dx, 0);
}

TEST(SvgDocument, PicturesRoundTripThroughTheSvgEngine) {
  SvgEngineHolder s(64, 64, 96);
  std::vector<uint8_t> px(3 * 3 * 4);
  // The bytes differ from pixel to pixel and row to row, so swapped channels or rows would show
  // up.
  for (size_t i = 0; i < px.size(); ++i) px[i] = uint8_t(i * 7);
  BITMAPHANDLE bm{};
  ASSERT_EQ(V_CreateBitmap(&bm, sizeof bm, VK_MEMORY_CONVENTIONAL, 3, 2, 24, VK_ORDER_BGR, nullptr, VK_VIEW_TOPLEFT,
                           nullptr, 0), 1);
  // Each row takes 9 bytes, three pixels of three; the step of 12 only picks a different part of
  // the pattern.
  for (int y = 0; y < 2; ++y) V_PutBitmapRow(&bm, px.data() + 12 * y, y, 9);
  const vkdrw::RectD dest{4, 5, 30, 20}, all{0, 0, 0, 0};
  ASSERT_EQ(s.e->DrawImage(&bm, &dest, &all, 0.5), 1);
  Selection img(s.tree, "image");
  ASSERT_EQ(img.nodes.size(), 1u);
  Element e(img.nodes[0]);
  EXPECT_DOUBLE_EQ(e.e.dGeometry[2], 30);
  // The opacity is kept on the image element and not mixed into the pixels, which is why the
  // comparison below expects exact colours and full alpha.
  EXPECT_DOUBLE_EQ(e.e.Style.dOpacity, 0.5);
  BITMAPHANDLE out{};
  ASSERT_EQ(V_SvgGetBitmapHandle(&e.e, &out), 1);
  ASSERT_EQ(out.Width, 3);
  ASSERT_EQ(out.Height, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Three bytes per pixel go in and four come out. Rows are addressed through BytesPerLine
      // because they may be padded.
      const uint8_t* src = bm.Data + y * bm.BytesPerLine + 3 * x;
      const uint8_t* got = out.Data + y * out.BytesPerLine + 4 * x;
      EXPECT_EQ(got[0], src[0]);
      EXPECT_EQ(got[1], src[1]);
      EXPECT_EQ(got[2], src[2]);
      EXPECT_EQ(got[3], 255);
    }
  V_FreeBitmap(&out);
  V_FreeBitmap(&bm);

  Doc d;
  // A file reference, data with characters outside the base64 alphabet, and data that passes as
  // base64 but holds no complete picture. The first gets its own error code; the other two count
  // as format errors.
  ASSERT_EQ(Load(Svg("<image href='file:///etc/passwd' width='1' height='1'/>"
                     "<image href='data:image/png;base64,iVBORw0KGgo!!' width='1' height='1'/>"
                     "<image href='data:image/png;base64,iVBORw0KGgoAAAA' width='1' height='1'/>"), d), 1);
  Selection bad(d.h, "image");
  const int32_t want[3] = {VK_ERR_NOT_AVAILABLE, VK_ERR_FORMAT, VK_ERR_FORMAT};
  for (int i = 0; i < 3; ++i) {
    Element be(bad.nodes[size_t(i)]);
    BITMAPHANDLE b{};
    EXPECT_EQ(V_SvgGetBitmapHandle(&be.e, &b), want[i]) << i;
  }
}

TEST(SvgDocument, EnumerationStopsOnTheCallbacksAnswer) {
  Doc d;
  ASSERT_EQ(Load(Svg("<rect/><circle/><line/>"), d), 1);
  int calls = 0;
  // Returning 1 continues the walk; the -77 from the second call ends it and becomes the
  // function's result. The counter travels through the context pointer because a lambda with
  // captures can't convert to a plain function pointer.
  EXPECT_EQ(V_SvgEnumerateElements(d.h, 0, [](HVKSVGNODE, void* c) { return ++*static_cast<int*>(c) == 2 ? -77 : 1; },
                                   &calls), -77);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(V_SvgEnumerateElements(d.h, 0, nullptr, nullptr), VK_ERR_INVALID_PARAMETER);
  EXPECT_EQ(V_SvgGetElementType(nullptr), VK_ERR_INVALID_PARAMETER);
  VKSVGELEMENT wrong{};
  // A size that doesn't match the record must be refused before the element is filled.
  wrong.uStructSize = 3;
  Selection s(d.h, "rect");
  EXPECT_EQ(V_SvgGetElementA(s.nodes[0], &wrong), VK_ERR_RECORD_SIZE);
  EXPECT_EQ(V_SvgIsVorkTextPathHandle(s.nodes[0]), 0);
  EXPECT_EQ(V_SvgFreeNode(s.nodes[0]), 1);  // lent by the iterator: left alone
  // Reading the node again shows that it survived the free call. The handle inside the filled
  // element is a separate one, freed below.
  Element again(s.nodes[0]);
  EXPECT_EQ(again.rc, 1);
  EXPECT_EQ(V_SvgFreeNode(again.e.hNode), 1);
  // Zero-initialised options carry no record size, so saving is refused.
  VKSVGSAVEOPTIONS bad{};
  void* mem = nullptr;
  uint64_t n = 0;
  EXPECT_EQ(V_SvgSaveDocumentMemoryA(d.h, &bad, &mem, &n), VK_ERR_RECORD_SIZE);
  // A path that can't be created has its own code, distinct from the one for a file that can't be
  // opened.
  EXPECT_EQ(V_SvgSaveDocumentA("/nonexistent/dir/out.svg", d.h, 0), VK_ERR_FILE_CREATE);
}
