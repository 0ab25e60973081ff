// The whole preparation of one HTML file before conversion.
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "HtmlPrepareTools.h"
#include "vkkrn.h"

namespace {

// Bytes from 0x80 up count as name bytes, which keeps UTF-8 names in one piece.
inline bool IsNameByte(uint8_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c >= 0x80;
}

int ReadWholeFile(const char* path, GrowBuffer* buffer) {
  VKRHANDLE file = V_RedirectedOpenA(path, 0, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  // Closes the file on each of the returns below, failed seeks included.
  struct Closer {
    VKRHANDLE h;
    ~Closer() { V_RedirectedClose(h); }
  } closer{file};
  const int64_t size = V_RedirectedSeek(file, 0, VK_SEEK_END);
  if (size < 0 || V_RedirectedSeek(file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_SEEK;
  return HtmlPrep_ReadBytes(file, buffer, size, 2);
}

// A half-open piece of the text: to points just behind the last byte.
struct Range {
  const char* from;
  const char* to;
};

// Every "<style" ... "</style" section.
std::vector<Range> StyleSections(const char* text, const char* end) {
  std::vector<Range> sections;
  for (const char* p = text; (p = HtmlPrep_FindNoCase(p, end, "<style")) != nullptr;) {
    const char* close = HtmlPrep_FindNoCase(p + 6, end, "</style");
    if (!close) break;
    // The range starts right after "<style", so it still holds the rest of that tag. A section
    // without a closing tag is left out.
    sections.push_back({p + 6, close});
    p = close + 7;
  }
  return sections;
}

// Names that follow a prefix anywhere in the sections: a cheap first sieve.
std::unordered_set<std::string> NamesAfter(const std::vector<Range>& sections, const char* prefix) {
  std::unordered_set<std::string> names;
  const size_t n = std::strlen(prefix);
  for (const Range& r : sections) {
    for (const char* p = r.from; (p = HtmlPrep_FindBytes(p, r.to, prefix, n)) != nullptr;) {
      const char* q = p + n;
      const char* e = q;
      while (e < r.to && IsNameByte(static_cast<uint8_t>(*e))) ++e;
      if (e > q) names.emplace(q, static_cast<size_t>(e - q));
      // The search resumes behind the prefix. "div.p1 {" yields "p1"; whether a real rule stands
      // there is settled later by RuleHolds.
      p = q;
    }
  }
  return names;
}

// True when the section has a rule for the selector and the wanted text occurs in it byte for
// byte, so "size: a4" satisfies "size:" but "size :" does not.
bool RuleHolds(const Range& r, const std::string& selector, const std::string& wanted) {
  const char* rule = nullptr;
  const char* ruleEnd = nullptr;
  if (!HtmlPrep_FindCssRule(r.from, r.to, selector.data(), selector.size(), &rule, &ruleEnd)) return false;
  return HtmlPrep_FindBytes(rule, ruleEnd, wanted.data(), wanted.size()) != nullptr;
}

// Page-size classes the converter cannot honour: a div class with a
// "div.C" rule naming "page:C" and an "@page C" rule with a size.
bool ClearPageClasses(GrowBuffer* buffer) {
  char* text = reinterpret_cast<char*>(buffer->Bytes());
  const char* end = text + buffer->length;
  const std::vector<Range> sections = StyleSections(text, end);
  if (sections.empty()) return false;
  const std::unordered_set<std::string> divNames = NamesAfter(sections, "div.");
  const std::unordered_set<std::string> pageNames = NamesAfter(sections, "@page ");
  if (divNames.empty() || pageNames.empty()) return false;
  // Remembers the decision for each class value, so a document with thousands of equal divs
  // searches its style rules once per value.
  std::unordered_map<std::string, bool> verdicts;
  bool changed = false;
  for (const char* p = text; (p = HtmlPrep_FindTag(p, end, '<', "div", 3, 0)) != nullptr;) {
    const char* tag = p - 1;
    const char* tagEnd = HtmlPrep_FindTagEnd(p + 3, end);
    if (!tagEnd) break;
    p = tagEnd;
    const char* value = nullptr;
    const char* valueEnd = nullptr;
    if (!HtmlPrep_FindAttribute(tag, tagEnd, "class", &value, &valueEnd) || valueEnd <= value) continue;
    // The whole attribute value is taken as one name. A value listing two classes contains a
    // space, which the collected names cannot, so it is left alone.
    std::string name(value, static_cast<size_t>(valueEnd - value));
    auto known = verdicts.find(name);
    bool clear = false;
    if (known != verdicts.end()) {
      clear = known->second;
    } else {
      if (divNames.count(name) && pageNames.count(name)) {
        for (const Range& r : sections) {
          // Both rules must be found in the same style section.
          if (RuleHolds(r, "div." + name, "page:" + name) && RuleHolds(r, "@page " + name, "size:")) {
            clear = true;
            break;
          }
        }
      }
      verdicts.emplace(name, clear);
    }
    if (!clear) continue;
    // From the "c" of "class" to the end of the value and its quote.
    const char* from = value;
    // Steps back over the opening quote, spaces, the equals sign, more spaces and the five letters
    // of "class", in that order.
    if (from > tag && (from[-1] == '"' || from[-1] == '\'')) --from;
    while (from > tag && HtmlPrep_IsSpace(static_cast<uint8_t>(from[-1]))) --from;
    if (from > tag && from[-1] == '=') --from;
    while (from > tag && HtmlPrep_IsSpace(static_cast<uint8_t>(from[-1]))) --from;
    if (from - 5 >= tag) from -= 5;
    const char* to = valueEnd;
    if (to < tagEnd && (*to == '"' || *to == '\'')) ++to;
    // Blanking instead of cutting keeps the text length, so the section ranges and the scan
    // position stay valid. In <div class="p1"> ten bytes turn into spaces.
    std::memset(const_cast<char*>(from), ' ', static_cast<size_t>(to - from));
    changed = true;
  }
  return changed;
}

bool HasXhtmlExtension(const char* path) {
  const char* name = path;
  // Only the part behind the last separator is searched, so a dot in a folder name is not taken
  // for the extension.
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') name = p + 1;
  const char* dot = std::strrchr(name, '.');
  if (!dot) return false;
  const char* e = dot + 1;
  const char* x = "xhtml";
  for (int i = 0; i < 5; ++i)
    if (!e[i] || (e[i] | 0x20) != x[i]) return false;
  // The name must end here: "a.XHTML" passes, "a.xhtml1" does not.
  return e[5] == 0;
}

}  // namespace

int HtmlPrep_KeepTerminated(GrowBuffer* buffer) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  // Reserve may move the data, so pointers into the buffer have to be taken again after this call.
  int rc = buffer->Reserve(buffer->length + 1);
  if (rc != 1) return rc;
  buffer->Bytes()[buffer->length] = 0;
  return 1;
}

int HtmlPrep_PrepareFile(const char* path, GrowBuffer* buffer, int keepAsIs,
                         const HtmlLoadOptions* options, int* changed, int* local) {
  if (!path || !buffer) return VK_ERR_INVALID_PARAMETER;
  MemBuffer_Free(buffer);
  int rc = ReadWholeFile(path, buffer);
  if (rc != 1) return rc;
  int edited = 0;
  // Has to come before the scans, which compare single bytes and would not find tags in UTF-16
  // text.
  rc = GrowBuffer_Utf16ToUtf8(buffer, &edited);
  if (rc != 1) return rc;
  rc = HtmlPrep_KeepTerminated(buffer);
  if (rc != 1) return rc;
  // The mail case returns with the text in the buffer but leaves changed and local unwritten.
  if (HtmlPrep_IsMailMessage(reinterpret_cast<const char*>(buffer->Bytes()), buffer->length)) return 5;
  if (ClearPageClasses(buffer)) edited = 1;
  // One byte more than the option field, because a list that fills all 2024 bytes has no
  // terminating zero of its own. Null options leave the list empty, which turns host filtering
  // off.
  char hosts[VK_HTML_HOSTLIST_SIZE + 1] = {0};
  if (options) {
    std::memcpy(hosts, options->ImageHosts, VK_HTML_HOSTLIST_SIZE);
    hosts[VK_HTML_HOSTLIST_SIZE] = 0;
  }
  int localFlag = local ? *local : 0;
  rc = HtmlPrep_FilterImages(buffer, hosts, &edited, &localFlag);
  if (rc != 1) return rc;
  // Text that was not edited still counts as changed when its path uses redirected I/O, or when it
  // has the xhtml extension and keepAsIs is not set.
  if (!edited && (V_UsesRedirectIO(path, -1) || (!keepAsIs && HasXhtmlExtension(path)))) edited = 1;
  if (edited) {
    // References are resolved against path only for text reported as changed; otherwise they stay
    // as they were in the file.
    HtmlPrep_RewriteReferences(buffer);
    rc = HtmlPrep_MakeReferencesAbsolute(path, buffer, 0, &localFlag);
    if (rc != 1) return rc;
  }
  // The steps above may have changed the length, so the terminating zero is placed again.
  rc = HtmlPrep_KeepTerminated(buffer);
  if (rc != 1) return rc;
  // The outputs are written only on success; after a failure the caller's values stand.
  if (changed) *changed = edited;
  if (local) *local = localFlag;
  return 1;
}
