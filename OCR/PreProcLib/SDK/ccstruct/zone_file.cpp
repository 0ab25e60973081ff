#include "ccstruct/zone_file.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>

#include <new>

#include "Engine/sdk_instance.h"
#include "ccstruct/text_block.h"
#include "vkstatus.h"

namespace {

// One whitespace-separated word as "%d" reads it; false at the end or on a
// word that is no int.
bool read_int(FILE* f, int* value) {
  char word[32];
  if (fscanf(f, " %31s", word) != 1) return false;
  char* end = nullptr;
  errno = 0;
  long v = strtol(word, &end, 10);
  if (end == word || *end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *value = static_cast<int>(v);
  return true;
}

// Block coordinates are 16-bit: edges from the file are taken in 64 bits
// (sums of any two ints fit) and held to that range.
int16_t edge(int64_t value) {
  return static_cast<int16_t>(value < INT16_MIN ? INT16_MIN : value > INT16_MAX ? INT16_MAX : value);
}

int append_block(TEXT_BLOCK_LIST* blocks, const char* name, int64_t left, int64_t bottom, int64_t right,
                 int64_t top) {
  TEXT_BLOCK* block = new (std::nothrow) TEXT_BLOCK;
  if (!block) return ENGINE_NO_MEMORY;
  int status = block->init(name, 1, 0, 0, edge(left), edge(bottom), edge(right), edge(top));
  if (status != 1) {
    TEXT_BLOCK::destroyer(block);
    return status;
  }
  blocks->append_element(block);
  return 1;
}

}  // namespace

int read_unlv_file(STRING* name, int32_t page_height, TEXT_BLOCK_LIST* blocks, bool* ok) {
  if (!name || !blocks || !ok) return VK_ERR_INVALID_PARAMETER;
  *ok = false;
  int status = *name += ".uzn";
  if (status != 1) return status;
  FILE* f = sdk_fopen(name->string(), "r", __LINE__, __FILE__);
  if (!f) return 1;
  int v[4];
  while (read_int(f, &v[0]) && read_int(f, &v[1]) && read_int(f, &v[2]) && read_int(f, &v[3])) {
    char type[64];
    if (fscanf(f, " %63s", type) != 1) type[0] = '\0';  // the zone type is not used
    const int64_t left = v[0], top = v[1], width = v[2], height = v[3];
    status = append_block(blocks, name->string(), left, page_height - top - height, left + width, page_height - top);
    if (status != 1) {
      sdk_fclose(f, __LINE__, __FILE__);
      return status;
    }
  }
  sdk_fclose(f, __LINE__, __FILE__);
  *ok = true;
  return 1;
}

int full_page_block(int32_t width, int32_t height, TEXT_BLOCK_LIST* blocks) {
  if (!blocks) return VK_ERR_INVALID_PARAMETER;
  return append_block(blocks, "", 0, 0, width, height);
}
