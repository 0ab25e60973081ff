/*
 * Builds the editable document as a tree of elements whose fields are keyed attributes and whose
 * collections are plain elements holding children. The Make builders here create an element in the
 * document's context, fill it and assign out as their last step, so a failed build leaves out
 * untouched and simply drops the partial element. Paragraphs, runs, tabs and images start from
 * copies of the default properties stored on the document itself, so InstallDefaultProps must run
 * before any of them is built; Create sees to that order. Sections, images and lists take their
 * ids from one counter on the document.
 */
#include "VKDocCoreEditDocument.h"

#include <cstdio>

#include "VKDocCoreOutput.h"

namespace {

// Alpha comes first in these initialisers, so {255, 0, 0, 0} is opaque black and the all-zero
// colour is fully transparent.
constexpr DocCoreColor kOpaqueBlack{255, 0, 0, 0};
constexpr DocCoreColor kOpaqueWhite{255, 255, 255, 255};
constexpr DocCoreColor kNoColor{0, 0, 0, 0};
constexpr DocCoreColor kLineGrey{255, 0x88, 0x88, 0x88};

}  // namespace

CVKDocCoreEditDocument::~CVKDocCoreEditDocument() = default;

// Gives an empty pointer if the document or any shared kind attribute cannot be allocated, so
// callers need to test just the result.
V_SHARED_PTR<CVKDocCoreEditDocument> CVKDocCoreEditDocument::New() {
  V_SHARED_PTR<CVKDocCoreEditDocument> doc = VkNewElementOf<CVKDocCoreEditDocument>(nullptr);
  if (!doc) return doc;
  // The slot index is the value itself. Five slots hold 0 to 4, enough for the largest block kind,
  // kBlockHorzLine = 4; a kind numbered 5 or more would still work, but through SetKind's slower
  // path.
  for (uint32_t value = 0; value < kSharedKinds; ++value) {
    AttributePtr kind = NewAttribute(VK_SRC);
    if (!kind) return {};
    kind->type = DOCCORE_ATTR_UINT32;
    kind->value.u32 = value;
    doc->kinds_[value] = std::move(kind);
  }
  return doc;
}

// Puts the document's ready-made attribute into the element when there is one for this value.
// Larger values, or a document whose slots were not filled by New, fall back to an attribute set
// under the key's name.
int CVKDocCoreEditDocument::SetKind(CVKDocCoreElement& element, DocCoreFixedKey key, uint32_t value) const {
  if (value < kSharedKinds && kinds_[value]) return element.SetAttribute(key, kinds_[value]);
  return element.SetUINT32(CVKDocCoreAtomTable::FixedKeyName(key), value);
}

// Increments before formatting, so the first id is "1", which Create spends on its initial
// section. Ids stay distinct across sections, images and lists until the 32-bit counter wraps.
std::string CVKDocCoreEditDocument::NextId() {
  ++idCounter_;
  return std::to_string(idCounter_);
}

int CVKDocCoreEditDocument::NewElement(ElementPtr* out) const {
  *out = NewElementSharingContext(*this);
  return *out ? VK_SUCCESS : VK_ERR_NO_MEMORY;
}

// A collection has no type of its own: its items are the element's children, not attributes.
int CVKDocCoreEditDocument::NewCollection(ElementPtr* out) const { return NewElement(out); }

// The owner receives the collection while it is still empty. Both hold the same object, so a
// caller can go on filling it through out. A caller that passes no out just gets the collection
// attached.
int CVKDocCoreEditDocument::NewCollectionOn(CVKDocCoreElement& owner, const char* key, ElementPtr* out) const {
  ElementPtr collection;
  VK_CHECK(NewCollection(&collection));
  VK_CHECK(owner.SetELEMENT(key, collection));
  if (out) *out = collection;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::NewCollectionOn(CVKDocCoreElement& owner, DocCoreFixedKey key) const {
  ElementPtr collection;
  VK_CHECK(NewCollection(&collection));
  return owner.SetELEMENT(key, collection);
}

// When the lookup fails out is left alone, but when the stored object is not an element the failed
// cast sets it to null.
int CVKDocCoreEditDocument::GetCollection(const CVKDocCoreElement& owner, const char* key, ElementPtr* out) {
  V_SHARED_PTR<CVKDocCoreObject> object;
  int status = owner.GetELEMENT(key, &object);
  if (status != VK_SUCCESS) return status;
  *out = std::dynamic_pointer_cast<CVKDocCoreElement>(object);
  return *out ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

// Avoids reference counting on paths run for every new paragraph or run. The pointer is good only
// as long as the owner keeps this attribute, so do not hold it across a change to that key.
int CVKDocCoreEditDocument::PeekCollection(const CVKDocCoreElement& owner, DocCoreFixedKey key,
                                           CVKDocCoreElement** out) {
  const CVKDocCoreAttribute* a = owner.PeekFixed(key);
  if (!a) return VK_ERR_ATTRIBUTE_ABSENT;
  if (a->type != DOCCORE_ATTR_ELEMENT) return VK_ERR_INVALID_PARAMETER;
  *out = a->value.element && *a->value.element ? (*a->value.element)->AsElement() : nullptr;
  return *out ? VK_SUCCESS : VK_ERR_INVALID_PARAMETER;
}

// The collection must already be there: a missing one is reported as VK_ERR_ATTRIBUTE_ABSENT, not
// created.
int CVKDocCoreEditDocument::AppendTo(CVKDocCoreElement& owner, DocCoreFixedKey key, const ElementPtr& child) {
  CVKDocCoreElement* collection = nullptr;
  VK_CHECK(PeekCollection(owner, key, &collection));
  return collection->AppendChild(child);
}

// ---- property elements ----

int CVKDocCoreEditDocument::MakeTextProps(ElementPtr* out) const {
  ElementPtr e;
  VK_CHECK(NewElement(&e));
  VK_CHECK(e->SetCOLOR("_color", kOpaqueBlack));
  VK_CHECK(e->SetUINT32("_fontSize", 11));
  VK_CHECK(e->SetBOOL("_bold", 0));
  VK_CHECK(e->SetCOLOR("_highlightColor", kNoColor));
  VK_CHECK(e->SetBOOL("_italic", 0));
  VK_CHECK(e->SetSTRING("_fontFamily", "Arial"));
  VK_CHECK(e->SetUINT32("_strikethrough", 0));
  VK_CHECK(e->SetUINT32("_script", 0));
  VK_CHECK(e->SetUINT32("_underline", 0));
  *out = e;
  return VK_SUCCESS;
}

// Nine more values, given to paragraphs on top of the text ones. No key occurs in both sets, so
// neither copy overwrites the other.
int CVKDocCoreEditDocument::MakeParagraphProps(ElementPtr* out) const {
  ElementPtr e;
  VK_CHECK(NewElement(&e));
  VK_CHECK(e->SetUINT32("_alignment", 0));
  VK_CHECK(e->SetDOUBLE("_spaceBefore", 6));
  VK_CHECK(e->SetDOUBLE("_lineSpacing", 1));
  VK_CHECK(e->SetDOUBLE("_firstLineIndent", 0));
  VK_CHECK(e->SetDOUBLE("_rightIndent", 0));
  VK_CHECK(e->SetDOUBLE("_leftIndent", 0));
  VK_CHECK(e->SetDOUBLE("_spaceAfter", 6));
  VK_CHECK(e->SetUINT32("_listLevel", 0));
  VK_CHECK(e->SetSTRING("listId", ""));
  *out = e;
  return VK_SUCCESS;
}

// Neither builder reads the stored defaults, which is why this can run on a document that has none
// yet.
int CVKDocCoreEditDocument::InstallDefaultProps() {
  ElementPtr text, paragraph;
  VK_CHECK(MakeTextProps(&text));
  VK_CHECK(SetELEMENT(kKeyDefaultTextProps, text));
  VK_CHECK(MakeParagraphProps(&paragraph));
  return SetELEMENT(kKeyDefaultParaProps, paragraph);
}

// Copies the text defaults and, for paragraphs, the paragraph defaults as well. Fails with
// VK_ERR_ATTRIBUTE_ABSENT on a document where they were not installed.
int CVKDocCoreEditDocument::CopyDefaults(CVKDocCoreElement& element, bool paragraphProps) const {
  // The document holds its defaults through the copy.
  CVKDocCoreElement* defaults = nullptr;
  VK_CHECK(PeekCollection(*this, kKeyDefaultTextProps, &defaults));
  // The size is remembered for the next MakeRoomForDefaults. Relaxed order is enough because it is
  // a capacity hint and no other data depends on seeing it.
  textDefaultsSize_.store(defaults->Entries().size(), std::memory_order_relaxed);
  VK_CHECK(element.CopyAttributes(*defaults));
  if (!paragraphProps) return VK_SUCCESS;
  VK_CHECK(PeekCollection(*this, kKeyDefaultParaProps, &defaults));
  paraDefaultsSize_.store(defaults->Entries().size(), std::memory_order_relaxed);
  return element.CopyAttributes(*defaults);
}

// With the built-in defaults a paragraph asks for 4 + 9 + 9 = 22 entries and a run for 2 + 9 = 11.
// Until the first copy the remembered sizes are 0, so the first element reserves room just for its
// own keys and grows during the copy.
int CVKDocCoreEditDocument::MakeRoomForDefaults(CVKDocCoreElement& element, bool paragraphProps, size_t own) const {
  size_t count = own + textDefaultsSize_.load(std::memory_order_relaxed);
  if (paragraphProps) count += paraDefaultsSize_.load(std::memory_order_relaxed);
  return element.ReserveExactly(count);
}

// ---- document and sections ----

int CVKDocCoreEditDocument::Create(V_SHARED_PTR<CVKDocCoreEditDocument>* out) {
  auto doc = New();
  if (!doc) return VK_ERR_NO_MEMORY;
  VK_CHECK(doc->SetSTRING("version", "1.0"));
  VK_CHECK(doc->InstallDefaultProps());
  ElementPtr main, section;
  VK_CHECK(doc->NewCollection(&main));
  VK_CHECK(doc->MakeSection(&section));
  VK_CHECK(main->AppendChild(section));
  VK_CHECK(doc->SetELEMENT("main", main));
  VK_CHECK(doc->NewCollectionOn(*doc, kKeyLists));
  *out = doc;
  return VK_SUCCESS;
}

// Each marginal has its own lists and content collections, separate from those of the document and
// the section body.
int CVKDocCoreEditDocument::MakeMarginal(uint32_t kind, uint32_t position, ElementPtr* out) const {
  ElementPtr m;
  VK_CHECK(NewElement(&m));
  VK_CHECK(SetKind(*m, kKeyType, kind));
  VK_CHECK(m->SetUINT32("position", position));
  VK_CHECK(NewCollectionOn(*m, kKeyLists));
  VK_CHECK(NewCollectionOn(*m, kKeyContent));
  *out = m;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::MakeSection(ElementPtr* out) {
  ElementPtr s;
  VK_CHECK(NewElement(&s));
  VK_CHECK(SetKind(*s, kKeyType, kTypeBlock));
  VK_CHECK(SetKind(*s, kKeyBlockType, kBlockSection));
  VK_CHECK(s->SetCOLOR("_color", kOpaqueWhite));
  VK_CHECK(s->SetDOUBLE("_width", 8.5));
  VK_CHECK(s->SetDOUBLE("_height", 11));
  VK_CHECK(s->SetUINT32("_orientation", 0));
  VK_CHECK(s->SetDOUBLE("_marginTop", 1));
  VK_CHECK(s->SetDOUBLE("_marginBottom", 1));
  VK_CHECK(s->SetDOUBLE("_marginLeft", 1));
  VK_CHECK(s->SetDOUBLE("_marginRight", 1));
  VK_CHECK(s->SetDOUBLE("_headerWhitespace", 0.5));
  VK_CHECK(s->SetDOUBLE("_footerWhitespace", 0.5));
  VK_CHECK(s->SetUINT32("_activeMarginal", 0));
  ElementPtr marginals;
  VK_CHECK(NewCollection(&marginals));
  // Makes all 2 x 3 = 6 combinations, in the order kind * 3 + position, so kind 1 at position 2 is
  // the last. ClearSectionContent loops over the same ranges and fails if one is missing, so
  // change both together.
  for (uint32_t kind = 0; kind < 2; ++kind) {
    for (uint32_t position = 0; position < 3; ++position) {
      ElementPtr m;
      VK_CHECK(MakeMarginal(kind, position, &m));
      VK_CHECK(marginals->AppendChild(m));
    }
  }
  VK_CHECK(s->SetELEMENT("marginals", marginals));
  VK_CHECK(NewCollectionOn(*s, kKeyContent));
  // Taking the id this late means that a build failing earlier uses up no number.
  VK_CHECK(s->SetSTRING("id", NextId()));
  *out = s;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::SectionCount(uint32_t* count) const {
  ElementPtr main;
  VK_CHECK(GetCollection(*this, "main", &main));
  *count = static_cast<uint32_t>(main->ChildItems().size());
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::GetSection(uint32_t index, ElementPtr* out) const {
  ElementPtr main;
  int status = GetCollection(*this, "main", &main);
  // A wrongly typed "main" keeps its own error; every other failure is reported like an index out
  // of range, as an absent section.
  if (status != VK_SUCCESS) return status == VK_ERR_INVALID_PARAMETER ? status : VK_ERR_ATTRIBUTE_ABSENT;
  const auto& items = main->ChildItems();
  // Must precede the advance, since stepping past the end is undefined. With two sections, index 2
  // stops here.
  if (index >= items.size()) return VK_ERR_ATTRIBUTE_ABSENT;
  auto it = items.begin();
  std::advance(it, index);
  *out = *it;
  return VK_SUCCESS;
}

// Matches on the stored type and position, not on the place in the list, so the order of marginals
// does not matter. A marginal lacking either value ends the search with that error.
int CVKDocCoreEditDocument::FindMarginal(const CVKDocCoreElement& section, int32_t kind, int32_t position,
                                         ElementPtr* out) {
  ElementPtr marginals;
  VK_CHECK(GetCollection(section, "marginals", &marginals));
  for (const ElementPtr& m : marginals->ChildItems()) {
    uint32_t type = 0, place = 0;
    VK_CHECK(m->GetUINT32("type", &type));
    VK_CHECK(m->GetUINT32("position", &place));
    // The casts turn a negative argument into a huge number, for example -1 into 4294967295, which
    // matches nothing MakeSection stores and so ends as absent.
    if (type == static_cast<uint32_t>(kind) && place == static_cast<uint32_t>(position)) {
      *out = m;
      return VK_SUCCESS;
    }
  }
  return VK_ERR_ATTRIBUTE_ABSENT;
}

// Empties the six marginals first and the body last. It stops at the first error, and what was
// cleared before that stays cleared.
int CVKDocCoreEditDocument::ClearSectionContent(const CVKDocCoreElement& section) const {
  for (int32_t kind = 0; kind < 2; ++kind) {
    for (int32_t position = 0; position < 3; ++position) {
      ElementPtr m, lists, content;
      VK_CHECK(FindMarginal(section, kind, position, &m));
      VK_CHECK(GetCollection(*m, "lists", &lists));
      VK_CHECK(GetCollection(*m, "content", &content));
      // Just the children go; the collection elements stay attached, so later appends still find
      // them.
      lists->RemoveAllChildren();
      content->RemoveAllChildren();
    }
  }
  ElementPtr content;
  VK_CHECK(GetCollection(section, "content", &content));
  content->RemoveAllChildren();
  return VK_SUCCESS;
}

// ---- blocks and inline objects ----

int CVKDocCoreEditDocument::MakeParagraph(ElementPtr* out) const {
  ElementPtr p;
  VK_CHECK(NewElement(&p));
  // Four own keys: type, block type, stops and content. Reserving must come before the first value
  // is stored to spare a reallocation; update the number when adding a key.
  VK_CHECK(MakeRoomForDefaults(*p, true, 4));
  VK_CHECK(SetKind(*p, kKeyType, kTypeBlock));
  VK_CHECK(SetKind(*p, kKeyBlockType, kBlockParagraph));
  VK_CHECK(CopyDefaults(*p, true));
  VK_CHECK(NewCollectionOn(*p, kKeyStops));
  VK_CHECK(NewCollectionOn(*p, kKeyContent));
  *out = p;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::MakeTextRun(const char* text, size_t length, ElementPtr* out) const {
  ElementPtr r;
  VK_CHECK(NewElement(&r));
  // Two own keys: type and text.
  VK_CHECK(MakeRoomForDefaults(*r, false, 2));
  VK_CHECK(SetKind(*r, kKeyType, kTypeTextRun));
  VK_CHECK(CopyDefaults(*r, false));
  // The length is narrowed to int32_t, so it has to fit in that range.
  VK_CHECK(r->SetSTRINGLength(kKeyText, text, static_cast<int32_t>(length)));
  *out = r;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::MakeTab(ElementPtr* out) const {
  ElementPtr t;
  VK_CHECK(NewElement(&t));
  VK_CHECK(SetKind(*t, kKeyType, kTypeObject));
  // Object type 0 marks a tab and 1 an image; both are small enough to use the shared attributes.
  VK_CHECK(SetKind(*t, kKeyObjectType, 0));
  VK_CHECK(CopyDefaults(*t, false));
  VK_CHECK(t->SetDOUBLE("_width", 0.5));
  *out = t;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::MakeImage(const char* url, int32_t style, int32_t flags, double x, double y,
                                      double width, double height, ElementPtr* out) {
  ElementPtr i;
  VK_CHECK(NewElement(&i));
  VK_CHECK(SetKind(*i, kKeyType, kTypeObject));
  VK_CHECK(SetKind(*i, kKeyObjectType, 1));
  VK_CHECK(CopyDefaults(*i, false));
  VK_CHECK(i->SetSTRING("_imageUrl", url));
  VK_CHECK(i->SetUINT32("_flags", static_cast<uint32_t>(flags)));
  VK_CHECK(i->SetDOUBLE("_x", x));
  VK_CHECK(i->SetDOUBLE("_y", y));
  VK_CHECK(i->SetDOUBLE("_width", width));
  VK_CHECK(i->SetDOUBLE("_height", height));
  VK_CHECK(i->SetUINT32("_style", static_cast<uint32_t>(style)));
  // An image keeps its id under "_id", whereas sections and lists use "id", so a lookup by id must
  // use the right key.
  VK_CHECK(i->SetSTRING("_id", NextId()));
  *out = i;
  return VK_SUCCESS;
}

// Carries neither content nor text defaults, so code walking blocks must check the block type
// before asking for a content collection.
int CVKDocCoreEditDocument::MakePageBreak(ElementPtr* out) const {
  ElementPtr b;
  VK_CHECK(NewElement(&b));
  VK_CHECK(SetKind(*b, kKeyType, kTypeBlock));
  VK_CHECK(SetKind(*b, kKeyBlockType, kBlockPageBreak));
  *out = b;
  return VK_SUCCESS;
}

int CVKDocCoreEditDocument::MakeHorzLine(ElementPtr* out) const {
  ElementPtr l;
  VK_CHECK(NewElement(&l));
  VK_CHECK(SetKind(*l, kKeyType, kTypeBlock));
  VK_CHECK(SetKind(*l, kKeyBlockType, kBlockHorzLine));
  VK_CHECK(l->SetCOLOR("_color", kLineGrey));
  VK_CHECK(l->SetDOUBLE("_width", 1));
  VK_CHECK(l->SetDOUBLE("_marginTop", 0.16));
  VK_CHECK(l->SetDOUBLE("_marginBottom", 0.05));
  VK_CHECK(l->SetDOUBLE("_lineHeight", 1.15));
  *out = l;
  return VK_SUCCESS;
}

// ---- lists and tab stops ----

int CVKDocCoreEditDocument::MakeList(int32_t preset, ElementPtr* out) {
  ElementPtr list;
  VK_CHECK(NewElement(&list));
  VK_CHECK(list->SetUINT32("_listPreset", static_cast<uint32_t>(preset)));
  VK_CHECK(list->SetSTRING("id", NextId()));
  ElementPtr levels;
  VK_CHECK(NewCollection(&levels));
  // Nine levels, numbered 0 to 8, each holding nothing but its number at this point.
  for (uint32_t i = 0; i < 9; ++i) {
    ElementPtr level;
    VK_CHECK(NewElement(&level));
    VK_CHECK(level->SetUINT32("level", i));
    VK_CHECK(levels->AppendChild(level));
  }
  VK_CHECK(list->SetELEMENT("levels", levels));
  *out = list;
  return VK_SUCCESS;
}

// Ties the paragraph to the list by id string, not by pointer, so the list must already have its
// id.
int CVKDocCoreEditDocument::SetParagraphList(CVKDocCoreElement& paragraph, const CVKDocCoreElement& list,
                                             int32_t level) {
  std::string id;
  VK_CHECK(list.GetSTRING("id", &id));
  VK_CHECK(paragraph.SetSTRING("listId", id));
  VK_CHECK(paragraph.SetUINT32("_listLevel", static_cast<uint32_t>(level)));
  // The negative value hangs the first line to the left of the rest. The left indent grows by 0.5
  // a level: level 0 gives 0.5 and level 2 gives 1.5, replacing the zeros from the defaults.
  VK_CHECK(paragraph.SetDOUBLE("_firstLineIndent", -0.25));
  return paragraph.SetDOUBLE("_leftIndent", level * 0.5 + 0.5);
}

// Like a list, the stop belongs to no paragraph until it is appended to a stops collection.
int CVKDocCoreEditDocument::MakeStop(double position, ElementPtr* out) const {
  ElementPtr stop;
  VK_CHECK(NewElement(&stop));
  VK_CHECK(stop->SetDOUBLE("left", position));
  *out = stop;
  return VK_SUCCESS;
}
