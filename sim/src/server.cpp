// Puts simulated devices on Unix sockets: one poll loop for the listening and control sockets and
// the presence changes, one thread per device connection.
#include "sim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/control.h"
#include "sim/sim_dir.h"
#include "sim/socket_protocol.h"
#include "vd/le.h"

namespace vd::sim {

namespace {

// Listens on a Unix socket at `path`. The socket is bound under a hidden name first and renamed
// into place once it listens, so a watcher that sees the file appear can connect at once.
int ListenOn(const std::string& path, std::string* error) {
    size_t slash = path.rfind('/');
    std::string staging = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".new";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        if (error) *error = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (staging.size() >= sizeof addr.sun_path) {
        if (error) *error = "socket path too long: " + staging;
        close(fd);
        return -1;
    }
    std::memcpy(addr.sun_path, staging.c_str(), staging.size() + 1);
    unlink(staging.c_str());  // leftovers of a server that died
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || chmod(staging.c_str(), 0600) != 0 ||
        listen(fd, 64) != 0 || rename(staging.c_str(), path.c_str()) != 0) {
        if (error) *error = "cannot listen on " + path + ": " + std::strerror(errno);
        unlink(staging.c_str());
        close(fd);
        return -1;
    }
    return fd;
}

// True once the host has closed or shut down its end.
bool PeerGone(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

Server::Server(std::string dir) : dir_(std::move(dir)) {}

Server::~Server() {
    Stop();
}

std::string Server::SocketPath(const std::string& name) const {
    return SocketPathFor(DevicePathFor(name), dir_);
}

std::string Server::ControlPath(const std::string& name) const {
    return dir_ + "/." + name + ".ctl";
}

bool Server::AddDevice(std::shared_ptr<Device> device, std::string* error) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string& name = device->Name();
    if (started_ || SocketPath(name).empty() || served_.count(name)) {
        if (error)
            *error = "cannot add device '" + name + "' (bad or duplicate name, or too long a folder path)";
        return false;
    }
    served_[name].device = std::move(device);
    return true;
}

bool Server::Start(std::string* error) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (started_) return true;
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    bool ok = wake_fd_ >= 0;
    if (!ok && error) *error = std::string("eventfd: ") + std::strerror(errno);
    for (auto& [name, served] : served_) {
        if (!ok) break;
        served.control_fd = ListenOn(ControlPath(name), error);
        ApplyPresence(served, served.device->Present());
        ok = served.control_fd >= 0 && (served.listen_fd >= 0 || !served.device->Present());
        if (!ok && error && error->empty()) *error = "cannot listen on " + SocketPath(name);
    }
    if (!ok) {  // undo what was made
        for (auto& [name, served] : served_) {
            ApplyPresence(served, false);
            if (served.control_fd >= 0) {
                close(served.control_fd);
                unlink(ControlPath(name).c_str());
                served.control_fd = -1;
            }
        }
        if (wake_fd_ >= 0) close(wake_fd_);
        wake_fd_ = -1;
        return false;
    }
    // Listeners take mutex_ and their device's listener lock is held around them, so they are set
    // without mutex_; a change in between is caught by asking each device once more.
    started_ = true;  // no more devices from here on
    lock.unlock();
    for (auto& [name, served] : served_) {
        std::string key = name;
        served.device->SetPresenceListener([this, key](bool present) {
            std::lock_guard<std::mutex> relock(mutex_);
            auto it = served_.find(key);
            if (it == served_.end() || stopping_) return;
            it->second.changes.push_back(present);  // each change counts: leave-and-return shows too
            Wake();
        });
    }
    lock.lock();
    for (auto& [name, served] : served_) served.changes.push_back(served.device->Present());
    loop_ = std::thread([this] { Loop(); });
    return true;
}

void Server::Stop() {
    std::vector<Worker> workers;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_ || stopping_) return;
        stopping_ = true;
        Wake();
    }
    if (loop_.joinable()) loop_.join();
    // served_ no longer changes; the listeners take mutex_, so they are cleared without it.
    for (auto& [name, served] : served_) served.device->SetPresenceListener(nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [name, served] : served_) {
            ApplyPresence(served, false);
            for (int fd : served.connections) shutdown(fd, SHUT_RDWR);  // wakes threads waiting for the host
            close(served.control_fd);
            unlink(ControlPath(name).c_str());
        }
        workers.swap(workers_);
    }
    for (auto& w : workers) w.thread.join();
    close(wake_fd_);
}

void Server::Wake() {
    uint64_t one = 1;
    ssize_t n = write(wake_fd_, &one, sizeof one);
    (void)n;
}

// Creates or removes the device's socket (mutex_ held).
void Server::ApplyPresence(Served& served, bool present) {
    const std::string path = SocketPath(served.device->Name());
    if (present && served.listen_fd < 0) {
        served.listen_fd = ListenOn(path, nullptr);
    } else if (!present && served.listen_fd >= 0) {
        close(served.listen_fd);
        served.listen_fd = -1;
        unlink(path.c_str());
        // Open connections stay: the device already treats them as dead, so each fails at its
        // next transfer, after an answer still on its way (the status of a run) has gone out.
    }
}

void Server::Loop() {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<std::pair<std::string, bool>> owners;  // device name, is-control
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) return;
            for (auto& [name, served] : served_) {
                for (bool present : served.changes) ApplyPresence(served, present);
                served.changes.clear();
                if (served.listen_fd >= 0) {
                    fds.push_back({served.listen_fd, POLLIN, 0});
                    owners.emplace_back(name, false);
                }
                fds.push_back({served.control_fd, POLLIN, 0});
                owners.emplace_back(name, true);
            }
        }
        fds.push_back({wake_fd_, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
        if (fds.back().revents & POLLIN) {
            uint64_t value;
            ssize_t n = read(wake_fd_, &value, sizeof value);
            (void)n;
        }
        for (size_t i = 0; i + 1 < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = served_.find(owners[i].first);
            if (it == served_.end()) continue;
            if (owners[i].second)
                ServeControl(it->second);
            else if (it->second.listen_fd == fds[i].fd)
                Accept(it->second);
        }
    }
}

void Server::Accept(Served& served) {
    int fd = accept4(served.listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    served.connections.insert(fd);
    ReapWorkers();
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, device = served.device, name = served.device->Name(), fd, done] {
        ServeConnection(device, name, fd);
        done->store(true);
    });
    workers_.push_back({std::move(thread), done});
}

void Server::ReapWorkers() {
    for (auto it = workers_.begin(); it != workers_.end();) {
        if (it->done->load()) {
            it->thread.join();
            it = workers_.erase(it);
        } else {
            ++it;
        }
    }
}

void Server::ServeControl(Served& served) {
    int fd = accept4(served.control_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    timeval limit{2, 0};  // a control client that never sends its line must not stop the loop
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    // One line; room for a 1 MiB write as hex. The client sends nothing after its line.
    constexpr size_t kMaxRequest = 4u << 20;
    std::string request;
    char buffer[65536];
    while (request.size() < kMaxRequest && request.find('\n') == std::string::npos) {
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
    }
    request = request.substr(0, request.find('\n'));
    std::string answer;
    try {
        answer = HandleControl(*served.device, request);
    } catch (const std::exception& e) {  // out of memory for a dump, say: the server goes on
        answer = std::string("error ") + e.what() + "\n";
    }
    iovec iov{answer.data(), answer.size()};
    wire::SendAll(fd, &iov, 1);
    close(fd);
}

void Server::Forget(const std::string& name, int fd) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = served_.find(name);
    if (it != served_.end()) it->second.connections.erase(fd);
    close(fd);
}

void Server::ServeConnection(std::shared_ptr<Device> device, std::string name, int fd) {
    try {
        ServeTransfers(*device, fd);
    } catch (const std::exception&) {
        // Out of memory inside the device: this connection ends, the server and device go on.
    }
    Forget(name, fd);
}

// The device side of the framing in sim/socket_protocol.h: answers of transfers to the device are
// held back until the host waits for one, and a failed one skips the rest of its epoch.
void Server::ServeTransfers(Device& device, int fd) {
    uint32_t id = 0;
    struct CloseOnExit {
        Device& device;
        uint32_t& id;
        ~CloseOnExit() {
            if (id) device.Close(id);
        }
    } close_on_exit{device, id};
    wire::MessageReader reader(fd);
    wire::AnswerQueue answers;
    wire::RequestHeader header;
    const uint8_t* payload = nullptr;
    if (reader.Next(&header, &payload) && header.type == wire::kHello) {
        id = device.Open();
        wire::AnswerHeader hello{id ? wire::kOk : wire::kRefused, 0};
        if (!answers.Send(fd, &hello)) return;
    }
    auto cancelled = [this, fd] { return stopping_.load() || PeerGone(fd); };
    std::vector<uint8_t> buffer;
    bool skipping = false;  // a transfer to the device of epoch `skip_epoch` failed
    uint32_t skip_epoch = 0;
    while (id && reader.Next(&header, &payload)) {
        if (header.type == wire::kHello) break;  // only ever the first message
        if (skipping && header.epoch == skip_epoch) {
            wire::AnswerHeader skipped{wire::kSkipped, 0};
            if (header.type == wire::kOut)
                answers.Hold(skipped);
            else if (!answers.Send(fd, &skipped))
                break;
            continue;
        }
        skipping = false;
        if (header.type == wire::kPing) {
            wire::AnswerHeader done{wire::kOk, 0};
            if (!answers.Send(fd, &done)) break;
            continue;
        }
        if (header.type == wire::kOut) {
            TransferResult r = device.Out(id, payload, header.length, cancelled);
            if (r.status == TransferResult::Gone) break;
            bool ok = r.status == TransferResult::Ok;
            answers.Hold({ok ? wire::kOk : wire::kStall, ok ? static_cast<uint32_t>(r.count) : 0});
            if (!ok || r.count < header.length) {
                skipping = true;
                skip_epoch = header.epoch;
            }
            continue;
        }
        TransferResult r = device.In(id, &buffer, header.length, cancelled);
        if (r.status == TransferResult::Gone) {
            // Gone in the middle of the transfer: announce it whole, send part, then hang up.
            if (r.count > 0) {
                wire::AnswerHeader whole{wire::kOk, header.length};
                answers.Send(fd, &whole, buffer.data(), r.count);
            }
            break;
        }
        bool ok = r.status == TransferResult::Ok;
        wire::AnswerHeader answer{ok ? wire::kOk : wire::kStall, ok ? static_cast<uint32_t>(r.count) : 0};
        uint8_t ahead[wire::kMaxAhead];
        if (ok && r.count == header.length && (header.flags & wire::kTakeStatusAhead))
            answer.ahead = static_cast<uint32_t>(device.TakeStatusAhead(id, ahead, sizeof ahead));
        if (!answers.Send(fd, &answer, buffer.data(), answer.count, ahead, answer.ahead)) break;
    }
}

}  // namespace vd::sim
