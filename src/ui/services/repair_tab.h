#pragma once
// The repair tracking page: a form that takes an item in for repair above
// the list of repair jobs, filtered by customer, with the actions that move
// a job through its statuses, deliver it and delete it. It builds its
// widgets into the services page's typed members and wires them to the
// window's repair handlers by their step names; it holds no logic.

class QWidget;

namespace varnek::ui {

class Shell;

QWidget* create_repair_page(Shell& app);

// The status keys of the status list, in its order; each item carries its
// key as item data.
inline constexpr const char* REPAIR_STATUS_KEYS[] = {"received", "in_repair", "ready", "delivered"};

}  // namespace varnek::ui
