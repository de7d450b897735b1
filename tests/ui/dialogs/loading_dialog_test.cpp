// The busy panel: its look, its fixed size, how its owner finds it, and
// that Escape does not hide it in the middle of the owner's work.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

#include "ui/dialogs/loading_dialog.h"

namespace varnek::ui::test {
namespace {

// Builds a real LoadingDialog in each test, on the stack or as a child of a plain QWidget, and
// reads its public label, progress bar and frame back after it is shown, given a message or sent a
// key. The helper here walks an owner's LoadingDialog children and returns the first visible one,
// or null, so a hidden panel still parented to the owner does not count as found. Panels made with
// new belong to their owner, which deletes them when it leaves scope.
LoadingDialog* visible_child(QWidget& owner) {
    for (LoadingDialog* d : owner.findChildren<LoadingDialog*>())
        if (d->isVisible()) return d;
    return nullptr;
}

TEST(BusyPanel, IsBuiltAsAFramedTranslucentPanel) {
    LoadingDialog d;
    EXPECT_EQ(d.message(), "İşlem yapılıyor...");
    EXPECT_EQ(d.message_label->text(), "İşlem yapılıyor...");
    EXPECT_EQ(d.message_label->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(d.message_label->wordWrap());
    // A range from 0 to 0 puts QProgressBar into its busy look, with no percentage to reach, so
    // both ends are checked.
    EXPECT_EQ(d.progress->minimum(), 0);
    EXPECT_EQ(d.progress->maximum(), 0);
    EXPECT_FALSE(d.progress->isTextVisible());
    EXPECT_EQ(d.message_label->parentWidget(), d.frame);
    EXPECT_EQ(d.progress->parentWidget(), d.frame);
    EXPECT_EQ(d.frame->styleSheet(),
              "QFrame { background-color: #2D2D2D; border-radius: 12px; border: 2px solid #D4AF37; } "
              "QLabel { color: white; font-weight: bold; }");
    EXPECT_TRUE(d.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(d.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(d.isModal());
    EXPECT_FALSE(d.isVisible());  // made hidden; its owner shows it
}

TEST(BusyPanel, KeepsItsSizeWhateverTheMessage) {
    QWidget owner;
    auto* d = new LoadingDialog("Veriler okunuyor...", &owner);
    d->show();
    QApplication::processEvents();
    for (const std::string& m : {std::string(), std::string(400, 'x'), std::string("Profil verileri aktarılıyor")}) {
        SCOPED_TRACE(m.size());
        d->set_message(m);
        QApplication::processEvents();
        EXPECT_EQ(d->message(), m);
        // With minimum and maximum size equal, no layout pass can stretch the panel, not even for
        // the 400-character text.
        EXPECT_EQ(d->size(), QSize(350, 120));
        EXPECT_EQ(d->minimumSize(), QSize(350, 120));
        EXPECT_EQ(d->maximumSize(), QSize(350, 120));
        EXPECT_EQ(d->progress->maximum(), 0);
        EXPECT_TRUE(d->isVisible());
    }
}

TEST(BusyPanel, ALongMessageIsSetSmallerNotCut) {
    QWidget owner;
    auto* d = new LoadingDialog("Veriler okunuyor...", &owner);
    d->setFont(QFont("DejaVu Sans", 11));  // the window's type on a shop's desktop, or larger
    d->set_message("Veriler okunuyor...");
    d->show();
    QApplication::processEvents();
    const QFont usual = d->message_label->font();
    // The baseline has to be the full 11 points; had the first message been shrunk already, the
    // comparison further down would prove nothing.
    EXPECT_EQ(usual.pointSizeF(), 11);
    d->set_message("İşlem VPS'e kaydediliyor, lütfen bekleyiniz...");
    QApplication::processEvents();
    const QLabel* label = d->message_label;
    // Measured in the label's current font, the text must fit the inner width, so the smaller type
    // really made enough room.
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->contentsRect().width());
    EXPECT_LT(label->font().pointSizeF(), usual.pointSizeF());
    EXPECT_TRUE(label->font().bold());
    // A short one goes back to the usual size.
    d->set_message("Veriler okunuyor...");
    EXPECT_EQ(d->message_label->font().pointSizeF(), usual.pointSizeF());
}

TEST(BusyPanel, IsFoundAmongItsOwnersChildrenOnlyWhileVisible) {
    QWidget owner;
    auto* d = new LoadingDialog("Bekleyin", &owner);
    EXPECT_EQ(visible_child(owner), nullptr);
    d->show();
    EXPECT_EQ(visible_child(owner), d);
    d->hide();
    EXPECT_EQ(visible_child(owner), nullptr);
    d->show();
    d->close();
    EXPECT_EQ(visible_child(owner), nullptr);
}

TEST(BusyPanel, EscapeLeavesItShownAndTheOwnerStillClosesIt) {
    QWidget owner;
    auto* d = new LoadingDialog("Bekleyin", &owner);
    d->show();
    QTest::keyClick(d, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    // A result of 0 is what an unfinished dialog and a rejected one both report, so the visibility
    // check above is what shows that Escape was swallowed.
    EXPECT_EQ(d->result(), 0);
    QTest::keyClick(d, Qt::Key_A);  // other keys go their usual way
    EXPECT_TRUE(d->isVisible());
    d->close();
    EXPECT_FALSE(d->isVisible());
}

}  // namespace
}  // namespace varnek::ui::test
