/* The wizard template's ids, shared by its resource script and the dialog's code. Only
 * plain #defines: windres reads this file too. */
#ifndef QUORVEL_DIALOG_H
#define QUORVEL_DIALOG_H

#define IDD_WIZARD 1

/* Ids 1 and 2 are statics, so that Enter and Escape (commands 1 and 2) reach no button. */
#define ID_BRAND 1
#define ID_TITLE 2
#define ID_SUBTITLE 3
#define ID_BODY 4
#define ID_HINT 5
#define ID_PAGE_DOWN 6
#define ID_ACCEPT 7
#define ID_FOLDER_TEXT 8
#define ID_CANCEL 15
#define ID_NEXT 16
#define ID_BACK 17
#define ID_FOLDER_GROUP 18
#define ID_BROWSE 19
#define ID_LICENCE 20
#define ID_PATH 21
/* The two lines, which nothing addresses. */
#define ID_LINE 65535

#endif
