// Fonts of the system, FreeType as the independent reader, fontTools through
// Debian's Python for the fixtures and checks it makes.
#ifndef VK_TTF_TEST_SUPPORT_H
#define VK_TTF_TEST_SUPPORT_H

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "vkdocwrt_ttf.h"

class FontObj;

namespace ttftest {

std::vector<uint8_t> ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool Exists(const std::string& path);
// A fresh folder for one test's files.
std::string TempDir();
std::string ScriptDir();
// Runs Debian's python3 with a script of ours; returns its exit code, output in *out.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* out);

struct InstalledFont {
  const char* path;
  int face;
};
extern const InstalledFont kFonts[];
extern const size_t kFontCount;
const char* DejaVuSans();

uint32_t Be32(const uint8_t* p);
uint16_t Be16(const uint8_t* p);
void PutBe16(uint8_t* p, uint16_t v);
void PutBe32(uint8_t* p, uint32_t v);
// Offset and length of a table in an sfnt (face offset 0), false when absent.
bool FindTable(const std::vector<uint8_t>& font, const char* tag, uint32_t* offset, uint32_t* length);

class FreeTypeFace {
 public:
  FreeTypeFace(const std::string& path, int face);
  explicit FreeTypeFace(const std::vector<uint8_t>& bytes);
  ~FreeTypeFace();
  FT_Face face() const { return face_; }
  bool ok() const { return face_ != nullptr; }

 private:
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
  std::vector<uint8_t> bytes_;
};

// Handle that is destroyed at scope end.
struct ScopedFont {
  TtfFontHandle handle{};
  ScopedFont() { V_TtfFontObjectCreate(&handle); }
  ~ScopedFont() { V_TtfFontObjectDestroy(&handle); }
  TtfFontHandle* operator&() { return &handle; }
};

std::vector<uint8_t> SaveToMemory(TtfFontHandle* handle, int* status);
// The font object behind a handle (white-box tests).
FontObj* ObjectOf(TtfFontHandle* handle);

}  // namespace ttftest

#endif
