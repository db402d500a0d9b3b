#ifndef QUORVEL_DIR_LIMIT_H
#define QUORVEL_DIR_LIMIT_H

/* The longest install directory (bytes, without its NUL) for which everything that the
 * installation of this script writes fits: each file's full path and every folder it is
 * made in, "Uninstall.exe" and the uninstall command, each shortcut's target (its working
 * folder is shorter), and every registry string once the install directory stands for its
 * "<SetupPath>". setup's path check refuses a longer destination, and the tool's build
 * summary names the same figure. 0 when no directory fits at all. */
unsigned install_dir_limit(const unsigned char *script, const unsigned char *image_end);

#endif
