/*
 * Parses the stored integer templates into freshly allocated memory and hands them over only when
 * the whole read has succeeded. ReadIntegerTemplates takes the stream strictly in order: header,
 * class ids of old versions, pruner tables, classes, then font tables, each piece through a
 * TemplateReader that knows the byte order. Until the end everything built belongs to a ReadState,
 * whose destructor releases it on an early return. Versions 0 and 1 store pruner votes by class
 * position, so these are moved to class ids before the classes are read. The optional digit merge
 * reads a second template set through the same entry point and writes straight into the tables, so
 * it must come before the pruner groups are built.
 */
#include "classify/inttemp_file.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "Engine/sdk_instance.h"
#include "ccutil/language_data.h"
#include "classify/classifier.h"
#include "vkstatus.h"

namespace {

// Status 0, distinct from ENGINE_OK, ENGINE_NO_MEMORY and the short read's -7, so a caller can
// tell bad content from a stream that ended.
constexpr int kMalformed = 0;
// Limits on counts taken from the file, 1048576 entries and 65536 name bytes, checked before
// anything is allocated or looped over.
constexpr int32_t kMaxTableEntries = 1 << 20;
constexpr int32_t kMaxFontNameLength = 1 << 16;

uint32_t swap32(uint32_t v) { return __builtin_bswap32(v); }
uint16_t swap16(uint16_t v) { return __builtin_bswap16(v); }

// Every read is checked: a short read fails the whole read with -7.
struct TemplateReader {
  SDK_FILE* file;
  // Set once, from the header, before any later field is read; every multi-byte read after that
  // depends on it.
  bool swap = false;

  // A zero length succeeds without touching the file, so empty names and tables need no special
  // case.
  bool bytes(void* buffer, int64_t length) { return length == 0 || file->read(buffer, length) == length; }
  bool u8(uint8_t* v) { return bytes(v, 1); }
  bool u16(uint16_t* v) {
    if (!bytes(v, 2)) return false;
    if (swap) *v = swap16(*v);
    return true;
  }
  bool i32(int32_t* v) {
    uint32_t raw;
    if (!bytes(&raw, 4)) return false;
    if (swap) raw = swap32(raw);
    memcpy(v, &raw, 4);
    return true;
  }
  // Reads the whole array in one call and then swaps it in place, so a large pruner table costs
  // one read.
  bool u32_array(uint32_t* v, int64_t count) {
    if (!bytes(v, count * 4)) return false;
    if (swap)
      for (int64_t i = 0; i < count; ++i) v[i] = swap32(v[i]);
    return true;
  }
};

// Owner of everything a read has built so far. ReadIntegerTemplates can therefore return from any
// point without its own clean-up, as long as each new block is hung in here before the next step
// that can fail.
struct ReadState {
  INTEGER_TEMPLATES* templates = nullptr;
  int32_t* class_ids = nullptr;
  CLASS_PRUNER_TABLE* old_pruners[MAX_NUM_CLASS_PRUNERS] = {};
  int old_pruner_count = 0;
  ~ReadState() {
    // Old files place classes by id before the count is known: free every slot.
    if (templates) templates->class_count = MAX_NUM_CLASSES;
    FreeIntegerTemplates(templates);
    free(class_ids);
    for (int i = 0; i < old_pruner_count; ++i) template_free(old_pruners[i]);
  }
};

// Reads one class record. The counts are checked before the first allocation, because they size
// the loops and index the fixed arrays of INTEGER_CLASS. After the allocation each failure frees
// the partial class here, since the caller receives it only on ENGINE_OK.
int read_class(TemplateReader& in, int version, INTEGER_CLASS** out) {
  uint16_t proto_count;
  uint8_t set_count, config_count;
  if (!in.u16(&proto_count) || !in.u8(&set_count) || !in.u8(&config_count)) return kIntTempShortRead;
  // Before version 3 a prototype has a single 32-bit configuration word, so a class cannot have
  // more than 32 configurations.
  int max_configs = version >= 3 ? MAX_NUM_CONFIGS : 32;
  // Two sets, for example, have room for 2 * 64 = 128 prototypes; a count of 129 would index a set
  // that does not exist.
  if (set_count > MAX_NUM_PROTO_SETS || config_count > max_configs ||
      proto_count > set_count * PROTOS_PER_PROTO_SET)
    return kMalformed;
  // Version 0 has 20 more bytes at this point; they are read only to reach the lengths behind
  // them.
  if (version == 0) {
    uint8_t skipped[20];
    if (!in.bytes(skipped, sizeof(skipped))) return kIntTempShortRead;
  }
  INTEGER_CLASS* cls = static_cast<INTEGER_CLASS*>(template_block(sizeof(INTEGER_CLASS)));
  if (!cls) return ENGINE_NO_MEMORY;
  cls->proto_count = proto_count;
  cls->config_count = config_count;
  // The number of lengths stored differs from the number in use: a class with 5 configurations has
  // 5 lengths in version 4, but 64 in version 3 and 32 before that. All must be consumed or the
  // fields behind them shift.
  int stored_lengths = version >= 4 ? config_count : (version == 3 ? 64 : 32);
  for (int i = 0; i < stored_lengths; ++i) {
    if (!in.u16(&cls->config_lengths[i])) {
      FreeIntegerClass(cls);
      return kIntTempShortRead;
    }
  }
  if (set_count > 0) {
    cls->proto_lengths = static_cast<uint8_t*>(template_block(static_cast<size_t>(set_count) * PROTOS_PER_PROTO_SET));
    if (!cls->proto_lengths) {
      FreeIntegerClass(cls);
      return ENGINE_NO_MEMORY;
    }
    if (!in.bytes(cls->proto_lengths, static_cast<int64_t>(set_count) * PROTOS_PER_PROTO_SET)) {
      FreeIntegerClass(cls);
      return kIntTempShortRead;
    }
  }
  for (int s = 0; s < set_count; ++s) {
    INTEGER_PROTO_SET* set = static_cast<INTEGER_PROTO_SET*>(template_block(sizeof(INTEGER_PROTO_SET)));
    if (!set) {
      FreeIntegerClass(cls);
      return ENGINE_NO_MEMORY;
    }
    cls->proto_sets[s] = set;
    // Raised set by set, so that a class freed halfway counts exactly the sets already attached.
    cls->proto_set_count = static_cast<uint8_t>(s + 1);
    bool ok = in.u32_array(&set->pruner[0][0][0], NUM_PP_PARAMS * NUM_PP_BUCKETS * WERDS_PER_PP_VECTOR);
    for (int p = 0; ok && p < PROTOS_PER_PROTO_SET; ++p) {
      INTEGER_PROTO& proto = set->protos[p];
      uint8_t abcd[4];
      // Versions before 3 fill only the first configuration word; the second stays zero from the
      // zeroed block, meaning no configuration above 31.
      ok = in.bytes(abcd, 4) && in.u32_array(proto.configs, version >= 3 ? 2 : 1);
      proto.A = static_cast<int8_t>(abcd[0]);
      proto.B = abcd[1];
      proto.C = static_cast<int8_t>(abcd[2]);
      proto.direction = abcd[3];
    }
    if (!ok) {
      FreeIntegerClass(cls);
      return kIntTempShortRead;
    }
  }
  // Versions before 4 store no font set, and -1 stands for that.
  cls->font_set_id = -1;
  if (version >= 4 && !in.i32(&cls->font_set_id)) {
    FreeIntegerClass(cls);
    return kIntTempShortRead;
  }
  *out = cls;
  return ENGINE_OK;
}

// Table count fields; entries are read until a short read, which leaves the
// table with the complete entries only.
template <typename T, typename ENTRY>
int read_table(TemplateReader& in, UnicityTable<T>* table, ENTRY read_entry) {
  int32_t reserved, count;
  if (!in.i32(&reserved) || !in.i32(&count)) return 0;
  if (count < 0 || count > kMaxTableEntries) return 0;
  table->clear();
  // The stored reserve is only a hint and is capped at 1024, so a huge value cannot cause a huge
  // allocation up front.
  if (reserved > 0 && table->reserve(reserved < 1024 ? reserved : 1024) != 1) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < count; ++i) {
    T entry{};
    bool complete = false;
    int status = read_entry(in, &entry, &complete);
    if (status != ENGINE_OK) return status;
    if (!complete) return ENGINE_OK;
    if (table->push(entry) != ENGINE_OK) {
      // The table did not take the entry, so the memory its reader allocated has to be released
      // here.
      entry.release();
      return ENGINE_NO_MEMORY;
    }
  }
  return ENGINE_OK;
}

int read_font_info_entry(TemplateReader& in, OcrFontInfo* entry, bool* complete) {
  int32_t length;
  // A length out of range ends the table just like a short read: `complete` stays false and the
  // status is ENGINE_OK.
  if (!in.i32(&length) || length < 0 || length > kMaxFontNameLength) return ENGINE_OK;
  // The file holds the name without a terminator; the extra byte is for the zero written below.
  char* name = static_cast<char*>(malloc(static_cast<size_t>(length) + 1));
  if (!name) return ENGINE_NO_MEMORY;
  if (!in.bytes(name, length) || !in.bytes(&entry->properties, 4)) {
    free(name);
    return ENGINE_OK;
  }
  // The properties were read as raw bytes, so the byte order has to be corrected separately.
  if (in.swap) entry->properties = swap32(entry->properties);
  name[length] = 0;
  entry->name = name;
  *complete = true;
  return ENGINE_OK;
}

int read_font_set_entry(TemplateReader& in, FontSet* entry, bool* complete) {
  int32_t size;
  // A set names the fonts of one class's configurations: at most 64.
  if (!in.i32(&size) || size < 0 || size > MAX_NUM_CONFIGS) return ENGINE_OK;
  // An empty set still asks for one element, because malloc(0) may return null and would look like
  // a lack of memory.
  int32_t* configs = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(size > 0 ? size : 1)));
  if (!configs) return ENGINE_NO_MEMORY;
  for (int32_t i = 0; i < size; ++i) {
    if (!in.i32(&configs[i])) {
      free(configs);
      return ENGINE_OK;
    }
  }
  entry->size = size;
  entry->configs = configs;
  *complete = true;
  return ENGINE_OK;
}

// Old files index the two-bit pruner fields by class position.
int reindex_pruners(ReadState& state, int class_count) {
  int max_id = 0;
  for (int p = 0; p < class_count; ++p)
    if (state.class_ids[p] > max_id) max_id = state.class_ids[p];
  // A highest id of 70 needs 70 / 32 + 1 = 3 tables. Ids are below MAX_NUM_CLASSES, so at most
  // 8191 / 32 + 1 = 256 are made, which fits class_pruners.
  int tables = max_id / CLASSES_PER_PRUNER + 1;
  INTEGER_TEMPLATES* t = state.templates;
  for (int i = 0; i < tables; ++i) {
    t->class_pruners[i] = static_cast<CLASS_PRUNER_TABLE*>(template_block(sizeof(CLASS_PRUNER_TABLE)));
    if (!t->class_pruners[i]) return ENGINE_NO_MEMORY;
    t->pruner_count = i + 1;
  }
  for (int old = 0; old < state.old_pruner_count; ++old) {
    const uint32_t* cells = &(*state.old_pruners[old])[0][0][0][0];
    for (int cell = 0; cell < NUM_CP_BUCKETS * NUM_CP_BUCKETS * NUM_CP_BUCKETS; ++cell) {
      for (int w = 0; w < WERDS_PER_CP_VECTOR; ++w) {
        uint32_t word = cells[cell * WERDS_PER_CP_VECTOR + w];
        // The new tables start zeroed, so a word without votes has nothing to move.
        if (!word) continue;
        for (int b = 0; b < 32; b += 2) {
          // Old table 1, word 1, bit 6 gives (64 + 32 + 6) / 2 = position 51. If that class has id
          // 70, its vote goes to table 2, word 0, shift 12.
          int position = (64 * old + 32 * w + b) / 2;
          // Fields behind the last class belong to no class, and class_ids has no entry for them.
          if (position >= class_count) break;
          int id = state.class_ids[position];
          uint32_t* target = &(&(*t->class_pruners[class_pruner_table_of(id)])[0][0][0][0])[cell * WERDS_PER_CP_VECTOR +
                                                                                         class_pruner_word_of(id)];
          int shift = class_pruner_shift_of(id);
          *target = (*target & ~(3u << shift)) | (((word >> b) & 3u) << shift);
        }
      }
    }
  }
  return ENGINE_OK;
}

// Leaves `out` null with ENGINE_OK when there is no path, no readable file or no template
// component in it, so the caller just skips the merge. Once the component is found, a failure to
// read it is returned and fails the language's read too.
int read_micr_templates(Classifier* classifier, sdk_instance* instance, const char* micr_path,
                        INTEGER_TEMPLATES** out) {
  *out = nullptr;
  if (!micr_path) return ENGINE_OK;
  FILE* probe = fopen(micr_path, "rb");
  if (!probe) return ENGINE_OK;
  fclose(probe);
  LanguageDataManager micr;
  micr.Init(instance, micr_path);
  if (!micr.data_file() || !micr.seek_to_component(LANGDATA_INTTEMP)) {
    micr.End();
    return ENGINE_OK;
  }
  // The MICR fonts are not this language's: they go to a scratch classifier.
  Classifier scratch;
  // The null path and the false flag keep this nested read from merging digits itself, so the
  // recursion is one level deep.
  int status = ReadIntegerTemplates(&scratch, instance, micr.data_file(), nullptr, false, out);
  (void)classifier;
  micr.End();
  return status;
}

}  // namespace

// Appends the prototypes of five MICR classes to the matching language classes, with their pruner
// bits, lengths and class pruner votes. A digit missing on either side is skipped and the others
// go on. Running out of memory returns at once and leaves the digits merged so far in place.
int MergeDigitProtos(const Classifier* classifier, const INTEGER_TEMPLATES* micr, INTEGER_TEMPLATES* templates) {
  // The votes below are written directly into the tables, which would leave existing groups stale.
  DropPrunerGroups(templates);
  static const struct {
    int micr_id;
    const char* text;
  } kDigits[] = {{2, "3"}, {6, "8"}, {7, "4"}, {10, "9"}, {13, "6"}};
  const CHAR_CODE_SET* set = classifier->current_char_set ? classifier->current_char_set : &classifier->char_set;
  for (const auto& digit : kDigits) {
    if (digit.micr_id >= micr->class_count || !micr->classes[digit.micr_id]) continue;
    const INTEGER_CLASS* from = micr->classes[digit.micr_id];
    int id = set->unichar_to_id(digit.text);
    if (id < 0 || id >= templates->class_count || !templates->classes[id]) continue;
    INTEGER_CLASS* to = templates->classes[id];
    // The merged class must stay below 512 prototypes; a digit that would reach that is left out
    // as a whole, not cut short.
    if (to->proto_count + from->proto_count >= MAX_NUM_PROTOS) continue;
    for (int i = 0; i < from->proto_count; ++i) {
      int u = to->proto_count;
      // With one set in use, prototype 64 is the first to need another: 64 / 64 = 1 is not below
      // the set count.
      if (u / PROTOS_PER_PROTO_SET >= to->proto_set_count) {
        int status = AddIntegerProtoSet(to);
        if (status != ENGINE_OK) return status;
      }
      to->proto_count++;
      to->proto_lengths[u] = from->proto_lengths[i];
      const INTEGER_PROTO_SET* from_set = from->proto_sets[i / PROTOS_PER_PROTO_SET];
      INTEGER_PROTO_SET* to_set = to->proto_sets[u / PROTOS_PER_PROTO_SET];
      to_set->protos[u % PROTOS_PER_PROTO_SET] = from_set->protos[i % PROTOS_PER_PROTO_SET];
      // The prototype pruner keeps one bit per prototype, so the bit moves with the new index.
      // Source prototype 5 (word 0, bit 5) that becomes prototype 100 goes to set 1, word 1, bit
      // 4.
      int from_word = (i % PROTOS_PER_PROTO_SET) / 32, from_bit = i % 32;
      int to_word = (u % PROTOS_PER_PROTO_SET) / 32, to_bit = u % 32;
      for (int p = 0; p < NUM_PP_PARAMS; ++p)
        for (int b = 0; b < NUM_PP_BUCKETS; ++b) {
          uint32_t& word = to_set->pruner[p][b][to_word];
          word &= ~(1u << to_bit);
          word |= ((from_set->pruner[p][b][from_word] >> from_bit) & 1u) << to_bit;
        }
    }
    // Copied prototypes keep their configuration bits, so configuration l of the source joins
    // configuration l of the target. Lengths of 40 and 12 become 52; a configuration the target
    // lacks is added with the source's length.
    for (int l = 0; l < from->config_count; ++l) {
      if (l < to->config_count) {
        to->config_lengths[l] = static_cast<uint16_t>(to->config_lengths[l] + from->config_lengths[l]);
      } else {
        to->config_count = static_cast<uint8_t>(l + 1);
        to->config_lengths[l] = from->config_lengths[l];
      }
    }
    // Votes combine by maximum: the merged prototypes must pass the pruner
    // wherever the MICR class did, and the language's own votes stay.
    const CLASS_PRUNER_TABLE* micr_table = micr->class_pruners[class_pruner_table_of(digit.micr_id)];
    CLASS_PRUNER_TABLE* table = templates->class_pruners[class_pruner_table_of(id)];
    if (!micr_table || !table) continue;
    int from_word = class_pruner_word_of(digit.micr_id), from_shift = class_pruner_shift_of(digit.micr_id);
    int to_word = class_pruner_word_of(id), to_shift = class_pruner_shift_of(id);
    for (int x = 0; x < NUM_CP_BUCKETS; ++x)
      for (int y = 0; y < NUM_CP_BUCKETS; ++y)
        for (int d = 0; d < NUM_CP_BUCKETS; ++d) {
          uint32_t vote = ((*micr_table)[x][y][d][from_word] >> from_shift) & 3u;
          uint32_t& cell = (*table)[x][y][d][to_word];
          // A vote of 1 rises to a MICR vote of 3, while a vote of 2 is kept against a 1. Only
          // this class's two bits change; the word's other 15 classes are masked out.
          if (((cell >> to_shift) & 3u) < vote) cell = (cell & ~(3u << to_shift)) | (vote << to_shift);
        }
  }
  return ENGINE_OK;
}

int ReadIntegerTemplates(Classifier* classifier, sdk_instance* instance, SDK_FILE* file, const char* micr_path,
                         bool merge_digits, INTEGER_TEMPLATES** out) {
  if (!classifier || !file || !out) return VK_ERR_INVALID_PARAMETER;
  TemplateReader in{file};
  ReadState state;
  if (NewIntegerTemplates(&state.templates) != ENGINE_OK) return ENGINE_NO_MEMORY;
  INTEGER_TEMPLATES* templates = state.templates;

  int32_t unicharset_size, first_count, pruner_count, class_count;
  if (!in.i32(&unicharset_size) || !in.i32(&first_count) || !in.i32(&pruner_count)) return kIntTempShortRead;
  // There is no byte order mark, so an impossible table count reveals it: 3 tables in the other
  // order read as 50331648. The three fields read so far are swapped by hand, later ones by the
  // reader. The unsigned cast also catches negative values.
  if (static_cast<uint32_t>(pruner_count) > MAX_NUM_CLASS_PRUNERS) {
    in.swap = true;
    unicharset_size = static_cast<int32_t>(swap32(static_cast<uint32_t>(unicharset_size)));
    first_count = static_cast<int32_t>(swap32(static_cast<uint32_t>(first_count)));
    pruner_count = static_cast<int32_t>(swap32(static_cast<uint32_t>(pruner_count)));
  }
  if (pruner_count < 0 || pruner_count > MAX_NUM_CLASS_PRUNERS) return kMalformed;
  int version = 0;
  // A negative number here is the version, with the class count in the next field: -4 means
  // version 4. Version 0 has no marker and stores the class count directly.
  if (first_count >= 0) {
    class_count = first_count;
  } else {
    if (first_count < -kIntTempNewestVersion) return kMalformed;
    version = -first_count;
    if (!in.i32(&class_count)) return kIntTempShortRead;
  }
  if (class_count < 0 || class_count > MAX_NUM_CLASSES) return kMalformed;

  if (version <= 1) {
    if (unicharset_size < 0 || unicharset_size > MAX_NUM_CLASSES) return kMalformed;
    // Old files carry a table of 16-bit values that is not used; it is read in pieces of up to 256
    // entries just to get past it.
    int16_t index[256];
    for (int32_t left = unicharset_size; left > 0;) {
      int32_t chunk = left < 256 ? left : 256;
      if (!in.bytes(index, chunk * 2)) return kIntTempShortRead;
      left -= chunk;
    }
    state.class_ids = static_cast<int32_t*>(malloc(sizeof(int32_t) * static_cast<size_t>(class_count + 1)));
    if (!state.class_ids) return ENGINE_NO_MEMORY;
    for (int32_t i = 0; i < class_count; ++i) {
      if (!in.i32(&state.class_ids[i])) return kIntTempShortRead;
      // Class 0 is the empty class that old files leave out.
      if (state.class_ids[i] < 1 || state.class_ids[i] >= MAX_NUM_CLASSES) return kMalformed;
    }
  }

  for (int32_t t = 0; t < pruner_count; ++t) {
    CLASS_PRUNER_TABLE* table = static_cast<CLASS_PRUNER_TABLE*>(template_block(sizeof(CLASS_PRUNER_TABLE)));
    if (!table) return ENGINE_NO_MEMORY;
    if (version <= 1) {
      // Old tables are set aside in the state, since their fields are not yet in class id order;
      // newer ones go straight into the templates.
      state.old_pruners[state.old_pruner_count++] = table;
    } else {
      templates->class_pruners[t] = table;
      templates->pruner_count = t + 1;
    }
    if (!in.u32_array(&(*table)[0][0][0][0], sizeof(CLASS_PRUNER_TABLE) / 4)) return kIntTempShortRead;
  }
  if (version <= 1 && class_count > 0) {
    int status = reindex_pruners(state, class_count);
    if (status != ENGINE_OK) return status;
  }

  for (int32_t i = 0; i < class_count; ++i) {
    INTEGER_CLASS* cls = nullptr;
    int status = read_class(in, version, &cls);
    if (status != ENGINE_OK) return status;
    int id = version <= 1 ? state.class_ids[i] : i;
    // A repeated id in an old file would overwrite, and leak, the class already in the slot. The
    // new class is not owned by the state yet, so it is freed here.
    if (templates->classes[id]) {
      FreeIntegerClass(cls);
      fputs("Non-contiguous class ids in inttemp\n", stderr);
      return kMalformed;
    }
    templates->classes[id] = cls;
    if (version >= 2) templates->class_count = id + 1;
  }

  // Old files number their classes from 1, so slot 0 is filled here and the total is one higher:
  // 110 stored classes give a class count of 111, and their ids must cover 1 to 110 without a gap.
  if (version <= 1) {
    INTEGER_CLASS* empty = nullptr;
    int status = NewIntegerClass(1, 1, &empty);
    if (status != ENGINE_OK) return status;
    empty->font_set_id = -1;
    templates->classes[0] = empty;
    int total = class_count + 1;
    if (total > MAX_NUM_CLASSES) {
      fputs("Non-contiguous class ids in inttemp\n", stderr);
      return kMalformed;
    }
    // Freeing walks every slot below the count; the slots above are checked first.
    for (int id = total; id < MAX_NUM_CLASSES; ++id) {
      if (templates->classes[id]) {
        fprintf(stderr, "Class id %d exceeds NumClassesIn (Templates) %d\n", id, total);
        return kMalformed;
      }
    }
    templates->class_count = total;
    for (int id = 0; id < total; ++id) {
      if (!templates->classes[id]) {
        fputs("Non-contiguous class ids in inttemp\n", stderr);
        return kMalformed;
      }
    }
  }

  if (merge_digits) {
    INTEGER_TEMPLATES* micr = nullptr;
    int status = read_micr_templates(classifier, instance, micr_path, &micr);
    if (status != ENGINE_OK) return status;
    if (micr) {
      status = MergeDigitProtos(classifier, micr, templates);
      FreeIntegerTemplates(micr);
      if (status != ENGINE_OK) return status;
    }
  }

  if (version >= 4) {
    int status = read_table(in, &classifier->font_info_table, read_font_info_entry);
    if (status != ENGINE_OK) return status;
    // Only version 4 has the font set table read behind the font table; version 5 stops after the
    // fonts.
    if (version == 4) {
      status = read_table(in, &classifier->font_set_table, read_font_set_entry);
      if (status != ENGINE_OK) return status;
    }
  }
  // Read-only from here on (the adapted templates are made otherwise).
  PreparePrunerGroups(templates);
  *out = templates;
  // Ownership passes to the caller; without this the state's destructor would free the templates
  // just handed out.
  state.templates = nullptr;
  return ENGINE_OK;
}
