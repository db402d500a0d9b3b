#include "setup_path.h"
#include "link_path.h"
#include "common/package.h"
#include "common/text.h"

int position_search(int start, const char *text, const char *pattern)
{
    int t = (int)text_length(text);
    int n = (int)text_length(pattern);
    if (start < 1)
        return -2;
    if (n >= t)
        return -1;
    int last = t - n + 1;
    if (start > last)
        return -2;
    for (int p = start; p <= last; p++) {
        int i = 0;
        while (i < n && text[p - 1 + i] == pattern[i])
            i++;
        if (i == n)
            return p;
    }
    return 0;
}

static bool same_text(const char *a, const char *b)
{
    while (*a && *a == *b)
        a++, b++;
    return *a == *b;
}

const char *setup_path_substitute(const char *s, const char *install_dir, char *result)
{
    /* The search answers -1 for a text that is not longer than the token, so the text
     * that is exactly the token is tested on its own first. */
    if (same_text(s, SETUP_PATH_TOKEN))
        return install_dir;
    int p = position_search(1, s, SETUP_PATH_TOKEN);
    if (p < 1)
        return s;
    if (p > PATH_BUFFER)
        return 0;
    text_copy(result, s, (unsigned)p);
    if (!path_append(result, install_dir) || !path_append(result, s + p - 1 + SETUP_PATH_TOKEN_LEN))
        return 0;
    return result;
}
