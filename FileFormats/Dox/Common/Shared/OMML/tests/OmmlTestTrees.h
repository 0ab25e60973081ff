// Builders of math element trees for the tests: records come from the same
// kernel allocator and initialisers the reader uses.
#ifndef VK_OMML_TEST_TREES_H
#define VK_OMML_TEST_TREES_H

#include <cstring>
#include <string>

#include "OMML/DrawOMML.h"
#include "vkexport.h"

namespace omml_test {

inline OmmlParser DefaultTemplate() {
  OmmlParser parser;
  OmmlMathProps_Init(&parser);
  return parser;
}

template <class T>
T* NewRecord() {
  // Records must come from this allocator because FreeZone gives them back through OmmlFreeList
  // and OmmlRelease.
  return static_cast<T*>(OmmlAlloc(sizeof(T), VK_SRC));
}

inline OmmlElementList* AddRun(OmmlElementList* list, const std::string& text,
                               const OmmlParser& parser = DefaultTemplate()) {
  auto* run = NewRecord<OmmlRun>();
  parser.InitElementBase(&run->base);
  OmmlMathRunProps_Init(&run->props);
  OmmlRun_SetText(run, text.data(), text.size());
  OmmlElementList_Append(list, run, kOmmlRun);
  return list;
}

// The list must not be empty and its last element must be a run, as neither the index nor the cast
// is checked.
inline OmmlRun* LastRun(OmmlElementList* list) {
  return static_cast<OmmlRun*>(list->items[list->count - 1].element);
}

// A new list holding one run.
inline OmmlElementList* RunList(const std::string& text) {
  return AddRun(OmmlNewList(), text);
}

inline void FillInline(OmmlElementList* list, const std::string& text) { AddRun(list, text); }

// The zone borrows the engine, which must outlive it. No picture loader is set here, so symbol
// pictures stay unpainted until a test sets one.
inline OmmlZone* NewZone(vkdrw::Engine* engine, double dpi = 150.0, int inlineMath = 0) {
  auto* zone = NewRecord<OmmlZone>();
  zone->mathProps = DefaultTemplate();
  zone->root = OmmlNewList();
  zone->dpi = dpi;
  zone->outputDpi = dpi;
  zone->inlineMath = inlineMath;
  zone->measureEngine = engine;
  return zone;
}

inline void FreeZone(OmmlZone* zone) {
  if (!zone) return;
  OmmlFreeList(zone->root);
  OmmlRelease(zone);
}

// The list stores an untyped pointer, so kind must match T. The element is freed with the list;
// the returned pointer only lets the test go on editing it.
template <class T>
T* Append(OmmlElementList* list, int32_t kind, T* element) {
  OmmlElementList_Append(list, element, kind);
  return element;
}

}  // namespace omml_test

#endif
