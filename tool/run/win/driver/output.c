/* The driver's lines: one JSON object per step, built in memory and written whole, so a
 * step that fails half-way leaves no broken line behind. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver.h"

/* main raises this before each step runs, so steps count from 1 and it is still 0 while the
   command line is checked. */
int g_step;
const char *g_cmd = "";

static char *line;
/* line_len leaves out the closing NUL, for which put keeps a spare byte. The buffer is reused from
   one line to the next. */
static size_t line_len, line_cap;
static int depth;
/* need_comma[d] is 1 once the object or array at depth d has a member, so that the next one is
   preceded by a comma. */
static int need_comma[16];

static void put(const char *s, size_t n)
{
    /* The extra byte is for the NUL: with 4090 bytes held, adding 10 needs 4101, so a capacity of
       4096 doubles to 8192. */
    if (line_len + n + 1 > line_cap) {
        size_t cap = line_cap ? line_cap : 4096;
        while (cap < line_len + n + 1)
            cap *= 2;
        line = realloc(line, cap);
        if (!line) {
            fputs("{\"fail\":\"out of memory\"}\n", stdout);
            exit(1);
        }
        line_cap = cap;
    }
    memcpy(line + line_len, s, n);
    line_len += n;
    line[line_len] = 0;
}

static void puts_raw(const char *s) { put(s, strlen(s)); }

static void put_char(char c) { put(&c, 1); }

/* A JSON string of an ANSI text: decoded with the window's code page (CP_ACP, as the
 * programs under test use it) and written as ASCII with \u escapes. */
static void put_json_string(const char *ansi)
{
    static WCHAR wide[TEXT_MAX * 2];
    char esc[8];
    int n, i;
    n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, (int)(sizeof wide / sizeof wide[0]));
    if (n <= 0) {
        wide[0] = 0;
        n = 1;
    }
    put_char('"');
    /* n counts the terminating NUL, because the length passed was -1; the loop stops before it. */
    for (i = 0; i < n - 1; i++) {
        WCHAR c = wide[i];
        if (c == '"' || c == '\\') {
            put_char('\\');
            put_char((char)c);
        } else if (c == '\n') {
            puts_raw("\\n");
        } else if (c == '\r') {
            puts_raw("\\r");
        } else if (c == '\t') {
            puts_raw("\\t");
        } else if (c < 0x20 || c >= 0x7f) {
            snprintf(esc, sizeof esc, "\\u%04x", (unsigned)c);
            puts_raw(esc);
        } else {
            put_char((char)c);
        }
    }
    put_char('"');
}

/* A null k is for array elements and the outermost object: they get the comma but no name. */
static void key(const char *k)
{
    if (need_comma[depth])
        put_char(',');
    need_comma[depth] = 1;
    if (k) {
        put_json_string(k);
        put_char(':');
    }
}

void out_open(const char *k, char bracket)
{
    /* The key belongs to the enclosing level, so it is written before depth goes up. */
    key(k);
    put_char(bracket);
    if (depth + 1 < (int)(sizeof need_comma / sizeof need_comma[0]))
        depth++;
    need_comma[depth] = 0;
}

void out_close(char bracket)
{
    put_char(bracket);
    if (depth > 0)
        depth--;
}

void out_str(const char *k, const char *ansi)
{
    key(k);
    put_json_string(ansi);
}

void out_int(const char *k, long v)
{
    char buf[24];
    key(k);
    snprintf(buf, sizeof buf, "%ld", v);
    puts_raw(buf);
}

void out_bool(const char *k, int v)
{
    key(k);
    puts_raw(v ? "true" : "false");
}

void out_ptr(const char *k, const void *p)
{
    char buf[24];
    /* Written as a string, as JSON has no hexadecimal numbers. The cast keeps 32 bits, which are
       all that a window handle uses. */
    snprintf(buf, sizeof buf, "0x%lx", (unsigned long)(UINT_PTR)p);
    out_str(k, buf);
}

static void start_line(int with_step)
{
    /* Resetting the length drops a line that a failing step had half built. */
    line_len = 0;
    depth = 0;
    need_comma[0] = 0;
    out_open(0, '{');
    if (with_step) {
        out_int("step", g_step);
        out_str("cmd", g_cmd);
    }
}

void out_begin(void) { start_line(1); }

void out_end(void)
{
    out_close('}');
    put_char('\n');
    fwrite(line, 1, line_len, stdout);
    line_len = 0;
}

/* extra adds members to the same object after "fail", as out_top_windows does with its list. */
static void vfail(int with_step, void (*extra)(void), const char *fmt, va_list ap)
{
    char why[TEXT_MAX * 2];
    vsnprintf(why, sizeof why, fmt, ap);
    start_line(with_step);
    out_str("fail", why);
    if (extra)
        extra();
    out_end();
}

void fail(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfail(1, 0, fmt, ap);
    va_end(ap);
    exit(1);
}

void fail_with(void (*extra)(void), const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfail(1, extra, fmt, ap);
    va_end(ap);
    exit(1);
}

/* Used before any step has begun, so the line has no step or cmd. Exit code 2 tells a bad command
   line from a failed step's 1. */
void fail_usage(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vfail(0, 0, fmt, ap);
    va_end(ap);
    print_usage(stderr);
    exit(2);
}
