/* The destination folder: the folder browser and the check of the path box. */
#ifndef QUORVEL_FOLDER_H
#define QUORVEL_FOLDER_H

#include <windows.h>

/* Lets the user choose a folder, in a browser placed over the wizard; the choice
 * replaces the whole text of the path box. */
void folder_browse(HWND wizard, HWND path_box);

/* Keeps the install directory equal to the path box; true while the text names an
 * absolute folder on an existing drive, no longer than the package's install directory
 * limit (only then may the user go on). */
bool folder_check(HWND path_box);

#endif
