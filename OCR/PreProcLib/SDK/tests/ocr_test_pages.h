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

namespace ocr_test_pages_detail {

inline uint64_t Hash(const std::string& bytes, uint64_t h) {
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

inline uint64_t HashFile(const std::string& path, uint64_t h) {
  std::ifstream in(path, std::ios::binary);
  return Hash(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), h);
}

// The .py files of a folder, sorted.
inline std::vector<std::string> PythonFiles(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name.size() > 3 && name.compare(name.size() - 3, 3, ".py") == 0) names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace ocr_test_pages_detail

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
    uint64_t key = ocr_test_pages_detail::Hash(interpreter + "\n" + script, 1469598103934665603ull);
    key = ocr_test_pages_detail::HashFile(script_file, key);
    key = ocr_test_pages_detail::HashFile(ENGINE_OCRTRUTH, key);
    for (const std::string& name : ocr_test_pages_detail::PythonFiles(tool_dir))
      key = ocr_test_pages_detail::HashFile(tool_dir + "/" + name, ocr_test_pages_detail::Hash(name, key));
    char hex[17];
    snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(key));
    std::string stem = script_file.substr(script_file.rfind('/') + 1);
    stem = stem.substr(0, stem.rfind('.'));
    const std::string cache = "/tmp/vk-ocr-test-pages/" + stem + "-" + hex;
    (void)system("mkdir -p /tmp/vk-ocr-test-pages");
    const int lock = open((cache + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (lock < 0) return;
    flock(lock, LOCK_EX);
    const std::string stamp = cache + "/.drawn";
    if (access(stamp.c_str(), F_OK) != 0) {
      const std::string command = "rm -rf '" + cache + "' && mkdir -p '" + cache + "' && " + interpreter + " " +
                                  script_path + " " + ENGINE_OCRTRUTH + " '" + cache + "' && touch '" + stamp + "'";
      (void)system(command.c_str());
    }
    ok_ = access(stamp.c_str(), F_OK) == 0 &&
          system(("cp -R '" + cache + "/.' '" + dir_ + "/' && rm -f '" + dir_ + "/.drawn'").c_str()) == 0;
    flock(lock, LOCK_UN);
    close(lock);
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
