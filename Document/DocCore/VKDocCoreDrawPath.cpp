// Graphics paths, path data and the clip path of the recording engine.
#include "VKDocCoreDrawPath.h"

#include "vkkrn_memory.h"

namespace {

// Inner path data released through the engine on every exit.
class ScopedPathData {
 public:
  // The engine must be the one that produces the data, since it also disposes it.
  ScopedPathData(vkdrw::Engine* engine) : engine_(engine) {}
  ~ScopedPathData() {
    // Data stays null when the inner call fails, and then there is nothing to dispose.
    if (data && engine_) engine_->DisposeObject(data);
  }
  // Public so that its address can serve as the output argument of GetPathData.
  vkdrw::PathData* data = nullptr;

 private:
  vkdrw::Engine* engine_;
};

// Stores a path as two parallel blobs, 16 bytes for the two doubles of a point and 4 for its type.
// Three points give 48 and 12 bytes.
int WritePoints(CVKDocCoreElement& e, int pointsKey, int typesKey, vkdrw::PathData* data) {
  int32_t count = data->GetCount();
  // A negative count would turn into a negative blob length, so it is taken as an empty path.
  if (count < 0) count = 0;
  VK_TRY(e.SetBLOB(DrawKey(pointsKey), data->GetPoints(), count * 16));
  return e.SetBLOB(DrawKey(typesKey), data->GetTypes(), count * 4);
}

}  // namespace

int32_t CVKDocCoreGraphicsPath::AddLinePoints(const vkdrw::PointD* p1, const vkdrw::PointD* p2) {
  if (!p1 || !p2) return VK_ERR_INVALID_PARAMETER;
  // Goes through the coordinate form, so both ways of adding a line end in the same inner call.
  return AddLine(p1->x, p1->y, p2->x, p2->y);
}

int32_t CVKDocCoreGraphicsPath::AddArcRect(const vkdrw::RectD* r, double start, double sweep) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return AddArc(r->x, r->y, r->width, r->height, start, sweep);
}

int32_t CVKDocCoreGraphicsPath::Slot17(const vkdrw::RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return Slot16(r->x, r->y, r->width, r->height);
}

int32_t CVKDocCoreGraphicsPath::AddRectangleRect(const vkdrw::RectD* r) {
  if (!r) return VK_ERR_INVALID_PARAMETER;
  return AddRectangle(r->x, r->y, r->width, r->height);
}

// Reads the data through its interface and passes plain arrays on, so it works for wrapped and
// unwrapped path data alike.
int32_t CVKDocCoreGraphicsPath::AddPathData(vkdrw::PathData* data) {
  if (!data) return VK_ERR_INVALID_PARAMETER;
  int32_t count = data->GetCount();
  const int32_t* types = data->GetTypes();
  const vkdrw::PointD* points = data->GetPoints();
  return AddPoints(points, types, count);
}

int32_t CVKDocCoreGraphicsPath::GetPathData(vkdrw::PathData** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::PathData* inner = nullptr;
  int32_t status = G()->GetPathData(&inner);
  // On this exit the caller's output is left as it was.
  if (status <= 0) return status;
  auto* wrapper = NewDrawObject<CVKDocCorePathData>(inner, innerEngine_);
  if (!wrapper) {
    *out = nullptr;
    // No wrapper took ownership, so the inner data has to be disposed here.
    if (innerEngine_) innerEngine_->DisposeObject(inner);
    return VK_ERR_NO_MEMORY;
  }
  *out = wrapper;
  return status;
}

// Works on the inner path data directly; no wrapper is needed for data that lives just for this
// call.
int CVKDocCoreGraphicsPath::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  ScopedPathData data(innerEngine_);
  int status = G()->GetPathData(&data.data);
  if (status <= 0) return status;
  // A success without data is an error here, whereas the clip path takes it as having nothing to
  // write.
  if (!data.data) return VK_ERR_INVALID_PARAMETER;
  VK_TRY(WritePoints(*element, 22, 23, data.data));
  return element->SetUINT32(DrawKey(21), static_cast<uint32_t>(GetFillMode()));
}

// ---- clip path ----

CVKDocCoreClipPath::CVKDocCoreClipPath(vkdrw::GraphicsPath* path, vkdrw::Engine* engine)
    : path_(path), engine_(engine) {
  V_ResourceAdd(VK_RESOURCE_OBJECT, this, __LINE__, "VKDocCoreDrawEngine");
}

CVKDocCoreClipPath::~CVKDocCoreClipPath() {
  // The clip path owns its path and borrows the engine, which must still exist at this point.
  if (path_ && engine_) engine_->DisposeObject(path_);
  V_ResourceRemove(VK_RESOURCE_OBJECT, this, __LINE__, "VKDocCoreDrawEngine");
}

void CVKDocCoreClipPath::Free(CVKDocCoreClipPath* clip) { delete clip; }

// Starts a clip with a newly created path. The output is set on success only.
int CVKDocCoreClipPath::Make(vkdrw::Engine* engine, CVKDocCoreClipPath** out) {
  vkdrw::GraphicsPath* path = nullptr;
  int status = engine->CreatePath(&path);
  if (status <= 0) return status;
  auto* clip = NewDrawObject<CVKDocCoreClipPath>(path, engine);
  if (!clip) {
    engine->DisposeObject(path);
    return VK_ERR_NO_MEMORY;
  }
  *out = clip;
  return VK_SUCCESS;
}

// Turns the rectangle into a temporary path, since the region can only be combined with another
// path.
int CVKDocCoreClipPath::CombineRect(const vkdrw::RectD* rect, int32_t mode) {
  vkdrw::GraphicsPath* temp = nullptr;
  int status = engine_->CreatePath(&temp);
  if (status <= 0) return status;
  // A null rectangle becomes a status, not an early return, so the temporary path is still
  // disposed below.
  status = rect ? temp->AddRectangleRect(rect) : VK_ERR_INVALID_PARAMETER;
  // The temporary path comes from the inner engine and goes in as it is; DrawInnerPath would
  // return null for it.
  if (status > 0) status = path_->CombinePath(engine_, temp, mode);
  engine_->DisposeObject(temp);
  // Positive results are folded into VK_SUCCESS, while zero and negative ones pass through.
  return status > 0 ? VK_SUCCESS : status;
}

int CVKDocCoreClipPath::CombinePath(vkdrw::GraphicsPath* path, int32_t mode) {
  // Unlike the temporary path above, this one comes from a caller as a wrapper and has to be
  // unwrapped.
  return path_->CombinePath(engine_, DrawInnerPath(path), mode);
}

int CVKDocCoreClipPath::Clone(const CVKDocCoreClipPath* source, CVKDocCoreClipPath** out) {
  if (!source || !out) return VK_ERR_INVALID_PARAMETER;
  vkdrw::GraphicsPath* path = nullptr;
  int status = source->engine_->CreatePath(&path);
  if (status <= 0) return status;
  // Copies by combining: the new path takes over the source's outline in replace mode, and the
  // source is not changed.
  status = path->CombinePath(source->engine_, source->path_, vkdrw::CombineReplace);
  if (status <= 0) {
    source->engine_->DisposeObject(path);
    return status;
  }
  auto* clip = NewDrawObject<CVKDocCoreClipPath>(path, source->engine_);
  if (!clip) {
    *out = nullptr;
    source->engine_->DisposeObject(path);
    return VK_ERR_NO_MEMORY;
  }
  *out = clip;
  return status;
}

int CVKDocCoreClipPath::WriteToElement(const ElementPtr& element) {
  if (!element) return VK_ERR_INVALID_PARAMETER;
  ScopedPathData data(engine_);
  int status = path_->GetPathData(&data.data);
  if (status <= 0) return status;
  // An empty region writes no keys, so the absence of key 55 means there is no clip to read.
  if (!data.data || data.data->GetCount() <= 0) return VK_SUCCESS;
  VK_TRY(element->SetUINT32(DrawKey(55), 1));
  return WritePoints(*element, 56, 57, data.data);
}
