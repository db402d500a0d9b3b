#include "setup/wizard/path_check.h"

bool path_chars_pass(const char *path)
{
    /* Testing path[0] first keeps the reads inside a shorter string. */
    if (!path[0] || path[1] != ':' || path[2] != '\\')
        return false;
    bool colon = false;
    for (const char *p = path; *p; p++) {
        char c = *p;
        if (c == '"' || c == '*' || c == '/' || c == '<' || c == '>' || c == '?' || c == '|')
            return false;
        if (c == ':') {
            /* only the drive's colon */
            if (colon)
                return false;
            colon = true;
        }
    }
    return true;
}
