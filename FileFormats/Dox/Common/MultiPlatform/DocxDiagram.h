// Diagrams (dgm:relIds) of DOCX drawings: the diagram's drawing part found
// through its data part and its dsp:sp shapes drawn with their text.
#pragma once

#include <cstdint>

struct DocxDocument;
struct DocxPart;
struct OfficeDmlGraphic;
namespace pugi {
struct xml_node_struct;
}

// Shapes of one diagram drawing at most; later ones are not drawn.
constexpr int32_t kDocxMaxDiagramShapes = 4096;
// Paragraphs of one shape's text at most.
constexpr int32_t kDocxMaxDiagramParagraphs = 512;

// The dsp:drawing root of the diagram's drawing part: r:dm of relIds names
// the data part (relative to the story part), whose dgm:extLst's first
// dsp:dataModelExt relId names the drawing part the same way. Null when a
// part or element is missing, external, outside the package or no drawing.
pugi::xml_node_struct* DocxDiagram_FindDrawing(DocxDocument* document, const DocxPart* story,
                                               pugi::xml_node_struct* relIds);

// Draws the diagram's shapes in the frame whose top left is (x, y), through
// the DrawingML renderer `graphic` (theme already read; its prefixes are
// set here). 1 when drawn or nothing to draw, -100 when the host stops,
// VK_ERR_NO_MEMORY.
int DocxDiagram_Draw(DocxDocument* document, OfficeDmlGraphic* graphic, const DocxPart* story,
                     pugi::xml_node_struct* relIds, double x, double y);

// The a:p paragraphs of a text body as w:p paragraphs appended to `out`
// (the paragraph reader lays them out): alignment, spacing, line spacing,
// run size, weight, slant, underline, font and colour; runs without a
// colour take `textColor` (0xAABBGGRR). Returns the paragraphs written.
int32_t DocxDiagram_TextToParagraphs(pugi::xml_node_struct* txBody, uint32_t textColor,
                                     pugi::xml_node_struct* out);
