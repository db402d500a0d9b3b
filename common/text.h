/* Small string helpers for both programs, which link no C runtime; the tool and the tests
 * run the same code. */
#ifndef QUORVEL_TEXT_H
#define QUORVEL_TEXT_H

/* Both programs build every path in buffers of this size. */
#define PATH_BUFFER 260

unsigned text_length(const char *s);
/* Copies at most capacity - 1 bytes and a NUL; returns false when src had to be cut. */
bool text_copy(char *dst, const char *src, unsigned capacity);
/* Formats `format`, whose only directive is one %s, with arg into dst (capacity bytes).
 * A result that would not fit is cut at capacity - 1 bytes; dst is never overrun. This
 * stands in for wsprintfA, which knows no buffer size. Returns false when cut. */
bool text_format(char *dst, unsigned capacity, const char *format, const char *arg);
/* The NUL-terminated string that starts at *p, with *p moved past its NUL; 0 when no NUL
 * comes before `end` (*p is then `end`). Never reads at or past `end`. */
const char *text_take(const unsigned char **p, const unsigned char *end);

#endif
