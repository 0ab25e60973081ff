// The style sheet: every STD read, each style's property sets resolved once
// from its based-on chain (root first), and character styles applied on request.
#include <cstring>
#include <vector>

#include "DecrypterBinary.h"
#include "FIBProp.h"
#include "FIBPropStream.h"

using namespace docread;

namespace {

// A UPX: 16-bit length, its bytes, a padding byte after an odd length.
// The grpprl part (after `skip` leading bytes) goes to a buffer of its own.
int32_t ReadUpx(VKRHANDLE h, int16_t* length, uint8_t** bytes, uint16_t* istd = nullptr) {
  uint16_t cb = 0;
  if (!ReadValue(h, &cb)) return VK_ERR_FILE_READ;
  uint32_t grpprl = cb;
  if (istd && cb != 0) {
    if (cb < 2 || !ReadValue(h, istd)) return VK_ERR_FILE_READ;
    grpprl = cb - 2u;
  }
  *length = static_cast<int16_t>(grpprl);
  if (grpprl != 0) {
    int32_t status = VK_SUCCESS;
    *bytes = static_cast<uint8_t*>(Alloc(grpprl, &status));
    if (!*bytes) return status;
    if (!ReadExact(h, *bytes, grpprl)) return VK_ERR_FILE_READ;
  }
  if (cb & 1) {
    uint8_t pad;
    if (!ReadValue(h, &pad)) return VK_ERR_FILE_READ;
  }
  return VK_SUCCESS;
}

void FreeStyleBuffers(DocStyle* s) {
  Free(s->name);
  Free(s->tapx);
  Free(s->papx);
  Free(s->chpx);
  s->name = nullptr;
  s->tapx = s->papx = s->chpx = nullptr;
  s->tapxLength = s->papxLength = s->chpxLength = 0;
}

bool HasBase(const DocStyle& s, uint32_t cstd) {
  const uint16_t base = s.istdBase();
  return base < 0x800 && base < cstd;
}

// Based-on chains of real documents are a few styles long; hostile ones
// of thousands would make resolving every style quadratic.
constexpr uint32_t kDocMaxStyleChain = 256;

// i, its base, the base's base ... ending before a style met again (a
// cycle) or at the bound.
std::vector<uint32_t> Chain(const DocReader* reader, uint32_t istd) {
  std::vector<uint32_t> chain{istd};
  const uint32_t cstd = static_cast<uint32_t>(reader->styleCount);
  std::vector<bool> seen(cstd, false);
  seen[istd] = true;
  while (chain.size() < kDocMaxStyleChain && HasBase(reader->styles[chain.back()], cstd)) {
    const uint32_t base = reader->styles[chain.back()].istdBase();
    if (seen[base]) break;
    seen[base] = true;
    chain.push_back(base);
  }
  return chain;
}

template <typename Set>
Set* NewSet(void (*init)(Set*), int32_t* status) {
  auto* set = static_cast<Set*>(Alloc(sizeof(Set), status));
  if (set) init(set);
  return set;
}

}  // namespace

int32_t FIBProp_ReadStyle(DocReader* reader, DocStyle* style) {
  if (!reader || !style) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  int32_t status = VK_SUCCESS;
  if (!ReadExact(h, style->stdfBase, sizeof style->stdfBase) ||
      (reader->stshi.cbSTDBaseInFile == 18 && !ReadExact(h, style->stdfPost2000, sizeof style->stdfPost2000)) ||
      !ReadValue(h, &style->nameLength)) {
    FreeStyleBuffers(style);
    return VK_ERR_FILE_READ;
  }
  const uint32_t units = style->nameLength + 1u;
  style->name = static_cast<uint16_t*>(Alloc(2 * units, &status));
  if (!style->name) return status;
  if (!ReadExact(h, style->name, 2 * units)) status = VK_ERR_FILE_READ;
  const auto read = [&](int16_t* length, uint8_t** bytes, uint16_t* istd = nullptr) {
    if (status == VK_SUCCESS) status = ReadUpx(h, length, bytes, istd);
  };
  switch (style->stk()) {
    case kDocStylePara:
      read(&style->papxLength, &style->papx, &style->papxIstd);
      read(&style->chpxLength, &style->chpx);
      break;
    case kDocStyleChar: read(&style->chpxLength, &style->chpx); break;
    case kDocStyleTable:
      read(&style->tapxLength, &style->tapx);
      read(&style->papxLength, &style->papx, &style->papxIstd);
      read(&style->chpxLength, &style->chpx);
      break;
    case kDocStyleNumbering: read(&style->papxLength, &style->papx, &style->papxIstd); break;
    default: break;
  }
  if (status != VK_SUCCESS) FreeStyleBuffers(style);
  return status;
}

int32_t FIBProp_ReadStyleSheet(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  const VKRHANDLE h = reader->tableStream;
  const uint32_t fc = reader->fib.fc(kFibStshf), limit = reader->fib.lcb(kFibStshf);
  DocStshi& s = reader->stshi;
  uint8_t head[18];
  if (!SeekTo(h, fc) || !ReadValue(h, &s.cbStshi) || !ReadExact(h, head, sizeof head) || !ReadValue(h, &s.ftcBi) ||
      !ReadValue(h, &s.extra16) || !ReadValue(h, &s.extra32))
    return VK_ERR_FILE_READ;
  s.cstd = U16(head);
  s.cbSTDBaseInFile = static_cast<int16_t>(U16(head + 2));
  s.flags = U16(head + 4);
  s.stiMaxWhenSaved = U16(head + 6);
  s.istdMaxFixedWhenSaved = U16(head + 8);
  s.nVerBuiltInNamesWhenSaved = U16(head + 10);
  for (int i = 0; i < 3; ++i) s.rgftcStandardChpStsh[i] = static_cast<int16_t>(U16(head + 12 + 2 * i));
  uint32_t offset = 0;
  if (s.cbStshi < 0 || !PropPars_AdvanceWithin(&offset, limit, static_cast<uint32_t>(s.cbStshi) + 2) ||
      !SeekTo(h, static_cast<int64_t>(fc) + offset))
    return VK_ERR_FILE_READ;
  if (s.cstd == 0) return VK_SUCCESS;
  // Each STD takes at least its 2-byte size: more styles than bytes is malformed.
  if (static_cast<uint64_t>(s.cstd) * 2 > limit - offset) return VK_ERR_FILE_READ;
  int32_t status = VK_SUCCESS;
  reader->styles = static_cast<DocStyle*>(Alloc(sizeof(DocStyle) * s.cstd, &status));
  if (!reader->styles) return status;
  reader->styleCount = s.cstd;
  uint32_t t = 0;
  while (offset < limit) {
    if (t >= s.cstd) return VK_ERR_FILE_READ;
    DocStyle& style = reader->styles[t];
    if (!ReadValue(h, &style.cbStd) || !PropPars_AdvanceWithin(&offset, limit, 2)) return VK_ERR_FILE_READ;
    style.istd = static_cast<uint16_t>(t);
    if (style.cbStd > 0) {
      status = FIBProp_ReadStyle(reader, &style);
      if (status != VK_SUCCESS) return status;
    }
    // A size of 0x8000 or more would move backwards: such a sheet is malformed.
    if (style.cbStd < 0 || !PropPars_AdvanceWithin(&offset, limit, static_cast<uint32_t>(style.cbStd)) ||
        !SeekTo(h, static_cast<int64_t>(fc) + offset))
      return VK_ERR_FILE_READ;
    ++t;
  }
  if (t != s.cstd) return VK_ERR_FILE_READ;
  return FIBProp_ResolveStyles(reader);
}

int32_t FIBProp_ResolveStyles(DocReader* reader) {
  if (!reader) return VK_ERR_INVALID_PARAMETER;
  try {
    for (int32_t i = 0; i < reader->styleCount; ++i) {
      DocStyle& style = reader->styles[i];
      const std::vector<uint32_t> chain = Chain(reader, static_cast<uint32_t>(i));
      const DocStyle& root = reader->styles[chain.back()];
      const uint8_t stk = root.stk();
      if (style.stk() == 0) style.stdfBase[2] = static_cast<uint8_t>((style.stdfBase[2] & 0xF0) | stk);
      int32_t status = VK_SUCCESS;
      const bool table = stk == kDocStyleTable, para = stk == kDocStylePara, character = stk == kDocStyleChar;
      if (table) style.tap = NewSet(PropPars_InitTap, &status);
      if (table || para || stk == kDocStyleNumbering) style.pap = NewSet(PropPars_InitPap, &status);
      if (table || para || character) style.chp = NewSet(PropPars_InitChp, &status);
      if (status != VK_SUCCESS) return status;
      if ((para || character) && style.chp) {
        style.chp->rgFtc0 = reader->stshi.rgftcStandardChpStsh[0];
        style.chp->rgFtc1 = reader->stshi.rgftcStandardChpStsh[1];
        style.chp->rgFtc2 = reader->stshi.rgftcStandardChpStsh[2];
        style.chp->fontsGiven = 1;
      }
      for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const DocStyle& member = reader->styles[*it];
        if (style.tap && member.tapx) PropPars_ApplyTapSprms(member.tapx, static_cast<uint16_t>(member.tapxLength), style.tap);
        if (style.pap && member.papx) {
          // A style's own paragraph formatting never stops at a style change.
          PropPars_ApplyPapSprms(member.papx, static_cast<uint16_t>(member.papxLength), style.pap);
          style.pap->styleChanged = 0;
        }
        if (style.chp && member.chpx) PropPars_ApplyChpSprms(member.chpx, static_cast<uint16_t>(member.chpxLength), style.chp);
      }
      if (style.chp && style.name) {
        const OfficeDecrypter::UINT16ORWIDE_2_UTF8 name(style.name, style.nameLength);
        if (name.Utf8() && std::strcmp(name.Utf8(), "Normal") == 0) reader->normalFontSize = style.chp->hps;
      }
      const int32_t answer = Doc_CallStatusCallback(reader->status);
      if (answer != VK_SUCCESS) return answer;
    }
  } catch (...) {
    return Doc_ReportAllocationFailure(sizeof(uint32_t) * (reader->styleCount + 1));
  }
  return VK_SUCCESS;
}

int32_t FIBProp_ApplyCharStyle(DocReader* reader, uint32_t istd, DocChp* chp) {
  if (!reader || !chp) return VK_ERR_INVALID_PARAMETER;
  if (istd >= static_cast<uint32_t>(reader->styleCount)) return VK_SUCCESS;
  try {
    const std::vector<uint32_t> chain = Chain(reader, istd);
    if (reader->styles[chain.back()].stk() != kDocStyleChar) return VK_SUCCESS;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const DocStyle& member = reader->styles[*it];
      if (member.chpx) PropPars_ApplyChpSprms(member.chpx, static_cast<uint16_t>(member.chpxLength), chp);
    }
  } catch (...) {
    return Doc_ReportAllocationFailure(sizeof(uint32_t) * (reader->styleCount + 1));
  }
  return VK_SUCCESS;
}

void FIBProp_FreeStyleSheet(DocStyle* styles, int32_t count) {
  if (!styles) return;
  for (int32_t i = 0; i < count; ++i) {
    DocStyle& s = styles[i];
    FreeStyleBuffers(&s);
    if (s.tap) PropPars_FreeTap(s.tap);
    if (s.pap) PropPars_FreePap(s.pap);
    if (s.chp) PropPars_FreeChp(s.chp);
    Free(s.tap);
    Free(s.pap);
    Free(s.chp);
  }
  Free(styles);
}
