/*
 * Rewrites a log entry in place, so one buffer serves the file, its help index and then each
 * parent folder.
 */
#include "entry.h"

bool entry_help_index(char *entry, unsigned n)
{
    for (unsigned i = 0; i < n; i++) {
        unsigned char c = (unsigned char)entry[i];
        if (c >= 'A' && c <= 'Z')
            entry[i] = (char)(c + ('a' - 'A'));
    }
    if (n < 4)
        return false;
    char *ext = entry + n - 4;
    if (ext[0] != '.' || ext[1] != 'h' || ext[2] != 'l' || ext[3] != 'p')
        return false;
    ext[1] = 'g';
    ext[2] = 'i';
    ext[3] = 'd';
    return true;
}

unsigned entry_parent(char *entry, unsigned n)
{
    while (n) {
        // For "a\b\c", n goes from 5 to 3, then 1, then 0.
        if (entry[--n] == '\\') {
            entry[n] = 0;
            return n;
        }
    }
    return 0;
}
