#ifndef QUORVEL_UNINSTALL_ENTRY_H
#define QUORVEL_UNINSTALL_ENTRY_H

/* The rules applied to one file entry of the log (a path relative to the install
 * directory, n characters long), in place in the log buffer. */

/* Lower-cases the entry (A to Z only, whatever the code page) and, when it now ends in
 * ".hlp", turns that into ".gid": the index file Windows Help builds beside a help file.
 * Returns true when the entry was so rewritten and names that index file. */
bool entry_help_index(char *entry, unsigned n);

/* The parent folders, deepest first: ends the entry at the last backslash before
 * position n and returns that position. Returns 0 when no parent with a name is left
 * (a backslash at the very start stands for no folder). */
unsigned entry_parent(char *entry, unsigned n);

#endif
