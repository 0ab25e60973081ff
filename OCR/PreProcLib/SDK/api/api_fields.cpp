/*
 * Destroys the API-made page bitmap here, where BITMAP_IMAGE is a complete type.
 */
#include "api/api_fields.h"

#include "ccstruct/bitmap_image.h"

API_INSTANCE_FIELDS::~API_INSTANCE_FIELDS() { delete owned_page_image; }
