/*
 * Builds text by formatting at the terminator a half already holds.
 */
#include "uninstall/text.h"
#include "common/text.h"

bool half_append(char *half, const char *format, const char *arg)
{
    unsigned n = text_length(half);
    // After 500 characters, 12 bytes remain, terminator included.
    return text_format(half + n, HALF_SIZE - n, format, arg);
}

bool half_format(char *half, const char *format, const char *arg)
{
    *half = 0;
    return half_append(half, format, arg);
}
