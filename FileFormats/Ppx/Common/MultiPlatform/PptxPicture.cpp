// Pictures of the shape tree: frame, decoding, crop, depth and size, flips,
// rotation, blip effects, clipping to preset or custom geometry, outline;
// and the VML image fallbacks of embedded objects.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ApiUtils.h"
#include "DmlShape.h"
#include "DrawObjects.h"
#include "DrawPicture.h"
#include "PendingPptxDrawers.h"
#include "Pptx.h"
#include "PptxFill.h"
#include "PptxShape.h"
#include "PptxView.h"
#include "vkbitmap.h"
#include "vkfil.h"
#include "vkmatrix.h"
#include "vkstatus.h"

namespace {

// A picture is not resized to more pixels than this.
constexpr double kMaxPicturePixels = 1e7;

// Owns one bitmap handle for a scope, so the early returns in the drawing code free the pixels by
// themselves. The zeroed handle counts as empty until VK_BMF_ALLOCATED is set. Pass it by pointer:
// a copied wrapper would free the same pixels twice.
struct Bitmap {
  BITMAPHANDLE handle;
  Bitmap() { std::memset(&handle, 0, sizeof handle); }
  ~Bitmap() {
    if (handle.Flags & VK_BMF_ALLOCATED) V_FreeBitmap(&handle);
  }
  bool InUse() const { return (handle.Flags & VK_BMF_ALLOCATED) != 0; }
};

// Looks a relationship up by its id in a named array. An empty array, a null id or an unknown id
// gives null, which callers must test. The const_cast is there only because NamedArray_Find takes
// a mutable array.
const PptxRelationship* FindRel(const PptxRelationship* array, int32_t count, const char* id) {
  if (!array || count <= 0 || !id) return nullptr;
  return static_cast<const PptxRelationship*>(NamedArray_Find(const_cast<PptxRelationship*>(array), count, id));
}

// 1 decoded, 0 nothing to decode (switch off, no part), 2 decoding failed.
int DecodeEntry(PptxView* view, const PptxRelationship* rel, Bitmap* out, int32_t* bottomUp) {
  // A view without decoding switched on or without a load callback is a normal state, so it
  // reports 0 and not the failure code 2.
  if (!rel || !rel->path || !view->decodePictures || !view->loadRecord || !view->loadRecord->LoadFromMemory)
    return 0;
  // A relationship may name a part the package lacks; that counts as nothing to decode, while an
  // entry that exists but can't be read gives 2.
  if (!PpxUnZip_HasEntry(view->presentation, rel->path)) return 0;
  uint8_t* bytes = nullptr;
  uint64_t size = 0;
  if (PpxUnZip_ReadEntry(&view->package, rel->path, &bytes, &size, view->presentation) <= 0) return 2;
  FilterLoadOptions options;
  std::memset(&options, 0, sizeof options);
  options.uStructSize = sizeof options;
  options.XResolution = 150;
  options.YResolution = 150;
  options.PictureLoad = 1;
  FilterFileInfo info;
  std::memset(&info, 0, sizeof info);
  info.uStructSize = sizeof info;
  int status = view->loadRecord->LoadFromMemory(bytes, &out->handle, sizeof out->handle, 0, 1, size, &options,
                                                       &info);
  // The raw bytes are released here, before the status is looked at, so the failure and success
  // paths below need no cleanup for them.
  V_LocalFree(bytes, VK_SRC);
  // Both sides are widened to 64 bits before multiplying: 70000 x 70000 would overflow a 32-bit
  // product and could slip under the cap.
  if (status == VK_SUCCESS && static_cast<uint64_t>(out->handle.Width) * static_cast<uint64_t>(out->handle.Height) >
                                  kPptxMaxPicturePixels)
    status = VK_ERR_INVALID_PARAMETER;
  if (status != VK_SUCCESS) {
    if (out->InUse()) V_FreeBitmap(&out->handle);
    // Zeroing drops the allocated flag and the stale pointers, so the destructor of Bitmap does
    // not free the pixels a second time.
    std::memset(&out->handle, 0, sizeof out->handle);
    return 2;
  }
  if (bottomUp) *bottomUp = info.ViewPerspective == VK_VIEW_BOTTOMLEFT;
  return 1;
}

// Writes x, y, width and height into box. An empty xfrm returns false and leaves box untouched,
// which lets a caller try the layout first and the master next.
bool FrameFromXfrm(PptxView* view, pugi::xml_node xfrm, double box[4]) {
  if (!xfrm) return false;
  GroupTransform frame{};
  PptxView_ReadXfrmFrame(view, &frame, xfrm);
  box[0] = frame.x;
  box[1] = frame.y;
  box[2] = frame.cx;
  box[3] = frame.cy;
  return true;
}

// Missing steps need no test: pugixml answers a lookup on an empty node with another empty node.
pugi::xml_node XfrmOf(pugi::xml_node element) {
  return Xml_ChildByLocalName(Xml_ChildByLocalName(element, "spPr"), "xfrm");
}

// The child of the picture's spPr, else of Pl's spPr, else of Pm's.
pugi::xml_node Inherited(pugi::xml_node picture, pugi::xml_node layout, pugi::xml_node master, const char* name) {
  const pugi::xml_node spPr = Xml_ChildByLocalName(picture, "spPr");
  // The choice is made per spPr, not per child. A picture with an spPr that lacks prstGeom gets an
  // empty node here and does not take the layout's geometry.
  if (spPr) return Xml_ChildByLocalName(spPr, name);
  if (const pugi::xml_node l = Xml_ChildByLocalName(layout, "spPr")) return Xml_ChildByLocalName(l, name);
  return Xml_ChildByLocalName(Xml_ChildByLocalName(master, "spPr"), name);
}

// Disposes a drawing object when the scope ends, whichever return is taken. Build it after the
// object was created, since it keeps the pointer value it is given; null is skipped.
struct Released {
  vkdrw::Engine* engine;
  vkdrw::Disposable* object;
  ~Released() {
    if (object) DrawObjs_DisposeObject(engine, object);
  }
};

// Draws the image one to one, without scaling, so it relies on the caller having resized it to the
// frame already. The position is cut toward zero, 10.8 to 10 and -0.7 to 0. Without an image it
// succeeds and draws nothing.
int DrawPlain(vkdrw::Engine* engine, Bitmap* image, double x, double y) {
  if (!image->InUse()) return VK_SUCCESS;
  return DrawObjs_DrawBitmapRect(engine, &image->handle, std::trunc(x), std::trunc(y), image->handle.Width,
                                 image->handle.Height, 0, 0, image->handle.Width, image->handle.Height);
}

int DrawOutline(PptxView* view, vkdrw::Engine* engine, pugi::xml_node ln, PptxShape* record) {
  if (!ln) return VK_SUCCESS;
  // The defaults go in first, and PptxView_ReadLine then works on top of them with what ln holds.
  record->line = PptxLine{0, 1, 1, 0xFF000000u};
  PptxView_ReadLine(view, ln, &record->line);
  const int status = PptxView_DrawShapeBox(view, engine, pugi::xml_node(), record);
  // Only negative statuses are errors here; other results are folded into VK_SUCCESS.
  return status < 0 ? status : VK_SUCCESS;
}

}  // namespace

// Finds the frame from the first source that fits: the picture's own xfrm, the placeholder on
// layout or master, an empty stretch that fills the slide, and last a fixed default. The result
// goes to box as x, y, width, height. centre is set only from the picture's own xfrm and stays 0,
// 0 otherwise.
void PptxView_PictureFrame(PptxView* view, pugi::xml_node picture, const GroupTransform* frame,
                           const GroupTransform* childFrame, int32_t apply, double box[4], double centre[2]) {
  const pugi::xml_node xfrm = XfrmOf(picture);
  const pugi::xml_node blipFill = Xml_ChildByLocalName(picture, "blipFill");
  const pugi::xml_node stretch = Xml_ChildByLocalName(blipFill, "stretch");
  // Only element children count, so text or a comment inside stretch still leaves it empty.
  const bool stretchHasChild = stretch && stretch.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; });
  const double W = view->slideWidth, H = view->slideHeight;
  const double dpiX = view->xResolution > 0 ? view->xResolution : 96, dpiY = view->yResolution > 0 ? view->yResolution : 96;
  centre[0] = centre[1] = 0;
  box[0] = box[1] = box[2] = box[3] = 0;
  // Position and size must both be present; an xfrm that holds only a rotation or a flip falls
  // through to the other sources.
  if (Xml_ChildByLocalName(xfrm, "off") && Xml_ChildByLocalName(xfrm, "ext")) {
    FrameFromXfrm(view, xfrm, box);
    // Mapping from the group's child coordinates needs both transforms and the apply flag. The
    // centre is taken afterwards, so it lies in the mapped frame.
    if (frame && childFrame && apply) {
      GroupTransform mapped{box[0], box[1], box[2], box[3]};
      GroupTransform_Apply(&mapped, frame, childFrame, 0);
      box[0] = mapped.x;
      box[1] = mapped.y;
      box[2] = mapped.cx;
      box[3] = mapped.cy;
    }
    centre[0] = box[0] + box[2] / 2;
    centre[1] = box[1] + box[3] / 2;
    const double sx = dpiX / 150, sy = dpiY / 150;
    if ((box[2] / sx < 1 || box[3] / sy < 1) && stretchHasChild) {
      box[0] = box[0] * W / sx;
      box[1] = box[1] * H / sy;
      box[2] = W - box[0];
      box[3] = H - box[1];
    }
    return;
  }
  const pugi::xml_node nvPicPr = picture.child("p:nvPicPr");
  pugi::xml_node layout, master;
  if (Xml_ChildByLocalName(Xml_ChildByLocalName(nvPicPr, "nvPr"), "ph")) {
    layout = PptxView_FindPlaceholderByIdx(view, nvPicPr, 0);
    master = PptxView_FindPlaceholderByIdx(view, nvPicPr, 1);
  }
  if (layout || master) {
    // The master is read only when the layout's placeholder has no xfrm. If neither has one, box
    // stays all zero and PptxView_DrawPicture then draws no image, as the width is under one
    // pixel.
    if (!FrameFromXfrm(view, XfrmOf(layout), box)) FrameFromXfrm(view, XfrmOf(master), box);
    return;
  }
  if (stretch && !stretchHasChild) {
    box[2] = W;
    box[3] = H;
    return;
  }
  // Default place: 20% from the left, 9% from the top, 6 by 4.5 inches. A 960 x 720 slide at 96
  // dpi gives x 192, y 64 (64.8 cut), 576 wide and 432 high.
  box[0] = static_cast<int32_t>(0.2 * W);
  box[1] = static_cast<int32_t>(0.09 * H);
  box[2] = 6 * dpiX;
  box[3] = static_cast<int32_t>(4.5 * dpiY);
}

// Draws one picture in a fixed order: frame, decoding, crop, depth, size, flips, rotation,
// effects, then geometry and outline. Each step changes the same bitmap in place, so the later
// ones work on pixels already at the frame's size. Without a decoded image the pixel steps are
// skipped, yet an outline can still be drawn.
int PptxView_DrawPicture(PptxView* view, vkdrw::Engine* engine, pugi::xml_node picture, const GroupTransform* frame,
                         const GroupTransform* childFrame, int32_t apply) {
  if (!view || !engine) return VK_ERR_NULL_POINTER;
  const pugi::xml_node nvPicPr = picture.child("p:nvPicPr");
  const pugi::xml_node blipFill = Xml_ChildByLocalName(picture, "blipFill");
  const pugi::xml_node blip = Xml_ChildByLocalName(blipFill, "blip");
  // Hidden pictures and pictures without a blip are normal content, hence success and no error.
  if (Pptx_IsTrue(nvPicPr.child("p:cNvPr").attribute("hidden").value()) || !blip) return VK_SUCCESS;
  pugi::xml_node layout, master;
  if (Xml_ChildByLocalName(Xml_ChildByLocalName(nvPicPr, "nvPr"), "ph")) {
    layout = PptxView_FindPlaceholderByIdx(view, nvPicPr, 0);
    master = PptxView_FindPlaceholderByIdx(view, nvPicPr, 1);
  }
  double box[4], centre[2];
  PptxView_PictureFrame(view, picture, frame, childFrame, apply, box, centre);
  const pugi::xml_node xfrm = XfrmOf(picture);
  const long long rot = std::strtoll(xfrm.attribute("rot").value(), nullptr, 10);
  // The file counts rotation in 60000ths of a degree, so dividing by 600 leaves hundredths:
  // 5400000 becomes 9000, which is 90 degrees. The value is limited to the int range first.
  const int64_t hundredths = (rot > INT_MAX ? INT_MAX : rot < INT_MIN ? INT_MIN : rot) / 600;

  Bitmap image;
  const char* embed = Xml_AttributeNoCase(blip, "r:embed").value();
  const PptxRelationship* rel = FindRel(PptxView_PartRelationships(view), PptxView_PartRelationshipCount(view), embed);
  // A relationship whose part is absent ends the drawing here, outline included. An id without a
  // relationship goes on without an image.
  if (rel && rel->path && !PpxUnZip_HasEntry(view->presentation, rel->path)) return VK_SUCCESS;
  if (rel && view->decodePictures) {
    // The shared decoder refuses pictures above the size cap before decoding.
    const int decoded = PptxView_DecodeBlip(view, blip, &image.handle);
    // Only negative codes stop the picture. The decoder's 2 means that no picture could be had,
    // and the code continues with an empty image.
    if (decoded < 0) return 2;
  }
  const int32_t bottomUp = image.handle.ViewPerspective == VK_VIEW_BOTTOMLEFT;

  int status = VK_SUCCESS;
  if (image.InUse()) {
    if (const pugi::xml_node srcRect = Xml_ChildByLocalName(blipFill, "srcRect")) {
      int32_t left = 0, top = 0, width = 0, height = 0;
      // A crop that leaves nothing draws nothing.
      if (!PptxView_CropRect(srcRect, image.handle.Width, image.handle.Height, bottomUp, &left, &top, &width,
                             &height))
        return VK_SUCCESS;
      // A crop equal to the whole image skips the copy.
      if (left != 0 || top != 0 || width != image.handle.Width || height != image.handle.Height) {
        BITMAPHANDLE cropped;
        std::memset(&cropped, 0, sizeof cropped);
        status = V_CopyBitmapRect(&cropped, &image.handle, sizeof cropped, left, top, width, height);
        if (status != VK_SUCCESS) return status;
        // The old pixels go only after the copy succeeded. The handle of the copy then moves into
        // image, which frees it from now on; cropped must not be freed as well.
        V_FreeBitmap(&image.handle);
        image.handle = cropped;
      }
    }
    const int32_t depth = image.handle.BitsPerPixel;
    // Depths of 5 to 7 bits are converted before resizing: 5 goes to 4 bits, 6 and 7 go to 8.
    if (depth >= 5 && depth <= 7) {
      status = V_ColorResBitmap(&image.handle, nullptr, sizeof image.handle, depth == 5 ? 4 : 8, 1, nullptr, nullptr, 0);
      if (status != VK_SUCCESS) return status;
    }
    // Written as a negated comparison so that a NaN size is refused too. It has to stand before
    // the casts and the resize: a frame of 4000 x 3000 is 12 million pixels and stops here.
    if (!(box[2] * box[3] <= kMaxPicturePixels)) return VK_ERR_INVALID_PARAMETER;
    const int32_t cx = static_cast<int32_t>(box[2]), cy = static_cast<int32_t>(box[3]);
    if (cx < 1 || cy < 1) return VK_SUCCESS;
    if (image.handle.Width != cx || image.handle.Height != cy) {
      status = V_SizeBitmap(&image.handle, cx, cy, 4);
      if (status <= 0) return status;
    }
    // Flips change the pixels, while the rotation below changes the engine's transform. The
    // picture is therefore flipped within its frame first and turned afterwards.
    if (xfrm) {
      if (Pptx_IsTrue(xfrm.attribute("flipV").value())) {
        status = V_FlipBitmap(&image.handle);
        if (status <= 0) return status;
      }
      if (Pptx_IsTrue(xfrm.attribute("flipH").value())) {
        status = V_ReverseBitmap(&image.handle);
        if (status <= 0) return status;
      }
    }
  }
  VK_MATRIX saved{};
  // Only whole degrees turn the picture: a rot of 30000 is half a degree, gives 50 hundredths and
  // leaves the transform alone.
  const bool turned = hundredths / 100 != 0;
  if (turned) {
    if ((status = engine->GetTransform(&saved)) != VK_SUCCESS) return status;
    // The rotation is applied to a copy, since saved must keep the matrix that Restore puts back.
    VK_MATRIX m = saved;
    V_Matrix_RotateAt(&m, static_cast<double>(hundredths / 100), centre[0], centre[1]);
    if ((status = engine->SetTransform(&m)) != VK_SUCCESS) return status;
  }
  // Puts the caller's transform back on every return below, once picture and outline are drawn. It
  // is declared after SetTransform succeeded and points at saved, which outlives it.
  struct Restore {
    vkdrw::Engine* engine;
    const VK_MATRIX* matrix;
    bool on;
    ~Restore() {
      if (on) {
        engine->ResetTransform();
        engine->SetTransform(matrix);
      }
    }
  } restore{engine, &saved, turned};

  status = PptxView_ApplyPictureEffects(picture, &image.handle, view);
  if (status != VK_SUCCESS) return status;

  const pugi::xml_node preset = Inherited(picture, layout, master, "prstGeom");
  const pugi::xml_node ln = Inherited(picture, layout, master, "ln");
  const pugi::xml_node custGeom = Inherited(picture, layout, master, "custGeom");
  PptxShape record;
  std::memset(&record, 0, sizeof record);
  PptxShape_SetDefaults(&record);
  record.x = box[0];
  record.y = box[1];
  record.width = box[2];
  record.height = box[3];
  // Releases what the record holds on each of the returns that follow.
  struct FreeRecord {
    PptxShape* shape;
    ~FreeRecord() { PptxShape_Free(shape); }
  } freeRecord{&record};
  if (preset) {
    // The copy stops one byte short; the zeroed record then supplies the terminator for an
    // overlong name.
    std::strncpy(record.presetName, preset.attribute("prst").value(), sizeof record.presetName - 1);
    PptxView_ReadAdjustValues(Xml_ChildByLocalName(preset, "avLst"), record.adj);
    if (ln) {
      record.line = PptxLine{0, 1, 1, 0xFF000000u};
      PptxView_ReadLine(view, ln, &record.line);
    }
    // A rect, or a roundRect whose corner value is 0, has square corners, so the cheaper plain
    // drawing and a separate outline give its shape.
    const bool plainRect = std::strcmp(record.presetName, "rect") == 0 ||
                           (std::strcmp(record.presetName, "roundRect") == 0 && record.adj[0] == 0);
    if (!plainRect && image.InUse()) {
      // Other presets are filled with the image in one call that also takes the pen. A null pen is
      // passed when there is no ln.
      vkdrw::Pen* pen = nullptr;
      if (ln) DrawObjs_MakePen(engine, record.line.color, record.line.dashStyle, &pen, nullptr, record.line.width);
      Released penRelease{engine, pen};
      const double w = image.handle.Width ? image.handle.Width : 1, h = image.handle.Height ? image.handle.Height : 1;
      if (DmlShape_DrawPresetFilled(record.presetName, engine, nullptr, pen, record.adj, 0, 0, box[0], box[1], w, h, 0,
                                    &image.handle) == VK_SUCCESS)
        return VK_SUCCESS;
    }
  } else if (custGeom) {
    if (PptxView_DrawPictureCustGeom(view, &record, engine, custGeom, &image.handle, ln) == VK_SUCCESS)
      return VK_SUCCESS;
  }
  // Reached by plain rectangles, by pictures without geometry, and as the fallback when the preset
  // or custom drawing did not succeed.
  status = DrawPlain(engine, &image, box[0], box[1]);
  if (status < 0) return status;
  return DrawOutline(view, engine, ln, &record);
}

namespace {

// Draws the image that a v:imagedata names, scaled by the drawing call from its full size to the
// frame. A missing id, relationship or part is no error; only a part that fails to decode returns
// 2.
int DrawVmlImage(PptxView* view, vkdrw::Engine* engine, const PptxRelationship* rels, int32_t count,
                 const GroupTransform* frame, pugi::xml_node imagedata) {
  const pugi::xml_attribute relid = imagedata.attribute("o:relid");
  if (!relid) return VK_SUCCESS;
  const PptxRelationship* rel = FindRel(rels, count, relid.value());
  if (!rel || !rel->path || !PpxUnZip_HasEntry(view->presentation, rel->path)) return VK_SUCCESS;
  Bitmap image;
  const int decoded = DecodeEntry(view, rel, &image, nullptr);
  if (decoded == 2) return 2;
  if (!image.InUse() || !frame) return VK_SUCCESS;
  return DrawObjs_DrawBitmapRect(engine, &image.handle, frame->x, frame->y, frame->cx, frame->cy, 0, 0,
                                 image.handle.Width, image.handle.Height);
}

}  // namespace

// Searches the VML drawings of the current slide for the shape with the given id and draws its
// image. The status of the last part that held a match is returned, or success when none did.
int PptxView_DrawVmlFallback(PptxView* view, vkdrw::Engine* engine, const char* shapeId, const GroupTransform* frame) {
  if (!view || !engine || !shapeId || !view->currentSlide) return VK_SUCCESS;
  const PptxPartRecord* slide = view->currentSlide;
  int result = VK_SUCCESS;
  for (int32_t i = 0; i < slide->relationshipCount && slide->relationships; ++i) {
    const PptxRelationship& rel = slide->relationships[i];
    if (!rel.kind || std::strcmp(rel.kind, "vmlDrawing") != 0 || !rel.path) continue;
    pugi::xml_document document;
    PpxUnZip_LoadXmlPart(&view->package, view->presentation, rel.path, &document);
    // A part that could not be loaded leaves the document empty and is passed over.
    if (!document.first_child()) continue;
    PptxRelationship* rels = nullptr;
    int32_t count = 0;
    // The image's relationship id belongs to the VML part, not to the slide, so that part's own
    // relationships are read.
    PptxView_ReadRelationships(view, rel.folder, rel.fileName, &rels, &count);
    for (pugi::xml_node shape = document.first_child().first_child(); shape; shape = shape.next_sibling()) {
      if (std::strcmp(shape.name(), "v:shape") != 0 || std::strcmp(shape.attribute("id").value(), shapeId) != 0)
        continue;
      const pugi::xml_node imagedata = shape.child("v:imagedata");
      result = imagedata ? DrawVmlImage(view, engine, rels, count, frame, imagedata) : VK_SUCCESS;
      // Leaves only the shape loop, so the relationships are still freed below and the remaining
      // VML parts are still searched.
      break;
    }
    Pptx_FreeRelationships(rels, count);
  }
  return result;
}
