#include "TableHarness.h"
