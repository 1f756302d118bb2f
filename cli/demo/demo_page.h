// index.html of the demo: the contact sheet, every row labelled, and a few frames large. One
// self-contained file with no external resources, readable offline.
#pragma once

#include <string>
#include <vector>

namespace afterglaze::cli {

struct DemoPageRow {
    std::string label;      // "Blend - Classic"
    std::string directory;  // of its 8-bit frames, relative to the page
};

struct DemoPage {
    int width = 0;
    int height = 0;
    int length = 0;
    std::string accumulation;            // as shown, "75 %"
    std::vector<int> sheetFrames;        // frame numbers of the sheet's columns
    std::vector<DemoPageRow> rows;       // the source first, then each Transfer choice
    std::vector<std::string> largeRows;  // labels of the rows shown large
    std::string sheet8;                  // file names of the sheets
    std::string sheet16;
    std::string frameName;  // printf pattern of a frame's file, "frame.%04d.png"
};

std::string DemoIndexHtml(const DemoPage& page);

// Text made safe inside HTML elements and attribute values.
std::string HtmlEscape(const std::string& text);

}  // namespace afterglaze::cli
