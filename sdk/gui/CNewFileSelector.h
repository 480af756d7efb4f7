// File dialogs. The dialog itself comes from a chooser installed on the frame,
// else the one set for the whole process, else the operating system's.
#pragma once

#include "CBaseObject.h"

#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

class CFileExtension
{
public:
    CFileExtension(const char* description = "", const char* extension = "", const char* mimeType = "",
                   int32_t macType = 0)
        : description(description ? description : ""),
          extension(extension ? extension : ""),
          mimeType(mimeType ? mimeType : ""),
          macType(macType)
    {
    }
    const std::string& getDescription() const { return description; }
    const std::string& getExtension() const { return extension; }
    const std::string& getMimeType() const { return mimeType; }
    int32_t getMacType() const { return macType; }

private:
    std::string description;
    std::string extension;
    std::string mimeType;
    int32_t macType;
};

struct FileSelectorRequest
{
    bool save = false;
    std::string title;
    std::string initialDirectory;
    std::string defaultSaveName;
    std::vector<CFileExtension> extensions; // the default extension first
    bool allowMultiple = false;
};

class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    // Runs the dialog to its end: the absolute paths chosen, none on cancel.
    virtual std::vector<std::string> choose(const FileSelectorRequest& request) = 0;
    // False when no dialog can be shown at all (nothing installed to show
    // one); the selector then does not ask.
    virtual bool hasDialog() const { return true; }
};

class CNewFileSelector : public CBaseObject
{
public:
    enum Style
    {
        kSelectFile,
        kSelectSaveFile,
    };

    // Null without a frame.
    static CNewFileSelector* create(CFrame* parent, Style style = kSelectFile);
    // The chooser of frames that have none of their own; null restores the
    // operating system's.
    static void setDefaultChooser(IFileChooser* chooser);

    void setTitle(const char* title) { request.title = title ? title : ""; }
    void setInitialDirectory(const char* path) { request.initialDirectory = path ? path : ""; }
    void setDefaultSaveName(const char* name) { request.defaultSaveName = name ? name : ""; }
    void setDefaultExtension(const CFileExtension& extension);
    void addFileExtension(const CFileExtension& extension) { request.extensions.push_back(extension); }
    void setAllowMultiFileSelection(bool state) { request.allowMultiple = state; }

    // Modal; true when at least one file was chosen.
    bool runModal();
    // After runModal: whether it found no dialog to show. Nothing chosen was
    // then no answer of the user's, who was never asked.
    bool hadNoDialog() const { return noDialog; }
    uint32_t getNumSelectedFiles() const { return static_cast<uint32_t>(selected.size()); }
    const char* getSelectedFile(uint32_t index) const;
    const FileSelectorRequest& getRequest() const { return request; }

    VSTGUI_TYPE_TEST(CNewFileSelector, CBaseObject)

private:
    CNewFileSelector(CFrame* parent, Style style);

    CFrame* frame;
    FileSelectorRequest request;
    std::vector<std::string> selected;
    bool noDialog = false;
};

} // namespace VSTGUI
