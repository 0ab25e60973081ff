// Weak stand-ins of the page drawing built elsewhere: a real definition wins.
#include "ShapeDrawDoubles.h"

#include <mutex>

#include "DocPageContext.h"
#include "PendingDocLayout.h"
#include "PendingDocParagraphs.h"

ParagraphDouble& Paragraphs() {
  static ParagraphDouble d;
  return d;
}

__attribute__((weak)) int32_t CpsProp_DrawParagraphs(DocPageContext* page, DocStory* story, int32_t first,
                                                     int32_t limit, int32_t mode) {
  ParagraphDouble& d = Paragraphs();
  // Pages drawn on several threads at once share the record.
  static std::mutex lock;
  std::lock_guard<std::mutex> hold(lock);
  ParagraphCall call{first, limit, mode, page->textBoxChain, page->groupChild, {0, 0, 0, 0}};
  // The box the page's drawing hands the text box's paragraphs.
  if (page->textBoxOn)
    for (int i = 0; i < 4; ++i) call.box[i] = page->textBox[i];
  d.calls.push_back(call);
  if (page->textBoxChain) page->continuationFirst = limit - first + 1 > d.fits ? first + d.fits : -1;
  return d.answer;
}

// The line drawing that inline pictures' text reaches, built elsewhere too.
__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext*, const DocDrawTarget*, DocStory*, int32_t, int32_t,
                                                    int32_t, double, double, double, double, int32_t, int32_t) {
  return 1;
}
