// Destinations with a reader of their own. Those whose readers are not built
// yet (lists) are read past so
// that their contents never land in the body as text.
#include "RtfDrawing.h"
#include "RtfFields.h"
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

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
    case kRtfKw_header: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfHeader);
    case kRtfKw_headerl: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfHeaderLeft);
    case kRtfKw_headerr: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfHeaderRight);
    case kRtfKw_headerf: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfHeaderFirst);
    case kRtfKw_footer: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfFooter);
    case kRtfKw_footerl: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfFooterLeft);
    case kRtfKw_footerr: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfFooterRight);
    case kRtfKw_footerf: return RtfTranslator_ReadHeaderFooter(document, reader, kRtfFooterFirst);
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
