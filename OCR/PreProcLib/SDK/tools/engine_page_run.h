// One page image through the engine API as the OCR pipeline drives it
// (engine-wide data, an instance sharing it, the page image, the layout's
// blocks, recognition), shared by vkocrharness and the tests that compare
// serial and threaded recognition of the same page.
#ifndef ENGINE_TOOLS_ENGINE_PAGE_RUN_H
#define ENGINE_TOOLS_ENGINE_PAGE_RUN_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "Engine/engine_setup_steps.h"
#include "Engine/preproc_instance.h"
#include "api/baseapi.h"
#include "api/recognizer.h"
#include "ccmain/language_setup.h"
#include "ccmain/page_loop.h"
#include "ccstruct/image_descriptor.h"
#include "ccstruct/page_result.h"
#include "ccstruct/text_block.h"
#include "ccutil/result_buffer.h"
#include "ccutil/result_protocol.h"
#include "tools/block_reading_order.h"

namespace engine_page_run {

struct PageBits {
  int32_t width = 0, height = 0, stride = 0;
  std::vector<uint8_t> bits;  // 1 paper, 0 ink

  // From 8-bit grey rows (below 128 is ink).
  void from_grey(const uint8_t* grey, int32_t w, int32_t h, size_t grey_stride) {
    width = w;
    height = h;
    stride = (w + 7) / 8;
    bits.assign(size_t(stride) * size_t(h), 0xff);
    for (int32_t r = 0; r < h; ++r)
      for (int32_t c = 0; c < w; ++c)
        if (grey[size_t(r) * grey_stride + size_t(c)] < 128)
          bits[size_t(r) * size_t(stride) + size_t(c / 8)] &= uint8_t(~(0x80 >> (c % 8)));
  }
};

struct Options {
  std::string data = ".";
  std::string language = "en";
  int32_t dpi = 300;
  bool threaded = false;
  // The recogniser's layout mode for the page: 2 (the recogniser's own
  // default, as for a zone of the OCR pipeline) reads the page as one
  // block, whose rows run across columns; 0 lays it out in blocks first
  // (what double zoning asks for on a page without zones). The blocks are
  // recognised in reading order (block_reading_order.h).
  int32_t layout_mode = 2;
  // Engine settings by name (see apply_setting), applied before set-up.
  std::vector<std::pair<std::string, int32_t>> settings;
};

struct Outcome {
  int status = 0;            // 1 when read
  const char* step = "";     // the step that answered status
  std::string text;          // the page's text from the result buffer
  std::vector<uint8_t> records;  // the result buffer's records, as written
  double seconds = 0;        // wall time of the recognition call alone
};

inline int read_row(int32_t row, uint8_t* buffer, int32_t length, void* context) {
  auto* page = static_cast<const PageBits*>(context);
  if (row < 0 || row >= page->height || length < page->stride) return -13;
  memcpy(buffer, &page->bits[size_t(row) * size_t(page->stride)], size_t(page->stride));
  return 1;
}

inline int32_t one_directory(const char* list, int32_t index, char* output, int32_t size) {
  if (index != 0 || !list || size <= 0) return 0;
  snprintf(output, size_t(size), "%s", list);
  return 1;
}

inline uint8_t file_exists(const char* path) { return path && access(path, R_OK) == 0 ? 1 : 0; }

// The page adaption's switches (all off by default) and the word-spacing keep (on by
// default; off runs the fuzzy-space fixing); false for an unknown name.
inline bool apply_setting(sdk_engine* engine, const std::string& name, int32_t value) {
  uint8_t flag = value ? 1 : 0;
  if (name == "char_adaption_mode") engine->adaption.char_adaption_mode = value;
  else if (name == "em_adaption_mode") engine->adaption.em_adaption_mode = value;
  else if (name == "char_adapt_after_pass1") engine->char_adapt_after_pass1 = flag;
  else if (name == "char_adapt_before_pass1") engine->char_adapt_before_pass1 = flag;
  else if (name == "char_adapt_after_final_pass") engine->char_adapt_after_final_pass = flag;
  else if (name == "char_adaption_enabled") engine->char_adaption_enabled = flag;
  else if (name == "keep_word_spacing") engine->keep_word_spacing = flag;  // 0: the fuzzy spaces are fixed
  else return false;
  return true;
}

// The classifier's adaption to the page's characters (its learning in the
// first pass), on by default. It belongs to the recogniser, not the engine,
// and the threaded loop's workers make recognisers of their own: switched
// off, the engine's first-pass step is wrapped so that it stops the learning
// of whichever recogniser it is handed, the page's own or a worker's.
inline bool is_learning_setting(const std::string& name) { return name == "classifier_learning"; }

namespace detail {
typedef decltype(PAGE_PASS_STEPS::recognize_word_first_pass) FIRST_PASS;
// Every engine starts with the same step, so one slot serves every run.
inline FIRST_PASS& learning_first_pass() {
  static FIRST_PASS step = nullptr;
  return step;
}
inline int first_pass_without_learning(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                                       TEXT_ROW* row, TEXT_BLOCK* block, int32_t cluster_mode,
                                       SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting,
                                       PAGE_RESULT_ITERATOR* page) {
  FIRST_PASS step = learning_first_pass();
  if (!step) return VK_ERR_NOT_AVAILABLE;
  if (recogniser) recogniser->learning_allowed = false;
  return step(recogniser, instance, word, row, block, cluster_mode, clusters, waiting, page);
}
}  // namespace detail

inline void switch_learning_off(sdk_engine* engine) {
  auto& step = engine->page_pass_steps.recognize_word_first_pass;
  if (step == &detail::first_pass_without_learning) return;
  detail::learning_first_pass() = step;
  step = &detail::first_pass_without_learning;
}

inline bool known_setting(const std::string& name) {
  if (is_learning_setting(name)) return true;
  sdk_engine probe;
  return apply_setting(&probe, name, 0);
}

inline bool learning_switched_off(const Options& options) {
  bool off = false;
  for (const auto& s : options.settings)
    if (is_learning_setting(s.first)) off = s.second == 0;
  return off;
}

inline std::string page_text(sdk_instance* instance) {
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

// The instance set up as the OCR pipeline sets up its zones' instances: the
// engine's parameters and defaults, and the script class of the language
// data (English rules such as slant correction hang on it). 1, or 2.
inline int set_up_instance(sdk_instance* instance, sdk_engine* engine) {
  return sdk_instance_init(instance, engine) == 1 ? 1 : 2;
}

inline Outcome recognise(const PageBits& page, const Options& options) {
  Outcome out;
  sdk_engine engine;
  engine.enumerate_directory = one_directory;
  engine.file_exists = file_exists;
  install_engine_setup_steps(&engine);
  for (const auto& s : options.settings)
    if (!is_learning_setting(s.first)) apply_setting(&engine, s.first, s.second);
  if (learning_switched_off(options)) switch_learning_off(&engine);
  RecBaseAPI shared;
  out.step = "InitShared";
  out.status = shared.InitShared(&engine, options.data.c_str(), options.language.c_str());
  if (out.status != 1) return out;
  {
    sdk_instance instance;
    out.step = "instance set-up";
    out.status = set_up_instance(&instance, &engine);
    std::vector<uint8_t> buffer(size_t(1) << 20, 0);
    if (out.status == 1) {
      out.step = "result buffer";
      out.status = resbuf_attach(&instance, buffer.data(), int32_t(buffer.size()));
    }
    if (out.status == 1) {
      init_progress_record(&instance);
      PROGRESS_MONITOR monitor;
      instance.progress_monitor = &monitor;
      RecBaseAPI api;
      out.step = "InitForSpecialMode";
      out.status = api.InitForSpecialMode(&instance, 1, MODE_TEXT, &shared);
      if (out.status == 1 && learning_switched_off(options) && api.recognizer())
        api.recognizer()->learning_allowed = false;
      ENGINE_IMAGE_DESCRIPTOR d = {page.width, page.height, options.dpi, options.dpi,        page.stride,
                                   const_cast<PageBits*>(&page), nullptr,  nullptr,     &read_row, nullptr};
      TEXT_BLOCK_LIST* blocks = nullptr;
      PAGE_RESULT* result = nullptr;
      if (out.status == 1) {
        out.step = "AttachPageImage";
        out.status = api.AttachPageImage(&d);
      }
      if (out.status == 1) {
        out.step = "InitRecognizer";
        out.status = api.InitRecognizer(&instance, options.layout_mode);
      }
      if (out.status == 1) {
        out.step = "GetPageBlocks";
        out.status = api.GetPageBlocks(&instance, nullptr, 0, &blocks, 0);
      }
      if (out.status == 1) {
        out.step = "reading order";
        out.status = block_reading_order::order_blocks_for_reading(blocks);
      }
      if (out.status == 1) {
        out.step = options.threaded ? "RecognizeThreaded" : "Recognize";
        auto start = std::chrono::steady_clock::now();
        out.status = options.threaded ? api.RecognizeThreaded(&instance, blocks, &result)
                                      : api.Recognize(&instance, blocks, &result);
        out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      }
      if (out.status == 1) {
        out.text = page_text(&instance);
        OCR_RESULT_HEADER* header = resbuf_header(&instance);
        int32_t count = header ? header->count : 0;
        for (int32_t i = 0; i < count; ++i) {
          const OCR_CHAR_RECORD* r = resbuf_record(&instance, i);
          if (!r) break;
          const uint8_t* p = reinterpret_cast<const uint8_t*>(r);
          out.records.insert(out.records.end(), p, p + sizeof(OCR_CHAR_RECORD));
        }
      }
      delete result;
      delete blocks;
      api.End(&instance);
      instance.progress_monitor = nullptr;
    }
  }
  shared.EndShared();
  return out;
}

}  // namespace engine_page_run

#endif
