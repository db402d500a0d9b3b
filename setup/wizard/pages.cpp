/* The five pages: one dialog whose controls each step shows, hides and relabels. Each
 * step is a list of actions on the controls, run in order; the few decisions between
 * steps are code. */
#include "setup/shared.h"
#include "setup/wizard/texts.h"
#include "setup/wizard/wizard.h"

/* A step is a list of actions: a byte with what to do in its high nibble and a control
 * slot (or, for STATE, the new wizard state) in its low nibble; SET is followed by a text
 * number. END closes the list. */
enum { END = 0x00, SET = 0x10, SHOW = 0x20, HIDE = 0x30, ENABLE = 0x40, FOCUS = 0x50, STATE = 0x60 };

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
    STATE | 1,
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
    STATE | 2,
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
    STATE | 3,
    END,
};

static const unsigned char k_ready[] = {
    SET | C_TITLE, T_READY_TITLE,
    SET | C_SUBTITLE, T_READY_SUBTITLE,
    SET | C_BODY, T_READY_BODY,
    SET | C_HINT, T_READY_HINT,
    SET | C_NEXT, T_INSTALL,
    SHOW | C_BODY,
    STATE | 4,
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

static const unsigned char k_finished[] = {
    SET | C_SUBTITLE, T_FINISHED_SUBTITLE,
    SET | C_TITLE, T_FINISHED_TITLE,
    SET | C_BODY, T_FINISH_TEXT,
    SET | C_HINT, T_FINISHED_HINT,
    SET | C_CANCEL, T_FINISH,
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

static const char *page_text(unsigned n)
{
    switch (n) {
    case T_WELCOME_TEXT:
        return g_header.welcome_text;
    case T_LICENCE_TEXT:
        return g_header.licence_text;
    case T_FINISH_TEXT:
        return (const char *)g_script;
    case T_INSTALL_DIR:
        return g_install_dir;
    }
    /* A product name too long for the buffer cuts the text; it never overruns it. */
    text_format(g_text, sizeof g_text, wizard_text(n), g_header.product_name);
    return g_text;
}

static void run(const unsigned char *a)
{
    for (; *a != END; a++) {
        unsigned what = *a & 0xF0;
        HWND control = g_controls[*a & 0x0F];
        if (what == SET)
            SetWindowTextA(control, page_text(*++a));
        else if (what == SHOW || what == HIDE)
            ShowWindow(control, what == SHOW ? SW_SHOW : SW_HIDE);
        else if (what == ENABLE)
            EnableWindow(control, TRUE);
        else if (what == FOCUS)
            SetFocus(control);
        else
            g_wizard_state = *a & 0x0F;
    }
}

void pages_init()
{
    run(k_set_up);
}

static void licence_step()
{
    run(k_leave_welcome);
    run(g_licence_present ? k_licence : k_destination);
}

static void back_to_welcome()
{
    run(k_back_to_welcome);
    run(k_welcome);
}

void wizard_next()
{
    switch (g_wizard_state) {
    case 1:
        licence_step();
        break;
    case 2:
        run(k_destination);
        break;
    case 3:
        run(k_ready);
        run(k_leave_destination);
        break;
    case 4:
        /* An install directory that cannot be created or entered: nothing was
         * installed, so the Destination page comes back for another folder. */
        run(install_run() ? k_finished : k_destination);
        break;
    default:
        run(k_welcome);
    }
    wizard_repaint();
}

void wizard_back()
{
    switch (g_wizard_state) {
    case 3:
        run(k_leave_destination);
        if (g_licence_present)
            licence_step();
        else
            back_to_welcome();
        break;
    case 4:
        run(k_destination);
        break;
    default:
        back_to_welcome();
    }
    wizard_repaint();
}

void licence_reset()
{
    /* A multi-line edit reports no change for text set by the program, so this does
     * not run itself again. */
    SetWindowTextA(g_controls[C_LICENCE], g_header.licence_text);
}
