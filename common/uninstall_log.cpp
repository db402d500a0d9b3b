/*
 * Writes the uninstall log into a caller's buffer and reads it back in place. Each append goes
 * through put_bytes, which stores an element whole or not at all. On the reading side log_parse
 * must accept the log first: it checks every step against the end, while log_next_string and
 * log_next_registry trust the terminators it found and check no bounds.
 */
#include "uninstall_log.h"
#include "common/text.h"

void log_writer_init(LogWriter *w, unsigned char *buffer, unsigned capacity)
{
    w->buffer = buffer;
    w->capacity = capacity;
    w->cursor = 0;
}

/* Room for n more bytes (never 0), or the writer takes nothing from now on. */
static bool room(LogWriter *w, unsigned n)
{
    // The cursor stays at or below the capacity, so this subtraction cannot wrap, whereas cursor +
    // n could.
    if (n <= w->capacity - w->cursor)
        return true;
    w->capacity = w->cursor;
    return false;
}

static bool put_bytes(LogWriter *w, const void *data, unsigned n)
{
    if (!room(w, n))
        return false;
    const unsigned char *p = (const unsigned char *)data;
    for (unsigned i = 0; i < n; i++)
        w->buffer[w->cursor + i] = p[i];
    w->cursor += n;
    return true;
}

bool log_append_string(LogWriter *w, const char *s)
{
    return put_bytes(w, s, text_length(s) + 1);
}

bool log_close_list(LogWriter *w)
{
    unsigned char zero = 0;
    return put_bytes(w, &zero, 1);
}

bool log_begin_registry(LogWriter *w, char disposition, unsigned root, const char *subkey)
{
    unsigned char head[5];
    head[0] = (unsigned char)disposition;
    // Lowest byte first: root 0x80000002 is stored as 02 00 00 80.
    for (int i = 0; i < 4; i++)
        head[1 + i] = (unsigned char)(root >> (8 * i));
    return put_bytes(w, head, 5) && log_append_string(w, subkey);
}

bool log_append_value_name(LogWriter *w, const char *name)
{
    return log_append_string(w, name);
}

bool log_append_default_marker(LogWriter *w)
{
    unsigned char marker = LOG_VALUE_DEFAULT_MARKER;
    return put_bytes(w, &marker, 1);
}

bool log_end_registry(LogWriter *w)
{
    return log_close_list(w);
}

bool log_finish(LogWriter *w)
{
    return log_close_list(w);
}

/* ---- reading ---- */

namespace {

/* The log is writable (the uninstaller rewrites its file entries in place): the view's
 * strings point into it without const. */
struct Cursor {
    const unsigned char *p;
    const unsigned char *end;
};

/* Returns the string at the cursor and moves past its NUL, or 0 when no NUL comes before
 * the end of the log. */
char *take_string(Cursor *c)
{
    return (char *)text_take(&c->p, c->end);
}

/* Walks a string list up to and past its closing empty string. */
char *take_list(Cursor *c)
{
    const unsigned char *first = c->p;
    for (;;) {
        char *s = take_string(c);
        if (!s)
            return 0;
        // An empty list is just its closing NUL, so the returned pointer then points at "".
        if (!*s)
            return (char *)first;
    }
}

} // namespace

bool log_parse(unsigned char *log, unsigned length, LogView *view)
{
    Cursor c = { log, log + length };
    if (!(view->product = take_string(&c)) || !(view->install_dir = take_string(&c)) ||
        !(view->files = take_list(&c)) || !(view->group = take_string(&c)) ||
        !(view->links = take_list(&c)))
        return false;
    // Rebuilt from log because the cursor's pointer is const and the view's is not.
    view->registry = log + (c.p - log);
    for (;;) {
        if (c.p >= c.end)
            return false;
        // The list's closing zero ends the check; bytes behind it are not looked at.
        if (*c.p == 0)
            return true;
        if (c.end - c.p < 5)
            return false;
        c.p += 5;
        if (!take_string(&c) || c.p >= c.end)
            return false;
        // The marker must be tested before a name is tried, or 0x01 would be taken for a name's
        // first character. A name "Path" is followed by two zeros: its own NUL, then the separator
        // checked below.
        if (*c.p == LOG_VALUE_DEFAULT_MARKER)
            c.p++;
        else if (*c.p != 0 && !take_string(&c))
            return false;
        if (c.p >= c.end || *c.p != 0)
            return false;
        c.p++;
    }
}

// Must not be called on the empty string that closes a list, as the result would lie beyond that
// list.
char *log_next_string(char *entry)
{
    while (*entry)
        entry++;
    return entry + 1;
}

bool log_next_registry(unsigned char **cursor, LogRegistryRecord *record)
{
    unsigned char *p = *cursor;
    if (*p == 0)
        return false;
    record->disposition = (char)p[0];
    record->root = (unsigned)p[1] | ((unsigned)p[2] << 8) | ((unsigned)p[3] << 16) |
                   ((unsigned)p[4] << 24);
    record->subkey = (char *)p + 5;
    p = (unsigned char *)log_next_string(record->subkey);
    record->value_name = 0;
    // Without a value, p already stands on the separator; the other two branches move it there, so
    // one step past it serves all three.
    if (*p == 0) {
        record->value_kind = LOG_VALUE_NONE;
    } else if (*p == LOG_VALUE_DEFAULT_MARKER) {
        record->value_kind = LOG_VALUE_DEFAULT;
        p++;
    } else {
        record->value_kind = LOG_VALUE_NAMED;
        record->value_name = (char *)p;
        p = (unsigned char *)log_next_string((char *)p);
    }
    *cursor = p + 1; /* past the separator */
    return true;
}
