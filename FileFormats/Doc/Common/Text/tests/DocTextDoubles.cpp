// Recording stand-ins of the layout's line drawing, East Asian test and
// shading colour, and of the form-field drawing; weak, so the real ones win
// once they are linked.
#include <string>

#include "DocTextDoubles.h"
#include "DocText.h"
#include "PendingDocLayout.h"
#include "PendingDocPictures.h"

DocTextDoubles& Doubles() {
  static DocTextDoubles doubles;
  return doubles;
}

__attribute__((weak)) int32_t CpsProp_DrawParagraph(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                                                    int32_t first, int32_t last, int32_t context, double width1,
                                                    double, double, double, int32_t finalLine, int32_t) {
  // Recorded before any drawing, so failing calls are listed too. The link is copied as text
  // because the context's pointer may be cleared after the field; a null layout records zeros.
  Doubles().paragraphs.push_back(DrawnParagraph{first, last, context, width1, finalLine,
                                                layout && layout->hyperlinkOn && layout->hyperlinkUrl
                                                    ? std::string(layout->hyperlinkUrl)
                                                    : std::string(),
                                                layout ? layout->penY : 0, layout ? layout->lineHeight : 0,
                                                layout ? layout->frameBase : 0});
  // The list includes this call, so drawing stops from the 4096th recorded paragraph on, while
  // recording continues.
  if (Doubles().drawSegments && Doubles().paragraphs.size() < 4096) {
    const int32_t drawn = DocText_DrawSegment(layout, target, story, first, last, 0, context);
    // 1, -1 and -13 give way to the configured status; other results, such as 0 or -9, go straight
    // back.
    if (drawn != 1 && drawn != -1 && drawn != -13) return drawn;
  }
  return Doubles().paragraphStatus;
}

__attribute__((weak)) int32_t Doc_IsEastAsianChar(uint16_t c) {
  // Surrogates count as East Asian, so both halves of a pair answer 1.
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2F00 && c <= 0x2FDF) || (c >= 0x2FF0 && c <= 0x4DBF) ||
         (c >= 0x4E00 && c <= 0x9FAF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
         (c >= 0xD800 && c <= 0xDFFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE6F) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

__attribute__((weak)) int32_t DocPictures_DrawFormCheckBox(DocPageContext*, const DocDrawTarget*, DocStory*,
                                                           int32_t index, int32_t) {
  // The index is kept even when the configured status is a failure.
  Doubles().checkBoxes.push_back(index);
  return Doubles().checkBoxStatus;
}
