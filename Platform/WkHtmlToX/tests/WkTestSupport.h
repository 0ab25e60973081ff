// Shared by the converter's tests: a command's output, a scratch folder
// removed with the test, and the browser's command.
#ifndef VK_WKHTMLTOX_TEST_SUPPORT_H
#define VK_WKHTMLTOX_TEST_SUPPORT_H

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace wktest {

inline std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    pclose(p);
  }
  return out;
}

inline std::string Browser() {
  const std::string found = Shell("command -v chromium");
  return found.substr(0, found.find('\n'));
}

class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/vkwktestXXXXXX";
    dir_ = mkdtemp(name) ? name : "";
  }
  ~Scratch() {
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  const std::string& dir() const { return dir_; }
  // Writes the text under the folder (sub-folders made) and gives its path.
  std::string Write(const std::string& name, const std::string& text) const {
    const std::string path = dir_ + "/" + name;
    std::system(("mkdir -p \"$(dirname '" + path + "')\"").c_str());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

 private:
  std::string dir_;
};

}  // namespace wktest

#endif
