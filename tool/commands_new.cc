// quorvel new: a starter project to build on.
#include <filesystem>
#include <string>
#include <vector>

#include "tool/commands_internal.h"
#include "tool/starter.h"

namespace quorvel {
namespace commands {

// Takes a folder and an optional product name, has write_starter create the project there, then
// lists the written files and prints the commands to type next.
void setup_new(CLI::App *cmd, Args &a)
{
    cmd->add_option("dir", a.dir, "the folder to write the project into (new, or empty)")->required();
    cmd->add_option("--name", a.name, "the product's name (default: the folder's name)");
}

int run_new(const Args &a, Context &ctx)
{
    std::vector<std::filesystem::path> written;
    std::string why;
    // On failure only the reason is printed, even if some files had been listed in `written`.
    if (!write_starter(a.dir, a.name, &written, &why))
        return fail(ctx, why);
    for (const auto &f : written)
        ctx.out << "  wrote " << f.string() << "\n";
    // The printed paths keep the folder as typed, so "demo" gives demo/quorvel.toml and the
    // commands work from the current directory.
    std::filesystem::path project = std::filesystem::path(a.dir) / "quorvel.toml";
    ctx.out << "Next: edit " << project.string() << " and put your program's files into "
            << (std::filesystem::path(a.dir) / "payload").string() << "/, then\n"
            << "  quorvel build " << project.string() << " -o " << (std::filesystem::path(a.dir) / "build" / "setup.exe").string()
            << "\n  quorvel run " << (std::filesystem::path(a.dir) / "build" / "setup.exe").string() << "\n";
    return 0;
}

}  // namespace commands
}  // namespace quorvel
