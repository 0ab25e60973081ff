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

// Makes `count` outlines of the kept preorder from *outline on into list.
int restore_outlines(const KEPT_BLOB& kept, int32_t count, size_t* outline, size_t* corner, OUTLINE_LIST* list) {
  for (int32_t i = 0; i < count; ++i) {
    if (*outline >= kept.outlines.size()) return 1;
    const KEPT_OUTLINE& record = kept.outlines[(*outline)++];
    OUTLINE* made = new (std::nothrow) OUTLINE;
    if (!made) return 2;
    list->append_element(made);
    made->box = record.box;
    made->start = record.start;
    for (int32_t k = 0; k < record.points && *corner < kept.corners.size(); ++k) {
      POLY_POINT* p = new (std::nothrow) POLY_POINT;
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

}  // namespace

int approximate_blob_outlines(const C_BLOB* blob, OUTLINE_LIST* out) {
  if (!blob || !out) return VK_ERR_INVALID_PARAMETER;
  APPROXIMATION_CACHE& cache = t_cache;
  bool keyed = false;
  try {
    cache.key.clear();
    make_key(blob->outlines, &cache.key);
    keyed = true;
    auto found = cache.blobs.find(blob);
    if (found != cache.blobs.end() && found->second.key == cache.key) {
      size_t outline = 0, corner = 0;
      return restore_outlines(found->second, found->second.top_level, &outline, &corner, out);
    }
  } catch (const std::bad_alloc&) {
    keyed = false;
  }
  int status = approximate_outline_list(&blob->outlines, out, 0.0f);
  if (status != 1 || !keyed) return status;
  try {
    KEPT_BLOB kept;
    kept.key = cache.key;
    kept.top_level = out->length();
    keep_outlines(*out, &kept);
    auto found = cache.blobs.find(blob);
    if (found != cache.blobs.end()) {
      cache.bytes -= found->second.bytes();
      cache.blobs.erase(found);
    }
    if (cache.bytes + kept.bytes() > kCacheLimit) cache.clear();
    cache.bytes += kept.bytes();
    cache.blobs.emplace(blob, std::move(kept));
  } catch (const std::bad_alloc&) {
    cache.clear();  // the approximation itself stands
  }
  return status;
}

size_t approximation_cache_blobs() { return t_cache.blobs.size(); }
size_t approximation_cache_bytes() { return t_cache.bytes; }
void clear_approximation_cache() { t_cache.clear(); }
