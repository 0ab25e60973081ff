/*
 * Serialises integer templates to a stream as one flat binary image. WriteIntegerTemplates checks
 * its arguments and the class and pruner pointers before the first byte goes out, then sends
 * header, pruner tables, classes and, from version 4, font data through Out. Out remembers the
 * first failed write, so success is judged once at the end. Nothing is rewound, so a failed call
 * can leave a partial image in the stream.
 */
#include "inttemp_writer.h"

#include <stdint.h>

#include "classify/classifier.h"
#include "classify/intproto.h"
#include "vkstatus.h"

namespace {

struct Out {
  FILE* stream;
  // Once a write falls short this stays false and later calls write nothing, so no field lands
  // after a gap.
  bool ok = true;
  void bytes(const void* data, size_t length) {
    if (ok && length > 0 && fwrite(data, 1, length, stream) != length) ok = false;
  }
  void i32(int32_t v) { bytes(&v, 4); }
  void u32(uint32_t v) { bytes(&v, 4); }
  void u16(uint16_t v) { bytes(&v, 2); }
  void u8(uint8_t v) { bytes(&v, 1); }
};

}  // namespace

int WriteIntegerTemplates(FILE* stream, const INTEGER_TEMPLATES* templates, const Classifier* classifier,
                          int character_set_size, int version) {
  if (!stream || !templates || version < 3 || version > 5 || templates->class_count < 0 ||
      templates->class_count > MAX_NUM_CLASSES || templates->pruner_count < 0 ||
      templates->pruner_count > MAX_NUM_CLASS_PRUNERS)
    return VK_ERR_INVALID_PARAMETER;
  if (version >= 4 && !classifier) return VK_ERR_INVALID_PARAMETER;
  for (int c = 0; c < templates->class_count; ++c) {
    const INTEGER_CLASS* cls = templates->classes[c];
    if (!cls || cls->proto_set_count > MAX_NUM_PROTO_SETS || cls->config_count > MAX_NUM_CONFIGS) return VK_ERR_INVALID_PARAMETER;
  }
  for (int t = 0; t < templates->pruner_count; ++t)
    if (!templates->class_pruners[t]) return VK_ERR_INVALID_PARAMETER;
  Out out{stream};
  out.i32(character_set_size);
  // Stored negated: version 4 goes out as -4.
  out.i32(-version);
  out.i32(templates->pruner_count);
  out.i32(templates->class_count);
  for (int t = 0; t < templates->pruner_count; ++t) out.bytes(templates->class_pruners[t], sizeof(CLASS_PRUNER_TABLE));
  for (int c = 0; c < templates->class_count; ++c) {
    const INTEGER_CLASS* cls = templates->classes[c];
    out.u16(cls->proto_count);
    out.u8(cls->proto_set_count);
    out.u8(cls->config_count);
    // Before version 4 a class carries MAX_NUM_CONFIGS lengths whatever its config_count; from 4
    // on, only the used ones.
    int lengths = version >= 4 ? cls->config_count : MAX_NUM_CONFIGS;
    for (int i = 0; i < lengths; ++i) out.u16(cls->config_lengths[i]);
    out.bytes(cls->proto_lengths, static_cast<size_t>(cls->proto_set_count) * PROTOS_PER_PROTO_SET);
    for (int s = 0; s < cls->proto_set_count; ++s) {
      const INTEGER_PROTO_SET* set = cls->proto_sets[s];
      out.bytes(set->pruner, sizeof(set->pruner));
      for (int p = 0; p < PROTOS_PER_PROTO_SET; ++p) {
        const INTEGER_PROTO& proto = set->protos[p];
        // The casts keep the bit pattern, so a value of -1 is stored as 255.
        uint8_t abcd[4] = {static_cast<uint8_t>(proto.A), proto.B, static_cast<uint8_t>(proto.C), proto.direction};
        out.bytes(abcd, 4);
        out.u32(proto.configs[0]);
        out.u32(proto.configs[1]);
      }
    }
    if (version >= 4) out.i32(cls->font_set_id);
  }
  if (version >= 4) {
    const auto& fonts = classifier->font_info_table;
    out.i32(fonts.count);
    out.i32(fonts.count);
    for (int i = 0; i < fonts.count; ++i) {
      // A null name is written like an empty one: length 0 and no bytes. The terminator is not
      // stored.
      const char* name = fonts.entries[i].name ? fonts.entries[i].name : "";
      size_t length = 0;
      while (name[length]) ++length;
      out.i32(static_cast<int32_t>(length));
      out.bytes(name, length);
      out.u32(fonts.entries[i].properties);
    }
    if (version == 4) {
      const auto& sets = classifier->font_set_table;
      out.i32(sets.count);
      out.i32(sets.count);
      for (int i = 0; i < sets.count; ++i) {
        out.i32(sets.entries[i].size);
        for (int j = 0; j < sets.entries[i].size; ++j) out.i32(sets.entries[i].configs[j]);
      }
    }
  }
  // stdio buffers its output, so a full disk may show only here. The stream stays open for the
  // caller.
  if (fflush(stream) != 0) out.ok = false;
  return out.ok ? 1 : VK_ERR_FILE_WRITE;
}
