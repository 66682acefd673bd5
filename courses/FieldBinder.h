#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class QWidget;
class Recordset;

// Binds text boxes (QLineEdit or QPlainTextEdit) to columns of a record set: a box shows the
// current row's column and follows every move; text typed or set into it becomes the column's
// new value in that row. A box whose column is not in the result stays empty and unbound.
class FieldBinder : public QObject
{
    Q_OBJECT

public:
    explicit FieldBinder(Recordset& recordset, QObject* parent = nullptr);

    // Binds each box to its column; boxes whose column the result lacks are emptied.
    void bind(const QVector<QPair<QWidget*, QString>>& boxes);
    // Shows the current row's values (empty boxes when there is no current row).
    void refresh();

    static QString text(const QWidget* box);
    static void setText(QWidget* box, const QString& text);

private:
    void takeEdit(QWidget* box, const QString& column);

    Recordset& m_recordset;
    QVector<QPair<QWidget*, QString>> m_bound;
    bool m_refreshing = false;
};
