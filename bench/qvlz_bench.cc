// Benchmark of the stream encoder on the corpus: size against the best known parser of our
// format (the reference table's last column) and apultra's aPLib size, time against xz -9e
// and gzip -9 on the same file in the same run, the fastest level against the default one
// (on each file and on incompressible bytes), peak memory, and the speed of the stub's own
// decoder against memcpy.
//
//   qvlz_bench [--corpus DIR] [--runs N] [--level L] [--threads T]    the table
//   qvlz_bench --compress IN OUT [--level L] [--threads T]              one compression (the child)
//
// T = 0 (the default) uses every processor; the output is the same for any T.
//
// Each compression runs in a child process, as xz and gzip do, so that its wall time
// includes the same start-up and its peak resident size is its own.
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "lz.h"
#include "setup/startup/unpack.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// The goal for the corpus total: 0.2 % under the best known parser of our format (and no
// file above it).
constexpr double kGoalRatioToReference = 0.998;
// Incompressible input for the level comparison: random bytes of a fixed seed.
constexpr std::size_t kRandomBytes = std::size_t{4} << 20;
// Decoding is timed over repeated runs lasting at least this long, to rise above the
// clock's resolution on the small files.
constexpr double kMinDecodeSeconds = 0.2;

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

template <class F>
double throughput_mb_s(std::size_t bytes, F &&once)
{
    std::size_t rounds = 0;
    auto start = Clock::now();
    double elapsed = 0;
    do {
        once();
        ++rounds;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < kMinDecodeSeconds);
    return static_cast<double>(bytes) * rounds / elapsed / 1e6;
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
    double unpack_mb_s = 0, memcpy_mb_s = 0;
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

int bench(const std::string &corpus, int runs, int level, unsigned threads)
{
    const std::vector<Reference> refs = read_reference(corpus + "/REFERENCE.md");
    const std::string self = self_path();
    const std::string stream_path = temp_dir() + "/qvlz_bench." + std::to_string(getpid()) + ".lz";
    std::vector<Row> rows;
    std::printf("level %d against level 1, %u threads (0: one per processor), median of %d runs per tool; "
                "times are wall-clock seconds of one process; \"parser\" is the best known parser of our "
                "format\n\n",
                level, threads, runs);
    std::printf("%-22s %10s %9s %9s %7s %9s | %7s %7s %7s %6s %6s | %7s %6s | %7s %6s | %8s %8s %5s\n", "file",
                "bytes", "ours", "parser", "/parser", "apultra", "ours s", "xz s", "gzip s", "/xz", "/gzip",
                "-1 s", "-1/-9", "peak MB", "B/byte", "unpack", "memcpy", "/cpy");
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
        Bytes out(input.size());
        int n = unpack(stream.data(), static_cast<unsigned>(stream.size()), out.data(),
                       static_cast<unsigned>(out.size()));
        row.decoded = n == static_cast<int>(input.size()) && out == input;
        row.unpack_mb_s = throughput_mb_s(out.size(), [&] {
            unpack(stream.data(), static_cast<unsigned>(stream.size()), out.data(),
                   static_cast<unsigned>(out.size()));
        });
        Bytes copy(input.size());
        row.memcpy_mb_s = throughput_mb_s(copy.size(), [&] {
            std::memcpy(copy.data(), out.data(), out.size());
            asm volatile("" : : "r"(copy.data()) : "memory");  // keep the copy
        });
        const double per_byte = row.rss_kb * 1024.0 / static_cast<double>(input.size());
        std::printf("%-22s %10zu %9zu %9zu %7.4f %9zu | %7.3f %7.3f %7.3f %6.2f %6.2f | %7.3f %6.2f | %7.1f %6.1f | "
                    "%8.0f %8.0f %5.2f%s\n",
                    ref.name.c_str(), input.size(), row.ours, ref.parser,
                    static_cast<double>(row.ours) / static_cast<double>(ref.parser), ref.apultra, row.ours_s,
                    row.xz_s, row.gzip_s, row.ours_s / row.xz_s, row.ours_s / row.gzip_s, row.fast_s,
                    row.fast_s / row.ours_s, row.rss_kb / 1024.0, per_byte, row.unpack_mb_s, row.memcpy_mb_s,
                    row.unpack_mb_s / row.memcpy_mb_s, row.decoded ? "" : "  DECODE FAILED");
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
    return all_decoded ? 0 : 1;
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
            } else {
                std::fprintf(stderr, "usage: qvlz_bench [--corpus DIR] [--runs N] [--level 1..9] [--threads T]\n");
                return 2;
            }
        }
        if (!compress_in.empty())
            return compress_one(compress_in, compress_out, level, threads);
        return bench(corpus, runs, level, threads);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "qvlz_bench: %s\n", e.what());
        return 1;
    }
}
