// Floating objects drawn in the two passes: shapes by type, the header
// story, pictures from temporary files (rotated, cropped, never loaded with
// the draw flag 0), text boxes, group children with linked text-box chains,
// WordArt and freeforms.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "ShapeDrawHarness.h"
#include "vkbitmap.h"
#include "vkkrn_memory.h"

namespace {

// Draws one floating object at a time into a recording engine and checks the calls that come out.
// Most tests edit the fixture's anchor, object, page or layout records, call Draw(), then read the
// recording back through OfKind() or Recorded(); PictureFiles calls the picture loader directly
// instead. Pictures go through FakeLoad, which notes what it was given in the global g_loads, so
// SetUp must reset that before a test. Positions are layout pixels at 150 dpi, where 960 twips
// make 100 pixels, and the usual object box is 200 x 100 at (100, 50).
struct Loads {
  int calls = 0;
  // What FakeLoad returns. With anything but 1 it leaves the bitmap handle untouched, as a decoder
  // that fails would.
  int answer = 1;
  std::vector<uint8_t> bytes;
  int32_t format = 0;
};
Loads g_loads;

// Matches the layout's loadFromMemory signature. It copies the bytes, so a test can compare them
// after the caller has released its buffer, and it decodes nothing: on success the result is an 8
// x 4 bitmap of 24 bits whatever the data holds.
int FakeLoad(const void* data, BITMAPHANDLE* bitmap, uint32_t, int32_t, int32_t, uint64_t length, FilterLoadOptions*,
             FilterFileInfo* info) {
  ++g_loads.calls;
  g_loads.bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  // -1 marks a call that came without file information, which no test expects as a format.
  g_loads.format = info ? info->Format : -1;
  if (g_loads.answer != 1) return g_loads.answer;
  return V_CreateBitmap(bitmap, sizeof(BITMAPHANDLE), VK_MEMORY_CONVENTIONAL, 8, 4, 24, VK_ORDER_BGR, nullptr,
                        VK_VIEW_TOPLEFT, nullptr, 0);
}

std::string TempFile(const std::string& name, const std::string& bytes) {
  // The process id keeps test processes that run at the same time from writing each other's files.
  const std::string path = ::testing::TempDir() + "shape_draw_" + std::to_string(getpid()) + "_" + name;
  // The temporary stream closes at the end of this statement, so the bytes are on disk before the
  // path is returned.
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

class ShapeDraw : public ShapeDrawTest {
 protected:
  // The counters are global and would carry over from the previous test, so they start afresh
  // here. The loader is set after the base SetUp, so the base cannot overwrite it.
  void SetUp() override {
    ShapeDrawTest::SetUp();
    g_loads = Loads{};
    layout.loadFromMemory = FakeLoad;
  }
  // Turns the fixture's object into a picture frame that names a file. The path goes into a fixed
  // array, so snprintf cuts an overlong one instead of writing past the end.
  void Picture(const std::string& path, int32_t format = 75) {
    anchor.shapeType = kDocPictureFrame;
    object.pictureFormat = format;
    std::snprintf(object.pictureFile, sizeof object.pictureFile, "%s", path.c_str());
  }
};

// One row of the pass table: where the object lies, which pass is drawn, and whether a rectangle
// should come out.
struct PassCase {
  uint8_t behindText;
  int32_t pass, drawFlag, header;
  bool drawn;
};

class ShapePasses : public ShapeDraw, public ::testing::WithParamInterface<PassCase> {};

TEST_P(ShapePasses, AMainStoryObjectDrawsOnlyInItsPassAndAHeaderObjectInBoth) {
  const PassCase& c = GetParam();
  object.behindText = c.behindText;
  // The copy is taken after the shape is set up and lives on this test's stack; the layout only
  // points to it, so it must outlast Draw().
  DocShapeRecord header = anchor;
  if (c.header) {
    page.inMarginal = 1;
    story.firstCp = 40;
    header.cp = 40;  // the character index plus the story's first position
    // With the main story's list emptied, a rectangle can only come from the header list.
    layout.mainAnchors = nullptr;
    layout.mainAnchorCount = 0;
    layout.headerAnchors = &header;
    layout.headerAnchorCount = 1;
  }
  // Draw() takes the pass first and the draw flag second, the reverse of DocShapes_DrawShape. An
  // object left out of a pass is still a success, so the result is 1 in all rows.
  ASSERT_EQ(Draw(c.pass, c.drawFlag), 1);
  const std::vector<Drawn> rects = OfKind(2);
  ASSERT_EQ(rects.size(), c.drawn ? 1u : 0u);
  // Without this return the checks below would index an empty vector.
  if (!c.drawn) return;
  EXPECT_DOUBLE_EQ(rects[0].rect[0], 100);
  EXPECT_DOUBLE_EQ(rects[0].rect[1], 50);
  EXPECT_DOUBLE_EQ(rects[0].rect[2], 200);
  EXPECT_DOUBLE_EQ(rects[0].rect[3], 100);
  EXPECT_EQ(rects[0].brushColour, 0xFF00FF00u);
  EXPECT_EQ(rects[0].penColour, 0xFF0000FFu);
}

// In the main story, behindText 0 draws in pass 0 and behindText 1 in pass 1. In a header the pass
// makes no difference, so {1, 0, 1, 1} draws although its main-story twin {1, 0, 1, 0} does not.
// Draw flag 0 suppresses both kinds.
INSTANTIATE_TEST_SUITE_P(Passes, ShapePasses,
                         ::testing::Values(PassCase{0, 0, 1, 0, true}, PassCase{0, 1, 1, 0, false},
                                           PassCase{1, 1, 1, 0, true}, PassCase{1, 0, 1, 0, false},
                                           PassCase{0, 0, 0, 0, false}, PassCase{1, 0, 1, 1, true},
                                           PassCase{0, 1, 1, 1, true}, PassCase{0, 0, 0, 1, false}));

TEST_F(ShapeDraw, NothingIsDrawnInTextOutputOrWithoutAFloatingObject) {
  page.textOutput = 1;
  EXPECT_EQ(Draw(), 1);
  page.textOutput = 0;
  // A character can carry its extra record without an object in it; that is nothing to draw, not
  // an error.
  objectExtra.object = nullptr;
  EXPECT_EQ(Draw(), 1);
  EXPECT_EQ(DocShapes_DrawShape(&page, &target, &story, 7, 1, 0), 1);
  EXPECT_TRUE(Recorded().empty());
  // A missing page is reported as an error, unlike the cases above, which succeed without drawing.
  EXPECT_EQ(DocShapes_DrawShape(nullptr, &target, &story, 0, 1, 0), VK_ERR_NULL_POINTER);
}

// A negative answer asks for a stop. The value -100 must come back from Draw() unchanged, so that
// callers can tell a stop from other failures.
int Stop(int32_t, void*) { return -100; }

TEST_F(ShapeDraw, TheStatusCallbackStopsTheObjectBeforeItIsDrawn) {
  status.Callback = Stop;
  page.status = &status;
  EXPECT_EQ(Draw(), -100);
  EXPECT_TRUE(Recorded().empty());
}

TEST_F(ShapeDraw, AnEmptyTextBoxDrawsNoFrameAndAFullOneLaysItsTextIntoTheBox) {
  anchor.shapeType = 202;
  // The text range is half open, so equal ends mean no text. Both the frame and the paragraph call
  // are then left out.
  anchor.style.textFirst = anchor.style.textLast = 3;
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(Recorded().empty());
  EXPECT_TRUE(Paragraphs().calls.empty());

  // Characters 2 to 6 are the text: the first position is included, and 7 is the limit.
  anchor.style.textFirst = 2;
  anchor.style.textLast = 7;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(OfKind(2).size(), 1u);
  ASSERT_EQ(Paragraphs().calls.size(), 1u);
  const ParagraphCall& call = Paragraphs().calls[0];
  EXPECT_EQ(call.first, 2);
  EXPECT_EQ(call.limit, 7);
  EXPECT_EQ(call.mode, 0);
  // Default margins: 0.1 inch at the sides, 0.05 inch above and below.
  EXPECT_DOUBLE_EQ(call.box[0], 115);
  // The call's box is left, top, right, bottom, unlike a recorded rectangle, which holds a width
  // and height. At 150 dpi the margins are 15 and 7.5 pixels: 100 + 15 = 115, 50 + 7.5 = 57.5, 300
  // - 15 = 285 and 150 - 7.5 = 142.5.
  EXPECT_DOUBLE_EQ(call.box[1], 57.5);
  EXPECT_DOUBLE_EQ(call.box[2], 285);
  EXPECT_DOUBLE_EQ(call.box[3], 142.5);
  // The text-box story's characters are the layout's: none takes the box.
  for (int32_t i = 0; i <= 8; ++i) EXPECT_EQ(boxChars[i].extra, nullptr) << i;
  // The flag is only for the time the box's text is laid out. Left on, it would make later
  // paragraphs of the page look like text-box text.
  EXPECT_EQ(page.textBoxOn, 0);
  // The drawing keeps the anchor's own margins unset for the next page drawn.
  EXPECT_EQ(anchor.style.textLeft, -1);
}

// The flip swaps the line's ends from side to side: it runs from (300, 50) to (100, 150). The
// arrowheads belong to the ends, not to the sides, so the end head moves left with the end.
TEST_F(ShapeDraw, AFlippedLineRunsRightToLeftWithItsEndArrowheadAtTheLeft) {
  anchor.shapeType = 20;
  anchor.style.flipH = 1;
  anchor.style.endArrow = 1;
  anchor.style.startArrow = 5;
  ASSERT_EQ(Draw(), 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), 3u);  // the line, a triangle, the open head
  // Each end of the 2-pixel line stops where its head covers it: heads on
  // thin lines are sized as for 2 points (12.5 pixels here), so the line
  // stops 2 pixels short of each tip.
  const double ux = -200 / std::sqrt(200.0 * 200 + 100 * 100), uy = 100 / std::sqrt(200.0 * 200 + 100 * 100);
  EXPECT_EQ(all[0].kind, 1u);
  // The unit vector (ux, uy) is about (-0.894, 0.447), so the line starts near (298.2, 50.9) and
  // ends near (101.8, 149.1).
  EXPECT_NEAR(all[0].p1[0], 300 + 2 * ux, 1e-9);
  EXPECT_NEAR(all[0].p1[1], 50 + 2 * uy, 1e-9);
  EXPECT_NEAR(all[0].p2[0], 100 - 2 * ux, 1e-9);
  EXPECT_NEAR(all[0].p2[1], 150 - 2 * uy, 1e-9);
  // Heads are recorded as polygons, the end's before the start's, with the tip as the first point.
  // Three points give 6 numbers for the triangle, six give 12 for the open head.
  ASSERT_EQ(all[1].kind, 7u);
  ASSERT_EQ(all[1].points.size(), 6u);
  EXPECT_DOUBLE_EQ(all[1].points[0], 100);
  EXPECT_DOUBLE_EQ(all[1].points[1], 150);
  ASSERT_EQ(all[2].kind, 7u);
  ASSERT_EQ(all[2].points.size(), 12u);
  EXPECT_DOUBLE_EQ(all[2].points[0], 300);
  EXPECT_DOUBLE_EQ(all[2].points[1], 50);
}

// A rotation in degrees, and whether the shape's box should have its width and height exchanged
// for it.
struct TurnCase {
  double rotation;
  bool turned;
};

class ShapeTurns : public ShapeDraw, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(ShapeTurns, APresetKeepsItsBoxUpTo45DegreesAndTurnsItBeyond) {
  anchor.shapeType = 4;
  anchor.style.rotation = GetParam().rotation;
  ASSERT_EQ(Draw(), 1);
  const std::vector<Drawn> paths = OfKind(10);
  ASSERT_FALSE(paths.empty());
  const Drawn& p = paths[0];
  EXPECT_TRUE(p.hasMatrix);
  // The stored box is that of the turned shape. Beyond 45 degrees from the horizontal the outline
  // is built 100 wide and 200 high, then rotated by the matrix.
  const double w = GetParam().turned ? 100 : 200, h = GetParam().turned ? 200 : 100;
  // The extent is measured on points recorded before the matrix applies. At 44 degrees the rotated
  // outline would be about 213 pixels wide, not 200.
  EXPECT_NEAR(p.MaxX() - p.MinX(), w, 0.5);
  EXPECT_NEAR(p.MaxY() - p.MinY(), h, 0.5);
  // Turned about its centre.
  EXPECT_NEAR((p.MaxX() + p.MinX()) / 2, 200, 0.5);
  EXPECT_NEAR((p.MaxY() + p.MinY()) / 2, 100, 0.5);
  // The transform is restored after the shape.
  VK_MATRIX m{};
  // A transform left behind would rotate whatever is drawn next on the page.
  ASSERT_EQ(engine->GetTransform(&m), 1);
  EXPECT_TRUE(V_Matrix_IsIdentity(&m));
}

// The angle is first brought into one turn: 32768 is 91 turns and 8 degrees, and -32768 is 8
// degrees the other way, so neither exchanges the sides. 180 lies within 45 degrees of the
// horizontal again, while 270 and -90 are upright.
INSTANTIATE_TEST_SUITE_P(Rotations, ShapeTurns,
                         ::testing::Values(TurnCase{44, false}, TurnCase{46, true}, TurnCase{-90, true},
                                           TurnCase{180, false}, TurnCase{270, true}, TurnCase{32768, false},
                                           TurnCase{-32768, false}));

TEST_F(ShapeDraw, RotatedRectanglesAndEllipsesTurnLikeThePresets) {
  for (int32_t type : {1, 2, 3}) {
    // Clears the previous type's call, so that the count of one below holds for each type by
    // itself.
    ClearRecordingAndCalls();
    anchor.shapeType = type;
    anchor.style.rotation = 60;
    ASSERT_EQ(Draw(), 1);
    const std::vector<Drawn> all = Recorded();
    ASSERT_EQ(all.size(), 1u) << type;
    EXPECT_EQ(all[0].kind, static_cast<uint32_t>(type == 1 ? 2 : type == 2 ? 3 : 4));
    EXPECT_TRUE(all[0].hasMatrix);
    // 60 degrees turns the 200 x 100 box about its centre (200, 100).
    EXPECT_DOUBLE_EQ(all[0].rect[0], 150);
    // The exchanged box keeps its centre: x = 200 - 100 / 2 = 150 and y = 100 - 200 / 2 = 0, with
    // width 100 and height 200.
    EXPECT_DOUBLE_EQ(all[0].rect[1], 0);
    EXPECT_DOUBLE_EQ(all[0].rect[2], 100);
    EXPECT_DOUBLE_EQ(all[0].rect[3], 200);
  }
}

TEST_F(ShapeDraw, APictureRotatedAQuarterIsDrawnInItsTurnedBox) {
  const std::string path = TempFile("turned.png", "picture bytes");
  Picture(path);
  // A picture takes its angle from the floating object, where the presets above take it from the
  // anchor's style.
  object.rotation = 90;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(g_loads.calls, 1);
  // The format reaches the loader through the file information, unchanged from the object's
  // record.
  EXPECT_EQ(g_loads.format, 75);
  const std::vector<Drawn> images = OfKind(14);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_DOUBLE_EQ(images[0].dest[0], 150);
  EXPECT_DOUBLE_EQ(images[0].dest[1], 0);
  EXPECT_DOUBLE_EQ(images[0].dest[2], 100);
  EXPECT_DOUBLE_EQ(images[0].dest[3], 200);
  EXPECT_TRUE(images[0].hasMatrix);
  std::remove(path.c_str());
}

TEST_F(ShapeDraw, AnUnturnedPictureFillsItsBoxBehindAndTheDrawFlagZeroLoadsNothing) {
  const std::string path = TempFile("plain.png", "picture bytes");
  Picture(path);
  object.fillBehind = 1;
  // The record keeps the colour as a signed number; the cast keeps all 32 bits, including the
  // opacity in the top byte.
  object.fillColor = static_cast<int32_t>(0xFF336699u);
  object.hasCrop = 1;
  object.cropLeft = 0.25f;
  // The draw flag and the pass are checked before the file is read. Decoding a picture that is not
  // to be drawn would cost time on each page walk.
  ASSERT_EQ(Draw(0, 0), 1);
  EXPECT_EQ(g_loads.calls, 0);
  EXPECT_TRUE(Recorded().empty());
  ASSERT_EQ(Draw(1, 1), 1);  // the other pass
  EXPECT_EQ(g_loads.calls, 0);
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(g_loads.calls, 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), 2u);
  // The fill has to come first, or it would cover the picture.
  EXPECT_EQ(all[0].kind, 2u);
  EXPECT_EQ(all[0].brushColour, 0xFF336699u);
  EXPECT_EQ(all[1].kind, 14u);
  // The crop takes a quarter off the source only. The kept part is stretched over the full box, so
  // the destination is still at x = 100 and 200 wide.
  EXPECT_DOUBLE_EQ(all[1].dest[0], 100);
  EXPECT_DOUBLE_EQ(all[1].dest[2], 200);
  EXPECT_FALSE(all[1].hasMatrix);
  std::remove(path.c_str());
}

// The two colour switches of a picture and the bits per pixel its bitmap should have when it
// reaches the engine.
struct ColourCase {
  int32_t grayscale, bilevel, bits;
};

class PictureColours : public ShapeDraw, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(PictureColours, GreyAndBlackAndWhitePicturesAreConvertedBeforeTheyAreDrawn) {
  const std::string path = TempFile("colours.png", "picture bytes");
  Picture(path);
  object.grayscale = GetParam().grayscale;
  object.bilevel = GetParam().bilevel;
  object.hasCrop = 1;
  object.cropLeft = object.cropRight = 0.25f;  // 8 pixels wide, 4 of them kept
  ASSERT_EQ(Draw(), 1);
  const std::vector<Drawn> images = OfKind(14);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].bitmapBits, GetParam().bits);
  std::remove(path.c_str());
}

// The fake picture has 24 bits and keeps them when neither switch is on. Grey gives 8 bits, black
// and white 1, and black and white wins when both are set.
INSTANTIATE_TEST_SUITE_P(Modes, PictureColours,
                         ::testing::Values(ColourCase{0, 0, 24}, ColourCase{1, 0, 8}, ColourCase{0, 1, 1},
                                           ColourCase{1, 1, 1}));

TEST_F(ShapeDraw, PicturesTheHostCannotDecodeOrWhoseFileIsGoneAreSkipped) {
  // No such file is written, so the loader must not be called at all, and the page still succeeds.
  Picture(::testing::TempDir() + "no_such_picture.png");
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(g_loads.calls, 0);
  const std::string path = TempFile("pict.pct", "PICT");
  Picture(path, 56);
  // Here the file is read and the loader refuses it. The picture is dropped, but the result stays
  // 1 so that the rest of the page can be drawn.
  g_loads.answer = VK_ERR_NOT_AVAILABLE;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(g_loads.calls, 1);
  EXPECT_TRUE(OfKind(14).empty());
  std::remove(path.c_str());
}

// An empty name stands for a file that does not exist. The fields from format on give the input,
// the loader's answer, and the expected result, call count and presence of a bitmap.
struct LoadCase {
  std::string name, bytes;
  int32_t format;
  int answer;
  int32_t result;
  int calls;
  bool bitmap;
};

class PictureFiles : public ShapeDraw, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(PictureFiles, LoadingATemporaryPictureFile) {
  const LoadCase& c = GetParam();
  const std::string path = c.name.empty() ? ::testing::TempDir() + "missing.bin" : TempFile(c.name, c.bytes);
  g_loads.answer = c.answer;
  // Zeroed, so that the allocation flag is meaningful even when no bitmap was made.
  BITMAPHANDLE bitmap{};
  EXPECT_EQ(DocShapes_LoadPictureFile(FakeLoad, &bitmap, c.format, path.c_str()), c.result);
  EXPECT_EQ(g_loads.calls, c.calls);
  EXPECT_EQ((bitmap.Flags & VK_BMF_ALLOCATED) != 0, c.bitmap);
  // Format 6 is stored as a DIB without its file header. The loading puts the 14 bytes that begin
  // with "BM" in front, so the 40 bytes of the case arrive as 54; other formats arrive byte for
  // byte.
  if (c.format == 6 && c.calls) {
    ASSERT_EQ(g_loads.bytes.size(), c.bytes.size() + 14);
    EXPECT_EQ(g_loads.bytes[0], 'B');
    EXPECT_EQ(g_loads.bytes[1], 'M');
  } else if (c.calls) {
    EXPECT_EQ(std::string(g_loads.bytes.begin(), g_loads.bytes.end()), c.bytes);
  }
  // On success the bitmap belongs to the caller, who must free it.
  if (bitmap.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&bitmap);
  if (!c.name.empty()) std::remove(path.c_str());
}

// A missing or empty file gives 1 without a bitmap, and a refusal with VK_ERR_NOT_AVAILABLE gives
// 2. A result of 1 therefore does not prove that there is a picture; the bitmap's flag must be
// checked.
INSTANTIATE_TEST_SUITE_P(
    Files, PictureFiles,
    ::testing::Values(LoadCase{"", "", 75, 1, 1, 0, false}, LoadCase{"empty.png", "", 75, 1, 1, 0, false},
                      LoadCase{"good.png", "png bytes", 75, 1, 1, 1, true},
                      LoadCase{"pict.pct", "pict", 56, VK_ERR_NOT_AVAILABLE, 2, 1, false},
                      LoadCase{"meta.emf", "emf bytes", 116, 1, 1, 1, true},
                      LoadCase{"dib.bmp", std::string(40, '\x01'), 6, 1, 1, 1, true}));

// A group of three linked text boxes stored out of chain order (C, A, B).
class LinkedBoxes : public ShapeDraw {
 protected:
  void SetUp() override {
    ShapeDraw::SetUp();
    anchor.shapeType = 1;
    // The group's own shape paints neither line nor fill, so the rectangles recorded are the
    // children's frames alone.
    anchor.style.lineOn = 0;
    anchor.style.fillKind = 0;
    anchor.hasGroups = 1;
    anchor.childCapacity = 3;
    anchor.children = children;
    // Read by column: C has id 3 and follows 2, A has id 1 and leads to 2, B has id 2 and sits
    // between 1 and 3. 0 means no neighbour.
    const int32_t ids[3] = {3, 1, 2}, next[3] = {0, 2, 3}, prev[3] = {2, 0, 1};
    for (int i = 0; i < 3; ++i) {
      DocShapeOutput& c = children[i];
      c.present = 1;
      c.shapeType = 202;
      c.shapeId = ids[i];
      c.prevTextBox = prev[i];
      ResetStyle(&c.style);
      c.style.nextTextBox = next[i];
      c.style.textFirst = c.style.textLast = 9;  // no text of their own
      // Child rectangles are left, top, right, bottom in twips within the group, so each box is
      // 100 pixels wide and starts where the one before it in storage ends.
      c.rect[0] = 960 * i;
      c.rect[2] = 960 * i + 960;
      c.rect[3] = 960;
    }
    children[1].style.textFirst = 0;  // A holds the chain's text
    children[1].style.textLast = 8;
  }
  DocShapeOutput children[3]{};
};

TEST_F(LinkedBoxes, EachBoxIsDrawnOnceInChainOrderAndContinuesThePreviousOne) {
  // The paragraph double takes three characters per box, so the chain's 8 characters split into
  // 0-2, 3-5 and 6-7.
  Paragraphs().fits = 3;
  ASSERT_EQ(Draw(), 1);
  const std::vector<ParagraphCall>& calls = Paragraphs().calls;
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].first, 0);
  EXPECT_EQ(calls[1].first, 3);
  EXPECT_EQ(calls[2].first, 6);
  for (const ParagraphCall& c : calls) {
    // The limit is that of A's text in all three calls; the later boxes' own empty ranges are not
    // used.
    EXPECT_EQ(c.limit, 8);
    EXPECT_EQ(c.chain, 1);
    EXPECT_EQ(c.groupChild, 1);
  }
  // A at x = 100 + 100, B at 300, C at 100: frames in chain order.
  const std::vector<Drawn> frames = OfKind(2);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_DOUBLE_EQ(frames[0].rect[0], 200);
  EXPECT_DOUBLE_EQ(frames[1].rect[0], 300);
  EXPECT_DOUBLE_EQ(frames[2].rect[0], 100);
  // Both marks are set only while the children are drawn and must be cleared for the text that
  // follows on the page.
  EXPECT_EQ(page.textBoxChain, 0);
  EXPECT_EQ(page.groupChild, 0);
}

TEST_F(LinkedBoxes, ChainsThatLoopOrNameThemselvesEndWithEveryBoxDrawnOnce) {
  // Now no box is without a predecessor, so there is no head to start from. Each box must still
  // appear once, and following the links must end.
  children[0].style.nextTextBox = 1;  // C -> A: a loop
  children[1].prevTextBox = 3;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(OfKind(2).size(), 3u);
  EXPECT_EQ(Paragraphs().calls.size(), 1u);  // only A has text; the others get none once the text fit

  ClearRecordingAndCalls();
  // The shortest loop: each box is its own neighbour on both sides.
  for (DocShapeOutput& c : children) c.style.nextTextBox = c.prevTextBox = c.shapeId;
  ASSERT_EQ(Draw(), 1);
  EXPECT_EQ(OfKind(2).size(), 3u);
}

TEST_F(ShapeDraw, AFlippedGroupLineEndsWithItsArrowheadAtTheLeft) {
  anchor.shapeType = 1;
  anchor.style.lineOn = 0;
  anchor.style.fillKind = 0;
  anchor.hasGroups = 1;
  DocShapeOutput child{};
  child.present = 1;
  child.shapeType = 20;
  child.shapeId = 7;
  ResetStyle(&child.style);
  child.style.flipH = 1;
  child.style.endArrow = 2;
  // 960 x 480 twips make 100 x 50 pixels, so the flipped line runs from (200, 50) to (100, 100).
  child.rect[2] = 960;
  child.rect[3] = 480;
  anchor.children = &child;
  anchor.childCapacity = 1;
  ASSERT_EQ(Draw(), 1);
  const std::vector<Drawn> all = Recorded();
  ASSERT_EQ(all.size(), 2u);
  // The line stops 2 pixels short of the head's tip at the left.
  const double ux = -100 / std::sqrt(100.0 * 100 + 50 * 50), uy = 50 / std::sqrt(100.0 * 100 + 50 * 50);
  // There is no head at the start, so this end is not shortened and is exact.
  EXPECT_DOUBLE_EQ(all[0].p1[0], 200);
  EXPECT_DOUBLE_EQ(all[0].p1[1], 50);
  EXPECT_NEAR(all[0].p2[0], 100 - 2 * ux, 1e-9);
  EXPECT_NEAR(all[0].p2[1], 100 - 2 * uy, 1e-9);
  ASSERT_EQ(all[1].kind, 7u);
  ASSERT_EQ(all[1].points.size(), 8u);  // the notched stealth head
  EXPECT_DOUBLE_EQ(all[1].points[0], 100);
  EXPECT_DOUBLE_EQ(all[1].points[1], 100);
}

// Copies at most 63 units into one static buffer and passes the count out; no terminator is
// written. The next call overwrites the text, so only one result can be in use at a time.
uint16_t* Units(const char16_t* text, int32_t* length) {
  static uint16_t buffer[64];
  int32_t n = 0;
  while (text[n] && n < 63) buffer[n] = static_cast<uint16_t>(text[n]), ++n;
  *length = n;
  return buffer;
}

TEST_F(ShapeDraw, StretchedWordArtFillsItsBoxHeightAndIsScaledToItsWidth) {
  anchor.shapeType = 136;
  DocWordArtText w{};
  anchor.style.wordArt = &w;
  w.text = Units(u"WordArt", &w.textLength);
  w.stretch = 1;
  const char16_t face[] = u"Liberation Sans";
  // The name has no terminator either; its length is counted along with the copy.
  for (int i = 0; face[i]; ++i) w.fontName[i] = face[i], w.fontNameLength = i + 1;
  anchor.style.fillColor = 0x0000FF;
  anchor.style.fillOpacity = 0.5;
  ASSERT_EQ(Draw(), 1);
  const std::vector<Drawn> texts = OfKind(12);
  ASSERT_EQ(texts.size(), 1u);
  const Drawn& t = texts[0];
  EXPECT_EQ(t.text, "WordArt");
  // Opacity 0.5 of 255 is 127.5, cut down to 127, or 0x7F in the top byte.
  EXPECT_EQ(t.brushColour, 0x7F0000FFu);
  ASSERT_TRUE(t.hasMatrix);
  // Only the width is scaled. The rectangle is recorded in units before scaling, so position and
  // width reach 100 and 200 when multiplied by m11, while y and height are already final.
  EXPECT_NEAR(t.matrix.m11 * t.rect[0], 100, 1e-6);
  EXPECT_NEAR(t.matrix.m11 * t.rect[2], 200, 1e-6);
  EXPECT_DOUBLE_EQ(t.rect[1], 50);
  EXPECT_DOUBLE_EQ(t.rect[3], 100);
  // The font fills the box height: int(100 px x 72 / 150) x 2 half points.
  w.size = 96;
  // 96 half points are 48 points, or 48 x 150 / 72 = 100 pixels. The negative sign follows the
  // Windows font convention of giving the character height instead of the cell height.
  const DrawFontDesc font = DocShapes_MakeWordArtFont(&page, &w);
  EXPECT_STREQ(font.faceName, "Liberation Sans");
  EXPECT_EQ(font.logHeight, -100);
}

TEST_F(ShapeDraw, WordArtWithoutTextOrWidthDrawsNothing) {
  anchor.shapeType = 136;
  ASSERT_EQ(Draw(), 1);  // no WordArt properties at all
  DocWordArtText w{};
  anchor.style.wordArt = &w;
  ASSERT_EQ(Draw(), 1);
  w.text = Units(u"   ", &w.textLength);
  w.size = 0;  // no size: a font of no height measures nothing
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(OfKind(12).empty());
}

TEST_F(ShapeDraw, AFreeformMapsItsVerticesIntoTheBoxAndNeverReadsPastThem) {
  anchor.shapeType = 0;
  DocVertex v[3] = {{0, 0}, {1000, 0}, {1000, 1000}};
  DocShapeGeometry g{};
  anchor.geometry = &g;
  g.vertices = v;
  g.vertexCount = 3;
  g.vertexCapacity = 3;
  // The geometry's 1000 x 1000 space is stretched over the 200 x 100 box: x is multiplied by 0.2
  // and y by 0.1, then (100, 50) is added. (1000, 1000) becomes (300, 150).
  g.geoRight = g.geoBottom = 1000;
  g.lineOn = 1;
  g.lineWidth = 1;
  ASSERT_EQ(Draw(), 1);
  std::vector<Drawn> lines = OfKind(8);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points, (std::vector<double>{100, 50, 300, 50, 300, 150}));

  ClearRecordingAndCalls();
  g.vertexCount = 60;  // more than were decoded
  // The capacity says how many vertices may be read, whatever the count claims: of 60 and 2 the
  // smaller holds, which leaves two points or 4 numbers.
  g.vertexCapacity = 2;
  ASSERT_EQ(Draw(), 1);
  lines = OfKind(8);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].points.size(), 4u);

  ClearRecordingAndCalls();
  // The mapping divides by the width of the geometry, so a width of zero must be caught first. The
  // shape is left out and the page goes on.
  g.geoRight = 0;  // no extent
  ASSERT_EQ(Draw(), 1);
  EXPECT_TRUE(OfKind(8).empty());
}

}  // namespace

namespace {

TEST_F(ShapeDraw, MemoryThatRunsOutFailsThePageInsteadOfDrawingIt) {
  anchor.shapeType = 0;
  // Large enough that even one byte a point would not fit into the 4096 bytes left below.
  std::vector<DocVertex> v(60000, DocVertex{5, 5});
  DocShapeGeometry g{};
  anchor.geometry = &g;
  g.vertices = v.data();
  g.vertexCount = g.vertexCapacity = 60000;
  g.geoRight = g.geoBottom = 10;
  g.lineOn = 1;
  const int64_t limit = V_GetMemoryLimit();
  // The limit is set relative to what is in use and reserved now, so earlier allocations do not
  // change how much room the drawing gets.
  V_SetMemoryLimit(V_GetMemoryInUse() + V_GetMemoryReserved() + 4096);
  const int32_t result = Draw();
  // Restored before the checks, since the limit is global and would starve the tests that follow.
  V_SetMemoryLimit(limit);
  // Unlike an undecodable picture, which is skipped with 1, running out of memory must reach the
  // caller as a negative result.
  EXPECT_LT(result, 0);
  EXPECT_TRUE(OfKind(8).empty());
}

}  // namespace
