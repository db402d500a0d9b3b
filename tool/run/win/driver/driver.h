/*
 * driver.exe: drives the GUI of another Windows process under Wine.
 *
 *   driver.exe wait '#32770' 'Test Setup' ';' expect text 2 Welcome 0 ';' click 16 ';' ...
 *
 * The arguments are a list of steps separated by ";" arguments. Steps run in order; each
 * prints one JSON object on a line of its own: {"step":n,"cmd":"<command>",...what it found
 * or did}. The first failing step prints {"step":n,"cmd":...,"fail":"<why>"} and the driver
 * exits with 1; 0 means every step passed, 2 a bad command line (its "fail" line has no
 * step). Texts are Windows ANSI strings; they come out as JSON strings, so `jq -r` gives
 * them back as UTF-8, line breaks and all.
 *
 * Every run of a program under test has a wineserver of its own, so every window the
 * driver finds (other than its own) belongs to the programs being driven: msgbox takes the
 * first message box of any of them, which also finds the box of a copy that one started.
 *
 * The files: windows.c finds top-level windows and controls and talks to them, msgbox.c
 * recognises and reads message boxes and tells which button of a dialog Enter presses,
 * commands.c holds the steps that find and look and the table of all steps, expect.c the
 * one check, input.c the steps that act, output.c writes the JSON lines, main.c reads the
 * command line.
 */
#ifndef QV_DRIVER_H
#define QV_DRIVER_H

#include <windows.h>
#include <stdio.h>

#define POLL_MS 50
#define TEXT_MAX 4096

/* ---- output.c: one JSON object per step, written out whole when the step ends ---- */
extern int g_step;          /* number of the running step, from 1 */
extern const char *g_cmd;   /* its command name */

void out_begin(void);       /* {"step":n,"cmd":"..." */
void out_end(void);         /* } and the line is written */
void out_str(const char *key, const char *ansi);
void out_int(const char *key, long v);
void out_bool(const char *key, int v);
void out_ptr(const char *key, const void *p);   /* "0x..." */
void out_open(const char *key, char bracket);   /* key may be 0 inside an array */
void out_close(char bracket);
/* The step's failure: what it printed so far is dropped, the "fail" line written, exit 1.
 * extra, when set, adds fields (e.g. the windows that were there). */
void fail(const char *fmt, ...);
void fail_with(void (*extra)(void), const char *fmt, ...);
/* A bad command line, found before any step ran: exit 2. */
void fail_usage(const char *fmt, ...);

/* ---- windows.c: windows of the programs being driven ---- */
extern DWORD g_timeout;     /* default wait of every polling step, ms */
extern DWORD g_self;        /* our process id: our own windows never match */
extern HWND g_win;          /* current window (wait, msgbox set it) */
extern DWORD g_pid;         /* its process */
extern HANDLE g_proc;       /* opened when it was found, so its exit code outlives it */

void need_window(void);
void set_current(HWND w);
const char *image_of_current(void);
LRESULT send_msg(HWND w, UINT msg, WPARAM wp, LPARAM lp);
const char *text_of(HWND w, char *buf, int size);
const char *class_of(HWND w, char *buf, int size);
int class_matches(HWND w, const char *cls);
HWND control(const char *id_arg);
HWND focus_of(HWND w);
HWND poll_top(const char *cls, const char *caption, int (*accept)(HWND), DWORD ms);
void out_top_windows(void);                      /* "windows":[...] */
void fail_not_found(const char *what, DWORD ms);

long arg_num(const char *s, const char *what);
DWORD arg_ms(int argc, char **argv, int i, DWORD dflt);

/* ---- msgbox.c: message boxes, and the buttons of a dialog ---- */
int is_msgbox(HWND w);
const char *msgbox_icon(HWND box);                /* error, warning, ..., none, unknown */
void msgbox_buttons(HWND box, char *buf, int size);   /* "Yes,No", without the & */
void msgbox_text(HWND box, char *buf, int size);
const char *button_label(HWND button, char *buf, int size);    /* its text without the & */
const char *dialog_default(HWND dlg, char *buf, int size);     /* what Enter presses, or none */

/* ---- the steps: commands.c (finding and looking), expect.c (checking), input.c (acting) ---- */
void cmd_expect(int argc, char **argv);
const char *check_expect(int argc, char **argv);
void print_properties(FILE *f);
void cmd_settext(int argc, char **argv);
void cmd_type(int argc, char **argv);
void cmd_click(int argc, char **argv);   /* click and pclick */
void cmd_cmd(int argc, char **argv);     /* cmd and pcmd */
void cmd_close(int argc, char **argv);
void cmd_key(int argc, char **argv);
void cmd_setfocus(int argc, char **argv);
void cmd_bffsel(int argc, char **argv);
void cmd_send(int argc, char **argv);    /* send and post */

struct command {
    const char *name;
    int min, max;
    void (*run)(int argc, char **argv);
    /* Checks the arguments before any step runs; 0 = nothing to check. */
    const char *(*check)(int argc, char **argv);
    const char *usage;
};
const struct command *find_command(const char *name);
void print_usage(FILE *f);

#endif
