/* driver.exe's command line: steps separated by ";" arguments (see driver.h). */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "driver.h"

/* The end of the step that starts at argv[i]: the next ";" or argc. */
static int step_end(int argc, char **argv, int i)
{
    while (i < argc && strcmp(argv[i], ";") != 0)
        i++;
    return i;
}

/* Every step is checked before any runs: a typo must not leave the program half-driven. */
static void check_steps(int argc, char **argv)
{
    int i, j, n;
    for (i = 1; i < argc; i = j + 1) {
        const struct command *c;
        const char *why;
        j = step_end(argc, argv, i);
        n = j - i - 1;
        c = i < j ? find_command(argv[i]) : 0;
        if (!c)
            fail_usage("unknown command \"%s\"", i < j ? argv[i] : "");
        if (n < c->min || n > c->max) {
            if (c->min == c->max)
                fail_usage("%s takes %d argument(s), got %d: %s %s", c->name, c->min, n, c->name, c->usage);
            fail_usage("%s takes %d to %d arguments, got %d: %s %s", c->name, c->min, c->max, n,
                       c->name, c->usage);
        }
        if (c->check && (why = c->check(n, argv + i + 1)) != 0)
            fail_usage("%s %s: %s", c->name, argv[i + 1], why);
    }
}

int main(int argc, char **argv)
{
    int i, j;
    const char *t = getenv("QV_DRIVER_TIMEOUT");

    /* Unbuffered, and \n rather than \r\n: the lines go to a Linux file while we run. */
    setvbuf(stdout, 0, _IONBF, 0);
    _setmode(_fileno(stdout), _O_BINARY);
    if (t && atoi(t) > 0)
        g_timeout = (DWORD)atoi(t);
    g_self = GetCurrentProcessId();
    if (argc < 2) {
        print_usage(stdout);
        return 2;
    }
    check_steps(argc, argv);
    for (i = 1; i < argc; i = j + 1) {
        const struct command *c = find_command(argv[i]);
        j = step_end(argc, argv, i);
        g_step++;
        g_cmd = c->name;
        argv[j] = 0;
        c->run(j - i - 1, argv + i + 1);
    }
    return 0;
}
