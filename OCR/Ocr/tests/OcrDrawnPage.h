// The prose page the OCR test-page tool draws for the tests that read
// through the real engine: seed 3, 12-point serif, 4 x 2.5 inches at
// 300 dpi, in a folder of its own that goes with the object.
#ifndef VKOCR_TESTS_OCRDRAWNPAGE_H
#define VKOCR_TESTS_OCRDRAWNPAGE_H

#include <cstdlib>
#include <string>

#include "OcrTestPage.h"

struct OcrDrawnProsePage {
  // base is the drawn files' path without extension (.png, .json); empty
  // when the tool did not draw the page.
  std::string folder, base;
  explicit OcrDrawnProsePage(const char* prefix) {
    std::string pattern = "/tmp/" + std::string(prefix) + "-XXXXXX";
    if (!mkdtemp(&pattern[0])) return;
    folder = pattern;
    int code = 0;
    RunCommand("/usr/bin/python3 " + std::string(VK_OCR_TESTS_DIR) +
                   "/../../../tools/ocrtruth/truth.py page --seed 3 --out " + folder + "/page" +
                   " --design '{\"kind\":\"prose\",\"font\":\"liberation-serif\",\"size_pt\":12,\"dpi\":300,"
                   "\"page_in\":[4.0,2.5]}'",
               &code);
    if (code == 0) base = folder + "/page";
  }
  ~OcrDrawnProsePage() {
    int code = 0;
    if (!folder.empty()) RunCommand("rm -rf " + folder, &code);
  }
  OcrDrawnProsePage(const OcrDrawnProsePage&) = delete;
  OcrDrawnProsePage& operator=(const OcrDrawnProsePage&) = delete;
};

#endif
