// Vector drawings made with the vector kernel become recorded documents.
#include <cstring>
#include <memory>

#include "DrawTestSupport.h"
#include "VectorTestSupport.h"

TEST_F(DocCoreTest, VectorDrawingBecomesADocument) {
  VectorDrawing v;
  VecLineObject line{};
  V_Call_VecInitObject(&line.header);
  line.header.uStructSize = sizeof line;
  line.header.kind = 2;
  line.header.drawMode = 7;  // xor against the white background
  line.p1 = {10, 20, 0, 0};
  line.p2 = {110, 70, 0, 0};
  line.pen = VecTestPen(0x0000FF, 1);
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, 2, &line, nullptr), 1);

  VecRectangleObject rect{};
  V_Call_VecInitObject(&rect.header);
  rect.header.uStructSize = sizeof rect;
  rect.header.kind = 3;
  rect.p1 = {20, 30, 0, 0};
  rect.p2 = {40, 60, 0, 0};
  rect.pen = VecTestPen(0, 1);
  rect.brush.uStructSize = sizeof rect.brush;
  rect.brush.u.plain.colour = 0x00FF00;
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, 3, &rect, nullptr), 1);
  VecPoint lower{10, 20, 0, 0}, upper{110, 70, 0, 0};
  ASSERT_EQ(V_Call_VecSetParallelogram(v.d.get(), &lower, &upper), 1);

  Handle doc;
  double extent[4] = {};
  ASSERT_EQ(V_DC_DocumentFromVector(v.d.get(), 200, 200, nullptr, doc.out(), extent), 1);
  EXPECT_EQ(extent[0], 10);
  EXPECT_EQ(extent[2], 100);
  double box[4];
  ASSERT_EQ(V_DC_GetRECTD(doc, "#1", box), 1);
  EXPECT_EQ(box[2], 200);
  DocCoreColor bg{};
  ASSERT_EQ(V_DC_GetCOLOR(doc, "#62", &bg), 1);
  EXPECT_EQ(bg.red, 255);

  auto document = DocCoreHandle_GetDocument(doc);
  std::vector<ElementPtr> elements(document->ChildItems().begin(), document->ChildItems().end());
  ASSERT_EQ(elements.size(), 2u);
  EXPECT_EQ(U32(elements[0], 4), 1u);
  double a[2], b[2];
  ASSERT_EQ(elements[0]->GetPOINTD(DrawKey(9), a), 1);
  ASSERT_EQ(elements[0]->GetPOINTD(DrawKey(10), b), 1);
  // Centre (60, 45) at (100, 100), scale 2 set by the width, y downwards.
  EXPECT_DOUBLE_EQ(a[0], 0);
  EXPECT_DOUBLE_EQ(a[1], 150);
  EXPECT_DOUBLE_EQ(b[0], 200);
  EXPECT_DOUBLE_EQ(b[1], 50);
  DocCoreColor pen{};
  ASSERT_EQ(elements[0]->GetCOLOR(DrawKey(28), &pen), 1);
  EXPECT_EQ(pen.red, 0);  // red inverted: cyan
  EXPECT_EQ(pen.green, 255);
  EXPECT_EQ(pen.blue, 255);

  EXPECT_EQ(U32(elements[1], 4), 2u);
  DocCoreColor fill{};
  ASSERT_EQ(elements[1]->GetCOLOR(DrawKey(35), &fill), 1);
  EXPECT_EQ(fill.green, 255);
  double r[4];
  ASSERT_EQ(elements[1]->GetRECTD(DrawKey(13), r), 1);
  EXPECT_DOUBLE_EQ(r[0], 20);
  EXPECT_DOUBLE_EQ(r[1], 70);
  EXPECT_DOUBLE_EQ(r[2], 40);
  EXPECT_DOUBLE_EQ(r[3], 60);
}

TEST_F(DocCoreTest, VertexAndHiddenKindsOfAVectorDrawing) {
  VectorDrawing v;
  VecVertexObject vertex{};
  V_Call_VecInitObject(&vertex.header);
  vertex.header.uStructSize = sizeof vertex;
  vertex.header.kind = 1;
  vertex.point = {5, 5, 0, 0};
  vertex.pen = VecTestPen(0xFF0000, 1);
  ASSERT_EQ(V_Call_VecAddObjectA(v.d.get(), nullptr, 1, &vertex, nullptr), 1);
  VecPoint lower{0, 0, 0, 0}, upper{10, 10, 0, 0};
  ASSERT_EQ(V_Call_VecSetParallelogram(v.d.get(), &lower, &upper), 1);
  Handle doc;
  ASSERT_EQ(V_DC_DocumentFromVector(v.d.get(), 100, 100, nullptr, doc.out(), nullptr), 1);
  auto document = DocCoreHandle_GetDocument(doc);
  ASSERT_EQ(document->ChildItems().size(), 1u);
  ElementPtr e = document->ChildItems().front();
  EXPECT_EQ(U32(e, 4), 4u);
  EXPECT_FALSE(HasKey(e, 27));
  DocCoreColor c{};
  ASSERT_EQ(e->GetCOLOR(DrawKey(35), &c), 1);
  EXPECT_EQ(c.blue, 255);  // the vertex's pen colour
  double r[4];
  ASSERT_EQ(e->GetRECTD(DrawKey(13), r), 1);
  EXPECT_DOUBLE_EQ(r[0], 49.5);
  EXPECT_DOUBLE_EQ(r[2], 1);
}

TEST_F(DocCoreTest, VectorConversionRefusesBadInput) {
  Handle doc;
  EXPECT_EQ(V_DC_DocumentFromVector(nullptr, 100, 100, nullptr, doc.out(), nullptr), -13);
  VectorDrawing v;
  EXPECT_EQ(V_DC_DocumentFromVector(v.d.get(), 100, 100, nullptr, nullptr, nullptr), -13);
  EXPECT_EQ(doc.get(), nullptr);
}
