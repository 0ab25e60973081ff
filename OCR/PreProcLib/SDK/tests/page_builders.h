// Test helpers: blobs, words and rows built by hand.
#ifndef ENGINE_TEST_PAGE_BUILDERS_H
#define ENGINE_TEST_PAGE_BUILDERS_H

#include "ccstruct/text_block.h"
#include "outline_builders.h"

// A blob of one rectangle (clockwise outlines come out reversed).
inline C_BLOB* RectBlob(int l, int b, int r, int t, bool clockwise = false) {
  CHAIN_OUTLINE_LIST list;
  list.append_element(MakeRect(l, b, r, t, clockwise));
  return new C_BLOB(&list, 1.0f, 1.0f);
}

// A word of rectangle blobs, each w wide, starting at x.
inline WERD* RectWord(int x, int count, int w = 6, const char* text = "ab", int bottom = 0, int height = 10) {
  C_BLOB_LIST blobs;
  for (int i = 0; i < count; ++i)
    blobs.append_element(RectBlob(x + i * (w + 2), bottom, x + i * (w + 2) + w, bottom + height));
  WERD* word = new WERD;
  word->init(&blobs, 1, text, 0);
  return word;
}

#endif
