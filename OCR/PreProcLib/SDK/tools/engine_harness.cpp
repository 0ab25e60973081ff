// vkocrharness: one page image through the engine API as the OCR pipeline
// drives it (engine-wide data, an instance sharing it, the page image, the
// layout's blocks, recognition) and the result buffer's text into a file.
//
//   vkocrharness [--data DIR] [--lang en] [--dpi N] [--threaded] [--timing]
//                [--set NAME=VALUE ...] IMAGE OUT
//
// --set switches the page adaption (char_adaption_mode, em_adaption_mode,
// char_adapt_after_pass1, char_adapt_before_pass1, char_adapt_after_final_pass,
// char_adaption_enabled), the word-spacing keep (keep_word_spacing, 1 by
// default; 0 runs the fuzzy-space fixing) and, for serial recognition only,
// the classifier's adaption to the page (classifier_learning, 1 by default);
// --timing prints the recognition call's own time on
// stderr ("recognition 1.234 s"), without the data loading and layout.
//
// Exit 0 with OUT written, or 1 with the step and its status on stderr (and
// no OUT), so a caller sees e.g. "not available (-16)" rather than an empty
// page.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "tools/engine_page_run.h"

namespace {

const char* meaning(int status) {
  switch (status) {
    case -16: return "not available";
    case 2: return "out of memory";
    case 11: return "missing language data or output location";
    case -10: return "data file not found";
    default: return "failed";
  }
}

int usage() {
  fprintf(stderr,
          "usage: vkocrharness [--data DIR] [--lang en] [--dpi N] [--threaded] [--timing] "
          "[--set NAME=VALUE ...] IMAGE OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  engine_page_run::Options options;
  bool timing = false;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) options.data = argv[++i];
    else if (a == "--lang" && i + 1 < argc) options.language = argv[++i];
    else if (a == "--dpi" && i + 1 < argc) options.dpi = atoi(argv[++i]);
    else if (a == "--threaded") options.threaded = true;
    else if (a == "--timing") timing = true;
    else if (a == "--set" && i + 1 < argc) {
      std::string s = argv[++i];
      size_t eq = s.find('=');
      char* end = nullptr;
      long value = eq == std::string::npos ? 0 : strtol(s.c_str() + eq + 1, &end, 0);
      if (eq == std::string::npos || !end || *end || end == s.c_str() + eq + 1 || value < 0 || value > 0xffff ||
          !engine_page_run::known_setting(s.substr(0, eq))) {
        fprintf(stderr, "vkocrharness: unknown setting or value: %s\n", s.c_str());
        return usage();
      }
      options.settings.emplace_back(s.substr(0, eq), int32_t(value));
    } else files.push_back(a);
  }
  if (files.size() != 2 || options.dpi < 50 || options.dpi > 2400) return usage();
  if (options.threaded && engine_page_run::learning_switched_off(options)) {
    // The threaded loop's workers learn with recognisers of their own.
    fprintf(stderr, "vkocrharness: classifier_learning=0 applies to serial recognition only\n");
    return usage();
  }
  cv::Mat grey = cv::imread(files[0], cv::IMREAD_GRAYSCALE);
  if (grey.empty()) {
    fprintf(stderr, "vkocrharness: cannot read %s\n", files[0].c_str());
    return 1;
  }
  engine_page_run::PageBits page;
  page.from_grey(grey.ptr<uint8_t>(0), grey.cols, grey.rows, grey.step[0]);
  engine_page_run::Outcome r = engine_page_run::recognise(page, options);
  if (r.status != 1) {
    fprintf(stderr, "vkocrharness: %s answered %s (%d)\n", r.step, meaning(r.status), r.status);
    return 1;
  }
  if (timing) fprintf(stderr, "recognition %.3f s\n", r.seconds);
  FILE* out = fopen(files[1].c_str(), "wb");
  if (!out || fwrite(r.text.data(), 1, r.text.size(), out) != r.text.size()) {
    fprintf(stderr, "vkocrharness: cannot write %s\n", files[1].c_str());
    if (out) fclose(out);
    unlink(files[1].c_str());
    return 1;
  }
  if (fclose(out) != 0) {
    unlink(files[1].c_str());
    return 1;
  }
  return 0;
}
