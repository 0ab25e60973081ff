/*
 * Turns an enumeration value into member names and back, working from a comma-separated member
 * list that is split afresh on each call. FormatMembers holds the shared value-to-text rules, and
 * the two public forms differ only in where the text ends up: a duplicate or the caller's buffer.
 * The reverse direction compares trimmed items with the names, ignoring case. No state is kept
 * between calls.
 */
#include "EnumText.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "StringHelper.h"
#include "vkstatus.h"

namespace {

const size_t kMaximumText = 4095;

std::vector<std::string> SplitMembers(const char* members) {
  std::vector<std::string> names;
  if (!members || !*members) return names;
  const char* start = members;
  for (;;) {
    const char* comma = strchr(start, ',');
    // Empty names are kept, so "A,,C" gives three members and C keeps index 2.
    names.emplace_back(start, comma ? static_cast<size_t>(comma - start) : strlen(start));
    if (!comma) break;
    start = comma + 1;
  }
  return names;
}

// -1768 for an empty list; found false for a plain value without a member.
int32_t FormatMembers(int32_t value, int32_t isFlags, const char* members, std::string* out, bool* found) {
  std::vector<std::string> names = SplitMembers(members);
  *found = false;
  if (names.empty()) return VK_ERR_OCR_SETTING_VALUE;
  if (!isFlags) {
    if (value >= 0 && static_cast<size_t>(value) < names.size()) {
      *out = names[value];
      *found = true;
    }
    return 1;
  }
  uint32_t bits = static_cast<uint32_t>(value);
  // Member i tests bit i-1: with "None,A,B,C" the value 5 has bits 0 and 2 and gives "A,C". Bits
  // without a member are ignored.
  for (size_t i = 1; i < names.size() && i <= 32; ++i) {
    if (!(bits & (1u << (i - 1)))) continue;
    std::string next = out->empty() ? names[i] : "," + names[i];
    // Stops at a whole name, so the text is cut between members and stays within the limit.
    if (out->size() + next.size() > kMaximumText) break;
    *out += next;
  }
  if (out->empty()) *out = names[0];
  *found = true;
  return 1;
}

}  // namespace

int32_t EnumMemberCount(const char* members) { return static_cast<int32_t>(SplitMembers(members).size()); }

int32_t EnumValueToText(int32_t value, char** text, int32_t isFlags, const char* members) {
  if (!text) return VK_ERR_INVALID_PARAMETER;
  *text = nullptr;
  std::string out;
  bool found = false;
  int32_t status = FormatMembers(value, isFlags, members, &out, &found);
  // A plain value without a member leaves here with status 1 and *text still null.
  if (status != 1 || !found) return status;
  return StringHelper_Duplicate(out.c_str(), text);
}

int32_t EnumValueToTextBuffer(int32_t value, char* buffer, uint32_t size, int32_t isFlags, const char* members) {
  if (!buffer || size == 0) return VK_ERR_INVALID_PARAMETER;
  buffer[0] = '\0';
  std::string out;
  bool found = false;
  int32_t status = FormatMembers(value, isFlags, members, &out, &found);
  if (status != 1 || !found) return status;
  // One byte is kept for the terminator: size 4 takes three characters.
  size_t length = out.size() < size - 1 ? out.size() : size - 1;
  memcpy(buffer, out.data(), length);
  buffer[length] = '\0';
  return 1;
}

int32_t EnumValueFromText(int32_t* value, const char* text, int32_t isFlags, const char* members) {
  if (!value || !text) return VK_ERR_OCR_SETTING_VALUE;
  std::vector<std::string> names = SplitMembers(members);
  if (names.empty()) {
    if (!isFlags) return VK_ERR_OCR_SETTING_VALUE;
    *value = 0;
    return 1;
  }
  uint32_t flags = 0;
  int32_t matches = 0;
  int32_t member = -1;
  // Items are split at every "," so an empty item matches nothing.
  std::string items(text);
  size_t start = 0;
  for (;;) {
    size_t comma = items.find(',', start);
    std::string item = items.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    char* trimmed = StringHelper_Trim(&item[0], true, true);
    for (size_t i = 0; i < names.size(); ++i) {
      if (strcasecmp(trimmed, names[i].c_str()) != 0) continue;
      ++matches;
      member = static_cast<int32_t>(i);
      // Member 0 counts as a match but adds no bit; unknown items are skipped in a set of flags.
      if (i >= 1 && i <= 32) flags |= 1u << (i - 1);
      break;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  if (isFlags) {
    *value = static_cast<int32_t>(flags);
    return 1;
  }
  // Matched items are counted, not distinct members, so "A,A" fails, and *value is left as it was.
  if (matches != 1) return VK_ERR_OCR_SETTING_VALUE;
  *value = member;
  return 1;
}
