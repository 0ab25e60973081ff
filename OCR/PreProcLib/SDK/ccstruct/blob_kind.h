// The operations a word's blob list needs of its element type, so that one
// routine serves outline-coded and polygonal blobs.
#ifndef ENGINE_BLOB_KIND_H
#define ENGINE_BLOB_KIND_H

#include <stdio.h>

#include "ccstruct/geometry.h"
#include "ccutil/link_lists.h"

struct BLOB_KIND_OPS {
  void (*destroyer)(SLINK*);
  int (*copier)(const SLINK*, SLINK**);
  int (*writer)(FILE*, const SLINK*);
  int (*reader)(FILE*, SLINK**);
  BOX16 (*box)(const SLINK*);
};

const BLOB_KIND_OPS* outline_blob_ops();
const BLOB_KIND_OPS* poly_blob_ops();
inline const BLOB_KIND_OPS* blob_ops(bool polygonal) { return polygonal ? poly_blob_ops() : outline_blob_ops(); }

#endif
