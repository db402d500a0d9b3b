// quorvel build: project file -> setup.exe.
#ifndef QUORVEL_TOOL_BUILD_H
#define QUORVEL_TOOL_BUILD_H

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tool/diag.h"

namespace quorvel {

struct BuildOptions {
    std::filesystem::path project;
    std::filesystem::path output;
    std::filesystem::path stub;  // the file given with --stub, empty for the built-in one
    int level = 9;
    unsigned threads = 0; // 0: one per processor; the output does not depend on it
    std::function<void(std::size_t done, std::size_t total)> progress;
};

struct BuildReport {
    std::size_t files = 0;
    std::uint64_t image_size = 0;    // raw: the package image
    std::uint64_t package_size = 0;  // packed: CRC, size, stream and padding
    std::uint64_t output_size = 0;
    std::size_t longest_path = 0;
    unsigned install_dir_limit = 0;  // the longest install directory that holds everything
    std::string sha256;
};

// A stub is usable when it is exactly STUB_SIZE bytes of a Windows program; false with
// the reason otherwise. `name` is what the reason calls it.
bool check_stub(const std::vector<std::uint8_t> &stub, const std::string &name, std::string *why);

// Loads and checks the project, builds the image, compresses it, checks the result with
// the stub's own readers and writes the output at once (nothing at all on a failure).
bool build_setup(const BuildOptions &options, const std::vector<std::uint8_t> &stub, BuildReport *report,
                 Diag &diag);

}  // namespace quorvel

#endif
