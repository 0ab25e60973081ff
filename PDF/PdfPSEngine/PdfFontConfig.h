// The font code's private fontconfig configuration, shared by the system
// font loader and the compatible-font search; released at exit.
#ifndef VK_PDF_FONT_CONFIG_H
#define VK_PDF_FONT_CONFIG_H

typedef struct _FcConfig FcConfig;

// Null when fontconfig cannot load its configuration.
FcConfig* v_pdf_font_config();

#endif
