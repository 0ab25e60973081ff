// The image filter: tracking pixels go, images without an address go, and
// images of hosts outside the caller's list lose their address. The text
// is compacted in one pass, so any number of images costs linear time.
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "HtmlBytes.h"
#include "HtmlPrepareTools.h"

namespace {

// Bytes of an address beyond this count are not looked at when its host is read.
constexpr size_t kHostSubject = 300;

bool SameHost(const std::string& a, const std::string& b) {
  return a.size() == b.size() && htmlbytes::EqualNoCase(a.data(), b.data(), a.size());
}

using htmlbytes::AtExact;

// The fourth group of the address parser of RFC 3986 (appendix B):
// "^(([^:/?#]+):)?(//([^/?#]*))?..." written out, so it costs one pass.
std::string HostOf(const char* value, size_t length) {
  if (length > kHostSubject) length = kHostSubject;
  size_t i = 0;
  size_t stop = 0;
  while (stop < length && !std::strchr(":/?#", value[stop])) ++stop;
  if (stop > 0 && stop < length && value[stop] == ':') i = stop + 1;
  // A relative address has no "//" part and gives an empty host, which the caller leaves
  // unfiltered.
  if (i + 2 > length || value[i] != '/' || value[i + 1] != '/') return std::string();
  i += 2;
  size_t hostEnd = i;
  while (hostEnd < length && !std::strchr("/?#", value[hostEnd])) ++hostEnd;
  return std::string(value + i, hostEnd - i);
}

// One entry of the host list. The pattern is compiled only when star is set, and broken records
// that compiling failed, so the error shows up only if a lookup gets as far as this entry.
struct HostEntry {
  std::string text;
  bool star = false;
  bool broken = false;
  std::regex pattern;
};

std::vector<HostEntry> ParseHostList(const char* list) {
  std::vector<HostEntry> entries;
  const char* p = list;
  for (;;) {
    const char* bar = std::strchr(p, '|');
    HostEntry entry;
    entry.text.assign(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
    if (entry.text.find('*') != std::string::npos) {
      entry.star = true;
      // The entry "*.site.org" becomes "^(?:www\.)?.*\.site\.org$", which matches "img.site.org"
      // but not "site.org".
      std::string source = "^(?:www\\.)?";
      char previous = 0;
      for (char c : entry.text) {
        if (c == '*') {
          if (previous != '*') source += ".*";  // runs of stars mean one
        } else {
          // Characters with a meaning in the pattern language are escaped, so a dot in an entry
          // matches just a dot.
          if (std::strchr("$(),.:?[\\]^{|}+", c)) source += '\\';
          source += c;
        }
        previous = c;
      }
      source += '$';
      try {
        entry.pattern = std::regex(source, std::regex::ECMAScript | std::regex::icase | std::regex::optimize);
      } catch (...) {
        entry.broken = true;
      }
    }
    entries.push_back(std::move(entry));
    if (!bar) break;
    p = bar + 1;
  }
  return entries;
}

// 1 keeps the image, 0 drops its address, -149 a pattern failed.
int HostAllowed(const std::string& host, const std::vector<HostEntry>& entries) {
  const std::string www = "www.";
  const bool hostHasWww = host.find(www) != std::string::npos;
  for (const HostEntry& e : entries) {
    // The first entry that fits decides. An empty entry, such as the one after the bar in
    // "a.org|", accepts whatever host reaches it.
    if (e.text.empty() || SameHost(e.text, host)) return 1;
    if (hostHasWww && SameHost(www + e.text, host)) return 1;
    if (e.text.find(www) != std::string::npos && SameHost(e.text, www + host)) return 1;
    if (e.star) {
      if (e.broken) return VK_ERR_EXCEPTION;
      try {
        if (std::regex_match(host, e.pattern)) return 1;
      } catch (...) {
        return VK_ERR_EXCEPTION;
      }
    }
  }
  return 0;
}

// A size attribute that reads as a number of at most 1.01.
bool TinySize(const char* tag, const char* tagEnd, const char* name) {
  const char* value = nullptr;
  const char* valueEnd = nullptr;
  if (!HtmlPrep_FindAttribute(tag, tagEnd, name, &value, &valueEnd)) return false;
  char number[32];
  size_t n = static_cast<size_t>(valueEnd - value);
  // The value is copied because strtod needs a terminating zero. One of 32 bytes or more does not
  // count as tiny.
  if (n >= sizeof number) return false;
  std::memcpy(number, value, n);
  number[n] = 0;
  char* stop = nullptr;
  double v = std::strtod(number, &stop);
  // Trailing text is ignored, so "1px" counts as tiny, while "auto" has no number and does not.
  return stop != number && v <= 1.01;
}

}  // namespace

int HtmlPrep_FilterImages(GrowBuffer* buffer, const char* hostList, int* changed, int* local) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  if (!buffer->data || buffer->length == 0) return 1;
  char* text = reinterpret_cast<char*>(buffer->Bytes());
  const uint64_t length = buffer->length;
  const char* end = text + length;
  std::vector<HostEntry> entries;
  const bool filterHosts = hostList && hostList[0];
  if (filterHosts) entries = ParseHostList(hostList);
  int result = 1;
  int localFlag = local ? *local : 0;
  bool edited = false;
  uint64_t read = 0;   // bytes before this are settled
  uint64_t write = 0;  // the settled bytes end here
  // Moves the kept bytes from read up to the given offset down to write; the caller then sets read
  // past whatever it drops. Cutting bytes 10 to 30 is emit(10) and read = 30, after which emit(50)
  // moves 20 bytes to offset 10. Nothing at or beyond the given offset changes, so the scan can go
  // on in the same buffer.
  auto emit = [&](uint64_t to) {
    if (to > read) {
      if (write != read) std::memmove(text + write, text + read, to - read);
      write += to - read;
    }
  };
  const char* scan = text;
  for (;;) {
    const char* hit = HtmlPrep_FindTag(scan, end, '<', "img", 3, 0);
    if (!hit) break;
    const char* tag = hit - 1;
    const char* tagEnd = HtmlPrep_FindTagEnd(hit + 3, end);
    // A tag that does not end takes the rest of the text with it. Setting read to length makes the
    // last emit add nothing.
    if (!tagEnd) {
      emit(static_cast<uint64_t>(tag - text));
      read = length;
      edited = true;
      break;
    }
    scan = tagEnd;
    const char* value = nullptr;
    const char* valueEnd = nullptr;
    if (!HtmlPrep_FindAttribute(tag, tagEnd, "src", &value, &valueEnd)) {
      emit(static_cast<uint64_t>(tag - text));
      read = static_cast<uint64_t>(tagEnd - text);
      edited = true;
      continue;
    }
    // White space between "=" and the value goes.
    const char* valueStart = value > tag && (value[-1] == '"' || value[-1] == '\'') ? value - 1 : value;
    const char* equals = valueStart;
    while (equals > tag && HtmlPrep_IsSpace(static_cast<uint8_t>(equals[-1]))) --equals;
    // True for a value like the one in src=  "a.png", where equals stops behind the sign and
    // valueStart is the quote.
    const bool dropSpace = equals < valueStart && equals > tag && equals[-1] == '=';
    if (!localFlag) {
      const bool remote = AtExact(value, end, "http://") || AtExact(value, end, "https://");
      // The first address that is neither http, https nor data sets the flag, and its tag is kept
      // without the size and host tests.
      if ((!remote && !AtExact(value, end, "data:")) || end - value <= 4) {
        localFlag = 1;
        if (dropSpace) {
          emit(static_cast<uint64_t>(equals - text));
          read = static_cast<uint64_t>(valueStart - text);
          edited = true;
        }
        continue;
      }
    }
    bool remove = false;
    // Inline images are kept whatever their size, as they have no host to check.
    if (!(AtExact(value, end, "data:image") && end - value > 10)) {
      if (TinySize(tag, tagEnd, "width") && TinySize(tag, tagEnd, "height")) {
        remove = true;
      } else if (filterHosts) {
        std::string host = HostOf(value, static_cast<size_t>(valueEnd - value));
        if (!host.empty()) {
          int allowed = HostAllowed(host, entries);
          if (allowed < 0) {
            // A failed pattern keeps the image and the pass goes on, so the text is still
            // compacted fully. The first failure is what gets returned.
            if (result == 1) result = allowed;
          } else if (allowed == 0) {
            // Overwriting with spaces keeps the length, so the offsets used for this tag stay
            // right. The tag and its src attribute remain.
            std::memset(const_cast<char*>(value), ' ', static_cast<size_t>(valueEnd - value));
            edited = true;
          }
        }
      }
    }
    if (remove) {
      emit(static_cast<uint64_t>(tag - text));
      read = static_cast<uint64_t>(tagEnd - text);
      edited = true;
    } else if (dropSpace) {
      emit(static_cast<uint64_t>(equals - text));
      read = static_cast<uint64_t>(valueStart - text);
      edited = true;
    }
  }
  emit(length);
  buffer->length = write;
  if (buffer->length < buffer->capacity) text[buffer->length] = 0;
  // Set but not cleared, so a caller can gather the flag over several steps.
  if (edited && changed) *changed = 1;
  if (local) *local = localFlag;
  return result;
}
