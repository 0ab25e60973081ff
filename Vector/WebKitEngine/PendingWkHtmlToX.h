// The outside HTML-to-PDF converter library's C interface (libwkhtmltox),
// as the engine calls it. Built elsewhere: the platform's stand-in over the
// wkhtmltopdf command; tests link recording doubles.
#ifndef VK_WEBKITENGINE_PENDINGWKHTMLTOX_H
#define VK_WEBKITENGINE_PENDINGWKHTMLTOX_H

extern "C" {
struct wkhtmltopdf_global_settings;
struct wkhtmltopdf_object_settings;
struct wkhtmltopdf_converter;

int wkhtmltopdf_init(int use_graphics);
int wkhtmltopdf_deinit();
wkhtmltopdf_global_settings* wkhtmltopdf_create_global_settings();
wkhtmltopdf_object_settings* wkhtmltopdf_create_object_settings();
int wkhtmltopdf_set_global_setting(wkhtmltopdf_global_settings* settings, const char* name, const char* value);
int wkhtmltopdf_set_object_setting(wkhtmltopdf_object_settings* settings, const char* name, const char* value);
wkhtmltopdf_converter* wkhtmltopdf_create_converter(wkhtmltopdf_global_settings* settings);
void wkhtmltopdf_add_object(wkhtmltopdf_converter* converter, wkhtmltopdf_object_settings* settings,
                            const char* data);
int wkhtmltopdf_convert(wkhtmltopdf_converter* converter);
long wkhtmltopdf_get_output(wkhtmltopdf_converter* converter, const unsigned char** data);
void wkhtmltopdf_destroy_converter(wkhtmltopdf_converter* converter);
void wkhtmltopdf_destroy_object_settings(wkhtmltopdf_object_settings* settings);
void wkhtmltopdf_destroy_global_settings(wkhtmltopdf_global_settings* settings);
}

#endif
