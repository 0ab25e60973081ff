// PJL blocks: only the language a job enters and the end of a job are read.
// Words are told apart by the sum of their character codes.
#include <cstring>

#include "PclState.h"
#include "vkstatus.h"

namespace {

constexpr int32_t kEnter = 382, kEoj = 222, kLanguage = 580, kPcl = 223, kHpgl = 299, kHpgl2 = 349,
                  kPostScript = 795;

int32_t SignedByte(char c) { return static_cast<int32_t>(static_cast<signed char>(c)); }

}  // namespace

int ParsePjlBlock(PclInterpreterState* s, const char* block, int32_t* endOfJob) {
  if (endOfJob) *endOfJob = 0;
  if (!s || !block) return VK_ERR_NULL_POINTER;
  const size_t n = std::strlen(block);
  size_t i = 0;
  while (i + 5 <= n) {
    if (std::memcmp(block + i, "@PJL ", 5) != 0) {
      ++i;
      continue;
    }
    i += 5;
    // Command word, up to a space; a line end first leaves the line unread.
    int32_t command = 0;
    bool lineEnded = false;
    while (i < n && block[i] != ' ') {
      if (block[i] == '\n') {
        lineEnded = true;
        break;
      }
      command += SignedByte(block[i++]);
    }
    if (i >= n) break;
    if (lineEnded) {
      ++i;
      continue;
    }
    ++i;
    int32_t variable = 0;
    while (i < n && block[i] != '=') {
      if (block[i] != ' ') variable += SignedByte(block[i]);
      ++i;
    }
    if (i >= n) break;
    ++i;
    // Value, up to the line end; a quoted value counts as empty.
    int32_t value = 0;
    const bool quoted = i < n && block[i] == '"';
    bool ended = false;
    while (i < n) {
      const char c = block[i];
      if (c == '\n') {
        ended = true;
        break;
      }
      if (c == '\r') {
        if (i + 1 < n && block[i + 1] == '\r') {
          ended = true;
          break;
        }
        ++i;
        continue;
      }
      if (c != ' ' && !quoted) value += SignedByte(c);
      ++i;
    }
    if (!ended) break;
    if (command == kEnter && variable == kLanguage) {
      if (value == kPcl) s->flagsB &= static_cast<uint8_t>(~kFlagBHpglStream);
      else if (value == kHpgl || value == kHpgl2) s->flagsB |= kFlagBHpglStream;
      else if (value == kPostScript) s->flagsA |= kFlagAPostScript;
      s->flagsA |= kFlagAPjlLanguage;
    } else if (command == kEoj) {
      if (endOfJob) *endOfJob = 1;
    }
    ++i;
  }
  return VK_SUCCESS;
}
