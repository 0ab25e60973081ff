// The library's font: a resolved face, the name to report, the em size in
// points and the requested style.
#ifndef VKDRW_FONTIMPL_H
#define VKDRW_FONTIMPL_H

#include <string>

#include "DrawObjects.h"
#include "FontFace.h"

namespace vkdrw {

class FontImpl final : public Object<Font> {
 public:
  FontImpl(const Face* face, std::string family, uint32_t style, double em, std::string requested = {})
      : face_(face), family_(std::move(family)), requested_(std::move(requested)), style_(style), em_(em) {}

  uint32_t Slot4() override;
  int32_t GetFamilyNameW(wchar_t* buffer, int32_t capacity) override;
  int32_t GetFamilyName(char* buffer, int32_t capacity) override;
  int32_t Slot7(char* buffer, int32_t capacity) override;
  uint32_t Slot8(void* buffer, uint32_t size) override;
  double Slot9() override { return em_; }
  FontMetrics Slot10(Engine* engine, double dpi) override;
  int32_t Slot11(Engine* engine) override;
  int32_t Slot12(Engine* engine, const wchar_t* text, int32_t count, uint16_t* glyphs) override;
  int32_t Slot13(Engine* engine, uint16_t* widths256) override;
  int32_t Slot14(Engine* engine, uint32_t first, uint32_t last, AbcWidth* out) override;
  int32_t Slot15(Engine* engine, uint32_t table, uint32_t position, void* buffer, uint32_t* length) override;
  int32_t Slot16(Engine* engine, uint32_t first, uint32_t last, double* advances, int32_t option) override;
  int32_t Slot17(Engine* engine, const wchar_t* text, int32_t count) override;
  int32_t HasFamilyNameW(const wchar_t* family) override;
  int32_t HasFamilyName(const char* family) override;
  double Slot20(Engine* engine) override;

  const Face* face() const { return face_; }
  uint32_t style() const { return style_; }
  // The family the caller asked for, which steers fallback faces.
  const std::string& requested() const { return requested_; }
  // World units per em at a resolution.
  double SizeAt(double dpi) const { return em_ * dpi / 72.0; }

 private:
  const Face* face_;
  std::string family_;
  std::string requested_;
  uint32_t style_;
  double em_;
};

// Resolution an engine argument stands for (96 when there is none).
double EngineDpi(Engine* engine);

}  // namespace vkdrw

#endif
