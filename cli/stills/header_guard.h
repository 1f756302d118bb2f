// Checks made on a file's header before OpenImageIO opens it. The library and the codecs
// under it trust sizes in some headers and allocate them before finding that the file holds
// no such thing: a DPX user-data size or an OpenEXR attribute size beyond the end of the file
// (OpenImageIO 2.4 then aborts, OpenEXR 3.1 first allocates gigabytes), or an OpenEXR data
// window far larger than any frame.
#pragma once

#include <filesystem>
#include <string>

namespace afterglaze::cli {

// Empty when the file is neither DPX nor OpenEXR or its header is sound; otherwise what is
// wrong with it, for the error message.
std::string HeaderProblem(const std::filesystem::path& path, long long maxPixels);

}  // namespace afterglaze::cli
