/*
 * Builds a document tree through a handle-based engine and exports it as JSON, either to a file or
 * in segments through a callback. Init and Bind must come before BeginDocument, and EndDocument
 * writes the result. An element is created detached, given its attributes and then appended to a
 * container chosen from the open table, the open header or footer, or the section. A running size
 * estimate decides when a finished paragraph triggers a segment. Engine calls signal success with
 * a positive status, so zero counts as failure too. Formatting that repeats is cached as prepared
 * attribute sets and copied.
 */
#include "DocBuilder.h"

#include <cstring>
#include <limits>
#include <new>

#include "KernelAlloc.h"
#include "vkdoccore.h"
#include "vkkrn_memory.h"
#include "vkstatus.h"

namespace doc_builder_detail {

// The host record's documented chunk size when it leaves the field at 0.
constexpr int64_t kDefaultSegmentSize = 32768;

// Fixed JSON costs per element, so segments can be cut without measuring.
constexpr int64_t kDocumentCost = 566;
constexpr int64_t kParagraphCost = 873;
constexpr int64_t kTextPropsCost = 483;
constexpr int64_t kMarginalCost = 925;
constexpr int64_t kPictureCost = 432;

// The two prefixes are 18 and 26 characters long. Both must stay well below the 64 bytes that
// kMaxUriBytes holds back, because PlaceImage limits only the encoded part and relies on that
// reserve for the prefix and the terminating zero.
constexpr char kImagePrefix[] = "data:image;base64,";
constexpr char kSvgPrefix[] = "data:image/svg+xml;base64,";

// The document core takes texts with 32-bit lengths.
constexpr uint64_t kMaxUriBytes = static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) - 64;

// The packed value holds red in its lowest byte, then green, blue and alpha. For example
// 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF and alpha 0. The cast to unsigned keeps the
// shifts free of sign extension when the top bit is set.
DocCoreColor ToDocCoreColor(int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  DocCoreColor colour;
  colour.alpha = static_cast<uint8_t>(v >> 24);
  colour.red = static_cast<uint8_t>(v & 0xFF);
  colour.green = static_cast<uint8_t>((v >> 8) & 0xFF);
  colour.blue = static_cast<uint8_t>((v >> 16) & 0xFF);
  return colour;
}

// Codes count from 1, so the table is read at code - 1. Codes 3, 4 and 11 all become 3, codes 5 to
// 10 become 0, and anything outside 1 to 11, including 0, falls back to 0 as well.
uint32_t ExportAlignment(uint32_t code) {
  static const uint32_t kMap[11] = {1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 3};
  return code >= 1 && code <= 11 ? kMap[code - 1] : 0;
}

// 4 characters per started group of 3 bytes, plus the terminating zero.
uint64_t EncodedSize(uint64_t count) { return 4 * ((count + 2) / 3) + 1; }

// Rows follow the writing order top, left, bottom, right, and the columns are colour, style and
// size. kBorderRecordIndex must keep the same row order, since SetCellProps and WriteCellProps use
// one side number for both tables.
const char* const kBorderKeys[4][3] = {
    {"_border-top-color", "_border-top-style", "_border-top-size"},
    {"_border-left-color", "_border-left-style", "_border-left-size"},
    {"_border-bottom-color", "_border-bottom-style", "_border-bottom-size"},
    {"_border-right-color", "_border-right-style", "_border-right-size"},
};
// The record lists borders top, bottom, left, right; they are written top, left, bottom, right.
const int kBorderRecordIndex[4] = {0, 2, 1, 3};

}  // namespace doc_builder_detail

namespace doc_builder_detail {
// The block was registered with the kernel resource array when it was allocated, so it is taken
// out of there before the memory goes. No destructors run here: callers must have destroyed the
// entries first, or their table handles would leak.
void ReleaseTableBlock(DocBuilderTableEntry* block) {
  V_ResourceRemove(kKernelResourceArray, block, VK_SRC);
  V_LocalFree(block, VK_SRC);
}
}  // namespace doc_builder_detail

// ---- CVKDocCoreAutoHandle ---------------------------------------------------------

CVKDocCoreAutoHandle::~CVKDocCoreAutoHandle() { Release(); }

// Calling this repeatedly is harmless, because the handle is cleared after deletion. The engine
// pointer stays set, and a handle is deleted through the engine that it was stored with, not
// through the builder's current record.
void CVKDocCoreAutoHandle::Release() {
  if (handle_ && engine_) engine_->DeleteHandle(handle_);
  handle_ = nullptr;
}

// The old handle is deleted before the engine is replaced, so that it goes back to the engine it
// came from.
void CVKDocCoreAutoHandle::Reset(vkdoccore::DocCoreEngine* engine, _DocCoreHandle* handle) {
  Release();
  engine_ = engine;
  handle_ = handle;
}

// Returns the slot's address for an engine call to fill in. The previous handle is already gone
// when that call starts, so a call that fails without writing leaves the slot empty rather than
// holding the old element.
_DocCoreHandle** CVKDocCoreAutoHandle::Out(vkdoccore::DocCoreEngine* engine) {
  Release();
  engine_ = engine;
  return &handle_;
}

// ---- Lifecycle --------------------------------------------------------------------

vkdoccore::DocCoreEngine* DocCoreBuilder::engine() const {
  return record_ ? static_cast<vkdoccore::DocCoreEngine*>(record_->Engine) : nullptr;
}

// Release must run before the fields are reset, because it still needs the table block and its
// capacity to destroy the entries. The list ids are set to -1, which SelectList reads as a free
// slot. Bind has to follow, since the record is cleared here and engine() returns null without
// one.
void DocCoreBuilder::Init() {
  Release();
  for (int32_t& id : listIds_) id = -1;
  listCount_ = 0;
  currentList_ = -1;
  inMarginal_ = 0;
  currentTable_ = -1;
  cellRow_ = cellColumn_ = -1;
  firstSection_ = 1;
  record_ = nullptr;
  estimate_ = 0;
  segmentSize_ = 0;
  segmented_ = 0;
  leftOffset_ = rightOffset_ = 0;
  for (double& v : firstMargins_) v = 0;
}

int32_t DocCoreBuilder::Bind(DocCoreOutputRecord* record) {
  if (!record || !record->Engine) return VK_ERR_NULL_POINTER;
  // A size of 0 is the record's documented default, not "no segments".
  const int64_t size = record->ChunkSize;
  // Segments need both a callback and a size that is not negative. A callback with size -1
  // therefore selects plain file output, and the next check then demands an output file. A
  // callback with size 0 gives segments of 32768.
  const bool segmented = record->Callback != nullptr && size >= 0;
  if (!segmented && !record->OutputFile) return VK_ERR_NULL_POINTER;
  record_ = record;
  segmented_ = segmented ? 1 : 0;
  segmentSize_ = size > 0 ? size : doc_builder_detail::kDefaultSegmentSize;
  return VK_SUCCESS;
}

// A null marker means there is nothing to begin and counts as success. Otherwise everything cached
// for the previous document is dropped before the new one is created, because those handles were
// made through the old document.
int32_t DocCoreBuilder::BeginDocument(const void* marker) {
  if (!marker) return VK_SUCCESS;
  vkdoccore::DocCoreEngine* e = engine();
  if (!e) return VK_ERR_NO_OUTPUT;
  section_.Release();
  ReleaseTextProps();  // made for the old document's names
  ReleaseShapes();
  ReleaseCell();
  int32_t st = e->CreateDocument(document_.Out(e));
  if (st <= 0) return st;
  // Index 0 is the one section that body content, headers and footers, and page settings all go
  // through, so it is fetched once and held.
  st = e->GetSection(document_.get(), 0, section_.Out(e));
  if (st <= 0) return st;
  // The segment callback is attached before any content is added, so that EndParagraph and
  // EndTable can already write segments while the document is being built.
  if (segmented_) {
    st = e->CreateSegmentedJSONCallback(document_.get(), record_);
    if (st <= 0) return st;
  }
  estimate_ += doc_builder_detail::kDocumentCost;
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::EndDocument() {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  int32_t result = VK_SUCCESS;
  if (segmented_) {
    const int32_t written = e->WriteSegmentedJSON(document_.get());
    // Closing is attempted even when the last write failed. If both fail, the status of the write
    // is the one returned, since it came first.
    const int32_t closed = e->CloseSegmentedJSON(document_.get());
    result = written <= 0 ? written : closed <= 0 ? closed : VK_SUCCESS;
  } else {
    const int32_t st = e->ExportJSON(document_.get(), record_->OutputFile);
    if (st <= 0) return st;
  }
  // The table entries are not needed after the export. The document and section handles stay held
  // until Release or the next BeginDocument.
  FreeTableList();
  return result;
}

// Handles go in reverse order of dependence: table entries and the cached cell, lists, attribute
// sets, the working paragraph, the header or footer, the section, and the document last, because
// the others were obtained through it.
void DocCoreBuilder::Release() {
  FreeTableList();
  for (int i = kDocBuilderListSlots - 1; i >= 0; --i) lists_[i].Release();
  ReleaseTextProps();
  ReleaseShapes();
  paragraph_.Release();
  marginal_.Release();
  section_.Release();
  document_.Release();
}

// ---- Sections ---------------------------------------------------------------------

int32_t DocCoreBuilder::SetSectionProps(const DocBuilderPageSetup* setup) {
  if (!setup) return VK_SUCCESS;
  if (firstSection_) {
    vkdoccore::DocCoreEngine* e = engine();
    if (!e || !section_) return VK_ERR_INVALID_PARAMETER;
    // Bit 1 stands for a title page and bit 0 for marginalFlag, so a title page with the flag set
    // writes 3.
    const uint32_t active = (setup->titlePage ? 2u : 0u) + (marginalFlag ? 1u : 0u);
    int32_t st = e->SetUINT32(section_.get(), "_activeMarginal", active);
    if (st <= 0) return st;
    // White is left unwritten even when it was set explicitly.
    if (pageColorSet && pageColor != 0xFFFFFF) {
      const DocCoreColor colour = doc_builder_detail::ToDocCoreColor(pageColor);
      st = e->SetCOLOR(section_.get(), "_color", &colour);
      if (st <= 0) return st;
    }
    st = SetPageSetup(setup);
    if (st <= 0) return st;
    // Kept as the reference for later sections, which are expressed as differences from these
    // margins.
    firstMargins_[0] = setup->marginTop;
    firstMargins_[1] = setup->marginBottom;
    firstMargins_[2] = setup->marginLeft;
    firstMargins_[3] = setup->marginRight;
    firstMargins_[4] = setup->gutter;
  } else {
    // The document core has one section: later sections only shift indents.
    leftOffset_ = setup->marginLeft - firstMargins_[2];
    rightOffset_ = setup->marginRight - firstMargins_[3];
  }
  // Cleared only after the first section was written in full. If a step above fails, the next call
  // is still treated as the first section.
  firstSection_ = 0;
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::SetPageSetup(const DocBuilderPageSetup* setup) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !section_) return VK_ERR_INVALID_PARAMETER;
  if (!setup) return VK_SUCCESS;
  _DocCoreHandle* s = section_.get();
  int32_t st = VK_SUCCESS;
  // A landscape page is stored with its short side as the width plus an orientation flag. A page
  // of 842 by 595 is written as _width 595, _height 842 and _orientation 1. A square page takes
  // the other branch and gets no flag.
  if (setup->width > setup->height) {
    if (setup->height > 0 && (st = e->SetDOUBLE(s, "_width", setup->height)) <= 0) return st;
    if (setup->width > 0 && (st = e->SetDOUBLE(s, "_height", setup->width)) <= 0) return st;
    if ((st = e->SetUINT32(s, "_orientation", 1)) <= 0) return st;
  } else {
    if (setup->width > 0 && (st = e->SetDOUBLE(s, "_width", setup->width)) <= 0) return st;
    if (setup->height > 0 && (st = e->SetDOUBLE(s, "_height", setup->height)) <= 0) return st;
  }
  const struct {
    const char* key;
    double value;
  } lengths[] = {{"_marginTop", setup->marginTop},           {"_marginLeft", setup->marginLeft},
                 {"_marginBottom", setup->marginBottom},     {"_marginRight", setup->marginRight},
                 {"_headerWhitespace", setup->headerDistance}, {"_footerWhitespace", setup->footerDistance}};
  for (const auto& length : lengths) {
    // A negative length means "not given" and is skipped, while 0 is a real value and is written.
    // The widths and heights above differ in that they must be greater than 0.
    if (length.value >= 0 && (st = e->SetDOUBLE(s, length.key, length.value)) <= 0) return st;
  }
  return VK_SUCCESS;
}

// ---- Paragraphs and runs ----------------------------------------------------------

int32_t DocCoreBuilder::Create(CreateOperation create, CVKDocCoreAutoHandle& slot) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  return (e->*create)(document_.get(), slot.Out(e));
}

// Replaces the working paragraph. The new one is not part of the document until EndParagraph
// appends it; text and pictures can be added to it before that.
int32_t DocCoreBuilder::NewParagraph() {
  const int32_t st = Create(&vkdoccore::DocCoreEngine::CreateParagraph, paragraph_);
  if (st <= 0) return st;
  estimate_ += doc_builder_detail::kParagraphCost;
  return VK_SUCCESS;
}

// Stores the target cell in the entry of the open table, where CurrentContainer finds it when
// EndParagraph places the paragraph. With no table open the indices are ignored and an ordinary
// paragraph is created.
int32_t DocCoreBuilder::NewCellParagraph(int32_t tableIndex, int32_t row, int32_t column) {
  if (currentTable_ >= 0 && currentTable_ < tableCount_) {
    DocBuilderTableEntry& entry = tables_[currentTable_];
    entry.targetRow = row;
    entry.targetColumn = column;
    entry.targetTable = tableIndex;
  }
  return NewParagraph();
}

int32_t DocCoreBuilder::SetParagraphProps(const DocBuilderParagraph* p) {
  if (!p) return VK_SUCCESS;
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !paragraph_) return VK_ERR_NO_OUTPUT;
  _DocCoreHandle* para = paragraph_.get();
  int32_t st;
  // The list goes first: its indents give way to the record's below.
  if (p->listFlag && p->listLevel <= 8) {
    if ((st = SelectList(p->listId, p->listType)) <= 0) return st;
    // A negative level still selects the list but leaves the paragraph out of it. The paragraph
    // also stays out when no list could be selected so far.
    if (currentList_ >= 0 && p->listLevel >= 0) {
      st = e->SetParagraphList(document_.get(), para, lists_[currentList_].get(), p->listLevel);
      if (st <= 0) return st;
    }
  }
  DocBuilderParagraphKey key;
  // ApplyShape compares keys byte by byte, so padding between the fields must be zero. Without
  // this, equal records could look different and the cache would miss.
  std::memset(&key, 0, sizeof key);
  key.alignment = doc_builder_detail::ExportAlignment(p->alignment);
  key.spaceAfter = p->spaceAfter;
  key.spaceBefore = p->spaceBefore;
  double line = p->lineSpacing;
  if (!(line >= 1)) line = 1;  // NaN too
  if (line > 100) line = 100;
  key.lineSpacing = line;
  double left = p->indents.left, right = p->indents.right;
  // Inside a table the section shift is left out of the paragraph's indents, since
  // SetTableAlignment puts it on the table itself.
  if (currentTable_ == -1) {
    left += leftOffset_;
    right += rightOffset_;
  }
  key.rightIndent = right;
  // A hanging indent moves the whole paragraph in and pulls the first line back. With left 36 and
  // hanging 18 the paragraph gets a left indent of 54 and a first line indent of -18, so the first
  // line starts at 36.
  if (p->indents.kind == 2) {
    key.leftIndent = left + p->indents.hanging;
    key.firstLineIndent = -p->indents.hanging;
  } else {
    key.leftIndent = left;
    key.firstLineIndent = p->indents.firstLine;
  }
  if ((st = ApplyShape(paragraphShapes_, para, key, &DocCoreBuilder::WriteParagraphProps)) <= 0) return st;
  // The count comes from the record and is forced into 0 to kDocBuilderMaxTabs, so that the loop
  // cannot read past the array of tabs.
  const int32_t tabs = p->tabCount < 0 ? 0 : p->tabCount > kDocBuilderMaxTabs ? kDocBuilderMaxTabs : p->tabCount;
  for (int32_t i = 0; i < tabs; ++i) {
    CVKDocCoreAutoHandle stop;
    // A tab stop that fails ends the loop but not the paragraph: the stops added so far stay and
    // the method still returns success.
    if (e->CreateStop(document_.get(), stop.Out(e), p->tabs[i] + leftOffset_) <= 0) break;
    if (e->AppendToStops(document_.get(), para, stop.get()) <= 0) break;
  }
  return VK_SUCCESS;
}

// The element may be the paragraph itself or a prepared set that ApplyShape copies from later. For
// that reason it writes every field of the key and reads nothing from the builder's current state.
int32_t DocCoreBuilder::WriteParagraphProps(_DocCoreHandle* para, const DocBuilderParagraphKey& key) {
  vkdoccore::DocCoreEngine* e = engine();
  int32_t st;
  if ((st = e->SetUINT32(para, "_alignment", key.alignment)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_spaceAfter", key.spaceAfter)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_spaceBefore", key.spaceBefore)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_lineSpacing", key.lineSpacing)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_leftIndent", key.leftIndent)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_rightIndent", key.rightIndent)) <= 0) return st;
  if ((st = e->SetDOUBLE(para, "_firstLineIndent", key.firstLineIndent)) <= 0) return st;
  return VK_SUCCESS;
}

// Supplies an element without attributes to serve as a container for a prepared set. It is made as
// a stop and its "left" attribute is removed, so that CopyAttributes does not carry a stray "left"
// into a cell or paragraph. On failure the slot is emptied, which ApplyShape takes as "no prepared
// set".
int32_t DocCoreBuilder::NewBareProps(CVKDocCoreAutoHandle& slot) {
  vkdoccore::DocCoreEngine* e = engine();
  // A stop is an element with one attribute of its own.
  int32_t st = e->CreateStop(document_.get(), slot.Out(e), 0);
  if (st > 0) st = e->DeleteAttribute(slot.get(), "left");
  if (st <= 0) slot.Release();
  return st;
}

// Cache of the last used formats, with used as a time stamp and 0 marking an empty slot. The first
// sight of a key writes the attributes directly, the second builds a prepared set and copies it,
// and later ones only copy. Key must be plain data whose padding was zeroed, because it is
// compared and stored as raw bytes.
template <class Key>
int32_t DocCoreBuilder::ApplyShape(DocBuilderShapeEntry<Key>* entries, _DocCoreHandle* element, const Key& key,
                                   int32_t (DocCoreBuilder::*write)(_DocCoreHandle*, const Key&)) {
  vkdoccore::DocCoreEngine* e = engine();
  DocBuilderShapeEntry<Key>* slot = &entries[0];
  for (int32_t i = 0; i < kDocBuilderShapeSlots; ++i) {
    DocBuilderShapeEntry<Key>& entry = entries[i];
    if (entry.used && std::memcmp(&entry.key, &key, sizeof key) == 0) {
      entry.used = ++shapeClock_;
      // Seen once before: worth a prepared set now.
      if (!entry.props && NewBareProps(entry.props) > 0 && (this->*write)(entry.props.get(), key) <= 0)
        entry.props.Release();
      if (entry.props) return e->CopyAttributes(element, entry.props.get());
      // Reached when the prepared set could not be built. The element still gets its attributes
      // one by one, so a failure in the cache alone does not fail the call.
      return (this->*write)(element, key);
    }
    if (entry.used < slot->used) slot = &entry;  // the least recently used, or an empty one
  }
  // A record seen for the first time is written directly: one-off records cost no extra element.
  slot->props.Release();
  std::memcpy(&slot->key, &key, sizeof key);
  slot->used = ++shapeClock_;
  return (this->*write)(element, key);
}

// Setting used to 0 is what empties a slot. Releasing the prepared set alone would leave the key
// matching, and it would then count as already seen.
void DocCoreBuilder::ReleaseShapes() {
  for (auto& entry : cellShapes_) {
    entry.props.Release();
    entry.used = 0;
  }
  for (auto& entry : paragraphShapes_) {
    entry.props.Release();
    entry.used = 0;
  }
}

// props_ only borrows a handle from bareProps_ or a kept slot, so it is cleared before its owner
// is released.
void DocCoreBuilder::ReleaseTextProps() {
  props_ = nullptr;
  propsKind_ = kPropsNone;
  bareProps_.Release();
  for (DocBuilderPropsEntry& entry : kept_) {
    entry.props.Release();
    entry.used = 0;
  }
}

// Starts a run format from nothing. One blank object is created per document and reused, since
// SetTextProps writes to slots in kept_ and not to this one. Marking the kind as bare also stops
// SetTextProps from inheriting values of the format used before.
int32_t DocCoreBuilder::NewTextProps() {
  if (!bareProps_ || !document_) {
    props_ = nullptr;
    propsKind_ = kPropsNone;
    const int32_t st = Create(&vkdoccore::DocCoreEngine::CreateTextProps, bareProps_);
    if (st <= 0) return st;
  }
  props_ = bareProps_.get();
  propsKind_ = kPropsBare;
  estimate_ += doc_builder_detail::kTextPropsCost;
  return VK_SUCCESS;
}

namespace doc_builder_detail {

void MakePropsKey(const DocBuilderTextProps& run, DocBuilderPropsKey* key) {
  key->size = static_cast<int32_t>(run.size);
  key->bold = run.bold ? 1 : 0;
  key->italic = run.italic ? 1 : 0;
  key->underline = run.underline ? 1 : 0;
  // Strike keeps 0 and 2, and any other value becomes 1. Script swaps its codes on the next line:
  // 2 becomes 1, and any other value except 0 becomes 2.
  key->strike = run.strike == 0 ? 0 : run.strike == 2 ? 2 : 1;
  key->script = run.script == 0 ? 0 : run.script == 2 ? 1 : 2;
  // A colour value of 0 counts as not set, so the run then gets no _color attribute or keeps the
  // one it is laid over.
  key->colorSet = run.color ? 1 : 0;
  key->color = run.color;
  key->highlighted = 0;
  key->highlight = 0;
  // An explicit highlight wins over shading. Shading is used as the highlight only when its kind
  // is 1; other kinds are ignored.
  if (run.highlight) {
    key->highlighted = 1;
    key->highlight = run.highlightColor;
  } else if (run.shadingKind == 1) {
    key->highlighted = 1;
    key->highlight = run.shadingColor;
  }
  // Texts held in the record need not be terminated.
  std::memcpy(key->family, run.family, kDocBuilderFamilyCapacity);
  key->family[kDocBuilderFamilyCapacity] = 0;
  std::memcpy(key->link, run.hyperlink, kDocBuilderLinkCapacity);
  key->link[kDocBuilderLinkCapacity] = 0;
}

// Compares field by field instead of by raw bytes, because the text arrays can hold leftover bytes
// after their terminating zero, and those must not make equal formats differ.
bool SamePropsKey(const DocBuilderPropsKey& a, const DocBuilderPropsKey& b) {
  return a.size == b.size && a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
         a.strike == b.strike && a.script == b.script && a.colorSet == b.colorSet && a.color == b.color &&
         a.highlighted == b.highlighted && a.highlight == b.highlight && std::strcmp(a.family, b.family) == 0 &&
         std::strcmp(a.link, b.link) == 0;
}

// The texts and colours WriteTextProps writes only when set keep base's
// values when over does not set them.
void KeepUnsetFrom(const DocBuilderPropsKey& base, DocBuilderPropsKey* over) {
  if (!over->strike) over->strike = base.strike;
  if (!over->script) over->script = base.script;
  if (!over->colorSet) {
    over->colorSet = base.colorSet;
    over->color = base.color;
  }
  if (!over->highlighted) {
    over->highlighted = base.highlighted;
    over->highlight = base.highlight;
  }
  if (!over->link[0]) std::memcpy(over->link, base.link, sizeof over->link);
}

}  // namespace doc_builder_detail

int32_t DocCoreBuilder::WriteTextProps(_DocCoreHandle* t, const DocBuilderPropsKey& key) {
  vkdoccore::DocCoreEngine* e = engine();
  using doc_builder_detail::ToDocCoreColor;
  int32_t st;
  if ((st = e->SetUINT32(t, "_fontSize", static_cast<uint32_t>(key.size))) <= 0) return st;
  if ((st = e->SetBOOL(t, "_bold", key.bold)) <= 0) return st;
  if ((st = e->SetBOOL(t, "_italic", key.italic)) <= 0) return st;
  if ((st = e->SetUINT32(t, "_underline", static_cast<uint32_t>(key.underline))) <= 0) return st;
  if ((st = e->SetSTRING(t, "_fontFamily", key.family)) <= 0) return st;
  if (key.strike && (st = e->SetUINT32(t, "_strikethrough", static_cast<uint32_t>(key.strike))) <= 0) return st;
  if (key.script && (st = e->SetUINT32(t, "_script", static_cast<uint32_t>(key.script))) <= 0) return st;
  if (key.colorSet) {
    const DocCoreColor colour = ToDocCoreColor(key.color);
    if ((st = e->SetCOLOR(t, "_color", &colour)) <= 0) return st;
  }
  if (key.highlighted) {
    const DocCoreColor colour = ToDocCoreColor(key.highlight);
    if ((st = e->SetCOLOR(t, "_highlightColor", &colour)) <= 0) return st;
  }
  if (key.link[0] && (st = e->SetSTRING(t, "_hyperlink", key.link)) <= 0) return st;
  return VK_SUCCESS;
}

// Needs a format begun by NewTextProps or left by an earlier successful call. It turns the record
// into a key, looks for a kept object with the same key and otherwise builds one in the least
// recently used slot. Afterwards props_ points at an object that AppendRun and ApplyTextProps copy
// from.
int32_t DocCoreBuilder::SetTextProps(const DocBuilderTextProps* run) {
  if (!run) return VK_SUCCESS;
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !props_ || !document_) return VK_ERR_NO_OUTPUT;
  DocBuilderPropsKey key;
  doc_builder_detail::MakePropsKey(*run, &key);
  // A record laid over a kept one leaves what it does not set as it was.
  if (propsKind_ == kPropsKept) doc_builder_detail::KeepUnsetFrom(kept_[keptIndex_].key, &key);
  DocBuilderPropsEntry* slot = &kept_[0];
  for (DocBuilderPropsEntry& entry : kept_) {
    if (entry.used && doc_builder_detail::SamePropsKey(entry.key, key)) {
      entry.used = ++propsClock_;
      props_ = entry.props.get();
      propsKind_ = kPropsKept;
      keptIndex_ = static_cast<int32_t>(&entry - kept_);
      return VK_SUCCESS;
    }
    if (entry.used < slot->used) slot = &entry;  // the least recently used, or an empty one
  }
  // The object of a replaced slot lives on in the runs' attributes only.
  props_ = nullptr;
  propsKind_ = kPropsNone;
  // The slot counts as empty until its object has been fully written. A failure in between cannot
  // leave an old key matched with a new or missing object.
  slot->used = 0;
  int32_t st = e->CreateTextProps(document_.get(), slot->props.Out(e));
  if (st <= 0) return st;
  if ((st = WriteTextProps(slot->props.get(), key)) <= 0) {
    slot->props.Release();
    return st;
  }
  slot->key = key;
  slot->used = ++propsClock_;
  props_ = slot->props.get();
  propsKind_ = kPropsKept;
  keptIndex_ = static_cast<int32_t>(slot - kept_);
  return VK_SUCCESS;
}

// Puts the current run format on the paragraph itself, not on a run.
int32_t DocCoreBuilder::ApplyTextProps() {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !paragraph_ || !props_) return VK_ERR_NO_OUTPUT;
  return e->CopyAttributes(paragraph_.get(), props_);
}

// Callers have checked that a paragraph exists. A missing format is allowed, and the run is then
// appended without attributes of its own.
int32_t DocCoreBuilder::AppendRun(_DocCoreHandle* run) {
  vkdoccore::DocCoreEngine* e = engine();
  int32_t st;
  if (props_ && (st = e->CopyAttributes(run, props_)) <= 0) return st;
  return e->AppendToContent(document_.get(), paragraph_.get(), run);
}

// An empty text still creates a run, while a null text is an error. The local handle is released
// on return. The estimate grows by the byte length of the text only after the run was appended.
int32_t DocCoreBuilder::AddText(const char* text) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !paragraph_) return VK_ERR_NO_OUTPUT;
  if (!text) return VK_ERR_INVALID_PARAMETER;
  CVKDocCoreAutoHandle run;
  int32_t st = e->CreateText(document_.get(), text, run.Out(e));
  if (st <= 0) return st;
  if ((st = AppendRun(run.get())) <= 0) return st;
  estimate_ += static_cast<int64_t>(std::strlen(text));
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::AddTab() {
  if (!paragraph_) return VK_ERR_NO_OUTPUT;
  CVKDocCoreAutoHandle tab;
  const int32_t st = Create(&vkdoccore::DocCoreEngine::CreateTab, tab);
  if (st <= 0) return st;
  return AppendRun(tab.get());
}

int32_t DocCoreBuilder::EndParagraph() {
  if (!paragraph_) return VK_ERR_NO_OUTPUT;
  int32_t st = AppendToContainer(paragraph_.get());
  if (st <= 0) return st;
  // No segment is written while a table is open, because EndTable appends the table only when it
  // is complete. With the default size and nothing but empty paragraphs, the limit is first
  // reached at paragraph 37: 566 + 37 * 873 = 32867, against 31994 after 36.
  if (segmented_ && currentTable_ == -1 && estimate_ >= segmentSize_)
    return engine()->WriteSegmentedJSON(document_.get());
  return VK_SUCCESS;
}

// ---- Containers -------------------------------------------------------------------

bool DocCoreBuilder::TargetCellComplete(const DocBuilderTableEntry& entry) const {
  return entry.targetTable >= 0 && entry.targetTable < tableCount_ && entry.targetRow >= 0 &&
         entry.targetColumn >= 0;
}

// Keeps the last cell fetched, so that consecutive paragraphs in one cell need a single lookup.
// The caller must pass a valid table index. The handle returned is borrowed and lasts only until
// another cell is asked for or ReleaseCell runs. Table indices are not reused before
// FreeTableList, which also drops this cell.
int32_t DocCoreBuilder::CellOf(int32_t table, int32_t row, int32_t column, _DocCoreHandle** cell) {
  if (!cell_ || table != cellTable_ || row != cellAtRow_ || column != cellAtColumn_) {
    ReleaseCell();
    vkdoccore::DocCoreEngine* e = engine();
    const int32_t st = e->GetTableCell(document_.get(), tables_[table].table.get(), row, column, cell_.Out(e));
    if (st <= 0) {
      ReleaseCell();
      return st;
    }
    cellTable_ = table;
    cellAtRow_ = row;
    cellAtColumn_ = column;
  }
  *cell = cell_.get();
  return VK_SUCCESS;
}

void DocCoreBuilder::ReleaseCell() {
  cell_.Release();
  cellTable_ = cellAtRow_ = cellAtColumn_ = -1;
}

// Order of choice: the target cell recorded for the open table, then the cell last given to
// SetCellProps, then the place outside tables. There a list goes to the document, and other
// content goes to the open header or footer or else to the section. The handle is borrowed.
int32_t DocCoreBuilder::CurrentContainer(_DocCoreHandle** container, bool forList) {
  if (currentTable_ >= 0 && currentTable_ < tableCount_) {
    const DocBuilderTableEntry& entry = tables_[currentTable_];
    if (TargetCellComplete(entry)) return CellOf(entry.targetTable, entry.targetRow, entry.targetColumn, container);
    if (cellRow_ >= 0 && cellColumn_ >= 0) return CellOf(currentTable_, cellRow_, cellColumn_, container);
  }
  if (forList)
    *container = document_.get();
  else
    *container = inMarginal_ && marginal_ ? marginal_.get() : section_.get();
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::AppendToContainer(_DocCoreHandle* child) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  _DocCoreHandle* container = nullptr;
  const int32_t st = CurrentContainer(&container, false);
  if (st <= 0) return st;
  return e->AppendToContent(document_.get(), container, child);
}

// ---- Lists ------------------------------------------------------------------------

int32_t DocCoreBuilder::SelectList(int32_t listId, int32_t listType) {
  if (listId < 0) return VK_SUCCESS;
  for (int32_t i = 0; i < kDocBuilderListSlots; ++i) {
    if (listIds_[i] == listId) {
      currentList_ = i;
      return VK_SUCCESS;
    }
  }
  int32_t slot = -1;
  for (int32_t i = 0; i < kDocBuilderListSlots && slot < 0; ++i)
    if (listIds_[i] == -1) slot = i;
  if (slot < 0) return VK_SUCCESS;  // all slots taken: the current list stays
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  int32_t st = e->CreateList(document_.get(), listType, lists_[slot].Out(e));
  if (st <= 0) return st;
  _DocCoreHandle* owner = nullptr;
  st = CurrentContainer(&owner, true);
  if (st > 0) st = e->AppendToLists(document_.get(), owner, lists_[slot].get());
  // The id is stored only after the list was attached. After a failure the slot stays free and a
  // later paragraph with this id tries again.
  if (st <= 0) {
    lists_[slot].Release();
    return st;
  }
  listIds_[slot] = listId;
  currentList_ = slot;
  ++listCount_;
  return VK_SUCCESS;
}

// ---- Tables -----------------------------------------------------------------------

void DocCoreBuilder::FreeTableList() {
  ReleaseCell();
  if (!tables_) return;
  for (int32_t i = 0; i < tableCapacity_; ++i) tables_[i].~DocBuilderTableEntry();
  doc_builder_detail::ReleaseTableBlock(tables_);
  tables_ = nullptr;
  tableCapacity_ = 0;
  tableCount_ = 0;
  currentTable_ = -1;
}

// Ensures room for one more entry and keeps a spare behind it: with a capacity of 8, growth
// happens at 7 tables. The entries move to a new block, so references and pointers into tables_
// are invalid after a call that grows.
int32_t DocCoreBuilder::GrowTableStack() {
  if (tables_ && tableCount_ + 1 < tableCapacity_) return VK_SUCCESS;
  if (tableCapacity_ > std::numeric_limits<int32_t>::max() - kDocBuilderTableGrowth - 1) return VK_ERR_NO_MEMORY;
  const int32_t capacity = tableCapacity_ + kDocBuilderTableGrowth;
  auto* grown = static_cast<DocBuilderTableEntry*>(V_LocalAlloc(capacity, sizeof(DocBuilderTableEntry), VK_SRC));
  if (grown) V_ResourceAdd(kKernelResourceArray, grown, VK_SRC);
  if (!grown) return VK_ERR_NO_MEMORY;
  for (int32_t i = 0; i < capacity; ++i) {
    // The allocation is raw memory, so each entry is constructed in place before a handle is
    // assigned to it. Otherwise Out would try to release whatever bytes were there.
    DocBuilderTableEntry* entry = new (&grown[i]) DocBuilderTableEntry();
    entry->parent = -1;
    entry->targetRow = entry->targetColumn = entry->targetTable = -1;
    entry->rows = entry->columns = 0;
  }
  vkdoccore::DocCoreEngine* e = engine();
  for (int32_t i = 0; i < tableCount_; ++i) {
    const DocBuilderTableEntry& old = tables_[i];
    DocBuilderTableEntry& entry = grown[i];
    if (old.table && e) {
      // Each entry owns its handle, so the new block gets copies and the old ones are deleted with
      // the old block. If a copy fails, only the new block is torn down and the existing stack
      // stays usable.
      const int32_t st = e->CopyHandle(old.table.get(), entry.table.Out(e));
      if (st <= 0) {
        for (int32_t k = 0; k < capacity; ++k) grown[k].~DocBuilderTableEntry();
        doc_builder_detail::ReleaseTableBlock(grown);
        return st;
      }
    }
    entry.parent = old.parent;
    entry.targetRow = old.targetRow;
    entry.targetColumn = old.targetColumn;
    entry.targetTable = old.targetTable;
    entry.rows = old.rows;
    entry.columns = old.columns;
  }
  // FreeTableList resets the count and the current index, so both are saved across it and restored
  // for the new block.
  const int32_t count = tableCount_, current = currentTable_;
  FreeTableList();
  tables_ = grown;
  tableCapacity_ = capacity;
  tableCount_ = count;
  currentTable_ = current;
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::BeginTable(int32_t rows, int32_t columns) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  int32_t st = GrowTableStack();
  if (st <= 0) return st;
  // Taken only after GrowTableStack, which may have moved the entries.
  DocBuilderTableEntry& entry = tables_[tableCount_];
  st = e->CreateTable(document_.get(), rows, columns, entry.table.Out(e));
  if (st <= 0) return st;
  entry.rows = rows;
  entry.columns = columns;
  entry.parent = currentTable_;
  entry.targetRow = entry.targetColumn = entry.targetTable = -1;
  // The count only grows here, and EndTable does not lower it, so an index keeps naming the same
  // table. An outer table gets 0 and a table nested in it gets 1 with parent 0. After that one
  // ends, the next nested table gets 2, again with parent 0.
  currentTable_ = tableCount_++;
  return VK_SUCCESS;
}

// The target cell is stored in the host's entry before the new table becomes current, because
// EndTable looks it up through the parent. Without an open table nothing is begun and success is
// returned.
int32_t DocCoreBuilder::BeginNestedTable(int32_t tableIndex, int32_t row, int32_t column, int32_t rows,
                                         int32_t columns) {
  if (currentTable_ < 0 || currentTable_ >= tableCount_) return VK_SUCCESS;
  DocBuilderTableEntry& entry = tables_[currentTable_];
  entry.targetRow = row;
  entry.targetColumn = column;
  entry.targetTable = tableIndex;
  return BeginTable(rows, columns);
}

// Appends the finished table to the cell its host recorded, or, without a complete target, to the
// open header or footer or the section. Then the parent becomes current again. Returns 0 when no
// table is open.
int32_t DocCoreBuilder::EndTable() {
  if (currentTable_ < 0 || currentTable_ >= tableCount_) return 0;
  vkdoccore::DocCoreEngine* e = engine();
  DocBuilderTableEntry& entry = tables_[currentTable_];
  const int32_t parent = entry.parent;
  int32_t st;
  if (parent >= 0 && parent < tableCount_ && TargetCellComplete(tables_[parent])) {
    const DocBuilderTableEntry& host = tables_[parent];
    _DocCoreHandle* cell = nullptr;
    st = CellOf(host.targetTable, host.targetRow, host.targetColumn, &cell);
    if (st > 0) st = e->AppendToContent(document_.get(), cell, entry.table.get());
  } else {
    _DocCoreHandle* container = inMarginal_ && marginal_ ? marginal_.get() : section_.get();
    st = e->AppendToContent(document_.get(), container, entry.table.get());
  }
  if (st <= 0) return st;
  entry.targetRow = entry.targetColumn = entry.targetTable = -1;
  // The position belonged to the table that just ended. Kept, it would send the parent's next
  // content to the same row and column of the parent.
  cellRow_ = cellColumn_ = -1;
  currentTable_ = parent;
  if (currentTable_ == -1) ReleaseCell();  // the written table's cell need not stay held
  // Only an outermost table triggers a segment, since a nested one is still inside a host that has
  // not been appended.
  if (segmented_ && currentTable_ == -1) e->WriteSegmentedJSON(document_.get());
  return VK_SUCCESS;
}

// Acts on the open table, and a missing record or table is passed over as success. The index is
// handed to the engine without a check against the table's size, so its status is what reports a
// bad one.
int32_t DocCoreBuilder::SetColumnWidth(const DocBuilderRowColumn* record) {
  if (!record || currentTable_ < 0 || currentTable_ >= tableCount_) return VK_SUCCESS;
  const int32_t st = engine()->SetTableColWidth(document_.get(), tables_[currentTable_].table.get(),
                                                static_cast<int32_t>(record->index), record->value);
  return st < 1 ? st : VK_SUCCESS;
}

int32_t DocCoreBuilder::SetRowHeight(const DocBuilderRowColumn* record) {
  if (!record || currentTable_ < 0 || currentTable_ >= tableCount_) return VK_SUCCESS;
  const int32_t st = engine()->SetTableRowHeight(document_.get(), tables_[currentTable_].table.get(),
                                                 static_cast<int32_t>(record->index), record->value);
  return st < 1 ? st : VK_SUCCESS;
}

int32_t DocCoreBuilder::SetTableAlignment(const DocBuilderTableProps* table) {
  if (!table || currentTable_ < 0 || currentTable_ >= tableCount_) return VK_SUCCESS;
  vkdoccore::DocCoreEngine* e = engine();
  _DocCoreHandle* t = tables_[currentTable_].table.get();
  int32_t st;
  if ((st = e->SetUINT32(t, "_alignment", table->alignment)) <= 0) return st;
  // The section shift is added here for the table as a whole.
  if ((st = e->SetDOUBLE(t, "_leftIndent", table->leftIndent + leftOffset_)) <= 0) return st;
  return VK_SUCCESS;
}

// Row and column limits are inclusive and must lie inside the open table, otherwise 0 is returned
// and nothing is merged. A single cell passes the checks.
int32_t DocCoreBuilder::MergeCells(int32_t firstRow, int32_t firstColumn, int32_t lastRow, int32_t lastColumn) {
  if (firstRow < 0 || firstColumn < 0 || lastRow < 0 || lastColumn < 0) return 0;
  if (currentTable_ < 0 || currentTable_ >= tableCount_) return 0;
  const DocBuilderTableEntry& entry = tables_[currentTable_];
  if (lastRow >= entry.rows || lastColumn >= entry.columns || firstRow > lastRow || firstColumn > lastColumn)
    return 0;
  // The region lists columns before rows and its end is exclusive. Rows 0 to 1 with columns 2 to 3
  // become {2, 0, 4, 2}.
  const DocCoreCellRegion region = {firstColumn, firstRow, lastColumn + 1, lastRow + 1};
  return engine()->MergeTableCells(document_.get(), entry.table.get(), &region);
}

int32_t DocCoreBuilder::SetCellProps(const DocBuilderCellProps* cellProps) {
  if (!cellProps || currentTable_ < 0 || currentTable_ >= tableCount_) return VK_SUCCESS;
  using namespace doc_builder_detail;
  // Remembered beyond this call: paragraphs that have no target cell of their own go into this
  // cell until another is set or the table ends.
  cellRow_ = static_cast<int32_t>(cellProps->row);
  cellColumn_ = static_cast<int32_t>(cellProps->column);
  _DocCoreHandle* c = nullptr;
  const int32_t st = CellOf(currentTable_, cellRow_, cellColumn_, &c);
  if (st <= 0) return st;
  DocBuilderCellKey key;
  // Zeroing serves two purposes: the byte comparison in ApplyShape needs clean padding, and a side
  // without a border keeps size 0, which WriteCellProps writes out.
  std::memset(&key, 0, sizeof key);
  key.margins[0] = cellProps->marginTop;
  key.margins[1] = cellProps->marginBottom;
  key.margins[2] = cellProps->marginLeft;
  key.margins[3] = cellProps->marginRight;
  for (int side = 0; side < 4; ++side) {
    const DocBuilderBorder& border = cellProps->borders[kBorderRecordIndex[side]];
    if (!border.present) continue;
    key.borderPresent[side] = 1;
    key.borderColors[side] = border.color;
    key.borderStyles[side] = border.style == 1 ? 1 : border.style == 2 ? 2 : 0;
    key.borderSizes[side] = border.size;
  }
  if (cellProps->backgroundSet) {
    key.backgroundSet = 1;
    key.backgroundColor = cellProps->backgroundColor;
  }
  key.verticalAlignment = cellProps->verticalAlignment == 1 || cellProps->verticalAlignment == 2
                              ? cellProps->verticalAlignment
                              : 0;
  key.fitText = cellProps->fitText ? 1 : 0;
  return ApplyShape(cellShapes_, c, key, &DocCoreBuilder::WriteCellProps);
}

// Also fills prepared sets, so it depends on the key alone. Sides are in the order of kBorderKeys,
// while margins are held as top, bottom, left, right.
int32_t DocCoreBuilder::WriteCellProps(_DocCoreHandle* c, const DocBuilderCellKey& key) {
  using namespace doc_builder_detail;
  vkdoccore::DocCoreEngine* e = engine();
  int32_t st;
  for (int side = 0; side < 4; ++side) {
    if (key.borderPresent[side]) {
      const DocCoreColor colour = ToDocCoreColor(key.borderColors[side]);
      if ((st = e->SetCOLOR(c, kBorderKeys[side][0], &colour)) <= 0) return st;
      if ((st = e->SetUINT32(c, kBorderKeys[side][1], key.borderStyles[side])) <= 0) return st;
    }
    // Written for absent borders too, where it is 0. Colour and style are written only for borders
    // that are present.
    if ((st = e->SetDOUBLE(c, kBorderKeys[side][2], key.borderSizes[side])) <= 0) return st;
  }
  if (key.backgroundSet) {
    const DocCoreColor colour = ToDocCoreColor(key.backgroundColor);
    if ((st = e->SetCOLOR(c, "_backgroundColor", &colour)) <= 0) return st;
  }
  if ((st = e->SetDOUBLE(c, "_marginTop", key.margins[0])) <= 0) return st;
  if ((st = e->SetDOUBLE(c, "_marginBottom", key.margins[1])) <= 0) return st;
  if ((st = e->SetDOUBLE(c, "_marginLeft", key.margins[2])) <= 0) return st;
  if ((st = e->SetDOUBLE(c, "_marginRight", key.margins[3])) <= 0) return st;
  // Top alignment and plain fitting are the defaults and stay unwritten.
  if (key.verticalAlignment && (st = e->SetUINT32(c, "_verticalAlignment", key.verticalAlignment)) <= 0) return st;
  if (key.fitText && (st = e->SetBOOL(c, "_fitText", 1)) <= 0) return st;
  return VK_SUCCESS;
}

// ---- Headers, footers and other content -------------------------------------------

int32_t DocCoreBuilder::BeginMarginal(int32_t which, int32_t kind) {
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !document_) return VK_ERR_NO_OUTPUT;
  const int32_t position = kind == 1 ? 1 : kind == 2 ? 2 : 0;
  const int32_t st = e->GetMarginal(document_.get(), section_.get(), which, position, marginal_.Out(e));
  if (st <= 0) return st;
  estimate_ += doc_builder_detail::kMarginalCost;
  inMarginal_ = 1;
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::BeginHeader(int32_t kind) { return BeginMarginal(0, kind); }
int32_t DocCoreBuilder::BeginFooter(int32_t kind) { return BeginMarginal(1, kind); }

// Only the flag is cleared. The handle stays held until the next header or footer replaces it or
// Release runs, which is why container choices test the flag as well as the handle.
int32_t DocCoreBuilder::EndMarginal() {
  inMarginal_ = 0;
  return VK_SUCCESS;
}

// Goes straight to the section, whereas a horizontal line goes to whichever container is current.
int32_t DocCoreBuilder::AddPageBreak() {
  CVKDocCoreAutoHandle pageBreak;
  const int32_t st = Create(&vkdoccore::DocCoreEngine::CreatePageBreak, pageBreak);
  if (st <= 0) return st;
  return engine()->AppendToContent(document_.get(), section_.get(), pageBreak.get());
}

int32_t DocCoreBuilder::AddHorzLine() {
  CVKDocCoreAutoHandle line;
  const int32_t st = Create(&vkdoccore::DocCoreEngine::CreateHorzLine, line);
  if (st <= 0) return st;
  return AppendToContainer(line.get());
}

int32_t DocCoreBuilder::AddImage(const DocBuilderImage* image) {
  if (!image) return VK_SUCCESS;
  // A picture that cannot be added is left out; the document goes on.
  if (image->anchored)
    AddAnchoredImage(image);
  else
    AddInlineImage(image);
  return VK_SUCCESS;
}

int32_t DocCoreBuilder::AddInlineImage(const DocBuilderImage* image) { return PlaceImage(image, 0, 0, 0, 0); }

int32_t DocCoreBuilder::AddAnchoredImage(const DocBuilderImage* image) {
  // Each wrap field contributes its bit when it is 0. Both 0 gives 0x101, and both non-zero gives
  // 0.
  const int32_t wrap = (image->wrapFirst == 0 ? 0x1 : 0) + (image->wrapSecond == 0 ? 0x100 : 0);
  return PlaceImage(image, 2, wrap, image->x, image->y);
}

int32_t DocCoreBuilder::PlaceImage(const DocBuilderImage* image, int32_t placement, int32_t wrap, double x,
                                   double y) {
  using namespace doc_builder_detail;
  // A picture without bytes is skipped as a success and leaves no element behind.
  if (!image->bytes || image->size == 0) return VK_SUCCESS;
  vkdoccore::DocCoreEngine* e = engine();
  if (!e || !paragraph_) return VK_ERR_NO_OUTPUT;
  // Sizes in 64 bits: a picture of hundreds of megabytes must not wrap.
  if (image->size > (kMaxUriBytes / 4) * 3) return VK_ERR_NO_MEMORY;
  // The result includes the terminating zero. A picture of 5 bytes needs 4 * 2 + 1 = 9, so with
  // the 18-character prefix the buffer holds 27 bytes.
  const uint64_t encodedSize = EncodedSize(image->size);
  const char* prefix = image->svg ? kSvgPrefix : kImagePrefix;
  const size_t prefixLength = std::strlen(prefix);
  // The URI is encoded in place after its prefix: one buffer, not two.
  KernelBuffer uri;
  if (!uri.Allocate(prefixLength + encodedSize)) return VK_ERR_NO_MEMORY;
  char* text = reinterpret_cast<char*>(uri.data());
  std::memcpy(text, prefix, prefixLength);
  int32_t st = Base64Encode(image->bytes, static_cast<int64_t>(image->size), text + prefixLength,
                            static_cast<int64_t>(encodedSize), nullptr);
  if (st <= 0) return st;
  CVKDocCoreAutoHandle picture;
  st = e->CreateImage(document_.get(), text, placement, wrap, picture.Out(e), x, y, image->width, image->height);
  if (st <= 0) return st;
  // The picture is appended only once its attributes are complete. If one fails, the local handle
  // is released and the paragraph stays as it was.
  if ((st = WritePictureEffects(picture.get(), image)) <= 0) return st;
  st = e->AppendToContent(document_.get(), paragraph_.get(), picture.get());
  if (st <= 0) return st;
  estimate_ += static_cast<int64_t>(encodedSize) + kPictureCost;
  return VK_SUCCESS;
}

// What the source picture had: unwritten when it had nothing, so that
// pictures without effects keep their attributes as they were.
int32_t DocCoreBuilder::WritePictureEffects(_DocCoreHandle* picture, const DocBuilderImage* image) {
  vkdoccore::DocCoreEngine* e = engine();
  int32_t st = VK_SUCCESS;
  // The relative flags come before the test for effects, because an anchored picture needs them
  // even when it is not rotated, flipped or cropped.
  if (image->anchored && image->xRelative && (st = e->SetBOOL(picture, "_xRelative", 1)) <= 0) return st;
  if (image->anchored && image->yRelative && (st = e->SetBOOL(picture, "_yRelative", 1)) <= 0) return st;
  const bool effects = image->rotation != 0 || image->flipHorizontal || image->flipVertical || image->cropLeft != 0 ||
                       image->cropTop != 0 || image->cropRight != 0 || image->cropBottom != 0;
  if (!effects) return VK_SUCCESS;
  if (image->rotation != 0 && (st = e->SetDOUBLE(picture, "_rotation", image->rotation)) <= 0) return st;
  if (image->flipHorizontal && (st = e->SetBOOL(picture, "_flipHorizontal", 1)) <= 0) return st;
  if (image->flipVertical && (st = e->SetBOOL(picture, "_flipVertical", 1)) <= 0) return st;
  const double crops[4] = {image->cropLeft, image->cropTop, image->cropRight, image->cropBottom};
  static const char* const kCropKeys[4] = {"_cropLeft", "_cropTop", "_cropRight", "_cropBottom"};
  for (int side = 0; side < 4; ++side)
    if (crops[side] != 0 && (st = e->SetDOUBLE(picture, kCropKeys[side], crops[side])) <= 0) return st;
  // A consumer must not apply what the bytes already show a second time.
  return e->SetBOOL(picture, "_effectsApplied", image->rendered ? 1 : 0);
}

// bufferSize must include room for the terminating zero, while the length reported does not count
// it. A buffer that is too small gives 0 and is left untouched. Bad arguments, including a count
// below 1, give an error code.
int32_t DocCoreBuilder::Base64Encode(const uint8_t* bytes, int64_t count, char* buffer, int64_t bufferSize,
                                     int64_t* length) {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (!bytes || !buffer || count < 1 || bufferSize < 1) return VK_ERR_INVALID_PARAMETER;
  const uint64_t needed = doc_builder_detail::EncodedSize(static_cast<uint64_t>(count));
  if (needed > static_cast<uint64_t>(bufferSize)) return 0;
  char* out = buffer;
  int64_t i = 0;
  for (; i + 3 <= count; i += 3) {
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = kAlphabet[(group >> 6) & 63];
    *out++ = kAlphabet[group & 63];
  }
  const int64_t rest = count - i;
  if (rest > 0) {
    // One or two bytes remain, and the missing ones are taken as zero bits and shown as padding.
    // The bytes 0x4D 0x61 form the group 0x4D6100 and give "TWE=", while a single byte gives two
    // characters and "==".
    const uint32_t group = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    *out++ = kAlphabet[(group >> 18) & 63];
    *out++ = kAlphabet[(group >> 12) & 63];
    *out++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : '=';
    *out++ = '=';
  }
  *out = 0;
  if (length) *length = out - buffer;
  return VK_SUCCESS;
}
