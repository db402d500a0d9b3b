/*
 * Holds the global state that setup's steps pass to one another; without initializers, it starts
 * out as zeros.
 */
#include "setup/shared.h"

HINSTANCE g_instance;
unsigned char *g_image;
unsigned g_image_size;
LogWriter g_log;
HeaderView g_header;
unsigned char g_licence_present;
char g_install_dir[PATH_BUFFER];
const unsigned char *g_script;
OSVERSIONINFOEXA g_version;
signed char g_status;
unsigned char g_restart_request;
BitmapView g_bitmap;
int g_banner_x;
unsigned char g_banner_present;
char g_text[PATH_BUFFER];
