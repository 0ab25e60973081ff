/* The SVG document type shared by libvksvg and the drawing library's SVG
 * engine: the engine builds documents through these calls (implemented once,
 * in libvksvg) and hands them out as ordinary HVKSVGNODE handles. */
#ifndef VKSVG_DOCUMENT_H
#define VKSVG_DOCUMENT_H

#include <string>
#include <utility>
#include <vector>

#include "vksvg.h"

namespace vksvg {

using Attributes = std::vector<std::pair<const char*, std::string>>;

/* A document whose root <svg> is widthPx x heightPx user units (viewBox),
 * sized in inches from the resolutions. Null on failure. */
VK_EXPORT HVKSVGNODE NewDocument(double widthPx, double heightPx, double xResolution, double yResolution);
/* Appends <name attributes>text</name> as the last child of parent and
 * returns a handle for it (free with V_SvgFreeNode), null on failure. */
VK_EXPORT HVKSVGNODE AppendElement(HVKSVGNODE parent, const char* name, const Attributes& attributes,
                                   const char* text = nullptr);
/* A second handle on the same node (freed on its own); null on failure. */
VK_EXPORT HVKSVGNODE DuplicateHandle(HVKSVGNODE node);
/* Shortest text that reads back as the same double. */
VK_EXPORT std::string FormatNumber(double value);

}  // namespace vksvg

#endif
