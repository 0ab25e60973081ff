/*
 * Creates the load context and tears it down. New registers the block in the resource array, and
 * Release frees what the context holds, then undoes the registration and frees the block last.
 */
#include <cstring>

#include "DocxStructs.h"
#include "DocxUnZip.h"
#include "DocxXml.h"
#include "vkdrw.h"
#include "vkkrn.h"

DocxLoadContext* DocxLoadContext::New() {
  auto* context = static_cast<DocxLoadContext*>(V_LocalAllocInit(1, sizeof(DocxLoadContext), VK_SRC));
  if (!context) return nullptr;
  DocxPartCache_Init(&context->partCache);
  V_ResourceAdd(VK_RESOURCE_ARRAY, context, VK_SRC);
  return context;
}

void DocxLoadContext::Release(DocxLoadContext* context) {
  if (!context) return;
  // What the layout filled (page states' arrays, sections, lists) goes first.
  if (context->releaseLayoutData) context->releaseLayoutData(context);
  V_LocalFree(context->pages, VK_SRC);
  DocxPartCache_Free(&context->partCache);
  DocxPackageIndex_Free(&context->package);
  if (context->measureEngine) V_Drw_Destroy(context->measureEngine);
  V_LocalFree(context->measureCache, VK_SRC);
  // The temporary file is deleted only when the package was decrypted and a path is set, after the
  // package index is freed.
  if (context->decrypted && context->tempPath[0]) V_DeleteTempFileA(context->tempPath);
  V_ResourceRemove(VK_RESOURCE_ARRAY, context, VK_SRC);
  V_LocalFree(context, VK_SRC);
}
