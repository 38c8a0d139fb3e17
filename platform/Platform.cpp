#include "platform/Platform.h"

namespace tarnwick::platform {

std::optional<std::string> Platform::SaveFileName()
{
    std::optional<std::string> chosen = RunSaveDialog(lastSaveName_);
    if (chosen) lastSaveName_ = *chosen;
    return chosen;
}

void Platform::PrintText(const std::string& text)
{
    if (!HasDefaultPrinter()) {
        Error(kNoPrinterMessage);
        return;
    }
    PrintOnDefaultPrinter(text);
}

} // namespace tarnwick::platform
