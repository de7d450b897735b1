/*
 * Supplies default bodies for three services of the window context: the profile name, a modal pick
 * from a list and an information box. Strings are converted between std::string and QString at
 * this edge, so callers need no Qt types.
 */
#include "ui/crm/crm_context.h"

#include <QInputDialog>
#include <QStringList>

#include "core/db/data_manager.h"
#include "ui/prompter.h"

namespace varnek::ui {

// Yields an empty string when no profile name is available.
std::string CrmAppContext::profile_name() { return data_manager().profile_name().value_or(""); }

std::optional<std::string> CrmAppContext::choose_item(const std::string& title, const std::string& label,
                                                      const std::vector<std::string>& items) {
    QStringList list;
    for (const auto& item : items) list << QString::fromStdString(item);
    bool ok = false;
    const QString chosen = QInputDialog::getItem(window(), QString::fromStdString(title),
                                                 QString::fromStdString(label), list, 0, false, &ok);
    // Cancelling is told by the flag, not by the returned text.
    if (!ok) return std::nullopt;
    return chosen.toStdString();
}

void CrmAppContext::show_information(const std::string& title, const std::string& text) {
    app_prompter().information(window(), title, text);
}

}  // namespace varnek::ui
