/*
 * Forks a child to run one check and reads its log back through a pipe. The child writes through
 * PipeBuffer into a Report of its own and ends with a line of totals; the parent copies the other
 * lines to its log and adds those totals to its report. If the totals line or exit status 0 is
 * missing, the parent records one finding instead. Where pipe or fork fails, the check runs in
 * this process.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "validator/crash_report.h"
#include "validator/isolated_check.h"

namespace afterglaze::validator {
namespace {

// The child's last line: its totals, for the parent to add to its own.
constexpr char kTotalsMark[] = "@totals ";

// Every byte written goes to the pipe at once, so that nothing is lost if the child dies.
class PipeBuffer : public std::streambuf {
  public:
    explicit PipeBuffer(int fd) : fd_(fd) {}

  protected:
    int overflow(int c) override {
        if (c == traits_type::eof()) return 0;
        const char byte = static_cast<char>(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* data, std::streamsize size) override {
        std::streamsize written = 0;
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
        // short count tells the stream of the failure.
        while (written < size) {
            const ssize_t n = write(fd_, data + written, static_cast<std::size_t>(size - written));
            if (n <= 0) return written;
            written += n;
        }
        return written;
    }

  private:
    int fd_;
};

[[noreturn]] void RunChild(const Check& check, CheckContext& context, int fd) {
    InstallCrashReport();
    SetCrashOutput(fd);
    PipeBuffer buffer(fd);
    std::ostream log(&buffer);
    // A fresh Report counts from zero, so the parent can add these totals without counting earlier
    // checks twice.
    Report report(log);
    CheckContext child{context.options, report};
    check.run(child);
    const Totals& t = report.totals();
    // AddTotals reads these seven numbers by position: a field added or moved here must change
    // there too.
    log << kTotalsMark << t.scenarioRuns << " " << t.failurePoints << " " << t.commands << " "
        << t.renders << " " << t.leaks << " " << t.guardViolations << " " << t.findings << "\n";
    log.flush();
    // Nothing of the parent's is the child's to clean up.
    _exit(0);
}

void AddTotals(const std::string& text, Totals& totals) {
    std::istringstream in(text);
    Totals child;
    in >> child.scenarioRuns >> child.failurePoints >> child.commands >> child.renders >>
        child.leaks >> child.guardViolations >> child.findings;
    totals.scenarioRuns += child.scenarioRuns;
    totals.failurePoints += child.failurePoints;
    totals.commands += child.commands;
    totals.renders += child.renders;
    totals.leaks += child.leaks;
    totals.guardViolations += child.guardViolations;
    totals.findings += child.findings;
}

}  // namespace

void RunIsolated(const Check& check, CheckContext& context) {
    int fds[2];
    // Bytes still buffered at the fork would be copied into the child and could come out twice.
    context.report.log().flush();
    std::fflush(nullptr);
    if (pipe(fds) != 0) {
        check.run(context);
        return;
    }
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        check.run(context);
        return;
    }
    if (child == 0) {
        close(fds[0]);
        RunChild(check, context, fds[1]);
    }
    // While the parent holds a write end, read never reports the end of the pipe, even after the
    // child is gone.
    close(fds[1]);
    // Each whole line is shown as it comes, the totals line aside.
    std::string received, totals;
    char chunk[4096];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) {
        received.append(chunk, static_cast<std::size_t>(n));
        // A chunk can end inside a line: of "a", newline, "b", the loop shows a and keeps b for
        // the next read.
        for (std::size_t end; (end = received.find('\n')) != std::string::npos;) {
            const std::string line = received.substr(0, end);
            received.erase(0, end + 1);
            if (line.starts_with(kTotalsMark)) {
                totals = line.substr(std::strlen(kTotalsMark));
            } else {
                context.report.log() << line << "\n" << std::flush;
            }
        }
    }
    context.report.log() << received;
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit.
    waitpid(child, &status, 0);
    // An effect that calls exit(0) itself gives status 0 but no totals line, so both are tested.
    if (!totals.empty() && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        AddTotals(totals, context.report.totals());
        return;
    }
    const std::string how = WIFSIGNALED(status)
                                ? "was killed by signal " + std::to_string(WTERMSIG(status))
                                : "exited with status " + std::to_string(WEXITSTATUS(status));
    context.report.Finding({check.name, "the check's process", context.options.seed, ""},
                           "the process " + how +
                               " before the check was done; the line above "
                               "names what it was running");
}

}  // namespace afterglaze::validator
