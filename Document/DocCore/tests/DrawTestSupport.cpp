/*
 * Wraps each drawing test in a fresh recording engine on the fixture's document, and gives the
 * tests helpers that make drawing objects and read back the elements that recording left among the
 * document's children. Pens, brushes and fonts made through the helpers are kept in one list,
 * which tear-down empties into the engine before destroying it.
 */
#include "DrawTestSupport.h"

void RecordingTest::SetUp() {
  PlainDocumentTest::SetUp();
  ASSERT_EQ(V_DC_CreateDrawEngine(doc, &engine), 1);
}

void RecordingTest::TearDown() {
  // Objects go back to the engine that made them, so this loop has to run while the engine still
  // exists.
  for (vkdrw::Disposable* object : made) engine->DisposeObject(object);
  EXPECT_EQ(V_DC_DestroyDrawEngine(engine), 1);
  PlainDocumentTest::TearDown();
}

std::vector<ElementPtr> RecordingTest::Elements() const {
  auto document = DocCoreHandle_GetDocument(doc);
  return std::vector<ElementPtr>(document->ChildItems().begin(), document->ChildItems().end());
}

ElementPtr RecordingTest::Last() const {
  auto all = Elements();
  // With nothing recorded this is a null pointer, which HasKey accepts but U32 and BlobSize would
  // dereference.
  return all.empty() ? ElementPtr() : all.back();
}

vkdrw::Pen* RecordingTest::NewPen(uint8_t r, uint8_t g, uint8_t b, double width, int32_t dash) {
  vkdrw::Color c{255, r, g, b};
  vkdrw::Pen* pen = nullptr;
  EXPECT_EQ(engine->CreatePen(&pen, &c, dash, width), 1);
  made.push_back(pen);
  return pen;
}

vkdrw::SolidBrush* RecordingTest::NewBrush(uint8_t r, uint8_t g, uint8_t b) {
  vkdrw::Color c{255, r, g, b};
  vkdrw::SolidBrush* brush = nullptr;
  EXPECT_EQ(engine->CreateSolidBrush(&brush, &c), 1);
  made.push_back(brush);
  return brush;
}

vkdrw::Font* RecordingTest::NewFont(const char* family, double em) {
  vkdrw::Font* font = nullptr;
  EXPECT_EQ(engine->CreateFont(&font, nullptr, family, 0, em), 1);
  made.push_back(font);
  return font;
}

ForeignObjects::ForeignObjects() {
  EXPECT_EQ(V_Drw_Create(V_Drw_GetDefaultEngine(), &engine), 1);
  vkdrw::Color c{255, 10, 20, 30};
  EXPECT_EQ(engine->CreatePen(&pen, &c, 0, 1.0), 1);
  EXPECT_EQ(engine->CreateSolidBrush(&brush, &c), 1);
  EXPECT_EQ(engine->CreateStringFormat(&format, 0, 0, 0), 1);
}

ForeignObjects::~ForeignObjects() {
  engine->DisposeObject(pen);
  engine->DisposeObject(brush);
  engine->DisposeObject(format);
  V_Drw_Destroy(engine);
}

bool HasKey(const ElementPtr& e, int key) {
  AttributePtr a;
  return e && e->GetAttribute(DrawKey(key), a) == 1;
}

uint32_t U32(const ElementPtr& e, int key) {
  uint32_t v = 0xDEADBEEF;
  EXPECT_EQ(e->GetUINT32(DrawKey(key), &v), 1) << "key " << key;
  return v;
}

size_t BlobSize(const ElementPtr& e, int key) {
  const std::vector<uint8_t>* blob = nullptr;
  // A missing key gives the largest size_t, so a test can tell it from a blob that is present but
  // empty, which gives 0.
  if (e->GetBLOB(DrawKey(key), &blob) != 1) return size_t(-1);
  return blob ? blob->size() : 0;
}
