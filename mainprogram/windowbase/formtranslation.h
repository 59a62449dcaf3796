#pragma once
// Translation of windows and menus through the language file.
//
// How widgets are translated (TranslateForm, TranslateComponent), each text
// looked up with TranslateText:
//   QLabel, QPushButton, QToolButton, QRadioButton, QCheckBox: text, font
//   QPlainTextEdit, QTextEdit: every line
//   a page of a QTabWidget: its tab text, font
//   QMenuBar, a QMenu that is no one's sub-menu: action texts, three levels
//   QComboBox: every item, then the edit text, font
//   QGroupBox: title, then everything inside it
//   QListWidget: font only
// Every other widget (frames, line edits, spin boxes, tables ...) keeps its
// texts, and so does a widget marked with KeepUntranslated (radio groups),
// with everything inside it. A tool button that shows an action follows its
// action; child windows translate themselves.
// "Font" is the language file's font family (LanguageFontName).

#include <QString>

class QObject;
class QWidget;

// The window title, the language font on the window and every widget in it.
void TranslateForm(const QString &Section, QWidget *Form);
// One widget (or menu) by its class; a group box with everything inside it.
void TranslateComponent(const QString &Section, QObject *Component);
// A QMenuBar or QMenu: action texts three levels deep.
void TranslateMenu(const QString &Section, QWidget *Menu);
// Gives a widget the language file's font family (nothing before a file with
// a font was loaded).
void ApplyLanguageFont(QWidget *Widget);
// Keeps a widget and everything inside it out of TranslateForm, as radio
// groups and panels keep their German texts.
void KeepUntranslated(QWidget *Widget);
