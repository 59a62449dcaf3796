#pragma once
// The prompt seam over Qt's own message boxes and file dialogs.

#include "platform/prompt.h"

namespace rtl {

// The desktop implementation over Qt's dialogs.
class QtPrompt : public Prompt {
public:
    Button ask(const PromptMessage &message) override;
    FileDialogResult openFile(const FileDialogRequest &request) override;
    FileDialogResult saveFile(const FileDialogRequest &request) override;
    bool selectFolder(const QString &caption, QString &folder) override;
    bool inputText(const QString &caption, const QString &label, QString &value) override;
    int execDialog(QDialog &dialog) override;
};

} // namespace rtl
