// The toolkit's file dialogs on the operating-system layer: a file selector's
// request becomes one question to an OS file chooser (by default the
// process's, a dialog program unless a test has put a scripted one there).
#pragma once

#include "CNewFileSelector.h"

#include <FileChooser.h>

namespace VSTGUI {

class COsFileChooser : public IFileChooser
{
public:
    // Null: whichever chooser the process has at the time of each dialog.
    explicit COsFileChooser(qeb::os::FileChooser* chooser = nullptr) : chooser(chooser) {}

    // One path at most: the dialog programs answer with one file.
    std::vector<std::string> choose(const FileSelectorRequest& request) override;
    bool hasDialog() const override;

    // The default extension (the first) names the file type.
    static qeb::os::FileChooserRequest translate(const FileSelectorRequest& request);

private:
    qeb::os::FileChooser* chooser;
};

} // namespace VSTGUI
