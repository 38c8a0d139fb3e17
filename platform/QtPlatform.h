#pragma once
// The desktop services on Qt Widgets.
#include "platform/Platform.h"

#include <QString>

class QPrinter;

namespace tarnwick::platform {

// Writes `text` on `printer` in Courier New 8 pt by the page rules of LayoutPrintText, within
// margins of at least 15 mm, each page headed by `date` and footed by its number; false when
// the printer cannot be opened.
// Pictures are printed after their lines (Platform::PrintText).
bool PrintTextOn(QPrinter& printer, const std::string& text, const QString& date,
                 const std::vector<PrintPicture>& pictures = {});

class QtPlatform : public Platform {
public:
    void Warning(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    bool ConfirmErase(const std::string& text) override;
    void Error(const std::string& text) override;
    SaveAnswer AskToSave(const std::string& text) override;
    void SetBusyCursor(bool busy) override;
    void Beep() override;
    std::string ExecutableFolder() override;
    std::string UserConfigFolder() override;
    void Terminate() override;
    std::optional<std::string> OpenFileName(const std::string& caption, const std::string& filter) override;

protected:
    std::optional<std::string> RunSaveDialog(const std::string& folder, const std::string& offeredName) override;
    std::string DocumentsFolder() override;
    bool HasDefaultPrinter() override;
    void PrintOnDefaultPrinter(const std::string& text, const std::vector<PrintPicture>& pictures) override;
    void PrintWithDialog(const std::string& text, const std::vector<PrintPicture>& pictures) override;
};

} // namespace tarnwick::platform
