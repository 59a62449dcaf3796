#pragma once
// The picture the map shows from the start until its first drawing: sky and
// mountains with the program's version texts.

#include <QImage>
#include <QString>

constexpr int StartPictureSize = 505;
inline constexpr char StartPictureReleaseText[] = "released 12.07.2025";

// The picture with the short version in large white letters at (414, 32)
// and "Vers. " + version and the release text in yellow at (52, 90) and
// (52, 112); positions are the top left corners of the texts.
QImage DrawStartPicture(const QString &versionShort, const QString &version);
