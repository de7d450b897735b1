#pragma once
// Screenshot tests run only on request: VARNEK_SCREENSHOT_DIR names the
// folder (outside the repository) the pictures go to, e.g. with
// QT_QPA_PLATFORM=xcb under xvfb-run -a.

#include <QApplication>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace varnek::test {

// The requested folder, made when missing; none when no folder is named.
inline std::optional<std::string> screenshot_folder() {
    const char* dir = std::getenv("VARNEK_SCREENSHOT_DIR");
    if (!dir || !*dir) return std::nullopt;
    std::filesystem::create_directories(dir);
    return std::string(dir);
}

// Shows the widget, lets it paint and saves its picture under `name`.
inline bool save_screenshot(QWidget& w, const std::string& folder, const std::string& name) {
    w.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return w.grab().save(QString::fromStdString((std::filesystem::path(folder) / name).string()));
}

}  // namespace varnek::test
