// Diagram drawings: the shapes a diagram's drawing part holds, drawn by the
// DrawingML renderer in the diagram's frame, and their text laid out by the
// document's own paragraph reader.
#include "DocxDiagram.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "DocxDrawing.h"
#include "DocxDrawingObject.h"
#include "DocxLayout.h"
#include "DocxStructs.h"
#include "DocxXml.h"
#include "OfficeDrawingML.h"
#include "OfficeDrawingMLMemory.h"
#include "vkstatus.h"

namespace docx_diagram_detail {

// The status by which the host's stop comes back up the calls. In the shape code only this and
// VK_ERR_NO_MEMORY end the walk; other failures are turned into 1, so one shape that cannot be
// drawn does not cost the rest.
constexpr int kDiagramCancelled = -100;
// Groups inside a diagram drawing nest at most this deep.
constexpr int kDiagramMaxGroupDepth = 8;
// Sides larger than this (pixels) are file-given sizes no page shows.
constexpr double kDiagramMaxSide = 1e5;

// Names are compared with their prefix as written in the file; an empty node has the name "" and
// so matches none of the names used here.
bool DiagramNamed(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// The root of the part a relationship of `story` names, or an empty node
// for an id that is missing, external or leaves the package.
pugi::xml_node RelatedRoot(DocxDocument* d, const DocxPart* story, const char* id) {
  if (!id || !*id) return pugi::xml_node();
  const pugi::xml_node entry(DocxDrawing_FindRelationship(d, story, id));
  if (!entry || std::strcmp(entry.attribute("TargetMode").value(), "External") == 0) return pugi::xml_node();
  char path[kDocxPathCapacity];
  if (!Docx_JoinPackagePath(story->folder, entry.attribute("Target").value(), path, sizeof path))
    return pugi::xml_node();
  // A relationship back to the story itself is no diagram part.
  if (std::strcmp(path, story->path) == 0) return pugi::xml_node();
  DocxXmlPart* part = Docx_GetPart(d, path);
  if (!part || !part->xml) return pugi::xml_node();
  return part->xml->document_element();
}

// A missing attribute reaches DocxDrawing_ReadEmu as an empty string, not as null.
double EmuAttribute(const pugi::xml_node& node, const char* name, double resolution) {
  return Docx_EmuToPixels(DocxDrawing_ReadEmu(node.attribute(name).value()), resolution);
}

// Turns 60000ths of a degree into degrees. Whole turns (21600000) are dropped and the sign is
// kept: 27000000 gives 90, -5400000 gives -90, and a missing attribute gives 0.
double RotationOf(const pugi::xml_node& xfrm) {
  const long long value = std::strtoll(xfrm.attribute("rot").value(), nullptr, 10) % 21600000LL;
  return static_cast<double>(value) / 60000.0;
}

// Sides of zero or less are refused, and NaN sides fail the comparisons too, so later code may
// divide or subtract with finite numbers.
bool UsableBox(const OfficeDmlBounds& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && b.width > 0 && b.height > 0 && b.width < kDiagramMaxSide &&
         b.height < kDiagramMaxSide && std::fabs(b.x) < kDiagramMaxSide && std::fabs(b.y) < kDiagramMaxSide;
}

// The frame's origin is added to the offset only; the size is the same wherever the frame stands.
OfficeDmlBounds BoxOf(const pugi::xml_node& xfrm, double originX, double originY, double resolution) {
  const pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
  return OfficeDmlBounds{originX + EmuAttribute(off, "x", resolution), originY + EmuAttribute(off, "y", resolution),
                         EmuAttribute(ext, "cx", resolution), EmuAttribute(ext, "cy", resolution)};
}

void HexColour(uint32_t abgr, char out[7]) {
  // Red is the lowest byte of the colour but comes first in the text: 0xFF3366CC gives "CC6633".
  // The alpha byte is dropped, and seven characters hold the six digits and the terminator.
  std::snprintf(out, 7, "%02X%02X%02X", static_cast<unsigned>(abgr & 0xFF), static_cast<unsigned>((abgr >> 8) & 0xFF),
                static_cast<unsigned>((abgr >> 16) & 0xFF));
}

void SetValue(pugi::xml_node parent, const char* name, const char* value) {
  parent.append_child(name).append_attribute("w:val") = value;
}

// Run properties of an a:rPr (or a:endParaRPr) as w:rPr.
void RunPropsToWordML(const pugi::xml_node& rPr, uint32_t textColor, pugi::xml_node run) {
  // rPr may be an empty node, since pugixml then returns empty attributes and children. The run
  // still gets its properties: 18 point text in textColor.
  pugi::xml_node props = run.append_child("w:rPr");
  if (const pugi::xml_node latin = rPr.child("a:latin")) {
    const char* face = latin.attribute("typeface").value();
    // A typeface starting with '+' (such as +mn-lt) refers to a theme font and is no face name, so
    // no w:rFonts is written for it.
    if (*face && face[0] != '+') {
      pugi::xml_node fonts = props.append_child("w:rFonts");
      fonts.append_attribute("w:ascii") = face;
      fonts.append_attribute("w:hAnsi") = face;
      fonts.append_attribute("w:cs") = face;
    }
  }
  if (rPr.attribute("b").as_bool()) props.append_child("w:b");
  if (rPr.attribute("i").as_bool()) props.append_child("w:i");
  const char* underline = rPr.attribute("u").value();
  // Underline kinds are not told apart: whatever is set, apart from "none", becomes a single line.
  if (*underline && std::strcmp(underline, "none") != 0) SetValue(props, "w:u", "single");
  char colour[7];
  const pugi::xml_node fill = rPr.child("a:solidFill");
  if (const pugi::xml_node rgb = fill.child("a:srgbClr")) {
    // The hex text is already in red, green, blue order, as w:color wants it, so no bytes are
    // swapped here as HexColour does. The mask keeps an overlong value within six digits, which is
    // all that colour has room for.
    uint32_t value = static_cast<uint32_t>(std::strtoul(rgb.attribute("val").value(), nullptr, 16)) & 0xFFFFFFu;
    std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(value));
  } else {
    HexColour(textColor, colour);
  }
  SetValue(props, "w:color", colour);
  // Hundredths of a point to half points; DrawingML text is 18 points unless said.
  long size = rPr.attribute("sz") ? std::strtol(rPr.attribute("sz").value(), nullptr, 10) : 1800;
  // The size is kept between 1 and 4000 points, so a zero, negative or unreadable sz still gives a
  // line some height.
  if (size < 100) size = 100;
  if (size > 400000) size = 400000;
  char half[16];
  // A half point is 50 hundredths: 1800 gives 36 and 1050 gives 21. The division drops any
  // remainder.
  std::snprintf(half, sizeof half, "%ld", size / 50);
  SetValue(props, "w:sz", half);
  SetValue(props, "w:szCs", half);
}

void ParagraphPropsToWordML(const pugi::xml_node& pPr, pugi::xml_node paragraph) {
  pugi::xml_node props = paragraph.append_child("w:pPr");
  pugi::xml_node spacing = props.append_child("w:spacing");
  // Points in hundredths to twentieths.
  auto points = [](const pugi::xml_node& space) {
    // Without an a:spcPts child the value text is empty and reads as 0, so spacing given in
    // another form adds nothing.
    long value = std::strtol(space.child("a:spcPts").attribute("val").value(), nullptr, 10);
    if (value < 0) value = 0;
    if (value > 158400) value = 158400;
    // A twentieth of a point is five hundredths: 600 (6 points) gives 120. The upper limit of
    // 158400 gives 31680, or 1584 points.
    return value / 5;
  };
  char text[24];
  std::snprintf(text, sizeof text, "%ld", points(pPr.child("a:spcBef")));
  spacing.append_attribute("w:before") = text;
  std::snprintf(text, sizeof text, "%ld", points(pPr.child("a:spcAft")));
  spacing.append_attribute("w:after") = text;
  // Under the "auto" line rule 240 stands for one single line, which is the spacing when no
  // percentage is given.
  long line = 240;
  if (const pugi::xml_node percent = pPr.child("a:lnSpc").child("a:spcPct")) {
    const long long value = std::strtoll(percent.attribute("val").value(), nullptr, 10);
    // 90000 (90 percent) gives 216. The bounds are a tenth of a line and ten lines; they are
    // applied while the value is still a double, so a huge percentage cannot overflow the cast.
    line = static_cast<long>(std::fmin(std::fmax(value * 240.0 / 100000.0, 24.0), 2400.0));
  }
  std::snprintf(text, sizeof text, "%ld", line);
  spacing.append_attribute("w:line") = text;
  spacing.append_attribute("w:lineRule") = "auto";
  const char* align = pPr.attribute("algn").value();
  // A missing or unlisted alignment falls through to "left".
  const char* jc = std::strcmp(align, "ctr") == 0   ? "center"
                   : std::strcmp(align, "r") == 0   ? "right"
                   : std::strcmp(align, "just") == 0 ? "both"
                                                     : "left";
  SetValue(props, "w:jc", jc);
}

// Where a shape's text goes: the text's own box and insets in pixels, and the rotation in degrees.
// The box differs from the shape's when the file gives the text a transform of its own.
struct DiagramTextPlace {
  double x, y, width, height;
  double insetLeft, insetTop, insetRight, insetBottom;
  double rotation;
};

// The shape's text: its paragraphs measured as one block, placed by the
// anchor (a centred block has its middle on the box's), then laid out and
// drawn by the paragraph reader.
int DrawShapeText(DocxDocument* d, OfficeDmlGraphic* graphic, const pugi::xml_node& txBody, uint32_t textColor,
                  const DiagramTextPlace& place, const OfficeDmlBounds& shapeBox) {
  // Owns the w:p paragraphs built below, so the nodes passed to the measurer and the layout are
  // valid only until this function returns.
  pugi::xml_document words;
  pugi::xml_node content = words.append_child("w:txbxContent");
  if (DocxDiagram_TextToParagraphs(txBody.internal_object(), textColor, content.internal_object()) <= 0)
    return 1;
  const double width = place.width - place.insetLeft - place.insetRight;
  // Insets may use up the whole box. The negated test refuses a NaN width as well as zero and
  // negative ones.
  if (!(width > 0) || width > kDiagramMaxSide) return 1;
  double block = 0;
  int status = DocxDrawing_MeasureTextBox(d, content.first_child().internal_object(), width, &block);
  // Text that cannot be measured is skipped with 1: the shape itself is already drawn and the walk
  // goes on to the next one.
  if (status != VK_SUCCESS) return status == kDiagramCancelled || status == VK_ERR_NO_MEMORY ? status : 1;
  const char* anchor = txBody.child("a:bodyPr").attribute("anchor").value();
  double y = place.y + place.insetTop;
  // With a box at y 100, height 80, insets of 5 and a block of 30, the centred text starts at 100
  // + 5 + (80 - 10 - 30) / 2 = 125 and the bottom one at 145. A block taller than the space starts
  // above the inset and overflows both ways when centred, upwards when at the bottom.
  if (std::strcmp(anchor, "ctr") == 0)
    y = place.y + place.insetTop + (place.height - place.insetTop - place.insetBottom - block) / 2;
  else if (std::strcmp(anchor, "b") == 0)
    y = place.y + place.height - place.insetBottom - block;
  vkdrw::Matrix saved{};
  // The rotation is given the shape's box, even when the text has another one. The old transform
  // goes back before the layout's status is looked at, so a stopped or failed layout does not
  // leave it turned.
  const int32_t rotated = OfficeDrawingML_BeginRotation(graphic, &saved, place.rotation, shapeBox);
  status = d->LayoutContentAt(content.first_child().internal_object(), nullptr, place.x + place.insetLeft, y, width);
  if (rotated) graphic->engine->SetTransform(&saved);
  return status == kDiagramCancelled || status == VK_ERR_NO_MEMORY ? status : 1;
}

// Draws the shape first and its text after it, so the text lies on top. Returns 1 also when the
// shape or its text is skipped.
int DrawDiagramShape(DocxDocument* d, OfficeDmlGraphic* graphic, const pugi::xml_node& sp, double x, double y) {
  const double r = d->resolution > 0 ? d->resolution : kDocxLayoutDpi;
  const pugi::xml_node xfrm = sp.child("dsp:spPr").child("a:xfrm");
  const OfficeDmlBounds box = BoxOf(xfrm, x, y, r);
  // Without a usable box neither the shape nor its text is drawn, even if the text has a box of
  // its own.
  if (!UsableBox(box)) return 1;
  OfficeDmlShape* shape = OfficeDml_New<OfficeDmlShape>();
  if (!shape) return VK_ERR_NO_MEMORY;
  // No scaling by groups: the offsets in the file are taken as they stand.
  shape->groupScaleX = shape->groupScaleY = 1.0;
  int status = OfficeDrawingML_ReadShape(graphic, shape, sp);
  if (status == 1) status = OfficeDrawingML_DrawShape(graphic, shape, box);
  // Has to be copied before the shape is freed; the text below still needs it for runs without a
  // colour.
  const uint32_t textColor = shape->textColor;
  OfficeDrawingML_FreeShape(&shape);
  // Other failures of reading or drawing the shape do not stop here, so its text is still laid
  // out.
  if (status == kDiagramCancelled || status == VK_ERR_NO_MEMORY) return status;
  const pugi::xml_node txBody = sp.child("dsp:txBody");
  if (!txBody) return 1;
  // The text box is dsp:txXfrm's, else the shape's own.
  const pugi::xml_node txXfrm = sp.child("dsp:txXfrm");
  const OfficeDmlBounds textBox = txXfrm ? BoxOf(txXfrm, x, y, r) : box;
  if (!UsableBox(textBox)) return 1;
  const pugi::xml_node bodyPr = txBody.child("a:bodyPr");
  DiagramTextPlace place{textBox.x, textBox.y, textBox.width, textBox.height, 0, 0, 0, 0, 0};
  // Missing insets are 0 in diagram drawings.
  place.insetLeft = std::fmax(0.0, EmuAttribute(bodyPr, "lIns", r));
  place.insetTop = std::fmax(0.0, EmuAttribute(bodyPr, "tIns", r));
  place.insetRight = std::fmax(0.0, EmuAttribute(bodyPr, "rIns", r));
  place.insetBottom = std::fmax(0.0, EmuAttribute(bodyPr, "bIns", r));
  // The text turns with the shape and then by its own rotation. A shape at 90 degrees with a text
  // rotation of -90 gives 0, which is upright text.
  place.rotation = (txXfrm ? RotationOf(txXfrm) : 0) + RotationOf(xfrm);
  return DrawShapeText(d, graphic, txBody, textColor, place, box);
}

// State shared by all levels of the recursion. The shape count runs across groups, so the limit
// holds for the whole drawing; x and y are the frame's top left corner in pixels.
struct DiagramWalk {
  DocxDocument* document;
  OfficeDmlGraphic* graphic;
  double x, y;
  int32_t shapes;
};

// Draws in document order, so later shapes cover earlier ones. A group nested too deep returns 1
// and is left out, while its siblings are still drawn.
int DrawShapeTree(DiagramWalk* walk, const pugi::xml_node& tree, int32_t depth) {
  if (depth > kDiagramMaxGroupDepth) return 1;
  for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling()) {
    int status = 1;
    if (DiagramNamed(child, "dsp:sp")) {
      // The count stays above the limit, so after a return from inside a group the outer levels
      // draw no further shape either.
      if (++walk->shapes > kDocxMaxDiagramShapes) return 1;
      status = DrawDiagramShape(walk->document, walk->graphic, child, walk->x, walk->y);
      // The host is asked after each shape; an answer other than 1 ends the whole walk through the
      // return below.
      if (status == 1) status = DocxCallStatusCallback(walk->document->status);
    } else if (DiagramNamed(child, "dsp:grpSp")) {
      // Word writes the shapes of a diagram drawing at frame offsets; its
      // groups carry no transform of their own.
      status = DrawShapeTree(walk, child, depth + 1);
    }
    if (status != 1) return status;
  }
  return 1;
}

}  // namespace docx_diagram_detail

pugi::xml_node_struct* DocxDiagram_FindDrawing(DocxDocument* document, const DocxPart* story,
                                               pugi::xml_node_struct* relIds) {
  using namespace docx_diagram_detail;
  // DocxDiagram_Draw leaves checking story and relIds to this test.
  if (!document || !story || !relIds) return nullptr;
  const pugi::xml_node ids(relIds);
  const pugi::xml_node data = RelatedRoot(document, story, ids.attribute("r:dm").value());
  if (!DiagramNamed(data, "dgm:dataModel")) return nullptr;
  // Only the first extension of the list is looked into; a dsp:dataModelExt in a later one is not
  // found.
  const pugi::xml_node ext = data.child("dgm:extLst").first_child();
  const pugi::xml_node model = ext.child("dsp:dataModelExt");
  if (!model) return nullptr;
  // The id is resolved against the story's relationships again, not against those of the data
  // part.
  const pugi::xml_node drawing = RelatedRoot(document, story, model.attribute("relId").value());
  // The data part itself or any other part named back is no drawing.
  if (!DiagramNamed(drawing, "dsp:drawing") || drawing == data) return nullptr;
  return drawing.internal_object();
}

int DocxDiagram_Draw(DocxDocument* document, OfficeDmlGraphic* graphic, const DocxPart* story,
                     pugi::xml_node_struct* relIds, double x, double y) {
  using namespace docx_diagram_detail;
  if (!document || !graphic || !graphic->engine) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node drawing(DocxDiagram_FindDrawing(document, story, relIds));
  if (!drawing) return 1;
  // Set before the walk because the elements given to the renderer are dsp: ones. shapePrefix
  // needs room for three letters and the terminator.
  std::strcpy(graphic->shapePrefix, "dsp");
  DiagramWalk walk{document, graphic, x, y, 0};
  // Running out of memory while building text nodes or laying them out becomes a status, as
  // callers expect.
  try {
    return DrawShapeTree(&walk, drawing.child("dsp:spTree"), 0);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

int32_t DocxDiagram_TextToParagraphs(pugi::xml_node_struct* txBody, uint32_t textColor,
                                     pugi::xml_node_struct* out) {
  using namespace docx_diagram_detail;
  if (!txBody || !out) return 0;
  pugi::xml_node target(out);
  int32_t count = 0;
  // Paragraphs past the limit are dropped without an error.
  for (pugi::xml_node p = pugi::xml_node(txBody).child("a:p"); p && count < kDocxMaxDiagramParagraphs;
       p = p.next_sibling("a:p")) {
    pugi::xml_node paragraph = target.append_child("w:p");
    // Creates w:pPr even when a:pPr is missing; the empty paragraph case below relies on finding
    // it.
    ParagraphPropsToWordML(p.child("a:pPr"), paragraph);
    bool anyRun = false;
    for (pugi::xml_node item = p.first_child(); item; item = item.next_sibling()) {
      // A field is treated as a run: the text stored in its a:t is shown and not computed anew.
      const bool isRun = DiagramNamed(item, "a:r") || DiagramNamed(item, "a:fld");
      if (!isRun && !DiagramNamed(item, "a:br")) continue;
      pugi::xml_node run = paragraph.append_child("w:r");
      RunPropsToWordML(item.child("a:rPr"), textColor, run);
      if (isRun) {
        pugi::xml_node text = run.append_child("w:t");
        // Keeps blanks at the ends of a run, which often separate it from its neighbour.
        text.append_attribute("xml:space") = "preserve";
        text.text() = item.child("a:t").text().get();
      } else {
        run.append_child("w:br");
      }
      // A break alone, or a run with empty text, counts too; only a paragraph without either takes
      // the size of its end mark.
      anyRun = true;
    }
    // An empty paragraph is as high as its end mark's size.
    if (!anyRun) {
      // The run properties go inside w:pPr, where WordprocessingML keeps those of the paragraph
      // mark.
      pugi::xml_node mark = paragraph.child("w:pPr");
      RunPropsToWordML(p.child("a:endParaRPr"), textColor, mark);
    }
    ++count;
  }
  return count;
}
