// Engine-wide settings of the page adaption: how character samples of the
// page are clustered, and which words give samples or are checked against
// the clusters. Fixed while a page is read.
#ifndef ENGINE_PAGE_ADAPTION_SETTINGS_H
#define ENGINE_PAGE_ADAPTION_SETTINGS_H

#include <stdint.h>

struct PAGE_ADAPTION_SETTINGS {
  // Clustering: a best score below the join limit joins (above the keep
  // limit unless prototypes are on), above the new limit starts a cluster,
  // in between waits.
  double cluster_join_limit = 0.2;
  double cluster_new_limit = 0.4;
  double cluster_keep_limit = 0.12;
  bool cluster_with_prototypes = true;
  bool match_best_sample = false;
  bool adapt_with_prototypes = true;
  bool cluster_same_char_only = false;
  // A cluster's voted character: fewest members and the share that must agree.
  int32_t cluster_char_min_samples = 3;
  double cluster_char_fraction = 0.8;
  int32_t proto_min_samples = 3;  // fewest members for a prototype or a best sample

  // Words: adaption modes (flag sets in the low 16 bits; 0 adapts nothing).
  int32_t em_adaption_mode = 0;
  int32_t char_adaption_mode = 0;
  bool em_reject_all = false;
  bool em_reject_suspect = false;
  bool adapt_rn_as_m = false;
  bool adapt_by_image = true;  // m samples as clipped images, else as normalised blobs
  bool skip_non_adaption_chars = false;
  char non_adaption_chars[32] = ",.;:'~@*";
  bool adapt_by_reject_map = false;
  bool adapt_all_rejects = false;
  bool cluster_input_test = false;  // measurement mode: gather and recheck nothing
  bool adapt_multi_piece_chars = true;
  double fullstop_aspect_limit = 1.2;
};

#endif
