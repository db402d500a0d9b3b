/* The wizard's own texts. Pure (no system calls), so that the host tests check them. */
#ifndef QUORVEL_WIZARD_TEXTS_H
#define QUORVEL_WIZARD_TEXTS_H

/* Text numbers: the page texts in the order of wizard_text, then the texts that come
 * from the package. */
enum {
    T_WELCOME_TITLE,
    T_WELCOME_SUBTITLE,
    T_WELCOME_HINT,
    T_NEXT,
    T_LICENCE_SUBTITLE,
    T_LICENCE_TITLE,
    T_AGREE,
    T_DESTINATION_SUBTITLE,
    T_DESTINATION_TITLE,
    T_DESTINATION_HINT,
    T_READY_TITLE,
    T_READY_SUBTITLE,
    T_READY_BODY,
    T_READY_HINT,
    T_INSTALL,
    T_FINISHED_SUBTITLE,
    T_FINISHED_TITLE,
    T_FINISHED_HINT,
    T_FINISH,
    T_ACCEPT,
    T_FOLDER,
    T_COUNT, /* the texts above are in wizard_text */
    /* Texts from the package, set as they are (never formatted: they may hold a '%'
     * and be longer than the text buffer). */
    T_WELCOME_TEXT,
    T_LICENCE_TEXT,
    T_FINISH_TEXT,
    T_INSTALL_DIR,
};

/* Page text n (n < T_COUNT); "%s" stands for the product name. */
const char *wizard_text(unsigned n);

#endif
