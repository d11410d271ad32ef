#pragma once
// What the result callback of FelExecute was given. The callback is a plain function without a
// context, so each test program keeps one record.
#include <stdint.h>

#include <thread>
#include <vector>

namespace vd::command::test {

struct ExecuteOutcome {
    int calls = 0;
    int count = 0;
    uint32_t word = 0;
    std::vector<uint32_t> values;  // the 64 result values of the last call
    std::thread::id thread;        // the thread the last call ran on
};

// Forgets every call recorded so far.
void resetOutcome();
// The ExecuteResultCallback that records its call.
void recordOutcome(const uint32_t* values, int count, uint32_t word);
// A copy of the record.
ExecuteOutcome lastOutcome();

}  // namespace vd::command::test
