// A plain main window that shows which profile is open and who signed in;
// it stands in until the full main window is wired into the run loop.

#include <QLabel>
#include <QMainWindow>

#include "core/config/language.h"
#include "ui/app/run_loop.h"

namespace varnek::app {

QMainWindow* make_placeholder_window(const MainWindowRequest& request) {
    auto* window = new QMainWindow();
    const Value& name = request.user_data.get("name");
    const std::string user = name.is_string() ? name.as_string() : std::string();
    const std::string title = config::load_language(config::get_active_language_code()).text("app_title", "Varnek");
    window->setWindowTitle(QString::fromStdString(title + " - [" + request.profile_name + "] - " + user));
    auto* label = new QLabel(QString::fromStdString(request.profile_name + "\n" + user), window);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet("font-size: 20px; font-weight: bold;");
    window->setCentralWidget(label);
    return window;
}

}  // namespace varnek::app
