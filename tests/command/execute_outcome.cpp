#include "execute_outcome.h"

#include <mutex>

namespace vd::command::test {

namespace {

struct Record {
    std::mutex mutex;
    ExecuteOutcome outcome;  // guarded by mutex
};

Record& record() {
    static Record r;
    return r;
}

}  // namespace

void resetOutcome() {
    std::lock_guard<std::mutex> hold(record().mutex);
    record().outcome = ExecuteOutcome{};
}

void recordOutcome(const uint32_t* values, int count, uint32_t word) {
    std::lock_guard<std::mutex> hold(record().mutex);
    ExecuteOutcome& o = record().outcome;
    ++o.calls;
    o.count = count;
    o.word = word;
    o.values.assign(values, values + 64);
    o.thread = std::this_thread::get_id();
}

ExecuteOutcome lastOutcome() {
    std::lock_guard<std::mutex> hold(record().mutex);
    return record().outcome;
}

}  // namespace vd::command::test
