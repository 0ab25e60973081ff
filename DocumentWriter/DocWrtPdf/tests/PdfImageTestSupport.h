// Rendering through MuPDF for the image tests: the page comes back as a
// PNG that the file host loads.
#ifndef VK_DOCWRTPDF_TESTS_PDFIMAGETESTSUPPORT_H
#define VK_DOCWRTPDF_TESTS_PDFIMAGETESTSUPPORT_H

#include <string>

#include "PdfTestSupport.h"

// Page 1 at dpi; empty on failure.
Raster RenderMupdf(const std::string& pdf, int dpi, const std::string& password = "");

#endif
