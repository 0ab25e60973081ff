#include "LinkFinder.h"

#include <cstdint>
#include <cwchar>
#include <cwctype>

namespace {

// Letters beyond ASCII without the locale's help: everything from Latin-1's
// letters on but the signs and punctuation blocks that end a word.
bool Letter(wchar_t c) {
  if (c < 128) return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
  const uint32_t u = static_cast<uint32_t>(c);
  if (u < 0xC0 || u == 0xD7 || u == 0xF7) return false;
  if ((u >= 0x2000 && u <= 0x2BFF) || (u >= 0x3000 && u <= 0x303F) || (u >= 0xD800 && u <= 0xDFFF)) return false;
  if ((u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF0F) || (u >= 0xFF1A && u <= 0xFF20)) return false;
  return u <= 0x10FFFF;
}
bool Digit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool Alnum(wchar_t c) { return Letter(c) || Digit(c); }
bool HostChar(wchar_t c) { return Alnum(c) || c == L'-'; }

// Characters of a path, query or fragment: the unreserved and reserved ones
// of URIs, percent escapes and letters beyond ASCII (as IRIs allow).
bool PathChar(wchar_t c) {
  if (Alnum(c)) return true;
  return c != 0 && c < 128 && std::wcschr(L"-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
}
bool MailLocalChar(wchar_t c) { return Alnum(c) || (c != 0 && std::wcschr(L"._%+-", c) != nullptr); }

wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

bool StartsWithNoCase(const wchar_t* text, size_t length, size_t at, const wchar_t* word) {
  for (size_t i = 0; word[i]; ++i)
    if (at + i >= length || Lower(text[at + i]) != word[i]) return false;
  return true;
}

// A dotted host name from at: labels of letters, digits and hyphens, the
// last one (the top-level domain) of two or more letters. Its end, or at
// when there is none.
size_t HostName(const wchar_t* t, size_t n, size_t at, bool needDot) {
  size_t i = at, end = at, labels = 0;
  for (;;) {
    size_t label = i;
    while (i < n && HostChar(t[i])) ++i;
    if (i == label || t[label] == L'-' || t[i - 1] == L'-') break;
    ++labels;
    bool alpha = i - label >= 2;
    for (size_t k = label; k < i && alpha; ++k) alpha = Letter(t[k]);
    if (labels >= 2 && alpha) end = i;
    if (i + 1 < n && t[i] == L'.' && HostChar(t[i + 1])) {
      ++i;
      continue;
    }
    break;
  }
  if (!needDot && end == at && labels == 1) return i;  // "localhost"
  return end;
}

// Past the path, query and fragment from at, without the punctuation that
// ends the sentence around the link (and closing brackets it did not open).
size_t PathEnd(const wchar_t* t, size_t n, size_t from, size_t at) {
  size_t i = at;
  while (i < n && PathChar(t[i])) ++i;
  for (;;) {
    if (i <= at) return at;
    const wchar_t last = t[i - 1];
    if (std::wcschr(L".,;:!?'*", last)) {
      --i;
      continue;
    }
    if (last == L')' || last == L']') {
      const wchar_t open = last == L')' ? L'(' : L'[';
      int depth = 0;
      for (size_t k = from; k < i; ++k) depth += t[k] == open ? 1 : t[k] == last ? -1 : 0;
      if (depth < 0) {
        --i;
        continue;
      }
    }
    return i;
  }
}

// Scheme links: "scheme://" and a host (a name with a dot, localhost, an
// address), then an optional port, path, query and fragment.
size_t SchemeLink(const wchar_t* t, size_t n, size_t at) {
  static const wchar_t* const kSchemes[] = {L"https://", L"http://", L"ftps://", L"ftp://",
                                            L"file://",  L"gopher://", L"telnet://"};
  for (const wchar_t* scheme : kSchemes) {
    if (!StartsWithNoCase(t, n, at, scheme)) continue;
    size_t host = at + std::wcslen(scheme);
    // A file's address is a path, its host mostly empty.
    if (std::wcscmp(scheme, L"file://") == 0) {
      const size_t end = PathEnd(t, n, at, host);
      return end > host ? end : at;
    }
    // user:password@ before the host
    size_t scan = host;
    while (scan < n && (Alnum(t[scan]) || (t[scan] && std::wcschr(L"-._~%!$&'()*+,;=:", t[scan])))) ++scan;
    if (scan < n && t[scan] == L'@' && scan > host) host = scan + 1;
    size_t end;
    if (host < n && t[host] == L'[') {  // an IPv6 address
      end = host + 1;
      while (end < n && (std::iswxdigit(static_cast<wint_t>(t[end])) || t[end] == L':' || t[end] == L'.')) ++end;
      if (end >= n || t[end] != L']') return at;
      ++end;
    } else {
      end = HostName(t, n, host, false);
      // a numeric address has no letters in its last label
      size_t digits = host;
      while (digits < n && (Digit(t[digits]) || t[digits] == L'.')) ++digits;
      if (digits > end && digits > host + 6) end = digits;
      if (end == host) return at;
    }
    if (end + 1 < n && t[end] == L':' && Digit(t[end + 1])) {
      ++end;
      while (end < n && Digit(t[end])) ++end;
    }
    if (end < n && (t[end] == L'/' || t[end] == L'?' || t[end] == L'#')) return PathEnd(t, n, at, end);
    return end;
  }
  return at;
}

size_t WwwLink(const wchar_t* t, size_t n, size_t at) {
  if (!StartsWithNoCase(t, n, at, L"www.")) return at;
  // After "www." a name of its own with its top-level domain.
  size_t end = HostName(t, n, at + 4, true);
  if (end <= at + 4) return at;
  if (end + 1 < n && t[end] == L':' && Digit(t[end + 1])) {
    ++end;
    while (end < n && Digit(t[end])) ++end;
  }
  if (end < n && (t[end] == L'/' || t[end] == L'?' || t[end] == L'#')) return PathEnd(t, n, at, end);
  return end;
}

// An e-mail address whose "@" is at: the local part before it from a word
// boundary, a host name with a top-level domain after it. Sets *start.
size_t MailLink(const wchar_t* t, size_t n, size_t at, size_t floor, size_t* start) {
  size_t first = at;
  while (first > floor && MailLocalChar(t[first - 1])) --first;
  while (first < at && t[first] == L'.') ++first;
  if (first == at || t[at - 1] == L'.') return at;
  if (first > 0 && (t[first - 1] == L'@' || t[first - 1] == L'/')) return at;
  const size_t end = HostName(t, n, at + 1, true);
  if (end <= at + 1) return at;
  *start = first;
  return end;
}

}  // namespace

std::vector<FoundLink> FindLinks(const wchar_t* text, size_t length) {
  std::vector<FoundLink> links;
  if (!text) return links;
  size_t floor = 0;  // nothing before it can belong to a further link
  for (size_t i = 0; i < length; ++i) {
    const bool boundary = i == 0 || !(Alnum(text[i - 1]) || text[i - 1] == L'_' || text[i - 1] == L'@');
    if (boundary && i >= floor) {
      if (StartsWithNoCase(text, length, i, L"mailto:")) {
        size_t at = i + 7;
        while (at < length && MailLocalChar(text[at])) ++at;
        size_t start = 0;
        const size_t end = at < length && text[at] == L'@' ? MailLink(text, length, at, i + 7, &start) : at;
        if (end > at && start == i + 7) {
          links.push_back({i, end, false, false});
          i = floor = end;
          if (i >= length) break;
          continue;
        }
      }
      size_t end = SchemeLink(text, length, i);
      bool www = false;
      if (end == i) {
        end = WwwLink(text, length, i);
        www = end > i;
      }
      if (end > i) {
        links.push_back({i, end, false, www});
        floor = end;
        i = end - 1;
        continue;
      }
    }
    if (text[i] == L'@' && i > floor) {
      size_t start = 0;
      const size_t end = MailLink(text, length, i, floor, &start);
      if (end > i) {
        links.push_back({start, end, true, false});
        floor = end;
        i = end - 1;
      }
    }
  }
  return links;
}
