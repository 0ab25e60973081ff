// The shape-tree walk: groups with their transforms, shapes with the
// hidden and placeholder rules and their drawing steps, pictures and
// graphic frames (tables, OLE fallbacks, diagrams). A failing element is
// passed over; only a memory failure ends the walk.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ApiUtils.h"
#include "PendingPptxDrawers.h"
#include "PptxView.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

bool NameIs(pugi::xml_node node, const char* local) { return Pptx_EqualsNoCaseSafe(Xml_LocalName(node.name()), local); }

// A float attribute truncated to whole EMU, then to pixels.
double EmuAttribute(pugi::xml_node element, const char* name, int32_t dpi) {
  const pugi::xml_attribute a = Xml_AttributeNoCase(element, name);
  if (!a) return 0;
  const double value = std::strtod(a.value(), nullptr);
  // The cast to int64_t is undefined outside its range, so infinities, NaN and values beyond about
  // 2^63 give 0 before it is reached. At 96 dpi "914400.7" is cut to 914400 and gives 96 pixels.
  if (!std::isfinite(value) || std::fabs(value) > 9.2e18) return 0;
  return static_cast<double>(static_cast<int64_t>(value)) * dpi / 914400.0;
}

// A shape is hidden when its cNvPr says so by the boolean rule.
bool IsHidden(pugi::xml_node element) {
  for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
    const char* local = Xml_LocalName(child.name());
    // The non-visual wrapper has a different name for each element kind, such as nvSpPr, nvPicPr
    // or nvGrpSpPr, so just the prefix is compared. The first wrapper with a cNvPr decides.
    if (std::strncmp(local, "nv", 2) != 0 && std::strncmp(local, "NV", 2) != 0) continue;
    const pugi::xml_node properties = Xml_ChildByLocalName(child, "cNvPr");
    if (properties) return Pptx_IsTrue(properties.attribute("hidden").value());
  }
  return false;
}

// The list searched depends on view->layer, so the same id can name different targets while a
// slide, its master or a diagram is drawn.
const PptxRelationship* FindRelById(const PptxView* view, const char* id) {
  return static_cast<const PptxRelationship*>(NamedArray_Find(
      const_cast<PptxRelationship*>(PptxView_PartRelationships(view)), PptxView_PartRelationshipCount(view), id));
}

// The frame of a graphic frame's xfrm in pixels (zero unless off and ext exist).
GroupTransform FrameOf(const PptxView* view, pugi::xml_node element, bool wholePixels) {
  GroupTransform frame{};
  const pugi::xml_node xfrm = Xml_ChildByLocalName(element, "xfrm");
  const pugi::xml_node off = Xml_ChildByLocalName(xfrm, "off");
  const pugi::xml_node ext = Xml_ChildByLocalName(xfrm, "ext");
  if (!off || !ext) return frame;
  frame.x = EmuAttribute(off, "x", view->xResolution);
  frame.y = EmuAttribute(off, "y", view->yResolution);
  frame.cx = EmuAttribute(ext, "cx", view->xResolution);
  frame.cy = EmuAttribute(ext, "cy", view->yResolution);
  // DrawDiagram asks for whole pixels for its origin and extent; the VML fallback keeps the
  // fractions.
  if (wholePixels) {
    frame.x = std::trunc(frame.x);
    frame.y = std::trunc(frame.y);
    frame.cx = std::trunc(frame.cx);
    frame.cy = std::trunc(frame.cy);
  }
  return frame;
}

// Layer mode of a group inside a master or layout tree: placeholders stay
// undrawn only while every shape from the group's first sp on is one.
int32_t GroupLayerMode(const PptxView* view, pugi::xml_node group, int32_t mode) {
  // Mode 0 already draws placeholders, and diagrams have none to consider, so both pass through.
  // Otherwise a single shape without a ph, or one marked userDrawn, turns the whole group to mode
  // 0. Later children without an nvSpPr, such as pictures, have no say.
  if (mode == 0 || view->diagramFlag) return mode;
  bool started = false;
  for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
    if (!started && !NameIs(child, "sp")) continue;
    started = true;
    const pugi::xml_node nvPr = child.child("p:nvSpPr").child("p:nvPr");
    if (!nvPr) continue;
    if (!nvPr.child("p:ph") || nvPr.attribute("userDrawn")) return 0;
  }
  return mode;
}

// Keeps the engine's matrix around a temporary turn. Save comes before the change, and turned is
// set only if the change succeeded; otherwise Restore leaves the engine alone. There is no
// destructor to do it, so the code must call Restore before it returns.
struct SavedTransform {
  vkdrw::Engine* engine = nullptr;
  vkdrw::Matrix matrix{};
  bool turned = false;
  void Save(vkdrw::Engine* e) {
    engine = e;
    if (engine) engine->GetTransform(&matrix);
  }
  void Restore() {
    if (turned && engine) {
      engine->ResetTransform();
      engine->SetTransform(&matrix);
    }
    turned = false;
  }
};

// Draws one sp or cxnSp; a memory failure is returned, any other failure
// of its steps only ends this shape.
int DrawShape(PptxView* view, vkdrw::Engine* engine, pugi::xml_node child, int32_t kind, pugi::xml_node tree,
              const GroupTransform* frame, const GroupTransform* childFrame, int32_t layerMode,
              const GroupXfrm* xfrm) {
  pugi::xml_node nvSpPr, ph;
  // The flag lives in the view and outlasts a shape, so it is cleared before the hidden test can
  // return early.
  view->placeholderFlag = 0;
  if (kind == 0 && !view->diagramFlag) {
    nvSpPr = Xml_ChildByLocalName(child, "nvSpPr");
    ph = Xml_ChildByLocalName(Xml_ChildByLocalName(nvSpPr, "nvPr"), "ph");
    if (ph) view->placeholderFlag = 1;
  }
  if (!view->diagramFlag && IsHidden(child)) return VK_SUCCESS;
  if (layerMode == 1 && view->placeholderFlag) return VK_SUCCESS;

  // This must be set before the properties are read, since it selects the connector's fill and
  // line readers and turns off the clearing of the record there. The memset below does that
  // clearing for connectors.
  view->connectionShape = kind;
  PptxShape shape;
  std::memset(&shape, 0, sizeof shape);
  PptxView_ReadShapeProperties(view, child, &shape, frame, childFrame, xfrm ? xfrm->valid : 0,
                               tree.child("p:grpSpPr"));
  // Frees what the record owns on each of the many returns below.
  struct ShapeRelease {
    PptxShape* shape;
    ~ShapeRelease() { PptxShape_Free(shape); }
  } release{&shape};

  SavedTransform saved;
  saved.Save(engine);
  saved.turned = PptxView_TransformForShape(engine, &shape, xfrm) == VK_SUCCESS;
  bool geometryDrawn = false;
  int status = VK_SUCCESS;
  if (shape.geometryKind != 1) {
    // Set just for the custom geometry call, because the engine already holds this shape's
    // transform and the points must not be flipped or rotated a second time.
    shape.pointsFinal = 1;
    status = PptxView_DrawCustGeom(view, engine, &shape, child);
    shape.pointsFinal = 0;
    // A successful status is not enough: without a custGeom element nothing was outlined, and the
    // box further down has to stand in when there is text.
    geometryDrawn = status >= 0 && child.child(view->diagramFlag ? "dsp:spPr" : "p:spPr").child("a:custGeom");
  } else {
    status = PptxView_DrawPresetGeometry(view, engine, &shape, child);
    geometryDrawn = status == VK_SUCCESS;
    // Line ends belong to connectors and to the "line" preset, and are drawn while the shape's
    // transform is still in force.
    if (status == VK_SUCCESS && (std::strcmp(shape.presetName, "line") == 0 || kind == 1)) {
      status = PptxView_DrawLineEnds(engine, &shape, view->xResolution);
      geometryDrawn = status == VK_SUCCESS;
    }
  }
  // Restoring comes before the status test so that a memory failure also leaves the engine as it
  // was found.
  saved.Restore();
  if (status == VK_ERR_NO_MEMORY) return status;

  if (kind == 0 && !view->diagramFlag && nvSpPr && view->placeholderFlag) {
    // The view remembers the last placeholder after this shape is done; the tree walk reads it to
    // notice the footer. The type text is owned by the view, so the former one is freed first.
    view->placeholder = ph;
    Pptx_FreeText(view->placeholderType);
    view->placeholderType = Xml_GetText(ph, "type");
    if (!shape.hasFrame) PptxView_PlaceholderFrame(view, &shape, frame, childFrame, xfrm ? xfrm->valid : 0);
  }
  if (kind != 0) return VK_SUCCESS;
  const pugi::xml_node body = Xml_ChildByLocalName(child, "txBody");
  char* text = body ? Pptx_TextBodyText(body) : nullptr;
  struct TextRelease {
    char* text;
    ~TextRelease() { Pptx_FreeText(text); }
  } textRelease{text};
  if (!text || !*text) return VK_SUCCESS;
  if (!geometryDrawn) {
    status = PptxView_DrawShapeBox(view, engine, child, &shape);
    if (status == VK_ERR_NO_MEMORY) return status;
  }
  // Insets are settled in three layers, each overriding the one before: these defaults, the
  // inherited body properties, then the shape's own bodyPr. 91440 EMU is a tenth of an inch and
  // 45720 half that, or 9.6 and 4.8 pixels at 96 dpi.
  shape.lIns = 91440;
  shape.tIns = 45720;
  shape.rIns = 91440;
  shape.bIns = 45720;
  if (!view->diagramFlag) PptxView_InheritBodyProperties(view, child, &shape);
  const pugi::xml_node bodyPr = body.child("a:bodyPr");
  struct Inset {
    const char* name;
    double* value;
  } insets[] = {{"lIns", &shape.lIns}, {"rIns", &shape.rIns}, {"tIns", &shape.tIns}, {"bIns", &shape.bIns}};
  for (const Inset& inset : insets) {
    const pugi::xml_attribute a = bodyPr.attribute(inset.name);
    if (a) {
      const double v = std::strtod(a.value(), nullptr);
      if (std::isfinite(v)) *inset.value = v;
    }
  }
  const double dpi = view->xResolution;
  // The range test guards the integer cast, and an oversized inset counts as 0. With x 100, width
  // 200 and the default side insets at 96 dpi, the text runs from 109.6 to 290.4.
  auto toPixels = [dpi](double emu) {
    return std::fabs(emu) < 9.2e18 ? static_cast<double>(static_cast<int64_t>(emu)) * dpi / 914400.0 : 0.0;
  };
  const double left = shape.x + toPixels(shape.lIns);
  const double top = shape.y + toPixels(shape.tIns);
  const double right = shape.x + shape.width - toPixels(shape.rIns);
  const double bottom = shape.y + shape.height - toPixels(shape.bIns);
  TextBodyLayout layout;
  std::memset(&layout, 0, sizeof layout);
  status = PptxView_DrawTextBody(view, engine, child, body, 0, &layout, left, top, right, bottom, &shape, nullptr);
  // The lines are freed on this path as well as after drawing. Failures other than memory are
  // turned into success so that the shapes that follow are still drawn.
  if (status < 0) {
    PptxView_FreeTextLines(&layout);
    return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  }
  // Line numbers passed to the drawers start at 1, not 0.
  for (int32_t line = 1; line <= layout.lineCount; ++line) {
    if (layout.fromWordArt) PptxView_DrawTextLineOutlined(view, engine, &layout, line, left, top, right, bottom);
    else PptxView_DrawTextLine(view, engine, &layout, line, &shape, left, top, right, bottom);
  }
  PptxView_FreeTextLines(&layout);
  return VK_SUCCESS;
}

// Reaches the drawing in two hops: the frame's r:dm id names the data part, and the relId in that
// part's extension names the drawing part. The view is then switched to the drawing, its shape
// tree is walked like a slide's, and the view is switched back. A missing link in the chain draws
// nothing.
int DrawDiagram(PptxView* view, vkdrw::Engine* engine, pugi::xml_node child, pugi::xml_node relIds,
                int32_t layerMode) {
  // The view holds one diagram document: a diagram frame inside a
  // diagram's drawing is passed over.
  if (view->diagramFlag) return VK_SUCCESS;
  const PptxRelationship* dataRel = FindRelById(view, Xml_AttributeNoCase(relIds, "r:dm").value());
  if (!dataRel) return VK_SUCCESS;
  pugi::xml_document data;
  PpxUnZip_LoadXmlPart(&view->package, view->presentation, dataRel->path, &data);
  const pugi::xml_node ext =
      data.child("dgm:dataModel").child("dgm:extLst").first_child().child("dsp:dataModelExt");
  // This id is also looked up in the list of the part that holds the frame, so it has to happen
  // before the layer is switched to the diagram.
  const PptxRelationship* drawingRel = FindRelById(view, ext.attribute("relId").value());
  if (!drawingRel) return VK_SUCCESS;
  const GroupTransform frame = FrameOf(view, child, true);
  // Allocated before any view field is changed, so a failure here returns with the view untouched.
  pugi::xml_document* document = new (std::nothrow) pugi::xml_document();
  if (!document) return VK_ERR_NO_MEMORY;
  view->diagramX = frame.x;
  view->diagramY = frame.y;
  view->diagramCx = frame.cx;
  view->diagramCy = frame.cy;
  // The three names are borrowed from the relationship record, not copied; they are reset to null
  // below and not freed.
  view->diagramPath = drawingRel->path;
  view->diagramFileName = drawingRel->fileName;
  view->diagramFolder = drawingRel->folder;
  PpxUnZip_LoadXmlPart(&view->package, view->presentation, drawingRel->path, document);
  view->diagramDocument = document;
  PptxView_ReadRelationships(view, drawingRel->folder, drawingRel->fileName, &view->diagramRelationships,
                             &view->diagramRelationshipCount);
  const int32_t savedFlag = view->placeholderFlag, savedLayer = view->layer;
  // From here on the readers take diagram rules: no placeholders, no hidden test, and frames
  // shifted by the diagram's origin. The layer makes relationship lookups use the diagram's own
  // list.
  view->diagramFlag = 1;
  view->placeholderFlag = 0;
  view->layer = kPptxLayerDiagram;
  const GroupTransform zero{};
  const GroupXfrm invalid{};
  // The xfrm is marked invalid so that top-level shapes skip the group mapping; the zero frames
  // are never used for scaling. Their position comes from diagramX and diagramY instead.
  const int status = PptxView_DrawShapeTree(view, engine, document->child("dsp:drawing").child("dsp:spTree"), &zero,
                                            &zero, layerMode, &invalid);
  // Everything borrowed or loaded for the diagram is dropped and the saved flag and layer return
  // whatever the status, so the walk of the outer tree continues as before.
  Pptx_FreeRelationships(view->diagramRelationships, view->diagramRelationshipCount);
  view->diagramRelationships = nullptr;
  view->diagramRelationshipCount = 0;
  view->diagramDocument = nullptr;
  delete document;
  view->diagramPath = view->diagramFileName = view->diagramFolder = nullptr;
  view->diagramFlag = 0;
  view->placeholderFlag = savedFlag;
  view->layer = savedLayer;
  return status;
}

// The kinds are tried in a fixed order and the first match wins: table, picture fallback of an
// embedded object, VML fallback, diagram. A frame with none of them is passed over.
int DrawGraphicFrame(PptxView* view, vkdrw::Engine* engine, pugi::xml_node child, int32_t layerMode,
                     const GroupTransform* frame, const GroupTransform* childFrame, const GroupXfrm* xfrm) {
  const pugi::xml_node data = child.child("a:graphic").child("a:graphicData");
  if (!data) return VK_SUCCESS;
  if (const pugi::xml_node table = data.child("a:tbl")) return PptxView_DrawTable(view, engine, table, child);
  const pugi::xml_node fallback = data.child("mc:AlternateContent").child("mc:Fallback");
  if (const pugi::xml_node picture = fallback.child("p:oleObj").child("p:pic")) {
    PptxView_DrawPicture(view, engine, picture, frame, childFrame, xfrm ? xfrm->valid : 0);
    return VK_SUCCESS;
  }
  const pugi::xml_node ole = data.child("p:oleObj");
  if (ole) {
    const pugi::xml_attribute id = Xml_AttributeNoCase(ole, "r:id");
    if (!id) return VK_SUCCESS;
    const PptxRelationship* relationship = FindRelById(view, id.value());
    const pugi::xml_attribute spid = ole.attribute("spid");
    // The VML route needs both a relationship of kind "oleObject" and an spid to find the shape
    // by; lacking either, nothing is drawn.
    if (!relationship || !relationship->kind || std::strcmp(relationship->kind, "oleObject") != 0 || !spid)
      return VK_SUCCESS;
    const GroupTransform target = FrameOf(view, child, false);
    return PptxView_DrawVmlFallback(view, engine, spid.value(), &target);
  }
  if (const pugi::xml_node relIds = data.child("dgm:relIds")) return DrawDiagram(view, engine, child, relIds, layerMode);
  return VK_SUCCESS;
}

}  // namespace

int PptxView_DrawShapeTree(PptxView* view, vkdrw::Engine* engine, pugi::xml_node tree, const GroupTransform* frame,
                           const GroupTransform* childFrame, int32_t layerMode, const GroupXfrm* xfrm) {
  if (!tree) return VK_SUCCESS;
  // Bounds the recursion: groups nested beyond the limit are left out and count as success.
  if (view->groupDepth >= kPptxMaxGroupDepth) return VK_SUCCESS;
  // Only a walk that starts outside a group refreshes the master's runs; nested groups use what is
  // there. In another layer mode than 0 the list ends up empty.
  if (view->groupDepth == 0) {
    PptxView_FreeMasterRuns(view);
    if (layerMode == 0 && view->currentSlide && view->currentSlide->masterIndex >= 0 &&
        view->presentation->masters) {
      PptxView_CollectMasterRuns(view, view->presentation->masters[view->currentSlide->masterIndex].document);
      view->masterRunIndex = -1;
    }
  }
  for (pugi::xml_node child = tree.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    int status = VK_SUCCESS;
    int32_t kind = 0;
    bool shapeOrPicture = false;
    // An sp is left to DrawShape, which has to update placeholderFlag before it tests for hidden.
    if (!view->diagramFlag && !NameIs(child, "sp") && IsHidden(child)) continue;
    if (NameIs(child, "grpSp")) {
      const int32_t mode = GroupLayerMode(view, child, layerMode);
      GroupTransform groupFrame{}, groupChild{};
      GroupXfrm groupXfrm{};
      PptxView_InitGroupTransform(view, child, &groupFrame, &groupChild, mode, &groupXfrm);
      // Mapping the group's frame through the outer one before descending is what makes nesting
      // work: the children are then mapped through a frame already in the outermost coordinates.
      // The group's child frame stays in its own units.
      if (xfrm && xfrm->valid) GroupTransform_Apply(&groupFrame, frame, childFrame, groupXfrm.rotation);
      SavedTransform saved;
      saved.Save(engine);
      const pugi::xml_node properties = Xml_ChildByLocalName(child, "grpSpPr");
      if (properties) {
        // The group turns about the centre of its mapped frame, so this has to follow the mapping
        // above.
        saved.turned = PptxView_TransformForGroup(engine, Xml_ChildByLocalName(properties, "xfrm"),
                                                  groupFrame.x + groupFrame.cx / 2,
                                                  groupFrame.y + groupFrame.cy / 2) == VK_SUCCESS;
      }
      ++view->groupDepth;
      status = PptxView_DrawShapeTree(view, engine, child, &groupFrame, &groupChild, mode, &groupXfrm);
      --view->groupDepth;
      saved.Restore();
    } else if (PptxView_ShapeElementKind(child, &kind) == 1) {
      status = DrawShape(view, engine, child, kind, tree, frame, childFrame, layerMode, xfrm);
      shapeOrPicture = true;
    } else if (NameIs(child, "pic")) {
      status = PptxView_DrawPicture(view, engine, child, frame, childFrame, xfrm ? xfrm->valid : 0);
      shapeOrPicture = true;
    } else if (NameIs(child, "graphicFrame")) {
      status = DrawGraphicFrame(view, engine, child, layerMode, frame, childFrame, xfrm);
    }
    if (status == VK_ERR_NO_MEMORY) return status;
    // In the master layer, once the remembered placeholder is a footer, the rest of this tree is
    // walked in mode 1, and DrawShape skips the placeholders that follow. The change is to the
    // local parameter, so callers keep their own mode.
    if (shapeOrPicture && view->layer == kPptxLayerMaster && view->placeholder &&
        std::strcmp(view->placeholder.attribute("type").value(), "ftr") == 0)
      layerMode = 1;
  }
  return VK_SUCCESS;
}

// Returns 0 without touching the outputs when the group gives no transform. The caller passes
// zeroed structures, so valid stays 0 and the children keep their own coordinates.
int PptxView_InitGroupTransform(PptxView* view, pugi::xml_node element, GroupTransform* frame,
                                GroupTransform* childFrame, int32_t layerMode, GroupXfrm* xfrm) {
  if (!NameIs(element, "grpSp")) return 0;
  if (layerMode == 1 && view->layer != kPptxLayerLayout && view->layer != kPptxLayerMaster) return 0;
  const pugi::xml_node transform = Xml_ChildByLocalName(Xml_ChildByLocalName(element, "grpSpPr"), "xfrm");
  if (!transform) return 0;
  const pugi::xml_node off = Xml_ChildByLocalName(transform, "off");
  const pugi::xml_node ext = Xml_ChildByLocalName(transform, "ext");
  const pugi::xml_node chOff = Xml_ChildByLocalName(transform, "choff");
  const pugi::xml_node chExt = Xml_ChildByLocalName(transform, "chext");
  const int32_t dx = view->xResolution, dy = view->yResolution;
  if (off && ext) {
    frame->x = EmuAttribute(off, "x", dx);
    frame->y = EmuAttribute(off, "y", dy);
    frame->cx = EmuAttribute(ext, "cx", dx);
    frame->cy = EmuAttribute(ext, "cy", dy);
  }
  if (chOff) {
    childFrame->x = EmuAttribute(chOff, "x", dx);
    childFrame->y = EmuAttribute(chOff, "y", dy);
  }
  // A missing chExt leaves the child extent at the caller's 0, which GroupTransform_Apply takes as
  // a scale of 1.
  if (chExt) {
    childFrame->cx = EmuAttribute(chExt, "cx", dx);
    childFrame->cy = EmuAttribute(chExt, "cy", dy);
  }
  xfrm->valid = 1;
  // Rotation is in 60000ths of a degree, so 5400000 gives 90. A missing attribute parses as 0, and
  // a value that is not finite is replaced by 0.
  const double rotation = std::strtod(transform.attribute("rot").value(), nullptr) / 60000.0;
  xfrm->rotation = std::isfinite(rotation) ? rotation : 0;
  if (const pugi::xml_attribute a = transform.attribute("flipH")) xfrm->flipH = Pptx_IsTrue(a.value());
  if (const pugi::xml_attribute a = transform.attribute("flipV")) xfrm->flipV = Pptx_IsTrue(a.value());
  return 1;
}

// Moves a frame from the group's child coordinates to the outer ones by offset and scale. With an
// outer frame at x 50, 100 wide, and a child frame at 0, 200 wide, the scale is 0.5, so a frame at
// x 40, 60 wide, lands at x 70, 30 wide.
void GroupTransform_Apply(GroupTransform* frame, const GroupTransform* outer, const GroupTransform* outerChild,
                          double rotation) {
  // A group without a child extent maps its children one to one.
  const double sx = outerChild->cx != 0 ? outer->cx / outerChild->cx : 1.0;
  const double sy = outerChild->cy != 0 ? outer->cy / outerChild->cy : 1.0;
  const double x = (frame->x - outerChild->x) * sx + outer->x;
  const double y = (frame->y - outerChild->y) * sy + outer->y;
  const double r = std::fabs(rotation);
  // Nearer to a quarter turn than to upright, the frame's width lies along the group's vertical
  // axis, so the two scales change places. Exactly 45 or 135 degrees still counts as upright, and
  // the sign of the angle does not matter.
  const bool sideways = (r > 45 && r < 135) || (r > 225 && r < 315);
  if (sideways) {
    // Position is corrected so that the centre stays where plain scaling puts it. For a 100 by 40
    // frame at 0, 0 with sx 2 and sy 1, the size becomes 100 by 80 at 50, -20, and the centre is
    // 100, 20 either way.
    const double cx = frame->cx * sy, cy = frame->cy * sx;
    frame->x = x + (frame->cx * sx - cx) / 2;
    frame->y = y + (frame->cy * sy - cy) / 2;
    frame->cx = cx;
    frame->cy = cy;
  } else {
    frame->x = x;
    frame->y = y;
    frame->cx *= sx;
    frame->cy *= sy;
  }
}

// Unlike FrameOf, this does not insist on having both off and ext; whichever is present is used.
void PptxView_ReadXfrmFrame(const PptxView* view, GroupTransform* frame, pugi::xml_node xfrm) {
  const pugi::xml_node off = Xml_ChildByLocalName(xfrm, "off");
  const pugi::xml_node ext = Xml_ChildByLocalName(xfrm, "ext");
  frame->x = EmuAttribute(off, "x", view->xResolution);
  frame->y = EmuAttribute(off, "y", view->yResolution);
  frame->cx = EmuAttribute(ext, "cx", view->xResolution);
  frame->cy = EmuAttribute(ext, "cy", view->yResolution);
}

double Pptx_IntAttribute(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = element.attribute(name);
  if (!a) return 0;
  // Parsing stops at the first character that is no digit, so "12.7" gives 12. The result is held
  // to the 32-bit range, and a missing attribute gives 0.
  const long long v = std::strtoll(a.value(), nullptr, 10);
  return static_cast<double>(v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : v);
}

namespace {

// Rotation, flips and the frame of an xfrm.
void ReadShapeXfrm(const PptxView* view, pugi::xml_node xfrm, PptxShape* shape) {
  // Overwrites rotation and flips along with the frame, so a shape that inherits its xfrm takes
  // these from the layout or master too.
  shape->rotation = static_cast<float>(Pptx_IntAttribute(xfrm, "rot") / 60000.0);
  shape->flipH = Pptx_IsTrue(xfrm.attribute("flipH").value());
  shape->flipV = Pptx_IsTrue(xfrm.attribute("flipV").value());
  GroupTransform frame{};
  PptxView_ReadXfrmFrame(view, &frame, xfrm);
  shape->x = frame.x;
  shape->y = frame.y;
  shape->width = frame.cx;
  shape->height = frame.cy;
  shape->hasFrame = 1;
}

pugi::xml_node XfrmOf(pugi::xml_node shape) {
  return Xml_ChildByLocalName(Xml_ChildByLocalName(shape, "spPr"), "xfrm");
}

}  // namespace

// The shape's own xfrm wins, then the layout's, then the master's, then the slide number fallback.
// Only its own is mapped through the group; an inherited frame is used as it stands. hasFrame
// tells the caller whether any was found.
void PptxView_ReadShapeFrame(const PptxView* view, pugi::xml_node spPr, pugi::xml_node nvPr,
                             pugi::xml_node layoutShape, pugi::xml_node masterShape, const GroupTransform* frame,
                             const GroupTransform* childFrame, int32_t apply, PptxShape* shape) {
  if (const pugi::xml_node xfrm = Xml_ChildByLocalName(spPr, "xfrm")) {
    ReadShapeXfrm(view, xfrm, shape);
    if (frame && childFrame && apply) {
      GroupTransform mapped{shape->x, shape->y, shape->width, shape->height};
      GroupTransform_Apply(&mapped, frame, childFrame, shape->rotation);
      shape->x = mapped.x;
      shape->y = mapped.y;
      shape->width = mapped.cx;
      shape->height = mapped.cy;
    }
    // The diagram's origin is added after the mapping, because groups inside a diagram are
    // expressed in the drawing's own coordinates.
    if (view->diagramFlag) {
      shape->x += view->diagramX;
      shape->y += view->diagramY;
    }
    return;
  }
  if (view->diagramFlag) return;
  shape->hasFrame = 0;
  pugi::xml_node source = XfrmOf(layoutShape);
  if (!source) source = XfrmOf(masterShape);
  // A slide number that matched no layout or master shape borrows the frame of the master's sldNum
  // placeholder. Just the direct children of the tree are searched, and one without an xfrm does
  // not end the search.
  if (!source && !layoutShape && !masterShape && !view->connectionShape &&
      std::strcmp(nvPr.child("p:ph").attribute("type").value(), "sldNum") == 0 && view->currentSlide &&
      view->currentSlide->masterIndex >= 0 && view->presentation && view->presentation->masters) {
    const pugi::xml_node tree = view->presentation->masters[view->currentSlide->masterIndex].spTree;
    for (pugi::xml_node child = tree.first_child(); child && !source; child = child.next_sibling()) {
      if (std::strcmp(child.child("p:nvSpPr").child("p:nvPr").child("p:ph").attribute("type").value(), "sldNum") == 0)
        source = Xml_ChildByLocalName(child.child("p:spPr"), "xfrm");
    }
  }
  if (source) ReadShapeXfrm(view, source, shape);
}

// Pointer and count are reset together, so calling it again, or growing the list from nothing,
// starts from a consistent state.
void PptxView_FreeMasterRuns(PptxView* view) {
  Pptx_FreeStrings(view->masterRuns, view->masterRunCount);
  view->masterRuns = nullptr;
  view->masterRunCount = 0;
}

void PptxView_CollectMasterRuns(PptxView* view, const pugi::xml_document* master) {
  PptxView_FreeMasterRuns(view);
  if (!master) return;
  pugi::xml_node cSld;
  for (pugi::xml_node top = master->first_child(); top && !cSld; top = top.next_sibling()) {
    cSld = std::strcmp(top.name(), "cSld") == 0 ? top : top.child("cSld");
  }
  int32_t capacity = 0;
  for (pugi::xml_node sp : cSld.child("spTree").children("sp")) {
    for (pugi::xml_node paragraph : sp.child("txBody").children("p")) {
      for (pugi::xml_node run : paragraph.children("r")) {
        // The local capacity may start at 0 because the list was emptied above. It grows to 16,
        // then 32, and so on. If memory runs out, the runs gathered so far stay in the view with a
        // matching count.
        if (view->masterRunCount >= capacity) {
          const int32_t grown = capacity ? capacity * 2 : 16;
          void* block = V_LocalReallocInit(view->masterRuns, sizeof(char*) * capacity, sizeof(char*) * grown, VK_SRC);
          if (!block) return;
          view->masterRuns = static_cast<char**>(block);
          capacity = grown;
        }
        const char* value = run.attribute("val").value();
        char* copy = Pptx_CopyText(value, std::strlen(value));
        if (!copy) return;
        view->masterRuns[view->masterRunCount++] = copy;
      }
    }
  }
}

// Picks the list of the part being drawn. Its cases must match those of
// PptxView_PartRelationshipCount, or a list would be searched with another part's length. A
// negative index gives null here and 0 there.
const PptxRelationship* PptxView_PartRelationships(const PptxView* view) {
  const PptxPresentation* p = view->presentation;
  const PptxPartRecord* slide = view->currentSlide;
  if (!slide) return nullptr;
  switch (view->layer) {
    case kPptxLayerLayout: return slide->layoutIndex >= 0 ? p->layouts[slide->layoutIndex].relationships : nullptr;
    case kPptxLayerMaster: return slide->masterIndex >= 0 ? p->masters[slide->masterIndex].relationships : nullptr;
    case kPptxLayerTheme: return slide->themeIndex >= 0 ? p->themes[slide->themeIndex].relationships : nullptr;
    case kPptxLayerDiagram: return view->diagramRelationships;
    default: return slide->relationships;
  }
}

int32_t PptxView_PartRelationshipCount(const PptxView* view) {
  const PptxPresentation* p = view->presentation;
  const PptxPartRecord* slide = view->currentSlide;
  if (!slide) return 0;
  switch (view->layer) {
    case kPptxLayerLayout: return slide->layoutIndex >= 0 ? p->layouts[slide->layoutIndex].relationshipCount : 0;
    case kPptxLayerMaster: return slide->masterIndex >= 0 ? p->masters[slide->masterIndex].relationshipCount : 0;
    case kPptxLayerTheme: return slide->themeIndex >= 0 ? p->themes[slide->themeIndex].relationshipCount : 0;
    case kPptxLayerDiagram: return view->diagramRelationshipCount;
    default: return slide->relationshipCount;
  }
}

// The result is never below 1, even for null or exhausted text, so a loop that advances by it
// cannot stand still.
int32_t Pptx_Utf8CharLength(const char* text, int32_t remaining) {
  if (!text || remaining <= 0) return 1;
  const char* next = V_CharNextUTF8(text, remaining);
  const int32_t length = next ? static_cast<int32_t>(next - text) : 1;
  return length < 1 ? 1 : length;
}

// The last six digits are the colour, and in a longer text the first two are the alpha: "80FF0000"
// gives 0x80FF0000, while "FF0000" gives alpha 0. Red stays in the high colour byte; no channels
// are swapped.
uint32_t Pptx_ParseHexColor(const char* text) {
  if (!text) return 0;
  const size_t length = std::strlen(text);
  const char* rgb = length > 6 ? text + length - 6 : text;
  const uint32_t colour = static_cast<uint32_t>(std::strtoul(rgb, nullptr, 16)) & 0xFFFFFFu;
  uint32_t alpha = 0;
  if (length > 6) {
    char head[3] = {text[0], text[1], 0};
    alpha = static_cast<uint32_t>(std::strtoul(head, nullptr, 16)) & 0xFFu;
  }
  return alpha << 24 | colour;
}

// Accepts both notations for a fraction: "50%" and "50000" each give 0.5. The digits before the
// sign are copied to a zeroed buffer, at most 25 of them, so the copy stays terminated.
double Pptx_ParseNumber(const char* text) {
  if (!text) return 0;
  const char* percent = std::strchr(text, '%');
  if (!percent) return static_cast<double>(std::strtol(text, nullptr, 10)) / 100000.0;
  char number[26] = {0};
  size_t length = static_cast<size_t>(percent - text);
  if (length > 25) length = 25;
  std::memcpy(number, text, length);
  return std::strtod(number, nullptr) / 100.0;
}

// Copies the text up to the first occurrence of the pattern, or all of it if there is none:
// "slide1.xml" with ".xml" gives "slide1". Longer text is cut to fit, and a null argument leaves
// the buffer unchanged.
void Pptx_CopyPrefix(char* buffer, size_t capacity, const char* text, const char* pattern) {
  if (!buffer || capacity == 0 || !text || !pattern) return;
  const char* found = std::strstr(text, pattern);
  size_t length = found ? static_cast<size_t>(found - text) : std::strlen(text);
  if (length >= capacity) length = capacity - 1;
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
}
