// Benchmark of the stream encoder on the corpus: size against the best known parser of our
// format (the reference table's last column) and apultra's aPLib size, time against xz -9e
// and gzip -9 on the same file in the same run, the fastest level against the default one
// (on each file and on incompressible bytes), peak memory; then the speed of the stub's
// decoder, compiled as setup compiles it, on each stream.
//
//   qvlz_bench [--corpus DIR] [--runs N] [--level L] [--threads T]    both tables
//   qvlz_bench --decoder [--corpus DIR] [--level L]                     the decoder's table only
//   qvlz_bench --compress IN OUT [--level L] [--threads T]              one compression (the child)
//
// T = 0 (the default) uses every processor; the output is the same for any T.
//
// Each compression runs in a child process, as xz and gzip do, so that its wall time
// includes the same start-up and its peak resident size is its own.
//
// The decoder is timed against a yardstick decoding the same stream, in turn, pair by pair:
// by default the plain reading of the stream (tests/support/plain_unpack.h, one bit and
// one byte at a time, every read tested) compiled with the same flags. With
// QV_REFERENCE_DECODER=LIB.so (or --reference LIB.so) the yardstick is that shared
// object's
//   extern "C" int reference_unpack(const unsigned char *src, unsigned src_len,
//                                   unsigned char *dst, unsigned dst_capacity);
// with unpack()'s contract: a decoder built outside this tree, such as another format's
// reference decoder adapted to this stream. It must give every stream's bytes back.
#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lz.h"
#include "setup/startup/unpack.h"

// unpack() as setup compiles it, and the plain reading, from objects of their own (see
// bench/CMakeLists.txt).
int unpack_at_stub_flags(const unsigned char *src, unsigned src_len, unsigned char *dst, unsigned dst_capacity);
int plain_unpack_at_stub_flags(const unsigned char *src, unsigned src_len, unsigned char *dst,
                               unsigned dst_capacity);

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The goal for the corpus total: 0.2 % under the best known parser of our format (and no
// file above it).
constexpr double kGoalRatioToReference = 0.998;
// Incompressible input for the level comparison: random bytes of a fixed seed.
constexpr std::size_t kRandomBytes = std::size_t{4} << 20;
// A decoder's sample: repeated decodes of one stream lasting at least this long, to rise
// above the clock's resolution on the small files; the decoder and its yardstick take
// turns for this many pairs, of which the median ratio is taken.
constexpr double kDecodeSampleSeconds = 0.01;
constexpr int kDecodePairs = 15;

using Decoder = int (*)(const unsigned char *, unsigned, unsigned char *, unsigned);

struct Yardstick {
    std::string name;
    Decoder decode = nullptr;
};

struct Reference {
    std::string name;
    std::size_t bytes = 0;
    std::size_t apultra = 0;
    std::size_t parser = 0;  // the best known parser of our format
};

struct ChildResult {
    double seconds = 0;
    long max_rss_kb = 0;
    bool ok = false;
};

Bytes read_file(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    if (!f)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

std::size_t parse_number(const std::string &cell)
{
    std::string digits;
    for (char c : cell)
        if (c >= '0' && c <= '9')
            digits += c;
    return digits.empty() ? 0 : std::stoull(digits);
}

// The corpus's reference table (REFERENCE.md): | file | bytes | apultra | gzip | xz |
// best known parser of our format |.
std::vector<Reference> read_reference(const std::string &path)
{
    std::ifstream f(path);
    if (!f)
        throw std::runtime_error("cannot read " + path +
                                 " (the corpus's reference sizes): the corpus is the shared/corpus folder "
                                 "beside the checkout; give another with --corpus DIR or configure with "
                                 "-DQV_CORPUS_DIR=DIR");
    std::vector<Reference> refs;
    std::string line;
    while (std::getline(f, line)) {
        if (line.rfind("| ", 0) != 0 || line.find("---") != std::string::npos)
            continue;
        std::vector<std::string> cells;
        std::stringstream ss(line);
        std::string cell;
        while (std::getline(ss, cell, '|'))
            cells.push_back(cell);
        // "", name, bytes, apultra, gzip, xz, parser
        if (cells.size() < 7)
            continue;
        std::string name = cells[1];
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name == "file" || name.find("total") != std::string::npos)
            continue;
        refs.push_back({name, parse_number(cells[2]), parse_number(cells[3]), parse_number(cells[6])});
    }
    if (refs.empty())
        throw std::runtime_error(path + " holds no reference table");
    return refs;
}

// Runs argv with stdin from `in` (or /dev/null) and stdout to `out` (or /dev/null).
ChildResult run_child(const std::vector<std::string> &argv, const std::string &in = "",
                      const std::string &out = "")
{
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork failed");
    if (pid == 0) {
        int fd_in = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        int fd_out = open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd_in < 0 || fd_out < 0)
            _exit(126);
        dup2(fd_in, 0);
        dup2(fd_out, 1);
        execvp(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    ChildResult r;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.max_rss_kb = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Seconds for `reps` decodes of `stream` into `out`.
double decode_seconds(Decoder d, const Bytes &stream, Bytes &out, unsigned reps)
{
    auto start = Clock::now();
    for (unsigned i = 0; i < reps; ++i) {
        d(stream.data(), static_cast<unsigned>(stream.size()), out.data(), static_cast<unsigned>(out.size()));
        asm volatile("" : : "r"(out.data()) : "memory");  // keep every decode
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct DecoderSpeed {
    double mb_s = 0, yardstick_mb_s = 0, ratio = 0;  // ratio: speed over the yardstick's
};

// The decoder and the yardstick in turn on the same stream; a drift of the machine's speed
// moves both samples of a pair alike.
DecoderSpeed time_decoders(Decoder d, Decoder yardstick, const Bytes &stream, std::size_t size)
{
    Bytes out(size);
    const double once = std::max(decode_seconds(yardstick, stream, out, 1), 1e-7);
    const unsigned reps = static_cast<unsigned>(std::max(1.0, kDecodeSampleSeconds / once));
    std::vector<double> ours, theirs, ratios;
    for (int i = 0; i < kDecodePairs; ++i) {
        ours.push_back(decode_seconds(d, stream, out, reps));
        theirs.push_back(decode_seconds(yardstick, stream, out, reps));
        ratios.push_back(theirs.back() / ours.back());
    }
    const double bytes = static_cast<double>(size) * reps;
    return {bytes / median(ours) / 1e6, bytes / median(theirs) / 1e6, median(ratios)};
}

bool decodes_to(Decoder d, const Bytes &stream, const Bytes &input)
{
    Bytes out(input.size() + 1);  // one spare byte: a stream that writes too much is caught
    int n = d(stream.data(), static_cast<unsigned>(stream.size()), out.data(), static_cast<unsigned>(out.size()));
    out.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
    return out == input;
}

Yardstick load_yardstick(const std::string &reference)
{
    if (reference.empty())
        return {"the plain reading, same flags", plain_unpack_at_stub_flags};
    void *lib = dlopen(reference.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib)
        throw std::runtime_error("cannot load the reference decoder " + reference + ": " + dlerror());
    void *f = dlsym(lib, "reference_unpack");
    if (!f)
        throw std::runtime_error(reference + " has no extern \"C\" reference_unpack (unpack()'s signature)");
    return {reference, reinterpret_cast<Decoder>(f)};
}

// A corpus file and its stream.
struct Coded {
    std::string name;
    Bytes input, stream;
};

// The decoder's table: MB/s of output for the stub's decoder and for the yardstick.
bool decoder_table(const std::vector<Coded> &files, const Yardstick &yardstick)
{
    std::printf("\nthe stub's decoder as setup compiles it (%s), against %s: MB/s of output, median of %d "
                "pairs taken in turn\n\n",
                QV_DECODER_FLAGS_TEXT, yardstick.name.c_str(), kDecodePairs);
    std::printf("%-22s %10s %9s | %8s %9s %6s\n", "file", "bytes", "stream", "unpack", "yardstick", "ratio");
    bool all = true;
    std::vector<double> log_ratios;
    for (const auto &[name, input, stream] : files) {
        const bool ours_ok = decodes_to(unpack_at_stub_flags, stream, input);
        const bool theirs_ok = decodes_to(yardstick.decode, stream, input);
        all = all && ours_ok;
        if (!ours_ok || !theirs_ok) {
            std::printf("%-22s %10zu %9zu | %s\n", name.c_str(), input.size(), stream.size(),
                        ours_ok ? "the yardstick does not decode it" : "DECODE FAILED");
            continue;
        }
        const DecoderSpeed s = time_decoders(unpack_at_stub_flags, yardstick.decode, stream, input.size());
        log_ratios.push_back(std::log(s.ratio));
        std::printf("%-22s %10zu %9zu | %8.0f %9.0f %6.2f\n", name.c_str(), input.size(), stream.size(), s.mb_s,
                    s.yardstick_mb_s, s.ratio);
        std::fflush(stdout);
    }
    if (!log_ratios.empty()) {
        double sum = 0;
        for (double l : log_ratios)
            sum += l;
        std::printf("%-22s %10s %9s | %8s %9s %6.2f  (geometric mean)\n", "all", "", "", "", "",
                    std::exp(sum / static_cast<double>(log_ratios.size())));
    }
    std::printf("every stream decoded by the stub's decoder at its own flags: %s\n", all ? "yes" : "NO");
    return all;
}

int compress_one(const std::string &in_path, const std::string &out_path, int level, unsigned threads)
{
    Bytes in = read_file(in_path);
    quorvel::lz::Options o;
    o.level = level;
    o.threads = threads;
    Bytes out = quorvel::lz::compress(in.data(), in.size(), o);
    std::ofstream f(out_path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(out.data()), static_cast<std::streamsize>(out.size()));
    return f ? 0 : 1;
}

std::string self_path()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        throw std::runtime_error("cannot find the benchmark's own path");
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string temp_dir()
{
    const char *t = std::getenv("TMPDIR");
    return t && *t ? t : "/tmp";
}

struct Row {
    Reference ref;
    std::size_t ours = 0;
    double ours_s = 0, xz_s = 0, gzip_s = 0, fast_s = 0;
    long rss_kb = 0;
    bool decoded = false;
};

// Median wall time of our encoder on `path` at `level`, and its largest peak.
ChildResult time_ours(const std::string &self, const std::string &path, const std::string &out, int level,
                      unsigned threads, int runs)
{
    std::vector<double> seconds;
    ChildResult worst;
    for (int i = 0; i < runs; ++i) {
        ChildResult r = run_child({self, "--compress", path, out, "--level", std::to_string(level), "--threads",
                                   std::to_string(threads)});
        if (!r.ok)
            throw std::runtime_error("compressing " + path + " at level " + std::to_string(level) + " failed");
        seconds.push_back(r.seconds);
        worst.max_rss_kb = std::max(worst.max_rss_kb, r.max_rss_kb);
    }
    worst.seconds = median(seconds);
    worst.ok = true;
    return worst;
}

int bench(const std::string &corpus, int runs, int level, unsigned threads, const Yardstick &yardstick)
{
    const std::vector<Reference> refs = read_reference(corpus + "/REFERENCE.md");
    const std::string self = self_path();
    const std::string stream_path = temp_dir() + "/qvlz_bench." + std::to_string(getpid()) + ".lz";
    std::vector<Row> rows;
    std::vector<Coded> files;
    std::printf("level %d against level 1, %u threads (0: one per processor), median of %d runs per tool; "
                "times are wall-clock seconds of one process; \"parser\" is the best known parser of our "
                "format\n\n",
                level, threads, runs);
    std::printf("%-22s %10s %9s %9s %7s %9s | %7s %7s %7s %6s %6s | %7s %6s | %7s %6s\n", "file", "bytes", "ours",
                "parser", "/parser", "apultra", "ours s", "xz s", "gzip s", "/xz", "/gzip", "-1 s", "-1/-9",
                "peak MB", "B/byte");
    for (const Reference &ref : refs) {
        const std::string path = corpus + "/" + ref.name;
        Row row;
        row.ref = ref;
        std::vector<double> xz, gz;
        for (int i = 0; i < runs; ++i) {
            xz.push_back(run_child({"xz", "-9e", "-c"}, path).seconds);
            gz.push_back(run_child({"gzip", "-9", "-c"}, path).seconds);
        }
        row.fast_s = time_ours(self, path, stream_path, 1, threads, runs).seconds;
        const ChildResult ours = time_ours(self, path, stream_path, level, threads, runs);
        row.ours_s = ours.seconds;
        row.rss_kb = ours.max_rss_kb;
        row.xz_s = median(xz);
        row.gzip_s = median(gz);
        const Bytes input = read_file(path);
        const Bytes stream = read_file(stream_path);
        row.ours = stream.size();
        row.decoded = decodes_to(unpack, stream, input);
        files.push_back({ref.name, input, stream});
        const double per_byte = row.rss_kb * 1024.0 / static_cast<double>(input.size());
        std::printf("%-22s %10zu %9zu %9zu %7.4f %9zu | %7.3f %7.3f %7.3f %6.2f %6.2f | %7.3f %6.2f | %7.1f %6.1f%s\n",
                    ref.name.c_str(), input.size(), row.ours, ref.parser,
                    static_cast<double>(row.ours) / static_cast<double>(ref.parser), ref.apultra, row.ours_s,
                    row.xz_s, row.gzip_s, row.ours_s / row.xz_s, row.ours_s / row.gzip_s, row.fast_s,
                    row.fast_s / row.ours_s, row.rss_kb / 1024.0, per_byte, row.decoded ? "" : "  DECODE FAILED");
        std::fflush(stdout);
        rows.push_back(row);
    }

    std::size_t bytes = 0, ours = 0, parser = 0, apultra = 0, not_above = 0, faster = 0, fast_first = 0;
    double ours_s = 0, xz_s = 0, gzip_s = 0, fast_s = 0;
    bool all_decoded = true;
    for (const Row &r : rows) {
        bytes += r.ref.bytes;
        ours += r.ours;
        parser += r.ref.parser;
        apultra += r.ref.apultra;
        ours_s += r.ours_s;
        xz_s += r.xz_s;
        gzip_s += r.gzip_s;
        fast_s += r.fast_s;
        not_above += r.ours <= r.ref.parser;
        faster += r.ours_s <= r.xz_s;
        fast_first += r.fast_s < r.ours_s;
        all_decoded = all_decoded && r.decoded;
    }
    std::printf("%-22s %10zu %9zu %9zu %7.4f %9zu | %7.3f %7.3f %7.3f %6.2f %6.2f | %7.3f %6.2f |\n\n", "total",
                bytes, ours, parser, static_cast<double>(ours) / static_cast<double>(parser), apultra, ours_s, xz_s,
                gzip_s, ours_s / xz_s, ours_s / gzip_s, fast_s, fast_s / ours_s);

    // Incompressible input: the fastest level must stay the fastest where nothing matches.
    const std::string random_path = temp_dir() + "/qvlz_bench." + std::to_string(getpid()) + ".random";
    {
        std::mt19937_64 rng(1);
        Bytes random(kRandomBytes);
        for (auto &b : random)
            b = static_cast<std::uint8_t>(rng() >> 56);
        std::ofstream f(random_path, std::ios::binary);
        f.write(reinterpret_cast<const char *>(random.data()), static_cast<std::streamsize>(random.size()));
    }
    const double random_fast = time_ours(self, random_path, stream_path, 1, threads, runs).seconds;
    const double random_level = time_ours(self, random_path, stream_path, level, threads, runs).seconds;
    std::vector<double> random_xz;
    for (int i = 0; i < runs; ++i)
        random_xz.push_back(run_child({"xz", "-9e", "-c"}, random_path).seconds);
    std::remove(random_path.c_str());
    std::remove(stream_path.c_str());

    const std::size_t goal = static_cast<std::size_t>(static_cast<double>(parser) * kGoalRatioToReference);
    std::printf("goal total <= %zu (%.3f x the best known parser): %s (%+lld bytes)\n", goal,
                kGoalRatioToReference, ours <= goal ? "met" : "missed",
                static_cast<long long>(ours) - static_cast<long long>(goal));
    std::printf("files no larger than the best known parser's: %zu of %zu\n", not_above, rows.size());
    std::printf("files compressed no slower than xz -9e: %zu of %zu\n", faster, rows.size());
    std::printf("files where level 1 is faster than level %d: %zu of %zu\n", level, fast_first, rows.size());
    std::printf("%zu MiB of random bytes: level 1 %.3f s, level %d %.3f s (%.2f x), xz -9e %.3f s\n",
                kRandomBytes >> 20, random_fast, level, random_level, random_fast / random_level, median(random_xz));
    std::printf("every stream decoded by the stub's unpack to its input: %s\n", all_decoded ? "yes" : "NO");
    const bool stub_decoded = decoder_table(files, yardstick);
    return all_decoded && stub_decoded ? 0 : 1;
}

// The decoder's table alone, on streams compressed here at `level`.
int bench_decoder(const std::string &corpus, int level, const Yardstick &yardstick)
{
    std::vector<Coded> files;
    quorvel::lz::Options o;
    o.level = level;
    for (const Reference &ref : read_reference(corpus + "/REFERENCE.md")) {
        Bytes input = read_file(corpus + "/" + ref.name);
        Bytes stream = quorvel::lz::compress(input.data(), input.size(), o);
        files.push_back({ref.name, std::move(input), std::move(stream)});
    }
    return decoder_table(files, yardstick) ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    quorvel::lz::give_back_freed_memory();  // as the tool does
    try {
        std::string corpus = QV_CORPUS_DIR;
        int runs = 5, level = 9;
        unsigned threads = 0;
        std::string compress_in, compress_out;
        bool decoder_only = false;
        const char *env_reference = std::getenv("QV_REFERENCE_DECODER");
        std::string reference = env_reference ? env_reference : "";
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (a == "--compress" && i + 2 < argc) {
                compress_in = argv[i + 1];
                compress_out = argv[i + 2];
                i += 2;
            } else if (a == "--threads" && i + 1 < argc) {
                threads = static_cast<unsigned>(std::max(0, std::atoi(argv[++i])));
            } else if (a == "--corpus" && i + 1 < argc) {
                corpus = argv[++i];
            } else if (a == "--runs" && i + 1 < argc) {
                runs = std::max(1, std::atoi(argv[++i]));
            } else if (a == "--level" && i + 1 < argc) {
                level = std::atoi(argv[++i]);
            } else if (a == "--decoder") {
                decoder_only = true;
            } else if (a == "--reference" && i + 1 < argc) {
                reference = argv[++i];
            } else {
                std::fprintf(stderr, "usage: qvlz_bench [--corpus DIR] [--runs N] [--level 1..9] [--threads T] "
                                     "[--decoder] [--reference LIB.so]\n");
                return 2;
            }
        }
        if (!compress_in.empty())
            return compress_one(compress_in, compress_out, level, threads);
        const Yardstick yardstick = load_yardstick(reference);
        if (decoder_only)
            return bench_decoder(corpus, level, yardstick);
        return bench(corpus, runs, level, threads, yardstick);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qvlz_bench: %s\n", e.what());
        return 1;
    }
}
