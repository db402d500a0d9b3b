/*
 * Byte-by-byte string helpers that call no library; the bounded ones report cut or unterminated
 * text through their result.
 */
#include "common/text.h"

unsigned text_length(const char *s)
{
    unsigned n = 0;
    while (s[n])
        n++;
    return n;
}

bool text_copy(char *dst, const char *src, unsigned capacity)
{
    unsigned i = 0;
    for (; src[i] && i + 1 < capacity; i++)
        dst[i] = src[i];
    // Written even when nothing was copied, so capacity must be at least 1. With capacity 4,
    // "abcd" becomes "abc" and src[3] is still 'd', hence false.
    dst[i] = 0;
    return src[i] == 0;
}

bool text_format(char *dst, unsigned capacity, const char *format, const char *arg)
{
    char *last = dst + capacity - 1;
    const char *resume = 0; /* where the format goes on once arg is copied */
    for (;;) {
        char c = *format++;
        // While arg is being read resume is set, so a "%s" inside arg is copied as plain text.
        if (!resume && c == '%' && *format == 's') {
            resume = format + 1;
            format = arg;
            continue;
        }
        if (!c) {
            if (!resume)
                break;
            format = resume;
            resume = 0;
            continue;
        }
        if (dst == last) {
            *dst = 0;
            return false;
        }
        *dst++ = c;
    }
    *dst = 0;
    return true;
}

const char *text_take(const unsigned char **p, const unsigned char *end)
{
    const unsigned char *s = *p;
    while (*p < end && **p)
        ++*p;
    if (*p >= end)
        return 0;
    ++*p;
    return (const char *)s;
}
