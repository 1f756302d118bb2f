/*
 * Builds the whole page as one string, appending its sections from top to bottom, and leaves
 * writing it to the caller. The images are links formed from each row's directory and the frame
 * pattern, so the page shows them only while it lies beside those folders. Nothing here checks
 * that a linked file exists. Text from DemoPage goes through HtmlEscape on its way into the
 * markup, while numbers go in directly.
 */
#include "cli/demo/demo_page.h"

#include <algorithm>

#include "cli/frames/sequence_name.h"

namespace afterglaze::cli {
namespace {

// The directory and the pattern are joined first and the number filled in after: "8bit/source" and
// frame 12 give "8bit/source/frame.0012.png".
std::string FrameFile(const DemoPage& page, const std::string& directory, int frame) {
    return SequenceName(directory + "/" + page.frameName).PathFor(frame).string();
}

// Escapes src and alt itself, so callers pass plain text; text escaped beforehand would show its
// entities, as "&amp;" in place of "&".
std::string Image(const std::string& src, const std::string& alt, int width, int height) {
    return "<img src=\"" + HtmlEscape(src) + "\" alt=\"" + HtmlEscape(alt) + "\" width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\">";
}

// The conic gradient paints quarter turns in a 12px tile, which makes squares of 6px behind
// transparent images. The sheet has no such background, as its tiles are already opaque. With
// height set to auto, an image narrowed by max-width keeps its proportions.
const char kStyle[] = R"(<style>
body { font: 15px/1.5 system-ui, sans-serif; color: #222; background: #fafafa;
       max-width: 75rem; margin: 2rem auto; padding: 0 1rem; }
h1, h2 { font-weight: 600; }
code { background: #eee; padding: 0 .25rem; border-radius: 3px; }
.sheet { max-width: 100%; height: auto; border: 1px solid #ddd; }
table { border-collapse: collapse; }
th { text-align: left; font-weight: 500; padding: .25rem .75rem .25rem 0; white-space: nowrap; }
td { padding: 2px; }
td img, figure img {
  display: block; max-width: 100%; height: auto;
  background: repeating-conic-gradient(#d8d8d8 0 25%, #fff 0 50%) 0 0 / 12px 12px; }
figure { display: inline-block; margin: 0 1rem 1rem 0; }
figcaption { font-size: 13px; color: #555; }
</style>)";

}  // namespace

// One pass over the input, so the ampersand of an entity just added is not escaped again. A single
// quote passes through, so attribute values must stand in double quotes. Other bytes are copied as
// they are, which keeps UTF-8 text whole.
std::string HtmlEscape(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// The page's width must be above zero, since the thumbnail height is divided by it.
std::string DemoIndexHtml(const DemoPage& page) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Afterglaze: every Transfer choice</title>\n";
    html += kStyle;
    html += "\n</head>\n<body>\n<h1>Afterglaze: every Transfer choice</h1>\n";
    html += "<p>A built-in clip of " + std::to_string(page.length) + " frames, " +
            std::to_string(page.width) + "&times;" + std::to_string(page.height) +
            " pixels, rendered through the effect module with each Transfer choice at "
            "Accumulation " +
            HtmlEscape(page.accumulation) +
            " and Clear To Transparent, frame by frame from time 0. The clip has a fully "
            "transparent band; the checkerboard shows through wherever a result is "
            "transparent.</p>\n";

    html +=
        "<h2>Contact sheet</h2>\n<p>One row per choice, with the source clip on top; "
        "the columns are frames ";
    for (size_t i = 0; i < page.sheetFrames.size(); ++i) {
        // Frames 1, 13 and 25 read "1, 13 and 25". The first entry is tested before the last, so a
        // single frame gets no "and".
        html += (i == 0                             ? ""
                 : i + 1 == page.sheetFrames.size() ? " and "
                                                    : ", ") +
                std::to_string(page.sheetFrames[i]);
    }
    html += ". 8 bits per channel; the same at 16 bits: <a href=\"" + HtmlEscape(page.sheet16) +
            "\">" + HtmlEscape(page.sheet16) + "</a>.</p>\n";
    html += "<p><img class=\"sheet\" src=\"" + HtmlEscape(page.sheet8) +
            "\" alt=\"Contact sheet: one row per Transfer choice\"></p>\n";

    html += "<h2>Every row</h2>\n<table>\n<tr><th></th>";
    for (int frame : page.sheetFrames) html += "<th>frame " + std::to_string(frame) + "</th>";
    html += "</tr>\n";
    const int thumbWidth = std::min(page.width, 160);
    // Multiplying before dividing keeps the proportions in whole numbers: 480 by 270 becomes 160
    // by 90. A frame narrower than 160 keeps its own size.
    const int thumbHeight = page.height * thumbWidth / page.width;
    for (const DemoPageRow& row : page.rows) {
        html += "<tr><th>" + HtmlEscape(row.label) + "</th>";
        for (int frame : page.sheetFrames) {
            html += "<td>" +
                    Image(FrameFile(page, row.directory, frame),
                          row.label + ", frame " + std::to_string(frame), thumbWidth, thumbHeight) +
                    "</td>";
        }
        html += "</tr>\n";
    }
    html += "</table>\n";

    html +=
        "<h2>A few frames large</h2>\n<p>The last frame of the clip, where the trails "
        "are longest.</p>\n";
    for (const std::string& label : page.largeRows) {
        auto row = std::find_if(page.rows.begin(), page.rows.end(),
                                [&](const DemoPageRow& r) { return r.label == label; });
        // A label that matches no row exactly is passed over, so the list may name choices that
        // the module does not offer.
        if (row == page.rows.end()) continue;
        html += "<figure>" +
                Image(FrameFile(page, row->directory, page.length), label, page.width * 2,
                      page.height * 2) +
                "<figcaption>" + HtmlEscape(label) + ", frame " + std::to_string(page.length) +
                "</figcaption></figure>\n";
    }
    html +=
        "<p>Every frame is in the folders beside this page, at 8 and 16 bits per "
        "channel.</p>\n</body>\n</html>\n";
    return html;
}

}  // namespace afterglaze::cli
