#include "tool/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <memory>

namespace quorvel {
namespace {

constexpr int kCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252,
                              1253, 1254, 1255, 1256, 1257, 1258};

struct Iconv {
    iconv_t cd;
    explicit Iconv(const std::string &to, const std::string &from)
        : cd(iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (cd != (iconv_t)-1)
            iconv_close(cd);
    }
    Iconv(const Iconv &) = delete;
    Iconv &operator=(const Iconv &) = delete;
};

std::string cp_name(int code_page) { return "CP" + std::to_string(code_page); }

// iconv_open loads its tables anew on every call, and inspect or log convert every string
// of a package: each converter is opened once per thread and reset before each use.
Iconv &converter(const std::string &to, const std::string &from)
{
    thread_local std::map<std::string, std::unique_ptr<Iconv>> cache;
    std::unique_ptr<Iconv> &c = cache[to + "<" + from];
    if (!c)
        c = std::make_unique<Iconv>(to, from);
    else if (c->cd != (iconv_t)-1)
        iconv(c->cd, nullptr, nullptr, nullptr, nullptr);
    return *c;
}

// Length of the UTF-8 sequence that starts with `lead`, 0 for a byte that cannot start one.
std::size_t utf8_length(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

}  // namespace

bool code_page_supported(int code_page)
{
    return std::find(std::begin(kCodePages), std::end(kCodePages), code_page) != std::end(kCodePages);
}

std::string supported_code_pages() { return "874, 932, 936, 949, 950, 1250 to 1258"; }

bool code_page_is_double_byte(int code_page)
{
    return code_page == 932 || code_page == 936 || code_page == 949 || code_page == 950;
}

std::optional<std::string> to_code_page(const std::string &utf8, int code_page, std::string *bad)
{
    std::string out;
    if (utf8.empty())
        return out;
    // One character at a time, so that the one that fails can be named.
    Iconv &conv = converter(cp_name(code_page), "UTF-8");
    if (conv.cd == (iconv_t)-1)
        return std::nullopt;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = utf8_length((unsigned char)utf8[i]);
        if (n == 0 || i + n > utf8.size()) {
            if (bad)
                *bad = "byte " + std::to_string((unsigned char)utf8[i]);
            return std::nullopt;
        }
        std::string ch = utf8.substr(i, n);
        char buf[16];
        char *in = ch.data();
        std::size_t in_left = ch.size();
        char *o = buf;
        std::size_t out_left = sizeof buf;
        if (iconv(conv.cd, &in, &in_left, &o, &out_left) == (std::size_t)-1 || in_left != 0 ||
            o == buf) {
            if (bad)
                *bad = ch;
            return std::nullopt;
        }
        out.append(buf, (std::size_t)(o - buf));
        i += n;
    }
    // Flush any shift state (none of these code pages has one; cheap to be exact).
    char buf[16];
    char *o = buf;
    std::size_t out_left = sizeof buf;
    iconv(conv.cd, nullptr, nullptr, &o, &out_left);
    out.append(buf, (std::size_t)(o - buf));
    return out;
}

std::string from_code_page(const std::string &bytes, int code_page)
{
    std::string out;
    Iconv &conv = converter("UTF-8", cp_name(code_page));
    if (conv.cd == (iconv_t)-1)
        return bytes;
    std::string in_copy = bytes;
    char *in = in_copy.data();
    std::size_t in_left = in_copy.size();
    while (in_left > 0) {
        char buf[4096];
        char *o = buf;
        std::size_t out_left = sizeof buf;
        std::size_t r = iconv(conv.cd, &in, &in_left, &o, &out_left);
        out.append(buf, (std::size_t)(o - buf));
        if (r == (std::size_t)-1 && errno != E2BIG) {
            out += "\xEF\xBF\xBD";
            in++;
            in_left--;
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

std::string crlf_lines(const std::string &text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); i++) {
        char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;  // the LF that follows brings the pair
        if (c == '\n')
            out += "\r\n";
        else
            out += c;
    }
    return out;
}

std::size_t edit_distance(const std::string &a, const std::string &b)
{
    // Optimal string alignment: a swap of two neighbours ("biuld") costs 1, like a typo.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); i++)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); j++)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); i++)
        for (std::size_t j = 1; j <= b.size(); j++) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

std::string closest(const std::string &word, const std::vector<std::string> &candidates)
{
    std::string best;
    std::size_t best_d = (std::size_t)-1;
    for (const std::string &c : candidates) {
        std::size_t d = edit_distance(word, c);
        if (d < best_d) {
            best_d = d;
            best = c;
        }
    }
    // A third of the longer word, at least 1: "biuld" finds "build", "x" finds nothing.
    std::size_t limit = std::max<std::size_t>(1, std::max(word.size(), best.size()) / 3);
    return best_d <= limit ? best : std::string();
}

std::string quoted(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

std::string shortened(const std::string &utf8, std::size_t keep)
{
    if (utf8.size() <= keep)
        return utf8;
    auto continuation = [&](std::size_t i) { return i < utf8.size() && ((unsigned char)utf8[i] & 0xC0) == 0x80; };
    std::size_t head = keep / 2, tail = utf8.size() - (keep - head);
    while (head && continuation(head))
        head--;
    while (continuation(tail))
        tail++;
    return utf8.substr(0, head) + "..." + utf8.substr(tail);
}

}  // namespace quorvel
