/* The decisions of the requirement checks and the default install directory, apart from
 * the system calls that feed them. */
#ifndef QUORVEL_REQUIREMENTS_H
#define QUORVEL_REQUIREMENTS_H

#define PLATFORM_NT 2 /* VER_PLATFORM_WIN32_NT */
#define PRODUCT_WORKSTATION 1 /* VER_NT_WORKSTATION */
#define DOTNET_VERSION_CHARS 256 /* the buffer given to GetCORVersion, in UTF-16 units */

/* The system flag (SYS_*) that decides for this system version, or -1 when none does. */
int system_flag_index(unsigned major, unsigned minor, unsigned platform, unsigned product_type);

/* Whether the runtime version text that GetCORVersion reported ("v2.0.50727") meets a
 * .NET requirement of 1 to 5; every other requirement fails. Only the character after
 * the "v" and the one after the first point count, compared as character codes; a text
 * too short to hold them compares as if they were NUL. */
bool dotnet_passes(unsigned char requirement, const unsigned short *version);

/* "1.0" to "3.5" for requirements 1 to 5; a requirement above 5 has no version number. */
const char *dotnet_version_text(unsigned char requirement);

/* Completes the install directory in dir (PATH_BUFFER bytes). With a folder part, dir
 * holds that folder (possibly empty) and becomes folder, backslash, rest; without one it
 * becomes the rest. A result that does not fit into PATH_BUFFER bytes with its NUL is
 * refused rather than cut, since a cut path names some other folder: dir is then left
 * empty, and the user has to choose a folder. */
bool install_dir_join(char *dir, bool with_folder, const char *rest);

#endif
