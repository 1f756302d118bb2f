/*
 * Keeps the recorded times by key until the process ends, with no lock, so calls must not overlap
 * between threads.
 */
#include "bench/timings.h"

#include <algorithm>
#include <map>
#include <vector>

namespace afterglaze::bench {
namespace {

std::map<std::string, std::vector<double>>& Recorded() {
    static std::map<std::string, std::vector<double>> recorded;
    return recorded;
}

}  // namespace

void RecordSecondsPerFrame(const std::string& key, double seconds) {
    Recorded()[key].push_back(seconds);
}

double MedianSecondsPerFrame(const std::string& key) {
    const auto found = Recorded().find(key);
    if (found == Recorded().end() || found->second.empty()) return 0;
    // A copy, since nth_element reorders it. An even count gives the upper middle: of 1, 2, 3, 4
    // it is 3.
    std::vector<double> times = found->second;
    const auto middle = times.begin() + times.size() / 2;
    std::nth_element(times.begin(), middle, times.end());
    return *middle;
}

}  // namespace afterglaze::bench
