// The table of subcommands and the dispatch, with the helpers that several commands share;
// each command's options and action are in commands_<concern>.cc.
#include "tool/commands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "common/package.h"
#include "tool/commands_internal.h"
#include "tool/files.h"
#include "tool/text.h"

#ifndef QV_VERSION
#define QV_VERSION "0.0.0"
#endif

namespace quorvel {
namespace commands {

void add_level(CLI::App *cmd, Args &a)
{
    cmd->add_option("-l,--level", a.level, "compression level 1..9 (also -1 .. -9); 9 is the default")
        ->check(CLI::Range(1, 9));
    cmd->add_option("--threads", a.threads,
                    "worker threads of the compressor (default 0: one per processor). Only the time depends "
                    "on it: any number gives the same bytes");
    cmd->footer(kLevelFooter);
}

void add_code_page(CLI::App *cmd, Args &a)
{
    cmd->add_option("--code-page", a.code_page,
                    "ANSI code page of the texts and paths inside, for display (default 1252)");
}

int fail(Context &ctx, const std::string &why)
{
    ctx.err << "quorvel: " << printable(why) << "\n";
    return 1;
}

bool load(const std::string &path, std::vector<std::uint8_t> *bytes, Context &ctx)
{
    std::string why;
    if (read_file(path, bytes, &why))
        return true;
    fail(ctx, why);
    return false;
}

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * (double)part / (double)whole : 0.0);
    return buf;
}

}  // namespace commands

namespace {

using namespace commands;

struct Command {
    const char *name;
    const char *help;
    void (*setup)(CLI::App *, Args &);
    int (*run)(const Args &, Context &);
};

const Command kCommands[] = {
    {"build", "build a setup program from a project file", setup_build, run_build},
    {"inspect", "show what a setup program's package holds", setup_inspect, run_inspect},
    {"verify", "check a setup program's package with setup's own CRC-32, decoder and readers", setup_verify,
     run_verify},
    {"extract", "write the packaged files of a setup program into a folder", setup_extract, run_extract},
    {"log", "show the uninstall log of an installed Uninstall.exe: what its uninstaller removes", setup_log,
     run_log},
    {"stream", "compress or decompress the bare stream (no container)", setup_stream, run_stream},
    {"new", "write a starter project into a new folder: a project file, licence, payload, splash and banner",
     setup_new, run_new},
    {"run", "install and uninstall a setup program in a throwaway Wine prefix, and report what it did",
     [](CLI::App *c, Args &a) { add_run_options(c, a.run); }, [](const Args &a, Context &ctx) { return run_setup(a.run, ctx); }},
};

std::vector<std::string> names_of(const CLI::App *app)
{
    std::vector<std::string> names;
    for (const CLI::App *s : app->get_subcommands({}))
        names.push_back(s->get_name());
    return names;
}

// "-5" stands for "--level=5" in the commands that compress, and "help [COMMAND]" for
// "[COMMAND] --help", as users of git and the like type it.
std::vector<std::string> expand_shorthands(int argc, const char *const *argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; i++) {
        std::string s = argv[i];
        if (s.size() == 2 && s[0] == '-' && s[1] >= '1' && s[1] <= '9')
            s = std::string("--level=") + s[1];
        args.push_back(s);
    }
    if (!args.empty() && args[0] == "help") {
        while (!args.empty() && args[0] == "help")  // "help help" too
            args.erase(args.begin());
        args.push_back("--help");
    }
    return args;
}

}  // namespace

int run_command_line(int argc, const char *const *argv, Context &ctx)
{
    Args a;
    CLI::App app{"quorvel: builds, inspects and checks Quorvel setup programs"};
    app.name("quorvel");
    app.set_version_flag("--version", "quorvel " QV_VERSION " (setup program of " + std::to_string(STUB_SIZE) +
                                          " bytes, uninstaller of " + std::to_string(UNINSTALLER_SIZE) + " bytes)");
    app.require_subcommand(1);
    app.footer("Run \"quorvel help COMMAND\" (or \"quorvel COMMAND --help\") for a command's options.");
    std::vector<std::string> args = expand_shorthands(argc, argv);
    // Every command is known by name, but only the one named first is given its options:
    // setting up all of them was most of a short run's own instructions. Exactly one
    // command is parsed, so the others' options could never be read. Without a command
    // named first (quorvel --help, a misspelling) all of them are set up.
    const Command *named = nullptr;
    for (const Command &c : kCommands)
        if (!args.empty() && args[0] == c.name)
            named = &c;
    std::vector<std::pair<CLI::App *, const Command *>> subs;
    for (const Command &c : kCommands) {
        CLI::App *sub = app.add_subcommand(c.name, c.help);
        if (!named || named == &c)
            c.setup(sub, a);
        subs.emplace_back(sub, &c);
    }

    // An unknown command is caught here, before CLI11 would take it for a stray argument.
    auto unknown = [&](const CLI::App *parent, const std::string &word, const std::string &prefix) {
        std::vector<std::string> names = names_of(parent);
        if (word.empty() || word[0] == '-' || std::find(names.begin(), names.end(), word) != names.end())
            return false;
        std::string near = closest(word, names);
        ctx.err << "quorvel: unknown command \"" << prefix << word << "\"";
        if (!near.empty())
            ctx.err << "; did you mean \"" << prefix << near << "\"?";
        ctx.err << "\nRun \"quorvel " << prefix << "--help\" for the commands.\n";
        return true;
    };
    if (!args.empty() && unknown(&app, args[0], ""))
        return 2;
    if (args.size() > 1 && args[0] == "stream" && unknown(app.get_subcommand("stream"), args[1], "stream "))
        return 2;

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 parses from the back
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError &e) {
        int code = app.exit(e, ctx.out, ctx.err);
        return code == 0 ? 0 : 2;
    }
    for (auto &[sub, command] : subs) {
        if (!sub->parsed())
            continue;
        if (std::string(command->name) == "stream")
            return sub->get_subcommand("compress")->parsed() ? stream_compress(a, ctx) : stream_decompress(a, ctx);
        return command->run(a, ctx);
    }
    return 2;
}

}  // namespace quorvel
