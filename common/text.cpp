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
    dst[i] = 0;
    return src[i] == 0;
}

bool text_format(char *dst, unsigned capacity, const char *format, const char *arg)
{
    unsigned out = 0;
    bool whole = true;
    for (const char *f = format; *f; f++) {
        const char *piece = f;
        unsigned n = 1;
        if (f[0] == '%' && f[1] == 's') {
            piece = arg;
            n = text_length(arg);
            f++;
        }
        for (unsigned i = 0; i < n; i++) {
            if (out + 1 >= capacity) {
                whole = false;
                break;
            }
            dst[out++] = piece[i];
        }
    }
    dst[out] = 0;
    return whole;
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
