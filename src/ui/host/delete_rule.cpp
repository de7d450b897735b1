/*
 * Checks the permission first and warns only on refusal, so a false result has already been
 * explained to the user.
 */
#include "ui/host/delete_rule.h"

#include "ui/host/screen_host.h"
#include "ui/prompter.h"

namespace varnek::ui {

bool may_delete_records(const Shell& shell, QWidget* parent) {
    if (shell.has_permission("delete_all")) return true;
    app_prompter().warning(parent, "Yetki Hatası", "Bu kaydı silmeye yetkiniz yok.\n(Yönetici onayı gerekir)");
    return false;
}

}  // namespace varnek::ui
