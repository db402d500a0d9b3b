/* The page machine: which controls each step of the wizard shows, hides and relabels, and
 * which page follows which. Pure: it acts on the dialog only through the operations it is
 * given, so that the host tests drive it with recording ones. */
#ifndef QUORVEL_PAGES_H
#define QUORVEL_PAGES_H

#include "setup/wizard/texts.h"

enum WizardState {
    STATE_SETTING_UP, /* before the Welcome page is first shown */
    STATE_WELCOME,
    STATE_LICENCE,
    STATE_DESTINATION,
    STATE_READY,
    STATE_FINISHED,
};

/* The controls that the pages change, as slots (the dialog maps them to its controls).
 * The title and subtitle come first: setting either asks for the banner to be repainted. */
enum {
    C_TITLE,
    C_SUBTITLE,
    C_BODY,
    C_HINT,
    C_PAGE_DOWN,
    C_NEXT,
    C_BACK,
    C_FOLDER_GROUP,
    C_BROWSE,
    C_LICENCE,
    C_PATH,
    C_ACCEPT,
    C_CANCEL,
    C_FOLDER_TEXT,
    C_COUNT
};

/* On the 32-bit build the operations take their arguments in registers: 20 bytes fewer in
 * setup, at the calls and in the operations. */
#if defined(__i386__)
#define PAGE_OP_CALL __attribute__((regparm(2)))
#else
#define PAGE_OP_CALL
#endif

/* The changes of a control other than its text. */
enum { CONTROL_SHOW = 0x20, CONTROL_HIDE = 0x30, CONTROL_ENABLE = 0x40, CONTROL_FOCUS = 0x50 };

/* What the machine does to the dialog. */
struct PageOps {
    /* Sets the text of a control to text number `text` (a T_ number). */
    void (*set_text)(unsigned slot, unsigned text) PAGE_OP_CALL;
    /* Shows, hides, enables or focuses a control (a CONTROL_ value). */
    void (*change)(unsigned slot, unsigned how) PAGE_OP_CALL;
    /* Runs the installation; false when nothing was installed (the install directory
     * could not be created or entered), and the Destination page comes back. */
    bool (*install)();
};

/* What a step asks the caller to paint again: the page title and subtitle paint no
 * background, so the banner under them must be painted again whenever they change. */
#define REPAINT_NONE 0
#define REPAINT_BANNER 1

/* Sets up the texts that stay and shows the Welcome page; `licence`: the package has a
 * licence, and the Licence page comes between Welcome and Destination. Like the two
 * below, returns what to repaint (REPAINT_ bits). */
unsigned pages_start(const PageOps *ops, bool licence);
/* The Next and Back buttons: the page that follows (Next on the Ready page runs the
 * installation first). */
unsigned pages_next(const PageOps *ops);
unsigned pages_back(const PageOps *ops);
/* The page shown. */
WizardState pages_state();

#endif
