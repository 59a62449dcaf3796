#pragma once
// A list of lines as one line of text, in the original class library's
// "comma text" form, in which the program stores a memo's lines under one
// settings key.
//
// Writing joins the lines with ","; a line holding a blank, a control
// character, a comma or a double quote is put in double quotes, each quote
// inside doubled. A list of one empty line is written as "" (two quotes).
// Reading splits at commas and at blanks outside double quotes, so an
// unquoted "a b" reads back as two lines.

#include <QString>
#include <QStringList>

namespace rtl {

QString CommaText(const QStringList &lines);
QStringList FromCommaText(const QString &text);

} // namespace rtl
