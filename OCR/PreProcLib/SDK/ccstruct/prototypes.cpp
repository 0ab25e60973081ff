/*
 * Reads per-dimension means and spreads from prototype records, answering 0 where the data is
 * absent, and frees the records singly or through a list callback.
 */
#include "ccstruct/prototypes.h"

#include <math.h>
#include <stdlib.h>

float prototype_mean(const PROTOTYPE* prototype, uint16_t dimension) {
  return prototype && prototype->mean ? prototype->mean[dimension] : 0.0f;
}

float prototype_spread(const PROTOTYPE* prototype, uint16_t dimension) {
  if (!prototype) return 0.0f;
  switch (prototype->style()) {
    case spherical:
      // One variance serves every dimension, so the index is not read: 9.0 gives 3.0.
      return sqrtf(prototype->variance.spherical);
    case elliptical:
      return prototype->variance.elliptical ? sqrtf(prototype->variance.elliptical[dimension]) : 0.0f;
    case mixed: {
      if (!prototype->variance.elliptical || !prototype->distributions) return 0.0f;
      float variance = prototype->variance.elliptical[dimension];
      switch (prototype->distributions[dimension]) {
        case normal:
          return sqrtf(variance);
        // These return the stored figure unrooted: 0.25 stays 0.25, where normal gives 0.5.
        case uniform:
        case D_random:
          return variance;
        default:
          return 0.0f;
      }
    }
    default:
      return 0.0f;
  }
}

void free_prototype(PROTOTYPE* prototype) {
  if (!prototype) return;
  // The cluster is not freed here, so its mark is cleared: flags 0x07 become 0x05.
  if (prototype->cluster) prototype->cluster->flags &= static_cast<uint8_t>(~kClusterHasPrototype);
  free(prototype->distributions);
  free(prototype->mean);
  // In a spherical record the union holds a float, whose bits must not reach free as a pointer.
  if (prototype->style() != spherical) {
    free(prototype->variance.elliptical);
    free(prototype->magnitude);
    free(prototype->weight);
  }
  free(prototype);
}

static void free_prototype_data(void* data) { free_prototype(static_cast<PROTOTYPE*>(data)); }

void free_prototype_list(LIST list) { destroy_nodes(list, free_prototype_data); }
