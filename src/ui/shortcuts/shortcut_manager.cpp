/*
 * Binds keys to widgets and keeps, for each widget, a map from the key's display text to its
 * action, which is how a second binding is noticed. A widget enters the registry at its first
 * valid add call and leaves it when it is destroyed.
 */
#include "ui/shortcuts/shortcut_manager.h"

#include <QAction>
#include <QKeySequence>
#include <QWidget>

namespace varnek::ui {

namespace {

// Fills the %s places of a log format with the values in order.
std::string fill(std::string format, std::initializer_list<std::string> values) {
    std::size_t at = 0;
    for (const std::string& v : values) {
        at = format.find("%s", at);
        if (at == std::string::npos) break;
        format.replace(at, 2, v);
        // Moves past the inserted value, so a "%s" inside a widget name or a shortcut text is not
        // filled in turn.
        at += v.size();
    }
    return format;
}

}  // namespace

ShortcutManager::ShortcutManager(const Logger& logger) : logger_(logger) {}

QAction* ShortcutManager::add(QWidget* widget, const std::string& key, std::function<void()> callback,
                              const std::string& description) {
    if (!widget) return nullptr;
    const QObject* id = widget;
    auto entry = registry_.find(id);
    if (entry == registry_.end()) {
        entry = registry_.emplace(id, std::map<QString, QPointer<QAction>>{}).first;
        // Captures the bare address as a key, since the widget is already half destroyed when the
        // signal comes. Without the erase, a new widget at the same address would inherit the old
        // bindings.
        QObject::connect(widget, &QObject::destroyed, &guard_, [this, id] { registry_.erase(id); });
    }
    const QKeySequence sequence(QString::fromStdString(key));
    // Comparing the normalised form makes "ctrl+s" and "Ctrl+S" the same key.
    const QString normalised = sequence.toString(QKeySequence::NativeText);
    auto& bound = entry->second;
    if (auto existing = bound.find(normalised); existing != bound.end()) {
        const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                            : widget->objectName();
        // The action may have been deleted elsewhere, which leaves a null pointer; its key still
        // counts as taken.
        const QString existing_text = existing->second ? existing->second->text() : QString();
        logger_.warning(fill("Shortcut collision (skipped): widget=%s key=%s existing=%s",
                             {name.toStdString(), normalised.toStdString(), existing_text.toStdString()}));
        return nullptr;
    }
    auto* action = new QAction(description.empty() ? normalised : QString::fromStdString(description), widget);
    action->setShortcut(sequence);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    if (callback) QObject::connect(action, &QAction::triggered, action, [cb = std::move(callback)] { cb(); });
    // The shortcut context refers to the widgets an action was added to, so being its parent is
    // not enough.
    widget->addAction(action);
    bound.emplace(normalised, action);
    return action;
}

std::map<QString, QPointer<QAction>> ShortcutManager::bindings(const QWidget* widget) const {
    auto it = registry_.find(widget);
    return it == registry_.end() ? std::map<QString, QPointer<QAction>>{} : it->second;
}

}  // namespace varnek::ui
