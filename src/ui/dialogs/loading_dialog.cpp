#include "ui/dialogs/loading_dialog.h"

#include <QFontMetrics>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace varnek::ui {

LoadingDialog::LoadingDialog(const std::string& message, QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::Dialog);
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
    setFixedSize(350, 120);

    auto* layout = new QVBoxLayout(this);
    frame = new QFrame(this);
    layout->addWidget(frame);
    frame->setStyleSheet(
        "QFrame { background-color: #2D2D2D; border-radius: 12px; border: 2px solid #D4AF37; } "
        "QLabel { color: white; font-weight: bold; }");

    auto* inner = new QVBoxLayout(frame);
    message_label = new QLabel(QString::fromStdString(message), frame);
    message_label->setAlignment(Qt::AlignCenter);
    message_label->setWordWrap(false);
    inner->addWidget(message_label);
    progress = new QProgressBar(frame);
    progress->setRange(0, 0);  // a busy indicator instead of a percentage
    progress->setTextVisible(false);
    inner->addWidget(progress);
    fit_message();
}

void LoadingDialog::set_message(const std::string& message) {
    message_label->setText(QString::fromStdString(message));
    fit_message();
}

// The panel keeps its size and the message its one line: a message too
// wide for the panel is set in a smaller type (down to 7 pt) instead of
// being cut at both ends.
void LoadingDialog::fit_message() {
    const QMargins outer = layout()->contentsMargins();
    const QMargins inner = frame->layout()->contentsMargins();
    constexpr int border = 2 * 2 + 4;  // the frame's border, and a little air
    const int room = width() - outer.left() - outer.right() - inner.left() - inner.right() - border;
    QFont font = QWidget::font();
    font.setBold(true);
    const qreal full = font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
    for (qreal size = full; size >= 7.0; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(message_label->text()) <= room) break;
    }
    message_label->setFont(font);
}

std::string LoadingDialog::message() const { return message_label->text().toStdString(); }

// A hidden panel would let clicks reach the window in the middle of the
// owner's work; the owner closes it when the work is done.
void LoadingDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace varnek::ui
