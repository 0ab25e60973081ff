// A DOC file read and laid out in the test's own process, as the plug-in
// keeps it between pages, and its pages drawn straight from that layout.
#ifndef VK_DOC_TESTS_LAID_OUT_FILE_H
#define VK_DOC_TESTS_LAID_OUT_FILE_H

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "CpsPropLayout.h"
#include "DocHostPages.h"
#include "DocLoad.h"
#include "RecordingEngine.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn_io.h"
#include "vkstatus.h"

namespace doc_laid_out_file {

// The layout of the file at path (null when it cannot be opened) and the
// load's status; allPages 0 lays out only as far as page 1, as a host's
// first request does.
struct LaidOutFile {
  DocLayout* layout = nullptr;
  int32_t status = VK_ERR_FILE_NOT_OPENED;
  explicit LaidOutFile(const std::string& path, int32_t allPages = 1) {
    VKRHANDLE input = V_RedirectedOpenA(path.c_str(), 0, 0);
    if (!input) return;
    layout = new DocLayout();
    layout->requestedPage = 1;
    layout->allPages = allPages;
    auto* reader = new DocReader();
    PasswordSource passwords{};
    reader->passwords = &passwords;
    reader->layout = layout;
    status = DocReader_LoadDocument(reader, input, nullptr, nullptr);
    DocRead_MoveDataToLayout(reader, layout);
    CpsProp_FreeExclusions(reader);
    CpsProp_FreeRowCache(reader);
    CpsProp_FreeGlyphCache(reader);
    DocReader_Free(reader, 1);  // deletes the reader
    V_RedirectedClose(input);
  }
  ~LaidOutFile() {
    if (layout) DocLayout_Free(layout);
  }
  LaidOutFile(const LaidOutFile&) = delete;
  LaidOutFile& operator=(const LaidOutFile&) = delete;
};

// One page drawn at 96 dpi into a bitmap of its own: the status, the hash
// of its pixels, its text and the strings drawn (layout pixels of 150 dpi).
struct DrawnLaidOutPage {
  int32_t status = VK_ERR_NO_MEMORY;
  uint64_t hash = 0;
  std::string text;
  std::vector<doc_host_pages::DrawnString> strings;
};

inline DrawnLaidOutPage DrawLaidOutPage(DocLayout* layout, int32_t page) {
  DrawnLaidOutPage out;
  const DocSection* s = layout->pages[page - 1].section ? layout->pages[page - 1].section : layout->sections;
  const int32_t width = static_cast<uint16_t>(s->pageWidth) / 15, height = static_cast<uint16_t>(s->pageHeight) / 15;
  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, width, height, 24, 1, nullptr, 1,
                     nullptr, 0) != VK_SUCCESS)
    return out;
  vkdrw::Engine* real = nullptr;
  if (V_FillBitmap(&bitmap, 0xFFFFFFu) == VK_SUCCESS &&
      V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &real, &bitmap) == VK_SUCCESS && real) {
    std::vector<std::string> calls;
    {
      RecordingEngine engine(real);
      out.status = DocPage_DrawPage(layout, &engine, page, 96, nullptr, 0);
      calls = engine.calls;
    }
    V_Drw_Destroy(real);
    out.text = doc_host_pages::DrawnText(calls);
    out.strings = doc_host_pages::DrawnStrings(calls);
    std::vector<uint8_t> row(static_cast<size_t>(bitmap.BytesPerLine));
    out.hash = 1469598103934665603ull;
    for (int32_t y = 0; y < bitmap.Height; ++y) {
      V_GetBitmapRow(&bitmap, row.data(), y, static_cast<uint32_t>(row.size()));
      for (const uint8_t b : row) out.hash = (out.hash ^ b) * 1099511628211ull;
    }
  }
  V_FreeBitmap(&bitmap);
  return out;
}

// The bytes of what drawing reads of a layout, by part: the layout record,
// its sections, the characters, paragraphs and runs of its stories and of
// the sections' headers and footers, and the note records on characters.
inline std::map<std::string, std::string> LayoutBytes(const DocLayout* layout) {
  std::map<std::string, std::string> parts;
  const auto add = [&parts](const std::string& name, const void* data, size_t size) {
    if (data && size > 0) parts[name].append(static_cast<const char*>(data), size);
  };
  const auto story = [&](const std::string& name, const DocStory& s) {
    if (!s.chars || s.charCount <= 0) return;
    add(name + " characters", s.chars, sizeof(DocCharRecord) * static_cast<size_t>(s.charCount));
    if (s.paraCount > 0) add(name + " paragraphs", s.paras, sizeof(DocParaRecord) * static_cast<size_t>(s.paraCount));
    if (s.runCount > 0) add(name + " runs", s.runs, sizeof(DocRunRecord) * static_cast<size_t>(s.runCount));
    for (int32_t i = 0; i < s.charCount; ++i)
      if (DocChar_Extra(s.chars[i]).note) add(name + " notes", DocChar_Extra(s.chars[i]).note, sizeof(DocNoteRecord));
  };
  add("layout", layout, sizeof(DocLayout));
  for (int32_t k = 0; k < kDocStoryCount; ++k) story("story " + std::to_string(k), layout->stories[k]);
  for (int32_t k = 0; layout->sections && k < layout->sectionCount; ++k) {
    add("sections", &layout->sections[k], sizeof(DocSection));
    for (int32_t m = 0; m < kDocMarginalCount; ++m)
      if (layout->sections[k].marginals[m].ownStory)
        story("section " + std::to_string(k) + " marginal " + std::to_string(m), layout->sections[k].marginals[m].story);
  }
  return parts;
}

// Pages 1..hashes.size() of a layout nothing has drawn yet, drawn first
// from two threads at once (both on the same page, then each on another),
// then last to first: the count of drawings that failed or whose pixels
// are not hashes[page - 1]'s, and the first such page and its status.
inline int32_t DrawnUnlike(DocLayout* layout, const std::vector<uint64_t>& hashes, int32_t* firstPage = nullptr,
                           int32_t* firstStatus = nullptr) {
  const int32_t pages = static_cast<int32_t>(hashes.size());
  std::atomic<int32_t> wrong{0}, ready{0};
  std::atomic<int64_t> first{0};  // page << 32 | status of the first wrong drawing
  const auto check = [&](int32_t page) {
    const DrawnLaidOutPage drawn = DrawLaidOutPage(layout, page);
    if (drawn.status == VK_SUCCESS && drawn.hash == hashes[page - 1]) return;
    int64_t none = 0;
    first.compare_exchange_strong(none, static_cast<int64_t>(page) << 32 | static_cast<uint32_t>(drawn.status));
    ++wrong;
  };
  std::vector<std::thread> threads;
  for (int32_t t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      // Both start together, so that the first drawing of a page is
      // two threads' at once.
      for (++ready; ready.load() < 2;) std::this_thread::yield();
      for (int32_t n = 0; n < pages; ++n) check(1 + n);
      for (int32_t n = 0; n < pages; ++n) check(1 + (n + t) % pages);
    });
  for (std::thread& thread : threads) thread.join();
  for (int32_t page = pages; page >= 1; --page) check(page);
  if (firstPage) *firstPage = static_cast<int32_t>(first.load() >> 32);
  if (firstStatus) *firstStatus = static_cast<int32_t>(static_cast<uint32_t>(first.load()));
  return wrong.load();
}

// The file at path loaded twice: every page of the first load drawn in
// turn (into *pages), then those of the second as DrawnUnlike draws them.
// What went wrong, "" when nothing did: a load or a drawing that failed, a
// part of the first layout the drawing changed, pages of the second load
// unlike the first's.
inline std::string DrawsAlike(const std::string& path, std::vector<DrawnLaidOutPage>* pages) {
  pages->clear();
  const LaidOutFile file(path);
  if (file.status != VK_SUCCESS) return "load " + std::to_string(file.status);
  const std::map<std::string, std::string> loaded = LayoutBytes(file.layout);
  std::vector<uint64_t> hashes;
  std::string wrong;
  for (int32_t page = 1; page <= file.layout->pageCount; ++page) {
    pages->push_back(DrawLaidOutPage(file.layout, page));
    if (pages->back().status != VK_SUCCESS) return "page " + std::to_string(page) + " drawn with " + std::to_string(pages->back().status);
    hashes.push_back(pages->back().hash);
  }
  const std::map<std::string, std::string> drawn = LayoutBytes(file.layout);
  for (const auto& part : loaded)
    if (drawn.at(part.first) != part.second) wrong += part.first + " changed; ";
  const LaidOutFile fresh(path);
  if (fresh.status != VK_SUCCESS) return wrong + "second load " + std::to_string(fresh.status);
  if (fresh.layout->pageCount != file.layout->pageCount) return wrong + "second load's page count";
  int32_t page = 0, status = 0;
  const int32_t unlike = DrawnUnlike(fresh.layout, hashes, &page, &status);
  if (unlike > 0)
    wrong += std::to_string(unlike) + " drawings of the second load unlike the first's (first: page " +
             std::to_string(page) + ", status " + std::to_string(status) + ")";
  return wrong;
}

}  // namespace doc_laid_out_file

#endif
