// The renderer: replays recorded drawing elements onto a target engine,
// making fresh pens, brushes, fonts and formats on the target per element.
#ifndef VKDOCCORE_RENDERER_H
#define VKDOCCORE_RENDERER_H

#include "VKDocCoreElement.h"
#include "vkdrw.h"

class CVKDocCoreRenderer : public CVKDocCoreElement {
 public:
  // A renderer of source's children onto target, sharing the source's
  // context; the source is kept alive, the target must outlive Render calls.
  static V_SHARED_PTR<CVKDocCoreRenderer> New(vkdrw::Engine* target, const ElementPtr& source);

  int Render();
  int DrawBackground();
  int ApplyElementState(const CVKDocCoreElement* element);
  int MakePen(const CVKDocCoreElement* element, vkdrw::Pen** out);
  int MakeBrush(const CVKDocCoreElement* element, vkdrw::Brush** out);
  int MakeFont(const CVKDocCoreElement* element, vkdrw::Font** out);
  int MakeStringFormat(const CVKDocCoreElement* element, vkdrw::StringFormat** out);
  int Replay(uint32_t kind, const CVKDocCoreElement& element);

 private:
  int ReplayPath(const CVKDocCoreElement& element);
  int ReplayText(uint32_t kind, const CVKDocCoreElement& element);
  int ReplayImage(const CVKDocCoreElement& element);

  vkdrw::Engine* target_ = nullptr;
  ElementPtr source_;
};

V_SHARED_PTR<CVKDocCoreRenderer> DocCoreHandle_GetRenderer(DocCoreHandle handle);

#endif
