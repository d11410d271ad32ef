// Transport throughput and CPU cost: 64 MiB of FES flash writes and reads through the Tambour
// module to a vardo-devsim device in another process, in 64 KiB pieces (command block, data,
// status block each), beside a plain Unix-socket copy of the same bytes between two processes.
// CPU time per MiB is given for each side (host: this process; device: vardo-devsim) and as a
// ratio to the whole plain copy (both of its processes).
//
//   transport_bench [MiB]     (default 64; vardo-devsim and Tambour.so are taken from the folder of
//                              this program, or $VD_PROGRAM_DIR)
#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "vd/le.h"
#include "vd/transport.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kPiece = 65536;

std::string ProgramDir() {
    if (const char* dir = std::getenv("VD_PROGRAM_DIR"); dir && *dir) return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
}

double MiBPerSecond(uint64_t bytes, Clock::duration elapsed) {
    return static_cast<double>(bytes) / (1 << 20) / std::chrono::duration<double>(elapsed).count();
}

double Seconds(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SelfCpu() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage);
}

// CPU time of another (running) process, every thread, through its CPU-time clock.
double ProcessCpu(pid_t pid) {
    clockid_t clock = 0;
    timespec ts{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return 0;
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double g_copy_ms_per_mib = 0;  // CPU of the plain copy (both processes), for the ratios

void Report(const char* what, uint64_t bytes, Clock::duration elapsed, double host_cpu, double device_cpu) {
    double mib = double(bytes) / (1 << 20);
    double host = host_cpu * 1000 / mib, device = device_cpu * 1000 / mib;
    std::printf("%-30s %8.1f MiB/s   cpu/MiB: host %.3f ms, device %.3f ms", what,
                MiBPerSecond(bytes, elapsed), host, device);
    if (g_copy_ms_per_mib > 0)
        std::printf("   ratio to copy: host %.2f, device %.2f, both %.2f", host / g_copy_ms_per_mib,
                    device / g_copy_ms_per_mib, (host + device) / g_copy_ms_per_mib);
    std::printf("\n");
}

struct Devsim {
    pid_t pid = -1;
    std::string dir;
    bool Start(const std::string& program) {
        char pattern[] = "/tmp/vd-bench-XXXXXX";
        if (!mkdtemp(pattern)) return false;
        dir = pattern;
        std::vector<std::string> args = {program, "--dir", dir, "--name", "bench", "--mode", "fes"};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
        setenv("VD_SIM_DIR", dir.c_str(), 1);
        for (int i = 0; i < 1000; ++i) {
            if (std::filesystem::exists(dir + "/bench.sock")) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    ~Devsim() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
};

// One FES transaction through the table; 0 on success.
int Transaction(const FexTransportInterface* t, FexHandle* h, uint16_t code, uint32_t a, uint32_t c,
                void* data, bool to_device) {
    uint8_t block[20] = {};
    vd_put_le16(block, code);
    vd_put_le32(block + 4, a);
    vd_put_le32(block + 8, kPiece);
    vd_put_le32(block + 12, c);
    std::memcpy(block + 16, VD_FES_COMMAND_SIGNATURE, 4);
    uint32_t count = 0;
    if (t->Fex_Send(h, block, 20, &count)) return -1;
    if ((to_device ? t->Fex_Send(h, data, kPiece, &count) : t->Fex_Recv(h, data, kPiece, &count))) return -1;
    uint8_t status[13];
    if (t->Fex_Recv(h, status, 13, &count)) return -1;
    return std::memcmp(status, VD_FES_STATUS_SIGNATURE, 4) == 0 && status[12] == 0 ? 0 : 146;
}

bool BenchTransport(uint64_t bytes) {
    std::string dir = ProgramDir();
    Devsim sim;
    if (!sim.Start(dir + "/vardo-devsim")) {
        std::fprintf(stderr, "cannot start %s/vardo-devsim\n", dir.c_str());
        return false;
    }
    void* module = dlopen((dir + "/Tambour.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto get = module ? reinterpret_cast<FexTransportGetInterfaceFn>(dlsym(module, "GetInterface")) : nullptr;
    if (!get) {
        std::fprintf(stderr, "cannot load %s/Tambour.so\n", dir.c_str());
        return false;
    }
    const FexTransportInterface* t = get(nullptr);
    FexHandle h = nullptr;
    if (t->OpenFexDevice(&h, "sim:bench") != 0) return false;
    std::vector<uint8_t> data(kPiece);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    const uint64_t pieces = bytes / kPiece;
    for (int pass = 0; pass < 3; ++pass) {  // writes (fresh flash, then overwriting), then reads
        bool write = pass < 2;
        double host0 = SelfCpu(), device0 = ProcessCpu(sim.pid);
        auto start = Clock::now();
        for (uint64_t p = 0; p < pieces; ++p) {
            uint32_t c = FES_TAG_FLASH | (p + 1 == pieces ? FES_TAG_FINISH : 0);
            if (Transaction(t, &h, write ? FEX_CMD_fes_down : FEX_CMD_fes_up, static_cast<uint32_t>(p * 128),
                            c, data.data(), write))
                return false;
        }
        const char* what[] = {"tambour fes write (fresh)", "tambour fes write (overwrite)",
                              "tambour fes read"};
        Report(what[pass], pieces * kPiece, Clock::now() - start, SelfCpu() - host0,
               ProcessCpu(sim.pid) - device0);
    }
    t->CloseFexDevice(&h);
    dlclose(module);
    return true;
}

// Plain socket copies between two processes: a stream of 64 KiB writes, and the same with an
// 8-byte answer per piece (the round trip a transfer costs).
void BenchSocket(uint64_t bytes, bool answer_each) {
    int fds[2];
    socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    int size = 1 << 20;
    for (int fd : fds) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    pid_t child = fork();
    if (child == 0) {
        std::vector<uint8_t> buffer(kPiece);
        uint64_t got = 0;
        while (got < bytes) {
            ssize_t n = recv(fds[1], buffer.data(), kPiece, MSG_WAITALL);
            if (n <= 0) _exit(1);
            got += static_cast<uint64_t>(n);
            if (answer_each && send(fds[1], buffer.data(), 8, 0) != 8) _exit(1);
        }
        _exit(0);
    }
    std::vector<uint8_t> buffer(kPiece, 1);
    double host0 = SelfCpu();
    auto start = Clock::now();
    for (uint64_t sent = 0; sent < bytes; sent += kPiece) {
        if (send(fds[0], buffer.data(), kPiece, 0) != kPiece) break;
        if (answer_each && recv(fds[0], buffer.data(), 8, MSG_WAITALL) != 8) break;
    }
    rusage reader{};
    wait4(child, nullptr, 0, &reader);
    auto elapsed = Clock::now() - start;
    double host = SelfCpu() - host0, device = Seconds(reader);
    if (!answer_each) g_copy_ms_per_mib = (host + device) * 1000 / (double(bytes) / (1 << 20));
    Report(answer_each ? "unix socket copy, answer/piece" : "unix socket copy", bytes, elapsed, host, device);
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 64;
    if (mib == 0) mib = 64;
    uint64_t bytes = mib << 20;
    std::printf("%llu MiB in %u-byte pieces\n", static_cast<unsigned long long>(mib), kPiece);
    BenchSocket(bytes, false);
    BenchSocket(bytes, true);
    if (!BenchTransport(bytes)) {
        std::fprintf(stderr, "transport benchmark failed\n");
        return 1;
    }
    return 0;
}
