/*
 * Makes, copies, extends and frees sets of adapted classes, pairing each class record with the
 * integer class of the same id in the set's templates. A new set grows class by class through
 * add_adapted_class, and a step that fails releases what was built so far. Changes to a set draw a
 * new version from one process-wide counter, while the identity stays as first given. Promotion
 * moves a prototype out of a class's tentative list into its permanent mask and the pruner. The
 * null tests on fresh records rely on template_block handing out zeroed memory.
 */
#include "classify/adapted_templates.h"

#include <string.h>

#include <atomic>

#include "Engine/sdk_instance.h"
#include "vkstatus.h"

namespace {

uint32_t* new_bits(int words) { return static_cast<uint32_t*>(template_block(sizeof(uint32_t) * static_cast<size_t>(words))); }

void free_proto_cell(void* data) { free_tentative_proto(static_cast<TENTATIVE_PROTO*>(data)); }

// Shared by every set, so a set made where a freed one lived never takes up
// one of its versions.
std::atomic<uint64_t> g_last_adapted_version{0};

}  // namespace

void note_adapted_set_change(ADAPTED_TEMPLATE_SET* set) {
  // fetch_add answers the old value, so the first version given is 1 and a zeroed field never
  // equals a real one. Relaxed order is enough for unique numbers, but it does not publish the
  // set's other fields to another thread.
  if (set) set->version = g_last_adapted_version.fetch_add(1, std::memory_order_relaxed) + 1;
}

int new_adapted_set(sdk_instance* instance, int class_count, ADAPTED_TEMPLATE_SET** out) {
  if (!out || class_count < 0 || class_count > MAX_NUM_CLASSES) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  ADAPTED_TEMPLATE_SET* set = static_cast<ADAPTED_TEMPLATE_SET*>(template_block(sizeof(ADAPTED_TEMPLATE_SET)));
  if (!set) return ENGINE_NO_MEMORY;
  note_adapted_set_change(set);
  // Taken before any class is added. If no other set changes meanwhile, a first set made with 3
  // classes has identity 1 and ends at version 4, one step for each class.
  set->identity = set->version;
  int status = NewIntegerTemplates(&set->templates);
  if (status != ENGINE_OK) {
    template_free(set);
    return status;
  }
  // Most zone instances' sets are never learnt into: their class pruner
  // tables are made at the first permanent configuration. Where a zero cell
  // counts votes, a missing table (no votes) would prune otherwise.
  set->templates->pruners_on_demand =
      instance && instance->engine && instance->engine->classifier.features.pruner_vote_values[0] == 0;
  for (int id = 0; id < class_count; ++id) {
    ADAPTED_CLASS* cls = nullptr;
    status = new_adapted_class(instance, &cls);
    if (status == ENGINE_OK) {
      status = add_adapted_class(instance, set, cls, id);
      // A refused class still belongs to this function. Once added it belongs to the set, and
      // free_adapted_set releases it.
      if (status != ENGINE_OK) free_adapted_class(instance, cls);
    }
    if (status != ENGINE_OK) {
      free_adapted_set(instance, set);
      return status;
    }
  }
  // The pruner reads a set far more often than learning writes it; the
  // groups are made at the first prototype learnt (a set made empty is a
  // scratch one).
  set->templates->keeps_pruner_groups = class_count > 0;
  *out = set;
  return ENGINE_OK;
}

void free_adapted_set(sdk_instance* instance, ADAPTED_TEMPLATE_SET* set) {
  if (!set) return;
  // The count lives inside the templates, so it is read, and the classes freed, before the
  // templates go.
  int count = set->templates ? set->templates->class_count : 0;
  for (int id = 0; id < count && id < MAX_NUM_CLASSES; ++id) free_adapted_class(instance, set->classes[id]);
  FreeIntegerTemplates(set->templates);
  template_free(set);
}

namespace {

// Copies the bytes alone: pointers inside the copied struct still name the source's blocks, and
// the caller must replace them before the copy can be freed.
template <typename T>
T* copy_block(const T* source, size_t count) {
  T* block = static_cast<T*>(template_block(sizeof(T) * count));
  if (block) memcpy(block, source, sizeof(T) * count);
  return block;
}

// Into `to`, made by new_adapted_class: every configuration and tentative
// prototype of `from`, in the same order.
int copy_adapted_class(const ADAPTED_CLASS* from, ADAPTED_CLASS* to) {
  to->permanent_config_count = from->permanent_config_count;
  memcpy(to->permanent_protos, from->permanent_protos, sizeof(uint32_t) * kProtoMaskWords);
  // The mask has to be in place before any entry of `configs`: free_adapted_class reads it to
  // choose how an entry is freed, also when the copy stops half way.
  memcpy(to->permanent_configs, from->permanent_configs, sizeof(uint32_t) * kConfigMaskWords);
  for (int i = 0; i < MAX_NUM_CONFIGS; ++i) {
    if (!from->configs[i]) continue;
    if (config_is_permanent(from, i)) {
      const int32_t* ambiguities = static_cast<const int32_t*>(from->configs[i]);
      // The list carries no length, only its end mark. For 5, 9, -1 the count stops at 2, and 3
      // values are copied so that the mark goes along.
      size_t n = 0;
      while (ambiguities[n] != -1) ++n;
      to->configs[i] = copy_block(ambiguities, n + 1);
      if (!to->configs[i]) return ENGINE_NO_MEMORY;
      continue;
    }
    const auto* config = static_cast<const TENTATIVE_CONFIG*>(from->configs[i]);
    auto* copy = copy_block(config, 1);
    if (!copy) return ENGINE_NO_MEMORY;
    // Left as copied, the pointer would share the source's list, and freeing both configurations
    // would destroy it twice.
    copy->contexts_seen = nullptr;
    // A configuration without prototypes records 0 words but still owns one, so reading one word
    // stays inside its block.
    copy->protos = copy_block(config->protos, config->proto_words > 0 ? config->proto_words : 1);
    // Stored before the mask is checked, so that after a failure the configuration is released
    // together with `to`.
    to->configs[i] = copy;
    if (!copy->protos) return ENGINE_NO_MEMORY;
  }
  // `tail` is the address of the link to fill next. Appending there keeps the newest-first order,
  // which pushing at the front would reverse.
  LIST* tail = &to->tentative_protos;
  for (LIST cell = from->tentative_protos; cell; cell = cell->next) {
    TENTATIVE_PROTO* proto = copy_block(static_cast<const TENTATIVE_PROTO*>(cell->data), 1);
    if (!proto) return ENGINE_NO_MEMORY;
    LIST_CELL* added = new_list_cell();
    if (!added) {
      // The prototype is on no list yet, so freeing the class would not reach it.
      free_tentative_proto(proto);
      return ENGINE_NO_MEMORY;
    }
    added->data = proto;
    added->next = nullptr;
    *tail = added;
    tail = &added->next;
  }
  return ENGINE_OK;
}

}  // namespace

int copy_adapted_set(const ADAPTED_TEMPLATE_SET* source, ADAPTED_TEMPLATE_SET** out) {
  if (!source || !source->templates || !out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  ADAPTED_TEMPLATE_SET* set = static_cast<ADAPTED_TEMPLATE_SET*>(template_block(sizeof(ADAPTED_TEMPLATE_SET)));
  if (!set) return ENGINE_NO_MEMORY;
  note_adapted_set_change(set);
  set->identity = set->version;
  set->initialised_empty_count = source->initialised_empty_count;
  set->permanent_class_count = source->permanent_class_count;
  int status = CopyIntegerTemplatesData(source->templates, &set->templates);
  const int count = set->templates ? set->templates->class_count : 0;
  for (int id = 0; status == ENGINE_OK && id < count && id < MAX_NUM_CLASSES; ++id) {
    if (!source->classes[id]) continue;
    // Made directly in the set's slot, so a class whose copy fails is found and freed with the
    // set.
    status = new_adapted_class(nullptr, &set->classes[id]);
    if (status == ENGINE_OK) status = copy_adapted_class(source->classes[id], set->classes[id]);
  }
  if (status != ENGINE_OK) {
    // Without templates the class count was 0 and no class was copied, which leaves only the set's
    // own block to free.
    if (set->templates) {
      free_adapted_set(nullptr, set);
    } else {
      template_free(set);
    }
    return status;
  }
  *out = set;
  return ENGINE_OK;
}

int new_adapted_class(sdk_instance* /*instance*/, ADAPTED_CLASS** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  ADAPTED_CLASS* cls = static_cast<ADAPTED_CLASS*>(template_block(sizeof(ADAPTED_CLASS)));
  if (!cls) return ENGINE_NO_MEMORY;
  cls->permanent_protos = new_bits(kProtoMaskWords);
  cls->permanent_configs = new_bits(kConfigMaskWords);
  if (!cls->permanent_protos || !cls->permanent_configs) {
    template_free(cls->permanent_protos);
    template_free(cls->permanent_configs);
    template_free(cls);
    return ENGINE_NO_MEMORY;
  }
  *out = cls;
  return ENGINE_OK;
}

void free_adapted_class(sdk_instance* /*instance*/, ADAPTED_CLASS* cls) {
  if (!cls) return;
  // An entry's type is known only from the permanent mask, so the entries are freed before the
  // mask is.
  for (int i = 0; i < MAX_NUM_CONFIGS; ++i) {
    if (!cls->configs[i]) continue;
    if (config_is_permanent(cls, i))
      template_free(cls->configs[i]);
    else
      free_tentative_config(static_cast<TENTATIVE_CONFIG*>(cls->configs[i]));
  }
  template_free(cls->permanent_protos);
  template_free(cls->permanent_configs);
  destroy_nodes(cls->tentative_protos, free_proto_cell);
  template_free(cls);
}

int add_adapted_class(sdk_instance* /*instance*/, ADAPTED_TEMPLATE_SET* set, ADAPTED_CLASS* cls, int class_id) {
  if (!set || !set->templates || !cls) return VK_ERR_INVALID_PARAMETER;
  // The integer templates take classes only in order of id.
  if (class_id != set->templates->class_count || class_id >= MAX_NUM_CLASSES) return VK_ERR_INVALID_PARAMETER;
  // Taken before the append, so even a refused append moves the version; that can only make kept
  // matches lapse early. On any failure `cls` remains the caller's.
  note_adapted_set_change(set);
  INTEGER_CLASS* int_class = nullptr;
  int status = NewIntegerClass(1, 1, &int_class);
  if (status != ENGINE_OK) return status;
  status = AppendIntegerClass(set->templates, class_id, int_class);
  if (status != ENGINE_OK) {
    FreeIntegerClass(int_class);
    return status;
  }
  set->classes[class_id] = cls;
  return ENGINE_OK;
}

int promote_temp_proto(void*, void* data, void* key_data) {
  auto* proto = static_cast<TENTATIVE_PROTO*>(data);
  const auto* key = static_cast<const TEMP_PROTO_KEY*>(key_data);
  ADAPTED_CLASS* cls = key->templates->classes[key->class_id];
  const auto* config = static_cast<const TENTATIVE_CONFIG*>(cls->configs[key->config_id]);
  // The range test comes first because the mask has words only up to max_proto_id: with 40 it has
  // 2 words, and prototype 70 would be looked up in a third. The slot must still hold the
  // tentative configuration here, so promotion has to run before the permanent list replaces it.
  if (!config || proto->proto_id > config->max_proto_id || !test_bit(config->protos, proto->proto_id)) return 0;
  note_adapted_set_change(key->templates);
  set_bit(cls->permanent_protos, proto->proto_id);
  // Reads the prototype's geometry, so it must come before the free.
  MarkProtoInClassPruner(&proto->proto, key->class_id, key->templates->templates);
  free_tentative_proto(proto);
  return 1;
}

int new_tentative_config(int max_proto_id, TENTATIVE_CONFIG** out) {
  if (!out || max_proto_id < -1 || max_proto_id >= MAX_NUM_PROTOS) return VK_ERR_INVALID_PARAMETER;
  *out = nullptr;
  TENTATIVE_CONFIG* config = static_cast<TENTATIVE_CONFIG*>(template_block(sizeof(TENTATIVE_CONFIG)));
  if (!config) return ENGINE_NO_MEMORY;
  // Rounds up to whole words: -1 gives 0, 0 to 31 give 1, 32 gives 2. The mask still gets one word
  // at 0, so it is never a null pointer in a finished configuration.
  int words = (max_proto_id + 32) / 32;
  config->protos = new_bits(words > 0 ? words : 1);
  if (!config->protos) {
    template_free(config);
    return ENGINE_NO_MEMORY;
  }
  config->times_seen = 1;
  config->proto_words = static_cast<uint8_t>(words);
  config->max_proto_id = static_cast<int16_t>(max_proto_id);
  *out = config;
  return ENGINE_OK;
}

void free_tentative_config(TENTATIVE_CONFIG* config) {
  if (!config) return;
  destroy_list(config->contexts_seen);
  template_free(config->protos);
  template_free(config);
}

int new_tentative_proto(TENTATIVE_PROTO** out) {
  if (!out) return VK_ERR_INVALID_PARAMETER;
  *out = static_cast<TENTATIVE_PROTO*>(template_block(sizeof(TENTATIVE_PROTO)));
  return *out ? ENGINE_OK : ENGINE_NO_MEMORY;
}

void free_tentative_proto(TENTATIVE_PROTO* proto) { template_free(proto); }
