#pragma once
// Keyboard shortcuts scoped to one widget (as a rule one page) and its
// children: the same key may be bound on several pages, each reaching its
// own callback, while a second binding of a key on one widget is refused
// and logged instead of replacing or doubling the first.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>

#include "core/logging.h"

class QAction;
class QWidget;

namespace varnek::ui {

class ShortcutManager {
public:
    explicit ShortcutManager(const Logger& logger);
    ShortcutManager(const ShortcutManager&) = delete;
    ShortcutManager& operator=(const ShortcutManager&) = delete;

    // Binds `key` (Qt's portable text, e.g. "Ctrl+Shift+E") on `widget`
    // and returns the new action, owned by the widget; none without a
    // widget (silently) or when the widget already has that key (with a
    // collision warning). The action's text is `description`, else the
    // key in the platform's display form.
    QAction* add(QWidget* widget, const std::string& key, std::function<void()> callback,
                 const std::string& description = "");

    // The bindings of a widget (normalised key text to action); empty for a
    // widget with none.
    std::map<QString, QPointer<QAction>> bindings(const QWidget* widget) const;

private:
    Logger logger_;
    std::unordered_map<const QObject*, std::map<QString, QPointer<QAction>>> registry_;
    // Receiver of the widgets' destroyed signals, so that no clean-up runs
    // after the manager is gone.
    QObject guard_;
};

}  // namespace varnek::ui
