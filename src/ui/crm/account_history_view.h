#pragma once
// A widget holding the older history view of one person's account: the
// person choice and date window with its filter button, the person card,
// the two balance labels, the posting, print and line buttons and the
// history table with its balance column. No tab of the window shows it;
// it registers its widgets in the shell under the names the controller
// looks up (its table becomes the statement table's second name), for
// tests and screenshots.

#include <QWidget>

namespace varnek::ui {

class Shell;

class AccountHistoryView : public QWidget {
    Q_OBJECT
public:
    explicit AccountHistoryView(Shell& shell, QWidget* parent = nullptr);
};

}  // namespace varnek::ui
