#pragma once
// Scripted stand-ins for the binder's neighbours: a log table that records lines, an adb client
// whose device list the test sets, and a binder environment with scripted stage answers, port
// paths, message boxes and sleeps. The C tables carry no context, so each fake is one instance.
#include <stdarg.h>
#include <strings.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "binder.h"
#include "vd/adb.h"
#include "vd/device_list.h"
#include "vd/log.h"

namespace vd::test {

struct LogLine {
    int level;
    std::string file, function, text;
};

class LogRecorder {
  public:
    static LogRecorder& Instance() {
        static LogRecorder recorder;
        return recorder;
    }
    const LogInterface* table() const { return &table_; }
    std::vector<LogLine> Lines() {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool Contains(const std::string& text) {
        for (const LogLine& line : Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }
    bool WaitFor(const std::string& text, int timeout_ms = 5000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (std::chrono::steady_clock::now() < until) {
            if (Contains(text)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        lines_.clear();
    }

  private:
    LogRecorder() {
        table_.InitLog = [](const LogInterface**, const char*, const char*) { return 0; };
        table_.WriteLog = &WriteLog;
    }
    static int WriteLog(const LogInterface**, int level, const char*, const char* file, int,
                        const char* function, const char* format, ...) {
        char text[2048];
        va_list args;
        va_start(args, format);
        vsnprintf(text, sizeof text, format, args);
        va_end(args);
        LogRecorder& self = Instance();
        std::lock_guard lock(self.mutex_);
        self.lines_.push_back({level, file, function, text});
        return 0;
    }
    LogInterface table_{};
    std::mutex mutex_;
    std::vector<LogLine> lines_;
};

class ScriptedAdb {
  public:
    static ScriptedAdb& Instance() {
        static ScriptedAdb adb;
        return adb;
    }
    const AdbInterface* table() const { return &table_; }
    void Set(std::vector<std::string> serials, bool fails = false) {
        std::lock_guard lock(mutex_);
        serials_ = std::move(serials);
        fails_ = fails;
    }
    int calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void Reset() { Set({}); }

  private:
    ScriptedAdb() { table_.ListAdbDevices = &List; }
    static int List(AdbDeviceList* list) {
        ScriptedAdb& self = Instance();
        std::lock_guard lock(self.mutex_);
        ++self.calls_;
        if (self.fails_) return -1;
        list->count = (int)self.serials_.size();
        for (size_t i = 0; i < self.serials_.size() && i < 32; ++i) {
            snprintf(list->entries[i].serial, sizeof list->entries[i].serial, "%s", self.serials_[i].c_str());
            list->entries[i].state = VD_ADB_STATE_READY;
        }
        return 0;
    }
    AdbInterface table_{};
    std::mutex mutex_;
    std::vector<std::string> serials_;
    bool fails_ = false;
    int calls_ = 0;
};

// One recorded broadcast.
struct Broadcast {
    int event;
    DeviceItem item;
};

// Records what handlers receive; the binder's handlers are plain functions, so one instance.
class BroadcastRecorder {
  public:
    static BroadcastRecorder& Instance() {
        static BroadcastRecorder recorder;
        return recorder;
    }
    static int Handler(const FexTransportInterface*, int event, DeviceItem* item) {
        BroadcastRecorder& self = Instance();
        std::lock_guard lock(self.mutex_);
        self.seen_.push_back({event, *item});
        self.changed_.notify_all();
        return 0;
    }
    // Waits until `count` broadcasts arrived; false on time-out.
    bool WaitFor(size_t count, int timeout_ms = 5000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [&] { return seen_.size() >= count; });
    }
    std::vector<Broadcast> Seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    void Clear() {
        std::lock_guard lock(mutex_);
        seen_.clear();
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Broadcast> seen_;
};

// Scripted answers of the environment hooks.
struct Script {
    struct Stage {
        int result = 0;
        int stage = 0xE1;
        uint32_t hardware_id = 0;
        int delay_ms = 0;
    };
    std::mutex mutex;                          // guards every field below
    std::map<std::string, Stage> stages;       // by device name; a missing one fails
    std::map<std::string, std::string> ports;  // serial -> port path
    std::vector<uint32_t> sleeps;
    std::vector<std::pair<std::string, std::string>> message_boxes;  // text, caption
    bool real_sleeps = false;  // sleep a tenth of what is asked (to make arrivals overlap)
};

inline vd::binder::BinderEnv ScriptedEnv(Script* script, const std::string& ini_path) {
    vd::binder::BinderEnv env;
    env.ini_path = ini_path;
    env.stage_wait_step_ms = 20;
    env.load_log = [] { return LogRecorder::Instance().table(); };
    env.sleep_ms = [script](uint32_t ms) {
        bool real;
        {
            std::lock_guard lock(script->mutex);
            script->sleeps.push_back(ms);
            real = script->real_sleeps;
        }
        if (real) std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10));
    };
    env.message_box = [script](const char* text, const char* caption) {
        std::lock_guard lock(script->mutex);
        script->message_boxes.emplace_back(text, caption);
    };
    env.stage_query = [script](const FexTransportInterface*, const char* name, int* stage, uint32_t* id,
                               binder::StageQueryCancel*) {
        Script::Stage answer;
        {
            std::lock_guard lock(script->mutex);
            auto it = script->stages.find(name);
            if (it == script->stages.end()) return -1;
            answer = it->second;
        }
        if (answer.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(answer.delay_ms));
        *id = answer.hardware_id;
        if (answer.result == 0) *stage = answer.stage;
        return answer.result;
    };
    env.port_lookup = [script](const char* serial, std::string* path) {
        std::lock_guard lock(script->mutex);
        for (const auto& [s, p] : script->ports)
            if (strcasecmp(s.c_str(), serial) == 0) {
                *path = p;
                return true;
            }
        return false;
    };
    return env;
}

// A device-change record as the discovery layer delivers it.
inline DEV_BROADCAST_DEVICEINTERFACE Record(const VdGuid& cls, const std::string& name) {
    DEV_BROADCAST_DEVICEINTERFACE record{};
    record.dbcc_size = sizeof record;
    record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record.dbcc_classguid = cls;
    snprintf(record.dbcc_name, sizeof record.dbcc_name, "%s", name.c_str());
    return record;
}

}  // namespace vd::test
