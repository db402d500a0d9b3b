/*
 * The uninstall log: the record of what setup did, carried behind the uninstaller's own
 * program bytes in Uninstall.exe (it starts at UNINSTALLER_SIZE). No header, no lengths,
 * no checksum: the structure is only the order of the elements and their terminators.
 *
 *   product name         string
 *   install directory    string (absolute, as setup used it)
 *   file list            strings relative to the install directory, then ""
 *   group folder slot    string, "" when there is no shortcut group
 *   link list            strings (full .lnk paths), then ""
 *   registry undo list   records, then 0x00:
 *       disposition u8   'O' key existed and was opened, 'C' key was created
 *       root key    u32  0x80000000..0x80000006, little-endian
 *       subkey      string
 *       value       nothing (dword or key-only), 0x01 (default value) or a name string
 *       separator   0x00
 *
 * Why the framing works: a value name is never empty and never starts with 0x01, and a
 * disposition byte is never 0, so one byte of look-ahead always tells what follows.
 */
#ifndef QUORVEL_UNINSTALL_LOG_H
#define QUORVEL_UNINSTALL_LOG_H

#define LOG_KEY_OPENED 'O'
#define LOG_KEY_CREATED 'C'
#define LOG_VALUE_DEFAULT_MARKER 0x01

/* ---- writing (setup) ---- */

/* Nothing is ever written past the end of the buffer. An element that does not fit is not
 * written and the operation returns false; from then on every operation is refused (the
 * capacity shrinks to the cursor): a shorter element that still fitted would leave a hole
 * in the structure, and the uninstaller would misread what follows. A log cut off this way
 * ends with its lists open, which the reader reports as damaged (a registry record may then
 * end after its disposition and root key). */
struct LogWriter {
    unsigned char *buffer;
    unsigned capacity;
    unsigned cursor;
};

void log_writer_init(LogWriter *w, unsigned char *buffer, unsigned capacity);
bool log_append_string(LogWriter *w, const char *s);
bool log_close_list(LogWriter *w);
/* The start of a registry undo record: disposition, root key and subkey. */
bool log_begin_registry(LogWriter *w, char disposition, unsigned root, const char *subkey);
/* The value element of a named string value. */
bool log_append_value_name(LogWriter *w, const char *name);
bool log_append_default_marker(LogWriter *w);
/* The separator that ends a registry undo record. */
bool log_end_registry(LogWriter *w);
/* Ends the registry undo list; the log is then the buffer up to the cursor. */
bool log_finish(LogWriter *w);

/* ---- reading (Uninstall, the tool) ---- */

enum LogValueKind { LOG_VALUE_NONE = 0, LOG_VALUE_DEFAULT = 1, LOG_VALUE_NAMED = 2 };

struct LogRegistryRecord {
    char disposition;
    unsigned root;
    char *subkey;
    LogValueKind value_kind;
    char *value_name; /* only for LOG_VALUE_NAMED */
};

/* Positions of the elements inside the log bytes; the strings are used in place. */
struct LogView {
    char *product;
    char *install_dir;
    char *files; /* first entry of the file list; "" when the list is empty */
    char *group; /* the group folder slot, possibly "" */
    char *links; /* first entry of the link list */
    unsigned char *registry; /* first byte of the registry undo list */
};

/* Checks the framing of the whole log without reading past its last byte. Returns false
 * for a log that ends before its lists are closed (nothing in *view is then usable). */
bool log_parse(unsigned char *log, unsigned length, LogView *view);

/* Steps through a list of strings that log_parse accepted: returns the entry after
 * `entry`; the list ends at an empty string. */
char *log_next_string(char *entry);

/* Reads the registry undo record at *cursor (inside a log that log_parse accepted) and
 * moves *cursor past its separator. Returns false at the end of the list. */
bool log_next_registry(unsigned char **cursor, LogRegistryRecord *record);

#endif
