// What the fuzz targets set and read of the machine that the Windows stand-in models.
#ifndef QUORVEL_FUZZ_STAND_IN_WORLD_H
#define QUORVEL_FUZZ_STAND_IN_WORLD_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <windows.h>  // the stand-in's

namespace standin {

struct World {
    // The program's own file: its path, and its bytes (program, then package or log).
    std::string module_path;
    std::vector<std::uint8_t> own_file;
    std::string command_line;
    // The windows' texts, and the controls disabled by EnableWindow.
    std::map<HWND, std::string> texts;
    std::map<HWND, bool> disabled;
    // Runs a modal dialog in DialogBoxParamA: sends its procedure the messages a user's
    // clicks would; DialogBoxParamA returns what EndDialog was given (-1 without it).
    std::function<void(HWND dialog, DLGPROC proc)> run_dialog;
    // Called when SetWindowTextA changed a window's text (where an edit control sends
    // EN_CHANGE to its dialog).
    std::function<void(HWND window)> on_text_set;
    bool repaint_asked = false;  // InvalidateRect since the dialog last painted
    bool dialog_ended = false;
    INT_PTR dialog_result = -1;
    std::string cwd = "C:\\";
    // Folders and files by their full path in upper case, as Windows compares them.
    std::map<std::string, bool> folders;
    std::map<std::string, std::string> files;
    // The resource "FILE" 1 (setup carries the uninstaller there).
    std::vector<std::uint8_t> resource;
    // Every byte of every path handed to a file system call: a walk that makes one call
    // per backslash with the whole prefix each time shows here as quadratic work.
    std::uint64_t path_bytes = 0;
    unsigned message_boxes = 0;
    unsigned links_saved = 0;
    unsigned values_set = 0;
    // Called for every SetDIBitsToDevice with the BITMAPINFO and bits given to it.
    std::function<void(const void *info, const void *bits, std::uint32_t lines)> on_draw;
    void *exit_to = nullptr;  // the jmp_buf that ExitProcess returns to
};

// The one world of this process; reset() starts a fresh one and frees every heap block
// the last run left (setup frees its image and log only by ending).
World &world();
void reset();

// The largest block HeapAlloc hands out: more counts as out of memory, as it would on a
// small machine. 2 MiB holds setup's 1 MiB log buffer and an image of some hundred
// thousand records, whose installation takes seconds already (a package of a few hundred
// bytes can unpack to that); larger images would only make the runs slower.
constexpr std::size_t kHeapBlockMax = 2u << 20;

// Runs a program's entry until it calls ExitProcess (or returns).
void run_program(void (*entry)());

// A path's key in the folder and file maps: full (relative paths joined to the current
// directory) and upper case.
std::string full_key(const char *path);

}  // namespace standin

#endif
