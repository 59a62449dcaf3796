#pragma once
// Short IGC file names: the first seven characters of a proposed name and one
// flight character, "1" ... "9" then "A" ... "V", the first one whose file
// does not exist yet.

#include <QString>

// The 31 flight characters in the order they are tried.
inline constexpr char IgcFlightChars[] = "123456789ABCDEFGHIJKLMNOPQRSTUV";
inline constexpr int IgcNameStemLength = 7;

// The first free short name for the proposed full path, empty when all 31
// are taken. A name counts as taken whatever the letter case of the existing
// file, as on the file systems that IGC files travel on.
QString NextFreeIgcPath(const QString &fileName);

// As above; on success fileName becomes the free name and the result is true.
// When all are taken a message says so, fileName stays and the result is false.
bool NextFreeIgcName(QString &fileName);
