#pragma once
// Records the files handed to the system's viewer instead of opening them
// (optionally failing as a viewer that cannot start). Installed as the
// process opener for its lifetime.

#include <stdexcept>
#include <string>
#include <vector>

#include "modules/documents/file_opener.h"

namespace varnek::test {

class RecordingOpener : public documents::FileOpener {
public:
    RecordingOpener() { documents::set_app_file_opener(this); }
    ~RecordingOpener() override { documents::set_app_file_opener(nullptr); }
    RecordingOpener(const RecordingOpener&) = delete;
    RecordingOpener& operator=(const RecordingOpener&) = delete;

    void open(const std::string& path) override {
        opened.push_back(path);
        if (fail) throw std::runtime_error("no viewer");
    }
    std::vector<std::string> opened;
    bool fail = false;
};

}  // namespace varnek::test
