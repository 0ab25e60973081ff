// XML access by local name and case-insensitive names, and the small string
// functions every part of the presentation reader uses. New texts come from
// the kernel allocator (V_LocalFree).
#include <cctype>
#include <cstring>

#include "Pptx.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

// ASCII folding inline: names are compared for every attribute of every
// run, and the C library's tolower is a call per byte that heeds the locale.
inline unsigned char FoldAscii(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c | 0x20) : c; }

// The loop stops at the first end of either text, so the final test is true only when both end
// together: "ab" against "abc" compares the terminator with 'c' and gives 0. Bytes outside A to Z
// must match exactly.
int EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (*a != *b && FoldAscii(static_cast<unsigned char>(*a)) != FoldAscii(static_cast<unsigned char>(*b))) return 0;
  }
  return *a == *b;
}

}  // namespace

// Takes exactly length bytes and adds the terminator itself, so the source may be a slice of a
// longer text, as Pptx_SplitString passes. The caller owns the copy and releases it with
// Pptx_FreeText.
char* Pptx_CopyText(const char* text, size_t length) {
  if (!text) return nullptr;
  char* copy = static_cast<char*>(V_LocalAlloc(length + 1, 1, VK_SRC));
  if (!copy) return nullptr;
  std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

void Pptx_FreeText(char* text) {
  if (text) V_LocalFree(text, VK_SRC);
}

// Answers a pointer into the argument, not a copy: "a:t" gives its tail "t". Null gives an empty
// text, so the result can go straight into a comparison.
const char* Xml_LocalName(const char* name) {
  if (!name) return "";
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// Looks at direct children only and takes the first match in document order, whatever its
// namespace prefix.
pugi::xml_node Xml_ChildByLocalName(pugi::xml_node element, const char* name) {
  if (!element || !name) return pugi::xml_node();
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element && EqualNoCase(Xml_LocalName(child.name()), name)) return child;
  }
  return pugi::xml_node();
}

// Unlike the child lookup, the prefix counts here: an attribute written "r:id" is found as "r:id"
// but not as "id".
pugi::xml_attribute Xml_AttributeNoCase(pugi::xml_node element, const char* name) {
  if (!element || !name) return pugi::xml_attribute();
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    if (EqualNoCase(a.name(), name)) return a;
  }
  return pugi::xml_attribute();
}

// A non-empty attribute wins over the child. Null means that neither exists or that the copy
// failed, while an empty attribute without a child gives an allocated empty text, so callers can
// tell absent from empty.
char* Xml_GetTextOrChild(pugi::xml_node element, const char* attribute, const char* child) {
  if (!element) return nullptr;
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, attribute);
  if (a && *a.value()) return Pptx_CopyText(a.value(), std::strlen(a.value()));
  const pugi::xml_node c = Xml_ChildByLocalName(element, child);
  if (!a && !c) return nullptr;
  const char* value = c ? c.value() : "";
  return Pptx_CopyText(value, std::strlen(value));
}

char* Xml_GetText(pugi::xml_node element, const char* name) { return Xml_GetTextOrChild(element, name, name); }

// The index is zero-based and counts nodes of every kind, text nodes included. Past the end the
// walk runs out and an empty node comes back.
pugi::xml_node Xml_NthChild(pugi::xml_node element, int32_t index) {
  if (!element || index < 0) return pugi::xml_node();
  pugi::xml_node child = element.first_child();
  for (int32_t i = 0; child && i < index; ++i) child = child.next_sibling();
  return child;
}

// Joins, in document order and with nothing between them, the texts whose parent has the local
// name "t" (case matters here): runs "A" and "B" give "AB". The result is null when there is no
// such text or memory runs out; otherwise the caller frees it.
char* Pptx_TextBodyText(pugi::xml_node element) {
  if (!element) return nullptr;
  char* text = nullptr;
  // Depth first without recursion: a body may be nested as deep as the part.
  pugi::xml_node node = element.first_child();
  while (node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      if (std::strcmp(Xml_LocalName(node.parent().name()), "t") == 0) {
        if (PptxView_StrAppend(&text, node.value(), 0) != VK_SUCCESS) {
          Pptx_FreeText(text);
          return nullptr;
        }
      }
    }
    // Children come before siblings, which keeps the text in reading order. A node without
    // children climbs until an ancestor has a next sibling.
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != element && !node.next_sibling()) node = node.parent();
    // Climbing back to the starting element means its subtree is done. Going on from there would
    // take in text from the element's own siblings.
    if (!node || node == element) break;
    node = node.next_sibling();
  }
  return text;
}

// Judges by the first letter, so "1", "true" and "Yes" pass; "on" needs its second letter to
// differ from "off". The empty text must be ruled out first, because strchr would find the
// terminator and report a match.
int Pptx_IsTrue(const char* text) {
  if (!text || !*text) return 0;
  if (std::strchr("1tTyY", text[0])) return 1;
  return (text[0] == 'o' || text[0] == 'O') && (text[1] == 'n' || text[1] == 'N');
}

char* Pptx_LowerCaseCopy(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = Pptx_CopyText(text, length);
  if (copy) {
    // The cast keeps bytes above 0x7F from reaching tolower as negative values, for which its
    // behaviour is undefined.
    for (size_t i = 0; i < length; ++i) copy[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(copy[i])));
  }
  return copy;
}

// Two nulls are not equal here: a null on either side gives 0.
int Pptx_EqualsNoCase(const char* a, const char* b) {
  if (!a) return 0;
  return b ? EqualNoCase(a, b) : 0;
}

int Pptx_EqualsNoCaseSafe(const char* a, const char* b) { return a && b ? EqualNoCase(a, b) : 0; }

// Case matters, and an empty prefix matches any text.
int Pptx_StartsWith(const char* text, const char* prefix) {
  if (!text || !prefix) return 0;
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

// Releases the array as well as its texts; null entries are skipped by Pptx_FreeText.
void Pptx_FreeStrings(char** strings, int32_t count) {
  if (!strings) return;
  for (int32_t i = 0; i < count; ++i) Pptx_FreeText(strings[i]);
  V_LocalFree(strings, VK_SRC);
}

// Empty pieces are kept: "a,,b" split at ',' gives "a", "" and "b", and an empty text gives one
// empty piece. On failure the result is null and the count stays 0. The caller releases the pieces
// with Pptx_FreeStrings.
char** Pptx_SplitString(const char* text, char separator, int32_t* count) {
  if (count) *count = 0;
  if (!text || !count) return nullptr;
  int32_t pieces = 1;
  for (const char* p = text; *p; ++p) pieces += *p == separator;
  char** out = static_cast<char**>(V_LocalAllocInit(pieces, sizeof(char*), VK_SRC));
  if (!out) return nullptr;
  const char* start = text;
  for (int32_t i = 0; i < pieces; ++i) {
    const char* end = std::strchr(start, separator);
    if (!end || i == pieces - 1) end = start + std::strlen(start);
    out[i] = Pptx_CopyText(start, static_cast<size_t>(end - start));
    if (!out[i]) {
      // Only the i pieces made so far are handed over, since the one at i failed.
      Pptx_FreeStrings(out, i);
      return nullptr;
    }
    start = *end ? end + 1 : end;
  }
  *count = pieces;
  return out;
}

// Slashes are skipped only when the string is still null, so "/ppt/media" starts a path as
// "ppt/media" while a later "/x" keeps its slash. A null text is a successful no-op.
int PptxView_StrAppend(char** string, const char* text, int32_t skipSlashes) {
  if (!string || !text) return VK_SUCCESS;
  if (!*string && skipSlashes) {
    while (*text == '/') ++text;
  }
  const size_t old = *string ? std::strlen(*string) : 0;
  const size_t add = std::strlen(text);
  // The new block goes into its own variable, so on failure the caller's pointer is not
  // overwritten with null.
  char* grown = static_cast<char*>(V_LocalRealloc(*string, old + add + 1, VK_SRC));
  if (!grown) return VK_ERR_NO_MEMORY;
  std::memcpy(grown + old, text, add + 1);
  *string = grown;
  return VK_SUCCESS;
}

// Differs from PptxView_StrAppend only for a null string, where it answers a literal 0 instead of
// VK_SUCCESS.
int Pptx_StrAppend(char** string, const char* text, int32_t skipSlashes) {
  if (!string) return 0;
  if (!text) return VK_SUCCESS;
  return PptxView_StrAppend(string, text, skipSlashes);
}
