/*
 * Builds the point dialog and moves coordinates between PointDialogValues and its controls.
 * FormShow stores the values and sets the texts for the language. It then shows either the
 * hemisphere and degree, minute and second controls (WGS-84) or the two whole-number fields
 * (Gauss-Krueger), filled from the proposed coordinates. Result reads the same controls back, so
 * it needs FormShow to have run first; ShowEingabe calls them around the modal run. Row 0 of the
 * grid holds latitude or northing, row 1 longitude or easting.
 */
#include "formeingabe.h"

#include "calibrationfit.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QSpinBox *spinEdit(const char *name, int min, int max)
{
    auto *s = named(new QSpinBox, name);
    s->setRange(min, max);
    return s;
}

// QSpinBox holds ints, so the proposal is rounded and clamped: 1234.5 becomes 1235, 5e9 becomes
// INT_MAX, and NaN or infinity becomes 0.
int roundedSpin(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::round(v), static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

TFormEingabe::TFormEingabe(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFormEingabe"));
    Label1 = named(new QLabel, "Label1");
    lbModus = named(new QLabel, "lbModus");
    Label2 = named(new QLabel, "Label2");
    Label3 = named(new QLabel, "Label3");
    Label10 = named(new QLabel, "Label10");
    ComboBoxLat = named(new QComboBox, "ComboBoxLat");
    ComboBoxLat->addItems({QStringLiteral("N"), QStringLiteral("S")});
    ComboBoxLon = named(new QComboBox, "ComboBoxLon");
    ComboBoxLon->addItems({QStringLiteral("E"), QStringLiteral("W")});
    // These spin boxes hold magnitudes only; the sign lives in the N/S and E/W boxes, where index
    // 1 means south or west.
    SpinEditGLat = spinEdit("SpinEditGLat", 0, 89);
    SpinEditMLat = spinEdit("SpinEditMLat", 0, 59);
    SpinEditSLat = spinEdit("SpinEditSLat", 0, 59);
    SpinEditGLon = spinEdit("SpinEditGLon", 0, 179);
    SpinEditMLon = spinEdit("SpinEditMLon", 0, 59);
    SpinEditSLon = spinEdit("SpinEditSLon", 0, 59);
    // Northing and easting take any int, in whole units.
    SpinEditH = spinEdit("SpinEditH", INT_MIN, INT_MAX);
    SpinEditR = spinEdit("SpinEditR", INT_MIN, INT_MAX);
    Label4 = named(new QLabel(QStringLiteral("°")), "Label4");
    Label5 = named(new QLabel(QStringLiteral("'")), "Label5");
    Label6 = named(new QLabel(QStringLiteral("\"")), "Label6");
    Label7 = named(new QLabel(QStringLiteral("°")), "Label7");
    Label8 = named(new QLabel(QStringLiteral("'")), "Label8");
    Label9 = named(new QLabel(QStringLiteral("\"")), "Label9");
    ButtonOK = named(new QPushButton(QStringLiteral("OK")), "ButtonOK");
    ButtonAbbr = named(new QPushButton, "ButtonAbbr");
    // OK is the default button, so Enter accepts the dialog.
    ButtonOK->setDefault(true);

    auto *grid = new QGridLayout;
    grid->addWidget(Label2, 0, 0);
    grid->addWidget(ComboBoxLat, 0, 1);
    grid->addWidget(SpinEditGLat, 0, 2);
    grid->addWidget(Label4, 0, 3);
    grid->addWidget(SpinEditMLat, 0, 4);
    grid->addWidget(Label5, 0, 5);
    grid->addWidget(SpinEditSLat, 0, 6);
    grid->addWidget(Label6, 0, 7);
    grid->addWidget(SpinEditH, 0, 8);
    grid->addWidget(Label3, 1, 0);
    grid->addWidget(ComboBoxLon, 1, 1);
    grid->addWidget(SpinEditGLon, 1, 2);
    grid->addWidget(Label7, 1, 3);
    grid->addWidget(SpinEditMLon, 1, 4);
    grid->addWidget(Label8, 1, 5);
    grid->addWidget(SpinEditSLon, 1, 6);
    grid->addWidget(Label9, 1, 7);
    grid->addWidget(SpinEditR, 1, 8);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonAbbr);
    auto *column = new QVBoxLayout(this);
    column->addWidget(Label10);
    column->addWidget(Label1);
    column->addWidget(lbModus);
    column->addLayout(grid);
    column->addLayout(buttons);

    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonAbbr, &QPushButton::clicked, this, &QDialog::reject);
}

void TFormEingabe::FormShow(const PointDialogValues &v)
{
    // Kept so that Result hands back mode, language and point number unchanged.
    m_values = v;
    const QString number = QString::number(v.PointNumber);
    if (v.English) {
        setWindowTitle(QStringLiteral("VolKalib: Definition of map points"));
        Label10->setText(QStringLiteral("Map point no. ") + number);
        Label1->setText(QStringLiteral("Please enter coordinates of this point"));
        ButtonAbbr->setText(QStringLiteral("Cancel"));
    } else {
        setWindowTitle(QStringLiteral("Eingabe der Koodinaten eines Kartenpunkts"));
        Label10->setText(QStringLiteral("Kartenpunkt Nr. ") + number);
        Label1->setText(QStringLiteral("Bitte die Koordinaten des angeklickten Datenpunkts eingeben. "));
        ButtonAbbr->setText(QStringLiteral("Abbrechen"));
    }

    const bool wgs = v.Mode == CalibrationMode::Wgs84;
    // Only one set of inputs is visible, so the two grid rows carry either degrees or northing and
    // easting, with Label2 and Label3 relabelled to match.
    for (QWidget *w : std::initializer_list<QWidget *>{ComboBoxLat, ComboBoxLon, SpinEditGLat, SpinEditMLat,
                                                      SpinEditSLat, SpinEditGLon, SpinEditMLon, SpinEditSLon,
                                                      Label4, Label5, Label6, Label7, Label8, Label9})
        w->setVisible(wgs);
    SpinEditH->setVisible(!wgs);
    SpinEditR->setVisible(!wgs);
    if (wgs) {
        lbModus->setText(v.English ? QStringLiteral("Map datum: WGS-84") : QStringLiteral("Koordinatensystem WGS-84"));
        Label2->setText(v.English ? QStringLiteral("Latitude:") : QStringLiteral("Geogr. Breite:"));
        Label3->setText(v.English ? QStringLiteral("Longitude:") : QStringLiteral("Geogr. Länge:"));
        // SplitDegrees rounds to the nearest whole second, so a proposal accepted unchanged comes
        // back as that rounded value.
        const DegreesMinutesSeconds lat = SplitDegrees(v.Lat);
        const DegreesMinutesSeconds lon = SplitDegrees(v.Lon);
        ComboBoxLat->setCurrentIndex(lat.Negative ? 1 : 0);
        ComboBoxLon->setCurrentIndex(lon.Negative ? 1 : 0);
        SpinEditGLat->setValue(lat.Degrees);
        SpinEditMLat->setValue(lat.Minutes);
        SpinEditSLat->setValue(lat.Seconds);
        SpinEditGLon->setValue(lon.Degrees);
        SpinEditMLon->setValue(lon.Minutes);
        SpinEditSLon->setValue(lon.Seconds);
    } else {
        lbModus->setText(QStringLiteral("Gauss-Krüger-Koordinaten"));
        Label2->setText(QStringLiteral("Hochwert:"));
        Label3->setText(QStringLiteral("Rechtswert:"));
        SpinEditH->setValue(roundedSpin(v.Lat));
        SpinEditR->setValue(roundedSpin(v.Lon));
    }
}

PointDialogValues TFormEingabe::Result() const
{
    PointDialogValues r = m_values;
    if (r.Mode == CalibrationMode::Wgs84) {
        r.Lat = JoinDegrees(SpinEditGLat->value(), SpinEditMLat->value(), SpinEditSLat->value(),
                            ComboBoxLat->currentIndex() == 1);
        r.Lon = JoinDegrees(SpinEditGLon->value(), SpinEditMLon->value(), SpinEditSLon->value(),
                            ComboBoxLon->currentIndex() == 1);
    } else {
        // Gauss-Krueger values come back as whole numbers.
        r.Lat = SpinEditH->value();
        r.Lon = SpinEditR->value();
    }
    return r;
}

bool ShowEingabe(QWidget *parent, PointDialogValues &values)
{
    // A fresh dialog each call; values stays untouched when the dialog does not end with OK.
    TFormEingabe dialog(parent);
    dialog.FormShow(values);
    if (rtl::prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    values = dialog.Result();
    return true;
}
