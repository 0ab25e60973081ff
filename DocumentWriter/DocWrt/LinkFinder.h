// Automatic links in a run of text: web addresses with their scheme, host,
// path, query and fragment whole, "www." hosts and e-mail addresses, found
// only where the text is one (a word boundary before, a real host name).
#ifndef VK_DOCWRT_LINKFINDER_H
#define VK_DOCWRT_LINKFINDER_H

#include <cstddef>
#include <vector>

struct FoundLink {
  size_t start;  // first character of the link text
  size_t end;    // one past its last
  bool mail;     // an e-mail address without its "mailto:" (the target adds it)
  bool www;      // a "www." host without a scheme (the target adds "http://")
};

// The links of text[0, length) in order, never overlapping.
std::vector<FoundLink> FindLinks(const wchar_t* text, size_t length);

#endif
