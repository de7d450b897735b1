#pragma once
// A report writer for screen tests: it keeps what each export hands it
// (title, headers, rows, summary, path) and writes nothing.

#include <optional>
#include <string>
#include <vector>

#include "modules/reports/report_generator.h"

namespace varnek::test {

class RecordingReportWriter : public reports::ReportGenerator {
public:
    explicit RecordingReportWriter(reports::ReportNotifier& n) : ReportGenerator(nullptr, nullptr, {}, n) {}
    struct Call {
        std::string title;
        std::vector<std::string> headers;
        reports::ReportRows rows;
        Map summary;
        std::string path;
    };
    std::vector<Call> calls;
    std::optional<std::string> generate_report(const std::string& report_type, const std::vector<std::string>& headers,
                                               const reports::ReportRows& data_rows, const Map& summary_data,
                                               const std::string& filename) override {
        calls.push_back({report_type, headers, data_rows, summary_data, filename});
        return filename;
    }
};

}  // namespace varnek::test
