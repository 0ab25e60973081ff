// Shape, connector and group fills, style references and pattern codes.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Pptx.h"
#include "PptxFill.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkstatus.h"

using pptx_fill_detail::ClampByte;
using pptx_fill_detail::Text;

namespace {



// The theme's format scheme as kept on the current slide's record, or an empty node when there is
// no view or no slide.
pugi::xml_node ThemeFormats(const PptxView* view) {
  return view && view->currentSlide ? view->currentSlide->fmtScheme : pugi::xml_node();
}

}  // namespace

// The kind becomes solid even when no colour can be read. In that case fill->color keeps what it
// held, so the caller's starting value acts as the default.
void PptxView_ReadSolidFill(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder, PptxFill* fill) {
  if (!fill) return;
  fill->kind = kPptxFillSolid;
  const pugi::xml_node child = PptxView_FindColorChild(element, true);
  if (!child) return;
  const char* kind = Xml_LocalName(child.name());
  if (Pptx_EqualsNoCase(kind, "schemeClr")) {
    // A given placeholder colour replaces the scheme name and brings its transforms.
    fill->color = PptxView_SchemeColor(view, placeholder ? placeholder : child, child);
    return;
  }
  // The rule works on a copy, so a failed read leaves the fill's colour untouched.
  uint32_t color = fill->color;
  if (!PptxView_ReadColorRule(view, child, child, child.value(), &color)) return;
  if (Pptx_EqualsNoCase(kind, "srgbClr")) {
    const pugi::xml_node alpha = Xml_ChildByLocalName(child, "alpha");
    // The product is truncated, not rounded: a parsed alpha of 0.5 gives 127. It replaces the top
    // byte, so opaque red 0xFF0000FF becomes 0x7F0000FF. Without an alpha child the colour is made
    // fully opaque.
    const uint32_t a = alpha ? static_cast<uint32_t>(ClampByte(Pptx_ParseNumber(alpha.attribute("val").value()) * 255))
                             : 0xFFu;
    color = (color & 0x00FFFFFFu) | a << 24;
  }
  fill->color = color;
}

// Appends stops from the current stopCount, so the fill has to arrive with that count at zero. The
// kind is set only once a stop is met, so an empty list leaves it as it was.
void PptxView_ReadGradientFill(PptxView* view, pugi::xml_node element, pugi::xml_node placeholder, PptxFill* fill) {
  if (!fill) return;
  fill->gradient = 1;
  fill->isGradient = 1;
  fill->angle = 270;
  const pugi::xml_attribute rot = element.attribute("rotWithShape");
  fill->rotWithShape = rot ? Pptx_IsTrue(rot.value()) : 1;
  uint32_t previous = 0xFFFFFFFFu;
  int32_t index = 0;
  for (pugi::xml_node stop = Xml_ChildByLocalName(element, "gsLst").first_child(); stop; stop = stop.next_sibling()) {
    if (std::strcmp(stop.name(), "a:gs") != 0) continue;
    fill->kind = kPptxFillSolid;
    // A stop whose colour cannot be read repeats the stop before it, and the first one falls back
    // to opaque white.
    uint32_t color = previous;
    const pugi::xml_node child = PptxView_FindColorChild(stop, true);
    if (child) {
      Text val(Xml_GetText(child, "val"));
      PptxView_ReadColorRule(view, child, placeholder, val.text, &color);
    }
    previous = color;
    // The first stop also serves as the plain colour, for code that paints the fill as a solid.
    if (index == 0) fill->color = color;
    // The stop arrays have a fixed size of kPptxMaxStops. Stops beyond that are left out, and
    // without this test they would be written past the end.
    if (fill->stopCount < kPptxMaxStops) {
      const int32_t i = fill->stopCount;
      const pugi::xml_node alpha = stop.first_child().child("a:alpha");
      fill->stopAlpha[i] = 0xFF;
      fill->stopHasAlpha[i] = 0;
      if (alpha) {
        fill->stopAlpha[i] = static_cast<uint8_t>(ClampByte(Pptx_ParseNumber(alpha.attribute("val").value()) * 255));
        fill->stopHasAlpha[i] = 1;
      }
      fill->stopPos[i] = Pptx_ParseNumber(stop.attribute("pos").value());
      fill->stopColor[i] = color;
      ++fill->stopCount;
    }
    ++index;
  }
  const pugi::xml_node lin = Xml_ChildByLocalName(element, "lin");
  // The 270 set above stays unless lin has an ang. The division drops the fraction: 5400000 gives
  // 90, and 2730000 (45.5 degrees) gives 45.
  if (lin && lin.attribute("ang")) {
    const long long ang = std::strtoll(lin.attribute("ang").value(), nullptr, 10);
    fill->angle = static_cast<int32_t>(ang / 60000);
  }
}

// Resolves a style's reference into the theme. Index 0 or 1000 means no fill, and 1 to 999 selects
// an entry of the fill style list. An entry that is not a gradient, or a higher index, leaves a
// solid fill in the reference's own colour.
void PptxView_ReadFillReference(PptxView* view, pugi::xml_node reference, PptxFill* fill) {
  if (!fill) return;
  fill->kind = kPptxFillSolid;
  const pugi::xml_attribute idx = reference.attribute("idx");
  if (idx) {
    const long long i = std::strtoll(idx.value(), nullptr, 10);
    if (i == 0 || i == 1000) {
      fill->kind = kPptxFillNone;
    } else if (i >= 1 && i <= 999) {
      const pugi::xml_node list = Xml_ChildByLocalName(ThemeFormats(view), "fillStyleLst");
      // The index counts from 1 and the child lookup from 0, so index 3 asks for child 2.
      const pugi::xml_node entry = Xml_NthChild(list, static_cast<int32_t>(i - 1));
      if (entry && std::strcmp(Xml_LocalName(entry.name()), "gradFill") == 0) {
        // The reference's schemeClr goes along as the placeholder, so that theme stops can be
        // resolved with the colour the shape picked.
        PptxView_ReadGradientFill(view, entry, Xml_ChildByLocalName(reference, "schemeClr"), fill);
        fill->gradient = 1;
      }
    }
  }
  // Read last, so the reference's colour replaces the first stop's as the plain colour. The stop
  // list itself is not touched, and a kind of none stays none.
  const pugi::xml_node child = PptxView_FindColorChild(reference, true);
  if (child) {
    Text val(Xml_GetText(child, "val"));
    PptxView_ReadColorRule(view, child, child, val.text, &fill->color);
  }
}

int PptxView_DrawShapeGradient(PptxView* view, vkdrw::Engine* engine, pugi::xml_node element, PptxShape* shape) {
  if (!view || !engine || !shape) return VK_ERR_NULL_POINTER;
  pugi::xml_node gradient = Xml_ChildByLocalName(Xml_ChildByLocalName(element, "spPr"), "gradFill");
  pugi::xml_node placeholder;
  if (!gradient) {
    const pugi::xml_node ref = Xml_ChildByLocalName(Xml_ChildByLocalName(element, "style"), "fillRef");
    const pugi::xml_attribute idx = ref.attribute("idx");
    // The theme is consulted only when the fill was taken from a style. ReadShapeFill sets
    // fromStyle, so it has to run before this.
    if (!idx || !shape->fill.fromStyle) return 0;
    const long long i = std::strtoll(idx.value(), nullptr, 10);
    if (i < 1 || i > 999) return 0;
    const pugi::xml_node entry =
        Xml_NthChild(Xml_ChildByLocalName(ThemeFormats(view), "fillStyleLst"), static_cast<int32_t>(i - 1));
    if (!entry || std::strcmp(Xml_LocalName(entry.name()), "gradFill") != 0) return 0;
    gradient = entry;
    placeholder = Xml_ChildByLocalName(ref, "schemeClr");
  }
  // Keeps the fraction of a degree, unlike the whole-degree angle in PptxFill. With no lin or no
  // ang the text is empty and the angle is 0.
  shape->gradientAngle = std::strtod(Xml_ChildByLocalName(gradient, "lin").attribute("ang").value(), nullptr) / 60000.0;
  // strtod also accepts texts such as "inf" and "nan", which must not reach the drawing code.
  if (!std::isfinite(shape->gradientAngle)) shape->gradientAngle = 0;
  return Pptx_DrawGradientRect(view, engine, shape, Xml_ChildByLocalName(gradient, "gsLst"), placeholder,
                               shape->gradientAngle, shape->line.color, shape->line.dashStyle);
}

// Folds many preset names into six codes, so light and dark variants share one. A null or unknown
// name gives 0, the same code as the "dkHorz" group, so 0 does not prove a match.
int32_t PptxView_PatternIndex(const char* name) {
  struct Group {
    const char* names[4];
    int32_t code;
  };
  static const Group kGroups[] = {
      {{"dkDnDiag", "ltDnDiag", "dnDiag", nullptr}, 3}, {{"dkVert", "vert", "ltVert", nullptr}, 1},
      {{"smGrid", "lgGrid", "cross", "dotGrid"}, 4},     {{"dkHorz", "trellis", "ltHorz", nullptr}, 0},
      {{"dkUpDiag", "ltUpDiag", "upDiag", nullptr}, 2}, {{"diagCross", nullptr, nullptr, nullptr}, 5},
  };
  if (!name) return 0;
  for (const Group& g : kGroups)
    for (const char* n : g.names)
      if (n && Pptx_EqualsNoCase(name, n)) return g.code;
  return 0;
}

void PptxView_ReadPatternFill(PptxView* view, pugi::xml_node element, PptxFill* fill) {
  if (!fill) return;
  // Set before the preset is checked: an element without prst changes the back colour only and
  // leaves kind and colour alone.
  fill->backColor = PptxView_ColorOfHolder(view, Xml_ChildByLocalName(element, "bgClr"));
  Text prst(Xml_GetText(element, "prst"));
  if (!prst.text) return;
  fill->kind = kPptxFillPattern;
  fill->color = PptxView_ColorOfHolder(view, Xml_ChildByLocalName(element, "fgClr"));
  fill->patternIndex = PptxView_PatternIndex(prst.text);
  fill->reserved = 0;
}

// The first child found in this order decides, and later ones are ignored. Solid and gradient
// fills get an empty placeholder, so their scheme colours are resolved from their own elements.
void PptxView_ReadGroupFill(PptxView* view, pugi::xml_node element, PptxFill* fill) {
  if (!fill) return;
  pugi::xml_node n;
  if (Xml_ChildByLocalName(element, "noFill")) {
    fill->kind = kPptxFillNone;
  } else if ((n = Xml_ChildByLocalName(element, "solidFill"))) {
    PptxView_ReadSolidFill(view, n, pugi::xml_node(), fill);
  } else if ((n = Xml_ChildByLocalName(element, "PatternFill"))) {
    PptxView_ReadPatternFill(view, n, fill);
  } else if ((n = Xml_ChildByLocalName(element, "gradFill"))) {
    PptxView_ReadGradientFill(view, n, pugi::xml_node(), fill);
  } else {
    const pugi::xml_node style = Xml_ChildByLocalName(element, "ShapeStyle");
    const pugi::xml_node ref = Xml_ChildByLocalName(style, "fillRef");
    Text prst(Xml_GetText(Xml_ChildByLocalName(element, "PresetGeometry"), "prst"));
    if (ref && prst.text && Pptx_EqualsNoCase(prst.text, "arc")) {
      PptxView_ReadFillReference(view, ref, fill);
    } else {
      fill->kind = kPptxFillSolid;
      // When none of the cases above applies, the group's fill is opaque white rather than none.
      fill->color = 0xFFFFFFFFu;
    }
  }
}

// Unlike ReadShapeFill this looks at the connector alone, with no step to a layout or master. A
// grpFill counts only when the caller has a group fill to give; otherwise the later tests go on.
void PptxView_ReadConnectorFill(PptxView* view, pugi::xml_node shape, PptxFill* fill, pugi::xml_node groupFill) {
  if (!fill) return;
  const pugi::xml_node spPr = Xml_ChildByLocalName(shape, "spPr");
  const pugi::xml_node style = Xml_ChildByLocalName(shape, "style");
  pugi::xml_node n;
  if (Xml_ChildByLocalName(spPr, "grpFill") && groupFill) {
    PptxView_ReadGroupFill(view, groupFill, fill);
  } else if (Xml_ChildByLocalName(spPr, "noFill")) {
    fill->kind = kPptxFillNone;
  } else if ((n = Xml_ChildByLocalName(spPr, "solidFill"))) {
    PptxView_ReadSolidFill(view, n, pugi::xml_node(), fill);
  } else if ((n = Xml_ChildByLocalName(spPr, "PatternFill"))) {
    PptxView_ReadPatternFill(view, n, fill);
  } else if ((n = Xml_ChildByLocalName(spPr, "gradFill"))) {
    PptxView_ReadGradientFill(view, n, pugi::xml_node(), fill);
  } else {
    const pugi::xml_node ref = Xml_ChildByLocalName(style, "fillRef");
    Text prst(Xml_GetText(Xml_ChildByLocalName(spPr, "prstGeom"), "prst"));
    // The theme reference needs a preset name other than "arc". Everything else ends as no fill.
    if (ref && prst.text && !Pptx_EqualsNoCase(prst.text, "arc")) PptxView_ReadFillReference(view, ref, fill);
    else fill->kind = kPptxFillNone;
  }
}

// Looks for a fill on the shape and, if it has neither one of its own nor a usable style
// reference, repeats the search on the layout's shape and then the master's. The order of the
// tests is the precedence: useBgFill, for one, wins over a gradient. A picture left in the fill
// belongs to the caller, who frees it with PptxFill_Release.
void PptxView_ReadShapeFill(PptxView* view, pugi::xml_node shape, PptxFill* fill, pugi::xml_node groupFill,
                            pugi::xml_node layoutShape, pugi::xml_node masterShape, double width, double height) {
  // Inheritance runs layout -> master at most: two steps, no more.
  for (int32_t depth = 0; fill && shape && depth < 3; ++depth) {
    const pugi::xml_node spPr = Xml_ChildByLocalName(shape, "spPr");
    const pugi::xml_node style = Xml_ChildByLocalName(shape, "style");
    Text prst(Xml_GetText(Xml_ChildByLocalName(spPr, "prstGeom"), "prst"));
    pugi::xml_node n;
    if (Xml_ChildByLocalName(spPr, "grpFill") && groupFill) {
      PptxView_ReadGroupFill(view, groupFill, fill);
      return;
    }
    if (Xml_ChildByLocalName(spPr, "noFill")) {
      fill->kind = kPptxFillNone;
      return;
    }
    if ((n = Xml_ChildByLocalName(spPr, "solidFill"))) {
      PptxView_ReadSolidFill(view, n, pugi::xml_node(), fill);
      return;
    }
    if ((n = Xml_ChildByLocalName(spPr, "pattFill"))) {
      PptxView_ReadPatternFill(view, n, fill);
      return;
    }
    const pugi::xml_attribute useBg = Xml_AttributeNoCase(shape, "useBgFill");
    if (useBg && Pptx_IsTrue(useBg.value())) {
      // The master's background is taken first and the layout's then replaces it if there is one.
      // The index tests guard the array reads, as a slide may have no valid layout or master
      // index.
      pugi::xml_node bg;
      const PptxPresentation* p = view ? view->presentation : nullptr;
      const PptxPartRecord* slide = view ? view->currentSlide : nullptr;
      if (p && slide) {
        if (p->mastersPresent && slide->masterIndex >= 0 && slide->masterIndex < p->masterCount) {
          const pugi::xml_node b = Xml_ChildByLocalName(p->masters[slide->masterIndex].cSld, "bg");
          if (b) bg = b;
        }
        if (p->layoutsPresent && slide->layoutIndex >= 0 && slide->layoutIndex < p->layoutCount) {
          const pugi::xml_node b = Xml_ChildByLocalName(p->layouts[slide->layoutIndex].cSld, "bg");
          if (b) bg = b;
        }
      }
      // Only a background given by reference is followed. With any other background the fill is
      // left as it came in.
      const pugi::xml_node ref = Xml_ChildByLocalName(bg, "bgRef");
      if (ref) {
        PptxView_ReadFillReference(view, ref, fill);
        fill->fromStyle = 1;
      }
      return;
    }
    if ((n = Xml_ChildByLocalName(spPr, "gradFill"))) {
      PptxView_ReadGradientFill(view, n, pugi::xml_node(), fill);
      return;
    }
    const pugi::xml_node blip = Xml_ChildByLocalName(spPr, "blipFill");
    // While the view has a placeholder collection or flag set, a blipFill is passed over and the
    // style decides instead.
    if (!blip || (view && (view->placeholderCollection || view->placeholderFlag))) {
      const pugi::xml_node ref = Xml_ChildByLocalName(style, "fillRef");
      if (!style || !ref || (prst.text && Pptx_EqualsNoCase(prst.text, "arc"))) {
        // Set before moving on, so the answer is "no fill" if the chain ends here or an inherited
        // shape leaves the kind alone.
        fill->kind = kPptxFillNone;
        // Each candidate moves up one place and the used one is emptied, so no shape is visited
        // twice. With a layout and a master the passes are shape, layout, master.
        if (layoutShape) {
          shape = layoutShape;
          layoutShape = masterShape;
          masterShape = pugi::xml_node();
          continue;
        }
        if (masterShape) {
          shape = masterShape;
          masterShape = pugi::xml_node();
          continue;
        }
        return;
      }
      PptxView_ReadFillReference(view, ref, fill);
      fill->fromStyle = 1;
      return;
    }
    // A picture fill.
    (void)prst;
    fill->kind = kPptxFillSolid;
    const pugi::xml_node blipElement = Xml_ChildByLocalName(blip, "blip");
    // Anything but success ends here, including the result 2 for a blip without a picture. The
    // fill then stays solid in the colour it had.
    if (PptxView_DecodeBlip(view, blipElement, &fill->picture) != VK_SUCCESS) return;
    // Tiling works on the picture the effects have left, so it runs second and only if they
    // succeeded.
    if (PptxView_ApplyBlipFillEffects(view, blipElement, fill) != VK_SUCCESS ||
        PptxView_TileBitmap(view, blip.child("a:tile"), fill, width, height) != VK_SUCCESS) {
      V_FreeBitmap(&fill->picture);
      // Clearing the handle after the free keeps stale flags and pointers from being used again.
      std::memset(&fill->picture, 0, sizeof fill->picture);
      return;
    }
    // Set only now that the picture is complete, because PptxFill_Release goes by this flag.
    fill->hasPicture = 1;
    fill->kind = kPptxFillSolid;
    return;
  }
}

// The result works as two bits, 1 for x and 2 for y, so "xy" is 3. The comparison is
// case-sensitive, and null or any other text means no flip.
int32_t PptxView_ParseTileFlip(const char* text) {
  if (!text) return 0;
  if (std::strcmp(text, "x") == 0) return 1;
  if (std::strcmp(text, "y") == 0) return 2;
  if (std::strcmp(text, "xy") == 0) return 3;
  return 0;
}

// 2.5 gives 3, 2.49 gives 2, and 0.4 gives 0, which Pptx_TileGrid then refuses. Zero, negative and
// not-a-number input give 0. The cap keeps the conversion to int32_t in range.
int32_t Pptx_NearestPixels(double value) {
  if (!(value == value) || value <= 0) return 0;
  if (value > 1e9) return 1000000000;
  const double whole = std::floor(value);
  return static_cast<int32_t>(whole) + (value - whole >= 0.5 ? 1 : 0);
}

// Partial tiles count as whole ones: a frame of 100 by 50 with tiles of 30 by 20 needs 4 columns
// and 3 rows. On false the outputs are not written, and either output may be null.
bool Pptx_TileGrid(double frameWidth, double frameHeight, int32_t tileWidth, int32_t tileHeight, int64_t* columns,
                   int64_t* rows) {
  // The negated comparisons also catch not-a-number, which a plain "less than zero" test would let
  // through.
  if (tileWidth < 1 || tileHeight < 1 || !(frameWidth >= 0) || !(frameHeight >= 0)) return false;
  const double c = std::ceil(frameWidth / tileWidth), r = std::ceil(frameHeight / tileHeight);
  // The product is compared as a double, before the conversion to integers, so large counts cannot
  // overflow on the way to the test.
  if (c * r > static_cast<double>(kPptxMaxTiles)) return false;
  if (columns) *columns = static_cast<int64_t>(c);
  if (rows) *rows = static_cast<int64_t>(r);
  return true;
}

// Frees the picture only if the fill holds one and its handle owns memory. Clearing hasPicture
// makes a second call harmless; the other fields stay as they are.
void PptxFill_Release(PptxFill* fill) {
  if (fill && fill->hasPicture && (fill->picture.Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(&fill->picture);
  if (fill) fill->hasPicture = 0;
}
