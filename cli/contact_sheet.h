// The contact sheet: one labelled row per rendering (the source clip, then each Transfer
// choice), the same few frames of the clip across, each shown over a checkerboard so that
// transparency can be seen.
#pragma once

#include <string>
#include <vector>

#include "cli/image.h"

namespace afterglaze::cli {

struct SheetRow {
    std::string label;
    std::vector<Image> frames;  // one per column, all of one size
};

// Where everything lies on a sheet, so that readers of the sheet (and its tests) can find a
// row's tiles.
struct SheetLayout {
    static constexpr int kMargin = 8;
    static constexpr int kGap = 4;
    static constexpr int kMaxTileWidth = 160;  // larger frames are shrunk by a whole factor

    int tileWidth = 0;
    int tileHeight = 0;
    int shrink = 1;
    int labelWidth = 0;
    int headerHeight = 0;
    int width = 0;
    int height = 0;

    SheetLayout(int frameWidth, int frameHeight, int columns, int rows, int longestLabel);
    int TileX(int column) const { return kMargin + labelWidth + column * (tileWidth + kGap); }
    int TileY(int row) const { return kMargin + headerHeight + row * (tileHeight + kGap); }
};

// columnLabels head the columns ("FRAME 12"); the sheet has the depth of the frames.
Image ComposeContactSheet(const std::vector<std::string>& columnLabels,
                          const std::vector<SheetRow>& rows);

}  // namespace afterglaze::cli
