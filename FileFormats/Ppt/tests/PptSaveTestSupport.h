// Helpers of the writer's tests: page bitmaps, and what the scripts of
// scripts/fixtures say of a written presentation.
#ifndef VK_PPT_SAVE_TEST_SUPPORT_H
#define VK_PPT_SAVE_TEST_SUPPORT_H

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "vkbitmap.h"

// A page of gradients and a checker (24 bits), or of squares and a
// diagonal stroke (1 bit), so every row and column differs; variant 1
// turns the gradients round and coarsens the checker.
struct PptSavePage {
  BITMAPHANDLE b{};
  PptSavePage(int32_t width, int32_t height, int32_t bpp = 24, int32_t variant = 0);
  ~PptSavePage();
  PptSavePage(const PptSavePage&) = delete;
  PptSavePage& operator=(const PptSavePage&) = delete;
};

using PptFacts = std::multimap<std::string, std::string>;
// A script of scripts/fixtures with these arguments: its lines as key -> rest.
PptFacts PptSave_RunScript(const std::string& script, const std::vector<std::string>& args);
std::vector<std::string> PptSave_Values(const PptFacts& facts, const std::string& key);
std::string PptSave_Join(std::initializer_list<long long> values);

#endif
