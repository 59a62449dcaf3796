#pragma once
// The one seam through which the program asks the user anything: message
// boxes, confirmations, file and folder dialogs, a line of input, and the
// modal run of its own dialogs.
//
// The program never calls QMessageBox or QFileDialog directly. The desktop
// implementation shows Qt dialogs; tests install a scripted implementation
// that answers from a queue and records what was asked, so no test can block
// on a window waiting for a click.

#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QWidget;

namespace rtl {

// Buttons of a message box, combinable as a set.
enum Button : unsigned {
    NoButton = 0,
    Ok = 1u << 0,
    Cancel = 1u << 1,
    Yes = 1u << 2,
    No = 1u << 3,
    Abort = 1u << 4,
    Retry = 1u << 5,
    Ignore = 1u << 6,
};

enum class MessageKind { Information, Warning, Error, Confirmation, Plain };

struct PromptMessage {
    QString text;
    QString caption;            // empty: the application title
    MessageKind kind = MessageKind::Plain;
    unsigned buttons = Ok;
    Button defaultButton = NoButton;
};

// Filter in the original's notation: "IGC files|*.igc;*.IGC|All files|*.*".
struct FileDialogRequest {
    QString title;
    QString initialDir;
    QString fileName;
    QString filter;
    int filterIndex = 1;        // 1-based, as the original
    QString defaultExt;
    bool multiSelect = false;
    bool overwritePrompt = false;
};

struct FileDialogResult {
    bool accepted = false;
    QString fileName;
    QStringList fileNames;
    int filterIndex = 1;
};

class Prompt {
public:
    virtual ~Prompt();
    // Shows the message and returns the button pressed (Cancel, or No when
    // there is no Cancel, when the box is closed otherwise).
    virtual Button ask(const PromptMessage &message) = 0;
    virtual FileDialogResult openFile(const FileDialogRequest &request) = 0;
    virtual FileDialogResult saveFile(const FileDialogRequest &request) = 0;
    // Returns false when cancelled; `folder` holds the start and the result.
    virtual bool selectFolder(const QString &caption, QString &folder) = 0;
    // A line of input; false when cancelled.
    virtual bool inputText(const QString &caption, const QString &label, QString &value) = 0;
    // Runs a dialog of the program modally and returns its result code.
    virtual int execDialog(QDialog &dialog) = 0;
};

// The prompt in use; the desktop one unless a test installed another. The
// caller keeps ownership of what it installs; nullptr restores the default.
// Without a desktop prompt (no application object of the system) questions
// are logged and answered as if the box had been closed.
Prompt &prompts();
void setPrompts(Prompt *prompt);
// The program's own dialogs over Qt; the application object installs them.
void setDesktopPrompt(Prompt *prompt);

// Shorthands used throughout the program.
void ShowMessage(const QString &text);
void ErrorMessage(const QString &text, const QString &caption = {});
Button Confirm(const QString &text, unsigned buttons = Yes | No, const QString &caption = {});


// "A|*.a;*.b|B|*.c" to Qt's "A (*.a *.b) (*.a *.[aA] *.b *.[bB]);;B (*.c)
// (*.c *.[cC])": each type with its masks once as the user reads it, then
// the masks the dialog matches, in either case of their letters.
QString QtFilterFromOriginal(const QString &filter);

} // namespace rtl
