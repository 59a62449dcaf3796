/*
 * Declares the calibration window and its picture view. MapPictureView draws one picture at full
 * size with the points and fit it is given, and reports clicks and mouse moves in picture pixels.
 * TForm1 owns the picture, the points and the fit. It feeds them to the view and to the point
 * dialog, and writes the map or world file from the fit.
 */
#pragma once
// VolKalib's window: one map picture per run, clicked points with their
// typed coordinates, and the calibration saved beside the picture.

#include "calibrationfit.h"
#include "formeingabe.h"

#include <QImage>
#include <QWidget>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QScrollBar;

// The picture at full size with the points drawn over it; its own pixels are
// the picture's pixels.
class MapPictureView : public QWidget {
    Q_OBJECT
public:
    explicit MapPictureView(QWidget *parent = nullptr);
    void setPicture(const QImage *picture);
    void setPoints(const std::vector<CalibrationPoint> *points, const CalibrationFit *fit);
    // The red cross of the click being entered, none when empty.
    void setClickMark(std::optional<QPoint> pixel);

signals:
    // clicked fires on a left-button release inside the view; moved fires on every mouse move,
    // with or without a held button.
    void clicked(QPoint pixel);
    void moved(QPoint pixel);

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    // Not owned: these point at TForm1's members, which must stay alive while the view paints.
    const QImage *m_picture = nullptr;
    const std::vector<CalibrationPoint> *m_points = nullptr;
    const CalibrationFit *m_fit = nullptr;
    std::optional<QPoint> m_clickMark;
};

class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);

    QScrollArea *KarteArea;
    MapPictureView *Karte;
    QScrollBar *ScrollBarH, *ScrollBarV;
    QLabel *Label1, *Label2, *LabelX, *LabelY;
    QPlainTextEdit *Memo1;
    QComboBox *ComboBox1;
    QPushButton *ButtonOpen, *ButtonSave, *ButtonSaveGK, *ButtonExit, *ButtonSprache;

    CalibrationMode mode() const { return m_mode; }
    bool english() const { return m_english; }
    const std::vector<CalibrationPoint> &points() const { return m_points; }
    const CalibrationFit &fit() const { return m_fit; }
    const QImage &picture() const { return m_picture; }
    QString picturePath() const { return m_picturePath; }

public slots:
    void ButtonOpenClick();
    void KarteClick(QPoint pixel);
    void ButtonSaveClick();
    void ButtonSaveGKClick();
    void ButtonSpracheClick();
    void ButtonExitClick();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void ComboBox1Change(int index);
    void KarteMouseMove(QPoint pixel);
    void FormResize();
    void showSaveButton();
    QString noCalibrationText() const;
    QString flatAxisText() const;
    QString onePixelLineText() const;
    static const char *further(int language, int direction);
    bool confirmOverwrite(const QString &path, const QString &text) const;

    // Fixed once a picture is loaded, since the combo box is then disabled.
    CalibrationMode m_mode = CalibrationMode::Wgs84;
    bool m_english = false;
    // Set together with m_picture after a successful load; it gates the mouse-position labels and
    // the language switch.
    bool m_fileChosen = false;
    QString m_picturePath;
    QImage m_picture;
    std::vector<CalibrationPoint> m_points;
    // Reset to TooFewPoints on each load and refitted only from the second point on.
    CalibrationFit m_fit;
};
