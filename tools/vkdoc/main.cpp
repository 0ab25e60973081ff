// Command-line host. Until the file host lands it only reports the libraries
// of the toolkit it finds beside itself.
#include <dirent.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <climits>

int main(int argc, char** argv) {
  char self[PATH_MAX] = {0};
  ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
  std::string dir = n > 0 ? std::string(self, n) : std::string(argv[0]);
  dir = dir.substr(0, dir.rfind('/'));
  std::string libdir = dir + "/../lib";
  if (argc > 1 && std::strcmp(argv[1], "--version") != 0) {
    std::fprintf(stderr, "vkdoc: command '%s' is not available yet\n", argv[1]);
    return 2;
  }
  std::printf("vkdoc 0.1\nlibraries in %s:\n", libdir.c_str());
  if (DIR* d = opendir(libdir.c_str())) {
    while (dirent* e = readdir(d))
      if (std::strstr(e->d_name, ".so")) std::printf("  %s\n", e->d_name);
    closedir(d);
  }
  return 0;
}
