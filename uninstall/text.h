#ifndef QUORVEL_UNINSTALL_TEXT_H
#define QUORVEL_UNINSTALL_TEXT_H

/* The uninstaller's texts and paths live in the two halves of its work buffer. */
#define WORK_SIZE 1024
#define HALF_SIZE 512

/* Appends `format`, with arg standing for its one "%s", to the text already in a half of
 * the work buffer. It stands in for wsprintfA, which knows no buffer size: a text that
 * would not fit is cut at HALF_SIZE - 1 characters, and the half is never overrun.
 * Returns false when the text was cut. */
bool half_append(char *half, const char *format, const char *arg);

/* The same into an emptied half. */
bool half_format(char *half, const char *format, const char *arg);

#endif
