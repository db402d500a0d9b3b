#include <windows.h>

#include "common/package.h"
#include "common/text.h"
#include "uninstall/entry.h"
#include "uninstall/remove.h"

/* The file entries are relative to the install directory, which is the current directory
 * by now. Each entry is rewritten in place while it is processed, so the next one is
 * found before it is touched. An entry longer than any path setup creates comes from a
 * tampered log and is passed over: removing its folders would cost a system call per
 * backslash, each with a longer path. */
static void remove_files(char *entry)
{
    for (char *next; *entry; entry = next) {
        unsigned n = text_length(entry);
        next = entry + n + 1;
        if (n > FILE_PATH_MAX)
            continue;
        DeleteFileA(entry);
        if (entry_help_index(entry, n))
            DeleteFileA(entry);
        while ((n = entry_parent(entry, n)) != 0)
            RemoveDirectoryA(entry); /* only empty folders go */
    }
}

static void remove_registry(unsigned char *cursor)
{
    LogRegistryRecord record;
    while (log_next_registry(&cursor, &record)) {
        HKEY root = (HKEY)(ULONG_PTR)record.root;
        HKEY key;
        bool opened = RegOpenKeyExA(root, record.subkey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS;
        /* value_name is null for the default value, which is what deletes it */
        if (opened && record.value_kind != LOG_VALUE_NONE)
            RegDeleteValueA(key, record.value_name);
        /* A key that setup created goes with its values; where the system deletes only
         * keys without subkeys, one that still has subkeys stays. */
        if (record.disposition == LOG_KEY_CREATED)
            RegDeleteKeyA(root, record.subkey);
        if (opened)
            RegCloseKey(key);
    }
}

void remove_installation(const LogView *log, char *first)
{
    /* Relative entries are never resolved against any other folder: when the install
     * directory cannot be entered, neither the files nor "Uninstall.exe" are touched. */
    if (SetCurrentDirectoryA(log->install_dir)) {
        remove_files(log->files);
        DeleteFileA("Uninstall.exe");
    }
    /* Leave the install directory, or it could not be removed. */
    GetTempPathA(PATH_BUFFER, first);
    SetCurrentDirectoryA(first);
    RemoveDirectoryA(log->install_dir);
    for (char *link = log->links; *link; link = log_next_string(link))
        DeleteFileA(link);
    if (*log->group)
        RemoveDirectoryA(log->group);
    remove_registry(log->registry);
}
