#include "tool/commands.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include <CLI/CLI.hpp>

#include "lz.h"
#include "common/package.h"
#include "setup/startup/unpack.h"
#include "tool/build.h"
#include "tool/container.h"
#include "tool/extract.h"
#include "tool/file_kind.h"
#include "tool/starter.h"
#include "tool/files.h"
#include "tool/icon.h"
#include "tool/inspect.h"
#include "tool/limits.h"
#include "tool/log_view.h"
#include "tool/progress.h"
#include "tool/run.h"
#include "tool/text.h"

#ifndef QV_VERSION
#define QV_VERSION "0.0.0"
#endif

namespace quorvel {
namespace {

// All processors: the compressor cuts its input the same way for any number of threads,
// so the thread count only changes how long it takes, never the output.
constexpr unsigned kDefaultThreads = 0;  // as lz::Options: 0 = one per hardware thread

// Every option of every command; each command's setup binds the ones it has.
struct Args {
    std::string project, output, stub, input, dir, name;
    int level = 9;
    unsigned threads = kDefaultThreads;
    bool json = false;
    int code_page = 1252;
    std::uint64_t size = 0;
    RunOptions run;
};

struct Command {
    const char *name;
    const char *help;
    void (*setup)(CLI::App *, Args &);
    int (*run)(const Args &, Context &);
};

const char kLevelFooter[] =
    "Compression level: -1 (fastest: greedy parse) .. -9 (smallest: optimal parse; the default), "
    "or --level N.\n";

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

bool load(const std::string &path, std::vector<std::uint8_t> *bytes, Context &ctx)
{
    std::string why;
    if (read_file(path, bytes, &why))
        return true;
    ctx.err << "quorvel: " << printable(why) << "\n";
    return false;
}

// The progress callback of the compressor, drawn only on a terminal. The compressor may
// call it from its worker threads.
struct Progress {
    std::unique_ptr<ProgressBar> bar;
    std::mutex lock;
    Progress(Context &ctx, const char *label)
    {
        if (ctx.err_is_terminal)
            bar = std::make_unique<ProgressBar>(ctx.err, label);
    }
    std::function<void(std::size_t, std::size_t)> callback()
    {
        if (!bar)
            return nullptr;
        return [this](std::size_t done, std::size_t total) {
            std::lock_guard<std::mutex> g(lock);
            bar->update(done, total);
        };
    }
    void finish()
    {
        if (bar)
            bar->finish();
    }
};

std::string percent(std::uint64_t part, std::uint64_t whole)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f %%", whole ? 100.0 * (double)part / (double)whole : 0.0);
    return buf;
}

// ---- build ----

void setup_build(CLI::App *cmd, Args &a)
{
    cmd->add_option("project", a.project, "the project file (TOML)")->required();
    cmd->add_option("-o,--output", a.output, "the setup program to write")->required();
    cmd->add_option("--stub", a.stub, "use this setup program instead of the built-in one (exactly " + std::to_string(STUB_SIZE) + " bytes)");
    add_level(cmd, a);
    cmd->footer(std::string(kLevelFooter) +
                "The project file, its every key and its limits: docs/project-file.md in the Quorvel source tree.\n");
}

int run_build(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> stub = ctx.embedded_stub;
    std::string why;
    std::string stub_name = "the built-in setup program";
    if (!a.stub.empty()) {
        if (!load(a.stub, &stub, ctx))
            return 1;
        stub_name = a.stub;
    }
    if (!check_stub(stub, stub_name, &why)) {
        ctx.err << "quorvel: " << printable(why) << "\n";
        return 1;
    }
    BuildOptions options;
    options.project = a.project;
    options.output = a.output;
    options.stub = a.stub;
    options.level = a.level;
    options.threads = a.threads;
    Progress progress(ctx, "compressing");
    options.progress = progress.callback();
    Diag diag;
    BuildReport r;
    bool ok = build_setup(options, stub, &r, diag);
    progress.finish();
    for (const std::string &w : diag.warnings)
        ctx.err << "warning: " << printable(w) << "\n";
    for (const std::string &e : diag.errors)
        ctx.err << "error: " << printable(e) << "\n";
    if (!ok) {
        ctx.err << "quorvel: " << printable(a.output) << " was not written\n";
        return 1;
    }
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

// For the commands that print what a file holds: reads it and checks --code-page.
// Returns 0 to go on, else the exit code (1 unreadable, 2 an unknown code page).
int load_for_display(const Args &a, std::vector<std::uint8_t> *file, Context &ctx)
{
    if (!load(a.input, file, ctx))
        return 1;
    if (!code_page_supported(a.code_page)) {
        ctx.err << "quorvel: --code-page " << a.code_page << " is not one of " << supported_code_pages() << "\n";
        return 2;
    }
    return 0;
}

// ---- inspect, verify ----

// Why a file was not read as a setup program: what it is instead when its shape tells, so
// that an Uninstall.exe or another program is not reported as a damaged package.
std::string refusal(const std::vector<std::uint8_t> &file, int code_page, const std::string &why)
{
    std::string other = why_not_setup_program(file, code_page);
    return other.empty() ? why : other;
}

void setup_inspect(CLI::App *cmd, Args &a)
{
    cmd->add_option("setup", a.input, "a setup program built by quorvel")->required();
    cmd->add_flag("--json", a.json, "print JSON instead of text");
    add_code_page(cmd, a);
}

int run_inspect(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> file;
    if (int rc = load_for_display(a, &file, ctx))
        return rc;
    PackageInfo info;
    std::string why;
    if (!read_package_info(file, a.code_page, &info, &why)) {
        ctx.err << "quorvel: " << printable(a.input + ": " + refusal(file, a.code_page, why)) << "\n";
        return 1;
    }
    std::vector<std::uint8_t> ours, theirs;
    if (icon_images(ctx.embedded_stub, &ours, &why) && icon_images(file, &theirs, &why))
        info.icon = theirs == ours ? "quorvel" : "product";
    if (a.json)
        print_package_json(info, ctx.out);
    else
        print_package_text(info, ctx.out);
    return 0;
}

void setup_verify(CLI::App *cmd, Args &a)
{
    cmd->add_option("setup", a.input, "a setup program built by quorvel")->required();
}

int run_verify(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> file;
    if (!load(a.input, &file, ctx))
        return 1;
    Decoded d;
    std::string why;
    if (!decode_package(file, &d, &why) || !check_image(d.image, &why)) {
        ctx.err << printable(a.input + ": " + refusal(file, 1252, why)) << "\n";
        return 1;
    }
    char crc[16];
    snprintf(crc, sizeof crc, "%08X", d.stored_crc);
    ctx.out << a.input << ": ok (CRC-32 " << crc << ", " << d.span.size << " bytes of package, unpacked "
            << d.unpacked_size << " bytes" << (d.span.signed_file ? ", signed" : "") << ")\n";
    return 0;
}

// ---- extract ----

void setup_extract(CLI::App *cmd, Args &a)
{
    cmd->add_option("setup", a.input, "a setup program built by quorvel")->required();
    cmd->add_option("-d,--dir", a.dir, "the folder to write the packaged files into");
    cmd->add_option("--icon", a.output, "write setup.exe's own icon into this .ico file");
    add_code_page(cmd, a);
}

int run_extract(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> file;
    if (int rc = load_for_display(a, &file, ctx))
        return rc;
    std::string why;
    if (a.dir.empty() && a.output.empty()) {
        ctx.err << "quorvel: extract needs -d DIR (the packaged files), --icon FILE (setup's icon), or both\n";
        return 2;
    }
    if (!a.dir.empty() && !extract_package(file, a.dir, a.code_page, ctx.out, &why)) {
        ctx.err << "quorvel: " << printable(a.input + ": " + refusal(file, a.code_page, why)) << "\n";
        return 1;
    }
    if (!a.output.empty()) {
        std::vector<std::uint8_t> ico;
        Decoded decoded;
        if (!decode_package(file, &decoded, &why) || !icon_file(file, &ico, &why)) {
            ctx.err << "quorvel: " << printable(a.input + ": " + refusal(file, a.code_page, why)) << "\n";
            return 1;
        }
        if (!write_file_atomic(a.output, ico.data(), ico.size(), false, &why)) {
            ctx.err << "quorvel: " << why << "\n";
            return 1;
        }
        ctx.out << "wrote " << a.output << " (" << ico.size() << " bytes)\n";
    }
    return 0;
}

// ---- log ----

void setup_log(CLI::App *cmd, Args &a)
{
    cmd->add_option("uninstaller", a.input, "an installed Uninstall.exe (the uninstaller with its log)")->required();
    cmd->add_flag("--json", a.json, "print JSON instead of text");
    add_code_page(cmd, a);
}

int run_log(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> file;
    if (int rc = load_for_display(a, &file, ctx))
        return rc;
    std::string why;
    if (!print_uninstall_log(file, a.code_page, a.json, ctx.out, &why)) {
        ctx.err << "quorvel: " << printable(a.input + ": " + why) << "\n";
        return 1;
    }
    return 0;
}

// ---- stream ----

void setup_stream(CLI::App *cmd, Args &a)
{
    cmd->require_subcommand(1);
    CLI::App *c = cmd->add_subcommand("compress", "compress IN into the bare stream OUT (no CRC, no size)");
    c->add_option("in", a.input, "the file to compress")->required();
    c->add_option("out", a.output, "the stream to write")->required();
    add_level(c, a);
    CLI::App *d = cmd->add_subcommand(
        "decompress", "decode the bare stream IN into OUT with setup's own decoder");
    d->add_option("in", a.input, "the stream")->required();
    d->add_option("out", a.output, "the file to write")->required();
    d->add_option("--size", a.size,
                  "the decoded size: the stream must decode to exactly this many bytes. Without it the output "
                  "buffer starts at 1 MiB and doubles until the stream fits, up to 1 GiB");
}

int stream_compress(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> in;
    if (!load(a.input, &in, ctx))
        return 1;
    if (in.empty()) {
        ctx.err << "quorvel: " << a.input << ": is empty; the stream always carries at least one byte\n";
        return 1;
    }
    lz::Options o;
    o.level = a.level;
    o.threads = a.threads;
    Progress progress(ctx, "compressing");
    o.progress = progress.callback();
    std::vector<std::uint8_t> out;
    try {
        out = lz::compress(in.data(), in.size(), o);
    } catch (const std::exception &e) {
        progress.finish();
        ctx.err << "quorvel: " << a.input << ": " << e.what() << "\n";
        return 1;
    }
    progress.finish();
    std::string why;
    if (!write_file_atomic(a.output, out.data(), out.size(), false, &why)) {
        ctx.err << "quorvel: " << printable(why) << "\n";
        return 1;
    }
    ctx.out << a.input << ": " << in.size() << " -> " << out.size() << " bytes (" << percent(out.size(), in.size())
            << ")\n";
    return 0;
}

int stream_decompress(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> in;
    if (!load(a.input, &in, ctx))
        return 1;
    if (in.size() > 0xFFFFFFFFu) {
        ctx.err << "quorvel: " << a.input << ": larger than 4 GiB\n";
        return 1;
    }
    // The decoder reports every overflow of its buffer as damage, so without a known
    // size a larger buffer is tried until the stream fits or the limit is reached.
    std::uint64_t limit = a.size ? a.size : kMaxImageSize;
    if (limit > kMaxImageSize) {
        ctx.err << "quorvel: --size " << a.size << " is more than " << kMaxImageSize << " bytes\n";
        return 1;
    }
    std::uint64_t capacity = a.size ? a.size : std::min<std::uint64_t>(1u << 20, limit);
    int n = UNPACK_DAMAGED;
    std::unique_ptr<std::uint8_t[]> buf;
    for (;;) {
        buf.reset(new std::uint8_t[capacity]);
        n = unpack(in.data(), (unsigned)in.size(), buf.get(), (unsigned)capacity);
        if (n != UNPACK_DAMAGED || capacity >= limit)
            break;
        capacity = std::min(capacity * 2, limit);
    }
    if (n == UNPACK_DAMAGED) {
        ctx.err << "quorvel: " << a.input << ": the stream is damaged"
                << (a.size ? " or decodes to more than --size" : " or decodes to more than 1 GiB") << "\n";
        return 1;
    }
    if (a.size && (std::uint64_t)n != a.size) {
        ctx.err << "quorvel: " << a.input << ": the stream decodes to " << n << " bytes, not --size " << a.size << "\n";
        return 1;
    }
    std::string why;
    if (!write_file_atomic(a.output, buf.get(), (std::size_t)n, false, &why)) {
        ctx.err << "quorvel: " << printable(why) << "\n";
        return 1;
    }
    ctx.out << a.input << ": " << in.size() << " -> " << n << " bytes\n";
    return 0;
}

int run_stream(const Args &, Context &) { return 0; }  // the subcommands below do the work

// ---- new ----

void setup_new(CLI::App *cmd, Args &a)
{
    cmd->add_option("dir", a.dir, "the folder to write the project into (new, or empty)")->required();
    cmd->add_option("--name", a.name, "the product's name (default: the folder's name)");
}

int run_new(const Args &a, Context &ctx)
{
    std::vector<std::filesystem::path> written;
    std::string why;
    if (!write_starter(a.dir, a.name, &written, &why)) {
        ctx.err << "quorvel: " << why << "\n";
        return 1;
    }
    for (const auto &f : written)
        ctx.out << "  wrote " << f.string() << "\n";
    std::filesystem::path project = std::filesystem::path(a.dir) / "quorvel.toml";
    ctx.out << "Next: edit " << project.string() << " and put your program's files into "
            << (std::filesystem::path(a.dir) / "payload").string() << "/, then\n"
            << "  quorvel build " << project.string() << " -o " << (std::filesystem::path(a.dir) / "build" / "setup.exe").string()
            << "\n  quorvel run " << (std::filesystem::path(a.dir) / "build" / "setup.exe").string() << "\n";
    return 0;
}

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
    std::vector<std::pair<CLI::App *, const Command *>> subs;
    for (const Command &c : kCommands) {
        CLI::App *sub = app.add_subcommand(c.name, c.help);
        c.setup(sub, a);
        subs.emplace_back(sub, &c);
    }
    std::vector<std::string> args = expand_shorthands(argc, argv);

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
