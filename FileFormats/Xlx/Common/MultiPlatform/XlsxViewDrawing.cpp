// The drawing pass over a sheet's drawing anchors: anchor rectangles, the
// group transform, the dispatch to the object drawers, and chart frames.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "ApiUtils.h"
#include "ChartDraw.h"
#include "PluginMutex.h"
#include "XlsxCells.h"
#include "XlsxChartCells.h"
#include "XlsxDrawing.h"
#include "XlsxModel.h"
#include "XlsxStyles.h"
#include "XlsxUnZip.h"
#include "XlsxView.h"
#include "pugixml.hpp"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace xlsx_view_drawing_detail {

// A null sheet, or one not marked as scaled, measures at 1.0, so callers can multiply by the
// result without a check of their own.
double SheetScale(const XlsxSheet* sheet) {
  return sheet && sheet->geometry.scaled ? sheet->geometry.scale : 1.0;
}

// Adds a half and drops the fraction, so 12.4 becomes 12 and 12.5 becomes 13.
double RoundPx(double v) { return std::trunc(v + 0.5); }

// A missing child or text that is no number reads as 0, so an incomplete corner falls on the first
// row or column with no offset instead of failing.
double ChildNumber(const pugi::xml_node& corner, const char* name) {
  return static_cast<double>(corner.child(name).text().as_llong(0));
}

// Turns the file's zero-based row or column into the one-based index the sheet geometry is asked
// with: 0 gives 1 and 4 gives 5.
int32_t CellIndex(double v, int32_t limit) {
  // The test is negated so that NaN, which fails every ordered comparison, goes to the first cell
  // together with negative values.
  if (!(v >= 0)) return 1;
  // The limit is applied while the value is still a double, because casting one beyond the int32_t
  // range is undefined.
  return static_cast<int32_t>(std::min<double>(v, limit)) + 1;
}

// Only running out of memory and a host cancel stop the pass; any other
// failure drops the one object.
bool StopsPass(int status) { return status == VK_ERR_NO_MEMORY; }

// True within 45 degrees of 90 or 270, in either direction of turn: 100 and -80 count, while 30
// and exactly 45 do not. PlaceObject uses it to decide when an anchor's width and height change
// places.
bool IsQuarterTurn(double rotation) {
  const double r = std::fabs(rotation);
  return rotation != 0 && (std::fabs(r - 90) < 45 || std::fabs(r - 270) < 45);
}

// mc:AlternateContent at the top level: a legacy form control drawn from VML.
int DrawFormControl(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const pugi::xml_node& vml,
                    const pugi::xml_node& alternate, bool* skipped) {
  *skipped = true;
  // Each return before skipped is cleared tells DrawDrawings that no control was recognised here,
  // which lets it try the same content as a picture. Without a VML tree there is nothing to look
  // the control up in.
  if (!vml) return VK_SUCCESS;
  const pugi::xml_node choice = alternate.child("mc:Choice");
  double rect[4] = {0, 0, 0, 0};
  pugi::xml_node anchor = choice.child("xdr:twoCellAnchor");
  if (anchor) {
    XlsxView_TwoCellAnchorRect(workbook, sheet, anchor, rect);
  } else if ((anchor = choice.child("xdr:oneCellAnchor"))) {
    // This call fills only the corner and zeroes the size, so the extent has to be written after
    // it.
    XlsxView_OneCellAnchorPoint(workbook, sheet, anchor, rect);
    const pugi::xml_node ext = anchor.child("xdr:ext");
    rect[2] = RoundPx(XlsxView_EmuToPixels(workbook, sheet, ext.attribute("cx").as_double(), 0));
    rect[3] = RoundPx(XlsxView_EmuToPixels(workbook, sheet, ext.attribute("cy").as_double(), 1));
  } else {
    return VK_SUCCESS;
  }
  // The control's properties sit either under a shape or under a graphic frame; the shape is tried
  // first. A box without area counts as skipped, like a missing properties node.
  pugi::xml_node nv = anchor.child("xdr:sp").child("xdr:nvSpPr");
  if (!nv) nv = anchor.child("xdr:graphicFrame").child("xdr:nvGraphicFramePr");
  if (!nv || !(rect[2] > 0) || !(rect[3] > 0)) return VK_SUCCESS;
  const pugi::xml_node props = nv.child("xdr:cNvPr");
  // The id that links the control to its VML shape is read from the extension list if the
  // properties have one, otherwise from the frame's graphic data. The two places are not combined:
  // a list without the id ends the search.
  pugi::xml_attribute spid;
  if (props.child("a:extLst"))
    spid = props.child("a:extLst").child("a:ext").child("a14:compatExt").attribute("spid");
  else
    spid = anchor.child("xdr:graphicFrame").child("a:graphic").child("a:graphicData").child("com14:compatSp")
               .attribute("spid");
  if (!spid) return VK_SUCCESS;
  *skipped = false;
  const char* id = spid.as_string();
  // The first match is drawn. A shape's own id takes precedence, and o:spid is compared only when
  // the id attribute is absent. If no shape matches, the control still counts as handled, so no
  // picture is drawn in its place.
  for (pugi::xml_node shape = vml.child("v:shape"); shape; shape = shape.next_sibling("v:shape")) {
    const pugi::xml_attribute own = shape.attribute("id");
    const char* candidate = own ? own.as_string() : shape.attribute("o:spid").as_string();
    if (std::strcmp(candidate, id) == 0) return XlsxView_DrawVmlShape(workbook, sheet, shape, rect, engine);
  }
  return VK_SUCCESS;
}

// The chart frame of an anchor or group child, into rect.
int DrawFrame(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine, const pugi::xml_node& frame,
              const double rect[4]) {
  const pugi::xml_node chart = frame.child("a:graphic").child("a:graphicData").child("c:chart");
  // The strict tests on width and height are needed beside XlsxView_IsUsableBox, which accepts a
  // size of zero.
  if (!chart || !(rect[2] > 0) || !(rect[3] > 0) || !XlsxView_IsUsableBox(rect)) return VK_SUCCESS;
  return XlsxView_DrawChartFrame(workbook, sheet, engine, chart, rect);
}

}  // namespace xlsx_view_drawing_detail

// Puts the transform in its state for an anchor outside any group. The scales have to be 1 and not
// 0, because XlsxView_PlaceObject divides by them.
void XlsxGroupTransform_Reset(XlsxGroupTransform* transform) {
  if (!transform) return;
  *transform = XlsxGroupTransform{};
  transform->scaleX = transform->scaleY = 1;
}

// Converts a length in EMU, 914400 to the inch, to pixels at the workbook's resolution and the
// sheet's scale. At 96 dpi and scale 1, 914400 gives 96 pixels; at scale 0.5 it gives 48. The
// vertical flag matters when the two resolutions differ. The result is not rounded, so callers
// that want whole pixels round it themselves.
double XlsxView_EmuToPixels(const XlsxWorkbook* workbook, const XlsxSheet* sheet, double emu, int32_t vertical) {
  if (!workbook) return 0;
  const double dpi = vertical ? workbook->resolutionY : workbook->resolutionX;
  return emu * dpi * xlsx_view_drawing_detail::SheetScale(sheet) / 914400.0;
}

int XlsxView_IsUsableBox(const double rect[4]) {
  // Far beyond any page (2^24 pixels): an object there cannot be seen.
  constexpr double kLimit = 16777216.0;
  // The finite test comes first because NaN would pass the limit comparison. Rectangles are left,
  // top, width and height, so negative corners are fine within the limit but negative sizes are
  // refused below.
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(rect[i]) || std::fabs(rect[i]) > kLimit) return 0;
  return rect[2] >= 0 && rect[3] >= 0 ? 1 : 0;
}

// Returns an entry inside the caller's list, so the list keeps ownership and must outlive the
// result. An entry without a path is reported as not found, which lets callers use the path
// unchecked.
XlsxRelationship* XlsxView_FindRelationship(XlsxRelationship* list, int32_t count, const char* id) {
  if (!list || count <= 0 || !id) return nullptr;
  auto* r = static_cast<XlsxRelationship*>(NamedArray_Find(list, count, id));
  return r && r->path ? r : nullptr;
}

// A missing child gives an empty node, whose first child is empty again, so callers test only the
// final result.
pugi::xml_node Xml_FirstChildOf(const pugi::xml_node& element, const char* name) {
  return element.child(name).first_child();
}

// Computes the unrounded page rectangle between the anchor's two corners. The size may come out
// negative when the far corner lies before the near one, so callers test it before drawing.
void XlsxView_TwoCellAnchorRect(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& anchor,
                                double rect[4]) {
  namespace d = xlsx_view_drawing_detail;
  if (!rect) return;
  // Cleared before the other checks, so a missing workbook or sheet yields an empty box and not
  // leftover values.
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (!workbook || !sheet) return;
  const pugi::xml_node from = anchor.child("xdr:from"), to = anchor.child("xdr:to");
  const XlsxSheetGeometry& g = sheet->geometry;
  // The limits keep damaged indices within what the geometry is asked for, both here and for the
  // far corner.
  const int32_t c1 = d::CellIndex(d::ChildNumber(from, "xdr:col"), kXlsxMaxColumns);
  const int32_t r1 = d::CellIndex(d::ChildNumber(from, "xdr:row"), kXlsxMaxRows);
  const int32_t c2 = d::CellIndex(d::ChildNumber(to, "xdr:col"), kXlsxMaxColumns);
  const int32_t r2 = d::CellIndex(d::ChildNumber(to, "xdr:row"), kXlsxMaxRows);
  const double fx = XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(from, "xdr:colOff"), 0);
  const double fy = XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(from, "xdr:rowOff"), 1);
  const double tx = XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(to, "xdr:colOff"), 0);
  const double ty = XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(to, "xdr:rowOff"), 1);
  double x = 0, y = 0;
  g.CellOrigin(r1, c1, &x, &y);
  // Cell origins are measured from the sheet's corner, so the page margins are added to the
  // position. The size below is a difference of two origins and needs none.
  rect[0] = x + fx + workbook->marginLeftPx;
  rect[1] = y + fy + workbook->marginTopPx;
  // Column and row origins measure the spans beyond the defined ones too.
  const double spanW = c2 > c1 ? g.ColumnX(c2) - g.ColumnX(c1) : 0;
  const double spanH = r2 > r1 ? g.RowY(r2) - g.RowY(r1) : 0;
  // The span runs between the left edges of the two columns, so the near offset is taken off and
  // the far one added. With columns 100 pixels apart, an anchor from 10 pixels into one to 30
  // pixels into the next is 100 - 10 + 30 = 120 wide. Within a single column the span is 0 and the
  // offsets alone give the width.
  rect[2] = spanW - fx + tx;
  rect[3] = spanH - fy + ty;
}

// Sets the position only; width and height stay 0 and the caller supplies them from an extent.
// Offsets are rounded to whole pixels here, unlike those of a two-cell anchor.
void XlsxView_OneCellAnchorPoint(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& anchor,
                                 double rect[4]) {
  namespace d = xlsx_view_drawing_detail;
  if (!rect) return;
  rect[0] = rect[1] = rect[2] = rect[3] = 0;
  if (!workbook || !sheet) return;
  const pugi::xml_node from = anchor.child("xdr:from");
  double x = 0, y = 0;
  sheet->geometry.CellOrigin(d::CellIndex(d::ChildNumber(from, "xdr:row"), kXlsxMaxRows),
                             d::CellIndex(d::ChildNumber(from, "xdr:col"), kXlsxMaxColumns), &x, &y);
  rect[0] = x + d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(from, "xdr:colOff"), 0)) +
            workbook->marginLeftPx;
  rect[1] = y + d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, d::ChildNumber(from, "xdr:rowOff"), 1)) +
            workbook->marginTopPx;
}

// Turns the point in place about the centre. With y growing down the page, positive degrees turn
// it clockwise. The fraction of the result is dropped, so the point lands on whole pixels.
void XlsxView_RotatePoint(const double centre[2], double point[2], double degrees) {
  if (!centre || !point) return;
  const float a = static_cast<float>(degrees * 3.142857 / 180);
  const double sn = std::sin(a), cs = std::cos(a);
  // Both differences are taken before the point is overwritten, since each new coordinate needs
  // both old ones.
  const double px = point[0] - centre[0], py = point[1] - centre[1];
  point[0] = std::trunc(centre[0] + cs * px - sn * py);
  point[1] = std::trunc(centre[1] + sn * px + cs * py);
}

// Finds an object's box from its parent element: directly under an anchor the cells decide, and
// under anything else its own offset and extent are mapped through the workbook's current group
// transform. That transform must therefore be set before a group's child is placed.
void XlsxView_PlaceObject(const XlsxWorkbook* workbook, const XlsxSheet* sheet, const pugi::xml_node& object,
                          const pugi::xml_node& xfrm, double rotation, double rect[4]) {
  namespace d = xlsx_view_drawing_detail;
  if (!workbook || !rect) return;
  const pugi::xml_node parent = object.parent();
  const char* name = parent.name();
  if (std::strcmp(name, "xdr:twoCellAnchor") == 0) {
    XlsxView_TwoCellAnchorRect(workbook, sheet, parent, rect);
    if (d::IsQuarterTurn(rotation)) {
      // An anchor spans the object's bounds as turned, while rect must hold the box before
      // turning, so the sides swap about a fixed centre. For 10, 20, 100, 40 the value m is -30,
      // giving 40, -10, 40, 100; the centre is 60, 40 before and after.
      const double m = (rect[3] - rect[2]) / 2;
      std::swap(rect[2], rect[3]);
      rect[0] -= m;
      rect[1] += m;
    }
  } else if (std::strcmp(name, "xdr:oneCellAnchor") == 0) {
    // A separate array is used because the anchor call zeroes the size, and the caller's width and
    // height must survive when the anchor has no usable extent.
    double point[4];
    XlsxView_OneCellAnchorPoint(workbook, sheet, parent, point);
    rect[0] = point[0];
    rect[1] = point[1];
    // The anchor's extent, when it has one, sizes the object.
    const pugi::xml_node anchored = parent.child("xdr:ext");
    if (anchored.attribute("cx").as_double() > 0 && anchored.attribute("cy").as_double() > 0) {
      rect[2] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, anchored.attribute("cx").as_double(), 0));
      rect[3] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, anchored.attribute("cy").as_double(), 1));
    }
  } else {
    const XlsxGroupTransform& t = workbook->groupTransform;
    const pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
    // The scale is child units per pixel, hence the division. With a child offset of 1000, a scale
    // of 9525 and an origin of 50, an x of 96250 becomes 95250 / 9525 + 50 = 60. Margins are not
    // added, as the origin is already a page position.
    rect[0] = (off.attribute("x").as_double() - t.childOffsetX) / t.scaleX + t.originX;
    rect[1] = (off.attribute("y").as_double() - t.childOffsetY) / t.scaleY + t.originY;
    rect[2] = ext.attribute("cx").as_double() / t.scaleX;
    rect[3] = ext.attribute("cy").as_double() / t.scaleY;
  }
}

// Places the group, then draws its children in document order with the shared transform set to its
// box. Nested groups recurse through the same transform, so each exit after the rotation is added
// must put it back for the siblings that follow.
int XlsxView_DrawGroupShape(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                            const pugi::xml_node& group) {
  namespace d = xlsx_view_drawing_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  if (!group) return VK_SUCCESS;
  XlsxGroupTransform& t = workbook->groupTransform;
  // Deeper nesting than any real file holds draws nothing.
  if (t.depth >= kXlsxMaxGroupDepth) return VK_SUCCESS;
  const pugi::xml_node xfrm = group.child("xdr:grpSpPr").child("a:xfrm");
  const pugi::xml_node off = xfrm.child("a:off"), ext = xfrm.child("a:ext");
  const pugi::xml_node chOff = xfrm.child("a:chOff"), chExt = xfrm.child("a:chExt");
  const long long rot = xfrm.attribute("rot").as_llong(0);
  // Angles are stored in 60000ths of a degree: 5400000 is 90, and a full turn of 21600000 reduces
  // to 0. The sign is kept.
  const double own = rot != 0 ? static_cast<float>(std::fmod(static_cast<double>(rot) / 60000.0, 360.0)) : 0.0;
  double rect[4] = {0, 0, 0, 0};
  const pugi::xml_node parent = group.parent();
  if (std::strcmp(parent.name(), "xdr:oneCellAnchor") == 0) {
    XlsxView_OneCellAnchorPoint(workbook, sheet, parent, rect);
    // The anchor's extent sizes the group, as it sizes any anchored object;
    // the group's own extent stands in when the anchor has none.
    const pugi::xml_node anchored = parent.child("xdr:ext");
    const pugi::xml_node size = anchored.attribute("cx").as_double() > 0 && anchored.attribute("cy").as_double() > 0
                                    ? anchored
                                    : ext;
    rect[2] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, size.attribute("cx").as_double(), 0));
    rect[3] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, size.attribute("cy").as_double(), 1));
  } else {
    // Covers both a two-cell anchor and a parent group; in the second case the transform still
    // describes the parent, so this must run before the loop changes it.
    XlsxView_PlaceObject(workbook, sheet, group, xfrm, own, rect);
  }
  // A box without area, or beyond any page, has nothing to show.
  if (!XlsxView_IsUsableBox(rect) || !(rect[2] > 0) || !(rect[3] > 0)) return VK_SUCCESS;
  t.rotation += own;
  double centre[2] = {rect[0] + rect[2] / 2, rect[1] + rect[3] / 2};
  // The rotation without the group's own part is what its ancestors added. That part swings this
  // group's centre about the parent's centre; the box keeps its size and is moved to the new
  // centre. A group at depth 0 has no parent centre to turn about.
  if (t.rotation != own && t.depth > 0) {
    const double around[2] = {t.centreX, t.centreY};
    XlsxView_RotatePoint(around, centre, t.rotation - own);
    rect[0] = centre[0] - rect[2] / 2;
    rect[1] = centre[1] - rect[3] / 2;
  }
  // Without a child extent the children use the group's own space, so they
  // land in its box (never a division by zero).
  double childW = chExt.attribute("cx").as_double(), childH = chExt.attribute("cy").as_double();
  double childX = chOff.attribute("x").as_double(), childY = chOff.attribute("y").as_double();
  // The group's own extent replaces the child extent as a pair, even if just one of them is
  // unusable. A child offset that is present is kept; the group's own offset is used only when
  // that element is missing.
  if (!(childW > 0) || !(childH > 0) || !std::isfinite(childW) || !std::isfinite(childH)) {
    childW = ext.attribute("cx").as_double();
    childH = ext.attribute("cy").as_double();
    if (!chOff) {
      childX = off.attribute("x").as_double();
      childY = off.attribute("y").as_double();
    }
  }
  // The rotation was already added, so this early return has to take it off again.
  if (!(childW > 0) || !(childH > 0) || !std::isfinite(childX) || !std::isfinite(childY)) {
    t.rotation -= own;
    return VK_SUCCESS;
  }
  // Copied after the group's rotation was added, so children start from the accumulated angle,
  // while the scale, origin, centre and depth in the copy are still the parent's.
  const XlsxGroupTransform saved = t;
  int status = VK_SUCCESS;
  for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
    // The fields are set anew for each child, so each starts from this group's mapping whatever
    // the previous one did to the shared transform.
    t.childOffsetX = childX;
    t.childOffsetY = childY;
    // Both divisors are positive because boxes without area returned earlier. A child width of
    // 952500 over 100 pixels gives 9525 units per pixel.
    t.scaleX = childW / rect[2];
    t.scaleY = childH / rect[3];
    t.originX = rect[0];
    t.originY = rect[1];
    t.centreX = centre[0];
    t.centreY = centre[1];
    t.depth = saved.depth + 1;
    const char* name = child.name();
    int result = VK_SUCCESS;
    if (std::strcmp(name, "xdr:sp") == 0 || std::strcmp(name, "xdr:cxnSp") == 0) {
      result = XlsxView_DrawShape(workbook, sheet, engine, child);
    } else if (std::strcmp(name, "xdr:grpSp") == 0) {
      result = XlsxView_DrawGroupShape(workbook, sheet, engine, child);
    } else if (std::strcmp(name, "xdr:pic") == 0) {
      // No rectangle is passed, since an object in a group has no anchor of its own; the top-level
      // call passes the anchor's.
      result = XlsxView_DrawPicture(workbook, sheet, engine, child, nullptr);
    } else if (std::strcmp(name, "mc:AlternateContent") == 0) {
      result = XlsxView_DrawSlicer(workbook, sheet, engine, child);
    } else if (std::strcmp(name, "xdr:graphicFrame") == 0) {
      const pugi::xml_node fx = child.child("xdr:xfrm");
      const double frame[4] = {
          workbook->marginLeftPx + XlsxView_EmuToPixels(workbook, sheet, fx.child("a:off").attribute("x").as_double(), 0),
          workbook->marginTopPx + XlsxView_EmuToPixels(workbook, sheet, fx.child("a:off").attribute("y").as_double(), 1),
          d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, fx.child("a:ext").attribute("cx").as_double(), 0)),
          d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, fx.child("a:ext").attribute("cy").as_double(), 1))};
      result = d::DrawFrame(workbook, sheet, engine, child, frame);
    }
    // The child's own changes to the transform end with it.
    t.rotation = saved.rotation;
    // Other failures are dropped here and the remaining children are still drawn.
    if (d::StopsPass(result)) {
      status = result;
      break;
    }
  }
  // Runs after a break too. The copy brings back the parent's mapping and depth, and subtracting
  // the group's own angle brings back the parent's rotation.
  t = saved;
  t.rotation -= own;
  return status;
}

// Loads the chart part that the frame refers to, checks that it holds a chart and hands it to the
// renderer with the sheet's settings. Errors are returned, but the drawing pass stops only for
// lack of memory, so a broken chart costs just itself.
int XlsxView_DrawChartFrame(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine,
                            const pugi::xml_node& chart, const double rect[4]) {
  if (!workbook || !sheet || !engine || !rect) return VK_ERR_INVALID_PARAMETER;
  const XlsxRelationship* relationship = XlsxView_FindRelationship(
      sheet->drawingRelationships, sheet->drawingRelationshipCount, chart.attribute("r:id").as_string(""));
  if (!relationship) return VK_ERR_FORMAT;
  // The parsed part lives only for this call; the nodes taken from it below must not be kept
  // beyond it.
  pugi::xml_document document;
  int status;
  {
    // The lock covers reading the part from the shared package and is released at the end of the
    // block, before the rendering starts.
    PluginMutexHold hold;
    status = XlsxUnZip_LoadXmlPart(workbook->packageFile, workbook->packageData, workbook->packageSize,
                                   workbook->package, relationship->path, &document);
  }
  if (status != VK_SUCCESS) return status;
  // Any prefix may stand for the chart namespace; the renderer renames.
  const pugi::xml_node space = document.document_element();
  const char* local = std::strchr(space.name(), ':');
  if (std::strcmp(local ? local + 1 : space.name(), "chartSpace") != 0) return VK_SUCCESS;
  // A chart space without a chart element has nothing to plot and counts as success.
  bool hasChart = false;
  for (pugi::xml_node child = space.first_child(); child && !hasChart; child = child.next_sibling()) {
    const char* c = std::strchr(child.name(), ':');
    hasChart = std::strcmp(c ? c + 1 : child.name(), "chart") == 0;
  }
  if (!hasChart) return VK_SUCCESS;
  ChartDrawContext context = {};
  // Without a theme the node stays empty, so the context receives a null handle.
  const pugi::xml_node theme =
      workbook->package && workbook->package->themeXml
          ? workbook->package->themeXml->child("a:theme").child("a:themeElements")
          : pugi::xml_node();
  context.theme = theme.internal_object();
  context.scale = xlsx_view_drawing_detail::SheetScale(sheet);
  context.dpi = workbook->resolutionX;
  XlsxWorkbook_ThemeFontFace(workbook, 1, context.majorFont, sizeof context.majorFont);
  XlsxWorkbook_ThemeFontFace(workbook, 0, context.minorFont, sizeof context.minorFont);
  // Texts are measured on the page's own engine: the shared one is not ours
  // to use from several pages at once.
  context.measureEngine = engine;
  // The page clip is stored as two corners but passed on as a corner and a size: 50, 50, 650, 850
  // becomes 50, 50, 600, 800. In other page modes clipSet keeps its zero from the initialisation.
  if (workbook->pageMode == kXlsxPrintPages) {
    context.clipSet = 1;
    context.clipRect[0] = workbook->pageClip[0];
    context.clipRect[1] = workbook->pageClip[1];
    context.clipRect[2] = workbook->pageClip[2] - workbook->pageClip[0];
    context.clipRect[3] = workbook->pageClip[3] - workbook->pageClip[1];
  }
  // The workbook travels as the callback's user data, so it has to stay valid until the renderer
  // returns.
  context.userData = workbook;
  context.dataCallback = Xlsx_ChartDataCallback;
  const ChartRect target{rect[0], rect[1], rect[2], rect[3]};
  return Chart_RenderChartSpace(&context, engine, space, &target);
}

// Draws the sheet's anchors in list order, which also decides what lies on top. It writes to the
// workbook's group transform, so two passes must not share a workbook at the same time.
int XlsxView_DrawDrawings(XlsxWorkbook* workbook, XlsxSheet* sheet, vkdrw::Engine* engine) {
  namespace d = xlsx_view_drawing_detail;
  if (!workbook || !sheet || !engine) return VK_ERR_INVALID_PARAMETER;
  if (!sheet->cells) return VK_SUCCESS;
  // Stays empty when the sheet has no VML tree, which makes DrawFormControl report each control as
  // skipped.
  pugi::xml_node vml;
  if (sheet->vmlXml) vml = sheet->vmlXml->child("xml");
  for (pugi::xml_node_struct* element : sheet->cells->anchors) {
    // Each anchor starts without a group, so no offset, scale or rotation carries over from the
    // one before.
    XlsxGroupTransform_Reset(&workbook->groupTransform);
    const pugi::xml_node anchor(element);
    const char* name = anchor.name();
    int status = VK_SUCCESS;
    bool skipped = false;
    const bool two = std::strcmp(name, "xdr:twoCellAnchor") == 0;
    if (std::strcmp(name, "mc:AlternateContent") == 0) {
      // A two-cell anchor inside alternate content holds a picture or shape
      // as often as a control.
      const pugi::xml_node inner = anchor.child("mc:Choice").child("xdr:twoCellAnchor");
      status = d::DrawFormControl(workbook, sheet, engine, vml, anchor, &skipped);
      // Reached only when the control path drew nothing, so the same content is not drawn twice.
      // Clearing skipped makes the picture count as an object for the status callback below.
      if (skipped && inner) {
        if (pugi::xml_node pic = inner.child("xdr:pic")) {
          double rect[4];
          XlsxView_TwoCellAnchorRect(workbook, sheet, inner, rect);
          status = XlsxView_DrawPicture(workbook, sheet, engine, pic, rect);
          skipped = false;
        }
      }
    } else if (two || std::strcmp(name, "xdr:oneCellAnchor") == 0) {
      double rect[4];
      if (two) {
        XlsxView_TwoCellAnchorRect(workbook, sheet, anchor, rect);
      } else {
        XlsxView_OneCellAnchorPoint(workbook, sheet, anchor, rect);
        const pugi::xml_node ext = anchor.child("xdr:ext");
        rect[2] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, ext.attribute("cx").as_double(), 0));
        rect[3] = d::RoundPx(XlsxView_EmuToPixels(workbook, sheet, ext.attribute("cy").as_double(), 1));
      }
      // The first kind found in this order is drawn, so an anchor yields at most one object.
      // Shapes, groups and slicers are not given rect; the picture and the chart frame are, and
      // the box is tested for them first.
      pugi::xml_node child;
      if ((child = anchor.child("xdr:sp")) || (child = anchor.child("xdr:cxnSp")))
        status = XlsxView_DrawShape(workbook, sheet, engine, child);
      else if ((child = anchor.child("xdr:grpSp")))
        status = XlsxView_DrawGroupShape(workbook, sheet, engine, child);
      else if ((child = anchor.child("xdr:pic")))
        status = XlsxView_IsUsableBox(rect) ? XlsxView_DrawPicture(workbook, sheet, engine, child, rect) : VK_SUCCESS;
      else if ((child = anchor.child("mc:AlternateContent")))
        status = XlsxView_DrawSlicer(workbook, sheet, engine, child);
      else if ((child = anchor.child("xdr:graphicFrame")))
        status = d::DrawFrame(workbook, sheet, engine, child, rect);
    }
    // Tested before skipped, so that running out of memory ends the pass in either case.
    if (d::StopsPass(status)) return status;
    if (skipped) continue;
    // The host is asked after each anchor that was not skipped, even if its object failed to draw.
    // Any answer other than success ends the pass and is returned unchanged.
    status = XlsxCallStatusCallback(workbook->statusCallback);
    if (status != VK_SUCCESS) return status;
  }
  return VK_SUCCESS;
}
