/*
 * Counts findings and writes them to the log up to a limit, then prints the totals on one closing
 * line.
 */
#include "validator/report.h"

namespace afterglaze::validator {

void Report::Finding(const FindingContext& where, const std::string& what) {
    // Counting comes before the limit is tested: with a limit of 100, the 101st finding still
    // counts, and the notice appears once, after the 100th.
    const long number = ++totals_.findings;
    if (number > maxPrinted_) return;
    log_ << "FINDING [" << where.check << "] scenario \"" << where.scenario << "\", seed "
         << where.seed;
    if (!where.fault.empty()) log_ << ", " << where.fault;
    log_ << ": " << what << "\n";
    if (number == maxPrinted_) log_ << "(further findings are counted, not shown)\n";
}

void Report::PrintSummary() {
    log_ << "summary: scenarios run " << totals_.scenarioRuns << ", failure points injected "
         << totals_.failurePoints << ", commands " << totals_.commands << ", renders "
         << totals_.renders << ", leaks " << totals_.leaks << ", guard violations "
         << totals_.guardViolations << ", findings " << totals_.findings << "\n";
}

}  // namespace afterglaze::validator
