#pragma once
// Counts the manager as busy for the life of the scope; removed controls are released when the
// outermost scope ends, so a handler may remove the control that is calling it.
#include "ui/paint_manager.h"

namespace DuiLib {

class DispatchScope {
  public:
    explicit DispatchScope(CPaintManagerUI* pm) : m_pm(pm) { m_pm->BeginDispatch(); }
    ~DispatchScope() { m_pm->EndDispatch(); }
    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

  private:
    CPaintManagerUI* m_pm;
};

}  // namespace DuiLib
