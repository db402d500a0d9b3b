// Typed access to a parsed TOML project file: each value checked for the type it must
// have, each problem a message that names the file, the line and the key, and says what
// to write instead. The messages are held back and handed to the Diag in the order of
// their lines (finish()), whatever order the tables were read in.
#ifndef QUORVEL_TOOL_TOML_ACCESS_H
#define QUORVEL_TOOL_TOML_ACCESS_H

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "tool/diag.h"

namespace quorvel {

class TomlAccess {
public:
    // `label` names the file in every message (the path as the user gave it).
    TomlAccess(std::string label, Diag &diag) : label_(std::move(label)), diag_(diag) {}
    ~TomlAccess() { finish(); }
    TomlAccess(const TomlAccess &) = delete;
    TomlAccess &operator=(const TomlAccess &) = delete;

    const std::string &label() const { return label_; }

    // Reads and parses the file; false with the message when it cannot be opened or is
    // no valid TOML (the parser's complaint put in the words of a project's author).
    bool parse(const std::filesystem::path &file, toml::table *root);

    // "quorvel.toml:12: files[2].to" (no line when `n` has none).
    std::string at(const toml::node *n, const std::string &key) const;
    void error(const toml::node *n, const std::string &key, const std::string &what);
    void warn(const toml::node *n, const std::string &key, const std::string &what);
    // A problem of the file as a whole (a table it lacks): "quorvel.toml: " + what, before
    // those of any line.
    void file_error(const std::string &what);
    // The errors so far, for a reader that keeps quiet about what follows from them.
    std::size_t error_count() const { return errors_; }
    // Hands the messages held back to the Diag, sorted by line; again after more messages.
    void finish();

    // An error for each key of `t` that is not `allowed`, with the closest one as a hint.
    void check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed);
    // Whether check_keys offered `key` (with its prefix) for a misspelt one: then that key
    // is missing because of the misspelling, which has its message already.
    bool suggested(const std::string &key) const { return suggested_.count(key) != 0; }
    // "missing; " + what, for the key `key` that table `t` lacks, unless it was suggested.
    void missing(const toml::node *t, const std::string &key, const std::string &what);
    // The table `name` of `root`; nullptr when it is absent (an error when `required`) or
    // is no table (an error).
    const toml::table *table(const toml::table &root, const char *name, bool required);

    // The value of `key` in `t` when present and of the type; false when absent (no
    // message) or of another type (an error). `where` receives the node, present or not.
    bool get_string(const toml::table &t, const std::string &prefix, const char *key, std::string *out,
                    const toml::node **where = nullptr);
    bool get_bool(const toml::table &t, const std::string &prefix, const char *key, bool *out);
    bool get_int(const toml::table &t, const std::string &prefix, const char *key, std::int64_t *out);
    // An array, whatever it holds; nullptr when absent or no array (an error).
    const toml::array *get_array(const toml::table &t, const std::string &prefix, const char *key);

private:
    struct Held {
        unsigned line;  // 0: the file as a whole
        bool warning;
        std::string message;
    };
    void hold(const toml::node *n, bool warning, std::string message);

    std::string label_;
    Diag &diag_;
    std::vector<Held> held_;
    std::size_t errors_ = 0;
    std::set<std::string> suggested_;
};

// The TOML parser's description of a syntax error (`what`), at `line_text` (the line, and
// the column from 1, or 0 when unknown), as what is wrong and what to write instead.
std::string toml_syntax_message(const std::string &what, const std::string &line_text, unsigned column);

}  // namespace quorvel

#endif
