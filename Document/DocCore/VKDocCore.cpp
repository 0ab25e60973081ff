// Exported V_DC_ functions: handles, documents, attributes and iteration.
#include <cstring>

#include "VKDocCoreApiGuard.h"
#include "VKDocCoreColor.h"
#include "VKDocCoreElement.h"
#include "VKDocCoreDrawEngine.h"
#include "VKDocCoreRenderer.h"
#include "vkbitmap.h"
#include "vkbitmap_handle.h"
#include "vkdoccore.h"

namespace {

using AttributesPtr = V_SHARED_PTR<CVKDocCoreAttributes>;

// Shared order of checks: null key or output (-13), then the handle (-13).
template <class Body>
int32_t WithAttributes(DocCoreHandle h, const char* key, const void* required, Body body) {
  // The guard wraps the checks and the body alike, so each exported call built on this helper runs
  // wholly inside it.
  return VkGuard([&]() -> int32_t {
    // Stands for the pointer that the body will use without checking. Calls that have no such
    // pointer pass the key a second time.
    if (!key || !required) return VK_ERR_INVALID_PARAMETER;
    // The caller's handle holds the set through the call: no reference taken.
    CVKDocCoreElement* set = h && h->object ? h->object->AsElement() : nullptr;
    // A handle that holds something other than an element, such as an iterator, ends here as well.
    if (!set) return VK_ERR_INVALID_PARAMETER;
    return body(*static_cast<CVKDocCoreAttributes*>(set));
  });
}

// The same for calls that change the set: what they make goes on its
// document's pages.
template <class Body>
int32_t WithAttributesToChange(DocCoreHandle h, const char* key, const void* required, Body body) {
  return WithAttributes(h, key, required, [&](CVKDocCoreAttributes& set) -> int32_t {
    // Stays in effect until the body has returned, so it needs a name; an unnamed temporary would
    // end on this line. The set is already checked here, as its pages could not be found without
    // it.
    VkObjectPages::Use pages(ChangePagesOf(set));
    return body(set);
  });
}

// Getter statuses for the exported layer: lookup, then type.
int Lookup(const CVKDocCoreAttributes& set, const char* key, uint32_t type, AttributePtr* out) {
  // A failed lookup keeps its own status, so callers can tell a missing key from a type mismatch,
  // which becomes VK_ERR_INVALID_PARAMETER.
  int status = set.GetAttribute(key, *out);
  if (status != VK_SUCCESS) return status;
  if ((*out)->type != type) return VK_ERR_INVALID_PARAMETER;
  return VK_SUCCESS;
}

}  // namespace

// ---- handles and documents ----

VK_API(int32_t) V_DC_CreateDocument(DocCoreHandle* document) {
  return VkGuard([&]() -> int32_t {
    if (!document) return VK_ERR_INVALID_PARAMETER;
    V_SHARED_PTR<CVKDocCoreDocument> created = CVKDocCoreDocument::New();
    if (!created) return VK_ERR_NO_MEMORY;
    // The handle carries its own reference to the document, so the local pointer may go when the
    // call ends.
    return DocCoreHandle_Store(created, document);
  });
}

VK_API(int32_t) V_DC_DestroyDocument(DocCoreHandle document) {
  return VkGuard([&]() -> int32_t {
    // Destroying null counts as done, while a handle to another kind of object is refused and left
    // as it was.
    if (!document) return VK_SUCCESS;
    if (!DocCoreHandle_GetDocument(document)) return VK_ERR_INVALID_PARAMETER;
    DocCoreHandle_Delete(document);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_DeleteHandle(DocCoreHandle handle) {
  // Accepts a handle of whatever kind. V_DC_DestroyDocument and V_DC_DestroyRenderer add a check
  // of the kind before the same deletion.
  return VkGuard([&]() -> int32_t {
    DocCoreHandle_Delete(handle);
    return VK_SUCCESS;
  });
}

// Makes a second handle to the same object; the object itself is not duplicated. Each of the two
// handles has to be deleted.
VK_API(int32_t) V_DC_CopyHandle(DocCoreHandle handle, DocCoreHandle* copy) {
  return VkGuard([&]() -> int32_t {
    if (!copy) return VK_ERR_INVALID_PARAMETER;
    *copy = nullptr;
    // Copying null succeeds and gives null. The output is cleared beforehand, so it is also null
    // when the next check fails.
    if (!handle) return VK_SUCCESS;
    if (!handle->object) return VK_ERR_INVALID_PARAMETER;
    return DocCoreHandle_Store(handle->object, copy);
  });
}

VK_API(int32_t) V_DC_FreeBITMAP(struct BITMAPHANDLE* bitmap) {
  return VkGuard([&]() -> int32_t {
    if (bitmap) {
      // Contents first, then the structure, because V_FreeBitmap works on the structure. This is
      // the counterpart of V_DC_GetBITMAP, which allocates both.
      V_FreeBitmap(bitmap);
      V_LocalFree(bitmap, VK_SRC);
    }
    return VK_SUCCESS;
  });
}

// ---- fixed-size values ----

#define VK_DC_SETTER(Name, Type, Call)                                          \
  VK_API(int32_t) V_DC_##Name(DocCoreHandle h, const char* key, Type value) {   \
    return WithAttributesToChange(h, key, key, [&](CVKDocCoreAttributes& set) { return Call; }); \
  }
// Passes value as the required pointer, so null is refused before Call runs. SetCOLOR and SetPOINT
// depend on this, as they read through value in the call itself.
#define VK_DC_SETTER_PTR(Name, Type, Call)                                      \
  VK_API(int32_t) V_DC_##Name(DocCoreHandle h, const char* key, Type value) {   \
    return WithAttributesToChange(h, key, value, [&](CVKDocCoreAttributes& set) { return Call; }); \
  }
// Name serves twice: GetUINT32 makes the export V_DC_GetUINT32 and calls set.GetUINT32. Getters
// use plain WithAttributes because they add nothing to the document's pages.
#define VK_DC_GETTER(Name, Type)                                                \
  VK_API(int32_t) V_DC_##Name(DocCoreHandle h, const char* key, Type value) {   \
    return WithAttributes(h, key, value, [&](CVKDocCoreAttributes& set) { return set.Name(key, value); }); \
  }

// The last argument is pasted into the generated function as text, so it has to use the macro's
// own names set, key and value.
VK_DC_SETTER(SetUINT32, uint32_t, set.SetUINT32(key, value))
VK_DC_SETTER(SetUINT64, uint64_t, set.SetUINT64(key, value))
VK_DC_SETTER(SetINT32, int32_t, set.SetINT32(key, value))
VK_DC_SETTER(SetINT64, int64_t, set.SetINT64(key, value))
VK_DC_SETTER(SetFLOAT, float, set.SetFLOAT(key, value))
VK_DC_SETTER(SetDOUBLE, double, set.SetDOUBLE(key, value))
VK_DC_SETTER(SetBOOL, int32_t, set.SetBOOL(key, value))
VK_DC_SETTER_PTR(SetPOINTD, const double*, set.SetPOINTD(key, value))
VK_DC_SETTER_PTR(SetRECTD, const double*, set.SetRECTD(key, value))
VK_DC_SETTER_PTR(SetCOLOR, const DocCoreColor*, set.SetCOLOR(key, *value))
VK_DC_SETTER_PTR(SetMATRIX, const struct VK_MATRIX*, set.SetMATRIX(key, value))
VK_DC_SETTER_PTR(SetPOINT, const int32_t*, set.SetPOINT(key, value[0], value[1]))
VK_DC_SETTER_PTR(SetRECT, const int32_t*, set.SetRECT(key, value))
VK_DC_SETTER_PTR(SetSTRING, const char*, set.SetSTRING(key, value))
VK_DC_SETTER_PTR(SetBITMAP, const struct BITMAPHANDLE*, set.SetBITMAP(key, value))
VK_DC_SETTER_PTR(SetHTMLCOLOR, const char*, set.SetHTMLCOLOR(key, value))

VK_DC_GETTER(GetUINT32, uint32_t*)
VK_DC_GETTER(GetUINT64, uint64_t*)
VK_DC_GETTER(GetINT32, int32_t*)
VK_DC_GETTER(GetINT64, int64_t*)
VK_DC_GETTER(GetFLOAT, float*)
VK_DC_GETTER(GetDOUBLE, double*)
VK_DC_GETTER(GetBOOL, int32_t*)
VK_DC_GETTER(GetPOINTD, double*)
VK_DC_GETTER(GetRECTD, double*)
VK_DC_GETTER(GetCOLOR, DocCoreColor*)
VK_DC_GETTER(GetMATRIX, struct VK_MATRIX*)
VK_DC_GETTER(GetPOINT, int32_t*)
VK_DC_GETTER(GetRECT, int32_t*)

#undef VK_DC_SETTER
#undef VK_DC_SETTER_PTR
#undef VK_DC_GETTER

// ---- text, bytes, bitmaps, elements ----

VK_API(int32_t) V_DC_SetSTRINGLength(DocCoreHandle h, const char* key, const char* text, int32_t length) {
  return WithAttributesToChange(h, key, text, [&](CVKDocCoreAttributes& set) -> int32_t {
    // The length is signed in the exported interface, so a negative one is stopped before it
    // reaches the set.
    if (length < 0) return VK_ERR_INVALID_PARAMETER;
    return set.SetSTRINGLength(key, text, length);
  });
}

// The length leaves out the terminator, so V_DC_GetSTRING needs a buffer one byte larger: a text
// of 5 characters reports 5 and needs 6. A string attribute without text reports 0.
VK_API(int32_t) V_DC_GetSTRINGLength(DocCoreHandle h, const char* key, int32_t* length) {
  return WithAttributes(h, key, length, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(Lookup(set, key, DOCCORE_ATTR_STRING, &a));
    *length = a->value.text ? static_cast<int32_t>(a->value.text->size()) : 0;
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_GetSTRING(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize, int32_t* length) {
  return WithAttributes(h, key, buffer, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(Lookup(set, key, DOCCORE_ATTR_STRING, &a));
    uint64_t size = a->value.text ? a->value.text->size() : 0;
    // Text is never cut to fit: a buffer that is too small is refused and stays untouched. The
    // size is held in 64 bits, so adding 1 cannot wrap round.
    if (bufferSize == 0 || size + 1 > bufferSize) return VK_ERR_INVALID_PARAMETER;
    // Skipped for an empty text, because the text pointer may then be null.
    if (size) std::memcpy(buffer, a->value.text->data(), size);
    buffer[size] = 0;
    // The length is optional here, unlike the buffer.
    if (length) *length = static_cast<int32_t>(size);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_SetBLOB(DocCoreHandle h, const char* key, const void* bytes, int32_t count) {
  return WithAttributesToChange(h, key, bytes, [&](CVKDocCoreAttributes& set) -> int32_t {
    // As with strings, a negative count is refused before it reaches the set.
    if (count < 0) return VK_ERR_INVALID_PARAMETER;
    return set.SetBLOB(key, bytes, count);
  });
}

VK_API(int32_t) V_DC_GetBLOBSize(DocCoreHandle h, const char* key, int32_t* size) {
  return WithAttributes(h, key, size, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    // A key that holds another type, even a string, is refused and not read as bytes.
    VK_CHECK(Lookup(set, key, DOCCORE_ATTR_BLOB, &a));
    *size = a->value.blob ? static_cast<int32_t>(a->value.blob->size()) : 0;
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_GetBLOB(DocCoreHandle h, const char* key, void* buffer, uint32_t bufferSize, int32_t* size) {
  return WithAttributes(h, key, buffer, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(Lookup(set, key, DOCCORE_ATTR_BLOB, &a));
    uint64_t bytes = a->value.blob ? a->value.blob->size() : 0;
    // Bytes get no terminator, so a buffer of exactly the blob's size is enough: 16 bytes fit in
    // 16. An empty blob passes even with bufferSize 0, though the buffer pointer still has to be
    // non-null.
    if (bytes > bufferSize) return VK_ERR_INVALID_PARAMETER;
    if (bytes) std::memcpy(buffer, a->value.blob->data(), bytes);
    if (size) *size = static_cast<int32_t>(bytes);
    return VK_SUCCESS;
  });
}

// Hands out a separate copy that the caller releases with V_DC_FreeBITMAP, so later changes to the
// attribute do not affect it.
VK_API(int32_t) V_DC_GetBITMAP(DocCoreHandle h, const char* key, struct BITMAPHANDLE** bitmap) {
  return WithAttributes(h, key, bitmap, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(Lookup(set, key, DOCCORE_ATTR_BITMAP, &a));
    *bitmap = nullptr;
    const BITMAPHANDLE* stored = a->value.bitmap;
    // An attribute of this type may hold no bitmap. That is a success with a null result, so
    // callers test the pointer as well as the status.
    if (!stored) return VK_SUCCESS;
    // The stored structure may be smaller or larger than the one known here. Allocating the larger
    // of the two sizes leaves room for the copy and keeps each known field inside the block.
    uint32_t size = stored->uStructSize;
    auto* copy = static_cast<BITMAPHANDLE*>(
        V_LocalAllocInit(1, size < sizeof(BITMAPHANDLE) ? sizeof(BITMAPHANDLE) : size, VK_SRC));
    if (!copy) return VK_ERR_NO_MEMORY;
    int status = V_CopyBitmap(copy, const_cast<BITMAPHANDLE*>(stored), size, 0);
    // V_CopyBitmap reports success with a positive value, so 0 counts as a failure too. The output
    // is still null at this point, and only the new structure has to be released.
    if (status <= 0) {
      V_LocalFree(copy, VK_SRC);
      return status;
    }
    *bitmap = copy;
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_SetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle element) {
  // The key is passed twice because the element handle is not a required pointer. Whatever
  // DocCoreHandle_Get makes of it goes on to the set, which decides the outcome.
  return WithAttributesToChange(h, key, key, [&](CVKDocCoreAttributes& set) -> int32_t {
    return set.SetELEMENT(key, DocCoreHandle_Get(element));
  });
}

VK_API(int32_t) V_DC_GetELEMENT(DocCoreHandle h, const char* key, DocCoreHandle* element) {
  return WithAttributes(h, key, element, [&](CVKDocCoreAttributes& set) -> int32_t {
    V_SHARED_PTR<CVKDocCoreObject> object;
    int status = set.GetELEMENT(key, &object);
    // Turned into the status that the other checks in this layer use, so this one code never
    // reaches the caller as it is.
    if (status == VK_ERR_NULL_POINTER) status = VK_ERR_INVALID_PARAMETER;
    if (status != VK_SUCCESS) return status;
    // The attribute exists but refers to no element: success with a null handle.
    if (!object) {
      *element = nullptr;
      return VK_SUCCESS;
    }
    // Each call makes a new handle, which the caller has to delete.
    return DocCoreHandle_Store(object, element);
  });
}

VK_API(int32_t) V_DC_GetAttributeType(DocCoreHandle h, const char* key, int32_t* type) {
  return WithAttributes(h, key, type, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    // Uses the set's own lookup and not Lookup, because here each type is acceptable.
    VK_CHECK(set.GetAttribute(key, a));
    *type = static_cast<int32_t>(a->type);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_DeleteAttribute(DocCoreHandle h, const char* key) {
  // Goes through plain WithAttributes, without choosing the document's pages as the setters do.
  return WithAttributes(h, key, key, [&](CVKDocCoreAttributes& set) { return set.DeleteAttribute(key); });
}

VK_API(int32_t) V_DC_CopyAttributes(DocCoreHandle destination, DocCoreHandle source) {
  return VkGuard([&]() -> int32_t {
    // The caller's handles hold both sets through the call.
    const CVKDocCoreElement* from = source && source->object ? source->object->AsElement() : nullptr;
    if (!from) return VK_ERR_INVALID_PARAMETER;
    CVKDocCoreElement* to = destination && destination->object ? destination->object->AsElement() : nullptr;
    if (!to) return VK_ERR_INVALID_PARAMETER;
    // Copied attributes go on the destination's pages, since they belong to that document from now
    // on.
    VkObjectPages::Use pages(ChangePagesOf(*to));
    return to->CopyAttributes(*from);
  });
}

// ---- colour text ----

VK_API(int32_t) V_DC_GetHTMLCOLORLength(DocCoreHandle h, const char* key, int32_t* length) {
  return WithAttributes(h, key, length, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(set.GetAttribute(key, a));
    // Checked before the type, which is why Lookup is not used. Without a colour map even an
    // attribute of the wrong type reports VK_ERR_NULL_POINTER.
    if (!set.Context()->colors) return VK_ERR_NULL_POINTER;
    if (a->type != DOCCORE_ATTR_COLOR) return VK_ERR_INVALID_PARAMETER;
    std::string text;
    // The text is made anew on each call, here only to be measured. The length leaves out the
    // terminator.
    VK_CHECK(CVKDocCoreHTMLColorMap::FormatColor(a->value.color, &text));
    *length = static_cast<int32_t>(text.size());
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_GetHTMLCOLOR(DocCoreHandle h, const char* key, char* buffer, uint32_t bufferSize,
                                  int32_t* length) {
  return WithAttributes(h, key, buffer, [&](CVKDocCoreAttributes& set) -> int32_t {
    AttributePtr a;
    VK_CHECK(set.GetAttribute(key, a));
    // A zero bufferSize gives VK_ERR_NULL_POINTER here, whereas V_DC_GetSTRING answers the same
    // mistake with VK_ERR_INVALID_PARAMETER.
    if (bufferSize == 0 || !set.Context()->colors) return VK_ERR_NULL_POINTER;
    if (a->type != DOCCORE_ATTR_COLOR) return VK_ERR_INVALID_PARAMETER;
    std::string text;
    VK_CHECK(CVKDocCoreHTMLColorMap::FormatColor(a->value.color, &text));
    // The terminator needs room too: 7 characters take a bufferSize of 8. A shorter buffer is
    // refused without being written to.
    if (text.size() + 1 > bufferSize) return VK_ERR_INVALID_PARAMETER;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    if (length) *length = static_cast<int32_t>(text.size());
    return VK_SUCCESS;
  });
}

// ---- key iteration ----

VK_API(int32_t) V_DC_IterateAttributeKeys(DocCoreHandle element, DocCoreHandle* iterator) {
  return VkGuard([&]() -> int32_t {
    if (!iterator) return VK_ERR_INVALID_PARAMETER;
    // Takes a counted reference, unlike WithAttributes, because the iterator is built from a
    // shared pointer and lives on after this call.
    ElementPtr e = DocCoreHandle_GetElement(element);
    if (!e) return VK_ERR_INVALID_PARAMETER;
    auto it = CVKDocCoreAttributesIterator::New(std::static_pointer_cast<CVKDocCoreAttributes>(e));
    if (!it) return VK_ERR_NO_MEMORY;
    // The iterator is itself an object behind a handle and is released with V_DC_DeleteHandle. A
    // walk tests V_DC_MoreAttributeKeys, reads the key, then calls V_DC_NextAttributeKey.
    return DocCoreHandle_Store(it, iterator);
  });
}

VK_API(int32_t) V_DC_MoreAttributeKeys(DocCoreHandle iterator) {
  return VkGuard([&]() -> int32_t {
    auto it = DocCoreHandle_GetAttributesIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    // Three outcomes share the return value: 1 for more, 0 for the end and a negative status for a
    // bad handle. Loops should compare with 1, since -13 also counts as true in C.
    return it->More() ? 1 : 0;
  });
}

VK_API(int32_t) V_DC_NextAttributeKey(DocCoreHandle iterator) {
  return VkGuard([&]() -> int32_t {
    auto it = DocCoreHandle_GetAttributesIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    // The call reports success wherever the iterator then stands, so only V_DC_MoreAttributeKeys
    // tells whether a key is there.
    it->Next();
    return VK_SUCCESS;
  });
}

// Unlike V_DC_GetSTRINGLength, this count includes the terminator: a key of 2 characters reports
// 3. The result can be passed straight on as the bufferSize of V_DC_GetAttributeKey.
VK_API(int32_t) V_DC_GetAttributeKeyLength(DocCoreHandle iterator, int32_t* length) {
  return VkGuard([&]() -> int32_t {
    if (!length) return VK_ERR_INVALID_PARAMETER;
    auto it = DocCoreHandle_GetAttributesIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    std::string key;
    // Only the key is wanted, so null is passed in place of the second output.
    VK_CHECK(it->GetCurrent(&key, nullptr));
    *length = static_cast<int32_t>(key.size() + 1);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_GetAttributeKey(DocCoreHandle iterator, char* buffer, uint32_t bufferSize) {
  return VkGuard([&]() -> int32_t {
    if (!buffer) return VK_ERR_INVALID_PARAMETER;
    auto it = DocCoreHandle_GetAttributesIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    std::string key;
    VK_CHECK(it->GetCurrent(&key, nullptr));
    // Takes exactly the size that V_DC_GetAttributeKeyLength reports; one byte less is refused.
    if (bufferSize < key.size() + 1) return VK_ERR_INVALID_PARAMETER;
    std::memcpy(buffer, key.c_str(), key.size() + 1);
    return VK_SUCCESS;
  });
}

// ---- child iteration ----

VK_API(int32_t) V_DC_IterateElementChildren(DocCoreHandle element, DocCoreHandle* iterator) {
  return VkGuard([&]() -> int32_t {
    if (!iterator) return VK_ERR_INVALID_PARAMETER;
    // Works like the key iteration, with a counted reference to the parent element handed to the
    // iterator.
    ElementPtr e = DocCoreHandle_GetElement(element);
    if (!e) return VK_ERR_INVALID_PARAMETER;
    auto it = CVKDocCoreElementIterator::New(e);
    if (!it) return VK_ERR_NO_MEMORY;
    return DocCoreHandle_Store(it, iterator);
  });
}

VK_API(int32_t) V_DC_MoreElementChildren(DocCoreHandle iterator) {
  return VkGuard([&]() -> int32_t {
    auto it = DocCoreHandle_GetElementIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    // The same three outcomes as V_DC_MoreAttributeKeys: 1, 0 or a negative status.
    return it->More() ? 1 : 0;
  });
}

VK_API(int32_t) V_DC_NextElementChild(DocCoreHandle iterator) {
  return VkGuard([&]() -> int32_t {
    auto it = DocCoreHandle_GetElementIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    it->Next();
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_GetElementChild(DocCoreHandle iterator, DocCoreHandle* child) {
  return VkGuard([&]() -> int32_t {
    auto it = DocCoreHandle_GetElementIterator(iterator);
    if (!it) return VK_ERR_INVALID_PARAMETER;
    // The end is tested before the output pointer, so a finished iterator returns 0 even when
    // child is null, and child is not written.
    if (!it->More()) return 0;
    if (!child) return VK_ERR_INVALID_PARAMETER;
    // Does not move the iterator: calling twice gives two handles to the same child, each to be
    // deleted by the caller.
    return DocCoreHandle_Store(it->Current(), child);
  });
}

// ---- recording drawing engine and renderer ----

VK_API(int32_t) V_DC_CreateDrawEngineAlias(DocCoreHandle document, int32_t kind, DocCoreDrawEngine** engine) {
  return VkGuard([&]() -> int32_t {
    if (!engine || !document) return VK_ERR_INVALID_PARAMETER;
    // The document comes as a shared pointer, so it cannot go away while the engine is being
    // created.
    V_SHARED_PTR<CVKDocCoreDocument> doc = DocCoreHandle_GetDocument(document);
    if (!doc) return VK_ERR_INVALID_PARAMETER;
    // The engine is handed out as a plain pointer and not as a handle, so it is released with
    // V_DC_DestroyDrawEngine and not with V_DC_DeleteHandle.
    return CVKDocCoreDrawEngine::Create(doc, kind, engine);
  });
}

VK_API(int32_t) V_DC_CreateDrawEngine(DocCoreHandle document, DocCoreDrawEngine** engine) {
  // Needs no guard of its own, because the function it calls already runs inside one.
  return V_DC_CreateDrawEngineAlias(document, CVKDocCoreDrawEngine::kDefaultKind, engine);
}

VK_API(int32_t) V_DC_DestroyDrawEngine(DocCoreDrawEngine* engine) {
  return VkGuard([&]() -> int32_t {
    // The parameter has the base type, so it may point at some other kind of engine. The cast
    // gives null for those and for a null pointer, and the call then succeeds without deleting
    // anything.
    auto* recording = dynamic_cast<CVKDocCoreDrawEngine*>(engine);
    if (!recording) return VK_SUCCESS;
    // Set before the deletion, while the object still exists.
    recording->released = true;
    delete recording;
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DC_Render(DocCoreHandle renderer) {
  return VkGuard([&]() -> int32_t {
    // The shared pointer keeps the renderer alive until Render returns, even if its handle is
    // deleted in the meantime.
    V_SHARED_PTR<CVKDocCoreRenderer> object = DocCoreHandle_GetRenderer(renderer);
    if (!object) return VK_ERR_INVALID_PARAMETER;
    return object->Render();
  });
}

VK_API(int32_t) V_DC_DestroyRenderer(DocCoreHandle renderer) {
  return VkGuard([&]() -> int32_t {
    if (!renderer) return VK_SUCCESS;
    // A handle to something else is refused, so a document passed here by mistake keeps its
    // handle.
    if (!DocCoreHandle_GetRenderer(renderer)) return VK_ERR_INVALID_PARAMETER;
    DocCoreHandle_Delete(renderer);
    return VK_SUCCESS;
  });
}
