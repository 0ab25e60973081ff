// Adaption to the page's own characters: words the recogniser read well
// give samples of their characters, clipped from the page image and
// clustered; the doubtful characters of poorly read words are then accepted
// or rejected by how well they match the clusters. A second pair of lists
// does the same for 'm' (and, when asked, "rn" read as one character), and
// two shape tests can reject m's and full stops outright.
#ifndef ENGINE_PAGE_ADAPTION_H
#define ENGINE_PAGE_ADAPTION_H

#include <stdint.h>

struct sdk_instance;
struct WERD_RES;
struct CHAR_SAMPLE_LIST;
struct SAMPLE_CLUSTER_LIST;
class Recognizer;

// Whether the word may give samples under the mode's flag set (0: never).
// 1, or the failure of the 1/l/I or the ambiguity check.
int check_word_for_adaption(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, uint16_t mode,
                            bool* adaptable);

// Samples of a well-read word into the lists; 1, 2, or the failure of the
// adaptability test, the clipping or the clustering.
int gather_m_samples(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word, SAMPLE_CLUSTER_LIST* m_clusters,
                     CHAR_SAMPLE_LIST* m_waiting);
int gather_char_samples(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                        SAMPLE_CLUSTER_LIST* char_clusters, CHAR_SAMPLE_LIST* char_waiting);

// A poorly read word's rejected characters (or its m's) against the
// clusters: a close cluster of the same character accepts, anything else
// rejects. The waiting samples are finished into clusters first.
int recheck_rejects_by_clusters(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                                SAMPLE_CLUSTER_LIST* char_clusters, CHAR_SAMPLE_LIST* char_waiting);
int recheck_m_by_clusters(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word,
                          SAMPLE_CLUSTER_LIST* m_clusters, CHAR_SAMPLE_LIST* m_waiting);

void reject_every_m(WERD_RES* word);
// The m's of a word that is not adaptable whose blob is not one outline.
int reject_doubtful_m(Recognizer* recogniser, sdk_instance* instance, WERD_RES* word);
bool m_is_suspect(const WERD_RES* word, int16_t position);

void reject_every_full_stop(WERD_RES* word);
// Full stops whose blob is more elongated than the aspect limit.
void reject_doubtful_full_stops(sdk_instance* instance, WERD_RES* word);
bool full_stop_is_suspect(const sdk_instance* instance, const WERD_RES* word, int16_t position);

#endif
