// The modal file chooser: asks the user for one file to open or to save.
//
// On a desktop the question goes to a dialog program (zenity, else kdialog)
// started with a fixed argument vector, never through a shell: titles and
// paths come from stored data. Tests put a scripted chooser in its place.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace qeb::os {

enum class FileChooserMode { Open, Save };

struct FileChooserRequest
{
    FileChooserMode mode = FileChooserMode::Open;
    std::string title;
    std::string startDirectory;  // used when absolute, else the home folder
    std::string defaultName;     // name proposed in the start folder; its folder part is dropped
    std::string typeDescription; // "QEB Bank"
    std::string extension;       // "qbk", without the dot; empty: any file
};

class FileChooser
{
public:
    virtual ~FileChooser() = default;
    // Blocks until the user has answered: an absolute path, or nothing for a
    // cancel, a failure or an answer that is not one absolute path.
    virtual std::optional<std::string> Choose(const FileChooserRequest& request) = 0;
    // False when Choose cannot put any question to the user (no dialog
    // program installed): its nothing is then not the user's cancel.
    virtual bool HasDialog() const { return true; }
};

// The folder a dialog starts in: the request's when absolute, else $HOME,
// else "/"; always ending in '/'.
std::string ChooserStartFolder(const FileChooserRequest& request);

// The argument vectors, program name first. Both dialogs are given the
// proposed name in the start folder as where to start, for an open as for a
// save (what was tried with the programs is noted at StartPath).
std::vector<std::string> ZenityArguments(const FileChooserRequest& request);
std::vector<std::string> KdialogArguments(const FileChooserRequest& request);

// Runs the first dialog program found on the search path (a PATH-style list).
class ProgramFileChooser final : public FileChooser
{
public:
    // Searches $PATH.
    ProgramFileChooser();
    explicit ProgramFileChooser(std::string searchPath);

    std::optional<std::string> Choose(const FileChooserRequest& request) override;
    // Whether zenity or kdialog is on the search path.
    bool HasDialog() const override;

    // The program Choose would run with its arguments; empty when neither
    // program is installed.
    std::vector<std::string> CommandFor(const FileChooserRequest& request) const;

private:
    std::string FindProgram(const std::string& name) const;

    std::string searchPath_;
};

// Answers from a queue and records what it was asked; an empty queue answers
// nothing, as a cancel does.
class ScriptedFileChooser final : public FileChooser
{
public:
    void QueueAnswer(std::optional<std::string> answer) { answers_.push_back(std::move(answer)); }
    std::optional<std::string> Choose(const FileChooserRequest& request) override;
    const std::vector<FileChooserRequest>& Requests() const { return requests_; }

private:
    std::deque<std::optional<std::string>> answers_;
    std::vector<FileChooserRequest> requests_;
};

// The chooser the process uses: a ProgramFileChooser on $PATH unless one has
// been set. Setting null restores that default; the caller keeps ownership of
// what it sets and resets it before destroying it. Main thread only.
FileChooser& CurrentFileChooser();
void SetFileChooser(FileChooser* chooser);

// Runs a program with the arguments (argument 0 first; the program is looked
// up on $PATH unless it contains '/'), stdin from /dev/null, and collects its standard
// output up to maxOutput bytes. Nothing when it cannot start, does not exit
// normally with status 0, or says more than maxOutput.
std::optional<std::string> RunProgramForOutput(const std::string& program, const std::vector<std::string>& arguments,
                                               std::size_t maxOutput);

} // namespace qeb::os
