#include "VKDocCoreAttribute.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "VKDocCoreColor.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"

void _V_DC_ATTRIBUTE::Zero() {
  type = 0;
  std::memset(&value, 0, sizeof value);
}

void _V_DC_ATTRIBUTE::Clear() {
  switch (type) {
    case DOCCORE_ATTR_STRING:
      VkDeleteTracked(value.text);
      break;
    case DOCCORE_ATTR_BLOB:
      VkDeleteTracked(value.blob);
      break;
    case DOCCORE_ATTR_ELEMENT:
      VkDeleteTracked(value.element);
      break;
    case DOCCORE_ATTR_BITMAP:
      if (value.bitmap) {
        V_FreeBitmap(value.bitmap);
        V_LocalFree(value.bitmap, VK_SRC);
      }
      break;
    default:
      break;
  }
  Zero();
}

void CVKDocCoreAttribute::Clear() {
  if (type == DOCCORE_ATTR_STRING && value.text == &inlineText_) {
    std::string().swap(inlineText_);
    value.text = nullptr;
  } else if (type == DOCCORE_ATTR_ELEMENT && value.element == &inlineElement_) {
    inlineElement_.reset();
    value.element = nullptr;
  }
  _V_DC_ATTRIBUTE::Clear();
}

AttributePtr NewAttribute(int line, const char* file) { return VkNewShared<CVKDocCoreAttribute>(line, file); }

// ---- atoms ----

namespace {

// Key pointers below 0x10000 are atoms themselves; "#n" names integer atom n.
bool NumericAtom(const char* key, uint32_t* atom) {
  uintptr_t raw = reinterpret_cast<uintptr_t>(key);
  if (raw < 0x10000) {
    *atom = static_cast<uint32_t>(raw);
    return true;
  }
  if (key[0] != '#') return false;
  const char* p = key + 1;
  // strtoul would skip blanks and take a sign; a key of "#" needs a digit.
  char* end = nullptr;
  errno = 0;
  unsigned long n = std::strtoul(p, &end, 10);
  if (end == p || errno == ERANGE || n < 1 || n > kLastIntegerAtom) {
    *atom = 0;
  } else {
    *atom = static_cast<uint32_t>(n);
  }
  return true;
}

}  // namespace

namespace vkdoccore_attribute {

// Eight bytes at a time: keys are short and looked up often. A tail reads
// the string's last eight bytes again (or, when shorter, overlapping
// halves), so no read has a length only known at run time.
inline uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

inline uint64_t Load4(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint64_t NameHash(std::string_view name) {
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  const char* p = name.data();
  const size_t n = name.size();
  uint64_t h = (n + 1) * kMultiplier;
  if (n >= 8) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      h = (h ^ Load8(p + i)) * kMultiplier;
      h ^= h >> 29;
    }
    if (i < n) h = (h ^ Load8(p + n - 8)) * kMultiplier;
  } else if (n >= 4) {
    h = (h ^ (Load4(p) | Load4(p + n - 4) << 32)) * kMultiplier;
  } else if (n > 0) {
    const uint64_t bytes = static_cast<uint8_t>(p[0]) | static_cast<uint64_t>(static_cast<uint8_t>(p[n / 2])) << 8 |
                           static_cast<uint64_t>(static_cast<uint8_t>(p[n - 1])) << 16;
    h = (h ^ bytes) * kMultiplier;
  }
  h ^= h >> 32;
  h *= kMultiplier;
  return h ^ (h >> 29);
}

}  // namespace vkdoccore_attribute

size_t CVKDocCoreAtomTable::Probe(std::string_view name, uint64_t hash) const {
  const size_t mask = slots_.size() - 1;
  const uint64_t tag = hash & 0xFFFFFFFF00000000ull;
  for (size_t i = static_cast<size_t>(hash) & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return i;
    if ((slot & 0xFFFFFFFF00000000ull) == tag && views_[(slot & 0xFFFFFFFFu) - 1] == name) return i;
  }
}

void CVKDocCoreAtomTable::Grow() {
  std::vector<uint64_t> old(slots_.size() ? slots_.size() * 2 : 64, 0);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const uint64_t slot : old) {
    if (slot == 0) continue;
    const uint64_t hash = vkdoccore_attribute::NameHash(views_[(slot & 0xFFFFFFFFu) - 1]);
    size_t i = static_cast<size_t>(hash) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

uint32_t CVKDocCoreAtomTable::FindName(std::string_view name) const {
  if (slots_.empty()) return 0;
  const uint64_t slot = slots_[Probe(name, vkdoccore_attribute::NameHash(name))];
  return slot ? kFirstStringAtom + static_cast<uint32_t>((slot & 0xFFFFFFFFu) - 1) : 0;
}

uint32_t CVKDocCoreAtomTable::AddName(std::string_view name) {
  const uint64_t hash = vkdoccore_attribute::NameHash(name);
  if (!slots_.empty()) {
    const uint64_t slot = slots_[Probe(name, hash)];
    if (slot) return kFirstStringAtom + static_cast<uint32_t>((slot & 0xFFFFFFFFu) - 1);
  }
  // An index must fit the slot's low half (atoms are 32 bits anyway).
  if (names_.size() >= 0xFFFFFFFFu - kFirstStringAtom) throw std::bad_alloc();
  if ((names_.size() + 1) * 2 > slots_.size()) Grow();  // before the name: a failure changes nothing
  if (views_.size() == views_.capacity()) views_.reserve(views_.size() * 2 + 16);
  const uint32_t atom = kFirstStringAtom + static_cast<uint32_t>(names_.size());
  names_.emplace_back(name);
  views_.push_back(names_.back());  // within the room: cannot throw
  slots_[Probe(name, hash)] = (hash & 0xFFFFFFFF00000000ull) | static_cast<uint64_t>(names_.size());
  return atom;
}

const char* CVKDocCoreAtomTable::FixedKeyName(DocCoreFixedKey key) {
  static const char* const kNames[kFixedKeyCount] = {"type",  "blockType", "objectType",       "content",
                                                     "stops", "lists",     "text",             "defaultTextProps",
                                                     "defaultParaProps"};
  return kNames[key];
}

uint32_t CVKDocCoreAtomTable::LearnFixedAtom(DocCoreFixedKey key) const {
  const uint32_t atom = FindName(FixedKeyName(key));
  if (atom) fixed_[key].store(atom, std::memory_order_relaxed);
  return atom;
}

uint32_t CVKDocCoreAtomTable::AddFixedAtom(DocCoreFixedKey key) {
  uint32_t atom = FixedAtom(key);
  if (atom) return atom;
  atom = AddName(FixedKeyName(key));
  fixed_[key].store(atom, std::memory_order_relaxed);
  return atom;
}

uint32_t CVKDocCoreAtomTable::FindAtom(const char* key) const {
  if (!key) return 0;
  uint32_t atom = 0;
  if (NumericAtom(key, &atom)) return atom;
  return FindName(key);
}

uint32_t CVKDocCoreAtomTable::AddAtom(const char* key) {
  if (!key) return 0;
  uint32_t atom = 0;
  if (NumericAtom(key, &atom)) return atom;
  return AddName(key);
}

std::string CVKDocCoreAtomTable::GetAtomName(uint32_t atom) const {
  if (atom >= 1 && atom <= kLastIntegerAtom) return "#" + std::to_string(atom);
  if (atom >= kFirstStringAtom && atom <= kLastAtom && atom - kFirstStringAtom < names_.size())
    return names_[atom - kFirstStringAtom];
  return std::string();
}

V_SHARED_PTR<CVKDocCoreAttributesContext> CVKDocCoreAttributesContext::New() {
  auto context = VkNewShared<CVKDocCoreAttributesContext>(VK_SRC);
  if (!context) return {};
  context->atoms = VkNewShared<CVKDocCoreAtomTable>(VK_SRC);
  if (!context->atoms) return {};
  // Without a colour map only the colour-text operations notice (-814).
  context->colors = VkNewShared<CVKDocCoreHTMLColorMap>(VK_SRC);
  context->pages.reset(new (std::nothrow) VkObjectPages(VK_SRC, VkObjectPages::Detached{}));
  return context;
}

// ---- attribute set ----

namespace vkdoccore_attribute {

// Room made at a set's first store: a run or a paragraph uses about this many keys.
constexpr size_t kFirstRoom = 8;

inline AtomValue* LowerBound(AtomValue* begin, AtomValue* end, uint32_t atom) {
  return std::lower_bound(begin, end, atom, [](const AtomValue& v, uint32_t a) { return v.atom < a; });
}

}  // namespace vkdoccore_attribute

const AtomValue* CVKDocCoreAttributes::Find(uint32_t atom) const {
  AtomValue* begin = const_cast<AtomValue*>(entries_.data());
  AtomValue* end = begin + entries_.size();
  const AtomValue* at = vkdoccore_attribute::LowerBound(begin, end, atom);
  return at != end && at->atom == atom ? at : nullptr;
}

int CVKDocCoreAttributes::Reserve(size_t count) {
  const size_t need = entries_.size() + count;
  if (need <= entries_.capacity()) return VK_SUCCESS;
  const size_t room = entries_.capacity() ? entries_.capacity() * 2 : vkdoccore_attribute::kFirstRoom;
  try {
    entries_.reserve(std::max(need, room));
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::ReserveExactly(size_t count) {
  if (entries_.size() + count <= entries_.capacity()) return VK_SUCCESS;
  try {
    entries_.reserve(entries_.size() + count);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::GetAttributeByAtom(uint32_t atom, AttributePtr& out) const {
  const AtomValue* found = Find(atom);
  if (!found) return VK_ERR_ATTRIBUTE_ABSENT;
  out = found->value;
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::GetAttribute(const char* key, AttributePtr& out) const {
  if (!key) return VK_ERR_NULL_POINTER;
  return GetAttributeByAtom(Atoms().FindAtom(key), out);
}

int CVKDocCoreAttributes::SetAttributeByAtom(uint32_t atom, const AttributePtr& value) {
  if (atom == 0) return VK_ERR_INVALID_PARAMETER;
  // Keys mostly come in the order their names were first seen: appended.
  if (entries_.empty() || entries_.back().atom < atom) {
    if (!value) return VK_SUCCESS;
    VK_CHECK(Reserve(1));
    entries_.push_back(AtomValue{atom, value});
    return VK_SUCCESS;
  }
  AtomValue* at = vkdoccore_attribute::LowerBound(entries_.data(), entries_.data() + entries_.size(), atom);
  const size_t index = static_cast<size_t>(at - entries_.data());
  if (at->atom == atom) {
    if (value)
      at->value = value;
    else
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(index));
    return VK_SUCCESS;
  }
  if (!value) return VK_SUCCESS;
  VK_CHECK(Reserve(1));  // moves the entries: the index still holds
  entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(index), AtomValue{atom, value});
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::SetAttributesByAtom(const AtomValue* values, size_t count) {
  // A fresh set gets exactly its room: imports store a whole element at once.
  if (entries_.empty() && entries_.capacity() < count) {
    try {
      entries_.reserve(count);
    } catch (...) {
      return VK_ERR_NO_MEMORY;
    }
  }
  for (size_t k = 0; k < count; ++k) VK_CHECK(SetAttributeByAtom(values[k].atom, values[k].value));
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::SetAttribute(const char* key, const AttributePtr& value) {
  if (!key) return VK_ERR_NULL_POINTER;
  if (!value) return DeleteAttribute(key);
  uint32_t atom = 0;
  try {
    atom = Atoms().AddAtom(key);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return SetAttributeByAtom(atom, value);
}

int CVKDocCoreAttributes::SetAttribute(DocCoreFixedKey key, const AttributePtr& value) {
  if (!value) {
    const uint32_t atom = Atoms().FixedAtom(key);
    return atom ? SetAttributeByAtom(atom, AttributePtr()) : VK_SUCCESS;
  }
  uint32_t atom = 0;
  try {
    atom = Atoms().AddFixedAtom(key);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return SetAttributeByAtom(atom, value);
}

int CVKDocCoreAttributes::DeleteAttribute(const char* key) {
  const uint32_t atom = Atoms().FindAtom(key);
  if (atom != 0) return SetAttributeByAtom(atom, AttributePtr());
  return VK_SUCCESS;
}

namespace {

bool NullKey(const char* key) { return !key; }
bool NullKey(DocCoreFixedKey) { return false; }

template <class Key, class Fill>
int StoreNew(CVKDocCoreAttributes& set, Key key, uint32_t type, Fill fill) {
  if (NullKey(key)) return VK_ERR_NULL_POINTER;
  AttributePtr attribute = NewAttribute(VK_SRC);
  if (!attribute) return VK_ERR_NO_MEMORY;
  attribute->type = type;
  int status = fill(*attribute);
  if (status != VK_SUCCESS) {
    attribute->Clear();
    return status;
  }
  return set.SetAttribute(key, attribute);
}

}  // namespace

int CVKDocCoreAttributes::StoreFixed(const char* key, uint32_t type, uint64_t bits) {
  if (!key) return VK_ERR_NULL_POINTER;
  CVKDocCoreAttributesContext* context = context_.get();
  AttributePtr* recent = nullptr;
  // Feeding the pages means holding the document's lock: the table is ours.
  if (context->pages && VkObjectPages::Current() == context->pages.get()) {
    const uint64_t hash = (bits ^ (static_cast<uint64_t>(type) << 56)) * 0x9E3779B97F4A7C15ull;
    recent = &context->recent[hash >> (64 - CVKDocCoreAttributesContext::kRecentBits)];
    if (*recent && (*recent)->type == type && (*recent)->value.u64 == bits) return SetAttribute(key, *recent);
  }
  AttributePtr attribute = NewAttribute(VK_SRC);
  if (!attribute) return VK_ERR_NO_MEMORY;
  attribute->type = type;
  attribute->value.u64 = bits;
  if (recent) *recent = attribute;
  return SetAttribute(key, attribute);
}

namespace vkdoccore_attribute {

template <class T>
uint64_t BitsOf(T v) {
  static_assert(sizeof(T) <= sizeof(uint64_t), "fixed values fit eight bytes");
  uint64_t bits = 0;  // the record's other bytes stay zero
  std::memcpy(&bits, &v, sizeof v);
  return bits;
}

}  // namespace vkdoccore_attribute

int CVKDocCoreAttributes::SetUINT32(const char* key, uint32_t v) {
  return StoreFixed(key, DOCCORE_ATTR_UINT32, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetUINT64(const char* key, uint64_t v) {
  return StoreFixed(key, DOCCORE_ATTR_UINT64, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetINT32(const char* key, int32_t v) {
  return StoreFixed(key, DOCCORE_ATTR_INT32, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetINT64(const char* key, int64_t v) {
  return StoreFixed(key, DOCCORE_ATTR_INT64, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetFLOAT(const char* key, float v) {
  return StoreFixed(key, DOCCORE_ATTR_FLOAT, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetDOUBLE(const char* key, double v) {
  return StoreFixed(key, DOCCORE_ATTR_DOUBLE, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetBOOL(const char* key, int32_t v) {
  return StoreFixed(key, DOCCORE_ATTR_BOOL, vkdoccore_attribute::BitsOf(v));
}
int CVKDocCoreAttributes::SetPOINTD(const char* key, const double* v) {
  return StoreNew(*this, key, DOCCORE_ATTR_POINTD, [&](CVKDocCoreAttribute& a) {
    std::memcpy(a.value.d4, v, 2 * sizeof(double));
    return 1;
  });
}
int CVKDocCoreAttributes::SetRECTD(const char* key, const double* v) {
  return StoreNew(*this, key, DOCCORE_ATTR_RECTD, [&](CVKDocCoreAttribute& a) {
    std::memcpy(a.value.d4, v, 4 * sizeof(double));
    return 1;
  });
}
int CVKDocCoreAttributes::SetPOINT(const char* key, int32_t x, int32_t y) {
  return StoreNew(*this, key, DOCCORE_ATTR_POINT, [&](CVKDocCoreAttribute& a) {
    a.value.i4[0] = x;
    a.value.i4[1] = y;
    return 1;
  });
}
int CVKDocCoreAttributes::SetRECT(const char* key, const int32_t* v) {
  return StoreNew(*this, key, DOCCORE_ATTR_RECT, [&](CVKDocCoreAttribute& a) {
    std::memcpy(a.value.i4, v, 4 * sizeof(int32_t));
    return 1;
  });
}
int CVKDocCoreAttributes::SetCOLOR(const char* key, DocCoreColor v) {
  return StoreNew(*this, key, DOCCORE_ATTR_COLOR, [&](CVKDocCoreAttribute& a) { a.value.color = v; return 1; });
}
int CVKDocCoreAttributes::SetMATRIX(const char* key, const struct VK_MATRIX* m) {
  return StoreNew(*this, key, DOCCORE_ATTR_MATRIX, [&](CVKDocCoreAttribute& a) {
    std::memcpy(a.value.raw, m, DOCCORE_MATRIX_SIZE);
    return 1;
  });
}

namespace {

int FillText(CVKDocCoreAttribute& a, const char* text, size_t length) {
  if (!text) return 1;  // a STRING without text
  try {
    a.InlineText()->assign(text, length);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

}  // namespace

int CVKDocCoreAttributes::SetSTRING(const char* key, const char* text) {
  return StoreNew(*this, key, DOCCORE_ATTR_STRING,
                  [&](CVKDocCoreAttribute& a) { return FillText(a, text, text ? std::strlen(text) : 0); });
}
int CVKDocCoreAttributes::SetSTRING(const char* key, const std::string& text) {
  return StoreNew(*this, key, DOCCORE_ATTR_STRING,
                  [&](CVKDocCoreAttribute& a) { return FillText(a, text.data(), text.size()); });
}
int CVKDocCoreAttributes::SetSTRINGLength(const char* key, const char* text, int32_t length) {
  if (length < 0) return VK_ERR_INVALID_PARAMETER;
  return StoreNew(*this, key, DOCCORE_ATTR_STRING,
                  [&](CVKDocCoreAttribute& a) { return FillText(a, text, static_cast<size_t>(length)); });
}
int CVKDocCoreAttributes::SetSTRINGLength(DocCoreFixedKey key, const char* text, int32_t length) {
  if (length < 0) return VK_ERR_INVALID_PARAMETER;
  return StoreNew(*this, key, DOCCORE_ATTR_STRING,
                  [&](CVKDocCoreAttribute& a) { return FillText(a, text, static_cast<size_t>(length)); });
}
int CVKDocCoreAttributes::SetBLOB(const char* key, const void* bytes, int32_t count) {
  if (count < 0) return VK_ERR_INVALID_PARAMETER;
  return StoreNew(*this, key, DOCCORE_ATTR_BLOB, [&](CVKDocCoreAttribute& a) {
    if (!bytes) return 1;
    a.value.blob = VkNewTracked<std::vector<uint8_t>>(VK_SRC);
    if (!a.value.blob) return static_cast<int>(VK_ERR_NO_MEMORY);
    try {
      const uint8_t* p = static_cast<const uint8_t*>(bytes);
      a.value.blob->assign(p, p + count);
    } catch (...) {
      return static_cast<int>(VK_ERR_NO_MEMORY);
    }
    return 1;
  });
}
int CVKDocCoreAttributes::SetBITMAP(const char* key, const struct BITMAPHANDLE* source) {
  return StoreNew(*this, key, DOCCORE_ATTR_BITMAP, [&](CVKDocCoreAttribute& a) {
    if (!source) return 1;
    uint32_t size = source->uStructSize;
    auto* copy = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, size < sizeof(BITMAPHANDLE) ? sizeof(BITMAPHANDLE) : size, VK_SRC));
    if (!copy) return static_cast<int>(VK_ERR_NO_MEMORY);
    int status = V_CopyBitmap(copy, const_cast<BITMAPHANDLE*>(source), size, 0);
    if (status <= 0) {
      V_LocalFree(copy, VK_SRC);
      return status;
    }
    a.value.bitmap = copy;
    return 1;
  });
}
int CVKDocCoreAttributes::SetELEMENT(const char* key, const V_SHARED_PTR<CVKDocCoreObject>& element) {
  return StoreNew(*this, key, DOCCORE_ATTR_ELEMENT, [&](CVKDocCoreAttribute& a) {
    if (element) *a.InlineElement() = element;
    return 1;
  });
}
int CVKDocCoreAttributes::SetELEMENT(DocCoreFixedKey key, const V_SHARED_PTR<CVKDocCoreObject>& element) {
  return StoreNew(*this, key, DOCCORE_ATTR_ELEMENT, [&](CVKDocCoreAttribute& a) {
    if (element) *a.InlineElement() = element;
    return 1;
  });
}
int CVKDocCoreAttributes::SetHTMLCOLOR(const char* key, const char* text) {
  if (!key) return VK_ERR_NULL_POINTER;
  AttributePtr attribute = NewAttribute(VK_SRC);
  if (!attribute) return VK_ERR_NO_MEMORY;
  if (!context_->colors) return VK_ERR_NULL_POINTER;
  DocCoreColor color;
  int status = context_->colors->ParseColor(text, &color);
  if (status != VK_SUCCESS) return status;
  attribute->type = DOCCORE_ATTR_COLOR;
  attribute->value.color = color;
  return SetAttribute(key, attribute);
}

// ---- getters ----

#define VK_TYPED_GET(Name, Type, Code, Copy)                                 \
  int CVKDocCoreAttributes::Name(const char* key, Type v) const {            \
    const _V_DC_ATTRIBUTE* a = nullptr;                                      \
    AttributePtr held;                                                       \
    int status = GetAttribute(key, held);                                    \
    if (status != VK_SUCCESS) return status;                                 \
    if (!v) return VK_ERR_NULL_POINTER;                                      \
    if (held->type != Code) return VK_ERR_INVALID_PARAMETER;                 \
    a = held.get();                                                          \
    Copy;                                                                    \
    return VK_SUCCESS;                                                       \
  }

VK_TYPED_GET(GetUINT32, uint32_t*, DOCCORE_ATTR_UINT32, *v = a->value.u32)
VK_TYPED_GET(GetUINT64, uint64_t*, DOCCORE_ATTR_UINT64, *v = a->value.u64)
VK_TYPED_GET(GetINT32, int32_t*, DOCCORE_ATTR_INT32, *v = a->value.i32)
VK_TYPED_GET(GetINT64, int64_t*, DOCCORE_ATTR_INT64, *v = a->value.i64)
VK_TYPED_GET(GetFLOAT, float*, DOCCORE_ATTR_FLOAT, *v = a->value.f)
VK_TYPED_GET(GetDOUBLE, double*, DOCCORE_ATTR_DOUBLE, *v = a->value.d)
VK_TYPED_GET(GetBOOL, int32_t*, DOCCORE_ATTR_BOOL, *v = a->value.i32)
VK_TYPED_GET(GetPOINTD, double*, DOCCORE_ATTR_POINTD, std::memcpy(v, a->value.d4, 2 * sizeof(double)))
VK_TYPED_GET(GetRECTD, double*, DOCCORE_ATTR_RECTD, std::memcpy(v, a->value.d4, 4 * sizeof(double)))
VK_TYPED_GET(GetPOINT, int32_t*, DOCCORE_ATTR_POINT, std::memcpy(v, a->value.i4, 2 * sizeof(int32_t)))
VK_TYPED_GET(GetRECT, int32_t*, DOCCORE_ATTR_RECT, std::memcpy(v, a->value.i4, 4 * sizeof(int32_t)))
VK_TYPED_GET(GetCOLOR, DocCoreColor*, DOCCORE_ATTR_COLOR, *v = a->value.color)
VK_TYPED_GET(GetMATRIX, struct VK_MATRIX*, DOCCORE_ATTR_MATRIX, std::memcpy(v, a->value.raw, DOCCORE_MATRIX_SIZE))
VK_TYPED_GET(GetSTRING, std::string*, DOCCORE_ATTR_STRING,
             if (a->value.text) v->assign(*a->value.text); else v->clear())
VK_TYPED_GET(GetSTRING, const std::string**, DOCCORE_ATTR_STRING, *v = a->value.text)
VK_TYPED_GET(GetBLOB, const std::vector<uint8_t>**, DOCCORE_ATTR_BLOB, *v = a->value.blob)
VK_TYPED_GET(GetELEMENT, V_SHARED_PTR<CVKDocCoreObject>*, DOCCORE_ATTR_ELEMENT,
             if (a->value.element) *v = *a->value.element; else v->reset())

#undef VK_TYPED_GET

int CVKDocCoreAttributes::CopyAttributes(const V_SHARED_PTR<CVKDocCoreAttributes>& source) {
  if (!source) return VK_ERR_INVALID_PARAMETER;
  return CopyAttributes(*source);
}

int CVKDocCoreAttributes::CopyAttributes(const CVKDocCoreAttributes& source) {
  if (&source == this) return VK_SUCCESS;
  const AttributeEntries& from = source.entries_;
  if (source.context_->atoms != context_->atoms) {
    // Another document: string keys go by name; a slot stored by number that
    // names no text is left out.
    for (const AtomValue& entry : from) {
      uint32_t atom = entry.atom;
      if (atom >= kFirstStringAtom) {
        const std::string* name = source.Atoms().StringAtomName(atom);
        if (!name) continue;
        try {
          atom = Atoms().AddName(*name);
        } catch (...) {
          return VK_ERR_NO_MEMORY;
        }
      }
      VK_CHECK(SetAttributeByAtom(atom, entry.value));
    }
    return VK_SUCCESS;
  }
  if (from.empty()) return VK_SUCCESS;
  if (entries_.empty()) {  // a new element taking its defaults
    VK_CHECK(Reserve(from.size()));
    entries_.insert(entries_.end(), from.begin(), from.end());  // within the room: cannot throw
    return VK_SUCCESS;
  }
  // Both sorted: keys this set has take the new value in place (a run mostly
  // gets the same values again); the others are counted, their room made
  // once, and merged in from the back so every entry moves at most once.
  size_t missing = 0;
  AtomValue* to = entries_.data();
  AtomValue* const toEnd = to + entries_.size();
  for (const AtomValue *next = from.data(), *end = next + from.size(); next != end; ++next) {
    while (to != toEnd && to->atom < next->atom) ++to;
    if (to != toEnd && to->atom == next->atom) {
      if (to->value != next->value) to->value = next->value;
      ++to;
    } else {
      ++missing;
    }
  }
  if (!missing) return VK_SUCCESS;
  VK_CHECK(Reserve(missing));
  size_t i = entries_.size();
  size_t j = from.size();
  entries_.resize(entries_.size() + missing);  // within the room: cannot throw
  size_t k = entries_.size();
  while (k > i) {  // until every missing key is placed
    const AtomValue& next = from[j - 1];
    if (i > 0 && entries_[i - 1].atom >= next.atom) {
      if (entries_[i - 1].atom == next.atom) --j;  // already given its value
      entries_[--k] = std::move(entries_[--i]);
    } else {
      entries_[--k] = next;
      --j;
    }
  }
  return VK_SUCCESS;
}
