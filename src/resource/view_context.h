#pragma once
// What every container and tab of one view library instance shares: the main window's paint
// manager (NULL until the views are initialised).
#include <atomic>

#include "ui/kit.h"

namespace vd::resource {

class ViewContext {
  public:
    DuiLib::CPaintManagerUI* PaintManager() const { return m_paintManager.load(std::memory_order_acquire); }
    void SetPaintManager(DuiLib::CPaintManagerUI* pm) { m_paintManager.store(pm, std::memory_order_release); }

  private:
    // Written once on the UI thread, read by the sending side of the slots on any thread.
    std::atomic<DuiLib::CPaintManagerUI*> m_paintManager{nullptr};
};

}  // namespace vd::resource
