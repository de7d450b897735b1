// The nested loading overlay, borrowed dialogs, repaints, status notices
// and the row-action button states.

#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>

#include "main_window_fixture.h"

namespace varnek::ui::test {
namespace {

// Runs the window's overlay, repaint, status and button methods directly on a newly built window
// and reads its internal state back. The overlay is a counter plus a dialog: _show_loading raises
// _loading_depth and sets the text, _hide_loading lowers it, and the dialog goes away when the
// count returns to zero, provided the window owns it.
class OverlayTest : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        make_window();
    }
};

TEST_F(OverlayTest, NestedPairsShowOneDialogWithTheLastText) {
    auto& w = *window;
    w._show_loading();
    // A QPointer becomes null when its object is destroyed, which lets the test tell a hidden
    // dialog from a deleted one.
    QPointer<LoadingDialog> dialog = w._loading_dialog;
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->message(), "Veriler okunuyor...");
    EXPECT_TRUE(w._loading_owns_dialog);
    w._show_loading("B");
    EXPECT_EQ(w.findChildren<LoadingDialog*>().size(), 1);
    w._hide_loading();
    // The first hide takes the depth from 2 to 1, so the dialog stays up and keeps "B"; the
    // earlier text is not brought back.
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->message(), "B");
    w._hide_loading();
    EXPECT_FALSE(w._loading_dialog);
    EXPECT_EQ(w._loading_depth, 0);
    // The window's own pointer is already empty, but the dialog object waits for its deferred
    // deletion. No event loop runs here, so the test delivers those events itself.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
}

TEST_F(OverlayTest, SurplusHideStaysAtZero) {
    // A count of -1 would make the next show reach only 0, so a hide without a show must change
    // nothing.
    window->_hide_loading();
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_FALSE(window->_loading_dialog);
}

TEST_F(OverlayTest, AVisibleDialogOfAnotherScreenIsBorrowedAndLeftOpen) {
    auto* other = new LoadingDialog("theirs", window.get());
    other->show();
    window->_show_loading("A");
    EXPECT_EQ(window->_loading_dialog.data(), other);
    // Not owning the dialog is what keeps the last hide from closing it. The borrowed dialog does
    // keep the new text "A" instead of "theirs".
    EXPECT_FALSE(window->_loading_owns_dialog);
    EXPECT_EQ(window->findChildren<LoadingDialog*>().size(), 1);
    window->_hide_loading();
    EXPECT_TRUE(other->isVisible());
    EXPECT_EQ(other->message(), "A");
}

TEST_F(OverlayTest, AHiddenDialogIsNotBorrowed) {
    auto* hidden = new LoadingDialog("theirs", window.get());
    window->_show_loading("A");
    EXPECT_NE(window->_loading_dialog.data(), hidden);
    EXPECT_TRUE(window->_loading_owns_dialog);
    window->_hide_loading();
}

TEST_F(OverlayTest, ScopeHidesWhenTheBlockThrows) {
    // The scope object is destroyed while the exception unwinds the block, so the depth falls from
    // 1 to 0 before the error reaches the check.
    EXPECT_THROW(
        {
            auto scope = window->_loading_scope();
            EXPECT_EQ(window->_loading_dialog->message(), "Veriler okunuyor...");
            throw InvalidValueError("x");
        },
        InvalidValueError);
    EXPECT_EQ(window->_loading_depth, 0);
}

TEST_F(OverlayTest, ShutdownUnwindsAThreeDeepOverlay) {
    for (int i = 0; i < 3; ++i) window->_show_loading("x");
    QPointer<LoadingDialog> dialog = window->_loading_dialog;
    // Shutdown has to take the depth from 3 to 0 on its own, without three matching hides.
    window->_shutdown_runtime_services();
    EXPECT_EQ(window->_loading_depth, 0);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(OverlayTest, SafeRepaintToleratesNoneAndDestroyedWidgets) {
    window->_safe_repaint(nullptr);
    QPointer<QTableWidget> table = new QTableWidget(window.get());
    window->_safe_repaint(table);
    delete table.data();
    window->_safe_repaint(table);  // a guarded pointer reads as none
}

TEST_F(OverlayTest, StatusMessageShowsAndLogs) {
    window->_show_status_message("Kayit silindi.");
    EXPECT_EQ(window->statusBar()->currentMessage(), "Kayit silindi.");
    EXPECT_TRUE(logs.any_contains("Status message: Kayit silindi."));
}

TEST_F(OverlayTest, TransactionButtonsFollowTheSelection) {
    auto* table = new QTableWidget(2, 2, window.get());
    table->setItem(0, 0, new QTableWidgetItem("a"));
    auto* edit = new QPushButton(window.get());
    auto* del = new QPushButton(window.get());
    window->_update_transaction_button_states(edit, del, table);
    EXPECT_FALSE(edit->isEnabled());
    table->selectRow(0);
    window->_update_transaction_button_states(edit, del, table);
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_TRUE(del->isEnabled());
    table->clearSelection();
    window->_update_transaction_button_states(edit, del, table);
    EXPECT_FALSE(del->isEnabled());
}

TEST_F(OverlayTest, ScheduledCompleteNeedsAPendingRow) {
    auto* table = new QTableWidget(2, 7, window.get());
    table->setItem(0, 0, new QTableWidgetItem("x"));
    // The status cell keeps the stored status in its data; the text is the
    // translation's.
    auto* status = new QTableWidgetItem(QString::fromStdString(window->lang()["status_pending"].to_text()));
    status->setData(Qt::UserRole, "Pending");
    table->setItem(0, 6, status);
    table->setItem(1, 0, new QTableWidgetItem("y"));  // no status cell
    ASSERT_TRUE(window->page_set.put("scheduled_transactions_table", table));
    QPushButton* buttons[3];
    const char* names[] = {"st_edit_btn", "st_delete_btn", "st_complete_btn"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(window->page_set.put(names[i], buttons[i] = new QPushButton(window.get())));
    // Row 0 is stored as "Pending" and may be completed; row 1 has no status cell, which counts as
    // not pending. Edit and delete need just a selected row.
    const std::pair<int, bool> cases[] = {{0, true}, {1, false}};
    for (const auto& [row, complete] : cases) {
        // Qt keeps the current cell and the selection apart, so both are set.
        table->setCurrentCell(row, 0);
        table->selectRow(row);
        window->_update_scheduled_transaction_button_states();
        EXPECT_TRUE(buttons[0]->isEnabled());
        EXPECT_TRUE(buttons[1]->isEnabled());
        EXPECT_EQ(buttons[2]->isEnabled(), complete) << row;
    }
    table->item(0, 6)->setText("Tamamlandı");
    table->item(0, 6)->setData(Qt::UserRole, "Completed");
    table->setCurrentCell(0, 0);
    table->selectRow(0);
    window->_update_scheduled_transaction_button_states();
    EXPECT_FALSE(buttons[2]->isEnabled());
}

TEST_F(OverlayTest, StockButtonsChangeOnlyTheirKind) {
    // A QPushButton starts enabled. The disabled scrap button therefore shows that the call ran
    // with no row selected, and the enabled product button that it was left alone.
    QPushButton* scrap_delete = new QPushButton(window.get());
    QPushButton* product_delete = new QPushButton(window.get());
    auto* scrap_table = new QTableWidget(1, 1, window.get());
    window->page_set.stock->stock_widgets["Scrap"]["stock_table"] = scrap_table;
    window->page_set.stock->stock_widgets["Scrap"]["delete_stock_btn"] = scrap_delete;
    window->page_set.stock->stock_widgets["Product"]["delete_stock_btn"] = product_delete;
    window->_update_stock_button_states("Scrap");
    EXPECT_FALSE(scrap_delete->isEnabled());
    EXPECT_TRUE(product_delete->isEnabled());
}

}  // namespace
}  // namespace varnek::ui::test
