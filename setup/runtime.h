/* setup's own run-time sizes and names: not part of the package format, but the tool
 * checks a project against the limits they set. */
#ifndef QUORVEL_SETUP_RUNTIME_H
#define QUORVEL_SETUP_RUNTIME_H

/* The uninstall log buffer that setup fills while it installs. */
#define LOG_BUFFER_SIZE (1024u * 1024u)

/* The longest install directory: the installation reads at most this many characters
 * from the path box. */
#define INSTALL_DIR_MAX 255

/* The resource type and id under which setup carries Uninstall.exe. */
#define UNINSTALLER_RESOURCE_TYPE "FILE"
#define UNINSTALLER_RESOURCE_ID 1

#endif
