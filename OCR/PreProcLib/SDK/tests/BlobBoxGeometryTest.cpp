/*
 * Tests the geometry of character boxes on small hand-made shapes: chopping wide boxes into
 * slices, measuring blobs within a band, turning them, and counting black pixels per column. Most
 * shapes are rectangles whose answers can be worked out by hand, and two drawn shapes add a hook
 * and a hole. Outline and polygon forms of a blob are put through the same measurements, and the
 * extents found in one walk over several bands are checked against those found band by band.
 */
#include <gtest/gtest.h>

#include <vector>

#include "ccstruct/blob_box_geometry.h"
#include "page_builders.h"
#include "page_rows_support.h"
#include "textord_fixture.h"

namespace unit_BlobBoxGeometryTest {

namespace {

// Holds a list of boxes together with the blobs they were made from. The boxes merely refer to
// their blobs, so the destructor frees those separately.
struct Row {
  BLOBNBOX_LIST list;
  std::vector<C_BLOB*> blobs;
  ~Row() {
    for (C_BLOB* b : blobs) C_BLOB::destroyer(b);
  }
  BLOBNBOX* Add(C_BLOB* blob) {
    blobs.push_back(blob);
    BLOBNBOX* box = new BLOBNBOX(blob);
    list.append_element(box);
    return box;
  }
  std::vector<BOX16> Boxes() {
    std::vector<BOX16> v;
    for_each_element<BLOBNBOX>(list, [&](BLOBNBOX* b) { v.push_back(b->box); });
    return v;
  }
};

}  // namespace

TEST(BlobBoxGeometry, ChopIntoPitchSlices) {
  {
    Row row;
    BLOBNBOX* c = row.Add(RectBlob(0, 0, 59, 20));
    // Both iterators start on the first element, since the group to be chopped is that single box.
    BLOBNBOX_IT first(&row.list), last(&row.list);
    ASSERT_EQ(1, chop_blob_box(c, &first, &last, FLOAT_POINT{1, 0}, 30));
    EXPECT_EQ(1, row.list.length());  // 59 / 30 < 2: no chop
  }
  Row row;
  BLOBNBOX* c = row.Add(RectBlob(0, 0, 60, 20));
  BLOBNBOX* after = row.Add(RectBlob(100, 0, 110, 20));
  BLOBNBOX_IT first(&row.list), last(&row.list);
  ASSERT_EQ(1, chop_blob_box(c, &first, &last, FLOAT_POINT{1, 0}, 30));
  auto boxes = row.Boxes();
  ASSERT_EQ(3u, boxes.size());
  // The slices are 61 / 2 = 30.5 wide and the cut falls at 29.5. Rounding outward gives 0..30 and
  // 29..60, so neighbouring boxes overlap by one.
  EXPECT_EQ(BOX16(0, 0, 30, 20), boxes[0]);
  EXPECT_EQ(BOX16(29, 0, 60, 20), boxes[1]);
  EXPECT_EQ(after->box, boxes[2]);
  EXPECT_EQ(c, last.data());  // the iterator stays on the group's last box
  BLOBNBOX_IT it(&row.list);
  // Reading the row from its start joins the two pieces into the original box again and stops
  // before the separate box at 100.
  EXPECT_EQ(BOX16(0, 0, 60, 20), box_next_united(&it));
}

TEST(BlobBoxGeometry, ChopOfAGroupSkipsGaps) {
  Row row;
  BLOBNBOX* a = row.Add(RectBlob(0, 0, 20, 30));
  BLOBNBOX* b = row.Add(RectBlob(70, 5, 90, 25));
  a->merge(b);  // the group spans 0 .. 90
  BLOBNBOX_IT first(&row.list), last(&row.list);
  // The group is now two list elements long, so last must stand on b.
  last.forward();
  ASSERT_EQ(1, chop_blob_box(a, &first, &last, FLOAT_POINT{1, 0}, 30));
  auto boxes = row.Boxes();
  // Slices of 91 / 3 from the right: [59.7, 90] holds b, [29.3, 59.7]
  // nothing, [-1, 29.3] a.
  ASSERT_EQ(3u, boxes.size());
  // The x limits come from the rounded slice, 30 and not the blob's own 20, while the y limits
  // come from the blob inside it.
  EXPECT_EQ(BOX16(0, 0, 30, 30), boxes[0]);
  EXPECT_EQ(b->box, boxes[1]);
  EXPECT_EQ(BOX16(59, 5, 90, 25), boxes[2]);
}

TEST(BlobBoxGeometry, OutlineExtents) {
  C_BLOB* blob = RectBlob(10, 5, 20, 15);
  float lo, hi;
  // Measures y between 5 and 15 for the part of the blob whose x lies in 12..14; a rectangle gives
  // its full height.
  outline_blob_y_extent(blob, &lo, &hi, 12, 14);
  EXPECT_EQ(5.0f, lo);
  EXPECT_EQ(15.0f, hi);
  outline_blob_y_extent(blob, &lo, &hi, 30, 40);
  // No part of the blob lies in this band. The limits keep their start values, so low exceeds
  // high, and that is how an empty result is recognised.
  EXPECT_EQ(2147483648.0f, lo);
  EXPECT_EQ(-2147483648.0f, hi);
  outline_blob_x_extent(blob, &lo, &hi, 7, 8);
  EXPECT_EQ(10.0f, lo);
  EXPECT_EQ(20.0f, hi);
  POLY_BLOB* poly = nullptr;
  ASSERT_EQ(1, turned_poly_blob_from_outline_blob(blob, &poly, 10.0f, FLOAT_POINT{1, 0}));
  // The unturned polygon copy must give the same extent as the outline it came from.
  poly_blob_y_extent(poly, &lo, &hi, 12, 14, FLOAT_POINT{1, 0});
  EXPECT_EQ(5.0f, lo);
  EXPECT_EQ(15.0f, hi);
  POLY_BLOB::destroyer(poly);
  C_BLOB::destroyer(blob);
}

TEST(BlobBoxGeometry, ExtentsOfSeveralBandsInOneWalk) {
  // A 'j'-like blob of two outlines: the dot, and a stem with a hook
  // reaching left below (rows count from the bottom of the art).
  TextordFixture f;
  C_BLOB* blob = ArtBlob(&f, {"....##..",
                              "....##..",
                              "........",
                              "....##..",
                              "....##..",
                              "....##..",
                              "....##..",
                              "#...##..",
                              "######..",
                              ".####..."});
  ASSERT_NE(nullptr, blob);
  // Bands as reduced_blob_box asks them, and others: each alone and all
  // together give the same extents.
  const float bands[] = {8.5f, 32767.0f, 2.0f, 32767.0f, -32767.0f, 6.5f, 0.0f, 0.0f,
                         20.0f, 30.0f,  3.0f, 3.0f,     -5.0f,      -1.0f, 1.0f, 2.0f};
  // The array holds pairs of low and high y, so the count is half its length: 8 bands. A limit of
  // 32767 or -32767 leaves that side open, and equal limits form a band of zero height.
  const int count = int(sizeof(bands) / sizeof(bands[0])) / 2;
  std::vector<float> lo(count), hi(count);
  // All bands are answered in a single call; the loop below asks for them one at a time and must
  // get exactly the same floats.
  outline_blob_x_extents(blob, count, bands, lo.data(), hi.data());
  for (int i = 0; i < count; ++i) {
    float l, h;
    outline_blob_x_extent(blob, &l, &h, bands[2 * i], bands[2 * i + 1]);
    EXPECT_EQ(l, lo[i]) << "band " << i;
    EXPECT_EQ(h, hi[i]) << "band " << i;
  }
  // The dot alone lies above 8.5.
  EXPECT_EQ(4.0f, lo[0]);
  EXPECT_EQ(6.0f, hi[0]);
  // Band 3 is the line y = 0 alone. It touches just the bottom edge of the lowest art row, pixels
  // 1..4, which spans x 1 to 5.
  EXPECT_EQ(1.0f, lo[3]);  // the hook's foot on row 0
  EXPECT_EQ(5.0f, hi[3]);
  EXPECT_EQ(0.0f, lo[1]);  // its tip reaches x 0 above row 2
  // As with a single band, low above high marks a band that the blob does not reach.
  EXPECT_GT(lo[4], hi[4]);  // nothing between 20 and 30
  EXPECT_GT(lo[6], hi[6]);  // nor below the blob
  C_BLOB::destroyer(blob);
}

TEST(BlobBoxGeometry, ExtentsOfSeveralBandsForEveryKindOfOutline) {
  // A stepless box outline holds only its start point; an outline taller
  // than the extents' row table is walked point by point.
  CHAIN_OUTLINE_LIST stepless;
  // The box is 3..9 wide, but with no steps to follow the measured extent is 3..3, the x of the
  // start point.
  ASSERT_EQ(1, add_box_outline(BOX16(3, 2, 9, 40), &stepless));
  struct Case {
    const char* name;
    C_BLOB* blob;
    int band;  // one band's extent, by hand
    float lo, hi;
  };
  // The expected values follow from one edge per case: the bottom at y = 5 lies below 6.5 for the
  // clockwise rectangle, and the top at y = 1500 lies between 1499.5 and 1600 for the tall one.
  const Case cases[] = {{"stepless box", new C_BLOB(&stepless, 1.0f, 1.0f), 0, 3.0f, 3.0f},
                        {"clockwise rectangle", RectBlob(10, 5, 20, 15, true), 2, 10.0f, 20.0f},
                        {"taller than the table", RectBlob(-4, -20, 6, 1500), 4, -4.0f, 6.0f}};
  const float bands[] = {8.5f, 32767.0f, 2.0f, 32767.0f, -32767.0f, 6.5f, 40.0f, 40.0f, 1499.5f, 1600.0f, 5.0f, 4.0f};
  const int count = int(sizeof(bands) / sizeof(bands[0])) / 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> lo(count), hi(count);
    outline_blob_x_extents(c.blob, count, bands, lo.data(), hi.data());
    for (int i = 0; i < count; ++i) {
      float l, h;
      // The single-band function is the reference, so both ways must also agree on how an empty
      // band is reported.
      outline_blob_x_extent(c.blob, &l, &h, bands[2 * i], bands[2 * i + 1]);
      EXPECT_EQ(l, lo[i]) << "band " << i;
      EXPECT_EQ(h, hi[i]) << "band " << i;
    }
    EXPECT_EQ(c.lo, lo[c.band]);
    EXPECT_EQ(c.hi, hi[c.band]);
    EXPECT_GT(lo[5], hi[5]);  // a band upside down holds nothing
    C_BLOB::destroyer(c.blob);
  }
}

TEST(BlobBoxGeometry, TurnedCopies) {
  C_BLOB* blob = RectBlob(10, 5, 20, 15);
  // The vector is the cosine and sine of the turn, so (x, y) becomes (-y, x).
  FLOAT_POINT quarter{0, 1};  // 90 degrees anticlockwise
  C_BLOB* turned = nullptr;
  ASSERT_EQ(1, turned_outline_blob_copy(blob, &turned, quarter));
  // y 5..15 becomes x -15..-5, and x 10..20 becomes y 10..20. The area of 100 must survive the
  // turn with its sign.
  EXPECT_EQ(BOX16(-15, 10, -5, 20), turned->bounding_box());
  EXPECT_EQ(100, turned->area());
  POLY_BLOB* poly = nullptr;
  ASSERT_EQ(1, turned_poly_blob_from_outline_blob(blob, &poly, 10.0f, quarter));
  EXPECT_NEAR(100.0f, poly->area(), 1e-3);
  POLY_BLOB* again = nullptr;
  // Turning by minus 90 degrees undoes the first turn, so the y extent is 5..15 again. The
  // coordinates went through float arithmetic, hence the tolerance.
  ASSERT_EQ(1, turned_poly_blob_copy(poly, &again, FLOAT_POINT{0, -1}));  // back
  float lo, hi;
  poly_blob_y_extent(again, &lo, &hi, 10, 20, FLOAT_POINT{1, 0});
  EXPECT_NEAR(5.0f, lo, 1e-4);
  EXPECT_NEAR(15.0f, hi, 1e-4);
  POLY_BLOB::destroyer(again);
  POLY_BLOB::destroyer(poly);
  C_BLOB::destroyer(turned);
  C_BLOB::destroyer(blob);
}

TEST(BlobBoxGeometry, ProjectionCountsBlackPixelsPerColumn) {
  TextordFixture f;
  // The same rectangle is counted once from its outline and once from its polygon copy; setting
  // polygon_blob is the sole difference between the passes.
  for (bool polygonal : {false, true}) {
    C_BLOB* blob = RectBlob(10, 5, 20, 15);
    BLOBNBOX* box = new BLOBNBOX(blob);
    POLY_BLOB* poly = nullptr;
    if (polygonal) {
      ASSERT_EQ(1, turned_poly_blob_from_outline_blob(blob, &poly, 10.0f, FLOAT_POINT{1, 0}));
      box->polygon_blob = poly;
    }
    TO_ROW row(&box, 15, 5, 10);
    ASSERT_EQ(1, compute_projection(&f.instance, &row));
    // The projection reaches ten columns past the blob on both sides, and those columns must read
    // 0.
    EXPECT_EQ(0, row.projection_left);
    EXPECT_EQ(30, row.projection_right);
    // Columns are pixels, so a blob from x 10 to 20 fills columns 10..19 with 10 each, and column
    // 20 is already empty.
    for (int x = 0; x <= 30; ++x) EXPECT_EQ(x >= 10 && x < 20 ? 10 : 0, row.projection.pile_count(x)) << x << polygonal;
    if (poly) POLY_BLOB::destroyer(poly);
    C_BLOB::destroyer(blob);
  }
  // A hole takes its pixels away again.
  f.instance.size_statistics = false;
  auto art = BlankArt(12, 12);
  FillArt(&art, 1, 1, 10, 10);
  // Clears a square of 4 x 4 pixels inside the 10 x 10 one, over columns 4..7.
  FillArt(&art, 4, 4, 4, 4, '.');
  ASSERT_EQ(1, f.Nest(art));
  // This blob comes from the fixture's list, so it is not destroyed here as the rectangles above
  // are.
  BLOBNBOX* box = new BLOBNBOX(f.block_blobs.first_blob());
  TO_ROW row(&box, 11, 1, 10);
  ASSERT_EQ(1, compute_projection(&f.instance, &row));
  EXPECT_EQ(10, row.projection.pile_count(2));
  // Column 5 runs through the hole: 10 - 4 = 6. Column 2 misses it and keeps the full 10.
  EXPECT_EQ(6, row.projection.pile_count(5));
}

}  // namespace unit_BlobBoxGeometryTest
