#include "modules/services/service_manager.h"

#include "core/db/records.h"

namespace varnek::services {

ServiceDefinitionManager::ServiceDefinitionManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "service_definitions", db::records::ServiceDefinition()) {}

ServiceJobManager::ServiceJobManager(db::DataManager& data_manager)
    : db::BaseManager(data_manager, "service_jobs", db::records::ServiceJob()) {}

ServiceManager::ServiceManager(db::DataManager& data_manager)
    : data_manager_(&data_manager), definitions_(data_manager), jobs_(data_manager) {}

}  // namespace varnek::services
