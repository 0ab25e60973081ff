// Text appends of the growable buffer: formatted text and PDF string
// objects, kept zero-terminated behind the used length.
#include "DocWrt/AccountedBufferText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vkstatus.h"

namespace accounted_buffer_text_detail {

int TextBufferError(const AccountedBuffer* b) { return b->status ? b->status : VK_ERR_NO_MEMORY; }
int TextBufferEnded(const AccountedBuffer* b) { return b->valid ? 1 : TextBufferError(b); }

}  // namespace accounted_buffer_text_detail

namespace PdfMark {

int AppendString(AccountedBuffer* buffer, const char* text) {
  if (!buffer || !text) return 0;
  return buffer->AppendText(text, std::strlen(text));
}

int AppendFormat(AccountedBuffer* buffer, const char* format, ...) {
  if (!buffer || !format || !buffer->valid) return 0;
  char small[256];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n < 0) return 0;
  if (size_t(n) < sizeof small) return buffer->AppendText(small, size_t(n));
  std::vector<char> big(size_t(n) + 1);
  va_start(args, format);
  std::vsnprintf(big.data(), big.size(), format, args);
  va_end(args);
  return buffer->AppendText(big.data(), size_t(n));
}

int AppendPdfString(AccountedBuffer* buffer, const uint8_t* bytes, uint64_t length) {
  if (!buffer) return VK_ERR_NULL_POINTER;
  if (!bytes && length) return VK_ERR_NULL_POINTER;
  uint64_t unprintable = 0;
  for (uint64_t i = 0; i < length; ++i)
    if (bytes[i] < 32 || bytes[i] > 126) ++unprintable;
  static const char kHex[] = "0123456789ABCDEF";
  char chunk[512];
  size_t at = 0;
  auto flush = [&]() {
    if (at) buffer->AppendText(chunk, at);
    at = 0;
  };
  auto put = [&](const char* s, size_t n) {
    if (at + n > sizeof chunk) flush();
    std::memcpy(chunk + at, s, n);
    at += n;
  };
  if (length && 2 * unprintable >= length) {
    put("<", 1);
    for (uint64_t i = 0; i < length; ++i) {
      const char pair[2] = {kHex[bytes[i] >> 4], kHex[bytes[i] & 15]};
      put(pair, 2);
    }
    put("> ", 2);
  } else {
    put("(", 1);
    for (uint64_t i = 0; i < length; ++i) {
      const uint8_t c = bytes[i];
      switch (c) {
        case '\t': put("\\t", 2); break;
        case '\n': put("\\n", 2); break;
        case '\f': put("\\f", 2); break;
        case '\r': put("\\r", 2); break;
        case '(': put("\\(", 2); break;
        case ')': put("\\)", 2); break;
        case '\\': put("\\\\", 2); break;
        default:
          if (c < 32 || c > 126) {
            const char octal[4] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
            put(octal, 4);
          } else {
            const char one = char(c);
            put(&one, 1);
          }
      }
    }
    put(") ", 2);
  }
  flush();
  return accounted_buffer_text_detail::TextBufferEnded(buffer);
}

}  // namespace PdfMark
