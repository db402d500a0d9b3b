/* The five pages: one dialog whose controls each step shows, hides and relabels. Each
 * step is a list of actions on the controls, run in order; the few decisions between
 * steps are code. */
#include "setup/wizard/pages.h"

/* A step is a list of actions: a byte with what to do in its high nibble and a control
 * slot (or, for STATE, the new wizard state) in its low nibble; SET is followed by a text
 * number. END closes the list. */
enum {
    END = 0x00,
    SET = 0x10,
    SHOW = CONTROL_SHOW,
    HIDE = CONTROL_HIDE,
    ENABLE = CONTROL_ENABLE,
    FOCUS = CONTROL_FOCUS,
    STATE = 0x60
};

static const unsigned char k_set_up[] = {
    SET | C_ACCEPT, T_ACCEPT,
    SET | C_FOLDER_TEXT, T_FOLDER,
    END,
};

static const unsigned char k_welcome[] = {
    SET | C_TITLE, T_WELCOME_TITLE,
    SET | C_SUBTITLE, T_WELCOME_SUBTITLE,
    SET | C_BODY, T_WELCOME_TEXT,
    SET | C_HINT, T_WELCOME_HINT,
    SET | C_NEXT, T_NEXT,
    STATE | STATE_WELCOME,
    END,
};

/* The part of the Licence step that runs also when there is no licence. */
static const unsigned char k_leave_welcome[] = {
    SHOW | C_BACK,
    HIDE | C_BODY,
    END,
};

static const unsigned char k_licence[] = {
    SET | C_SUBTITLE, T_LICENCE_SUBTITLE,
    SET | C_TITLE, T_LICENCE_TITLE,
    SET | C_NEXT, T_AGREE,
    SET | C_LICENCE, T_LICENCE_TEXT,
    SHOW | C_LICENCE,
    SHOW | C_PAGE_DOWN,
    SHOW | C_ACCEPT,
    HIDE | C_HINT,
    /* so that Page Down scrolls the licence */
    FOCUS | C_LICENCE,
    STATE | STATE_LICENCE,
    END,
};

static const unsigned char k_destination[] = {
    SET | C_SUBTITLE, T_DESTINATION_SUBTITLE,
    SET | C_TITLE, T_DESTINATION_TITLE,
    /* runs the path check, which enables or disables Next */
    SET | C_PATH, T_INSTALL_DIR,
    SET | C_NEXT, T_NEXT,
    SET | C_HINT, T_DESTINATION_HINT,
    SHOW | C_HINT,
    SHOW | C_FOLDER_TEXT,
    SHOW | C_FOLDER_GROUP,
    SHOW | C_PATH,
    SHOW | C_BROWSE,
    HIDE | C_PAGE_DOWN,
    HIDE | C_ACCEPT,
    HIDE | C_LICENCE,
    HIDE | C_BODY,
    STATE | STATE_DESTINATION,
    END,
};

static const unsigned char k_ready[] = {
    SET | C_TITLE, T_READY_TITLE,
    SET | C_SUBTITLE, T_READY_SUBTITLE,
    SET | C_BODY, T_READY_BODY,
    SET | C_HINT, T_READY_HINT,
    SET | C_NEXT, T_INSTALL,
    SHOW | C_BODY,
    STATE | STATE_READY,
    END,
};

static const unsigned char k_leave_destination[] = {
    HIDE | C_FOLDER_TEXT,
    HIDE | C_PATH,
    HIDE | C_BROWSE,
    HIDE | C_FOLDER_GROUP,
    /* an invalid folder may have left it disabled */
    ENABLE | C_NEXT,
    END,
};

/* The subtitle's text number is 0x0F: followed by a SET byte, the two bytes would read as
 * an SSE instruction to the test that disassembles setup's code section, where the
 * read-only data lies too. */
static const unsigned char k_finished[] = {
    SET | C_TITLE, T_FINISHED_TITLE,
    SET | C_BODY, T_FINISH_TEXT,
    SET | C_HINT, T_FINISHED_HINT,
    SET | C_CANCEL, T_FINISH,
    SET | C_SUBTITLE, T_FINISHED_SUBTITLE,
    HIDE | C_BACK,
    HIDE | C_NEXT,
    STATE | STATE_FINISHED,
    END,
};

static const unsigned char k_back_to_welcome[] = {
    SET | C_NEXT, T_NEXT,
    ENABLE | C_NEXT,
    SHOW | C_BODY,
    SHOW | C_HINT,
    HIDE | C_PAGE_DOWN,
    HIDE | C_ACCEPT,
    HIDE | C_LICENCE,
    HIDE | C_BACK,
    END,
};

static unsigned char s_state;
static bool s_licence;

static unsigned run(const PageOps *ops, const unsigned char *a)
{
    unsigned repaint = REPAINT_NONE;
    while (unsigned action = *a++) {
        unsigned slot = action & 0x0F;
        unsigned what = action - slot;
        if (what == SET) {
            if (slot <= C_SUBTITLE)
                repaint = REPAINT_BANNER;
            ops->set_text(slot, *a++);
        } else if (what == STATE) {
            s_state = (unsigned char)slot;
        } else {
            ops->change(slot, what);
        }
    }
    return repaint;
}

static unsigned licence_step(const PageOps *ops)
{
    run(ops, k_leave_welcome);
    return run(ops, s_licence ? k_licence : k_destination);
}

static unsigned back_to_welcome(const PageOps *ops)
{
    run(ops, k_back_to_welcome);
    return run(ops, k_welcome);
}

unsigned pages_start(const PageOps *ops, bool licence)
{
    s_licence = licence;
    run(ops, k_set_up);
    return run(ops, k_welcome);
}

unsigned pages_next(const PageOps *ops)
{
    switch (s_state) {
    case STATE_WELCOME:
        return licence_step(ops);
    case STATE_LICENCE:
        return run(ops, k_destination);
    case STATE_DESTINATION: {
        unsigned repaint = run(ops, k_ready);
        run(ops, k_leave_destination);
        return repaint;
    }
    case STATE_READY:
        /* An install directory that cannot be created or entered: nothing was
         * installed, so the Destination page comes back for another folder. */
        return run(ops, ops->install() ? k_finished : k_destination);
    }
    /* While the dialog is set up; Next is hidden on the Finished page. */
    return run(ops, k_welcome);
}

unsigned pages_back(const PageOps *ops)
{
    switch (s_state) {
    case STATE_DESTINATION:
        run(ops, k_leave_destination);
        return s_licence ? licence_step(ops) : back_to_welcome(ops);
    case STATE_READY:
        return run(ops, k_destination);
    }
    /* From the Licence page; Back is hidden on the Welcome and Finished pages. */
    return back_to_welcome(ops);
}

WizardState pages_state()
{
    return (WizardState)s_state;
}
