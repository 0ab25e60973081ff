// Rewriting of references before conversion: the prepared copy no longer
// sits in the source's folder, so local references get that folder in
// front, "%20" in them is decoded, and an SVG wrapper around one picture
// becomes a plain picture the converter shows.
#include <cstring>
#include <string>

#include "HtmlBytes.h"
#include "HtmlPrepareTools.h"

namespace {

constexpr uint64_t kTailGuard = 20;

inline bool IsRefSpace(uint8_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

const char* SkipQuote(const char* v, const char* end) {
  return v < end && (*v == '"' || *v == '\'') ? v + 1 : v;
}

bool IsRemote(const char* v, const char* end) {
  v = SkipQuote(v, end);
  return htmlbytes::AtNoCase(v, end, "http://") || htmlbytes::AtNoCase(v, end, "https://") || htmlbytes::AtNoCase(v, end, "about:blank");
}

// Values that are already addresses of their own: an absolute path, a
// fragment, or any "scheme:" (mailto:, javascript:, data:...).
bool IsSelfContained(const char* v, const char* end) {
  v = SkipQuote(v, end);
  if (v >= end) return true;
  if (*v == '/' || *v == '\\' || *v == '#') return true;
  const char* p = v;
  while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;
  return p > v + 1 && p < end && *p == ':';
}

// Tag states shared by both rewriters.
struct RefState {
  bool image = false, script = false, frame = false, link = false;

  // Moves past a tag text that changes the state; 0 when none is here.
  size_t Update(const char* p, const char* end) {
    if (htmlbytes::AtNoCase(p, end, "<img ")) return image = true, 5;
    if (htmlbytes::AtNoCase(p, end, "<image ")) return image = true, 7;
    if (htmlbytes::AtNoCase(p, end, "<script ")) return script = true, 8;
    if (htmlbytes::AtNoCase(p, end, "</script>")) return script = false, 9;
    if (htmlbytes::AtNoCase(p, end, "<iframe ")) return frame = true, 8;
    if (htmlbytes::AtNoCase(p, end, "</iframe>")) return frame = false, 9;
    if (htmlbytes::AtNoCase(p, end, "<link ")) return link = true, 6;
    if (image && htmlbytes::AtNoCase(p, end, "/>")) return image = false, 2;
    if (*p == '>') {
      image = false;
      link = false;
      return 1;
    }
    return 0;
  }
};

// Decodes "%20" in the value starting at offset; returns the offset after it.
uint64_t DecodeValue(GrowBuffer* buffer, uint64_t offset) {
  char* text = reinterpret_cast<char*>(buffer->Bytes());
  const uint64_t length = buffer->length;
  uint64_t v = offset;
  while (v < length && IsRefSpace(static_cast<uint8_t>(text[v]))) ++v;
  if (v < length && (text[v] == '"' || text[v] == '\'')) ++v;
  if (v >= length || text[v] == '"' || text[v] == '\'' || text[v] == '>' || v + 3 >= length) return v;
  const uint64_t limit = length - 3;
  uint64_t stop = v;
  while (stop < limit && text[stop] != '"' && text[stop] != '\'' && text[stop] != '>') ++stop;
  uint64_t r = v, w = v;
  while (r < stop) {
    if (r + 3 <= stop && text[r] == '%' && text[r + 1] == '2' && text[r + 2] == '0') {
      text[w++] = ' ';
      r += 3;
    } else if (r + 2 <= stop && text[r] == '%' && text[r + 1] == '%') {
      text[w++] = '%';
      text[w++] = '%';
      r += 2;
    } else {
      text[w++] = text[r++];
    }
  }
  if (w != r) {
    std::memmove(text + w, text + r, length - r);
    buffer->length = length - (r - w);
    if (buffer->length < buffer->capacity) text[buffer->length] = 0;
  }
  return w;
}

// The folder of a path as an address prefix, every byte that would end or
// change a reference percent-encoded.
std::string FolderPrefix(const char* path) {
  if (!path) return std::string();
  std::string p(path);
  size_t cut = p.find_last_of('\\');
  if (cut == std::string::npos) cut = p.find_last_of('/');
  if (cut == std::string::npos) return std::string();
  std::string folder;
  static const char kHex[] = "0123456789ABCDEF";
  for (size_t i = 0; i <= cut; ++i) {
    uint8_t c = static_cast<uint8_t>(p[i]);
    if (c == '\\') c = '/';
    if (c <= 0x20 || c == 0x7F || c == '"' || c == '#' || c == '%' || c == '\'' || c == '<' ||
        c == '>' || c == '?' || c == '`') {
      folder += '%';
      folder += kHex[c >> 4];
      folder += kHex[c & 15];
    } else {
      folder += static_cast<char>(c);
    }
  }
  return folder;
}

// Turns an svg element wrapping one picture into that picture. Returns the
// offset up to which the text was examined (the text's end when no svg
// closes after the start, so later starts need no search).
uint64_t UnwrapSvg(char* text, uint64_t length, uint64_t svgStart) {
  const char* end = text + length;
  const char* svg = text + svgStart;
  const char* close = HtmlPrep_FindNoCase(svg, end, "/svg>");
  if (!close) return length;
  const char* svgEnd = close + 5;
  const uint64_t examined = static_cast<uint64_t>(svgEnd - text);
  const char* image = nullptr;
  for (const char* p = svg; (p = HtmlPrep_FindNoCase(p, svgEnd, "<image")) != nullptr; p += 6) {
    const char* tagEnd = HtmlPrep_FindTagEnd(p + 6, svgEnd);
    if (!tagEnd) return examined;
    for (const char* name : {"x", "y"}) {
      const char* value = nullptr;
      if (HtmlPrep_FindAttribute(p, tagEnd, name, &value, nullptr) && value > p && value[-1] == '"')
        return examined;
    }
    image = p;
  }
  if (!image) return examined;
  const char* imageEnd = HtmlPrep_FindNoCase(image, svgEnd, "/image>");
  const char* selfEnd = HtmlPrep_FindBytes(image, svgEnd, "/>", 2);
  if (selfEnd && (!imageEnd || selfEnd < imageEnd))
    imageEnd = selfEnd + 2;
  else if (imageEnd)
    imageEnd += 7;
  else
    return examined;
  const size_t imageLength = static_cast<size_t>(imageEnd - image);
  char* target = text + svgStart;
  std::memmove(target, image, imageLength);
  std::memset(target + imageLength, ' ', static_cast<size_t>(svgEnd - target) - imageLength);
  char* href = const_cast<char*>(HtmlPrep_FindBytes(target, target + imageLength, "xlink:href", 10));
  if (href) std::memcpy(href, "       src", 10);
  return examined;
}

}  // namespace

int HtmlPrep_IsLocalReference(const char* value, const char* end, int* flag) {
  if (!value || !end) return 0;
  const char* v = SkipQuote(value, end);
  if (v < end && *v == ' ') return 0;
  if (IsRemote(value, end)) return 0;
  if (flag) *flag = 1;
  return htmlbytes::AtNoCase(v, end, "file://") ? 0 : 1;
}

int HtmlPrep_IsDataUri(const char* value, const char* end) {
  if (!value || !end) return 0;
  const char* v = SkipQuote(value, end);
  return htmlbytes::AtNoCase(v, end, "data:image") || htmlbytes::AtNoCase(v, end, "data:font") || htmlbytes::AtNoCase(v, end, "data:application") ? 1 : 0;
}

void HtmlPrep_RewriteReferences(GrowBuffer* buffer) {
  if (!buffer || !buffer->data) return;
  RefState state;
  uint64_t i = 0;
  while (buffer->length > kTailGuard && i < buffer->length - kTailGuard) {
    const char* text = reinterpret_cast<const char*>(buffer->Bytes());
    const char* end = text + buffer->length;
    const char* p = text + i;
    if ((state.image || state.script || state.frame) && htmlbytes::AtNoCase(p, end, "src=")) {
      if (IsRemote(p + 4, end)) {
        i += 11;
      } else {
        i = DecodeValue(buffer, i + 4) + 1;
      }
      continue;
    }
    if ((state.image || state.link) && htmlbytes::AtNoCase(p, end, "href=")) {
      if (IsRemote(p + 5, end)) {
        i += 12;
      } else {
        i = DecodeValue(buffer, i + 5) + 1;
      }
      continue;
    }
    if (htmlbytes::AtNoCase(p, end, "background=")) {
      i = DecodeValue(buffer, i + 11) + 1;
      continue;
    }
    size_t step = state.Update(p, end);
    i += step ? step : 1;
  }
}

int HtmlPrep_MakeReferencesAbsolute(const char* path, GrowBuffer* buffer, int keepSvg, int* local) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  if (!buffer->data) return 1;
  const std::string folder = FolderPrefix(path);
  RefState state;
  uint64_t i = 0;
  uint64_t svgExaminedTo = 0;
  while (buffer->length > kTailGuard && i < buffer->length - kTailGuard) {
    char* text = reinterpret_cast<char*>(buffer->Bytes());
    const char* end = text + buffer->length;
    const char* p = text + i;
    uint64_t valueAt = 0;
    if ((state.image || state.script || state.frame) && htmlbytes::AtNoCase(p, end, "src=")) {
      if (HtmlPrep_IsDataUri(p + 4, end)) {
        i += 4;
        continue;
      }
      if (!HtmlPrep_IsLocalReference(p + 4, end, nullptr)) {
        i += 7;
        continue;
      }
      valueAt = i + 4;
    } else if ((state.image || state.link) && htmlbytes::AtNoCase(p, end, "href=")) {
      if (HtmlPrep_IsDataUri(p + 5, end) || !HtmlPrep_IsLocalReference(p + 5, end, nullptr)) {
        i += 7;
        continue;
      }
      valueAt = i + 5;
    } else if (htmlbytes::AtNoCase(p, end, "background=")) {
      if (HtmlPrep_IsDataUri(p + 11, end) || !HtmlPrep_IsLocalReference(p + 11, end, nullptr)) {
        i += 11;
        continue;
      }
      valueAt = i + 11;
    } else if (!keepSvg && htmlbytes::AtNoCase(p, end, "<svg ")) {
      // An svg nested in one already examined was part of it.
      if (i >= svgExaminedTo) svgExaminedTo = UnwrapSvg(text, buffer->length, i);
      i += 5;
      continue;
    } else {
      size_t step = state.Update(p, end);
      i += step ? step : 1;
      continue;
    }
    uint64_t v = valueAt;
    while (v < buffer->length && IsRefSpace(static_cast<uint8_t>(text[v]))) ++v;
    if (v < buffer->length && (text[v] == '"' || text[v] == '\'')) ++v;
    const char* value = text + v;
    if (IsSelfContained(value, end)) {
      if (value < end && *value == '/' && local) *local = 1;
      i = v + 1;
      continue;
    }
    if (local) *local = 1;
    if (!folder.empty()) {
      int rc = buffer->Insert(v, folder.data(), folder.size(), 1);
      if (rc != 1) return buffer->status ? buffer->status : rc;
      rc = HtmlPrep_KeepTerminated(buffer);
      if (rc != 1) return rc;
      if (v < svgExaminedTo) svgExaminedTo += folder.size();
      v += folder.size();
    }
    i = v;
  }
  return 1;
}

int HtmlPrep_PrepareReferences(const char* path, GrowBuffer* buffer, int keepSvg, int* local) {
  HtmlPrep_RewriteReferences(buffer);
  if (!path) return 1;
  return HtmlPrep_MakeReferencesAbsolute(path, buffer, keepSvg, local);
}

int HtmlPrep_FileUrlFromPath(GrowBuffer* buffer, const char* path) {
  if (!buffer || !path) return VK_ERR_INVALID_PARAMETER;
  std::string url = "file://";
  for (const char* p = path; *p; ++p) url += *p == '\\' ? '/' : *p;
  buffer->length = 0;
  int rc = buffer->AppendBytes(url.data(), url.size());
  if (rc == 1) rc = buffer->Terminate();
  return rc;
}
