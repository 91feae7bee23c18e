// Work run in a child process of its own, so that the memory it takes can be read on its own:
// the child starts with the test's memory as it stands, and its peak is the work's alone.
#pragma once

#include <functional>
#include <string>

namespace inettest {

// Runs `work` in a forked child and returns the text it returned; empty when the child failed.
std::string RunInChild(const std::function<std::string()>& work);

// A field of /proc/self/status in kB: "VmRSS" (resident now) or "VmHWM" (the peak so far).
long StatusKb(const char* field);

// True in builds whose sanitizers keep memory of their own (freed blocks held back, shadow
// memory), where the figures say nothing about the program's own use.
bool MemoryFiguresMeanNothing();

}  // namespace inettest
