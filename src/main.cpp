// The process entry of the application.

#include <exception>

#include "core/config/app_config.h"
#include "core/config/language.h"

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    using namespace varnek;
    try {
        config::init_config();
        config::install_default_translations();
        config::logger().info("Yapılandırma tamamlandı. Veri klasörü: " + config::get_app_data_directory());
        config::logger().info("Veritabanı ve pencereler henüz bu sürümde yok; program kapanıyor.");
        return 0;
    } catch (const std::exception& e) {
        config::logger().exception("Kritik Hata", e);
        return 1;
    }
}
