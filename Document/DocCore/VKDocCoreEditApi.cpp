// Exported V_DCE_ functions: building editable documents, lists, tables,
// JSON export and import, segmented output.
#include <unistd.h>
#include <cstring>
#include <limits>

#include "VKDocCoreApiGuard.h"
#include "VKDocCoreEditDocument.h"
#include "VKDocCoreJsonReader.h"
#include "VKDocCoreJsonWriter.h"
#include "VKDocCoreOutput.h"
#include "VKDocCoreTable.h"
#include "vkdoccore.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// Shared shape of the creators: null output (-13), bad document (-13), make, hand out.
template <class Make>
int32_t Create(DocCoreHandle doc, DocCoreHandle* out, Make make) {
  return VkGuard([&]() -> int32_t {
    // The output is tested before the document handle is looked at, and it is not written on a
    // failed check.
    if (!out) return VK_ERR_INVALID_PARAMETER;
    // The caller's handle holds the document through the call.
    auto* d = doc && doc->object ? dynamic_cast<CVKDocCoreEditDocument*>(doc->object.get()) : nullptr;
    if (!d) return VK_ERR_INVALID_PARAMETER;
    // Stays in force until the lambda returns, so it covers both the making of the element and its
    // storing. Because element is declared later, its reference is dropped first.
    VkObjectPages::Use pages(ChangePagesOf(*d));
    ElementPtr element;
    // The element reaches the caller's handle only after make has succeeded.
    VK_CHECK(make(*d, &element));
    return DocCoreHandle_Store(element, out);
  });
}

template <class Body>
int32_t WithTable(DocCoreHandle doc, DocCoreHandle table, Body body) {
  // Common frame of the table calls. The document handle is checked and held for the duration, but
  // body works on the table element alone.
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    ElementPtr t = DocCoreHandle_GetElement(table);
    if (!d || !t) return VK_ERR_INVALID_PARAMETER;
    // Taken from the table, the object about to change, and not from the document as in Create.
    VkObjectPages::Use pages(ChangePagesOf(*t));
    return body(*t);
  });
}

// Adds child to the collection of owner that key names. The three exported append calls differ in
// that key.
int32_t Append(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle child, DocCoreFixedKey key) {
  return VkGuard([&]() -> int32_t {
    // The caller's handles hold document and owner through the call.
    const bool isDocument = doc && doc->object && dynamic_cast<CVKDocCoreEditDocument*>(doc->object.get());
    // The owner may be whatever object answers AsElement, and is used through a plain pointer. The
    // child is fetched as a counted pointer because AppendTo takes one.
    CVKDocCoreElement* o = owner && owner->object ? owner->object->AsElement() : nullptr;
    ElementPtr c = DocCoreHandle_GetElement(child);
    if (!isDocument || !o || !c) return VK_ERR_INVALID_PARAMETER;
    VkObjectPages::Use pages(ChangePagesOf(*o));
    return CVKDocCoreEditDocument::AppendTo(*o, key, c);
  });
}

}  // namespace

// ---- document and elements ----

VK_API(int32_t) V_DCE_CreateDocument(DocCoreHandle* document) {
  // Does not go through Create, which needs an existing document to make things in.
  return VkGuard([&]() -> int32_t {
    if (!document) return VK_ERR_INVALID_PARAMETER;
    EditDocumentPtr doc;
    VK_CHECK(CVKDocCoreEditDocument::Create(&doc));
    return DocCoreHandle_Store(doc, document);
  });
}

VK_API(int32_t) V_DCE_CreateParagraph(DocCoreHandle doc, DocCoreHandle* paragraph) {
  // Create makes the element and hands it out but attaches it to nothing; placing it in a
  // container is a separate append call.
  return Create(doc, paragraph, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeParagraph(e); });
}

VK_API(int32_t) V_DCE_CreateText(DocCoreHandle doc, const char* text, DocCoreHandle* run) {
  return Create(doc, run, [&](CVKDocCoreEditDocument& d, ElementPtr* e) {
    // Null text makes an empty run. Otherwise the length is the byte count before the terminator,
    // so "abc" gives 3.
    return d.MakeTextRun(text ? text : "", text ? std::strlen(text) : 0, e);
  });
}

// A negative count is refused; the caller vouches for count bytes at text.
VK_API(int32_t) V_DCE_CreateTextLength(DocCoreHandle doc, const char* text, int32_t length, DocCoreHandle* run) {
  // Null is accepted together with length 0 and makes an empty run. The test comes first because a
  // negative length would turn into a huge size_t.
  if (length < 0 || (!text && length > 0)) return VK_ERR_INVALID_PARAMETER;
  return Create(doc, run, [&](CVKDocCoreEditDocument& d, ElementPtr* e) {
    return d.MakeTextRun(text ? text : "", static_cast<size_t>(length), e);
  });
}

VK_API(int32_t) V_DCE_CreateTab(DocCoreHandle doc, DocCoreHandle* tab) {
  return Create(doc, tab, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeTab(e); });
}

VK_API(int32_t) V_DCE_CreateImage(DocCoreHandle doc, const char* imageUrl, int32_t style, int32_t flags,
                                  DocCoreHandle* image, double x, double y, double width, double height) {
  // The output handle sits in the middle of the exported signature but goes last to MakeImage.
  // Keep the two orders apart when adding a parameter.
  return Create(doc, image, [&](CVKDocCoreEditDocument& d, ElementPtr* e) {
    return d.MakeImage(imageUrl, style, flags, x, y, width, height, e);
  });
}

VK_API(int32_t) V_DCE_CreatePageBreak(DocCoreHandle doc, DocCoreHandle* pageBreak) {
  return Create(doc, pageBreak, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakePageBreak(e); });
}

VK_API(int32_t) V_DCE_CreateHorzLine(DocCoreHandle doc, DocCoreHandle* line) {
  return Create(doc, line, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeHorzLine(e); });
}

VK_API(int32_t) V_DCE_CreateTextProps(DocCoreHandle doc, DocCoreHandle* props) {
  return Create(doc, props, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeTextProps(e); });
}

VK_API(int32_t) V_DCE_CreateParagraphProps(DocCoreHandle doc, DocCoreHandle* props) {
  return Create(doc, props, [](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeParagraphProps(e); });
}

VK_API(int32_t) V_DCE_AppendToContent(DocCoreHandle doc, DocCoreHandle container, DocCoreHandle child) {
  return Append(doc, container, child, kKeyContent);
}

VK_API(int32_t) V_DCE_AppendToLists(DocCoreHandle doc, DocCoreHandle owner, DocCoreHandle list) {
  if (!list) return VK_ERR_INVALID_PARAMETER;
  return Append(doc, owner, list, kKeyLists);
}

VK_API(int32_t) V_DCE_AppendToStops(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle stop) {
  return Append(doc, paragraph, stop, kKeyStops);
}

// ---- sections and marginals ----

VK_API(int32_t) V_DCE_GetSectionCount(DocCoreHandle doc, int32_t* count) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!count || !d) return VK_ERR_INVALID_PARAMETER;
    uint32_t n = 0;
    // Counted into a local first, so a failure leaves the caller's value unchanged.
    VK_CHECK(d->SectionCount(&n));
    *count = static_cast<int32_t>(n);
    return VK_SUCCESS;
  });
}

VK_API(int32_t) V_DCE_GetSection(DocCoreHandle doc, int32_t index, DocCoreHandle* section) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!section || !d) return VK_ERR_INVALID_PARAMETER;
    ElementPtr s;
    // A negative index arrives as a very large one: -1 becomes 4294967295.
    VK_CHECK(d->GetSection(static_cast<uint32_t>(index), &s));
    return DocCoreHandle_Store(s, section);
  });
}

VK_API(int32_t) V_DCE_GetMarginal(DocCoreHandle doc, DocCoreHandle section, int32_t kind, int32_t position,
                                  DocCoreHandle* marginal) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    ElementPtr s = DocCoreHandle_GetElement(section);
    if (!marginal || !d || !s) return VK_ERR_INVALID_PARAMETER;
    ElementPtr m;
    // The search runs on the section alone; the document handle has to be valid but takes no part
    // in it.
    VK_CHECK(CVKDocCoreEditDocument::FindMarginal(*s, kind, position, &m));
    return DocCoreHandle_Store(m, marginal);
  });
}

// ---- lists and tab stops ----

VK_API(int32_t) V_DCE_CreateList(DocCoreHandle doc, int32_t preset, DocCoreHandle* list) {
  // Capturing preset by reference is sound because Create calls the lambda before it returns.
  return Create(doc, list, [&](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeList(preset, e); });
}

VK_API(int32_t) V_DCE_SetParagraphList(DocCoreHandle doc, DocCoreHandle paragraph, DocCoreHandle list,
                                       int32_t level) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    ElementPtr p = DocCoreHandle_GetElement(paragraph);
    ElementPtr l = DocCoreHandle_GetElement(list);
    if (!d || !p || !l) return VK_ERR_INVALID_PARAMETER;
    // The paragraph is the object being changed, so the pages come from it and not from the list.
    VkObjectPages::Use pages(ChangePagesOf(*p));
    return CVKDocCoreEditDocument::SetParagraphList(*p, *l, level);
  });
}

VK_API(int32_t) V_DCE_CreateStop(DocCoreHandle doc, DocCoreHandle* stop, double position) {
  return Create(doc, stop, [&](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeStop(position, e); });
}

// ---- tables ----

VK_API(int32_t) V_DCE_CreateTable(DocCoreHandle doc, int32_t rows, int32_t columns, DocCoreHandle* table) {
  return Create(doc, table, [&](CVKDocCoreEditDocument& d, ElementPtr* e) { return d.MakeTable(rows, columns, e); });
}

VK_API(int32_t) V_DCE_GetTableCell(DocCoreHandle doc, DocCoreHandle table, int32_t row, int32_t column,
                                   DocCoreHandle* cell) {
  // Tested before WithTable, which knows nothing of the output handle.
  if (!cell) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) -> int32_t {
    ElementPtr c;
    // Row and column go on unchecked, so FindCell decides what is in range.
    VK_CHECK(CVKDocCoreTableAccessor::FindCell(t, row, column, &c));
    return DocCoreHandle_Store(c, cell);
  });
}

VK_API(int32_t) V_DCE_CanMergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) {
  if (!region) return VK_ERR_INVALID_PARAMETER;
  // The answer of TableCanMerge is returned as it is, in the same int32_t that carries the error
  // codes.
  return WithTable(doc, table, [&](CVKDocCoreElement& t) { return TableCanMerge(t, *region); });
}

VK_API(int32_t) V_DCE_MergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) {
  if (!region) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) { return TableMerge(t, *region); });
}

VK_API(int32_t) V_DCE_CanUnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) {
  // Both unmerge calls report a null region with VK_ERR_NULL_POINTER, the merge calls with
  // VK_ERR_INVALID_PARAMETER. Callers that compare codes can see the difference.
  if (!region) return VK_ERR_NULL_POINTER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) { return TableCanUnmerge(t, *region); });
}

VK_API(int32_t) V_DCE_UnmergeTableCells(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region) {
  if (!region) return VK_ERR_NULL_POINTER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) { return TableUnmerge(t, *region); });
}

VK_API(int32_t) V_DCE_SetTableColWidth(DocCoreHandle doc, DocCoreHandle table, int32_t column, double width) {
  return WithTable(doc, table, [&](CVKDocCoreElement& t) -> int32_t {
    // Zero is let through. The handles have been checked by the time this runs.
    if (width < 0) return VK_ERR_INVALID_PARAMETER;
    return TableSetColumnWidth(t, column, width);
  });
}

VK_API(int32_t) V_DCE_SetTableRowHeight(DocCoreHandle doc, DocCoreHandle table, int32_t row, double height) {
  return WithTable(doc, table, [&](CVKDocCoreElement& t) -> int32_t {
    if (height < 0) return VK_ERR_INVALID_PARAMETER;
    return TableSetRowHeight(t, row, height);
  });
}

VK_API(int32_t) V_DCE_SetTableBorderWidth(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                          int32_t side, double width) {
  if (!region) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) {
    // A border setting names one property and fills the matching field; the others stay zero. A
    // width of 1.5 becomes Size with 1.5, style 0 and an empty colour.
    return TableSetBorder(t, *region, side, BorderSetting{BorderValue::Size, width, 0, {}});
  });
}

VK_API(int32_t) V_DCE_SetTableBorderStyle(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                          int32_t side, int32_t style) {
  if (!region) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) {
    return TableSetBorder(t, *region, side, BorderSetting{BorderValue::Style, 0, static_cast<uint32_t>(style), {}});
  });
}

VK_API(int32_t) V_DCE_SetTableBorderColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                          int32_t side, const DocCoreColor* color) {
  if (!region || !color) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) {
    // The colour is copied into the setting, so the caller's struct is needed only during the
    // call.
    return TableSetBorder(t, *region, side, BorderSetting{BorderValue::Color, 0, 0, *color});
  });
}

VK_API(int32_t) V_DCE_SetTableCellColor(DocCoreHandle doc, DocCoreHandle table, const DocCoreCellRegion* region,
                                        const DocCoreColor* color) {
  if (!region || !color) return VK_ERR_INVALID_PARAMETER;
  return WithTable(doc, table, [&](CVKDocCoreElement& t) { return TableSetCellColor(t, *region, *color); });
}

// ---- JSON export and import ----

VK_API(int32_t) V_DCE_ExportJSON(DocCoreHandle doc, const char* fileName) {
  // Streams the document to a file. The writer passes chunks to the sink through the drain while
  // it works, the remainder is written afterwards, and a failure at either stage empties the file.
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!fileName || !d) return VK_ERR_INVALID_PARAMETER;
    auto sink = VkNewShared<CVKDocCoreEditDocumentOutputFile>(VK_SRC);
    if (!sink) return VK_ERR_NO_MEMORY;
    VK_CHECK(sink->Open(fileName));
    std::string unused;  // the sink takes the text from the writer's buffer
    CVKDocCoreJsonWriter writer(*d, unused);
    // The lambda captures nothing and gets the sink through the context pointer. The sink is
    // declared before the writer, so it outlives it.
    writer.SetDrain(
        [](void* context, const char* bytes, size_t length) -> int {
          // The sink counts in 32 bits. A chunk above 4294967295 bytes is refused, because the
          // cast would cut its length short.
          if (length > std::numeric_limits<uint32_t>::max()) return VK_ERR_FILE_WRITE;
          return static_cast<CVKDocCoreEditDocumentOutputFile*>(context)->Write(bytes, static_cast<uint32_t>(length));
        },
        sink.get());
    // Chunks may have reached the file already: a failed export leaves it
    // empty, not holding the start of a document.
    auto fail = [&](int status) {
      // The sink is closed before the file is cut, so nothing it still holds can land in the file
      // afterwards.
      sink->Close();
      (void)truncate(fileName, 0);
      return status;
    };
    // The last piece of text stays in the writer's buffer and has not gone through the drain.
    int status = writer.WriteDocumentUnfinished();
    if (status != VK_SUCCESS) return fail(status);
    // A view into the writer's buffer, so the writer must stay alive and untouched until the text
    // is written.
    const std::string_view text = writer.Written();
    if (text.size() > std::numeric_limits<uint32_t>::max()) return fail(VK_ERR_FILE_WRITE);
    status = sink->Write(text.data(), static_cast<uint32_t>(text.size()));
    if (status != VK_SUCCESS) return fail(status);
    status = sink->Close();
    // The sink has already been closed here, so the file is emptied directly and not through fail.
    if (status != VK_SUCCESS) (void)truncate(fileName, 0);
    return status;
  });
}

namespace {

constexpr int kOpenReadOnly = 0;
constexpr int kOpenMode = 256;

// Closes the imported file on every path.
struct ImportFileHandle {
  // Starts out invalid, so the destructor does nothing if the open never happens or fails.
  VKRHANDLE file = VK_INVALID_RHANDLE;
  ~ImportFileHandle() {
    if (file != VK_INVALID_RHANDLE) V_RedirectedClose(file);
  }
};

// Builds a new document and fills it from the file. The caller's pointer is set as the last step,
// so a half-read document is never handed out.
int ImportFile(const char* fileName, EditDocumentPtr* out) {
  EditDocumentPtr doc = CVKDocCoreEditDocument::New();
  if (!doc) return VK_ERR_NO_MEMORY;
  // The default properties are in place before the file's content is read into the document.
  VK_CHECK(doc->InstallDefaultProps());

  ImportFileHandle f;
  f.file = V_RedirectedOpenA(fileName, kOpenReadOnly, kOpenMode);
  // Zero is treated as a failed open as well, and is changed to the invalid value so that the
  // destructor does not try to close it.
  if (f.file == VK_INVALID_RHANDLE || f.file == 0) {
    f.file = VK_INVALID_RHANDLE;
    return VK_ERR_FILE_OPEN;
  }
  int64_t size = V_RedirectedSeek(f.file, 0, VK_SEEK_END);
  // The size must fit a signed 32-bit integer, so 2147483647 bytes is the largest file accepted.
  // The rewind has to land on 0 because the size was found by moving to the end.
  if (size < 0 || size >= 2147483648LL || V_RedirectedSeek(f.file, 0, VK_SEEK_SET) != 0) return VK_ERR_FILE_OPEN;
  // The reader takes the whole text into one buffer and parses it there.
  VK_CHECK(ImportJsonFile(*doc, f.file, size));
  *out = doc;
  return VK_SUCCESS;
}

}  // namespace

VK_API(int32_t) V_DCE_ImportJSON(const char* fileName, DocCoreHandle* document) {
  return VkGuard([&]() -> int32_t {
    if (!fileName || !document) return VK_ERR_INVALID_PARAMETER;
    EditDocumentPtr doc;
    VK_CHECK(ImportFile(fileName, &doc));
    return DocCoreHandle_Store(doc, document);
  });
}

// ---- segmented output ----

namespace {

// Starts a segmented output on the document. The target is a file name or an output record
// depending on toFile, and the sink picked here must be the one that understands it.
int32_t OpenSegments(DocCoreHandle doc, const void* target, bool toFile) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!d || !target) return VK_ERR_INVALID_PARAMETER;
    // Both branches are converted to OutputPtr because the conditional operator needs one common
    // type.
    OutputPtr sink = toFile ? OutputPtr(VkNewShared<CVKDocCoreEditDocumentOutputFile>(VK_SRC))
                            : OutputPtr(VkNewShared<CVKDocCoreEditDocumentOutputCallback>(VK_SRC));
    if (!sink) return VK_ERR_NO_MEMORY;
    // Opening comes before the document is touched, so a target that cannot be opened leaves an
    // output already in progress as it was.
    VK_CHECK(sink->Open(target));
    d->contentFlags.clear();
    d->segmentSink = sink;  // a sink open before goes without its closing text
    // Zero makes the next WriteSegment begin with the opening text.
    d->segmentCount = 0;
    return VK_SUCCESS;
  });
}

// Writes the document's current content as one array entry, then empties it for the next. Two
// segments A and B followed by a close give {"segments":[A,B]}.
int WriteSegment(CVKDocCoreEditDocument& d) {
  CVKDocCoreEditDocumentOutput& sink = *d.segmentSink;
  // The comma goes in front of a segment, not after it, so the last one needs no special
  // treatment.
  if (d.segmentCount > 0)
    VK_CHECK(sink.Write(",", 1));
  else
    VK_CHECK(sink.Write("{\"segments\":[", 13));
  // No drain is set here: the segment is built in memory first, so if the writer fails, none of
  // the segment's own text has been sent.
  std::string text;
  CVKDocCoreJsonWriter writer(d, text);
  VK_CHECK(writer.WriteSegment(d.segmentCount));
  if (text.size() > std::numeric_limits<uint32_t>::max()) return VK_ERR_FILE_WRITE;
  VK_CHECK(sink.Write(text.data(), static_cast<uint32_t>(text.size())));
  ElementPtr first;
  int status = d.GetSection(0, &first);
  // An invalid parameter is passed on as it is; other failures are reported as a missing
  // attribute.
  if (status != VK_SUCCESS) return status == VK_ERR_INVALID_PARAMETER ? status : VK_ERR_ATTRIBUTE_ABSENT;
  // Clearing comes after the write has succeeded. The first section is emptied and the document
  // gets a new lists collection, ready to be filled again.
  VK_CHECK(d.ClearSectionContent(*first));
  VK_CHECK(d.NewCollectionOn(d, kKeyLists));
  // Counted last, so the number passed to the writer starts at 0 and grows by completed segments.
  ++d.segmentCount;
  return VK_SUCCESS;
}

}  // namespace

VK_API(int32_t) V_DCE_CreateSegmentedJSON(DocCoreHandle doc, const char* fileName) {
  return OpenSegments(doc, fileName, true);
}

VK_API(int32_t) V_DCE_CreateSegmentedJSONCallback(DocCoreHandle doc, DocCoreOutputRecord* record) {
  return OpenSegments(doc, record, false);
}

VK_API(int32_t) V_DCE_WriteSegmentedJSON(DocCoreHandle doc) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!d) return VK_ERR_INVALID_PARAMETER;
    // Reached when no output was opened, when it was closed, or when an earlier segment failed and
    // the sink was dropped.
    if (!d->segmentSink) return VK_ERR_NULL_POINTER;
    // Preset so that an exception, which leaves the assignment undone, is reported as one.
    int status = VK_ERR_EXCEPTION;
    // Caught here so that the sink is dropped after an exception just as after a bad status.
    try {
      status = WriteSegment(*d);
    } catch (...) {
    }
    if (status != VK_SUCCESS) d->segmentSink.reset();  // output ends without its closing text
    return status;
  });
}

VK_API(int32_t) V_DCE_CloseSegmentedJSON(DocCoreHandle doc) {
  return VkGuard([&]() -> int32_t {
    EditDocumentPtr d = DocCoreHandle_GetEditDocument(doc);
    if (!d) return VK_ERR_INVALID_PARAMETER;
    if (!d->segmentSink) return VK_ERR_NULL_POINTER;
    // The sink is taken off the document first, so the output counts as closed even if the final
    // write or the close fails.
    OutputPtr sink = std::move(d->segmentSink);
    d->segmentSink.reset();
    // Without a segment the opening text was never written, so the closing text is left out too
    // and nothing is sent.
    if (d->segmentCount > 0) VK_CHECK(sink->Write("]}", 2));
    int status = sink->Close();
    // Positive results become VK_SUCCESS, while zero and negative ones are returned unchanged.
    return status <= 0 ? status : VK_SUCCESS;
  });
}
