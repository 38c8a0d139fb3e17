#pragma once
// The desktop services on Qt Widgets.
#include "platform/Platform.h"

#include <QString>

class QPrinter;

namespace tarnwick::platform {

// Writes `text` on `printer` in Courier New 8 pt by the page rules of LayoutPrintText, within
// margins of at least 15 mm, each page headed by `date` and footed by its number; false when
// the printer cannot be opened.
bool PrintTextOn(QPrinter& printer, const std::string& text, const QString& date);

class QtPlatform : public Platform {
public:
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    void Error(const std::string& text) override;
    SaveAnswer AskToSave(const std::string& text) override;
    void SetBusyCursor(bool busy) override;
    void Beep() override;
    std::string ExecutableFolder() override;
    std::string UserConfigFolder() override;
    void Terminate() override;

protected:
    std::optional<std::string> RunSaveDialog(const std::string& folder, const std::string& offeredName) override;
    std::string DocumentsFolder() override;
    bool HasDefaultPrinter() override;
    void PrintOnDefaultPrinter(const std::string& text) override;
    void PrintWithDialog(const std::string& text) override;
};

} // namespace tarnwick::platform
