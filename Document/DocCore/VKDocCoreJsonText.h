// Compact JSON text as the document core writes it: strings with its escape
// rules, integers as "%d", reals as "%g" with a full stop.
#ifndef VKDOCCORE_JSONTEXT_H
#define VKDOCCORE_JSONTEXT_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vkjson {

// A growing buffer written through inline copies, handed to the caller's
// string by Finish. An export appends millions of short pieces, and the
// string's own out-of-line appends cost more than the bytes do.
class Out {
 public:
  explicit Out(std::string& target) : s_(target) {}
  ~Out() { std::free(buf_); }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  // Appends what was written to the string and starts empty again.
  void Finish() {
    if (len_) s_.append(buf_, len_);
    len_ = 0;
  }
  size_t size() const { return len_; }
  // What was written and not yet finished (null while nothing was).
  const char* data() const { return buf_; }
  // Drops what was written after mark (mark <= size()).
  void resize(size_t mark) { len_ = mark; }
  // Room for n more bytes; Advance then counts the bytes written there.
  char* Room(size_t n) {
    if (cap_ - len_ < n) Grow(n);
    return buf_ + len_;
  }
  void Advance(size_t n) { len_ += n; }
  void append(const char* text, size_t n) {
    if (n == 0) return;
    std::memcpy(Room(n), text, n);
    len_ += n;
  }
  Out& operator+=(char c) {
    *Room(1) = c;
    ++len_;
    return *this;
  }
  Out& operator+=(const char* text) {
    append(text, std::strlen(text));
    return *this;
  }
  Out& operator+=(const std::string& text) {
    append(text.data(), text.size());
    return *this;
  }

 private:
  void Grow(size_t n);  // throws std::bad_alloc as the string would

  std::string& s_;
  char* buf_ = nullptr;
  size_t len_ = 0;
  size_t cap_ = 0;
};

void AppendString(Out& out, const char* text, size_t length);
inline void AppendString(Out& out, const std::string& text) { AppendString(out, text.data(), text.size()); }
void AppendString(std::string& out, const char* text, size_t length);
void AppendInt(Out& out, int64_t value);
void AppendUint(Out& out, uint64_t value);
// "%g", or null for infinities and NaN when nullForNonFinite.
void AppendReal(Out& out, double value, bool nullForNonFinite);

}  // namespace vkjson

#endif
