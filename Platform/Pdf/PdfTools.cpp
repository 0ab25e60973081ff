#include "vkpdf.h"

// The annotation model of the PDF library is not part of this stand-in: no
// list it could be handed was made by it, so there is nothing to copy,
// convert or free.
VK_API(int) V_PdfToolsCopyAnnotations(const PdfAnnotationList* source, PdfAnnotationList* destination, int) {
  if (!source || !destination) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(int) V_PdfToolsConvertToObjects(void* objects, const void*, const PdfAnnotationList* list, int) {
  if (!objects || !list) return VK_ERR_INVALID_PARAMETER;
  return VK_ERR_NOT_AVAILABLE;
}

VK_API(void) V_PdfToolsFree(void*, int) {}
