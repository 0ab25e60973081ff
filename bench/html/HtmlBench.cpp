// HTML and EPUB of 200 recognised pages against LibreOffice converting the
// same text (goal: at most 0.25 of its time), and WOFF2 of DejaVu Sans
// against woff2_compress (goals: at most 1.5 times its time, 1.05 its size).
// Each anchor runs as a whole process, start-up included.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DocWrtHtm/WebFontPack.h"
#include "vkdocwrt.h"

namespace {

const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// Makes 200 * 45 * 10 = 90,000 words, the same for our writer and for the text file.
constexpr int kPages = 200, kLines = 45, kWords = 10;

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Returns the wall time in milliseconds from just before the spawn until the child has been waited
// for, or -1 if it could not start, was killed or exited with a code other than 0. Callers must
// test for that before dividing. posix_spawn does not search PATH, so argv[0] has to be a full
// path.
double TimeProcess(const std::vector<std::string>& argv) {
  // These pointers borrow the strings in argv, which outlive the call; the list must end in a null
  // pointer.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  auto start = Clock::now();
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, args[0], &quiet, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  auto end = Clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return Ms(start, end);
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

std::wstring Word(int page, int line, int word) {
  static const wchar_t* const kWordsList[] = {L"recognised", L"text", L"flows", L"across", L"the", L"page",
                                              L"in",         L"lines", L"of",   L"words"};
  return kWordsList[(page + line + word) % 10];
}

// Writes the pages on a letter sheet at 300 dots per inch, where a font height of 42 is about 10
// points. The last word starts at 150 + 220 * 9 = 2130 of 2550 across and the last line at 150 +
// 60 * 44 = 2790 of 3300 down, so raising kWords or kLines much would run off the page.
int WriteOurs(const std::string& path, int format) {
  DocWriterContext* writer = nullptr;
  int st = V_DocWriterInitA(&writer, path.c_str(), format, nullptr, nullptr, nullptr);
  if (st != VK_SUCCESS) return st;
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = -42;
  font.lfWeight = 400;
  std::strcpy(font.lfFaceName, "DejaVu Sans");
  LOGPEN pen = {0, {1, 0}, 0};
  LOGBRUSH brush = {0, 0, 0};
  for (int p = 0; p < kPages && st == VK_SUCCESS; ++p) {
    DOCWRTEMPTYPAGE empty = {{32, 0}, 8.5, 11.0, 300, 300};
    st = V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr);
    for (int l = 0; l < kLines && st == VK_SUCCESS; ++l)
      for (int w = 0; w < kWords && st == VK_SUCCESS; ++w)
        st = V_DocWriterAddText(writer, Word(p, l, w).c_str(), &font, &pen, &brush, nullptr, 150 + 220 * w,
                                150 + 60 * l, 0, 0, 0, 1.0, 0, 0);
  }
  // Finish is called even after a page has failed, and the earlier error is the one returned.
  int finish = V_DocWriterFinishA(writer);
  return st != VK_SUCCESS ? st : finish;
}

bool Goal(const char* what, double ratio, double goal) {
  std::printf("%-28s ratio %.3f (goal <= %.2f) %s\n", what, ratio, goal, ratio <= goal ? "ok" : "MISSED");
  return ratio <= goal;
}

}  // namespace

int main() {
  if (access("/usr/bin/soffice", X_OK) != 0 || access("/usr/bin/woff2_compress", X_OK) != 0 ||
      access(kFont, R_OK) != 0) {
    std::fprintf(stderr, "bench_html: soffice, woff2_compress or DejaVu Sans missing\n");
    return 2;
  }
  std::string dir = "/tmp/bench_html_" + std::to_string(getpid());
  mkdir(dir.c_str(), 0700);
  bool ok = true;

  // The same words as a text file for LibreOffice, one line per text line.
  std::string text = dir + "/pages.txt";
  {
    std::ofstream out(text);
    for (int p = 0; p < kPages; ++p) {
      for (int l = 0; l < kLines; ++l) {
        for (int w = 0; w < kWords; ++w) {
          std::wstring word = Word(p, l, w);
          out << std::string(word.begin(), word.end()) << (w + 1 < kWords ? " " : "\n");
        }
      }
      out << "\f";
    }
  }
  // A profile of its own keeps the user's LibreOffice settings out of the measurement. The untimed
  // run and the timed ones must name the same folder, or the timed ones would pay for building the
  // profile.
  std::string profile = "-env:UserInstallation=file://" + dir + "/lo";
  // A first run builds LibreOffice's profile; it is not timed.
  TimeProcess({"/usr/bin/soffice", profile, "--headless", "--convert-to", "odt", "--outdir", dir, text});
  for (int format : {DOCUMENTFORMAT_HTML, DOCUMENTFORMAT_EPUB}) {
    const char* ext = format == DOCUMENTFORMAT_HTML ? "html" : "epub";
    std::string ours = dir + "/ours." + ext;
    auto a = Clock::now();
    int st = WriteOurs(ours, format);
    double ourMs = Ms(a, Clock::now());
    if (st != VK_SUCCESS) {
      std::printf("our %s failed: %d\n", ext, st);
      return 1;
    }
    double theirMs = TimeProcess({"/usr/bin/soffice", profile, "--headless", "--convert-to", ext, "--outdir", dir, text});
    std::printf("%s of %d pages: ours %.1f ms (%ld bytes); anchor: soffice --headless --convert-to %s pages.txt %.1f ms\n",
                ext, kPages, ourMs, FileSize(ours), ext, theirMs);
    // A failed run gives -1, and the negative ratio from it would pass as a goal met.
    if (theirMs <= 0) {
      std::printf("anchor failed\n");
      return 1;
    }
    // &= evaluates its right side even when ok is already false, so a missed goal does not keep
    // the later ones from being printed.
    ok &= Goal(format == DOCUMENTFORMAT_HTML ? "HTML time" : "EPUB time", ourMs / theirMs, 0.25);
  }

  std::ifstream in(kFont, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string font = s.str();
  std::string copy = dir + "/DejaVuSans.ttf";
  // The font is copied because woff2_compress puts its result beside its input, where the size is
  // read below. The temporary stream closes at the end of this statement, so the copy is complete
  // before the tool starts.
  std::ofstream(copy, std::ios::binary) << font;
  std::vector<uint8_t> woff2;
  auto a = Clock::now();
  int st = WrEngine_MakeWoff2(reinterpret_cast<const uint8_t*>(font.data()), font.size(), &woff2);
  double ourMs = Ms(a, Clock::now());
  // Success is 1 here, unlike the writer calls, which are compared with VK_SUCCESS.
  if (st != 1) {
    std::printf("our WOFF2 failed: %d\n", st);
    return 1;
  }
  double theirMs = TimeProcess({"/usr/bin/woff2_compress", copy});
  long theirSize = FileSize(dir + "/DejaVuSans.woff2");
  std::printf("WOFF2 of DejaVu Sans: ours %.1f ms, %zu bytes; anchor: woff2_compress DejaVuSans.ttf %.1f ms, %ld bytes\n",
              ourMs, woff2.size(), theirMs, theirSize);
  if (theirMs <= 0 || theirSize <= 0) return 1;
  ok &= Goal("WOFF2 time", ourMs / theirMs, 1.5);
  ok &= Goal("WOFF2 size", static_cast<double>(woff2.size()) / theirSize, 1.05);
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) std::printf("could not remove %s\n", dir.c_str());
  return ok ? 0 : 1;
}
