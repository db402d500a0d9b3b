// The project loader: everything a package says (tool/project_data.h), read from a TOML
// project file and checked.
//
// Where the reading lives: toml_access (typed values, the file:line: key of messages),
// project_text (the code page), coded (the names of coded fields), install_folder (the
// install.folder grammar), file_list ([[files]] and their globbing), registry ([[registry]]
// and the Add/Remove Programs values), bitmap_file ([splash], [banner]); project.cc reads
// the remaining tables in the order their records take. limits checks the result against
// setup's buffers, image lays it out.
#ifndef QUORVEL_TOOL_PROJECT_H
#define QUORVEL_TOOL_PROJECT_H

#include <filesystem>

#include "tool/diag.h"
#include "tool/project_data.h"

namespace quorvel {

// Reads and checks the project file. Problems go to `diag`; the project is usable only
// when diag.ok().
Project load_project(const std::filesystem::path &file, Diag &diag);

}  // namespace quorvel

#endif
