// Helpers of the annotation font tests: installed font files, HarfBuzz as
// the independent judge of glyph ids and metrics, and a drawing font whose
// file and tables the test chooses.
#ifndef VK_DOCWRTPDF_TESTS_PDFANNOTFONTTESTSUPPORT_H
#define VK_DOCWRTPDF_TESTS_PDFANNOTFONTTESTSUPPORT_H

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DocWrtPdf/PdfAnnotFont.h"
#include "vkdrw.h"

namespace annot_test {

extern const char* const kDejaVuSans;
extern const char* const kWenQuanYi;

bool FileExists(const std::string& path);
std::vector<uint8_t> ReadFile(const std::string& path);
bool WriteFile(const std::string& path, const std::string& bytes);
// Output of a shell command (stdout), and its exit status.
int RunCommand(const std::string& command, std::string* output = nullptr);

// What HarfBuzz itself says about a font file.
struct HbFont {
  explicit HbFont(const std::string& path, unsigned face = 0);
  ~HbFont();
  unsigned Glyph(uint32_t code) const;  // 0 when not mapped
  int Advance(unsigned glyph) const;     // design units
  unsigned GlyphCount() const;
  unsigned Upem() const;
  bool Extents(unsigned glyph, int* xMin, int* yMin, int* xMax, int* yMax) const;
  void* blob = nullptr;
  void* face = nullptr;
  void* font = nullptr;
};

// A drawing font over bytes the test gives; unknown tables are missing.
class FakeFont : public vkdrw::Font {
 public:
  std::vector<uint8_t> file;
  bool fileFails = false;
  std::map<uint32_t, std::vector<uint8_t>> tables;
  std::string familyName = "Fake";
  uint32_t style = 0;

  void* GetUserData() override { return nullptr; }
  void SetUserData(void*) override {}
  uint32_t Slot4() override { return style; }
  int32_t GetFamilyNameW(wchar_t*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t GetFamilyName(char* buffer, int32_t capacity) override;
  int32_t Slot7(char* buffer, int32_t capacity) override { return GetFamilyName(buffer, capacity); }
  uint32_t Slot8(void* buffer, uint32_t size) override;
  double Slot9() override { return 12.0; }
  vkdrw::FontMetrics Slot10(vkdrw::Engine*, double) override { return {14, 11, 3, 0, 0, 11, 3, 6, 12}; }
  int32_t Slot11(vkdrw::Engine*) override { return 1000; }
  int32_t Slot12(vkdrw::Engine*, const wchar_t*, int32_t count, uint16_t* glyphs) override;
  int32_t Slot13(vkdrw::Engine*, uint16_t*) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot14(vkdrw::Engine*, uint32_t, uint32_t, vkdrw::AbcWidth*) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot15(vkdrw::Engine*, uint32_t table, uint32_t position, void* buffer, uint32_t* length) override;
  int32_t Slot16(vkdrw::Engine*, uint32_t, uint32_t, double*, int32_t) override { return VK_ERR_NOT_AVAILABLE; }
  int32_t Slot17(vkdrw::Engine*, const wchar_t*, int32_t) override { return 0; }
  int32_t HasFamilyNameW(const wchar_t*) override { return 0; }
  int32_t HasFamilyName(const char*) override { return 0; }
  double Slot20(vkdrw::Engine*) override { return 14.0; }

  std::vector<wchar_t> lastUnits;  // what GetGlyphIndices was asked
};

// A fake font with a head (unitsPerEm 1000), hhea and an hmtx of the given advances.
FakeFont* MakeFakeFont(const std::vector<uint16_t>& advances);

struct FactoryDeleter {
  void operator()(PdfFontFactory* f) const;
};
using FactoryPtr = std::unique_ptr<PdfFontFactory, FactoryDeleter>;
// A new factory with its engine (null when it cannot be made).
FactoryPtr NewFactory();

// Sets the big-endian 16-bit value at an offset of a table of an sfnt file; false without the table.
bool PatchTable16(std::vector<uint8_t>* file, const char* tag, uint32_t offset, uint16_t value);

// A record of the factory for an installed family, regular style, name
// check on; null when it cannot be loaded.
PdfFontRecord* LoadRecord(PdfFontFactory* f, const char* family, const char* name, int kind);

// The object-layer text of a buffer.
inline std::string Text(const AccountedBuffer& b) { return std::string(BufferText(b), b.length); }

}  // namespace annot_test

#endif
