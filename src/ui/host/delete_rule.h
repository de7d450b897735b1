#pragma once
// The system's rule for deleting records from a screen: admins and users
// holding the permission "delete_all" may delete; anyone else is told so
// ("Yetki Hatası") before any question is asked.

class QWidget;

namespace varnek::ui {

class Shell;

// True when the signed-in user may delete; otherwise shows the refusal
// over `parent` and gives false.
bool may_delete_records(const Shell& shell, QWidget* parent);

}  // namespace varnek::ui
