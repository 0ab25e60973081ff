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
    if (*p != '<' && *p != '/' && *p != '>') return 0;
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

// The text rebuilt in one pass: edits copy what lies before them and add
// their own bytes, so any number of edits costs linear time. Writing may
// run in place when edits only shrink the text (write never passes read).
struct Rebuild {
  const char* source;
  char* target;
  uint64_t copied = 0;   // source bytes settled
  uint64_t written = 0;  // target bytes written
  void CopyTo(uint64_t offset) {
    if (offset <= copied) return;
    if (target + written != source + copied) std::memmove(target + written, source + copied, offset - copied);
    written += offset - copied;
    copied = offset;
  }
  void Put(char c) { target[written++] = c; }
};

// Decodes "%20" in the value at offset into the rebuild; returns the source
// offset after the value.
uint64_t DecodeValue(Rebuild& out, uint64_t length, uint64_t offset) {
  const char* text = out.source;
  uint64_t v = offset;
  while (v < length && IsRefSpace(static_cast<uint8_t>(text[v]))) ++v;
  if (v < length && (text[v] == '"' || text[v] == '\'')) ++v;
  if (v >= length || text[v] == '"' || text[v] == '\'' || text[v] == '>' || v + 3 >= length) return v;
  const uint64_t limit = length - 3;
  uint64_t stop = v;
  while (stop < limit && text[stop] != '"' && text[stop] != '\'' && text[stop] != '>') ++stop;
  const char* first = HtmlPrep_FindBytes(text + v, text + stop, "%20", 3);
  if (!first) return stop;
  uint64_t r = static_cast<uint64_t>(first - text);
  out.CopyTo(r);
  while (r < stop) {
    if (r + 3 <= stop && text[r] == '%' && text[r + 1] == '2' && text[r + 2] == '0') {
      out.Put(' ');
      r += 3;
    } else if (r + 2 <= stop && text[r] == '%' && text[r + 1] == '%') {
      out.Put('%');
      out.Put('%');
      r += 2;
    } else {
      out.Put(text[r++]);
    }
  }
  out.copied = stop;
  return stop;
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
  if (!buffer || !buffer->data || buffer->length <= kTailGuard) return;
  char* text = reinterpret_cast<char*>(buffer->Bytes());
  const uint64_t length = buffer->length;
  const char* end = text + length;
  Rebuild out{text, text};
  RefState state;
  uint64_t i = 0;
  while (i < length - kTailGuard) {
    const char* p = text + i;
    const uint8_t c = htmlbytes::Lower(static_cast<uint8_t>(*p));
    if (c == 's' && (state.image || state.script || state.frame) && htmlbytes::AtNoCase(p, end, "src=")) {
      i = IsRemote(p + 4, end) ? i + 11 : DecodeValue(out, length, i + 4) + 1;
      continue;
    }
    if (c == 'h' && (state.image || state.link) && htmlbytes::AtNoCase(p, end, "href=")) {
      i = IsRemote(p + 5, end) ? i + 12 : DecodeValue(out, length, i + 5) + 1;
      continue;
    }
    if (c == 'b' && htmlbytes::AtNoCase(p, end, "background=")) {
      i = DecodeValue(out, length, i + 11) + 1;
      continue;
    }
    size_t step = state.Update(p, end);
    i += step ? step : 1;
  }
  out.CopyTo(length);
  buffer->length = out.written;
  if (buffer->length < buffer->capacity) text[buffer->length] = 0;
}

int HtmlPrep_MakeReferencesAbsolute(const char* path, GrowBuffer* buffer, int keepSvg, int* local) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  if (!buffer->data || buffer->length <= kTailGuard) return 1;
  const std::string folder = FolderPrefix(path);
  char* text = reinterpret_cast<char*>(buffer->Bytes());
  const uint64_t length = buffer->length;
  const char* end = text + length;
  // Insertions go into a second buffer, built in one pass.
  GrowBuffer made(buffer->growStep);
  uint64_t copied = 0;
  RefState state;
  uint64_t i = 0;
  uint64_t svgExaminedTo = 0;
  while (i < length - kTailGuard) {
    const char* p = text + i;
    const uint8_t c = htmlbytes::Lower(static_cast<uint8_t>(*p));
    uint64_t valueAt = 0;
    if (c == 's' && (state.image || state.script || state.frame) && htmlbytes::AtNoCase(p, end, "src=")) {
      if (HtmlPrep_IsDataUri(p + 4, end)) {
        i += 4;
        continue;
      }
      if (!HtmlPrep_IsLocalReference(p + 4, end, nullptr)) {
        i += 7;
        continue;
      }
      valueAt = i + 4;
    } else if (c == 'h' && (state.image || state.link) && htmlbytes::AtNoCase(p, end, "href=")) {
      if (HtmlPrep_IsDataUri(p + 5, end) || !HtmlPrep_IsLocalReference(p + 5, end, nullptr)) {
        i += 7;
        continue;
      }
      valueAt = i + 5;
    } else if (c == 'b' && htmlbytes::AtNoCase(p, end, "background=")) {
      if (HtmlPrep_IsDataUri(p + 11, end) || !HtmlPrep_IsLocalReference(p + 11, end, nullptr)) {
        i += 11;
        continue;
      }
      valueAt = i + 11;
    } else if (c == '<' && !keepSvg && htmlbytes::AtNoCase(p, end, "<svg ")) {
      // An svg nested in one already examined was part of it.
      if (i >= svgExaminedTo) svgExaminedTo = UnwrapSvg(text, length, i);
      i += 5;
      continue;
    } else {
      size_t step = state.Update(p, end);
      i += step ? step : 1;
      continue;
    }
    uint64_t v = valueAt;
    while (v < length && IsRefSpace(static_cast<uint8_t>(text[v]))) ++v;
    if (v < length && (text[v] == '"' || text[v] == '\'')) ++v;
    const char* value = text + v;
    if (local && (!IsSelfContained(value, end) || (value < end && *value == '/'))) *local = 1;
    if (IsSelfContained(value, end)) {
      i = v + 1;
      continue;
    }
    if (!folder.empty()) {
      int rc = made.AppendBytes(text + copied, v - copied);
      if (rc == 1) rc = made.AppendBytes(folder.data(), folder.size());
      if (rc != 1) return rc;
      copied = v;
    }
    i = v;
  }
  if (copied == 0) return 1;  // nothing inserted: the text stays where it is
  int rc = made.AppendBytes(text + copied, length - copied);
  if (rc == 1) rc = HtmlPrep_KeepTerminated(&made);
  if (rc != 1) return rc;
  // The rebuilt text takes the buffer's place; the old one goes with `made`.
  AccountedStorage swap;
  std::memcpy(&swap, static_cast<AccountedStorage*>(buffer), sizeof swap);
  std::memcpy(static_cast<AccountedStorage*>(buffer), static_cast<AccountedStorage*>(&made), sizeof swap);
  std::memcpy(static_cast<AccountedStorage*>(&made), &swap, sizeof swap);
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
