#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "match_finder.h"

namespace quorvel::lz {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::size_t common(const Bytes &d, std::size_t a, std::size_t b)
{
    std::size_t n = 0;
    while (a + n < d.size() && d[a + n] == d[b + n])
        ++n;
    return n;
}

// For each length, the nearest earlier position sharing at least that many bytes; one
// entry per distance, longest first.
std::vector<Match> brute_force(const Bytes &d, std::size_t pos)
{
    std::vector<Match> out;
    std::size_t best = 0;
    for (std::size_t p = pos; p-- > 0;) {
        std::size_t len = common(d, pos, p);
        if (len > best) {
            out.insert(out.begin(), Match{static_cast<std::uint32_t>(len), static_cast<std::uint32_t>(pos - p)});
            best = len;
        }
    }
    return out;
}

void expect_same(const Bytes &d, const std::string &what)
{
    MatchFinder finder(d.data(), d.size());
    std::vector<Match> found(1024);
    for (std::size_t pos = 0; pos < d.size(); ++pos) {
        std::size_t n = finder.advance(found.data(), found.size());
        std::vector<Match> want = brute_force(d, pos);
        // Above the tree's lengths only the closest match keeps its real length; the
        // farther ones that are longer still are not told apart.
        while (want.size() >= 2 && want[1].length >= MatchFinder::kMaxTreeLength)
            want.erase(want.begin());
        ASSERT_EQ(n, want.size()) << what << " at " << pos;
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_EQ(found[i].length, want[i].length) << what << " at " << pos << " match " << i;
            ASSERT_EQ(found[i].distance, want[i].distance) << what << " at " << pos << " match " << i;
        }
    }
}

TEST(LzMatchFinder, AgreesWithBruteForceOnRandomInputs)
{
    std::mt19937 seeds(99);
    for (int round = 0; round < 300; ++round) {
        std::uint32_t seed = seeds();
        std::mt19937 rng(seed);
        Bytes d(1 + rng() % 400);
        unsigned alphabet = 1 + rng() % 6;
        for (auto &b : d)
            b = static_cast<std::uint8_t>(rng() % alphabet);
        expect_same(d, "seed " + std::to_string(seed));
        if (HasFatalFailure())
            return;
    }
}

TEST(LzMatchFinder, LongRunsAndRepeatsPastTheTreeLengths)
{
    Bytes run(900, 7);
    expect_same(run, "run");
    Bytes periodic;
    for (int i = 0; i < 900; ++i)
        periodic.push_back(static_cast<std::uint8_t>(i % 3 == 0 ? 1 : 2));
    expect_same(periodic, "period 3");
    std::mt19937 rng(4);
    Bytes block(400);
    for (auto &b : block)
        b = static_cast<std::uint8_t>(rng());
    Bytes twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    twice.push_back(1);
    twice.insert(twice.end(), block.begin(), block.begin() + 280);
    expect_same(twice, "block repeated");
}

TEST(LzMatchFinder, RecordsWithoutReportingWhenAskedForNone)
{
    Bytes d = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    MatchFinder finder(d.data(), d.size());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(finder.advance(nullptr, 0), 0u);
    std::vector<Match> m(8);
    ASSERT_EQ(finder.advance(m.data(), m.size()), 1u);
    EXPECT_EQ(m[0].length, 6u);
    EXPECT_EQ(m[0].distance, 3u);
}

// A finder forked at a position lists from there on what the finder itself lists when it
// gets there, on inputs with long runs, periods and repeats past the tree's lengths; forks
// made one after another from the same finder do not disturb each other.
TEST(LzMatchFinder, ForkListsWhatTheFinderListsFromItsPosition)
{
    std::mt19937 rng(17);
    std::vector<Bytes> inputs;
    for (int round = 0; round < 40; ++round) {
        Bytes d(2 + rng() % 1500);
        const unsigned alphabet = 1 + rng() % 4;
        for (auto &b : d)
            b = static_cast<std::uint8_t>(rng() % alphabet);
        inputs.push_back(d);
    }
    Bytes mixed(700, 5);
    for (int i = 0; i < 900; ++i)
        mixed.push_back(static_cast<std::uint8_t>(i % 3));
    mixed.insert(mixed.end(), inputs[0].begin(), inputs[0].end());
    mixed.insert(mixed.end(), inputs[0].begin(), inputs[0].end());
    inputs.push_back(mixed);
    for (const Bytes &d : inputs) {
        std::vector<std::vector<Match>> serial;
        // Built as the workers' windows are, its tables faulted in on a thread beside the sort.
        bool ran = false;
        MatchFinder finder(d.data(), d.size(), true, [&] { ran = true; });
        ASSERT_TRUE(ran);
        const std::size_t forks_at[] = {0, 1, d.size() / 3, d.size() / 2, d.size() - 1};
        std::vector<std::unique_ptr<MatchFinder>> forks;
        for (std::size_t at : forks_at)
            forks.push_back(finder.fork_at(at));
        std::vector<Match> found(64);
        for (std::size_t pos = 0; pos < d.size(); ++pos)
            serial.emplace_back(found.begin(), found.begin() + finder.advance(found.data(), found.size()));
        for (std::size_t f = 0; f < forks.size(); ++f)
            for (std::size_t pos = forks_at[f]; pos < d.size(); ++pos) {
                const std::size_t n = forks[f]->advance(found.data(), found.size());
                ASSERT_EQ(n, serial[pos].size()) << "fork at " << forks_at[f] << ", position " << pos;
                for (std::size_t i = 0; i < n; ++i) {
                    ASSERT_EQ(found[i].length, serial[pos][i].length) << forks_at[f] << " " << pos << " " << i;
                    ASSERT_EQ(found[i].distance, serial[pos][i].distance) << forks_at[f] << " " << pos << " " << i;
                }
            }
    }
}

// Only a finder built for forks has the nodes' order they need; what fails beside the
// suffix sort fails the constructor.
TEST(LzMatchFinder, ForksNeedTheirOrderAndErrorsBesideTheSortReachTheCaller)
{
    const Bytes d = {1, 2, 3, 1, 2, 3, 1, 2, 3};
    MatchFinder plain(d.data(), d.size());
    EXPECT_THROW(plain.fork_at(3), std::logic_error);
    EXPECT_THROW(MatchFinder(d.data(), d.size(), true, [] { throw std::runtime_error("beside"); }),
                 std::runtime_error);
}

// Walking back from a position meets, in falling order and inside the window, every
// earlier position of the window that starts with the same three bytes (and perhaps
// others that hash alike). Windows on both sides of 65,535 positions, at the start of the
// data and past it, since the heads are kept in two widths.
TEST(LzOccurrenceChain, WalkMeetsEveryEarlierOccurrenceInTheWindow)
{
    struct Case {
        std::size_t begin, size;
    } cases[] = {{0, 1}, {0, 3}, {0, 65534}, {0, 65535}, {7, 65534}, {7, 70000}, {65537, 1000}};
    std::mt19937 rng(11);
    for (const Case &c : cases) {
        Bytes d(c.begin + c.size + 3);
        for (auto &b : d)
            b = static_cast<std::uint8_t>(rng() % 12);
        const std::size_t end = c.begin + c.size;
        OccurrenceChain chain(d.data(), c.begin, end);
        ASSERT_EQ(chain.begin, c.begin);
        ASSERT_EQ(chain.prev.size(), c.size);
        auto key = [&](std::size_t p) { return (d[p] * 12 + d[p + 1]) * 12 + d[p + 2]; };
        std::vector<std::vector<std::uint32_t>> seen(12 * 12 * 12);  // earlier positions by their bytes
        std::size_t failures = 0;
        for (std::size_t p = c.begin; p < end && failures < 5; ++p) {
            if (p + 2 >= end) {
                failures += chain.prev[p - c.begin] != OccurrenceChain::kNone;
                continue;
            }
            std::vector<std::uint32_t> met;
            std::uint32_t last = static_cast<std::uint32_t>(p);
            for (std::uint32_t x = chain.prev[p - c.begin]; x != OccurrenceChain::kNone; x = chain.prev[x - c.begin]) {
                if (x >= last || x < c.begin) {
                    ++failures;
                    break;
                }
                if (key(x) == key(p))
                    met.insert(met.begin(), x);
                last = x;
            }
            std::vector<std::uint32_t> &expected = seen[key(p)];
            if (met != expected)
                ++failures;
            expected.push_back(static_cast<std::uint32_t>(p));
        }
        EXPECT_EQ(failures, 0u) << "window of " << c.size << " from " << c.begin;
    }
}

}  // namespace
}  // namespace quorvel::lz
