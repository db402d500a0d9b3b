#include "tool/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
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

std::vector<Utf8Error> utf8_errors(const std::string &text)
{
    std::vector<Utf8Error> errors;
    std::size_t i = 0;
    auto continuation = [&](std::size_t at) { return at < text.size() && ((unsigned char)text[at] & 0xC0) == 0x80; };
    while (i < text.size()) {
        unsigned char lead = (unsigned char)text[i];
        if (lead < 0x80) {
            i++;
            continue;
        }
        std::size_t need = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (lead >= 0xF8 || need == 0) {
            errors.push_back({i, 1, lead >= 0xF8 ? "a byte that never occurs in UTF-8"
                                                 : "a continuation byte without a lead byte"});
            i++;
            continue;
        }
        std::size_t have = 1;
        while (have < need && continuation(i + have))
            have++;
        if (have < need) {
            errors.push_back({i, have, "a sequence cut short"});
            i += have;
            continue;
        }
        std::uint32_t cp = lead & (0x7F >> need);
        for (std::size_t k = 1; k < need; k++)
            cp = cp << 6 | ((unsigned char)text[i + k] & 0x3F);
        static const std::uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
        const char *kind = cp < kLeast[need]               ? "an overlong encoding"
                           : cp >= 0xD800 && cp <= 0xDFFF ? "a UTF-16 surrogate"
                           : cp > 0x10FFFF                 ? "a value above U+10FFFF"
                                                           : nullptr;
        if (kind)
            errors.push_back({i, need, kind});
        i += need;
    }
    return errors;
}

namespace {

// A byte order mark, or a NUL in a quarter of the bytes or more but hardly ever two in a
// row: characters of the ASCII range stored as UTF-16 (two-byte units, one byte of each
// zero). A program or an image has its NULs in runs. Line ends turned into CR LF shift
// the parity of the units, so the NULs are not looked for at even or odd offsets. A short
// text with a NUL is no file in UTF-16 but a NUL typed as an escape; that is refused as such.
bool looks_like_utf16(const std::string &bytes)
{
    constexpr std::size_t kShortest = 16;
    if (bytes.size() >= 2 && (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0))
        return true;
    if (bytes.size() < kShortest)
        return false;
    std::size_t zeros = 0, pairs = 0;
    for (std::size_t i = 0; i < bytes.size(); i++) {
        zeros += bytes[i] == 0;
        pairs += bytes[i] == 0 && i + 1 < bytes.size() && bytes[i + 1] == 0;
    }
    return zeros && zeros * 4 >= bytes.size() && pairs * 16 <= zeros;
}

std::string hex_bytes(const std::string &s, std::size_t offset, std::size_t length)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (std::size_t k = 0; k < length; k++) {
        unsigned char c = (unsigned char)s[offset + k];
        if (k)
            out += ' ';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

// "byte offset 3: E9, a sequence cut short; ..." as to_code_page's `bad` describes it.
std::string describe_not_utf8(const std::string &text, int code_page, const std::vector<Utf8Error> &errors)
{
    constexpr std::size_t kShown = 5;
    bool lines = text.find('\n') != std::string::npos;
    std::string out;
    std::size_t line = 1, line_start = 0, scanned = 0;
    auto position = [&](std::size_t offset) {
        for (; scanned < offset; scanned++)
            if (text[scanned] == '\n') {
                line++;
                line_start = scanned + 1;
            }
        return "byte offset " + std::to_string(offset - line_start) +
               (lines ? " of line " + std::to_string(line) : std::string());
    };
    if (errors.empty()) {  // UTF-16 of ASCII-range characters is valid UTF-8 byte by byte
        std::size_t nul = std::min(text.find('\0'), text.size() - 1);
        out = position(nul) + ": 00, a NUL where every second byte is one";
    }
    for (std::size_t k = 0; k < errors.size() && k < kShown; k++)
        out += (k ? "; " : "") + position(errors[k].offset) + ": " +
               hex_bytes(text, errors[k].offset, errors[k].length) + ", " + errors[k].kind;
    if (errors.size() > kShown)
        out += "; and " + std::to_string(errors.size() - kShown) + " more (" + std::to_string(errors.size()) +
               " invalid sequences in all)";
    return out + "; it looks like " + looks_like(text, code_page);
}

}  // namespace

std::string looks_like(const std::string &bytes, int code_page)
{
    if (looks_like_utf16(bytes))
        return "UTF-16 text";
    // Text holds no NUL and next to no control characters but tabs, line ends and page breaks.
    bool nul = false;
    std::size_t controls = 0;
    std::string visible;
    for (unsigned char c : bytes) {
        nul |= c == 0;
        if (c >= 0x20)
            visible += (char)c;
        else if (c != '\t' && c != '\n' && c != '\r' && c != '\f')
            controls++;
    }
    if (nul || controls * 100 > bytes.size())
        return "binary data, not text";
    std::string cp = std::to_string(code_page);
    return is_code_page_text(visible, code_page) ? "code page " + cp + " text"
                                                 : "text in neither UTF-8 nor code page " + cp;
}

std::string printable(const std::string &message)
{
    std::vector<Utf8Error> errors = utf8_errors(message);
    std::string out;
    std::size_t next = 0;
    static const char hex[] = "0123456789ABCDEF";
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    };
    for (std::size_t i = 0; i < message.size(); i++) {
        unsigned char c = (unsigned char)message[i];
        while (next < errors.size() && errors[next].offset + errors[next].length <= i)
            next++;
        bool invalid = next < errors.size() && errors[next].offset <= i;
        if (invalid || (c < 0x20 && c != '\n') || c == 0x7F)
            escape(c);
        else
            out += (char)c;
    }
    return out;
}

std::string utf8_problem(const std::string &text, int code_page)
{
    std::vector<Utf8Error> errors = utf8_errors(text);
    return errors.empty() && !looks_like_utf16(text) ? std::string() : describe_not_utf8(text, code_page, errors);
}

std::optional<std::string> to_code_page(const std::string &utf8, int code_page, std::string *bad)
{
    std::string out;
    if (utf8.empty())
        return out;
    std::string problem = utf8_problem(utf8, code_page);
    if (!problem.empty()) {
        if (bad)
            *bad = problem;
        return std::nullopt;
    }
    // One character at a time, so that the one that fails can be named.
    Iconv &conv = converter(cp_name(code_page), "UTF-8");
    if (conv.cd == (iconv_t)-1)
        return std::nullopt;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t n = utf8_length((unsigned char)utf8[i]);  // a valid sequence, as checked above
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

namespace {

// Code page -> UTF-8. A byte that the code page does not define becomes U+FFFD, or ends the
// conversion with false when `strict`.
bool decode(const std::string &bytes, int code_page, bool strict, std::string *out)
{
    Iconv &conv = converter("UTF-8", cp_name(code_page));
    if (conv.cd == (iconv_t)-1) {
        *out = bytes;
        return false;
    }
    std::string in_copy = bytes;
    char *in = in_copy.data();
    std::size_t in_left = in_copy.size();
    while (in_left > 0) {
        char buf[4096];
        char *o = buf;
        std::size_t out_left = sizeof buf;
        std::size_t r = iconv(conv.cd, &in, &in_left, &o, &out_left);
        out->append(buf, (std::size_t)(o - buf));
        if (r == (std::size_t)-1 && errno != E2BIG) {
            if (strict)
                return false;
            *out += "\xEF\xBF\xBD";
            in++;
            in_left--;
            iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return true;
}

}  // namespace

std::string from_code_page(const std::string &bytes, int code_page)
{
    std::string out;
    decode(bytes, code_page, false, &out);
    return out;
}

bool is_code_page_text(const std::string &bytes, int code_page)
{
    for (unsigned char c : bytes)
        if (c < 0x20 || c == 0x7F)
            return false;
    std::string out;
    return decode(bytes, code_page, true, &out);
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

std::string join_names(const std::vector<std::string> &names, const char *last)
{
    std::string out;
    for (std::size_t i = 0; i < names.size(); i++) {
        if (i)
            out += i + 1 == names.size() ? last : ", ";
        out += names[i];
    }
    return out;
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
