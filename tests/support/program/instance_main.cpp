// A child process for the tests: the program's own start-up code, run the
// way the program runs it, so that a test can cut it short (a power cut, a
// logout) or start it twice (a double click on the icon). HOME and the
// "db_port" global setting come from the test.
//
//   varnek_test_instance server    the server manager's start; prints
//                                  "ready <server pid>", stops the server
//                                  when standard input closes
//   varnek_test_instance program   the run loop; prints every box as
//                                  "box<TAB>kind<TAB>title" and "dialog" when
//                                  the profile dialog opens, which closes
//                                  when standard input closes
// Protocol lines go to standard output between the log lines.

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <unistd.h>

#include "core/config/app_config.h"
#include "core/db_embedded/embedded_db_manager.h"
#include "core/errors.h"
#include "ui/app/run_loop.h"
#include "ui/prompter.h"

namespace {

std::mutex out_mutex;

void say(const std::string& line) {
    std::lock_guard lock(out_mutex);
    std::cout << line << std::endl;
}

void wait_for_stdin_to_close() {
    char buf[64];
    while (::read(0, buf, sizeof buf) > 0) {
    }
}

class LinePrompter : public varnek::ui::Prompter {
public:
    void information(QWidget*, const std::string& title, const std::string&) override { box("information", title); }
    void warning(QWidget*, const std::string& title, const std::string&) override { box("warning", title); }
    void critical(QWidget*, const std::string& title, const std::string& text) override {
        box("critical", title);
        say("detail\t" + text);
    }
    bool question(QWidget*, const std::string& title, const std::string&) override {
        box("question", title);
        return false;
    }
    std::optional<std::string> text_input(QWidget*, const std::string& title, const std::string&, const std::string&,
                                          bool) override {
        box("text_input", title);
        return std::nullopt;
    }

private:
    static void box(const char* kind, const std::string& title) { say(std::string("box\t") + kind + "\t" + title); }
};

int run_server() {
    varnek::db_embedded::EmbeddedDBOptions options;
    options.extra_server_args = {"--innodb-buffer-pool-size=64M", "--innodb-log-file-size=16M", "--skip-log-bin"};
    varnek::db_embedded::EmbeddedDBManager manager(std::nullopt, options);
    try {
        manager.start();
    } catch (const std::exception& e) {
        say(std::string("error\t") + e.what());
        return 1;
    }
    say("ready " + std::to_string(manager.server_pid()));
    wait_for_stdin_to_close();
    manager.stop();
    return 0;
}

int run_program(int argc, char** argv) {
    QApplication application(argc, argv);
    LinePrompter prompter;
    varnek::ui::set_app_prompter(&prompter);
    varnek::app::RunLoopOptions options;
    options.arguments = {QString::fromLocal8Bit(argv[0])};
    options.run_dialog = [](QDialog&) {
        say("dialog");
        wait_for_stdin_to_close();
        return static_cast<int>(QDialog::Rejected);
    };
    options.make_window = [](const varnek::app::MainWindowRequest&) -> QMainWindow* {
        throw varnek::VarnekError("no window in the test program");
    };
    const int status = varnek::app::run_application(std::move(options));
    varnek::ui::set_app_prompter(nullptr);
    say("exit " + std::to_string(status));
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    varnek::config::init_config();
    if (mode == "server") return run_server();
    if (mode == "program") return run_program(argc, argv);
    std::cerr << "usage: varnek_test_instance server|program\n";
    return 2;
}
