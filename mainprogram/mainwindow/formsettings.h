#pragma once
// The settings dialog "Einstellungen für ...": the pilot's and glider's data
// for the direct submission to an XC server, the optimisation limits and the
// distance model, the XC servers with their log-ins, and the look of the
// Google Earth export.
//
// Every control writes its setting into the settings store the moment it
// changes or loses the focus; OK only closes the dialog and reports the
// confirmation. With the DHV's XC server selected the dialog also asks for
// the DHV competition class and allows OK only when the glider data fit it.
// Server passwords go to the system keyring (passwordstore.h), never into
// the store.
//
// The main window's "Einstellungen" and the online submission open it through
// the show routine "ShowSettings" of the registry, which the main window's
// library registers with its selection lists (flightcommandwiring.h):
//
//     const bool confirmed = showWindow("ShowSettings").value_or(false);

#include <QDialog>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
struct SelectionLists;

// Unit state of the dialog.
struct SettingsDialogState {
    // The user left the last dialog with OK.
    bool SettingsOk = false;
    // The selected server is the DHV XC server: the DHV fields show and OK
    // needs fitting glider data.
    bool DhvServerSelected = false;
    // Colour of the Google Earth export's 3D track, R + 256 G + 65536 B.
    int32_t KmlTrackColor = 255;
};
SettingsDialogState &settingsDialog();

// ---- Rules and texts of the dialog, apart from its controls

// Positions of the glider controls (-1: nothing selected).
struct GliderClassInput {
    int Category = 0;             // FaiClassList
    int Class = 0;                // GliderClassList
    int Certification = 0;        // CertificationList
    int HgType = 0;               // HgCategoryList
    int CertificationCount = 0;   // entries of the certification list
    bool DhvServer = false;
};
struct GliderClassOutcome {
    int Class = 0;                  // the class after the rules (reset to 0 when it does not fit)
    bool CategoryRed = false;       // lbOLC8 "Klasse"
    bool CertificationRed = false;  // lbOLC9 "Zulassung"
    bool ClassRed = false;          // Label11 "DHV-Wettbewerbsklasse"
    bool HgTypeVisible = false;     // ComboBoxTurm
    bool OkEnabled = true;
};
GliderClassOutcome ApplyGliderClassRules(const GliderClassInput &in);

// Host names the dialog knows.
inline constexpr char DhvServerHost[] = "www.dhv-xc.de";
inline constexpr char DhvServerFormerDomain[] = "dhv.de";
inline constexpr char DhvWebHost[] = "www.dhv.de";
inline constexpr char PasswordPlaceholder[] = "password";
constexpr int ServerEntryCount = 5;

// Default text of server entry n (0 .. 4).
QString DefaultServerEntry(int n);
// The entry is the DHV XC server's (its former domain or its current one).
bool IsDhvServer(const QString &entry);
// An entry naming the DHV server's former domain, with the current host in
// front of its path; any other entry as it is.
QString WithCurrentDhvHost(const QString &entry);
// Each colour channel divided by 3 (the ground line's swatch).
int32_t DarkGroundLineColor(int32_t colour);
// The page of the DHV's XC rules.
QString DhvRulesUrl();

// ---- The dialog

class TFormSettings : public QDialog {
    Q_OBJECT

public:
    // Builds the window; the lists fill its choices when it is shown.
    explicit TFormSettings(const SelectionLists &lists, QWidget *parent = nullptr);

    // Translates the window and fills every control from the store.
    void FormShow();
    // Runs once after the window has first been shown: the country and the
    // confirmation of a stored high optimisation degree.
    void FormActivate();

    // Handlers of the controls, also run by the set-up.
    void ComboBoxGliderCatChange();
    void ComboBoxCertChange();
    void ComboBoxTurmChange();
    void ComboBoxOptChange(int position);
    void ComboBoxServerChange();
    void bnEdServerClick();
    void edServerChange();
    void bnSOKClick();
    void bnColorClick();
    void cbBodenlinieClick();
    void bnPolyColorClick();
    void bnSpeedColorClick();
    void lbRegelnClick();
    void bnOKClick();
    void ClassRules();

    // Controls, named as designed.
    QTabWidget *PageControl1 = nullptr;
    QLineEdit *edOLC1 = nullptr;
    QLineEdit *edOLC2 = nullptr;
    QDateEdit *DateTimePicker1 = nullptr;
    QLineEdit *edOLC4 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QLineEdit *edOLC6 = nullptr;
    QComboBox *ComboBoxBrand = nullptr;
    QLineEdit *edOLC7 = nullptr;
    QComboBox *ComboBoxStartart = nullptr;
    QComboBox *ComboBoxGliderCat = nullptr;
    QComboBox *ComboBoxCert = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QComboBox *ComboBoxCompKlasse = nullptr;
    QComboBox *ComboBoxTurm = nullptr;
    QLabel *lbOLC8 = nullptr;
    QLabel *lbOLC9 = nullptr;
    QLabel *Label11 = nullptr;
    QLabel *lbRegeln = nullptr;

    QSpinBox *SpinEdit1 = nullptr;
    QComboBox *ComboBoxOpt = nullptr;
    QCheckBox *cbStartpunkt = nullptr;
    QCheckBox *cbAirspace = nullptr;
    QCheckBox *cb10kmregel = nullptr;
    QComboBox *ComboBoxGeoid = nullptr;

    QComboBox *ComboBoxServer = nullptr;
    QLineEdit *edServer = nullptr;
    QPushButton *bnEdServer = nullptr;
    QPushButton *bnSOK = nullptr;
    QLineEdit *edUname = nullptr;
    QLineEdit *edPassword = nullptr;

    QComboBox *ComboBoxGoogle = nullptr;
    QComboBox *ComboBoxGoogleAir = nullptr;
    QCheckBox *cbWendepkte = nullptr;
    QFrame *Shape1 = nullptr;
    QFrame *Shape2 = nullptr;
    QLabel *LabelShape2 = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *bnColor = nullptr;
    QCheckBox *cbBodenlinie = nullptr;
    QPushButton *bnPolyColor = nullptr;
    QPushButton *bnSpeedColor = nullptr;
    QSpinBox *SpinEditLinewidth = nullptr;
    QSpinBox *SpinEditDeltaH = nullptr;

    QPushButton *bnOK = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *addPage(const char *name, const QString &title);
    void buildPilotPage();
    void buildOptimisationPage();
    void buildServerPage();
    void buildGoogleEarthPage();
    // The control stores its value with `store` whenever it loses the focus.
    void storeOnFocusOut(QWidget *control, std::function<void()> store);
    void storeFocusedControl();
    void showServerFields();
    void paintLegend();
    // Track colour by height (false) or by ground speed (true).
    void showColourScale(bool bySpeed);
    void setSwatch(QFrame *swatch, int32_t colour);
    int selectedServer() const;
    QString T(const QString &text) const;

    const SelectionLists &m_lists;
    QHash<QWidget *, std::function<void()>> m_focusStores;
    // The password as last read or stored, so that only a change is written.
    QString m_passwordKept;
    bool m_activated = false;
};

// Shows the dialog modally; true when the user left it with OK.
bool ShowSettings(const SelectionLists &lists);
