/* The HTML-to-PDF converter library's C interface: settings kept by name,
 * one conversion per converter. This platform's library runs a headless
 * browser for each conversion (see Platform/README.md). */
#ifndef VK_WKHTMLTOX_PDF_H
#define VK_WKHTMLTOX_PDF_H

#ifdef __cplusplus
extern "C" {
#endif

struct wkhtmltopdf_global_settings;
struct wkhtmltopdf_object_settings;
struct wkhtmltopdf_converter;
typedef struct wkhtmltopdf_global_settings wkhtmltopdf_global_settings;
typedef struct wkhtmltopdf_object_settings wkhtmltopdf_object_settings;
typedef struct wkhtmltopdf_converter wkhtmltopdf_converter;
typedef void (*wkhtmltopdf_str_callback)(wkhtmltopdf_converter* converter, const char* text);
/* This platform's addition (the converter library itself offers no cancel):
 * asked at least every tenth of a second while a conversion runs; non-zero
 * ends the browser at once and the conversion fails. */
typedef int (*wkhtmltopdf_cancel_callback)(wkhtmltopdf_converter* converter);

/* 1 when the converter command can be run, else 0. */
int wkhtmltopdf_init(int use_graphics);
/* This platform's addition: why the browser cannot run here (not found, an
 * address-space limit it cannot start under), or null when it can. */
const char* wkhtmltopdf_unavailable_reason(void);
int wkhtmltopdf_deinit(void);
wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings(void);
wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings(void);
/* 1 when the name is known and the value usable, else 0. */
int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings, const char* name, const char* value);
int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings, const char* name, const char* value);
/* Keeps the settings, which must outlive the converter. */
wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings);
/* Copies the settings; data is HTML text, used when the object names no page. */
void wkhtmltopdf_add_object(wkhtmltopdf_converter* converter, wkhtmltopdf_object_settings* settings,
                            const char* data);
/* The reason of a failed conversion, given before convert returns 0. */
void wkhtmltopdf_set_error_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_str_callback callback);
void wkhtmltopdf_set_cancel_callback(wkhtmltopdf_converter* converter, wkhtmltopdf_cancel_callback callback);
/* 1 when every object was converted, else 0. */
int wkhtmltopdf_convert(wkhtmltopdf_converter* converter);
/* The PDF's length, its bytes owned by the converter. */
long wkhtmltopdf_get_output(wkhtmltopdf_converter* converter, const unsigned char** data);
void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter);
void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings);
void wkhtmltopdf_destroy_global_settings(wkhtmltopdf_global_settings* settings);

#ifdef __cplusplus
}
#endif

#endif
