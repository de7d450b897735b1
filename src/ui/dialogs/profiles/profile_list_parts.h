#pragma once
// The parts both profile list dialogs are made of (the start-up choice of
// a profile and the profile manager): the bold grey heading, the list of
// profiles with its selected row in blue, and the tall buttons under it.

#include <QString>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace varnek::ui {

QLabel* profile_list_heading(const QString& text, QWidget* parent);
QListWidget* profile_list(QWidget* parent);
// At least 45 pixels high, with the theme icon of that name when given.
QPushButton* tall_profile_button(const QString& text, const char* icon, const char* style, QWidget* parent);

}  // namespace varnek::ui
