// The floating shapes drawn on a page, in a file of their own so that only
// programs drawing pages take the shape drawing with them.
#include "CpsPropLayout.h"
#include "DocFloatingObject.h"
#include "DocTextTypes.h"
#include "FIBPropTables.h"
#include "DocShapeDrawing.h"
#include "Read.h"
#include "vkstatus.h"

int32_t DocShapes_DrawAnchoredShapes(DocPageContext* context, DocStory* story, const int32_t* indexes, int32_t count,
                                     int32_t mode, int32_t tableLimit) {
  if (!indexes || count <= 0) return VK_SUCCESS;
  if (!context || !story || !story->chars) return VK_ERR_INVALID_PARAMETER;
  const DocDrawTarget target{kDocTargetEngine, nullptr};
  for (int32_t n = 0; n < count; ++n) {
    const int32_t i = indexes[n];
    if (i < 0 || i >= story->charCount) continue;
    const DocCharRecord& c = story->chars[i];
    if (!c.objectPrepared) continue;
    const auto* f = c.kind == kDocCharObject ? static_cast<const DocFloatingObject*>(DocChar_Extra(c).object) : nullptr;
    if (story->kind == kDocStoryMain && f && f->inCell && f->rowCharIndex >= 0 && f->rowCharIndex < story->charCount) {
      const DocCharRecord& row = story->chars[f->rowCharIndex];
      if (row.rowLayouts && row.rowLayoutCount > 0) {
        if (f->rowCharIndex >= tableLimit) continue;
        const DocTableRowLayout& layout = row.rowLayouts[0];
        if (f->cellIndex < 0 || f->cellIndex >= kDocMaxRowCells) continue;
        const DocTableCellLayout& cell = layout.cells[f->cellIndex];
        if (i < cell.firstChar || i >= cell.endChar) continue;  // end is past the cell's mark
      }
    }
    // Placed from a copy of the section and column its anchoring line
    // stands in: the page's section may stand on another column.
    const DocSection* page = context->section;
    const DocLayout* layout = context->layout;
    const DocSection* own = f && layout && layout->sections && f->section >= 1 && f->section <= layout->sectionCount
                                ? &layout->sections[f->section - 1]
                                : page;
    DocSection placed;
    if (own) {
      CpsProp_SectionForPage(own, context->pageNumber, &placed);
      DocSection_SelectColumn(&placed, f ? f->column : 0);
      context->section = &placed;
    }
    const int32_t status = DocShapes_DrawShape(context, &target, story, i, 1, mode);
    context->section = page;
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
