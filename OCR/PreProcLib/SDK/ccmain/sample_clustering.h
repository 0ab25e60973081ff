// Clustering the page's character samples while the page is read: a sample
// joins the cluster it matches closely, starts one of its own when it
// matches none, and waits otherwise; waiting samples are pulled into a
// cluster as it grows towards them. Finishing turns the rest into clusters
// and lets every cluster decide its character and its comparison.
#ifndef ENGINE_SAMPLE_CLUSTERING_H
#define ENGINE_SAMPLE_CLUSTERING_H

#include <stdint.h>

#include "ccstruct/geometry.h"

struct sdk_instance;
struct PAGE_ADAPTION_SETTINGS;
struct CHAR_SAMPLE;
struct CHAR_SAMPLE_LIST;
struct SAMPLE_CLUSTER;
struct SAMPLE_CLUSTER_LIST;
struct BLOB_ROW_SPANS;
struct PIXEL_LINE;
class Classifier;

// What a sample's best score against the clusters makes of it.
enum SAMPLE_PLACEMENT { kSampleJoins, kSampleDropped, kSampleStartsCluster, kSampleWaits };
SAMPLE_PLACEMENT placement_for_score(float best_score, const PAGE_ADAPTION_SETTINGS& settings);

// The sample is taken over (kept in a cluster or the waiting list, or
// destroyed). 1, 2, or a comparison's failure.
int place_sample_in_clusters(Classifier* classifier, sdk_instance* instance, CHAR_SAMPLE* sample,
                             SAMPLE_CLUSTER_LIST* clusters, CHAR_SAMPLE_LIST* waiting);
// Waiting samples close to the cluster join it, again after each one joins.
int absorb_waiting_samples(Classifier* classifier, sdk_instance* instance, CHAR_SAMPLE_LIST* waiting,
                           CHAR_SAMPLE* reference, SAMPLE_CLUSTER* cluster);
int finish_clusters(Classifier* classifier, sdk_instance* instance, SAMPLE_CLUSTER_LIST* clusters,
                    CHAR_SAMPLE_LIST* waiting);
// Samples wait, or clusters changed since they last decided their
// character: the lists must be finished before they are used.
bool clusters_need_finishing(const SAMPLE_CLUSTER_LIST& clusters, const CHAR_SAMPLE_LIST& waiting);
// An image sample (0 ink) of one blob's spans, from the rows clipped for its
// word; *out stays null when the character gives none (empty, wider or
// taller than an inch of the page, or a bitmap of impossible size).
int cut_sample_from_rows(const sdk_instance* instance, const BLOB_ROW_SPANS* spans, PIXEL_LINE* lines,
                         const BOX16& box, bool light_on_dark, char character, CHAR_SAMPLE** out);

#endif
