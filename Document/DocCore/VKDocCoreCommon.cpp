/*
 * Makes, opens and deletes the handles through which callers hold document-core objects. A handle
 * is a tracked record that shares ownership of its object, and the getters turn it back into a
 * shared pointer of the class wanted. That pointer is empty for a null handle or an object of
 * another class, and it keeps the object alive after the handle is deleted.
 */
#include "VKDocCoreCommon.h"

#include "VKDocCoreEditDocument.h"
#include "VKDocCoreElement.h"

DocCoreHandle DocCoreHandle_New(const V_SHARED_PTR<CVKDocCoreObject>& object) {
  if (!object) return nullptr;
  return VkNewTracked<_DocCoreHandle>(VK_SRC, _DocCoreHandle{object});
}

void DocCoreHandle_Delete(DocCoreHandle handle) { VkDeleteTracked(handle); }

V_SHARED_PTR<CVKDocCoreObject> DocCoreHandle_Get(DocCoreHandle handle) {
  return handle ? handle->object : V_SHARED_PTR<CVKDocCoreObject>();
}

int DocCoreHandle_Store(const V_SHARED_PTR<CVKDocCoreObject>& object, DocCoreHandle* out) {
  DocCoreHandle handle = DocCoreHandle_New(object);
  // An empty object also yields a null handle, so a failed VkNewShared result can be passed
  // straight in and is reported as short memory.
  if (!handle) return VK_ERR_NO_MEMORY;
  *out = handle;
  return VK_SUCCESS;
}

template <class T>
static V_SHARED_PTR<T> Cast(DocCoreHandle handle) {
  if (!handle || !handle->object) return {};
  return std::dynamic_pointer_cast<T>(handle->object);
}

// Elements are the only objects that carry attributes.
V_SHARED_PTR<CVKDocCoreAttributes> DocCoreHandle_GetAttributes(DocCoreHandle handle) {
  CVKDocCoreElement* element = handle && handle->object ? handle->object->AsElement() : nullptr;
  if (!element) return {};
  // The aliasing constructor shares the count of handle->object while pointing at its attributes
  // part, so no second owner arises.
  return V_SHARED_PTR<CVKDocCoreAttributes>(handle->object, static_cast<CVKDocCoreAttributes*>(element));
}
V_SHARED_PTR<CVKDocCoreElement> DocCoreHandle_GetElement(DocCoreHandle handle) {
  CVKDocCoreElement* element = handle && handle->object ? handle->object->AsElement() : nullptr;
  if (!element) return {};
  return V_SHARED_PTR<CVKDocCoreElement>(handle->object, element);
}
V_SHARED_PTR<CVKDocCoreDocument> DocCoreHandle_GetDocument(DocCoreHandle handle) {
  return Cast<CVKDocCoreDocument>(handle);
}
V_SHARED_PTR<CVKDocCoreEditDocument> DocCoreHandle_GetEditDocument(DocCoreHandle handle) {
  return Cast<CVKDocCoreEditDocument>(handle);
}
V_SHARED_PTR<CVKDocCoreAttributesIterator> DocCoreHandle_GetAttributesIterator(DocCoreHandle handle) {
  return Cast<CVKDocCoreAttributesIterator>(handle);
}
V_SHARED_PTR<CVKDocCoreElementIterator> DocCoreHandle_GetElementIterator(DocCoreHandle handle) {
  return Cast<CVKDocCoreElementIterator>(handle);
}
