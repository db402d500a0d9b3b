/* What the start-up files of setup share among themselves. */
#ifndef QUORVEL_STARTUP_H
#define QUORVEL_STARTUP_H

#include "setup/shared.h"

/* Setup status values. */
#define SETUP_STATUS_READY 1
#define SETUP_STATUS_DAMAGED (-1)
#define SETUP_STATUS_NO_MEMORY (-2)
#define SETUP_STATUS_UNSUPPORTED_OS (-3)
#define SETUP_STATUS_NO_DOTNET (-4)
#define SETUP_STATUS_NOT_ADMIN (-5)

/* The system's version, as the requirement checks read it; the restart asks it again
 * whether the system is an NT (parse.cpp). */
extern OSVERSIONINFOEXA g_version;

/* "QVsetup": the splash windows' class, which the single-instance test looks for. */
extern const char k_window_class[];

/* Reads the splash bitmap of its block and shows it for its time; returns when the
 * splash has closed, or false at once for a bitmap that does not lie inside its block. */
bool splash_show(const BitmapBlock *splash);

/* The header after the bitmap blocks: the requirement checks, the texts, the uninstall
 * log's first entry and the default install directory. Returns the setup status. */
signed char header_parse();

#endif
