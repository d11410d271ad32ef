#pragma once
// Serves simulated devices in a simulator folder (sim/sim_dir.h): for each device the socket
// "<name>.sock" while the device is on the bus (removed when it leaves, created again when it
// comes back) and the control socket ".<name>.ctl" for as long as the server runs.
//
// AddDevice, Start and Stop are called from one thread. A device connection is served by a thread
// of its own, so a held transfer on one handle never
// holds another. Stop() (and the destructor) removes every socket and ends every connection.
//
// Control socket: connect, send one request line, read the answer until the server closes. The
// answer's first line is "ok" or "error <reason>"; the requests are listed in sim/control.h.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "sim/device.h"

namespace vd::sim {

class Server {
  public:
    explicit Server(std::string dir);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Adds a device before Start; false (with `error`) for a bad or duplicate name.
    bool AddDevice(std::shared_ptr<Device> device, std::string* error);
    // Creates the sockets and starts serving; false (with `error`) when a socket cannot be made.
    bool Start(std::string* error);
    void Stop();

    const std::string& Dir() const { return dir_; }
    std::string SocketPath(const std::string& name) const;
    std::string ControlPath(const std::string& name) const;

  private:
    struct Served {
        std::shared_ptr<Device> device;
        int listen_fd = -1;
        int control_fd = -1;
        std::vector<bool> changes;  // presence changes not yet applied to the socket, in order
        std::set<int> connections;  // open connection sockets (shut down when the device leaves)
    };

    void Loop();
    void Wake();
    void ApplyPresence(Served& served, bool present);
    void Accept(Served& served);
    void ServeControl(Served& served);
    void ServeConnection(std::shared_ptr<Device> device, std::string name, int fd);
    void ServeTransfers(Device& device, int fd);
    void Forget(const std::string& name, int fd);

    std::string dir_;
    int wake_fd_ = -1;
    std::thread loop_;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void ReapWorkers();

    // Lock order: a device's lock may be held when this one is taken (never the other way round
    // from a connection thread); stopping_ is read without it from inside device waits.
    std::mutex mutex_;  // guards served_, started_, workers_
    std::map<std::string, Served> served_;
    std::atomic<bool> stopping_{false};
    bool started_ = false;
    std::vector<Worker> workers_;
};

}  // namespace vd::sim
