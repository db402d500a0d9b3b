#ifndef QUORVEL_TEXT_H
#define QUORVEL_TEXT_H

/* Small string helpers; setup links no C runtime. */
unsigned text_length(const char *s);
/* Copies at most capacity - 1 bytes and a NUL; returns false when src had to be cut. */
bool text_copy(char *dst, const char *src, unsigned capacity);
/* Formats `format`, whose only directive is one %s, with arg into dst (capacity bytes).
 * A result that would not fit is cut at capacity - 1 bytes; dst is never overrun. This
 * stands in for wsprintfA, which knows no buffer size. Returns false when cut. */
bool text_format(char *dst, unsigned capacity, const char *format, const char *arg);

#endif
