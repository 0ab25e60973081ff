// Typed values under keys: the value record, the immutable attribute object,
// the per-document atom table and attribute context, and the attribute set
// that every element embeds.
#ifndef VKDOCCORE_ATTRIBUTE_H
#define VKDOCCORE_ATTRIBUTE_H

#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "VKDocCoreCommon.h"

class CVKDocCoreHTMLColorMap;

enum : uint32_t { kFirstStringAtom = 0xC000, kLastIntegerAtom = 0xBFFF, kLastAtom = 0xFFFF };

struct _V_DC_ATTRIBUTE {
  uint32_t type = 0;
  union {
    uint8_t raw[DOCCORE_MATRIX_SIZE];
    uint32_t u32;
    uint64_t u64;
    int32_t i32;
    int64_t i64;
    float f;
    double d;
    double d4[4];
    int32_t i4[4];
    DocCoreColor color;
    std::string* text;
    std::vector<uint8_t>* blob;
    struct BITMAPHANDLE* bitmap;
    V_SHARED_PTR<CVKDocCoreObject>* element;
  } value;

  _V_DC_ATTRIBUTE() { Zero(); }
  void Zero();
  void Clear();  // frees the heap part by type, then zero-fills
};

// Text and element references live inside the attribute object itself, so a
// value costs one allocation; the record's pointer then names the member.
class CVKDocCoreAttribute : public _V_DC_ATTRIBUTE {
 public:
  virtual ~CVKDocCoreAttribute() { Clear(); }
  void Clear();
  std::string* InlineText() { return value.text = &inlineText_; }
  V_SHARED_PTR<CVKDocCoreObject>* InlineElement() { return value.element = &inlineElement_; }

 private:
  std::string inlineText_;
  V_SHARED_PTR<CVKDocCoreObject> inlineElement_;
};

using AttributePtr = V_SHARED_PTR<CVKDocCoreAttribute>;
// An atom and the value stored under it.
struct AtomValue {
  uint32_t atom;
  AttributePtr value;
};

// An attribute set's values, sorted by atom (integer atoms, then string
// atoms): a set holds the few keys it uses, not room for every name of the
// document. An import makes them on its pages.
using AttributeEntries = std::vector<AtomValue, VkBlockAllocator<AtomValue>>;

// Keys the document builders store on nearly every element: their atoms are
// looked up once per table instead of hashed on every store.
enum DocCoreFixedKey : uint32_t {
  kKeyType,
  kKeyBlockType,
  kKeyObjectType,
  kKeyContent,
  kKeyStops,
  kKeyLists,
  kKeyText,
  kKeyDefaultTextProps,
  kKeyDefaultParaProps,
  kFixedKeyCount
};

class CVKDocCoreAtomTable {
 public:
  virtual ~CVKDocCoreAtomTable() = default;
  static const char* FixedKeyName(DocCoreFixedKey key);
  // The atom of a fixed key, 0 while its name is unknown: the name is not
  // added here, so atoms keep the order in which names were first stored.
  uint32_t FixedAtom(DocCoreFixedKey key) const {
    const uint32_t atom = fixed_[key].load(std::memory_order_relaxed);
    return atom ? atom : LearnFixedAtom(key);
  }
  // The same, adding the name when new, as a store under it does (may throw).
  uint32_t AddFixedAtom(DocCoreFixedKey key);
  uint32_t FindAtom(const char* key) const;
  uint32_t AddAtom(const char* key);
  // Name form for string atoms, "#n" for integer atoms, empty when unknown.
  std::string GetAtomName(uint32_t atom) const;
  // The stored name of a string atom, or null; unlike the text form this
  // also names atoms beyond 0xFFFF, so no attribute is lost on export or copy.
  const std::string* StringAtomName(uint32_t atom) const {
    size_t i = atom - kFirstStringAtom;
    return atom >= kFirstStringAtom && i < names_.size() ? &names_[i] : nullptr;
  }
  uint32_t FindName(std::string_view name) const;
  size_t NameCount() const { return names_.size(); }
  uint32_t AddName(std::string_view name);

 private:
  // The slot of name (holding its name or empty) for a hash of it.
  size_t Probe(std::string_view name, uint64_t hash) const;
  // Twice the room, every name placed again.
  void Grow();
  uint32_t LearnFixedAtom(DocCoreFixedKey key) const;

  std::deque<std::string> names_;  // deque: the views stay valid
  std::vector<std::string_view> views_;  // of names_, cheaper to index
  // Open addressing, at most half full: a slot holds the high half of its
  // name's hash and the name's index + 1 (0: empty). Keys are looked up on
  // every store, so this is cheaper than a general map.
  std::vector<uint64_t> slots_;
  // Atoms of the fixed keys once known (0: not yet). A name's atom never
  // changes, so concurrent readers filling a slot store the same value.
  mutable std::atomic<uint32_t> fixed_[kFixedKeyCount] = {};
};

class CVKDocCoreAttributesContext {
 public:
  virtual ~CVKDocCoreAttributesContext() = default;
  V_SHARED_PTR<CVKDocCoreAtomTable> atoms;
  V_SHARED_PTR<CVKDocCoreHTMLColorMap> colors;
  // What the calls that change the document make goes on these pages: one
  // tracker entry per page rather than per value (null when short of memory).
  std::unique_ptr<VkObjectPages> pages;
  // Fixed-size values stored lately, by a hash of type and value: a value is
  // never changed once stored, so the keys and elements that store it again
  // share it. Only the thread feeding the pages touches them.
  static constexpr unsigned kRecentBits = 6;
  AttributePtr recent[1u << kRecentBits];
  static V_SHARED_PTR<CVKDocCoreAttributesContext> New();
};

class CVKDocCoreAttributes {
 public:
  virtual ~CVKDocCoreAttributes() = default;

  int GetAttribute(const char* key, AttributePtr& out) const;
  int SetAttribute(const char* key, const AttributePtr& value);
  int DeleteAttribute(const char* key);
  int GetAttributeByAtom(uint32_t atom, AttributePtr& out) const;
  int SetAttributeByAtom(uint32_t atom, const AttributePtr& value);
  // Stores values in order, as SetAttributeByAtom would one after the other.
  int SetAttributesByAtom(const AtomValue* values, size_t count);

  int SetUINT32(const char* key, uint32_t v);
  int SetUINT64(const char* key, uint64_t v);
  int SetINT32(const char* key, int32_t v);
  int SetINT64(const char* key, int64_t v);
  int SetFLOAT(const char* key, float v);
  int SetDOUBLE(const char* key, double v);
  int SetBOOL(const char* key, int32_t v);
  int SetPOINTD(const char* key, const double* v);
  int SetRECTD(const char* key, const double* v);
  int SetPOINT(const char* key, int32_t x, int32_t y);
  int SetRECT(const char* key, const int32_t* v);
  int SetCOLOR(const char* key, DocCoreColor v);
  int SetMATRIX(const char* key, const struct VK_MATRIX* matrix);
  int SetSTRING(const char* key, const char* text);
  int SetSTRING(const char* key, const std::string& text);
  int SetSTRINGLength(const char* key, const char* text, int32_t length);
  int SetBLOB(const char* key, const void* bytes, int32_t count);
  int SetBITMAP(const char* key, const struct BITMAPHANDLE* bitmap);
  int SetELEMENT(const char* key, const V_SHARED_PTR<CVKDocCoreObject>& element);
  int SetHTMLCOLOR(const char* key, const char* text);

  int GetUINT32(const char* key, uint32_t* v) const;
  int GetUINT64(const char* key, uint64_t* v) const;
  int GetINT32(const char* key, int32_t* v) const;
  int GetINT64(const char* key, int64_t* v) const;
  int GetFLOAT(const char* key, float* v) const;
  int GetDOUBLE(const char* key, double* v) const;
  int GetBOOL(const char* key, int32_t* v) const;
  int GetPOINTD(const char* key, double* v) const;
  int GetRECTD(const char* key, double* v) const;
  int GetPOINT(const char* key, int32_t* v) const;
  int GetRECT(const char* key, int32_t* v) const;
  int GetCOLOR(const char* key, DocCoreColor* v) const;
  int GetMATRIX(const char* key, struct VK_MATRIX* v) const;
  int GetSTRING(const char* key, std::string* v) const;
  int GetSTRING(const char* key, const std::string** v) const;
  int GetBLOB(const char* key, const std::vector<uint8_t>** v) const;
  int GetELEMENT(const char* key, V_SHARED_PTR<CVKDocCoreObject>* v) const;

  int CopyAttributes(const V_SHARED_PTR<CVKDocCoreAttributes>& source);
  int CopyAttributes(const CVKDocCoreAttributes& source);

  // The same as the calls by name, under a fixed key.
  int SetAttribute(DocCoreFixedKey key, const AttributePtr& value);
  int SetSTRINGLength(DocCoreFixedKey key, const char* text, int32_t length);
  int SetELEMENT(DocCoreFixedKey key, const V_SHARED_PTR<CVKDocCoreObject>& element);
  const CVKDocCoreAttribute* PeekFixed(DocCoreFixedKey key) const {
    const uint32_t atom = Atoms().FixedAtom(key);
    return atom ? PeekByAtom(atom) : nullptr;
  }

  // Every value in atom order; none is empty.
  const AttributeEntries& Entries() const { return entries_; }
  // Room for count more values in one allocation, for a caller that knows
  // what it will store: 1 or -1.
  int ReserveExactly(size_t count);
  const V_SHARED_PTR<CVKDocCoreAttributesContext>& Context() const { return context_; }
  CVKDocCoreAtomTable& Atoms() const { return *context_->atoms; }
  // The value stored under atom, or null; valid while the set keeps it.
  const CVKDocCoreAttribute* PeekByAtom(uint32_t atom) const {
    const AtomValue* found = Find(atom);
    return found ? found->value.get() : nullptr;
  }

 protected:
  // The entry of atom, or null.
  const AtomValue* Find(uint32_t atom) const;
  // Room for count more entries: 1 or -1.
  int Reserve(size_t count);
  // Stores a value of up to eight bytes, sharing a recent equal one.
  int StoreFixed(const char* key, uint32_t type, uint64_t bits);

  AttributeEntries entries_;
  V_SHARED_PTR<CVKDocCoreAttributesContext> context_;
};

// The pages of the set's document, for a VkObjectPages::Use around a change.
inline VkObjectPages* ChangePagesOf(const CVKDocCoreAttributes& set) {
  return set.Context() ? set.Context()->pages.get() : nullptr;
}

// A fresh, tracked attribute object with its record cleared; empty when short of memory.
AttributePtr NewAttribute(int line, const char* file);

#endif
