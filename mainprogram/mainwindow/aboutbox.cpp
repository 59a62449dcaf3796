/*
 * Builds the About dialog with a fixed size and absolute child positions: a raised panel holding
 * the icon, program name, credits, web link and two version lines, and below it the terms of use
 * and an OK button. Texts that depend on translation or run-time state are not set in the
 * constructor but by FillTexts each time the dialog is shown. The dialog watches the web label
 * through its own event filter, which recolours the label on hover and opens the address on mouse
 * release. ShowAbout runs a modal instance centred on the main window, and aboutBoxState holds the
 * connector version that the rest of the program writes.
 */
#include "mainprogram/mainwindow/aboutbox.h"

#include "mainprogram/flight/translation.h"
#include "mainprogram/views/viewwindows.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QSysInfo>
#include <QTextEdit>
#include <QUrl>

namespace {

// The dialog's client size; every child geometry below is a pixel offset derived from these two
// values.
constexpr int ClientWidth = 565;
constexpr int ClientHeight = 482;
const QColor LinkHoverColour(0, 0, 255);   // blue
const QColor LinkColour(0, 0, 128);        // navy

const char *const TermsOfUse =
    "Allgemeine Nutzungsbedingungen\n\n"
    "Volantrix darf für private Zwecke und für die Auswertung von Wettbewerben frei genutzt werden. "
    "Die Weitergabe ist erlaubt, solange das Programm unverändert und vollständig weitergegeben wird.\n\n"
    "Die Auswertung von Flügen, Strecken, Lufträumen und Höhen erfolgt nach bestem Wissen, aber ohne "
    "Gewähr. Für Schäden, die aus der Nutzung des Programms oder aus fehlerhaften Ergebnissen entstehen, "
    "wird keine Haftung übernommen. Der Pilot bleibt für die Einhaltung der Luftraumbestimmungen und "
    "für die Richtigkeit seiner Meldungen selbst verantwortlich.\n\n"
    "Mit G-Records signierte Dateien bestätigen nur, dass die Datei seit dem Auslesen nicht verändert "
    "wurde; sie sagen nichts über die Genauigkeit des Aufzeichnungsgerätes aus.";

// A QLabel draws its text in the palette's WindowText colour, so recolouring means editing a copy
// of the palette and setting it back.
void setLinkColour(QLabel *label, const QColor &c)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, c);
    label->setPalette(pal);
}

using Translate::T;

} // namespace

// A function-local static gives one instance for the whole program, built on first use, so the
// default version text holds until something writes it.
AboutBoxState &aboutBoxState()
{
    static AboutBoxState s;
    return s;
}

QString OperatingSystemText()
{
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelType() + QLatin1Char(' ')
           + QSysInfo::kernelVersion() + QLatin1Char(')');
}

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    // A fixed size matters because no layout is used and the children sit at fixed pixel
    // positions.
    setFixedSize(ClientWidth, ClientHeight);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    // The panel has an 8-pixel margin on each side: 565 - 16 = 549 wide and 250 high.
    panel->setGeometry(8, 8, ClientWidth - 16, 250);

    ProgramIcon = new QLabel(panel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    QIcon icon = QApplication::windowIcon();
    // Without an application icon, the style's computer icon is used so the label never stays
    // empty.
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ComputerIcon);
    ProgramIcon->setPixmap(icon.pixmap(32, 32));
    ProgramIcon->setGeometry(12, 12, 32, 32);

    ProgramName = new QLabel(panel);
    ProgramName->setObjectName(QStringLiteral("ProgramName"));
    ProgramName->setAlignment(Qt::AlignCenter);
    QFont nameFont = ProgramName->font();
    nameFont.setBold(true);
    nameFont.setPointSize(nameFont.pointSize() + 3);
    ProgramName->setFont(nameFont);
    // The name is centred between the 52-pixel icon area on the left and a matching margin on the
    // right, so its width is the panel width minus 104.
    ProgramName->setGeometry(52, 12, panel->width() - 104, 32);

    Comments = new QPlainTextEdit(panel);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setReadOnly(true);
    Comments->setFrameStyle(QFrame::NoFrame);
    Comments->setBackgroundRole(QPalette::Window);
    // The Window background role and an unfilled viewport let the read-only text blend into the
    // panel instead of looking like an input box.
    Comments->viewport()->setAutoFillBackground(false);
    Comments->setGeometry(12, 52, panel->width() - 24, 110);
    // Filled at creation; the labels are fixed English texts.
    Comments->setPlainText(QStringList{
        QStringLiteral("Volantrix - flight analysis for paraglider and hang-glider pilots"),
        QString(),
        QStringLiteral("Signing files with G-Records according Digital Signature Standard FIPS 186-2 uses code written by:"),
        QString(),
        QStringLiteral("OpenSSL libcrypto (SHA-1, DSA and big-number arithmetic), Apache License 2.0"),
        QStringLiteral("Copyright (c) The OpenSSL Project Authors, https://www.openssl.org"),
    }.join(QLatin1Char('\n')));

    Label1 = new QLabel(QStringLiteral("Aktuelle Informationen, Updates usw. siehe"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(12, 170, 260, 18);
    lbWeb = new QLabel(QString::fromLatin1(ProductWebAddress), panel);
    lbWeb->setObjectName(QStringLiteral("lbWeb"));
    lbWeb->setCursor(Qt::PointingHandCursor);
    QFont linkFont = lbWeb->font();
    linkFont.setUnderline(true);
    lbWeb->setFont(linkFont);
    setLinkColour(lbWeb, LinkColour);
    lbWeb->setGeometry(276, 170, panel->width() - 288, 18);
    // The dialog filters the label's events in eventFilter, because a QLabel has no clicked
    // signal.
    lbWeb->installEventFilter(this);

    Label4 = new QLabel(QStringLiteral("RaceVtx.DLL Vers.:"), panel);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(12, 196, 140, 18);
    lbDLLVerInfo = new QLabel(panel);
    lbDLLVerInfo->setObjectName(QStringLiteral("lbDLLVerInfo"));
    lbDLLVerInfo->setGeometry(156, 196, panel->width() - 168, 18);
    Label5 = new QLabel(QStringLiteral("Betriebssystem Vers.:"), panel);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(12, 220, 140, 18);
    lbWinVerInfo = new QLabel(panel);
    lbWinVerInfo->setObjectName(QStringLiteral("lbWinVerInfo"));
    lbWinVerInfo->setGeometry(156, 220, panel->width() - 168, 18);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setFrameStyle(QFrame::NoFrame);
    RichEdit1->setBackgroundRole(QPalette::Window);
    RichEdit1->viewport()->setAutoFillBackground(false);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setPlainText(QString::fromUtf8(TermsOfUse));
    // The terms run from below the panel (8 + 250 + 8 = 266) down to 44 pixels above the bottom,
    // which leaves room for the button: 482 - 266 - 44 = 172 pixels high.
    RichEdit1->setGeometry(8, 266, ClientWidth - 16, ClientHeight - 266 - 44);

    bnOK = new QPushButton(QStringLiteral("OK"), this);
    bnOK->setObjectName(QStringLiteral("bnOK"));
    bnOK->setDefault(true);
    bnOK->resize(75, 25);
    // The button is centred horizontally at (565 - 75) / 2 = 245 and sits 36 pixels above the
    // bottom edge.
    bnOK->move((ClientWidth - bnOK->width()) / 2, ClientHeight - 36);
    connect(bnOK, &QPushButton::clicked, this, &QDialog::accept);
}

// Runs on every show, so a changed translation or connector version appears the next time the box
// opens; the OK caption is passed through the translator from whatever text it holds.
void TAboutBox::FillTexts()
{
    bnOK->setText(T(bnOK->text()));
    setWindowTitle(T(QStringLiteral("Über")) + QLatin1Char(' ') + ApplicationTitle());
    ProgramName->setText(ApplicationTitle());
    lbDLLVerInfo->setText(aboutBoxState().ConnectorVersion);
    lbWinVerInfo->setText(OperatingSystemText());
}

void TAboutBox::showEvent(QShowEvent *event)
{
    // The texts are filled before the base class shows the dialog, so it never appears without
    // them.
    FillTexts();
    QDialog::showEvent(event);
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    // Only the web label's events are handled here; every other event goes to the base filter
    // unchanged.
    if (watched == lbWeb) {
        switch (event->type()) {
        case QEvent::Enter:
            setLinkColour(lbWeb, LinkHoverColour);
            break;
        case QEvent::Leave:
            setLinkColour(lbWeb, LinkColour);
            break;
        // The address opens on release, not on press; returning true consumes the event.
        case QEvent::MouseButtonRelease:
            QDesktopServices::openUrl(QUrl(QString::fromLatin1(ProductWebAddress)));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void ShowAbout()
{
    // The dialog has no parent and lives on this function's stack, so it is destroyed when
    // ShowAbout returns.
    TAboutBox box;
    CentreOnMainWindow(box);
    RunModal(box);
}
