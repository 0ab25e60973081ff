// Polygonal approximations of outline-coded blobs, kept by each thread. A
// word is approximated once for every baseline it is read under and again
// by the later passes, and the approximation depends on the chain outlines
// alone, so a blob whose outlines are unchanged since its last approximation
// is given a copy of that one.
#ifndef ENGINE_APPROXIMATION_CACHE_H
#define ENGINE_APPROXIMATION_CACHE_H

#include <stddef.h>

struct C_BLOB;
struct OUTLINE_LIST;

// Appends the approximation of every outline of the blob to out, as
// approximate_outline_list makes it: 1, or 2 when out of memory (out may
// then hold part of it).
int approximate_blob_outlines(const C_BLOB* blob, OUTLINE_LIST* out);

// What this thread keeps, for tests: blobs, bytes and the blobs given a
// kept approximation; and dropping it.
size_t approximation_cache_blobs();
size_t approximation_cache_bytes();
size_t approximation_cache_hits();
void clear_approximation_cache();

// Drops what this thread kept when the scope ends (a page's blobs die with it).
struct APPROXIMATIONS_DROPPED {
  APPROXIMATIONS_DROPPED() = default;
  APPROXIMATIONS_DROPPED(const APPROXIMATIONS_DROPPED&) = delete;
  APPROXIMATIONS_DROPPED& operator=(const APPROXIMATIONS_DROPPED&) = delete;
  ~APPROXIMATIONS_DROPPED() { clear_approximation_cache(); }
};

#endif
