// Box testing: the recogniser reads each word that box application labelled
// with one single-byte character, as a check of the classifier against
// known characters; nothing is scored or kept.
#ifndef ENGINE_BOX_TESTING_H
#define ENGINE_BOX_TESTING_H

class Recognizer;
struct TEXT_BLOCK_LIST;
struct sdk_instance;

// 1 when every tested word went through, otherwise the first failing
// reading's status.
int test_box_words(Recognizer* recogniser, sdk_instance* instance, TEXT_BLOCK_LIST* blocks);

#endif
