// What a validation run found and how much it did: the findings as they happen, on the log,
// and the counts for the closing summary.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

namespace afterglaze::validator {

struct Totals {
    long scenarioRuns = 0;
    long failurePoints = 0;  // runs with a host failure injected
    long commands = 0;
    long renders = 0;
    long leaks = 0;            // handles and worlds the effect left behind
    long guardViolations = 0;  // bytes written outside a world's pixels, or into the input
    long findings = 0;
};

// Where a finding happened: enough to replay it.
struct FindingContext {
    std::string check;
    std::string scenario;
    uint64_t seed = 0;
    std::string fault;  // the injected failure, empty when nothing was injected
};

class Report {
  public:
    // Prints at most maxPrinted findings in full; the rest are counted.
    explicit Report(std::ostream& log, long maxPrinted = 100)
        : log_(log), maxPrinted_(maxPrinted) {}

    // what names the step or call and what went wrong.
    void Finding(const FindingContext& where, const std::string& what);

    Totals& totals() { return totals_; }
    const Totals& totals() const { return totals_; }
    std::ostream& log() { return log_; }

    void PrintSummary();

  private:
    std::ostream& log_;
    long maxPrinted_;
    Totals totals_;
};

}  // namespace afterglaze::validator
