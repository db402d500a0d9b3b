#include "tool/build.h"

#include <stdexcept>

#include "lz.h"
#include "common/package.h"
#include "tool/container.h"
#include "tool/files.h"
#include "tool/image.h"
#include "tool/limits.h"
#include "tool/project.h"
#include "tool/sha256.h"

namespace quorvel {

bool check_stub(const std::vector<std::uint8_t> &stub, const std::string &name, std::string *why)
{
    if (stub.size() != STUB_SIZE) {
        *why = name + " is " + std::to_string(stub.size()) + " bytes long; the package format needs a setup program "
               "of exactly " + std::to_string(STUB_SIZE) + " bytes: use the build/win/setup.exe of this version";
        return false;
    }
    if (stub[0] != 'M' || stub[1] != 'Z') {
        *why = name + " is not a Windows program (no MZ header); use build/win/setup.exe";
        return false;
    }
    return true;
}

bool build_setup(const BuildOptions &options, const std::vector<std::uint8_t> &stub, BuildReport *report,
                 Diag &diag)
{
    Project project = load_project(options.project, diag);
    if (!diag.ok())
        return false;
    std::vector<std::uint8_t> image;
    if (!build_image(project, &image, diag))
        return false;

    lz::Options lz_options;
    lz_options.level = options.level;
    lz_options.threads = options.threads;
    lz_options.progress = options.progress;
    std::vector<std::uint8_t> stream;
    try {
        stream = lz::compress(image.data(), image.size(), lz_options);
    } catch (const std::exception &e) {
        diag.error(std::string("compressing the package failed: ") + e.what());
        return false;
    }
    std::vector<std::uint8_t> setup = make_setup(stub, (std::uint32_t)image.size(), stream);
    std::uint64_t package = setup.size() - STUB_SIZE;
    check_package_size(options.project.string(), image.size(), package, diag);
    if (!diag.ok())
        return false;

    // What is written is read back by the stub's own decoder and readers first.
    Decoded decoded;
    std::string why;
    if (!decode_package(setup, &decoded, &why) || decoded.image != image || !check_image(decoded.image, &why)) {
        diag.error("internal error: the package does not read back as built (" +
                   (why.empty() ? std::string("the decoded image differs") : why) + "); please report it");
        return false;
    }
    if (!write_file_atomic(options.output, setup.data(), setup.size(), true, &why)) {
        diag.error(why);
        return false;
    }
    report->files = project.files.size();
    report->image_size = image.size();
    report->package_size = package;
    report->output_size = setup.size();
    report->longest_path = longest_installed_path(project);
    report->sha256 = sha256_hex(setup);
    return true;
}

}  // namespace quorvel
