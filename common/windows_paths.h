/*
 * Registry and shell paths that Windows fixes and that setup, the uninstaller and the
 * tool all spell. One spelling each: the key that setup registers is the key that the
 * uninstaller deletes and the key that quorvel shows, and the Quick Launch folder that
 * setup writes links into is the one whose length the tool checks.
 */
#ifndef QUORVEL_WINDOWS_PATHS_H
#define QUORVEL_WINDOWS_PATHS_H

/* Below HKLM: the folder values (ProgramFilesDir, CommonFilesDir) and, under it, the
 * Add/Remove Programs entries. */
#define WINDOWS_VERSION_KEY "Software\\Microsoft\\Windows\\CurrentVersion"
/* What follows WINDOWS_VERSION_KEY in a product's uninstall key; setup builds the key
 * from the two parts so that its bytes hold the version key only once. */
#define UNINSTALL_SUBKEY "\\Uninstall\\"
/* A product's uninstall key (below HKLM) is this and the product name. */
#define UNINSTALL_KEY_PREFIX WINDOWS_VERSION_KEY UNINSTALL_SUBKEY

/* The Quick Launch folder below the user's application data folder, with the backslash
 * at both ends that joins it to that folder and to a link's name. */
#define QUICK_LAUNCH_FOLDER "\\Microsoft\\Internet Explorer\\Quick Launch\\"

#endif
