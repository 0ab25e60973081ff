// Classifier: the classifier layer of the recogniser, standing on the base
// layers. It holds nothing of its own until the classifier is built.
#ifndef ENGINE_CLASSIFIER_H
#define ENGINE_CLASSIFIER_H

#include "ccutil/recogniser_base.h"

class Classifier : public StructBase {};

#endif
