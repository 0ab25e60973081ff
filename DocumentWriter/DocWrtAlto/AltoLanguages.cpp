#include "AltoWriter.h"

namespace {

// Language identifiers 1 to 47 in order; shared with the OCR library's table.
const char* const kCodes[] = {
    "en", "es", "fr", "de", "it", "bg", "ca", "cs", "da", "el", "fi", "hu", "id", "lt", "lv", "nl",
    "no", "pl", "pt", "ro", "ru", "sk", "sl", "sr", "sv", "tr", "uk", "vi", "ja", "ko", "zh-Hans", "zh-Hant",
    "af", "az", "be", "et", "eu", "gl", "hr", "is", "mk", "mt", "ms", "sq", "sw", "th", "te"};
static_assert(sizeof kCodes / sizeof kCodes[0] == 47, "47 languages");

}  // namespace

const char* AltoLanguageCode(int32_t identifier) {
  return identifier >= 1 && identifier <= 47 ? kCodes[identifier - 1] : nullptr;
}
