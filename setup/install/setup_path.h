#ifndef QUORVEL_SETUP_PATH_H
#define QUORVEL_SETUP_PATH_H

/* The "<SetupPath>" token in registry names and string data. */

/* The 1-based position of the first occurrence of `pattern` in `text` at or after
 * `start`; 0 when it does not occur, -1 when the pattern is not shorter than the text,
 * -2 when `start` lies outside the positions where the pattern could begin. Reads no byte
 * past the text's NUL. `pattern` is never empty. */
int position_search(int start, const char *text, const char *pattern);

/* `s` with its first "<SetupPath>" (case-sensitive) replaced by `install_dir`: returns
 * `s` itself when there is nothing to replace, `install_dir` when `s` is exactly the
 * token, otherwise `result` (PATH_BUFFER bytes) holding the new string. Returns 0 when
 * the new string would not fit in PATH_BUFFER bytes; nothing is then to be written. */
const char *setup_path_substitute(const char *s, const char *install_dir, char *result);

#endif
