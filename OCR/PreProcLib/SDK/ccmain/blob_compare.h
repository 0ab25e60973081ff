// Two blobs compared by the classifier: a template learned from the first
// rates the second; lower is more alike. The blobs are taken
// baseline-normalised, so size and place on the row do not matter.
#ifndef ENGINE_BLOB_COMPARE_H
#define ENGINE_BLOB_COMPARE_H

struct sdk_instance;
struct POLY_BLOB;
struct TEXT_ROW;
class Classifier;
class NORM_TRANSFORM;

// Both blobs already normalised. 1 with the score, 2 out of memory, or the
// failure of a conversion or of the classifier. The blobs are not changed.
int compare_poly_blobs(Classifier* classifier, sdk_instance* instance, const POLY_BLOB* blob1,
                       const NORM_TRANSFORM* transform1, const POLY_BLOB* blob2, const NORM_TRANSFORM* transform2,
                       float* score);
// Blobs in page coordinates, each normalised for its own row first.
int compare_row_blobs(Classifier* classifier, sdk_instance* instance, const POLY_BLOB* blob1, const TEXT_ROW* row1,
                      const POLY_BLOB* blob2, const TEXT_ROW* row2, float* score);
// The first call keeps the pair; the second compares it with the pair it is
// given and forgets it. Always 1.
int compare_remembered_blob(Classifier* classifier, sdk_instance* instance, const TEXT_ROW* row,
                            const POLY_BLOB* blob);

#endif
