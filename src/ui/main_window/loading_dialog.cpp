/*
 * Stacks a centred label over a bar; the label's text is the only copy of the message, so setter
 * and getter both go straight to it.
 */
#include "ui/main_window/loading_dialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace varnek::ui {

LoadingDialog::LoadingDialog(const std::string& message, QWidget* parent) : QDialog(parent) {
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    // Label and bar are children of the dialog and are deleted with it.
    label_ = new QLabel(QString::fromStdString(message), this);
    label_->setAlignment(Qt::AlignCenter);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0);  // endless
    layout->addWidget(label_);
    layout->addWidget(bar);
    setMinimumWidth(300);
}

void LoadingDialog::set_message(const std::string& message) { label_->setText(QString::fromStdString(message)); }

std::string LoadingDialog::message() const { return label_->text().toStdString(); }

}  // namespace varnek::ui
