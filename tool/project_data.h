// What a package says, as the loader has read and checked it from the project file: the
// values that the image writer lays out and the limits check. Every string that goes into
// the package is already converted to the code page. The loader is tool/project.h.
#ifndef QUORVEL_TOOL_PROJECT_DATA_H
#define QUORVEL_TOOL_PROJECT_DATA_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tool/icon_source.h"

namespace quorvel {

struct BitmapFile {
    bool present = false;
    std::uint8_t setting = 0;  // splash: seconds - 1; banner: alignment
    std::vector<std::uint8_t> bytes;
    unsigned width = 0, height = 0, bits_per_pixel = 0;
};

struct PackagedFile {
    std::filesystem::path source;
    std::string path;       // installed path, code page, backslashes
    std::string path_utf8;  // the same for messages
    std::uint64_t size = 0;
    std::string where;  // "quorvel.toml:12: files[2].source" for messages
};

struct ShortcutEntry {
    char code = 0;     // SHORTCUT_*
    std::string text;  // group name, or a target's installed path (code page)
    std::string text_utf8;
    std::string where;
};

struct RegistryEntry {
    std::uint32_t root = 0;
    std::uint8_t type = 0;  // REG_TYPE_STRING / REG_TYPE_DWORD
    std::string subkey;
    int name_kind = 0;  // REG_NAME_KEY_ONLY, REG_NAME_DEFAULT, REG_NAME_NAMED
    std::string name;
    std::string data;
    std::uint32_t dword = 0;
    std::string where;  // "quorvel.toml:12: registry[1]" for messages
};

// A file that the build reads besides the packaged ones, and the key that names it.
struct ProjectInput {
    std::filesystem::path path;
    std::string where;  // "quorvel.toml:12: splash.file"
};

struct Project {
    std::filesystem::path file;  // the project file, as given
    int code_page = 1252;
    std::vector<ProjectInput> inputs;  // texts, bitmaps and the icon the project names

    // setup.exe's own icon: the images of [product] setup_icon; none: Quorvel's icon.
    std::vector<Rgba> setup_icon;
    std::string setup_icon_where;

    BitmapFile splash, banner;
    std::uint8_t all_systems = 1;
    std::uint8_t system_flags[10] = {};
    std::uint8_t dotnet = 0;
    std::uint8_t admin = 0;
    std::string title, product, welcome, licence;
    std::string folder_spec;  // folder code byte, then the rest
    // The default install directory measured with the stand-in for the folder behind a
    // token (kTokenFolderAllowance), for the path limits.
    std::size_t install_dir_bound = 0;
    std::string folder_where;  // "quorvel.toml:8: install.folder"

    std::vector<PackagedFile> files;
    std::vector<ShortcutEntry> shortcuts;
    std::vector<RegistryEntry> registry;  // the project's own, then the Add/Remove Programs ones
    std::string finish;
    std::uint8_t restart = 0;

    std::uint64_t files_size() const
    {
        std::uint64_t n = 0;
        for (const PackagedFile &f : files)
            n += f.size;
        return n;
    }
};

}  // namespace quorvel

#endif
