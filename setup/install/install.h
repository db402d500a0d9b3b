/* The installation, run once inside the Install command of the wizard. */
#ifndef QUORVEL_INSTALL_H
#define QUORVEL_INSTALL_H

#include <windows.h>

/* What the end of the install script says to the wizard's last page. */
struct InstallOutcome {
    const char *finish_text;
    bool restart; /* the package asks for a restart once the wizard has closed */
};

/* Installs into the folder that the path box names; `owner` owns the installation's
 * message boxes. Returns false when the install directory could not be created or
 * entered: nothing was written and the log is as before, so the wizard shows the
 * Destination page again. */
bool install_run(HWND owner, HWND path_box, InstallOutcome *outcome);

#endif
