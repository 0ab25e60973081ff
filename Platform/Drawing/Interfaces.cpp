// Key functions of the drawing interfaces: defining the destructors here
// emits their vtables and type information once, in libvkdrw.so, so that
// dynamic_cast works across every library that implements or uses them.
#include "vkdrw.h"

namespace vkdrw {

Disposable::~Disposable() = default;
Pen::~Pen() = default;
Brush::~Brush() = default;
SolidBrush::~SolidBrush() = default;
HatchBrush::~HatchBrush() = default;
LinearGradientBrush::~LinearGradientBrush() = default;
Font::~Font() = default;
StringFormat::~StringFormat() = default;
PathData::~PathData() = default;
GraphicsPath::~GraphicsPath() = default;
FontCollection::~FontCollection() = default;
FontManager::~FontManager() = default;
Engine::~Engine() = default;

uint32_t Brush::GetColor() { return 0; }

}  // namespace vkdrw
