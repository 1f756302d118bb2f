// The files a demo writes, removed before a demo writes into its folder (a shorter --length
// or a module with other choices must not leave old frames or stills beside the new ones) and
// after a demo is cut short.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace afterglaze::cli {

// Removes dir/<depth folder>/<any row>/<frame files named as frameName names them>, and the
// row and depth folders this leaves empty; then dir/<stillsFolder>/<row>.png of every row that
// held such frames, and the stills folder if this leaves it empty. Nothing else is touched: a
// file of another name stays, and so does the folder holding it.
void RemoveDemoFrames(const std::filesystem::path& dir,
                      const std::vector<std::string>& depthFolders, const std::string& frameName,
                      const std::string& stillsFolder);

}  // namespace afterglaze::cli
