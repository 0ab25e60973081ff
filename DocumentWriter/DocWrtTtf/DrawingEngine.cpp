// The drawing library serves only the fonts chosen by a request. Its entry
// points are weak references, so a program that links the font library
// statically for files and buffers alone does not load the drawing library
// and its graphics stack; there the requests report VK_ERR_NOT_AVAILABLE.
#include "DocWrtTtf/FontObj.h"
#include "vkdrw.h"

#pragma weak V_Drw_GetDefaultEngine
#pragma weak V_Drw_Create
#pragma weak V_Drw_Destroy

int TtfCreateEngine(vkdrw::Engine** engine) {
  *engine = nullptr;
  if (!V_Drw_GetDefaultEngine || !V_Drw_Create) return VK_ERR_NOT_AVAILABLE;
  return V_Drw_Create(V_Drw_GetDefaultEngine(), engine);
}

void TtfDestroyEngine(vkdrw::Engine* engine) {
  if (engine && V_Drw_Destroy) V_Drw_Destroy(engine);
}
