// Services of the picture and form-field drawing that field drawing calls.
#ifndef VK_DOC_TEXT_PENDING_PICTURES_H
#define VK_DOC_TEXT_PENDING_PICTURES_H

#include <cstdint>

#include "DocTextTypes.h"

// Built elsewhere (the form-field drawing): the check box of the field at index.
int32_t DocPictures_DrawFormCheckBox(DocPageContext* layout, const DocDrawTarget* target, DocStory* story,
                                     int32_t index, int32_t context);

#endif
