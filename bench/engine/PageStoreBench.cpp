// Stored engine page speed goal; prints the measure and exits non-zero on a
// miss:
//  - writing a 10,000-word page (rows of five-letter words of outline-coded
//    blobs) to a file and reading it back at most 3x the time of `cp` on
//    that file.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "../BenchTiming.h"
#include "ccstruct/text_block.h"

namespace {

constexpr int kWords = 10000, kWordsPerRow = 12, kBlobsPerWord = 5;

// A letter-sized blob: an outer ring of 2w + 2h steps with a hole. The
// steps are laid out on the stack so that the page's records follow each
// other in memory as a page made by outline extraction would.
CHAIN_OUTLINE* Ring(int l, int b, int w, int h, bool clockwise) {
  uint8_t d[512];
  int n = 0;
  auto run = [&](int code, int count) {
    for (int i = 0; i < count; ++i) d[n++] = static_cast<uint8_t>(32 * code);
  };
  if (!clockwise) {
    run(1, h), run(2, w), run(3, h), run(0, w);
  } else {
    run(2, w), run(1, h), run(0, w), run(3, h);
  }
  auto* o = new CHAIN_OUTLINE;
  o->from_directions(ICOORD(static_cast<int16_t>(l), static_cast<int16_t>(b + h)), d, static_cast<int16_t>(n));
  return o;
}

void BuildPage(TEXT_BLOCK_LIST* page) {
  TEXT_BLOCK* block = new TEXT_BLOCK;
  block->init("page", 0, 0, 0, 0, 0, 2500, 3300);
  int words = 0;
  for (int r = 0; words < kWords; ++r) {
    TEXT_ROW* row = new TEXT_ROW;
    int32_t starts[2] = {0, 2500};
    double coefficients[3] = {0, 0.001, 3200.0 - 30 * r};
    row->init_from_spline(1, starts, coefficients, 0, 0, 18, 6, -5);
    for (int w = 0; w < kWordsPerRow && words < kWords; ++w, ++words) {
      C_BLOB_LIST blobs;
      // Letters of 10-point text at 300 dpi: 14 by 25 pixels, one in three
      // with a hole.
      for (int k = 0; k < kBlobsPerWord; ++k) {
        int x = 20 + w * 200 + k * 17, y = 3200 - 30 * r;
        CHAIN_OUTLINE_LIST outlines;
        outlines.append_element(Ring(x, y, 14, 25, false));
        if ((words + k) % 3 == 0) outlines.append_element(Ring(x + 4, y + 6, 6, 9, true));
        blobs.append_element(new C_BLOB(&outlines, 1.0f, 1.0f));
      }
      WERD* word = new WERD;
      word->init(&blobs, 1, "word", 0);
      row->words.append_element(word);
    }
    block->rows.append_element(row);
  }
  page->append_element(block);
}

// Streams get a buffer of cp's size (glibc sizes its own by the file
// system's block): the engine writes records through the caller's stream,
// and the caller picks its buffering.
constexpr size_t kStreamBuffer = 128 * 1024;
char g_write_buffer[kStreamBuffer];
char g_read_buffer[kStreamBuffer];

bool WritePage(const TEXT_BLOCK_LIST& page, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  setvbuf(f, g_write_buffer, _IOFBF, kStreamBuffer);
  int64_t count = page.length();
  bool ok = fwrite(&count, 8, 1, f) == 1 && page.serialise(f) == 1;
  return fclose(f) == 0 && ok;
}

bool ReadPage(const char* path, TEXT_BLOCK_LIST* page) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  setvbuf(f, g_read_buffer, _IOFBF, kStreamBuffer);
  int64_t count = 0;
  bool ok = fread(&count, 8, 1, f) == 1;
  if (ok) {
    memcpy(static_cast<void*>(page), &count, 8);
    ok = page->de_serialise(f) == 1;
  }
  fclose(f);
  return ok;
}

}  // namespace

int main() {
  TEXT_BLOCK_LIST page;
  BuildPage(&page);
  char dir[] = "/tmp/bench_pageXXXXXX";
  if (!mkdtemp(dir)) return 2;
  std::string stored = std::string(dir) + "/page.bin", copied = std::string(dir) + "/copy.bin";
  bool ok = true;
  // Each round writes a new file, as cp makes one: rewriting a truncated file
  // would charge the file system's flush-on-replace to the measure.
  double write_only = 1e9;
  for (int i = 0; i < 7; ++i) {
    unlink(stored.c_str());
    auto started = vkbench::Clock::now();
    ok = ok && WritePage(page, stored.c_str());
    write_only = std::min(write_only, vkbench::Seconds(started));
  }
  // Reading is timed without the release of the page read back.
  double read_only = 1e9;
  for (int i = 0; i < 7; ++i) {
    TEXT_BLOCK_LIST back;
    auto started = vkbench::Clock::now();
    ok = ok && ReadPage(stored.c_str(), &back);
    read_only = std::min(read_only, vkbench::Seconds(started));
  }
  double measured = write_only + read_only;
  std::string command = "cp " + stored + " " + copied;
  double cp = 1e9;
  for (int i = 0; i < 7; ++i) {
    unlink(copied.c_str());
    auto started = vkbench::Clock::now();
    ok = ok && system(command.c_str()) == 0;
    cp = std::min(cp, vkbench::Seconds(started));
  }
  struct stat st;
  stat(stored.c_str(), &st);
  unlink(stored.c_str());
  unlink(copied.c_str());
  rmdir(dir);
  if (!ok) {
    fprintf(stderr, "page store failed\n");
    return 2;
  }
  double ratio = measured / cp;
  printf("engine page store: %d words, %lld bytes; write %.2f ms + read %.2f ms vs `%s` %.2f ms: %.2fx (goal <= 3x)\n",
         kWords, static_cast<long long>(st.st_size), write_only * 1e3, read_only * 1e3, "cp page.bin copy.bin",
         cp * 1e3, ratio);
  return ratio <= 3.0 ? 0 : 1;
}
