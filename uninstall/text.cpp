#include "text.h"

bool half_append(char *half, const char *format, const char *arg)
{
    char *out = half;
    while (*out)
        out++;
    char *last = half + HALF_SIZE - 1;
    const char *resume = 0; /* where the format goes on once arg is copied */
    for (;;) {
        char c = *format++;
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
        if (out == last) {
            *out = 0;
            return false;
        }
        *out++ = c;
    }
    *out = 0;
    return true;
}

bool half_format(char *half, const char *format, const char *arg)
{
    *half = 0;
    return half_append(half, format, arg);
}
