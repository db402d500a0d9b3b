// quorvel stream: the bare stream of the codec, without the container around it.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lz.h"
#include "setup/startup/unpack.h"
#include "tool/commands_internal.h"
#include "tool/files.h"
#include "tool/limits.h"

namespace quorvel {
namespace commands {

void setup_stream(CLI::App *cmd, Args &a)
{
    // Exactly one subcommand has to follow, so the parser itself turns away a bare stream command,
    // and run_stream at the end of the file has nothing left to do.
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

// The input and the finished stream are both held whole in memory. OUT is first touched after
// lz::compress has returned, so a failure to read or compress leaves an existing OUT as it was.
int stream_compress(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> in;
    if (!load(a.input, &in, ctx))
        return 1;
    if (in.empty())
        return fail(ctx, a.input + ": is empty; the stream always carries at least one byte");
    lz::Options o;
    o.level = a.level;
    o.threads = a.threads;
    // Declared outside the try block because both ways out of it, the exception and the normal
    // end, call finish before any message or result line.
    Progress progress(ctx, "compressing");
    o.progress = progress.callback();
    std::vector<std::uint8_t> out;
    try {
        out = lz::compress(in.data(), in.size(), o);
    } catch (const std::exception &e) {
        progress.finish();
        return fail(ctx, a.input + ": " + e.what());
    }
    progress.finish();
    std::string why;
    if (!write_file_atomic(a.output, out.data(), out.size(), false, &why, false))
        return fail(ctx, why);
    ctx.out << a.input << ": " << in.size() << " -> " << out.size() << " bytes (" << percent(out.size(), in.size())
            << ")\n";
    return 0;
}

int stream_decompress(const Args &a, Context &ctx)
{
    std::vector<std::uint8_t> in;
    if (!load(a.input, &in, ctx))
        return 1;
    // unpack takes its input length as an unsigned, so a larger size would be cut by the cast in
    // the loop below.
    if (in.size() > 0xFFFFFFFFu)
        return fail(ctx, a.input + ": larger than 4 GiB");
    // The decoder reports every overflow of its buffer as damage, so without a known
    // size a larger buffer is tried until the stream fits or the limit is reached.
    std::uint64_t limit = a.size ? a.size : kMaxImageSize;
    // Only a given --size can get here: without one the limit is kMaxImageSize itself.
    if (limit > kMaxImageSize) {
        ctx.err << "quorvel: --size " << a.size << " is more than " << kMaxImageSize << " bytes\n";
        return 1;
    }
    // With --size the capacity equals the limit from the start, so the loop makes one pass.
    // Without it a stream of 3 MiB fails at 1 MiB and at 2 MiB and fits in the third pass at 4
    // MiB. A size of 0 counts as no size.
    std::uint64_t capacity = a.size ? a.size : std::min<std::uint64_t>(1u << 20, limit);
    int n = UNPACK_DAMAGED;
    std::unique_ptr<std::uint8_t[]> buf;
    for (;;) {
        // Each pass decodes from the first byte again into a fresh, uninitialised buffer; only the
        // n bytes that unpack reports are used afterwards.
        buf.reset(new std::uint8_t[capacity]);
        n = unpack(in.data(), (unsigned)in.size(), buf.get(), (unsigned)capacity);
        // Real damage gives the same result as a short buffer, so a damaged stream goes through
        // all the sizes up to the limit before it is reported.
        if (n != UNPACK_DAMAGED || capacity >= limit)
            break;
        capacity = std::min(capacity * 2, limit);
    }
    if (n == UNPACK_DAMAGED)
        return fail(ctx, a.input + ": the stream is damaged" +
                             (a.size ? " or decodes to more than --size" : " or decodes to more than 1 GiB"));
    // A stream longer than --size has already failed as damaged, since the buffer was exactly that
    // large. This catches the shorter ones: with --size 100 and a stream of 90 bytes, n is 90.
    if (a.size && (std::uint64_t)n != a.size)
        return fail(ctx, a.input + ": the stream decodes to " + std::to_string(n) + " bytes, not --size " +
                             std::to_string(a.size));
    std::string why;
    if (!write_file_atomic(a.output, buf.get(), (std::size_t)n, false, &why, false))
        return fail(ctx, why);
    ctx.out << a.input << ": " << in.size() << " -> " << n << " bytes\n";
    return 0;
}

int run_stream(const Args &, Context &) { return 0; }  // the subcommands below do the work

}  // namespace commands
}  // namespace quorvel
