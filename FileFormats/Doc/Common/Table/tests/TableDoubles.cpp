// Recording doubles of the layout services the table code and the page
// text call that are built elsewhere. Weak, so that the real ones win once
// they are linked.
#include "PendingDocLayout.h"
#include "PendingDocPictures.h"
#include "PendingDocTable.h"
#include "DocTable.h"
#include "TableCalls.h"

TableCalls& TableCalls::Get() {
  static TableCalls calls;
  return calls;
}

// The line's own height: the second height pair member at output
// resolution, the first at layout resolution; no spacing rule.
__attribute__((weak)) double CpsProp_LineHeight(const DocStory* story, int32_t first, int32_t alternate,
                                                double* extra, double, const DocSection*, int32_t) {
  if (extra) *extra = 0;
  if (!story || first < 0 || first >= story->charCount) return 0;
  const DocCharRecord& c = story->chars[first];
  return alternate ? c.height : c.lineHeight;
}

__attribute__((weak)) DocSection* DocSection_FindByPosition(int32_t cp, DocSection* sections, int32_t count) {
  if (count <= 0) return sections;
  for (int32_t i = 0; i < count; ++i)
    if (sections[i].limitCp > cp) return &sections[i];
  return &sections[count - 1];
}

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext* layout, const DocDrawTarget* target, DocStory*,
                                                    int32_t first, int32_t last, int32_t, double width1,
                                                    double width2, double width3, double width4, int32_t,
                                                    int32_t) {
  TableCalls::Paragraph p{first, last, layout->penY, {width1, width2, width3, width4}, target ? target->kind : -1,
                          layout->cellBaseX + layout->cellOffset};
  TableCalls::Get().paragraphs.push_back(p);
  return TableCalls::Get().paragraphStatus;
}

// The page text's own services that are built elsewhere.
__attribute__((weak)) int32_t Doc_IsEastAsianChar(uint16_t c) { return c >= 0x4E00 && c <= 0x9FAF; }

__attribute__((weak)) int32_t DocPictures_DrawFormCheckBox(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t,
                                                           int32_t) {
  return VK_SUCCESS;
}
