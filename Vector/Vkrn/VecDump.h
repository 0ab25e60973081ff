// Chunk writer shared by the dump code and the kinds' dump operations.
#pragma once

#include "VecInternal.h"
#include "vkkrn_io.h"

struct VecDumpStream {
  VKRHANDLE handle;
};

int VecDumpBytes(VecDumpStream* s, const void* data, uint32_t length);
int VecDumpBlock(VecDumpStream* s, uint32_t length);
// Fills the stored object from the kind's end offset up to its 200 bytes.
int VecDumpPadObject(VecDumpStream* s, uint32_t endOffset);
// The body of a kind whose stored part is plain indices: one bytes chunk of
// the first `bytes` of the body, then the padding.
int VecDumpPlainBody(void* stream, const VecStoredObject* rec, uint32_t bytes);

