// Destinations with a reader of their own. Those whose readers are not built
// yet (lists) are read past so
// that their contents never land in the body as text.
#include "RtfDrawing.h"
#include "RtfFields.h"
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
}  // namespace

int RtfTranslator_ReadPendingDestination(RtfDocument* document, RtfInputReader* reader, const RtfToken* token,
                                         RtfParserState* story, int* handled) {
  *handled = 1;
  switch (token->keyword.id) {
    case kRtfKw_fonttbl: return RtfTranslator_ReadFontTable(document, reader);
    case kRtfKw_colortbl: return RtfTranslator_ReadColorTable(document, reader);
    case kRtfKw_stylesheet: return RtfTranslator_ReadStyleSheet(document, reader);
    case kRtfKw_info: return RtfTranslator_ReadInfo(document, reader);
    case kRtfKw_field: return RtfTranslator_Field(document, reader, story);
    case kRtfKw_footnote: return RtfTranslator_ReadFootnote(document, reader, story, handled);
    case kRtfKw_header:
      return HeaderFooter(document, reader, story, kRtfHeader);
    case kRtfKw_headerl:
      return HeaderFooter(document, reader, story, kRtfHeaderLeft);
    case kRtfKw_headerr:
      return HeaderFooter(document, reader, story, kRtfHeaderRight);
    case kRtfKw_headerf:
      return HeaderFooter(document, reader, story, kRtfHeaderFirst);
    case kRtfKw_footer:
      return HeaderFooter(document, reader, story, kRtfFooter);
    case kRtfKw_footerl:
      return HeaderFooter(document, reader, story, kRtfFooterLeft);
    case kRtfKw_footerr:
      return HeaderFooter(document, reader, story, kRtfFooterRight);
    case kRtfKw_footerf:
      return HeaderFooter(document, reader, story, kRtfFooterFirst);
    case kRtfKw_pict:
    case kRtfKw_shppict:
    case kRtfKw_shp:
    case kRtfKw_shpgrp:
      return RtfTranslator_DrawingObject(document, reader, story, token->keyword.id);
    case kRtfKw_listtable:
    case kRtfKw_listoverridetable:
      return RtfTranslator_SkipGroup(document, reader);
    default:
      *handled = 0;
      return VK_SUCCESS;
  }
}
