#include "link_path.h"
#include "common/text.h"
#include "common/text.h"

bool path_append(char *path, const char *tail)
{
    unsigned n = text_length(path);
    return text_copy(path + n, tail, PATH_BUFFER - n);
}

bool link_path_build(char *link, const char *target)
{
    const char *name = target;
    const char *end = 0;
    for (const char *p = target; *p; p++) {
        if (*p == '\\') {
            name = p + 1;
            end = 0;
        } else if (*p == '.') {
            end = p;
        }
    }
    if (!end)
        end = name + text_length(name);
    unsigned at = text_length(link);
    unsigned keep = (unsigned)(end - name);
    /* The name is measured before it is copied, so that a long extension that ".lnk"
     * replaces does not count against the buffer. */
    if (keep >= PATH_BUFFER - at)
        return false;
    text_copy(link + at, name, keep + 1);
    return path_append(link, ".lnk");
}
