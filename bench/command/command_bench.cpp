// FES flash writes and reads of 64 MiB through the real command library and transport to a simulated
// device in another process, and a plain copy of the same bytes through a Unix socket in the same run.
// Prints throughput and CPU time per MiB (this process, and this process plus the device process).
//
//   command_bench [MiB] [rounds]      defaults: 64 MiB, 5 rounds (the best round is reported)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <platform/module.h>
#include <sim/sim_dir.h>
#include <vd/device_command.h>

// Times flash writes and reads through the command table and sets their CPU cost against a plain
// socket copy of the same bytes. main starts the simulated device, connects one session, and in
// each round passes a write, a read and two socket copies to measure, which takes clock and CPU
// readings around them. The received bytes are compared with the source, so a wrong transfer ends
// the run instead of giving a figure. best then picks the fastest round of each kind and report
// prints it.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// For a socket copy deviceCpuSeconds stays 0, because both ends are threads of this process and
// selfCpuSeconds holds the cost of both.
struct Cost {
    double wallSeconds = 0;
    double selfCpuSeconds = 0;    // this process, every thread
    double deviceCpuSeconds = 0;  // the device process
};

// RUSAGE_SELF includes threads that have ended, so the writer thread of socketCopy still counts
// after its join.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// User and system time of another process, from /proc (clock-tick resolution).
double otherCpuSeconds(pid_t pid) {
    std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* f = std::fopen(path.c_str(), "r");
    if (!f) return 0;
    char text[2048] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    text[n] = 0;
    // The process name stands in parentheses and may itself hold blanks or a ")", so fields are
    // counted from the last one. In "42 (a) b) S 1 ..." p + 2 then points at the state "S".
    const char* p = std::strrchr(text, ')');
    if (!p) return 0;
    unsigned long utime = 0, stime = 0;
    // Fields after the name: state ppid pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime
    // stime
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &utime, &stime) != 2)
        return 0;
    // Both times are in clock ticks: at 100 ticks a second, 150 ticks are 1.5 s.
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// CPU time is read before the clock starts and again after it stops, so the cost of reading /proc
// stays out of the wall time. A device of 0 or less means there is no second process to account
// for.
template <typename Work>
Cost measure(pid_t device, Work work) {
    double self0 = processCpuSeconds(), dev0 = device > 0 ? otherCpuSeconds(device) : 0;
    auto start = Clock::now();
    work();
    Cost cost;
    cost.wallSeconds = std::chrono::duration<double>(Clock::now() - start).count();
    cost.selfCpuSeconds = processCpuSeconds() - self0;
    cost.deviceCpuSeconds = device > 0 ? otherCpuSeconds(device) - dev0 : 0;
    return cost;
}

// Returns the whole Cost of the round with the least wall time, so the CPU figures come from that
// same round and are not minima of their own. The list must not be empty; main ensures that by
// requiring at least one round.
Cost best(const std::vector<Cost>& costs) {
    return *std::min_element(costs.begin(), costs.end(),
                             [](const Cost& a, const Cost& b) { return a.wallSeconds < b.wallSeconds; });
}

// The plain copy: one thread writes the bytes into a Unix stream socket in `chunk`-byte writes, this
// one reads them out.
Cost socketCopy(const std::vector<uint8_t>& data, std::vector<uint8_t>& sink, size_t chunk) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return {};
    Cost cost = measure(-1, [&] {
        // A second thread is needed: the data is far larger than a socket buffer, so a single
        // thread would block in write with nobody reading.
        std::thread writer([&] {
            for (size_t done = 0; done < data.size();) {
                // write may accept fewer bytes than asked, so the position moves on by what was
                // taken.
                ssize_t n = ::write(fds[0], data.data() + done, std::min<size_t>(data.size() - done, chunk));
                if (n <= 0) break;
                done += size_t(n);
            }
        });
        // Ends on the byte count, not on end of stream, so sink must be exactly as long as data.
        for (size_t done = 0; done < sink.size();) {
            ssize_t n = ::read(fds[1], sink.data() + done, sink.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        // Joined inside the measured work, so the writer's CPU time is counted and the sockets are
        // closed only when it no longer uses them.
        writer.join();
    });
    ::close(fds[0]);
    ::close(fds[1]);
    return cost;
}

struct Devsim {
    pid_t pid = -1;
    std::string dir;
    // The wait after SIGTERM reaps the child and holds back the folder's removal until the process
    // has ended. rmdir succeeds only if the folder is empty by then.
    ~Devsim() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            waitpid(pid, &status, 0);
        }
        if (!dir.empty()) ::rmdir(dir.c_str());
    }
    bool start(const std::string& program) {
        char pattern[] = "/tmp/vd-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir = pattern;
        // Set before the spawn, so the child inherits it, and before main loads the command module
        // into this process.
        setenv("VD_SIM_DIR", dir.c_str(), 1);
        std::vector<std::string> args = {program, "--dir",        dir, "--name", "bench", "--mode",
                                         "fes",   "--flash-size", "1G"};
        // The pointers lead into the strings of args, which must stay unchanged until posix_spawn
        // returns. The list ends with a null pointer, as argv requires.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
        std::string socket = vd::sim::SocketPathFor("sim:bench", dir);
        // Waits for the device's socket file to appear, up to 1000 * 10 ms = 10 s.
        for (int i = 0; i < 1000; ++i) {
            if (access(socket.c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
};

void report(const char* what, const Cost& c, double mib, const Cost* baseline) {
    double selfPerMib = c.selfCpuSeconds * 1000 / mib,
           totalPerMib = (c.selfCpuSeconds + c.deviceCpuSeconds) * 1000 / mib;
    std::printf("%-28s %8.1f MiB/s   cpu/MiB: host %6.3f ms, host+device %6.3f ms", what, mib / c.wallSeconds,
                selfPerMib, totalPerMib);
    if (baseline) {
        // The copy's own CPU time already covers sender and receiver, so it serves as base for
        // both ratios. With 0.5 ms for the copy, 0.6 ms on the host and 0.4 ms on the device, the
        // ratios are 1.20 and 2.00.
        double base = baseline->selfCpuSeconds * 1000 / mib;
        std::printf("   ratio to socket copy: host %.2f, host+device %.2f", selfPerMib / base,
                    totalPerMib / base);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    // Text that is no number parses as 0 and is turned away here. The upper limit gives 2^30
    // bytes, which fits the int that Write and Read results are compared with, and equals the 1G
    // flash.
    if (mib == 0 || mib > 1024 || rounds <= 0) {
        std::fprintf(stderr, "usage: command_bench [MiB 1..1024] [rounds]\n");
        return 2;
    }
    uint32_t bytes = uint32_t(mib << 20);

    // The destructor stops the device on every return from main below.
    Devsim devsim;
    if (!devsim.start(vd_program_dir() + "/vardo-devsim")) {
        std::fprintf(stderr, "cannot start vardo-devsim\n");
        return 1;
    }
    void* module = vd_module_load("VardoCommand.dll");
    auto getInterface =
        module ? reinterpret_cast<DeviceCommandGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
               : nullptr;
    const DeviceCommandInterface* cmd = getInterface ? getInterface(nullptr) : nullptr;
    if (!cmd) {
        std::fprintf(stderr, "cannot load VardoCommand: %s\n", vd_module_error());
        return 1;
    }
    // No image table is passed, as this program only writes and reads flash.
    cmd->Init(nullptr, nullptr);
    void* session = cmd->CreateSession(VD_SESSION_TYPE_EFES);
    if (cmd->Connect(session, "sim:bench", 0) != 0) {
        std::fprintf(stderr, "cannot connect to the simulated device\n");
        return 1;
    }

    std::vector<uint8_t> data(bytes), back(bytes), sink(bytes);
    // The bytes vary with their position, so data that lands at a wrong offset fails the
    // comparison. Byte 1, for example, is 2654435761 >> 13 = 324027, of which the low byte is 187.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t((i * 2654435761u) >> 13);

    std::vector<Cost> writes, reads, copies, smallCopies;
    bool ok = true;
    for (int r = 0; r < rounds && ok; ++r) {
        // The write comes first, so the read that follows returns this round's data. Once ok is
        // false the later transfers are skipped, and the costs pushed for them are never reported.
        writes.push_back(measure(
            devsim.pid, [&] { ok = ok && cmd->Write(session, 0, bytes, data.data()) == int(bytes); }));
        reads.push_back(
            measure(devsim.pid, [&] { ok = ok && cmd->Read(session, 0, bytes, back.data()) == int(bytes); }));
        copies.push_back(socketCopy(data, sink, 1 << 20));
        // Checked here because the second copy overwrites sink.
        ok = ok && sink == data;
        smallCopies.push_back(socketCopy(data, sink, 65536));
        ok = ok && back == data && sink == data;
    }
    cmd->DestroySession(session);
    if (!ok) {
        std::fprintf(stderr, "a transfer failed or moved wrong bytes\n");
        return 1;
    }
    Cost copy = best(copies);
    std::printf("%zu MiB, best of %d rounds\n", mib, rounds);
    report("plain Unix-socket copy", copy, double(mib), nullptr);
    report("  same in 64 KiB writes", best(smallCopies), double(mib), &copy);
    report("FES flash write", best(writes), double(mib), &copy);
    report("FES flash read", best(reads), double(mib), &copy);
    return 0;
}
