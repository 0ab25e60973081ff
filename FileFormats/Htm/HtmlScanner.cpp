// Search primitives over raw HTML bytes. The tag finders walk forward once,
// carrying whether they are inside a tag, a quoted attribute value or a
// comment, so a whole text is scanned in linear time. Quotes count only
// inside tags: an apostrophe in running text opens nothing.
#include <cstring>

#include "HtmlBytes.h"
#include "HtmlPrepareTools.h"

namespace {

using htmlbytes::EqualNoCase;
using htmlbytes::IsLetter;
using htmlbytes::IsWordByte;
using htmlbytes::Lower;

bool StartsComment(const char* p, const char* to) { return to - p >= 4 && std::memcmp(p, "<!--", 4) == 0; }

// A "<" that opens markup rather than standing in text.
bool OpensTag(const char* p, const char* to) {
  if (to - p < 2) return false;
  uint8_t c = static_cast<uint8_t>(p[1]);
  return IsLetter(c) || c == '/' || c == '!' || c == '?';
}

enum class Mode { Text, Tag, Quote, Comment };

// One step of the walk over byte p; returns where the next step starts.
struct Walker {
  Mode mode;
  char quote = 0;
  const char* to;

  const char* Step(const char* p) {
    switch (mode) {
      case Mode::Comment: {
        const char* end = HtmlPrep_FindBytes(p, to, "-->", 3);
        if (!end) return to;
        mode = Mode::Text;
        return end + 3;
      }
      case Mode::Quote:
        if (*p == quote && p[-1] != '\\') mode = Mode::Tag;
        return p + 1;
      case Mode::Tag:
        if (*p == '"' || *p == '\'') {
          mode = Mode::Quote;
          quote = *p;
        } else if (*p == '>') {
          mode = Mode::Text;
        }
        return p + 1;
      case Mode::Text:
        if (*p == '<') {
          if (StartsComment(p, to)) {
            mode = Mode::Comment;
            return p + 4;
          }
          if (OpensTag(p, to)) mode = Mode::Tag;
        }
        return p + 1;
    }
    return p + 1;
  }
  bool Outside() const { return mode == Mode::Text || mode == Mode::Tag; }
};

}  // namespace

bool HtmlPrep_IsSpace(uint8_t c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

const char* HtmlPrep_FindQuote(const char* from, const char* to) {
  if (!from || !to) return nullptr;
  for (const char* p = from; p < to; ++p)
    if (*p == '"' || *p == '\'') return p;
  return nullptr;
}

const char* HtmlPrep_FindUnescaped(char quote, const char* from, const char* to) {
  if (!from || !to) return nullptr;
  for (const char* p = from; p < to; ++p)
    if (*p == quote && (p == from || p[-1] != '\\')) return p + 1;
  return nullptr;
}

const char* HtmlPrep_FindBytes(const char* from, const char* to, const char* bytes, size_t n) {
  if (!from || !to || !bytes || from >= to || n == 0 || static_cast<size_t>(to - from) < n) return nullptr;
  const char* last = to - n;
  for (const char* p = from; p <= last; ++p) {
    p = static_cast<const char*>(std::memchr(p, bytes[0], static_cast<size_t>(last - p) + 1));
    if (!p) return nullptr;
    if (std::memcmp(p, bytes, n) == 0) return p;
  }
  return nullptr;
}

int HtmlPrep_FindOpenQuote(const char* from, const char* to, const char** resume) {
  const char* p = from;
  while (p && p < to) {
    const char* q = HtmlPrep_FindQuote(p, to);
    if (!q) return 0;
    const char* partner = HtmlPrep_FindUnescaped(*q, q + 1, to);
    if (partner) {
      p = partner;
      continue;
    }
    if (resume) *resume = HtmlPrep_FindUnescaped(*q, from, to);
    return 1;
  }
  return 0;
}

int HtmlPrep_FindOpenComment(const char* from, const char* to, const char** start) {
  const char* p = from;
  while (p && p < to) {
    const char* open = HtmlPrep_FindBytes(p, to, "<!--", 4);
    if (!open) return 0;
    const char* close = HtmlPrep_FindBytes(open + 4, to, "-->", 3);
    if (close) {
      p = close + 3;
      continue;
    }
    if (start) *start = open;
    return 1;
  }
  return 0;
}

namespace {

// The quote left open at the end of [from, to), or null.
const char* OpenQuoteIn(const char* from, const char* to) {
  for (const char* p = from; p < to;) {
    const char* q = HtmlPrep_FindQuote(p, to);
    if (!q) return nullptr;
    const char* partner = HtmlPrep_FindUnescaped(*q, q + 1, to);
    if (!partner) return q;
    p = partner;
  }
  return nullptr;
}

}  // namespace

// A "-->" inside a quote is passed over: the walk resumes after the quote's
// partner, wherever that lies.
const char* HtmlPrep_FindCommentEnd(const char* from, const char* to) {
  if (!from || !to) return nullptr;
  const char* p = from;
  while (to - p >= 3) {
    const char* end = HtmlPrep_FindBytes(p, to, "-->", 3);
    if (!end) return nullptr;
    const char* open = OpenQuoteIn(p, end);
    if (!open) return end + 3;
    p = HtmlPrep_FindUnescaped(*open, end, to);
    if (!p) return nullptr;
  }
  return nullptr;
}

int HtmlPrep_InQuoteOrComment(const char* from, const char* to, const char** resume) {
  const char* r = nullptr;
  if (HtmlPrep_FindOpenQuote(from, to, &r)) {
    if (resume) *resume = r;
    return 1;
  }
  const char* start = nullptr;
  if (HtmlPrep_FindOpenComment(from, to, &start)) {
    if (resume) *resume = HtmlPrep_FindCommentEnd(from, to);
    return 1;
  }
  return 0;
}

const char* HtmlPrep_FindTag(const char* from, const char* to, char first, const char* rest,
                             size_t n, int flags) {
  if (!from || !to || from >= to || (n && !rest)) return nullptr;
  uint8_t last = static_cast<uint8_t>(n ? rest[n - 1] : first);
  const bool wordName = IsWordByte(last);
  Walker walk{first == '<' ? Mode::Text : Mode::Tag, 0, to};
  const char* p = from;
  while (p < to) {
    if (*p == first && walk.Outside() && (first != '<' || walk.mode == Mode::Text)) {
      if (static_cast<size_t>(to - p) < n + 3) return nullptr;
      if (EqualNoCase(p + 1, rest, n)) {
        bool reject = false;
        if ((flags & 1) && p != from && wordName && IsWordByte(static_cast<uint8_t>(p[-1]))) reject = true;
        if (wordName && IsWordByte(static_cast<uint8_t>(p[1 + n]))) reject = true;
        if (!reject) return p + 1;
      }
    }
    p = walk.Step(p);
  }
  return nullptr;
}

const char* HtmlPrep_FindTagEnd(const char* from, const char* to) {
  if (!from || !to) return nullptr;
  Walker walk{Mode::Tag, 0, to};
  for (const char* p = from; p < to;) {
    if (*p == '>' && walk.mode == Mode::Tag) return p + 1;
    p = walk.Step(p);
  }
  return nullptr;
}

const char* HtmlPrep_NextTag(const char* from, const char* to, const char** nameEnd) {
  if (!from || !to) return nullptr;
  Walker walk{Mode::Text, 0, to};
  for (const char* p = from; p < to;) {
    if (*p == '<' && walk.mode == Mode::Text && !StartsComment(p, to)) {
      const char* e = p + 1;
      while (e < to && !HtmlPrep_IsSpace(static_cast<uint8_t>(*e))) ++e;
      if (e > p + 1) {
        if (nameEnd) *nameEnd = e;
        return p;
      }
    }
    p = walk.Step(p);
  }
  return nullptr;
}

const char* HtmlPrep_FindTagByName(const char* text, uint64_t length, const char* name, size_t n) {
  if (!text) return nullptr;
  return HtmlPrep_FindTag(text, text + length, '<', name, n, 0);
}

const char* HtmlPrep_AfterTag(const char* text, uint64_t length, const char* name, size_t n) {
  if (!text) return nullptr;
  const char* to = text + length;
  const char* tag = HtmlPrep_FindTag(text, to, '<', name, n, 0);
  if (!tag) return text;
  const char* end = HtmlPrep_FindTagEnd(tag + n, to);
  if (!end) return nullptr;
  while (end < to && (*end == '\r' || *end == '\n')) ++end;
  return end;
}

int HtmlPrep_FindAttribute(const char* from, const char* to, const char* name, const char** value,
                           const char** valueEnd) {
  if (!from || !to || !name || !name[0]) return 0;
  const size_t length = std::strlen(name);
  const uint8_t c0 = static_cast<uint8_t>(name[0]);
  char firsts[2] = {name[0], 0};
  if (IsLetter(c0)) firsts[1] = static_cast<char>(c0 ^ 0x20);
  for (char first : firsts) {
    if (!first) continue;
    for (const char* p = from; p < to;) {
      const char* hit = HtmlPrep_FindTag(p, to, first, name + 1, length - 1, 1);
      if (!hit) break;
      // A name that fails to lead to "=" does not end the search.
      p = hit;
      const char* q = hit - 1 + length;
      while (q < to && HtmlPrep_IsSpace(static_cast<uint8_t>(*q))) ++q;
      if (q >= to || *q != '=') continue;
      ++q;
      while (q < to && HtmlPrep_IsSpace(static_cast<uint8_t>(*q))) ++q;
      if (q >= to) continue;
      if (*q == '"' || *q == '\'') {
        const char* close = HtmlPrep_FindUnescaped(*q, q + 1, to);
        if (!close) return 0;
        if (value) *value = q + 1;
        if (valueEnd) *valueEnd = close - 1;
        return 1;
      }
      const char* e = q;
      while (e < to && *e != '>' && !HtmlPrep_IsSpace(static_cast<uint8_t>(*e))) ++e;
      if (value) *value = q;
      if (valueEnd) *valueEnd = e;
      return 1;
    }
  }
  return 0;
}

int HtmlPrep_FindCssRule(const char* from, const char* to, const char* selector, size_t n,
                         const char** rule, const char** ruleEnd) {
  if (!from || !to || !selector || n == 0) return 0;
  const char* p = from;
  const char* hit = nullptr;
  while ((hit = HtmlPrep_FindBytes(p, to, selector, n)) != nullptr) {
    if (hit != from && !IsWordByte(static_cast<uint8_t>(hit[-1]))) break;
    p = hit + 1;
  }
  if (!hit) return 0;
  const char* start = hit + n;
  if (start < to && *start == '\r') ++start;
  if (start < to && *start == '\n') ++start;
  const char* end = to;
  for (const char* q = start; q < to; ++q) {
    if (*q != '\r' && *q != '\n') continue;
    if (q + 2 < to && (q[2] == ' ' || q[2] == '\t')) continue;
    end = q;
    break;
  }
  if (rule) *rule = start;
  if (ruleEnd) *ruleEnd = end;
  return end > start ? 1 : 0;
}

void HtmlPrep_CutRange(char* from, char* to, char** end, char** secondEnd) {
  if (!from || !to || !end || !*end || to <= from || to > *end) return;
  const size_t cut = static_cast<size_t>(to - from);
  std::memmove(from, to, static_cast<size_t>(*end - to));
  *end -= cut;
  if (secondEnd && *secondEnd) *secondEnd -= cut;
}

void HtmlPrep_StripElementContent(HtmlText* text, const char* open, const char* otherOpen,
                                  const char* close, const char* otherClose) {
  if (!text || !text->data || !open || !close) return;
  const char* p = text->data;
  for (;;) {
    char* end = text->data + text->length;
    if (p >= end) return;
    bool other = false;
    const char* tag = HtmlPrep_FindBytes(p, end, open, std::strlen(open));
    if (!tag && otherOpen) {
      tag = HtmlPrep_FindBytes(p, end, otherOpen, std::strlen(otherOpen));
      other = tag != nullptr;
    }
    if (!tag) return;
    const char* gt = static_cast<const char*>(std::memchr(tag, '>', static_cast<size_t>(end - tag)));
    if (!gt) return;
    const char* closing = other && otherClose ? otherClose : close;
    const char* shut = HtmlPrep_FindBytes(gt + 1, end, closing, std::strlen(closing));
    if (!shut) return;
    char* cutFrom = text->data + (gt + 1 - text->data);
    char* cutTo = text->data + (shut - text->data);
    char* newEnd = end + 1;  // the terminator moves too
    HtmlPrep_CutRange(cutFrom, cutTo, &newEnd, nullptr);
    text->length = static_cast<uint64_t>(newEnd - 1 - text->data);
    p = gt + 1;
  }
}

int HtmlPrep_FindSymbolElement(const char* text, uint64_t length, const char* id, size_t n,
                               const char** start, const char** end) {
  if (!text || !id || n == 0) return 0;
  const char* to = text + length;
  for (const char* p = text; p < to;) {
    const char* hit = HtmlPrep_FindBytes(p, to, id, n);
    if (!hit) return 0;
    const char* next = hit + 1;
    const char* openComment = nullptr;
    if (HtmlPrep_FindOpenComment(text, hit, &openComment)) {
      const char* closeComment = HtmlPrep_FindBytes(hit, to, "-->", 3);
      if (!closeComment) return 0;
      p = closeComment + 3;
      continue;
    }
    // The id must sit in matching quotes after `id =`.
    if (hit > text && hit + n < to && (hit[-1] == '"' || hit[-1] == '\'') && hit[n] == hit[-1]) {
      const char* q = hit - 2;
      while (q >= text && HtmlPrep_IsSpace(static_cast<uint8_t>(*q))) --q;
      if (q >= text && *q == '=') {
        --q;
        while (q >= text && HtmlPrep_IsSpace(static_cast<uint8_t>(*q))) --q;
        if (q - 1 >= text && Lower(static_cast<uint8_t>(q[0])) == 'd' &&
            Lower(static_cast<uint8_t>(q[-1])) == 'i' &&
            (q - 2 < text || !IsWordByte(static_cast<uint8_t>(q[-2])))) {
          const char* lt = q;
          while (lt >= text && *lt != '<' && *lt != '>') --lt;
          if (lt >= text && *lt == '<' && to - lt >= 7 && EqualNoCase(lt, "<symbol", 7)) {
            const char* close = HtmlPrep_FindBytes(hit + n, to, "</symbol>", 9);
            if (!close) return 0;
            if (start) *start = lt;
            if (end) *end = close + 9;
            return 1;
          }
        }
      }
    }
    p = next;
  }
  return 0;
}
