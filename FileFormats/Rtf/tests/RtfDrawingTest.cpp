/*
 * Parses small RTF strings and checks the drawing objects hung into the paragraph's runs: pictures
 * with their sizes, borders and data position, and shapes with properties and text. The tests take
 * the object from the first paragraph and also compare the body text, so drawing content that
 * leaks into the text is noticed. The last test feeds deep nesting and long names.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RtfDrawing.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {
using rtf_test::Parse;
using rtf_test::Parsed;
using Texts = std::vector<std::string>;

// Looks only in the first body item, which must be a paragraph. The object belongs to the parsed
// document, so parsed has to outlive the pointer.
const RtfDrawingObject* FirstObject(const Parsed& parsed) {
  const RtfParagraph* p = parsed.document->body->items[0].paragraph;
  for (int32_t i = 0; i < p->runCount; ++i)
    if (p->runs[i].kind == kRtfRunObject) return static_cast<const RtfDrawingObject*>(p->runs[i].object);
  return nullptr;
}

TEST(RtfDrawing, PictureWordsAndData) {
  // \brdrw9 comes before any side is chosen and must not reach one; \brdrw10 follows \brdrl and
  // belongs to the left.
  const std::string head = "{\\rtf1 a{\\pict\\pngblip\\picw100\\pich50\\picwgoal1500\\pichgoal750\\brdrw9\\brdrl\\brdrw10 ";
  Parsed parsed = Parse(head + "8950\r\n4e47}b}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"ab"}));
  const RtfDrawingObject* object = FirstObject(parsed);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->kind, 0);
  const RtfPicture* picture = object->picture;
  EXPECT_EQ(picture->kind, 2);
  EXPECT_EQ(picture->picw, 100);
  EXPECT_EQ(picture->pichgoal, 750);
  EXPECT_EQ(picture->picscalex, 100);
  EXPECT_EQ(picture->borderLeft.width, 10);
  EXPECT_EQ(picture->borderTop.width, 0);
  EXPECT_EQ(picture->dataOffset, static_cast<int64_t>(head.size()));
  // Counts the hexadecimal digits only, without the line break between them: 8 digits for 4 bytes.
  EXPECT_EQ(picture->dataLength, 8);
  // The six bytes after \bin6 are braces and a backslash. They are skipped by count; read as RTF
  // they would close the group early.
  Parsed binary = Parse("{\\rtf1 a{\\pict\\jpegblip\\bin6 {}}\\{}}b}");
  ASSERT_EQ(binary.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(binary.document), Texts({"ab"}));
  const RtfDrawingObject* bin = FirstObject(binary);
  ASSERT_NE(bin, nullptr);
  EXPECT_EQ(bin->picture->binary, 1);
  EXPECT_EQ(bin->picture->dataLength, 6);
}

TEST(RtfDrawing, ShapesWithPropertiesPicturesAndText) {
  Parsed parsed = Parse("{\\rtf1 x{\\shp{\\*\\shpinst\\shpleft100\\shptop200\\shpright1100\\shpbottom700\\shpbxpage"
                        "\\shpbypara{\\sp{\\sn shapeType}{\\sv 202}}{\\sp{\\sn pib}{\\sv {\\pict\\pngblip 00}}}"
                        "{\\sp{\\sn fillColor}}{\\shptxt \\pard Box text\\par}}{\\shprslt fallback}}y}");
  ASSERT_EQ(parsed.status, VK_SUCCESS);
  EXPECT_EQ(rtf_test::BodyParagraphs(parsed.document), Texts({"xy"}));
  const RtfDrawingObject* object = FirstObject(parsed);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->kind, 1);
  const RtfShape* shape = object->shape;
  EXPECT_EQ(shape->shpleft, 100);
  EXPECT_EQ(shape->shpbottom, 700);
  EXPECT_EQ(shape->shpbx, 1);
  EXPECT_EQ(shape->shpby, 2);
  ASSERT_EQ(shape->props.count, 3);
  EXPECT_STREQ(shape->props.entries[0].name, "shapeType");
  EXPECT_STREQ(shape->props.entries[0].value, "202");
  ASSERT_NE(shape->props.entries[1].picture, nullptr);
  EXPECT_EQ(shape->props.entries[1].picture->kind, 2);
  // A property without \sv is still counted, with a null value.
  EXPECT_EQ(shape->props.entries[2].value, nullptr);
  ASSERT_NE(shape->text, nullptr);
  EXPECT_EQ(rtf_test::ParagraphText(shape->text->items[0].paragraph), "Box text");
}

TEST(RtfDrawing, NestingIsBounded) {
  // Ten thousand open groups must end in a format error instead of exhausting the stack.
  std::string groups = "{\\rtf1 a{\\shpgrp";
  for (int i = 0; i < 10000; ++i) groups += "{\\shpgrp";
  Parsed deep = Parse(groups + "}b}");
  EXPECT_EQ(deep.status, VK_ERR_FORMAT);
  Parsed inner = Parse("{\\rtf1 a{\\shp{\\*\\shpinst{\\shptxt {\\shp{\\*\\shpinst\\shpleft1}}text}}}b}");
  EXPECT_EQ(inner.status, VK_SUCCESS);
  Parsed longName = Parse("{\\rtf1 a{\\shp{\\*\\shpinst{\\sp{\\sn " + std::string(1000, 'n') + "}}{\\sp{\\sn x}}}}b}");
  ASSERT_EQ(longName.status, VK_SUCCESS);
}

}  // namespace
