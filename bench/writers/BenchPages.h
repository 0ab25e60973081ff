// The writer benches' common part: recognised words on 300 dpi letter pages,
// written through the writer API.
#pragma once

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "vkdocwrt.h"

struct BenchWord {
  std::wstring text;
  std::string narrow;
  double x, y;
};
using BenchPages = std::vector<std::vector<BenchWord>>;

// Seconds to write pages in format to path (options null: the defaults); -1
// when a call fails.
inline double WriteBenchPages(const BenchPages& pages, int format, DOCWRTOPTIONS* options, const std::string& path) {
  const auto start = std::chrono::steady_clock::now();
  DocWriterContext* writer = nullptr;
  if (V_DocWriterInitA(&writer, path.c_str(), format, options, nullptr, nullptr) != 1) return -1;
  LOGFONT font;
  std::memset(&font, 0, sizeof font);
  font.lfHeight = 42;
  font.lfWeight = 400;
  font.lfPitchAndFamily = 0x12;
  std::strcpy(font.lfFaceName, "Liberation Serif");
  LOGPEN pen{};
  LOGBRUSH brush{};
  bool ok = true;
  for (const auto& page : pages) {
    DOCWRTEMPTYPAGE empty = {{sizeof(DOCWRTEMPTYPAGE), 0}, 8.5, 11.0, 300, 300};
    ok = ok && V_DocWriterAddEmptyPage(writer, 0, &empty, nullptr) == 1;
    for (const BenchWord& w : page) {
      const double width = static_cast<double>(w.text.size()) * 14.0;
      ok = ok && V_DocWriterAddText(writer, w.text.c_str(), &font, &pen, &brush, nullptr, w.x, w.y, width, 10, width,
                                    1.0, 0, 0) == 1;
    }
  }
  ok = V_DocWriterFinishA(writer) == 1 && ok;
  return ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}
