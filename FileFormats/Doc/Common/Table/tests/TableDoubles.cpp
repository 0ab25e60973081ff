// Recording doubles of the services the table code calls that are built
// elsewhere. Weak, so that the real ones win once they are linked.
#include "DocList.h"
#include "DocText.h"
#include "PendingDocLayout.h"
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

// Border types 1-27 to a style that shows which type it was.
__attribute__((weak)) int32_t Doc_BorderLineStyle(uint8_t brcType) { return brcType <= 27 ? brcType % 5 : 0; }

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext* layout, const DocDrawTarget* target, DocStory*,
                                                    int32_t first, int32_t last, int32_t, double width1,
                                                    double width2, double width3, double width4, int32_t,
                                                    int32_t) {
  TableCalls::Paragraph p{first, last, layout->penY, {width1, width2, width3, width4}, target ? target->kind : -1,
                          layout->cellBaseX + layout->cellOffset};
  TableCalls::Get().paragraphs.push_back(p);
  return TableCalls::Get().paragraphStatus;
}

// Fills like the real one: a solid rectangle at the cell, no pen.
__attribute__((weak)) int32_t DocText_FillRunBackground(DocPageContext* layout, const DocParaRecord*,
                                                        uint32_t colour, int32_t, int32_t, double y, double width,
                                                        double height) {
  TableCalls::Get().fills.push_back({colour, y, width, height});
  vkdrw::SolidBrush* brush = nullptr;
  const vkdrw::Color c{uint8_t(colour >> 24), uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16)};
  if (layout->engine->CreateSolidBrush(&brush, &c) != 1) return VK_ERR_NO_MEMORY;
  const int32_t s = layout->engine->DrawRectangle(nullptr, brush, layout->cellBaseX + layout->cellOffset, y, width,
                                                  height);
  layout->engine->DisposeObject(brush);
  return s;
}

__attribute__((weak)) int32_t DocList_DrawNumber(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t index,
                                                 int32_t draw, int32_t, double) {
  TableCalls::Get().labels.push_back(draw ? index : -index - 1);
  return TableCalls::Get().labelWidth;
}
