// The process entry: configuration, the Qt application, then the run loop
// (database start, profile selection, login and the main window).

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QStringList>
#include <clocale>
#include <cstdlib>
#include <exception>

#include "core/config/app_config.h"
#include "core/config/language.h"
#include "ui/app/run_loop.h"
#include "ui/main_window/interface_builder.h"
#include "ui/dialogs/devices/device_dialog_openers.h"
#include "ui/main_window/main_window_factory.h"
#include "ui/prompter.h"
#include "ui/theme/theme_resources.h"

int main(int argc, char** argv) {
    using namespace varnek;
    try {
        config::init_config();
        config::install_default_translations();
        ui::install_theme_resources();
    } catch (const std::exception& e) {
        config::logger().exception("Kritik Hata", e);
        return 1;
    }

    // Qt 6 always scales for high-DPI screens; the two application
    // attributes of older Qt builds are gone, so only the environment is set.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "1", 1);
    setenv("QT_AUTO_SCREEN_SCALE_FACTOR", "1", 1);

    // The whole vector as the process got it, before Qt takes its options.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QApplication application(argc, argv);
    // Qt has just given the C library the desktop's locale, whose decimal
    // mark is "," on a Turkish desktop. Numbers convert in the core's number
    // module only; the "C" numeric locale guards anything that slips past.
    std::setlocale(LC_NUMERIC, "C");
    // Time texts of the C library read Turkish where the locale exists; the
    // screens' Turkish dates come from Qt's own Turkish locale.
    ui::set_turkish_time_locale();
    QApplication::setStyle("Fusion");
    // Qt's own texts (the standard OK, Cancel, Yes and No buttons, the file
    // dialogs) in the desktop's language, from Qt's translation package.
    QTranslator qt_texts;
    if (qt_texts.load(QLocale::system(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt_texts);
    ui::devices::install_device_dialog_openers();

    app::RunLoopOptions options;
    options.arguments = arguments;
    options.make_window = ui::make_main_window;
    options.apply_theme = ui::apply_main_window_theme;
    try {
        return app::run_application(std::move(options));
    } catch (const std::exception& e) {
        // What fails before profile selection without a box of its own (an
        // unsupported platform, no database server to use) is told here.
        config::logger().exception("Kritik Hata", e);
        ui::app_prompter().critical(nullptr, "Kritik Hata", e.what());
        return 1;
    }
}
