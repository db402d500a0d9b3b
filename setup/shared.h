/* What setup's folders (startup, wizard, install) share: one process, one thread, and
 * only these few variables, each defined by the file named beside it. Everything else
 * belongs to one folder's own header. */
#ifndef QUORVEL_SETUP_SHARED_H
#define QUORVEL_SETUP_SHARED_H

#include <windows.h>

#include "common/text.h"
#include "common/uninstall_log.h"
#include "common/header.h"

extern HINSTANCE g_instance; /* startup/main.cpp */

/* The positions of the header fields in the package image (startup/main.cpp). */
extern HeaderView g_header;

/* The uninstall log buffer (LOG_BUFFER_SIZE bytes) and its cursor: start-up allocates it
 * and writes the product name, the installation the rest (startup/main.cpp). */
extern LogWriter g_log;

/* The install directory: start-up's default, then the path box's text as the wizard
 * checks it and the installation reads it (startup/parse.cpp). */
extern char g_install_dir[PATH_BUFFER];

/* The longest install directory that holds everything this package installs: the path
 * check refuses a longer one (startup/parse.cpp). */
extern unsigned g_install_dir_limit;

/* Scratch buffer for texts formatted with the product name and paths from the system;
 * its content is used at once (startup/main.cpp). */
extern char g_text[PATH_BUFFER];

/* HKLM "Software\Microsoft\Windows\CurrentVersion": the folder values of start-up, and
 * the parent of the products' uninstall keys (startup/parse.cpp). */
extern const char g_version_key[];

#endif
