// quorvel inspect: what a setup program's package holds, read with setup's own readers.
#ifndef QUORVEL_TOOL_INSPECT_H
#define QUORVEL_TOOL_INSPECT_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace quorvel {

struct PackageInfo {
    std::uint64_t file_size = 0, package_size = 0, stream_size = 0;
    bool signed_file = false;
    std::uint64_t certificate_size = 0;
    std::uint32_t crc = 0, unpacked_size = 0;
    // Whose icon setup.exe wears: "quorvel" (the images of this tool's setup program) or
    // "product"; "" when not compared.
    std::string icon;

    struct Bitmap {
        bool present = false;
        unsigned setting = 0, width = 0, height = 0, bytes = 0;
        int x_offset = 0;  // banner only
    } splash, banner;

    bool all_systems = true;
    std::vector<std::string> systems;  // names of the supported rows
    std::string dotnet;                // "none", "1.0" ...
    bool admin = false;
    std::string title, product, welcome, licence;  // UTF-8
    unsigned folder_code = 0;
    std::string folder;  // "{ProgramFiles}\rest" or the literal path

    struct File {
        std::string path;
        std::uint32_t size;
    };
    std::vector<File> files;
    struct Shortcut {
        std::string kind;  // group, programs, startmenu, startup, desktop, quicklaunch
        std::string text;
    };
    std::vector<Shortcut> shortcuts;
    struct Value {
        std::string root;  // HKLM ...
        std::string key;
        std::string kind;  // "key only", "string", "dword"
        bool default_value = false;
        std::string name;
        std::string data;
        std::uint32_t dword = 0;
    };
    std::vector<Value> registry;
    std::string finish;
    unsigned restart_flag = 0;
};

// Decodes and reads the package; false with the reason for a damaged one. Texts are
// converted from `code_page` to UTF-8.
bool read_package_info(const std::vector<std::uint8_t> &file, int code_page, PackageInfo *info, std::string *why);

void print_package_text(const PackageInfo &info, std::ostream &out);
void print_package_json(const PackageInfo &info, std::ostream &out);

}  // namespace quorvel

#endif
