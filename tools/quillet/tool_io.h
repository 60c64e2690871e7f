// Reading and writing page files for the subcommands, with a short reason for
// every failure so that messages can say why ("no such file", "not an image file").
#pragma once

#include <string>

#include "image/image_data.h"

// Loads the first page of an image file (BMP, TIFF, PNG, JPEG, PNM). Returns
// false with a reason, leaving the image unchanged, when it cannot.
bool LoadImageFile(const std::string& path, CImageData& image, std::string& reason);

// True when `path` names a format the codec writes and a folder that exists;
// otherwise false with a reason. Lets a command refuse before doing its work.
bool CanSaveImageFile(const std::string& path, std::string& reason);

// Saves the image in the format of the path's extension (any case). 1-bit pages
// go to TIFF with CCITT group 4. Returns false with a reason when nothing was written.
bool SaveImageFile(const std::string& path, const CImageData& image, std::string& reason);

// The reason to give for a file the reader refused with `reason`: for a PDF file
// (by its "%PDF-" start) that the codec refused, that this command does not read
// PDF and which do; any other reason as it is.
std::string ReadFailureReason(const std::string& path, const std::string& reason);
