// The base path of the engine's data, set once at start-up.
#ifndef ENGINE_DATA_PATH_H
#define ENGINE_DATA_PATH_H

#include <stdint.h>

class STRING;

// With a null path the running library's own file name is taken; when that
// cannot be found the string stays unchanged, error (when given) becomes 255
// and the status is 1. Otherwise error 0 and the assignment's status (1 or 2).
int set_data_path(const char* path, STRING* data_path, uint8_t* error);

#endif
