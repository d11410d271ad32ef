#include <gtest/gtest.h>

#include <string.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/debug_output.h"
#include "test_env.h"

namespace {

struct FakeClock {
    uint64_t now = 1000;
    std::vector<uint32_t> sleeps;
};

TEST(Clock, TestsCanReplaceTheClock) {
    FakeClock fake;
    VdClockOps ops{[](void* u) { return static_cast<FakeClock*>(u)->now; },
                   [](uint32_t ms, void* u) {
                       auto* f = static_cast<FakeClock*>(u);
                       f->sleeps.push_back(ms);
                       f->now += ms;
                   },
                   &fake};
    vd_clock_set(&ops);
    EXPECT_EQ(vd_tick_ms(), 1000u);
    vd_sleep_ms(100);
    vd_sleep_ms(5000);
    EXPECT_EQ(vd_tick_ms(), 6100u);
    vd_clock_set(nullptr);
    EXPECT_EQ(fake.sleeps, (std::vector<uint32_t>{100, 5000}));

    uint64_t start = vd_tick_ms();
    vd_sleep_ms(20);
    EXPECT_GE(vd_tick_ms() - start, 20u);
}

TEST(DebugOutput, SinkReceivesEachTextWhole) {
    std::vector<std::string> texts;
    {
        DebugCapture captured;
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < 50; ++i) vd_debug_printf("thread %d line %d\r\n", t, i);
            });
        for (std::thread& th : threads) th.join();
        vd_debug_output(nullptr);
        vd_debug_output("last");
        texts = captured.texts();
    }
    ASSERT_EQ(texts.size(), 201u);
    EXPECT_EQ(texts.back(), "last");
    for (size_t i = 0; i + 1 < texts.size(); ++i) EXPECT_EQ(texts[i].rfind("thread ", 0), 0u) << texts[i];
}

TEST(DebugOutput, FormattedTextIsCutAt4095Characters) {
    size_t length = 0;
    vd_debug_set_sink([](const char* text, void* user) { *static_cast<size_t*>(user) = strlen(text); },
                      &length);
    std::string long_text(6000, 'a');
    vd_debug_printf("%s", long_text.c_str());
    vd_debug_set_sink(nullptr, nullptr);
    EXPECT_EQ(length, 4095u);
}

}  // namespace
