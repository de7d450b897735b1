// The tick image of the check boxes comes with the program and is put into
// the resources folder only where the shop has none.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "core/config/app_config.h"
#include "support/test_env.h"
#include "ui/theme/theme_resources.h"

namespace varnek::ui::test {
namespace {

TEST(ThemeResources, TheTickImageIsCopiedWhenMissingAndAShopsOwnIsKept) {
    const std::string tick = config::paths().resources_dir + "/check.png";
    std::filesystem::remove(tick);
    ASSERT_TRUE(install_theme_resources());
    const QImage image(QString::fromStdString(tick));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_TRUE(image.hasAlphaChannel());

    varnek::test::write_file(tick, "the shop's own picture");
    EXPECT_TRUE(install_theme_resources());
    EXPECT_EQ(varnek::test::read_file(tick), "the shop's own picture");
    std::filesystem::remove(tick);
}

}  // namespace
}  // namespace varnek::ui::test
