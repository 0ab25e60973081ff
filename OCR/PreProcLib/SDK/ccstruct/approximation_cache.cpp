#include "ccstruct/approximation_cache.h"

#include <string.h>

#include <new>
#include <unordered_map>
#include <vector>

#include "ccstruct/c_blob.h"
#include "ccstruct/list_elements.h"
#include "ccstruct/poly_blob.h"
#include "vkstatus.h"

namespace {

// A page's words at 300 dpi keep about 3 MB; past this the thread starts again.
constexpr size_t kCacheLimit = 6u << 20;

struct KEPT_OUTLINE {
  BOX16 box;
  ICOORD start;
  int32_t children = 0;
  int32_t points = 0;
};

struct KEPT_CORNER {
  FLOAT_POINT pos, vec;
};

// An approximation in preorder: each outline, its corners, then its children.
struct KEPT_BLOB {
  std::vector<uint8_t> key;
  std::vector<KEPT_OUTLINE> outlines;
  std::vector<KEPT_CORNER> corners;
  int32_t top_level = 0;
  size_t bytes() const {
    return key.size() + outlines.size() * sizeof(KEPT_OUTLINE) + corners.size() * sizeof(KEPT_CORNER) + 64;
  }
};

struct APPROXIMATION_CACHE {
  std::unordered_map<const C_BLOB*, KEPT_BLOB> blobs;
  std::vector<uint8_t> key;  // the looked-up blob's, reused
  size_t bytes = 0;
  size_t hits = 0;  // since the last clear_approximation_cache
  void clear() {
    blobs.clear();
    bytes = 0;
  }
};

thread_local APPROXIMATION_CACHE t_cache;

template <typename T>
void put(std::vector<uint8_t>* key, const T& value) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
  key->insert(key->end(), p, p + sizeof value);
}

// Everything the approximation reads of the outline tree, in preorder.
void make_key(const CHAIN_OUTLINE_LIST& list, std::vector<uint8_t>* key) {
  for_each_element<const CHAIN_OUTLINE>(list, [&](const CHAIN_OUTLINE* o) {
    put(key, o->box);
    put(key, o->start);
    const int32_t steps = o->steps ? o->stepcount : 0;
    put(key, steps);
    put(key, o->children.length());
    if (steps > 0) {
      const int32_t whole = steps / 4;
      key->insert(key->end(), o->steps, o->steps + whole);
      if (steps % 4) key->push_back(static_cast<uint8_t>(o->steps[whole] & ((1u << (steps % 4 * 2)) - 1)));
    }
    make_key(o->children, key);
  });
}

void keep_outlines(const OUTLINE_LIST& list, KEPT_BLOB* kept) {
  for_each_element<const OUTLINE>(list, [&](const OUTLINE* o) {
    KEPT_OUTLINE record;
    record.box = o->box;
    record.start = o->start;
    record.children = o->children.length();
    record.points = o->points.length();
    kept->outlines.push_back(record);
    for_each_element<const POLY_POINT>(o->points, [&](const POLY_POINT* p) {
      kept->corners.push_back(KEPT_CORNER{p->pos, p->vec});
    });
    keep_outlines(o->children, kept);
  });
}

// Moves every outline of from to the end of to.
void append_all(OUTLINE_LIST* from, OUTLINE_LIST* to) {
  SLINK_ITERATOR at(to);
  at.move_to_last();
  at.add_list_after(from);
}

// Makes `count` outlines of the kept preorder from *outline on into list: 1,
// 2 when out of memory, 0 when the kept record runs out (not this blob's).
int restore_outlines(const KEPT_BLOB& kept, int32_t count, size_t* outline, size_t* corner, OUTLINE_LIST* list) {
  for (int32_t i = 0; i < count; ++i) {
    if (*outline >= kept.outlines.size()) return 0;
    const KEPT_OUTLINE& record = kept.outlines[(*outline)++];
    if (record.points < 0 || static_cast<size_t>(record.points) > kept.corners.size() - *corner) return 0;
    OUTLINE* made = new (std::nothrow) OUTLINE;
    if (!made) return 2;
    list->append_element(made);
    made->box = record.box;
    made->start = record.start;
    POLY_POINT_MAKER maker;
    for (int32_t k = 0; k < record.points; ++k) {
      POLY_POINT* p = maker.make();
      if (!p) return 2;
      p->pos = kept.corners[*corner].pos;
      p->vec = kept.corners[(*corner)++].vec;
      made->points.append_element(p);
    }
    int status = restore_outlines(kept, record.children, outline, corner, &made->children);
    if (status != 1) return status;
  }
  return 1;
}

// The kept approximation as outlines appended to out: 1, 2 when out of
// memory (out untouched), 0 when the record does not hold exactly one.
int restore_blob(const KEPT_BLOB& kept, OUTLINE_LIST* out) {
  OUTLINE_LIST made;
  size_t outline = 0, corner = 0;
  int status = restore_outlines(kept, kept.top_level, &outline, &corner, &made);
  if (status == 1 && (outline != kept.outlines.size() || corner != kept.corners.size())) status = 0;
  if (status != 1) return status;
  append_all(&made, out);
  return 1;
}

}  // namespace

int approximate_blob_outlines(const C_BLOB* blob, OUTLINE_LIST* out) {
  if (!blob || !out) return VK_ERR_INVALID_PARAMETER;
  APPROXIMATION_CACHE& cache = t_cache;
  auto found = cache.blobs.end();
  bool keyed = false;
  try {
    cache.key.clear();
    make_key(blob->outlines, &cache.key);
    keyed = true;
    found = cache.blobs.find(blob);
    if (found != cache.blobs.end() && found->second.key == cache.key) {
      const int status = restore_blob(found->second, out);
      if (status == 1) ++cache.hits;
      if (status != 0) return status;
      // A record that does not fit is made again below.
    }
  } catch (const std::bad_alloc&) {
    keyed = false;
  }
  // Made apart from what out holds already, which is not the blob's.
  OUTLINE_LIST made;
  int status = approximate_outline_list(&blob->outlines, &made, 0.0f);
  struct HANDED_OVER {
    OUTLINE_LIST* made;
    OUTLINE_LIST* out;
    ~HANDED_OVER() { append_all(made, out); }
  } handed{&made, out};
  if (status != 1 || !keyed) return status;
  try {
    KEPT_BLOB* kept;
    if (found != cache.blobs.end()) {
      // Made again in place; the old key's buffer becomes the next lookup's.
      kept = &found->second;
      cache.bytes -= kept->bytes();
      kept->key.swap(cache.key);
      kept->outlines.clear();
      kept->corners.clear();
    } else {
      kept = &cache.blobs[blob];
      kept->key = std::move(cache.key);
    }
    kept->top_level = made.length();
    keep_outlines(made, kept);
    if (cache.bytes + kept->bytes() > kCacheLimit) {
      KEPT_BLOB fresh = std::move(*kept);
      cache.clear();
      kept = &cache.blobs.emplace(blob, std::move(fresh)).first->second;
    }
    cache.bytes += kept->bytes();
  } catch (const std::bad_alloc&) {
    cache.clear();  // the approximation itself stands
  }
  return status;
}

size_t approximation_cache_blobs() { return t_cache.blobs.size(); }
size_t approximation_cache_bytes() { return t_cache.bytes; }
size_t approximation_cache_hits() { return t_cache.hits; }
void clear_approximation_cache() {
  t_cache.clear();
  t_cache.hits = 0;
}
