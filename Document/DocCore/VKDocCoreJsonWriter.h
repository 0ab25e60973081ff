// The export walk: editable-document elements to their JSON text, with the
// content rule that adds empty paragraphs before some blocks.
#ifndef VKDOCCORE_JSONWRITER_H
#define VKDOCCORE_JSONWRITER_H

#include <string>
#include <string_view>
#include <vector>

#include "VKDocCoreEditDocument.h"
#include "VKDocCoreJsonText.h"

class CVKDocCoreJsonWriter {
 public:
  CVKDocCoreJsonWriter(CVKDocCoreEditDocument& doc, std::string& out) : doc_(doc), out_(out) {}

  // The whole form: {"version":...,"main":[...],"lists":[...]}.
  int WriteDocument();
  // The whole form left in the writer's own buffer, for a sink that takes it
  // from Written(): a large export is not copied into the string first.
  int WriteDocumentUnfinished();
  std::string_view Written() const { return std::string_view(out_.data() ? out_.data() : "", out_.size()); }
  // One object of the segmented form; number is the segment's number.
  int WriteSegment(uint32_t number);
  // Takes the text written so far between top-level blocks once a chunk has
  // filled, so an unfinished write never holds a large document's whole text;
  // Written() is then only the rest. A failed drain ends the write.
  using Drain = int (*)(void* context, const char* bytes, size_t length);
  void SetDrain(Drain drain, void* context) {
    drain_ = drain;
    drainContext_ = context;
  }

 private:
  int WriteAttributesJson(const CVKDocCoreElement& element);
  int WriteBlockJson(const CVKDocCoreElement& block, bool sectionAttributes = true);
  int WriteBlockContentJson(const CVKDocCoreElement& container);
  int WriteListsJson(const CVKDocCoreElement& owner);
  int WriteMain(bool sectionAttributes);
  int WriteInline(const CVKDocCoreElement& item);
  int WriteMarginal(const CVKDocCoreElement& marginal);
  int WriteCell(const CVKDocCoreElement& cell);
  int WriteList(const CVKDocCoreElement& list);
  int WriteEmptyParagraph();
  // The fixed keys the walk reads, looked up once per atom table.
  enum Key : uint8_t {
    kKeyType, kKeyBlockType, kKeyListId, kKeyStops, kKeyContent, kKeyLeft, kKeyText, kKeyObjectType,
    kKeyMarginals, kKeyId, kKeyRows, kKeyColumns, kKeyCells, kKeyPosition, kKeyLists, kKeyColSpan,
    kKeyRowSpan, kKeyStatus, kKeyPoint, kKeyLinkPoint, kKeyLevels, kKeyLevel, kKeyVersion, kKeyMain,
    kKeyCount
  };
  // The value under key, or null when absent; statuses as the typed getters.
  const CVKDocCoreAttribute* Peek(const CVKDocCoreElement& element, Key key);
  int GetUint(const CVKDocCoreElement& element, Key key, uint32_t* value);
  int GetText(const CVKDocCoreElement& element, Key key, const std::string** value);
  int GetPoint(const CVKDocCoreElement& element, Key key, int32_t* value);
  int GetReal(const CVKDocCoreElement& element, Key key, double* value);
  // A collection element, held by its owner for the walk.
  int Collection(const CVKDocCoreElement& owner, Key key, const CVKDocCoreElement** out);
  int WriteStringMember(const CVKDocCoreElement& element, Key key, const char* member);
  int WriteUintMember(const CVKDocCoreElement& element, Key key, const char* member);
  // Inline for the tails already made: the walk asks once per attribute.
  const std::string* KeyTail(const CVKDocCoreAtomTable& atoms, size_t slot) {
    if (&atoms == tailAtoms_ && slot < keyTails_.size()) {
      const std::string& tail = keyTails_[slot];
      if (!tail.empty()) return tail[0] == ',' ? &tail : nullptr;
    }
    return MakeKeyTail(atoms, slot);
  }
  const std::string* MakeKeyTail(const CVKDocCoreAtomTable& atoms, size_t slot);
  int DrainIfFull();

  CVKDocCoreEditDocument& doc_;
  vkjson::Out out_;  // into the caller's string when WriteDocument or WriteSegment returns
  std::string emptyParagraph_;  // text of the rule's paragraph, made once per walk
  const CVKDocCoreAtomTable* tailAtoms_ = nullptr;  // the table keyTails_ names
  std::vector<std::string> keyTails_;               // by string slot; empty: not made yet
  // An attribute's text up to its key, `{"type":...,"value":...`, for the
  // fixed-size types, by type and value bits: shared values recur often.
  struct ValueText {
    uint64_t bits;
    uint32_t type;  // 0: empty
    uint32_t length;
    char text[64];  // copied whole, so the copy has a constant size
  };
  static constexpr size_t kValueTexts = 256;
  // Writes the attribute's text up to its key, or returns false for the
  // types the table does not hold.
  bool WriteValueText(const CVKDocCoreAttribute& a);
  std::vector<ValueText> valueTexts_;
  std::string colorText_;
  const CVKDocCoreAtomTable* keyAtoms_ = nullptr;  // the table keyAtom_ holds atoms of
  uint32_t keyAtom_[kKeyCount] = {};                // 0: not known yet
  Drain drain_ = nullptr;
  void* drainContext_ = nullptr;
};

#endif
