#ifndef QUORVEL_SCRIPT_H
#define QUORVEL_SCRIPT_H

/* The install script reader: one cursor, strictly forward, everything used in place.
 * It never reads outside the package image; a record that would run past its end sets
 * `bad` and reads as the end of its section. */
struct ScriptCursor {
    const unsigned char *p;
    const unsigned char *end; /* one past the last byte of the package image */
    bool bad;
};

struct FileRecord {
    const char *path;
    unsigned size;
    const unsigned char *content;
};

struct ShortcutRecord {
    unsigned char code;
    const char *text;
};

struct RegistryRecord {
    unsigned root;
    unsigned char type; /* REG_TYPE_STRING or REG_TYPE_DWORD */
    const char *subkey;
    unsigned char name_kind; /* REG_NAME_KEY_ONLY, REG_NAME_DEFAULT, or 2: named */
    const char *name; /* for a named value */
    const char *data; /* string data */
    unsigned dword; /* dword data */
};

#define REG_NAME_NAMED 2

void script_begin(ScriptCursor *c, const unsigned char *script, const unsigned char *image_end);

/* File section: reads the record at the cursor. `*last` tells whether the byte after its
 * content is the 0x00 that ends the section (it is then consumed). A path longer than
 * FILE_PATH_MAX sets `bad`. */
bool script_read_file(ScriptCursor *c, FileRecord *record, bool *last);

/* Shortcut section: false at the byte that ends it (consumed with it). */
bool script_read_shortcut(ScriptCursor *c, ShortcutRecord *record);

/* Registry section: false where the next four bytes are no root key (left unread); bytes
 * missing at the end of the image count as no root key. */
bool script_read_registry(ScriptCursor *c, RegistryRecord *record);

/* The finish text at the cursor and the restart flag behind it. */
bool script_read_finish(ScriptCursor *c, const char **finish_text, unsigned char *restart_flag);

/* Reads the whole script from its first byte as the installation will and returns the
 * byte after its restart flag; 0 for a damaged one (an empty file section, a file path
 * longer than FILE_PATH_MAX, a record past the end of the image, an unknown value type,
 * no finish text or restart flag). */
const unsigned char *script_end(const unsigned char *script, const unsigned char *image_end);

/* script_end as a yes or no (the stub's check, which keeps no pointer). */
bool script_check(const unsigned char *script, const unsigned char *image_end);

#endif
