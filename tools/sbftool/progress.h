#pragma once
// A count of work done, rewritten in place on standard error:
//   "\rsbftool: VERB DONE/TOTAL" ... and a newline when finished.
// Silent unless the caller says a person is watching (stderr is a terminal).
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace sbftool {

class Progress {
public:
    Progress(std::ostream* err, std::string verb, std::uint64_t total);
    ~Progress(); // ends the line if anything was shown
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(std::uint64_t done);
    // Ends the progress line so that a message can follow on a line of its own.
    void endLine();

private:
    void show(std::uint64_t done);

    std::ostream* err_;
    std::string verb_;
    std::uint64_t total_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point lastTime_{};
};

// True when standard error is a terminal.
bool stderrIsTerminal();

} // namespace sbftool
