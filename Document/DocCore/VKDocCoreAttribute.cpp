#include "VKDocCoreAttribute.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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

uint32_t CVKDocCoreAtomTable::FindName(std::string_view name) const {
  auto it = map_.find(name);
  return it == map_.end() ? 0 : it->second;
}

uint32_t CVKDocCoreAtomTable::AddName(std::string_view name) {
  auto it = map_.find(name);
  if (it != map_.end()) return it->second;
  uint32_t atom = kFirstStringAtom + static_cast<uint32_t>(names_.size());
  names_.emplace_back(name);
  try {
    map_.emplace(std::string_view(names_.back()), atom);
  } catch (...) {
    names_.pop_back();
    throw;
  }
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

int CVKDocCoreAttributes::GetAttributeByAtom(uint32_t atom, AttributePtr& out) const {
  const AttributePtr* slot = nullptr;
  if (atom >= kFirstStringAtom) {
    size_t i = atom - kFirstStringAtom;
    if (i < stringSlots_.size()) slot = &stringSlots_[i];
  } else if (atom >= 1) {
    size_t i = atom - 1;
    if (i < integerSlots_.size()) slot = &integerSlots_[i];
  }
  if (!slot || !*slot) return VK_ERR_ATTRIBUTE_ABSENT;
  out = *slot;
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::GetAttribute(const char* key, AttributePtr& out) const {
  if (!key) return VK_ERR_NULL_POINTER;
  return GetAttributeByAtom(Atoms().FindAtom(key), out);
}

int CVKDocCoreAttributes::GrowSlots(AttributeSlots& slots, size_t i, bool named) {
  try {
    // The first allocation makes room for every name the document knows so
    // far; elements of one document mostly use the same keys.
    size_t want = slots.capacity() ? slots.capacity() * 3 / 2 : Atoms().NameCount();
    if (i >= slots.capacity()) slots.reserve(std::max(i + 1, named ? want : i + 1));
    // Empty slots up to the room made, so the next keys only fill theirs.
    slots.resize(slots.capacity());
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::SetAttributeByAtom(uint32_t atom, const AttributePtr& value) {
  if (atom == 0) return VK_ERR_INVALID_PARAMETER;
  const bool named = atom >= kFirstStringAtom;
  AttributeSlots& slots = named ? stringSlots_ : integerSlots_;
  size_t i = named ? atom - kFirstStringAtom : atom - 1;
  if (i >= slots.size()) VK_CHECK(GrowSlots(slots, i, named));
  slots[i] = value;
  (named ? stringUsed_ : integerUsed_).Take(i);
  return VK_SUCCESS;
}

int CVKDocCoreAttributes::SetAttributesByAtom(const AtomValue* values, size_t count) {
  uint32_t top = 0;  // the highest string atom: its room serves the others
  for (size_t k = 0; k < count; ++k)
    if (values[k].atom > top) top = values[k].atom;
  if (top >= kFirstStringAtom && top - kFirstStringAtom >= stringSlots_.size())
    VK_CHECK(GrowSlots(stringSlots_, top - kFirstStringAtom, true));
  for (size_t k = 0; k < count; ++k) {
    const uint32_t atom = values[k].atom;
    if (atom >= kFirstStringAtom && atom - kFirstStringAtom < stringSlots_.size()) {
      stringSlots_[atom - kFirstStringAtom] = values[k].value;
      stringUsed_.Take(atom - kFirstStringAtom);
    } else
      VK_CHECK(SetAttributeByAtom(atom, values[k].value));
  }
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

int CVKDocCoreAttributes::DeleteAttribute(const char* key) {
  uint32_t atom = Atoms().FindAtom(key);
  if (atom >= kFirstStringAtom) {
    size_t i = atom - kFirstStringAtom;
    if (i < stringSlots_.size()) stringSlots_[i].reset();
  } else if (atom >= 1) {
    size_t i = atom - 1;
    if (i < integerSlots_.size()) integerSlots_[i].reset();
  }
  return VK_SUCCESS;
}

namespace {

template <class Fill>
int StoreNew(CVKDocCoreAttributes& set, const char* key, uint32_t type, Fill fill) {
  if (!key) return VK_ERR_NULL_POINTER;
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

int CVKDocCoreAttributes::SetUINT32(const char* key, uint32_t v) {
  return StoreNew(*this, key, DOCCORE_ATTR_UINT32, [&](CVKDocCoreAttribute& a) { a.value.u32 = v; return 1; });
}
int CVKDocCoreAttributes::SetUINT64(const char* key, uint64_t v) {
  return StoreNew(*this, key, DOCCORE_ATTR_UINT64, [&](CVKDocCoreAttribute& a) { a.value.u64 = v; return 1; });
}
int CVKDocCoreAttributes::SetINT32(const char* key, int32_t v) {
  return StoreNew(*this, key, DOCCORE_ATTR_INT32, [&](CVKDocCoreAttribute& a) { a.value.i32 = v; return 1; });
}
int CVKDocCoreAttributes::SetINT64(const char* key, int64_t v) {
  return StoreNew(*this, key, DOCCORE_ATTR_INT64, [&](CVKDocCoreAttribute& a) { a.value.i64 = v; return 1; });
}
int CVKDocCoreAttributes::SetFLOAT(const char* key, float v) {
  return StoreNew(*this, key, DOCCORE_ATTR_FLOAT, [&](CVKDocCoreAttribute& a) { a.value.f = v; return 1; });
}
int CVKDocCoreAttributes::SetDOUBLE(const char* key, double v) {
  return StoreNew(*this, key, DOCCORE_ATTR_DOUBLE, [&](CVKDocCoreAttribute& a) { a.value.d = v; return 1; });
}
int CVKDocCoreAttributes::SetBOOL(const char* key, int32_t v) {
  return StoreNew(*this, key, DOCCORE_ATTR_BOOL, [&](CVKDocCoreAttribute& a) { a.value.i32 = v; return 1; });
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
  const bool sameAtoms = source->context_->atoms == context_->atoms;
  // Integer keys first, then string keys in atom order, as iteration yields them.
  // Runs copy their kept properties twice each: slots are assigned in place,
  // growing as SetAttributeByAtom would, without a reference taken per slot.
  const auto copySlots = [this](const AttributeSlots& from, const UsedRange& used, AttributeSlots& to,
                                UsedRange& toUsed, bool named) -> int {
    const size_t end = std::min(used.end, from.size());
    for (size_t i = used.begin; i < end; ++i) {
      if (!from[i]) continue;
      if (i >= to.size()) VK_CHECK(GrowSlots(to, i, named));
      if (to[i] != from[i]) to[i] = from[i];  // a paragraph mostly gets its runs' values again
      toUsed.Take(i);
    }
    return VK_SUCCESS;
  };
  if (source.get() == this) return VK_SUCCESS;
  VK_CHECK(copySlots(source->integerSlots_, source->integerUsed_, integerSlots_, integerUsed_, false));
  if (sameAtoms) return copySlots(source->stringSlots_, source->stringUsed_, stringSlots_, stringUsed_, true);
  const size_t stringEnd = std::min(source->stringUsed_.end, source->stringSlots_.size());
  for (size_t i = source->stringUsed_.begin; i < stringEnd; ++i) {
    const AttributePtr& value = source->stringSlots_[i];
    if (!value) continue;
    uint32_t atom = kFirstStringAtom + static_cast<uint32_t>(i);
    if (!sameAtoms) {
      const std::string* name = source->Atoms().StringAtomName(atom);
      if (!name) continue;  // a slot stored by number that names no text
      try {
        atom = Atoms().AddName(*name);
      } catch (...) {
        return VK_ERR_NO_MEMORY;
      }
    }
    VK_CHECK(SetAttributeByAtom(atom, value));
  }
  return VK_SUCCESS;
}
