#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Starting the built program and timing it to its filled main window.
namespace programrun {

// Starts a program with its standard error on a pipe; the pipe's read end in errorOut.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> env, int& errorOut,
            bool discardOutput);
// The peak resident size of a running process, in KiB, since its last exec.
long long PeakResidentKb(pid_t pid);
// Runs a program to its end; seconds, or -1 when it failed, and its peak in KiB as
// its own since it became that program.
double RunToExit(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 long long& peakKb);
// Runs zepadmin with these settings (besides its display and log) until the main window
// waits for the person, then ends it. Seconds, or -1 when it never got there.
double StartToFilledList(const std::vector<std::string>& settings, long long& peakKb);
// Runs a program until it has logged the line holding shown and then "waiting".
double StartToWaiting(const std::string& program, const std::string& shown,
                      const std::vector<std::string>& settings, long long& peakKb);

}  // namespace programrun
