#include "CNewFileSelector.h"

#include "CFrame.h"
#include "COsFileChooser.h"

#include <atomic>

namespace VSTGUI {
namespace {

std::atomic<IFileChooser*> defaultChooser{nullptr};

} // namespace

CNewFileSelector::CNewFileSelector(CFrame* parent, Style style) : frame(parent)
{
    request.save = style == kSelectSaveFile;
}

CNewFileSelector* CNewFileSelector::create(CFrame* parent, Style style)
{
    return parent ? new CNewFileSelector(parent, style) : nullptr;
}

void CNewFileSelector::setDefaultChooser(IFileChooser* chooser) { defaultChooser = chooser; }

void CNewFileSelector::setDefaultExtension(const CFileExtension& extension)
{
    request.extensions.insert(request.extensions.begin(), extension);
}

bool CNewFileSelector::runModal()
{
    selected.clear();
    noDialog = false;
    IFileChooser* chooser = frame->getFileChooser();
    if (!chooser)
        chooser = defaultChooser.load();
    static COsFileChooser osChooser;
    if (!chooser)
        chooser = &osChooser;
    noDialog = !chooser->hasDialog();
    if (noDialog)
        return false;
    std::vector<std::string> paths = chooser->choose(request);
    for (std::string& path : paths)
        if (!path.empty() && path.front() == '/')
            selected.push_back(std::move(path));
    return !selected.empty();
}

const char* CNewFileSelector::getSelectedFile(uint32_t index) const
{
    return index < selected.size() ? selected[index].c_str() : nullptr;
}

} // namespace VSTGUI
