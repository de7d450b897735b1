#pragma once
// The environment every test binary runs in: a temporary HOME (so the
// Documents folder and the application data folder are fresh), removed
// when the binary ends.

#include <string>

namespace varnek::test {

// The temporary home folder of this test binary.
const std::string& temp_home();

// A fresh empty folder under the temporary home.
std::string make_temp_dir(const std::string& prefix = "tmp");

void write_file(const std::string& path, const std::string& content);

// Writes or removes the cloud account record; with it present every write
// of the table managers queues its change event.
void set_profile_sync(bool enabled);
std::string read_file(const std::string& path);

}  // namespace varnek::test
