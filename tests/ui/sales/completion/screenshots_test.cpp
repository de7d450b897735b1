// A picture of the window while a sale is being booked, the loading dialog
// in front of the counter page, for a look under a real X server. Runs
// only when VARNEK_SCREENSHOT_DIR names a folder (outside the repository),
// e.g. with QT_QPA_PLATFORM=xcb under xvfb-run -a, filtered to
// Screenshots*.

#include <QPainter>
#include <QPixmap>
#include <QTabWidget>

#include "completion_fixture.h"
#include "support/screenshots.h"
#include "ui/dialogs/loading_dialog.h"

namespace varnek::ui::test {
namespace {

class Screenshots : public CompletionTest {
protected:
    void SetUp() override {
        const auto dir = varnek::test::screenshot_folder();
        if (!dir) GTEST_SKIP() << "VARNEK_SCREENSHOT_DIR is not set";
        folder = *dir;
        CompletionTest::SetUp();
    }
    std::string folder;
};

TEST_F(Screenshots, WindowDuringABookingWithTheLoadingDialogInFront) {
    add_person("Ayşe Demir");
    window->crm_manager_->update_person_comboboxes(true);
    add_piece(vitrin, "BLZ-1001", 10.25);
    add_piece(vitrin, "BLZ-1002", 9.8);
    window->_startup_phase = false;
    window->resize(1600, 950);
    window->tabs->setCurrentIndex(1);
    window->run_step(Step::update_depot_displays);
    window->run_step(Step::update_product_comboboxes);
    CounterPage& p = page("Product", "Sale");
    window->page_set.sale->setCurrentWidget(&p);
    fill(p, "Bilezik", "Vitrin", "2", "18500");
    enter_pieces({{"BLZ-1001", ""}, {"BLZ-1002", ""}});
    p.add_button->click();
    p.person_combo->setEditText("Ayşe Demir");
    ASSERT_EQ(cart("Product", "Sale").size(), 2u);

    window->show();
    // The refreshes the page changes queued run before the booking starts.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    pay_in_cash();
    hold_stock_lock(2500);
    complete("Product", "Sale");
    ASSERT_TRUE(completion().booking_running());
    LoadingDialog* loading = window->findChild<LoadingDialog*>();
    ASSERT_TRUE(loading && loading->isVisible());
    for (int i = 0; i < 10; ++i) QApplication::processEvents();

    // The window with the dialog where it stands on the screen.
    QPixmap picture = window->grab();
    QPoint at = loading->geometry().topLeft() - window->geometry().topLeft();
    if (!picture.rect().contains(QRect(at, loading->size())))
        at = QPoint((picture.width() - loading->width()) / 2, (picture.height() - loading->height()) / 2);
    QPainter painter(&picture);
    painter.drawPixmap(at, loading->grab());
    painter.end();
    ASSERT_TRUE(picture.save(QString::fromStdString(folder + "/booking_in_progress.png")));
    ASSERT_TRUE(wait_booking());
    EXPECT_EQ(count("sales"), 1);
}

}  // namespace
}  // namespace varnek::ui::test
