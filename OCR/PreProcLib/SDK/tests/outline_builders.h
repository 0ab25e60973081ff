// Test helpers: chain outlines of axis-aligned rectangles, byte images of
// stored records and their truncations.
#ifndef ENGINE_TEST_OUTLINE_BUILDERS_H
#define ENGINE_TEST_OUTLINE_BUILDERS_H

#include <stdio.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ccstruct/chain_outline.h"

// Rectangle [l, r] x [b, t] on the crack lattice, anticlockwise unless asked.
inline CHAIN_OUTLINE* MakeRect(int l, int b, int r, int t, bool clockwise = false) {
  std::vector<uint8_t> d;
  auto run = [&](int code, int n) {
    for (int i = 0; i < n; ++i) d.push_back(static_cast<uint8_t>(32 * code));
  };
  if (!clockwise) {
    run(1, t - b);  // down the left side, along the bottom, up, back
    run(2, r - l);
    run(3, t - b);
    run(0, r - l);
  } else {
    run(2, r - l);
    run(1, t - b);
    run(0, r - l);
    run(3, t - b);
  }
  auto* o = new CHAIN_OUTLINE;
  if (o->from_directions(ICOORD(static_cast<int16_t>(l), static_cast<int16_t>(t)), d.data(),
                         static_cast<int16_t>(d.size())) != 1) {
    CHAIN_OUTLINE::destroyer(o);
    return nullptr;
  }
  return o;
}

// Everything a writer puts on a stream, as bytes.
template <typename F>
std::string CaptureBytes(F write) {
  FILE* f = tmpfile();
  write(f);
  fflush(f);
  long n = ftell(f);
  std::string bytes(static_cast<size_t>(n), '\0');
  rewind(f);
  size_t got = fread(&bytes[0], 1, bytes.size(), f);
  bytes.resize(got);
  fclose(f);
  return bytes;
}

// A stream that reads back the given bytes.
inline FILE* StreamOf(const std::string& bytes) {
  FILE* f = tmpfile();
  fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  return f;
}

// Every cut of a stored record (every `step`th length short of the whole) is
// refused by the reader and leaves no element behind.
template <typename READ>
void ExpectTruncationsRefused(const std::string& bytes, size_t step, READ read) {
  for (size_t cut = 0; cut < bytes.size(); cut += step) {
    FILE* part = StreamOf(bytes.substr(0, cut));
    SLINK* none = nullptr;
    EXPECT_NE(read(part, &none), 1) << cut;
    EXPECT_EQ(none, nullptr) << cut;
    fclose(part);
  }
}

#endif
