#pragma once
// A report writer for screen tests: it keeps what each export hands it
// (title, headers, rows, summary, path) and writes nothing. Over any
// writer class (RecordingWriterOf<reports::PdfReportGenerator> stands in
// for a window's own PDF writer), or over the base as RecordingReportWriter.

#include <optional>
#include <string>
#include <vector>

#include "modules/reports/report_generator.h"

namespace varnek::test {

struct RecordedReport {
    std::string title;
    std::vector<std::string> headers;
    reports::ReportRows rows;
    Map summary;
    std::string path;
};

template <typename Writer>
class RecordingWriterOf : public Writer {
public:
    using Writer::Writer;
    using Call = RecordedReport;
    std::vector<Call> calls;
    std::optional<std::string> generate_report(const std::string& report_type, const std::vector<std::string>& headers,
                                               const reports::ReportRows& data_rows, const Map& summary_data,
                                               const std::string& filename) override {
        calls.push_back({report_type, headers, data_rows, summary_data, filename});
        return filename;
    }
};

class RecordingReportWriter : public RecordingWriterOf<reports::ReportGenerator> {
public:
    explicit RecordingReportWriter(reports::ReportNotifier& n) : RecordingWriterOf(nullptr, nullptr, {}, n) {}
};

}  // namespace varnek::test
