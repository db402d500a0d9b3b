#include "tool/build.h"

#include <sys/stat.h>

#include <stdexcept>

#include "lz.h"
#include "common/header.h"
#include "common/package.h"
#include "setup/install/dir_limit.h"
#include "tool/container.h"
#include "tool/files.h"
#include "tool/icon.h"
#include "tool/image.h"
#include "tool/limits.h"
#include "tool/project.h"
#include "tool/sha256.h"
#include "tool/text.h"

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

namespace {

struct Input {
    std::filesystem::path path;
    std::string role;  // for the message: what the build reads it as
};

std::vector<Input> inputs_of(const Project &project, const std::filesystem::path &stub)
{
    std::vector<Input> inputs{{project.file, "the project file"}};
    if (!stub.empty())
        inputs.push_back({stub, "the setup program given with --stub"});
    for (const ProjectInput &in : project.inputs)
        inputs.push_back({in.path, "the file that " + in.where + " names"});
    for (const PackagedFile &f : project.files)
        inputs.push_back({f.source, "the file that " + f.where + " packages"});
    return inputs;
}

// An output on one of the build's inputs would replace it: compared by device and inode,
// so that another spelling of the name, or a link, is caught too.
bool output_is_no_input(const Project &project, const BuildOptions &options, Diag &diag)
{
    struct stat out;
    const std::filesystem::path &output = options.output;
    if (stat(output.c_str(), &out) != 0)
        return true;  // not there yet, so nothing read it
    for (const Input &in : inputs_of(project, options.stub)) {
        struct stat st;
        if (stat(in.path.c_str(), &st) == 0 && st.st_dev == out.st_dev && st.st_ino == out.st_ino) {
            diag.error(output.string() + ": is " + in.path.string() + ", " + in.role +
                       ": an input of this build; write the setup program to another file");
            return false;
        }
    }
    return true;
}

// An output that names a folder would fail only at the write, after the compression, with
// the system's "Is a directory": said at once, with a name to give instead.
bool output_names_a_file(const std::filesystem::path &output, Diag &diag)
{
    std::error_code ec;
    if (std::filesystem::is_directory(output, ec) || !output.has_filename()) {
        diag.error(output.string() + ": is a folder; give the setup program's file name, such as -o " +
                   (output / "setup.exe").string());
        return false;
    }
    for (std::filesystem::path up = output.parent_path(); !up.empty(); up = up.parent_path()) {
        std::filesystem::file_status st = std::filesystem::status(up, ec);
        if (std::filesystem::exists(st) && !std::filesystem::is_directory(st)) {
            diag.error(output.string() + ": " + up.string() +
                       " is a file, so no folder of that name can hold the setup program; give another path");
            return false;
        }
        if (up == up.parent_path())
            break;
    }
    return true;
}

// The TOML reader stops at the first byte that is no UTF-8 without saying where or which;
// a project file saved in an ANSI code page or as UTF-16 is named for what it is instead.
bool project_is_utf8(const std::filesystem::path &file, Diag &diag)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    if (!read_file(file, &bytes, &why))
        return true;  // load_project says why it cannot be read
    std::string problem = utf8_problem(std::string(bytes.begin(), bytes.end()), 1252);
    if (problem.empty())
        return true;
    diag.error(file.string() + ": the project file is not valid UTF-8 (" + problem + "); save it as UTF-8");
    return false;
}

}  // namespace

bool build_setup(const BuildOptions &options, const std::vector<std::uint8_t> &stub, BuildReport *report,
                 Diag &diag)
{
    // The project is read even after a wrong -o, so that its own problems are told too.
    bool output_ok = output_names_a_file(options.output, diag);
    if (!project_is_utf8(options.project, diag))
        return false;
    Project project = load_project(options.project, diag);
    if (!output_ok || !diag.ok() || !output_is_no_input(project, options, diag))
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
    std::vector<std::uint8_t> program = stub;
    std::string icon_why;
    if (!project.setup_icon.empty() && !put_product_icon(&program, project.setup_icon, &icon_why)) {
        diag.error(project.setup_icon_where + ": " + icon_why + "; build with the setup program that this tool carries");
        return false;
    }
    std::vector<std::uint8_t> setup = make_setup(program, (std::uint32_t)image.size(), stream);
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
    // setup's own figure, from the image as it will read it: its path check refuses longer
    // destinations, a default one too.
    HeaderView view;
    unsigned limit =
        header_locate(image.data(), (unsigned)image.size(), &view) ? install_dir_limit(view.script, view.end) : 0;
    if (project.install_dir_bound > limit) {
        bool literal = project.folder_spec[0] == FOLDER_LITERAL;
        diag.warn(project.folder_where + ": the default install directory " + (literal ? "is " : "may be ") +
                  std::to_string(project.install_dir_bound) + " bytes long" +
                  (literal ? "" : " (a folder behind a token counts " + std::to_string(kTokenFolderAllowance) + ")") +
                  ", but every file, shortcut and value of the package fits only a directory of up to " +
                  std::to_string(limit) + " bytes: setup would show it with Next disabled; shorten install.folder "
                  "or the longest installed paths");
    }
    // An output folder that does not exist yet (build/ in a new project) is made, now that
    // nothing can fail before the write.
    std::error_code ec;
    if (options.output.has_parent_path())
        std::filesystem::create_directories(options.output.parent_path(), ec);
    if (!write_file_atomic(options.output, setup.data(), setup.size(), true, &why)) {
        diag.error(why);
        return false;
    }
    report->files = project.files.size();
    report->image_size = image.size();
    report->package_size = package;
    report->output_size = setup.size();
    report->longest_path = longest_installed_path(project);
    report->install_dir_limit = limit;
    report->sha256 = sha256_hex(setup);
    return true;
}

}  // namespace quorvel
