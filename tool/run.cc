/*
 * Runs a setup program under Wine by way of a shell script, the harness. run_setup first checks
 * what the run needs, from the setup file to the harness, and stops at the first thing that is
 * lacking; only then does it start bash and wait for it. The options reach the script as QV_RUN_
 * environment variables, and the setup program's path as its argument. The option parser admits
 * only version names that wine_version_name knows, which run_setup relies on when it looks the
 * name up again. The result is 0 only when the script exits with 0, otherwise 1.
 */
#include "tool/run.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tool/commands.h"

// POSIX leaves this declaration to the program. It has to stand outside the namespaces, where it
// names the C library's variable.
extern char **environ;

namespace quorvel {
namespace {

// The versions that --windows takes, as Wine's winecfg -v names them.
struct WindowsVersion {
    // What the user types after --windows; the field below is what Wine calls the same version.
    const char *name;
    const char *wine;
};
// The order here is the order in the help text and in the message for an unknown version.
const WindowsVersion kWindowsVersions[] = {
    {"95", "win95"}, {"98", "win98"}, {"me", "winme"},     {"nt4", "nt40"},       {"2000", "win2k"},
    {"xp", "winxp"}, {"2003", "win2003"}, {"vista", "vista"}, {"2008", "win2008"}, {"7", "win7"},
};

std::string version_list()
{
    std::string s;
    for (const WindowsVersion &v : kWindowsVersions)
        s += (s.empty() ? "" : ", ") + std::string(v.name);
    return s;
}

// stat follows symbolic links, so a link to a regular file counts, while a folder or a dangling
// link does not.
bool is_file(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A program on PATH, as the shell would find it.
bool on_path(const std::string &name)
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    for (;;) {
        // An empty piece of PATH means the current folder: "/usr/bin::/bin" is searched as
        // /usr/bin, then ".", then /bin.
        std::size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string file = (dir.empty() ? "." : dir) + "/" + name;
        // A folder that may be entered passes the X_OK test as well, so the file type is checked
        // too.
        if (access(file.c_str(), X_OK) == 0 && is_file(file))
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

std::string self_path()
{
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0)
        return "";
    // readlink writes no closing NUL, so the length has to come from n.
    return std::string(buf.data(), (std::size_t)n);
}

// The harness: run/ beside the tool (the build tree), or share/quorvel/run of the prefix
// that the tool is installed in.
std::string find_harness(const std::string &tool, std::string *looked)
{
    // For /usr/local/bin/quorvel the two places are /usr/local/bin/run and
    // /usr/local/share/quorvel/run, tried in that order. Both are added to `looked` when neither
    // fits, for the caller's message.
    std::string dir = tool.substr(0, tool.rfind('/'));
    std::string parent = dir.substr(0, dir.rfind('/'));
    for (const std::string &d : {dir + "/run", parent + "/share/quorvel/run"}) {
        *looked += (looked->empty() ? "" : ", ") + d;
        // Both files have to be there; a folder with only one of them is passed over.
        if (is_file(d + "/run.sh") && is_file(d + "/driver.exe"))
            return d;
    }
    return "";
}

// What the harness needs on PATH, and where a Debian system gets it.
struct Needed {
    const char *program;
    // Put straight after "apt-get install" in the message, so it can name several packages and end
    // with a note.
    const char *package;
};
const Needed kNeeded[] = {
    {"wine", "wine wine32:i386 (after: dpkg --add-architecture i386 && apt-get update)"},
    {"wineserver", "wine wine32:i386"},
    {"wineboot", "wine wine32:i386"},
    {"Xvfb", "xvfb"},
    {"jq", "jq"},
    {"bash", "bash"},
    {"import", "imagemagick"},
};

}  // namespace

// An empty result means an unknown version; the option check tests for just that.
std::string wine_version_name(const std::string &windows)
{
    for (const WindowsVersion &v : kWindowsVersions)
        if (windows == v.name)
            return v.wine;
    return "";
}

void add_run_options(CLI::App *cmd, RunOptions &o)
{
    cmd->add_option("setup", o.setup, "the setup program to run")->required();
    // CLI11 takes an empty string from a check as approval and other text as the error to show.
    cmd->add_option("--windows", o.windows, "the Windows version that Wine reports: " + version_list())
        ->check([](const std::string &v) {
            return wine_version_name(v).empty() ? "not a version of --windows (" + version_list() + ")"
                                                : std::string();
        });
    cmd->add_option("--dir", o.dir, "a destination folder to type into the path box (default: the package's)");
    cmd->add_option("--screenshots", o.screenshots, "a folder for one PNG of each page");
    cmd->add_flag("--show", o.show,
                  "open the wizard on your display to click through yourself; the run watches, then reports "
                  "and uninstalls");
    cmd->add_flag("--keep", o.keep, "keep the prefix and print where it is");
    cmd->add_flag("--no-uninstall", o.no_uninstall, "stop after the installation");
    cmd->add_flag("--json", o.json, "print the report as JSON");
    cmd->footer(
        "Installs the setup program in a throwaway 32-bit Wine prefix that shares nothing with your home "
        "(its own HOME, Desktop, Documents and TEMP; no menu entries), walks the wizard with the default "
        "answers, prints what it installed, then runs the registered uninstall command, answers Yes and "
        "prints what was removed and what stayed. Exit 0 when all of it went; 1 with the reason otherwise.");
}

int run_setup(const RunOptions &o, Context &ctx)
{
    if (!is_file(o.setup)) {
        ctx.err << "quorvel: " << o.setup << ": no such file\n";
        return 1;
    }
    for (const Needed &n : kNeeded) {
        // import is needed only for taking screenshots, so a run without them does not ask for it.
        if (std::string(n.program) == "import" && o.screenshots.empty())
            continue;
        if (!on_path(n.program)) {
            ctx.err << "quorvel: run needs " << n.program << ", which is not installed. On Debian: sudo apt-get install "
                    << n.package << "; in a clone of Quorvel, make deps installs everything.\n";
            return 1;
        }
    }
    const char *display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as not set.
    if (o.show && (!display || !*display)) {
        ctx.err << "quorvel: --show needs a display, and DISPLAY is not set\n";
        return 1;
    }
    std::string tool = self_path(), looked;
    std::string harness = find_harness(tool, &looked);
    if (harness.empty()) {
        ctx.err << "quorvel: the harness of quorvel run is not installed beside the tool (looked in " << looked
                << "): build the tool with make, or install it with make install\n";
        return 1;
    }
    // A folder left from an earlier run is fine. mkdir makes only the last level, so a missing
    // parent folder ends in the message below.
    if (!o.screenshots.empty() && mkdir(o.screenshots.c_str(), 0777) != 0 && errno != EEXIST) {
        ctx.err << "quorvel: cannot make the folder " << o.screenshots << ": " << std::strerror(errno) << "\n";
        return 1;
    }

    // Variables with the QV_RUN_ prefix that the caller happens to have are dropped first.
    // Otherwise a name could occur twice, and which of the two the script sees would be left to
    // chance.
    std::vector<std::string> env;
    for (char **e = environ; *e; e++)
        if (std::strncmp(*e, "QV_RUN_", 7) != 0)
            env.push_back(*e);
    env.push_back("QV_RUN_TOOL=" + tool);
    env.push_back("QV_RUN_WINDOWS=" + wine_version_name(o.windows));
    env.push_back("QV_RUN_DIR=" + o.dir);
    env.push_back("QV_RUN_SHOTS=" + o.screenshots);
    env.push_back(std::string("QV_RUN_KEEP=") + (o.keep ? "1" : "0"));
    env.push_back(std::string("QV_RUN_SHOW=") + (o.show ? "1" : "0"));
    // Turned round: the option says what to leave out, the variable what to do.
    env.push_back(std::string("QV_RUN_UNINSTALL=") + (o.no_uninstall ? "0" : "1"));
    env.push_back(std::string("QV_RUN_JSON=") + (o.json ? "1" : "0"));
    // These pointers lead into the strings of env, so env must not grow or change from here until
    // the process is started. The null pointer at the end is how the list is closed.
    std::vector<char *> envp;
    for (std::string &s : env)
        envp.push_back(s.data());
    envp.push_back(nullptr);
    std::string script = harness + "/run.sh";
    // The path is an argument of its own and passes through no shell parsing here, so spaces in it
    // need no quotes.
    std::vector<std::string> args = {"bash", script, o.setup};
    std::vector<char *> argv;
    for (std::string &s : args)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // The harness writes its report to our stdout and its progress to our stderr.
    ctx.out.flush();
    // Text still held in our buffers would otherwise appear after the harness's output, which goes
    // straight to the same descriptors.
    ctx.err.flush();
    pid_t pid;
    // posix_spawnp returns the error number itself, so the message uses e and not errno. With no
    // file actions given, the child inherits our open streams.
    int e = posix_spawnp(&pid, "bash", nullptr, nullptr, argv.data(), envp.data());
    if (e != 0) {
        ctx.err << "quorvel: cannot start bash: " << std::strerror(e) << "\n";
        return 1;
    }
    int status = 0;
    // A signal can interrupt the wait while the harness is still running; that is no failure, so
    // the wait starts again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) {
            ctx.err << "quorvel: lost the harness: " << std::strerror(errno) << "\n";
            return 1;
        }
    // Other exit codes of the script are folded into 1, so callers see only 0 or 1.
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? 0 : 1;
    // waitpid was called without flags, so a child that did not exit by itself was ended by a
    // signal.
    ctx.err << "quorvel: the harness was stopped by signal " << WTERMSIG(status) << "\n";
    return 1;
}

}  // namespace quorvel
