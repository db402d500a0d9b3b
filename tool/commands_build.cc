// quorvel build: the project file to a setup program, and the summary of what went in.
#include <algorithm>
#include <string>
#include <vector>

#include "common/package.h"
#include "tool/build.h"
#include "tool/commands_internal.h"
#include "tool/diag.h"
#include "tool/sha256.h"
#include "tool/text.h"

namespace quorvel {
namespace commands {

// Binds the build options to Args, then turns them into a setup program. The run picks the
// built-in or a given stub, checks it and the hash function before any building starts, and passes
// the options to build_setup. Warnings and errors go to ctx.err, the summary to ctx.out only on
// success.
void setup_build(CLI::App *cmd, Args &a)
{
    cmd->add_option("project", a.project, "the project file (TOML)")->required();
    cmd->add_option("-o,--output", a.output, "the setup program to write")->required();
    cmd->add_option("--stub", a.stub, "use this setup program instead of the built-in one (exactly " + std::to_string(STUB_SIZE) + " bytes)");
    add_level(cmd, a);
    // Replaces the footer that add_level has just set, so this has to come after it and repeat the
    // level text.
    cmd->footer(std::string(kLevelFooter) +
                "The project file, its every key and its limits: docs/project-file.md in the Quorvel source tree.\n");
}

int run_build(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> stub = ctx.embedded_stub;
    std::string why;
    std::string stub_name = "the built-in setup program";
    if (!a.stub.empty()) {
        // load() has already said why, so calling fail() here would report the failure twice.
        if (!load(a.stub, &stub, ctx))
            return 1;
        stub_name = a.stub;
    }
    if (!check_stub(stub, stub_name, &why))
        return fail(ctx, why);
    if (!sha256_available(&why))  // the summary's hash, known to work before the output is written
        return fail(ctx, why);
    BuildOptions options;
    options.project = a.project;
    options.output = a.output;
    options.stub = a.stub;
    options.level = a.level;
    options.threads = a.threads;
    Progress progress(ctx, "compressing");
    // The callback points back into `progress`, which therefore has to outlive the build; it is
    // null when ctx.err is no terminal.
    options.progress = progress.callback();
    Diag diag;
    BuildReport r;
    bool ok = build_setup(options, stub, &r, diag);
    // Ends the bar before any message is printed to the same stream, whether or not the build
    // succeeded.
    progress.finish();
    for (const std::string &w : diag.warnings)
        ctx.err << "warning: " << printable(w) << "\n";
    for (const std::string &e : diag.errors)
        ctx.err << "error: " << printable(e) << "\n";
    if (!ok) {
        ctx.err << "quorvel: " << printable(a.output) << " was not written\n";
        return 1;
    }
    // The ratio leaves out the setup program's own bytes: a package of 250 bytes from an image of
    // 2000 shows "12.5 %".
    ctx.out << "wrote " << a.output << "\n"
            << "  files    " << r.files << "\n"
            << "  raw      " << r.image_size << " bytes (package image)\n"
            << "  packed   " << r.package_size << " bytes (package)\n"
            << "  ratio    " << percent(r.package_size, r.image_size) << "\n"
            << "  output   " << r.output_size << " bytes (" << STUB_SIZE << " setup program + package)\n"
            << "  longest  " << r.longest_path << " bytes of installed path: install directories of up to "
            << r.install_dir_limit << " bytes hold every file, shortcut and value\n"
            << "  sha256   " << r.sha256 << "\n";
    return 0;
}

}  // namespace commands
}  // namespace quorvel
