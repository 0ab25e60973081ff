// What sits around the text of a page: the background (a colour or a tiled
// picture, shown only when the settings ask for it), the section's page
// borders, and the anchored objects of a page drawn layer by layer.
#ifndef VK_DOCX_PAGE_DECOR_H
#define VK_DOCX_PAGE_DECOR_H

#include <cstdint>

struct DocxDocument;
struct DocxDrawingObject;

// 1 drawn or nothing to draw, 0 the picture could not be loaded, -100
// cancelled, or the engine's failure.
int DocxSettings_ReadBackground(DocxDocument* document);
// The present sides of the current section's page borders: 1 or -100.
int DocxSection_DrawPageBorders(DocxDocument* document);
// The objects of the document's current story kind, each once, in ascending
// relativeHeight; with switchSections each with its own section current.
// 1, -100, -1 or the status callback's code.
int DocxDrawing_DrawAnchoredObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count,
                                    int32_t keepPosition, int32_t switchSections);
// One object a page collected: a deferred VML object walked again from its
// anchor, a DrawingML shape, chart or picture at its place.
int DocxDrawing_DrawCollectedObject(DocxDocument* document, const DocxDrawingObject* object, int32_t keepPosition);

// The tiles of a background picture over a page: the count of whole or cut
// tiles, 0 when the picture or the page has no extent.
// At most this many tiles are drawn; a picture that needs more is left out.
constexpr int64_t kDocxPageDecorMaxTiles = 100000;
int64_t DocxPageDecor_TileCount(int32_t pictureWidth, int32_t pictureHeight, double pageWidth, double pageHeight);

#endif
