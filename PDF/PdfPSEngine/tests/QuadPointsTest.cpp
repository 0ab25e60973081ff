// QuadPoints are taken up to what a page can show: at most 4096 quads,
// every coordinate ending at the page's box grown by its own size each way
// (three largest pages around the origin without a page).
#include <gtest/gtest.h>

#include <mupdf/fitz.h>
#include <mupdf/pdf.h>

#include <string>

#include "PdfAnnotAppearance.h"
#include "PdfFixtures.h"

namespace {

using pdf_fixtures::ScopedContext;

std::string Quads(int count, const char* quad) {
  std::string all = "[";
  for (int i = 0; i < count; ++i) all += std::string(quad) + " ";
  return all + "]";
}

TEST(QuadPoints, BoundedByCountAndThePagesReach) {
  ScopedContext sc;
  fz_context* ctx = sc.ctx;
  pdf_document* doc = pdf_create_document(ctx);
  pdf_obj* page = pdf_fixtures::ParsePdfObject(ctx, doc, "<< /Type /Page /MediaBox [0 0 612 792] >>");
  const char* const kQuad = "0 20 100 20 0 0 100 0";
  const struct {
    std::string points;
    bool onPage;
    int count;  // points taken, 0 when refused
  } cases[] = {
      {"[0 20 100 20 0 0 100 0]", true, 4},
      {"[-600 20 1200 20 -600 -780 1200 -780]", true, 4},     // a page's width and height beyond
      {"[-700 20 100 20 0 0 100 0]", true, 4},                 // past the reach on the left
      {"[0 20 100 20 0 0 100 1600]", true, 4},                 // past the reach at the top
      {"[0 0.0001 9000000 0.0001 0 0 9000000 0]", true, 4},   // a quad millions of points long
      {"[0 0.0001 9000000 0.0001 0 0 9000000 0]", false, 4},
      {"[0 20 30000 20 0 0 30000 0]", false, 4},               // no page: three largest pages
      {"[0 20 100000000000 20 0 0 100 0]", true, 0},          // no usable number
      {"[0 20 100 20 0 0 100]", true, 0},                      // not whole quads
      {Quads(4096, kQuad), true, 4 * 4096},
      {Quads(4097, kQuad), true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.points.substr(0, 60));
    pdf_obj* annot = pdf_fixtures::ParsePdfObject(ctx, doc, ("<< /Subtype /Squiggly /QuadPoints " + c.points + " >>").c_str());
    ASSERT_NE(nullptr, annot);
    if (c.onPage) pdf_dict_put(ctx, annot, PDF_NAME(P), page);
    int count = -1;
    float* points = read_quad_points(ctx, annot, &count);
    EXPECT_EQ(c.count, count);
    EXPECT_EQ(c.count > 0, points != nullptr);
    // Every point within the reach: 612 x 792 around the page, 14,400 around three pages.
    const fz_rect reach = c.onPage ? fz_make_rect(-612, -792, 1224, 1584) : fz_make_rect(-14400, -14400, 28800, 28800);
    for (int i = 0; i < count; ++i) {
      EXPECT_GE(points[2 * i], reach.x0);
      EXPECT_LE(points[2 * i], reach.x1);
      EXPECT_GE(points[2 * i + 1], reach.y0);
      EXPECT_LE(points[2 * i + 1], reach.y1);
    }
    if (c.count == 4 && c.points.find("9000000") != std::string::npos) EXPECT_FLOAT_EQ(reach.x1, points[2]);
    fz_free(ctx, points);
    pdf_drop_obj(ctx, annot);
  }
  pdf_drop_obj(ctx, page);
  pdf_drop_document(ctx, doc);
}

}  // namespace
