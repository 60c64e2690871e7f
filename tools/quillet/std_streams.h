// Standard input and output as the files of the single-file forms ("-"). The page
// reader and writer take paths, so standard input is copied whole into a private
// temporary directory (the reader then holds it in memory as it holds a file, with
// the same pixel limit), and a page for standard output is written there and then
// copied out. The directory and its files go with the object.
#pragma once

#include <string>

class StandardStreams {
public:
    StandardStreams() = default;
    ~StandardStreams();
    StandardStreams(const StandardStreams&) = delete;
    StandardStreams& operator=(const StandardStreams&) = delete;

    // Copies standard input into a temporary file and names it in `path`. Returns
    // false with a reason (standard input is a terminal, a read or write failed).
    bool TakeInput(std::string& path, std::string& reason);
    // Names in `path` a temporary file of format `extension` for standard output.
    // Returns false with a reason (standard output is a terminal, no temporary directory).
    bool MakeOutput(const std::string& extension, std::string& path, std::string& reason);
    // Copies the output file to standard output. Returns false with a reason.
    bool SendOutput(std::string& reason) const;
    bool HasInput() const { return !input.empty(); }
    bool HasOutput() const { return !output.empty(); }
    // `text` with the temporary paths named as the user gave them: "'path'" becomes
    // "standard input" (or "standard output"), a bare path "-".
    std::string Shown(std::string text) const;

private:
    bool MakeDirectory(std::string& reason);

    std::string dir;
    std::string input;
    std::string output;
};
