// The clone kind.
#include "VecKindOps.h"

// Not handled yet: the row keeps the answers of an unhandled kind.
void VecFillCloneKind(VecKindOps&) {}
