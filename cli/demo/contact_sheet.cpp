/*
 * Lays out and fills one image: a grid of shrunken frames with a heading above each column and a
 * label left of each row. The constructor works out the layout, paints the page and draws the
 * text, so a cell is bare paper until DrawTile fills it. Labels and tiles take their positions
 * from the same SheetLayout, which keeps them aligned. DrawTile reads that layout and writes
 * pixels of its own cell alone, so calls for different cells need no lock.
 */
#include "cli/demo/contact_sheet.h"

#include <algorithm>

#include "cli/demo/bitmap_font.h"
#include "cli/demo/checkerboard.h"
#include "pixel_services/world_access.h"

namespace afterglaze::cli {
namespace {

constexpr int kTextScale = 1;

// Sheet colours as fractions of the channel maximum: a light page with dark text.
constexpr double kPaper = 0.96;
constexpr double kInk = 0.15;

// Nothing is clipped, so the rectangle must lie within the sheet. Adding 0.5 before the cast
// rounds to nearest: with a maximum of 255, kPaper gives 244.8 + 0.5, cut to 245.
void FillRect(Image& sheet, int x0, int y0, int w, int h, double grey) {
    const auto value = uint16_t(grey * MaxChannel(sheet.depth) + 0.5);
    for (int y = y0; y < y0 + h; ++y) {
        for (int x = x0; x < x0 + w; ++x) {
            uint16_t* p = sheet.Pixel(x, y);
            p[0] = p[1] = p[2] = value;
            p[3] = uint16_t(MaxChannel(sheet.depth));
        }
    }
}

void DrawText(Image& sheet, int x0, int y0, const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        for (int row = 0; row < kGlyphHeight; ++row) {
            const uint8_t bits = GlyphRow(text[i], row);
            for (int col = 0; col < kGlyphWidth; ++col) {
                // Bit 4 of a glyph row is its leftmost column, so the mask starts at 0x10 and
                // moves right with col.
                if (bits & (0x10 >> col)) {
                    FillRect(sheet, x0 + (int(i) * kGlyphAdvance + col) * kTextScale,
                             y0 + row * kTextScale, kTextScale, kTextScale, kInk);
                }
            }
        }
    }
}

int LongestLabel(const std::vector<std::string>& labels) {
    size_t longest = 0;
    for (const std::string& label : labels) longest = std::max(longest, label.size());
    return int(longest);
}

}  // namespace

SheetLayout::SheetLayout(int frameWidth, int frameHeight, int columns, int rows, int longestLabel) {
    // Division rounded up, so a tile never exceeds kMaxTileWidth: a width of 160 gives 1, 161
    // gives 2 (tiles of 80), 480 gives 3 (tiles of 160).
    shrink = (frameWidth + kMaxTileWidth - 1) / kMaxTileWidth;
    tileWidth = frameWidth / shrink;
    tileHeight = frameHeight / shrink;
    labelWidth = longestLabel * kGlyphAdvance * kTextScale + 2 * kMargin;
    headerHeight = kGlyphHeight * kTextScale + kMargin;
    // Each column brings a gap with it; the one after the last column is taken off again, as for
    // the rows below.
    width = kMargin + labelWidth + columns * (tileWidth + kGap) - kGap + kMargin;
    height = kMargin + headerHeight + rows * (tileHeight + kGap) - kGap + kMargin;
}

// layout_ is declared before sheet_ and so is initialised first; the sheet's size depends on that
// order.
ContactSheet::ContactSheet(const std::vector<std::string>& columnLabels,
                           const std::vector<std::string>& rowLabels, int frameWidth,
                           int frameHeight, int depth)
    : layout_(frameWidth, frameHeight, int(columnLabels.size()), int(rowLabels.size()),
              LongestLabel(rowLabels)),
      sheet_(layout_.width, layout_.height, depth) {
    // The page goes down before the text because it overwrites the whole sheet; it also makes each
    // pixel opaque.
    FillRect(sheet_, 0, 0, layout_.width, layout_.height, kPaper);
    for (size_t c = 0; c < columnLabels.size(); ++c) {
        DrawText(sheet_, layout_.TileX(int(c)), SheetLayout::kMargin, columnLabels[c]);
    }
    const int textOffset = (layout_.tileHeight - kGlyphHeight * kTextScale) / 2;
    for (size_t r = 0; r < rowLabels.size(); ++r) {
        DrawText(sheet_, SheetLayout::kMargin, layout_.TileY(int(r)) + textOffset, rowLabels[r]);
    }
}

// The frame over a checkerboard, shrunk by a box filter: opaque, ready to paste.
void ContactSheet::DrawTile(int row, int column, const PF_EffectWorld& frame) {
    // The pixel type follows the frame but the channel maximum follows the sheet, so both must
    // have the same depth.
    const bool deep = pixels::IsDeep(frame);
    const double max = MaxChannel(sheet_.depth);
    const int n = layout_.shrink;
    const int x0 = layout_.TileX(column);
    const int y0 = layout_.TileY(row);
    for (int ty = 0; ty < layout_.tileHeight; ++ty) {
        for (int tx = 0; tx < layout_.tileWidth; ++tx) {
            double sum[3] = {0, 0, 0};
            // Each tile pixel averages n by n frame pixels. The tile size was rounded down, so the
            // box stays inside the frame, and up to n - 1 columns and rows at the right and bottom
            // edges are left out.
            for (int y = ty * n; y < ty * n + n; ++y) {
                for (int x = tx * n; x < tx * n + n; ++x) {
                    double p[4];
                    if (deep) {
                        const PF_Pixel16& q = *pixels::PixelAt<PF_Pixel16>(frame, x, y);
                        p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
                    } else {
                        const PF_Pixel8& q = *pixels::PixelAt<PF_Pixel8>(frame, x, y);
                        p[0] = q.red, p[1] = q.green, p[2] = q.blue, p[3] = q.alpha;
                    }
                    const double checker = CheckerboardGrey(x, y);
                    const double alpha = p[3] / max;
                    for (int c = 0; c < 3; ++c) {
                        // Blending comes before averaging, so the colour stored in a fully
                        // transparent pixel adds nothing to the tile.
                        sum[c] += p[c] / max * alpha + checker * (1 - alpha);
                    }
                }
            }
            uint16_t* out = sheet_.Pixel(x0 + tx, y0 + ty);
            for (int c = 0; c < 3; ++c) out[c] = uint16_t(sum[c] / (n * n) * max + 0.5);
            out[3] = uint16_t(max);
        }
    }
}

}  // namespace afterglaze::cli
