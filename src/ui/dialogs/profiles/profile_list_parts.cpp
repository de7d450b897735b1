/*
 * Builds the styled heading, list and button as plain Qt widgets that belong to the parent passed
 * in, leaving layout, filling and signal connections to the caller.
 */
#include "ui/dialogs/profiles/profile_list_parts.h"

#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace varnek::ui {

QLabel* profile_list_heading(const QString& text, QWidget* parent) {
    auto* heading = new QLabel(text, parent);
    heading->setStyleSheet("font-size: 14px; font-weight: bold; color: #555;");
    return heading;
}

QListWidget* profile_list(QWidget* parent) {
    auto* list = new QListWidget(parent);
    list->setStyleSheet(
        "QListWidget { font-size: 14px; padding: 5px; border: 1px solid #ccc; border-radius: 4px; }"
        "QListWidget::item { padding: 8px; }"
        "QListWidget::item:selected { background-color: #3498db; color: white; border-radius: 3px; }");
    return list;
}

QPushButton* tall_profile_button(const QString& text, const char* icon, const char* style, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // A null icon name gives a button with text alone, and so does a name the icon theme does not
    // have.
    if (icon) b->setIcon(QIcon::fromTheme(icon));
    b->setStyleSheet(style);
    b->setMinimumHeight(45);
    return b;
}

}  // namespace varnek::ui
