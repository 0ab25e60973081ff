/*
 * Runs shell commands to fill cached fixture folders, reads the facts table in them, and builds
 * the records that info and load calls take. The fixture folder and its facts are function
 * statics, so the first caller pays for making them and later callers get references to the same
 * objects. A load call starts from the file info an info call has filled, and its rows come back
 * through a callback into the call object itself.
 */
#include "PptxTestSupport.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "VkFixtureCache.h"
#include "vkkrn.h"

namespace {

// The user pointer must be a PptxRows, as PptxLoadCall sets it. Whole rows of BytesPerLine are
// appended, any padding included, so row i starts at i * rowBytes in pixels.
int CollectRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t, int32_t, void* user) {
  auto* rows = static_cast<PptxRows*>(user);
  rows->flags.push_back(flags);
  rows->rowBytes = bitmap->BytesPerLine;
  rows->pixels.insert(rows->pixels.end(), row, row + bitmap->BytesPerLine);
  return 1;
}

}  // namespace

const std::string& PptxTest_FixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    const std::string py = python && *python ? python : "/usr/bin/python3";
    // The scripts' hash goes into the folder's key, so edited scripts do not reuse the files of
    // earlier ones.
    const std::string d = vk_fixture_cache::KeyedFolder("pptx_fixtures", vk_fixture_cache::HashScripts(from));
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_pptx_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

std::string PptxTest_MadeFolder(const std::string& name, const std::function<std::string(const std::string&)>& command) {
  const std::string from = PptxTest_Env("VK_FIXTURE_SCRIPTS", "scripts/fixtures");
  const std::string dir = vk_fixture_cache::KeyedFolder("pptx_" + name, vk_fixture_cache::HashScripts(from));
  // The profile LibreOffice leaves is not a reference: drop it with the command.
  const std::string make = "{ " + command(dir) + " && rm -rf '" + dir + "/lo_profile'; } >'" + dir + "/.make.log' 2>&1";
  // A changed command or an upgraded renderer makes the references again.
  const std::string stamp = make + "\n" + vk_fixture_cache::FileStamps({"/usr/lib/libreoffice/program/libmergedlo.so",
                                                                        "/usr/bin/pdftoppm"});
  // The hash of the stamp takes the place of the fixed "made" mark used for the fixture folder,
  // which follows the scripts alone.
  const bool made = vk_fixture_cache::MakeOnceByCommand(dir, vk_fixture_cache::Hex(vk_fixture_cache::HashBytes(stamp)), make);
  return made ? dir : std::string();
}

std::string PptxTest_Fixture(const std::string& name) { return PptxTest_FixtureDir() + "/" + name; }

const std::map<std::string, PptxFixtureFacts>& PptxTest_Facts() {
  static const std::map<std::string, PptxFixtureFacts> facts = [] {
    std::map<std::string, PptxFixtureFacts> out;
    std::ifstream in(PptxTest_Fixture("expect.tsv"));
    std::string line;
    // The first line holds the column names and is dropped.
    std::getline(in, line);
    while (std::getline(in, line)) {
      std::vector<std::string> cells;
      std::stringstream s(line);
      // getline gives no cell after a closing tab: "a\t1\t" yields two cells, not three. Padding
      // to ten keeps cells[9] valid on short rows.
      for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
      while (cells.size() < 10) cells.emplace_back();
      PptxFixtureFacts f;
      // An empty cell reads as 0 here, so the -1 for no PDF has to stand in the table itself.
      f.pdfPages = std::atoi(cells[1].c_str());
      f.pdfWidthPt = std::atof(cells[2].c_str());
      f.pdfHeightPt = std::atof(cells[3].c_str());
      f.slideIds = std::atoi(cells[4].c_str());
      f.cx = std::atoll(cells[5].c_str());
      f.cy = std::atoll(cells[6].c_str());
      f.title = cells[7];
      f.creator = cells[8];
      f.created = cells[9];
      // Keyed by the fixture's file name; a repeated name keeps its last row.
      out[cells[0]] = f;
    }
    return out;
  }();
  return facts;
}

std::string PptxTest_DecryptFixture(const std::string& name) {
  const char* root = std::getenv("VK_SOURCE_ROOT_DIR");
  return std::string(root ? root : ".") + "/FileFormats/Dox/Common/Shared/tests/fixtures/decrypt/" + name;
}

// Returns bare names in readdir's order, so sort before comparing two listings. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> PptxTest_TempFiles() {
  char dir[VK_MAX_PATH] = {0};
  V_GetTempDirectoryA(dir, sizeof dir);
  std::vector<std::string> files;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) {
      const std::string path = std::string(dir) + "/" + e->d_name;
      struct stat st;
      // A file deleted between readdir and stat is passed over, as is a name with ".lock" anywhere
      // in it.
      if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && std::strstr(e->d_name, ".lock") == nullptr)
        files.push_back(e->d_name);
    }
    closedir(d);
  }
  return files;
}

RenderSettings PptxTest_Settings(int32_t dpi) {
  RenderSettings s{};
  s.uStructSize = VK_RENDERSETTINGS_SIZE;
  s.Unit = 1;
  s.XResolution = s.YResolution = dpi;
  return s;
}

// The record points at this object's own members, so the object must outlive the call, and a
// copy's record would still point into the original.
PptxInfoCall::PptxInfoCall(const char* fileName, int64_t handle, FilterDataSlot* slot, int32_t dpi, bool hidden,
                           const char* pass) {
  info.uStructSize = VK_FILEINFO_SIZE;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = 1;
  slides.uStructSize = sizeof slides;
  slides.Flags = hidden ? VK_SLIDES_INCLUDE_HIDDEN : 0;
  password.Password = pass;
  record.FileName = fileName;
  record.File = handle;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.Settings = PptxTest_Settings(dpi);
  record.Password = &password;
  record.SlideOptions = &slides;
}

PptxLoadCall::PptxLoadCall(const char* fileName, FilterDataSlot* slot, const FilterFileInfo& described,
                           int32_t page, int32_t dpi, bool hidden, const char* pass) {
  // A copy, so whatever the call writes to its file info leaves the caller's untouched.
  info = described;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  slides.uStructSize = sizeof slides;
  slides.Flags = hidden ? VK_SLIDES_INCLUDE_HIDDEN : 0;
  password.Password = pass;
  // The size comes from the described info, so the info call has to succeed first.
  V_InitBitmap(&templ, VK_BITMAPHANDLE_SIZE, described.Width, described.Height, 24);
  record.FileName = fileName;
  record.Bitmap = &templ;
  record.Callback = CollectRow;
  record.UserData = &rows;
  record.FileInfo = &info;
  record.Slot = slot;
  record.Options = &options;
  record.Settings = PptxTest_Settings(dpi);
  record.Password = &password;
  record.SlideOptions = &slides;
}

std::string PptxTest_Shell(const std::string& command, int* status) {
  std::string out;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) {
    *status = -1;
    return out;
  }
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  // Output is read to its end before pclose waits, so a command with much output cannot block on a
  // full pipe. The wait status is then decoded: on Linux exit code 3 arrives as 768.
  const int rc = pclose(pipe);
  *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The fallback must not be null, since it becomes a std::string.
std::string PptxTest_Env(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v ? v : fallback;
}
