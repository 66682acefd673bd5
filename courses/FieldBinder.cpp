/*
 * Keeps text boxes and record set columns in step both ways. bind keeps only the boxes whose
 * column the open result has and connects each box's text signal to takeEdit. refresh writes the
 * current row's values into them, on bind and on every moveComplete. takeEdit writes a box's text
 * back into its column.
 */
#include "courses/FieldBinder.h"

#include "courses/Recordset.h"

#include <QLineEdit>
#include <QPlainTextEdit>

FieldBinder::FieldBinder(Recordset& recordset, QObject* parent)
    : QObject(parent), m_recordset(recordset)
{
    connect(&m_recordset, &Recordset::moveComplete, this, &FieldBinder::refresh);
}

void FieldBinder::bind(const QVector<QPair<QWidget*, QString>>& boxes)
{
    m_bound.clear();
    for (const auto& [box, column] : boxes) {
        const bool columnShown = m_recordset.isOpen() && m_recordset.hasField(column);
        if (!columnShown) {
            setText(box, QString());
            continue;
        }
        m_bound.append({box, column});
        if (auto* line = qobject_cast<QLineEdit*>(box)) {
            connect(line, &QLineEdit::textChanged, this, [this, box, column] { takeEdit(box, column); });
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
            connect(plain, &QPlainTextEdit::textChanged, this, [this, box, column] { takeEdit(box, column); });
        }
    }
    refresh();
}

void FieldBinder::refresh()
{
    // setText makes each box emit textChanged; while this flag is set, takeEdit ignores it, so
    // shown values are not written back as edits.
    m_refreshing = true;
    for (const auto& [box, column] : std::as_const(m_bound)) {
        QString value;
        // When the field cannot be read, value stays empty and the box is emptied.
        skipOnError([&] { value = m_recordset.field(column).toString(); });
        setText(box, value);
    }
    m_refreshing = false;
}

void FieldBinder::takeEdit(QWidget* box, const QString& column)
{
    if (m_refreshing)
        return;
    const QString typed = text(box);
    // A box with no current row behind it (empty set, deleted row) takes no edit.
    skipOnError([&] {
        // Setting only on a difference keeps text equal to the column's value from being written
        // to it again.
        if (m_recordset.field(column).toString() != typed)
            m_recordset.setField(column, typed);
    });
}

QString FieldBinder::text(const QWidget* box)
{
    if (auto* line = qobject_cast<const QLineEdit*>(box))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    return QString();
}

void FieldBinder::setText(QWidget* box, const QString& text)
{
    if (auto* line = qobject_cast<QLineEdit*>(box)) {
        if (line->text() != text) {
            line->setText(text);
            // Only on a real change, so the cursor of a box being typed in is not moved; position
            // 0 shows the start of a long value.
            line->setCursorPosition(0);
        }
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(box)) {
        if (plain->toPlainText() != text)
            plain->setPlainText(text);
    }
}
