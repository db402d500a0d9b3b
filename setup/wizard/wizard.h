/* What the three parts of the wizard (dialog, pages, folder) share with each other. */
#ifndef QUORVEL_WIZARD_H
#define QUORVEL_WIZARD_H

#include "setup/shared.h"

/* Control ids of the wizard template (setup/resources/dialog.rc) that commands name. */
#define ID_CANCEL 15
#define ID_NEXT 16
#define ID_BACK 17
#define ID_BROWSE 19
#define ID_LICENCE 20
#define ID_PATH 21

/* The controls that the pages change, as slots of g_controls: the order in which the
 * set-up fetches them (control ids in brackets). */
enum {
    C_TITLE, /* (2) */
    C_SUBTITLE, /* (3) */
    C_BODY, /* (4) */
    C_HINT, /* (5) */
    C_PAGE_DOWN, /* (6) */
    C_CANCEL, /* (15) */
    C_NEXT, /* (16) */
    C_BACK, /* (17) */
    C_FOLDER_GROUP, /* (18) */
    C_BROWSE, /* (19) */
    C_LICENCE, /* (20) */
    C_PATH, /* (21) */
    C_ACCEPT, /* (7) */
    C_FOLDER_TEXT, /* (8) */
    C_COUNT
};

/* 0 while the dialog is set up, then 1 Welcome, 2 Licence, 3 Destination, 4 Ready,
 * 5 Finished. */
#define STATE_FINISHED 5
extern unsigned char g_wizard_state;

/* The control handles, fetched once at set-up. */
extern HWND g_controls[C_COUNT];

/* Paints the banner afresh, with the page title and subtitle on it. */
void wizard_repaint();

/* The texts that the set-up formats once (acceptance and folder text). */
void pages_init();
void wizard_next();
void wizard_back();
/* Puts the licence text back, whatever was typed into the licence box. */
void licence_reset();

void folder_browse();
/* Keeps the install directory equal to the path box; Next is enabled only while the
 * text names an absolute folder on an existing drive. */
void path_check();

#endif
