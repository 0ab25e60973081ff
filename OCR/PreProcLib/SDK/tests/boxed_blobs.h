// Blobs with their outline boxes set from the points, as the word conversion
// leaves them, for the classifier tests and benches.
#ifndef ENGINE_TEST_BOXED_BLOBS_H
#define ENGINE_TEST_BOXED_BLOBS_H

#include "classify_test_support.h"
#include "wordrec/seam_apply.h"

namespace classify_test {

inline CHOP_BLOB* WithBoxes(CHOP_BLOB* blob) {
  if (blob) compute_blob_outline_boxes(blob);
  return blob;
}

inline CHOP_BLOB* BoxedGlyphBlob(const Glyph& g) { return WithBoxes(GlyphBlob(g)); }

}  // namespace classify_test

#endif
