/*
 * Drives fltInfo and fltLoad from the tests and keeps what they give back. The fixture streams and
 * their model come from a Python script whose output folder is made once per content key; the
 * tests' own streams are built field by field and written to a scratch folder. A call object owns
 * the path, info, options and bitmap its record points at, so it must outlive Run. During a load,
 * KeepRow gathers the rows in the call object, while Observe copies the walked document into the
 * single g_walk. Install the observer with AfpTest_WatchWalks before a Run and read
 * AfpTest_LastWalk after it.
 */
#include "AfpTestSupport.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "VkFixtureCache.h"
#include "VkScratch.h"

const std::string& AfpTest_FixtureDir() {
  static const std::string dir = [] {
    const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
    const std::string from = scripts ? scripts : "scripts/fixtures";
    const char* python = std::getenv("VK_PYTHON");
    // An empty VK_PYTHON counts as unset.
    const std::string py = python && *python ? python : "/usr/bin/python3";
    // The folder is keyed by the script's contents, so an edited script gets a new folder and old
    // streams are not reused.
    const std::string d = vk_fixture_cache::KeyedFolder(
        "afp_fixtures", vk_fixture_cache::HashFile(from + "/make_afp_fixtures.py"));
    // The shell opens .make.log before Python starts, so the folder must exist by then.
    vk_fixture_cache::MakeOnceByCommand(
        d, "made", py + " '" + from + "/make_afp_fixtures.py' '" + d + "' >'" + d + "/.make.log' 2>&1");
    return d;
  }();
  return dir;
}

const std::string& AfpTest_ScratchDir() { return vk_scratch::ProcessDir(); }

std::string AfpTest_Fixture(const std::string& name) { return AfpTest_FixtureDir() + "/" + name + ".afp"; }

const AfpModel& AfpTest_Model(const std::string& name) {
  // Parsed once. A line is a stream name, a key and values; lines of one stream add to the same
  // entry in whatever order they come.
  static const std::map<std::string, AfpModel> models = [] {
    std::map<std::string, AfpModel> out;
    std::ifstream in(AfpTest_FixtureDir() + "/model.txt");
    for (std::string line; std::getline(in, line);) {
      std::istringstream words(line);
      std::string stream, key;
      words >> stream >> key;
      AfpModel& m = out[stream];
      if (key == "status") words >> m.status;
      else if (key == "pages") words >> m.pages;
      else if (key == "size") words >> m.width >> m.height;
      else if (key == "format") words >> m.format;
      else if (key == "starts") {
        for (int64_t v; words >> v;) m.starts.push_back(v);
      } else {
        std::string name;
        int64_t offset = 0;
        words >> name >> offset;
        (key == "resource" ? m.resources : m.mediumMaps).emplace_back(name, offset);
      }
    }
    return out;
  }();
  // An unlisted name gives this empty model, all zeros, not an error.
  static const AfpModel none;
  const auto it = models.find(name);
  return it == models.end() ? none : it->second;
}

std::string AfpTest_Bytes(const std::string& path) { return vk_fixture_cache::FileBytes(path); }

void AfpTest_Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

AfpInfoCall::AfpInfoCall(const std::string& p, int32_t page, int32_t dpi)
    : path(p), file(V_RedirectedOpenA(p.c_str(), 0x8000, 256)) {
  info.uStructSize = VK_FILEINFO_SIZE;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  // Points into the member path, not the parameter p, which may be a temporary gone before Run.
  record.FileName = path.c_str();
  record.File = file;
  record.FileInfo = &info;
  record.Slot = &slot;
  record.Options = &options;
  record.Settings.XResolution = record.Settings.YResolution = dpi;
}

AfpInfoCall::~AfpInfoCall() {
  if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
}

int AfpInfoCall::Run() {
  // Rewinds, so Run can be repeated on the one handle.
  V_RedirectedSeek(file, 0, 0);
  return fltInfo(&record);
}

namespace {

// Row callback of AfpLoadCall. The row is stored before the stop test, so the row numbered
// stopAtRow is itself kept; the default -1 stops at no row numbered from 0.
int KeepRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t number, int32_t,
            void* user) {
  auto* call = static_cast<AfpLoadCall*>(user);
  call->flags.push_back(flags);
  call->rows.push_back(number);
  call->pixels.insert(call->pixels.end(), row, row + bitmap->Width * 3);
  for (int32_t i = 0; i < bitmap->Width * 3; ++i)
    if (row[i] != 0xFF) call->white = false;
  return number == call->stopAtRow ? 0 : 1;
}

// Written without a lock, so no observer may be installed while several threads load.
AfpWalkSnapshot g_walk;

void Observe(const AfpDocument* d) {
  g_walk.log = d->drawLog;
  std::memcpy(g_walk.includedName, d->includedName, sizeof g_walk.includedName);
  g_walk.imageDocument = d->imageDocument;
  g_walk.validStream = d->validStream;
  g_walk.nesting = d->nesting;
  ++g_walk.calls;
  g_walk.segments.clear();
  if (d->graphicsObject) {
    g_walk.segments.assign(reinterpret_cast<const char*>(d->graphicsObject->segmentData), d->graphicsObject->segmentLength);
    g_walk.graphicsUnitBase = d->graphicsObject->unitBase;
  }
  g_walk.inlinePosition = d->inlinePosition;
  g_walk.baselinePosition = d->baselinePosition;
  g_walk.textColour = d->textColour;
  g_walk.codedFonts = g_walk.fontNames = g_walk.dataResources = 0;
  for (const Mcf1Entry* e = d->codedFonts; e; e = e->next) ++g_walk.codedFonts;
  for (const CodedFontEntry* e = d->fontNames; e; e = e->next) ++g_walk.fontNames;
  for (const DataResourceEntry* e = d->dataResources; e; e = e->next) ++g_walk.dataResources;
}

}  // namespace

AfpLoadCall::AfpLoadCall(const std::string& p, int32_t page, int32_t width, int32_t height, int32_t dpi) : path(p) {
  bitmap.uStructSize = sizeof bitmap;
  bitmap.Width = width;
  bitmap.Height = height;
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = 252;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  record.FileName = path.c_str();
  record.Bitmap = &bitmap;
  record.Callback = KeepRow;
  record.UserData = this;
  record.FileInfo = &info;
  record.Options = &options;
  record.Settings.XResolution = record.Settings.YResolution = dpi;
}

int AfpLoadCall::Run() {
  // Read at Run, so a test can set slot after construction.
  record.Slot = slot;
  flags.clear();
  rows.clear();
  pixels.clear();
  return fltLoad(&record);
}

AfpWalkSnapshot& AfpTest_LastWalk() { return g_walk; }

void AfpTest_WatchWalks() {
  g_walk = AfpWalkSnapshot{};
  Afp_SetWalkObserver(Observe);
}

void AfpTest_Field(std::string& out, uint16_t code, const std::string& data) {
  // The length counts itself and the five bytes after it but not the leading 5A: an 8-byte name
  // gives 16, so 00 10, and 17 bytes in all.
  const size_t length = 8 + data.size();
  const char intro[9] = {'\x5A', static_cast<char>(length >> 8), static_cast<char>(length & 0xFF), '\xD3',
                         static_cast<char>(code >> 8), static_cast<char>(code & 0xFF), 0, 0, 0};
  out.append(intro, 9);
  out += data;
}

std::string AfpTest_Name(const std::string& ascii) {
  // "S1" becomes E2 F1 and six 40s. Characters other than A-Z and 0-9 stay blank, and anything
  // past eight is cut.
  std::string name(8, '\x40');
  for (size_t i = 0; i < ascii.size() && i < 8; ++i) {
    const char c = ascii[i];
    if (c >= 'A' && c <= 'I') name[i] = static_cast<char>(0xC1 + c - 'A');
    else if (c >= 'J' && c <= 'R') name[i] = static_cast<char>(0xD1 + c - 'J');
    else if (c >= 'S' && c <= 'Z') name[i] = static_cast<char>(0xE2 + c - 'S');
    else if (c >= '0' && c <= '9') name[i] = static_cast<char>(0xF0 + c - '0');
  }
  return name;
}
