// Page background, page borders and the layered drawing of a page's
// anchored objects.
#include "DocxPageDecor.h"

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>

#include "DocxBody.h"
#include "DocxConv.h"
#include "DocxDrawingObject.h"
#include "DocxImage.h"
#include "DocxLayout.h"
#include "DocxRead.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxVmlRead.h"
#include "DocxXml.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace docx_page_decor_detail {

constexpr int kCancelled = -100;

// Without a current section the size comes from the resume state, so a background can be laid
// before any section is current.
void PageSize(const DocxDocument* d, double* width, double* height) {
  if (d->currentSection) {
    *width = d->currentSection->pageWidth;
    *height = d->currentSection->pageHeight;
  } else {
    *width = d->resumeState.pageWidth;
    *height = d->resumeState.pageHeight;
  }
}

// w:displayBackgroundShape of the settings: absent or false hides the background.
bool BackgroundShown(DocxDocument* d) {
  DocxPart settings;
  std::memset(&settings, 0, sizeof settings);
  if (!Docx_OpenPart(d, &settings, "word/settings.xml") || !settings.xmlPart || !settings.xmlPart->xml ||
      settings.xmlPart->loadStatus != kDocxPartLoaded)
    return false;
  const pugi::xml_node shown = settings.xmlPart->xml->child("w:settings").child("w:displayBackgroundShape");
  if (!shown) return false;
  const pugi::xml_attribute value = shown.attribute("w:val");
  // The element's presence alone turns the background on; w:val is looked at only when it is
  // given.
  return !value || DocxRead_IsOn(value.value(), 1);
}

pugi::xml_node BackgroundElement(const DocxDocument* d) {
  if (!d->mainPart || !d->mainPart->xmlPart || !d->mainPart->xmlPart->xml) return pugi::xml_node();
  return d->mainPart->xmlPart->xml->child("w:document").child("w:background");
}

// Fills the page with the picture of a relationship id. A drawing object that is zeroed except for
// that id lets the ordinary picture loader and drawer serve the background.
int TilePicture(DocxDocument* d, const char* relId) {
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  // The last byte stays zero from the memset, so an id that is too long is cut but still
  // terminated.
  std::strncpy(object.imageRelId, relId, sizeof object.imageRelId - 1);
  DocxImageSource source;
  const int loaded = DocxDrawing_LoadPicture(d, d->mainPart, &object, &source);
  if (loaded != VK_SUCCESS) {
    Docx_FreeImageSource(&source);
    return loaded == kCancelled ? kCancelled : 0;
  }
  double pageWidth = 0, pageHeight = 0;
  PageSize(d, &pageWidth, &pageHeight);
  // The picture's pixels at 96 dpi, as a tiled shape fill: the tiles keep
  // their size on the page at every render resolution.
  const double scale = d->resolution > 0 ? d->resolution / 96.0 : 1;
  // At a resolution of 192 the scale is 2, so a bitmap 100 pixels wide gives tiles 200 wide.
  const double w = source.bitmap.Width * scale, h = source.bitmap.Height * scale;
  int status = VK_SUCCESS;
  // A picture without extent would never advance the tiling; one of a pixel
  // or two is bounded by the tile count.
  const int64_t tiles = w >= 1 && h >= 1 && w < 1e6 && h < 1e6
                            ? DocxPageDecor_TileCount(static_cast<int32_t>(w), static_cast<int32_t>(h), pageWidth,
                                                      pageHeight)
                            : 0;
  // With no tiles, or more than the cap, nothing is drawn and the status stays VK_SUCCESS: a
  // background left out does not fail the page.
  if (tiles > 0 && tiles <= kDocxPageDecorMaxTiles) {
    object.width = w;
    object.height = h;
    // Tiles start at the top left corner and the last ones may run past the right and bottom
    // edges. Only a cancel ends the tiling early.
    for (double y = 0; y < pageHeight && status != kCancelled; y += h)
      for (double x = 0; x < pageWidth && status != kCancelled; x += w)
        status = DocxDrawing_DrawPicture(d, d->pageEngine, &object, &source, x, y);
  }
  Docx_FreeImageSource(&source);
  return status;
}

// w:space in points to pixels.
double Space(const DocxDocument* d, const DocxBorderSide& side) { return side.space * d->resolution / 72.0; }

// The pen width the border line drawer gives a side.
double PenWidth(const DocxDocument* d, const DocxBorderSide& side) {
  // Sizes are in eighths of a point: 24 at 96 dpi is 3 * 96 / 72 = 4 pixels, and below 8 the pen
  // is one pixel. This has to agree with the line drawer, as borders measured from the page edge
  // are shifted by it.
  return side.size < 8 ? 1 : static_cast<int32_t>((side.size / 8) * d->resolution / 72);
}

// A sort entry: the object's height in the stack and its place in the caller's array. Sorting
// these leaves the const objects where they are.
struct KeyedObject {
  int32_t key;
  int32_t index;
};

// Compares the keys instead of subtracting them, as a difference of two int32_t values can
// overflow. qsort promises no order for equal elements, hence the second comparison.
int CompareKeyedObjects(const void* a, const void* b) {
  const auto* x = static_cast<const KeyedObject*>(a);
  const auto* y = static_cast<const KeyedObject*>(b);
  if (x->key != y->key) return x->key < y->key ? -1 : 1;
  // Equal heights keep the order they were collected in.
  return x->index < y->index ? -1 : x->index > y->index ? 1 : 0;
}

// Null when no section has the number; the object is then drawn under the section already current.
DocxSectionProps* SectionNumbered(DocxDocument* d, int32_t number) {
  for (DocxSectionProps* s = d->firstSection; s; s = s->next)
    if (s->index == number) return s;
  return nullptr;
}

// The page margins depend on the section, so they are set again with every switch, the one back
// included.
void MakeSectionCurrent(DocxDocument* d, DocxSectionProps* section) {
  d->currentSection = section;
  DocxSection_SetPageMargins(d, d->pageNumber, d->displayPageNumber);
}

}  // namespace docx_page_decor_detail

// Rounds up in each direction so that cut tiles count: a page 816 wide and a picture 100 wide give
// (816 + 99) / 100, so 9 across.
int64_t DocxPageDecor_TileCount(int32_t pictureWidth, int32_t pictureHeight, double pageWidth, double pageHeight) {
  // The negated comparisons also turn away a NaN page size.
  if (pictureWidth <= 0 || pictureHeight <= 0 || !(pageWidth > 0) || !(pageHeight > 0)) return 0;
  // With pages up to 1e6 and pictures of at least one pixel the product stays within 1e12, well
  // inside int64_t.
  if (pageWidth > 1e6 || pageHeight > 1e6) return 0;
  const auto across = static_cast<int64_t>((pageWidth + pictureWidth - 1) / pictureWidth);
  const auto down = static_cast<int64_t>((pageHeight + pictureHeight - 1) / pictureHeight);
  return across * down;
}

int DocxSettings_ReadBackground(DocxDocument* document) {
  using namespace docx_page_decor_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!BackgroundShown(document)) return VK_SUCCESS;
  const pugi::xml_node background = BackgroundElement(document);
  if (!background) return VK_SUCCESS;
  const char* relId = background.child("v:background").child("v:fill").attribute("r:id").value();
  // A picture fill wins over w:color: the colour is then neither recorded nor painted, even when
  // the picture fails to load.
  if (background.first_child() && relId[0]) return document->pageEngine ? TilePicture(document, relId) : VK_SUCCESS;
  const pugi::xml_attribute colourText = background.attribute("w:color");
  if (!colourText) return VK_SUCCESS;
  const uint32_t colour = DocxConv_ParseHexColor(colourText.value(), 0xFFFFFFFFu);
  // The colour is recorded before the checks below, so the document knows it even when nothing is
  // painted.
  document->pageBackground = colour;
  document->pageBackgroundSet = 1;
  // White, a colour with a zero top byte, or a missing engine leaves the page unpainted.
  if ((colour & 0xFFFFFFu) == 0xFFFFFFu || (colour >> 24) == 0 || !document->pageEngine) return VK_SUCCESS;
  double width = 0, height = 0;
  PageSize(document, &width, &height);
  vkdrw::Brush* brush = nullptr;
  DrawObjs_MakeBrush(document->pageEngine, colour, 0, 0, &brush);
  if (!brush) return VK_SUCCESS;
  const int status = DrawObjs_Rectangle(document->pageEngine, nullptr, brush, 0, 0, width, height);
  // The brush goes before the status is looked at, so a cancel does not leak it.
  DrawObjs_DisposeIfSet(document->pageEngine, brush);
  return status == kCancelled ? status : VK_SUCCESS;
}

int DocxSection_DrawPageBorders(DocxDocument* document) {
  using namespace docx_page_decor_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const DocxSectionProps* section = document->currentSection;
  if (!section || !section->hasPageBorders || !document->pageEngine) return VK_SUCCESS;
  const DocxPageBorders& b = section->pageBorders;
  // A first-page border goes with the first-page header: without a title
  // page no page takes it, as LibreOffice draws it.
  if (b.display != 0) {
    // Display 1 draws on the title page alone, other non-zero values on the remaining pages: for 2
    // on a title page, false differs from true and nothing is drawn.
    const bool titlePage = document->HeaderFooterSetOf(document->pageNumber, section) == 0;
    if ((b.display == 1) != titlePage) return VK_SUCCESS;
  }
  double left, top, right, bottom;
  if (b.offsetFromPage == 1) {
    // The side lines are drawn outward of their x: measured from the page
    // edge, their outer edge is the one at the space.
    left = Space(document, b.left) + PenWidth(document, b.left);
    top = Space(document, b.top);
    right = section->pageWidth - Space(document, b.right) - PenWidth(document, b.right);
    bottom = section->pageHeight - Space(document, b.bottom);
  } else {
    // Measured from the text, the space reaches outward into the margin. On a page 816 wide with
    // margins of 96 and a space of 32, the left line stands at 64 and the right one at 816 - (96 -
    // 32) = 752.
    left = DocxSection_LeftMargin(document, section) - Space(document, b.left);
    top = section->marginTop - Space(document, b.top);
    right = section->pageWidth - (DocxSection_RightMargin(document, section) - Space(document, b.right));
    bottom = section->pageHeight - (section->marginBottom - Space(document, b.bottom));
  }
  // The sides share their corner coordinates. The codes tell the line drawer which side it has and
  // do not follow the drawing order: bottom is 2, right is 3.
  struct SideLine {
    const DocxBorderSide* side;
    int32_t code;
    double x1, y1, x2, y2;
  } const lines[] = {{&b.top, 0, left, top, right, top},
                     {&b.left, 1, left, top, left, bottom},
                     {&b.right, 3, right, top, right, bottom},
                     {&b.bottom, 2, left, bottom, right, bottom}};
  for (const SideLine& line : lines) {
    if (!line.side->present) continue;
    const int status = Docx_DrawBorderLine(document->pageEngine, line.side, document, line.code, line.x1, line.y1,
                                           line.x2, line.y2);
    // Only a cancel stops here; after another failure the remaining sides are still drawn.
    if (status == kCancelled) return status;
  }
  return VK_SUCCESS;
}

int DocxDrawing_DrawAnchoredObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count,
                                    int32_t keepPosition, int32_t switchSections) {
  using namespace docx_page_decor_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const int32_t savedDrawing = document->drawing;
  document->drawing = 1;
  DocxSectionProps* savedSection = document->currentSection;
  if (!objects || count <= 0) {
    document->drawing = savedDrawing;
    return VK_SUCCESS;
  }
  // The cap counts objects of every story kind, as it comes before the filter below.
  if (count > kDocxMaxPageObjects) count = kDocxMaxPageObjects;
  auto* keys = static_cast<KeyedObject*>(V_LocalAlloc(static_cast<size_t>(count), sizeof(KeyedObject), VK_SRC));
  if (!keys) return VK_ERR_NO_MEMORY;
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Objects of another story are left to a call made while that story is current.
    if (objects[i].storyKind != document->areaKind) continue;
    keys[used].key = static_cast<int32_t>(objects[i].zOrder);
    keys[used].index = i;
    ++used;
  }
  std::qsort(keys, static_cast<size_t>(used), sizeof(KeyedObject), CompareKeyedObjects);
  int status = VK_SUCCESS;
  for (int32_t k = 0; k < used; ++k) {
    const DocxDrawingObject& object = objects[keys[k].index];
    DocxSectionProps* own = switchSections ? SectionNumbered(document, object.sectionIndex) : nullptr;
    if (own) MakeSectionCurrent(document, own);
    status = DocxDrawing_DrawCollectedObject(document, &object, keepPosition);
    // The caller's section returns before the status is tested, so leaving the loop early cannot
    // keep an object's section current.
    if (own) MakeSectionCurrent(document, savedSection);
    if (status == kCancelled) break;
    // This replaces the draw's status: one object that fails does not hold back those above it,
    // while the callback can stop the page between objects.
    status = DocxCallStatusCallback(document->status);
    if (status != VK_SUCCESS) break;
  }
  V_LocalFree(keys, VK_SRC);
  document->drawing = savedDrawing;
  return status;
}

int DocxDrawing_DrawCollectedObject(DocxDocument* document, const DocxDrawingObject* object, int32_t keepPosition) {
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const int32_t savedKind = document->areaKind;
  // The draw runs under the object's own story kind, and the caller's kind comes back whatever the
  // outcome.
  document->areaKind = object->storyKind;
  int status = VK_SUCCESS;
  // Only the VML branch uses keepPosition.
  if (object->vmlAnchor) {
    status = DocxVml_DrawDeferred(document, object, keepPosition);
  } else {
    // Header and footer objects were listed at their page place already.
    status = DocxDrawing_DrawListedObject(document, object);
  }
  document->areaKind = savedKind;
  return status;
}
