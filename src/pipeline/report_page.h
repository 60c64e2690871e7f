// The index page of the HTML batch report: markup, style and script in one file,
// with nothing fetched from elsewhere. The script reads data/summary.js and the
// record files it names, and draws the page list 100 pages at a time.
#pragma once

namespace quillet {

// The whole text of index.html.
const char* ReportIndexPage();

}  // namespace quillet
