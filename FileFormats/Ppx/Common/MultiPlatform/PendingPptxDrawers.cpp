// Weak forms of the drawers the slide walk calls: they draw nothing and
// answer 1 until the real ones are linked in.
#include "PendingPptxDrawers.h"

#include <cctype>
#include <cstring>

#include "Pptx.h"
#include "PptxView.h"

#define PPX_PENDING __attribute__((weak))

PPX_PENDING void PptxView_PlaceholderFrame(PptxView*, PptxShape*, const GroupTransform*, const GroupTransform*,
                                           int32_t) {}
PPX_PENDING int PptxView_InheritBodyProperties(PptxView*, pugi::xml_node, PptxShape*) { return 1; }
PPX_PENDING int PptxView_DrawTable(PptxView*, vkdrw::Engine*, pugi::xml_node, pugi::xml_node) { return 1; }
PPX_PENDING void PptxPlaceholderTables_Free(PptxPlaceholderTables*) {}
PPX_PENDING pugi::xml_node PptxView_FindInheritedPlaceholder(PptxView*, pugi::xml_node, int32_t) {
  return pugi::xml_node();
}
PPX_PENDING pugi::xml_node PptxView_FindPlaceholderByIdx(PptxView*, pugi::xml_node, int32_t) { return pugi::xml_node(); }
