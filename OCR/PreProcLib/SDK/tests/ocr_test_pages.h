// OCR test pages drawn by one of our scripts into a temporary folder (images
// with their truth files), removed when the test program ends.
#ifndef ENGINE_TEST_OCR_TEST_PAGES_H
#define ENGINE_TEST_OCR_TEST_PAGES_H

#include <stdlib.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>

class OcrTestPages {
 public:
  // script: file name in the test folder; prefix: temporary folder name.
  OcrTestPages(const char* script, const char* prefix) {
    std::string templ = std::string("/tmp/") + prefix + "-XXXXXX";
    if (!mkdtemp(&templ[0])) return;
    dir_ = templ;
    const char* python = getenv("ENGINE_PYTHON");
    std::string command = std::string(python ? python : "python3") + " " + ENGINE_TEST_DIR + "/" + script + " " +
                          ENGINE_OCRTRUTH + " " + dir_;
    ok_ = system(command.c_str()) == 0;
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
