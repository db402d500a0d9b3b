/* The process-wide state of setup: one process, one thread, one set of variables that
 * start-up fills and the wizard and the installation read. Defined in
 * setup/startup/state.cpp unless noted. */
#ifndef QUORVEL_SETUP_SHARED_H
#define QUORVEL_SETUP_SHARED_H

#include <windows.h>

#include "common/uninstall_log.h"
#include "setup/startup/header.h"
#include "setup/startup/package.h"

extern HINSTANCE g_instance;

/* The decompressed package; every string and record is used in place. */
extern unsigned char *g_image;
extern unsigned g_image_size;

/* The uninstall log buffer (LOG_BUFFER_SIZE bytes) and its cursor. */
extern LogWriter g_log;

extern HeaderView g_header; /* positions of the header fields in g_image */
extern unsigned char g_licence_present;
extern char g_install_dir[PATH_BUFFER];
/* The script cursor: set to the first script byte by start-up, moved by the installation,
 * left on the finish text. */
extern const unsigned char *g_script;

extern OSVERSIONINFOEXA g_version;
extern signed char g_status;
extern unsigned char g_restart_request;

/* The banner (after the splash has closed, the view holds the banner bitmap). */
extern BitmapView g_bitmap;
extern int g_banner_x;
extern unsigned char g_banner_present;

/* HKLM "Software\Microsoft\Windows\CurrentVersion": the folder values of start-up, and
 * the parent of the products' uninstall keys (setup/startup/parse.cpp). */
extern const char g_version_key[];

/* Scratch buffer for texts formatted with the product name and paths from the system;
 * its content is used at once. */
extern char g_text[PATH_BUFFER];

/* ---- the wizard (setup/wizard) ---- */
extern HWND g_wizard; /* the dialog, while it exists */
extern HWND g_path_box; /* control 21: the installation reads the folder from it */
/* Runs the wizard modally until it is closed. */
void wizard_run();

/* ---- the installation (setup/install) ---- */
/* Runs the whole installation inside the Install command. Returns false when the install
 * directory could not be created or entered: nothing was written and the log is as
 * before, so the wizard shows the Destination page again. */
bool install_run();

#include "setup/startup/text.h"

#endif
