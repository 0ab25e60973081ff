// fltInfo of a 500-slide deck LibreOffice Impress made, against inflating
// (minizip) and parsing (pugixml) each of its slide, layout, master and
// theme parts once, run side by side. Goals: the info call at most 1.5x the
// anchor's time; its peak memory at most 5x the inflated size of those
// parts. Exits 1 when a goal is missed, 2 when the deck cannot be made.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <minizip/unzip.h>
#include <pugixml.hpp>

#include "../BenchTiming.h"
#include "PptxFilter.h"
#include "vkfil.h"
#include "vkkrn.h"

namespace pptx_bench {

constexpr double kTimeGoal = 1.5;
constexpr double kMemoryGoal = 5.0;
// MakeDeck writes this many slides and main requires fltInfo to report exactly as many, so a short
// or partly read deck cannot yield a ratio.
constexpr int kSlides = 500;

// Writes a flat ODF presentation as text and has soffice convert it. The output name is not
// passed: --outdir keeps the input's base name, so deck.fodp becomes deck.pptx in the same folder.
// The user profile also lives in that folder, apart from the user's own, and goes when main
// removes the folder.
bool MakeDeck(const std::string& dir, std::string* path) {
  const std::string fodp = dir + "/deck.fodp";
  std::ofstream out(fodp);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
         "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
         "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
         "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
         "xmlns:presentation=\"urn:oasis:names:tc:opendocument:xmlns:presentation:1.0\" "
         "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" office:version=\"1.3\" "
         "office:mimetype=\"application/vnd.oasis.opendocument.presentation\"><office:master-styles>"
         "<style:master-page style:name=\"A\"/><style:master-page style:name=\"B\"/></office:master-styles>"
         "<office:body><office:presentation>";
  // Slides alternate between the two masters, even indexes on A and odd ones on B, so both are in
  // use.
  for (int i = 0; i < kSlides; ++i) {
    out << "<draw:page draw:name=\"p" << i << "\" draw:master-page-name=\"" << (i % 2 ? "B" : "A") << "\">"
        << "<draw:frame svg:x=\"2cm\" svg:y=\"2cm\" svg:width=\"20cm\" svg:height=\"3cm\"><draw:text-box><text:p>"
        << "Slide " << i << " title</text:p></draw:text-box></draw:frame><draw:frame svg:x=\"2cm\" svg:y=\"6cm\" "
        << "svg:width=\"20cm\" svg:height=\"8cm\"><draw:text-box><text:p>First point of slide " << i
        << "</text:p><text:p>Second point</text:p><text:p>Third point</text:p></draw:text-box></draw:frame>"
        << "</draw:page>";
  }
  out << "</office:presentation></office:body></office:document>\n";
  // The stream buffers its output, so it is closed here to put the whole document on disk before
  // soffice opens it.
  out.close();
  const std::string command = "soffice -env:UserInstallation=file://" + dir + "/profile --headless --convert-to pptx "
                              "--outdir '" + dir + "' '" + fodp + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  *path = dir + "/deck.pptx";
  // The exit status alone does not prove that a file was written, so the result is also checked to
  // exist and be readable.
  return access(path->c_str(), R_OK) == 0;
}

bool IsMeasuredPart(const char* name) {
  // Relationship parts lie under the same folders, as in ppt/slides/_rels/slide1.xml.rels, and
  // would pass the prefix test below.
  if (std::strstr(name, "_rels/")) return false;
  for (const char* prefix : {"ppt/slides/", "ppt/slideLayouts/", "ppt/slideMasters/", "ppt/theme/"})
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

// The anchor: every measured part inflated and parsed once; its bytes.
double InflateAndParse(const std::string& path) {
  unzFile zip = unzOpen64(path.c_str());
  if (!zip) return -1;
  double bytes = 0;
  std::vector<char> buffer;
  for (int st = unzGoToFirstFile(zip); st == UNZ_OK; st = unzGoToNextFile(zip)) {
    unz_file_info64 info{};
    char name[256];
    unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0);
    if (!IsMeasuredPart(name)) continue;
    // One buffer serves every part and keeps its capacity between them. The extra byte keeps it
    // non-empty for a part of zero length; the parser is given only the bytes read.
    buffer.resize(info.uncompressed_size + 1);
    unzOpenCurrentFile(zip);
    const int got = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(info.uncompressed_size));
    unzCloseCurrentFile(zip);
    if (got < 0) break;
    pugi::xml_document doc;
    // load_buffer parses a copy, so the buffer can be refilled for the next part, and each tree is
    // freed before the next is built.
    doc.load_buffer(buffer.data(), static_cast<size_t>(got), pugi::parse_default | pugi::parse_ws_pcdata_single);
    bytes += got;
  }
  unzClose(zip);
  return bytes;
}

// Opening and closing the file happen in here, so they count towards the measured time. The block
// left in the slot belongs to the caller, which releases it with fltFreeData.
int Info(const std::string& path, FilterDataSlot* slot, FilterFileInfo* info) {
  FilterInfoRecord record{};
  FilterLoadOptions options{};
  info->uStructSize = VK_FILEINFO_SIZE;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  record.FileName = path.c_str();
  record.FileInfo = info;
  record.Slot = slot;
  record.Options = &options;
  record.Settings.uStructSize = VK_RENDERSETTINGS_SIZE;
  record.Settings.Unit = 1;
  record.Settings.XResolution = record.Settings.YResolution = 96;
  const VKRHANDLE file = V_RedirectedOpenA(path.c_str(), 0, 256);
  record.File = file;
  const int status = fltInfo(&record);
  V_RedirectedClose(file);
  return status;
}

// A failed call gives -1, which can never equal kSlides, so main notices it without a separate
// flag.
double OneInfo(const std::string& path) {
  FilterDataSlot slot{};
  FilterFileInfo info{};
  const int status = Info(path, &slot, &info);
  if (slot.Block) fltFreeData(slot.Block, 0);
  return status == 1 ? info.TotalPages : -1;
}

// Peak resident growth of one first info call, in a child process.
long PeakGrowthKb(const std::string& path) {
  const std::string out = path + ".peak";
  const pid_t child = fork();
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    FilterDataSlot slot{};
    FilterFileInfo info{};
    const int status = Info(path, &slot, &info);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    if (std::FILE* f = std::fopen(out.c_str(), "w")) {
      std::fprintf(f, "%ld\n", status == 1 ? after.ru_maxrss - before.ru_maxrss : -1);
      std::fclose(f);
    }
    // _exit skips the exit handlers and stdio buffers inherited from the parent; the slot's block
    // goes with the process.
    _exit(0);
  }
  int wstatus = 0;
  waitpid(child, &wstatus, 0);
  long kb = -1;
  std::ifstream in(out);
  in >> kb;
  std::remove(out.c_str());
  return kb;
}

}  // namespace pptx_bench

int main() {
  using namespace pptx_bench;
  char dir[] = "/tmp/pptx_bench_dir_XXXXXX";
  if (!mkdtemp(dir)) return 2;
  std::string path;
  if (!MakeDeck(dir, &path)) {
    std::printf("could not make the deck with LibreOffice Impress\n");
    return 2;
  }
  // A fork after the timed rounds would inherit heap memory they had freed, and the call could
  // reuse it without any visible growth.
  const long peak = PeakGrowthKb(path);  // first, in a fresh child
  double pages = 0, bytes = 0;
  double ours = 1e9, anchor = 1e9;
  vkbench::BestAlternating(
      9, [&] { pages = OneInfo(path); }, [&] { bytes = InflateAndParse(path); }, &ours, &anchor);
  std::system(("rm -rf '" + std::string(dir) + "'").c_str());
  // This also guards the division below: an archive that cannot be opened gives -1 bytes and one
  // without measured parts gives 0.
  if (pages != kSlides || bytes <= 0) {
    std::printf("fltInfo gave %.0f pages (want %d); the anchor read %.0f bytes\n", pages, kSlides, bytes);
    return 1;
  }
  const double ratio = ours / anchor;
  // Linux reports ru_maxrss in kilobytes, hence the 1024: growth of 20,480 KB over 10,000,000
  // bytes of parts gives 2.10.
  const double memory = peak * 1024.0 / bytes;
  std::printf("pptx fltInfo of %d slides: %.1f ms; inflate+parse of %.1f MB of parts: %.1f ms; ratio %.2f (goal %.1f)\n",
              kSlides, ours * 1e3, bytes / 1e6, anchor * 1e3, ratio, kTimeGoal);
  std::printf("pptx fltInfo peak growth %ld KB: %.2fx the parts (goal %.1f)\n", peak, memory, kMemoryGoal);
  return ratio <= kTimeGoal && memory <= kMemoryGoal ? 0 : 1;
}
