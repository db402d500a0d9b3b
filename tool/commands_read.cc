// The commands that read what quorvel wrote: inspect, verify and extract read a setup
// program, log an installed Uninstall.exe.
#include <cstdio>
#include <string>
#include <vector>

#include "tool/commands_internal.h"
#include "tool/container.h"
#include "tool/extract.h"
#include "tool/file_kind.h"
#include "tool/files.h"
#include "tool/icon.h"
#include "tool/inspect.h"
#include "tool/log_view.h"
#include "tool/text.h"

namespace quorvel {
namespace commands {
namespace {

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

// Why a file was not read as a setup program: what it is instead when its shape tells, so
// that an Uninstall.exe or another program is not reported as a damaged package.
std::string refusal(const std::vector<std::uint8_t> &file, int code_page, const std::string &why)
{
    std::string other = why_not_setup_program(file, code_page);
    return other.empty() ? why : other;
}

// The refusal of a command that prints what a setup program holds; the exit code 1.
int refused(const Args &a, const std::vector<std::uint8_t> &file, const std::string &why, Context &ctx)
{
    return fail(ctx, a.input + ": " + refusal(file, a.code_page, why));
}

}  // namespace

// ---- inspect, verify ----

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
    if (!read_package_info(file, a.code_page, &info, &why))
        return refused(a, file, why, ctx);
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
    if (!a.dir.empty() && !extract_package(file, a.dir, a.code_page, ctx.out, &why))
        return refused(a, file, why, ctx);
    if (!a.output.empty()) {
        std::vector<std::uint8_t> ico;
        Decoded decoded;
        if (!decode_package(file, &decoded, &why) || !icon_file(file, &ico, &why))
            return refused(a, file, why, ctx);
        if (!write_file_atomic(a.output, ico.data(), ico.size(), false, &why))
            return fail(ctx, why);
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
    if (!print_uninstall_log(file, a.code_page, a.json, ctx.out, &why))
        return fail(ctx, a.input + ": " + why);
    return 0;
}

}  // namespace commands
}  // namespace quorvel
