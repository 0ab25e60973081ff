// Automatic links are found whole and only where the text is a link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "LinkFinder.h"

namespace {

// The links of text as "text|kind" (kind: u scheme, w www, m mail).
std::vector<std::wstring> Links(const std::wstring& text) {
  std::vector<std::wstring> out;
  for (const FoundLink& l : FindLinks(text.data(), text.size()))
    out.push_back(text.substr(l.start, l.end - l.start) + L"|" + (l.mail ? L"m" : l.www ? L"w" : L"u"));
  return out;
}

TEST(LinkFinder, LinksAreFoundWholeAndOnlyWhereTheTextIsOne) {
  struct Case {
    const wchar_t* text;
    std::vector<std::wstring> links;
  } cases[] = {
      {L"see http://www.cardiff-bay.example/autumn/menu?day=3&lang=cy#top today",
       {L"http://www.cardiff-bay.example/autumn/menu?day=3&lang=cy#top|u"}},
      {L"Visit www.york-desk.example.", {L"www.york-desk.example|w"}},
      {L"(see https://example.org/a_(b))", {L"https://example.org/a_(b)|u"}},
      {L"write to anne+_alis@nantes-port.example.fr, please", {L"anne+_alis@nantes-port.example.fr|m"}},
      {L"mailto:eve@example.com", {L"mailto:eve@example.com|u"}},
      {L"https://x.org", {L"https://x.org|u"}},
      {L"HTTP://X.ORG/Path", {L"HTTP://X.ORG/Path|u"}},
      {L"ftp://files.example.org:2121/pub/x.tar.gz;", {L"ftp://files.example.org:2121/pub/x.tar.gz|u"}},
      {L"http://192.168.1.20:8080/status", {L"http://192.168.1.20:8080/status|u"}},
      {L"http://localhost/x", {L"http://localhost/x|u"}},
      {L"http://user:pw@host.example/", {L"http://user:pw@host.example/|u"}},
      {L"file:///home/a/b.txt", {L"file:///home/a/b.txt|u"}},
      {L"two www.a.example and b@c.example", {L"www.a.example|w", L"b@c.example|m"}},
      {L"caf\u00e9.example www.k\u00f6ln.example/stra\u00dfe", {L"www.k\u00f6ln.example/stra\u00dfe|w"}},
      // Not links: no host name, no top-level domain, inside a word.
      {L"a@b and c@ d and x@y.1", {}},
      {L"price@3 or @home", {}},
      {L"http:// alone, http://", {}},
      {L"www.example and www.", {}},
      {L"swww.example.com", {}},
      {L"version 1.2.3 of file.txt", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.links, Links(c.text)) << std::string(c.text, c.text + wcslen(c.text));
}

TEST(LinkFinder, EmptyAndNullText) {
  EXPECT_TRUE(FindLinks(nullptr, 5).empty());
  EXPECT_TRUE(FindLinks(L"", 0).empty());
  // Only the given length is read.
  EXPECT_TRUE(FindLinks(L"www.example.com", 6).empty());
}

}  // namespace
