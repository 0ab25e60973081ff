// The sprm decoder, the complex-operand records and the life of the
// property sets (init, copy, free).
#include "PropPars.h"

#include <algorithm>
#include <cstring>

#include "PropParsWalk.h"
#include "vkkrn_memory.h"

namespace {

// Kernel block for a record's array; a failure is reported and gives null.
void* AllocArray(size_t bytes) {
  if (bytes == 0) return nullptr;
  void* block = V_LocalAllocInit(1, bytes, __LINE__, __FILE__);
  if (!block) V_ManageMemory(VK_MEM_REPORT_FAILURE, static_cast<intptr_t>(bytes), 0);
  return block;
}

void FreeArray(void* block) {
  if (block) V_LocalFree(block, __LINE__, __FILE__);
}

template <typename T>
T* CopyArray(const T* source, size_t count, bool* failed) {
  if (!source || count == 0) return nullptr;
  T* copy = static_cast<T*>(AllocArray(count * sizeof(T)));
  if (!copy) {
    *failed = true;
    return nullptr;
  }
  std::memcpy(copy, source, count * sizeof(T));
  return copy;
}

size_t PermuteCount(const DocIstdPermute& r) {
  return r.istds && r.istdLast >= r.istdFirst ? static_cast<size_t>(r.istdLast - r.istdFirst) + 1 : 0;
}

}  // namespace

namespace docprops {

const PlainRule* FindRule(const PlainRule* rules, size_t count, uint16_t code) {
  for (size_t i = 0; i < count; ++i)
    if (rules[i].code == code) return &rules[i];
  return nullptr;
}

bool ApplyPlain(const PlainRule& rule, const uint8_t* operand, uint32_t size, uint8_t* base) {
  if (size != rule.size) return false;
  uint8_t* field = base + rule.offset;
  switch (rule.store) {
    case Store::Set: {
      const int32_t v = ReadOperand(operand, size);
      std::memcpy(field, &v, std::min<size_t>(rule.width, sizeof v));
      break;
    }
    case Store::Toggle:
      if (operand[0] == 0 || operand[0] == 1)
        *field = operand[0];
      else if (operand[0] == 0x81)
        PropPars_ToggleFlag(field);
      break;
    case Store::Raw:
      std::memcpy(field, operand, std::min<size_t>(rule.width, size));
      break;
  }
  return true;
}

}  // namespace docprops

uint16_t PropPars_SprmOperandSize(const uint8_t* grpprl, uint32_t length, uint32_t operandOffset, DocSprm* sprm) {
  const auto byteAt = [&](uint32_t at) -> int { return at < length ? grpprl[at] : -1; };
  switch (sprm->spra) {
    case 0:
    case 1: return 1;
    case 2:
    case 4:
    case 5: return 2;
    case 3: return 4;
    case 7: return 3;
    default: break;
  }
  if (sprm->sprm == kSprmTDefTable) {
    if (operandOffset + 2 > length) return 2;
    const uint16_t cb = docprops::ReadU16(grpprl + operandOffset);
    sprm->cb = cb;
    return static_cast<uint16_t>(std::min<uint32_t>(cb + 1u, 0xFFFF));
  }
  const int first = byteAt(operandOffset);
  if (first < 0) return 1;
  if (sprm->sprm == kSprmPChgTabs && first == 255) {
    const int cDel = byteAt(operandOffset + 1);
    if (cDel < 0) return 2;
    const int cAdd = byteAt(operandOffset + 2 + 4 * cDel);
    if (cAdd < 0) return static_cast<uint16_t>(3 + 4 * cDel);
    const uint16_t size = static_cast<uint16_t>(3 + 4 * cDel + 3 * cAdd);
    sprm->cb = size - 1;
    return size;
  }
  sprm->cb = static_cast<uint16_t>(first);
  return static_cast<uint16_t>(first + 1);
}

int32_t PropPars_DecodeSprm(const uint8_t* grpprl, uint32_t length, uint32_t offset, DocSprm* out) {
  *out = DocSprm{};
  if (!grpprl || offset + 2 > length) return VK_SUCCESS;
  const uint16_t code = docprops::ReadU16(grpprl + offset);
  out->sprm = code;
  out->ispmd = code & 0x1FF;
  out->fSpec = (code >> 9) & 1;
  out->sgc = (code >> 10) & 7;
  out->spra = (code >> 13) & 7;
  out->operandSize = PropPars_SprmOperandSize(grpprl, length, offset + 2, out);
  return VK_SUCCESS;
}

void PropPars_DecodeIstdPermute(const uint8_t* g, uint32_t at, uint32_t length, DocIstdPermute* rec) {
  if (rec->cb != 0 || at + 6 > length) return;
  rec->cb = g[at];
  rec->fLongg = g[at + 1];
  rec->istdFirst = docprops::ReadU16(g + at + 2);
  rec->istdLast = docprops::ReadU16(g + at + 4);
  if (rec->istdLast < rec->istdFirst) return;
  const uint32_t count = static_cast<uint32_t>(rec->istdLast - rec->istdFirst) + 1;
  if (rec->cb != 5 + 2 * count || at + 6 + 2 * count > length) return;
  rec->istds = static_cast<uint16_t*>(AllocArray(count * 2));
  if (!rec->istds) return;
  for (uint32_t i = 0; i < count; ++i) rec->istds[i] = docprops::ReadU16(g + at + 6 + 2 * i);
}

void PropPars_DecodeDispFldRMark(const uint8_t* g, uint32_t at, uint32_t length, DocDispFldRMark* rec) {
  // A stored cb of 0 does not mark the record as taken: its characters do.
  if (rec->cb != 0 || rec->chars || at >= length) return;
  rec->cb = g[at];
  if (at + 2 <= length) rec->fDispFldRMark = g[at + 1];
  if (at + 4 <= length) rec->ibst = docprops::ReadU16(g + at + 2);
  if (at + 8 <= length) std::memcpy(&rec->dttm, g + at + 4, 4);
  if (at + 10 <= length) rec->cch = docprops::ReadU16(g + at + 8);
  if (rec->cch == 15 && at + 10 + 30 <= length) {
    rec->chars = static_cast<uint16_t*>(AllocArray(16 * 2));
    if (rec->chars)
      for (int i = 0; i < 15; ++i) rec->chars[i] = docprops::ReadU16(g + at + 10 + 2 * i);
  }
}

void PropPars_DecodeTDefTable(const uint8_t* g, uint32_t at, uint32_t length, DocTDefTable* rec) {
  if (rec->cb != 0 || at + 3 > length) return;
  const uint32_t size = docprops::ReadU16(g + at) + 1u;
  rec->cb = static_cast<uint16_t>(size);
  const uint32_t itcMac = g[at + 2];
  // The row records keep 63 cells; a count the bytes cannot hold gives no TC80s.
  const uint32_t cells = std::min<uint32_t>(itcMac, kDocMaxCells);
  rec->itcMac = static_cast<uint8_t>(cells);
  const uint32_t bounds = cells + 1;
  if (at + 3 + 2 * bounds <= length) {
    rec->rgdxaCenter = static_cast<int16_t*>(AllocArray(bounds * 2));
    if (rec->rgdxaCenter)
      for (uint32_t i = 0; i < bounds; ++i)
        rec->rgdxaCenter[i] = static_cast<int16_t>(docprops::ReadU16(g + at + 3 + 2 * i));
  }
  const int64_t tcBytes = static_cast<int64_t>(size) - 2 * (static_cast<int64_t>(itcMac) + 1) - 3;
  uint32_t tcCount = tcBytes > 0 ? static_cast<uint32_t>(tcBytes / 20) : 0;
  tcCount = std::min<uint32_t>(tcCount, cells);
  const uint32_t tcAt = at + 3 + 2 * (itcMac + 1);
  if (tcCount && tcAt + 20 * tcCount <= length) {
    rec->tc80 = static_cast<uint8_t*>(AllocArray(20 * tcCount));
    if (rec->tc80) {
      std::memcpy(rec->tc80, g + tcAt, 20 * tcCount);
      rec->tc80Count = static_cast<uint16_t>(tcCount);
    }
  }
}

void PropPars_DecodeCnf(const uint8_t* g, uint32_t at, uint32_t length, DocCnf* rec) {
  if (rec->cb != 0 || at >= length) return;
  rec->cb = g[at];
  if (at + 3 <= length) rec->value = docprops::ReadU16(g + at + 1);
  if (rec->cb > 2 && at + 1 + rec->cb <= length) {
    rec->bytes = static_cast<uint8_t*>(AllocArray(rec->cb - 2u));
    if (rec->bytes) std::memcpy(rec->bytes, g + at + 3, rec->cb - 2u);
  }
}

namespace {

// The last four decoders: cb, then cb bytes of `unit`-byte values, taken only
// when the operand is exactly cb + 1 bytes and inside the grpprl.
template <typename T>
void DecodeUnits(const uint8_t* g, uint32_t at, uint32_t length, uint8_t* cb, T** values, uint32_t unit) {
  if (*cb != 0 || at >= length) return;
  *cb = g[at];
  const uint32_t count = *cb / unit;
  if (count == 0 || at + 1 + *cb > length) return;
  *values = static_cast<T*>(AllocArray(static_cast<size_t>(count) * unit));
  if (*values) std::memcpy(*values, g + at + 1, static_cast<size_t>(count) * unit);
}

}  // namespace

void PropPars_DecodeBytes(const uint8_t* g, uint32_t at, uint32_t length, DocBytes* rec) {
  DecodeUnits(g, at, length, &rec->cb, &rec->bytes, 1);
}

void PropPars_DecodeShdArray(const uint8_t* g, uint32_t at, uint32_t length, DocShdArray* rec) {
  DecodeUnits(g, at, length, &rec->cb, &rec->records, 10);
}

void PropPars_DecodeShd80Array(const uint8_t* g, uint32_t at, uint32_t length, DocShd80Array* rec) {
  DecodeUnits(g, at, length, &rec->cb, &rec->values, 2);
}

void PropPars_DecodeCvArray(const uint8_t* g, uint32_t at, uint32_t length, DocCvArray* rec) {
  DecodeUnits(g, at, length, &rec->cb, &rec->values, 4);
}

namespace {

// Shared by both tab-change forms: deletions of `delBytes` each (the close
// tolerances of sprmPChgTabs follow the positions as a block of their own).
template <typename Rec, typename StoreDel>
void DecodeTabChanges(const uint8_t* g, uint32_t at, uint32_t length, Rec* rec, uint32_t delBytes,
                      StoreDel&& storeDel) {
  if (at + 2 > length) return;
  rec->cb = g[at];
  const uint32_t n = g[at + 1];
  const uint32_t oldDel = rec->cDel;
  rec->cDel = static_cast<uint8_t>(oldDel + n);
  const uint32_t delAt = at + 2;
  for (uint32_t i = 0; i < n && oldDel + i < kDocMaxTabChanges; ++i) storeDel(rec, oldDel + i, delAt, i, n);
  const uint32_t mAt = delAt + delBytes * n;
  if (mAt >= length) return;
  const uint32_t m = g[mAt];
  const uint32_t oldAdd = rec->cAdd;
  rec->cAdd = static_cast<uint8_t>(oldAdd + m);
  if (m == 0 || rec->cAdd < oldAdd) return;
  const uint32_t posAt = mAt + 1;
  const uint32_t tbdAt = posAt + 2 * m;
  for (uint32_t i = 0; i < m && oldAdd + i < kDocMaxTabChanges; ++i) {
    DocTabAdd& slot = rec->add[oldAdd + i];
    if (posAt + 2 * i + 2 <= length) {
      slot.position = static_cast<int16_t>(docprops::ReadU16(g + posAt + 2 * i));
      slot.zero = 0;
    }
  }
  for (uint32_t i = 0; i < m && oldAdd + i < kDocMaxTabChanges; ++i)
    if (tbdAt + i < length) rec->add[oldAdd + i].tbd = g[tbdAt + i];
}

}  // namespace

void PropPars_DecodeChgTabsPapx(const uint8_t* g, uint32_t at, uint32_t length, DocChgTabsPapx* rec) {
  DecodeTabChanges(g, at, length, rec, 2, [&](DocChgTabsPapx* r, uint32_t slot, uint32_t delAt, uint32_t i, uint32_t) {
    if (delAt + 2 * i + 2 <= length) r->del[slot] = static_cast<int16_t>(docprops::ReadU16(g + delAt + 2 * i));
  });
}

void PropPars_DecodeChgTabs(const uint8_t* g, uint32_t at, uint32_t length, DocChgTabs* rec) {
  DecodeTabChanges(g, at, length, rec, 4, [&](DocChgTabs* r, uint32_t slot, uint32_t delAt, uint32_t i, uint32_t n) {
    if (delAt + 2 * i + 2 <= length) r->del[slot].position = static_cast<int16_t>(docprops::ReadU16(g + delAt + 2 * i));
    const uint32_t tolAt = delAt + 2 * n + 2 * i;
    if (tolAt + 2 <= length)
      r->del[slot].closeMinus1 = static_cast<int16_t>(docprops::ReadU16(g + tolAt) - 1);
  });
}

int32_t PropPars_CopyChp(DocChp* destination, const DocChp* source) {
  if (!destination || !source || destination == source) return VK_SUCCESS;
  std::memcpy(destination, source, sizeof *destination);
  bool failed = false;
  destination->istdPermute.istds = CopyArray(source->istdPermute.istds, PermuteCount(source->istdPermute), &failed);
  destination->majority.bytes = CopyArray(source->majority.bytes, source->majority.cb, &failed);
  destination->dispFldRMark.chars = CopyArray(source->dispFldRMark.chars, 16, &failed);
  destination->cnf.bytes = CopyArray(source->cnf.bytes, source->cnf.cb > 2 ? source->cnf.cb - 2u : 0u, &failed);
  return failed ? VK_ERR_NO_MEMORY : VK_SUCCESS;
}

namespace {

void Release(DocIstdPermute& r) {
  FreeArray(r.istds);
  r.istds = nullptr;
}
void Release(DocCnf& r) {
  FreeArray(r.bytes);
  r.bytes = nullptr;
}
void Release(DocBytes& r) {
  FreeArray(r.bytes);
  r.bytes = nullptr;
}
void Release(DocShdArray& r) {
  FreeArray(r.records);
  r.records = nullptr;
}
void Release(DocCvArray& r) {
  FreeArray(r.values);
  r.values = nullptr;
}
void Release(DocShd80Array& r) {
  FreeArray(r.values);
  r.values = nullptr;
}

}  // namespace

void PropPars_FreeChp(DocChp* chp) {
  if (!chp) return;
  Release(chp->istdPermute);
  Release(chp->majority);
  Release(chp->cnf);
  FreeArray(chp->dispFldRMark.chars);
  chp->dispFldRMark.chars = nullptr;
}

void PropPars_FreePap(DocPap* pap) {
  if (!pap) return;
  Release(pap->istdPermute);
  Release(pap->cnf);
  Release(pap->istdListPermute);
}

void PropPars_FreeTap(DocTap* tap) {
  if (!tap) return;
  FreeArray(tap->defTable.rgdxaCenter);
  FreeArray(tap->defTable.tc80);
  Release(tap->shd80);
  for (DocShdArray* shd : {&tap->shd3rd, &tap->shd, &tap->shd2nd, &tap->shdRaw, &tap->shdRaw2nd, &tap->shdRaw3rd})
    Release(*shd);
  for (DocCvArray* cv : {&tap->brcTopCv, &tap->brcLeftCv, &tap->brcBottomCv, &tap->brcRightCv}) Release(*cv);
  Release(tap->cellBrcType);
  Release(tap->cnf);
  PropPars_InitTap(tap);
}

void PropPars_ToggleFlag(uint8_t* flag) {
  if (!flag) return;
  if (*flag == 0)
    *flag = 1;
  else if (*flag == 1)
    *flag = 0;
}

void PropPars_SetIntPair(int32_t pair[2], int32_t x, int32_t y) {
  pair[0] = x;
  pair[1] = y;
}

void PropPars_SetDoublePair(double pair[2], double x, double y) {
  pair[0] = x;
  pair[1] = y;
}

void PropPars_OffsetDoublePair(double pair[2], double dx, double dy) {
  pair[0] += dx;
  pair[1] += dy;
}

int PropPars_CompareInt32(const void* a, const void* b) {
  const int32_t x = *static_cast<const int32_t*>(a);
  const int32_t y = *static_cast<const int32_t*>(b);
  return x == y ? 0 : (x < y ? -1 : 1);
}
