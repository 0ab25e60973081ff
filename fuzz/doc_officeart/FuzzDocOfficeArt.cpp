// The OfficeArt drawing of a DOC document from outside: the bytes are the
// table stream's drawing region (drawing group, a label byte, drawings) and
// also the stream of delayed pictures. The record reader reads them, every
// anchor (one per shape id found, and a run of anchors sharing one) is built
// alone and through the index, attached to a character and placed on a
// page; nothing may stay allocated.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DocFloatingObject.h"
#include "DocShapeRecords.h"
#include "../RedirectedInput.h"
#include "Read.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

void CollectSpids(const ODrawRecord& r, std::vector<uint32_t>* spids, int depth) {
  if (depth > kODrawMaxDepth || spids->size() >= 256) return;
  if (r.recType == kODrawFsp) spids->push_back(r.fsp.spid);
  if (r.IsContainer())
    for (int32_t i = 0; i < r.container.childCount; ++i) CollectSpids(r.container.children[i], spids, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const int64_t blocks = V_GetMemoryBlockCount();
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    const VKRHANDLE streamHandle = V_RedirectedOpenA(name, 0, 0);
    ODrawRec_Source source{streamHandle, 0, static_cast<uint32_t>(size), nullptr, 0};
    ODrawRecList list{};
    ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 0);
    const ODrawRecord* dgg = ODrawRecList_Find(&list, kODrawDggContainer);
    const ODrawRecord* dg = ODrawRecList_Find(&list, kODrawDgContainer);
    if (dg) {
      std::vector<uint32_t> spids;
      CollectSpids(*dg, &spids, 0);
      std::vector<DocShapeRecord> anchors(spids.size() + 64);
      for (size_t i = 0; i < anchors.size(); ++i) {
        DocShapeRecord& a = anchors[i];
        a.spid = static_cast<int32_t>(i < spids.size() ? spids[i] : (spids.empty() ? 1025 : spids[0]));
        a.cp = static_cast<int32_t>(i);
        a.ownRect[0] = static_cast<int32_t>(i * 10);
        a.ownRect[2] = a.ownRect[0] + 1440;
        a.ownRect[3] = static_cast<int32_t>(720 + (a.spid & 0xFF));
        a.fspaFlags = static_cast<uint16_t>(a.spid * 2654435761u >> 16);
      }
      DocLayout layout;
      DocReader reader;
      reader.layout = &layout;
      for (size_t i = 0; i < anchors.size() && i < 16; ++i) {
        DocShapes_DrawDrawing(streamHandle, dgg, dg, &anchors[i], &reader);
        DocShapes_FreeAnchor(&anchors[i]);
      }
      DocShapes_DrawDrawings(streamHandle, dgg, dg, anchors.data(), static_cast<int32_t>(anchors.size()), &reader);
      layout.mainAnchors = anchors.data();
      layout.mainAnchorCount = static_cast<int32_t>(anchors.size());
      std::vector<DocCharRecord> chars(anchors.size() + 2);
      DocParaRecord para{};
      DocStory story{};
      story.chars = chars.data();
      story.charCount = static_cast<int32_t>(anchors.size());
      story.paras = &para;
      story.paraCount = 1;
      DocSection section{};
      section.leftMargin = section.rightMargin = section.topMargin = section.bottomMargin = 1440;
      section.pageWidth = 12240;
      section.pageHeight = 15840;
      section.columnWidths[0] = 9360;
      for (size_t i = 0; i < anchors.size(); ++i) {
        chars[i].kind = i % 2 ? kDocCharObject : kDocCharText;
        const int32_t range[2] = {0, static_cast<int32_t>(anchors.size())};
        DocShapes_AttachFloatingObject(&reader, &chars[i], static_cast<int32_t>(i), 1 + static_cast<int32_t>(i % 4),
                                       range);
        DocShapes_AttachFloatingObject(&reader, &chars[i], static_cast<int32_t>(i), 1, range);  // a relayout
        const DocPointD p = DocShapes_ComputeFloatingPosition(&section, 0, &story, static_cast<int32_t>(i), 100, 50,
                                                              static_cast<int32_t>(i % 3), 3.75, 9.6);
        if (p.x != p.x || p.y != p.y) std::abort();  // never NaN
        DocShapes_FreeFloatingObject(&chars[i]);
      }
      for (DocShapeRecord& a : anchors) DocShapes_FreeAnchor(&a);
    }
    ODrawRecList_FreeIfAny(&list);
    V_RedirectedClose(streamHandle);
  });
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
