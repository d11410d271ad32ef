#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "platform/process.h"
#include "scratch_dir.h"

namespace {

VdProcessResult run(std::vector<std::string> argv, uint32_t timeout_ms = 10000) {
    VdProcessOptions options;
    options.argv = std::move(argv);
    options.timeout_ms = timeout_ms;
    return vd_process_run(options);
}

TEST(Process, OutputAndExitStatus) {
    struct Case {
        std::vector<std::string> argv;
        int exit_code;
        std::string output;
        std::string error_output;
    } cases[] = {
        {{"/bin/echo", "hello"}, 0, "hello\n", ""},
        {{"echo", "from PATH"}, 0, "from PATH\n", ""},
        {{"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, 3, "out\n", "err\n"},
        // Arguments reach the program as they are, never through a shell.
        {{"/bin/echo", "$(id)", "a;b", "*"}, 0, "$(id) a;b *\n", ""},
    };
    for (const Case& c : cases) {
        VdProcessResult r = run(c.argv);
        EXPECT_TRUE(r.started) << c.argv[0];
        EXPECT_EQ(r.exit_code, c.exit_code) << c.argv.back();
        EXPECT_EQ(r.output, c.output) << c.argv.back();
        EXPECT_EQ(r.error_output, c.error_output) << c.argv.back();
        EXPECT_EQ(r.ok(), c.exit_code == 0);
    }
}

TEST(Process, ProgramThatCannotStart) {
    for (std::vector<std::string> argv :
         {std::vector<std::string>{"/no/such/program"}, std::vector<std::string>{"no-such-program-anywhere"},
          std::vector<std::string>{""}, std::vector<std::string>{}}) {
        VdProcessResult r = run(argv);
        EXPECT_FALSE(r.started);
        EXPECT_NE(r.start_errno, 0);
        EXPECT_FALSE(r.ok());
    }
}

TEST(Process, WorkingFolderIsTheChildsOnly) {
    ScratchDir dir;
    std::string before = std::filesystem::current_path();
    VdProcessOptions options;
    options.argv = {"/bin/pwd"};
    options.working_dir = dir.path();
    VdProcessResult r = vd_process_run(options);
    EXPECT_EQ(r.output, dir.path() + "\n");
    EXPECT_EQ(std::filesystem::current_path().string(), before);
    options.working_dir = dir.file("missing");
    EXPECT_FALSE(vd_process_run(options).started);

    // A relative program path names our file, not one below the child's folder.
    ScratchDir ours;
    std::string script = ours.write("bin/tool.sh", "#!/bin/sh\necho tool ran in $(pwd)\n");
    chmod(script.c_str(), 0755);
    std::filesystem::current_path(ours.path());
    options.argv = {"./bin/tool.sh"};
    options.working_dir = dir.path();
    r = vd_process_run(options);
    std::filesystem::current_path(before);
    EXPECT_EQ(r.output, "tool ran in " + dir.path() + "\n");
}

TEST(Process, TimeOutEndsTheChildAndWhatItStarted) {
    ScratchDir dir;
    std::string marker = dir.file("survivor");
    // The grandchild would write the marker after a second unless the whole group is ended.
    VdProcessResult r = run({"/bin/sh", "-c", "(sleep 1; touch " + marker + ") & sleep 30"}, 200);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.timed_out);
    EXPECT_EQ(r.signal, SIGKILL);
    EXPECT_FALSE(r.ok());
    sleep(2);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST(Process, CancelFlagEndsTheChild) {
    std::atomic<bool> cancel{false};
    VdProcessOptions options;
    options.argv = {"/bin/sleep", "30"};
    options.cancel = &cancel;
    std::thread canceller([&] {
        usleep(100000);
        cancel = true;
    });
    VdProcessResult r = vd_process_run(options);
    canceller.join();
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(r.timed_out);
}

TEST(Process, InputEnvironmentMergeAndOutputCallback) {
    VdProcessOptions options;
    options.argv = {"/bin/sh", "-c", "cat; echo \"$VD_TEST_VALUE\" >&2"};
    options.input = std::string(200000, 'x');  // more than a pipe holds
    options.env = {"VD_TEST_VALUE=given"};
    options.merge_stderr = true;
    size_t seen = 0;
    options.on_output = [&](std::string_view piece) { seen += piece.size(); };
    options.timeout_ms = 10000;
    VdProcessResult r = vd_process_run(options);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.output, std::string(200000, 'x') + "given\n");
    EXPECT_EQ(seen, r.output.size());
}

TEST(Process, ChildInheritsNoOtherDescriptor) {
    int leaked = dup2(STDOUT_FILENO, 117);  // a descriptor without close-on-exec
    VdProcessResult r = run({"/bin/ls", "/proc/self/fd"});
    close(leaked);
    // ls itself holds one descriptor for the folder it lists.
    EXPECT_EQ(r.output.find(std::to_string(leaked) + "\n"), std::string::npos) << r.output;
    int count = 0;
    for (char c : r.output) count += c == '\n';
    EXPECT_LE(count, 4) << r.output;
}

TEST(Process, DaemonHoldingTheOutputDoesNotHangTheCaller) {
    // The child exits at once, leaving a background process that keeps the pipe open for 30 s.
    VdProcessResult r = run({"/bin/sh", "-c", "echo started; sleep 30 & exit 0"}, 0);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.output, "started\n");
}

}  // namespace

namespace {

TEST(Process, ThrowingOutputCallbackEndsTheChild) {
    ScratchDir dir;
    std::string marker = dir.file("still-running");
    VdProcessOptions options;
    options.argv = {"/bin/sh", "-c", "echo first; sleep 1; touch " + marker};
    options.timeout_ms = 10000;
    options.on_output = [](std::string_view) { throw std::runtime_error("stop"); };
    EXPECT_THROW(vd_process_run(options), std::runtime_error);
    sleep(2);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

}  // namespace
