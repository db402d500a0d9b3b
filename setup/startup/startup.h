/* What the start-up files of setup share among themselves. */
#ifndef QUORVEL_STARTUP_H
#define QUORVEL_STARTUP_H

#include "setup/shared.h"

/* "QVsetup": the splash windows' class, which the single-instance test looks for. */
extern const char k_window_class[];

/* Shows the splash bitmap (already read into g_bitmap) for its time; returns when the
 * splash has closed. */
void splash_show(unsigned char seconds_minus_one);

/* The header after the bitmap blocks: the requirement checks, the texts, the uninstall
 * log's first entry, the default install directory and the script cursor. Returns the
 * setup status. */
signed char header_parse();

#endif
