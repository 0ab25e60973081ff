// Box application from an outside box file over a fixed hand-built page.
// First byte: bit 0 learn characters and fragments, bit 1 rebalance, bit 2
// a low-exposure training image; the rest is the box file.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Engine/sdk_instance.h"
#include "api/recognizer.h"
#include "ccmain/box_application.h"
#include "ccstruct/text_block.h"

namespace {

CHAIN_OUTLINE* Rect(int l, int b, int r, int t) {
  std::vector<uint8_t> d;
  auto run = [&](int code, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(32 * code));
  };
  run(1, t - b);
  run(2, r - l);
  run(3, t - b);
  run(0, r - l);
  auto* o = new CHAIN_OUTLINE;
  if (o->from_directions(ICOORD(int16_t(l), int16_t(t)), d.data(), int16_t(d.size())) != 1) {
    CHAIN_OUTLINE::destroyer(o);
    return nullptr;
  }
  return o;
}

// Two rows of three words; each word three blobs, the middle one of a
// large and a small outline.
void BuildPage(TEXT_BLOCK_LIST* blocks) {
  auto* block = new TEXT_BLOCK;
  (void)block->init("", 1, 0, 0, 0, 0, 400, 100);
  blocks->append_element(block);
  for (int y : {0, 50}) {
    auto* row = new TEXT_ROW;
    for (int w = 0; w < 3; ++w) {
      auto* word = new WERD;
      for (int b = 0; b < 3; ++b) {
        int x = w * 120 + b * 30;
        auto* blob = new C_BLOB;
        if (CHAIN_OUTLINE* o = Rect(x, y, x + 20, y + 30)) blob->outlines.append_element(o);
        if (b == 1)
          if (CHAIN_OUTLINE* o = Rect(x + 22, y + 2, x + 25, y + 5)) blob->outlines.append_element(o);
        word->blobs.append_element(blob);
      }
      row->words.append_element(word);
      row->box += word->bounding_box();
    }
    block->rows.append_element(row);
  }
}

std::string g_box_path;

void RemoveBoxFile() {
  if (!g_box_path.empty()) unlink(g_box_path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (g_box_path.empty()) {
    char templ[] = "/tmp/fuzz-box-apply-XXXXXX.box";
    int fd = mkstemps(templ, 4);
    if (fd < 0) return 0;
    close(fd);
    g_box_path = templ;
    atexit(&RemoveBoxFile);
  }
  FILE* f = fopen(g_box_path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data + 1, 1, size - 1, f);
  fclose(f);

  sdk_engine engine;
  sdk_instance instance;
  if (instance.init(&engine) != 1) return 0;
  engine.learn_chars_and_fragments = data[0] & 1;
  engine.box_rebalance = (data[0] >> 1) & 1;
  Recognizer recogniser;
  if (data[0] & 4) (void)recogniser.training_image_name.assign_text("font.exp-1.tif");
  TEXT_BLOCK_LIST blocks;
  BuildPage(&blocks);
  STRING image;
  std::string image_name = g_box_path.substr(0, g_box_path.size() - 4) + ".png";
  if (image.assign_text(image_name.c_str()) != 1) return 0;
  (void)apply_box_file(&recogniser, &instance, &image, &blocks);
  return 0;
}
