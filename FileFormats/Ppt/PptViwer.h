// The slide renderer: the page bitmap (or the host's engine), background,
// master and slide shapes through the group walk, the shape drawers and
// the colours, pens and brushes they take, and the row delivery.
#ifndef VK_PPT_VIWER_H
#define VK_PPT_VIWER_H

#include <cstdint>

#include "ODrawRec.h"
#include "PptShapeContext.h"
#include "vkbitmap_handle.h"
#include "vkdrw.h"
#include "vkfil.h"

struct PptPresentation;
struct PptTextRecordList;
struct PptTextEntry;

struct PptPenParams {
  int32_t style;  // 0 solid, 1-4 dash patterns, 5 no line
  uint32_t widthX, widthY;
  uint32_t color;  // 0xAABBGGRR
};

struct PptBrushParams {
  int32_t fill;  // 0 solid, 1 no brush
  uint32_t color;
  int32_t pattern;
};

int32_t PptViwer_RenderSlide(PptPresentation* p);
int32_t PptViwer_DrawSlide(PptPresentation* p, vkdrw::Engine* engine);
int32_t PptViwer_DrawBackground(PptPresentation* p, vkdrw::Engine* engine, const ODrawRecList* drawing);
int32_t PptViwer_DrawShapeTree(PptPresentation* p, vkdrw::Engine* engine, const ODrawRecord* group,
                               const ODrawRect* parentFspgr, const ODrawRect* parentRect, int32_t drawingMaster,
                               int32_t nested, double parentX, double parentY, int32_t depth);
int32_t PptViwer_DeliverRows(const FilterLoadRecord* load, BITMAPHANDLE* bitmap);
// The last StyleTextProp9 entry of a text record list, moved out into out
// (the list keeps its header); 1 when found, else 0.
int32_t PptViwer_FindStyleTextProp9(PptTextRecordList* list, PptTextEntry* out);

uint32_t PptViwer_ResolveColor(const PptPresentation* p, uint32_t value, uint32_t fallback, const PptShapeContext* c);
void PptViwer_PenParams(const PptPresentation* p, const PptShapeContext* c, PptPenParams* out);
void PptViwer_BrushParams(const PptPresentation* p, const PptShapeContext* c, PptBrushParams* out);
// The brush colour with the fill opacity as alpha.
uint32_t PptViwer_WithOpacity(uint32_t color, uint32_t opacity);

int32_t PptViwer_DrawRectShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c, int32_t background);
int32_t PptViwer_DrawRoundRect(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c);
// A rounded rectangle's corner radius in pixels.
double PptViwer_RoundRectRadius(const PptShapeContext* c);
int32_t PptViwer_DrawShadeScaleRect(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c);
// The angles of the two halves of a shade-scale fill (fill angle in 16.16 degrees).
void PptViwer_ShadeAngles(int32_t fillAngle, double* top, double* bottom);
int32_t PptViwer_DrawEllipse(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c);
int32_t PptViwer_DrawLineShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c);
// Custom geometry: the vertices placed by the geometry box into the shape
// rectangle, segments in order (a curve segment of count n draws n Beziers).
int32_t PptViwer_DrawCustomShape(PptPresentation* p, vkdrw::Engine* e, PptShapeContext* c);

// Pictures: the BLIP of a 1-based number drawn into a rectangle, cropped,
// sized and treated by the context's picture properties.
int32_t PptViwer_DrawPicture(PptPresentation* p, vkdrw::Engine* e, const PptShapeContext* c, uint32_t blip,
                             double x, double y, double w, double h);
// A metafile picture of the 1-based store entry from the pictures stream
// (kernel block in *out, V_LocalFree), inflated when it is deflated; null
// when the entry holds none or it is damaged. 1, or -1 out of memory.
int32_t PptViwer_ReadMetafileBlip(PptPresentation* p, uint32_t blip, uint8_t** out, uint64_t* outSize);
int32_t PptViwer_ApplyPictureEffects(const PptShapeContext* c, BITMAPHANDLE* bitmap);
// The contrast of the kernel (-1000 to 1000) for a picture contrast in
// 16.16: 0x10000 is 0, below it down to -1000 at 0, above it
// 1000 * (1 - 0x10000 / c), computed in 64 bits.
int32_t PptViwer_ContrastParameter(int32_t contrast);

// Anchor boxes in master units: 8-byte anchors are top, left, right,
// bottom (16 bits), 16-byte ones left, top, right, bottom (32 bits).
bool PptViwer_ClientAnchorBox(const ODrawRecord* anchor, ODrawRect* box);
// A rotation (16.16 degrees) whose box is stored with its sides exchanged.
bool PptViwer_InSwapZone(int32_t rotation);
// The same centre with width and height exchanged.
ODrawRect PptViwer_SwapBox(const ODrawRect& box);

#endif
