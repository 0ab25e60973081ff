// Shared by the TXT layout tests: fixtures from our script (made once per
// test program), default text options, a page context run end to end, and
// the texts an SVG engine was asked to draw.
#ifndef VK_TXT_TESTS_TXTTESTSUPPORT_H
#define VK_TXT_TESTS_TXTTESTSUPPORT_H

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TxtPage.h"
#include "vkdrw.h"
#include "vksvg.h"

namespace txt_test {

inline std::string SourceDir() {
  const char* dir = std::getenv("VK_TEST_SOURCE_DIR");
  // An unset variable falls back to the current directory.
  return dir ? dir : ".";
}

inline std::string Python() {
  const char* p = std::getenv("VK_PYTHON");
  // Here an empty variable counts as unset too, so the command line does not begin with a blank
  // program name.
  return p && *p ? p : "/usr/bin/python3";
}

// Binary mode keeps line endings as stored. A file that cannot be opened gives an empty string and
// no failure of its own.
inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// The fixture folder, written once per program and removed at its end.
struct FixtureDir {
  FixtureDir() {
    char tmpl[] = "/tmp/txt_fixtures_XXXXXX";
    // mkdtemp replaces the six X characters in place, so the template must be a writable array. On
    // failure path stays empty and made stays false.
    if (!mkdtemp(tmpl)) return;
    path = tmpl;
    const std::string script = SourceDir() + "/make_text_fixtures.py";
    // The two script runs are joined by &&, so the anchor step runs after a successful write step,
    // and the status tested below is 0 when both succeeded.
    const std::string cmd = Python() + " " + script + " write " + path + " && " + Python() + " " + script +
                            " anchor " + path;
    made = std::system(cmd.c_str()) == 0;
  }
  ~FixtureDir() {
    // The check for an empty path keeps rm from running when no folder was made.
    if (!path.empty()) std::system(("rm -rf " + path).c_str());
  }
  std::string path;
  bool made = false;
};

inline const std::string& Fixtures() {
  // Built on the first call and destroyed at program exit. The expectation after it runs on each
  // call, so a failed script shows up in each test that asks for a fixture.
  static FixtureDir dir;
  EXPECT_TRUE(dir.made) << "fixture script failed";
  return dir.path;
}

inline std::string Expected(const std::string& name) { return Slurp(Fixtures() + "/" + name + ".expected"); }

inline std::string Fixture(const std::string& name) { return Fixtures() + "/" + name; }

// A temporary file of the test's own, removed with the object.
struct TempFile {
  explicit TempFile(const std::string& bytes) {
    char tmpl[] = "/tmp/txt_case_XXXXXX";
    // mkstemp creates and opens the file in one step, which gives tests running side by side
    // different names. If it fails, path stays empty and the destructor has nothing to unlink.
    int fd = mkstemp(tmpl);
    if (fd >= 0) {
      if (!bytes.empty() && write(fd, bytes.data(), bytes.size()) != (ssize_t)bytes.size()) path.clear();
      close(fd);
      path = tmpl;
    }
  }
  ~TempFile() {
    if (!path.empty()) unlink(path.c_str());
  }
  std::string path;
};

inline TxtLoadOptions DefaultOptions(const char* face = "Liberation Mono", int32_t size = 10, int32_t wrap = 1,
                                     int32_t tabSize = 8) {
  // Zeroed first, so options not named here are 0 and whole structs can be compared byte for byte.
  // snprintf cuts a face name that is too long and still terminates it.
  TxtLoadOptions o = {};
  o.uStructSize = sizeof o;
  o.TextColor = 0x000000;
  o.TextBackColor = 0xFFFFFF;
  o.FontSize = size;
  std::snprintf(o.FaceName, sizeof o.FaceName, "%s", face);
  o.PageColor = 0xFFFFFF;
  o.WordWrap = wrap;
  o.TabSize = tabSize;
  return o;
}

// Margins come in the order left, top, right, bottom, and one dpi value serves both directions.
inline RenderSettings Settings(int32_t unit, double w, double h, double l, double t, double r, double b,
                               int32_t dpi) {
  RenderSettings s = {};
  s.uStructSize = sizeof s;
  s.PageWidth = w;
  s.PageHeight = h;
  s.LeftMargin = l;
  s.TopMargin = t;
  s.RightMargin = r;
  s.BottomMargin = b;
  s.Unit = unit;
  s.XResolution = s.YResolution = dpi;
  return s;
}

// Margins of 1 on all sides of 8.5 by 11 leave an area of 6.5 by 9 for the text.
inline RenderSettings Letter(int32_t dpi = 96) { return Settings(1, 8.5, 11, 1, 1, 1, 1, dpi); }

// Frees what a test's slot holds.
inline void ClearSlot(FilterDataSlot* slot) {
  // An empty slot is left alone, and since the slot is reset at the end, clearing it twice is
  // harmless.
  if (!slot->Block) return;
  if (slot->Kind == VK_KIND_LIST) {
    auto* list = static_cast<FilterDataList*>(slot->Block);
    // Entries are freed before the list block, because their pointers are stored inside it.
    for (int32_t i = 0; i < list->Count; ++i) V_LocalFree(list->Entries[i].Block, VK_SRC);
  }
  V_LocalFree(slot->Block, VK_SRC);
  *slot = FilterDataSlot{};
}

// One context: made, laid out to the target, released into the slot.
struct Run {
  // Both statuses start at 0, which differs from the success value 1, so a step that was not
  // reached does not read as a success.
  int createStatus = 0;
  int layoutStatus = 0;
  int32_t pages = 0;
  int64_t measureCalls = 0;
  std::vector<int64_t> starts;
  int32_t pageWidth = 0, pageHeight = 0;
  int32_t contentWidth = 0, contentHeight = 0;
};

inline Run Layout(const std::string& path, const RenderSettings& settings, const TxtLoadOptions& options,
                  int32_t target, FilterDataSlot* slot = nullptr, vkdrw::Engine* engine = nullptr,
                  bool bitmap = false, std::vector<uint8_t>* pixels = nullptr,
                  StatusCallbackRecord* status = nullptr) {
  // The results are copied into run before TxtPage_Free, since the offsets and the bitmap belong
  // to the page.
  Run run;
  TxtPage* page = nullptr;
  run.createStatus = TxtPage_Create(&page, &settings, nullptr, VK_INVALID_RHANDLE, path.c_str(), engine,
                                    bitmap ? 1 : 0, &options, slot, nullptr);
  // A failed creation returns with zero pages and no starts, and the caller can tell it from a
  // failed layout by createStatus.
  if (run.createStatus != 1) return run;
  // The target page and the status record are not arguments of TxtPage_Create, so they must be set
  // before the layout starts.
  page->targetPage = target;
  page->status = status;
  run.layoutStatus = TxtPage_Layout(page);
  run.pages = TxtPage_PageCount(page);
  run.measureCalls = page->measureCalls;
  run.starts.assign(page->table.offsets, page->table.offsets + page->table.offsetCount);
  run.pageWidth = page->pageWidth;
  run.pageHeight = page->pageHeight;
  run.contentWidth = page->table.contentWidth;
  run.contentHeight = page->table.contentHeight;
  // Without a bitmap the caller's vector keeps its old content. The copy takes whole rows of
  // BytesPerLine, padding included, and the size_t cast keeps the product from overflowing 32
  // bits.
  if (pixels && page->bitmapCreated) {
    const BITMAPHANDLE& b = page->bitmap;
    pixels->assign(b.Data, b.Data + (size_t)b.BytesPerLine * b.Height);
  }
  // The last argument tells the release whether the layout failed. The slot is passed again so
  // that the page's result can go into it.
  TxtPage_Free(page, 1, slot, run.layoutStatus != 1);
  return run;
}

// An SVG engine of its own document; the texts of its <text> elements.
struct SvgPage {
  SvgPage(double width, double height, int32_t dpi) {
    VKDRWSVGREQUEST request = {0, width, height, (double)dpi, (double)dpi, 256, 0};
    // Tests should check ok before drawing, as engine and tree may be null after a failure.
    ok = V_Draw_ToSvg(&engine, &tree, &request) == 1;
  }
  ~SvgPage() {
    // The engine is destroyed before the document tree it was created with.
    if (engine) V_Draw_DestroySvgEngine(engine);
    if (tree) V_SvgFreeNode(tree);
  }
  std::vector<std::string> Texts() const {
    void* memory = nullptr;
    uint64_t bytes = 0;
    std::vector<std::string> out;
    // A failed save gives the same empty list as a document without text.
    if (V_SvgSaveDocumentMemoryA(tree, nullptr, &memory, &bytes) != 1) return out;
    std::string xml(static_cast<const char*>(memory), bytes);
    V_SvgFreeMemory(memory);
    // Closing tags are not found by this search, because a slash follows their opening bracket.
    for (size_t at = xml.find("<text"); at != std::string::npos; at = xml.find("<text", at + 1)) {
      const size_t open = xml.find('>', at);
      if (open == std::string::npos) break;
      // A self-closing element adds an empty string, so the list keeps one entry per element.
      if (xml[open - 1] == '/') {
        out.emplace_back();
        continue;
      }
      const size_t close = xml.find("</text>", open);
      out.push_back(Unescape(xml.substr(open + 1, close - open - 1)));
    }
    return out;
  }
  // Turns the five named XML entities and numeric references back into UTF-8, so "a&lt;b" becomes
  // "a<b". Other names add nothing to the output.
  static std::string Unescape(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] != '&') {
        out += s[i];
        continue;
      }
      const size_t semi = s.find(';', i);
      const std::string entity = s.substr(i + 1, semi - i - 1);
      if (entity == "amp") out += '&';
      else if (entity == "lt") out += '<';
      else if (entity == "gt") out += '>';
      else if (entity == "quot") out += '"';
      else if (entity == "apos") out += '\'';
      else if (!entity.empty() && entity[0] == '#') {
        // An x after the number sign selects hexadecimal. For example "&#x20AC;" gives 0x20AC,
        // which falls in the three-byte case and is written as E2 82 AC.
        const unsigned long v = entity[1] == 'x' ? std::strtoul(entity.c_str() + 2, nullptr, 16)
                                                 : std::strtoul(entity.c_str() + 1, nullptr, 10);
        char buf[8];
        int n = 0;
        if (v < 0x80) buf[n++] = (char)v;
        else if (v < 0x800) { buf[n++] = (char)(0xC0 | v >> 6); buf[n++] = (char)(0x80 | (v & 0x3F)); }
        else if (v < 0x10000) { buf[n++] = (char)(0xE0 | v >> 12); buf[n++] = (char)(0x80 | (v >> 6 & 0x3F)); buf[n++] = (char)(0x80 | (v & 0x3F)); }
        else { buf[n++] = (char)(0xF0 | v >> 18); buf[n++] = (char)(0x80 | (v >> 12 & 0x3F)); buf[n++] = (char)(0x80 | (v >> 6 & 0x3F)); buf[n++] = (char)(0x80 | (v & 0x3F)); }
        out.append(buf, n);
      }
      // The loop's own increment then steps past the semicolon.
      i = semi;
    }
    return out;
  }
  vkdrw::Engine* engine = nullptr;
  HVKSVGNODE tree = nullptr;
  bool ok = false;
};

}  // namespace txt_test

#endif
