#include "mainprogram/windowbase/timefields.h"

#include <QDateTimeEdit>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// Lives as long as its field; watches the field's text editor.
class SectionOnClick : public QObject {
public:
    explicit SectionOnClick(QDateTimeEdit *field) : QObject(field), m_field(field) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // After the release the editor has placed its cursor, and the field
        // knows the part it stands in. A drag that selected text keeps it.
        if (event->type() == QEvent::MouseButtonRelease
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            auto *editor = qobject_cast<QLineEdit *>(watched);
            if (editor && !editor->hasSelectedText())
                m_field->setSelectedSection(m_field->currentSection());
        }
        return false;
    }

private:
    QDateTimeEdit *m_field;
};

} // namespace

void TypeOverClickedSection(QDateTimeEdit *field)
{
    if (auto *editor = field->findChild<QLineEdit *>())
        editor->installEventFilter(new SectionOnClick(field));
}
