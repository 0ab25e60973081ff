// Destinations with a reader of their own.
#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfLists.h"
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

namespace {
// Headers and footers belong to the body's sections: one written inside
// another story (a header, a note, a text box) is read past.
int HeaderFooter(RtfDocument* document, RtfInputReader* reader, RtfParserState* story, int slot) {
  if (story != document->body) return RtfTranslator_SkipGroup(document, reader);
  return RtfTranslator_ReadHeaderFooter(document, reader, slot);
}

// Pairs a header or footer word with the section slot its content is stored in.
struct HeaderFooterWord {
  int id;
  int slot;
};
constexpr HeaderFooterWord kHeaderFooterWords[] = {
    {kRtfKw_header, kRtfHeader},           {kRtfKw_headerl, kRtfHeaderLeft}, {kRtfKw_headerr, kRtfHeaderRight},
    {kRtfKw_headerf, kRtfHeaderFirst},     {kRtfKw_footer, kRtfFooter},      {kRtfKw_footerl, kRtfFooterLeft},
    {kRtfKw_footerr, kRtfFooterRight},     {kRtfKw_footerf, kRtfFooterFirst}};
}  // namespace

// `*handled` starts as 1 and the default branch resets it to 0, telling the caller that nothing
// was read and the group is still its own to deal with. The status alone cannot say this, because
// an unknown word also returns VK_SUCCESS.
int RtfTranslator_ReadPendingDestination(RtfDocument* document, RtfInputReader* reader, const RtfToken* token,
                                         RtfParserState* story, int* handled) {
  *handled = 1;
  for (const HeaderFooterWord& word : kHeaderFooterWords)
    if (token->keyword.id == word.id) return HeaderFooter(document, reader, story, word.slot);
  switch (token->keyword.id) {
    case kRtfKw_fonttbl: return RtfTranslator_ReadFontTable(document, reader);
    case kRtfKw_colortbl: return RtfTranslator_ReadColorTable(document, reader);
    case kRtfKw_stylesheet: return RtfTranslator_ReadStyleSheet(document, reader);
    case kRtfKw_info: return RtfTranslator_ReadInfo(document, reader);
    case kRtfKw_field: return RtfTranslator_Field(document, reader, story);
    // The footnote reader is given `handled` too, so it can change the answer set above.
    case kRtfKw_footnote: return RtfTranslator_ReadFootnote(document, reader, story, handled);
    // These four words share one reader, which gets the keyword id to tell them apart.
    case kRtfKw_pict:
    case kRtfKw_shppict:
    case kRtfKw_shp:
    case kRtfKw_shpgrp:
      return RtfTranslator_DrawingObject(document, reader, story, token->keyword.id);
    // List tables belong to the whole document, so they are read only from the body. In another
    // story the group is skipped, which still moves the reader past it and counts as handled.
    case kRtfKw_listtable:
      if (story != document->body) return RtfTranslator_SkipGroup(document, reader);
      return RtfList_ReadListTable(document, reader);
    case kRtfKw_listoverridetable:
      if (story != document->body) return RtfTranslator_SkipGroup(document, reader);
      return RtfList_ReadOverrideTable(document, reader);
    default:
      *handled = 0;
      return VK_SUCCESS;
  }
}
