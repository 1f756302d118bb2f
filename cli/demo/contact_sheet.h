// The contact sheet: one labelled row per rendering (the source clip, then each Transfer
// choice), the same few frames of the clip across, each shown over a checkerboard so that
// transparency can be seen. Tiles are drawn as the frames are rendered, so no frame is kept.
#pragma once

#include <string>
#include <vector>

#include "cli/frames/image.h"

namespace afterglaze::cli {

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

class ContactSheet {
  public:
    // columnLabels head the columns ("FRAME 12"), rowLabels the rows; the sheet is drawn at
    // `depth` for frames of frameWidth x frameHeight.
    ContactSheet(const std::vector<std::string>& columnLabels,
                 const std::vector<std::string>& rowLabels, int frameWidth, int frameHeight,
                 int depth);

    // The frame, a world of the sheet's frame size and depth, as the tile at (row, column).
    // Tiles of different places may be drawn from different threads at once.
    void DrawTile(int row, int column, const PF_EffectWorld& frame);

    const Image& image() const { return sheet_; }
    const SheetLayout& layout() const { return layout_; }

  private:
    SheetLayout layout_;
    Image sheet_;
};

}  // namespace afterglaze::cli
