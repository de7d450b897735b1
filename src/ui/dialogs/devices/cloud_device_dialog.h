#pragma once
// What the three cloud device dialogs share: their requests run on the GUI
// thread in a nested event loop with the action buttons disabled; a dialog
// that ends inside its constructor is never shown and its modal run
// returns Rejected; once the dialog has ended, however it ended, no poll
// is sent; a dialog closed or deleted while a request waits does nothing
// more with the answer.

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "modules/cloud/device_requests.h"

namespace varnek::ui::devices {

class CloudDeviceDialog : public QDialog {
    Q_OBJECT
public:
    int exec() override;
    void setVisible(bool visible) override;
    void done(int result) override;

    // True once the dialog has ended (accepted or rejected).
    bool has_ended() const { return ended_; }
    // True when it ended inside its constructor.
    bool ended_before_shown() const { return ended_early_; }

    // Runs the dialog's poll; null for a dialog that does not poll.
    QPointer<QTimer> poll_timer;

protected:
    CloudDeviceDialog(cloud::CloudAccountSession& session, QWidget* parent);

    // Ends the dialog rejected from inside the constructor.
    void end_before_shown();
    // A single-shot poll timer, armed anew after each answer.
    void make_poll_timer(std::function<void()> tick);
    void arm_poll(int interval_ms);
    // Buttons left enabled while a request waits (cancelling).
    void keep_enabled_while_waiting(QPushButton* button) { always_enabled_.append(button); }

    // Runs one request on a copy of the dialog's requests; none when the
    // dialog ended or was deleted meanwhile, so the caller must return
    // without touching the dialog.
    template <class F>
    auto run_request(F&& request) -> std::optional<decltype(request(std::declval<cloud::DeviceRequests&>()))> {
        QPointer<CloudDeviceDialog> self(this);
        cloud::DeviceRequests requests = requests_;
        requests.set_allow_user_input(isVisible());
        const QList<QPointer<QPushButton>> disabled = disable_buttons();
        auto answer = request(requests);
        if (!self) return std::nullopt;
        for (const auto& b : disabled)
            if (b) b->setEnabled(true);
        if (ended_) return std::nullopt;
        return answer;
    }

    std::optional<std::string> api_token_;
    cloud::DeviceRequests requests_;

private:
    QList<QPointer<QPushButton>> disable_buttons();

    bool ended_ = false;
    bool ended_early_ = false;
    QList<QPointer<QPushButton>> always_enabled_;
};

// Shows a text from the service's answer as plain text.
void show_answer_box(QWidget* parent, bool critical, const std::string& title, const std::string& text);

}  // namespace varnek::ui::devices
