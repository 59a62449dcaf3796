/*
 * Runs the calibration window. Before a picture is loaded, the window shows the instructions, the
 * datum choice and the language button. Once a picture is read, a scroll area with a
 * MapPictureView replaces the instructions, and those controls are hidden or locked. Each left
 * click on the picture opens the point dialog with coordinates proposed by DefaultCoordinates and
 * appends the accepted point to m_points; from the second point on, FitCalibration refits m_fit.
 * The view holds pointers to the form's picture, points and fit, so it only needs update() after
 * they change in place. The save button matching the datum appears only while the fit is usable.
 */
#include "calibrationwindow.h"

#include "calibrationfiles.h"
#include "mainprogram/geodata/calibratedmap.h"
#include "mainprogram/geodata/geodatamessage.h"
#include "platform/desktop/application.h"
#include "platform/paths.h"
#include "platform/prompt.h"

#include <QComboBox>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <set>

namespace {

const QString kVersion = QStringLiteral("Vers. 3.2");

// Right-hand column and margins of the window, in pixels.
constexpr int kColumnFromRight = 112;
constexpr int kViewRightMargin = 152;
constexpr int kViewBottomMargin = 60;
constexpr int kMemoBottomMargin = 16;
constexpr int kExitFromBottom = 36;
constexpr int kButtonStep = 32;
constexpr int kLabelAboveCombo = 20;
constexpr int kButtonWidth = 104;
constexpr int kButtonHeight = 25;

const QColor kFuchsia(255, 0, 255);
const QColor kLime(0, 255, 0);

const QString kInstructionsGerman = QStringLiteral(
    "Kurzanleitung:\n\n"
    "1. Koordinatensystem wählen (WGS-84 oder Gauß-Krüger).\n"
    "2. Mit \"Karte laden\" eine genordete, entzerrte Landkarte laden.\n"
    "3. Einen Punkt der Karte anklicken, dessen Koordinaten bekannt sind, und die Koordinaten eingeben.\n"
    "4. Mindestens zwei Punkte eingeben, die möglichst weit auseinander liegen; mehr Punkte machen die "
    "Kalibrierung genauer.\n"
    "5. \"Map-File speichern\" (WGS-84) oder \"tfw-File speichern\" (Gauß-Krüger) schreibt die Kalibrierung "
    "neben die Karte.\n\n"
    "Die Kreuze zeigen die angeklickten Punkte, die Kreise, wohin die eingegebenen Koordinaten nach der "
    "Kalibrierung fallen. Ab dem zweiten Punkt schlägt der Eingabedialog die Koordinaten vor, die die "
    "Kalibrierung für den nächsten angeklickten Punkt erwartet.");

const QString kInstructionsEnglish = QStringLiteral(
    "Short instruction:\n\n"
    "1. Choose the map datum (WGS-84 or Gauss-Krueger).\n"
    "2. Load a north-up, rectified map with \"Open graphic file\".\n"
    "3. Click a point of the map whose coordinates you know and enter them.\n"
    "4. Enter at least two points, as far apart as possible; more points make the calibration more "
    "accurate.\n"
    "5. \"Save *.map file\" (WGS-84) or \"Save *.tfw-file\" (Gauss-Krueger) writes the calibration beside "
    "the map.\n\n"
    "The crosses mark the points you clicked, the circles where the entered coordinates fall under the "
    "calibration. From the second point on, the input dialog proposes the coordinates the calibration "
    "predicts for the next point you click.");

// Sets the Qt object name and hands the same pointer back, so each widget is created and named in
// one expression.
template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Draws a plus sign centred on c, each stroke reaching arm pixels to either side.
void drawCross(QPainter &p, QPoint c, int arm)
{
    p.drawLine(c.x() - arm, c.y(), c.x() + arm, c.y());
    p.drawLine(c.x(), c.y() - arm, c.x(), c.y() + arm);
}

// The image formats the picture readers know, TIFF always among them.
QString pictureFilter()
{
    // The std::set sorts the patterns and drops duplicates, so TIFF and a reader format reported
    // in capitals add no second *.tif or *.tiff after toLower.
    std::set<QString> patterns = {QStringLiteral("*.tif"), QStringLiteral("*.tiff")};
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns.insert(QStringLiteral("*.") + QString::fromLatin1(f).toLower());
    QStringList list(patterns.begin(), patterns.end());
    // The result alternates a description and its pattern list, separated by vertical bars: first
    // the pictures, then every file.
    return QStringLiteral("Bilddateien|") + list.join(u';') + QStringLiteral("|Alle Dateien|*.*");
}

} // namespace

MapPictureView::MapPictureView(QWidget *parent)
    : QWidget(parent)
{
    // Mouse tracking makes mouseMoveEvent fire without a pressed button, which keeps the x/y
    // labels current.
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
}

void MapPictureView::setPicture(const QImage *picture)
{
    m_picture = picture;
    // A null pointer or an empty image shrinks the view to 0×0. Otherwise its fixed size equals
    // the picture's, so the scroll area scrolls over it and widget coordinates stay equal to
    // picture pixels.
    const QSize size = picture && !picture->isNull() ? picture->size() : QSize(0, 0);
    setFixedSize(size);
    update();
}

void MapPictureView::setPoints(const std::vector<CalibrationPoint> *points, const CalibrationFit *fit)
{
    // Only pointers are stored; the owner changes the vector and the fit in place and then calls
    // update() for a repaint.
    m_points = points;
    m_fit = fit;
    update();
}

void MapPictureView::setClickMark(std::optional<QPoint> pixel)
{
    m_clickMark = pixel;
    update();
}

void MapPictureView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Drawn in layers: picture, then the red mark of the pending click, then for each point a
    // fuchsia cross with its number and, under a usable fit, a lime circle.
    if (m_picture && !m_picture->isNull())
        p.drawImage(0, 0, *m_picture);
    if (m_clickMark) {
        p.setPen(QPen(Qt::red, 2));
        drawCross(p, *m_clickMark, 5);
    }
    if (!m_points)
        return;
    QFont numberFont = font();
    numberFont.setBold(true);
    numberFont.setPointSize(12);
    p.setFont(numberFont);
    // Label i+1 is the same one-based number the point dialog showed when the point was entered.
    for (size_t i = 0; i < m_points->size(); ++i) {
        const CalibrationPoint &pt = (*m_points)[i];
        p.setPen(QPen(kFuchsia, 2));
        drawCross(p, QPoint(pt.X, pt.Y), 6);
        p.drawText(pt.X + 10, pt.Y - 10, QString::number(i + 1));
        // The circle sits where the fit puts the point's typed coordinates, so its distance from
        // the cross shows how far that point is off the fitted lines; with exactly two points both
        // lines pass through them, and circle and cross meet up to rounding.
        if (m_fit && m_fit->Usable()) {
            const FitPixel at = PixelOfCoordinates(*m_fit, pt.Lat, pt.Lon);
            p.setPen(QPen(kLime, 2));
            p.setBrush(Qt::NoBrush);
            // A QRect built from two corners includes both, so the circle is 8 pixels across,
            // centred half a pixel right of and below the rounded pixel.
            p.drawEllipse(QRect(QPoint(at.X - 3, at.Y - 3), QPoint(at.X + 4, at.Y + 4)));
        }
    }
}

void MapPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left-button release inside the view counts; a release after dragging out of it is
    // dropped.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked(event->position().toPoint());
}

void MapPictureView::mouseMoveEvent(QMouseEvent *event)
{
    emit moved(event->position().toPoint());
}

TForm1::TForm1(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Kalibrieren von Landkarten für Volantrix ") + kVersion);

    KarteArea = named(new QScrollArea(this), "KarteArea");
    Karte = named(new MapPictureView, "Karte");
    KarteArea->setWidget(Karte);
    // Not resizable: the view keeps the picture's fixed size and the area scrolls over it instead
    // of stretching it.
    KarteArea->setWidgetResizable(false);
    KarteArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollBarH = KarteArea->horizontalScrollBar();
    ScrollBarH->setObjectName(QStringLiteral("ScrollBarH"));
    ScrollBarV = KarteArea->verticalScrollBar();
    ScrollBarV->setObjectName(QStringLiteral("ScrollBarV"));
    // The area stays hidden until a picture is loaded, with the instructions memo in its place;
    // ButtonOpenClick swaps them.
    KarteArea->hide();
    // Pointed once at the form's own vector and fit; those members are only cleared, appended or
    // assigned in place, so these pointers stay current.
    Karte->setPoints(&m_points, &m_fit);

    Label1 = named(new QLabel(this), "Label1");
    QFont bold = Label1->font();
    bold.setBold(true);
    Label1->setFont(bold);
    Memo1 = named(new QPlainTextEdit(kInstructionsGerman, this), "Memo1");
    Memo1->setReadOnly(true);
    Label2 = named(new QLabel(QStringLiteral("Koordinatensystem:"), this), "Label2");
    ComboBox1 = named(new QComboBox(this), "ComboBox1");
    // Item order matters: ComboBox1Change maps index 1 to Gauss-Krueger and any other index to
    // WGS-84.
    ComboBox1->addItems({QStringLiteral("WGS-84"), QStringLiteral("Gauß-Krüger")});
    ButtonOpen = named(new QPushButton(QStringLiteral("Karte laden"), this), "ButtonOpen");
    ButtonSave = named(new QPushButton(QStringLiteral("Map-File speichern"), this), "ButtonSave");
    ButtonSaveGK = named(new QPushButton(QStringLiteral("tfw-File speichern"), this), "ButtonSaveGK");
    ButtonExit = named(new QPushButton(QStringLiteral("Exit"), this), "ButtonExit");
    ButtonSprache = named(new QPushButton(QStringLiteral("English version"), this), "ButtonSprache");
    // Both save buttons stay hidden until showSaveButton finds a usable fit.
    ButtonSave->hide();
    ButtonSaveGK->hide();
    QPalette red = palette();
    red.setColor(QPalette::WindowText, Qt::red);
    LabelX = named(new QLabel(this), "LabelX");
    LabelY = named(new QLabel(this), "LabelY");
    for (QLabel *l : {LabelX, LabelY}) {
        l->setFont(bold);
        l->setPalette(red);
    }

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::ComboBox1Change);
    connect(ButtonOpen, &QPushButton::clicked, this, &TForm1::ButtonOpenClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TForm1::ButtonSaveClick);
    connect(ButtonSaveGK, &QPushButton::clicked, this, &TForm1::ButtonSaveGKClick);
    connect(ButtonExit, &QPushButton::clicked, this, &TForm1::ButtonExitClick);
    connect(ButtonSprache, &QPushButton::clicked, this, &TForm1::ButtonSpracheClick);
    connect(Karte, &MapPictureView::clicked, this, &TForm1::KarteClick);
    connect(Karte, &MapPictureView::moved, this, &TForm1::KarteMouseMove);

    resize(900, 650);
    // Laid out directly here as well, so the children have their places from the first size on.
    FormResize();
}

void TForm1::resizeEvent(QResizeEvent *)
{
    FormResize();
}

void TForm1::FormResize()
{
    const int w = width(), h = height();
    // The right-hand column widens to the left when a caption needs it.
    int buttonWidth = kButtonWidth;
    for (const QPushButton *b : {ButtonOpen, ButtonSave, ButtonSaveGK, ButtonExit, ButtonSprache})
        buttonWidth = std::max(buttonWidth, b->sizeHint().width());
    const int widening = buttonWidth - kButtonWidth;
    // Example: at 900×650 with every caption within 104 pixels, the column starts at x 788 and the
    // view is 748×590. Exit sits at y 614; Open and the save buttons at 582; the combo box at 550
    // with its caption at 530; the language button at 498. A 130-pixel caption moves the column to
    // 762.
    const int column = w - kColumnFromRight - widening;
    // The memo fills everything left of the column, while the view leaves a wider right margin and
    // a strip below for the file name in Label1.
    Memo1->setGeometry(0, 0, std::max(0, column), std::max(0, h - kMemoBottomMargin));
    KarteArea->setGeometry(0, 0, std::max(0, w - kViewRightMargin - widening), std::max(0, h - kViewBottomMargin));
    Label1->setGeometry(0, h - kViewBottomMargin + 8, std::max(0, w - kViewRightMargin - widening), 20);
    const int exitTop = h - kExitFromBottom;
    ButtonExit->setGeometry(column, exitTop, buttonWidth, kButtonHeight);
    const int saveTop = exitTop - kButtonStep;
    ButtonSave->setGeometry(column, saveTop, buttonWidth, kButtonHeight);
    ButtonSaveGK->setGeometry(column, saveTop, buttonWidth, kButtonHeight);
    // Open and both save buttons share one place: Open is hidden once a picture is loaded, and a
    // save button is shown only after that, at most one of them.
    ButtonOpen->setGeometry(column, saveTop, buttonWidth, kButtonHeight);
    const int comboTop = saveTop - kButtonStep;
    ComboBox1->setGeometry(column, comboTop, buttonWidth, kButtonHeight);
    // A caption wider than the column reaches into the gap beside the view.
    const int labelWidth = Label2->sizeHint().width();
    Label2->setGeometry(std::min(column, w - labelWidth - 2), comboTop - kLabelAboveCombo, labelWidth, 18);
    ButtonSprache->setGeometry(column, comboTop - kLabelAboveCombo - kButtonStep, buttonWidth, kButtonHeight);
    LabelX->setGeometry(column, 0, buttonWidth, 16);
    LabelY->setGeometry(column, 16, buttonWidth, 16);
}

void TForm1::ComboBox1Change(int index)
{
    m_mode = index == 1 ? CalibrationMode::GaussKrueger : CalibrationMode::Wgs84;
}

void TForm1::ButtonOpenClick()
{
    rtl::FileDialogRequest OpenDialogKarte;
    OpenDialogKarte.filter = pictureFilter();
    const rtl::FileDialogResult chosen = rtl::prompts().openFile(OpenDialogKarte);
    // Cancelling or choosing no name leaves everything as it was.
    if (!chosen.accepted || chosen.fileName.isEmpty())
        return;

    // A picture that cannot be read leaves the window as it was, so that
    // another one can be chosen.
    QString error;
    QImage picture = LoadMapPicture(chosen.fileName, error);
    if (picture.isNull()) {
        const QString fileLine = QStringLiteral("\nDateiname: ") + chosen.fileName;
        // Without an error text from the loader a generic message is shown, otherwise
        // GeodataErrorText builds it from that text; the file name is appended in both cases.
        if (error.isEmpty())
            rtl::ShowMessage(QStringLiteral("Unbekannter Fehler beim Einlesen der Landkarte") + fileLine);
        else
            rtl::ShowMessage(QStringLiteral("Fehler beim Einlesen der Landkarte\n") +
                             GeodataErrorText(QStringLiteral("EInvalidGraphic"), error) + fileLine);
        return;
    }
    // From here the picture is fixed for the run: the open and language buttons are hidden and the
    // datum is locked, so every point is entered in one coordinate system.
    m_fileChosen = true;
    m_picturePath = chosen.fileName;
    m_picture = std::move(picture);
    KarteArea->show();
    Memo1->hide();
    Label1->setText(m_picturePath);
    ButtonSprache->hide();
    // Pointed at the member after the move, so the view draws the stored picture and not the local
    // one.
    Karte->setPicture(&m_picture);
    FormResize();
    // Points and fit start over; m_fit = {} sets Gap back to TooFewPoints, so nothing can be saved
    // until two points fit.
    m_points.clear();
    m_fit = {};
    ButtonOpen->hide();
    ComboBox1->setEnabled(false);
}

void TForm1::KarteMouseMove(QPoint pixel)
{
    // Before a picture is chosen, the x/y labels stay empty.
    if (!m_fileChosen)
        return;
    LabelX->setText(QStringLiteral("x: %1    ").arg(pixel.x()));
    LabelY->setText(QStringLiteral("y: %1    ").arg(pixel.y()));
}

void TForm1::KarteClick(QPoint pixel)
{
    if (m_picture.isNull())
        return;
    // The red cross marks the clicked pixel while the modal dialog is open, and it is removed
    // whatever the dialog's outcome.
    Karte->setClickMark(pixel);
    // Under a usable fit the proposal is the fit's prediction for this pixel; otherwise it is the
    // last point's coordinates, or 0, 0 for the first point.
    const Coordinates def = DefaultCoordinates(m_points, m_fit, pixel.x(), pixel.y());
    PointDialogValues values;
    values.Mode = m_mode;
    values.English = m_english;
    values.PointNumber = static_cast<int>(m_points.size()) + 1;
    values.Lat = def.Lat;
    values.Lon = def.Lon;
    const bool ok = ShowEingabe(this, values);
    Karte->setClickMark(std::nullopt);
    // A cancelled dialog adds no point.
    if (!ok)
        return;
    m_points.push_back({pixel.x(), pixel.y(), values.Lat, values.Lon});
    // A single point leaves m_fit at TooFewPoints as the load reset it, and no message is shown
    // for it.
    if (m_points.size() >= 2)
        m_fit = FitCalibration(m_points);
    showSaveButton();
    Karte->update();
    // Without a calibration nothing can be saved: the user learns why.
    if (m_points.size() >= 2 && !m_fit.Usable())
        rtl::ShowMessage(noCalibrationText());
}

QString TForm1::noCalibrationText() const
{
    // Checked in this order: flat lines, points on one row or column, points all on one pixel.
    // Whatever remains, such as SameCoordinates, gets the datum-specific message that the
    // coordinates must differ.
    if (m_fit.Gap == FitGap::FlatLatitude || m_fit.Gap == FitGap::FlatLongitude)
        return flatAxisText();
    if (m_fit.Gap == FitGap::SameRow || m_fit.Gap == FitGap::SameColumn)
        return onePixelLineText();
    if (m_fit.Gap == FitGap::SamePixels)
        return m_english ? QStringLiteral("No calibration possible: the points must lie in different columns and "
                                          "rows of the map.")
                         : QStringLiteral("Keine Kalibrierung möglich: Die Punkte müssen auf der Karte in "
                                          "verschiedenen Spalten und Zeilen liegen.");
    if (m_mode == CalibrationMode::GaussKrueger)
        return m_english ? QStringLiteral("No calibration possible: the points must differ in northing and in easting.")
                         : QStringLiteral("Keine Kalibrierung möglich: Die Punkte müssen sich im Hochwert und im "
                                          "Rechtswert unterscheiden.");
    return m_english ? QStringLiteral("No calibration possible: the points must differ in latitude and in longitude.")
                     : QStringLiteral("Keine Kalibrierung möglich: Die Punkte müssen sich in der geographischen "
                                      "Breite und in der Länge unterscheiden.");
}

// Coordinates that differ but rise and fall along the map so that one
// direction's line comes out flat: the points are not the same, only that
// direction needs a point further along it.
QString TForm1::flatAxisText() const
{
    // [language][latitude, longitude][WGS-84, Gauss-Krüger]
    static const char *const sentence[2] = {
        "Keine Kalibrierung möglich: Die Punkte liegen so, dass sich %1 nicht aus den %2 der Karte bestimmen lässt. "
        "Bitte einen weiteren Punkt weiter %3 anklicken.",
        "No calibration possible: the points lie so that the %1 cannot be fitted to the %2 of the map. Please click "
        "another point further %3."};
    static const char *const axis[2][2][2] = {
        {{"die geographische Breite", "der Hochwert"}, {"die geographische Länge", "der Rechtswert"}},
        {{"latitude", "northing"}, {"longitude", "easting"}}};
    static const char *const pixels[2][2] = {{"Zeilen", "Spalten"}, {"rows", "columns"}};
    const int language = m_english ? 1 : 0;
    // Example: FlatLongitude under Gauss-Krueger in English picks direction 1 and system 1. The
    // message then says the easting cannot be fitted to the columns of the map and asks for
    // another point further left or right.
    const int direction = m_fit.Gap == FitGap::FlatLatitude ? 0 : 1;
    const int system = m_mode == CalibrationMode::GaussKrueger ? 1 : 0;
    return QString::fromUtf8(sentence[language])
        .arg(QString::fromUtf8(axis[language][direction][system]), QString::fromUtf8(pixels[language][direction]),
             QString::fromUtf8(further(language, direction)));
}

// Points in different columns but one row (or the other way round): what
// is missing is a point in another row (column).
QString TForm1::onePixelLineText() const
{
    static const char *const sentence[2] = {
        "Keine Kalibrierung möglich: Die Punkte liegen auf der Karte alle in einer %1. Bitte einen weiteren Punkt "
        "weiter %2 anklicken.",
        "No calibration possible: the points all lie in one %1 of the map. Please click another point further %2."};
    static const char *const line[2][2] = {{"Zeile", "Spalte"}, {"row", "column"}};
    const int language = m_english ? 1 : 0;
    // Example: points at columns 100 and 300, both on row 50, give SameRow and direction 0. The
    // message asks for a point further up or down, which adds a row.
    const int direction = m_fit.Gap == FitGap::SameRow ? 0 : 1;
    return QString::fromUtf8(sentence[language])
        .arg(QString::fromUtf8(line[language][direction]), QString::fromUtf8(further(language, direction)));
}

// Where to click a point that adds a row (direction 0) or a column (1).
const char *TForm1::further(int language, int direction)
{
    // The first index is the language (0 German, 1 English), the second the direction; callers
    // only ever pass 0 or 1.
    static const char *const text[2][2] = {{"oben oder unten", "links oder rechts"}, {"up or down", "left or right"}};
    return text[language][direction];
}

void TForm1::showSaveButton()
{
    // Each button shows only under a usable fit and its matching datum, so at most one is visible;
    // KarteClick calls this after every accepted point.
    ButtonSave->setVisible(m_fit.Usable() && m_mode == CalibrationMode::Wgs84);
    ButtonSaveGK->setVisible(m_fit.Usable() && m_mode == CalibrationMode::GaussKrueger);
}

bool TForm1::confirmOverwrite(const QString &path, const QString &text) const
{
    // A missing file needs no question; an existing one is overwritten only on Ok.
    if (!rtl::FileExists(path))
        return true;
    return rtl::Confirm(text, rtl::Ok | rtl::Cancel, QStringLiteral("Überschreiben bestätigen")) == rtl::Ok;
}

void TForm1::ButtonSaveClick()
{
    // The slot is public, so it checks the fit itself rather than relying on the button being
    // hidden.
    if (!m_fit.Usable())
        return;
    const QString path = MapFilePathFor(m_picturePath);
    if (!confirmOverwrite(path, QStringLiteral("Diese *.map Datei existiert bereits, soll sie überschrieben werden?")))
        return;
    MapFileValues values;
    // The map file gets the picture's bare file name, without its folder, together with the fit
    // and the picture size in pixels.
    values.PictureName = rtl::ExtractFileName(m_picturePath);
    values.Fit = m_fit;
    values.PixWidth = m_picture.width();
    values.PixHeight = m_picture.height();
    if (!WriteMapFile(path, values)) {
        rtl::ErrorMessage(QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(path));
        return;
    }
    rtl::ShowMessage(QStringLiteral("Datei ") + path + QStringLiteral(" geschrieben"));
}

void TForm1::ButtonSaveGKClick()
{
    if (!m_fit.Usable())
        return;
    const QString path = WorldFilePathFor(m_picturePath);
    if (!confirmOverwrite(path, QStringLiteral("Diese *.tfw Datei existiert bereits, soll sie überschrieben werden?")))
        return;
    // The world file is written from the fit alone.
    if (!WriteWorldFile(path, m_fit)) {
        rtl::ErrorMessage(QStringLiteral("Datei %1 kann nicht geschrieben werden").arg(path));
        return;
    }
    rtl::ShowMessage(QStringLiteral("Datei ") + path + QStringLiteral(" geschrieben"));
}

void TForm1::ButtonSpracheClick()
{
    // The language can be switched only before a picture is loaded, and only to English. The point
    // dialog and the messages follow m_english from then on.
    if (m_fileChosen)
        return;
    Memo1->setPlainText(kInstructionsEnglish);
    ButtonOpen->setText(QStringLiteral("Open graphic file"));
    ButtonSave->setText(QStringLiteral("Save *.map file"));
    ButtonSaveGK->setText(QStringLiteral("Save *.tfw-file"));
    Label2->setText(QStringLiteral("Map datum"));
    m_english = true;
    rtl::UseGermanQtTexts(false);
    // The English captions can be wider than the German ones, so the column is laid out again.
    FormResize();
}

void TForm1::ButtonExitClick()
{
    close();
}
