// Translating a 5 MB RTF (10,000 table rows in five tables of 2,000 whose
// first column is one vertical merge each, 2,000 fields, 500 hex PNG
// pictures and running text) into the content model, against
// `unrtf --text` on the same file, side by side, best of alternating
// rounds. Goal: at most 1.5x unrtf's time. Exits 0 with a note when unrtf
// is missing, non-zero on a miss or a failed translation.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "BenchChild.h"
#include "BenchTiming.h"
#include "RtfTestSupport.h"
#include "vkstatus.h"

namespace {

constexpr double kGoal = 1.5;
constexpr int kRounds = 5;

std::string Picture(int seed) {
  // A small PNG-looking blob in hex: the reader records where the data is.
  std::string hex = "89504e470d0a1a0a";
  for (int i = 0; i < 1000; ++i) {
    static const char kDigits[] = "0123456789abcdef";
    const int v = (seed * 131 + i * 7) & 255;
    hex += kDigits[v >> 4];
    hex += kDigits[v & 15];
    if (i % 64 == 63) hex += "\r\n";
  }
  return "{\\pict\\pngblip\\picw40\\pich20\\picwgoal600\\pichgoal300 " + hex + "}";
}

std::string Document() {
  std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                    "{\\colortbl;\\red0\\green0\\blue0;\\red200\\green0\\blue0;}"
                    "{\\stylesheet{\\s0 Normal;}{\\*\\cs10\\additive\\ul\\cf2 Hyperlink;}}\n";
  int fields = 0, pictures = 0, rows = 0;
  for (int table = 0; table < 5; ++table) {
    rtf += "\\pard\\plain Table " + std::to_string(table) + " follows with words of its heading.\\par\n";
    for (int r = 0; r < 2000; ++r, ++rows) {
      rtf += "\\trowd\\trgaph108\\trleft-108";
      rtf += r == 0 ? "\\clvmgf" : "\\clvmrg";
      rtf += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx2000"
             "\\clbrdrt\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\cellx5000\\clcbpat2\\cellx9000\n";
      rtf += "\\pard\\intbl " + std::string(r == 0 ? "merged" : "") + "\\cell \\pard\\intbl\\b Row " +
             std::to_string(r) + "\\b0  of the table\\cell \\pard\\intbl\\qr ";
      if (fields < 2000 && r % 5 == 0) {
        rtf += "{\\field{\\*\\fldinst { HYPERLINK \"http://example.com/" + std::to_string(fields) +
               "\" }}{\\fldrslt {\\cs10\\ul\\cf2 link " + std::to_string(fields) + "}}}";
        ++fields;
      }
      rtf += " value " + std::to_string(r * 7) + "\\cell \\row\n";
    }
    rtf += "\\pard\\par\n";
  }
  while (pictures < 500) {
    rtf += "\\pard\\plain Picture " + std::to_string(pictures) + ": " + Picture(pictures) +
           " with a caption of several words after it.\\par\n";
    ++pictures;
  }
  int paragraph = 0;
  while (rtf.size() < 5u * 1024 * 1024) {
    rtf += "\\pard\\plain\\fi360\\sa120 Paragraph " + std::to_string(paragraph++) +
           " of running text: {\\i lorem ipsum dolor} sit amet, {\\b consectetur} adipiscing elit, sed do eiusmod "
           "tempor incididunt ut labore et dolore magna aliqua.\\par\n";
  }
  return rtf + "}";
  (void)rows;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

int main() {
  if (!vkbench::RunArgv({"unrtf", "--version"})) {
    std::printf("bench_rtf_translate: unrtf is missing, nothing measured\n");
    return 0;
  }
  char path[] = "/tmp/bench_rtf_translate_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return 2;
  const std::string rtf = Document();
  const bool written = write(fd, rtf.data(), rtf.size()) == static_cast<ssize_t>(rtf.size());
  close(fd);
  if (!written) {
    unlink(path);
    return 2;
  }
  // unrtf writes the pictures it meets into its working folder: a scratch one.
  char scratch[] = "/tmp/bench_rtf_translate_pict_XXXXXX";
  char previous[4096] = {0};
  if (!mkdtemp(scratch) || !getcwd(previous, sizeof previous) || chdir(scratch) != 0) {
    unlink(path);
    return 2;
  }
  bool ok = true;
  int32_t items = 0;
  double ours = 1e9, theirs = 1e9;
  vkbench::BestAlternating(
      kRounds,
      [&] {
        const std::string bytes = Slurp(path);
        rtf_test::Parsed parsed = rtf_test::Parse(bytes);
        ok = ok && parsed.status == VK_SUCCESS;
        items = parsed.document && parsed.document->body ? parsed.document->body->itemCount : 0;
      },
      [&] { ok = vkbench::RunArgv({"unrtf", "--text", path}) && ok; }, &ours, &theirs);
  unlink(path);
  const bool back = chdir(previous) == 0;
  std::system((std::string("rm -rf '") + scratch + "'").c_str());
  if (!back) return 2;
  if (!ok) {
    std::printf("bench_rtf_translate: a translation failed\n");
    return 1;
  }
  const double ratio = ours / theirs;
  std::printf("bench_rtf_translate: %.1f MB, %d body items: ours %.1f ms, unrtf --text %.1f ms, %.2fx (goal %.1fx)\n",
              rtf.size() / 1048576.0, items, ours * 1000, theirs * 1000, ratio, kGoal);
  return ratio <= kGoal ? 0 : 1;
}
