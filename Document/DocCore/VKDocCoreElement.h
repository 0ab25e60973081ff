// Elements (attribute sets with ordered children), the plain document root
// and the iterators over an element's keys and children.
#ifndef VKDOCCORE_ELEMENT_H
#define VKDOCCORE_ELEMENT_H

#include <list>

#include "VKDocCoreAttribute.h"

class CVKDocCoreElement;
using ElementPtr = V_SHARED_PTR<CVKDocCoreElement>;

// An element's children; an import makes the list's nodes on its pages.
using ElementList = std::list<ElementPtr, VkBlockAllocator<ElementPtr>>;

class CVKDocCoreChildList {
 public:
  virtual ~CVKDocCoreChildList() = default;
  ElementList items;
};
using ChildListPtr = V_SHARED_PTR<CVKDocCoreChildList>;

class CVKDocCoreElement : public CVKDocCoreObject, public CVKDocCoreAttributes {
 public:
  CVKDocCoreElement() = default;  // use NewElement: Init must run
  ~CVKDocCoreElement() override;
  CVKDocCoreElement* AsElement() final { return this; }

  // Empty context: the element starts a new document with its own context.
  static ElementPtr NewElement(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context);
  static ElementPtr NewElementSharingContext(const CVKDocCoreElement& element);

  int SetELEMENT(const char* key, const ElementPtr& element);
  int SetELEMENT(DocCoreFixedKey key, const ElementPtr& element);
  // Appends child to this element's child list and makes this its parent.
  int AppendChild(const ElementPtr& child);
  // The same, taking over the caller's reference.
  int AppendChild(ElementPtr&& child);
  void RemoveAllChildren();

  // Stores wide text as UTF-8 STRING values.
  int SetWideSTRING(const char* key, const wchar_t* text);
  int SetWideText(const wchar_t* text, int32_t count);

  // The child list is made on first use: most elements never have children.
  const ElementList& ChildItems() const;
  int EnsureChildren();
  const ChildListPtr& Children() const { return children_; }
  CVKDocCoreElement* Parent() const { return parent_; }
  uint64_t Serial() const { return serial_; }

 protected:
  // Creates or shares the context: 1 or -1.
  int Init(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context);

  template <class T>
  friend V_SHARED_PTR<T> VkNewElementOf(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context);

  ChildListPtr children_;
  CVKDocCoreElement* parent_ = nullptr;  // not a reference: a held child may outlive it
  uint64_t serial_ = 0;
};

// Allocates, initialises and tracks an element of class T; empty when memory is short.
template <class T>
V_SHARED_PTR<T> VkNewElementOf(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context) {
  V_SHARED_PTR<T> element = VkNewShared<T>(VK_SRC);
  if (!element || element->Init(context) != VK_SUCCESS) return {};
  return element;
}

class CVKDocCoreDocument : public CVKDocCoreElement {
 public:
  ~CVKDocCoreDocument() override { extra_.reset(); }
  static V_SHARED_PTR<CVKDocCoreDocument> New();

 private:
  ChildListPtr extra_;  // kept for layout; nothing fills it
};

class CVKDocCoreAttributesIterator : public CVKDocCoreObject {
 public:
  static V_SHARED_PTR<CVKDocCoreAttributesIterator> New(const V_SHARED_PTR<CVKDocCoreAttributes>& set);
  bool More() const { return position_ != 0; }
  void Next();
  // -13 at the end or on a key deleted since (the iteration then ends).
  int GetCurrent(std::string* key, AttributePtr* attribute);

 private:
  // The first stored atom after atom p (0 = from the start), or 0.
  uint32_t Following(uint32_t p) const;

  V_SHARED_PTR<CVKDocCoreAttributes> set_;
  uint32_t position_ = 0;  // the current atom
};

class CVKDocCoreElementIterator : public CVKDocCoreObject {
 public:
  static V_SHARED_PTR<CVKDocCoreElementIterator> New(const ElementPtr& element);
  bool More() const { return list_ && position_ != list_->items.end(); }
  void Next() {
    if (More()) ++position_;
  }
  ElementPtr Current() const { return More() ? *position_ : ElementPtr(); }

 private:
  ElementPtr element_;
  ChildListPtr list_;
  ElementList::iterator position_;
};

#endif
