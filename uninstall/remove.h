#ifndef QUORVEL_UNINSTALL_REMOVE_H
#define QUORVEL_UNINSTALL_REMOVE_H

#include "common/uninstall_log.h"

/* Undoes what the log lists, in its fixed order: the files and their folders,
 * Uninstall.exe, the install directory, the links, the group folder and the registry
 * records. Every failure is ignored and the next step follows. `first` is the first
 * half of the work buffer, free for the temporary folder's path. */
void remove_installation(const LogView *log, char *first);

#endif
