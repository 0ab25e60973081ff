// The text loop over a page's PTX data.
#include "PtkDocument.h"
#include "vkkrn_io.h"

int PtkProcessTextData(PtkDocument* d) {
  if (d->textDataLength <= 0) return 1;
  return V_RedirectedRead(d->file, d->textData, d->textDataLength) == d->textDataLength ? 1 : kPtkShortRead;
}
