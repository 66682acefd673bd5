#pragma once

#include "particulars/ParticularsReading.h"

#include <QFont>
#include <QHash>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QString>

class QLabel;
class QLineEdit;

// The particulars read off a course's map, shown in the course's empty boxes for the handler to
// take or leave. A proposal stands in its box as the box's placeholder, in a look of its own, so
// that it is never part of the course until the handler takes it (take()); what was read and how
// sure the reading is are in the box's tooltip and accessible description. Text the handler types
// into a box puts its proposal aside, and a box that already holds a value gets none.
class ParticularsProposals : public QObject
{
    Q_OBJECT

public:
    // The boxes proposals may go into, by the Courses column each is bound to, and the label of
    // the reading's own quiet status (hidden when there is nothing to say).
    ParticularsProposals(const QHash<QString, QLineEdit*>& boxes, QLabel* status, QObject* parent = nullptr);
    ~ParticularsProposals() override;

    // Reads the map of the stored picture at storedPath (its full-resolution copy where there is
    // one) off the window's thread, for the course tagged so; the proposals are shown when it ends.
    void read(quint64 course, const QString& storedPath, const LibraryVocabulary& vocabulary,
              const TextReader::Options& options);
    // Stops the reading under way: nothing of it is shown.
    void stop();
    // A reading stopped may still be winding down; it is no longer under way for its window.
    bool isReading() const { return m_underWay; }
    // The course the reading under way or the proposals shown are for; 0 for none.
    quint64 course() const { return m_course; }

    bool hasProposals() const { return !m_shown.isEmpty(); }
    // The value proposed in the box of that column, empty when none is shown there.
    QString proposal(const QString& column) const;
    // Writes each proposal still shown into its box as the handler's own text, and shows no more.
    void take();
    // Shows no more proposals and stops any reading, keeping nothing.
    void discard();

    // The texts of the status label while reading, and after a reading that proposed nothing.
    static QString readingText();
    static QString nothingReadText();

Q_SIGNALS:
    // A reading ended with proposals now shown.
    void proposed();
    // A reading started or ended (proposals or not).
    void readingChanged(bool reading);

private:
    struct Shown
    {
        QString value;
        QString toolTip;
        QString accessibleDescription;
        QString placeholder;
        QPalette palette;
        QFont font;
    };

    void onFinished(quint64 course, const ParticularsReading::Result& result);
    void show(QLineEdit* box, const ParticularProposal& proposal);
    void putBack(QLineEdit* box);
    void onTyped(QLineEdit* box);
    void say(const QString& text, const QString& why);

    QHash<QString, QLineEdit*> m_boxes;
    QPointer<QLabel> m_status;
    ParticularsReading m_reading;
    quint64 m_course = 0;
    bool m_underWay = false;
    QHash<QLineEdit*, Shown> m_shown; // each box with a proposal, and how it looked before
};
