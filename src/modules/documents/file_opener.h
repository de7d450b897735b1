#pragma once
// Opening a written file with the system's default application (the PDF
// viewer for a document). Every document and receipt goes through the one
// opener of the process, which tests replace so no viewer starts.

#include <string>

namespace varnek::documents {

class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual void open(const std::string& path) = 0;
};

// The desktop's default application for the file's type.
class DesktopFileOpener : public FileOpener {
public:
    void open(const std::string& path) override;
};

// The opener of the process: the desktop one unless another was installed.
// set_app_file_opener(nullptr) restores the default; the caller keeps an
// installed opener alive while it is installed.
FileOpener& app_file_opener();
void set_app_file_opener(FileOpener* opener);

// Hands the path to the process opener; never fails and reports nothing
// (a document that was written counts as made whether or not it opens).
void _safe_open_file(const std::string& path);

}  // namespace varnek::documents
