// One page: the package opened for the call, the presentation parsed when
// the block holds none yet, the page bitmap's engine, and the slide drawn
// in its order (backgrounds, chart frames, master, layout and slide trees).
#include "PptxView.h"

#include <cstring>
#include <new>

#include "DrawObjects.h"
#include "PendingPptxDrawers.h"
#include "PptxFilter.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkfil.h"
#include "vkkrn.h"
#include "vkstatus.h"

void PptxView_Init(PptxView* view, VKRHANDLE stream, PptxPresentation* presentation,
                   const PptxRenderRequest* request) {
  // Every field not set below starts as zero or null, which PptxView_Release and the drawing code
  // rely on.
  std::memset(view, 0, sizeof *view);
  view->package.stream = stream;
  view->presentation = presentation;
  view->xResolution = view->yResolution = 96;
  view->pageNumber = 1;
  if (request) {
    view->customSize = request->customSize;
    view->width = request->width;
    view->height = request->height;
    view->pageNumber = request->pageNumber;
    // A resolution of zero or less in the request keeps the default of 96.
    if (request->xResolution > 0) view->xResolution = request->xResolution;
    if (request->yResolution > 0) view->yResolution = request->yResolution;
  }
  view->decodePictures = 1;
  view->secondSwitch = 1;
}

// Must come after all drawing, because nodes in the view are handles into the documents deleted
// here. Pointers are nulled as they go. The stream itself is closed by Pptx_RenderPage.
void PptxView_Release(PptxView* view) {
  Pptx_FreeText(view->placeholderType);
  view->placeholderType = nullptr;
  PptxView_FreeMasterRuns(view);
  Pptx_FreeRelationships(view->diagramRelationships, view->diagramRelationshipCount);
  view->diagramRelationships = nullptr;
  view->diagramRelationshipCount = 0;
  delete view->diagramDocument;
  view->diagramDocument = nullptr;
  delete view->slideDocument;
  view->slideDocument = nullptr;
  PpxArchive_Close(&view->package);
}

namespace {

// Destroys its engine on every way out of the scope, exceptions included. A host's engine is never
// put in one, so it stays with the host.
struct EngineHolder {
  vkdrw::Engine* engine = nullptr;
  ~EngineHolder() {
    if (engine) V_Drw_Destroy(engine);
  }
};

}  // namespace

int PptxView_DrawPage(PptxView* view, BITMAPHANDLE* bitmap, int32_t hostEngine) {
  // Paints the page white before drawing; a bitmap without allocated data is skipped.
  if (bitmap && (bitmap->Flags & VK_BMF_ALLOCATED)) {
    const int filled = V_FillBitmap(bitmap, 0xFFFFFF);
    if (filled != VK_SUCCESS) return filled;
  }
  EngineHolder measuring, page;
  int status = V_Drw_Create(V_Drw_GetDefaultEngine(), &measuring.engine);
  if (status != VK_SUCCESS) return status;
  // The view only borrows this engine. It is reset to null on the normal exits because the holder
  // destroys the engine on return.
  view->measuringEngine = measuring.engine;
  vkdrw::Engine* engine = nullptr;
  if (hostEngine && view->loadRecord && view->loadRecord->Engine) {
    engine = static_cast<vkdrw::Engine*>(view->loadRecord->Engine);
  } else {
    status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &page.engine, bitmap);
    // Without a page engine there is nothing to draw on, so the borrowed pointer is cleared before
    // leaving.
    if (status != VK_SUCCESS) {
      view->measuringEngine = nullptr;
      return status;
    }
    engine = page.engine;
  }
  DrawObjs_SetHighQuality(engine);
  status = PptxView_DrawSlide(view, engine);
  // Runs whether or not the slide was drawn without error.
  DrawObjs_EndDrawingHook(engine);
  view->measuringEngine = nullptr;
  return status;
}

int PptxView_DrawSlide(PptxView* view, vkdrw::Engine* engine) {
  const PptxPresentation* p = view->presentation;
  PptxPartRecord* slide = view->currentSlide;
  if (!slide) return VK_ERR_INVALID_PARAMETER;
  // A missing layout or master is not an error; its background and shapes are just left out.
  PptxPartRecord* layout = p->layoutsPresent && slide->layoutIndex >= 0 ? &p->layouts[slide->layoutIndex] : nullptr;
  PptxPartRecord* master = p->mastersPresent && slide->masterIndex >= 0 ? &p->masters[slide->masterIndex] : nullptr;
  const int32_t savedLayer = view->layer;
  // Memory failures end the slide; any other failing part is passed over,
  // so one bad element never hides the rest of the page.
  auto fatal = [](int status) { return status == VK_ERR_NO_MEMORY; };
  int status = VK_SUCCESS;
  struct Step {
    PptxPartRecord* part;
    int32_t layer;
  };
  // Painted from back to front, so the slide's own background covers those of the layout and the
  // master.
  const Step backgrounds[] = {{master, kPptxLayerMaster}, {layout, kPptxLayerLayout}, {slide, kPptxLayerSlide}};
  for (const Step& step : backgrounds) {
    if (!step.part) continue;
    view->layer = step.layer;
    status = PptxView_DrawBackground(view, engine, Xml_ChildByLocalName(step.part->cSld, "bg"));
    if (fatal(status)) return status;
  }
  view->layer = kPptxLayerCharts;
  // An exception from the charts is swallowed so that the shapes are still drawn.
  try {
    status = PptxView_DrawChartFrames(view, engine);
    if (fatal(status)) return status;
  } catch (...) {
  }
  const GroupTransform zero{};
  const GroupXfrm invalid{};
  // Master shapes need the consent of both slide and layout, layout shapes only that of the slide.
  // With showMasterSp 1 on the slide and 0 on the layout, the layout's shapes appear without the
  // master's.
  const bool masterShapes = master && slide->showMasterSp && (!layout || layout->showMasterSp);
  if (masterShapes) {
    view->layer = kPptxLayerMaster;
    status = PptxView_DrawShapeTree(view, engine, master->spTree, &zero, &zero, 1, &invalid);
    if (fatal(status)) return status;
  }
  if (layout && slide->showMasterSp) {
    view->layer = kPptxLayerLayout;
    status = PptxView_DrawShapeTree(view, engine, layout->spTree, &zero, &zero, 1, &invalid);
    if (fatal(status)) return status;
  }
  // The slide's tree comes last and so lies on top of the master and layout shapes.
  view->layer = kPptxLayerSlide;
  status = PptxView_DrawShapeTree(view, engine, slide->spTree, &zero, &zero, 0, &invalid);
  view->layer = savedLayer;
  // Only a memory failure is reported; any other status from the shapes ends as success.
  return fatal(status) ? status : VK_SUCCESS;
}

int Pptx_RenderPage(const FilterLoadRecord* record, const char* packagePath, const PptxRenderRequest* request,
                    BITMAPHANDLE* bitmap, int32_t hostEngine, XppBlock* block) {
  if (!block || !packagePath) return VK_ERR_INVALID_PARAMETER;
  PptxPresentation* p = &block->presentation;
  PptxView view;
  PptxView_Init(&view, VK_INVALID_RHANDLE, p, request);
  view.loadRecord = record;
  const VKRHANDLE file = V_RedirectedOpenA(packagePath, 0, 256);
  if (file == VK_INVALID_RHANDLE) return VK_ERR_FILE_OPEN;
  view.package.stream = file;
  int status = VK_SUCCESS;
  try {
    V_RedirectedSeek(file, 0, VK_SEEK_END);
    V_RedirectedSeek(file, 0, VK_SEEK_SET);
    // The zip names serve as the mark of a finished parse, so later pages with the same block skip
    // this step.
    if (!p->zip.names) {
      int32_t width = 0, height = 0, pages = 0, bits = 0;
      status = Pptx_ParseForInfo(&view.package, request, &width, &height, &pages, &bits, p);
    }
    if (status == VK_SUCCESS) status = Pptx_ReadSlideParts(&view.package, p, &block->partsOnce);
    if (status == VK_SUCCESS) {
      // The slide must exist in this parse: a page number the host kept for
      // another parse, or a presentation without slides, is refused.
      const int32_t page = view.pageNumber;
      if (page < 1 || page > p->slideCount || !p->slides) {
        status = VK_ERR_FILE_NOT_OPENED;
      } else {
        // Page numbers start at 1, so page 1 is slides[0]. The view works on its own copy of the
        // record, and the document set below does not reach the shared presentation.
        view.slide = p->slides[page - 1];
        view.slideDocument = new (std::nothrow) pugi::xml_document();
        if (!view.slideDocument) {
          status = VK_ERR_NO_MEMORY;
        } else {
          PpxUnZip_LoadXmlPart(&view.package, p, view.slide.path, view.slideDocument);
          view.slide.document = view.slideDocument;
          Pptx_ReadPartRoot(&view.slide, "sld");
          // The view deletes slideDocument in PptxView_Release, so the record must not claim it
          // too.
          view.slide.ownsDocument = 0;
          view.currentSlide = &view.slide;
          // Converted with each axis's own resolution: 9144000 EMU are 10 inches, or 960 pixels at
          // 96 dpi.
          view.slideWidth = Pptx_EmuToPixels(p->slideCx, view.xResolution);
          view.slideHeight = Pptx_EmuToPixels(p->slideCy, view.yResolution);
          status = PptxView_DrawPage(&view, bitmap, hostEngine);
        }
      }
    }
  } catch (...) {
    // Exceptions become a status here, so the release and close below always run.
    status = VK_ERR_FORMAT;
  }
  // Released before the file is closed, since the package in the view still holds the stream.
  PptxView_Release(&view);
  V_RedirectedClose(file);
  return status;
}
