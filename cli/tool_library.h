// The tool's own libraries of codecs (stills/, video/) live beside it and are loaded on first
// use, so that a render needing neither binds none of the libraries they bring. Each exports
// one function that returns its table, whose first member is the table's version.
#pragma once

#include <string>

namespace afterglaze::cli {

// Loads `file` from the tool's own folder and returns the table `entry` gives, refused unless
// its version is `version`. Throws CliError: "FILE cannot be loaded, so WITHOUT (why)". The
// library is never closed: the codecs keep state until the process ends.
const void* LoadToolLibrary(const char* file, const char* entry, int version,
                            const std::string& without);

template <class Table>
const Table& LoadToolTable(const char* file, const char* entry, int version,
                           const std::string& without) {
    return *static_cast<const Table*>(LoadToolLibrary(file, entry, version, without));
}

}  // namespace afterglaze::cli
