// Fonts chosen by a request come from the drawing library. Its entry points
// are plain references: a weak one is dropped by an as-needed link (the
// default of an optimised build), and every request would then answer
// VK_ERR_NOT_AVAILABLE although the library is there.
#include "DocWrtTtf/FontObj.h"
#include "vkdrw.h"

int TtfCreateEngine(vkdrw::Engine** engine) {
  *engine = nullptr;
  return V_Drw_Create(V_Drw_GetDefaultEngine(), engine);
}

void TtfDestroyEngine(vkdrw::Engine* engine) {
  if (engine) V_Drw_Destroy(engine);
}
