/*
 * Pulls one usable box per call out of a text stream. Each line is split into a leading character
 * token and the integers after it, and a line that fails a check is passed over without a message.
 * Callers repeat the call until it answers false; by then a stream that was given has been closed
 * here, so they must not close it again.
 */
#include "ccstruct/box_file.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/engine_string.h"

namespace {

constexpr int kLineSize = 256;  // 254 characters, the newline and the terminator

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\0' || c == '\n' || c == '\r'; }

// Reads up to max whitespace-separated decimal integers as "%d" would, but
// a number that does not fit an int ends the reading there.
int read_ints(const char* p, int* values, int max) {
  int n = 0;
  while (n < max) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f') ++p;
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    // end == p means no number was found; the INT limits keep the cast exact where long is wider
    // than int.
    if (end == p || errno == ERANGE || v < INT_MIN || v > INT_MAX) break;
    values[n++] = static_cast<int>(v);
    p = end;
  }
  return n;
}

bool valid_text(const char* text, size_t length) {
  if (length == 0 || length >= static_cast<size_t>(kBoxTextSize)) return false;
  for (size_t i = 0; i < length;) {
    int32_t n = utf8_length_of(static_cast<uint8_t>(text[i]));
    // Refusing n == 0 also keeps the loop moving, since i advances by n.
    if (n == 0 || i + static_cast<size_t>(n) > length) return false;
    for (int32_t k = 1; k < n; ++k)
      if ((static_cast<uint8_t>(text[i + static_cast<size_t>(k)]) & 0xC0) != 0x80) return false;
    i += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool read_next_box(int target_page, FILE* box_file, char* text, int* left, int* bottom, int* right, int* top) {
  if (!box_file) return false;
  char line[kLineSize];
  while (fgets(line, sizeof line, box_file)) {
    const char* p = line;
    // A UTF-8 byte order mark is skipped on whichever line it opens; the && chain stops at the
    // terminator of a short line.
    if (static_cast<uint8_t>(p[0]) == 0xEF && static_cast<uint8_t>(p[1]) == 0xBB && static_cast<uint8_t>(p[2]) == 0xBF)
      p += 3;
    while (is_blank(*p)) ++p;
    if (is_line_end(*p)) continue;
    const char* token = p;
    while (!is_blank(*p) && !is_line_end(*p)) ++p;
    size_t token_length = static_cast<size_t>(p - token);
    int values[5] = {0, 0, 0, 0, 0};
    int count = read_ints(p, values, 5);
    if (count == 5) {
      if (target_page >= 0 && values[4] != target_page) continue;
    } else {
      // A line without a page counts as page 0: it serves targets 0 and -1 but not 3.
      if (target_page > 0) continue;
      if (count < 4) continue;
    }
    // This check also bounds the copy below to 24 bytes plus terminator, and the outputs stay
    // untouched until a line has passed it.
    if (!valid_text(token, token_length)) continue;
    memcpy(text, token, token_length);
    text[token_length] = '\0';
    *left = values[0];
    *bottom = values[1];
    *right = values[2];
    *top = values[3];
    return true;
  }
  sdk_fclose(box_file, __LINE__, __FILE__);
  return false;
}

bool read_next_box_any_page(FILE* box_file, char* text, int* left, int* bottom, int* right, int* top) {
  return read_next_box(-1, box_file, text, left, bottom, right, top);
}
