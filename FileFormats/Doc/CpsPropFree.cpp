// Releasing what the story reading made: the stories' attached records, list
// labels and numbers, and the glyph cache. Apart from the readers so that
// freeing a document never needs the measuring services.
#include "CpsPropStory.h"
#include "DocFloatingObject.h"
#include "DocPictures.h"
#include "FIBPropStream.h"
#include "FIBPropTables.h"

using namespace docread;

void CpsProp_FreeStory(DocStory* story) {
  if (!story) return;
  // The count of attached records lets the walk end at the last one rather
  // than read every character record of a long story.
  int64_t left = story->attachments;
  for (int32_t i = 0; story->chars && left > 0 && i < story->charCount + 2; ++i) {
    DocCharRecord& c = story->chars[i];
    if (!c.listLabel && !c.note && !c.fieldText && !c.rowLayouts && !c.picture && !c.object) continue;
    left -= (c.listLabel != nullptr) + (c.note != nullptr) + (c.fieldText != nullptr) + (c.rowLayouts != nullptr) +
            (c.picture != nullptr) + (c.object != nullptr);
    CpsProp_FreeListLabel(c.listLabel);
    Free(c.note);
    Free(c.fieldText);
    Free(c.rowLayouts);
    c.rowLayouts = nullptr;
    c.rowLayoutCount = 0;
    if (c.picture) DocPictures_Free(c.picture);
    DocShapes_FreeFloatingObject(&c);
    c.listLabel = nullptr;
    c.note = nullptr;
    c.fieldText = nullptr;
    if (c.extra) c.extra->fieldTextLength = 0;
    c.picture = nullptr;
  }
  DocStory_Free(story);
}

void CpsProp_FreeListLabel(DocListLabel* label) {
  if (!label) return;
  Free(label->levelText);
  Free(CpsProp_LabelRecord(label));
}

void FIBProp_FreeListNumberRecords(DocListNumber* chain) {
  while (chain) {
    DocListNumber* next = chain->next;
    Free(chain->text);
    PropPars_FreeChp(&chain->chp);
    Free(chain);
    chain = next;
  }
}

void CpsProp_FreeGlyphCache(DocReader* reader) {
  if (!reader || !reader->glyphs) return;
  for (DocGlyphBucket& b : reader->glyphs->buckets) Free(b.entries);
  Free(reader->glyphs);
  reader->glyphs = nullptr;
}
