// Build step: draws the two check-box pictures of FORMCHECKBOX fields (77 x
// 76 pixels, ticked and empty), saves them as 8-bit palette PNG through the
// file host and writes them as C arrays for the document-core output.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawObjects.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkfil.h"

namespace {

constexpr int kWidth = 77, kHeight = 76;

// Growth callback for the PNG writer. realloc keeps the bytes written so far; when it fails the
// old block stays valid and in `*buffer`, so Draw can still free it.
int Grow(void*, uint8_t** buffer, uint64_t* capacity, uint64_t needed) {
  auto* grown = static_cast<uint8_t*>(std::realloc(*buffer, needed));
  if (!grown) return -1;
  *buffer = grown;
  *capacity = needed;
  return 1;
}

bool Draw(int checked, std::vector<uint8_t>* png) {
  // Rows are padded to whole 32-bit words: 77 * 24 = 1848 bits, rounded up to 58 words, gives 232
  // bytes for 231 bytes of pixels.
  const int32_t rowBytes = ((kWidth * 24 + 31) / 32) * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes) * kHeight, 255);
  BITMAPHANDLE bitmap{};
  bitmap.uStructSize = VK_BITMAPHANDLE_SIZE;
  bitmap.Width = kWidth;
  bitmap.Height = kHeight;
  bitmap.BitsPerPixel = 24;
  bitmap.BytesPerLine = rowBytes;
  // The bitmap only borrows the vector's memory, so `pixels` must live, unresized, until saving is
  // done.
  bitmap.Data = pixels.data();
  bitmap.DataSize = static_cast<int64_t>(pixels.size());
  bitmap.ViewPerspective = VK_VIEW_TOPLEFT;
  bitmap.Order = VK_ORDER_BGR;
  bitmap.Flags = VK_BMF_ALLOCATED;
  bitmap.XResolution = bitmap.YResolution = 150;
  vkdrw::Engine* engine = nullptr;
  if (V_Drw_FromBitmap(1, &engine, &bitmap) != 1 || !engine) return false;
  const int32_t drawn =
      DrawObjs_DrawCheckBox(engine, checked, 0xFF000000u, 0xFFFFFFFFu, 150.0, 0, 0, kWidth, kHeight);
  // Destroyed before the result is tested, so a failed drawing releases the engine as well.
  V_Drw_Destroy(engine);
  if (drawn != 1) return false;
  uint8_t* buffer = nullptr;
  uint64_t capacity = 0, written = 0;
  const int saved = V_SaveBitmapBufferA(&bitmap, VK_FMT_PNG, 8, 0, &buffer, &capacity, Grow, nullptr, &written);
  if (saved == 1 && buffer) png->assign(buffer, buffer + written);
  // Runs after success and failure alike; free accepts a null buffer.
  std::free(buffer);
  return saved == 1 && !png->empty();
}

// Writes sixteen bytes to a line and no comma after the last one.
void WriteArray(FILE* out, const char* name, const std::vector<uint8_t>& bytes) {
  std::fprintf(out, "static const uint8_t %s[%zu] = {", name, bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i)
    std::fprintf(out, "%s0x%02x%s", i % 16 == 0 ? "\n    " : " ", bytes[i], i + 1 < bytes.size() ? "," : "");
  std::fprintf(out, "};\n");
}

}  // namespace

// Exit code 2 means wrong arguments, 1 a failure. Both pictures are drawn before the output is
// opened, so a failed drawing leaves an existing file untouched.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::vector<uint8_t> ticked, empty;
  if (!Draw(1, &ticked) || !Draw(0, &empty)) {
    std::fprintf(stderr, "check-box pictures: drawing or saving failed\n");
    return 1;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "// Made by rtf_checkbox_pictures at build time.\n");
  WriteArray(out, "kRtfCheckBoxTicked", ticked);
  WriteArray(out, "kRtfCheckBoxEmpty", empty);
  // Buffered output may fail only when it is flushed, so the result of closing decides the exit
  // code.
  return std::fclose(out) == 0 ? 0 : 1;
}
