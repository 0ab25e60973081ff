// Page quality: on good pages rejected characters whose blobs recognition
// left as they were are accepted again; pages, blocks and rows whose reject
// rate is too high are rejected; blobs recognition left out of a word come
// back as rejected spaces; garbage words are crunched. Also the word
// measures the recognition control sums to judge a page.
#ifndef ENGINE_QUALITY_REJECTION_H
#define ENGINE_QUALITY_REJECTION_H

#include <stdint.h>

struct sdk_instance;
struct WERD;
struct WERD_RES;
struct ROW_RES;
struct POLY_BLOB;
struct PAGE_RESULT_ITERATOR;

// Longest word text that rebuilding a word may make.
constexpr int32_t kMaxRebuiltWordLength = 511;

// Each 1 or a failure status (-16 while a dictionary question has no answerer).
int quality_based_rejection(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, bool good_quality, float page_ratio);
int unrej_good_quality_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it);
int doc_and_block_rejection(sdk_instance* instance, PAGE_RESULT_ITERATOR* it, bool good_quality);
void reject_page_words(sdk_instance* instance, PAGE_RESULT_ITERATOR* it);
// 1, 2 when out of memory.
int insert_rejected_blobs(sdk_instance* instance, WERD_RES* word);

// Word measures against a fresh segmentation of the word's source.
int count_unchanged_blobs(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* count);
int word_outline_errors(sdk_instance* instance, WERD_RES* word, int32_t* errors);
int word_char_quality(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* match_count,
                      int16_t* accepted_match_count);
// The two measures above from one normalised copy of the word.
int word_blob_and_char_quality(sdk_instance* instance, WERD_RES* word, ROW_RES* row, int16_t* unchanged_count,
                               int16_t* match_count, int16_t* accepted_match_count);
int accept_good_quality_chars(sdk_instance* instance, WERD_RES* word, ROW_RES* row);

void outline_error_count(const sdk_instance* instance, char c, int32_t outline_count, int32_t* errors);
bool blobs_match_exactly(const POLY_BLOB* a, const POLY_BLOB* b);
// The source word copied, polygonal and baseline-normalised the way the
// recogniser saw it first. 1 or a failure status.
int fresh_segmentation_copy(sdk_instance* instance, WERD_RES* word, ROW_RES* row, WERD** out);

#endif
