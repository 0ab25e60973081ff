// UnicharAmbigs: character sequences the classifier confuses with others,
// read from the ambiguity component after the character set, which it
// extends with the correct texts and their fragments.
#ifndef ENGINE_AMBIGUITIES_H
#define ENGINE_AMBIGUITIES_H

#include <stdint.h>

#include "ccutil/link_lists.h"
#include "cutil/generic_vector.h"

class CHAR_CODE_SET;
struct SDK_FILE;
struct sdk_engine;

constexpr int kMaxAmbigSize = 10;
constexpr int kAmbigLineSize = 538;  // lines of at most 537 characters
constexpr int kAmbigCorrectTextSize = kMaxAmbigSize * 24 + 1;

enum AMBIG_TYPE {
  NOT_AMBIG = 0,
  REPLACE_AMBIG = 1,
  DEFINITE_AMBIG = 2,
  CASE_AMBIG = 4,
};

struct AmbigSpec : SLINK {
  int wrong_ids[kMaxAmbigSize + 1];
  int correct_fragment_ids[kMaxAmbigSize + 1];
  int correct_id;
  int type;
  int wrong_count;
  AmbigSpec();
};
typedef SLINK_LIST AmbigSpec_LIST;

typedef GenericVector<AmbigSpec_LIST*> AmbigSpec_LIST_VECTOR;

int ambig_spec_order(const void* a, const void* b);  // pointers to AmbigSpec pointers
void free_ambig_lists(AmbigSpec_LIST_VECTOR* lists);
int copy_ambig_list(const AmbigSpec_LIST& source, AmbigSpec_LIST* copy);  // 1, or 2

bool parse_ambig_line(int version, const CHAR_CODE_SET& set, char* line, int* wrong_count, int* wrong_ids,
                      int* correct_count, char* correct_text, int* type);
bool read_binary_ambig(int version, const CHAR_CODE_SET& set, SDK_FILE* file, int* wrong_count, int* wrong_ids,
                       int* correct_count, char* correct_text, int* type);

class UnicharAmbigs {
 public:
  UnicharAmbigs() = default;
  ~UnicharAmbigs() { clear(); }
  UnicharAmbigs(const UnicharAmbigs&) = delete;
  UnicharAmbigs& operator=(const UnicharAmbigs&) = delete;

  // binary: the component is in the binary form; end_offset: position of its
  // last byte, -1 when unknown. 1, 2 out of memory, -7 unreadable header.
  int LoadUnicharAmbigs(const sdk_engine* engine, SDK_FILE* file, bool binary, int64_t end_offset,
                        CHAR_CODE_SET* set);
  int file_entry(AmbigSpec_LIST_VECTOR* lists, int wrong_count, const int* wrong_ids, int correct_count,
                 const char* correct_text, int type, AmbigSpec* entry, CHAR_CODE_SET* set);
  void clear();

  AmbigSpec_LIST_VECTOR ambiguity_lists;
  AmbigSpec_LIST_VECTOR replace_lists;
  GenericVector<GenericVector<int>*> definite_ids;
};

#endif
