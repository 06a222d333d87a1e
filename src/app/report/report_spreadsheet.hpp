// The report as a spreadsheet (--xlsx OUT.xlsx) that an office suite opens as it is: one sheet
// per class with its passes (numbers as numbers, the date and time as a date, the time taken
// as a duration), then a sheet of the elements, how often each class answered each wrong.
#pragma once

#include <filesystem>

#include "app/report/report_book.hpp"

namespace zumplek {

// Writes the workbook; throws PageFileError (the target untouched) when it cannot be written,
// with the same rules as the page: never through a link, over a folder, a device or a results
// file, and only whole.
void write_report_spreadsheet(const ReportBook& book, const std::filesystem::path& target);

// A sheet's name from a class label: at most 31 characters, without []:*?/\ and never empty.
std::string sheet_name(std::string_view label, std::string_view without_class);

}  // namespace zumplek
