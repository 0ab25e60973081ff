// The editable document: sections, marginals, paragraphs, runs, lists, tab
// stops and tables as an element tree with fixed keys, and its builders.
#ifndef VKDOCCORE_EDITDOCUMENT_H
#define VKDOCCORE_EDITDOCUMENT_H

#include <string>
#include <atomic>
#include <unordered_map>

#include "VKDocCoreElement.h"

class CVKDocCoreEditDocumentOutput;

// Keys of the element kinds, values of "type" and "blockType".
enum : uint32_t { kTypeTextRun = 0, kTypeBlock = 1, kTypeObject = 2 };
enum : uint32_t { kBlockParagraph = 0, kBlockSection = 1, kBlockTable = 2, kBlockPageBreak = 3, kBlockHorzLine = 4 };

class CVKDocCoreEditDocument : public CVKDocCoreElement {
 public:
  ~CVKDocCoreEditDocument() override;

  // A document with a fresh context and no attributes.
  static V_SHARED_PTR<CVKDocCoreEditDocument> New();
  // The document of V_DCE_CreateDocument: defaults, one section, no lists.
  static int Create(V_SHARED_PTR<CVKDocCoreEditDocument>* out);

  std::string NextId();

  int NewElement(ElementPtr* out) const;
  int NewCollection(ElementPtr* out) const;
  int NewCollectionOn(CVKDocCoreElement& owner, const char* key, ElementPtr* out = nullptr) const;
  int NewCollectionOn(CVKDocCoreElement& owner, DocCoreFixedKey key) const;
  // The ELEMENT under key: -1860 when missing, -13 of another type or empty.
  static int GetCollection(const CVKDocCoreElement& owner, const char* key, ElementPtr* out);
  // The same without taking a reference: the owner holds it.
  static int PeekCollection(const CVKDocCoreElement& owner, DocCoreFixedKey key, CVKDocCoreElement** out);
  static int AppendTo(CVKDocCoreElement& owner, DocCoreFixedKey key, const ElementPtr& child);

  int MakeTextProps(ElementPtr* out) const;
  int MakeParagraphProps(ElementPtr* out) const;
  int InstallDefaultProps();
  int MakeSection(ElementPtr* out);
  int MakeParagraph(ElementPtr* out) const;
  int MakeTextRun(const char* text, size_t length, ElementPtr* out) const;
  int MakeTab(ElementPtr* out) const;
  int MakeImage(const char* url, int32_t style, int32_t flags, double x, double y, double width, double height,
                ElementPtr* out);
  int MakePageBreak(ElementPtr* out) const;
  int MakeHorzLine(ElementPtr* out) const;
  int MakeList(int32_t preset, ElementPtr* out);
  int MakeStop(double position, ElementPtr* out) const;
  int MakeTable(int32_t rows, int32_t columns, ElementPtr* out);

  int SectionCount(uint32_t* count) const;
  int GetSection(uint32_t index, ElementPtr* out) const;
  static int FindMarginal(const CVKDocCoreElement& section, int32_t kind, int32_t position, ElementPtr* out);
  int ClearSectionContent(const CVKDocCoreElement& section) const;
  static int SetParagraphList(CVKDocCoreElement& paragraph, const CVKDocCoreElement& list, int32_t level);

  // Stores a kind value ("type", "blockType", "objectType"): the small ones
  // share one attribute per document, as values are never changed in place.
  int SetKind(CVKDocCoreElement& element, DocCoreFixedKey key, uint32_t value) const;

  // Segmented output state.
  uint32_t segmentCount = 0;
  V_SHARED_PTR<CVKDocCoreEditDocumentOutput> segmentSink;
  std::unordered_map<uint64_t, uint32_t> contentFlags;

 private:
  static constexpr uint32_t kSharedKinds = 5;
  // How many values the defaults held when last copied.
  mutable std::atomic<size_t> textDefaultsSize_{0};
  mutable std::atomic<size_t> paraDefaultsSize_{0};

  int CopyDefaults(CVKDocCoreElement& element, bool paragraphProps) const;
  // Room in a new element for the defaults CopyDefaults last gave and for
  // own keys, so its values mostly take one allocation (a hint only).
  int MakeRoomForDefaults(CVKDocCoreElement& element, bool paragraphProps, size_t own) const;
  int MakeMarginal(uint32_t kind, uint32_t position, ElementPtr* out) const;

  uint32_t idCounter_ = 0;
  AttributePtr kinds_[kSharedKinds];  // made with the document, then only read
};

using EditDocumentPtr = V_SHARED_PTR<CVKDocCoreEditDocument>;

#endif
