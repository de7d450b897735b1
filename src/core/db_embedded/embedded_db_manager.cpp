#include "core/db_embedded/embedded_db_manager.h"

namespace varnek::db_embedded {

struct EmbeddedDBManager::DrainThread {};

EmbeddedDBManager::EmbeddedDBManager(std::optional<std::string> base_path, EmbeddedDBOptions options)
    : options_(std::move(options)), base_path_(base_path.value_or("")) {}
EmbeddedDBManager::~EmbeddedDBManager() { stop(); }
void EmbeddedDBManager::start() {}
void EmbeddedDBManager::stop() {}

}  // namespace varnek::db_embedded
