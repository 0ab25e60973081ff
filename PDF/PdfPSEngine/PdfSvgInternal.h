// The recording's inner records, shared by the recording, its passes and the
// SVG writer only (not installed for other callers).
#ifndef VK_PDF_SVG_INTERNAL_H
#define VK_PDF_SVG_INTERNAL_H

#include <mupdf/fitz.h>

#include <string>
#include <vector>

#include "PdfSvg.h"

namespace vk_svg {

// Node commands below the pass commands of PdfSvg.h.
enum : uint8_t {
  kFillPath = 0,
  kStrokePath,
  kClipPath,
  kClipStrokePath,
  kFillText,
  kStrokeText,
  kClipText,
  kClipStrokeText,
  kIgnoreText,
  kFillShade,
  kFillImage,
  kFillImageMask,
  kClipImageMask,
  kPopClip,
  kBeginMask,
  kEndMask,
  kBeginGroup,
  kEndGroup,
  kBeginTile,
  kEndTile,
  kRenderFlags,
  kBeginLayer = 22,
  kEndLayer = 23,
};

struct SvgNode {
  uint8_t cmd = 0;
  uint8_t flag = 0;   // even-odd, luminosity, isolated
  uint8_t flag2 = 0;  // knockout
  uint8_t ncolor = 0;
  uint8_t kept = 0;  // the recorded command, for dropping its references
  int value = 0;   // blend mode, tile id, render-flag set
  int value2 = 0;  // render-flag clear
  float alpha = 1;
  fz_color_params cp{};
  fz_rect rect{};  // bounds in device space (clips: within the scissor)
  fz_rect area{};  // mask, group and tile areas
  fz_rect view{};
  float xstep = 0, ystep = 0;
  fz_matrix ctm{};
  void* obj = nullptr;  // path, text, image or shade
  fz_stroke_state* stroke = nullptr;
  fz_colorspace* cs = nullptr;
  uint32_t color = 0;  // offset into the colour pool
  int32_t extra = -1;  // string index (links, layers) or decoration index (texts)
};

// A decoration item: a text command, or a thin elongated path.
struct DecoItem {
  int64_t node;
  fz_text* text;  // the node's reference
  int kind;       // 0 text, 1 line candidate
  fz_matrix transform;
  float ax, ay;
  fz_rect b;
  float top;
  uint32_t color;
  uint8_t ncolor;
};

inline bool IsTextCommand(uint8_t cmd) { return cmd >= kFillText && cmd <= kIgnoreText; }

}  // namespace vk_svg

struct VSvgRecording {
  fz_rect mediabox{};
  int flags = 0;
  bool collect = false;
  std::vector<vk_svg::SvgNode> nodes;
  std::vector<float> colors;
  std::vector<std::string> strings;
  std::vector<std::vector<uint8_t>> decorations;
  std::vector<vk_svg::DecoItem> items;
};

// The SVG writer's side doors for the replay: decorations of the next text
// call, and link elements.
bool v_svg_device_is_ours(fz_device* dev);
void v_svg_device_set_decorations(fz_device* dev, const uint8_t* bytes, size_t count);
void v_svg_device_begin_link(fz_context* ctx, fz_device* dev, const char* uri);
void v_svg_device_end_link(fz_context* ctx, fz_device* dev);

#endif
