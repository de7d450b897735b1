// Entry of every test binary: a temporary HOME is set before anything reads
// it, a Qt application object exists for widget and network tests, and the
// private database server (if a test started one) is stopped at the end.
// A screenshot run (VARNEK_SCREENSHOT_DIR set) installs the shipped
// translations first, so its pictures show the texts a shop sees.

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/config/language.h"
#include "support/test_env.h"
#include "support/test_server.h"

namespace varnek::test {
void set_temp_home(const std::string& home);
}

int main(int argc, char** argv) {
    char tmpl[] = "/tmp/varnek-test-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return 2;
    setenv("HOME", dir, 1);
    varnek::test::set_temp_home(dir);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);

    QApplication app(argc, argv);
    if (const char* shots = std::getenv("VARNEK_SCREENSHOT_DIR"); shots && *shots)
        varnek::config::install_default_translations();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = RUN_ALL_TESTS();

    varnek::test::stop_test_server();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return rc;
}
