// The w:drawing walk of the layout: inline objects join their text line,
// anchored ones are placed while paginating and listed on their page, and
// with the document builder bound pictures go to it instead.
#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "DocBuilder.h"
#include "DocxConv.h"
#include "DocxDiagram.h"
#include "DocxDrawing.h"
#include "DocxDrawingColor.h"
#include "DocxDrawingObject.h"
#include "DocxVmlRead.h"
#include "DocxImage.h"
#include "DocxLayout.h"
#include "DocxSection.h"
#include "DocxStructs.h"
#include "DocxText.h"
#include "DocxValueTables.h"
#include "DocxWrapArea.h"
#include "DocxXml.h"
#include "DrawPicture.h"
#include "OfficeDrawingML.h"
#include "ChartDraw.h"
#include "ChartModel.h"
#include "vkkrn.h"
#include "vkmatrix.h"
#include "vkbitmap.h"
#include "vkstatus.h"

namespace docx_drawing_parse_detail {

constexpr int kCancelled = -100;

bool Named(const pugi::xml_node& node, const char* name) { return std::strcmp(node.name(), name) == 0; }

// Degrees of an a:xfrm rot (60000ths), folded into one turn.
double RotationDegrees(const char* text) {
  if (!text || !*text) return 0;
  long long value = std::strtoll(text, nullptr, 10) % 21600000LL;
  if (value < 0) value += 21600000LL;
  return static_cast<double>(value) / 60000.0;
}

// A fraction of thousandths of a percent, bounded so hostile values stay finite.
float Fraction(const pugi::xml_attribute& attribute) {
  if (!attribute) return 0;
  long long value = std::strtoll(attribute.value(), nullptr, 10);
  if (value > 10000000LL) value = 10000000LL;
  if (value < -10000000LL) value = -10000000LL;
  return static_cast<float>(static_cast<double>(value) / 100000.0);
}

const DocxPart* StoryPart(const DocxDocument* d, int32_t kind) {
  const DocxPart* part = nullptr;
  switch (kind) {
    case 1: part = d->currentHeader; break;
    case 2: part = d->currentFooter; break;
    case 3: part = d->footnotesPart; break;
    case 4: part = d->endnotesPart; break;
    default: break;
  }
  return part ? part : d->mainPart;
}

void ReadPicture(DocxDocument* d, const pugi::xml_node& picture, DocxDrawingObject* object) {
  const pugi::xml_node blipFill = picture.child("pic:blipFill");
  const pugi::xml_node blip = blipFill.child("a:blip");
  DocxConv_CopyBounded(object->imageRelId, sizeof object->imageRelId, blip.attribute("r:embed").value());
  if (const pugi::xml_node duotone = blip.child("a:duotone"))
    DocxDrawing_ReadDuotone(d, duotone.internal_object(), object);
  if (const pugi::xml_node lum = blip.child("a:lum")) {
    object->brightness = Fraction(lum.attribute("bright")) * 930.0;
    object->contrast = Fraction(lum.attribute("contrast")) * 1000.0;
  }
  if (const pugi::xml_node crop = blipFill.child("a:srcRect")) {
    object->cropSet = crop.attribute("l") || crop.attribute("t") || crop.attribute("r") || crop.attribute("b");
    object->cropLeft = Fraction(crop.attribute("l"));
    object->cropTop = Fraction(crop.attribute("t"));
    object->cropRight = Fraction(crop.attribute("r"));
    object->cropBottom = Fraction(crop.attribute("b"));
  }
  const pugi::xml_node shapeProps = picture.child("pic:spPr");
  if (const pugi::xml_node xfrm = shapeProps.child("a:xfrm")) {
    object->rotation = RotationDegrees(xfrm.attribute("rot").value());
    object->flipH = xfrm.attribute("flipH").as_bool();
    object->flipV = xfrm.attribute("flipV").as_bool();
  }
  if (const pugi::xml_node line = shapeProps.child("a:ln")) {
    if (const pugi::xml_node fill = line.child("a:solidFill")) {
      object->outlineSet = 1;
      const pugi::xml_attribute w = line.attribute("w");
      object->outlineWidth = w ? static_cast<double>(DocxDrawing_ReadEmu(w.value())) / 12700.0 * d->resolution / 72.0
                               : 1.56;
      // Wider than an inch is no outline a page can show.
      if (object->outlineWidth > d->resolution) object->outlineWidth = d->resolution;
      object->outlineColor = DocxDrawing_ReadColor(d, fill.internal_object(), 0xFF000000u);
    }
  }
  object->hasEffects = shapeProps.child("a:effectLst") ? 1 : 0;
}

// Effect extents of the object: left, top, right, bottom pixels (0 unless
// the shape holds effects).
void EffectExtents(const DocxDocument* d, const pugi::xml_node& owner, const DocxDrawingObject* object,
                   double out[4]) {
  out[0] = out[1] = out[2] = out[3] = 0;
  const pugi::xml_node extent = owner.child("wp:effectExtent");
  if (!extent || !object->hasEffects) return;
  const char* names[4] = {"l", "t", "r", "b"};
  for (int i = 0; i < 4; ++i) {
    long long value = std::strtoll(extent.attribute(names[i]).value(), nullptr, 10);
    if (value < 0) value = 0;
    if (value > 0x7FFFFFFF) value = 0x7FFFFFFF;
    out[i] = Docx_EmuToPixels(value, d->resolution);
  }
}

// The builder receives the package part's bytes as they are, or, for a
// cropped, flipped or turned raster picture, the picture rendered so.
int EmitChart(DocxDocument* d, const DocxDrawingObject* object, int32_t anchored);

// The builder's position of an anchored object: its offsets without the
// reference's base that the position readers added.
void ExportAnchoredPosition(const DocxDocument* d, const DocxDrawingObject* object, DocBuilderImage* image) {
  const double left = DocxSection_LeftMargin(d, d->currentSection);
  const double baseX = object->relativeFromH == 0 ? left : object->relativeFromH == 2 ? left + d->columnOffsetX : 0;
  const double baseY = object->relativeFromV == 0 ? d->headerBlockHeight : 0;
  DocxDrawing_ExportPositionX(d, object, image, object->x - baseX);
  DocxDrawing_ExportPositionY(d, object, image, object->y - baseY);
}

int EmitPicture(DocxDocument* d, const DocxDrawingObject* object, int32_t anchored) {
  if (object->isChart) return EmitChart(d, object, anchored);
  if (!object->imageRelId[0] || object->isShape) return VK_SUCCESS;
  const DocxPart* story = StoryPart(d, d->areaKind);
  uint8_t* bytes = nullptr;
  uint32_t size = 0;
  const int read = DocxXml_ReadRelatedPartBytes(d, story, object->imageRelId, &bytes, &size);
  if (read != VK_SUCCESS || !bytes || size == 0) {
    V_LocalFree(bytes, VK_SRC);
    return read == VK_ERR_NO_MEMORY ? read : VK_SUCCESS;
  }
  DocBuilderImage image;
  std::memset(&image, 0, sizeof image);
  image.width = object->width / kDocxLayoutDpi;
  image.height = object->height / kDocxLayoutDpi;
  image.anchored = anchored;
  image.bytes = bytes;
  image.size = size;
  DrawPictureInfo rendered;
  std::memset(&rendered, 0, sizeof rendered);
  const int status = DocxDrawing_RenderForBuilder(d, object, bytes, size, &rendered);
  if (status != VK_SUCCESS) {
    V_LocalFree(bytes, VK_SRC);
    // Nothing kept of the picture, or nothing decodable: left out.
    return status == 0 ? VK_SUCCESS : status;
  }
  if (rendered.handle) {
    image.bytes = static_cast<const uint8_t*>(WinGlobalLock(rendered.handle));
    image.size = rendered.dataSize;
    if (object->rotation != 0) {
      image.width = rendered.width;
      image.height = rendered.height;
    }
  }
  if (anchored) ExportAnchoredPosition(d, object, &image);
  const int added = image.bytes ? d->builder->AddImage(&image) : VK_SUCCESS;
  DrawObjs_FreePictureHandle(&rendered);
  V_LocalFree(bytes, VK_SRC);
  return added;
}

// The picture's a:hlinkClick (in wp:docPr) to the builder before the picture.
int EmitPictureLink(DocxDocument* d, const pugi::xml_node& owner) {
  const pugi::xml_node link = owner.child("wp:docPr").child("a:hlinkClick");
  if (!link || !link.attribute("r:id")) return VK_SUCCESS;
  return DocxDrawing_ExportHyperlink(d, link.internal_object());
}

// Text-box content wider or taller than this (pixels) is a file-given size,
// not a box a page can show: it is not laid out.
constexpr double kMaxTextBoxSide = 1e5;

// Pictures of shape fills come from the story part; the paragraphs of text
// boxes go through the document's text-box layout at the renderer's box.
class DocxShapeHost : public OfficeDmlHost {
 public:
  DocxShapeHost(DocxDocument* document, const DocxPart* story) : document_(document), story_(story) {}
  int32_t LoadPicture(const char* id, BITMAPHANDLE* bitmap, int32_t, int32_t) override {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    DocxConv_CopyBounded(object.imageRelId, sizeof object.imageRelId, id);
    DocxImageSource source;
    const int status = DocxDrawing_LoadPicture(document_, story_, &object, &source);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_ERR_FORMAT;
    std::memcpy(bitmap, &source.bitmap, sizeof *bitmap);
    return VK_SUCCESS;
  }
  int32_t MeasureTextBox(pugi::xml_node first, double width, double* height) override {
    return DocxDrawing_MeasureTextBox(document_, first.internal_object(), width, height);
  }
  int32_t DrawTextBox(pugi::xml_node first, uint32_t, double x, double y, double width, double) override {
    // Runs carry their own colours; the box's clip is the renderer's.
    if (!first || !(width > 0) || width > kMaxTextBoxSide) return VK_SUCCESS;
    if (!std::isfinite(x) || !std::isfinite(y)) return VK_SUCCESS;
    return document_->LayoutContentAt(first.internal_object(), nullptr, x, y, width);
  }

 private:
  DocxDocument* document_;
  const DocxPart* story_;
};

// a:themeElements of the main part's theme relationship, or an empty node.
pugi::xml_node ThemeElementsOf(DocxDocument* d) {
  const DocxPart* main = d->mainPart;
  if (!main || !main->relsPath[0]) return pugi::xml_node();
  DocxXmlPart* rels = main->relsPart ? main->relsPart : Docx_GetPart(d, main->relsPath);
  if (!rels || !rels->xml) return pugi::xml_node();
  for (pugi::xml_node entry = rels->xml->child("Relationships").child("Relationship"); entry;
       entry = entry.next_sibling("Relationship")) {
    const char* type = entry.attribute("Type").value();
    const size_t length = std::strlen(type);
    if (length < 6 || std::strcmp(type + length - 6, "/theme") != 0) continue;
    if (std::strcmp(entry.attribute("TargetMode").value(), "External") == 0) break;
    char path[kDocxPathCapacity];
    if (!Docx_JoinPackagePath(main->folder, entry.attribute("Target").value(), path, sizeof path)) break;
    DocxXmlPart* theme = Docx_GetPart(d, path);
    if (!theme || !theme->xml) break;
    return theme->xml->child("a:theme").child("a:themeElements");
  }
  return pugi::xml_node();
}

// A wps:wsp, wpg:wgp or wpc:wpc through the DrawingML renderer in the box.
int DrawShape(DocxDocument* d, const DocxDrawingObject* object, double x, double y) {
  // A straight line shape has no extent across it: one side of 0 is drawn.
  if (!object->graphicNode || !d->pageEngine || !(object->width >= 0) || !(object->height >= 0) ||
      !(object->width > 0 || object->height > 0))
    return VK_SUCCESS;
  // Shapes far larger than any page are file-given sizes, not drawings.
  if (object->width > 1e5 || object->height > 1e5) return VK_SUCCESS;
  DocxShapeHost host(d, StoryPart(d, object->storyKind));
  OfficeDmlGraphic graphic{};
  std::strcpy(graphic.shapePrefix, "wps");
  std::strcpy(graphic.groupPrefix, "wpg");
  std::strcpy(graphic.canvasPrefix, "wpc");
  std::strcpy(graphic.contentPrefix, "w");
  graphic.colorMapping = pugi::xml_node(d->colourSchemeMapping);
  // The page engine maps layout units to the output resolution: rotations
  // turn about centres at that resolution.
  graphic.layoutDpi = static_cast<int32_t>(d->resolution);
  graphic.deviceDpi = d->outputResolution > 0 ? static_cast<int32_t>(d->outputResolution) : graphic.layoutDpi;
  graphic.engine = d->pageEngine;
  graphic.host = &host;
  const pugi::xml_node node(object->graphicNode);
  // A diagram: the theme here, its drawing part's shapes there.
  const bool diagram = Named(node, "dgm:relIds");
  int status = OfficeDrawingML_ReadGraphic(&graphic, diagram ? pugi::xml_node() : node, ThemeElementsOf(d));
  if (status == 1 && diagram) {
    status = DocxDiagram_Draw(d, &graphic, StoryPart(d, object->storyKind), object->graphicNode, x, y);
  } else if (status == 1) {
    const OfficeDmlBounds bounds{x, y, object->width, object->height};
    status = OfficeDrawingML_DrawGraphic(&graphic, bounds);
  }
  OfficeDrawingML_FreeGraphic(&graphic);
  // A shape the renderer cannot read is left out; a stop is passed up.
  return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

const char* LocalName(const char* name) {
  const char* colon = std::strchr(name, ':');
  return colon ? colon + 1 : name;
}

// The c:chartSpace of the object's chart part, or an empty node for a part
// that is missing, external or no chart space.
pugi::xml_node ChartSpaceOf(DocxDocument* d, const DocxDrawingObject* object) {
  if (!object->chartRelId[0]) return pugi::xml_node();
  const DocxPart* story = StoryPart(d, object->storyKind);
  const pugi::xml_node entry(DocxDrawing_FindRelationship(d, story, object->chartRelId));
  if (!entry || std::strcmp(entry.attribute("TargetMode").value(), "External") == 0) return pugi::xml_node();
  char path[kDocxPathCapacity];
  if (!Docx_JoinPackagePath(story->folder, entry.attribute("Target").value(), path, sizeof path))
    return pugi::xml_node();
  DocxXmlPart* part = Docx_GetPart(d, path);
  if (!part || !part->xml) return pugi::xml_node();
  const pugi::xml_node space = part->xml->document_element();
  return std::strcmp(LocalName(space.name()), "chartSpace") == 0 ? space : pugi::xml_node();
}

// Radar charts are counted as charts but not drawn.
bool IsRadarChart(const pugi::xml_node& space) {
  for (pugi::xml_node chart = space.first_child(); chart; chart = chart.next_sibling()) {
    if (std::strcmp(LocalName(chart.name()), "chart") != 0) continue;
    for (pugi::xml_node area = chart.first_child(); area; area = area.next_sibling()) {
      if (std::strcmp(LocalName(area.name()), "plotArea") != 0) continue;
      for (pugi::xml_node kind = area.first_child(); kind; kind = kind.next_sibling())
        if (std::strcmp(LocalName(kind.name()), "radarChart") == 0) return true;
    }
  }
  return false;
}

// The chart part drawn by the chart renderer into the object's box.
int DrawChart(DocxDocument* d, const DocxDrawingObject* object, double x, double y) {
  if (!d->pageEngine || !(object->width > 0) || !(object->height > 0)) return VK_SUCCESS;
  if (object->width > 1e5 || object->height > 1e5) return VK_SUCCESS;
  const pugi::xml_node space = ChartSpaceOf(d, object);
  if (!space || IsRadarChart(space)) return VK_SUCCESS;
  ChartDrawContext context = {};
  context.theme = ThemeElementsOf(d).internal_object();
  context.scale = 1;
  context.dpi = static_cast<uint32_t>(d->resolution);
  // Texts are measured on the page's own engine: the shared one serves
  // other pages at the same time.
  context.measureEngine = d->pageEngine;
  const ChartRect target{x, y, object->width, object->height};
  const int status = Chart_RenderChartSpace(&context, d->pageEngine, space, &target);
  return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
}

// The off-screen chart bitmap's longest side: a file-given extent of any
// size renders into at most this, scaled down.
constexpr double kMaxChartBitmapSide = 4096;

// A chart to the builder as a PNG of the chart renderer's drawing, drawn at
// twice the layout's resolution on a white bitmap.
int EmitChart(DocxDocument* d, const DocxDrawingObject* object, int32_t anchored) {
  if (!(object->width > 0) || !(object->height > 0) || !d->getService) return VK_SUCCESS;
  const pugi::xml_node space = ChartSpaceOf(d, object);
  if (!space || IsRadarChart(space)) return VK_SUCCESS;
  const double side = std::fmax((object->width + 10) * 2, (object->height + 10) * 2);
  const double fit = side > kMaxChartBitmapSide ? kMaxChartBitmapSide / side : 1.0;
  const int32_t bw = static_cast<int32_t>((object->width + 10) * 2 * fit);
  const int32_t bh = static_cast<int32_t>((object->height + 10) * 2 * fit);
  if (bw < 1 || bh < 1) return VK_SUCCESS;
  BITMAPHANDLE* kept = nullptr;
  int status = DocxDrawing_ChartBitmap(d, bw, bh, &kept);
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  BITMAPHANDLE& bitmap = *kept;
  vkdrw::Engine* engine = nullptr;
  status = DrawObjs_CreateBitmapEngine2x(&engine, nullptr, &bitmap);
  if (status != VK_SUCCESS) return VK_SUCCESS;
  if (fit < 1) {
    vkdrw::Matrix m{};
    engine->GetTransform(&m);
    V_Matrix_Scale(&m, fit, fit);
    engine->SetTransform(&m);
  }
  ChartDrawContext context = {};
  context.theme = ThemeElementsOf(d).internal_object();
  context.scale = 1;
  context.dpi = static_cast<uint32_t>(kDocxLayoutDpi);
  context.measureEngine = engine;
  const ChartRect target{0, 0, object->width, object->height};
  status = Chart_RenderChartSpace(&context, engine, space, &target);
  DrawPictureInfo info;
  std::memset(&info, 0, sizeof info);
  info.resolution = kDocxLayoutDpi;
  info.width = object->width / kDocxLayoutDpi;
  info.height = object->height / kDocxLayoutDpi;
  if (status == VK_SUCCESS || status == 1)
    status = DrawObjs_PictureBitmapToHandle(&engine, &bitmap, nullptr, d->getService, &info);
  DrawObjs_DestroyBitmapEngine(&engine, nullptr);  // the bitmap is kept
  if (status != VK_SUCCESS || !info.handle) {
    DrawObjs_FreePictureHandle(&info);
    // A chart that cannot be drawn is left out; a stop is passed up.
    return status == kCancelled || status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  }
  DocBuilderImage image;
  std::memset(&image, 0, sizeof image);
  image.width = object->width / kDocxLayoutDpi;
  image.height = object->height / kDocxLayoutDpi;
  image.anchored = anchored;
  image.bytes = static_cast<const uint8_t*>(WinGlobalLock(info.handle));
  image.size = info.dataSize;
  if (anchored) ExportAnchoredPosition(d, object, &image);
  status = image.bytes ? d->builder->AddImage(&image) : VK_SUCCESS;
  DrawObjs_FreePictureHandle(&info);
  return status;
}

}  // namespace docx_drawing_parse_detail

int DocxDrawing_ChartBitmap(DocxDocument* document, int32_t width, int32_t height, BITMAPHANDLE** out) {
  if (out) *out = nullptr;
  if (!document || !out || width < 1 || height < 1) return VK_ERR_INVALID_PARAMETER;
  // One bitmap serves the document's charts: a chart of the size of the one
  // before draws into it again.
  if (!document->chartBitmap) {
    document->chartBitmap = static_cast<BITMAPHANDLE*>(V_LocalAllocInit(1, sizeof(BITMAPHANDLE), VK_SRC));
    if (!document->chartBitmap) return VK_ERR_NO_MEMORY;
  }
  BITMAPHANDLE& bitmap = *document->chartBitmap;
  if ((bitmap.Flags & VK_BMF_ALLOCATED) && (bitmap.Width != width || bitmap.Height != height)) V_FreeBitmap(&bitmap);
  if (!(bitmap.Flags & VK_BMF_ALLOCATED)) {
    std::memset(&bitmap, 0, sizeof bitmap);
    const int status = V_CreateBitmap(&bitmap, sizeof bitmap, VK_MEMORY_CONVENTIONAL, width, height, 32, VK_ORDER_BGR,
                                      nullptr, 1, nullptr, 0);
    if (status != VK_SUCCESS) return status;
  }
  const int status = V_FillBitmap(&bitmap, 0xFFFFFFFFu);
  if (status != VK_SUCCESS) return status;
  *out = &bitmap;
  return VK_SUCCESS;
}

void DocxDrawing_CutToExactLine(DocxDrawingObject* object, double lineHeight) {
  if (!object || !(object->height > 0) || !(lineHeight > 0) || lineHeight >= object->height) return;
  const double kept = object->cropSet ? 1.0 - object->cropTop - object->cropBottom : 1.0;
  object->cropTop = static_cast<float>((object->cropSet ? object->cropTop : 0) +
                                       kept * (object->height - lineHeight) / object->height);
  object->cropSet = 1;
  object->height = lineHeight;
}

double DocxDrawing_OutlineAllowance(const DocxDrawingObject* object, double resolution) {
  if (!object || !object->outlineSet) return 0;
  const double point = resolution / 72.0;
  const double w = object->outlineWidth;
  if (w <= 2 * point) return 3.5 * point;
  return std::ceil(w / (2 * point)) * 1.75 * point;
}

int DocxDrawing_MeasureTextBox(DocxDocument* document, pugi::xml_node_struct* first, double width, double* height) {
  using namespace docx_drawing_parse_detail;
  if (!document || !height) return VK_ERR_INVALID_PARAMETER;
  *height = 0;
  if (!first || !(width > 0) || width > kMaxTextBoxSide) return VK_SUCCESS;
  const int32_t status =
      document->LayoutTextBoxContent(first, nullptr, nullptr, nullptr, height, width, 1, nullptr, nullptr);
  if (!std::isfinite(*height) || *height < 0) *height = 0;
  return status;
}

int DocxDrawing_FitShapeToText(DocxDocument* document, pugi::xml_node_struct* shapeNode, DocxDrawingObject* object) {
  using namespace docx_drawing_parse_detail;
  if (!document || !shapeNode || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node shape(shapeNode);
  const pugi::xml_node bodyPr = shape.child("wps:bodyPr");
  const pugi::xml_node content = shape.child("wps:txbx").child("w:txbxContent");
  // The builder takes no shapes, so nothing there needs their size.
  if (!bodyPr.child("a:spAutoFit") || bodyPr.child("a:normAutofit") || !content.first_child() || document->builder)
    return VK_SUCCESS;
  OfficeDmlBodyProps body{};
  OfficeDrawingML_ReadBodyProps(&body, bodyPr);
  const double r = document->resolution > 0 ? document->resolution : kDocxLayoutDpi;
  const double left = Docx_EmuToPixels(body.leftInset, r), right = Docx_EmuToPixels(body.rightInset, r);
  const double top = Docx_EmuToPixels(body.topInset, r), bottom = Docx_EmuToPixels(body.bottomInset, r);
  const bool vertical = body.vert == kOfficeDmlVert || body.vert == kOfficeDmlVert270;
  // Measured at the width the renderer lays the text out at: inside the insets.
  const double width = vertical ? object->height - top - bottom : object->width - left - right;
  double measured = 0;
  const int status = DocxDrawing_MeasureTextBox(document, content.first_child().internal_object(), width, &measured);
  if (status != VK_SUCCESS) return status;
  if (!(measured > 0)) return VK_SUCCESS;
  if (vertical)
    object->width = left + measured + right;
  else
    object->height = top + measured + bottom;
  return VK_SUCCESS;
}

int DocxDrawing_ParseGraphicData(DocxDocument* document, pugi::xml_node_struct* graphicData,
                                 DocxDrawingObject* object) {
  using namespace docx_drawing_parse_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node data(graphicData);
  for (pugi::xml_node child = data.first_child(); child; child = child.next_sibling()) {
    if (Named(child, "pic:pic")) {
      ReadPicture(document, child, object);
      object->graphicNode = child.internal_object();
      break;
    }
    if (Named(child, "c:chart")) {
      object->isChart = 1;
      DocxConv_CopyBounded(object->chartRelId, sizeof object->chartRelId, child.attribute("r:id").value());
      object->graphicNode = child.internal_object();
      break;
    }
    if (Named(child, "wps:wsp") || Named(child, "wpg:wgp") || Named(child, "wpc:wpc") ||
        Named(child, "dgm:relIds")) {
      object->isShape = 1;
      object->graphicNode = child.internal_object();
      if (Named(child, "wps:wsp")) return DocxDrawing_FitShapeToText(document, child.internal_object(), object);
      break;
    }
  }
  return VK_SUCCESS;
}

namespace docx_drawing_parse_detail {

int ReadGraphic(DocxDocument* d, const pugi::xml_node& owner, DocxDrawingObject* object) {
  const pugi::xml_node data = owner.child("a:graphic").child("a:graphicData");
  if (!data) return VK_SUCCESS;
  return DocxDrawing_ParseGraphicData(d, data.internal_object(), object);
}

void ReadSize(DocxDocument* d, const pugi::xml_node& owner, DocxDrawingObject* object) {
  if (const pugi::xml_node extent = owner.child("wp:extent"))
    DocxDrawing_ReadExtent(d, extent.internal_object(), object);
  if (const pugi::xml_node rel = owner.child("wp14:sizeRelH"))
    DocxDrawing_ReadRelativeWidth(d, rel.internal_object(), object);
  if (const pugi::xml_node rel = owner.child("wp14:sizeRelV"))
    DocxDrawing_ReadRelativeHeight(d, rel.internal_object(), object);
}

// The rectangle text keeps clear of: the object's box (narrowed by a wrap
// polygon for tight and through wrapping) with the anchor's distances and
// effect extents; across the whole width for top-and-bottom wrapping.
// While a page is rendered: the object was moved onto it with the line
// of its anchor (the same object of the same element in the page's list).
bool MovedToThisPage(const DocxDocument* d, const DocxDrawingObject* object) {
  const DocxPageRecord* page = d->rendering && object->storyKind == 0 ? d->CurrentPageRecord() : nullptr;
  for (int32_t i = 0; page && page->anchoredObjects && i < page->anchoredObjectCount; ++i) {
    const DocxDrawingObject& o = page->anchoredObjects[i];
    if (o.lateState == 2 && o.elementIndex == d->currentElementIndex && o.zOrder == object->zOrder &&
        o.x == object->x && o.y == object->y && o.width == object->width && o.height == object->height)
      return true;
  }
  return false;
}

int RegisterWrapArea(DocxDocument* d, const pugi::xml_node& anchor, DocxDrawingObject* object) {
  pugi::xml_node wrap;
  for (pugi::xml_node child = anchor.first_child(); child && !wrap; child = child.next_sibling())
    if (Named(child, "wp:wrapSquare") || Named(child, "wp:wrapTight") || Named(child, "wp:wrapThrough") ||
        Named(child, "wp:wrapTopAndBottom"))
      wrap = child;
  if (!wrap) return VK_SUCCESS;
  const double top = object->paragraphRelative ? DocxText_WrapParagraphTop(d) : 0;
  double box[4] = {object->useSimplePos ? object->simplePosX : object->x,
                   object->useSimplePos ? object->simplePosY : object->y + top, object->width, object->height};
  if (Named(wrap, "wp:wrapTight") || Named(wrap, "wp:wrapThrough"))
    if (const pugi::xml_node polygon = wrap.child("wp:wrapPolygon"))
      DocxDrawing_ReadWrapPolygon(polygon.internal_object(), object, box);
  const char* names[4] = {"distL", "distT", "distR", "distB"};
  double distances[4];
  for (int i = 0; i < 4; ++i)
    distances[i] = Docx_EmuToPixels(DocxDrawing_ReadEmu(anchor.attribute(names[i]).value()), d->resolution);
  double extents[4];
  EffectExtents(d, anchor, object, extents);
  // wrapText is required on the sided wraps: a file without it gets both sides.
  const pugi::xml_attribute sides = wrap.attribute("wrapText");
  object->wrapText = sides ? DocxParser_ParseWrapText(sides) : kDocxWrapBothSides;
  return DocxWrapArea_RegisterObject(d, object, box, distances, extents, Named(wrap, "wp:wrapTopAndBottom") ? 1 : 0,
                                     object->wrapText);
}

}  // namespace docx_drawing_parse_detail

int DocxDrawing_DrawWithCell(DocxDocument* d, const DocxDrawingObject* object, double at) {
  const bool shown = !d->cellShowWindow || (at >= d->cellShowTop - 0.5 && at < d->cellShowBottom);
  if (d->rendering && d->pageEngine && shown && !d->cellRowRepeated) {
    int status = VK_SUCCESS;
    if (object->behindDoc || d->cellTextTurned) {
      status = DocxDrawing_DrawPageObjects(d, object, 1, object->behindDoc != 0);
    } else if (d->cellFrontObjectCount < kDocxMaxPageObjects) {
      status = DocxDrawingObject_AppendToList(d, object, &d->cellFrontObjects, d->cellFrontObjectCount, VK_SRC);
      if (status == VK_SUCCESS) ++d->cellFrontObjectCount;
    }
    if (status != VK_SUCCESS) return status;
  }
  return DocxCallStatusCallback(d->status);
}

namespace docx_drawing_parse_detail {

// An object anchored in a body table cell and placed from its paragraph
// stands at that paragraph inside the cell, not above the cell's top, and
// is drawn with the cell's text: the cell is measured away from its place on
// the page, whose lists hold page places. A wrapping one makes the cell
// reach its bottom, and one standing at the paragraph's first line puts the
// paragraph's lines below it.
int PlaceInCell(DocxDocument* d, const DocxDrawingObject* object) {
  const double line = DocxText_WrapParagraphTop(d);
  DocxDrawingObject placed = *object;
  placed.y += line;
  placed.paragraphRelative = 0;
  if (placed.wrapsText) {
    placed.y = std::max(placed.y, d->cellContentTop);
    const double bottom = placed.y + placed.height;
    if (placed.y <= line + DocxText_MarkHeight(d, d->currentRun) && bottom >= line) {
      d->cellObjectPush = d->cellObjectPushed ? std::max(d->cellObjectPush, bottom) : bottom;
      d->cellObjectPushed = 1;
    }
    d->cellObjectBottom = std::max(d->cellObjectBottom, bottom);
  }
  // One passing the bottom of a cell that did not grow to it (a row of exact
  // height) is drawn up inside the cell.
  if (placed.wrapsText && d->cellDrawBottom > 0 && placed.y + placed.height > d->cellDrawBottom)
    placed.y = std::max(d->cellContentTop, d->cellDrawBottom - placed.height);
  return DocxDrawing_DrawWithCell(d, &placed, placed.y);
}

}  // namespace docx_drawing_parse_detail

int DocxDrawing_ParseInline(DocxDocument* document, pugi::xml_node_struct* inlineNode, DocxDrawingObject* object) {
  using namespace docx_drawing_parse_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(inlineNode);
  ReadSize(document, node, object);
  int status = ReadGraphic(document, node, object);
  if (status != VK_SUCCESS) return status;
  if (document->builder) {
    status = EmitPictureLink(document, node);
    return status == VK_SUCCESS ? EmitPicture(document, object, 0) : status;
  }
  const DocxRunProps* run = document->currentRun;
  object->hidden = run && run->vanish;
  object->storyKind = document->areaKind;
  double extents[4];
  EffectExtents(document, node, object, extents);
  const DocxParaProps* para = document->currentPara;
  // An exact line lower than the picture shows the picture's bottom; a
  // taller one leaves it whole.
  if (para && para->lineRule == kDocxExactLineRule && para->line > 0)
    DocxDrawing_CutToExactLine(object, para->line * document->resolution / 1440.0);
  const double allowance = DocxDrawing_OutlineAllowance(object, document->resolution);
  status = DocxText_AddInlineObject(document, object, extents[0] + object->width + extents[2],
                                    allowance + object->height + extents[1] + extents[3], extents[0], extents[3]);
  if (status != VK_SUCCESS) return status;
  return DocxCallStatusCallback(document->status);
}

int DocxDrawing_ParseAnchor(DocxDocument* document, pugi::xml_node_struct* anchorNode, DocxDrawingObject* object) {
  using namespace docx_drawing_parse_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  const pugi::xml_node node(anchorNode);
  object->zOrder = static_cast<uint32_t>(std::strtoull(node.attribute("relativeHeight").value(), nullptr, 10));
  object->behindDoc = node.attribute("behindDoc").as_bool();
  ReadSize(document, node, object);
  int status = ReadGraphic(document, node, object);
  if (status != VK_SUCCESS) return status;
  object->outlineInside = 1;
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (Named(child, "wp:positionH")) {
      DocxDrawing_ReadPositionH(document, child.internal_object(), object);
    } else if (Named(child, "wp:positionV")) {
      DocxDrawing_ReadPositionV(document, child.internal_object(), object);
    } else if (Named(child, "mc:AlternateContent")) {
      // Only the fallback counts, and a vertical position there first.
      const pugi::xml_node fallback = child.child("mc:Fallback");
      if (const pugi::xml_node v = fallback.child("wp:positionV"))
        DocxDrawing_ReadPositionV(document, v.internal_object(), object);
      else if (const pugi::xml_node h = fallback.child("wp:positionH"))
        DocxDrawing_ReadPositionH(document, h.internal_object(), object);
    } else if (Named(child, "wp:simplePos")) {
      object->simplePosX = Docx_EmuToPixels(DocxDrawing_ReadEmu(child.attribute("x").value()), document->resolution);
      object->simplePosY = Docx_EmuToPixels(DocxDrawing_ReadEmu(child.attribute("y").value()), document->resolution);
    } else if (Named(child, "wp:wrapSquare") || Named(child, "wp:wrapTight") || Named(child, "wp:wrapThrough") ||
               Named(child, "wp:wrapTopAndBottom")) {
      object->wrapsText = 1;
      object->wrapsSquare = Named(child, "wp:wrapSquare") || Named(child, "wp:wrapTopAndBottom");
      // The wrap element's distances stay raw EMU.
      object->wrapDistLeft = static_cast<double>(DocxDrawing_ReadEmu(child.attribute("distL").value()));
      object->wrapDistRight = static_cast<double>(DocxDrawing_ReadEmu(child.attribute("distR").value()));
      object->wrapDistTop = static_cast<double>(DocxDrawing_ReadEmu(child.attribute("distT").value()));
      object->wrapDistBottom = static_cast<double>(DocxDrawing_ReadEmu(child.attribute("distB").value()));
    }
  }
  if (document->builder && (status = EmitPictureLink(document, node)) != VK_SUCCESS) return status;
  object->useSimplePos = std::strcmp(node.attribute("simplePos").value(), "1") == 0 ||
                         std::strcmp(node.child("wp:simplePos").attribute("val").value(), "1") == 0;
  object->storyKind = document->areaKind;
  if (document->builder) return EmitPicture(document, object, 1);
  const bool hiddenRun = document->currentRun && document->currentRun->vanish;
  if (DocxDrawing_InBodyTableCell(document) && !hiddenRun) {
    DocxDrawing_KeepInCell(document, object);
    if (object->paragraphRelative) return PlaceInCell(document, object);
    // One placed from the page keeps its place; its cell still makes room
    // for it below the paragraph's top.
    const double line = DocxText_WrapParagraphTop(document);
    if (object->wrapsText) document->cellObjectBottom = std::max(document->cellObjectBottom, line + object->height);
    // One in front is drawn with its cell, on the page its paragraph is
    // drawn on (once: not again with a repeated header row): the table is
    // measured whole where it starts, and a list made then would put the
    // objects of rows on later pages on that first page. One behind the
    // text stays listed, drawn before the page's text (drawn with the cell
    // it would cover the text above the table); the table's pagination
    // moves it to its row's page.
    if (!object->behindDoc) return DocxDrawing_DrawWithCell(document, object, line);
  }
  // An object whose line goes on to a later page waits for it: its area is
  // kept for that page, not this one.
  if (object->storyKind == 0 && !object->paragraphRelative && !hiddenRun) {
    object->lateLine = DocxText_LineGoesToLaterPage(document);
    object->lateState = object->lateLine > 0 ? 1 : 0;
  }
  // Text flows round it from here on, in both passes alike; a render of the
  // page it was moved to has its area in the page's list already.
  if (object->wrapsText && !hiddenRun && !MovedToThisPage(document, object) &&
      (status = RegisterWrapArea(document, node, object)) != VK_SUCCESS)
    return status;
  // A note's paragraph has its place only when the note is drawn: its
  // objects are drawn with it then, not listed for the page (the body
  // paragraph holding the reference would place them).
  if (document->areaKind == 3 || document->areaKind == 4) {
    if (!document->rendering || !document->pageEngine ||
        (document->currentRun && document->currentRun->vanish))
      return DocxCallStatusCallback(document->status);
    DocxDrawingObject placed = *object;
    if (placed.paragraphRelative) {
      placed.y += DocxText_WrapParagraphTop(document);
      placed.paragraphRelative = 0;
    }
    status = DocxDrawing_DrawPageObjects(document, &placed, 1, placed.behindDoc != 0);
    if (status != VK_SUCCESS) return status;
    return DocxCallStatusCallback(document->status);
  }
  // Placed and listed once, while paginating; the renders draw the lists.
  if (!document->rendering && !(document->currentRun && document->currentRun->vanish)) {
    if (document->anchoredObjectCount >= kDocxMaxPageObjects) return DocxCallStatusCallback(document->status);
    status = DocxDrawingObject_AppendToList(document, object, &document->anchoredObjects,
                                            document->anchoredObjectCount, VK_SRC);
    if (status != VK_SUCCESS) return status;
    ++document->anchoredObjectCount;
  }
  return DocxCallStatusCallback(document->status);
}

int DocxDrawing_ParseDrawing(void*, DocxDocument* document, pugi::xml_node_struct* first, DocxFlowContext*,
                             int32_t count) {
  using namespace docx_drawing_parse_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  int result = VK_SUCCESS;
  int32_t handled = 0;
  for (pugi::xml_node child(first); child && handled < count; child = child.next_sibling(), ++handled) {
    DocxDrawingObject object;
    std::memset(&object, 0, sizeof object);
    if (Named(child, "wp:inline"))
      result = DocxDrawing_ParseInline(document, child.internal_object(), &object);
    else if (Named(child, "wp:anchor"))
      result = DocxDrawing_ParseAnchor(document, child.internal_object(), &object);
    else
      continue;
    if (result == kCancelled) return result;
  }
  return result;
}

int DocxDrawing_PlaceParagraphObjects(DocxDocument* document, double top) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  DocxDrawingObject* pending = document->anchoredObjects;
  const int32_t count = document->anchoredObjectCount;
  document->anchoredObjects = nullptr;
  document->anchoredObjectCount = 0;
  int status = VK_SUCCESS;
  if (DocxPageRecord* record = document->CurrentPageRecord()) {
    DocxPageRecord& page = *record;
    for (int32_t i = 0; i < count && status == VK_SUCCESS; ++i) {
      if (page.anchoredObjectCount >= kDocxMaxPageObjects) break;
      DocxDrawingObject& object = pending[i];
      if (document->cellTagRow > 0 && object.cellRow == 0 && DocxDrawing_InBodyTableCell(document)) {
        object.cellTable = document->cellTagTable;
        object.cellRow = document->cellTagRow;
        object.cellColumn = document->cellTagColumn;
        object.cellLine = top - document->cellTagTop;
      }
      if (object.paragraphRelative) {
        object.y += top;
        object.paragraphRelative = 0;
        object.placedWithParagraph = 1;
      }
      // Appended as it is: the stamps are those of the paragraph's parse.
      const int32_t at = page.anchoredObjects ? page.anchoredObjectCount : 0;
      if ((status = DocxDrawingObject_GrowList(&page.anchoredObjects, at, VK_SRC)) != VK_SUCCESS) break;
      DocxDrawingObject* list = page.anchoredObjects;
      std::memcpy(list + at, &object, sizeof object);
      page.anchoredObjectCount = at + 1;
    }
  }
  V_LocalFree(pending, VK_SRC);
  return status;
}

int32_t DocxDrawing_ObjectEndsPage(const DocxDocument* document, int32_t element) {
  const DocxPageRecord* record = document ? document->CurrentPageRecord() : nullptr;
  if (!record || !document->currentSection) return 0;
  const DocxPageRecord& page = *record;
  const double pageHeight = document->currentSection->pageHeight;
  for (int32_t i = 0; page.anchoredObjects && i < page.anchoredObjectCount; ++i) {
    const DocxDrawingObject& o = page.anchoredObjects[i];
    if (o.elementIndex != element || !o.placedWithParagraph || !o.wrapsText || o.behindDoc || !o.wrapFromLeft ||
        o.storyKind != 0)
      continue;
    if (o.y + o.height > pageHeight && o.height <= document->bodyBottom) return 1;
  }
  return 0;
}

namespace docx_drawing_parse_detail {

// The objects of the page before that moves(object) picks go to the page
// just opened, those placed with their paragraph moved down by shift.
template <typename Picks>
int MoveToOpenedPage(DocxDocument* document, Picks moves, double shift) {
  const int32_t page = document->pageNumber;
  if (!document->pageTable || page < 2 || page > document->pageTableCapacity) return VK_SUCCESS;
  DocxPageRecord& from = document->pageTable[page - 2];
  DocxPageRecord& to = document->pageTable[page - 1];
  int32_t kept = 0;
  int status = VK_SUCCESS;
  for (int32_t i = 0; from.anchoredObjects && i < from.anchoredObjectCount; ++i) {
    DocxDrawingObject object = from.anchoredObjects[i];
    if (!moves(object) || status != VK_SUCCESS || to.anchoredObjectCount >= kDocxMaxPageObjects) {
      from.anchoredObjects[kept++] = object;
      continue;
    }
    if (object.placedWithParagraph) object.y += shift;
    const int32_t at = to.anchoredObjects ? to.anchoredObjectCount : 0;
    if ((status = DocxDrawingObject_GrowList(&to.anchoredObjects, at, VK_SRC)) != VK_SUCCESS) {
      from.anchoredObjects[kept++] = from.anchoredObjects[i];
      continue;
    }
    to.anchoredObjects[at] = object;
    to.anchoredObjectCount = at + 1;
  }
  if (from.anchoredObjects) from.anchoredObjectCount = kept;
  return status;
}

}  // namespace docx_drawing_parse_detail

int DocxDrawing_MoveParagraphObjects(DocxDocument* document, int32_t element, double shift) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  return docx_drawing_parse_detail::MoveToOpenedPage(
      document, [element](const DocxDrawingObject& object) { return object.elementIndex == element; }, shift);
}

int DocxDrawing_MoveCellObjects(DocxDocument* document, int32_t element, int32_t row, const double* partTo,
                                int32_t cells) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  // A row broken in its cells keeps those whose paragraph starts in the part ending the page.
  const auto later = [=](const DocxDrawingObject& object) {
    const int32_t r = object.cellRow - 1, j = object.cellColumn;
    if (object.cellRow == 0 || object.cellTable != element) return false;
    return r > row || (r == row && (!partTo || j < 0 || j >= cells || object.cellLine >= partTo[j] - 0.5));
  };
  return docx_drawing_parse_detail::MoveToOpenedPage(document, later, 0);
}

int DocxDrawing_DrawInline(DocxDocument* document, const DocxDrawingObject* object, double x, double baseline) {
  using namespace docx_drawing_parse_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  if (object->hidden) return VK_SUCCESS;
  if (object->vmlAnchor) return DocxVml_DrawInline(document, object, x, baseline - object->height);
  if (object->formCheckBox) {
    if (!document->pageEngine) return VK_SUCCESS;
    const int drawn = DrawObjs_DrawCheckBox(document->pageEngine, object->formCheckBox == 2 ? 1 : 0, 0xFF000000u,
                                            object->formCheckBoxFill, document->resolution, x,
                                            baseline - object->height, object->width, object->height);
    return drawn == 1 ? DocxCallStatusCallback(document->status) : drawn;
  }
  if (object->isChart) {
    const int drawn = DrawChart(document, object, x, baseline - object->height);
    return drawn == VK_SUCCESS ? DocxCallStatusCallback(document->status) : drawn;
  }
  if (object->isShape) {
    const int drawn = DrawShape(document, object, x, baseline - object->height);
    return drawn == VK_SUCCESS ? DocxCallStatusCallback(document->status) : drawn;
  }
  if (!object->imageRelId[0]) return VK_SUCCESS;
  DocxImageSource source;
  int status = DocxDrawing_LoadPicture(document, StoryPart(document, object->storyKind), object, &source);
  if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
  DocxDrawing_ApplyLum(&source, object->contrast, object->brightness);
  status = DocxDrawing_DrawPicture(document, document->pageEngine, object, &source, x, baseline - object->height);
  Docx_FreeImageSource(&source);
  if (status != VK_SUCCESS) return status;
  return DocxCallStatusCallback(document->status);
}

int DocxDrawing_DrawListedObject(DocxDocument* document, const DocxDrawingObject* object) {
  using namespace docx_drawing_parse_detail;
  if (!document || !object) return VK_ERR_INVALID_PARAMETER;
  if (!document->pageEngine) return VK_SUCCESS;
  const double x = object->useSimplePos ? object->simplePosX : object->x;
  const double y = object->useSimplePos ? object->simplePosY : object->y;
  int status = VK_SUCCESS;
  if (object->isShape) {
    status = DrawShape(document, object, x, y);
  } else if (object->isChart) {
    status = DrawChart(document, object, x, y);
  } else if (object->imageRelId[0]) {
    DocxImageSource source;
    status = DocxDrawing_LoadPicture(document, StoryPart(document, object->storyKind), object, &source);
    if (status != VK_SUCCESS) return status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
    DocxDrawing_ApplyLum(&source, object->contrast, object->brightness);
    status = DocxDrawing_DrawPicture(document, document->pageEngine, object, &source, x, y);
    Docx_FreeImageSource(&source);
  }
  return status == VK_SUCCESS ? DocxCallStatusCallback(document->status) : status;
}

int DocxDrawing_DrawFrontObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count) {
  if (!document) return VK_ERR_INVALID_PARAMETER;
  const int32_t kept = document->cellFrontObjects ? document->cellFrontObjectCount : 0;
  if (!objects || count < 0) count = 0;
  if (kept == 0) return DocxDrawing_DrawPageObjects(document, objects, count, 0);
  count = std::min(count, kDocxMaxPageObjects);
  const int32_t total = std::min(count + kept, kDocxMaxPageObjects);
  auto* all = static_cast<DocxDrawingObject*>(V_LocalAlloc(static_cast<size_t>(total), sizeof(DocxDrawingObject), VK_SRC));
  if (!all) return VK_ERR_NO_MEMORY;
  if (count > 0) std::memcpy(all, objects, sizeof(DocxDrawingObject) * count);
  std::memcpy(all + count, document->cellFrontObjects, sizeof(DocxDrawingObject) * (total - count));
  const int status = DocxDrawing_DrawPageObjects(document, all, total, 0);
  V_LocalFree(all, VK_SRC);
  return status;
}

int DocxDrawing_DrawPageObjects(DocxDocument* document, const DocxDrawingObject* objects, int32_t count,
                                int32_t behind) {
  using namespace docx_drawing_parse_detail;
  if (!document) return VK_ERR_INVALID_PARAMETER;
  if (!objects || count <= 0 || !document->pageEngine) return VK_SUCCESS;
  if (count > kDocxMaxPageObjects) count = kDocxMaxPageObjects;
  auto* keys = static_cast<uint32_t*>(V_LocalAlloc(static_cast<size_t>(count) * 2, sizeof(uint32_t), VK_SRC));
  if (!keys) return VK_ERR_NO_MEMORY;
  int32_t used = 0;
  for (int32_t i = 0; i < count; ++i) {
    if ((objects[i].behindDoc != 0) != (behind != 0)) continue;
    keys[used * 2] = objects[i].zOrder;
    keys[used * 2 + 1] = static_cast<uint32_t>(i);
    ++used;
  }
  std::qsort(keys, static_cast<size_t>(used), 2 * sizeof(uint32_t), DocxDrawing_CompareZOrderKeys);
  int status = VK_SUCCESS;
  const int32_t savedKind = document->areaKind;
  // One picture decoded at a time; objects showing the same part share it.
  DocxImageSource source;
  std::memset(&source, 0, sizeof source);
  const DocxDrawingObject* decoded = nullptr;
  for (int32_t k = 0; k < used && status == VK_SUCCESS; ++k) {
    const DocxDrawingObject& object = objects[keys[k * 2 + 1]];
    document->areaKind = object.storyKind;
    if (object.vmlAnchor) {
      status = DocxVml_DrawDeferred(document, &object, 0);
      if (status == VK_SUCCESS) status = DocxCallStatusCallback(document->status);
      continue;
    }
    if (object.isShape) {
      status = DrawShape(document, &object, object.useSimplePos ? object.simplePosX : object.x,
                         object.useSimplePos ? object.simplePosY : object.y);
      if (status == VK_SUCCESS) status = DocxCallStatusCallback(document->status);
      continue;
    }
    if (object.isChart) {
      status = DrawChart(document, &object, object.useSimplePos ? object.simplePosX : object.x,
                         object.useSimplePos ? object.simplePosY : object.y);
      if (status == VK_SUCCESS) status = DocxCallStatusCallback(document->status);
      continue;
    }
    if (!object.imageRelId[0]) continue;
    if (!decoded || decoded->storyKind != object.storyKind || decoded->contrast != object.contrast ||
        decoded->brightness != object.brightness || decoded->duotoneSet != object.duotoneSet ||
        decoded->duotoneColor1 != object.duotoneColor1 || decoded->duotoneColor2 != object.duotoneColor2 ||
        std::strcmp(decoded->imageRelId, object.imageRelId) != 0) {
      Docx_FreeImageSource(&source);
      decoded = &object;
      status = DocxDrawing_LoadPicture(document, StoryPart(document, object.storyKind), &object, &source);
      if (status != VK_SUCCESS) {
        // A picture that cannot be read is left out.
        status = status == VK_ERR_NO_MEMORY ? status : VK_SUCCESS;
        continue;
      }
      DocxDrawing_ApplyLum(&source, object.contrast, object.brightness);
    }
    if (source.kind != 1) continue;
    const double x = object.useSimplePos ? object.simplePosX : object.x;
    const double y = object.useSimplePos ? object.simplePosY : object.y;
    status = DocxDrawing_DrawPicture(document, document->pageEngine, &object, &source, x, y);
    if (status == VK_SUCCESS) status = DocxCallStatusCallback(document->status);
  }
  Docx_FreeImageSource(&source);
  document->areaKind = savedKind;
  V_LocalFree(keys, VK_SRC);
  return status;
}
