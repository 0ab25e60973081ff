// The OfficeArt drawing of a DOC document from outside: the bytes are the
// table stream's drawing region (drawing group, a label byte, drawings) and
// also the stream of delayed pictures. The record reader reads them, every
// anchor (one per shape id found, and a run of anchors sharing one) is built
// alone and through the index, attached to a character and placed on a
// page, then drawn into a 36-dpi page in both passes, as main-story and as
// header objects; nothing may stay allocated.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DocFloatingObject.h"
#include "DocPageContext.h"
#include "DocShapeDrawing.h"
#include "DocShapeRecords.h"
#include "FIBPropTables.h"
#include "ShapeDrawDoubles.h"
#include "../FontWarmUp.h"
#include "../RedirectedInput.h"
#include "Read.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn_io.h"
#include "vkkrn_memory.h"

namespace {

// Walks the record tree depth first and notes the id of each shape record it meets, duplicates
// included. A call adds at most one id and the size is tested on entry, so the list stops at 256;
// the depth test bounds the recursion on deeply nested containers.
void CollectSpids(const ODrawRecord& r, std::vector<uint32_t>* spids, int depth) {
  if (depth > kODrawMaxDepth || spids->size() >= 256) return;
  if (r.recType == kODrawFsp) spids->push_back(r.fsp.spid);
  if (r.IsContainer())
    for (int32_t i = 0; i < r.container.childCount; ++i) CollectSpids(r.container.children[i], spids, depth + 1);
}

// Text ranges and chain links as the text-box table would give them.
void LinkTextBoxes(std::vector<DocShapeRecord>* anchors) {
  // The ranges come from the index alone, and the last value is never below the first: anchor 7
  // gets 2 and 4, anchor 3 gets 3 and 3.
  for (size_t i = 0; i < anchors->size(); ++i) {
    DocShapeRecord& a = (*anchors)[i];
    a.style.textFirst = static_cast<int32_t>(i % 5);
    a.style.textLast = static_cast<int32_t>(i % 5 + i % 3 * 2);
    for (int32_t c = 0; a.children && c < a.childCapacity; ++c) {
      DocShapeOutput& child = a.children[c];
      child.style.textFirst = c % 4;
      child.style.textLast = c % 4 + c % 2 * 3;
      // Zero counts as no link, and a box that names itself as its successor is not linked.
      if (child.style.nextTextBox != 0 && child.style.nextTextBox != child.shapeId)
        FIBProp_LinkTextboxChain(a.children, a.childCapacity, child.style.nextTextBox, child.shapeId);
    }
  }
}

// Every object in both passes on a 36-dpi page, as main-story and header objects.
void DrawAll(DocLayout* layout, DocStory* story, DocSection* section) {
  constexpr int kSide = 300;
  BITMAPHANDLE bitmap{};
  if (V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, kSide, kSide, 24, VK_ORDER_BGR, nullptr,
                     VK_VIEW_TOPLEFT, nullptr, 0) != 1)
    return;
  bitmap.XResolution = bitmap.YResolution = 36;
  vkdrw::Engine* engine = nullptr;
  // The engine pointer stays null when this fails; the loop and the clean-up below both test it,
  // so the bitmap is still freed.
  V_Drw_FromBitmap(1, &engine, &bitmap);
  DocCharRecord boxChars[12]{};
  DocStory boxes{};
  boxes.chars = boxChars;
  boxes.charCount = 10;
  DocPageContext page{};
  page.layout = layout;
  page.engine = engine;
  page.dpi = page.layoutResolution = page.outputResolution = 36;
  // 1440 twips to the inch over 36 pixels to the inch gives 40.
  page.twipsPerPixel = 40;
  page.fineDivisor = kDocTwipsPerFineUnit;
  page.section = section;
  page.textBoxStory = &boxes;
  layout->engine = engine;
  layout->loadFromMemory = V_LoadBitmapMemoryA;
  for (int32_t header = 0; header < 2 && engine; ++header) {
    page.inMarginal = header;
    if (header) {
      // The header list borrows the main story's anchors, so the same objects are found in the
      // second round. The caller still owns them and frees them once.
      layout->headerAnchors = layout->mainAnchors;
      layout->headerAnchorCount = layout->mainAnchorCount;
    }
    for (int32_t i = 0; i < story->charCount; ++i)
      for (int32_t pass = 0; pass < 2; ++pass) {
        // Reset before each draw, so that one object's calls do not carry over into the next.
        Paragraphs().Reset();
        Paragraphs().fits = 2;
        DocShapes_DrawShape(&page, nullptr, story, i, 1, pass);
      }
  }
  // The layout outlives this function, so the borrowed anchors and the engine about to be
  // destroyed are taken out of it.
  layout->headerAnchors = nullptr;
  layout->headerAnchorCount = 0;
  layout->engine = nullptr;
  DocStory_FreeCharExtras(&boxes);
  // The engine draws into the bitmap, so it goes first.
  if (engine) V_Drw_Destroy(engine);
  V_FreeBitmap(&bitmap);
}

}  // namespace

// WordArt and text boxes measure text: fontconfig loads once, here.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzWarmUpFonts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // Taken before the file is opened and compared after the callback has returned, when the list,
  // the anchors and the handle must all be released.
  const int64_t blocks = V_GetMemoryBlockCount();
  FuzzWithRedirectedFile(data, size, [&](const char* name) {
    const VKRHANDLE streamHandle = V_RedirectedOpenA(name, 0, 0);
    ODrawRec_Source source{streamHandle, 0, static_cast<uint32_t>(size), nullptr, 0};
    ODrawRecList list{};
    // The result is not tested: whatever was read before a failure is still searched for a
    // drawing. Without a drawing container only the reading is exercised.
    ODrawRec_ReadRecordList(&source, kODrawDoc, &list, 0);
    const ODrawRecord* dgg = ODrawRecList_Find(&list, kODrawDggContainer);
    const ODrawRecord* dg = ODrawRecList_Find(&list, kODrawDgContainer);
    if (dg) {
      std::vector<uint32_t> spids;
      CollectSpids(*dg, &spids, 0);
      // With 3 ids found there are 67 anchors: one for each id, then 64 that repeat the first id,
      // or 1025 when none was found.
      std::vector<DocShapeRecord> anchors(spids.size() + 64);
      for (size_t i = 0; i < anchors.size(); ++i) {
        DocShapeRecord& a = anchors[i];
        a.spid = static_cast<int32_t>(i < spids.size() ? spids[i] : (spids.empty() ? 1025 : spids[0]));
        a.cp = static_cast<int32_t>(i);
        a.ownRect[0] = static_cast<int32_t>(i * 10);
        a.ownRect[2] = a.ownRect[0] + 1440;
        a.ownRect[3] = static_cast<int32_t>(720 + (a.spid & 0xFF));
        // The product wraps in 32 bits and its upper half becomes the flags, so they depend on the
        // id alone: id 1 gives 0x9E37, and anchors sharing an id share their flags.
        a.fspaFlags = static_cast<uint16_t>(a.spid * 2654435761u >> 16);
      }
      DocLayout layout;
      DocReader reader;
      reader.layout = &layout;
      // Up to 16 anchors are built one by one and freed at once, because the call after the loop
      // fills the same records again through the index.
      for (size_t i = 0; i < anchors.size() && i < 16; ++i) {
        DocShapes_DrawDrawing(streamHandle, dgg, dg, &anchors[i], &reader);
        DocShapes_FreeAnchor(&anchors[i]);
      }
      DocShapes_DrawDrawings(streamHandle, dgg, dg, anchors.data(), static_cast<int32_t>(anchors.size()), &reader);
      LinkTextBoxes(&anchors);
      // The layout keeps a bare pointer into the vector, which must not grow from here on.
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
      // The page width less both margins: 12240 - 2 * 1440 = 9360 twips.
      section.columnWidths[0] = 9360;
      for (size_t i = 0; i < anchors.size(); ++i) {
        chars[i].kind = i % 2 ? kDocCharObject : kDocCharText;
        const int32_t range[2] = {0, static_cast<int32_t>(anchors.size())};
        DocShapes_AttachFloatingObject(&reader, &chars[i], static_cast<int32_t>(i), 1 + static_cast<int32_t>(i % 4),
                                       range);
        // Attached again to a character that already carries an object, so what the first call
        // left there has to be replaced without a leak.
        DocShapes_AttachFloatingObject(&reader, &chars[i], static_cast<int32_t>(i), 1, range);  // a relayout
        const DocPointD p = DocShapes_ComputeFloatingPosition(&section, 0, &story, static_cast<int32_t>(i), 100, 50,
                                                              static_cast<int32_t>(i % 3), 3.75, 9.6);
        if (p.x != p.x || p.y != p.y) std::abort();  // never NaN
      }
      DrawAll(&layout, &story, &section);
      for (DocCharRecord& c : chars) DocShapes_FreeFloatingObject(&c);
      for (DocShapeRecord& a : anchors) DocShapes_FreeAnchor(&a);
    }
    // The drawing and its group point into this list, so it is freed after the last use of either.
    ODrawRecList_FreeIfAny(&list);
    V_RedirectedClose(streamHandle);
  });
  if (V_GetMemoryBlockCount() != blocks) std::abort();
  return 0;
}
