/*
 * Decides which folder and name the save dialog offers and which print path is taken, and leaves
 * the dialogs and the printing to virtual functions of the derived class.
 */
#include "platform/Platform.h"

#include <filesystem>

namespace tarnwick::platform {

std::optional<std::string> Platform::SaveFileName()
{
    // Not the program's folder, where the control data live, but the user's documents.
    if (lastSaveFolder_.empty()) lastSaveFolder_ = DocumentsFolder();
    std::optional<std::string> chosen = RunSaveDialog(lastSaveFolder_, lastSaveName_);
    // A cancelled dialog leaves the remembered folder and name as they were.
    if (chosen) {
        const std::filesystem::path path(*chosen);
        lastSaveName_ = path.filename().string();
        if (path.has_parent_path()) lastSaveFolder_ = path.parent_path().string();
    }
    return chosen;
}

void Platform::PrintText(const std::string& text, const std::vector<PrintPicture>& pictures)
{
    if (!HasDefaultPrinter()) {
        PrintWithDialog(text, pictures);
        return;
    }
    PrintOnDefaultPrinter(text, pictures);
}

} // namespace tarnwick::platform
