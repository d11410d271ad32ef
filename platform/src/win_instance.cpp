// Single instance per user: a flock held for the life of the process, and a Unix socket through
// which a second copy asks the first to restore and raise its window.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/private_dir.h"
#include "platform/win_instance.h"
#include "win_internal.h"

namespace {

constexpr int kServeLimitMs = 5000;  // the first copy's UI thread gets this long to raise its window
constexpr size_t kMaxRequest = 300;

struct HeldLocks {
    std::mutex mu;                   // guards `fds`
    std::map<std::string, int> fds;  // lock name -> the flock'ed file, kept open until exit
};

HeldLocks& heldLocks() {
    static HeldLocks* held = new HeldLocks;  // never destroyed: the locks live as long as the process
    return *held;
}

bool validName(const char* name) {
    if (!name || !*name || name[0] == '.' || strlen(name) > 64) return false;
    for (const char* p = name; *p; ++p)
        if (!isalnum(static_cast<unsigned char>(*p)) && *p != '_' && *p != '-' && *p != '.') return false;
    return true;
}

bool validClassName(const std::string& name) {
    if (name.empty() || name.size() > 256) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool socketAddress(const std::string& dir, const char* name, sockaddr_un* address) {
    std::string path = dir + "/" + name + ".sock";
    if (path.size() >= sizeof(address->sun_path)) return false;
    memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool peerIsUs(int fd) {
    ucred cred{};
    socklen_t size = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

// Reads one line ending in '\n' within `timeoutMs`.
bool readLine(int fd, int timeoutMs, std::string* line) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    line->clear();
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        char buffer[128];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line->append(buffer, static_cast<size_t>(n));
        size_t end = line->find('\n');
        if (end != std::string::npos) {
            line->resize(end);
            return true;
        }
        if (line->size() > kMaxRequest) return false;
    }
}

void sendAll(int fd, const std::string& text) {
    size_t sent = 0;
    while (sent < text.size()) {
        ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        sent += static_cast<size_t>(n);
    }
}

// One request: "RAISE <class>\n", answered "1\n" when a window of the class was raised, else "0\n".
void serveClient(int fd) {
    std::string line;
    if (!peerIsUs(fd) || !readLine(fd, 1000, &line)) return;
    bool raised = false;
    if (line.rfind("RAISE ", 0) == 0) {
        std::string className = line.substr(6);
        if (validClassName(className)) {
            HWND window = FindWindow(className.c_str(), nullptr);
            raised = window &&
                     vdwin::runOnWindowThread(
                         window, [window] { return static_cast<LRESULT>(RestoreAndRaiseWindow(window)); },
                         kServeLimitMs) != 0;
        }
    }
    sendAll(fd, raised ? "1\n" : "0\n");
}

void listen(int server) {
    for (;;) {
        int client = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        serveClient(client);
        close(client);
    }
}

// Serves hand-over requests for the life of the process. false when the socket cannot be made.
bool startListener(const std::string& dir, const char* name) {
    sockaddr_un address;
    if (!socketAddress(dir, name, &address)) return false;
    // We hold the lock, so a socket left at that path belongs to a copy that has ended.
    struct stat st;
    if (lstat(address.sun_path, &st) == 0 && S_ISSOCK(st.st_mode)) unlink(address.sun_path);
    int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (server < 0) return false;
    if (bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(server, 8) != 0) {
        close(server);
        return false;
    }
    std::thread(listen, server).detach();
    return true;
}

}  // namespace

SingleInstanceResult AcquireSingleInstance(const char* name) {
    if (!validName(name)) return SINGLE_INSTANCE_ERROR;
    HeldLocks& held = heldLocks();
    std::lock_guard<std::mutex> lock(held.mu);
    if (held.fds.count(name)) return SINGLE_INSTANCE_FIRST;
    std::string dir = vd_private_dir();
    if (dir.empty()) return SINGLE_INSTANCE_ERROR;
    std::string path = dir + "/" + name + ".lock";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return SINGLE_INSTANCE_ERROR;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        close(fd);
        return SINGLE_INSTANCE_ERROR;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool running = errno == EWOULDBLOCK;
        close(fd);
        return running ? SINGLE_INSTANCE_RUNNING : SINGLE_INSTANCE_ERROR;
    }
    held.fds[name] = fd;
    // Without the socket a second copy finds no window; the lock still keeps it out.
    startListener(dir, name);
    return SINGLE_INSTANCE_FIRST;
}

BOOL ActivateRunningInstance(const char* name, const char* className, int timeoutMs) {
    if (!validName(name) || !className || !validClassName(className)) return FALSE;
    std::string dir = vd_private_dir();
    sockaddr_un address;
    if (dir.empty() || !socketAddress(dir, name, &address)) return FALSE;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return FALSE;
    bool raised = false;
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && peerIsUs(fd)) {
        sendAll(fd, std::string("RAISE ") + className + "\n");
        raised = readLine(fd, timeoutMs < 0 ? 0 : timeoutMs, &answer) && answer == "1";
    }
    close(fd);
    return raised ? TRUE : FALSE;
}

BOOL RestoreAndRaiseWindow(HWND window) {
    if (!IsWindow(window)) return FALSE;
    if (IsZoomed(window))
        ShowWindow(window, SW_SHOWMAXIMIZED);
    else if (IsIconic(window))
        ShowWindow(window, SW_RESTORE);
    else
        ShowWindow(window, SW_SHOW);
    return SetForegroundWindow(window);
}
