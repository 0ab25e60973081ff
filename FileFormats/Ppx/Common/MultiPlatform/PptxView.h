// The context of one package parse or one page render, the shape-tree
// walker and its group transforms. A view lives on the stack of one call;
// whatever a call writes while drawing lives here, never in the shared
// presentation, so page loads of one cached file can run at once.
#ifndef VK_PPX_PPTXVIEW_H
#define VK_PPX_PPTXVIEW_H

#include <cstddef>
#include <cstdint>

#include <pugixml.hpp>

#include "DrawText.h"
#include "Pptx.h"
#include "vkmatrix.h"

struct BITMAPHANDLE;
struct FilterLoadRecord;
struct PptxShape;
struct XppBlock;
namespace vkdrw {
class Engine;
}

// Drawing layers: what the element being drawn belongs to.
enum PptxLayer : int32_t {
  kPptxLayerSlide = 0,
  kPptxLayerLayout = 1,
  kPptxLayerMaster = 2,
  kPptxLayerTheme = 3,
  kPptxLayerCharts = 4,
  kPptxLayerDiagram = 5,
};

// A frame in pixels.
struct GroupTransform {
  double x, y, cx, cy;
};

struct GroupXfrm {
  int32_t valid;
  double rotation;  // degrees
  int32_t flipH, flipV;
};

// Groups nest at most this deep; deeper ones are not drawn.
constexpr int32_t kPptxMaxGroupDepth = 64;

struct PptxView {
  PpxArchive package;
  PptxPresentation* presentation;
  int32_t customSize;
  double width, height;  // inches
  int32_t pageNumber;
  int32_t xResolution, yResolution;
  const FilterLoadRecord* loadRecord;
  vkdrw::Engine* measuringEngine;
  int32_t decodePictures;
  int32_t secondSwitch;
  pugi::xml_node placeholder;
  char* placeholderType;
  int32_t placeholderFlag;
  char** masterRuns;
  int32_t masterRunCount;
  int32_t masterRunIndex;
  int32_t layer;
  int32_t connectionShape;
  int32_t diagramFlag;
  double diagramX, diagramY, diagramCx, diagramCy;
  int32_t placeholderCollection;
  int32_t paragraphLevel;
  int32_t autoNumbers[9];
  PptxPartRecord* currentSlide;
  // The diagram drawing part being drawn (one at a time: a diagram inside a
  // diagram's drawing is not drawn).
  const char* diagramPath;
  const char* diagramFileName;
  const char* diagramFolder;
  PptxRelationship* diagramRelationships;
  int32_t diagramRelationshipCount;
  pugi::xml_document* diagramDocument;
  // The slide this page draws: its record with its own parse of the part.
  PptxPartRecord slide;
  pugi::xml_document* slideDocument;
  // The current slide's size in pixels at this call's resolution.
  int32_t slideWidth, slideHeight;
  // Nesting of the group being walked.
  int32_t groupDepth;
  // 1 while the table drawer lays out cell text.
  int32_t tableText;
  // The measuring engine's last answers, kept while runs repeat them (a body
  // of thousands of runs in one face asked the same two font questions of
  // every run): the fallback test of a run face, and a font's metrics.
  struct {
    vkdrw::Engine* engine;
    DrawFontDesc font;  // the face asked for, in faceName
    int32_t fallback;
  } lastFace;
  struct {
    vkdrw::Engine* engine;
    DrawFontDesc font;
    DrawTextMetrics metrics;
  } lastMetrics;
};

// A zeroed view over a package and presentation, with the request's fields.
void PptxView_Init(PptxView* view, VKRHANDLE stream, PptxPresentation* presentation, const PptxRenderRequest* request);
// Releases what the view owns (texts, the diagram part, the archive).
void PptxView_Release(PptxView* view);

int Pptx_RenderPage(const FilterLoadRecord* record, const char* packagePath, const PptxRenderRequest* request,
                    BITMAPHANDLE* bitmap, int32_t hostEngine, XppBlock* block);
int PptxView_DrawPage(PptxView* view, BITMAPHANDLE* bitmap, int32_t hostEngine);
int PptxView_DrawSlide(PptxView* view, vkdrw::Engine* engine);
int PptxView_DrawShapeTree(PptxView* view, vkdrw::Engine* engine, pugi::xml_node tree, const GroupTransform* frame,
                           const GroupTransform* childFrame, int32_t layerMode, const GroupXfrm* xfrm);
int PptxView_InitGroupTransform(PptxView* view, pugi::xml_node element, GroupTransform* frame,
                                GroupTransform* childFrame, int32_t layerMode, GroupXfrm* xfrm);
void GroupTransform_Apply(GroupTransform* frame, const GroupTransform* outer, const GroupTransform* outerChild,
                          double rotation);
void PptxView_ReadXfrmFrame(const PptxView* view, GroupTransform* frame, pugi::xml_node xfrm);
// A shape's frame: its own xfrm's (mapped by the group's frames when apply),
// else the xfrm of the layout or master placeholder it inherits from, else
// for a slide number the master's; hasFrame 0 when there is none.
void PptxView_ReadShapeFrame(const PptxView* view, pugi::xml_node spPr, pugi::xml_node nvPr,
                             pugi::xml_node layoutShape, pugi::xml_node masterShape, const GroupTransform* frame,
                             const GroupTransform* childFrame, int32_t apply, PptxShape* shape);
// A decimal integer attribute, 0 when absent, clamped to 32 bits.
double Pptx_IntAttribute(pugi::xml_node element, const char* name);
void PptxView_CollectMasterRuns(PptxView* view, const pugi::xml_document* master);
void PptxView_FreeMasterRuns(PptxView* view);
const PptxRelationship* PptxView_PartRelationships(const PptxView* view);
int32_t PptxView_PartRelationshipCount(const PptxView* view);
void PptxView_ReadRelationships(PptxView* view, const char* folder, const char* fileName, PptxRelationship** out,
                                int32_t* count);

// matrix x the mirror about the centre that the flips ask for.
int PptxView_FlipMatrix(VK_MATRIX* matrix, int32_t flipH, int32_t flipV, double centreX, double centreY);

// Small functions of the drawing code.
int32_t Pptx_Utf8CharLength(const char* text, int32_t remaining);
uint32_t Pptx_ParseHexColor(const char* text);
double Pptx_ParseNumber(const char* text);
void Pptx_CopyPrefix(char* buffer, size_t capacity, const char* text, const char* pattern);

#endif
