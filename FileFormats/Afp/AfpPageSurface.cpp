// The page bitmap and engines of one fltLoad, the directory of the stream
// (for resources in files of their own), the page set-up at the first text
// or graphics object, and the release of page and document.
#include <cstring>

#include "AfpDocument.h"
#include "DrawObjects.h"
#include "vkbitmap.h"
#include "vkdrw.h"
#include "vkkrn.h"
#include "vkstatus.h"

namespace {

bool HasPixels(const BITMAPHANDLE* bitmap) { return bitmap && (bitmap->Flags & VK_BMF_ALLOCATED) && bitmap->Data; }

void FreePagePixels(AfpDocument* d) {
  if (d->pageBitmap && (d->pageBitmap->Flags & VK_BMF_ALLOCATED)) V_FreeBitmap(d->pageBitmap);
}

}  // namespace

int CreateAfpPageBitmap(AfpDocument* d, const void* /*palette: always none*/) {
  BITMAPHANDLE* b = d->pageBitmap;
  const uint32_t size = b->uStructSize ? b->uStructSize : sizeof(BITMAPHANDLE);
  const int32_t width = b->Width, height = b->Height;
  if (static_cast<double>(width) * height > kAfpMaxPagePixels) return kAfpMalformed;
  if (d->loadRecord && d->loadRecord->Engine) return V_InitBitmap(b, size, width, height, 24) <= 0 ? kAfpMalformed : 1;
  const int status = V_CreateBitmap(b, size, 1, width, height, 24, d->colourOrder, nullptr, d->viewPerspective,
                                    nullptr, 0);
  if (status <= 0) return status;
  if (HasPixels(b)) V_FillBitmap(b, 0xFFFFFF);
  return 1;
}

int CreateAfpPageEngines(AfpDocument* d) {
  int32_t status = V_Drw_Create(V_Drw_GetDefaultEngine(), &d->baseEngine);
  if (status != 1) {
    d->baseEngine = nullptr;
    FreePagePixels(d);
    return status;
  }
  if (d->loadRecord && d->loadRecord->Engine) {
    d->engine = static_cast<vkdrw::Engine*>(d->loadRecord->Engine);
    d->ownsEngine = 0;
  } else {
    status = V_Drw_FromBitmap(V_Drw_GetDefaultEngine(), &d->engine, d->pageBitmap);
    if (status != 1) {
      V_Drw_Destroy(d->baseEngine);
      d->baseEngine = nullptr;
      d->engine = nullptr;
      FreePagePixels(d);
      return status;
    }
    d->ownsEngine = 1;
  }
  DrawObjs_SetHighQuality(d->engine);
  return 1;
}

void AfpDirectoryOfPath(char* path) {
  if (!path) return;
  char* cut = nullptr;
  for (char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p;
  char* from = cut ? cut + 1 : path;
  std::memset(from, 0, std::strlen(from));
}

int QueryExternalFileInfo(AfpDocument* d, FilterFileInfo* external) {
  std::memset(external, 0, sizeof *external);
  external->uStructSize = VK_FILEINFO_SIZE;
  if (!d->hostFileInfo || !d->fileName || !d->includedName[0]) return 0;
  // The name comes from the file: one that climbs out of the stream's
  // folder or names another folder is not asked for.
  const char* name = d->includedName;
  if (name[0] == '.' || std::strchr(name, '/') || std::strchr(name, '\\')) return 0;
  char path[512];
  const size_t length = std::strlen(d->fileName);
  if (length >= sizeof path) return 0;
  std::memcpy(path, d->fileName, length + 1);
  AfpDirectoryOfPath(path);
  const size_t directory = std::strlen(path);
  if (directory == 0 || directory + std::strlen(name) >= sizeof path) return 0;
  std::strcat(path, name);
  return d->hostFileInfo(path, external, VK_FILEINFO_SIZE, 0, nullptr);
}

int PrepareExternalPageImage(AfpDocument* d, const char* /*fileName*/) {
  FilterFileInfo none;
  std::memset(&none, 0, sizeof none);
  none.uStructSize = VK_FILEINFO_SIZE;
  ComputePageSize(d, &none);
  return 1;
}

void ReleasePageDrawing(AfpDocument* d) {
  // Pens, brushes and paths go back to the engines before these go.
  EndGraphicsObject(d);
  if (d->engine) DrawObjs_EndDrawingHook(d->engine);
  if (d->engine && d->ownsEngine) V_Drw_Destroy(d->engine);
  d->engine = nullptr;
  d->ownsEngine = 0;
  if (d->baseEngine) V_Drw_Destroy(d->baseEngine);
  d->baseEngine = nullptr;
}

void ReleaseAfpPage(AfpDocument* d) {
  ReleasePageDrawing(d);
  FreePagePixels(d);
  AfpFreeLists(d);
}
