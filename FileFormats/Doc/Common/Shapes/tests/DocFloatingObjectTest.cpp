// Floating objects: the record hung on an anchor character (picture and
// shape anchors, the header story, relayouts), and the page position from
// the positioning properties for every alignment and relation.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "DocFloatingObject.h"
#include "DocShapes.h"
#include "Read.h"

namespace {

struct Story {
  DocCharRecord chars[4]{};
  DocParaRecord para{};
  DocStory story{};
  Story() {
    story.chars = chars;
    story.charCount = 2;
    story.paras = &para;
    story.paraCount = 1;
    para.leftIndent = 360;
  }
};

TEST(DocFloatingObject, PictureAnchorsTakeNoRoomAndRelayoutsFreeTheOldRecord) {
  DocLayout layout;
  DocReader reader;
  reader.layout = &layout;
  DocShapeRecord anchors[2]{};
  anchors[0].cp = 5;
  anchors[0].spid = 1025;
  anchors[0].shapeType = kDocPictureFrame;
  anchors[0].ownRect[0] = 100;
  anchors[0].ownRect[1] = 200;
  anchors[0].ownRect[2] = 1100;
  anchors[0].ownRect[3] = 700;
  anchors[0].fspaFlags = static_cast<uint16_t>((1 << 1) | (2 << 3) | (3 << 5) | (1 << 14) | (1 << 15));
  anchors[0].style.fillKind = 1;
  anchors[0].style.fillColor = 0x123456;
  anchors[0].style.rotation = 30;
  DocShapePicture picture{};
  picture.crop[3] = 0.25f;
  picture.grayscale = 1;
  anchors[0].picture = &picture;
  anchors[0].allowOverlap = 1;
  ODrawRecord blip{};
  ODrawBlip blipData{};
  blip.recType = kODrawBlipPng;
  blip.blip = &blipData;
  std::strcpy(blipData.file, "/tmp/picture.png");
  picture.blips = ODrawRecList{&blip, 1};
  anchors[1].cp = 12;  // header story: 2 + its first character 10
  anchors[1].spid = 2050;
  anchors[1].fspaFlags = static_cast<uint16_t>((2 << 5) | (1 << 14));
  layout.mainAnchors = &anchors[0];
  layout.mainAnchorCount = 1;
  layout.headerAnchors = &anchors[1];
  layout.headerAnchorCount = 1;

  DocCharExtra extras[4]{};
  DocCharRecord c{};
  c.extra = &extras[0];
  c.width = c.fineWidth = c.height = c.baseHeight = 9;
  ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &c, 5, 1, nullptr), 1);
  const auto* f = static_cast<const DocFloatingObject*>(extras[0].object);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->shapeId, 1025);
  EXPECT_EQ(f->pictureFormat, 75);
  EXPECT_STREQ(f->pictureFile, "/tmp/picture.png");
  EXPECT_EQ(static_cast<uint32_t>(f->fillColor), 0xFF123456u);
  EXPECT_EQ(f->width, 1000);
  EXPECT_EQ(f->height, 500);
  EXPECT_EQ(f->bx, 1);
  EXPECT_EQ(f->by, 2);
  EXPECT_EQ(f->wr, 3);
  EXPECT_EQ(f->behindText, 1);
  EXPECT_EQ(f->anchorLock, 1);
  EXPECT_EQ(f->hasCrop, 1);
  EXPECT_FLOAT_EQ(f->cropBottom, 0.25f);
  EXPECT_EQ(f->grayscale, 1);
  EXPECT_DOUBLE_EQ(f->rotation, 30);
  EXPECT_EQ(c.width, 0);  // a picture anchor takes no room, whatever its kind
  EXPECT_EQ(c.height, 0);
  // Laid out again: the new record replaces the old, which is freed (the
  // leak checker of the sanitizer build tells).
  ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &c, 5, 3, nullptr), 1);
  EXPECT_NE(extras[0].object, nullptr);
  DocShapes_FreeFloatingObject(&c);

  DocCharRecord h{};
  h.extra = &extras[1];
  h.width = 4;
  const int32_t headerRange[2] = {10, 40};
  ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &h, 2, 2, headerRange), 1);
  const auto* hf = static_cast<const DocFloatingObject*>(extras[1].object);
  ASSERT_NE(hf, nullptr);
  EXPECT_EQ(hf->shapeId, 2050);
  EXPECT_EQ(hf->behindText, 0);  // fBelowText counts only for wrap type 3
  EXPECT_EQ(hf->pictureFormat, 0);
  EXPECT_EQ(h.width, 4);  // a shape anchor of kind 0 keeps its width
  DocShapes_FreeFloatingObject(&h);

  DocCharRecord none{};
  none.extra = &extras[2];
  EXPECT_EQ(DocShapes_AttachFloatingObject(&reader, &none, 99, 1, nullptr), 1);
  EXPECT_EQ(extras[2].object, nullptr);
  EXPECT_EQ(DocShapes_AttachFloatingObject(&reader, &none, 5, 7, nullptr), 1);  // other story kinds do nothing
  EXPECT_EQ(extras[2].object, nullptr);

  // A damaged anchor spanning more than 32 bits keeps the widest extent.
  anchors[0].ownRect[0] = INT32_MIN + 100;
  anchors[0].ownRect[2] = 7200;
  anchors[0].ownRect[1] = 7200;
  anchors[0].ownRect[3] = INT32_MIN;
  DocCharRecord wide{};
  wide.extra = &extras[3];
  ASSERT_EQ(DocShapes_AttachFloatingObject(&reader, &wide, 5, 1, nullptr), 1);
  const auto* w = static_cast<const DocFloatingObject*>(extras[3].object);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->width, INT32_MAX);
  EXPECT_EQ(w->height, INT32_MIN);
  DocShapes_FreeFloatingObject(&wide);
}

TEST(DocFloatingObject, PositionsForEachAlignmentAndRelation) {
  DocSection section{};
  section.leftMargin = 1440;
  section.rightMargin = 1200;
  section.topMargin = 960;
  section.bottomMargin = 480;
  section.pageWidth = 12240;
  section.pageHeight = 15840;
  section.columnOffset = 96;
  section.columnWidths[0] = 4800;
  const double tx = 9.6, ty = 9.6, lineX = 50, lineY = 300;
  struct Case {
    uint8_t posH, relH, posV, relV, bx, by;
    int32_t width;
    double x, y;
  } cases[] = {
      // posRelH alone (posH 1) relative to the page: the FSPA left.
      {1, 2, 1, 2, 0, 0, 1000, 480 / tx, 960 / ty},
      {0, 0, 0, 0, 1, 1, 1000, 480 / tx, 960 / ty},
      {1, 3, 1, 3, 0, 0, 1000, (1440 + 480 + 96 + 360) / tx, 960 / ty + lineY},
      {1, 4, 1, 4, 0, 0, 1000, (1440 + 480 + 360) / tx + lineX, 960 / ty + lineY},
      {1, 1, 1, 1, 0, 0, 1000, (1440 + 480) / tx, (960 + 960) / ty},
      {2, 2, 2, 2, 0, 0, 1000, (1440 - 1000) / tx, 0},
      {2, 2, 2, 2, 0, 0, 2000, 0, 0},
      {2, 3, 2, 3, 0, 0, 1000, (1440 + 96) / tx, lineY},
      {2, 1, 2, 1, 0, 0, 1000, 1440 / tx, 960 / ty},
      {3, 2, 3, 2, 0, 0, 1000, (12240 / 2.0 - 500) / tx, (15840 / 2.0 - 250) / ty},
      {3, 3, 3, 3, 0, 0, 1000, (2400 - 500 + 1440 + 96) / tx, lineY - 250 / ty},
      {3, 1, 3, 1, 0, 0, 1000, ((12240 - 2640) / 2.0 - 500 + 1440) / tx, ((15840 - 1440) / 2.0 - 250 + 960) / ty},
      // Right of the page with a shape wider than the right margin.
      {4, 2, 4, 2, 0, 0, 2000, (12240 - 2000) / tx, (15840 - 500) / ty},
      {4, 2, 4, 2, 0, 0, 1000, (12240 - 1200) / tx, (15840 - 500) / ty},
      {4, 3, 4, 3, 0, 0, 1000, (4800 + 1440 + 96 - 1000) / tx, lineY - 500 / ty},
      {4, 1, 4, 1, 0, 0, 1000, (12240 - 1200 - 1000) / tx, (15840 - 480 - 500) / ty},
      {5, 2, 6, 2, 0, 0, 1000, 0, 0},  // inside and outside give 0
  };
  for (const Case& k : cases) {
    Story s;
    DocFloatingObject f{};
    f.width = k.width;
    f.height = 500;
    f.xaLeft = 480;
    f.yaTop = 960;
    f.posH = k.posH;
    f.posRelH = k.relH;
    f.posV = k.posV;
    f.posRelV = k.relV;
    f.bx = k.bx;
    f.by = k.by;
    DocCharExtra extra{};
    extra.object = &f;
    s.chars[1].extra = &extra;
    const DocPointD p = DocShapes_ComputeFloatingPosition(&section, 0, &s.story, 1, lineY, lineX, 2, 3.75, tx);
    EXPECT_NEAR(p.x, k.x, 1e-9) << int(k.posH) << "/" << int(k.relH) << " w " << k.width;
    EXPECT_NEAR(p.y, k.y, 1e-9) << int(k.posV) << "/" << int(k.relV);
    s.chars[1].extra = nullptr;
  }
  Story empty;
  const DocPointD none = DocShapes_ComputeFloatingPosition(&section, 0, &empty.story, 1, 1, 1, 1, 3.75, 9.6);
  EXPECT_EQ(none.x, 0);
  EXPECT_EQ(none.y, 0);
  // A character past the story's end is none of its own, whatever lies beyond.
  Story past;
  DocFloatingObject beyond{};
  beyond.width = beyond.height = 500;
  beyond.xaLeft = beyond.yaTop = 960;
  beyond.posH = beyond.posRelH = beyond.posV = beyond.posRelV = 1;
  DocCharExtra beyondExtra{};
  beyondExtra.object = &beyond;
  for (int32_t index : {2, 3}) {
    past.chars[index].extra = &beyondExtra;
    const DocPointD outside = DocShapes_ComputeFloatingPosition(&section, 0, &past.story, index, 1, 1, 1, 3.75, 9.6);
    EXPECT_EQ(outside.x, 0) << index;
    EXPECT_EQ(outside.y, 0) << index;
    past.chars[index].extra = nullptr;
  }
}

}  // namespace
