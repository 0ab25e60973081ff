/*
 * Draws repeatable page bitmaps for tests to save, and turns the output of a Python fixture script
 * into a multimap they can query. A test passes a script's name and arguments, gets the output
 * lines split at their first space, and reads the values of one key in the order they were
 * printed. A page owns its bitmap from construction to destruction, so it cannot be copied.
 */
#include "PptSaveTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <sstream>

PptSavePage::PptSavePage(int32_t w, int32_t h, int32_t bpp, int32_t variant) {
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, so 8 words or 32
  // bytes.
  const int32_t stride = ((w * bpp + 31) / 32) * 4;
  std::vector<uint8_t> px(static_cast<size_t>(stride) * h, 0);
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = &px[static_cast<size_t>(y) * stride];
    for (int32_t x = 0; x < w; ++x) {
      if (bpp == 24) {
        const int32_t cell = variant ? 96 : 48;
        row[3 * x] = static_cast<uint8_t>(variant ? 255 - y * 255 / h : x * 255 / w);
        row[3 * x + 1] = static_cast<uint8_t>(variant ? x * 255 / w : y * 255 / h);
        row[3 * x + 2] = static_cast<uint8_t>((x / (cell * 4 / 3) + y / cell) % 2 ? 200 : 40);
      } else if (((x / 32 + y / 32) % 2) || std::abs(x - y) < 6) {
        // The leftmost pixel is the top bit of its byte: x = 10 sets 0x20 in byte 1.
        row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
    }
  }
  EXPECT_EQ(V_CreateBitmap(&b, VK_BITMAPHANDLE_SIZE, VK_MEMORY_CONVENTIONAL, w, h, bpp, VK_ORDER_BGR, nullptr,
                           VK_VIEW_TOPLEFT, px.data(), static_cast<int64_t>(px.size())),
            VK_SUCCESS);
}

PptSavePage::~PptSavePage() { V_FreeBitmap(&b); }

PptFacts PptSave_RunScript(const std::string& script, const std::vector<std::string>& args) {
  const char* scripts = std::getenv("VK_FIXTURE_SCRIPTS");
  const char* python = std::getenv("VK_PYTHON");
  std::string command = std::string(python && *python ? python : "/usr/bin/python3") + " '" +
                        (scripts ? scripts : "scripts/fixtures") + "/" + script + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  PptFacts out;
  if (FILE* pipe = popen((command + " 2>&1").c_str(), "r")) {
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
      std::string s(line);
      if (!s.empty() && s.back() == '\n') s.pop_back();
      const size_t space = s.find(' ');
      // A multimap keeps repeated keys; a line without a space becomes a key with an empty value.
      out.emplace(s.substr(0, space), space == std::string::npos ? "" : s.substr(space + 1));
    }
    pclose(pipe);
  }
  return out;
}

std::vector<std::string> PptSave_Values(const PptFacts& facts, const std::string& key) {
  std::vector<std::string> v;
  for (auto [it, end] = facts.equal_range(key); it != end; ++it) v.push_back(it->second);
  return v;
}

std::string PptSave_Join(std::initializer_list<long long> values) {
  std::ostringstream out;
  bool first = true;
  for (long long v : values) out << (first ? "" : " ") << v, first = false;
  return out.str();
}
