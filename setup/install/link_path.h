#ifndef QUORVEL_LINK_PATH_H
#define QUORVEL_LINK_PATH_H

/* Paths built in PATH_BUFFER-byte buffers. A result that does not fit is never used: the
 * caller skips that shortcut or value rather than act on a path cut short. */

/* Appends `tail` to the path in `path` (a PATH_BUFFER buffer); false when the result
 * would not fit (`path` is then unusable). */
bool path_append(char *path, const char *tail);

/* Appends the shortcut file name for the target `target` to the link folder in `link`
 * (which ends in a backslash): the target's file name, the text after its last
 * backslash, with its extension (from the last '.' of that name on) replaced by ".lnk",
 * or ".lnk" added when it has none. Dots in the link folder are never looked at. False
 * when the link path would not fit. */
bool link_path_build(char *link, const char *target);

#endif
