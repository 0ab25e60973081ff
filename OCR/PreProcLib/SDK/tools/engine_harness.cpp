// vkocrharness: one page image through the engine API as the OCR pipeline
// drives it (engine-wide data, an instance sharing it, the page image, the
// layout's blocks, recognition) and the result buffer's text into a file.
//
//   vkocrharness [--data DIR] [--lang en] [--dpi N] [--threaded] IMAGE OUT
//
// Exit 0 with OUT written, or 1 with the step and its status on stderr (and
// no OUT), so a caller sees e.g. "not available (-16)" rather than an empty
// page.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/page_loop.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccmain/language_setup.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"

namespace {

struct PageRows {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;  // 1 paper, 0 ink
};

int read_row(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<PageRows*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->bits[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

int32_t one_directory(const char* list, int32_t index, char* output, int32_t size) {
  if (index != 0 || !list || size <= 0) return 0;
  snprintf(output, size_t(size), "%s", list);
  return 1;
}

uint8_t file_exists(const char* path) { return path && access(path, R_OK) == 0 ? 1 : 0; }

const char* meaning(int status) {
  switch (status) {
    case -16: return "not available";
    case 2: return "out of memory";
    case 11: return "missing language data or output location";
    case -10: return "data file not found";
    default: return "failed";
  }
}

int fail(const char* step, int status) {
  fprintf(stderr, "vkocrharness: %s answered %s (%d)\n", step, meaning(status), status);
  return 1;
}

std::string page_text(sdk_instance* instance) {
  std::string text;
  OCR_RESULT_HEADER* header = resbuf_header(instance);
  int32_t count = header ? header->count : 0;
  for (int32_t i = 0; i < count; ++i) {
    const OCR_CHAR_RECORD* r = resbuf_record(instance, i);
    if (!r) break;
    if (r->text[0])
      text.append(r->text, strnlen(r->text, kResultTextSize));
    else if (r->code > 0 && r->code < 128 && r->code != '~')
      text.push_back(static_cast<char>(r->code));
    if ((r->flags >> 6) & 3)
      text.push_back('\n');
    else if (r->word_end)
      text.push_back(' ');
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = ".", language = "en";
  int32_t dpi = 300;
  bool threaded = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--lang" && i + 1 < argc) language = argv[++i];
    else if (a == "--dpi" && i + 1 < argc) dpi = atoi(argv[++i]);
    else if (a == "--threaded") threaded = true;
    else files.push_back(a);
  }
  if (files.size() != 2 || dpi < 50 || dpi > 2400) {
    fprintf(stderr, "usage: vkocrharness [--data DIR] [--lang en] [--dpi N] [--threaded] IMAGE OUT\n");
    return 2;
  }
  cv::Mat grey = cv::imread(files[0], cv::IMREAD_GRAYSCALE);
  if (grey.empty()) {
    fprintf(stderr, "vkocrharness: cannot read %s\n", files[0].c_str());
    return 1;
  }
  PageRows page;
  page.width = grey.cols;
  page.height = grey.rows;
  page.stride = (grey.cols + 7) / 8;
  page.bits.assign(size_t(page.stride) * size_t(page.height), 0xff);
  for (int r = 0; r < grey.rows; ++r)
    for (int c = 0; c < grey.cols; ++c)
      if (grey.at<uint8_t>(r, c) < 128) page.bits[size_t(r) * page.stride + c / 8] &= uint8_t(~(0x80 >> (c % 8)));

  sdk_engine engine;
  engine.enumerate_directory = one_directory;
  engine.file_exists = file_exists;
  install_engine_setup_steps(&engine);
  RecBaseAPI shared;
  int status = shared.InitShared(&engine, data.c_str(), language.c_str());
  if (status != 1) return fail("InitShared", status);

  int exit_code = 0;
  {
    sdk_instance instance;
    if ((status = instance.init(&engine)) != 1) return fail("instance set-up", status);
    std::vector<uint8_t> buffer(size_t(1) << 20, 0);
    if ((status = resbuf_attach(&instance, buffer.data(), int32_t(buffer.size()))) != 1)
      return fail("result buffer", status);
    init_progress_record(&instance);
    PROGRESS_MONITOR monitor;
    instance.progress_monitor = &monitor;
    RecBaseAPI api;
    status = api.InitForSpecialMode(&instance, 1, MODE_TEXT, &shared);
    ENGINE_IMAGE_DESCRIPTOR d = {page.width, page.height, dpi, dpi, page.stride, &page,
                                 nullptr,    nullptr,     &read_row, nullptr};
    TEXT_BLOCK_LIST* blocks = nullptr;
    PAGE_RESULT* result = nullptr;
    const char* step = "InitForSpecialMode";
    if (status == 1) {
      step = "AttachPageImage";
      status = api.AttachPageImage(&d);
    }
    if (status == 1) {
      step = "GetPageBlocks";
      status = api.GetPageBlocks(&instance, nullptr, 0, &blocks, 0);
    }
    if (status == 1) {
      step = threaded ? "RecognizeThreaded" : "Recognize";
      status = threaded ? api.RecognizeThreaded(&instance, blocks, &result) : api.Recognize(&instance, blocks, &result);
    }
    if (status == 1) {
      FILE* out = fopen(files[1].c_str(), "wb");
      std::string text = page_text(&instance);
      if (!out || fwrite(text.data(), 1, text.size(), out) != text.size()) {
        fprintf(stderr, "vkocrharness: cannot write %s\n", files[1].c_str());
        exit_code = 1;
      }
      if (out) fclose(out);
      if (exit_code) unlink(files[1].c_str());
    } else {
      exit_code = fail(step, status);
    }
    delete result;
    delete blocks;
    api.End(&instance);
  }
  shared.EndShared();
  return exit_code;
}
