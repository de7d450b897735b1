// Window-wide shortcuts and the key-press handler: F1-F12 main tabs,
// Ctrl+1-9 sub-tabs, digits and Escape on the home tab, and the
// calculator keys while the calculator page is shown.

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <map>

#include "ui/main_window/main_window.h"
#include "ui/tools/utility_manager.h"

namespace varnek::ui {

namespace {

// Digits count from the tab after home, since home is index 0: key 1 opens index 1, the same tab
// as F2.
const std::map<int, int>& key_tab_map() {
    static const std::map<int, int> m{{Qt::Key_1, 1}, {Qt::Key_2, 2}, {Qt::Key_3, 3},
                                      {Qt::Key_4, 4}, {Qt::Key_5, 5}, {Qt::Key_6, 6}};
    return m;
}

// Maps keys to the button texts the calculator understands. Both Enter keys mean "=", and comma
// and period both give ".".
const std::map<int, std::string>& key_map() {
    static const std::map<int, std::string> m = [] {
        std::map<int, std::string> k{{Qt::Key_Enter, "="},     {Qt::Key_Return, "="},    {Qt::Key_Backspace, "<-"},
                                     {Qt::Key_Delete, "C"},    {Qt::Key_Plus, "+"},      {Qt::Key_Minus, "-"},
                                     {Qt::Key_Asterisk, "*"},  {Qt::Key_Slash, "/"},     {Qt::Key_Period, "."},
                                     {Qt::Key_Comma, "."},     {Qt::Key_ParenLeft, "("}, {Qt::Key_ParenRight, ")"}};
        // Qt's digit key codes are consecutive, so Key_0 + 7 is Key_7 and maps to "7".
        for (int d = 0; d <= 9; ++d) k[Qt::Key_0 + d] = std::to_string(d);
        return k;
    }();
    return m;
}

}  // namespace

void VaridorAzazuZav::_create_shortcuts() {
    for (int index = 0; index < 12; ++index) {
        auto* action = new QAction(QString("Go to Tab %1").arg(index + 1), this);
        // The function key codes are consecutive too: index 0 gives F1 and index 11 gives F12.
        action->setShortcut(QKeySequence(Qt::Key_F1 + index));
        // With fewer than twelve tabs the surplus keys do nothing, as QTabWidget ignores an index
        // out of range.
        connect(action, &QAction::triggered, this, [this, index] { tabs->setCurrentIndex(index); });
        addAction(action);
    }
    for (int i = 0; i < 9; ++i) {
        auto* action = new QAction(QString("Go to Sub-Tab %1").arg(i + 1), this);
        action->setShortcut(QKeySequence(QString("Ctrl+%1").arg(i + 1)));
        connect(action, &QAction::triggered, this, [this, i] { _switch_sub_tab(i); });
        addAction(action);
    }
}

void VaridorAzazuZav::_switch_sub_tab(int index) {
    // A main tab that is not itself a tab widget has no sub-tabs, so the shortcut does nothing
    // there.
    auto* set = qobject_cast<QTabWidget*>(tabs->currentWidget());
    if (set && index < set->count()) set->setCurrentIndex(index);
}

// Gets the keys the focused widget left unhandled. The order of checks decides: home tab first,
// then the calculator, then Escape, and what remains goes to the base class.
void VaridorAzazuZav::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (tabs->currentIndex() == 0) {
        if (const auto it = key_tab_map().find(key); it != key_tab_map().end()) {
            tabs->setCurrentIndex(it->second);
            event->accept();
            return;
        }
        // Already home, so Escape is swallowed here.
        if (key == Qt::Key_Escape) {
            event->accept();
            return;
        }
    }
    ToolsPage* tools = page_set.tools;
    QWidget* sub = tools && tabs->currentWidget() == tools ? tools->currentWidget() : nullptr;
    QWidget* display = held(page_set.tools, &ToolsPage::calc_display);
    // The tools tab alone is not enough: the sub-tab in front must contain the calculator's
    // display, or typing on another tool would feed the calculator.
    if (sub && display && sub->isAncestorOf(display)) {
        if (const auto it = key_map().find(key); it != key_map().end()) {
            utility_manager->_on_calc_button_click(it->second);
            event->accept();
            return;
        }
    }
    // Escape is not among the calculator keys, so it leads back to the home tab from there as
    // well.
    if (key == Qt::Key_Escape) {
        tabs->setCurrentIndex(0);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

}  // namespace varnek::ui
