// Likelihood that a recognised word is a word of the language, from the
// letter-class statistics trained on SCOWL.
#ifndef VKOCR_RUBBISHWORD_H
#define VKOCR_RUBBISHWORD_H

#include <cstdint>

#include "vkocr.h"

int32_t RubbishWord_CharacterClass(wchar_t c);
// -13 for no word or record, -789 unless the record's size is 72.
int32_t RubbishWord_Compute(const wchar_t* word, OcrRubbishWordRecord* record);

// The trained table: bigram B[x][y] and trigram T[x][y][z] class probabilities.
double RubbishWord_Bigram(int32_t first, int32_t second);
double RubbishWord_Trigram(int32_t first, int32_t second, int32_t third);

#endif
