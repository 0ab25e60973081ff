/*
 * Manages the nodes of the element tree: their context, serial number, child list and link to the
 * parent, plus the iterators over keys and children. Child lists are made on first need and owned
 * through shared pointers, while the parent link is a plain pointer that owns nothing. The key
 * iterator remembers an atom and looks it up afresh at each step; the child iterator shares the
 * list it walks.
 */
#include "VKDocCoreElement.h"

#include <algorithm>
#include <atomic>


namespace {
std::atomic<uint64_t> g_nextSerial{0};
}

CVKDocCoreElement::~CVKDocCoreElement() {
  // Child list first, then (in the base) context, integer slots, string slots.
  children_.reset();
}

// A null context means the element gets a fresh one of its own; otherwise it joins the one given.
int CVKDocCoreElement::Init(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context) {
  context_ = context ? context : CVKDocCoreAttributesContext::New();
  if (!context_) return VK_ERR_NO_MEMORY;
  // Serials are unique across the process, starting at 0. Relaxed order suffices as only the
  // number's uniqueness matters.
  serial_ = g_nextSerial.fetch_add(1, std::memory_order_relaxed);
  return VK_SUCCESS;
}

ElementPtr CVKDocCoreElement::NewElement(const V_SHARED_PTR<CVKDocCoreAttributesContext>& context) {
  return VkNewElementOf<CVKDocCoreElement>(context);
}

ElementPtr CVKDocCoreElement::NewElementSharingContext(const CVKDocCoreElement& element) {
  return VkNewElementOf<CVKDocCoreElement>(element.context_);
}

int CVKDocCoreElement::SetELEMENT(const char* key, const ElementPtr& element) {
  return CVKDocCoreAttributes::SetELEMENT(key, std::static_pointer_cast<CVKDocCoreObject>(element));
}
int CVKDocCoreElement::SetELEMENT(DocCoreFixedKey key, const ElementPtr& element) {
  return CVKDocCoreAttributes::SetELEMENT(key, std::static_pointer_cast<CVKDocCoreObject>(element));
}

// Lets callers loop over a childless element without allocating a list. Do not keep the reference
// across RemoveAllChildren, which drops the list.
const ElementList& CVKDocCoreElement::ChildItems() const {
  static const ElementList kNone;
  return children_ ? children_->items : kNone;
}

int CVKDocCoreElement::EnsureChildren() {
  if (!children_) children_ = VkNewShared<CVKDocCoreChildList>(VK_SRC);
  return children_ ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

int CVKDocCoreElement::AppendChild(const ElementPtr& child) {
  if (!child) return VK_ERR_INVALID_PARAMETER;
  VK_CHECK(EnsureChildren());
  try {
    children_->items.push_back(child);
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  // Set after the insertion has succeeded, so a failed append leaves the child's parent as it was.
  child->parent_ = this;
  return VK_SUCCESS;
}

int CVKDocCoreElement::AppendChild(ElementPtr&& child) {
  if (!child) return VK_ERR_INVALID_PARAMETER;
  VK_CHECK(EnsureChildren());
  // Taken before the move, because child is empty once the list has it.
  CVKDocCoreElement* appended = child.get();
  try {
    children_->items.push_back(std::move(child));  // a failed node allocation leaves child as it was
  } catch (...) {
    return VK_ERR_NO_MEMORY;
  }
  appended->parent_ = this;
  return VK_SUCCESS;
}

void CVKDocCoreElement::RemoveAllChildren() {
  if (!children_) return;
  // A child appended to a second element points to that one as parent. Clearing the first must
  // then leave the link alone, hence the test.
  for (const ElementPtr& child : children_->items)
    if (child->parent_ == this) child->parent_ = nullptr;
  // Iterators still walking the old list keep it, and its nodes, alive.
  children_.reset();
}

V_SHARED_PTR<CVKDocCoreDocument> CVKDocCoreDocument::New() {
  V_SHARED_PTR<CVKDocCoreDocument> document = VkNewElementOf<CVKDocCoreDocument>(nullptr);
  if (!document) return {};
  // Unlike the child list, this one is made up front, so a document that New returns has it.
  document->extra_ = VkNewShared<CVKDocCoreChildList>(VK_SRC);
  if (!document->extra_) return {};
  return document;
}

// ---- key iterator ----

V_SHARED_PTR<CVKDocCoreAttributesIterator> CVKDocCoreAttributesIterator::New(
    const V_SHARED_PTR<CVKDocCoreAttributes>& set) {
  auto iterator = VkNewShared<CVKDocCoreAttributesIterator>(VK_SRC);
  if (!iterator) return {};
  iterator->set_ = set;
  // Needs set_ to be in place already. Atom 0 serves as the end mark, so searching after 0 finds
  // the first key, or stays at the end for an empty set.
  iterator->position_ = iterator->Following(0);
  return iterator;
}

// Finds the smallest atom greater than p, which relies on the entries being sorted by atom. With
// atoms 3, 7 and 9, 3 leads to 7 and 9 leads to 0. Keeping an atom instead of an index lets the
// set change between steps.
uint32_t CVKDocCoreAttributesIterator::Following(uint32_t p) const {
  const AttributeEntries& entries = set_->Entries();
  auto at = std::upper_bound(entries.begin(), entries.end(), p,
                             [](uint32_t a, const AtomValue& v) { return a < v.atom; });
  return at == entries.end() ? 0 : at->atom;
}

void CVKDocCoreAttributesIterator::Next() {
  // Without the test, a finished iterator would start again at the first key.
  if (position_ != 0) position_ = Following(position_);
}

int CVKDocCoreAttributesIterator::GetCurrent(std::string* key, AttributePtr* attribute) {
  if (position_ == 0) return VK_ERR_INVALID_PARAMETER;
  AttributePtr found;
  if (set_->GetAttributeByAtom(position_, found) != VK_SUCCESS) {
    // The key was removed since the last step; the iteration ends here instead of skipping to the
    // next one.
    position_ = 0;
    return VK_ERR_INVALID_PARAMETER;
  }
  if (key) *key = set_->Atoms().GetAtomName(position_);
  if (attribute) *attribute = std::move(found);
  return VK_SUCCESS;
}

// ---- child iterator ----

V_SHARED_PTR<CVKDocCoreElementIterator> CVKDocCoreElementIterator::New(const ElementPtr& element) {
  // Forces a list into being even for a leaf, since the iterator needs one to share and to take
  // begin() from.
  if (element->EnsureChildren() != VK_SUCCESS) return {};
  auto iterator = VkNewShared<CVKDocCoreElementIterator>(VK_SRC);
  if (!iterator) return {};
  iterator->element_ = element;
  // Children appended later go into this same list and are still reached, until RemoveAllChildren
  // detaches it from the element.
  iterator->list_ = element->Children();
  iterator->position_ = iterator->list_->items.begin();
  return iterator;
}
