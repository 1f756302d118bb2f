/*
 * Draws a grid of shrunken frames with row and column labels into one image. SheetLayout works out
 * all sizes and positions first, from the frame size and the longest label; ComposeContactSheet
 * then paints the paper and places text and tiles at the positions it gives. Text and paper both
 * go through FillRect, while DrawTile writes its pixels directly.
 */
#include "cli/contact_sheet.h"

#include <algorithm>

#include "cli/bitmap_font.h"

namespace afterglaze::cli {
namespace {

constexpr int kTextScale = 1;
constexpr int kCheckerSize = 6;

// Sheet colours as fractions of the channel maximum: a light page with dark text.
constexpr double kPaper = 0.96;
constexpr double kInk = 0.15;
constexpr double kCheckerLight = 0.85;
constexpr double kCheckerDark = 0.65;

void FillRect(Image& sheet, int x0, int y0, int w, int h, double grey) {
    // Adding 0.5 rounds to the nearest level: with a channel maximum of 255, paper at 0.96 comes
    // to 244.8 and is stored as 245.
    const auto value = uint16_t(grey * MaxChannel(sheet.depth) + 0.5);
    // Nothing is clipped here, so the rectangle must lie inside the sheet.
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
                // Column 0 tests 0x10, the leftmost pixel, and column 4 tests 0x01. Clear bits
                // draw nothing and leave the background showing.
                if (bits & (0x10 >> col)) {
                    FillRect(sheet, x0 + (int(i) * kGlyphAdvance + col) * kTextScale,
                             y0 + row * kTextScale, kTextScale, kTextScale, kInk);
                }
            }
        }
    }
}

// The frame over a checkerboard, shrunk by a box filter: opaque, ready to paste.
void DrawTile(Image& sheet, int x0, int y0, const Image& frame, const SheetLayout& layout) {
    // The colours are scaled back by this maximum at the end, so the frame must have the sheet's
    // depth.
    const double max = MaxChannel(frame.depth);
    const int n = layout.shrink;
    for (int ty = 0; ty < layout.tileHeight; ++ty) {
        for (int tx = 0; tx < layout.tileWidth; ++tx) {
            double sum[3] = {0, 0, 0};
            for (int y = ty * n; y < ty * n + n; ++y) {
                for (int x = tx * n; x < tx * n + n; ++x) {
                    const uint16_t* p = frame.Pixel(x, y);
                    // The squares are counted in frame pixels, before shrinking: at a shrink of 2
                    // they appear 3 pixels wide on the sheet.
                    const bool light = (x / kCheckerSize + y / kCheckerSize) % 2 == 0;
                    const double checker = light ? kCheckerLight : kCheckerDark;
                    const double alpha = p[3] / max;
                    for (int c = 0; c < 3; ++c) {
                        // Colour is weighted by alpha here, so it is taken as not yet multiplied:
                        // white at half alpha over a light square gives 0.5 + 0.425 = 0.925.
                        sum[c] += p[c] / max * alpha + checker * (1 - alpha);
                    }
                }
            }
            uint16_t* out = sheet.Pixel(x0 + tx, y0 + ty);
            for (int c = 0; c < 3; ++c) out[c] = uint16_t(sum[c] / (n * n) * max + 0.5);
            out[3] = uint16_t(max);
        }
    }
}

}  // namespace

SheetLayout::SheetLayout(int frameWidth, int frameHeight, int columns, int rows, int longestLabel) {
    // The division rounds up, so a tile is never wider than kMaxTileWidth: a width of 320 gives
    // 479 / 160 = 2 and a tile of 160, while 161 also gives 2 and a tile of 80. The divisions
    // below round down and drop leftover edge pixels, which keeps DrawTile inside the frame.
    shrink = (frameWidth + kMaxTileWidth - 1) / kMaxTileWidth;
    tileWidth = frameWidth / shrink;
    tileHeight = frameHeight / shrink;
    labelWidth = longestLabel * kGlyphAdvance * kTextScale + 2 * kMargin;
    headerHeight = kGlyphHeight * kTextScale + kMargin;
    // The last column has no gap after it, so one is taken off: three tiles of 160 need 3 * 164 -
    // 4 = 488.
    width = kMargin + labelWidth + columns * (tileWidth + kGap) - kGap + kMargin;
    height = kMargin + headerHeight + rows * (tileHeight + kGap) - kGap + kMargin;
}

Image ComposeContactSheet(const std::vector<std::string>& columnLabels,
                          const std::vector<SheetRow>& rows) {
    // There must be at least one row, and its first frame sets the tile size and depth for the
    // whole sheet.
    const Image& first = rows.front().frames.front();
    size_t longest = 0;
    for (const SheetRow& row : rows) longest = std::max(longest, row.label.size());
    const SheetLayout layout(first.width, first.height, int(columnLabels.size()), int(rows.size()),
                             int(longest));
    Image sheet(layout.width, layout.height, first.depth);
    FillRect(sheet, 0, 0, layout.width, layout.height, kPaper);
    for (size_t c = 0; c < columnLabels.size(); ++c) {
        DrawText(sheet, layout.TileX(int(c)), SheetLayout::kMargin, columnLabels[c]);
    }
    const int textOffset = (layout.tileHeight - kGlyphHeight * kTextScale) / 2;
    for (size_t r = 0; r < rows.size(); ++r) {
        const int y = layout.TileY(int(r));
        DrawText(sheet, SheetLayout::kMargin, y + textOffset, rows[r].label);
        // The shorter of the two lists ends the row: missing frames leave bare paper, and frames
        // beyond the labelled columns are not drawn.
        for (size_t c = 0; c < rows[r].frames.size() && c < columnLabels.size(); ++c) {
            DrawTile(sheet, layout.TileX(int(c)), y, rows[r].frames[c], layout);
        }
    }
    return sheet;
}

}  // namespace afterglaze::cli
