/* Export and calling helpers shared by every library of the toolkit. */
#ifndef VKEXPORT_H
#define VKEXPORT_H

#define VK_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define VK_EXTERN_C extern "C"
#define VK_BEGIN_C extern "C" {
#define VK_END_C }
#else
#define VK_EXTERN_C
#define VK_BEGIN_C
#define VK_END_C
#endif

/* Exported C entry point: VK_API(int) V_Something(...) */
#define VK_API(type) VK_EXTERN_C VK_EXPORT type

/* Source location passed to every tracked allocation. */
#define VK_SRC __LINE__, __FILE__

#endif
