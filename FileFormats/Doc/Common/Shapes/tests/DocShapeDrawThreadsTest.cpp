// Pages drawn at once on several threads share the document's records: the
// anchors, their group children and the text-box story. Run under
// ThreadSanitizer, the drawing must race on none of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocShapeDrawing.h"
#include "ShapePage.h"
#include "ShapeDrawDoubles.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

// A 24-bit DIB of 8 x 8 pixels.
std::string Dib() {
  // A 40-byte header and 8 rows of 8 x 3 = 24 bytes, 232 in all. 24 is already a multiple of 4, so
  // the rows need no padding.
  std::string d(40 + 8 * 24, '\x40');
  // Header size, width and height, then two 16-bit fields in one number: 1 plane in the low half
  // and 0x18 = 24 bits per pixel in the high half, in little-endian order.
  const uint32_t head[4] = {40, 8, 8, 0x00180001};
  std::memcpy(&d[0], head, sizeof head);
  // Clears the rest of the header, bytes 16 to 39; a compression field of 0 means plain pixels.
  std::memset(&d[16], 0, 24);
  return d;
}

void ResetDrawStyle(DocShapeStyle* s) {
  *s = DocShapeStyle{};
  s->fillKind = 1;
  s->fillColor = 0x3366CC;
  s->fillOpacity = 1;
  s->lineOn = 1;
  s->lineWidth = 1;
  // Equal ends mean no text, and -1 leaves a margin unset, so that drawing uses its default.
  s->textFirst = s->textLast = -1;
  s->textLeft = s->textTop = s->textRight = s->textBottom = -1;
  for (int32_t& v : s->adjust) v = -1;
}

TEST(ShapeDrawThreads, PagesDrawnAtOnceShareTheDocumentsRecordsWithoutRacing) {
  const std::string picture = ::testing::TempDir() + "shape_threads_" + std::to_string(getpid()) + ".dib";
  std::ofstream(picture, std::ios::binary) << Dib();
  constexpr int kAnchors = 4;
  DocShapeRecord anchors[kAnchors]{};
  DocFloatingObject objects[kAnchors]{};
  DocCharRecord chars[kAnchors + 2]{};
  DocCharExtra extras[kAnchors]{};
  DocShapeOutput boxes[2]{};
  for (int i = 0; i < kAnchors; ++i) {
    anchors[i].cp = i;
    ResetDrawStyle(&anchors[i].style);
    objects[i].posH = objects[i].posV = 1;
    objects[i].posRelH = objects[i].posRelV = 2;
    // Each object lies 480 twips, or 50 pixels at 150 dpi, further right and down than the last.
    objects[i].xaLeft = objects[i].yaTop = 480 * i;
    objects[i].width = objects[i].height = 960;
    extras[i].object = &objects[i];
    chars[i].extra = &extras[i];
  }
  // The four anchors take different paths through the drawing: a plain shape, a shape with text, a
  // picture from a file, and a group with two linked text boxes.
  anchors[0].shapeType = 1;
  anchors[1].shapeType = 3;
  anchors[1].style.textFirst = 0;
  anchors[1].style.textLast = 3;
  anchors[2].shapeType = kDocPictureFrame;
  objects[2].pictureFormat = 6;
  std::snprintf(objects[2].pictureFile, sizeof objects[2].pictureFile, "%s", picture.c_str());
  anchors[3].shapeType = 1;
  anchors[3].hasGroups = 1;
  anchors[3].children = boxes;
  anchors[3].childCapacity = 2;
  for (int b = 0; b < 2; ++b) {
    boxes[b].present = 1;
    boxes[b].shapeType = 202;
    boxes[b].shapeId = 10 + b;
    ResetDrawStyle(&boxes[b].style);
    boxes[b].rect[0] = 500 * b;
    boxes[b].rect[2] = 500 * b + 400;
    boxes[b].rect[3] = 400;
  }
  // Box 10 leads to box 11 and holds the text 4 to 8; box 11 has none of its own and can only
  // continue the chain.
  boxes[0].style.nextTextBox = 11;
  boxes[0].style.textFirst = 4;
  boxes[0].style.textLast = 9;
  boxes[1].prevTextBox = 10;
  boxes[1].style.textFirst = boxes[1].style.textLast = 9;
  DocLayout layout{};
  layout.mainAnchors = anchors;
  layout.mainAnchorCount = kAnchors;
  // The real loader, so that the threads also decode the picture file at the same time.
  layout.loadFromMemory = V_LoadBitmapMemoryA;
  DocStory story{};
  story.chars = chars;
  story.charCount = kAnchors;
  DocCharRecord textChars[12]{};
  DocStory text{};
  text.chars = textChars;
  text.charCount = 10;
  // The story is copied, but its character pointer still leads to textChars, which all the threads
  // share.
  layout.stories[kDocStoryTextBoxes] = text;
  DocSection section{};
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.currentColumn = 1;

  // One counter for each thread, so the counting itself needs no lock.
  std::vector<int> failures(4, 0);
  std::vector<std::thread> threads;
  // The thread's number is captured by value because the loop goes on changing t; the records are
  // captured by reference, as sharing them is the point. Bitmap, engine and page context are each
  // thread's own.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      BITMAPHANDLE bitmap{};
      if (V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, 200, 200, 24, VK_ORDER_BGR, nullptr,
                         VK_VIEW_TOPLEFT, nullptr, 0) != 1) {
        ++failures[t];
        return;
      }
      vkdrw::Engine* engine = nullptr;
      if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1) ++failures[t];
      DocPageContext page = ShapePageAt150(&layout, engine, &section);
      // 10 rounds of 2 passes over 4 anchors give 80 calls a thread. Both passes run, so an object
      // is also reached in the pass that does not draw it.
      for (int round = 0; engine && round < 10; ++round)
        for (int pass = 0; pass < 2; ++pass)
          for (int i = 0; i < kAnchors; ++i)
            if (DocShapes_DrawShape(&page, nullptr, &story, i, 1, pass) != 1) ++failures[t];
      // The engine draws into the bitmap and so has to go first.
      if (engine) V_Drw_Destroy(engine);
      V_FreeBitmap(&bitmap);
    });
  // The counters and the shared records may be read only after all threads have ended.
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
  // The shared records keep what the reader gave them.
  EXPECT_EQ(anchors[1].style.textLeft, -1);
  EXPECT_EQ(boxes[0].style.textLeft, -1);
  // Nor do the text-box story's characters take the boxes' rectangles.
  for (const DocCharRecord& c : textChars) EXPECT_EQ(c.extra, nullptr);
  // Comes after the check above, which needs to see the character extras as the drawing left them.
  DocStory_FreeCharExtras(&layout.stories[kDocStoryTextBoxes]);
  std::remove(picture.c_str());
}

}  // namespace
