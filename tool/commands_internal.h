// What the files of the command line share: the options that every command binds, the
// helpers that several commands use, and each command's option setup and action. Only the
// commands*.cc files include it; the rest of the tool sees commands.h.
#ifndef QUORVEL_TOOL_COMMANDS_INTERNAL_H
#define QUORVEL_TOOL_COMMANDS_INTERNAL_H

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tool/commands.h"
#include "tool/progress.h"
#include "tool/run.h"

namespace quorvel {
namespace commands {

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

inline constexpr char kLevelFooter[] =
    "Compression level: -1 (fastest: greedy parse) .. -9 (smallest: optimal parse; the default), "
    "or --level N.\n";

// --level and --threads, for the commands that compress.
void add_level(CLI::App *cmd, Args &a);
void add_code_page(CLI::App *cmd, Args &a);
// Says `why` on ctx.err as the tool's refusal, with its bytes made printable (file names
// on Linux may be any bytes); returns the exit code 1.
int fail(Context &ctx, const std::string &why);
// Reads `path`; false after saying why on ctx.err.
bool load(const std::string &path, std::vector<std::uint8_t> *bytes, Context &ctx);
std::string percent(std::uint64_t part, std::uint64_t whole);  // "12.5 %"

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

// Each command: the setup binds its options to Args, the run does the work (commands.cc
// holds the table that pairs them with their names).
void setup_build(CLI::App *cmd, Args &a);
int run_build(const Args &a, Context &ctx);
void setup_inspect(CLI::App *cmd, Args &a);
int run_inspect(const Args &a, Context &ctx);
void setup_verify(CLI::App *cmd, Args &a);
int run_verify(const Args &a, Context &ctx);
void setup_extract(CLI::App *cmd, Args &a);
int run_extract(const Args &a, Context &ctx);
void setup_log(CLI::App *cmd, Args &a);
int run_log(const Args &a, Context &ctx);
void setup_stream(CLI::App *cmd, Args &a);
int run_stream(const Args &a, Context &ctx);
int stream_compress(const Args &a, Context &ctx);
int stream_decompress(const Args &a, Context &ctx);
void setup_new(CLI::App *cmd, Args &a);
int run_new(const Args &a, Context &ctx);

}  // namespace commands
}  // namespace quorvel

#endif
