/* The character rules of the destination folder, without the drive lookup: pure, so that
 * the host tests run the same code as setup. */
#ifndef QUORVEL_PATH_CHECK_H
#define QUORVEL_PATH_CHECK_H

/* True when `path` (NUL-terminated) has ":\" as its second and third characters, no
 * colon after that one, and none of " * / < > ? |. Whether the drive exists is asked of
 * the system separately. */
bool path_chars_pass(const char *path);

#endif
