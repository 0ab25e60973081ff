// The walker over VML content (w:pict, w:object): shape types are
// registered, floating objects are placed and listed for their page while
// paginating and drawn from the page's list in z order, inline ones join
// the text line; v:shape, v:rect, v:oval and groups are drawn here, the
// other primitives by their own handlers.
#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocBuilder.h"
#include "DocxBody.h"
#include "DocxProps.h"
#include "DocxConv.h"
#include "DocxDrawing.h"
#include "DocxDrawingColor.h"
#include "DocxDrawingObject.h"
#include "DocxImage.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "DocxVmlRead.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "DrawObjects.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace docx_vml_read_detail {

// The drawing code hands this status up at once, while most other failures of a single shape are
// dropped so that the rest of the page still gets drawn.
constexpr int kCancelled = -100;
// Boxes far larger than any page are file-given sizes, not drawings.
constexpr double kLargestBox = 1e5;

// Top left corner and extent in page layout units. A child of a group is converted with ChildBox
// before it becomes one of these.
struct VmlBox {
  double x, y, width, height;
};

bool Named(const pugi::xml_node& n, const char* name) { return std::strcmp(n.name(), name) == 0; }

// Besides NaN and infinity this refuses a corner at or beyond 1e5 in either direction and an
// extent of 1e5 or more. The extents have no lower bound here, so a step that needs a positive
// width or height has to test for it, as the path drawing does.
bool Finite(const VmlBox& b) {
  return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.width) && std::isfinite(b.height) &&
         std::fabs(b.x) < kLargestBox && std::fabs(b.y) < kLargestBox && b.width < kLargestBox &&
         b.height < kLargestBox;
}

// The part whose relationships resolve the r:id values of the text being read. An identifier is
// only unique within its part, so a header's picture has to be looked up through the header; the
// main part stands in when the area has no part set.
const DocxPart* Story(const DocxDocument* d) {
  switch (d->areaKind) {
    case 1: return d->currentHeader ? d->currentHeader : d->mainPart;
    case 2: return d->currentFooter ? d->currentFooter : d->mainPart;
    case 3: return d->footnotesPart ? d->footnotesPart : d->mainPart;
    case 4: return d->endnotesPart ? d->endnotesPart : d->mainPart;
    default: return d->mainPart;
  }
}

// The order matters: the record is cleared, given its defaults, and only then overlaid with the
// style attribute. Only HandleTopLevel looks at the result, and only for lack of memory; the other
// callers go on with what was read.
int ReadStyle(DocxDocument* d, const pugi::xml_node& element, DocxVmlShapeProps* props) {
  std::memset(props, 0, sizeof *props);
  DocxVmlShapeProps::Init(props);
  return DocxVml_ParseStyle(d, nullptr, element.attribute("style").value(), element.internal_object(), props, 0,
                            nullptr);
}

// Alpha from an opacity: 0.5 and 32768f both give one half.
uint32_t WithOpacity(DocxDocument* d, uint32_t colour, const pugi::xml_attribute& opacity) {
  if (!opacity) return colour;
  double v = DocxDrawing_ParseVmlLength(d, opacity.value());
  if (!std::isfinite(v)) return colour;
  // The clamp keeps the product below within one byte, so the shift cannot lose bits. An opacity
  // of 0.5 gives 127 (127.5 cut), and the alpha is replaced, not multiplied: 0xFF336699 becomes
  // 0x7F336699.
  v = v < 0 ? 0 : v > 1 ? 1 : v;
  return (colour & 0x00FFFFFFu) | (static_cast<uint32_t>(v * 255) << 24);
}

// Stroke and fill of a shape, rectangle or oval over the type's switches.
void ReadLineFill(DocxDocument* d, const pugi::xml_node& e, const DocxVmlShapeType* type, DocxVmlLineFill* lf) {
  // Settings are laid down from weakest to strongest: fixed defaults, the switches of the shape
  // type, the element's own attributes, then its v:fill and v:stroke children. A later source
  // overwrites an earlier one, so the blocks cannot change places.
  std::memset(lf, 0, sizeof *lf);
  lf->stroked = 1;
  lf->filled = 1;
  // -1 means that the type says nothing, which must not be taken for a switch: the default of 1
  // then stays.
  if (type && type->stroked != -1) lf->stroked = type->stroked;
  if (type && type->filled != -1) lf->filled = type->filled;
  lf->penWidth = 1;
  lf->penColor = 0xFF000000u;
  lf->fillColor = 0xFFFFFFFFu;
  lf->gradientColor1 = lf->gradientColor2 = 0xFFFFFFFFu;
  lf->gradientAngle = 90;
  if (const pugi::xml_attribute a = e.attribute("stroked")) lf->stroked = DocxVml_ReadBoolean(a.value());
  if (const pugi::xml_attribute a = e.attribute("filled")) lf->filled = DocxVml_ReadBoolean(a.value());
  if (const pugi::xml_attribute a = e.attribute("strokeweight")) {
    const double w = DocxDrawing_ParseVmlLength(d, a.value());
    // A hostile weight would paint the whole page with one stroke.
    lf->penWidth = std::isfinite(w) && w > 0 ? (w > 500 ? 500 : w) : 1;
  }
  // The colour already in place is passed as the fallback, so the black pen and white brush set
  // above are what the parser is given for an attribute that is absent.
  lf->penColor = DocxConv_ParseColor(e.attribute("strokecolor").as_string(nullptr), lf->penColor);
  lf->fillColor = DocxConv_ParseColor(e.attribute("fillcolor").as_string(nullptr), lf->fillColor);
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (Named(c, "v:fill")) {
      const char* kind = c.attribute("type").value();
      if (c.attribute("color")) lf->fillColor = DocxConv_ParseColor(c.attribute("color").value(), lf->fillColor);
      // Opacity follows the colour because it rewrites the alpha byte of whatever colour stands by
      // then. Taken before it, the alpha would be lost when the parsed colour replaces the whole
      // value.
      lf->fillColor = WithOpacity(d, lf->fillColor, c.attribute("opacity"));
      if (std::strcmp(kind, "gradient") == 0 || std::strcmp(kind, "gradientRadial") == 0)
        DocxVml_ParseFillGradient(c.internal_object(), lf);
      else if (std::strcmp(kind, "frame") == 0 || std::strcmp(kind, "tile") == 0) {
        DocxVml_ParseFillImage(c.internal_object(), lf);
        // The branch has already established that the kind is "frame" or "tile", so the first
        // letter is enough to tell them apart.
        lf->pictureTiled = kind[0] == 't';
      }
      // The child's switch works in one direction only: an "on" that reads false removes the fill,
      // but one that reads true does not bring back a fill that the filled attribute or the type
      // has turned off.
      if (c.attribute("on") && !DocxVml_ReadBoolean(c.attribute("on").value())) lf->filled = 0;
    } else if (Named(c, "v:stroke")) {
      DocxVml_ReadStroke(d, c.internal_object(), lf);
      const char* start = c.attribute("startarrow").value();
      const char* end = c.attribute("endarrow").value();
      // Only "open" and "block" are told apart; any other arrow name, or none at all, leaves that
      // end of the line plain with 0.
      lf->startArrow = std::strcmp(start, "open") == 0 ? 1 : std::strcmp(start, "block") == 0 ? 2 : 0;
      lf->endArrow = std::strcmp(end, "open") == 0 ? 1 : std::strcmp(end, "block") == 0 ? 2 : 0;
      if (c.attribute("on") && !DocxVml_ReadBoolean(c.attribute("on").value())) lf->stroked = 0;
    }
  }
  // Done after the children so that no line style read from v:stroke outlives a stroke that is
  // switched off.
  if (!lf->stroked) lf->lineStyle = 5;
}

// Turns the engine about the box centre; *saved gets the transform to put back.
bool Rotate(vkdrw::Engine* engine, const VmlBox& box, double degrees, vkdrw::Matrix* saved) {
  // A false result means that the transform was not touched and *saved was not filled in. Callers
  // keep the result and put the transform back only when it was true.
  if (!engine || degrees == 0 || !std::isfinite(degrees)) return false;
  engine->GetTransform(saved);
  vkdrw::Matrix working = *saved;
  const double cx = box.x + box.width / 2, cy = box.y + box.height / 2;
  // Each step is prepended, so a point goes through them in reverse: moved by minus the centre,
  // turned, moved back. For a box at (100, 100) of 40 by 20 the centre (120, 110) therefore stays
  // where it is.
  V_Matrix_TranslatePrepend(&working, cx, cy);
  // Whole turns are dropped first, so 370 degrees turns by 10.
  V_Matrix_RotatePrepend(&working, std::fmod(degrees, 360.0));
  V_Matrix_TranslatePrepend(&working, -cx, -cy);
  engine->SetTransform(&working);
  return true;
}

// A v:imagedata fraction: "6554f" is 6554/65536; a bare number stays.
bool ReadFraction(const pugi::xml_attribute& a, double* out) {
  // On false *out is left alone, which lets callers preset the value that an absent or unusable
  // attribute should have.
  if (!a) return false;
  const char* text = a.value();
  double v = std::strtod(text, nullptr);
  const size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == 'f') v /= 65536.0;
  if (!std::isfinite(v)) return false;
  *out = v;
  return true;
}

// gain scales the picture's contrast about the middle grey and blacklevel
// lifts every level (a "washout" picture: gain 0.3, blacklevel 0.35), as
// two tone curves of the kernel: contrast first, then the added intensity.
void ApplyGainAndBlackLevel(DocxImageSource* source, const pugi::xml_node& imageData) {
  double gain = 1, black = 0;
  // A gain of 1 or a blacklevel of 0 changes nothing, and a negative gain is ignored. Counting
  // these as absent spares the bitmap a needless pass.
  const bool hasGain = ReadFraction(imageData.attribute("gain"), &gain) && gain >= 0 && gain != 1;
  const bool hasBlack = ReadFraction(imageData.attribute("blacklevel"), &black) && black != 0;
  if (source->kind != 1 || (!hasGain && !hasBlack)) return;
  // Clamping comes before the conversion because a double outside the int32_t range has no defined
  // result when cast. It also keeps both values within the -1000 to 1000 scale used here.
  auto bounded = [](double v) { return static_cast<int32_t>(v > 1000 ? 1000 : v < -1000 ? -1000 : v); };
  // The kernel's contrast c scales by (1000 + c) / 1000 below 0 and by
  // 1000 / (1000 - c) above.
  if (hasGain) {
    // This inverts the kernel's two formulas. Gain 0.5 gives -500, and (1000 - 500) / 1000 is 0.5
    // again; gain 2 gives 500, and 1000 / (1000 - 500) is 2 again. Gain 0 takes the first branch,
    // so the division never meets a zero.
    const int32_t c = bounded(gain < 1 ? (gain - 1) * 1000 : 1000 - 1000 / gain);
    V_ContBrightIntBitmap(&source->bitmap, c, 0, 0, 0);
  }
  if (hasBlack) V_ContBrightIntBitmap(&source->bitmap, 0, 0, bounded(black * 1000), 0);
}

// Wraps a bare relationship id in a temporary drawing object so that VML pictures go through the
// same loader and painter as other drawings. No id or no page engine counts as success with
// nothing drawn.
int DrawPictureRel(DocxDocument* d, const char* relId, const VmlBox& box, const pugi::xml_node& imageData) {
  if (!relId || !relId[0] || !d->pageEngine) return VK_SUCCESS;
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  // One byte less than the field is copied into a cleared record, so the id stays terminated even
  // when it is cut.
  std::strncpy(object.imageRelId, relId, sizeof object.imageRelId - 1);
  object.width = box.width;
  object.height = box.height;
  if (imageData) {
    const char* names[4] = {"cropleft", "croptop", "cropright", "cropbottom"};
    float* fields[4] = {&object.cropLeft, &object.cropTop, &object.cropRight, &object.cropBottom};
    for (int i = 0; i < 4; ++i) {
      double v = 0;
      // Crops are fractions of the picture and have to lie strictly between -1 and 1; others are
      // ignored side by side, so one bad value does not discard the remaining three. "16384f" is
      // 16384 / 65536, a quarter cut from that side.
      if (ReadFraction(imageData.attribute(names[i]), &v) && v > -1 && v < 1) {
        *fields[i] = static_cast<float>(v);
        object.cropSet = 1;
      }
    }
  }
  DocxImageSource source;
  const int loaded = DocxDrawing_LoadPicture(d, Story(d), &object, &source);
  // A picture that cannot be loaded leaves a gap and not a failed page; lack of memory is the one
  // load failure reported.
  if (loaded != VK_SUCCESS) return loaded == VK_ERR_NO_MEMORY ? loaded : VK_SUCCESS;
  if (imageData) ApplyGainAndBlackLevel(&source, imageData);
  const int status = DocxDrawing_DrawPicture(d, d->pageEngine, &object, &source, box.x, box.y);
  // The source belongs to this function once loading has succeeded, so it is released before the
  // drawing status is looked at.
  Docx_FreeImageSource(&source);
  return status;
}

// Pen and brush of a line-fill record over the box, a picture fill under
// the shape first: drawn by draw(pen, brush).
template <class Draw>
int WithPenAndBrush(DocxDocument* d, const DocxVmlLineFill& lf, const VmlBox& box, Draw draw) {
  // Makes the tools, draws, and disposes of them on one path: after the tools exist there must be
  // no early return, or pen and brush would leak. A cancelled picture fill skips draw() but still
  // reaches the disposal.
  vkdrw::Engine* engine = d->pageEngine;
  const vkdrw::RectD rect{box.x, box.y, box.width, box.height};
  vkdrw::Pen* pen = nullptr;
  vkdrw::Brush* brush = nullptr;
  DocxVml_MakeLineFillTools(engine, &lf, rect, &pen, &brush);
  int status = VK_SUCCESS;
  // The brush goes in by address, so draw() and the disposal below work with whatever brush this
  // call leaves. A result other than a cancel does not keep the outline from being drawn.
  if (lf.pictureOn && lf.filled && DocxVml_DrawPictureUnder(d, &lf, rect, &brush) == kCancelled) status = kCancelled;
  if (status == VK_SUCCESS) status = draw(pen, brush);
  if (pen) DrawObjs_DisposeIfSet(engine, pen);
  if (brush) DrawObjs_DisposeIfSet(engine, brush);
  return status;
}

// A flow context that lets a handler draw, and an object of the box, for
// the handlers that place themselves from them.
struct DrawingContext {
  // Both records live only as long as this object, so it has to stay in scope until the handler
  // given their addresses has returned. Setting drawObjectsNow is the one departure from a zeroed
  // flow.
  explicit DrawingContext(const VmlBox& box) {
    std::memset(&flow, 0, sizeof flow);
    flow.drawObjectsNow = 1;
    std::memset(&object, 0, sizeof object);
    object.x = box.x;
    object.y = box.y;
    object.width = box.width;
    object.height = box.height;
  }
  DocxFlowContext flow;
  DocxDrawingObject object;
};

// State carried down one walk. The flow is null when a deferred or inline object is drawn, since
// there is no running text then; depth counts the groups currently open and belongs to DrawGroup.
struct Walk {
  DocxDocument* d;
  DocxFlowContext* flow;
  int32_t depth;
  int32_t fitText, rotateBox;
};

// Declared ahead because the recursion runs both ways: DrawElement opens a group through
// DrawGroup, which draws each child through DrawElement.
int DrawElement(Walk& w, const pugi::xml_node& e, const VmlBox& box, const DocxVmlGroupFrame* frame);

int DrawTextBoxes(Walk& w, const pugi::xml_node& e, DocxVmlShapeProps* props, const DocxVmlLineFill* lf,
                  const VmlBox& box, int32_t inGroup) {
  for (pugi::xml_node c = e.child("v:textbox"); c; c = c.next_sibling("v:textbox")) {
    if (!c.first_child()) continue;
    DrawingContext context(box);
    // The walk's own flow is preferred; the temporary one serves the deferred and inline drawing,
    // which come without a flow. The id is passed along as the name of the shape that holds the
    // box.
    const int status = DocxVml_DrawTextBox(w.d, c.internal_object(), w.flow ? w.flow : &context.flow, props, lf,
                                           e.attribute("id").value(), box.x, box.y, box.width, box.height, 0,
                                           inGroup);
    // A text box that fails in another way is skipped and the next one still gets its turn.
    if (status == kCancelled) return status;
  }
  return VK_SUCCESS;
}

// Order on the page: outline and fill, then the picture over them, then the text. Only the first
// two are drawn with the engine turned; the text box handler gets the rotation through props
// instead.
int DrawRectOrOval(Walk& w, const pugi::xml_node& e, const VmlBox& box, bool oval, int32_t inGroup) {
  DocxDocument* d = w.d;
  DocxVmlShapeProps props;
  ReadStyle(d, e, &props);
  DocxVmlLineFill lf;
  ReadLineFill(d, e, nullptr, &lf);
  vkdrw::Matrix saved{};
  const bool turned = Rotate(d->pageEngine, box, props.rotation, &saved);
  int status = WithPenAndBrush(d, lf, box, [&](vkdrw::Pen* pen, vkdrw::Brush* brush) {
    if (oval) return DrawObjs_Ellipse(d->pageEngine, pen, brush, box.x, box.y, box.width, box.height);
    if (Named(e, "v:roundrect")) {
      // The corner radius is a share of the shorter side, at most half of it so that two corners
      // never overlap. A box of 100 by 40 without arcsize gets 0.2 * 40 = 8.
      double arc = e.attribute("arcsize") ? DocxDrawing_ParseVmlLength(d, e.attribute("arcsize").value()) : 0.2;
      if (!std::isfinite(arc) || arc < 0) arc = 0;
      if (arc > 0.5) arc = 0.5;
      const double r = (box.width < box.height ? box.width : box.height) * arc;
      return DrawObjs_RoundRectangle(d->pageEngine, pen, brush, box.x, box.y, box.width, box.height, r, r);
    }
    return DrawObjs_Rectangle(d->pageEngine, pen, brush, box.x, box.y, box.width, box.height);
  });
  const pugi::xml_node image = e.child("v:imagedata");
  if (status != kCancelled && image) status = DrawPictureRel(d, image.attribute("r:id").value(), box, image);
  if (turned) d->pageEngine->SetTransform(&saved);
  if (status == kCancelled) return status;
  if (oval) {
    // The text sits in the rectangle inscribed in the ellipse.
    const double dx = 0.5 * box.width * (1 - 0.7071036061339632), dy = 0.5 * box.height * (1 - 0.7071099562248753);
    // For a box of 200 by 100, dx is about 29.3 and dy about 14.6, leaving a text area of roughly
    // 141 by 71 around the same centre.
    const VmlBox inner{box.x + dx, box.y + dy, box.width - 2 * dx, box.height - 2 * dy};
    return DrawTextBoxes(w, e, &props, nullptr, inner, inGroup);
  }
  return DrawTextBoxes(w, e, &props, nullptr, box, inGroup);
}

// w10:border* children along the box edges, each in its o:border*color
// (the stroke colour when absent).
int DrawShapeBorders(DocxDocument* d, const pugi::xml_node& e, const DocxVmlLineFill& lf, const VmlBox& box) {
  struct Edge {
    const char* element;
    const char* colour;
    int32_t side;
    double x1, y1, x2, y2;
  } const edges[] = {
      {"w10:bordertop", "o:bordertopcolor", 0, box.x, box.y, box.x + box.width, box.y},
      {"w10:borderleft", "o:borderleftcolor", 1, box.x, box.y, box.x, box.y + box.height},
      {"w10:borderright", "o:borderrightcolor", 3, box.x + box.width, box.y, box.x + box.width, box.y + box.height},
      {"w10:borderbottom", "o:borderbottomcolor", 2, box.x, box.y + box.height, box.x + box.width, box.y + box.height}};
  // The children decide the order of drawing and which edges appear: an edge without its w10
  // element is not drawn. The side numbers run 0 top, 1 left, 2 bottom, 3 right, which is why
  // right and bottom look swapped in the table.
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    for (const Edge& edge : edges) {
      if (!Named(c, edge.element)) continue;
      DocxBorderSide side;
      std::memset(&side, 0, sizeof side);
      DocxVml_ReadBorderElement(c.internal_object(), &side,
                                DocxConv_ParseColor(e.attribute(edge.colour).as_string(nullptr), lf.penColor));
      // Widths from the file are eighths of a point: bounded to 12 points.
      if (side.size > 96) side.size = 96;
      const int status = Docx_DrawBorderLine(d->pageEngine, &side, d, edge.side, edge.x1, edge.y1, edge.x2, edge.y2);
      if (status == kCancelled) return status;
    }
  return VK_SUCCESS;
}

// Draws one v:shape from its own attributes over those of its type: path, picture, text path,
// borders, text. The type record is shared by all shapes that name it and is changed for the
// duration of this call, so every way out has to pass the restoring copy near the end.
int DrawShapeElement(Walk& w, const pugi::xml_node& e, const VmlBox& box, int32_t inGroup) {
  DocxDocument* d = w.d;
  DocxVmlShapeProps props;
  ReadStyle(d, e, &props);
  const char* typeRef = e.attribute("type").value();
  // The reference is written as "#id" while types are registered under the bare id, so a leading #
  // is skipped. An unknown type gives null, and all later uses of type allow for that.
  DocxVmlShapeType* type = DocxVml_FindShapeType(d, typeRef[0] == '#' ? typeRef + 1 : typeRef);
  DocxVmlLineFill lf;
  ReadLineFill(d, e, type, &lf);
  // The shape's own adj values over its type's, for this shape only.
  double savedAdjust[kDocxVmlAdjustCount] = {};
  if (type) std::memcpy(savedAdjust, type->adjust, sizeof savedAdjust);
  if (type && e.attribute("adj")) {
    double own[kDocxVmlAdjustCount];
    // -1 marks an entry without a value of its own; such an entry keeps the adjust value of the
    // type.
    for (double& v : own) v = -1;
    const int32_t n = DocxVml_ReadNumbers(e.attribute("adj").value(), own, kDocxVmlAdjustCount);
    for (int32_t i = 0; i < n; ++i)
      if (own[i] != -1) type->adjust[i] = own[i];
  }
  double coord[2] = {0, 0}, origin[2] = {0, 0};
  // The coordinate space comes from the shape's coordsize if both numbers are positive, else from
  // the type, else from the box itself. In the last case one path unit equals one page unit.
  const bool ownSize = DocxVml_ReadNumbers(e.attribute("coordsize").value(), coord, 2) == 2 && coord[0] > 0 &&
                       coord[1] > 0;
  if (!ownSize) {
    if (type && type->hasCoordSize && type->coordWidth > 0 && type->coordHeight > 0) {
      coord[0] = type->coordWidth;
      coord[1] = type->coordHeight;
    } else {
      coord[0] = box.width;
      coord[1] = box.height;
    }
  }
  DocxVml_ReadNumbers(e.attribute("coordorigin").value(), origin, 2);
  // A path attribute on the shape wins even if it is empty; the test of pathText[0] below then
  // draws no path, and the type's path is not used in its place.
  const char* pathText = e.attribute("path") ? e.attribute("path").value() : type ? type->pathText : nullptr;
  int status = VK_SUCCESS;
  vkdrw::Matrix saved{};
  // A shape with a v:textpath leaves the engine unturned; its rotation reaches the text path
  // handler through the copied props.
  const bool turned = !e.child("v:textpath") && Rotate(d->pageEngine, box, props.rotation, &saved);
  if (type && type->formulaCount > 0 && !type->textPath) {
    // Has to run after the shape's adj values are in place and before the path and the text
    // rectangle are read, since both take the type's formulas. It works in the type's coordinate
    // size, not in the one chosen for the shape.
    const int32_t strokeFill[2] = {lf.stroked, lf.filled};
    status = DocxVml_EvalFormulas(d, strokeFill, type, type->coordWidth, type->coordHeight, origin[0], origin[1]);
  }
  const pugi::xml_node image = e.child("v:imagedata");
  // A v:imagedata child takes the place of the path, so a picture shape does not also get its
  // type's outline. A box without area has nothing to scale the path into.
  if (status == VK_SUCCESS && pathText && pathText[0] && !image && box.width > 0 && box.height > 0) {
    DocxVmlPathRecord record{pathText, 0, 0, 0, type ? type->formulaCount : 0};
    // The type's coordinate size is handed over only along with the type's own path; a path
    // written on the shape is measured in the shape's space alone.
    if (!e.attribute("path") && type && type->hasCoordSize && type->coordWidth > 0 && type->coordHeight > 0) {
      record.hasCoordSize = 1;
      record.typeWidth = type->coordWidth;
      record.typeHeight = type->coordHeight;
    }
    // A copy is placed at the box because props still holds the style's own position, which in a
    // group is in group units. Margins are cleared so they are not added twice, and the rotation
    // because the engine carries the turn.
    DocxVmlShapeProps placed = props;
    placed.left = box.x;
    placed.top = box.y;
    placed.marginLeft = placed.marginTop = 0;
    placed.width = box.width;
    placed.height = box.height;
    placed.position = 2;
    placed.zIndex = 0;
    placed.rotation = 0;
    DrawingContext context(box);
    DocxFlowContext& local = context.flow;
    DocxDrawingObject& object = context.object;
    const double sizePair[2] = {box.width, box.height};
    double extent[2] = {0, 0};
    const int32_t savedDrawing = d->drawing;
    // Saved and put back rather than simply cleared, since this code can run inside other drawing,
    // such as the text of an enclosing box.
    d->drawing = 1;
    status = DocxVml_DrawPath(d, &record, sizePair, extent, &placed, &lf, coord[0], coord[1], origin[0], origin[1],
                              &local, 1, type ? type->formulas : nullptr, &object, 1);
    d->drawing = savedDrawing;
    // A path that cannot be drawn does not take the shape's picture and text with it; only a
    // cancel and lack of memory hold them back.
    if (status != kCancelled && status != VK_ERR_NO_MEMORY) status = VK_SUCCESS;
  }
  if (status == VK_SUCCESS && image) status = DrawPictureRel(d, image.attribute("r:id").value(), box, image);
  if (status == VK_SUCCESS) {
    if (const pugi::xml_node textPath = e.child("v:textpath")) {
      DocxShapeTextFormat format;
      // The type's format is copied, so what the shape's own v:textpath changes does not spread to
      // other shapes of the same type.
      if (type && type->textPath)
        format = *type->textPath;
      else
        {
          std::memset(&format, 0, sizeof format);
          DocxShapeTextFormat::Init(&format);
        }
      DocxVml_ParseTextPath(d, textPath.internal_object(), &format);
      if (format.on) {
        DocxVmlShapeProps placed = props;
        placed.left = box.x;
        placed.top = box.y;
        placed.width = box.width;
        placed.height = box.height;
        DrawingContext context(box);
        status = DocxVml_DrawTextPath(d, &placed, &format, &context.flow, &context.object, lf.fillColor);
        if (status != kCancelled) status = VK_SUCCESS;
      }
    }
  }
  // The borders and text boxes below are drawn with the former transform again.
  if (turned) d->pageEngine->SetTransform(&saved);
  if (status == VK_SUCCESS) status = DrawShapeBorders(d, e, lf, box);
  // The text sits in the type's text rectangle (the shape's own v:path one first).
  const char* rect = e.child("v:path").attribute("textboxrect").value();
  if (!rect[0] && type && type->textBoxRect) rect = type->textBoxRect;
  VmlBox textBox = box;
  double frame[4] = {box.x, box.y, box.width, box.height};
  // frame starts as the whole box and is used only on a result of 1, so a shape without a text
  // rectangle gives its text the full box.
  if (DocxVml_TextBoxRect(d, rect, type ? type->formulas : nullptr, type ? type->formulaCount : 0, coord[0], coord[1],
                          frame))
    textBox = VmlBox{frame[0], frame[1], frame[2], frame[3]};
  if (status == VK_SUCCESS) status = DrawTextBoxes(w, e, &props, &lf, textBox, inGroup);
  // Puts the shared type back as it was found; otherwise the next shape of this type would inherit
  // this one's adj values.
  if (type) std::memcpy(type->adjust, savedAdjust, sizeof savedAdjust);
  return status;
}

// A child of a group: its style box mapped into the page.
VmlBox ChildBox(DocxDocument* d, const pugi::xml_node& e, const DocxVmlGroupFrame* frame) {
  // Left and margin-left are added while still in group units and mapped together. In a group at x
  // 100, 200 wide, with 1000 units across and no origin, a child at left 500 and width 250 lands
  // at x 200 with width 50.
  DocxVmlShapeProps props;
  ReadStyle(d, e, &props);
  VmlBox box{0, 0, 0, 0};
  DocxVml_MapFramePoint(frame, props.left + props.marginLeft, props.top + props.marginTop, &box.x, &box.y);
  box.width = DocxVml_ScaleFrameLength(frame, props.width, 1);
  box.height = DocxVml_ScaleFrameLength(frame, props.height, 0);
  return box;
}

// The box on the page becomes the frame for the children, and nested groups repeat this with their
// mapped box, so every level needs only its direct parent's frame. The shared depth counter stops
// the recursion with a format error.
int DrawGroup(Walk& w, const pugi::xml_node& group, const VmlBox& box, const DocxVmlGroupFrame* parent) {
  if (w.depth >= kDocxVmlMaxGroupDepth) return VK_ERR_FORMAT;
  DocxVmlGroupFrame frame;
  DocxVml_ReadGroupFrame(group.internal_object(), box.x, box.y, box.width, box.height, &frame);
  frame.nested = parent != nullptr;
  // A nested group without a z-index, or with 0, takes over the one of its parent.
  if (parent && frame.zIndex == 0) frame.zIndex = parent->zIndex;
  int result = DocxVml_LayoutGroupTextBoxes(w.d, group.internal_object(), w.flow, &frame);
  if (result == kCancelled || result == VK_ERR_NO_MEMORY) return result;
  ++w.depth;
  int32_t handled = 0;
  for (pugi::xml_node c = group.first_child(); c && handled < kDocxMaxPageObjects; c = c.next_sibling(), ++handled) {
    if (Named(c, "v:shapetype")) {
      // Registered as it is met, so a type defined inside the group is known to the siblings that
      // follow.
      DocxDrawing_AddShapeType(w.d, c.internal_object());
      continue;
    }
    const VmlBox child = ChildBox(w.d, c, &frame);
    result = DrawElement(w, c, child, &frame);
    // Other failures go on with the next child. Leaving by break and not by return matters here,
    // as the depth counter is lowered after the loop.
    if (result == kCancelled || result == VK_ERR_FORMAT) break;
  }
  --w.depth;
  return result;
}

int DrawPrimitive(Walk& w, const pugi::xml_node& e, const VmlBox& box, const DocxVmlGroupFrame* frame) {
  DrawingContext context(box);
  DocxFlowContext& local = context.flow;
  DocxDrawingObject& object = context.object;
  const DocxVmlGroupMapping* map = frame ? &frame->map : nullptr;
  DocxVmlGroupMapping single;
  if (!map) {
    // Outside a group the handler's own placement would use the flow: a
    // frame at the box places it where it was collected. The points are
    // offsets from that anchor, so the frame only moves them (a frame without
    // size and origin would put every point on its corner).
    std::memset(&single, 0, sizeof single);
    // With origin 0 and both sizes 1 the mapping reduces to adding the corner: a point offset of
    // 10 ends at box.x + 10, with no scaling.
    single.left = box.x;
    single.top = box.y;
    single.width = single.height = 1;
    single.coordWidth = single.coordHeight = 1;
    single.hasSize = single.hasOrigin = 1;
    map = &single;
  }
  const int32_t savedDrawing = w.d->drawing;
  w.d->drawing = 1;
  int status = VK_SUCCESS;
  pugi::xml_node_struct* n = e.internal_object();
  if (Named(e, "v:line"))
    status = DocxVml_DrawLine(w.d, n, &local, &object, 1, map);
  else if (Named(e, "v:arc"))
    status = DocxVml_DrawArc(w.d, n, &local, &object, 1, map);
  else if (Named(e, "v:curve"))
    status = DocxVml_DrawCurve(w.d, n, &local, &object, 1, map);
  else if (Named(e, "v:polyline"))
    status = DocxVml_DrawPolyline(w.d, n, &local, &object, 1, map);
  w.d->drawing = savedDrawing;
  // A primitive its handler cannot draw yet leaves the page going.
  return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

int DrawElement(Walk& w, const pugi::xml_node& e, const VmlBox& box, const DocxVmlGroupFrame* frame) {
  // No engine or an unusable box means nothing to draw, not a failure, so the walk goes on. Group
  // children pass here as well, which catches a mapped box that has grown out of bounds.
  if (!w.d->pageEngine || !Finite(box)) return VK_SUCCESS;
  const int32_t inGroup = frame != nullptr;
  if (Named(e, "v:group")) return DrawGroup(w, e, box, frame);
  if (Named(e, "v:shape")) return DrawShapeElement(w, e, box, inGroup);
  if (Named(e, "v:rect") || Named(e, "v:roundrect")) return DrawRectOrOval(w, e, box, false, inGroup);
  if (Named(e, "v:oval")) return DrawRectOrOval(w, e, box, true, inGroup);
  if (Named(e, "v:line") || Named(e, "v:arc") || Named(e, "v:curve") || Named(e, "v:polyline"))
    return DrawPrimitive(w, e, box, frame);
  return VK_SUCCESS;
}

// The page place of a floating object; a y relative to the text is left
// relative to its paragraph (the layout adds the paragraph's top).
void PlaceFloating(DocxDocument* d, const DocxVmlShapeProps& p, DocxDrawingObject* object) {
  // Works in two steps: a position from offsets, margins and percentages against a chosen
  // reference, then, for position 1 only, an alignment that replaces it within refX/refW or
  // refY/refH. Without a current section the page size comes from the resume state.
  const DocxSectionProps* s = d->currentSection;
  const double pageW = s ? s->pageWidth : d->resumeState.pageWidth;
  const double pageH = s ? s->pageHeight : d->resumeState.pageHeight;
  const double left = DocxSection_LeftMargin(d, s), right = DocxSection_RightMargin(d, s);
  const double top = s ? s->marginTop : 0, bottom = s ? s->marginBottom : 0;
  const double w = p.width, h = p.height;
  double refX = left, refW = pageW - left - right;
  double x;
  if (p.position == 2) {
    x = left + p.left + p.marginLeft;
  } else if (p.horizontalRelative == 1) {
    refX = 0;
    refW = pageW;
    x = (p.leftPercentSet ? pageW * p.leftPercent : 0) + p.marginLeft;
  } else if (p.rightMarginArea) {
    refX = pageW - right;
    refW = right;
    x = pageW - right + p.marginLeft;
  } else {
    // The column offset applies only when the object is placed against the column (0); other
    // references count from the left margin.
    const double column = p.horizontalRelative == 0 ? d->columnOffsetX : 0;
    x = left + column + (p.leftPercentSet ? refW * p.leftPercent : 0) + p.marginLeft;
  }
  if (p.position == 1) {
    if (p.horizontalAlign == 1) x = refX;
    // On a page 800 wide with margins of 100, an object 200 wide is centred at 100 + (600 - 200) /
    // 2 = 300.
    if (p.horizontalAlign == 2) x = refX + (refW - w) / 2;
    if (p.horizontalAlign == 3) x = refX + refW - w;
  }
  double y;
  object->paragraphRelative = 0;
  double refY = top, refH = pageH - top - bottom;
  if (p.position == 2 || p.verticalRelative == 0 || p.verticalRelative == 3) {
    y = (p.position == 2 ? p.top : 0) + p.marginTop;
    // The flag tells the later steps that y is only a distance from the paragraph; whoever
    // consumes it has to add the paragraph's top and clear the flag.
    object->paragraphRelative = 1;
  } else if (p.verticalRelative == 1) {
    refY = 0;
    // The top margin area is the page reference for percentages, the
    // margin itself for alignment.
    refH = p.topMarginArea ? top : pageH;
    y = (p.topPercentSet ? pageH * p.topPercent : 0) + p.marginTop;
  } else if (p.verticalRelative == 5) {
    refY = pageH - bottom;
    refH = bottom;
    y = pageH - bottom + p.marginTop;
  } else {
    y = top + (p.topPercentSet ? refH * p.topPercent : 0) + p.marginTop;
  }
  // Vertical alignment needs a reference area on the page, which an object placed against its
  // paragraph does not have, so it is left out there.
  if (p.position == 1 && !object->paragraphRelative) {
    if (p.verticalAlign == 1) y = refY;
    if (p.verticalAlign == 2) y = refY + (refH - h) / 2;
    if (p.verticalAlign == 3) y = refY + refH - h;
  }
  object->x = x;
  object->y = y;
}

// w10:wrap: square, tight and through wrap as a square, topAndBottom across.
void ReadWrapElement(const pugi::xml_node& e, DocxVmlShapeProps* props) {
  // Other wrap types leave whatever the style has set. With several w10:wrap children the last
  // recognised one decides.
  for (pugi::xml_node wrap = e.child("w10:wrap"); wrap; wrap = wrap.next_sibling("w10:wrap")) {
    const char* type = wrap.attribute("type").value();
    if (std::strcmp(type, "topAndBottom") == 0) {
      props->wrapSet = 1;
      props->wrapKind = 2;
    } else if (std::strcmp(type, "square") == 0 || std::strcmp(type, "tight") == 0 ||
               std::strcmp(type, "through") == 0) {
      props->wrapSet = 1;
      props->wrapKind = 0;
    }
  }
}

// The wrap area of a placed floating shape, with its style's distances.
int DocxVml_RegisterWrapArea(DocxDocument* d, DocxDrawingObject* object, const DocxVmlShapeProps& p) {
  // Wrap areas are given in page coordinates while the object may still be relative, so the
  // matching top is added for the area only; object->y itself stays as it is.
  const double top = object->paragraphRelative ? DocxText_WrapParagraphTop(d) : object->areaRelative ? d->hdrFtrAreaTop : 0;
  const double box[4] = {object->x, object->y + top, object->width, object->height};
  const double distances[4] = {p.wrapDistLeft, p.wrapDistTop, p.wrapDistRight, p.wrapDistBottom};
  const double extents[4] = {0, 0, 0, 0};
  return DocxWrapArea_RegisterObject(d, object, box, distances, extents, p.wrapKind == 2 ? 1 : 0);
}

// A picture of v:imagedata to the document builder: inline for a static
// shape, else floating with its alignment and reference codes.
int EmitPictureToBuilder(DocxDocument* d, const pugi::xml_node& image, const DocxVmlShapeProps& p) {
  // A shape without a relationship id, or whose bytes cannot be read, is left out of the built
  // document without failing it; only lack of memory is reported.
  const char* relId = image.attribute("r:id").value();
  if (!relId[0]) return VK_SUCCESS;
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  std::strncpy(object.imageRelId, relId, sizeof object.imageRelId - 1);
  object.width = p.width;
  object.height = p.height;
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int read = DocxXml_ReadRelatedPartBytes(d, Story(d), relId, &bytes, &size);
  if (read != VK_SUCCESS || !bytes || size == 0) {
    V_LocalFree(bytes, VK_SRC);
    return read == VK_ERR_NO_MEMORY ? read : VK_SUCCESS;
  }
  DocBuilderImage built;
  std::memset(&built, 0, sizeof built);
  built.width = p.width / kDocxLayoutDpi;
  built.height = p.height / kDocxLayoutDpi;
  built.bytes = bytes;
  built.size = size;
  if (p.position != 0) {
    built.anchored = 1;
    // -1 stands for no alignment. The flags below then choose the offset in place of the aligned
    // position for that axis.
    object.alignCodeV = p.verticalAlign == 1 ? 4 : p.verticalAlign == 2 ? 1 : p.verticalAlign == 3 ? 0 : -1;
    object.alignCodeH = p.horizontalAlign == 1 ? 2 : p.horizontalAlign == 3 ? 4 : p.horizontalAlign == 2 ? 0 : -1;
    object.relativeFromV = p.verticalRelative == 0 || p.verticalRelative == 3 ? 2 : p.verticalRelative == 1 ? 1 : 0;
    object.relativeFromH = p.horizontalRelative == 0 || p.horizontalRelative == 3 ? 3 : p.horizontalRelative == 1 ? 1 : 0;
    object.alignedV = object.alignCodeV >= 0;
    object.offsetV = object.alignCodeV < 0;
    object.offsetH = object.alignCodeH < 0;
    object.x = p.marginLeft;
    object.y = p.marginTop;
    DocxDrawing_ExportPositionX(d, &object, &built, p.marginLeft);
    DocxDrawing_ExportPositionY(d, &object, &built, p.marginTop);
  }
  const int status = d->builder->AddImage(&built);
  // The bytes have to live until AddImage returns and are released whatever its status.
  V_LocalFree(bytes, VK_SRC);
  return status;
}

// Both switches of a pair are required, in the o: spelling or in the plain one, and only on a
// v:rect.
bool IsHorizontalRule(const pugi::xml_node& e) {
  return Named(e, "v:rect") &&
         ((DocxVml_ReadBoolean(e.attribute("o:hr").value()) && DocxVml_ReadBoolean(e.attribute("o:hrstd").value())) ||
          (DocxVml_ReadBoolean(e.attribute("horizontal").value()) &&
           DocxVml_ReadBoolean(e.attribute("horizontalStd").value())));
}

// When a document is being built, only rules and pictures of VML are carried over; other shapes
// are accepted and add nothing.
int ToBuilder(DocxDocument* d, const pugi::xml_node& e) {
  DocxVmlShapeProps props;
  ReadStyle(d, e, &props);
  if (IsHorizontalRule(e)) return d->builder->AddHorzLine();
  if (const pugi::xml_node image = e.child("v:imagedata")) return EmitPictureToBuilder(d, image, props);
  return VK_SUCCESS;
}

// One top-level element of a walk.
int HandleTopLevel(Walk& w, const pugi::xml_node& e) {
  // Decides what becomes of one element: registered, built, put into the line, held for a note,
  // drawn with its table cell, or listed for the page. It runs while paginating and again while
  // rendering, and several branches act in just one of the two.
  DocxDocument* d = w.d;
  if (Named(e, "v:shapetype")) return DocxDrawing_AddShapeType(d, e.internal_object()), VK_SUCCESS;
  if (!(Named(e, "v:shape") || Named(e, "v:rect") || Named(e, "v:oval") || Named(e, "v:roundrect") ||
        Named(e, "v:group") || Named(e, "v:line") || Named(e, "v:arc") || Named(e, "v:curve") ||
        Named(e, "v:polyline")))
    return VK_SUCCESS;
  if (Named(e, "v:group")) {
    // Depth is bounded before anything of the group is read.
    int32_t depth = 0;
    // Follows the first nested v:group of each level: 32 levels pass, the 33rd is refused. Groups
    // in other branches are counted by DrawGroup when they are drawn.
    for (pugi::xml_node g = e; g && depth <= kDocxVmlMaxGroupDepth; g = g.child("v:group")) ++depth;
    if (depth > kDocxVmlMaxGroupDepth) return VK_ERR_FORMAT;
  }
  if (d->builder) return ToBuilder(d, e);
  if (d->currentRun && d->currentRun->vanish) return VK_SUCCESS;
  DocxVmlShapeProps props;
  const int read = ReadStyle(d, e, &props);
  if (read == VK_ERR_NO_MEMORY) return read;
  if (!props.visible) return VK_SUCCESS;
  // A size of 0 is let through at this point because a line may be flat; the inline branch asks
  // for a real extent on its own.
  if (!std::isfinite(props.width) || !std::isfinite(props.height) || props.width < 0 || props.height < 0 ||
      props.width > kLargestBox || props.height > kLargestBox)
    return VK_SUCCESS;
  if (IsHorizontalRule(e)) {
    // A rule is as wide as the text area.
    const DocxSectionProps* s = d->currentSection;
    props.width = d->textWidth > 0 ? d->textWidth : s ? s->pageWidth - s->marginLeft - s->marginRight : 0;
    if (!(props.height > 0)) props.height = 1;
  }
  DocxDrawingObject object;
  std::memset(&object, 0, sizeof object);
  object.width = props.width;
  object.height = props.height;
  // The listed object keeps a pointer into the XML tree and no copy, and the shape is read again
  // from it when it is drawn. The tree therefore has to outlive the object.
  object.vmlAnchor = e.internal_object();
  object.vmlFitText = w.fitText;
  object.vmlRotateBox = w.rotateBox;
  object.storyKind = d->areaKind;
  object.rotation = 0;
  // A v:line is placed by its end points and so takes the floating branch even with position 0.
  if (props.position == 0 && !Named(e, "v:line")) {
    if (!(props.width > 0) || !(props.height > 0)) return VK_SUCCESS;
    // Inline objects join a paragraph's line: outside one there is none.
    if (!d->currentPara || !d->currentRun) return VK_SUCCESS;
    DocxVml_FitExactLine(d->currentPara, &object, d->resolution);
    return DocxText_AddInlineObject(d, &object, object.width, object.height, 0, 0);
  }
  // Floating: listed once while paginating, drawn from the page's list;
  // text flows round a wrapping one in both passes alike.
  PlaceFloating(d, props, &object);
  if (object.paragraphRelative && (d->areaKind == 1 || d->areaKind == 2)) {
    // A header or footer paragraph places no objects of its own (the next
    // body paragraph's top would be used): the object keeps its distance
    // from the area's top until the area's place is known.
    object.y += DocxText_WrapParagraphTop(d) - d->hdrFtrAreaTop;
    object.paragraphRelative = 0;
    object.areaRelative = 1;
  }
  // Read after the style, so that a w10:wrap child overrides the wrap set there, and before the
  // area is registered, which depends on it.
  ReadWrapElement(e, &props);
  if (props.wrapSet) {
    const int status = DocxVml_RegisterWrapArea(d, &object, props);
    if (status != VK_SUCCESS) return status;
  }
  const int64_t z = props.zIndex;
  // Clamped and not cut to 32 bits, so a very large z-index stays in front and does not turn
  // negative, which would send the object behind the text.
  const int32_t z32 = static_cast<int32_t>(z > 2147483647 ? 2147483647 : z < -2147483647 ? -2147483647 : z);
  object.zOrder = static_cast<uint32_t>(z32);
  object.behindDoc = z32 < 0;
  if (object.paragraphRelative && (d->areaKind == 3 || d->areaKind == 4)) {
    // A note's paragraph has its place only when the note is drawn: the
    // object is drawn with it then, not listed for the page; in z order
    // with the paragraph's others when they are held.
    if (!d->rendering || !d->pageEngine) return VK_SUCCESS;
    object.y += DocxText_WrapParagraphTop(d);
    object.paragraphRelative = 0;
    DocxVmlHeldObjects* held = d->heldVml;
    if (held && held->count < kDocxMaxPageObjects) {
      const int status = DocxDrawingObject_AppendToList(d, &object, &held->objects, held->count, VK_SRC);
      if (status != VK_SUCCESS) return status;
      // Counted only after the append has succeeded, so the count never covers an entry that was
      // not stored. Without an open list, or with a full one, the object is drawn at once.
      ++held->count;
      return VK_SUCCESS;
    }
    return DocxVml_DrawDeferred(d, &object, 0);
  }
  if (object.paragraphRelative && DocxDrawing_InBodyTableCell(d)) {
    // A body table cell is measured away from its place: one placed from
    // its paragraph there stands at it, drawn with the cell, not listed.
    if (!d->rendering || !d->pageEngine) return VK_SUCCESS;
    object.y += DocxText_WrapParagraphTop(d);
    object.paragraphRelative = 0;
    return DocxDrawing_DrawWithCell(d, &object, object.y);
  }
  // The object was listed while paginating; listing it again here would draw it twice.
  if (d->rendering) return VK_SUCCESS;
  if (props.wrapSet) {
    object.wrapText = 1;
    object.wrapsText = 1;
    object.wrapsSquare = props.wrapKind == 0;
  }
  // Objects beyond the limit are dropped quietly rather than failing the document.
  if (d->anchoredObjectCount >= kDocxMaxPageObjects) return VK_SUCCESS;
  const int status =
      DocxDrawingObject_AppendToList(d, &object, &d->anchoredObjects, d->anchoredObjectCount, VK_SRC);
  if (status != VK_SUCCESS) return status;
  ++d->anchoredObjectCount;
  return VK_SUCCESS;
}

int WalkElements(Walk& w, pugi::xml_node_struct* first, int32_t count, bool objectOnly) {
  int result = VK_SUCCESS;
  int32_t handled = 0;
  // The count covers elements that are skipped too, so it has to be the number of siblings and not
  // the number of shapes.
  for (pugi::xml_node e(first); e && handled < count; e = e.next_sibling(), ++handled) {
    if (objectOnly && !(Named(e, "v:shape") || Named(e, "v:shapetype") || Named(e, "v:rect"))) continue;
    // Drawing a shape may change the document's background colour; restoring it after each element
    // keeps that from reaching the following shapes and text.
    const int32_t fill = w.d->backgroundColour;
    result = HandleTopLevel(w, e);
    w.d->backgroundColour = fill;
    if (result == kCancelled) return result;
  }
  // A failure other than a cancel does not stop the later elements, and the result of the last one
  // handled decides here. After a success the status callback has the final word, so the caller
  // can still cancel.
  if (result != VK_SUCCESS) return result;
  return DocxCallStatusCallback(w.d->status);
}

int CompareZOrderEntries(const void* a, const void* b) {
  const auto* x = static_cast<const DocxZOrderEntry*>(a);
  const auto* y = static_cast<const DocxZOrderEntry*>(b);
  // Only the low 32 bits count, taken as signed: a z-index of 4294967295 compares as -1 and sorts
  // before 0. Equal values fall back to the element index.
  const auto zx = static_cast<int32_t>(static_cast<uint32_t>(x->zIndex));
  const auto zy = static_cast<int32_t>(static_cast<uint32_t>(y->zIndex));
  if (zx != zy) return zx < zy ? -1 : 1;
  return x->element < y->element ? -1 : x->element > y->element ? 1 : (x < y ? -1 : x > y ? 1 : 0);
}

}  // namespace docx_vml_read_detail

void DocxVml_MapFramePoint(const DocxVmlGroupFrame* frame, double x, double y, double* outX, double* outY) {
  if (!frame || !outX || !outY) return;
  const DocxVmlGroupMapping& m = frame->map;
  // With left 100, width 200, 1000 units across and origin 500, x = 750 maps to 100 + 250 / 1000 *
  // 200 = 150. A coordinate size of 0 puts the point on the corner instead of dividing by it.
  if (m.hasSize && m.hasOrigin) {
    *outX = m.left + (m.coordWidth != 0 ? (x - m.originX) / m.coordWidth * m.width : 0);
    *outY = m.top + (m.coordHeight != 0 ? (y - m.originY) / m.coordHeight * m.height : 0);
    return;
  }
  // The outputs are not written in this case, so callers have to set them beforehand, as ChildBox
  // does with zeros.
  if (m.hasOrigin) return;  // an origin without a size leaves the point unmapped
  *outX = m.left;
  *outY = m.top;
  // Without a coordinate size every point falls on the group's corner; with one but no origin,
  // offsets are scaled from that corner.
  if (!m.hasSize || (x == 0 && y == 0)) return;
  if (x != 0 && m.coordWidth != 0) *outX = m.left + x / m.coordWidth * m.width;
  if (y != 0 && m.coordHeight != 0) *outY = m.top + y / m.coordHeight * m.height;
}

double DocxVml_ScaleFrameLength(const DocxVmlGroupFrame* frame, double length, int32_t horizontal) {
  // Without a coordinate size the length counts as already in page units. A size that is present
  // but 0 gives length 0, as nothing can be scaled by it.
  if (!frame || !frame->map.hasSize) return length;
  const double coord = horizontal ? frame->map.coordWidth : frame->map.coordHeight;
  const double size = horizontal ? frame->map.width : frame->map.height;
  return coord != 0 ? length * size / coord : 0;
}

void DocxVml_ReadGroupFrame(pugi::xml_node_struct* node, double left, double top, double width, double height,
                            DocxVmlGroupFrame* frame) {
  if (!frame) return;
  std::memset(frame, 0, sizeof *frame);
  const pugi::xml_node group(node);
  frame->map.left = left;
  frame->map.top = top;
  frame->map.width = width;
  frame->map.height = height;
  double size[2] = {0, 0}, origin[2] = {0, 0};
  if (group.attribute("coordsize")) {
    DocxVml_ReadNumbers(group.attribute("coordsize").value(), size, 2);
    // Set by the mere presence of the attribute: numbers missing from the list stay 0, and the
    // mapping functions handle 0 separately.
    frame->map.hasSize = 1;
    frame->map.coordWidth = size[0];
    frame->map.coordHeight = size[1];
  }
  if (group.attribute("coordorigin")) {
    DocxVml_ReadNumbers(group.attribute("coordorigin").value(), origin, 2);
    frame->map.hasOrigin = 1;
    // Truncated, and bounded so a hostile origin stays a finite offset.
    auto whole = [](double v) { return v > 1e9 ? 1000000000 : v < -1e9 ? -1000000000 : static_cast<int32_t>(v); };
    // Cut toward zero, so 12.7 becomes 12 and -12.7 becomes -12.
    frame->map.originX = whole(origin[0]);
    frame->map.originY = whole(origin[1]);
  }
  const char* style = group.attribute("style").value();
  const char* z = std::strstr(style, "z-index:");
  // The 8 skips the characters of "z-index:". Text that is not a number reads as 0, which
  // DrawGroup treats like an absent value.
  if (z) frame->zIndex = std::strtoll(z + 8, nullptr, 10);
}

int DocxVml_LayoutGroupTextBoxes(DocxDocument* document, pugi::xml_node_struct* group, DocxFlowContext* flow,
                                 const DocxVmlGroupFrame* frame) {
  using namespace docx_vml_read_detail;
  if (!document || !group || !frame) return VK_ERR_INVALID_PARAMETER;
  int status = VK_SUCCESS;
  int32_t handled = 0;
  for (pugi::xml_node c = pugi::xml_node(group).first_child(); c && handled < kDocxMaxPageObjects;
       c = c.next_sibling(), ++handled) {
    if (!(Named(c, "v:shape") || Named(c, "v:rect") || Named(c, "v:roundrect"))) continue;
    const pugi::xml_node textBox = c.child("v:textbox");
    const pugi::xml_node content = textBox.child("w:txbxContent");
    // The link to the next box is read from the text box's style, so without a style, or without
    // content to pass on, there is nothing to measure.
    if (!content.first_child() || !textBox.attribute("style").value()[0]) continue;
    const VmlBox box = ChildBox(document, c, frame);
    DrawingContext context(box);
    DocxFlowContext* useFlow = flow ? flow : &context.flow;
    DocxVmlShapeProps own;
    DocxVmlShapeProps::Init(&own);
    status = DocxVml_ParseStyle(document, useFlow, textBox.attribute("style").value(), textBox.internal_object(), &own,
                                1, nullptr);
    if (status != VK_SUCCESS) break;
    // Only a box handing its text on; vertical flows measure their own way.
    if (!own.nextTextBox[0] || own.layoutFlow == 1 || own.layoutFlow == 2) continue;
    if (!(box.width > 0) || !(box.height > 0)) continue;
    DocxVmlInsets insets;
    DocxVml_ReadInsets(document, textBox.attribute("inset") ? textBox.attribute("inset").value() : nullptr, &insets);
    DocxVmlShapeProps props;
    ReadStyle(document, c, &props);
    // The style's size is in group units; the measuring needs the size on the page, so the mapped
    // box replaces it.
    props.width = box.width;
    props.height = box.height;
    double measured = 0;
    // The text width is the box width less the left and right insets. The chain is followed by
    // name: own.nextTextBox tells where the overflow goes.
    status = document->LayoutTextBoxContent(content.first_child().internal_object(), useFlow, &props, own.nextTextBox,
                                            &measured, box.width - insets.left - insets.right, 1, nullptr, &insets);
    if (status != VK_SUCCESS) break;
  }
  return status;
}

int DocxVml_ParseShapes(void*, DocxDocument* document, pugi::xml_node_struct* first, DocxFlowContext* flow,
                        int32_t count, int32_t fitText, int32_t rotateBox) {
  using namespace docx_vml_read_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!first || count <= 0) return VK_SUCCESS;
  const DocxPart* story = Story(document);
  // Types are gathered before the walk because a shape looks its type up at the moment it is
  // drawn.
  if (story) DocxVml_CollectPartShapeTypes(document, story->xmlPart);
  Walk w{document, flow, 0, fitText, rotateBox};
  return WalkElements(w, first, count, false);
}

int DocxVml_ParseShape(void*, DocxDocument* document, pugi::xml_node_struct* first, DocxFlowContext* flow,
                       int32_t count) {
  using namespace docx_vml_read_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!first || count <= 0) return VK_SUCCESS;
  const DocxPart* story = Story(document);
  if (story) DocxVml_CollectPartShapeTypes(document, story->xmlPart);
  Walk w{document, flow, 0, 0, 0};
  return WalkElements(w, first, count, true);
}

void DocxVml_SortZOrder(DocxZOrderEntry* entries, int32_t count) {
  if (!entries || count <= 1) return;
  std::qsort(entries, static_cast<size_t>(count), sizeof *entries, docx_vml_read_detail::CompareZOrderEntries);
}

int DocxVml_ParsePict(DocxDocument* document, DocxFlowContext* flow, DocxZOrderEntry* entries, int32_t count) {
  using namespace docx_vml_read_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!entries || count <= 0) return VK_SUCCESS;
  DocxVml_SortZOrder(entries, count);
  const double savedY = document->y;
  const int32_t savedElement = document->currentElementIndex;
  // Only items within the element range of the current page are drawn; a last element of 0 sets no
  // upper limit.
  const int32_t firstElement = document->resumeState.firstElement;
  const int32_t lastElement = document->resumeState.lastElement;
  int status = VK_SUCCESS;
  for (int32_t i = 0; i < count; ++i) {
    const DocxZOrderEntry& entry = entries[i];
    // Every item starts from the same height, so one that moves y while drawing does not push the
    // next one down.
    document->y = savedY;
    if (entry.element < firstElement || (lastElement != 0 && entry.element > lastElement)) continue;
    const pugi::xml_node node(entry.node);
    if (!node) continue;
    document->currentElementIndex = entry.element;
    if (Named(node, "w:pict")) {
      const auto children = static_cast<int32_t>(std::distance(node.begin(), node.end()));
      status = DocxVml_ParseShapes(nullptr, document, node.first_child().internal_object(), flow, children,
                                   entry.fitText, entry.rotateBox);
    } else if (Named(node, "w:r")) {
      status = DocxParser_ParseRun(document, node.first_child().internal_object(), flow, document->currentRun, 0);
    } else if (Named(node, "v:group") && entry.zIndex >= 0) {
      DocxVmlShapeProps props;
      ReadStyle(document, node, &props);
      Walk w{document, flow, 0, entry.fitText, entry.rotateBox};
      DocxDrawingObject object;
      std::memset(&object, 0, sizeof object);
      object.width = props.width;
      object.height = props.height;
      PlaceFloating(document, props, &object);
      status = DrawElement(w, node, VmlBox{object.x, object.y, props.width, props.height}, nullptr);
    }
    document->currentElementIndex = savedElement;
    // Leaving here is safe for the saved state: the element index is already back, and y is
    // restored after the loop.
    if (status == kCancelled) break;
  }
  document->y = savedY;
  return status == kCancelled ? status : VK_SUCCESS;
}

void DocxVml_PlaceAreaObjects(DocxDocument* document, int32_t first, double areaTop) {
  if (!document || !document->anchoredObjects || !std::isfinite(areaTop)) return;
  for (int32_t i = first < 0 ? 0 : first; i < document->anchoredObjectCount; ++i) {
    DocxDrawingObject& object = document->anchoredObjects[i];
    if (!object.areaRelative) continue;
    object.y += areaTop;
    // Clearing the flag makes the move happen once: an object 25 below the area's top goes to 725
    // for a top of 700, and a second call passes it over.
    object.areaRelative = 0;
  }
}

int DocxVml_DrawDeferred(DocxDocument* document, const DocxDrawingObject* object, int32_t) {
  using namespace docx_vml_read_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node anchor(object->vmlAnchor);
  if (!anchor) return VK_SUCCESS;
  const double savedX = document->x, savedY = document->y;
  Walk w{document, nullptr, 0, object->vmlFitText, object->vmlRotateBox};
  // The stored box is used as it stands, so by now it has to be in page coordinates; only the
  // shape's look is read again from the XML.
  const int status = DrawElement(w, anchor, VmlBox{object->x, object->y, object->width, object->height}, nullptr);
  document->x = savedX;
  document->y = savedY;
  return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

void DocxVml_BeginHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held) {
  if (!document || !held) return;
  held->objects = nullptr;
  held->count = 0;
  // The lists form a stack through this pointer, with the caller's records as its links. A record
  // must stay in place until its End call.
  held->outer = document->heldVml;
  document->heldVml = held;
}

int DocxVml_DrawHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held, int32_t front) {
  if (!document || !held) return VK_ERR_INVALID_PARAMETER;
  if (!held->objects || held->count <= 0) return VK_SUCCESS;
  // Drawing may meet VML of its own (a text box's story): that is not held
  // here, nor is it drawn while this list is walked.
  DocxVmlHeldObjects* const saved = document->heldVml;
  document->heldVml = held->outer;
  auto zOf = [](const DocxDrawingObject& o) { return static_cast<int32_t>(o.zOrder); };
  // Insertion order of the layer's indexes by z, stable (equal z in document order).
  auto* order = static_cast<int32_t*>(V_LocalAlloc(static_cast<size_t>(held->count), sizeof(int32_t), VK_SRC));
  if (!order) {
    document->heldVml = saved;
    return VK_ERR_NO_MEMORY;
  }
  int32_t n = 0;
  for (int32_t i = 0; i < held->count; ++i) {
    // Negative z belongs to the layer behind the text and the rest to the front one, so a call for
    // each layer draws every held object exactly once.
    if ((zOf(held->objects[i]) < 0) != (front == 0)) continue;
    int32_t at = n++;
    // Strictly greater keeps equal values in order. With z 5, -1, 5, 2 and front 1, the indexes
    // become 0, then 0 2, then 3 0 2.
    while (at > 0 && zOf(held->objects[order[at - 1]]) > zOf(held->objects[i])) {
      order[at] = order[at - 1];
      --at;
    }
    order[at] = i;
  }
  int status = VK_SUCCESS;
  for (int32_t k = 0; k < n && status != VK_ERR_USER_ABORT && status != VK_ERR_NO_MEMORY; ++k)
    status = DocxVml_DrawDeferred(document, &held->objects[order[k]], 0);
  V_LocalFree(order, VK_SRC);
  document->heldVml = saved;
  return status == VK_ERR_USER_ABORT || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

void DocxVml_EndHeldObjects(DocxDocument* document, DocxVmlHeldObjects* held) {
  if (!document || !held) return;
  // Unlinks the record only when it is the innermost one. The list is freed in either case, and
  // clearing the fields leaves nothing for a second call to free.
  if (document->heldVml == held) document->heldVml = held->outer;
  if (held->objects) V_LocalFree(held->objects, VK_SRC);
  held->objects = nullptr;
  held->count = 0;
}

int32_t DocxVml_TextBoxRect(DocxDocument* document, const char* rect, const DocxVmlFormula* formulas,
                            int32_t formulaCount, double coordWidth, double coordHeight, double* box) {
  if (!document || !rect || !rect[0] || !box || !(coordWidth > 0) || !(coordHeight > 0)) return 0;
  // Only the first of several rectangles (";" separated) is used.
  int32_t length = 0;
  while (rect[length] && rect[length] != ';' && length < kDocxVmlPathTextCapacity) ++length;
  double v[4] = {0, 0, 0, 0};
  DocxVml_ReadPathParams(document, rect, length, 0, 4, v, formulas, formulaCount);
  // Four zeros count as no rectangle, and box is not written until all values have passed the
  // tests.
  if (v[0] == 0 && v[1] == 0 && v[2] == 0 && v[3] == 0) return 0;
  for (double value : v)
    if (!std::isfinite(value)) return 0;
  const double sx = box[2] / coordWidth, sy = box[3] / coordHeight;
  // The smaller value of each pair is the corner, so swapped edges still work. For a box of 200 by
  // 100 over 21600 by 21600, "5400,5400,16200,16200" moves the corner by (50, 25) and leaves 100
  // by 50.
  const double x = box[0] + (v[2] < v[0] ? v[2] : v[0]) * sx, y = box[1] + (v[3] < v[1] ? v[3] : v[1]) * sy;
  box[0] = x;
  box[1] = y;
  box[2] = std::fabs(v[2] - v[0]) * sx;
  box[3] = std::fabs(v[3] - v[1]) * sy;
  return 1;
}

void DocxVml_FitExactLine(const DocxParaProps* para, DocxDrawingObject* object, double resolution) {
  // Only an object taller than the exact line is cut (its top): a shorter
  // one keeps its size, and a height of 0 is left alone.
  if (!para || !object || para->lineRule != kDocxExactLineRule || para->line <= 0) return;
  // The line height is in twentieths of a point, 1440 to the inch: 240 at a resolution of 96 makes
  // 16.
  DocxDrawing_CutToExactLine(object, para->line * resolution / 1440.0);
}

int DocxVml_DrawInline(DocxDocument* document, const DocxDrawingObject* object, double x, double y) {
  using namespace docx_vml_read_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node anchor(object->vmlAnchor);
  if (!anchor || !document->pageEngine) return VK_SUCCESS;
  Walk w{document, nullptr, 0, object->vmlFitText, object->vmlRotateBox};
  int status;
  if (object->cropSet && object->cropTop > 0 && object->cropTop < 1) {
    // Cut to an exact line: the whole object drawn, its top part clipped
    // away within the clip already set (a frame's, a cell's), which stays.
    const double full = object->height / (1 - object->cropTop);
    const vkdrw::RectD clip{x, y, object->width, object->height};
    vkdrw::Engine* engine = document->pageEngine;
    const uint64_t saved = engine->SaveState();
    if (!saved) return VK_ERR_NO_MEMORY;
    engine->SetClipRect(&clip, vkdrw::CombineIntersect);
    status = DrawElement(w, anchor, VmlBox{x, y - (full - object->height), object->width, full}, nullptr);
    // Restored whatever the drawing returned, so the narrowed clip does not reach the rest of the
    // line.
    engine->RestoreState(saved);
  } else {
    status = DrawElement(w, anchor, VmlBox{x, y, object->width, object->height}, nullptr);
  }
  return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}
