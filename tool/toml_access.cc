#include "tool/toml_access.h"

#include <algorithm>

#include "tool/text.h"

namespace fs = std::filesystem;

namespace quorvel {

bool TomlAccess::parse(const fs::path &file, toml::table *root)
{
    try {
        *root = toml::parse_file(file.string());
    } catch (const toml::parse_error &e) {
        std::string where = label_;
        if (e.source().begin.line)
            where += ":" + std::to_string(e.source().begin.line);
        std::string what(e.description());
        if (what.find("File could not be opened") != std::string::npos || !fs::exists(file))
            diag_.error(label_ + ": cannot open the project file; check its name");
        else
            diag_.error(where + ": " + what + "; fix the TOML syntax");
        return false;
    }
    return true;
}

std::string TomlAccess::at(const toml::node *n, const std::string &key) const
{
    std::string s = label_;
    if (n && n->source().begin.line)
        s += ":" + std::to_string(n->source().begin.line);
    return s + ": " + key;
}

void TomlAccess::error(const toml::node *n, const std::string &key, const std::string &what)
{
    diag_.error(at(n, key) + ": " + what);
}

void TomlAccess::check_keys(const toml::table &t, const std::string &prefix, const std::vector<std::string> &allowed)
{
    for (auto &&[k, v] : t) {
        std::string key(k.str());
        if (std::find(allowed.begin(), allowed.end(), key) != allowed.end())
            continue;
        std::string what = "unknown key";
        std::string near = closest(key, allowed);
        if (!near.empty())
            what += "; did you mean \"" + near + "\"?";
        else
            what += "; the keys here are " + join_names(allowed);
        error(&v, prefix + key, what);
    }
}

const toml::table *TomlAccess::table(const toml::table &root, const char *name, bool required)
{
    const toml::node *n = root.get(name);
    if (!n) {
        if (required)
            diag_.error(label_ + ": [" + name + "]: missing; add the table [" + name + "]");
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
// when of another type.
template <typename T>
const toml::value<T> *typed(TomlAccess &toml, const toml::node *n, const std::string &key, const char *what)
{
    if (!n)
        return nullptr;
    const toml::value<T> *v = n->as<T>();
    if (!v)
        toml.error(n, key, what);
    return v;
}

}  // namespace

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

bool TomlAccess::get_bool(const toml::table &t, const std::string &prefix, const char *key, bool *out)
{
    auto *v = typed<bool>(*this, t.get(key), prefix + key, "must be true or false");
    if (v)
        *out = v->get();
    return v;
}

bool TomlAccess::get_int(const toml::table &t, const std::string &prefix, const char *key, std::int64_t *out)
{
    auto *v = typed<std::int64_t>(*this, t.get(key), prefix + key, "must be a whole number");
    if (v)
        *out = v->get();
    return v;
}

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
