/*
 * Reads the install script front to back with one cursor: files, shortcuts, registry values, then
 * the finish text and restart flag. Records point into the image instead of copying it, so they
 * stay valid only as long as it does. The sections must be read in this order, since each reader
 * leaves the cursor where the next section starts. script_walk runs the readers without acting on
 * the records; script_check and script_end report its verdict.
 */
#include "script.h"
#include "common/package.h"
#include "common/text.h"

static const char *take_string(ScriptCursor *c)
{
    const char *s = text_take(&c->p, c->end);
    if (!s)
        c->bad = true;
    return s;
}

static bool take_u32(ScriptCursor *c, unsigned *v)
{
    // Jumping to the end after a short read leaves no bytes that a later reader could take for a
    // record.
    if (c->end - c->p < 4) {
        c->bad = true;
        c->p = c->end;
        return false;
    }
    *v = package_read_u32(c->p);
    c->p += 4;
    return true;
}

void script_begin(ScriptCursor *c, const unsigned char *script, const unsigned char *image_end)
{
    c->p = script;
    c->end = image_end;
    c->bad = false;
}

bool script_read_file(ScriptCursor *c, FileRecord *r, bool *last)
{
    *last = true;
    if (c->bad || !(r->path = take_string(c)))
        return false;
    if (c->p - (const unsigned char *)r->path > FILE_PATH_MAX + 1) {
        c->bad = true;
        return false;
    }
    if (!take_u32(c, &r->size))
        return false;
    if ((unsigned)(c->end - c->p) < r->size) {
        c->bad = true;
        return false;
    }
    r->content = c->p;
    c->p += r->size;
    // A byte must follow the content: 0 ends the section, anything else is the first character of
    // the next path and stays unread.
    if (c->p >= c->end) {
        c->bad = true;
        return false;
    }
    *last = *c->p == 0;
    if (*last)
        c->p++;
    return true;
}

static bool is_shortcut_code(unsigned char b)
{
    return b == SHORTCUT_GROUP || b == SHORTCUT_PROGRAMS || b == SHORTCUT_STARTMENU ||
           b == SHORTCUT_STARTUP || b == SHORTCUT_DESKTOP || b == SHORTCUT_QUICKLAUNCH;
}

bool script_read_shortcut(ScriptCursor *c, ShortcutRecord *r)
{
    if (c->bad || c->p >= c->end) {
        c->bad = true;
        return false;
    }
    r->code = *c->p++;
    if (!is_shortcut_code(r->code))
        return false;
    return (r->text = take_string(c)) != 0;
}

bool script_read_registry(ScriptCursor *c, RegistryRecord *r)
{
    // Too few bytes are no damage here: a finish text of one character, its NUL and the flag take
    // only three.
    if (c->bad || c->end - c->p < 4)
        return false;
    unsigned root = package_read_u32(c->p);
    if (root < ROOT_KEY_FIRST || root > ROOT_KEY_LAST)
        return false;
    c->p += 4;
    r->root = root;
    if (c->p >= c->end) {
        c->bad = true;
        return false;
    }
    r->type = *c->p++;
    if (!(r->subkey = take_string(c)) || c->p >= c->end) {
        c->bad = true;
        return false;
    }
    r->name = 0;
    r->data = 0;
    r->dword = 0;
    // Peeked at, not consumed: unless it is one of the two markers, this byte is the first
    // character of the value's name.
    unsigned char first = *c->p;
    if (first == REG_NAME_KEY_ONLY) {
        c->p++;
        r->name_kind = REG_NAME_KEY_ONLY;
        return true;
    }
    if (first == REG_NAME_DEFAULT) {
        c->p++;
        r->name_kind = REG_NAME_DEFAULT;
    } else {
        r->name_kind = REG_NAME_NAMED;
        if (!(r->name = take_string(c)))
            return false;
    }
    if (r->type == REG_TYPE_DWORD)
        return take_u32(c, &r->dword);
    return (r->data = take_string(c)) != 0;
}

bool script_read_finish(ScriptCursor *c, const char **finish_text, unsigned char *restart_flag)
{
    if (c->bad || !(*finish_text = take_string(c)) || c->p >= c->end) {
        c->bad = true;
        return false;
    }
    *restart_flag = *c->p;
    return true;
}

/* Reads every record up to the finish text and its restart flag, which it leaves the cursor
 * on; false for a damaged script. */
static bool script_walk(ScriptCursor *c)
{
    if (c->p >= c->end || *c->p == 0)
        return false;
    FileRecord f;
    bool last = false;
    while (!last)
        if (!script_read_file(c, &f, &last))
            return false;
    ShortcutRecord s;
    // Damage ends this loop just as the section's end does, but bad stays set, so the registry and
    // finish readers then refuse.
    while (script_read_shortcut(c, &s)) {
    }
    RegistryRecord r;
    while (script_read_registry(c, &r))
        if (r.type > REG_TYPE_DWORD || (r.name_kind == REG_NAME_KEY_ONLY && r.type != REG_TYPE_STRING))
            return false;
    const char *finish;
    unsigned char restart;
    return script_read_finish(c, &finish, &restart) && !c->bad;
}

bool script_check(const unsigned char *script, const unsigned char *image_end)
{
    ScriptCursor c;
    script_begin(&c, script, image_end);
    return script_walk(&c);
}

const unsigned char *script_end(const unsigned char *script, const unsigned char *image_end)
{
    ScriptCursor c;
    script_begin(&c, script, image_end);
    // The walk stops on the restart flag, which lies inside the image, so the result is at most
    // image_end.
    return script_walk(&c) ? c.p + 1 : 0;
}
