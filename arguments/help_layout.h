// The layout of every --help: CLI11's, with descriptions wrapped to 100 columns so that they
// can be declared as plain sentences, and each command of a tool shown in full, with its own
// usage line, in the tool's --help.
#pragma once

namespace CLI {
class App;
}

namespace afterglaze::arguments {

// What every command line of the project shares: -h and --help, the layout, options only with
// dashes, and the last of a repeated option counting. Commands added to app afterwards inherit
// it.
void UseHouseStyle(CLI::App& app);

}  // namespace afterglaze::arguments
