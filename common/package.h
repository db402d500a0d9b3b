/*
 * The setup package: the one map of its bytes, read by the stub and written by the tool.
 *
 *   setup.exe
 *   +----------------------------+ 0
 *   | the stub program           |   exactly STUB_SIZE bytes (linked code, filled up)
 *   +----------------------------+ STUB_SIZE
 *   | crc32     u32              |   CRC-32 of every package byte after this field
 *   | unpacked  u32              |   byte size of the package image
 *   | stream    ...              |   compressed stream up to its end marker
 *   +----------------------------+ end of file, or the start of an Authenticode table
 *
 *   package image (after decompression), strings NUL-terminated ANSI, u32 little-endian,
 *   no alignment anywhere:
 *   splash block   u32 L; when L != 0: u8 seconds-1, L bytes of BMP file
 *   banner block   u32 L; when L != 0: u8 alignment (0 left, 1 centre, 2 right), BMP file
 *   u8 all-systems flag (1: every Windows)
 *   u8 system flags[10]  (see SYS_*; a row counts only when its byte is exactly 1)
 *   u8 .NET requirement  (0 none, 1..5 = 1.0 1.1 2.0 3.0 3.5)
 *   u8 administrator requirement (0 none)
 *   window title, product name, welcome text, licence text (empty: no licence page)
 *   default-folder spec: u8 folder code (FOLDER_*), then the rest of the path
 *   install script:
 *     file records     path, u32 size, size bytes; a 0x00 after the content ends them
 *     shortcut records u8 code (G P M S D Q), text; any other byte ends them (0x00)
 *     registry records u32 root (0x80000000..6), u8 type (0 string, 1 dword), subkey,
 *                      name field (0x00 key only, 0x01 default value, else a name),
 *                      data (string, or u32 for a dword; absent when key only)
 *     finish text, then u8 restart flag (exactly 1 asks for a restart)
 *
 * Why so bare: the stub must stay a few KB, so every structure is read in place by a
 * single forward cursor; the CRC-32 over the whole package is the only integrity check.
 * There is no magic number: the package is simply whatever follows STUB_SIZE.
 */
#ifndef QUORVEL_PACKAGE_H
#define QUORVEL_PACKAGE_H

/* Byte size of setup.exe as shipped; the package starts here. A multiple of 512 (the
 * file alignment). The build fills the finished stub up to this size and fails if the
 * stub has grown past it. Where the bytes go: 8704 for the embedded Uninstall.exe and
 * 2.6 KB for the other resources (icon, wizard template, manifest), 8.3 KB of code,
 * 1.6 KB of import tables, 1.6 KB for the texts and tables packed (4.7 KB decoded at
 * start-up), 512 of headers; lower it whenever the program shrinks. */
#define STUB_SIZE 24064

/* Byte size of Uninstall.exe; the uninstall log starts at this offset of the installed
 * copy, and setup copies exactly this many bytes of its embedded uninstaller. */
#define UNINSTALLER_SIZE 8704

#define PACKAGE_CRC_OFFSET 0
#define PACKAGE_UNPACKED_OFFSET 4
#define PACKAGE_STREAM_OFFSET 8
#define PACKAGE_HEAD_SIZE 8

/* The longest file path, folders included, that setup could ever create: Windows paths
 * hold 259 bytes (PATH_BUFFER, common/text.h, less the NUL), and the shortest install
 * directory, a drive's root ("C:\\"), takes 3 of them before the relative path. A longer
 * one is a damaged package: setup never gets as far as making its folders (which would
 * cost a system call per backslash). */
#define FILE_PATH_MAX (260 - 1 - 3)

/* The longest product name that the tool packages: setup and the uninstaller format it
 * into texts and key paths of fixed buffers. */
#define PRODUCT_NAME_MAX 138

/* Bitmap blocks: u32 length, then (when length != 0) a setting byte and the BMP file. */
#define BLOCK_LENGTH_SIZE 4
#define BLOCK_SETTING_SIZE 1
#define BMP_FILE_HEADER_SIZE 14
#define BMP_PIXEL_OFFSET_FIELD 10

#define BANNER_ALIGN_LEFT 0
#define BANNER_ALIGN_CENTER 1
#define BANNER_ALIGN_RIGHT 2
/* The banner area is 492 pixels wide; centring is on 246. */
#define BANNER_AREA_WIDTH 492

/* System flags, in their order after the all-systems flag. */
#define SYS_SERVER6 0 /* major 6, not a workstation: Server 2008 and later servers */
#define SYS_DESKTOP6 1 /* major 6 workstation: Vista, 7 and later desktops */
#define SYS_NT52 2 /* Server 2003, XP x64 */
#define SYS_XP 3
#define SYS_2000 4
#define SYS_NT4 5
#define SYS_NT351 6
#define SYS_ME 7
#define SYS_98 8
#define SYS_95 9
#define SYS_FLAG_COUNT 10

#define DOTNET_NONE 0
#define DOTNET_MAX 5 /* 3.5 */

/* Folder codes: the first byte of the default-folder field. Any other value: the rest of
 * the field is the whole directory. */
#define FOLDER_PROGRAM_FILES 1 /* HKLM ...\CurrentVersion "ProgramFilesDir" */
#define FOLDER_COMMON_FILES 2 /* HKLM ...\CurrentVersion "CommonFilesDir" */
#define FOLDER_WINDOWS 3
#define FOLDER_SYSTEM 4
#define FOLDER_DESKTOP 5 /* CSIDL_DESKTOPDIRECTORY */
#define FOLDER_DOCUMENTS 6 /* CSIDL_PERSONAL */
#define FOLDER_LITERAL 0x41 /* what the tool writes for a literal path */

/* Shortcut codes. */
#define SHORTCUT_GROUP 'G'
#define SHORTCUT_PROGRAMS 'P'
#define SHORTCUT_STARTMENU 'M'
#define SHORTCUT_STARTUP 'S'
#define SHORTCUT_DESKTOP 'D'
#define SHORTCUT_QUICKLAUNCH 'Q'

/* Registry records. */
#define ROOT_KEY_FIRST 0x80000000u /* HKEY_CLASSES_ROOT */
#define ROOT_KEY_LAST 0x80000006u /* HKEY_DYN_DATA */
#define REG_TYPE_STRING 0
#define REG_TYPE_DWORD 1
#define REG_NAME_KEY_ONLY 0x00
#define REG_NAME_DEFAULT 0x01

/* The token replaced by the install directory in registry names and string data. */
#define SETUP_PATH_TOKEN "<SetupPath>"
#define SETUP_PATH_TOKEN_LEN 11

#define RESTART_FLAG_YES 1

static inline unsigned package_read_u32(const unsigned char *p)
{
    return (unsigned)p[0] | ((unsigned)p[1] << 8) | ((unsigned)p[2] << 16) |
           ((unsigned)p[3] << 24);
}

#endif
