/*
 * Keeps the page texts in one block of characters and finds a text by walking over the ones before
 * it, so there is no table of pointers to keep in step.
 */
#include "setup/wizard/texts.h"

/* The page texts, NUL-separated, in the order of the T_ numbers; "%s" stands for the
 * product name. */
static const char k_texts[] =
    "Welcome to the %s Setup program\0"
    "This program will install %s on your computer.\0"
    "To continue installation, click 'Next'. To exit without installing, click 'Cancel'.\0"
    "Next >\0"
    "Please review the licence terms before installing %s.\0"
    "License Agreement\0"
    "I Agree\0"
    "Choose the folder in which to install %s.\0"
    "Destination Location\0"
    "Click 'Next' to continue...\0"
    "Start Installation\0"
    "You are now ready to install %s.\0"
    "Click 'Install' to begin the installation.\0"
    "Click 'Back' to reenter the installation information or 'Cancel' to exit the wizard\0"
    "Install\0"
    "%s has been successfully installed on your computer.\0"
    "Completing setup wizard\0"
    "Click 'Finish' to exit this installation.\0"
    "Finish\0"
    "If you accept all the terms of the agreement, click 'I Agree' to continue. You must "
    "accept the agreement to install %s.\0"
    "Setup will install %s in the following folder.\r\nTo install in a different folder, "
    "click 'Browse' and select another folder.";

// n is not checked: T_COUNT or more would walk off the end of the block. The last text needs no
// written "\0", as the literal's own NUL ends it.
const char *wizard_text(unsigned n)
{
    const char *s = k_texts;
    // n = 3 passes three NULs and stops at "Next >".
    for (; n; n--)
        while (*s++) {
        }
    return s;
}
