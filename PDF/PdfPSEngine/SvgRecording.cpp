// A page's device calls kept with references to their objects, so the
// decoration and link passes can edit the list before it is written as SVG
// (the library's own display list keeps its nodes private).
#include <mupdf/fitz.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "PdfSvg.h"
#include "PdfSvgInternal.h"
#include "vkstatus.h"


namespace svg_recording_detail {

using namespace vk_svg;  // NOLINT: node commands

struct RecordingDevice {
  fz_device super;
  VSvgRecording* list;
};

void DropNodeRefs(fz_context* ctx, SvgNode& n) {
  switch (n.kept) {
    case kFillPath:
    case kStrokePath:
    case kClipPath:
    case kClipStrokePath:
      fz_drop_path(ctx, static_cast<fz_path*>(n.obj));
      break;
    case kFillText:
    case kStrokeText:
    case kClipText:
    case kClipStrokeText:
    case kIgnoreText:
      fz_drop_text(ctx, static_cast<fz_text*>(n.obj));
      break;
    case kFillShade:
      fz_drop_shade(ctx, static_cast<fz_shade*>(n.obj));
      break;
    case kFillImage:
    case kFillImageMask:
    case kClipImageMask:
      fz_drop_image(ctx, static_cast<fz_image*>(n.obj));
      break;
    default:
      break;
  }
  fz_drop_stroke_state(ctx, n.stroke);
  fz_drop_colorspace(ctx, n.cs);
  n.obj = nullptr;
  n.stroke = nullptr;
  n.cs = nullptr;
}

// Appends the node (its references already taken); false when memory ran
// out, the references then dropped.
bool PushNode(fz_context* ctx, VSvgRecording* list, SvgNode& n, const float* color, int ncolor) {
  n.kept = n.cmd;
  try {
    if (color && ncolor > 0) {
      n.ncolor = static_cast<uint8_t>(std::min(ncolor, static_cast<int>(FZ_MAX_COLORS)));
      n.color = static_cast<uint32_t>(list->colors.size());
      list->colors.insert(list->colors.end(), color, color + n.ncolor);
    }
    list->nodes.push_back(n);
    return true;
  } catch (...) {
    DropNodeRefs(ctx, n);
    return false;
  }
}

[[noreturn]] void ThrowNoMemory(fz_context* ctx) { fz_throw(ctx, FZ_ERROR_MEMORY, "svg recording out of memory"); }

bool Elongated(fz_rect r) {
  const float w = r.x1 - r.x0, h = r.y1 - r.y0;
  return h > 5 * w || w > 5 * h;
}

// Items grow geometrically: 10^6 thin paths would copy quadratically in
// fixed steps.
bool PushItem(VSvgRecording* list, const DecoItem& item) {
  try {
    if (list->items.size() == list->items.capacity()) list->items.reserve(list->items.size() * 2 + 256);
    list->items.push_back(item);
    return true;
  } catch (...) {
    return false;
  }
}

// A path's reference count is eight bits and sticks at its top, leaking the
// path: a page that draws one path many times would hit it, so the
// recording keeps a copy of its own, as the library's display list does.
fz_path* KeepPath(fz_context* ctx, const fz_path* path) { return fz_clone_path(ctx, const_cast<fz_path*>(path)); }

// The library's stroke bounds allow for the miter limit, which makes a thin
// stroked line look ten times thicker; half the line width is the shape's.
fz_rect StrokedLineBounds(fz_context* ctx, const fz_path* path, const fz_stroke_state* stroke, fz_matrix ctm) {
  fz_rect r = fz_bound_path(ctx, path, nullptr, ctm);
  if (fz_is_empty_rect(r) && (r.x0 > r.x1 || r.y0 > r.y1)) return r;
  const float half = (stroke && stroke->linewidth > 0 ? stroke->linewidth * fz_matrix_expansion(ctm) : 1.0f) / 2;
  // Butt ends stop at the end points: only the thin side grows.
  const bool butt = stroke && stroke->start_cap == FZ_LINECAP_BUTT && stroke->end_cap == FZ_LINECAP_BUTT;
  const bool wide = r.x1 - r.x0 >= r.y1 - r.y0;
  if (!butt || wide) r.y0 -= half, r.y1 += half;
  if (!butt || !wide) r.x0 -= half, r.x1 += half;
  return r;
}

void RecordPathItem(fz_context* ctx, VSvgRecording* list, const SvgNode& n) {
  if (!list->collect || !Elongated(n.rect)) return;
  DecoItem item{};
  item.node = static_cast<int64_t>(list->nodes.size()) - 1;
  item.kind = 1;
  item.transform = n.ctm;
  item.ax = n.rect.x0;
  item.ay = (n.rect.y0 + n.rect.y1) / 2;
  item.b = n.rect;
  item.color = n.color;
  item.ncolor = n.ncolor;
  if (!PushItem(list, item)) ThrowNoMemory(ctx);
}

int NumComponents(fz_context* ctx, fz_colorspace* cs) { return cs ? fz_colorspace_n(ctx, cs) : 0; }

RecordingDevice* Rec(fz_device* dev) { return reinterpret_cast<RecordingDevice*>(dev); }

void RecFillPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm,
                 fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  VSvgRecording* list = Rec(dev)->list;
  SvgNode n;
  n.cmd = kFillPath;
  n.flag = even_odd ? 1 : 0;
  n.ctm = ctm;
  n.alpha = alpha;
  n.cp = cp;
  n.rect = fz_bound_path(ctx, path, nullptr, ctm);
  n.obj = KeepPath(ctx, path);
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, list, n, color, NumComponents(ctx, cs))) ThrowNoMemory(ctx);
  RecordPathItem(ctx, list, list->nodes.back());
}

void RecStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  VSvgRecording* list = Rec(dev)->list;
  SvgNode n;
  n.cmd = kStrokePath;
  n.ctm = ctm;
  n.alpha = alpha;
  n.cp = cp;
  n.rect = StrokedLineBounds(ctx, path, stroke, ctm);
  n.obj = KeepPath(ctx, path);
  n.stroke = fz_keep_stroke_state(ctx, stroke);
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, list, n, color, NumComponents(ctx, cs))) ThrowNoMemory(ctx);
  RecordPathItem(ctx, list, list->nodes.back());
}

void RecClipPath(fz_context* ctx, fz_device* dev, const fz_path* path, int even_odd, fz_matrix ctm, fz_rect scissor) {
  SvgNode n;
  n.cmd = kClipPath;
  n.flag = even_odd ? 1 : 0;
  n.ctm = ctm;
  n.rect = fz_intersect_rect(fz_bound_path(ctx, path, nullptr, ctm), scissor);
  n.obj = KeepPath(ctx, path);
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

void RecClipStrokePath(fz_context* ctx, fz_device* dev, const fz_path* path, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  SvgNode n;
  n.cmd = kClipStrokePath;
  n.ctm = ctm;
  n.rect = fz_intersect_rect(fz_bound_path(ctx, path, stroke, ctm), scissor);
  n.obj = KeepPath(ctx, path);
  n.stroke = fz_keep_stroke_state(ctx, stroke);
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

size_t GlyphCount(const fz_text* text) {
  size_t count = 0;
  for (const fz_text_span* span = text->head; span; span = span->next) count += static_cast<size_t>(span->len);
  return count;
}

// A text node with a zeroed decoration byte per glyph.
void RecText(fz_context* ctx, fz_device* dev, uint8_t cmd, const fz_text* text, const fz_stroke_state* stroke,
             fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp, fz_rect scissor,
             bool clip) {
  VSvgRecording* list = Rec(dev)->list;
  SvgNode n;
  n.cmd = cmd;
  n.ctm = ctm;
  n.alpha = alpha;
  n.cp = cp;
  n.rect = fz_bound_text(ctx, text, stroke, ctm);
  if (clip) n.rect = fz_intersect_rect(n.rect, scissor);
  bool ok = true;
  try {
    list->decorations.emplace_back(GlyphCount(text), uint8_t(0));
    n.extra = static_cast<int32_t>(list->decorations.size() - 1);
  } catch (...) {
    ok = false;
  }
  if (!ok) ThrowNoMemory(ctx);
  n.obj = fz_keep_text(ctx, text);
  n.stroke = fz_keep_stroke_state(ctx, stroke);
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, list, n, color, NumComponents(ctx, cs))) ThrowNoMemory(ctx);
  if (cmd != kFillText || !text->head) return;
  const SvgNode& kept = list->nodes.back();
  DecoItem item{};
  item.node = static_cast<int64_t>(list->nodes.size()) - 1;
  item.text = static_cast<fz_text*>(kept.obj);
  item.kind = 0;
  item.transform = ctm;
  const fz_text_span* first = text->head;
  if (first->len > 0) {
    const fz_point at = fz_transform_point_xy(first->items[0].x, first->items[0].y, ctm);
    item.ax = at.x;
    item.ay = at.y;
  }
  item.b = kept.rect;
  item.color = kept.color;
  item.ncolor = kept.ncolor;
  if (!PushItem(list, item)) ThrowNoMemory(ctx);
}

void RecFillText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_colorspace* cs,
                 const float* color, float alpha, fz_color_params cp) {
  RecText(ctx, dev, kFillText, text, nullptr, ctm, cs, color, alpha, cp, fz_infinite_rect, false);
}
void RecStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                   fz_matrix ctm, fz_colorspace* cs, const float* color, float alpha, fz_color_params cp) {
  RecText(ctx, dev, kStrokeText, text, stroke, ctm, cs, color, alpha, cp, fz_infinite_rect, false);
}
void RecClipText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm, fz_rect scissor) {
  RecText(ctx, dev, kClipText, text, nullptr, ctm, nullptr, nullptr, 1, fz_default_color_params, scissor, true);
}
void RecClipStrokeText(fz_context* ctx, fz_device* dev, const fz_text* text, const fz_stroke_state* stroke,
                       fz_matrix ctm, fz_rect scissor) {
  RecText(ctx, dev, kClipStrokeText, text, stroke, ctm, nullptr, nullptr, 1, fz_default_color_params, scissor,
          true);
}
void RecIgnoreText(fz_context* ctx, fz_device* dev, const fz_text* text, fz_matrix ctm) {
  RecText(ctx, dev, kIgnoreText, text, nullptr, ctm, nullptr, nullptr, 1, fz_default_color_params, fz_infinite_rect,
          false);
}

void RecFillShade(fz_context* ctx, fz_device* dev, fz_shade* shade, fz_matrix ctm, float alpha, fz_color_params cp) {
  SvgNode n;
  n.cmd = kFillShade;
  n.ctm = ctm;
  n.alpha = alpha;
  n.cp = cp;
  n.rect = fz_bound_shade(ctx, shade, ctm);
  n.obj = fz_keep_shade(ctx, shade);
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

void RecImage(fz_context* ctx, fz_device* dev, uint8_t cmd, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
              const float* color, float alpha, fz_color_params cp, fz_rect scissor) {
  SvgNode n;
  n.cmd = cmd;
  n.ctm = ctm;
  n.alpha = alpha;
  n.cp = cp;
  n.rect = fz_transform_rect(fz_unit_rect, ctm);
  if (cmd == kClipImageMask) n.rect = fz_intersect_rect(n.rect, scissor);
  n.obj = fz_keep_image(ctx, image);
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, Rec(dev)->list, n, color, NumComponents(ctx, cs))) ThrowNoMemory(ctx);
}

void RecFillImage(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, float alpha,
                  fz_color_params cp) {
  RecImage(ctx, dev, kFillImage, image, ctm, nullptr, nullptr, alpha, cp, fz_infinite_rect);
}
void RecFillImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_colorspace* cs,
                      const float* color, float alpha, fz_color_params cp) {
  RecImage(ctx, dev, kFillImageMask, image, ctm, cs, color, alpha, cp, fz_infinite_rect);
}
void RecClipImageMask(fz_context* ctx, fz_device* dev, fz_image* image, fz_matrix ctm, fz_rect scissor) {
  RecImage(ctx, dev, kClipImageMask, image, ctm, nullptr, nullptr, 1, fz_default_color_params, scissor);
}

void RecSimple(fz_context* ctx, fz_device* dev, uint8_t cmd) {
  SvgNode n;
  n.cmd = cmd;
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}
void RecPopClip(fz_context* ctx, fz_device* dev) { RecSimple(ctx, dev, kPopClip); }
void RecEndMask(fz_context* ctx, fz_device* dev) { RecSimple(ctx, dev, kEndMask); }
void RecEndGroup(fz_context* ctx, fz_device* dev) { RecSimple(ctx, dev, kEndGroup); }
void RecEndTile(fz_context* ctx, fz_device* dev) { RecSimple(ctx, dev, kEndTile); }
void RecEndLayer(fz_context* ctx, fz_device* dev) { RecSimple(ctx, dev, kEndLayer); }

void RecBeginMask(fz_context* ctx, fz_device* dev, fz_rect area, int luminosity, fz_colorspace* cs, const float* bc,
                  fz_color_params cp) {
  SvgNode n;
  n.cmd = kBeginMask;
  n.flag = luminosity ? 1 : 0;
  n.area = n.rect = area;
  n.cp = cp;
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, Rec(dev)->list, n, bc, NumComponents(ctx, cs))) ThrowNoMemory(ctx);
}

void RecBeginGroup(fz_context* ctx, fz_device* dev, fz_rect area, fz_colorspace* cs, int isolated, int knockout,
                   int blendmode, float alpha) {
  SvgNode n;
  n.cmd = kBeginGroup;
  n.flag = isolated ? 1 : 0;
  n.flag2 = knockout ? 1 : 0;
  n.value = blendmode;
  n.alpha = alpha;
  n.area = n.rect = area;
  n.cs = fz_keep_colorspace(ctx, cs);
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

int RecBeginTile(fz_context* ctx, fz_device* dev, fz_rect area, fz_rect view, float xstep, float ystep,
                 fz_matrix ctm, int id) {
  SvgNode n;
  n.cmd = kBeginTile;
  n.area = area;
  n.view = view;
  n.rect = fz_transform_rect(view, ctm);
  n.xstep = xstep;
  n.ystep = ystep;
  n.ctm = ctm;
  n.value = id;
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
  return 0;  // the content is always recorded
}

void RecRenderFlags(fz_context* ctx, fz_device* dev, int set, int clear) {
  SvgNode n;
  n.cmd = kRenderFlags;
  n.value = set;
  n.value2 = clear;
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

bool PushString(VSvgRecording* list, const char* text, int32_t* index) {
  try {
    list->strings.emplace_back(text ? text : "");
    *index = static_cast<int32_t>(list->strings.size() - 1);
    return true;
  } catch (...) {
    return false;
  }
}

void RecBeginLayer(fz_context* ctx, fz_device* dev, const char* name) {
  SvgNode n;
  n.cmd = kBeginLayer;
  if (!PushString(Rec(dev)->list, name, &n.extra)) ThrowNoMemory(ctx);
  if (!PushNode(ctx, Rec(dev)->list, n, nullptr, 0)) ThrowNoMemory(ctx);
}

const float* NodeColor(const VSvgRecording* list, const SvgNode& n) {
  return n.ncolor ? list->colors.data() + n.color : nullptr;
}

void RunNodes(fz_context* ctx, VSvgRecording* list, fz_device* dev) {
  if (!list || !dev) return;
  const bool svg = v_svg_device_is_ours(dev);
  int skipTiles = 0;  // nesting depth inside a tile the target cached
  for (const SvgNode& n : list->nodes) {
    if (skipTiles > 0) {
      if (n.cmd == kBeginTile) ++skipTiles;
      if (n.cmd == kEndTile && --skipTiles == 0) fz_end_tile(ctx, dev);
      continue;
    }
    const float* color = NodeColor(list, n);
    switch (n.cmd) {
      case kFillPath:
        fz_fill_path(ctx, dev, static_cast<fz_path*>(n.obj), n.flag, n.ctm, n.cs, color, n.alpha, n.cp);
        break;
      case kStrokePath:
        fz_stroke_path(ctx, dev, static_cast<fz_path*>(n.obj), n.stroke, n.ctm, n.cs, color, n.alpha, n.cp);
        break;
      case kClipPath:
        fz_clip_path(ctx, dev, static_cast<fz_path*>(n.obj), n.flag, n.ctm, n.rect);
        break;
      case kClipStrokePath:
        fz_clip_stroke_path(ctx, dev, static_cast<fz_path*>(n.obj), n.stroke, n.ctm, n.rect);
        break;
      case kFillText:
      case kStrokeText:
      case kClipText:
      case kClipStrokeText:
      case kIgnoreText: {
        const fz_text* text = static_cast<fz_text*>(n.obj);
        if (svg && n.extra >= 0) {
          const std::vector<uint8_t>& deco = list->decorations[static_cast<size_t>(n.extra)];
          v_svg_device_set_decorations(dev, deco.data(), deco.size());
        }
        if (n.cmd == kFillText)
          fz_fill_text(ctx, dev, text, n.ctm, n.cs, color, n.alpha, n.cp);
        else if (n.cmd == kStrokeText)
          fz_stroke_text(ctx, dev, text, n.stroke, n.ctm, n.cs, color, n.alpha, n.cp);
        else if (n.cmd == kClipText)
          fz_clip_text(ctx, dev, text, n.ctm, n.rect);
        else if (n.cmd == kClipStrokeText)
          fz_clip_stroke_text(ctx, dev, text, n.stroke, n.ctm, n.rect);
        else
          fz_ignore_text(ctx, dev, text, n.ctm);
        if (svg) v_svg_device_set_decorations(dev, nullptr, 0);
        break;
      }
      case kFillShade:
        fz_fill_shade(ctx, dev, static_cast<fz_shade*>(n.obj), n.ctm, n.alpha, n.cp);
        break;
      case kFillImage:
        fz_fill_image(ctx, dev, static_cast<fz_image*>(n.obj), n.ctm, n.alpha, n.cp);
        break;
      case kFillImageMask:
        fz_fill_image_mask(ctx, dev, static_cast<fz_image*>(n.obj), n.ctm, n.cs, color, n.alpha, n.cp);
        break;
      case kClipImageMask:
        fz_clip_image_mask(ctx, dev, static_cast<fz_image*>(n.obj), n.ctm, n.rect);
        break;
      case kPopClip:
        fz_pop_clip(ctx, dev);
        break;
      case kBeginMask:
        fz_begin_mask(ctx, dev, n.area, n.flag, n.cs, color, n.cp);
        break;
      case kEndMask:
        fz_end_mask(ctx, dev);
        break;
      case kBeginGroup:
        fz_begin_group(ctx, dev, n.area, n.cs, n.flag, n.flag2, n.value, n.alpha);
        break;
      case kEndGroup:
        fz_end_group(ctx, dev);
        break;
      case kBeginTile:
        if (fz_begin_tile_id(ctx, dev, n.area, n.view, n.xstep, n.ystep, n.ctm, n.value)) skipTiles = 1;
        break;
      case kEndTile:
        fz_end_tile(ctx, dev);
        break;
      case kRenderFlags:
        fz_render_flags(ctx, dev, n.value, n.value2);
        break;
      case kBeginLayer:
        fz_begin_layer(ctx, dev, list->strings[static_cast<size_t>(n.extra)].c_str());
        break;
      case kEndLayer:
        fz_end_layer(ctx, dev);
        break;
      case kVSvgBeginLink:
        if (svg) v_svg_device_begin_link(ctx, dev, list->strings[static_cast<size_t>(n.extra)].c_str());
        break;
      case kVSvgEndLink:
        if (svg) v_svg_device_end_link(ctx, dev);
        break;
      default:  // not drawn
        break;
    }
  }
}

}  // namespace svg_recording_detail


VSvgRecording* v_svg_recording_new(fz_context* ctx, float x0, float y0, float x1, float y1, int flags, int* status) {
  (void)ctx;
  VSvgRecording* list = new (std::nothrow) VSvgRecording;
  if (!list) {
    if (status) *status = VK_ERR_NO_MEMORY;
    return nullptr;
  }
  list->mediabox = fz_make_rect(x0, y0, x1, y1);
  list->flags = flags;
  list->collect = (flags & kVSvgCollectDecorations) != 0;
  if (status) *status = 1;
  return list;
}

void v_svg_recording_drop(fz_context* ctx, VSvgRecording* list) {
  if (!list) return;
  for (vk_svg::SvgNode& n : list->nodes) svg_recording_detail::DropNodeRefs(ctx, n);
  delete list;
}

fz_device* v_new_recording_device(fz_context* ctx, VSvgRecording* list) {
  if (!list) fz_throw(ctx, FZ_ERROR_GENERIC, "no recording");
  using namespace svg_recording_detail;  // NOLINT: the device callbacks
  RecordingDevice* dev = fz_new_derived_device(ctx, RecordingDevice);
  dev->list = list;
  dev->super.fill_path = RecFillPath;
  dev->super.stroke_path = RecStrokePath;
  dev->super.clip_path = RecClipPath;
  dev->super.clip_stroke_path = RecClipStrokePath;
  dev->super.fill_text = RecFillText;
  dev->super.stroke_text = RecStrokeText;
  dev->super.clip_text = RecClipText;
  dev->super.clip_stroke_text = RecClipStrokeText;
  dev->super.ignore_text = RecIgnoreText;
  dev->super.fill_shade = RecFillShade;
  dev->super.fill_image = RecFillImage;
  dev->super.fill_image_mask = RecFillImageMask;
  dev->super.clip_image_mask = RecClipImageMask;
  dev->super.pop_clip = RecPopClip;
  dev->super.begin_mask = RecBeginMask;
  dev->super.end_mask = RecEndMask;
  dev->super.begin_group = RecBeginGroup;
  dev->super.end_group = RecEndGroup;
  dev->super.begin_tile = RecBeginTile;
  dev->super.end_tile = RecEndTile;
  dev->super.render_flags = RecRenderFlags;
  dev->super.begin_layer = RecBeginLayer;
  dev->super.end_layer = RecEndLayer;
  return &dev->super;
}

void v_svg_recording_run(fz_context* ctx, VSvgRecording* list, fz_device* dev) {
  svg_recording_detail::RunNodes(ctx, list, dev);
}

size_t v_svg_recording_node_count(const VSvgRecording* list) { return list ? list->nodes.size() : 0; }

int v_svg_recording_node_command(const VSvgRecording* list, size_t index) {
  if (!list || index >= list->nodes.size()) return -1;
  return list->nodes[index].cmd;
}

size_t v_svg_recording_item_count(const VSvgRecording* list) { return list ? list->items.size() : 0; }

size_t v_svg_recording_decorations(const VSvgRecording* list, size_t index, uint8_t* bytes, size_t capacity) {
  if (!list || index >= list->nodes.size() || list->nodes[index].extra < 0) return 0;
  const vk_svg::SvgNode& n = list->nodes[index];
  if (!vk_svg::IsTextCommand(n.cmd)) return 0;
  const std::vector<uint8_t>& deco = list->decorations[static_cast<size_t>(n.extra)];
  if (bytes) memcpy(bytes, deco.data(), std::min(capacity, deco.size()));
  return deco.size();
}

