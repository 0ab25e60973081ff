// PROTOTYPE: a class prototype of the classifier's normalisation tables, per
// dimension a mean and a spread whose form depends on the prototype's style.
// The record holds only what these operations read until the classifier's
// full clustering records exist.
#ifndef ENGINE_PROTOTYPES_H
#define ENGINE_PROTOTYPES_H

#include <stdint.h>

#include "cutil/plain_list.h"

enum PROTOSTYLE { spherical = 0, elliptical = 1, mixed = 2, automatic = 3 };
enum DISTRIBUTION { normal = 0, uniform = 1, D_random = 2 };

constexpr uint8_t kClusterHasPrototype = 0x02;  // bit 1 of a cluster's first byte

struct CLUSTER {
  uint8_t flags;
};

struct PROTOTYPE {
  uint32_t flags;  // bit 0 significant; bits 2 and 3 the style; bits 4-31 the sample count
  CLUSTER* cluster;
  int* distributions;
  float* mean;
  union {
    float spherical;
    float* elliptical;
  } variance;
  float* magnitude;  // non-spherical prototypes only
  float* weight;     // non-spherical prototypes only
  float spherical_magnitude;  // spherical prototypes: one value for every dimension
  float spherical_weight;
  float total_magnitude;
  float log_magnitude;

  int style() const { return (flags >> 2) & 3; }
  void set_style(int value) { flags = (flags & ~0x0Cu) | (static_cast<uint32_t>(value & 3) << 2); }
  bool significant() const { return flags & 1; }
  uint32_t samples() const { return flags >> 4; }
};

float prototype_mean(const PROTOTYPE* prototype, uint16_t dimension);
float prototype_spread(const PROTOTYPE* prototype, uint16_t dimension);
// Every array and the record come from the C allocator.
void free_prototype(PROTOTYPE* prototype);
void free_prototype_list(LIST list);

#endif
