/*
 * Reads a TOML project file and turns whatever is wrong with it into messages that say how to mend
 * it. parse reports a failure to diag_ at once, while the checks made on the parsed tables collect
 * their messages in held_. finish then sorts these by line and hands them over, so it has to be
 * called after the last check. check_keys notes in suggested_ each name it offers for a misspelt
 * key, and should run before missing and table, which stay silent about a name already suggested.
 */
#include "tool/toml_access.h"

#include <algorithm>

#include "tool/files.h"
#include "tool/text.h"

namespace fs = std::filesystem;

namespace quorvel {

namespace {

// The text after `prefix` up to the next "'" in `what` ("... existing table 'files'").
std::string quoted_after(const std::string &what, const std::string &prefix)
{
    std::size_t at = what.find(prefix);
    // Empty means that the name was not found; an unclosed quote gives the same, not a partial
    // name.
    if (at == std::string::npos)
        return std::string();
    at += prefix.size();
    std::size_t end = what.find('\'', at);
    return end == std::string::npos ? std::string() : what.substr(at, end - at);
}

// Line `line` (from 1) of `text`, without its line end.
std::string line_of(const std::string &text, unsigned line)
{
    std::size_t begin = 0;
    for (unsigned i = 1; i < line && begin != std::string::npos; i++) {
        begin = text.find('\n', begin);
        if (begin != std::string::npos)
            begin++;
    }
    if (begin == std::string::npos || line == 0)
        return std::string();
    std::size_t end = text.find('\n', begin);
    std::string s = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    // A CR left here would count as a character in toml_syntax_message and blur its test for the
    // end of the line.
    if (!s.empty() && s.back() == '\r')
        s.pop_back();
    return s;
}

bool has(const std::string &what, const char *needle) { return what.find(needle) != std::string::npos; }

// The parser's complaints that need nothing of their words, by a part of them, in the order
// tried: a header or an inline table can fail on a value's syntax too.
struct SyntaxRule {
    // One needle found is enough. Slots not filled are null, and the search skips them.
    const char *needles[4];
    const char *message;
};
// The first rule that matches wins, so a description holding both "expected value" and "Error
// while parsing inline table" gets the advice about the missing value. The number rule has the
// broadest words, such as "date" and "time", and sees only what the rows above it left.
const SyntaxRule kSyntaxRules[] = {
    {{"expected value"}, "the key has no value; write one after the =, such as name = \"Acme\""},
    {{"could not determine value type"},
     "the value is neither a string, a number, true, false nor an array; write text in double quotes, such as "
     "name = \"Acme\""},
    {{"expected '='"},
     "the line is neither key = value nor a [table]; write key = value (a key of letters, digits, - and _, or in "
     "double quotes)"},
    {{"expected a comment or whitespace"},
     "the line goes on after its value; write one key = value a line (a text that holds ' goes in double quotes, "
     "and # starts a comment)"},
    {{"Error while parsing array"},
     "an array is not closed, or two of its values have no comma between them; write it like [\"a.exe\", "
     "\"b.exe\"]"},
    {{"Error while parsing table header"},
     "the table header is not closed; write it like [product], or [[files]] for an entry"},
    {{"Error while parsing inline table"},
     "an inline table is not closed or ends with a comma; write it like { name = \"Acme\" }"},
    {{"integer", "floating-point", "date", "time"},
     "the value is no valid number; a version such as 1.2.3 is text: write it in double quotes"},
};

}  // namespace

// Recognises an error by fragments of the parser's own wording, tried from special to general; the
// first hit returns. Should that wording change, the error falls through to the general message at
// the end.
std::string toml_syntax_message(const std::string &what, const std::string &line_text, unsigned column)
{
    // The parser counts columns in characters; past the last one it has met the line end.
    unsigned characters = 0;
    // Continuation bytes are skipped, so a two-byte é counts once, in step with the parser's
    // columns.
    for (unsigned char c : line_text)
        characters += (c & 0xC0) != 0x80;
    if (has(what, "unescaped control characters")) {
        // The line name = "Acme has 12 characters; an error at column 13 lies past them, so the
        // closing quote is missing.
        if (column > characters)
            return "a string is not closed on its line; end it with the quote that opens it (a text of several "
                   "lines goes between \"\"\" and \"\"\")";
        return "a string holds a control character; remove it, or write a tab as \\t";
    }
    // Has to come before the test for "Error while parsing string", which would otherwise take a
    // description that holds both texts and give the less exact advice.
    if (has(what, "unknown escape sequence") || has(what, "is not supported in TOML") ||
        (has(what, "unicode scalar sequence") && has(what, "expected hex digit"))) {
        // A path's backslash read as an escape ("C:\Users" as \U and eight hex digits): the
        // parser names the sequence, or the line shows it before the column it stopped at.
        std::string seq = quoted_after(what, "sequence '");
        if (seq.empty()) {
            // Columns count from 1 and string indexes from 0. With column 0 the search starts at
            // the end of the line.
            std::size_t backslash = line_text.rfind('\\', column ? column - 1 : std::string::npos);
            if (backslash != std::string::npos)
                seq = line_text.substr(backslash, 2);
        }
        return (seq.empty() ? std::string("a backslash") : seq) +
               " in a double-quoted string is no escape sequence: write each backslash twice "
               "(\"C:\\\\Acme\"), or put the text in single quotes ('C:\\Acme')";
    }
    if (has(what, "Error while parsing string") || has(what, "unicode scalar sequence"))
        return has(what, "end-of-file") ? "a string is not closed before the end of the file; end it with the "
                                          "quotes that open it"
                                        : "a string holds an escape sequence that is no character; write the "
                                          "character itself";
    if (has(what, "as array-of-tables")) {
        std::string name = quoted_after(what, "table '");
        return "[[" + name + "]] follows a table [" + name + "] of the same name; write every entry as [[" + name +
               "]]";
    }
    // Tested before the shorter "cannot redefine existing", which matches this text as well and
    // would call the table a key.
    if (has(what, "cannot redefine existing table")) {
        std::string name = quoted_after(what, "table '");
        return "[" + name + "] comes a second time; keep one [" + name + "] and put all its keys under it";
    }
    if (has(what, "cannot redefine existing")) {
        std::string key = quoted_after(what, "'");
        return (key.empty() ? std::string("a key") : "the key " + key) + " comes a second time in its table; keep one";
    }
    for (const SyntaxRule &rule : kSyntaxRules)
        for (const char *needle : rule.needles)
            if (needle && has(what, needle))
                return rule.message;
    std::string rest = what;
    // Drops the parser's lead-in: "Error while parsing key: x" becomes "x". Text that does not
    // start with "Error " is kept whole, even if it holds a colon.
    if (std::size_t colon = rest.find(": "); rest.compare(0, 6, "Error ") == 0 && colon != std::string::npos)
        rest = rest.substr(colon + 2);
    return "the TOML syntax is broken (" + rest + "); fix the line";
}

// Fills *root and returns true, or reports one error and returns false. That error goes straight
// to diag_, so it neither waits for finish nor counts in errors_.
bool TomlAccess::parse(const fs::path &file, toml::table *root)
{
    std::vector<std::uint8_t> bytes;
    std::string why;
    // The directory test comes first because Linux lets a directory be opened for reading like a
    // file.
    if (fs::is_directory(file) || !read_file(file, &bytes, &why)) {
        diag_.error(label_ + ": cannot open the project file; check its name");
        return false;
    }
    // Lives outside the try block because the handler cuts the faulty line out of it.
    const std::string text(bytes.begin(), bytes.end());
    try {
        *root = toml::parse(std::string_view(text), file.string());
    } catch (const toml::parse_error &e) {
        const unsigned line = e.source().begin.line;
        std::string where = label_;
        if (line)
            where += ":" + std::to_string(line);
        diag_.error(where + ": " +
                    toml_syntax_message(std::string(e.description()), line_of(text, line), e.source().begin.column));
        return false;
    }
    return true;
}

// Gives "label:12: key", or "label: key" when there is no node or its line is 0, the mark for an
// unknown position.
std::string TomlAccess::at(const toml::node *n, const std::string &key) const
{
    std::string s = label_;
    if (n && n->source().begin.line)
        s += ":" + std::to_string(n->source().begin.line);
    return s + ": " + key;
}

void TomlAccess::hold(const toml::node *n, bool warning, std::string message)
{
    unsigned line = n ? n->source().begin.line : 0;
    held_.push_back({line, warning, std::move(message)});
    // Warnings are held in the same list but leave the error count alone.
    if (!warning)
        errors_++;
}

void TomlAccess::error(const toml::node *n, const std::string &key, const std::string &what)
{
    hold(n, false, at(n, key) + ": " + what);
}

void TomlAccess::warn(const toml::node *n, const std::string &key, const std::string &what)
{
    hold(n, true, at(n, key) + ": " + what);
}

void TomlAccess::file_error(const std::string &what) { hold(nullptr, false, label_ + ": " + what); }

void TomlAccess::finish()
{
    // The stable sort keeps messages of one line in the order they were raised.
    std::stable_sort(held_.begin(), held_.end(), [](const Held &a, const Held &b) { return a.line < b.line; });
    for (Held &h : held_)
        (h.warning ? diag_.warnings : diag_.errors).push_back(std::move(h.message));
    // The texts have been moved out; clearing the list lets a second call add nothing. errors_
    // keeps its count.
    held_.clear();
}

// With prefix "product." and "name" allowed, the key nmae is one swap away: the error proposes
// "name" and suggested_ receives "product.name". A later missing for that name can then stay
// quiet, so one typo gives one error.
void TomlAccess::check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed)
{
    for (auto &&[k, v] : t) {
        std::string key(k.str());
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end())
            continue;
        std::string what = "unknown key";
        std::string near = closest(key, allowed);
        if (!near.empty()) {
            what += "; did you mean \"" + near + "\"?";
            suggested_.insert(prefix + near);
        }
        else
            what += "; the keys here are " + join_names(allowed);
        error(&v, prefix + key, what);
    }
}

// `key` is printed as given, so it must carry its prefix, in the form check_keys stores. The table
// `t` only supplies the line.
void TomlAccess::missing(const toml::node *t, const std::string &key, const std::string &what)
{
    if (!suggested(key))
        error(t, key, "missing; " + what);
}

// Returns nullptr for a table that is absent or of the wrong type. Absence is an error only if
// `required`; a wrong type is an error either way.
const toml::table *TomlAccess::table(const toml::table &root, const char *name, bool required)
{
    const toml::node *n = root.get(name);
    if (!n) {
        if (required && !suggested(name))
            file_error(std::string("[") + name + "]: missing; add the table [" + name + "]");
        return nullptr;
    }
    if (!n->is_table()) {
        error(n, name, std::string("must be a table; write it as [") + name + "]");
        return nullptr;
    }
    return n->as_table();
}

namespace {

// The value of a present node of type T; nullptr when absent, and an error saying `what`
// when of another type. A string that holds a value of type T was put in quotes by habit
// (seconds = "2"): it is told to lose them, as a number for a string is told to get them.
template <typename T>
const toml::value<T> *typed(TomlAccess &toml, const toml::node *n, const std::string &key, const char *what,
                            bool (*is_unquoted_t)(const std::string &) = nullptr)
{
    // Absence is no error here; a caller that needs the key reports it through missing.
    if (!n)
        return nullptr;
    // Matches the exact type without converting, so 2.0 does not pass as a whole number.
    const toml::value<T> *v = n->as<T>();
    if (!v) {
        bool quoted_t = is_unquoted_t && n->is_string() && is_unquoted_t(n->as_string()->get());
        toml.error(n, key, what + std::string(quoted_t ? "; write it without quotes" : ""));
    }
    return v;
}

bool is_whole_number(const std::string &s)
{
    // The bool serves as an index: 1 skips a sign, 0 starts at the first character. "-5" passes,
    // while "-" and "" fail because no digit is left. The size of the number is not checked, as
    // the result only decides on the hint about quotes.
    std::size_t i = !s.empty() && (s[0] == '-' || s[0] == '+');
    return i < s.size() && s.find_first_not_of("0123456789", i) == std::string::npos;
}

// TOML writes its booleans in lower case, so "True" gets no hint to drop the quotes.
bool is_bool(const std::string &s) { return s == "true" || s == "false"; }

}  // namespace

// False means absent or of the wrong type, and *out is then untouched, so a default set beforehand
// survives. `where` receives the node in either case: nullptr tells absence from a wrong type, and
// a node gives later errors their line.
bool TomlAccess::get_string(const toml::table &t, const std::string &prefix, const char *key, std::string *out,
                            const toml::node **where)
{
    const toml::node *n = t.get(key);
    if (where)
        *where = n;
    auto *v = typed<std::string>(*this, n, prefix + key, "must be a string; write it in double quotes");
    if (v)
        *out = v->get();
    return v;
}

// Keeps get_string's contract: *out changes only when the result is true.
bool TomlAccess::get_bool(const toml::table &t, const std::string &prefix, const char *key, bool *out)
{
    auto *v = typed<bool>(*this, t.get(key), prefix + key, "must be true or false", is_bool);
    if (v)
        *out = v->get();
    return v;
}

bool TomlAccess::get_int(const toml::table &t, const std::string &prefix, const char *key, std::int64_t *out)
{
    auto *v = typed<std::int64_t>(*this, t.get(key), prefix + key, "must be a whole number", is_whole_number);
    if (v)
        *out = v->get();
    return v;
}

// Checks only that the node is an array; its elements are not looked at here. nullptr stands for
// both an absent key and a wrong type, and only the latter raises an error.
const toml::array *TomlAccess::get_array(const toml::table &t, const std::string &prefix, const char *key)
{
    const toml::node *n = t.get(key);
    if (!n)
        return nullptr;
    if (!n->is_array()) {
        error(n, prefix + key, "must be an array of strings, such as [\"bin/tool.exe\"]");
        return nullptr;
    }
    return n->as_array();
}

}  // namespace quorvel
