// ICOORDELT: a point in an SLINK_LIST, and the lists' copy, sort and
// serialisation helpers.
#ifndef ENGINE_POINT_LIST_H
#define ENGINE_POINT_LIST_H

#include <stdint.h>
#include <stdio.h>

#include "ccstruct/geometry.h"
#include "ccutil/link_lists.h"

struct ICOORDELT : SLINK {
  void* reserved = nullptr;  // second word: zero here, carried through storage
  ICOORD pos;

  static int serialise(FILE* stream, const SLINK* element);  // the 24-byte image
  static int de_serialise(FILE* stream, SLINK** out);
  static int compare_x(const void* a, const void* b);  // pointers to element pointers
};

class ICOORDELT_LIST : public SLINK_LIST {
 public:
  ~ICOORDELT_LIST() { clear(); }
  void clear();
  int deep_copy(const ICOORDELT_LIST& source);
  int append_point(ICOORD pos);
  int serialise_text(FILE* stream) const;
  int de_serialise_text(FILE* stream);
};

void delete_record24(SLINK* element);

// Polygon point element of a DLINK_LIST: links and one word start cleared;
// the two 8-byte values are copied.
struct POLY_POINT_ELEMENT : DLINK {
  void* word = nullptr;
  uint64_t value1 = 0;
  uint64_t value2 = 0;
};
int copy_polygon_point(const DLINK* source, DLINK** out);

#endif
