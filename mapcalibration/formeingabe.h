#pragma once
// The point dialog: the coordinates of the map point just clicked, as
// degrees, minutes and seconds with hemispheres (WGS-84) or as northing and
// easting (Gauss-Krueger).

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

enum class CalibrationMode { Wgs84 = 0, GaussKrueger = 1 };

struct PointDialogValues {
    CalibrationMode Mode = CalibrationMode::Wgs84;
    bool English = false;
    int PointNumber = 1;
    double Lat = 0, Lon = 0;   // default in, result out (degrees, or northing/easting)
};

class TFormEingabe : public QDialog {
    Q_OBJECT
public:
    explicit TFormEingabe(QWidget *parent = nullptr);

    // Fills the controls from the values (texts, default coordinates).
    void FormShow(const PointDialogValues &values);
    // The coordinates as entered.
    PointDialogValues Result() const;

    QLabel *Label1, *lbModus, *Label2, *Label3, *Label10;
    QComboBox *ComboBoxLat, *ComboBoxLon;
    QSpinBox *SpinEditGLat, *SpinEditMLat, *SpinEditSLat;
    QSpinBox *SpinEditGLon, *SpinEditMLon, *SpinEditSLon;
    QSpinBox *SpinEditH, *SpinEditR;
    QLabel *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
    QPushButton *ButtonOK, *ButtonAbbr;

private:
    PointDialogValues m_values;
};

// Shows the dialog through the prompt seam; true with `values` filled when it
// ends with OK.
bool ShowEingabe(QWidget *parent, PointDialogValues &values);
