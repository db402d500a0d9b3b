#include "setup/install/dir_limit.h"

#include "common/package.h"
#include "common/text.h"
#include "setup/install/script.h"
#include "setup/install/setup_path.h"

/* Every limit reads "directory + extra <= PATH_BUFFER - 1": Windows holds full paths to
 * that, and setup builds them in buffers of that size. Only the largest extra counts; it
 * is kept here rather than passed down, which takes fewer bytes in setup. */
static int s_extra;

static void need(int extra)
{
    if (extra > s_extra)
        s_extra = extra;
}

/* Only the first token is replaced, so a string that holds one grows by the directory
 * less the token's 11 bytes. The search answers -1 for the token alone, which becomes the
 * directory itself and always fits. */
static void need_string(const char *s)
{
    if (s && position_search(1, s, SETUP_PATH_TOKEN) > 0)
        need(text_length(s) - SETUP_PATH_TOKEN_LEN);
}

unsigned install_dir_limit(const unsigned char *script, const unsigned char *image_end)
{
    /* the uninstall command, "\"<dir>\\Uninstall.exe\"" */
    s_extra = 16;
    ScriptCursor c;
    script_begin(&c, script, image_end);
    FileRecord f;
    bool last = false;
    while (!last && script_read_file(&c, &f, &last)) {
        /* "<dir>\<path>", and each folder it is made in, "<dir>\<text before a
         * backslash>": CreateDirectoryA takes 12 bytes less, to leave room for an 8.3
         * file name (Windows holds to it, Wine does not). */
        unsigned n = 0;
        for (; f.path[n]; n++)
            if (f.path[n] == '\\')
                need(n + 13);
        need(n + 1);
    }
    /* a target "<dir>\<text>" (its working folder is shorter); the group and the links
     * lie in the user's own folders */
    ShortcutRecord s;
    while (script_read_shortcut(&c, &s))
        if (s.code != SHORTCUT_GROUP)
            need(text_length(s.text) + 1);
    /* string values only: a DWORD value's name is written as it stands */
    RegistryRecord r;
    while (script_read_registry(&c, &r))
        if (r.data) {
            need_string(r.name);
            need_string(r.data);
        }
    int limit = PATH_BUFFER - 1 - s_extra;
    return limit < 0 ? 0 : limit;
}
