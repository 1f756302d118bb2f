// Every host call a scenario makes that can fail, failed in turn: once alone, and once with
// every call after it failing too. Each time the effect must pass the failure on unchanged,
// let no exception out and leave nothing behind.
#include <limits>
#include <sstream>

#include "validator/checks.h"
#include "validator/scenario_run.h"
#include "validator/scenarios.h"

namespace afterglaze::validator {
namespace {

using refhost::HostCall;

std::vector<PF_Err> CodesFor(HostCall call, int level) {
    // A null handle carries no code.
    if (call == HostCall::NewHandle || call == HostCall::LockHandle) return {kInjectedError};
    if (level < kMaxLevel) return {kInjectedError};
    return {kInjectedError, PF_Interrupt_CANCEL, -1, std::numeric_limits<PF_Err>::min()};
}

// The calls a scenario makes with nothing injected, as a run that must not report anything
// the lifecycle check has not reported already.
std::vector<refhost::CallRecord> CleanJournal(CheckContext& context, const Scenario& scenario,
                                              EffectSession& session) {
    std::ostringstream quiet;
    Report scratch(quiet);
    CheckContext silent{context.options, scratch};
    return RunScenario(silent, scenario, "failure points", &session).journal;
}

void FailEachCall(CheckContext& context, const Scenario& scenario, EffectSession& session,
                  const std::vector<refhost::CallRecord>& journal) {
    for (const refhost::CallRecord& record : journal) {
        for (PF_Err code : CodesFor(record.call, context.options.level)) {
            for (bool everyLaterCall : {false, true}) {
                if (everyLaterCall && code != kInjectedError) continue;
                const refhost::CallFault fault{record.call, record.nth, code, everyLaterCall};
                const ScenarioRun run =
                    RunScenario(context, scenario, "failure points", &session, fault);
                if (run.completed && !run.faultFired) {
                    context.report.Finding(
                        {"failure points", scenario.name, context.options.seed, Describe(fault)},
                        "the call was not made again: the scenario does not repeat itself");
                }
            }
        }
    }
}

}  // namespace

void CheckFailurePoints(CheckContext& context) {
    long calls = 0;
    int scenarios = 0;
    for (const Scenario& scenario : ScenariosToRun(context, "failure points")) {
        if (scenario.breaksProtocol || (scenario.heavy && context.options.level < kMaxLevel)) {
            continue;
        }
        ++scenarios;
        std::vector<refhost::CallRecord> journal;
        // The scenario's runs share one loaded effect, as a host keeps a plug-in loaded.
        try {
            EffectSession session(context.options.module);
            journal = CleanJournal(context, scenario, session);
            FailEachCall(context, scenario, session, journal);
            if (auto problem = session.Close()) {
                context.report.Finding({"failure points", scenario.name, context.options.seed, ""},
                                       *problem);
            }
        } catch (const std::exception& error) {
            context.report.Finding({"failure points", scenario.name, context.options.seed, ""},
                                   error.what());
        }
        calls += static_cast<long>(journal.size());
        context.report.log() << "  \"" << scenario.name << "\": " << journal.size()
                             << " calls that can fail\n";
    }
    context.report.log() << "  " << scenarios << " scenarios, " << calls
                         << " calls that can fail\n";
}

}  // namespace afterglaze::validator
