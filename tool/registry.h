// The registry records of a project: its own [[registry]] entries, then the values of
// its Add/Remove Programs entry, which [product] describes.
#ifndef QUORVEL_TOOL_REGISTRY_H
#define QUORVEL_TOOL_REGISTRY_H

#include <string>
#include <vector>

#include "tool/file_list.h"
#include "tool/project_data.h"
#include "tool/project_text.h"
#include "tool/toml_access.h"

namespace quorvel {

// The [product] keys that only the Add/Remove Programs entry shows.
struct AddRemoveFields {
    bool enabled = true;  // add_remove_programs
    std::string version, publisher, url;  // code page
    std::string icon;                     // an installed path as written, looked up later
    // Where each was given, for messages about the value it becomes.
    const toml::node *version_node = nullptr, *publisher_node = nullptr, *url_node = nullptr;
    const toml::node *icon_node = nullptr;
};

// Reads add_remove_programs, version, publisher, url and icon of the [product] table.
void read_add_remove_fields(TomlAccess &toml, ProjectText &text, const toml::table &product, AddRemoveFields *out);

// Reads the [[registry]] entries of `root` into `out`.
void read_registry(TomlAccess &toml, ProjectText &text, const toml::table &root, std::vector<RegistryEntry> *out);

// Appends the Add/Remove Programs values of `p` (its product name and files) to its
// registry records, unless the entry is turned off; the icon must be a packaged file.
void add_remove_programs(const AddRemoveFields &fields, TomlAccess &toml, FileList &files, Project *p);

}  // namespace quorvel

#endif
