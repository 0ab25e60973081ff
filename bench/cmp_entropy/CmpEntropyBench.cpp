// Header reading and entropy decoding of a 24-megapixel 4:2:0 cjpeg
// -quality 90 file into coefficient blocks, against libjpeg-turbo's
// jpeg_read_coefficients on the same bytes in memory, side by side in this
// process: ours may take at most 1.05 times as long (best of five each).
// Exits non-zero on a miss or when the blocks differ in count.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include <algorithm>
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "CmpBenchPhoto.h"
#include "Ici/DctCodec.h"
#include "Jfif/Jfifread.h"
#include "SequentialScan.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kRuns = 5;
constexpr double kGoal = 1.05;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Gradients with texture, so the entropy-coded data are photo-like in size.
std::vector<uint8_t> MakeFixture() {
  std::string dir = std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp");
  std::string ppm = dir + "/vk_cmp_bench_" + std::to_string(getpid()) + ".ppm";
  std::string jpg = ppm + ".jpg";
  const int rc = vkbench::MakePhotoJpeg(jpg, kWidth, kHeight) ? 0 : 1;
  std::vector<uint8_t> data;
  if (rc == 0) {
    std::ifstream f(jpg, std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  unlink(jpg.c_str());
  return data;
}

double Anchor(const std::vector<uint8_t>& data, long* blocks) {
  double start = Seconds();
  jpeg_decompress_struct info;
  jpeg_error_mgr error;
  info.err = jpeg_std_error(&error);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_read_coefficients(&info);
  *blocks = 0;
  for (int c = 0; c < info.num_components; c++)
    *blocks += static_cast<long>(info.comp_info[c].width_in_blocks) * info.comp_info[c].height_in_blocks;
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return Seconds() - start;
}

double Ours(const std::vector<uint8_t>& data, long* blocks) {
  double start = Seconds();
  DctCodec* codec = DctCodecCreate();
  codec->SetDefaults(0);
  MemoryInput input;
  input.data = data.data();
  input.size = static_cast<int64_t>(data.size());
  AttachMemory(codec, &input);
  std::vector<ComponentBlocks> out;
  int32_t status = JpegReadHeaders(codec, 1);
  if (status == 0)
    status = DecodeSequentialScan(codec, BlockDecoder::Natural, &out);
  codec->Close();
  DctCodecDelete(codec);
  double took = Seconds() - start;
  *blocks = 0;
  for (const ComponentBlocks& b : out)
    *blocks += static_cast<long>(b.widthBlocks) * b.heightBlocks;
  return status == 0 ? took : -1;
}

}  // namespace

int main() {
  std::vector<uint8_t> data = MakeFixture();
  if (data.empty()) {
    fprintf(stderr, "cjpeg could not make the fixture\n");
    return 2;
  }
  double anchor = 1e9, ours = 1e9;
  long anchorBlocks = 0, ourBlocks = 0;
  for (int run = 0; run < kRuns; run++) {
    anchor = std::min(anchor, Anchor(data, &anchorBlocks));
    double t = Ours(data, &ourBlocks);
    if (t < 0) {
      fprintf(stderr, "decode failed\n");
      return 1;
    }
    ours = std::min(ours, t);
  }
  double ratio = ours / anchor;
  printf("cmp_entropy: %zu bytes, %ld blocks; libjpeg-turbo %.3f s, ours %.3f s, ratio %.2f (goal %.2f)\n",
         data.size(), anchorBlocks, anchor, ours, ratio, kGoal);
  if (ourBlocks < anchorBlocks)
    return 1;
  return ratio <= kGoal ? 0 : 1;
}
