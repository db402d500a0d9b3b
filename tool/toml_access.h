// Typed access to a parsed TOML project file: each value checked for the type it must
// have, each problem a message that names the file, the line and the key, and says what
// to write instead.
#ifndef QUORVEL_TOOL_TOML_ACCESS_H
#define QUORVEL_TOOL_TOML_ACCESS_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <toml++/toml.h>

#include "tool/diag.h"

namespace quorvel {

class TomlAccess {
public:
    // `label` names the file in every message (the path as the user gave it).
    TomlAccess(std::string label, Diag &diag) : label_(std::move(label)), diag_(diag) {}

    const std::string &label() const { return label_; }
    Diag &diag() { return diag_; }

    // Reads and parses the file; false with the message when it cannot be opened or is
    // no valid TOML.
    bool parse(const std::filesystem::path &file, toml::table *root);

    // "quorvel.toml:12: files[2].to" (no line when `n` has none).
    std::string at(const toml::node *n, const std::string &key) const;
    void error(const toml::node *n, const std::string &key, const std::string &what);

    // An error for each key of `t` that is not `allowed`, with the closest one as a hint.
    void check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed);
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
    std::string label_;
    Diag &diag_;
};

}  // namespace quorvel

#endif
