#include "ui/dialogs/loading_dialog.h"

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
}

void LoadingDialog::set_message(const std::string& message) {
    message_label->setText(QString::fromStdString(message));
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
