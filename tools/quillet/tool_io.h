// Messages about page files for the subcommands.
#pragma once

#include <string>

// The reason to give for a file the reader refused with `reason`: for a PDF file
// (by its "%PDF-" start) that the codec refused, that this command does not read
// PDF and which do; any other reason as it is.
std::string ReadFailureReason(const std::string& path, const std::string& reason);
