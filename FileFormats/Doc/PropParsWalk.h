// The walk the four appliers share, and the table rows they apply plain
// operands from. Internal to the property-set code.
#ifndef VK_DOC_PROPPARSWALK_H
#define VK_DOC_PROPPARSWALK_H

#include <cstring>

#include "PropPars.h"

namespace docprops {

enum class Store : uint8_t {
  Set,     // the operand, sign-extended, into a field of `width` bytes
  Toggle,  // 0 and 1 set, 0x81 inverts, others leave the value
  Raw,     // the operand bytes as stored, length byte included
};

struct PlainRule {
  uint16_t code;
  uint8_t size;   // operand size the rule requires
  Store store;
  uint16_t offset;
  uint8_t width;
};

// Little-endian, sign-extended from `size` bytes (1, 2, 3 or 4).
inline int32_t ReadOperand(const uint8_t* p, uint32_t size) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < size && i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  if (size < 4 && size > 0 && (v & (1u << (8 * size - 1)))) v |= ~0u << (8 * size);
  return static_cast<int32_t>(v);
}

inline uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The plain rules of each set (the tests walk them).
const PlainRule* ChpRules(size_t* count);
const PlainRule* PapRules(size_t* count);
const PlainRule* TapRules(size_t* count);
const PlainRule* SepRules(size_t* count);

const PlainRule* FindRule(const PlainRule* rules, size_t count, uint16_t code);

// Applies a plain rule to the set at `base`; false when the size differs.
bool ApplyPlain(const PlainRule& rule, const uint8_t* operand, uint32_t size, uint8_t* base);

// Calls apply(sprm, operandOffset) for each sprm whose operand lies inside the
// grpprl; apply returns false to stop the walk.
template <typename Apply>
void Walk(const uint8_t* grpprl, uint32_t length, Apply&& apply) {
  if (!grpprl) return;
  uint32_t offset = 0;
  while (offset + 2 <= length) {
    DocSprm sprm;
    PropPars_DecodeSprm(grpprl, length, offset, &sprm);
    const uint32_t operand = offset + 2;
    const uint32_t next = operand + sprm.operandSize;
    if (next > length) return;  // a truncated final sprm is skipped
    if (!apply(sprm, operand, next)) return;
    offset = next;
  }
}

}  // namespace docprops

#define DOC_RULE(code, size, store, Set, field) \
  docprops::PlainRule { code, size, docprops::Store::store, static_cast<uint16_t>(offsetof(Set, field)), \
                        static_cast<uint8_t>(sizeof(Set::field)) }

#endif
