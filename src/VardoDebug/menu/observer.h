#pragma once
// A small observer pattern: receivers register with observers, and an observer hands a parameter
// to each of its receivers. The popup menus use one process-wide observer to tell each other to
// close. UI thread only.
#include <algorithm>
#include <vector>

namespace vardodebug::menu {

template <typename Result, typename Param>
class ObserverImpl;

template <typename Result, typename Param>
class ReceiverImpl {
  public:
    using Observer = ObserverImpl<Result, Param>;

    virtual void AttachObserver(Observer* observer) { m_observers.push_back(observer); }
    // Asks every observer this receiver is registered with to drop it.
    virtual void DetachFromObservers() {
        std::vector<Observer*> observers;
        observers.swap(m_observers);
        for (Observer* o : observers)
            if (o) o->DetachReceiver(this);
    }
    virtual Result HandleBroadcast(Param) { return Result(); }
    virtual Result HandleNotify(Param, Observer*) { return Result(); }
    virtual ~ReceiverImpl() { DetachFromObservers(); }

  private:
    std::vector<Observer*> m_observers;
};

template <typename Result, typename Param>
class ObserverImpl {
  public:
    using Receiver = ReceiverImpl<Result, Param>;

    virtual void AttachReceiver(Receiver* receiver) {
        if (!receiver) return;
        m_receivers.push_back(receiver);
        receiver->AttachObserver(this);
    }
    virtual void DetachReceiver(Receiver* receiver) {
        auto it = std::find(m_receivers.begin(), m_receivers.end(), receiver);
        if (it != m_receivers.end()) m_receivers.erase(it);
    }
    // Each receiver's HandleBroadcast, first to last (an index walk: a receiver may go meanwhile).
    virtual Result BroadcastForward(Param param) {
        for (size_t i = 0; i < m_receivers.size(); ++i)
            if (m_receivers[i]) m_receivers[i]->HandleBroadcast(param);
        return Result();
    }
    // The same, last to first.
    virtual Result BroadcastBackward(Param param) {
        for (size_t i = m_receivers.size(); i > 0; --i) {
            if (i > m_receivers.size()) continue;
            if (m_receivers[i - 1]) m_receivers[i - 1]->HandleBroadcast(param);
        }
        return Result();
    }
    virtual Result NotifyAll(Param param) {
        for (size_t i = 0; i < m_receivers.size(); ++i)
            if (m_receivers[i]) m_receivers[i]->HandleNotify(param, this);
        return Result();
    }
    virtual ~ObserverImpl() = default;

    // The receivers in order (empty entries skipped).
    std::vector<Receiver*> Receivers() const {
        std::vector<Receiver*> out;
        for (Receiver* r : m_receivers)
            if (r) out.push_back(r);
        return out;
    }

  private:
    std::vector<Receiver*> m_receivers;
};

}  // namespace vardodebug::menu
