// Classifier: the classifier layer of the recogniser, standing on the base
// layers. It holds the font tables that come with the integer templates.
#ifndef ENGINE_CLASSIFIER_H
#define ENGINE_CLASSIFIER_H

#include <stdint.h>
#include <stdlib.h>

#include "ccutil/recogniser_base.h"

struct OcrFontInfo {
  char* name;  // terminated, owned by the entry
  uint32_t properties;
  void release() {
    free(name);
    name = nullptr;
  }
};

struct FontSet {
  int32_t size;
  int32_t* configs;  // font-information indices, owned
  void release() {
    free(configs);
    configs = nullptr;
    size = 0;
  }
};

// A growable table whose entries the table owns, unless it only borrows
// another table's entries (a copied classifier shares its source's fonts).
template <typename T>
struct UnicityTable {
  T* entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
  bool borrowed = false;

  UnicityTable() = default;
  ~UnicityTable() { clear(); }
  UnicityTable(const UnicityTable&) = delete;
  UnicityTable& operator=(const UnicityTable&) = delete;

  void clear() {
    if (!borrowed) {
      for (int32_t i = 0; i < count; ++i) entries[i].release();
      free(entries);
    }
    entries = nullptr;
    count = capacity = 0;
    borrowed = false;
  }
  int reserve(int32_t wanted) {  // 1, or 2
    if (wanted <= capacity) return 1;
    T* grown = static_cast<T*>(realloc(entries, sizeof(T) * static_cast<size_t>(wanted)));
    if (!grown) return 2;
    entries = grown;
    capacity = wanted;
    return 1;
  }
  int push(const T& entry) {  // 1, or 2
    if (count == capacity && reserve(capacity < 8 ? 8 : capacity * 2) != 1) return 2;
    entries[count++] = entry;
    return 1;
  }
  void borrow(const UnicityTable& source) {
    clear();
    entries = source.entries;
    count = capacity = source.count;
    borrowed = true;
  }
  const T* get(int32_t index) const { return index >= 0 && index < count ? &entries[index] : nullptr; }
};

class Classifier : public StructBase {
 public:
  UnicityTable<OcrFontInfo> font_info_table;
  UnicityTable<FontSet> font_set_table;
};

#endif
