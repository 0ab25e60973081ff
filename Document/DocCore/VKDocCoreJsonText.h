// Compact JSON text as the document core writes it: strings with its escape
// rules, integers as "%d", reals as "%g" with a full stop.
#ifndef VKDOCCORE_JSONTEXT_H
#define VKDOCCORE_JSONTEXT_H

#include <cstdint>
#include <string>

namespace vkjson {

void AppendString(std::string& out, const char* text, size_t length);
inline void AppendString(std::string& out, const std::string& text) { AppendString(out, text.data(), text.size()); }
void AppendInt(std::string& out, int64_t value);
void AppendUint(std::string& out, uint64_t value);
// "%g", or null for infinities and NaN when nullForNonFinite.
void AppendReal(std::string& out, double value, bool nullForNonFinite);
// "name": with the quotes.
inline void AppendKey(std::string& out, const char* quotedKeyColon) { out += quotedKeyColon; }

}  // namespace vkjson

#endif
