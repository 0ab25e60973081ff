// The record shape every entity handler shares.
#pragma once

#include "dxf.h"

namespace vfdxf {

inline constexpr double kPi = 3.14159265358979323846;

// The record's groups: the common ones into props, the handler's own
// through own(code, &handled), every other value passed over. The code-0
// line that ends the record is pushed back.
template <typename OwnFn>
inline int ReadEntityGroups(DxfReader* reader, DxfEntityProps* props, OwnFn own) {
  DxfLineReader* lr = &reader->lineReader;
  for (;;) {
    int32_t code = 0;
    int st = ReadCode(lr, &code);
    if (st != kOk) return st;
    if (code == 0) return PushBack(lr);
    int handled = 0;
    st = ReadCommonEntityGroup(reader, props, code, &handled);
    if (st == kOk && !handled) {
      bool mine = false;
      st = own(code, &mine);
      if (st == kOk && !mine) st = ReadValue(lr, code, nullptr, 0);
    }
    if (st != kOk) return st;
  }
}

inline DxfBlock* StyleBlock(DxfReader* reader) { return reader->entityPass == 2 ? reader->currentBlock : nullptr; }

inline void InitHeader(VecObject* h, uint32_t size, uint32_t kind) {
  V_VecInitObject(h);
  h->uStructSize = size;
  h->kind = kind;
}

// The layer lookup of the handlers that make one: an error is returned, a
// layer the drawing refused stops the entity.
inline int CheckLayer(DxfReader* reader, const DxfEntityProps* props, bool* skip) {
  DxfLayerEntry* layer = nullptr;
  const int st = FindLayer(reader, props->layerName, &layer);
  *skip = st == kOk && layer && layer->notAdded;
  return st;
}

// After an entity's groups are read (read: that status): kOk with *drawn set
// when it is visible on a layer the drawing took; else the failing status.
inline int VisibleOnLayer(DxfReader* reader, const DxfEntityProps* props, int read, bool* drawn) {
  *drawn = false;
  if (read != kOk || props->invisible == 1) return read;
  bool skip = false;
  const int st = CheckLayer(reader, props, &skip);
  *drawn = st == kOk && !skip;
  return st;
}

}  // namespace vfdxf
