// A plain document with a recording engine on it, and readers of the
// recorded elements.
#ifndef DOCCORE_DRAW_TEST_SUPPORT_H
#define DOCCORE_DRAW_TEST_SUPPORT_H

#include <vector>

#include "../VKDocCoreDrawEngine.h"
#include "DocCoreTestSupport.h"

class RecordingTest : public PlainDocumentTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Recorded elements in call order.
  std::vector<ElementPtr> Elements() const;
  ElementPtr Last() const;
  size_t Count() const { return Elements().size(); }
  // Objects made through the recording engine, disposed of at tear-down.
  vkdrw::Pen* NewPen(uint8_t r, uint8_t g, uint8_t b, double width = 1.0, int32_t dash = 0);
  vkdrw::SolidBrush* NewBrush(uint8_t r, uint8_t g, uint8_t b);
  vkdrw::Font* NewFont(const char* family = "Liberation Sans", double em = 12.0);

  vkdrw::Engine* engine = nullptr;
  std::vector<vkdrw::Disposable*> made;
};

// A real engine of the drawing library and objects made directly by it.
struct ForeignObjects {
  ForeignObjects();
  ~ForeignObjects();
  vkdrw::Engine* engine = nullptr;
  vkdrw::Pen* pen = nullptr;
  vkdrw::SolidBrush* brush = nullptr;
  vkdrw::StringFormat* format = nullptr;
};

bool HasKey(const ElementPtr& e, int key);
uint32_t U32(const ElementPtr& e, int key);
size_t BlobSize(const ElementPtr& e, int key);

#endif
