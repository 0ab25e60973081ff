// Destinations with a reader of their own. Those whose readers are not built
// yet (notes, headers and footers, pictures, shapes, lists) are read past so
// that their contents never land in the body as text; a field's stored
// result stays text of the body.
#include "RtfModel.h"
#include "RtfTables.h"
#include "RtfTranslator.h"
#include "vkstatus.h"

int RtfTranslator_ReadPendingDestination(RtfDocument* document, RtfInputReader* reader, const RtfToken* token,
                                         RtfParserState* story, int* handled) {
  (void)story;
  *handled = 1;
  switch (token->keyword.id) {
    case kRtfKw_fonttbl: return RtfTranslator_ReadFontTable(document, reader);
    case kRtfKw_colortbl: return RtfTranslator_ReadColorTable(document, reader);
    case kRtfKw_stylesheet: return RtfTranslator_ReadStyleSheet(document, reader);
    case kRtfKw_info: return RtfTranslator_ReadInfo(document, reader);
    case kRtfKw_footnote:
    case kRtfKw_header:
    case kRtfKw_headerf:
    case kRtfKw_headerl:
    case kRtfKw_headerr:
    case kRtfKw_footer:
    case kRtfKw_footerf:
    case kRtfKw_footerl:
    case kRtfKw_footerr:
    case kRtfKw_pict:
    case kRtfKw_shppict:
    case kRtfKw_shp:
    case kRtfKw_shpgrp:
    case kRtfKw_listtable:
    case kRtfKw_listoverridetable:
      return RtfTranslator_SkipGroup(document, reader);
    default:
      *handled = 0;
      return VK_SUCCESS;
  }
}
