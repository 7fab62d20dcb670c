#pragma once
#include "server/core/resultanalysis.h"

#include <functional>

class WordBuild;

// The analysis report as a Word document: the heading with the exam, the
// student, his group and his score, then every question in the order asked,
// its line and the question document itself at 14 points.
namespace AnalysisReportDocument {

// Types the report into a new document of the build's Word, saves it under
// report.file and quits Word; progress gets the bar's values (20 after the
// heading, 20 + i after question i, 85 at the end). Touches no control: it
// may run beside the window. Throws OfficeError.
void write(WordBuild &build, const AnalysisReportContent &report, const std::function<void(int)> &progress);

} // namespace AnalysisReportDocument
