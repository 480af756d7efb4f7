#include "COsFileChooser.h"

namespace VSTGUI {

qeb::os::FileChooserRequest COsFileChooser::translate(const FileSelectorRequest& request)
{
    qeb::os::FileChooserRequest out;
    out.mode = request.save ? qeb::os::FileChooserMode::Save : qeb::os::FileChooserMode::Open;
    out.title = request.title;
    out.startDirectory = request.initialDirectory;
    out.defaultName = request.defaultSaveName;
    if (!request.extensions.empty()) {
        out.typeDescription = request.extensions.front().getDescription();
        out.extension = request.extensions.front().getExtension();
    }
    return out;
}

bool COsFileChooser::hasDialog() const
{
    return (chooser ? *chooser : qeb::os::CurrentFileChooser()).HasDialog();
}

std::vector<std::string> COsFileChooser::choose(const FileSelectorRequest& request)
{
    qeb::os::FileChooser& target = chooser ? *chooser : qeb::os::CurrentFileChooser();
    std::optional<std::string> path = target.Choose(translate(request));
    if (!path)
        return {};
    return {std::move(*path)};
}

} // namespace VSTGUI
