/*
 * Ground for font tests: it supplies installed fonts and scratch files, and lets two outside
 * judges, FreeType and Python scripts, examine what the font code produces. SaveToMemory turns a
 * handle into plain bytes, which FindTable can search and FreeTypeFace can load without a file.
 * Failures come back as empty vectors, false, -1 or a null face, so a test has to check them
 * itself.
 */
#include "TtfTestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../../../Common/tests/ProcessScratch.h"
#include "vkkrn.h"

namespace ttftest {

// The number is the face index inside the file, used by the .ttc collection. DejaVuSans() returns
// entry 0, so that entry must stay first.
const InstalledFont kFonts[] = {
    {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0},
    {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf", 0},
    {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf", 0},
    {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc", 1},
};
const size_t kFontCount = sizeof kFonts / sizeof kFonts[0];

const char* DejaVuSans() { return kFonts[0].path; }

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

std::string TempDir() {
  // Atomic, so that calls from several threads still get different folder numbers.
  static std::atomic<int> counter{0};
  std::string dir = ProcessScratchDir("vk_ttf") + "/" + std::to_string(counter++);
  std::filesystem::create_directories(dir);
  return dir;
}

std::string ScriptDir() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  return dir ? dir : ".";
}

// Arguments are wrapped in single quotes for the shell, so they must not contain one themselves.
// Error output is merged into *out, and -1 means the command did not start or did not exit
// normally.
int RunPython(const std::string& script, const std::vector<std::string>& args, std::string* out) {
  std::string command = "/usr/bin/python3 '" + ScriptDir() + "/" + script + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  command += " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  std::string text;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
  int status = pclose(pipe);
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

uint32_t Be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void PutBe16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v >> 8);
  p[1] = uint8_t(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, uint16_t(v >> 16));
  PutBe16(p + 2, uint16_t(v));
}

// The directory starts at byte 12 with 16 bytes per table: two tables need 12 + 32 = 44 bytes. A
// truncated directory ends the search early. The offset and length found are not compared with the
// font's size.
bool FindTable(const std::vector<uint8_t>& font, const char* tag, uint32_t* offset, uint32_t* length) {
  if (font.size() < 12) return false;
  uint16_t n = Be16(&font[4]);
  for (uint16_t i = 0; i < n && 12 + 16u * (i + 1) <= font.size(); ++i) {
    const uint8_t* r = &font[12 + 16 * i];
    if (std::memcmp(r, tag, 4) == 0) {
      *offset = Be32(r + 8);
      *length = Be32(r + 12);
      return true;
    }
  }
  return false;
}

FreeTypeFace::FreeTypeFace(const std::string& path, int face) {
  if (FT_Init_FreeType(&library_) != 0) return;
  if (FT_New_Face(library_, path.c_str(), face, &face_) != 0) face_ = nullptr;
}

// FreeType reads a memory face from the caller's buffer without copying it, so bytes_ must stay
// unchanged while the face is open.
FreeTypeFace::FreeTypeFace(const std::vector<uint8_t>& bytes) : bytes_(bytes) {
  if (FT_Init_FreeType(&library_) != 0) return;
  if (FT_New_Memory_Face(library_, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face_) != 0) face_ = nullptr;
}

FreeTypeFace::~FreeTypeFace() {
  // The face goes first, because closing the library also destroys the faces it still holds.
  if (face_) FT_Done_Face(face_);
  if (library_) FT_Done_FreeType(library_);
}

std::vector<uint8_t> SaveToMemory(TtfFontHandle* handle, int* status) {
  void* buffer = nullptr;
  int64_t size = 0;
  *status = V_TtfFontSaveToBuffer(handle, &buffer, &size);
  std::vector<uint8_t> bytes;
  // The bytes are copied before the buffer is released; any status but 1 yields an empty vector.
  if (*status == 1 && buffer) {
    bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
    V_GlobalFree(buffer);
  }
  return bytes;
}

FontObj* ObjectOf(TtfFontHandle* handle) {
  void* object;
  std::memcpy(&object, reinterpret_cast<uint8_t*>(handle) + offsetof(TtfFontHandle, object), sizeof object);
  return static_cast<FontObj*>(object);
}

}  // namespace ttftest
