// A DrawingML graphic read into records: shapes and pictures with their
// style references resolved through the theme, preset and custom geometry,
// body properties, groups and canvases.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "OfficeDrawingML.h"
#include "OfficeDrawingMLMemory.h"
#include "vkstatus.h"

namespace office_dml_shape_detail {

// Cuts text at kOfficeDmlNameCapacity - 1 bytes and terminates it, so out needs room for
// kOfficeDmlNameCapacity bytes. text must not be null; a missing pugi attribute satisfies that,
// since its value() is an empty string.
void CopyName(char* out, const char* text) {
  const size_t n = std::min<size_t>(std::strlen(text), kOfficeDmlNameCapacity - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}

// Compares what follows the first colon, so both "wps:wsp" and a bare "wsp" match "wsp" whatever
// prefix the document declares.
bool LocalNameIs(pugi::xml_node node, const char* local) {
  return std::strcmp(OfficeDrawingML_AfterColon(node.name()), local) == 0;
}

// The idx-th element of a name among the children (from 1).
pugi::xml_node NthNamed(pugi::xml_node list, const char* name, int32_t idx) {
  // Siblings with other names are passed over without being counted. An idx below 1 or past the
  // last match gives a null node, which callers test as "no such style".
  int32_t seen = 0;
  for (pugi::xml_node c = list.child(name); c; c = c.next_sibling(name))
    if (++seen == idx) return c;
  return pugi::xml_node();
}
// Counts children of whatever name, because a theme fill list mixes solid, gradient and other fill
// elements and a style index means the position among them all.
pugi::xml_node NthChild(pugi::xml_node list, int32_t idx) {
  int32_t seen = 0;
  for (pugi::xml_node c = list.first_child(); c; c = c.next_sibling())
    if (++seen == idx) return c;
  return pugi::xml_node();
}

// NaN and both infinities become 0, so one bad formula or extent doesn't spread through later
// arithmetic.
double Finite(double v) { return std::isfinite(v) ? v : 0; }

// Converting a double outside the int32_t range is undefined in C++, so the value is clamped
// before the cast. For example -2.7 gives -2 and 3e9 gives 2147483647.
int32_t Truncated(double v) {
  if (!std::isfinite(v)) return 0;
  return int32_t(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v))));
}

// Evaluates a coordinate attribute against the adjusts, guides and shape size held in scope. A
// missing attribute is passed on as an empty text of length 0, and a result that isn't finite
// becomes 0.
double Operand(const DmlOperandScope& scope, pugi::xml_node node, const char* name) {
  const char* text = node.attribute(name).value();
  return Finite(DmlShape_ResolveOperand(text, std::strlen(text), scope, 1));
}

}  // namespace office_dml_shape_detail

// ---- element lookup ----

int32_t OfficeDrawingML_FindChar(const char* text, char c) {
  // Gives the offset of the first c, or -1 when text is null, empty or lacks it. Callers can pass
  // the name of a null node, which pugi returns as an empty string.
  if (text == nullptr || *text == 0) return -1;
  const char* p = std::strchr(text, c);
  return p != nullptr ? int32_t(p - text) : -1;
}

// Returns a pointer into text rather than a copy, so it lives as long as text does. It isn't null
// even for null input, which lets callers hand it straight to strcmp.
const char* OfficeDrawingML_AfterColon(const char* text) {
  if (text == nullptr) return "";
  const char* colon = std::strchr(text, ':');
  return colon != nullptr ? colon + 1 : text;
}

// Tries the exact name first and then falls back to local names. The fallback compares the whole
// of name with what follows the child's colon, so "ln" can find "a:ln", while a request for "a:ln"
// isn't met by "b:ln".
pugi::xml_node OfficeDrawingML_Child(pugi::xml_node node, const char* name) {
  const pugi::xml_node exact = node.child(name);
  if (exact || name == nullptr) return exact;
  // The first child stands for its siblings: if its name has no prefix, the slower scan is
  // skipped. A node without children ends here too, because its empty name contains no colon.
  if (OfficeDrawingML_FindChar(node.first_child().name(), ':') < 0) return exact;
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (std::strcmp(OfficeDrawingML_AfterColon(c.name()), name) == 0) return c;
  return pugi::xml_node();
}

// Joins prefix and name for an exact lookup, so prefix must be the one the document uses for that
// namespace. The joined text is cut at 99 characters, and null arguments count as empty.
pugi::xml_node OfficeDrawingML_ChildByPrefixedName(pugi::xml_node node, const char* prefix,
                                                   const char* name) {
  char full[100];
  std::snprintf(full, sizeof full, "%s:%s", prefix != nullptr ? prefix : "",
                name != nullptr ? name : "");
  return OfficeDrawingML_Child(node, full);
}

// ---- graphic ----

int32_t OfficeDrawingML_ReadGraphic(OfficeDmlGraphic* graphic, pugi::xml_node element,
                                    pugi::xml_node themeElements) {
  // Results follow one convention throughout: 1 is success and other values are errors passed up
  // unchanged. The theme is taken in before the element, because shapes look up their styles and
  // colours in it.
  if (graphic == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Without themeElements the lists from an earlier call stay in place, so the theme can be loaded
  // once and later graphics read against it.
  if (themeElements) {
    const pugi::xml_node formats = OfficeDrawingML_Child(themeElements, "a:fmtScheme");
    // These are pugi handles into the theme document, not copies, so that document must stay
    // loaded while shapes are being read.
    graphic->effectStyles = OfficeDrawingML_Child(formats, "a:effectStyleLst");
    graphic->fillStyles = OfficeDrawingML_Child(formats, "a:fillStyleLst");
    graphic->lineStyles = OfficeDrawingML_Child(formats, "a:lnStyleLst");
    graphic->backgroundFillStyles = OfficeDrawingML_Child(formats, "a:bgFillStyleLst");
    graphic->colorScheme = OfficeDrawingML_Child(themeElements, "a:clrScheme");
  }
  OfficeDmlSchemeMap map{};
  // The colour map has to be built before the scheme colours, which are read through it. Later
  // fills, lines and effects all receive graphic->scheme.
  OfficeDrawingML_MapThemeColorName(graphic->colorMapping, &map, kOfficeDmlSchemeSlots);
  if (graphic->colorScheme)
    OfficeDrawingML_ReadSchemeColorList(graphic->colorScheme, &graphic->scheme, &map);
  // A call with no element just loads the theme and counts as success.
  if (!element) return 1;
  const char* local = OfficeDrawingML_AfterColon(element.name());
  if (std::strcmp(local, "wsp") == 0 || std::strcmp(local, "pic") == 0) {
    // Releases the shape of an earlier read before its pointer is overwritten. The new one is
    // stored in graphic before it is filled, so after a failure OfficeDrawingML_FreeGraphic can
    // still reach the partly read shape.
    OfficeDrawingML_FreeShape(&graphic->shape);
    graphic->shape = OfficeDml_New<OfficeDmlShape>();
    if (graphic->shape == nullptr) return VK_ERR_NO_MEMORY;
    // A shape outside a group has its own size. These factors multiply cx and cy when custom
    // geometry is evaluated, so they must be 1 and not 0 here.
    graphic->shape->groupScaleX = graphic->shape->groupScaleY = 1.0;
    return OfficeDrawingML_ReadShape(graphic, graphic->shape, element);
  }
  if (std::strcmp(local, "wgp") == 0) {
    OfficeDrawingML_FreeGroup(&graphic->group);
    graphic->isGroup = 1;
    graphic->group = OfficeDml_New<OfficeDmlGroup>();
    if (graphic->group == nullptr) return VK_ERR_NO_MEMORY;
    // The top group starts from scale 1; OfficeDrawingML_ReadGroupProps multiplies the group's own
    // ratio into this value.
    graphic->group->scaleX = graphic->group->scaleY = 1.0;
    return OfficeDrawingML_ReadGroup(graphic, graphic->group, element, 1);
  }
  if (std::strcmp(local, "wpc") == 0) {
    OfficeDrawingML_FreeCanvas(&graphic->canvas);
    graphic->isCanvas = 1;
    graphic->canvas = OfficeDml_New<OfficeDmlCanvas>();
    if (graphic->canvas == nullptr) return VK_ERR_NO_MEMORY;
    return OfficeDrawingML_ReadCanvas(graphic, graphic->canvas, element);
  }
  // An element of another kind is passed over without an error, leaving the graphic with just its
  // theme data.
  return 1;
}

// ---- shapes ----

int32_t OfficeDrawingML_ReadShape(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                  pugi::xml_node element) {
  // The order of the steps matters: the style references supply the colour that direct fills use
  // as placeholder, and the picture fill must exist before the shape properties decide where
  // geometry is stored.
  if (graphic == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  const char* prefix = graphic->shapePrefix;
  // Text colour for a shape without a fontRef; a fontRef in the style replaces it.
  shape->textColor = 0xFF000000u;
  pugi::xml_node style = OfficeDrawingML_ChildByPrefixedName(element, prefix, "style");
  // Pictures may carry their style under the pic14 prefix instead of the shape prefix.
  if (!style) style = OfficeDrawingML_Child(element, "pic14:style");
  int32_t status = 1;
  if (style && (status = OfficeDrawingML_ReadStyleRefs(graphic, shape, style)) != 1) return status;
  const pugi::xml_node blipFill = OfficeDrawingML_Child(element, "pic:blipFill");
  if (blipFill) {
    // Must be set before OfficeDrawingML_ReadShapeProps, which checks it together with pictureFill
    // to store the geometry with the picture instead of the shape.
    shape->geometryKind = kOfficeDmlGeomPicture;
    if (shape->pictureFill == nullptr) shape->pictureFill = OfficeDml_New<OfficeDmlBlipFill>();
    if (shape->pictureFill == nullptr) return VK_ERR_NO_MEMORY;
    status = OfficeDrawingML_ReadBlipFill(blipFill, shape->pictureFill, &graphic->scheme, 0xFFFFFFFFu);
    if (status != 1) return status;
  }
  pugi::xml_node spPr = OfficeDrawingML_ChildByPrefixedName(element, prefix, "spPr");
  // A picture keeps its properties in pic:spPr, which the shape prefix doesn't find.
  if (!spPr) spPr = OfficeDrawingML_Child(element, "pic:spPr");
  if (spPr && (status = OfficeDrawingML_ReadShapeProps(graphic, shape, spPr)) != 1) return status;
  // The result needs no check, as this reader returns 1 even when bodyPr is missing.
  OfficeDrawingML_ReadBodyProps(&shape->body, OfficeDrawingML_ChildByPrefixedName(element, prefix, "bodyPr"));
  const pugi::xml_node linked = OfficeDrawingML_ChildByPrefixedName(element, prefix, "linkedTxbx");
  // A linked box continues the text of another box, so it records that story's id and its place in
  // the chain instead of content. When linkedTxbx is present, txbx isn't looked at.
  if (linked) {
    shape->hasTextBox = 1;
    shape->linked = 1;
    shape->linkedId = OfficeDml_Int(linked, "id");
    shape->linkedSequence = OfficeDml_Int(linked, "seq");
  } else {
    const pugi::xml_node txbx = OfficeDrawingML_ChildByPrefixedName(element, prefix, "txbx");
    if (txbx) {
      shape->hasTextBox = 1;
      shape->textBoxId = OfficeDml_Int(txbx, "id");
      // Keeps a handle to the content element; the text is not copied, so the source document must
      // outlive the shape's use of it.
      shape->textBoxContent =
          OfficeDrawingML_ChildByPrefixedName(txbx, graphic->contentPrefix, "txbxContent");
    }
  }
  return 1;
}

int32_t OfficeDrawingML_ReadStyleRefs(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                      pugi::xml_node style) {
  // Each reference pairs an idx into a theme list with a colour. The theme entry may use the
  // placeholder colour phClr, so the reference's colour is read first and passed along when the
  // entry is read.
  if (graphic == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  const OfficeDmlSchemeColors* scheme = &graphic->scheme;
  int32_t status = 1;
  const pugi::xml_node lnRef = OfficeDrawingML_Child(style, "a:lnRef");
  if (lnRef) {
    // An lnRef without a colour child leaves lineRefColor as it was, and that value is then used
    // as the placeholder for the theme line.
    if (lnRef.first_child())
      shape->lineRefColor = OfficeDrawingML_ReadColorChild(lnRef, scheme, 0xFF000000u, 0xFF000000u);
    // Theme indexes count from 1, so idx 2 takes the second a:ln and idx 0 means no styled line.
    const int32_t idx = OfficeDml_Int(lnRef, "idx");
    const pugi::xml_node ln = idx > 0 ? office_dml_shape_detail::NthNamed(graphic->lineStyles, "a:ln", idx) : pugi::xml_node();
    if (ln) {
      // Drops what an earlier line owned and resets the record, so no setting of the old line
      // survives where the new one is silent.
      OfficeDrawingML_FreeLine(&shape->styleLine);
      shape->styleLine = OfficeDmlLine{};
      shape->styleLine.present = 1;
      status = OfficeDrawingML_ReadLine(ln, &shape->styleLine, scheme, shape->lineRefColor);
      if (status != 1) return status;
    }
  }
  const pugi::xml_node fillRef = OfficeDrawingML_Child(style, "a:fillRef");
  if (fillRef) {
    shape->fillRefColor = OfficeDrawingML_ReadColorChild(fillRef, scheme, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const int32_t idx = OfficeDml_Int(fillRef, "idx");
    pugi::xml_node fill;
    // The index selects between two lists: 1 to 999 count in the fill styles and 1001 upwards in
    // the background fills. So idx 3 is the third fill style and idx 1003 the third background
    // fill, while 0 and 1000 select nothing.
    if (idx >= 1 && idx <= 999) fill = office_dml_shape_detail::NthChild(graphic->fillStyles, idx);
    else if (idx >= 1001) fill = office_dml_shape_detail::NthChild(graphic->backgroundFillStyles, idx - 1000);
    if (fill) {
      status = OfficeDrawingML_ReadFill(fill, &shape->styleFill, scheme, 0xFFFFFFFFu,
                                        shape->fillRefColor);
      if (status != 1) return status;
    }
  }
  const pugi::xml_node fontRef = OfficeDrawingML_Child(style, "a:fontRef");
  if (fontRef) {
    // A fontRef without a colour child resets the text to the default colour.
    shape->textColor = fontRef.first_child()
                           ? OfficeDrawingML_ReadColorChild(fontRef, scheme, 0xFF000000u, 0xFF000000u)
                           : 0xFF000000u;
    const pugi::xml_attribute idx = fontRef.attribute("idx");
    if (idx) {
      // The reference names a theme font slot, not a typeface, so the typeface is copied from the
      // graphic. minorFont and majorFont must therefore be filled in before shapes are read.
      // Another idx value clears the font; a missing idx leaves it alone.
      if (std::strcmp(idx.value(), "minor") == 0) office_dml_shape_detail::CopyName(shape->styleFont, graphic->minorFont);
      else if (std::strcmp(idx.value(), "major") == 0) office_dml_shape_detail::CopyName(shape->styleFont, graphic->majorFont);
      else shape->styleFont[0] = 0;
    }
  }
  const pugi::xml_node effectRef = OfficeDrawingML_Child(style, "a:effectRef");
  if (effectRef) {
    // Read even when idx selects no effect style, so the colour is recorded either way.
    shape->effectRefColor = OfficeDrawingML_ReadColorChild(effectRef, scheme, 0xFFFFFFFFu, 0xFFFFFFFFu);
    const int32_t idx = OfficeDml_Int(effectRef, "idx");
    const pugi::xml_node effectStyle =
        idx > 0 ? office_dml_shape_detail::NthNamed(graphic->effectStyles, "a:effectStyle", idx) : pugi::xml_node();
    if (effectStyle) {
      status = OfficeDrawingML_ReadEffectList(OfficeDrawingML_Child(effectStyle, "a:effectLst"),
                                              &shape->styleEffects, scheme, shape->effectRefColor);
      if (status != 1) return status;
    }
  }
  return 1;
}

int32_t OfficeDrawingML_ReadShapeProps(OfficeDmlGraphic* graphic, OfficeDmlShape* shape,
                                       pugi::xml_node spPr) {
  // Direct properties go into fill, line and effects, apart from the styleFill, styleLine and
  // styleEffects taken from the theme, so neither set overwrites the other.
  if (graphic == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  const OfficeDmlSchemeColors* scheme = &graphic->scheme;
  // Direct fills hold no placeholder colour; the reference colour is the
  // nearest meaning phClr could have.
  int32_t status = OfficeDrawingML_ReadFill(OfficeDrawingML_FindFillChild(spPr), &shape->fill,
                                            scheme, 0xFFFFFFFFu, shape->fillRefColor);
  if (status != 1) return status;
  const pugi::xml_node ln = OfficeDrawingML_Child(spPr, "a:ln");
  if (ln) {
    // Set before the read, so an a:ln with no content still counts as a line given directly on the
    // shape.
    shape->line.present = 1;
    if ((status = OfficeDrawingML_ReadLine(ln, &shape->line, scheme, 0xFF000000u)) != 1) return status;
  }
  const pugi::xml_node effects = OfficeDrawingML_Child(spPr, "a:effectLst");
  if (effects &&
      (status = OfficeDrawingML_ReadEffectList(effects, &shape->effects, scheme, 0xFF000000u)) != 1)
    return status;
  // The transform must come before the geometry, because custom guides and paths are computed from
  // cx and cy.
  OfficeDrawingML_ReadXfrm(OfficeDrawingML_Child(spPr, "a:xfrm"), &shape->xfrm);
  // For a picture the geometry is the outline of the image. It is stored in pictureFill, and
  // geometryKind stays kOfficeDmlGeomPicture.
  const bool picture = shape->geometryKind == kOfficeDmlGeomPicture && shape->pictureFill != nullptr;
  const pugi::xml_node prst = OfficeDrawingML_Child(spPr, "a:prstGeom");
  if (prst) {
    OfficeDmlPresetGeometry** slot =
        picture ? &shape->pictureFill->presetGeometry : &shape->presetGeometry;
    if (!picture) shape->geometryKind = kOfficeDmlGeomPreset;
    // Reuses a record that is already there, so reading the properties again replaces its name
    // instead of allocating a second one.
    if (*slot == nullptr) *slot = OfficeDml_New<OfficeDmlPresetGeometry>();
    if (*slot == nullptr) return VK_ERR_NO_MEMORY;
    // Preset geometry takes precedence: once it is found, a:custGeom isn't examined.
    return OfficeDrawingML_ReadPresetGeometry(prst, *slot);
  }
  const pugi::xml_node cust = OfficeDrawingML_Child(spPr, "a:custGeom");
  if (cust) {
    OfficeDmlCustomGeometry** slot =
        picture ? &shape->pictureFill->customGeometry : &shape->customGeometry;
    if (!picture) shape->geometryKind = kOfficeDmlGeomCustom;
    // The guide and path readers assign new arrays without freeing old ones, so a geometry that
    // exists must not be filled again.
    if (*slot != nullptr) return 1;  // read once
    *slot = OfficeDml_New<OfficeDmlCustomGeometry>();
    if (*slot == nullptr) return VK_ERR_NO_MEMORY;
    return OfficeDrawingML_ReadCustomGeometry(cust, *slot, shape);
  }
  return 1;
}

void OfficeDrawingML_ReadXfrm(pugi::xml_node xfrm, OfficeDmlXfrm* out) {
  // A missing transform leaves out unchanged instead of zeroing it.
  if (out == nullptr || !xfrm) return;
  out->flipH = OfficeDml_Bool(xfrm, "flipH");
  out->flipV = OfficeDml_Bool(xfrm, "flipV");
  // Kept in the file's unit, 60000ths of a degree, so 5400000 is a quarter turn. Extents and
  // offsets likewise stay in EMUs, 914400 to the inch.
  out->rotation = OfficeDml_Int(xfrm, "rot");
  const pugi::xml_node ext = OfficeDrawingML_Child(xfrm, "a:ext");
  out->cx = OfficeDml_Double(ext, "cx");
  out->cy = OfficeDml_Double(ext, "cy");
  const pugi::xml_node off = OfficeDrawingML_Child(xfrm, "a:off");
  out->x = OfficeDml_Double(off, "x");
  out->y = OfficeDml_Double(off, "y");
}

int32_t OfficeDrawingML_ReadBodyProps(OfficeDmlBodyProps* body, pugi::xml_node bodyPr) {
  // Without bodyPr nothing is written, not even the default insets below.
  if (body == nullptr || !bodyPr) return 1;
  // Stores the position of the text in names, so the order of each list defines the stored value
  // and must not change. With anchor="ctr" the field becomes 1, with "b" it becomes 4. Missing or
  // unknown text leaves the field as it was.
  auto mapped = [&](const char* name, std::initializer_list<const char*> names, int32_t* field) {
    const char* text = bodyPr.attribute(name).value();
    int32_t i = 0;
    for (const char* n : names) {
      if (std::strcmp(text, n) == 0) {
        *field = i;
        return;
      }
      ++i;
    }
  };
  mapped("anchor", {"t", "ctr", "dist", "just", "b"}, &body->anchor);
  body->anchorCtr = OfficeDml_Bool(bodyPr, "anchorCtr");
  // Tests for the attribute rather than its value, so an explicit bIns="0" gives 0 and just a
  // missing one takes the default.
  auto inset = [&](const char* name, int32_t otherwise) {
    const pugi::xml_attribute a = bodyPr.attribute(name);
    return a ? OfficeDml_IntAttribute(a.value()) : otherwise;
  };
  // The defaults are in EMUs: 45720 is a twentieth of an inch for top and bottom, 91440 a tenth
  // for left and right.
  body->bottomInset = inset("bIns", 45720);
  body->topInset = inset("tIns", 45720);
  body->leftInset = inset("lIns", 91440);
  body->rightInset = inset("rIns", 91440);
  body->compatLineSpacing = OfficeDml_Bool(bodyPr, "compatLnSpc");
  body->forceAntiAlias = OfficeDml_Bool(bodyPr, "forceAA");
  body->fromWordArt = OfficeDml_Bool(bodyPr, "fromWordArt");
  mapped("horzOverflow", {"overflow", "clip"}, &body->horzOverflow);
  body->columnCount = OfficeDml_Int(bodyPr, "numCol");
  body->rotation = OfficeDml_Int(bodyPr, "rot");
  body->rtlColumns = OfficeDml_Bool(bodyPr, "rtlCol");
  body->columnSpacing = OfficeDml_Int(bodyPr, "spcCol");
  body->spaceFirstLastPara = OfficeDml_Bool(bodyPr, "spcFirstLastPara");
  body->upright = OfficeDml_Bool(bodyPr, "upright");
  mapped("vert", {"horz", "eaVert", "mongolianVert", "vert", "vert270", "wordArtVert", "wordArtVertRtl"},
         &body->vert);
  mapped("vertOverflow", {"overflow", "clip", "ellipsis"}, &body->vertOverflow);
  mapped("wrap", {"none", "square"}, &body->wrap);
  // The two autofit modes exclude each other here. Shrinking the text is checked first, and
  // growing the shape counts when a:normAutofit is absent.
  const pugi::xml_node norm = OfficeDrawingML_Child(bodyPr, "a:normAutofit");
  if (norm) {
    body->normalAutofit = 1;
    body->fontScale = OfficeDrawingML_ParsePercent(norm.attribute("fontScale").value());
    body->lineSpacingReduction = OfficeDrawingML_ParsePercent(norm.attribute("lnSpcReduction").value());
  } else if (OfficeDrawingML_Child(bodyPr, "a:spAutoFit")) {
    body->shapeAutofit = 1;
  }
  return 1;
}

// ---- geometry ----

int32_t OfficeDrawingML_ReadAdjustList(pugi::xml_node avLst, OfficeDmlAdjustGuide* guides,
                                       int32_t maximum) {
  // Fills guides from the front and returns how many were written. Entries past maximum are
  // dropped, and slots past the returned count keep their old content.
  if (guides == nullptr) return 0;
  int32_t count = 0;
  for (pugi::xml_node gd = OfficeDrawingML_Child(avLst, "a:gd"); gd && count < maximum;
       gd = gd.next_sibling("a:gd")) {
    office_dml_shape_detail::CopyName(guides[count].name, gd.attribute("name").value());
    const char* formula = gd.attribute("fmla").value();
    // Adjust formulas have the form "val 16667", so four characters are skipped and 16667 is
    // parsed. Requiring a length of 5 guarantees at least one character after the skip; shorter
    // text gives 0.
    guides[count].value = std::strlen(formula) >= 5 ? OfficeDml_IntAttribute(formula + 4) : 0;
    ++count;
  }
  return count;
}

int32_t OfficeDrawingML_ReadPresetGeometry(pugi::xml_node prstGeom, OfficeDmlPresetGeometry* out) {
  if (out == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The preset is kept by name, with its adjust values beside it. A missing avLst writes no
  // adjusts.
  office_dml_shape_detail::CopyName(out->name, prstGeom.attribute("prst").value());
  OfficeDrawingML_ReadAdjustList(OfficeDrawingML_Child(prstGeom, "a:avLst"), out->adjusts,
                                 kDmlAdjustCount);
  return 1;
}

int32_t OfficeDrawingML_ReadGuideList(pugi::xml_node gdLst, OfficeDmlCustomGeometry* geometry,
                                      const OfficeDmlShape* shape) {
  if (geometry == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  // The number of children sizes the array, while guideCount counts the a:gd elements actually
  // stored, so it can't pass the end.
  const int32_t count = DmlXml_CountChildren(gdLst);
  if (count == 0) return 1;
  // Formulas work on the size after group scaling: a cx of 914400 in a group scaled by 0.5 gives w
  // = 457200.
  const double w = office_dml_shape_detail::Finite(shape->xfrm.cx * shape->groupScaleX);
  const double h = office_dml_shape_detail::Finite(shape->xfrm.cy * shape->groupScaleY);
  geometry->guides = OfficeDml_New<OfficeDmlGeomGuide>(size_t(count));
  if (geometry->guides == nullptr) return VK_ERR_NO_MEMORY;
  try {
    // Later formulas see the earlier guides, found by name through an index.
    DmlGuideIndex index;
    index.Reset(count);
    int32_t filled = 0;
    for (pugi::xml_node gd = gdLst.child("a:gd"); gd && filled < count; gd = gd.next_sibling("a:gd")) {
      // Rebuilt for each guide because filled grows. With filled at 2, the formula sees guides 0
      // and 1 but not itself or later ones.
      const DmlOperandScope scope{geometry->adjusts, geometry->guides, filled, &index, 0, 0, w, h};
      OfficeDmlGeomGuide& guide = geometry->guides[filled];
      office_dml_shape_detail::CopyName(guide.name, gd.attribute("name").value());
      // Formulas dividing by zero give no coordinate the engine could use.
      guide.value = office_dml_shape_detail::Finite(DmlShape_EvalFormula(gd.attribute("fmla").value(), scope));
      // Indexed after its value is set, so a lookup by name can't reach a guide that is still
      // being computed.
      index.Add(geometry->guides, filled);
      geometry->guideCount = ++filled;
    }
  } catch (const std::bad_alloc&) {
    // Running out of memory inside the index is turned into a status, so no exception reaches
    // callers that check return values. The guides already stored stay with geometry and are
    // released along with it.
    return VK_ERR_NO_MEMORY;
  }
  return 1;
}

void OfficeDrawingML_ReadPathPoints(pugi::xml_node element, OfficeDmlPathCommand* command,
                                    const DmlOperandScope& scope) {
  // A command has room for three points, the most a segment needs: three for a cubic curve, two
  // for a quadratic one, one for a move or line. Further a:pt elements are ignored, and missing
  // ones leave their slots untouched.
  if (command == nullptr) return;
  int32_t n = 0;
  for (pugi::xml_node pt = element.child("a:pt"); pt && n < 3; pt = pt.next_sibling("a:pt"), ++n) {
    command->points[n][0] = office_dml_shape_detail::Operand(scope, pt, "x");
    command->points[n][1] = office_dml_shape_detail::Operand(scope, pt, "y");
  }
}

int32_t OfficeDrawingML_ReadPathList(pugi::xml_node pathLst, OfficeDmlCustomGeometry* geometry,
                                     const OfficeDmlShape* shape, const DmlOperandScope& scope) {
  // The scope must already cover the finished guide list, because path coordinates may refer to
  // guides by name.
  if (geometry == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  const int32_t pathCount = DmlXml_CountChildren(pathLst);
  if (pathCount == 0) return 1;
  geometry->paths = OfficeDml_New<OfficeDmlPath>(size_t(pathCount));
  if (geometry->paths == nullptr) return VK_ERR_NO_MEMORY;
  int32_t next = 0;
  for (pugi::xml_node p = OfficeDrawingML_Child(pathLst, "a:path"); p && next < pathCount;
       p = p.next_sibling("a:path")) {
    OfficeDmlPath& path = geometry->paths[next];
    // Counted before its commands are allocated. If a later step fails,
    // OfficeDrawingML_FreePathList still visits this path.
    geometry->pathCount = ++next;
    path.extrusionOk = OfficeDml_Bool(p, "extrusionOk");
    const pugi::xml_attribute stroke = p.attribute("stroke");
    // A path without a stroke attribute is outlined, just as one without fill is filled.
    path.stroke = stroke ? OfficeDml_BoolAttribute(stroke.value()) : 1;
    const pugi::xml_attribute fill = p.attribute("fill");
    if (!fill) {
      path.filled = 1;
    } else {
      static const char* const kModes[] = {"normal", "none", "darken", "darkenLess", "lighten",
                                           "lightenLess"};
      // fillMode is the position in kModes, and "none" at position 1 is the one mode that turns
      // filling off. So "darken" gives filled 1 and fillMode 2. An unknown word matches nothing
      // and changes neither field.
      for (int32_t m = 0; m < 6; ++m) {
        if (std::strcmp(fill.value(), kModes[m]) != 0) continue;
        path.filled = m == 1 ? 0 : 1;
        path.fillMode = m;
      }
    }
    // w and h span the coordinate space of the path's points. A path that gives none uses the
    // shape's own extents, so its points are then in shape units.
    path.h = p.attribute("h") ? OfficeDml_Double(p, "h") : shape->xfrm.cy;
    path.w = p.attribute("w") ? OfficeDml_Double(p, "w") : shape->xfrm.cx;
    const int32_t commandCount = DmlXml_CountChildren(p);
    // An empty path keeps its place in the list but has no command array.
    if (commandCount == 0) continue;
    path.commands = OfficeDml_New<OfficeDmlPathCommand>(size_t(commandCount));
    if (path.commands == nullptr) return VK_ERR_NO_MEMORY;
    path.commandCount = commandCount;
    int32_t slot = 0;
    // Every child takes one slot, including unknown elements, which stay kOfficeDmlCmdNone.
    // Command indexes thus match the order in the file, and consumers must pass over that kind.
    for (pugi::xml_node c = p.first_child(); c && slot < commandCount; c = c.next_sibling(), ++slot) {
      OfficeDmlPathCommand& command = path.commands[slot];
      command.kind = kOfficeDmlCmdNone;
      const char* name = c.name();
      if (std::strcmp(name, "a:arcTo") == 0) {
        command.kind = kOfficeDmlCmdArcTo;
        // Radii and angles may be guide names as well as numbers, so they go through the scope and
        // are then cut to whole units.
        command.heightRadius = office_dml_shape_detail::Truncated(office_dml_shape_detail::Operand(scope, c, "hR"));
        command.startAngle = office_dml_shape_detail::Truncated(office_dml_shape_detail::Operand(scope, c, "stAng"));
        command.sweepAngle = office_dml_shape_detail::Truncated(office_dml_shape_detail::Operand(scope, c, "swAng"));
        command.widthRadius = office_dml_shape_detail::Truncated(office_dml_shape_detail::Operand(scope, c, "wR"));
        continue;
      }
      if (std::strcmp(name, "a:close") == 0) {
        command.kind = kOfficeDmlCmdClose;
        continue;
      }
      static const struct {
        const char* name;
        int32_t kind;
      } kPointCommands[] = {{"a:cubicBezTo", kOfficeDmlCmdCubicBezTo},
                            {"a:lnTo", kOfficeDmlCmdLnTo},
                            {"a:moveTo", kOfficeDmlCmdMoveTo},
                            {"a:quadBezTo", kOfficeDmlCmdQuadBezTo}};
      // These commands differ just in kind; their points are all read the same way.
      for (const auto& k : kPointCommands) {
        if (std::strcmp(name, k.name) != 0) continue;
        command.kind = k.kind;
        OfficeDrawingML_ReadPathPoints(c, &command, scope);
      }
    }
  }
  return 1;
}

int32_t OfficeDrawingML_ReadCustomGeometry(pugi::xml_node custGeom, OfficeDmlCustomGeometry* out,
                                           const OfficeDmlShape* shape) {
  // Works in dependency order: adjusts feed the guides, and both feed the text rectangle and the
  // paths. shape->xfrm and the group scales must be set beforehand.
  if (out == nullptr || shape == nullptr) return VK_ERR_INVALID_PARAMETER;
  const double w = office_dml_shape_detail::Finite(shape->xfrm.cx * shape->groupScaleX);
  const double h = office_dml_shape_detail::Finite(shape->xfrm.cy * shape->groupScaleY);
  OfficeDrawingML_ReadAdjustList(OfficeDrawingML_Child(custGeom, "a:avLst"), out->adjusts,
                                 kDmlAdjustCount);
  int32_t status = OfficeDrawingML_ReadGuideList(OfficeDrawingML_Child(custGeom, "a:gdLst"), out, shape);
  if (status != 1) return status;
  try {
    // The index used while reading the guides was local to that call, so a new one is built over
    // the finished list. From here on, operands can refer to any stored guide.
    DmlGuideIndex index;
    index.Reset(out->guideCount);
    for (int32_t i = 0; i < out->guideCount; ++i) index.Add(out->guides, i);
    const DmlOperandScope scope{out->adjusts, out->guides, out->guideCount, &index, 0, 0, w, h};
    const pugi::xml_node rect = OfficeDrawingML_Child(custGeom, "a:rect");
    if (rect) {
      // This order fixes the layout of textRect: 0 left, 1 top, 2 right, 3 bottom.
      static const char* const kSides[4] = {"l", "t", "r", "b"};
      for (int i = 0; i < 4; ++i)
        out->textRect[i] =
            office_dml_shape_detail::Truncated(office_dml_shape_detail::Operand(scope, rect, kSides[i]));
    }
    return OfficeDrawingML_ReadPathList(OfficeDrawingML_Child(custGeom, "a:pathLst"), out, shape, scope);
  } catch (const std::bad_alloc&) {
    return VK_ERR_NO_MEMORY;
  }
}

// ---- groups and canvases ----

int32_t OfficeDrawingML_CountGroupChildren(pugi::xml_node element) {
  // Gives the capacity for the children array of a group or canvas. The names here must include
  // those the two readers store; a new kind added there but not here would leave the array too
  // short and end their loops early.
  int32_t count = 0;
  for (pugi::xml_node c = element.first_child(); c; c = c.next_sibling())
    if (office_dml_shape_detail::LocalNameIs(c, "grpSp") || office_dml_shape_detail::LocalNameIs(c, "pic") || office_dml_shape_detail::LocalNameIs(c, "wsp") ||
        office_dml_shape_detail::LocalNameIs(c, "wgp"))
      ++count;
  return count;
}

int32_t OfficeDrawingML_ReadGroupProps(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                       pugi::xml_node props) {
  // On entry scaleX and scaleY hold the parent's accumulated scale; on return they also include
  // this group's own ratio.
  if (graphic == nullptr || group == nullptr) return VK_ERR_INVALID_PARAMETER;
  int32_t status = OfficeDrawingML_ReadFill(OfficeDrawingML_FindFillChild(props), &group->fill,
                                            &graphic->scheme, 0xFFFFFFFFu, 0xFFFFFFFFu);
  if (status != 1) return status;
  const pugi::xml_node effects = OfficeDrawingML_Child(props, "a:effectLst");
  if (effects && (status = OfficeDrawingML_ReadEffectList(effects, &group->effects,
                                                          &graphic->scheme, 0xFF000000u)) != 1)
    return status;
  const pugi::xml_node xfrm = OfficeDrawingML_Child(props, "a:xfrm");
  OfficeDrawingML_ReadXfrm(xfrm, &group->xfrm);
  // chOff and chExt describe the coordinate space the children are placed in, which may differ
  // from the group's outer extent.
  const pugi::xml_node chExt = OfficeDrawingML_Child(xfrm, "a:chExt");
  const pugi::xml_node chOff = OfficeDrawingML_Child(xfrm, "a:chOff");
  group->childCx = OfficeDml_Double(chExt, "cx");
  group->childCy = OfficeDml_Double(chExt, "cy");
  group->childX = OfficeDml_Double(chOff, "x");
  group->childY = OfficeDml_Double(chOff, "y");
  // The ratio of outer to inner size, times the inherited scale. With cx 2000000, childCx 1000000
  // and a parent scale of 0.5 the result is 1.0. A child extent of 0 gives scale 0 instead of a
  // division by zero.
  group->scaleX = group->childCx != 0
                      ? office_dml_shape_detail::Finite(group->xfrm.cx / group->childCx * group->scaleX)
                      : 0;
  group->scaleY = group->childCy != 0
                      ? office_dml_shape_detail::Finite(group->xfrm.cy / group->childCy * group->scaleY)
                      : 0;
  return 1;
}

int32_t OfficeDrawingML_ReadGroup(OfficeDmlGraphic* graphic, OfficeDmlGroup* group,
                                  pugi::xml_node element, int32_t depth) {
  if (graphic == nullptr || group == nullptr) return VK_ERR_INVALID_PARAMETER;
  // Nested groups recurse, so this limit bounds the stack depth that a document can demand. The
  // outermost group counts as depth 1.
  if (depth > kOfficeDmlMaxGroupDepth) return VK_ERR_FORMAT;
  const int32_t count = OfficeDrawingML_CountGroupChildren(element);
  if (count > 0) {
    group->children = OfficeDml_New<OfficeDmlGroupChild>(size_t(count));
    if (group->children == nullptr) return VK_ERR_NO_MEMORY;
  }
  // The properties are read before the children, because each child copies the finished scale. A
  // group without grpSpPr keeps the scale it inherited.
  const pugi::xml_node props = OfficeDrawingML_ChildByPrefixedName(element, graphic->groupPrefix, "grpSpPr");
  if (props) {
    const int32_t status = OfficeDrawingML_ReadGroupProps(graphic, group, props);
    if (status != 1) return status;
  }
  int32_t next = 0;
  for (pugi::xml_node c = element.first_child(); c && next < count; c = c.next_sibling()) {
    // next advances just when a child is stored, so an unrelated element leaves this slot free for
    // the following one.
    OfficeDmlGroupChild& child = group->children[next];
    int32_t status = 1;
    if (office_dml_shape_detail::LocalNameIs(c, "grpSp")) {
      child.group = OfficeDml_New<OfficeDmlGroup>();
      if (child.group == nullptr) return VK_ERR_NO_MEMORY;
      // Counted before the recursive read, so a child that fails halfway is still released with
      // its parent.
      group->childCount = ++next;
      // Hands down the scale accumulated so far; the nested group multiplies its own ratio into
      // it.
      child.group->scaleX = group->scaleX;
      child.group->scaleY = group->scaleY;
      status = OfficeDrawingML_ReadGroup(graphic, child.group, c, depth + 1);
    } else if (office_dml_shape_detail::LocalNameIs(c, "wsp") || office_dml_shape_detail::LocalNameIs(c, "pic")) {
      child.shape = OfficeDml_New<OfficeDmlShape>();
      if (child.shape == nullptr) return VK_ERR_NO_MEMORY;
      group->childCount = ++next;
      child.shape->groupScaleX = group->scaleX;
      child.shape->groupScaleY = group->scaleY;
      status = OfficeDrawingML_ReadShape(graphic, child.shape, c);
    }
    // The first failure ends the read. What has been built stays attached to the group for the
    // caller to free.
    if (status != 1) return status;
  }
  return 1;
}

int32_t OfficeDrawingML_ReadCanvas(OfficeDmlGraphic* graphic, OfficeDmlCanvas* canvas,
                                   pugi::xml_node element) {
  if (graphic == nullptr || canvas == nullptr) return VK_ERR_INVALID_PARAMETER;
  const char* prefix = graphic->canvasPrefix;
  int32_t status = 1;
  const pugi::xml_node bg = OfficeDrawingML_ChildByPrefixedName(element, prefix, "bg");
  // The fill is itself the first child of bg, so it is passed directly. A missing bg gives a null
  // child here and the background stays unset.
  if (bg.first_child() &&
      (status = OfficeDrawingML_ReadFill(bg.first_child(), &canvas->background, &graphic->scheme,
                                         0xFFFFFFFFu, 0xFFFFFFFFu)) != 1)
    return status;
  // Line and effects for the canvas as a whole sit in this element, not on the canvas element
  // itself.
  const pugi::xml_node whole = OfficeDrawingML_ChildByPrefixedName(element, prefix, "whole");
  const pugi::xml_node effects = OfficeDrawingML_Child(whole, "a:effectLst");
  if (effects && (status = OfficeDrawingML_ReadEffectList(effects, &canvas->effects,
                                                          &graphic->scheme, 0xFF000000u)) != 1)
    return status;
  const pugi::xml_node ln = OfficeDrawingML_Child(whole, "a:ln");
  if (ln) {
    canvas->line.present = 1;
    if ((status = OfficeDrawingML_ReadLine(ln, &canvas->line, &graphic->scheme, 0xFF000000u)) != 1)
      return status;
  }
  const int32_t count = OfficeDrawingML_CountGroupChildren(element);
  if (count > 0) {
    canvas->children = OfficeDml_New<OfficeDmlGroupChild>(size_t(count));
    if (canvas->children == nullptr) return VK_ERR_NO_MEMORY;
  }
  int32_t next = 0;
  for (pugi::xml_node c = element.first_child(); c && next < count; c = c.next_sibling()) {
    OfficeDmlGroupChild& child = canvas->children[next];
    if (office_dml_shape_detail::LocalNameIs(c, "wgp")) {
      child.group = OfficeDml_New<OfficeDmlGroup>();
      if (child.group == nullptr) return VK_ERR_NO_MEMORY;
      canvas->childCount = ++next;
      // A canvas adds no scaling of its own, so groups and shapes placed on it start from 1, as if
      // they stood alone.
      child.group->scaleX = child.group->scaleY = 1.0;
      status = OfficeDrawingML_ReadGroup(graphic, child.group, c, 1);
    } else if (office_dml_shape_detail::LocalNameIs(c, "wsp") || office_dml_shape_detail::LocalNameIs(c, "pic")) {
      child.shape = OfficeDml_New<OfficeDmlShape>();
      if (child.shape == nullptr) return VK_ERR_NO_MEMORY;
      canvas->childCount = ++next;
      child.shape->groupScaleX = child.shape->groupScaleY = 1.0;
      status = OfficeDrawingML_ReadShape(graphic, child.shape, c);
    }
    if (status != 1) return status;
  }
  return 1;
}

// ---- release ----

namespace office_dml_shape_detail {

// A slot holds either a shape or a group, and the other pointer is null, which both free functions
// accept. Nested groups come back here through OfficeDrawingML_FreeGroup, so a whole tree is
// released from its root.
void FreeChildren(OfficeDmlGroupChild** children, int32_t* count) {
  if (*children != nullptr) {
    for (int32_t i = 0; i < *count; ++i) {
      OfficeDrawingML_FreeShape(&(*children)[i].shape);
      OfficeDrawingML_FreeGroup(&(*children)[i].group);
    }
  }
  OfficeDml_Delete(children);
  *count = 0;
}

}  // namespace office_dml_shape_detail

void OfficeDrawingML_FreeShape(OfficeDmlShape** shape) {
  // A null shape is accepted, which lets OfficeDrawingML_ReadGraphic call this before the first
  // read.
  if (shape == nullptr || *shape == nullptr) return;
  OfficeDmlShape* s = *shape;
  OfficeDml_Delete(&s->presetGeometry);
  OfficeDrawingML_FreeCustomGeometry(&s->customGeometry);
  // The picture's geometries are reached through pictureFill, so they must go before it is
  // deleted.
  if (s->pictureFill != nullptr) {
    OfficeDml_Delete(&s->pictureFill->presetGeometry);
    OfficeDrawingML_FreeCustomGeometry(&s->pictureFill->customGeometry);
  }
  OfficeDml_Delete(&s->pictureFill);
  // Fills, lines and effects are embedded in the shape, so what they own is released while the
  // shape still exists.
  OfficeDrawingML_FreeShapeProps(s);
  OfficeDrawingML_FreeStyleProps(s);
  OfficeDml_Delete(shape);
}

void OfficeDrawingML_FreeShapeProps(OfficeDmlShape* shape) {
  if (shape == nullptr) return;
  OfficeDrawingML_FreeFill(&shape->fill);
  OfficeDrawingML_FreeLine(&shape->line);
  OfficeDrawingML_FreeEffects(&shape->effects);
}

void OfficeDrawingML_FreeStyleProps(OfficeDmlShape* shape) {
  if (shape == nullptr) return;
  OfficeDrawingML_FreeFill(&shape->styleFill);
  OfficeDrawingML_FreeLine(&shape->styleLine);
  OfficeDrawingML_FreeEffects(&shape->styleEffects);
}

void OfficeDrawingML_FreePathCommands(OfficeDmlPath* path) {
  if (path == nullptr) return;
  // Releases the command array but not the path record, which belongs to the geometry's paths
  // array.
  OfficeDml_Delete(&path->commands);
  path->commandCount = 0;
}

void OfficeDrawingML_FreePathList(OfficeDmlCustomGeometry* geometry) {
  if (geometry == nullptr) return;
  // The commands must be released before the array holding their pointers.
  for (int32_t i = 0; i < geometry->pathCount && geometry->paths != nullptr; ++i)
    OfficeDrawingML_FreePathCommands(&geometry->paths[i]);
  OfficeDml_Delete(&geometry->paths);
  geometry->pathCount = 0;
}

void OfficeDrawingML_FreePathListIfAny(OfficeDmlCustomGeometry* geometry) {
  if (geometry != nullptr && geometry->pathCount > 0) OfficeDrawingML_FreePathList(geometry);
}

void OfficeDrawingML_FreeCustomGeometry(OfficeDmlCustomGeometry** geometry) {
  if (geometry == nullptr || *geometry == nullptr) return;
  // Guides are plain records and go in one step, unlike paths, which own command arrays of their
  // own.
  OfficeDml_Delete(&(*geometry)->guides);
  (*geometry)->guideCount = 0;
  OfficeDrawingML_FreePathList(*geometry);
  OfficeDml_Delete(geometry);
}

void OfficeDrawingML_FreeCanvasIfAny(OfficeDmlCanvas** canvas) {
  if (canvas != nullptr && *canvas != nullptr) OfficeDrawingML_FreeCanvas(canvas);
}

void OfficeDrawingML_FreeGroup(OfficeDmlGroup** group) {
  if (group == nullptr || *group == nullptr) return;
  // Children go first, while the group that holds their array is still there.
  office_dml_shape_detail::FreeChildren(&(*group)->children, &(*group)->childCount);
  OfficeDrawingML_FreeFill(&(*group)->fill);
  OfficeDrawingML_FreeEffects(&(*group)->effects);
  OfficeDml_Delete(group);
}

void OfficeDrawingML_FreeCanvas(OfficeDmlCanvas** canvas) {
  if (canvas == nullptr || *canvas == nullptr) return;
  OfficeDrawingML_FreeFill(&(*canvas)->background);
  OfficeDrawingML_FreeLine(&(*canvas)->line);
  OfficeDrawingML_FreeEffects(&(*canvas)->effects);
  office_dml_shape_detail::FreeChildren(&(*canvas)->children, &(*canvas)->childCount);
  OfficeDml_Delete(canvas);
}

void OfficeDrawingML_FreeGraphic(OfficeDmlGraphic* graphic) {
  // The graphic record itself belongs to the caller and isn't deleted. Its theme handles and
  // colours stay too, so it can take another element without the theme being read again.
  if (graphic == nullptr) return;
  OfficeDrawingML_FreeShape(&graphic->shape);
  OfficeDrawingML_FreeGroup(&graphic->group);
  OfficeDrawingML_FreeCanvasIfAny(&graphic->canvas);
  graphic->isGroup = graphic->isCanvas = 0;
  // This pointer is cleared without freeing what it points to.
  graphic->currentGroupFill = nullptr;
}
