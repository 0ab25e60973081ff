// Shape placement from OfficeArt properties: positions and relations, the
// group-shape and boolean flags, anchor rectangles in a group, pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "DocShapes.h"

namespace {

// The record keeps a pointer into storage, not a copy, so storage must have room for every pair in
// props and outlive the record; neither is checked. Refilling the same array changes the entries
// of every record built on it, so each test step applies its record before building the next.
ODrawRecord Fopt(std::initializer_list<std::pair<int32_t, uint32_t>> props, ODrawPropEntry* storage) {
  ODrawRecord r{};
  r.recType = kODrawFopt;
  int32_t n = 0;
  for (const auto& [pid, op] : props) storage[n++] = ODrawPropEntry{pid, 0, 0, op, nullptr, 0};
  r.fopt.entries = storage;
  r.fopt.entryCount = n;
  return r;
}

TEST(DocShapePlacement, PositionsRelationsAndGroupFlags) {
  ODrawPropEntry e[4];
  DocShapeRecord shape{};
  // A relation given alone still sets the position, which comes out as 1 with no 911 entry. The
  // fields hold the property value plus one: 912 = 2 gives relation 3, and below 911 = 2 gives 3,
  // 913 = 0 gives 1 and 914 = 3 gives 4.
  const ODrawRecord relOnly = Fopt({{912, 2}}, e);
  ODrawRec_ApplyPositionProps(&shape, &relOnly);
  EXPECT_EQ(shape.horizontalPosition, 1);
  EXPECT_EQ(shape.horizontalRelation, 3);
  DocShapeRecord both{};
  const ODrawRecord full = Fopt({{911, 2}, {912, 1}, {913, 0}, {914, 3}}, e);
  ODrawRec_ApplyPositionProps(&both, &full);
  EXPECT_EQ(both.horizontalPosition, 3);
  EXPECT_EQ(both.verticalPosition, 1);
  EXPECT_EQ(both.verticalRelation, 4);
  // A low bit counts through its partner 16 places up: bit 9 with 25, bit 15 with 31. The fourth
  // row expects overlap from bit 3 under bit 25 although bit 9 is clear.
  struct Case {
    uint32_t value;
    int32_t overlap, inCell;
  } cases[] = {
      {0, 1, 0},                                     // no fUsefAllowOverlap: overlap allowed
      {1u << 25, 0, 0},                              // fUse set, fAllowOverlap clear
      {(1u << 25) | (1u << 9), 1, 0},
      {(1u << 25) | (1u << 3), 1, 0},
      {(1u << 31) | (1u << 15) | (1u << 25), 0, 1},  // fUsefLayoutInCell with fLayoutInCell
  };
  for (const Case& c : cases) {
    DocShapeRecord s{};
    const ODrawRecord bools = Fopt({{959, c.value}}, e);
    ODrawRec_ApplyPositionProps(&s, &bools);
    EXPECT_EQ(s.allowOverlap, c.overlap) << std::hex << c.value;
    EXPECT_EQ(s.layoutInCell, c.inCell) << std::hex << c.value;
  }
  DocShapeBoolFlags flags{};
  // Seeded with a value no single decoded bit yields, so a write to this flag would show.
  flags.flags[2] = 7;
  ODrawRec_DecodeBoolProps((1u << 10) | (1u << 26) | (1u << 14) | (1u << 4) | (1u << 20), &flags);
  EXPECT_EQ(flags.flags[0], 1);  // bit 10 with 26
  EXPECT_EQ(flags.flags[1], 0);  // bit 14 without 30
  EXPECT_EQ(flags.flags[2], 7);  // untouched
  EXPECT_EQ(flags.flags[3], 1);  // bit 4 with 20
}

TEST(DocShapePlacement, AnchorRectanglesAndPictures) {
  DocShapeRecord shape{};
  // The expected numbers follow from dividing by 10 and adding 5: x is -100 / 10 + 5 = -5, the
  // width (900 + 100) / 10 = 100 and the height (400 + 100) / 10 = 50.
  DocGroupTransform group{0, 0, 10, 10, 5, 5};
  const ODrawRect child{-100, -100, 900, 400};
  DocAnchorRect rect{};
  const int64_t third[2] = {11, 12};
  ODrawRec_ComputeAnchorRect(&shape, &group, nullptr, &child, third, &rect);
  EXPECT_DOUBLE_EQ(rect.x, -5);  // left of the origin stays left of it
  EXPECT_DOUBLE_EQ(rect.y, -5);
  EXPECT_DOUBLE_EQ(rect.width, 100);
  EXPECT_DOUBLE_EQ(rect.height, 50);
  EXPECT_EQ(rect.geoRight, 21600);
  EXPECT_EQ(rect.unset[3], -1);
  EXPECT_EQ(rect.third[1], 12);
  shape.ownRect[0] = 10;
  shape.ownRect[1] = 20;
  shape.ownRect[2] = 110;
  shape.ownRect[3] = 70;
  DocAnchorRect own{};
  // With its own rectangle passed, the shape ignores child and group: the width is 110 - 10 and y
  // stays 20, unscaled.
  ODrawRec_ComputeAnchorRect(&shape, &group, &shape.ownRect, &child, nullptr, &own);
  EXPECT_DOUBLE_EQ(own.width, 100);
  EXPECT_DOUBLE_EQ(own.y, 20);

  DocShapeOutput out{};
  shape.rotation = 45;
  const int64_t other = 99;
  // The output holds edges, not sizes: right is -5 + 100 = 95 and bottom -5 + 50 = 45. The call
  // also clears the shape's rotation.
  DocShapes_PlaceShape(&child, &group, &out, &shape, &rect, &other, 1);
  EXPECT_EQ(out.present, 1);
  EXPECT_EQ(out.rect[0], -5);
  EXPECT_EQ(out.rect[2], 95);
  EXPECT_EQ(out.rect[3], 45);
  EXPECT_EQ(out.other, 99);
  EXPECT_EQ(shape.rotation, 0);
  DocShapeOutput plain{};
  // Without a child rectangle the origin falls to 0 while the size is kept, so the right edge is
  // 100 instead of 95.
  DocShapes_PlaceShape(nullptr, &group, &plain, &shape, &rect, nullptr, 1);
  EXPECT_EQ(plain.rect[0], 0);
  EXPECT_EQ(plain.rect[2], 100);

  ODrawRecord png{};
  ODrawBlip pngData{};
  png.recType = kODrawBlipPng;
  png.blip = &pngData;
  std::strcpy(pngData.file, "/tmp/picture");
  pngData.size = 10;
  DocShapePicture picture{};
  picture.blip = &png;
  DocShapeOutput pic{};
  ASSERT_EQ(DocShapes_SetupPicture(nullptr, &group, &pic, &shape, &picture, &rect), 1);
  EXPECT_EQ(pic.shapeType, kDocPictureFrame);
  EXPECT_EQ(pic.imageFormat, 75);
  EXPECT_EQ(pic.cropped, 0);  // every crop fraction 0
  EXPECT_STREQ(pic.pictureId, "/tmp/picture");
  // One nonzero fraction is enough to mark the picture as cropped.
  picture.crop[1] = 0.25f;
  ODrawRecord odd{};
  odd.recType = 0xF0AB;
  picture.blip = &odd;
  DocShapeOutput cropped{};
  // Preset so that an overwritten format would be noticed.
  cropped.imageFormat = 42;
  DocShapes_SetupPicture(nullptr, &group, &cropped, &shape, &picture, &rect);
  EXPECT_EQ(cropped.cropped, 1);
  EXPECT_FLOAT_EQ(cropped.crop[1], 0.25f);
  EXPECT_EQ(cropped.imageFormat, 42);  // a type outside the pictures keeps the format
}

}  // namespace
