// OCR test pages drawn by one of our scripts (images with their truth files),
// in a temporary folder removed when the test program ends.
#ifndef ENGINE_TEST_OCR_TEST_PAGES_H
#define ENGINE_TEST_OCR_TEST_PAGES_H

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "VkFixtureCache.h"

// The pages depend only on the drawing script and the test-page tool, so one
// drawing serves every program and both build trees: it is kept under the
// temporary folder keyed by a hash of those sources (taken under a lock
// against programs running side by side) and copied into the program's own
// folder, which tests may write into.
class OcrTestPages {
 public:
  // script: file name in the test folder; prefix: temporary folder name.
  OcrTestPages(const char* script, const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(&templ[0])) return;
    dir_ = templ;
    const char* python = getenv("ENGINE_PYTHON");
    const std::string interpreter = python ? python : "python3";
    const std::string script_path = std::string(ENGINE_TEST_DIR) + "/" + script;
    std::string tool_dir = ENGINE_OCRTRUTH;
    tool_dir = tool_dir.substr(0, tool_dir.rfind('/') + 1) + "ocrtruth";
    // The script may carry arguments after its name.
    const std::string script_file = script_path.substr(0, script_path.find(' '));
    uint64_t key = vk_fixture_cache::HashBytes(interpreter + "\n" + script);
    key = vk_fixture_cache::HashFile(script_file, key);
    key = vk_fixture_cache::HashFile(ENGINE_OCRTRUTH, key);
    key = vk_fixture_cache::HashScripts(tool_dir, key);
    std::string stem = script_file.substr(script_file.rfind('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const std::string cache = vk_fixture_cache::KeyedFolder("vk-ocr-test-pages/" + stem, key);
    ok_ = vk_fixture_cache::MakeOnceByCommand(cache, "drawn",
                                              interpreter + " " + script_path + " " + ENGINE_OCRTRUTH + " '" + cache + "'") &&
          system(("cp -R '" + cache + "/.' '" + dir_ + "/' && rm -f '" + dir_ + "/.stamp'").c_str()) == 0;
  }
  ~OcrTestPages() {
    if (!dir_.empty()) (void)system(("rm -rf " + dir_).c_str());
  }
  OcrTestPages(const OcrTestPages&) = delete;
  OcrTestPages& operator=(const OcrTestPages&) = delete;
  bool ok() const { return ok_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  std::string dir_;
  bool ok_ = false;
};

// A page image as 0/1 ink (dark pixels are ink); empty when unreadable.
inline cv::Mat LoadInk(const std::string& png) {
  cv::Mat grey = cv::imread(png, cv::IMREAD_GRAYSCALE);
  cv::Mat ink = grey < 128;
  ink.convertTo(ink, CV_8U, 1.0 / 255);
  return ink;
}

#endif
