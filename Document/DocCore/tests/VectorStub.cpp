// A vector kernel that lacks "V_VecDeleteObject": every function answers 777.
#include "vkvkrn.h"

namespace {
int g_calls = 0;
}

VK_API(int) V_VecGetParallelogram(VecDrawing* d, VecPoint* lower, VecPoint* upper) { ++g_calls; return 777; }
VK_API(int) V_VecGetUnit(VecDrawing* d, VecUnit* out) { ++g_calls; return 777; }
VK_API(int) V_VecEnumObjects(VecDrawing* d, VecEnumObjectsCallback callback, void* user, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecGetObjectA(VecDrawing* d, const VecObject* handle, uint32_t kind, void* out) { ++g_calls; return 777; }
VK_API(VecPolyPoint*) V_VecObjectGetPolyPoint(VecDrawing* d, const VecObject* handle) { ++g_calls; return nullptr; }
VK_API(int) V_VecCreatePolyPoint(const VecObject* object, VecPolyPoint* out) { ++g_calls; return 777; }
VK_API(int) V_VecEnumObjectsInGroup(VecDrawing* d, const VecGroup* group, VecEnumObjectsCallback callback, void* user, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecFreeObject(uint32_t kind, void* desc) { ++g_calls; return 777; }
VK_API(int) V_VecGetLogPen(const VecPenDesc* pen, VecLogPen* out) { ++g_calls; return 777; }
VK_API(int) V_VecGetLogBrush(const VecBrushDesc* brush, VecLogBrush* out) { ++g_calls; return 777; }
VK_API(int) V_VecFree(VecDrawing* d) { ++g_calls; return 777; }
VK_API(int) V_VecInit(VecDrawing* d) { ++g_calls; return 777; }
VK_API(int) V_VecSetBackgroundColor(VecDrawing* d, uint32_t colour) { ++g_calls; return 777; }
VK_API(int) V_VecGetSize(VecDrawing* d, int mode, uint32_t* width, uint32_t* height) { ++g_calls; return 777; }
VK_API(int) V_VecSetCamera(VecDrawing* d, const VecCamera* camera) { ++g_calls; return 777; }
VK_API(int) V_VecSetPan(VecDrawing* d, const VecDevicePoint* pan) { ++g_calls; return 777; }
VK_API(int) V_VecDrawRealize(BITMAPHANDLE* bitmap, VecDrawing* d, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecAddHyperlinkA(VecDrawing* d, const VecObject* object, const VecHyperlink* link) { ++g_calls; return 777; }
VK_API(int) V_VecAddGroupA(VecDrawing* d, VecGroupDesc* desc, VecGroup* out, uint32_t flags) { ++g_calls; return 777; }
VK_API(void) V_VecArrayReset(VecArray* array, uint32_t elementSize, uint32_t growStep, uint32_t marker) { ++g_calls; }
VK_API(int) V_VecAddObjectToGroupA(VecDrawing* d, const VecGroup* group, uint32_t kind, void* desc, VecObject* out) { ++g_calls; return 777; }
VK_API(int) V_VecInitObject(VecObject* object) { ++g_calls; return 777; }
VK_API(int) V_VecAddObjectA(VecDrawing* d, const VecLayer* layer, uint32_t kind, void* desc, VecObject* out) { ++g_calls; return 777; }
VK_API(int) V_VecSetDisplayOptions(VecDrawing* d, const VecDisplayOptions* options) { ++g_calls; return 777; }
VK_API(int) V_VecGetDisplayOptions(VecDrawing* d, VecDisplayOptions* options) { ++g_calls; return 777; }
VK_API(void) V_VecArrayFree(VecArray* array) { ++g_calls; }
VK_API(int) V_VecGetObjectParallelogram(VecDrawing* d, const VecObject* handle, VecPoint* min, VecPoint* max, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecArrayAddFast(VecArray* array, const void* data, uint32_t length) { ++g_calls; return 777; }
VK_API(int) V_VecAddLayerA(VecDrawing* d, VecLayerDesc* desc, VecLayer* out, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecSetRotation(VecDrawing* d, const VecPoint* angles, VecObject* object, const VecPoint* centre, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecSetScale(VecDrawing* d, const VecPoint* factors, VecObject* object, const VecPoint* centre, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecSetTranslation(VecDrawing* d, const VecPoint* translation, VecObject* object, uint32_t flags) { ++g_calls; return 777; }
VK_API(int) V_VecSetParallelogram(VecDrawing* d, const VecPoint* lower, const VecPoint* upper) { ++g_calls; return 777; }
VK_API(int) V_VecSetOrigin(VecDrawing* d, const VecPoint* origin) { ++g_calls; return 777; }
VK_API(int) V_VecSetActiveLayer(VecDrawing* d, const VecLayer* layer) { ++g_calls; return 777; }
VK_API(void) V_VecFreePolyPoint(VecPolyPoint* list) { ++g_calls; }
VK_API(int) V_VecStubCalls() { return g_calls; }
