// vkocrharness: one page image (PNG or TIFF) through the engine API as the
// OCR pipeline drives it (engine-wide data, an instance sharing it, the page
// image, the layout's blocks, recognition) and the result buffer's text into
// a file.
//
//   vkocrharness [--data DIR] [--lang en] [--dpi N] [--layout 0|1|2] [--threaded]
//                [--timing] [--set NAME=VALUE ...] IMAGE OUT
//
// --layout is the recogniser's layout mode for the page: 2 (default) reads
// it as one block, 0 lays it out in blocks first, so columns stay apart,
// and reads the blocks in reading order (columns left to right, each top
// down). 2 stays the default: on single-column pages the blocks of 0 cost
// more than the columns gain (a line cut into two blocks is read one block
// after the other, a table column by column).
// --set switches the page adaption (char_adaption_mode, em_adaption_mode,
// char_adapt_after_pass1, char_adapt_before_pass1, char_adapt_after_final_pass,
// char_adaption_enabled), the word-spacing keep (keep_word_spacing, 1 by
// default; 0 runs the fuzzy-space fixing) and the classifier's adaption to
// the page (classifier_learning, 1 by default; 0 also for the threaded
// loop's workers);
// --timing prints the recognition call's own time on
// stderr ("recognition 1.234 s"), without the data loading and layout.
//
// Exit 0 with OUT written, or 1 with the step and its status on stderr (and
// no OUT), so a caller sees e.g. "not available (-16)" rather than an empty
// page.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tools/engine_page_run.h"
#include "tools/page_image.h"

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
          "usage: vkocrharness [--data DIR] [--lang en] [--dpi N] [--layout 0|1|2] [--threaded] [--timing] "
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
    else if (a == "--layout" && i + 1 < argc) {
      std::string m = argv[++i];
      if (m != "0" && m != "1" && m != "2") return usage();
      options.layout_mode = m[0] - '0';
    } else if (a == "--threaded") options.threaded = true;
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
  page_image::Grey grey;
  if (!page_image::read_grey(files[0], &grey)) {
    fprintf(stderr, "vkocrharness: cannot read %s\n", files[0].c_str());
    return 1;
  }
  engine_page_run::PageBits page;
  if (grey.bilevel) {
    page.width = grey.width;
    page.height = grey.height;
    page.stride = (grey.width + 7) / 8;
    page.bits.swap(grey.bits);
  } else {
    page.from_grey(grey.pixels.data(), grey.width, grey.height, size_t(grey.width));
  }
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
