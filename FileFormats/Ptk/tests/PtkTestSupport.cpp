/*
 * Builds PTK streams byte by byte and runs fltInfo and fltLoad on them with the host callbacks
 * defined here. Document strings its pages together through Record, and WriteFile puts the bytes
 * at a path that InfoCall or LoadCall takes. Their constructors fill the host record, so a test
 * can still change fields before Run. Overlay requests from either call reach the one host that
 * Overlays returns, which sets the answer and keeps the paths. During a load, KeepRow copies the
 * delivered rows into the LoadCall passed as user data.
 */
#include "PtkTestSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cstring>

#include "vkbitmap.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace ptktest {

// The 16-bit length counts the 8 header bytes, the extension and the data: 10 data bytes without
// extension give 18, written 00 12. The extension's first byte is its own length, so it can be at
// most 255, with filler after it.
std::string Record(uint16_t type, const std::string& data, int extension) {
  std::string out;
  const size_t length = 8 + (extension ? extension : 0) + data.size();
  out += static_cast<char>(length >> 8);
  out += static_cast<char>(length & 0xFF);
  out += '\xD3';
  out += static_cast<char>(type >> 8);
  out += static_cast<char>(type & 0xFF);
  out += static_cast<char>(extension ? 0x01 : 0x00);
  out += std::string(2, '\0');
  if (extension) {
    out += static_cast<char>(extension);
    out += std::string(extension - 1, '\x55');
  }
  return out + data;
}

std::string Ebcdic(const std::string& ascii) {
  std::string out;
  const uint8_t* table = PtkEbcdicTable();
  for (char c : ascii) {
    int code = 0x40;
    // Looks the table up backwards, and the lowest matching code wins. Code 0x41 is passed over,
    // and a character without a match stays 0x40.
    for (int e = 0; e < 256; ++e)
      if (table[e] == static_cast<uint8_t>(c) && e != 0x41) {
        code = e;
        break;
      }
    out += static_cast<char>(code);
  }
  return out;
}

namespace {
// High byte first; a negative value goes out as two's complement, so -15 becomes FF F1.
void Put16(std::string& s, int32_t v) {
  s += static_cast<char>((v >> 8) & 0xFF);
  s += static_cast<char>(v & 0xFF);
}
void Put24(std::string& s, int32_t v) {
  s += static_cast<char>((v >> 16) & 0xFF);
  Put16(s, v);
}
}  // namespace

std::string Geometry(int32_t xUnits, int32_t yUnits, int32_t width, int32_t height) {
  std::string s(2, '\0');
  Put16(s, xUnits);
  Put16(s, yUnits);
  Put24(s, width);
  Put24(s, height);
  s += std::string(3, '\0');
  return s;
}

std::string GridGroup(uint8_t localId, uint16_t fgid, uint16_t width, uint16_t codePage) {
  std::string body;
  body += '\x04';
  body += '\x24';
  body += '\x05';
  body += static_cast<char>(localId);
  std::string grid;
  grid += '\x0C';
  grid += '\x02';
  grid += '\x84';
  grid += '\x00';
  Put16(grid, 1269);
  Put16(grid, codePage);
  Put16(grid, fgid);
  Put16(grid, width);
  body += grid;
  std::string group;
  // The group length counts its own two bytes: 4 for the local id part, 12 for the grid (its
  // leading 0x0C) and 2 make 18.
  Put16(group, static_cast<int32_t>(body.size() + 2));
  return group + body;
}

std::string IpoData(const std::string& name) {
  std::string padded = name;
  // The name field has a fixed width: shorter names are filled with blanks before conversion,
  // longer ones are cut to 8 characters.
  padded.resize(8, ' ');
  return Ebcdic(padded) + std::string(8, '\0');
}

std::string Document(const std::vector<PageSpec>& pages, bool edt) {
  std::string out = Record(kBdt, Ebcdic("DOC00001") + std::string(2, '\0'));
  for (const auto& p : pages) {
    out += Record(kBpg, Ebcdic("PAGE0001"));
    out += Record(kPgd, Geometry(14400, 14400, p.width, p.height));
    out += Record(kPtd, Geometry(14400, 14400, p.width, p.height));
    out += Record(kMcf, GridGroup(1, 2308, 80));
    // The overlay record goes after the page's geometry and font records and before its text.
    if (!p.overlay.empty()) out += Record(kIpo, IpoData(p.overlay));
    if (p.ptx) out += Record(kPtx, p.text);
    out += Record(kEpg, Ebcdic("PAGE0001"));
  }
  if (edt) out += Record(kEdt, Ebcdic("DOC00001"));
  return out;
}

// Made once per test binary and removed when it ends.
char g_tempDir[64];

std::string TempDir() {
  // Static storage starts zeroed, so an empty first character means that no directory has been
  // made yet.
  if (!g_tempDir[0]) {
    std::strcpy(g_tempDir, "/tmp/ptk_tests_XXXXXX");
    // mkdtemp replaces the X's in place. If it fails, /tmp itself is used and no removal is
    // registered, because remove_all would then empty the shared directory.
    if (!mkdtemp(g_tempDir)) {
      std::strcpy(g_tempDir, "/tmp");
    } else {
      std::atexit([] { std::filesystem::remove_all(g_tempDir); });
    }
  }
  return g_tempDir;
}

// A file of the same name is replaced. The path is returned even if the file could not be opened,
// so that failure shows only when the path is used.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = TempDir() + "/" + name;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  return path;
}

// One object serves the whole binary: settings and paths carry over from test to test until they
// are set again or cleared.
OverlayHost& Overlays() {
  static OverlayHost host;
  return host;
}

int LoadOverlayFile(const char* path, BITMAPHANDLE* bitmap, uint32_t size, int32_t bpp, int32_t, int32_t,
                    FilterLoadOptions*) {
  OverlayHost& host = Overlays();
  host.paths.push_back(path);
  // An answer of 0 or less is returned before a bitmap is created, but the path has already been
  // recorded.
  if (host.answer <= 0) return host.answer;
  std::vector<uint8_t> pixels;
  int status = V_CreateBitmap(bitmap, size, 1, host.width, host.height, bpp ? bpp : 1, 0, nullptr, 1, nullptr, 0);
  if (status != 1) return status;
  V_FillBitmap(bitmap, 0xFFFFFF);
  // Black top-left quarter: index 0 is black in the default 1-bit palette.
  for (int32_t y = 0; y < host.height / 2; ++y)
    for (int32_t x = 0; x < host.width / 2; ++x) bitmap->Data[y * bitmap->BytesPerLine + x / 8] &= ~(0x80 >> (x % 8));
  bitmap->XResolution = bitmap->YResolution = host.dpi;
  return 1;
}

int OverlayInfo(const char* path, FilterFileInfo* info, uint32_t size, uint32_t, FilterLoadOptions*) {
  OverlayHost& host = Overlays();
  host.paths.push_back(path);
  // As the host: a record without its size word is refused.
  if (size < VK_FILEINFO_SIZE_BASIC || info->uStructSize < VK_FILEINFO_SIZE_BASIC) return VK_ERR_RECORD_SIZE;
  if (host.answer <= 0) return host.answer;
  info->Width = host.width;
  info->Height = host.height;
  info->XResolution = info->YResolution = host.dpi;
  info->BitsPerPixel = 1;
  return 1;
}

// The record holds pointers into this object, so the object must stay where it was built and its
// path must not change before Run.
InfoCall::InfoCall(const std::string& p, int32_t page) : path(p), file(V_RedirectedOpenA(p.c_str(), 0, 256)) {
  info.uStructSize = VK_FILEINFO_SIZE;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  record.FileName = path.c_str();
  record.File = file;
  record.FileInfo = &info;
  record.Options = &options;
  record.Resolution = 96;
  record.FileInfoByPath = OverlayInfo;
  record.LoadFile = LoadOverlayFile;
}

InfoCall::~InfoCall() {
  if (file != -1) V_RedirectedClose(file);
}

int InfoCall::Run() { return fltInfo(&record); }

namespace {
int KeepRow(FilterFileInfo*, BITMAPHANDLE* bitmap, uint8_t* row, uint32_t flags, int32_t number, int32_t,
            void* user) {
  auto* call = static_cast<LoadCall*>(user);
  // Returning 0 asks the loader to stop. The refused row is not kept, and the default of -1
  // matches no row counted from 0.
  if (number == call->stopAtRow) return 0;
  call->flags.push_back(flags);
  call->rows.emplace_back(row, row + bitmap->BytesPerLine);
  call->width = bitmap->Width;
  call->height = bitmap->Height;
  call->bitsPerPixel = bitmap->BitsPerPixel;
  return 1;
}
}  // namespace

LoadCall::LoadCall(const std::string& p, int32_t page) : path(p) {
  bitmap.uStructSize = sizeof bitmap;
  info.uStructSize = VK_FILEINFO_SIZE;
  info.Format = kPtkFormat;
  options.uStructSize = VK_LOADOPTIONS_SIZE;
  options.PageNumber = page;
  record.FileName = path.c_str();
  record.Bitmap = &bitmap;
  record.Callback = KeepRow;
  record.UserData = this;
  record.FileInfo = &info;
  record.Options = &options;
  record.Resolution = 96;
  record.FileInfoByPath = OverlayInfo;
  record.LoadFile = LoadOverlayFile;
}

LoadCall::~LoadCall() = default;

// Clearing first lets one LoadCall run again without mixing the rows of two loads.
int LoadCall::Run() {
  flags.clear();
  rows.clear();
  return fltLoad(&record);
}

// The leftmost pixel is the highest bit: x = 10 tests 0x20 in byte 1, and a clear bit is black.
bool Black(const std::vector<uint8_t>& row, int32_t x) { return !(row[x / 8] & (0x80 >> (x % 8))); }

}  // namespace ptktest
