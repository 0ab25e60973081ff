/*
 * Stores, loads and copies points, either as fixed 24-byte images of single elements or as text
 * with a count ahead of the points. Allocation does not throw, so running out of memory comes back
 * as a status. An appended element belongs to its list, whose clear deletes it.
 */
#include "ccstruct/point_list.h"

#include <string.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccutil/error_code.h"
#include "ccutil/serialise.h"
#include "vkstatus.h"

namespace {
// Layout: 16 bytes of zeros, x at 16, y at 18, then four zero bytes.
constexpr int kImageSize = 24;
}

void delete_record24(SLINK* element) { delete static_cast<ICOORDELT*>(element); }

int ICOORDELT::serialise(FILE* stream, const SLINK* element) {
  // Link and reserved word are written as zeros: a stored image never
  // carries this process's pointers or stale fill bytes.
  unsigned char image[kImageSize] = {};
  const auto* point = static_cast<const ICOORDELT*>(element);
  memcpy(image + 16, &point->pos.x, 2);
  memcpy(image + 18, &point->pos.y, 2);
  if (write_record_bytes(stream, image, kImageSize) != kImageSize) {
    WRITE_FAILED.error("CLASSNAME::serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_WRITE;
  }
  return ENGINE_OK;
}

int ICOORDELT::de_serialise(FILE* stream, SLINK** out) {
  unsigned char image[kImageSize];
  if (read_record_bytes(stream, image, kImageSize) != kImageSize) {
    READ_FAILED.error("CLASSNAME::de_serialise", ERR_ABORT, nullptr);
    return VK_ERR_FILE_READ;
  }
  ICOORDELT* point = new (std::nothrow) ICOORDELT;
  if (!point) return ENGINE_NO_MEMORY;
  memcpy(&point->pos.x, image + 16, 2);  // the stored link is ignored
  memcpy(&point->pos.y, image + 18, 2);
  *out = point;
  return ENGINE_OK;
}

// Two comparisons instead of a subtraction give just -1, 0 or 1; points with the same x count as
// equal whatever their y.
int ICOORDELT::compare_x(const void* a, const void* b) {
  const auto* p = static_cast<const ICOORDELT*>(*static_cast<SLINK* const*>(a));
  const auto* q = static_cast<const ICOORDELT*>(*static_cast<SLINK* const*>(b));
  return (p->pos.x > q->pos.x) - (p->pos.x < q->pos.x);
}

void ICOORDELT_LIST::clear() { internal_clear(delete_record24); }

int ICOORDELT_LIST::append_point(ICOORD pos) {
  ICOORDELT* point = new (std::nothrow) ICOORDELT;
  if (!point) return ENGINE_NO_MEMORY;
  point->pos = pos;
  append_element(point);
  return ENGINE_OK;
}

int ICOORDELT_LIST::deep_copy(const ICOORDELT_LIST& source) {
  // Only the position is carried over, never the source's link.
  return SLINK_LIST::deep_copy(source, static_cast<STATUS_COPIER>([](const SLINK* from, SLINK** out) {
    ICOORDELT* point = new (std::nothrow) ICOORDELT;
    if (!point) return ENGINE_NO_MEMORY;
    point->pos = static_cast<const ICOORDELT*>(from)->pos;
    *out = point;
    return ENGINE_OK;
  }));
}

int ICOORDELT_LIST::serialise_text(FILE* stream) const {
  int status = write_int_line(stream, length());
  // The walk ends by comparing with last rather than by waiting for a null link, and a failed
  // write stops it early.
  for (SLINK* p = first(); status == VK_SUCCESS && p; p = p == last ? nullptr : p->next)
    status = static_cast<ICOORDELT*>(p)->pos.serialise_text(stream);
  return status;
}

int ICOORDELT_LIST::de_serialise_text(FILE* stream) {
  int32_t count;
  if (read_int_text(stream, &count) != 1 || count < 0) return VK_ERR_FILE_READ;
  // Points are added to whatever the list already holds, and after a failure those read so far
  // stay in it.
  for (int32_t i = 0; i < count; ++i) {
    ICOORD pos;
    int status = pos.de_serialise_text(stream);  // a short file stops here
    if (status == VK_SUCCESS) status = append_point(pos);
    if (status != VK_SUCCESS) return status;
  }
  return ENGINE_OK;
}

// The word member is not copied and stays null; out is written only on success.
int copy_polygon_point(const DLINK* source, DLINK** out) {
  if (!source || !out) return VK_ERR_INVALID_PARAMETER;
  auto* point = new (std::nothrow) POLY_POINT_ELEMENT;
  if (!point) return ENGINE_NO_MEMORY;
  const auto* from = static_cast<const POLY_POINT_ELEMENT*>(source);
  point->value1 = from->value1;
  point->value2 = from->value2;
  *out = point;
  return ENGINE_OK;
}
