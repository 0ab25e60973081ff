// Run-time binding of the HTML-to-PDF engine plug-in and the SVG codec: both
// are found through the kernel's loader on first need, never linked. A
// missing library or entry is a status of the call that needed it.
#ifndef VK_HTM_HTMLENGINEBINDING_H
#define VK_HTM_HTMLENGINEBINDING_H

#include <cstdint>

#include "vkfil.h"
#include "vksvg.h"

int HtmlEngine_Load();
int HtmlEngine_EnsureLoaded();
int HtmlEngine_fltInfo(FilterInfoRecord* record);
int HtmlEngine_fltLoad(FilterLoadRecord* record);
int HtmlEngine_fltFreeData(void* block, int32_t flag);
void HtmlEngine_Unload();

int SvgCodec_Load();
int SvgCodec_EnsureLoaded();
void SvgCodec_Unload();
// Forwarders with the codec's own signatures; callers make sure of the codec
// first (SvgCodec_EnsureLoaded).
int32_t SvgCodec_LoadDocument(const char* fileName, HVKSVGNODE* out, int32_t flags);
int32_t SvgCodec_MergeDocuments(HVKSVGNODE target, HVKSVGNODE source, int32_t flags);
int32_t SvgCodec_FlatDocument(HVKSVGNODE document, HVKSVGNODE* out, int32_t flags);
int32_t SvgCodec_IsFlatDocument(HVKSVGNODE document, int32_t* isFlat);
int32_t SvgCodec_FreeNode(HVKSVGNODE node);
int32_t SvgCodec_BeginRenderOptimizeDocument(HVKSVGNODE document);
int32_t SvgCodec_EndRenderOptimizeDocument(HVKSVGNODE document);
int32_t SvgCodec_GetBounds(HVKSVGNODE document, VKSVGBOUNDS* bounds, int32_t flags);
int32_t SvgCodec_CalculateBounds(HVKSVGNODE document, int32_t flags);

#endif
