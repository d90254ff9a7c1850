#pragma once
// Counts the heap calls and lock calls a thread makes while it is inside a plug-in's process
// call. The validator's own allocator and lock entry points stand in front of the C
// library's, so a call from the plug-in's code (or the hosting code around it) is seen too.

#include <cstdint>
#include <string>
#include <vector>

namespace validate
{
// The calls are split by whose code made them: a stack that passes through the plug-in's
// binary is the plug-in's; the rest are the hosting code's own.
struct AudioThreadCalls
{
    std::uint64_t heap = 0;
    std::uint64_t locks = 0;
    std::uint64_t hostHeap = 0;
    std::uint64_t hostLocks = 0;
    std::uint64_t processCalls = 0; // filled in by the caller
};

// The plug-in's binary: the first loaded object whose path starts with one of these folders.
void setPluginFolders(const std::vector<std::string>& folders);

// Counts on the calling thread while alive.
class CountingScope
{
public:
    CountingScope();
    ~CountingScope();
    CountingScope(const CountingScope&) = delete;
    CountingScope& operator=(const CountingScope&) = delete;
};

// What the calling thread counted so far, in every CountingScope it had.
AudioThreadCalls countedOnThisThread();
} // namespace validate
